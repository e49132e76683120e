// entry_check.h — what test and extract check beside the reader: that every stored name can be
// extracted safely; the standard-output sink; the digest rules create uses.
#pragma once

#include <cstdint>
#include <string>

#include "quillon/entry_sink.h"
#include "format/entry_digest.h"
#include "format/sha256.h"

namespace qarc {

// The digest rules are the library's.
using quillon::DigestExtraOf;
using quillon::HexOf;
using quillon::Sha256;
using quillon::StoredDigest;
using quillon::StoredDigestOf;

// Empty when the stored name can be extracted both with and without its path; else why not.
std::string UnsafeNameReason(const std::string& storedName);

// Writes to standard output as the bytes arrive.
class StdoutSink final : public quillon::EntrySink {
public:
    bool Write(const uint8_t* bytes, size_t count) override;
    // Bytes written since the last Restart: what a failed entry has left on standard output.
    uint64_t Written() const { return written_; }
    void Restart() { written_ = 0; }

private:
    uint64_t written_ = 0;
};

}  // namespace qarc
