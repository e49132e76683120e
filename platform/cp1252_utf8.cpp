// cp1252_utf8.cpp — the one conversion between code page 1252 (stored names, string tables) and UTF-8
// (the file system and terminals here).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace {

// Code points of 1252's bytes 0x80-0x9F. The five unassigned bytes keep their C1 code points, as
// Windows converts them, so every byte string has one UTF-8 form and converts back to itself.
constexpr uint16_t kHighHalf[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t CodePointOf(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHighHalf[byte - 0x80] : byte; }

bool ByteOfCodePoint(uint32_t cp, unsigned char* byte) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        *byte = static_cast<unsigned char>(cp);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHighHalf[i] == cp) {
            *byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Appends the UTF-8 form of cp (below 0x10000) at out[n]; false when it and a NUL do not fit.
bool PutUtf8(uint32_t cp, char* out, size_t size, size_t* n) {
    char buf[3];
    size_t len;
    if (cp < 0x80) {
        buf[0] = static_cast<char>(cp);
        len = 1;
    } else if (cp < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (cp >> 6));
        buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
        len = 2;
    } else {
        buf[0] = static_cast<char>(0xE0 | (cp >> 12));
        buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
        len = 3;
    }
    if (*n + len + 1 > size) return false;
    for (size_t i = 0; i < len; ++i) out[(*n)++] = buf[i];
    return true;
}

}  // namespace

bool Cp1252ToUtf8Exact(const char* text, char* out, size_t size) {
    if (size == 0) return false;
    size_t n = 0;
    bool whole = true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        if (!PutUtf8(CodePointOf(*p), out, size, &n)) {
            whole = false;
            break;
        }
    out[n] = '\0';
    return whole;
}

void Cp1252ToUtf8(const char* text, char* out, size_t size) {
    if (size == 0) return;
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        uint32_t cp = CodePointOf(*p);
        // For the eye: an unassigned byte shows as the replacement character, not as a C1 control.
        if (cp >= 0x80 && cp < 0xA0) cp = 0xFFFD;
        if (!PutUtf8(cp, out, size, &n)) break;
    }
    out[n] = '\0';
}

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
        unsigned char byte;
        if (!ByteOfCodePoint(cp, &byte)) return false;
        out.push_back(static_cast<char>(byte));
        p += trail + 1;
    }
    *cp1252 = out;
    return true;
}

}  // namespace platform
