// sha256.h — SHA-256 (FIPS 180-4), the strong digest kept beside the format's 16-bit checksum, which
// misses two equal changes a multiple of 16 bytes apart (what a match copying damaged bytes makes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {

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

}  // namespace quillon
