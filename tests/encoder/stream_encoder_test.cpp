// stream_encoder_test.cpp — the streaming encoder: the archive depends on the input and the options
// only (not on threads or on how the input is cut into pieces), it keeps to the directory, and
// incompressible stretches still find their repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "encoder/range_encoder.h"
#include "encoder/stream_encoder.h"
#include "sample_data.h"
#include "stream_check.h"

namespace {

using encoder_test::Encode;
using encoder_test::ExpectReadsBack;
using encoder_test::NamedEntries;
using encoder_test::RandomBytes;
using encoder_test::Runs;
using encoder_test::Skewed;
using encoder_test::Text;

const size_t kSegment = encoder::SegmentSize(encoder::Parser::Optimal);

// Entries whose ends fall inside segments, exactly on a segment boundary of the optimal parser and on
// one another (empty entries), with text, random bytes and runs, so every parser path crosses a
// segment boundary.
std::vector<encoder::Entry> SegmentCrossingEntries() {
    std::vector<std::vector<uint8_t>> contents = {
        Text(kSegment - 1000, 1), RandomBytes(1000, 2), {}, Skewed(kSegment / 2, 3), RandomBytes(kSegment / 2, 4), {},
        Runs(300000, 5), Text(100, 6)};
    // A repeat, across a segment boundary, of text from the first segment.
    contents.push_back(std::vector<uint8_t>(contents[0].begin() + 5000, contents[0].begin() + 200000));
    return NamedEntries(contents, "E");
}

TEST(StreamEncoder, ThreadCountDoesNotChangeTheArchive) {
    const std::vector<encoder::Entry> entries = SegmentCrossingEntries();
    for (encoder::Parser parser : {encoder::Parser::Greedy, encoder::Parser::Lazy, encoder::Parser::Optimal}) {
        SCOPED_TRACE(int(parser));
        encoder::Options options;
        options.parser = parser;
        options.threads = 1;
        const std::vector<uint8_t> single = Encode(entries, options);
        for (int threads : {3, 4}) {
            options.threads = threads;
            EXPECT_TRUE(Encode(entries, options) == single) << threads << " threads";
        }

        // And the reader takes it: every entry, the one after the boundary-ending one included.
        ASSERT_NO_FATAL_FAILURE(ExpectReadsBack(entries, single));
    }
}

// One thread carries its match finder from segment to segment, sliding its data down and
// renumbering its tables; the other counts give each segment a fresh finder. Streams long enough for
// several slides, at the largest window and at a small one (a slide every segment), with stretches of
// random bytes long enough to make segments of incompressible chunks alone, after which the single
// thread starts a finder afresh.
TEST(StreamEncoder, OneThreadCarryingItsFinderGivesTheArchiveOfFreshFinders) {
    const size_t segment = kSegment;
    // The random bytes hold a whole segment of the optimal parser's wherever they begin.
    std::vector<std::vector<uint8_t>> contents = {Text(segment + 777, 21), RandomBytes(2 * segment, 22),
                                                  Skewed(segment / 2 + 5, 23), Text(segment, 24)};
    contents.push_back(std::vector<uint8_t>(contents[0].begin() + 300, contents[0].begin() + 100000));
    contents.push_back(std::vector<uint8_t>(contents[1].begin() + 9000, contents[1].begin() + 60000));
    contents.push_back(Runs(20000, 25));
    const std::vector<encoder::Entry> entries = NamedEntries(contents, "L");
    const std::pair<int, encoder::Parser> cases[] = {
        {21, encoder::Parser::Optimal}, {15, encoder::Parser::Optimal}, {15, encoder::Parser::Greedy}};
    for (const auto& [windowBits, parser] : cases) {
        SCOPED_TRACE(std::to_string(windowBits) + " bits, parser " + std::to_string(int(parser)));
        encoder::Options options;
        options.windowBits = windowBits;
        options.parser = parser;
        options.threads = 1;
        const std::vector<uint8_t> single = Encode(entries, options);
        options.threads = 3;
        EXPECT_TRUE(Encode(entries, options) == single);
    }
}

TEST(StreamEncoder, PiecesOfAnySizeGiveTheSameArchive) {
    const std::vector<encoder::Entry> entries = SegmentCrossingEntries();
    encoder::Options options;  // one thread: each segment is coded as soon as it is full
    const std::vector<uint8_t> whole = Encode(entries, options);

    std::vector<encoder::EntryHeader> directory;
    for (const encoder::Entry& e : entries) directory.push_back({e.name, e.extra, e.data.size(), e.dosTime, e.dosDate});
    std::vector<uint8_t> streamed;
    encoder::StreamEncoder encoder(options, [&](const uint8_t* bytes, size_t size, std::string*) {
        streamed.insert(streamed.end(), bytes, bytes + size);
        return true;
    });
    std::string error;
    ASSERT_TRUE(encoder.Begin(directory, &error)) << error;
    std::mt19937 random(7);
    for (const encoder::Entry& e : entries) {
        for (size_t at = 0; at < e.data.size();) {
            size_t piece = std::min<size_t>(e.data.size() - at, random() % 3 == 0 ? 1 : random() % 200000);
            ASSERT_TRUE(encoder.Append(e.data.data() + at, piece, &error)) << error;
            at += piece;
        }
        ASSERT_TRUE(encoder.EndEntry(&error)) << error;
    }
    // Handed out as it was made, not in one piece at the end.
    EXPECT_GT(streamed.size(), whole.size() / 2);
    ASSERT_TRUE(encoder.Finish(&error)) << error;
    EXPECT_TRUE(streamed == whole);
}

TEST(StreamEncoder, RefusesBytesThatDisagreeWithTheDirectory) {
    const std::vector<uint8_t> data = Text(100, 1);
    struct Case {
        const char* name;
        size_t appended;
        bool endEntry;
        const char* message;
    };
    const Case cases[] = {
        {"more bytes than the entry's size", 101, false, "more bytes"},
        {"entry ended short", 99, true, "has 99 bytes"},
        {"an entry never given", 100, true, "fewer entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        encoder::StreamEncoder encoder(encoder::Options{}, [](const uint8_t*, size_t, std::string*) { return true; });
        std::string error;
        std::vector<uint8_t> bytes = Text(c.appended, 1);
        ASSERT_TRUE(encoder.Begin({{"A", "", 100, 0, 0}, {"B", "", 0, 0, 0}}, &error));
        bool good = encoder.Append(bytes.data(), bytes.size(), &error);
        if (good && c.endEntry) good = encoder.EndEntry(&error);
        if (good) good = encoder.Finish(&error);
        EXPECT_FALSE(good);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Once failed, it stays failed.
        EXPECT_FALSE(encoder.Finish(&error));
    }
}

TEST(StreamEncoder, AFailedOutputStopsTheEncoder) {
    encoder::Options options;
    options.threads = 4;
    encoder::StreamEncoder encoder(options, [](const uint8_t*, size_t size, std::string* error) {
        if (size < 100) return true;  // the directory
        *error = "disk full";
        return false;
    });
    const std::vector<uint8_t> data = RandomBytes(6 * kSegment, 3);
    std::string error;
    ASSERT_TRUE(encoder.Begin({{"A", "", data.size(), 0, 0}}, &error));
    bool good = true;
    for (size_t at = 0; good && at < data.size(); at += kSegment) good = encoder.Append(data.data() + at, kSegment, &error);
    if (good) good = encoder.EndEntry(&error) && encoder.Finish(&error);
    EXPECT_FALSE(good);
    EXPECT_EQ(error, "disk full");
}

TEST(StreamEncoder, RepeatsOfIncompressibleBytesAreStillFound) {
    // Random chunks are not searched, only looked up, and a segment of nothing else records itself and
    // its window only sparsely: a second copy must still become matches, inside a segment, from the
    // window of a later one, and beside compressible bytes; and the archive still depends on nothing
    // but the input.
    const std::vector<uint8_t> block = RandomBytes(300000, 9);
    const std::vector<uint8_t> large = RandomBytes(size_t(1) << 20, 10);
    const std::vector<uint8_t> text = Text(200000, 11);
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> parts;
        size_t newBytes;  // bytes of random content seen once, and of text
    };
    const Case cases[] = {
        {"a block twice", {block, block}, block.size()},
        {"a megabyte three times, across segments", {large, large, large}, large.size()},
        {"between text", {text, block, text, block}, block.size() + text.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        encoder::Entry entry;
        entry.name = "R";
        for (const std::vector<uint8_t>& part : c.parts) entry.data.insert(entry.data.end(), part.begin(), part.end());
        for (encoder::Parser parser : {encoder::Parser::Greedy, encoder::Parser::Lazy, encoder::Parser::Optimal}) {
            SCOPED_TRACE(int(parser));
            encoder::Options options;
            options.parser = parser;
            options.threads = 1;
            const std::vector<uint8_t> single = Encode({entry}, options);
            // Random bytes cost about 1 % more than themselves, a 259-byte match about 2.5 bytes.
            EXPECT_LT(single.size(), c.newBytes + c.newBytes / 50 + (entry.data.size() - c.newBytes) / 50);
            options.threads = 4;
            EXPECT_TRUE(Encode({entry}, options) == single);
        }
    }
}

TEST(TotalDivider, AgreesWithDivisionOverTheCodersRange) {
    std::mt19937 random(5);
    for (uint32_t total = 1; total <= encoder::TotalDivider::kMaxTotal; ++total) {
        const uint32_t most = total * 65536u;  // cumulative frequency up to the total, range up to 65536
        for (uint32_t n : {0u, 1u, total - 1, total, total + 1, most - total, most - 1, most}) {
            ASSERT_EQ(encoder::TotalDivider::Divide(n, total), n / total) << n << " / " << total;
        }
        for (int k = 0; k < 64; ++k) {
            const uint32_t n = uint32_t(random() % (uint64_t(most) + 1));
            ASSERT_EQ(encoder::TotalDivider::Divide(n, total), n / total) << n << " / " << total;
        }
    }
}

TEST(VolumeCutter, PiecesGiveTheVolumesOfCutVolumes) {
    const std::vector<uint8_t> stream = RandomBytes(5000, 4);
    for (uint64_t volumeSize : {uint64_t(0), uint64_t(3), uint64_t(700), uint64_t(5000), uint64_t(4999)}) {
        SCOPED_TRACE(volumeSize);
        std::vector<std::vector<uint8_t>> expected;
        std::string error;
        ASSERT_TRUE(encoder::CutVolumes(stream, volumeSize, &expected, &error)) << error;
        struct Collect : encoder::VolumeSink {
            std::vector<std::vector<uint8_t>> volumes;
            bool WriteVolume(int number, const uint8_t* bytes, size_t size, std::string*) override {
                EXPECT_TRUE(size_t(number) == volumes.size() || size_t(number) == volumes.size() + 1);
                if (size_t(number) > volumes.size()) volumes.emplace_back();
                volumes.back().insert(volumes.back().end(), bytes, bytes + size);
                return true;
            }
        } collect;
        encoder::VolumeCutter cutter(volumeSize, &collect);
        for (size_t at = 0; at < stream.size(); at += 333)
            ASSERT_TRUE(cutter.Write(stream.data() + at, std::min<size_t>(333, stream.size() - at), &error));
        EXPECT_TRUE(collect.volumes == expected);
        EXPECT_EQ(cutter.VolumeCount(), int(expected.size()));
    }
}

}  // namespace
