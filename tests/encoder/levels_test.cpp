// levels_test.cpp — the levels: the default's bytes as they were before levels existed, every level
// readable and independent of threads, deeper levels smaller; and the memory limit's thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/sha256.h"
#include "encoder/archive_encoder.h"
#include "encoder/stream_encoder.h"
#include "sample_data.h"
#include "stream_check.h"

namespace {

using encoder_test::Encode;
using encoder_test::ExpectReadsBack;
using encoder_test::RandomBytes;
using encoder_test::Runs;
using encoder_test::Skewed;
using encoder_test::Text;

// Text, a shifting distribution, random bytes, runs and a repeat of the text; smaller parts for the
// loop over every level, as level 9 searches every candidate.
std::vector<encoder::Entry> Mixed(size_t textSize, size_t otherSize = 120000) {
    std::vector<std::vector<uint8_t>> contents = {Text(textSize, 11), Skewed(otherSize, 12),
                                                  RandomBytes(otherSize * 7 / 12, 13), Runs(otherSize * 5 / 12, 14)};
    contents.push_back(std::vector<uint8_t>(contents[0].begin() + 1000, contents[0].begin() + std::ptrdiff_t(std::min<size_t>(90000, textSize / 4))));
    return encoder_test::NamedEntries(contents, "E");
}

std::string DigestOf(const std::vector<uint8_t>& bytes) {
    quillon::Sha256 sha;
    sha.Update(bytes.data(), bytes.size());
    const std::array<uint8_t, 32> digest = sha.Finish();
    return quillon::HexOf(digest.data(), digest.size());
}

// Archives made before levels existed must come out byte for byte the same from the default options
// and from level 6: the digest is of the archive the encoder made then.
TEST(Levels, TheDefaultAndLevelSixKeepTheBytesOfBeforeLevels) {
    const std::vector<encoder::Entry> entries = Mixed(400000);
    encoder::Options options;
    options.threads = 2;
    const std::vector<uint8_t> byDefault = Encode(entries, options);
    EXPECT_EQ(byDefault.size(), 177922u);
    EXPECT_EQ(DigestOf(byDefault), "cf7c59fbc1fd59caba1d406cf7ea7c664927b3af74fe0808858bb46a199960d6");
    options.level = encoder::kDefaultLevel;
    EXPECT_TRUE(Encode(entries, options) == byDefault);
}

TEST(Levels, EveryLevelReadsBackTheSameWhateverTheThreadsAndDeeperIsSmaller) {
    const std::vector<encoder::Entry> entries = Mixed(100000, 40000);
    std::vector<size_t> sizes;
    for (int level = encoder::kMinLevel; level <= encoder::kMaxLevel; ++level) {
        SCOPED_TRACE(level);
        encoder::Options options;
        options.level = level;
        options.threads = 1;
        const std::vector<uint8_t> single = Encode(entries, options);
        options.threads = 3;
        EXPECT_TRUE(Encode(entries, options) == single);
        sizes.push_back(single.size());
        ASSERT_NO_FATAL_FAILURE(ExpectReadsBack(entries, single));
    }
    EXPECT_LT(sizes[9], sizes[6]);
    EXPECT_LT(sizes[6], sizes[1]);
    EXPECT_LE(sizes[1], sizes[0]);

    encoder::Options outOfRange;
    outOfRange.level = 10;
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_FALSE(encoder::EncodeArchiveStream(entries, outOfRange, &stream, &error));
    EXPECT_NE(error.find("level"), std::string::npos) << error;
}

// More threads than cores only share them: a request beyond the cores gets one thread per core.
TEST(Threads, NoMoreThanTheCores) {
    const int cores = encoder::StreamEncoder::ThreadsFor(0);
    EXPECT_GE(cores, 1);
    for (const int requested : {1, cores, cores + 1, 4096}) EXPECT_EQ(encoder::StreamEncoder::ThreadsFor(requested), std::min(requested, cores)) << requested;
}

// The limit takes threads away until the estimate fits, never below one; the bytes stay the same.
TEST(MemoryLimit, TakesFewerThreadsWhereMoreWouldNotFitAndKeepsTheBytes) {
    encoder::Options options;
    options.threads = 3;
    EXPECT_EQ(encoder::StreamEncoder::ThreadsWithin(options), std::min(3, encoder::StreamEncoder::ThreadsFor(0)));
    options.memoryLimit = encoder::StreamEncoder::MemoryFor(options, 3);
    EXPECT_EQ(encoder::StreamEncoder::ThreadsWithin(options), 3);
    options.memoryLimit -= 1;
    EXPECT_EQ(encoder::StreamEncoder::ThreadsWithin(options), 2);
    options.memoryLimit = 1;
    EXPECT_EQ(encoder::StreamEncoder::ThreadsWithin(options), 1);
    EXPECT_LT(encoder::StreamEncoder::MemoryFor(options, 2), encoder::StreamEncoder::MemoryFor(options, 3));

    const std::vector<encoder::Entry> entries = Mixed(300000);
    encoder::Options unlimited;
    unlimited.threads = 4;
    EXPECT_TRUE(Encode(entries, options) == Encode(entries, unlimited));
}

}  // namespace
