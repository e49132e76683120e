// text_codec.cpp — UTF-8 and code page 1252 in both directions.
#include "tools/qarc/text_codec.h"

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace qarc {
namespace {

// Code points of 1252's bytes 0x80-0x9F; 0 where the byte is unassigned.
constexpr uint16_t kHighHalf[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool ByteOfCodePoint(uint32_t cp, char* byte) {
    if (cp < 0x20 || cp == 0x7F) return false;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        *byte = static_cast<char>(cp);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHighHalf[i] != 0 && kHighHalf[i] == cp) {
            *byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace

bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        uint32_t cp;
        int trail;
        if (*p < 0x80) {
            cp = *p;
            trail = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            trail = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            trail = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            trail = 3;
        } else {
            return false;
        }
        if (end - p <= trail) return false;
        for (int i = 1; i <= trail; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms would let one name hide behind another spelling.
        static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[trail]) return false;
        char byte;
        if (!ByteOfCodePoint(cp, &byte)) return false;
        out.push_back(byte);
        p += trail + 1;
    }
    *cp1252 = out;
    return true;
}

std::string Cp1252ToUtf8(const std::string& cp1252) {
    std::vector<char> buffer(cp1252.size() * 3 + 1);
    platform::Cp1252ToUtf8(cp1252.c_str(), buffer.data(), buffer.size());
    return buffer.data();
}

std::string UpperCp1252(std::string text) {
    CharUpperA(&text[0]);
    return text;
}

}  // namespace qarc
