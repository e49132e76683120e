// archive_builder.cpp — archives assembled byte by byte.
#include "tests/support/archive_builder.h"

namespace testing_support {

// Lays out archive bytes in order: an 8-byte header, then for each entry two counted strings, a
// 32-bit size and 16-bit time and date, then the caller's stream bytes unchanged. BuildArchive
// calls AppendCountedString for both strings of an entry with the same flag, so one entry cannot
// mix the two length forms by request.
void AppendCountedString(std::vector<uint8_t>& out, const std::string& text, bool twoByteForm) {
    size_t n = text.size();
    // A set top bit marks the two-byte form, so one byte holds lengths up to 127. Here the high
    // byte goes first: 300 is written as 0x81 0x2C. Fifteen bits remain, so text may have at most
    // 32767 bytes.
    if (twoByteForm || n >= 0x80) {
        out.push_back(static_cast<uint8_t>(0x80 | (n >> 8)));
        out.push_back(static_cast<uint8_t>(n & 0xFF));
    } else {
        out.push_back(static_cast<uint8_t>(n));
    }
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> BuildArchive(const std::vector<RawEntry>& entries, uint8_t windowBits,
                                  const std::vector<uint8_t>& stream, uint8_t version1, uint8_t version2) {
    // The entry count is 16 bits, low byte first: 300 entries give 0x2C 0x01.
    std::vector<uint8_t> out = {0x44, 0x53, version1, version2, static_cast<uint8_t>(entries.size() & 0xFF),
                                static_cast<uint8_t>(entries.size() >> 8), windowBits, 0};
    for (const auto& e : entries) {
        AppendCountedString(out, e.name, e.longLengths);
        AppendCountedString(out, e.extra, e.longLengths);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(e.size >> (8 * i)));
        out.push_back(static_cast<uint8_t>(e.dosTime));
        out.push_back(static_cast<uint8_t>(e.dosTime >> 8));
        out.push_back(static_cast<uint8_t>(e.dosDate));
        out.push_back(static_cast<uint8_t>(e.dosDate >> 8));
    }
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

}  // namespace testing_support
