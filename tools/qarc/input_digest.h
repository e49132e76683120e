// input_digest.h — the digest create puts in each entry's extra string. The directory, and so every
// digest, comes before the entries' data in the stream, so each input is read once to digest it
// before encoding begins, and digested again as it is encoded: a file that changed in between would
// otherwise be stored with a digest that calls the archive damaged.
#pragma once

#include <string>
#include <vector>

#include "tools/qarc/console.h"
#include "tools/qarc/entry_check.h"
#include "tools/qarc/input_scan.h"

namespace qarc {

// Reads file and sets *extra to the string recording its digest. Prints the problem and returns
// kExitInput when it cannot be read.
int DigestInput(const InputFile& file, Console& console, std::vector<uint8_t>* buffer, std::string* extra);

// The directory for files, each entry with its digest. skipUnstorable: a file that cannot be read is
// left out of files with a warning; else that is a failure (kExitInput).
int DigestInputs(std::vector<InputFile>* files, bool skipUnstorable, Console& console, std::vector<uint8_t>* buffer,
                 std::vector<encoder::EntryHeader>* directory);

// Warns when a volume beside the new set carries the number of the volume after its last (or after
// the replaced set's last, which --force removed): another set's, which a reader counting volumes
// would take for this one's.
// forced: --force was given and left it, as no volume of the set it replaced.
void WarnOfStaleVolume(const std::string& archivePath, int volumeCount, bool forced, Console& console);

// The second digest, over the bytes as they are encoded.
class InputRecheck {
public:
    void Update(const uint8_t* bytes, size_t count) { sha_.Update(bytes, count); }
    // kExitOk when the bytes had the digest recorded in extra; else prints why and returns kExitInput.
    int Finish(const InputFile& file, const std::string& extra, Console& console);

private:
    Sha256 sha_;
};

}  // namespace qarc
