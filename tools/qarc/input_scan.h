// input_scan.h — the files that create stores: the operands, directories walked in name order, each
// with the name it is stored under, its size and time as the directory will give them, and their
// contents read as a stream.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "encoder/stream_encoder.h"
#include "tools/qarc/console.h"

namespace qarc {

struct InputFile {
    std::string path;    // as the file system takes it
    std::string stored;  // code page 1252, "\" between directories
    uint64_t size = 0;   // when scanned
    int64_t modified = 0;  // modification time when scanned, seconds since 1970
};

// Fills *files and returns kExitOk, or prints every problem and returns kExitInput. Files that are the
// same as skipDevice/skipInode (the archive being replaced) are left out with a warning.
// skipUnstorable: a file that cannot be stored is left out with a warning instead. A stored name
// met twice (an operand given twice, a file inside a directory given too) is stored once; names that
// differ only in case are both stored, with a warning.
int ScanInputs(const std::vector<std::string>& operands, uint64_t skipDevice, uint64_t skipInode, Console& console,
               std::vector<InputFile>* files, bool skipUnstorable = false);

// The directory entry for file: name, size, DOS date and time from its modification time (with a
// warning when that lies outside what DOS times hold).
encoder::EntryHeader EntryHeaderOf(const InputFile& file, Console& console);

// Reads file in pieces of at most buffer->size() bytes into buffer, handing each to consume, which
// returns kExitOk to go on or an exit code to stop with. The file must still be a regular file of
// the size it was scanned with: one that changed in between would not match the directory. Prints
// the problem and returns kExitInput when the file cannot be read or has changed.
int ReadInput(const InputFile& file, Console& console, std::vector<uint8_t>* buffer,
              const std::function<int(const uint8_t* bytes, size_t size)>& consume);

}  // namespace qarc
