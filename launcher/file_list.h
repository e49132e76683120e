// file_list.h — the rows of the file list: "target,archive,mode", split as strtok splits at commas
// (runs of commas are one separator, leading and trailing ones are ignored), and the decimal
// reading of a field.
#pragma once

#include <cstdint>

#include "platform/framework/framework.h"

// Largest length of one field; a longer field is cut to this many bytes.
constexpr int kRowFieldMax = 255;

// Sets *value to the number text reads as: each character counts (code AND 0x7F) - 48 times its
// decimal weight from the right, wrapping in 32 bits, with no check of any kind. Leaves text
// reversed.
void ParseDecimal(int32_t* value, char* text);

// The first, second and third field of row; empty when the row has fewer fields.
CString GetRowTarget(const CString& row);
CString GetRowArchive(const CString& row);
// The mode field minus one: -1 (mode 0) extracts every entry, anything else the named one.
int32_t GetRowIndex(const CString& row);
