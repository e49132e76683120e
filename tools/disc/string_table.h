// string_table.h — a program's string table: blocks of 16 strings (block n holds the ids 16(n-1) to
// 16(n-1)+15), each string a 16-bit length and that many UTF-16 units. The launcher reads its
// strings in code page 1252, so they are held here as 1252 bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tools/disc/resource_tree.h"

namespace qarc {

using StringTable = std::map<uint16_t, std::string>;  // id to 1252 text; an empty text is no string

// The strings of every block in set. A UTF-16 unit that code page 1252 lacks reads as "?", as the
// system's ANSI loading gives it. False with *error for a block cut short.
bool DecodeStringTable(const ResourceSet& set, StringTable* table, std::string* error);

// Replaces every string block of set by the blocks of table, in language.
void EncodeStringTable(const StringTable& table, uint16_t language, ResourceSet* set);

// Code page 1252 and UTF-16, both ways; FromUtf16 gives "?" for what 1252 lacks.
std::u16string Cp1252ToUtf16(const std::string& cp1252);
std::string Utf16ToCp1252(const std::u16string& utf16);

}  // namespace qarc
