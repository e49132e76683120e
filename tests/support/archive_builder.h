// archive_builder.h — archives assembled byte by byte, for tests of the header, the directory and the
// volume stream that need no compressed data (entries of size 0 are only their 16 zero checksum bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct RawEntry {
    std::string name;
    std::string extra;
    uint32_t size = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    bool longLengths = false;  // write both lengths in the two-byte form
};

void AppendCountedString(std::vector<uint8_t>& out, const std::string& text, bool twoByteForm);
// Header, directory and the given stream bytes.
std::vector<uint8_t> BuildArchive(const std::vector<RawEntry>& entries, uint8_t windowBits,
                                  const std::vector<uint8_t>& stream, uint8_t version1 = 1, uint8_t version2 = 90);

}  // namespace testing_support
