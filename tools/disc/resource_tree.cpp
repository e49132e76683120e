// resource_tree.cpp — reading and writing the resource directory of a PE file.
#include "tools/disc/resource_tree.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "tools/disc/byte_order.h"

namespace qarc {
namespace {

// Turns the bytes of a resource section into a flat list of items, and builds such bytes from a
// list again. Reading walks the tables depth first, filling one shared path with the type, name
// and language of the current branch, and copies that path into a new item at each data entry.
// Writing sorts the items into nested maps, settles where each part will lie, then emits tables
// and entries that point to those places. Tables and names are found by offsets from the section's
// start, while data entries hold addresses that include the section's own.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr size_t kTableHeader = 16, kTableEntry = 8, kDataEntry = 16;

// The section is held by reference and must outlive the reader. The two counters run over the
// whole walk and are not reset, so one reader is meant for one walk.
class TreeReader {
public:
    TreeReader(const std::vector<uint8_t>& section, uint32_t rva, ResourceSet* set)
        : section_(section), rva_(rva), set_(set) {}

    // Level 0 lists types, level 1 names and level 2 languages. Each level overwrites its own
    // field of the shared path before going on, so a data entry sees the three ids of its own
    // branch.
    bool Table(size_t offset, int level, ResourceItem* path, std::string* error) {
        // Several entries may point to the same table, so visits are counted here, not distinct
        // tables.
        if (++tables_ > 65536) return Fail("resource directory has too many tables", error);
        if (offset + kTableHeader > section_.size()) return Fail("resource directory table outside its section", error);
        // The header counts text entries and numbered entries separately; both kinds follow in one
        // run, so the sum covers them.
        const size_t count = size_t{Le16(&section_[offset + 12])} + Le16(&section_[offset + 14]);
        if (offset + kTableHeader + count * kTableEntry > section_.size())
            return Fail("resource directory table outside its section", error);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* entry = &section_[offset + kTableHeader + i * kTableEntry];
            const uint32_t name = Le32(entry), target = Le32(entry + 4);
            ResourceId id;
            // With the top bit set, the other 31 bits are the offset of a text; otherwise the low
            // 16 bits are the number.
            if (name & kSubdirectoryBit) {
                if (!Text(name & ~kSubdirectoryBit, &id.text, error)) return false;
            } else {
                id.number = static_cast<uint16_t>(name);
            }
            if (level == 0) path->type = id;
            else if (level == 1) path->name = id;
            else path->language = id.number;
            const bool isTable = (target & kSubdirectoryBit) != 0;
            // Levels 0 and 1 must lead to tables and level 2 to data. This also ends loops: a
            // table that points back to the root is refused by level 2 at the latest.
            if (isTable != (level < 2)) return Fail("resource directory is not three levels deep", error);
            if (isTable) {
                if (!Table(target & ~kSubdirectoryBit, level + 1, path, error)) return false;
            } else if (!Data(target, *path, error)) {
                return false;
            }
        }
        return true;
    }

private:
    static bool Fail(const char* text, std::string* error) {
        *error = text;
        return false;
    }

    // A name is a 16-bit count of UTF-16 units and then the units, without a terminator. A count
    // of zero is refused, because an id with an empty text would be taken for a number.
    bool Text(size_t offset, std::u16string* text, std::string* error) {
        if (offset + 2 > section_.size()) return Fail("resource name outside its section", error);
        const size_t length = Le16(&section_[offset]);
        if (length == 0 || offset + 2 + 2 * length > section_.size())
            return Fail("resource name outside its section", error);
        text->clear();
        for (size_t i = 0; i < length; ++i) text->push_back(static_cast<char16_t>(Le16(&section_[offset + 2 + 2 * i])));
        return true;
    }

    bool Data(size_t offset, const ResourceItem& path, std::string* error) {
        if (offset + kDataEntry > section_.size()) return Fail("resource data entry outside its section", error);
        const uint32_t rva = Le32(&section_[offset]), size = Le32(&section_[offset + 4]);
        // The order of the tests matters: the first keeps rva - rva_ from wrapping, the second
        // does so for the count of bytes left. With 0x200 bytes mapped at 0x5000, an rva of 0x5180
        // leaves 0x80 bytes, so a size of 0x80 fits and 0x81 is refused.
        if (rva < rva_ || rva - rva_ > section_.size() || size > section_.size() - (rva - rva_))
            return Fail("resource data outside the resource section", error);
        // Shared or looping tables could otherwise make a small file read as gigabytes: the names
        // each item copies count as well as its data.
        dataBytes_ += size + 2 * (path.type.text.size() + path.name.text.size());
        // Tested before the item is copied. Exactly 64 MiB still passes, and so does the 65536th
        // item.
        if (set_->items().size() >= 65536 || dataBytes_ > (size_t{64} << 20))
            return Fail("resource directory names too much data", error);
        ResourceItem item = path;
        item.codePage = Le32(&section_[offset + 8]);
        const size_t begin = rva - rva_;
        item.data.assign(section_.begin() + static_cast<long>(begin), section_.begin() + static_cast<long>(begin + size));
        set_->items().push_back(std::move(item));
        return true;
    }

    const std::vector<uint8_t>& section_;
    uint32_t rva_;
    ResourceSet* set_;
    size_t tables_ = 0;
    size_t dataBytes_ = 0;
};

void Align(std::vector<uint8_t>* bytes, size_t alignment) {
    while (bytes->size() % alignment != 0) bytes->push_back(0);
}

}  // namespace

// The encoder's maps take their order from this, so it decides the order of entries in the written
// tables. Texts compare by UTF-16 unit, so case counts.
bool ResourceId::operator<(const ResourceId& other) const {
    const bool named = !text.empty(), otherNamed = !other.text.empty();
    if (named != otherNamed) return named;
    return named ? text < other.text : number < other.number;
}

// Gives the first match in list order. The pointer leads into the item vector, so adding or
// removing items can leave it dangling.
const ResourceItem* ResourceSet::Find(uint16_t type, uint16_t name) const {
    for (const ResourceItem& item : items_)
        if (item.type == ResourceId::Number(type) && item.name == ResourceId::Number(name)) return &item;
    return nullptr;
}

// A replaced item keeps its place and its code page; an added one goes last, with code page 0.
void ResourceSet::Set(uint16_t type, uint16_t name, uint16_t language, std::vector<uint8_t> data) {
    for (ResourceItem& item : items_) {
        if (item.type == ResourceId::Number(type) && item.name == ResourceId::Number(name) && item.language == language) {
            item.data = std::move(data);
            return;
        }
    }
    ResourceItem item;
    item.type = ResourceId::Number(type);
    item.name = ResourceId::Number(name);
    item.language = language;
    item.data = std::move(data);
    items_.push_back(std::move(item));
}

void ResourceSet::RemoveType(uint16_t type) {
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [type](const ResourceItem& item) { return item.type == ResourceId::Number(type); }),
                 items_.end());
}

uint16_t ResourceSet::LanguageOf(uint16_t type, uint16_t fallback) const {
    for (const ResourceItem& item : items_)
        if (item.type == ResourceId::Number(type)) return item.language;
    return fallback;
}

bool DecodeResourceSection(const std::vector<uint8_t>& section, uint32_t sectionRva, ResourceSet* set,
                           std::string* error) {
    // The old items go even if reading then fails. After a failure the set holds the items read up
    // to that point.
    set->items().clear();
    ResourceItem path;
    TreeReader reader(section, sectionRva, set);
    return reader.Table(0, 0, &path, error);
}

std::vector<uint8_t> EncodeResourceSection(const ResourceSet& set, uint32_t sectionRva) {
    // The tree as the three levels of tables it is written as, each in directory order.
    using Languages = std::map<uint16_t, const ResourceItem*>;
    using Names = std::map<ResourceId, Languages>;
    std::map<ResourceId, Names> tree;
    // Items with the same type, name and language fall on one key, so the last of them in the list
    // is the one written. The tree points into set rather than copying its data.
    for (const ResourceItem& item : set.items()) tree[item.type][item.name][item.language] = &item;

    // Layout: every table first (root, the type tables, the name tables), then the names, then the
    // data entries, then the data, each piece of data on an 8-byte boundary.
    size_t tablesSize = kTableHeader + tree.size() * kTableEntry;
    for (const auto& [type, names] : tree) {
        tablesSize += kTableHeader + names.size() * kTableEntry;
        for (const auto& [name, languages] : names) tablesSize += kTableHeader + languages.size() * kTableEntry;
    }
    std::vector<uint8_t> names;
    std::map<std::u16string, uint32_t> nameOffsets;
    // Appends a text at its first use and afterwards returns the same offset, so ids that share a
    // text share its bytes.
    auto nameOffset = [&](const ResourceId& id) -> uint32_t {
        auto found = nameOffsets.find(id.text);
        if (found != nameOffsets.end()) return found->second;
        const uint32_t at = static_cast<uint32_t>(tablesSize + names.size());
        PutLe16(&names, static_cast<uint16_t>(id.text.size()));
        for (char16_t c : id.text) PutLe16(&names, static_cast<uint16_t>(c));
        nameOffsets[id.text] = at;
        return at;
    };
    // Every text is collected now because the offsets of the data entries depend on the final size
    // of names. The calls made later, while tables are written, just look offsets up.
    for (const auto& [type, byName] : tree) {
        if (!type.text.empty()) nameOffset(type);
        for (const auto& entry : byName)
            if (!entry.first.text.empty()) nameOffset(entry.first);
    }
    Align(&names, 4);
    const size_t dataEntriesAt = tablesSize + names.size();
    // Room is reserved for every listed item, so duplicates merged in the tree leave spare zero
    // bytes before the data.
    size_t dataAt = dataEntriesAt + set.items().size() * kDataEntry;
    dataAt = (dataAt + 7) & ~size_t{7};

    std::vector<uint8_t> tables, dataEntries, data;
    auto entryName = [&](const ResourceId& id) {
        return id.text.empty() ? uint32_t{id.number} : (nameOffset(id) | kSubdirectoryBit);
    };
    // Texts sort before numbers in the maps, so the two counts agree with the order in which the
    // caller writes the entries.
    auto tableHeader = [&](std::vector<uint8_t>* out, const auto& children) {
        size_t named = 0;
        for (const auto& child : children) named += child.first.text.empty() ? 0 : 1;
        PutLe32(out, 0);  // characteristics
        PutLe32(out, 0);  // time stamp
        PutLe16(out, 0);  // version
        PutLe16(out, 0);
        PutLe16(out, static_cast<uint16_t>(named));
        PutLe16(out, static_cast<uint16_t>(children.size() - named));
    };
    // Tables are written breadth first; nextTable is where the next child table will go.
    size_t nextTable = kTableHeader + tree.size() * kTableEntry;
    tableHeader(&tables, tree);
    // Places are handed out in the same order in which the next loop writes the type tables. For
    // one type with two names the root takes 24 bytes and the type table 32, so the first name
    // table is at 56.
    for (const auto& [type, byName] : tree) {
        PutLe32(&tables, entryName(type));
        PutLe32(&tables, static_cast<uint32_t>(nextTable) | kSubdirectoryBit);
        nextTable += kTableHeader + byName.size() * kTableEntry;
    }
    for (const auto& [type, byName] : tree) {
        tableHeader(&tables, byName);
        for (const auto& [name, languages] : byName) {
            PutLe32(&tables, entryName(name));
            PutLe32(&tables, static_cast<uint32_t>(nextTable) | kSubdirectoryBit);
            nextTable += kTableHeader + languages.size() * kTableEntry;
        }
    }
    for (const auto& [type, byName] : tree) {
        for (const auto& [name, languages] : byName) {
            // Keyed again by ResourceId so that tableHeader can ask each key for its text; all are
            // empty, so every entry counts as numbered.
            std::map<ResourceId, const ResourceItem*> byLanguage;
            for (const auto& [language, item] : languages) byLanguage[ResourceId::Number(language)] = item;
            tableHeader(&tables, byLanguage);
            for (const auto& [language, item] : languages) {
                PutLe32(&tables, language);
                PutLe32(&tables, static_cast<uint32_t>(dataEntriesAt + dataEntries.size()));
                // This is an address, not an offset, so the bytes fit just the sectionRva they
                // were built for. data.size() is read before the append and is therefore where
                // this item starts.
                PutLe32(&dataEntries, static_cast<uint32_t>(sectionRva + dataAt + data.size()));
                PutLe32(&dataEntries, static_cast<uint32_t>(item->data.size()));
                PutLe32(&dataEntries, item->codePage);
                PutLe32(&dataEntries, 0);
                data.insert(data.end(), item->data.begin(), item->data.end());
                Align(&data, 8);
            }
        }
    }
    std::vector<uint8_t> out = tables;
    out.insert(out.end(), names.begin(), names.end());
    out.insert(out.end(), dataEntries.begin(), dataEntries.end());
    // Fills the gap up to dataAt, so that the data lands where the entries say it is.
    out.resize(dataAt, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace qarc
