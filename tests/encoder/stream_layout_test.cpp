// stream_layout_test.cpp — the encoder's byte and bit layout, checked without decoding.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/format.h"
#include "encoder/archive_encoder.h"
#include "encoder/bit_merger.h"
#include "encoder/bit_writer.h"
#include "encoder/range_encoder.h"

namespace {

// Pins down the encoder's output bit by bit and byte by byte, against literal expected values, a
// slow reference coder or the reader's own renaming routine. The bit tests send arithmetic and raw
// bits through a BitMerger into a BitWriter and compare the result as text or bytes. The archive
// tests go through the public encoding calls and check header bytes, volume sizes, volume names
// and the limits at which input is refused.
std::string BitsOf(const std::vector<uint8_t>& bytes, size_t count) {
    std::string bits;
    // The first bit is the top one of its byte: i = 9 reads bit 6 of bytes[1].
    for (size_t i = 0; i < count; ++i) bits += char('0' + ((bytes[i / 8] >> (7 - i % 8)) & 1));
    return bits;
}

TEST(BitMerger, RawBitsStandBeforeTheArithmeticBitOfTheirPosition) {
    struct Step {
        char kind;  // 'a': arithmetic bits "value" (as text), 'r': raw bits at position
        const char* bits;
        // Counted in arithmetic bits alone, so raw bits already put do not move later positions:
        // "11" at 2 among "0000" gives 001100.
        uint64_t position;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    };
    const Case cases[] = {
        {"raw at 0 goes first", {{'r', "11", 0}, {'a', "000", 0}}, "11000"},
        {"raw waits for its place", {{'r', "11", 2}, {'a', "0000", 0}}, "001100"},
        {"groups at one place keep their order", {{'r', "1", 1}, {'r', "01", 1}, {'a', "00", 0}}, "01010"},
        {"groups at later places", {{'a', "0", 0}, {'r', "1", 2}, {'r', "11", 3}, {'a', "0000", 0}}, "00101100"},
        {"raw after the last arithmetic bit", {{'a', "00", 0}, {'r', "111", 2}}, "00111"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        encoder::BitWriter writer(&bytes);
        encoder::BitMerger merger(&writer);
        for (const Step& step : c.steps) {
            if (step.kind == 'a') {
                for (const char* b = step.bits; *b != '\0'; ++b) merger.PutArithmeticBit(uint32_t(*b - '0'));
            } else {
                std::string bits = step.bits;
                // The text's length is passed as the width, since the number alone loses leading
                // zeros: "01" is value 1 in 2 bits.
                merger.PutRaw(step.position, uint32_t(std::stoul(bits, nullptr, 2)), int(bits.size()));
            }
        }
        // Raw bits placed right after the last arithmetic bit, like "111" at 2 after "00", have no
        // further arithmetic bit to stand before.
        merger.FlushRaw();
        // Taken before the padding, so that only real bits are compared.
        uint64_t count = writer.BitCount();
        writer.PadToByte();
        EXPECT_EQ(BitsOf(bytes, count), c.expected) << c.name;
    }
}

TEST(BitMerger, ArithmeticRunsAreSplitAroundRawBits) {
    std::vector<uint8_t> bytes;
    encoder::BitWriter writer(&bytes);
    encoder::BitMerger merger(&writer);
    merger.PutRaw(3, 0, 2);
    merger.PutRaw(40, 0, 1);
    // The 45 ones fall into 3 before position 3, 37 up to position 40 and 5 after it; with the 3
    // raw zeros that makes 48 bits, six whole bytes.
    merger.PutArithmeticRun(1, 45);
    writer.PadToByte();
    EXPECT_EQ(BitsOf(bytes, 48), "111" "00" + std::string(37, '1') + "0" + std::string(5, '1'));
}

// The coder as the decoder's narrowing reads, one renormalisation step at a time.
class StepByStepCoder {
public:
    explicit StepByStepCoder(encoder::BitMerger* merger) : merger_(merger) {}

    void Narrow(uint32_t cumLow, uint32_t cumHigh, uint32_t total) {
        const uint32_t range = high_ - low_ + 1;
        // high_ goes first because both formulas need the old low_. From the full interval, 1 to 2
        // of 4 gives 0x4000 to 0x7FFF, which settles the bits 0 and 1 and leaves the full interval
        // again. The products fit 32 bits for the totals used here: 3816 * 65536 is below 2^32.
        high_ = low_ + cumHigh * range / total - 1;
        low_ = low_ + cumLow * range / total;
        for (;;) {
            if (((low_ ^ high_) & 0x8000) == 0) {
                const uint32_t bit = low_ >> 15;
                merger_->PutArithmeticBit(bit);
                // Each underflow step put off a bit that turns out opposite to the next settled
                // one: two pending steps and then a 1 give 100.
                for (; pending_ > 0; --pending_) merger_->PutArithmeticBit(bit ^ 1);
                low_ = (low_ << 1) & 0xFFFF;
                high_ = ((high_ << 1) | 1) & 0xFFFF;
            } else if ((low_ & 0x4000) != 0 && (high_ & 0x4000) == 0) {
                // The bounds straddle the middle within the two inner quarters, so the top bit is
                // still open. Dropping the second bit widens the interval: 0x6000 to 0x9FFF
                // becomes 0x4000 to 0xBFFF, and one more step makes it the full range.
                ++pending_;
                low_ = (low_ & 0x3FFF) << 1;
                high_ = ((high_ | 0x4000) << 1 | 1) & 0xFFFF;
            } else {
                break;
            }
            // Counts settled and underflow steps alike, so it runs ahead of the bits already put
            // by pending_.
            ++shifts_;
        }
    }
    // The decoder has read 16 bits to fill its register and one more for each shift, so the raw
    // bits stand after those. This position lies ahead of the arithmetic bits put so far, and the
    // merger has to hold the group back.
    void PutRaw(uint32_t value, int count) { merger_->PutRaw(16 + shifts_, value, count); }
    void Finish() {
        // Picks a quarter that lies wholly inside the interval: 01 when low_ is below 0x4000,
        // otherwise 10. The second bit goes out together with the pending ones, which are opposite
        // to the first as well.
        const uint32_t bit = low_ >= 0x4000 ? 1 : 0;
        merger_->PutArithmeticBit(bit);
        merger_->PutArithmeticRun(bit ^ 1, pending_ + 1);
        // Fills up to the last bit the decoder's register reads. The lines above bring the count
        // to shifts_ + 2, so 14 zeros remain.
        merger_->PutArithmeticRun(0, shifts_ + 16 - merger_->ArithmeticCount());
        merger_->FlushRaw();
    }
    uint32_t Low() const { return low_; }
    uint32_t High() const { return high_; }

private:
    encoder::BitMerger* merger_;
    uint32_t low_ = 0, high_ = 0xFFFF;
    uint64_t pending_ = 0, shifts_ = 0;
};

// Replay settles and underflows in one step and writes words; its bits must be those of the step-by-
// step coder, with raw bits between them, also through long runs of underflow steps (narrowings that
// straddle the middle of the interval), which take Replay's slow path.
TEST(RangeEncoder, ReplayGivesTheBitsOfTheStepByStepCoder) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::vector<uint8_t> expected, actual;
        encoder::BitWriter expectedWriter(&expected), actualWriter(&actual);
        encoder::BitMerger expectedMerger(&expectedWriter), actualMerger(&actualWriter);
        StepByStepCoder reference(&expectedMerger);
        encoder::RangeEncoder coder(&actualMerger);
        std::vector<uint64_t> ops;
        auto replay = [&] {
            // Operations reach the coder in batches of random length, so its state has to carry
            // over from one Replay to the next.
            coder.Replay(ops.data(), ops.size());
            ops.clear();
        };
        for (int i = 0; i < 200000; ++i) {
            const uint32_t kind = random() % 16;
            if (kind == 0) {
                const int count = int(random() % 33);
                // The 64-bit shift keeps both ends right: count 32 gives a mask of all ones, count
                // 0 a mask of zero.
                const uint32_t value = uint32_t(random()) & uint32_t((uint64_t(1) << count) - 1);
                reference.PutRaw(value, count);
                if (count > 0) ops.push_back(encoder::RangeEncoder::kRawOp | uint64_t(count) << 32 | value);
                continue;
            }
            uint32_t total = 1 + uint32_t(random() % 3816), cumLow, cumHigh;
            if (kind < 6) {
                // Just around the middle of the interval: the narrowed bounds straddle 0x8000 closely.
                const uint32_t range = reference.High() - reference.Low() + 1;
                // The cumulative frequency that falls on 0x8000: with the full interval and a
                // total of 1000 it is 500, so cumLow becomes 498 or 499 and cumHigh 501 or 502.
                const uint32_t middle = uint32_t(uint64_t(0x8000 - std::min<uint32_t>(reference.Low(), 0x8000)) * total / range);
                // Below 2 the subtraction could wrap around, so cumLow is then 0.
                cumLow = middle > 1 ? middle - 1 - uint32_t(random() % 2) : 0;
                cumHigh = std::min<uint32_t>(total, middle + 1 + uint32_t(random() % 2));
            } else {
                cumLow = uint32_t(random() % total);
                cumHigh = cumLow + 1 + uint32_t(random() % (total - cumLow));
            }
            reference.Narrow(cumLow, cumHigh, total);
            // Must match the layout Replay unpacks: cumLow in the low 16 bits, cumHigh in the next
            // 16, total from bit 32.
            ops.push_back(uint64_t(cumLow) | uint64_t(cumHigh) << 16 | uint64_t(total) << 32);
            if (random() % 500 == 0) replay();
        }
        replay();
        reference.Finish();
        coder.Finish();
        // Compared before the padding, which could hide a difference of a few bits.
        ASSERT_EQ(expectedWriter.BitCount(), actualWriter.BitCount()) << seed;
        expectedWriter.PadToByte();
        actualWriter.PadToByte();
        EXPECT_TRUE(expected == actual) << seed;
    }
}

TEST(EntryChecksum, FoldsEachByteThenRotates) {
    EXPECT_EQ(encoder::EntryChecksum(nullptr, 0), 0);
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    // XOR, then a 16-bit rotation left by one: 0x61 gives 0x00C2, 0x62 then 0x0140, 0x63 then
    // 0x0246.
    EXPECT_EQ(encoder::EntryChecksum(abc, 3), 0x0246);
    std::vector<uint8_t> ones(16, 0x01);  // one full turn of the rotation
    EXPECT_EQ(encoder::EntryChecksum(ones.data(), ones.size()), 0xFFFF);
}

TEST(ArchiveLayout, AnEmptyArchiveIsItsHeaderAndThreeStreamBytes) {
    std::vector<uint8_t> stream;
    std::string error;
    encoder::Options options;
    options.windowBits = 16;
    ASSERT_TRUE(encoder::EncodeArchiveStream({}, options, &stream, &error));
    // The reader primes its register with three bytes, so even no entries need them.
    EXPECT_EQ(stream, (std::vector<uint8_t>{0x44, 0x53, 0x01, 0x5A, 0x00, 0x00, 0x10, 0x00, 0x40, 0x00, 0x00}));
}

TEST(ArchiveLayout, DirectoryRecordsUseShortAndLongCountedStrings) {
    encoder::Entry entry;
    entry.name = "A.B";
    // 128 is a length that takes two bytes, 0x80 0x80, where the name's 3 takes one.
    entry.extra = std::string(128, 'x');
    entry.data.assign(32, 'z');
    entry.dosTime = 0x6021;
    entry.dosDate = 0x2142;
    encoder::Options options;
    options.windowBits = 16;
    options.reserved = 7;
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchiveStream({entry}, options, &stream, &error));
    std::vector<uint8_t> expected = {0x44, 0x53, 0x01, 0x5A, 0x01, 0x00, 0x10, 0x07, 0x03, 'A', '.', 'B', 0x80, 0x80};
    expected.insert(expected.end(), 128, 'x');
    // The size 32 in four bytes, then time and date in two each, low byte first.
    expected.insert(expected.end(), {0x20, 0x00, 0x00, 0x00, 0x21, 0x60, 0x42, 0x21});
    // Coded data must follow the directory; this also keeps std::equal from reading past the end
    // of stream.
    ASSERT_GT(stream.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stream.begin()));
}

TEST(CutVolumes, ContinuationVolumesCarryTheirNumberAndData) {
    struct Case {
        size_t streamSize;
        uint64_t maxVolumeSize;
        // A continuation volume spends 2 bytes on its number: 20 bytes in volumes of 9 are cut
        // into 9, 7 and 4 bytes of data, giving sizes 9, 9 and 6. A maximum of 0 means one uncut
        // volume.
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {11, 0, {11}},
        {11, 11, {11}},
        {11, 100, {11}},
        {12, 11, {11, 3}},        // one byte left: a volume of its number and that byte
        {11, 3, {3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {20, 9, {9, 9, 6}},
        {21, 9, {9, 9, 7}},       // ends exactly at the end of a volume: no empty volume after it
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream(c.streamSize);
        for (size_t i = 0; i < stream.size(); ++i) stream[i] = uint8_t(i + 100);
        std::vector<std::vector<uint8_t>> volumes;
        std::string error;
        ASSERT_TRUE(encoder::CutVolumes(stream, c.maxVolumeSize, &volumes, &error)) << error;
        std::vector<size_t> sizes;
        std::vector<uint8_t> joined = volumes[0];
        for (size_t v = 0; v < volumes.size(); ++v) {
            sizes.push_back(volumes[v].size());
            if (v == 0) continue;
            // Numbers count from 1 and stand low byte first, so volumes[1] carries 2.
            EXPECT_EQ(volumes[v][0] | volumes[v][1] << 8, int(v + 1));
            joined.insert(joined.end(), volumes[v].begin() + 2, volumes[v].end());
        }
        EXPECT_EQ(sizes, c.sizes) << c.streamSize << " in " << c.maxVolumeSize;
        EXPECT_EQ(joined, stream);
    }
}

TEST(VolumeName, FollowsTheReadersRule) {
    const char* const paths[] = {"D:\\Disk1\\pack.q", "D:\\pack",       "D:\\pack.old.q", "D:\\Setup Disk\\pack.q",
                                 "D:\\Ed.2 disk\\pack.q", "pack.", "C:pack.q",       "\\a.b\\c"};
    for (const char* path : paths) {
        char readerPath[300];
        std::snprintf(readerPath, sizeof readerPath, "%s", path);
        for (int number = 2; number <= 1001; ++number) {
            // The buffer is renamed over and over, each time from the previous name, while
            // VolumeName starts from the original path. Every number is therefore run, though only
            // those near the start and around 999 to 1000 are compared.
            RenameToVolume(readerPath, number);
            if (number <= 4 || number >= 999) {
                EXPECT_EQ(encoder::VolumeName(path, number), readerPath) << path;
            }
        }
        EXPECT_EQ(encoder::VolumeName(path, 1), path);
    }
    // With forward slashes too, the dot in the folder name is not taken for the extension.
    EXPECT_EQ(encoder::VolumeName("/tmp/dir.x/pack.q", 2), "/tmp/dir.x/pack.002");
}

TEST(EncodeArchive, RefusesWhatTheFormatCannotHold) {
    auto entryNamed = [](size_t nameLength) {
        encoder::Entry entry;
        entry.name = std::string(nameLength, 'n');
        return entry;
    };
    struct Case {
        const char* name;
        std::vector<encoder::Entry> entries;
        int windowBits;
        uint8_t version1, version2;
        uint64_t maxVolumeSize;
        bool accepted;
    };
    std::vector<uint8_t> noise(3000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 7919) >> 3 ^ i);
    encoder::Entry noisy = entryNamed(1);
    noisy.data = noise;
    // Limits are tried from both sides where possible. Volumes of 2 bytes hold a number but no
    // data; with 3 bytes each continuation carries one, so five names of 32767 bytes need over
    // 160000 volumes, more than a 16-bit number can count.
    const Case cases[] = {
        {"65535 entries", std::vector<encoder::Entry>(65535), 16, 1, 90, 0, true},
        {"65536 entries", std::vector<encoder::Entry>(65536), 16, 1, 90, 0, false},
        {"name of 32767 bytes", {entryNamed(32767)}, 16, 1, 90, 0, true},
        {"name of 32768 bytes", {entryNamed(32768)}, 16, 1, 90, 0, false},
        {"window bits 8", {}, 8, 1, 90, 0, false},
        {"window bits 22", {}, 22, 1, 90, 0, false},
        {"version 1.89", {}, 16, 1, 89, 0, false},
        {"version 0.0", {}, 16, 0, 0, 0, true},
        {"volumes of 2 bytes", {noisy}, 16, 1, 90, 2, false},
        {"volumes of 3 bytes", {noisy}, 16, 1, 90, 3, true},
        {"more than 65535 volumes", {entryNamed(32767), entryNamed(32767), entryNamed(32767), entryNamed(32767),
                                     entryNamed(32767)}, 16, 1, 90, 3, false},
    };
    for (const Case& c : cases) {
        encoder::Options options;
        options.windowBits = c.windowBits;
        options.version1 = c.version1;
        options.version2 = c.version2;
        options.maxVolumeSize = c.maxVolumeSize;
        std::vector<std::vector<uint8_t>> volumes;
        std::string error;
        EXPECT_EQ(encoder::EncodeArchive(c.entries, options, &volumes, &error), c.accepted) << c.name;
        // A refusal must come with a message, and a success must leave error empty.
        EXPECT_EQ(error.empty(), c.accepted) << c.name << ": " << error;
    }
}

}  // namespace
