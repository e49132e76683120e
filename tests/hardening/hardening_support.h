// hardening_support.h — the archive the hardening tests damage, and the check of what a run of the
// reader left in its sandbox.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "tests/support/test_paths.h"

namespace hardening {

// Several entries over several volumes, small enough to damage at every byte: a mid-entry flush, a
// file in a subdirectory, an empty entry, matches that reach into earlier entries.
struct SampleArchive {
    std::vector<encoder::Entry> entries;
    std::vector<std::vector<uint8_t>> volumes;
    size_t TotalBytes() const;
};
const SampleArchive& Sample();

// A sandbox with the volumes in V and the destination D. Afterwards nothing may exist outside D.
class Sandbox {
public:
    explicit Sandbox(const std::vector<std::vector<uint8_t>>& volumes);
    std::string ArchivePath() const { return dir_ / "V\\T.Q"; }
    std::string Destination() const { return dir_ / "D"; }
    const testing_support::TempDir& dir() const { return dir_; }
    // What the sandbox held before the reader ran.
    const std::set<std::string>& before() const { return before_; }

private:
    testing_support::TempDir dir_;
    std::set<std::string> before_;
};

// What must be in the destination after a run: the files of the entries reported as extracted.
class Landing {
public:
    explicit Landing(int32_t keepPath) : keepPath_(keepPath) {}
    // An entry reported as extracted; its file must hold exactly these bytes.
    void Extracted(const char* storedName, const std::vector<uint8_t>& bytes);
    // An entry reported as extracted whose bytes are not known (damage added it to the directory).
    void ExtractedOfSize(const char* storedName, int32_t size);
    // An entry whose extraction failed; created says whether its file was made (then removed).
    void Failed(const char* storedName, bool created);
    // Empty when the destination holds exactly the expected files, byte for byte, and nothing was
    // made outside it; otherwise what is wrong. With checksumCollisions, a file whose wrong bytes have
    // the checksum of the right ones is counted there instead.
    std::string Mismatch(const Sandbox& sandbox, int* checksumCollisions = nullptr) const;

private:
    struct File {
        std::vector<uint8_t> bytes;
        bool bytesKnown = true;
        int64_t size = 0;
    };
    int32_t keepPath_;
    std::map<std::string, File> files_;
};

}  // namespace hardening
