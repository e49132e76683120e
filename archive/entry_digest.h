// entry_digest.h — the digest an entry's extra string may carry, and a sink that checks it.
//
// The extra string is a list of "key=value" fields separated by ";" ("sha256=<64 hex digits>"), so
// that other digests can stand beside it; unknown fields are ignored, and an extra string without a
// field known here means the entry has no digest (only the format's checksum vouches for it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/sha256.h"
#include "quillon/entry_sink.h"

namespace quillon {

// A digest named in an extra string: algorithm "sha256" and its hex value (lower case), or empty.
struct StoredDigest {
    std::string algorithm;
    std::string hex;
    bool present() const { return !algorithm.empty(); }
};
StoredDigest StoredDigestOf(const std::string& extra);

// The extra string that records data's digest, or a digest already computed.
std::string DigestExtraOf(const std::vector<uint8_t>& data);
std::string DigestExtraOf(const std::array<uint8_t, 32>& sha256);

// Passes the bytes on to an inner sink (null: keeps nothing) and digests them on the way when the
// entry's extra string carries a digest.
class CheckingSink final : public EntrySink {
public:
    CheckingSink(const std::string& extra, EntrySink* inner);
    bool Write(const uint8_t* bytes, size_t count) override;
    bool hasDigest() const { return stored_.present(); }
    const std::string& algorithm() const { return stored_.algorithm; }
    // After the last Write: whether the bytes match the stored digest (true when there is none).
    bool DigestMatches();

private:
    StoredDigest stored_;
    Sha256 sha_;
    EntrySink* inner_;
};

}  // namespace quillon
