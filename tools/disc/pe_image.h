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
    // False with *error when bytes are not a PE file whose headers and section table lie within it,
    // with alignments of 512 bytes to 64 KiB and sections that each lie within the file after the
    // section table and share no bytes or addresses with another.
    bool Parse(std::vector<uint8_t> bytes, std::string* error);

    // The resources; an image without any gives an empty set.
    bool ReadResources(ResourceSet* set, std::string* error) const;

    // Writes set as the image's resources: into the resource section when it has room, else into a
    // new section after the last one (the old section's bytes then stay, unused). The headers'
    // image size, section count, resource directory and, when it was set, checksum follow. No other
    // section's bytes or place change, which the result, read back, is checked for before it is
    // kept. False, the image left as it was, for a signed image (the signature would no longer
    // match), one without room in its headers for another section, or a result that does not read back.
    bool ReplaceResources(const ResourceSet& set, std::string* error);

    // Whether the image carries a signature (its security directory is not empty), which any change
    // of the file breaks.
    bool IsSigned() const;

    // Renews the checksum when the image carries one (a program changed by other means). True when
    // it changed.
    bool RefreshChecksum();

    struct Section {
        size_t header = 0;  // file offset of its entry in the section table
        uint32_t virtualSize = 0, rva = 0, rawSize = 0, rawPointer = 0;
    };

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t SectionCount() const { return sections_.size(); }
    const std::vector<Section>& sections() const { return sections_; }
    size_t ResourceSectionIndex() const;  // the section the resources begin, sections().size() when none

private:

    static uint64_t MemoryEnd(const Section& s);
    bool CheckSections(std::string* error) const;
    uint64_t ImageEnd() const;            // the first address after the headers and every section
    bool PlaceInResourceSection(size_t index, const std::vector<uint8_t>& encoded);
    bool PlaceInNewSection(const ResourceSet& set, size_t oldIndex, std::vector<uint8_t>* encoded, std::string* error);
    bool ReadsBackAs(const PeImage& before, const ResourceSet& set, size_t resourceIndex, std::string* error) const;
    void WriteSection(size_t index);
    void UpdateChecksum();

    std::vector<uint8_t> bytes_;
    std::vector<Section> sections_;
    size_t coffHeader_ = 0, optionalHeader_ = 0, directories_ = 0, sectionTableEnd_ = 0;
    uint32_t directoryCount_ = 0, fileAlignment_ = 0, sectionAlignment_ = 0, headersSize_ = 0;
};

}  // namespace qarc
