// digest_test.cpp — the library's SHA-256, which create records and test and extract check: known
// digests, and the processor's instructions giving the portable code's digest for every way input arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "format/sha256.h"

namespace {

// Cuts data into Update calls of at most piece bytes, the last one shorter when piece does not
// divide the size. Empty data makes no Update call, so its digest comes from Finish alone. piece
// must not be 0, or at would never advance.
std::string DigestOf(const std::vector<uint8_t>& data, quillon::Sha256::Blocks blocks, size_t piece) {
    quillon::Sha256 sha(blocks);
    for (size_t at = 0; at < data.size(); at += piece) sha.Update(data.data() + at, std::min(piece, data.size() - at));
    const std::array<uint8_t, 32> digest = sha.Finish();
    return quillon::HexOf(digest.data(), digest.size());
}

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        for (quillon::Sha256::Blocks blocks : {quillon::Sha256::Blocks::Fastest, quillon::Sha256::Blocks::Portable}) {
            // Size + 1 passes each message whole in one call and keeps piece above 0 for the empty
            // message.
            EXPECT_EQ(DigestOf(BytesOf(c.message), blocks, c.message.size() + 1), c.digest)
                << c.message.size() << " bytes, " << (blocks == quillon::Sha256::Blocks::Portable ? "portable" : "fastest");
        }
    }
}

TEST(Sha256, InstructionsAgreeWithThePortableBlocks) {
    if (!quillon::Sha256::HasFastBlocks()) GTEST_SKIP() << "no SHA instructions on this processor";
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::vector<uint8_t> data(70000);
    for (uint8_t& byte : data) byte = uint8_t(random());
    // Every length around the block and padding edges, and long input in pieces that split blocks.
    for (size_t size = 0; size <= 200; ++size) {
        const std::vector<uint8_t> part(data.begin(), data.begin() + std::ptrdiff_t(size));
        // Pieces of 7 do not line up with 64-byte blocks (the tenth covers bytes 63 to 69), while
        // 200 hands over the whole part in one call.
        ASSERT_EQ(DigestOf(part, quillon::Sha256::Blocks::Fastest, 7), DigestOf(part, quillon::Sha256::Blocks::Portable, 200))
            << size;
    }
    // 70000 bytes are 1093 blocks and 48 bytes over, so padding starts in a partly filled block;
    // 4097 is 64 blocks and one byte.
    for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(4097), data.size()})
        EXPECT_EQ(DigestOf(data, quillon::Sha256::Blocks::Fastest, piece), DigestOf(data, quillon::Sha256::Blocks::Portable, 1000))
            << piece;
}

}  // namespace
