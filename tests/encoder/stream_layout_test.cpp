// stream_layout_test.cpp — the encoder's byte and bit layout, checked without decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/format.h"
#include "encoder/archive_encoder.h"
#include "encoder/bit_merger.h"
#include "encoder/bit_writer.h"

namespace {

std::string BitsOf(const std::vector<uint8_t>& bytes, size_t count) {
    std::string bits;
    for (size_t i = 0; i < count; ++i) bits += char('0' + ((bytes[i / 8] >> (7 - i % 8)) & 1));
    return bits;
}

TEST(BitMerger, RawBitsStandBeforeTheArithmeticBitOfTheirPosition) {
    struct Step {
        char kind;  // 'a': arithmetic bits "value" (as text), 'r': raw bits at position
        const char* bits;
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
                merger.PutRaw(step.position, uint32_t(std::stoul(bits, nullptr, 2)), int(bits.size()));
            }
        }
        merger.FlushRaw();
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
    merger.PutArithmeticRun(1, 45);
    writer.PadToByte();
    EXPECT_EQ(BitsOf(bytes, 48), "111" "00" + std::string(37, '1') + "0" + std::string(5, '1'));
}

TEST(EntryChecksum, FoldsEachByteThenRotates) {
    EXPECT_EQ(encoder::EntryChecksum(nullptr, 0), 0);
    const uint8_t abc[] = {0x61, 0x62, 0x63};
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
    expected.insert(expected.end(), {0x20, 0x00, 0x00, 0x00, 0x21, 0x60, 0x42, 0x21});
    ASSERT_GT(stream.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stream.begin()));
}

TEST(CutVolumes, ContinuationVolumesCarryTheirNumberAndData) {
    struct Case {
        size_t streamSize;
        uint64_t maxVolumeSize;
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
            RenameToVolume(readerPath, number);
            if (number <= 4 || number >= 999) {
                EXPECT_EQ(encoder::VolumeName(path, number), readerPath) << path;
            }
        }
        EXPECT_EQ(encoder::VolumeName(path, 1), path);
    }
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
        EXPECT_EQ(error.empty(), c.accepted) << c.name << ": " << error;
    }
}

}  // namespace
