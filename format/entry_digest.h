// entry_digest.h — the digest an entry's extra string may carry.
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

}  // namespace quillon
