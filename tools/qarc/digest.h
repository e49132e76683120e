// digest.h — a strong digest of each entry, kept in the directory's extra string of archives qarc
// makes. The format's own 16-bit checksum misses two equal changes a multiple of 16 bytes apart,
// which a match copying damaged bytes produces; SHA-256 sees them.
//
// The extra string is a list of "key=value" fields separated by ";" ("sha256=<64 hex digits>"), so
// that other digests can stand beside it; unknown fields are ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qarc {

class Sha256 {
public:
    // Where the processor has the SHA instructions they do the blocks (create digests every input
    // twice, once before the directory, and the portable blocks ran at 150 MB/s); Portable forces the
    // plain code, for the tests that hold the two to the same digests.
    enum class Blocks { Fastest, Portable };
    explicit Sha256(Blocks blocks = Blocks::Fastest);
    void Update(const uint8_t* bytes, size_t count);
    // The digest of everything given; the object is spent afterwards.
    std::array<uint8_t, 32> Finish();
    // Whether Fastest takes the processor's instructions here.
    static bool HasFastBlocks();

private:
    void Run(const uint8_t* blocks, size_t count);
    std::array<uint32_t, 8> state_;
    bool fast_;
    uint8_t pending_[64];
    size_t pendingCount_ = 0;
    uint64_t totalBytes_ = 0;
};

std::string HexOf(const uint8_t* bytes, size_t count);

// The extra string that records data's digest, or a digest already computed.
std::string DigestExtraOf(const std::vector<uint8_t>& data);
std::string DigestExtraOf(const std::array<uint8_t, 32>& sha256);

// A digest named in an extra string: algorithm "sha256" and its hex value, or empty when the string
// carries none qarc knows.
struct StoredDigest {
    std::string algorithm;
    std::string hex;
    bool present() const { return !algorithm.empty(); }
};
StoredDigest StoredDigestOf(const std::string& extra);

}  // namespace qarc
