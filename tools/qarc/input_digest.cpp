// input_digest.cpp — digests of create's inputs.
#include "tools/qarc/input_digest.h"

#include "tools/qarc/exit_codes.h"

namespace qarc {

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

int InputRecheck::Finish(const InputFile& file, const std::string& extra, Console& console) {
    if (DigestExtraOf(sha_.Finish()) == extra) return kExitOk;
    console.Error(file.path + ": changed while it was being stored; no archive written");
    return kExitInput;
}

}  // namespace qarc
