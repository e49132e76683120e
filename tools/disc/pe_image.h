// pe_image.h — a Windows program's file, read far enough to find its resource section and to put
// new resources in place of the old ones while every other section keeps its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/disc/resource_tree.h"

namespace qarc {

class PeImage {
public:
    // False with *error when bytes are not a PE file whose headers and section table lie within it.
    bool Parse(std::vector<uint8_t> bytes, std::string* error);

    // The resources; an image without any gives an empty set.
    bool ReadResources(ResourceSet* set, std::string* error) const;

    // Writes set as the image's resources: into the resource section when it has room, else into a
    // new section after the last one (the old section's bytes then stay, unused). The headers'
    // image size, section count, resource directory and, when it was set, checksum follow. No other
    // section's bytes or place change. False for a signed image (the signature would no longer
    // match) or one without room in its headers for another section.
    bool ReplaceResources(const ResourceSet& set, std::string* error);

    // Renews the checksum when the image carries one (a program changed by other means). True when
    // it changed.
    bool RefreshChecksum();

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t SectionCount() const { return sections_.size(); }

private:
    struct Section {
        size_t header = 0;  // file offset of its entry in the section table
        uint32_t virtualSize = 0, rva = 0, rawSize = 0, rawPointer = 0;
    };

    size_t ResourceSectionIndex() const;  // sections_.size() when there is none
    void WriteSection(size_t index);
    void UpdateChecksum();

    std::vector<uint8_t> bytes_;
    std::vector<Section> sections_;
    size_t coffHeader_ = 0, optionalHeader_ = 0, directories_ = 0, sectionTableEnd_ = 0;
    uint32_t directoryCount_ = 0, fileAlignment_ = 0, sectionAlignment_ = 0, headersSize_ = 0;
};

}  // namespace qarc
