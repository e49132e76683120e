// input_digest.cpp — digests of create's inputs.
#include "tools/qarc/input_digest.h"

#include "tools/qarc/exit_codes.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/volume_names.h"

namespace qarc {

// ReadInput hands over the bytes in file order and has already printed the reason when it fails.
// *extra is written only on success, and an empty file gets the digest of no bytes.
int DigestInput(const InputFile& file, Console& console, std::vector<uint8_t>* buffer, std::string* extra) {
    Sha256 sha;
    const int read = ReadInput(file, console, buffer, [&](const uint8_t* bytes, size_t size) {
        sha.Update(bytes, size);
        return static_cast<int>(kExitOk);
    });
    if (read != kExitOk) return read;
    *extra = DigestExtraOf(sha.Finish());
    return kExitOk;
}

// Entries are added to kept and directory together, so files[i] and directory[i] describe the same
// input on success. After a failure neither list may be used: earlier files have been moved out
// and the directory is partial.
int DigestInputs(std::vector<InputFile>* files, bool skipUnstorable, Console& console, std::vector<uint8_t>* buffer,
                 std::vector<encoder::EntryHeader>* directory) {
    std::vector<InputFile> kept;
    for (InputFile& file : *files) {
        encoder::EntryHeader header = EntryHeaderOf(file, console);
        // The read's failure has its line already; the warning says what became of the file.
        if (int bad = DigestInput(file, console, buffer, &header.extra)) {
            if (!skipUnstorable) return bad;
            console.Warning(file.path + ": left out");
            continue;
        }
        directory->push_back(header);
        kept.push_back(std::move(file));
    }
    *files = std::move(kept);
    return kExitOk;
}

void WarnOfStaleVolume(const std::string& archivePath, int volumeCount, bool forced, Console& console) {
    VolumeNames names(archivePath);
    while (names.number() <= volumeCount) names.Next();
    uint8_t prefix[2];
    // A volume starts with its number, low byte first: after a set of 3 the file for volume 4 is
    // opened, and bytes 04 00 match. A missing or shorter file gives no warning.
    if (ReadFileStart(names.path(), prefix, 2) == 2 && (prefix[0] | prefix[1] << 8) == names.number())
        console.Warning(names.path() + ": a volume " + std::to_string(names.number()) +
                        " of another set lies beside the new archive" +
                        (forced ? std::string(", left as it is: the replaced set's stream does not reach it")
                                : std::string(" (--force removes such volumes)")));
}

// Call it once, after the last Update. The comparison is between whole extra strings, so extra
// must be the one DigestInput made for this file.
int InputRecheck::Finish(const InputFile& file, const std::string& extra, Console& console) {
    if (DigestExtraOf(sha_.Finish()) == extra) return kExitOk;
    console.Error(file.path + ": changed while it was being stored; no archive written");
    return kExitInput;
}

}  // namespace qarc
