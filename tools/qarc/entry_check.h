// entry_check.h — what test and extract verify beyond the format's checksum: that every stored name
// can be extracted safely, and the strong digest qarc keeps in the extra string.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "quillon/entry_sink.h"
#include "tools/qarc/digest.h"

namespace qarc {

// Empty when the stored name can be extracted both with and without its path; else why not.
std::string UnsafeNameReason(const std::string& storedName);

// Passes the bytes on to an inner sink (none: keeps nothing) and digests them on the way when the
// entry's extra string carries a digest.
class CheckingSink final : public quillon::EntrySink {
public:
    CheckingSink(const std::string& extra, quillon::EntrySink* inner);
    bool Write(const uint8_t* bytes, size_t count) override;
    bool hasDigest() const { return stored_.present(); }
    const std::string& algorithm() const { return stored_.algorithm; }
    // After the last Write: whether the bytes match the stored digest (true when there is none).
    bool DigestMatches();

private:
    StoredDigest stored_;
    Sha256 sha_;
    quillon::EntrySink* inner_;
};

// Gives every run to two sinks, the first one first; fails when either does.
class TeeSink final : public quillon::EntrySink {
public:
    TeeSink(quillon::EntrySink* first, quillon::EntrySink* second) : first_(first), second_(second) {}
    bool Write(const uint8_t* bytes, size_t count) override {
        return first_->Write(bytes, count) && second_->Write(bytes, count);
    }

private:
    quillon::EntrySink* first_;
    quillon::EntrySink* second_;
};

// Writes to standard output as the bytes arrive.
class StdoutSink final : public quillon::EntrySink {
public:
    bool Write(const uint8_t* bytes, size_t count) override;
};

// The digest of a file already written, for entries the reader wrote itself.
bool FileMatchesDigest(const std::string& path, const StoredDigest& stored);

}  // namespace qarc
