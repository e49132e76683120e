// resource_tree.h — a program's resources as a list of (type, name, language) items, and the bytes of
// a resource section that hold them: the three levels of directory tables, their names, the data
// entries and the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarc {

// The resource types a launcher carries.
enum ResourceType : uint16_t {
    kRtIcon = 3,
    kRtBitmap = 2,
    kRtString = 6,
    kRtGroupIcon = 14,
    kRtVersion = 16,
};

// A type or a name: a number, or a UTF-16 text when text is not empty.
struct ResourceId {
    uint16_t number = 0;
    std::u16string text;

    static ResourceId Number(uint16_t n) { return ResourceId{n, {}}; }
    bool operator==(const ResourceId& other) const { return number == other.number && text == other.text; }
    bool operator<(const ResourceId& other) const;  // texts first, as a directory table orders them
};

struct ResourceItem {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    std::vector<uint8_t> data;
};

class ResourceSet {
public:
    std::vector<ResourceItem>& items() { return items_; }
    const std::vector<ResourceItem>& items() const { return items_; }

    const ResourceItem* Find(uint16_t type, uint16_t name) const;  // any language
    // Replaces the item of that type, name and language, or adds it.
    void Set(uint16_t type, uint16_t name, uint16_t language, std::vector<uint8_t> data);
    void RemoveType(uint16_t type);
    // The language of the first item of type, or fallback when there is none.
    uint16_t LanguageOf(uint16_t type, uint16_t fallback) const;

private:
    std::vector<ResourceItem> items_;
};

// Reads the resource directory held in section (the section's bytes as in the file, mapped at
// sectionRva). Every offset is checked against the section: false with *error for a tree that
// points outside it, loops, or is deeper than three levels.
bool DecodeResourceSection(const std::vector<uint8_t>& section, uint32_t sectionRva, ResourceSet* set,
                           std::string* error);

// The bytes of a resource section for set, to be mapped at sectionRva.
std::vector<uint8_t> EncodeResourceSection(const ResourceSet& set, uint32_t sectionRva);

}  // namespace qarc
