// string_table.cpp — string blocks to and from the table of 1252 texts.
#include "tools/disc/string_table.h"

#include "tools/disc/byte_order.h"

namespace qarc {
namespace {

// What 0x80 to 0x9F stand for in code page 1252; 0 where the code page leaves a byte unassigned,
// which the system maps to the C1 code point of the same value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Each byte gives a different unit: 0x80 gives 0x20AC, 0x81 has a 0 in the table and stays 0x0081,
// 0x41 stays 0x0041. Utf16ToCp1252 relies on that to invert the mapping by search.
char16_t UnitOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] != 0) return kHighControls[byte - 0x80];
    return byte;
}

}  // namespace

std::u16string Cp1252ToUtf16(const std::string& cp1252) {
    std::u16string out;
    for (char c : cp1252) out.push_back(UnitOf(static_cast<unsigned char>(c)));
    return out;
}

// Tries all 256 bytes through UnitOf for each unit, so both directions share one table. One byte
// comes out per unit; a surrogate pair therefore becomes two question marks.
std::string Utf16ToCp1252(const std::u16string& utf16) {
    std::string out;
    for (char16_t unit : utf16) {
        char byte = '?';
        for (unsigned b = 0; b < 256; ++b) {
            if (UnitOf(static_cast<unsigned char>(b)) == unit) {
                byte = static_cast<char>(b);
                break;
            }
        }
        out.push_back(byte);
    }
    return out;
}

// Empties table first; on failure it keeps the strings decoded before the bad block. When two
// blocks hold the same id, as with two languages, the later item in set wins.
bool DecodeStringTable(const ResourceSet& set, StringTable* table, std::string* error) {
    table->clear();
    for (const ResourceItem& item : set.items()) {
        // Blocks are numbered from 1; a block 0 would make the subtraction below wrap.
        if (!(item.type == ResourceId::Number(kRtString)) || !item.name.text.empty() || item.name.number == 0) continue;
        // Block 32 starts at id 31 * 16 = 496, so string 502 is its slot 6.
        const uint32_t first = (uint32_t{item.name.number} - 1) * 16;
        size_t at = 0;
        for (uint32_t i = 0; i < 16; ++i) {
            if (at + 2 > item.data.size()) {
                *error = "string block " + std::to_string(item.name.number) + " is cut short";
                return false;
            }
            const size_t length = Le16(&item.data[at]);
            at += 2;
            if (at + 2 * length > item.data.size()) {
                *error = "string block " + std::to_string(item.name.number) + " is cut short";
                return false;
            }
            std::u16string text;
            for (size_t k = 0; k < length; ++k) text.push_back(static_cast<char16_t>(Le16(&item.data[at + 2 * k])));
            at += 2 * length;
            // A zero length marks an unused id, which still takes up its slot but gets no entry.
            if (!text.empty()) (*table)[static_cast<uint16_t>(first + i)] = Utf16ToCp1252(text);
        }
    }
    return true;
}

void EncodeStringTable(const StringTable& table, uint16_t language, ResourceSet* set) {
    // Without this, a block whose strings are all gone from table would survive in set.
    set->RemoveType(kRtString);
    std::map<uint16_t, std::vector<uint8_t>> blocks;
    for (const auto& [id, text] : table) {
        if (text.empty()) continue;
        const uint16_t block = static_cast<uint16_t>(id / 16 + 1);
        // The first non-empty id of a block writes all 16 slots, so its later ids have nothing to
        // add.
        if (blocks.count(block) != 0) continue;
        std::vector<uint8_t>& data = blocks[block];
        for (uint32_t i = 0; i < 16; ++i) {
            // Ids missing from table are written as length 0, which keeps the following strings in
            // their slots.
            const auto found = table.find(static_cast<uint16_t>((block - 1) * 16 + i));
            const std::u16string units = found != table.end() ? Cp1252ToUtf16(found->second) : std::u16string();
            PutLe16(&data, static_cast<uint16_t>(units.size()));
            for (char16_t unit : units) PutLe16(&data, static_cast<uint16_t>(unit));
        }
    }
    for (auto& [block, data] : blocks) set->Set(kRtString, block, language, std::move(data));
}

}  // namespace qarc
