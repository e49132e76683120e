// round_trip_test.cpp — archives written by the encoder, read back by the real reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "encoder/archive_encoder.h"
#include "sample_data.h"
#include "tests/support/test_paths.h"

namespace {

using encoder_test::Bytes;
using encoder_test::RandomBytes;
using encoder_test::Runs;
using encoder_test::Skewed;
using encoder_test::Text;
using testing_support::TempDir;

// Remembers the volumes the reader tried to open.
class VolumeRecordingReader : public CArchiveReader {
public:
    // Names are kept in the order of opening and with repeats, so a volume opened twice shows up
    // in the count, and back() is the last one opened.
    void OnArchiveStatus(int32_t kind, const char* name) override {
        if (kind == NOTIFY_VOLUME_OPEN) openedVolumes.push_back(name);
    }
    std::vector<std::string> openedVolumes;
};

// Gives each entry its own name, extra text, time and date, so that a reader mixing up two entries
// is noticed. The extra lengths run 0, 67, 134, 1 for the first four; 134 is the first to need two
// length bytes.
std::vector<encoder::Entry> MakeEntries(const std::vector<std::vector<uint8_t>>& contents) {
    std::vector<encoder::Entry> entries;
    for (size_t i = 0; i < contents.size(); ++i) {
        encoder::Entry entry;
        entry.name = "E" + std::to_string(i) + ".BIN";
        entry.extra = std::string(i * 67 % 200, char('a' + i % 26));  // one- and two-byte lengths
        entry.data = contents[i];
        entry.dosTime = uint16_t(0x6021 + i);
        entry.dosDate = uint16_t(0x2142 + i);
        entries.push_back(entry);
    }
    return entries;
}

// Writes the archive into dir as T.Q (and T.002, ...); returns the number of volumes.
size_t WriteArchive(const std::vector<encoder::Entry>& entries, const encoder::Options& options, const TempDir& dir) {
    // Failures are only EXPECTed here, because gtest's ASSERT macros cannot be used in a function
    // that returns a value. The caller goes on with whatever volumes were made.
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    EXPECT_TRUE(encoder::EncodeArchive(entries, options, &volumes, &error)) << error;
    EXPECT_TRUE(encoder::WriteVolumes(testing_support::Native(dir / "T.Q"), volumes, &error)) << error;
    return volumes.size();
}

using Contents = std::vector<std::vector<uint8_t>>;

struct RoundTripCase {
    const char* name;
    int windowBits;
    // Zero means no splitting; other values must be small enough for the contents to need more
    // than one volume, as the test checks.
    uint64_t maxVolumeSize;
    Contents (*contents)();  // made only for the case that runs: CTest starts one process per test
};

// The sizes are chosen against the window: 9 bits give 512 bytes, so 100 falls short of it while
// 3000 and 700 pass it, and 21 bits give 2097152, which the 2200000 bytes of runs exceed. The
// names become part of the test names, so they must be unique and made of letters and digits.
const RoundTripCase kRoundTripCases[] = {
    {"NoEntries", 16, 0, [] { return Contents{}; }},
    {"ZeroSizes", 16, 0, [] { return Contents{{}, Bytes("a"), {}, {}}; }},
    {"Window9ShorterAndLonger", 9, 0, [] { return Contents{Text(100, 1), Text(3000, 2), RandomBytes(700, 3)}; }},
    {"Window10", 10, 0, [] { return Contents{Text(5000, 4), Skewed(4000, 5), Bytes("abc")}; }},
    {"Window16LongerThanWindow", 16, 0, [] { return Contents{Text(150000, 6), Skewed(70000, 7)}; }},
    {"Window21", 21, 0, [] { return Contents{Text(300000, 8), Runs(2200000, 9)}; }},
    {"OffsetOneRuns", 16, 0, [] { return Contents{std::vector<uint8_t>(10000, 'x'), Runs(50000, 10)}; }},
    {"RandomBytes", 16, 0, [] { return Contents{RandomBytes(30000, 11)}; }},
    {"ManyRescalesAndRebuilds", 12, 0, [] { return Contents{Skewed(400000, 12)}; }},
    {"SmallestVolumes", 16, 3, [] { return Contents{Text(300, 13), {}, Text(50, 14)}; }},
    {"TinyVolumes", 10, 9, [] { return Contents{Text(2000, 15), RandomBytes(100, 16)}; }},
    {"SmallVolumes", 16, 1000, [] { return Contents{Text(40000, 17)}; }},
};

const encoder::Parser kParsers[] = {encoder::Parser::Greedy, encoder::Parser::Lazy, encoder::Parser::Optimal};

// The first parameter is an index into kRoundTripCases rather than the row itself, so the test
// body and CaseName can both look the row up.
class RoundTrip : public testing::TestWithParam<std::tuple<size_t, encoder::Parser>> {};

TEST_P(RoundTrip, ReaderGivesBackEveryEntry) {
    const RoundTripCase& test = kRoundTripCases[std::get<0>(GetParam())];
    encoder::Options options;
    options.windowBits = test.windowBits;
    options.maxVolumeSize = test.maxVolumeSize;
    options.parser = std::get<1>(GetParam());
    std::vector<encoder::Entry> entries = MakeEntries(test.contents());
    TempDir dir;
    size_t volumeCount = WriteArchive(entries, options, dir);
    if (test.maxVolumeSize != 0) {
        EXPECT_GT(volumeCount, 1u);
    }
    // Extracted files go to a directory of their own, apart from the archive's volumes.
    std::filesystem::create_directory(testing_support::Native(dir / "OUT"));

    VolumeRecordingReader reader;
    ASSERT_EQ(reader.Open((dir / "T.Q").c_str()), ARC_OK);
    EXPECT_EQ(reader.m_windowBits, test.windowBits);
    ASSERT_EQ(reader.m_entryCount, int32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        ArchiveEntry stored;
        // This has to be an ASSERT: the checks below read fields that are only filled when the
        // call succeeds.
        ASSERT_EQ(reader.GetEntry(int32_t(i), &stored), ARC_OK);
        EXPECT_EQ(stored.name, entries[i].name);
        // The extra text is rebuilt from pointer and length, so the comparison covers its exact
        // length and needs no terminator.
        EXPECT_EQ(std::string(stored.extra, size_t(stored.extraLength)), entries[i].extra);
        EXPECT_EQ(stored.size, int32_t(entries[i].data.size()));
        EXPECT_EQ(stored.dosTime, entries[i].dosTime);
        EXPECT_EQ(stored.dosDate, entries[i].dosDate);
        ASSERT_EQ(reader.Extract(int32_t(i), (dir / "OUT").c_str(), 0), ARC_OK) << entries[i].name;
        EXPECT_TRUE(testing_support::ReadFileBytes(dir / ("OUT\\" + entries[i].name)) == entries[i].data)
            << entries[i].name;
    }
    reader.Close();
    // Every volume was opened once, and no other: the look-ahead stayed inside the last one.
    EXPECT_EQ(reader.openedVolumes.size(), volumeCount);
}

// Builds names such as Window10_Lazy. The parser's enum value indexes kParserNames, so that array
// must keep the order of the enum's values.
std::string CaseName(const testing::TestParamInfo<RoundTrip::ParamType>& info) {
    static const char* const kParserNames[] = {"Greedy", "Lazy", "Optimal"};
    return std::string(kRoundTripCases[std::get<0>(info.param)].name) + "_" +
           kParserNames[int(std::get<1>(info.param))];
}

// Combines every row with every parser, 12 * 3 = 36 tests. The range takes its end from the table,
// so a new row is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip,
                         testing::Combine(testing::Range<size_t>(0, std::size(kRoundTripCases)),
                                          testing::ValuesIn(kParsers)),
                         CaseName);

TEST(RoundTripAcrossEntries, MatchCopiesFromAnEarlierSkippedEntry) {
    std::vector<uint8_t> first = RandomBytes(3000, 20);
    // The third entry repeats the first 5000 bytes later, well within the 16-bit window set below,
    // so the encoder can copy it across the entry between them.
    std::vector<encoder::Entry> entries = MakeEntries({first, RandomBytes(2000, 21), first});
    for (encoder::Parser parser : kParsers) {
        encoder::Options options;
        options.windowBits = 16;
        options.parser = parser;
        std::vector<uint8_t> stream;
        std::string error;
        ASSERT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error));
        // Random bytes do not compress: only copying the first entry keeps the third this small.
        EXPECT_LT(stream.size(), 6000u);

        TempDir dir;
        WriteArchive(entries, options, dir);
        CArchiveReader reader;
        ASSERT_EQ(reader.Open((dir / "T.Q").c_str()), ARC_OK);
        // Only the third entry is asked for, yet its bytes are copies from the first. The reader
        // must therefore decode the earlier entries to fill its window, without writing them out,
        // which the missing E0.BIN confirms.
        ASSERT_EQ(reader.Extract(2, dir.path().c_str(), 0), ARC_OK);
        reader.Close();
        EXPECT_FALSE(testing_support::FileExists(dir / "E0.BIN"));
        EXPECT_TRUE(testing_support::ReadFileBytes(dir / "E2.BIN") == first);
    }
}

TEST(RoundTripEnd, ExtractingTheLastEntryLooksForNoFurtherVolume) {
    // Every length of the last entry ends the stream at another bit of its last byte.
    for (size_t length = 0; length < 40; ++length) {
        // Each length is tried both as a single file and cut into volumes of 4, where a reader
        // looking too far ahead would ask for one more volume.
        for (uint64_t volumeSize : {uint64_t(0), uint64_t(4)}) {
            std::vector<encoder::Entry> entries = MakeEntries({Text(30, 30), Text(length, uint32_t(length))});
            encoder::Options options;
            options.maxVolumeSize = volumeSize;
            TempDir dir;
            size_t volumeCount = WriteArchive(entries, options, dir);
            VolumeRecordingReader reader;
            ASSERT_EQ(reader.Open((dir / "T.Q").c_str()), ARC_OK);
            EXPECT_EQ(reader.Extract(1, dir.path().c_str(), 0), ARC_OK) << length;
            reader.Close();
            // Stops the test on a mismatch, before back() below is called on a list that might be
            // empty.
            ASSERT_EQ(reader.openedVolumes.size(), volumeCount) << "length " << length << ", volumes of " << volumeSize;
            // Volumes are numbered from 1 (T.Q, then T.002), so the count is also the number of
            // the last one.
            std::string lastName = encoder::VolumeName("T.Q", int(volumeCount));
            EXPECT_EQ(reader.openedVolumes.back(), lastName);
        }
    }
}

TEST(DamagedStream, EveryFlippedBitIsCaught) {
    std::vector<encoder::Entry> entries = MakeEntries({Text(3000, 40), Skewed(2000, 41)});
    encoder::Options options;
    options.windowBits = 10;
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error));
    // Finds where the entry list ends and the compressed data begins. Here that is 8 + 16 + 83 =
    // 107: both entries have 6-letter names, and their extra texts are 0 and 67 bytes long. Bits
    // before this point are left alone, so opening the archive must still succeed.
    size_t streamStart = 8;
    for (const encoder::Entry& entry : entries) streamStart += 1 + (entry.extra.size() < 128 ? 1 : 2) + entry.name.size() + entry.extra.size() + 8;
    // The last bytes hold the stream's final bits, the end of the code window that no symbol depends
    // on, the last checksum and the padding.
    const size_t streamEnd = stream.size() - 6;

    TempDir dir;
    // Samples one bit in 29. As 29 is odd, eight steps in a row hit all eight bit positions within
    // a byte: 0, 5, 2, 7, 4, 1, 6, 3.
    for (size_t bit = streamStart * 8; bit < streamEnd * 8; bit += 29) {
        std::vector<uint8_t> damaged = stream;
        // Bits count from the top of each byte: bit 885 is byte 110 with mask 0x80 >> 5, or 0x04.
        damaged[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
        testing_support::WriteFileBytes(dir / "T.Q", damaged);
        CArchiveReader reader;
        ASSERT_EQ(reader.Open((dir / "T.Q").c_str()), ARC_OK);
        // An index of -1 extracts all entries, so damage in either one comes to light in a single
        // call.
        ArchiveStatus status = reader.Extract(-1, dir.path().c_str(), 0);
        // Closed before the status is looked at, since the next round writes T.Q anew.
        reader.Close();
        if (status == ARC_OK) {
            // A flipped offset bit can name another copy of the same bytes (the skewed entry is full of
            // runs): harmless, as long as every byte comes out right.
            for (const encoder::Entry& entry : entries)
                EXPECT_TRUE(testing_support::ReadFileBytes(dir / entry.name) == entry.data) << "bit " << bit;
            continue;
        }
        // Only the two errors that speak of bad contents are accepted; any other failure would
        // mean the damage was not recognised as such.
        EXPECT_TRUE(status == ARC_CHECKSUM_ERROR || status == ARC_BAD_DATA) << "bit " << bit << ": " << status;
    }
}

}  // namespace
