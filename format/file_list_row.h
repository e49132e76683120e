// file_list_row.h — the launcher's file list as the disc maker writes it and the launcher reads it:
// the string ids it lives at, the installer it starts, and how a row "target,archive,mode" splits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// String 100 holds "first,last": the ids of the rows; string 1000 "1" when each archive's disk
// folder is asked for.
constexpr uint16_t kFileListRangeStringId = 100;
constexpr uint16_t kDiskFoldersStringId = 1000;
// The program the launcher starts once the rows are unpacked, found in any case.
constexpr const char* kInstallerName = "INSTALL.EXE";
// The most bytes of one field; a longer one is cut.
constexpr size_t kRowFieldMax = 255;

// The fields of a row as strtok splits it at ",": runs of commas are one separator, leading and
// trailing ones are ignored, and each field is cut to kRowFieldMax bytes.
std::vector<std::string> RowFields(const char* row);
// The launcher's reading of a number: each character counts (code AND 0x7F) - 48 times its decimal
// weight from the right, wrapping in 32 bits, with no check of any kind ("" is 0).
int32_t RowDecimal(const char* text);

}  // namespace quillon
