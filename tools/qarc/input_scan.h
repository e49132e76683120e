// input_scan.h — the files that create stores: the operands, directories walked in name order, each
// with the name it is stored under, and their contents.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "encoder/archive_encoder.h"
#include "tools/qarc/console.h"

namespace qarc {

struct InputFile {
    std::string path;    // as the file system takes it
    std::string stored;  // code page 1252, "\" between directories
};

// Fills *files and returns kExitOk, or prints every problem and returns kExitInput. Files that are the
// same as skipDevice/skipInode (the archive being replaced) are left out with a warning.
int ScanInputs(const std::vector<std::string>& operands, dev_t skipDevice, ino_t skipInode, Console& console,
               std::vector<InputFile>* files);

// Reads one file into *entry (data, name, DOS date and time from its modification time). Prints the
// problem and returns kExitInput when it cannot.
int LoadInput(const InputFile& file, Console& console, encoder::Entry* entry);

}  // namespace qarc
