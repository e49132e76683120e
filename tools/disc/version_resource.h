// version_resource.h — the version resource: the fixed file information (file and product version
// numbers, flags, system and type) and one block of named strings with its translation.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qarc {

struct VersionResource {
    uint16_t fileVersion[4] = {0, 0, 0, 0};
    uint16_t productVersion[4] = {0, 0, 0, 0};
    // flags mask, flags, system, type, subtype, date high, date low, as stored.
    uint32_t fixedTail[7] = {0x3F, 0, 4, 1, 0, 0, 0};
    std::u16string block = u"040904B0";
    std::vector<std::pair<std::u16string, std::u16string>> strings;  // in their order
    std::vector<uint32_t> translations = {0x04B00409};              // language | code page << 16

    // Sets a string, keeping its place when it is there already.
    void SetString(const std::u16string& key, const std::u16string& value);
    const std::u16string* FindString(const std::u16string& key) const;
};

// False with *error when data is not a version resource or runs past its end.
bool DecodeVersionResource(const std::vector<uint8_t>& data, VersionResource* version, std::string* error);
std::vector<uint8_t> EncodeVersionResource(const VersionResource& version);

}  // namespace qarc
