// writer_test.cpp — archives made through the writer's C and C++ interface, read back by the reader:
// every byte, name and time; volumes to files and to a callback; the time an entry gets by default;
// what the interface refuses, that a failed or abandoned archive leaves no volume behind, and that a
// digest given with an entry is stored and held to its bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "format/sha256.h"
#include "format/dos_time.h"
#include "quillon/quillon.h"
#include "quillon/reader.h"
#include "quillon/writer.h"
#include "quillon_writer.h"
#include "tests/support/memory_sink.h"
#include "tests/support/test_paths.h"
#include "writer_from_c.h"

using namespace testing_support;

namespace {

using Collect = testing_support::MemorySink;

// One decoded entry, copied out so that it outlives the reader and the ArchiveEntry it came from.
struct ReadEntry {
    std::string name;  // as stored: code page 1252, backslashes
    std::vector<uint8_t> data;
    uint16_t dosDate, dosTime;
};

// Every entry of the archive whose first volume is path (Windows form), decoded and verified.
std::vector<ReadEntry> ReadBack(const std::string& path) {
    // Uses EXPECT throughout because GoogleTest's ASSERT macros need a function returning void.
    // After a failure it carries on and returns what it got, so callers assert the entry count
    // before they index the result.
    std::vector<ReadEntry> entries;
    CArchiveReader reader;
    EXPECT_EQ(reader.Open(path.c_str()), ARC_OK) << path;
    for (int32_t i = 0; i < reader.Layout().entryCount; ++i) {
        ArchiveEntry entry;
        EXPECT_EQ(reader.GetEntry(i, &entry), ARC_OK);
        // A new sink for each entry, since a shared one would run the entries' bytes together.
        Collect sink;
        EXPECT_EQ(reader.ExtractTo(i, sink), ARC_OK) << entry.name;
        entries.push_back({entry.name, sink.data, entry.dosDate, entry.dosTime});
    }
    reader.Close();
    return entries;
}

// The same size and seed give the same bytes on every run. Blocks of 64 bytes go noise, letters,
// letters: bytes 0 to 63 are noise, 64 to 191 letters starting at 'm' (64 % 26 is 12), and 192
// starts noise again. The noise third hardly compresses, which is what makes the tests below spill
// into several volumes.
std::vector<uint8_t> Sample(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        // Modulo 2^32 the low bits of such a generator repeat after short periods, so the top byte
        // is the one taken as noise.
        x = x * 1103515245u + 12345u;
        // Text-like runs with some noise, so both matches and literals occur.
        bytes[i] = (i / 64) % 3 == 0 ? uint8_t(x >> 24) : uint8_t('a' + (i % 26));
    }
    return bytes;
}

// Its seconds are even, so a DOS stamp holds it without rounding and a test can expect exactly
// this value back.
constexpr int64_t kTime = 1000000000;  // 2001-09-09 01:46:40 UTC

// Entries are declared first with their sizes, then their contents are written as one unbroken
// stream; the writer finds the borders by counting bytes. The empty entries get no Write of their
// own.
TEST(Writer, RoundTripThroughTheReader) {
    // Pieces that end entries inside them, an empty entry in the middle and at the end, a name
    // beyond ASCII, in one volume and in many, with each parser.
    const std::vector<uint8_t> a = Sample(70000, 1), b = Sample(12345, 2);
    std::vector<uint8_t> all(a);
    all.insert(all.end(), b.begin(), b.end());
    struct Case {
        // A volumeSize of 0 means a single volume, as the checks after Finish expect.
        int64_t volumeSize;
        int parser;
        int threads;
        int level;
    };
    for (const Case& c : {Case{0, QUILLON_PARSER_OPTIMAL, 1, -1}, Case{9000, QUILLON_PARSER_GREEDY, 3, -1},
                          Case{20000, QUILLON_PARSER_LAZY, 0, -1}, Case{9000, QUILLON_PARSER_OPTIMAL, 2, 0},
                          Case{0, QUILLON_PARSER_GREEDY, 1, 9}}) {
        SCOPED_TRACE(c.volumeSize);
        TempDir dir;
        quillon::Writer writer;
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, c.volumeSize), QUILLON_OK);
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_PARSER, c.parser), QUILLON_OK);
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_THREADS, c.threads), QUILLON_OK);
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_WINDOW_BITS, 15), QUILLON_OK);
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_LEVEL, c.level), QUILLON_OK);
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_MEMORY_LIMIT, 256 << 20), QUILLON_OK);
        ASSERT_EQ(writer.ToPath(Native(dir / "set.q")), QUILLON_OK);
        ASSERT_EQ(writer.AddEntry("docs/caf\xC3\xA9.txt", a.size(), kTime), QUILLON_OK);
        ASSERT_EQ(writer.AddEntry("empty", 0, kTime + 3), QUILLON_OK);
        ASSERT_EQ(writer.AddEntry("bin\\b.dat", b.size(), kTime), QUILLON_OK);
        ASSERT_EQ(writer.AddEntry("last-empty", 0, kTime), QUILLON_OK);
        // 7777 divides neither size. Nine pieces cover 69993 bytes, so the tenth holds the last 7
        // bytes of a and the first 7770 of b, passing over the empty entry between them; the
        // eleventh is the remaining 4575.
        for (size_t at = 0; at < all.size(); at += 7777)
            ASSERT_EQ(writer.Write(all.data() + at, std::min<size_t>(7777, all.size() - at)), QUILLON_OK) << writer.Error();
        ASSERT_EQ(writer.Finish(), QUILLON_OK) << writer.Error();
        if (c.volumeSize > 0) {
            EXPECT_GE(writer.VolumeCount(), 2);
            EXPECT_TRUE(FileExists(dir / "set.002"));
        } else {
            EXPECT_EQ(writer.VolumeCount(), 1);
        }

        const std::vector<ReadEntry> entries = ReadBack(dir / "set.q");
        ASSERT_EQ(entries.size(), 4u);
        // The writer is given UTF-8 with a slash; what is stored is code page 1252 with a
        // backslash, so the two bytes C3 A9 become the single byte E9.
        EXPECT_EQ(entries[0].name, "docs\\caf\xE9.txt");
        EXPECT_EQ(entries[0].data, a);
        EXPECT_EQ(entries[1].name, "empty");
        EXPECT_TRUE(entries[1].data.empty());
        // A backslash given by the caller is taken as a separator too and comes back unchanged.
        EXPECT_EQ(entries[2].name, "bin\\b.dat");
        EXPECT_EQ(entries[2].data, b);
        EXPECT_TRUE(entries[3].data.empty());
        // kTime is 2001-09-09 01:46:40 UTC; kTime + 3 is stored as 01:46:42, to two seconds.
        EXPECT_EQ(entries[0].dosDate, (21 << 9) | (9 << 5) | 9);
        // Seconds are stored halved: 40 gives 20, and the 43 of the second entry gives 21, which
        // reads as 42.
        EXPECT_EQ(entries[0].dosTime, (1 << 11) | (46 << 5) | 20);
        EXPECT_EQ(entries[1].dosDate, (21 << 9) | (9 << 5) | 9);
        EXPECT_EQ(entries[1].dosTime, (1 << 11) | (46 << 5) | 21);
    }
}

// Compresses the same bytes at two levels and compares the archive sizes.
TEST(Writer, TheLevelReachesTheEncoder) {
    const std::vector<uint8_t> data = Sample(200000, 7);
    // The callback drops the bytes, as ArchiveSize is all that is needed. The checks are EXPECT
    // because the lambda returns a value.
    auto sizeAt = [&](int level) {
        quillon::Writer writer;
        EXPECT_EQ(writer.SetOption(QUILLON_WRITER_LEVEL, level), QUILLON_OK);
        EXPECT_EQ(writer.ToCallback([](int, const uint8_t*, size_t) { return true; }), QUILLON_OK);
        EXPECT_EQ(writer.AddEntry("data.bin", data.size(), kTime), QUILLON_OK);
        EXPECT_EQ(writer.Write(data.data(), data.size()), QUILLON_OK);
        EXPECT_EQ(writer.Finish(), QUILLON_OK) << writer.Error();
        return writer.ArchiveSize();
    };
    // Strictly less: if the option were accepted but ignored, both sizes would be equal and this
    // would fail.
    EXPECT_LT(sizeAt(9), sizeAt(0));
}

// A path beyond ASCII in a directory with a dot: UTF-8 on every system (the wide calls on Windows),
// as the C reader takes it.
TEST(Writer, VolumesAtAUtf8PathReadBackThroughTheCReader) {
    TempDir dir;
    // The dot in the folder's name matters because later volumes are named by swapping the
    // extension: the swap has to happen in the file name, not at the folder's dot.
    const std::string folder = Native(dir / "v.d");
    std::filesystem::create_directory(folder);
    const std::string first = Native(dir / "v.d\\caf\xC3\xA9.q");
    // About 13400 of these bytes are noise, more than two volumes of 6000 can hold, so a third
    // volume is certain to be needed.
    const std::vector<uint8_t> data = Sample(40000, 8);
    quillon::Writer writer;
    ASSERT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, 6000), QUILLON_OK);
    ASSERT_EQ(writer.SetOption(QUILLON_WRITER_PARSER, QUILLON_PARSER_GREEDY), QUILLON_OK);
    ASSERT_EQ(writer.ToPath(first), QUILLON_OK);
    ASSERT_EQ(writer.AddEntry("d\xC3\xA9j\xC3\xA0/vu.bin", data.size(), kTime), QUILLON_OK);
    ASSERT_EQ(writer.Write(data.data(), data.size()), QUILLON_OK);
    ASSERT_EQ(writer.Finish(), QUILLON_OK) << writer.Error();
    ASSERT_GT(writer.VolumeCount(), 2);

    quillon::Reader reader;
    // The very string given to ToPath opens the set, so writer and reader must agree on its
    // encoding and on the names of the later volumes.
    ASSERT_EQ(reader.Open(first), QUILLON_OK) << first;
    ASSERT_EQ(reader.EntryCount(), 1);
    quillon_entry_info info;
    ASSERT_EQ(reader.Entry(0, &info), QUILLON_OK);
    // The info's name is UTF-8 with slashes, as the writer was given it, unlike the stored form
    // that ReadBack returns.
    EXPECT_STREQ(info.name, "d\xC3\xA9j\xC3\xA0/vu.bin");
    EXPECT_EQ(info.mtime, kTime);
    Collect sink;
    ASSERT_EQ(reader.ReadEntry(0, sink), QUILLON_OK);
    EXPECT_EQ(sink.data, data);
}

// Runs the C caller, whose second entry arrives in three writes, and checks that the pieces join
// without loss at the seams.
TEST(Writer, FromC) {
    TempDir dir;
    const std::vector<uint8_t> data = Sample(30000, 3);
    ASSERT_EQ(WriteTwoEntriesFromC(Native(dir / "c.q").c_str(), data.data(), data.size(), kTime), QUILLON_OK);
    EXPECT_TRUE(FileExists(dir / "c.002"));
    const std::vector<ReadEntry> entries = ReadBack(dir / "c.q");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "c\\hello.txt");
    EXPECT_EQ(std::string(entries[0].data.begin(), entries[0].data.end()), "hello\n");
    EXPECT_EQ(entries[1].data, data);
}

// Collects the volumes in memory, checks their numbering and sizes, then saves them under the
// names a reader looks for and reads them back.
TEST(Writer, VolumesToACallback) {
    const std::vector<uint8_t> data = Sample(50000, 4);
    std::map<int, std::vector<uint8_t>> volumes;
    std::vector<int> order;
    quillon::Writer writer;
    ASSERT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, 5000), QUILLON_OK);
    ASSERT_EQ(writer.SetOption(QUILLON_WRITER_THREADS, 2), QUILLON_OK);
    ASSERT_EQ(writer.ToCallback([&](int volume, const uint8_t* bytes, size_t count) {
        // A volume may arrive in several pieces, so its number is noted when it changes. A return
        // to an earlier volume would add a second note and fail the order check below.
        if (order.empty() || order.back() != volume) order.push_back(volume);
        // The map creates an empty volume at its first piece; later pieces are appended to it.
        volumes[volume].insert(volumes[volume].end(), bytes, bytes + count);
        return true;
    }), QUILLON_OK);
    ASSERT_EQ(writer.AddEntry("data.bin", data.size(), kTime), QUILLON_OK);
    ASSERT_EQ(writer.Write(data.data(), data.size()), QUILLON_OK);
    ASSERT_EQ(writer.Finish(), QUILLON_OK) << writer.Error();

    // Volumes come once each, in order, none over the size, each later one led by its number.
    ASSERT_GT(order.size(), 2u);
    uint64_t total = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], int(i + 1));
        const std::vector<uint8_t>& volume = volumes[order[i]];
        EXPECT_LE(volume.size(), 5000u);
        if (i > 0) {
            // Guards the two reads below and also asks for at least one byte after the number.
            ASSERT_GE(volume.size(), 3u);
            // The number is two bytes, low byte first: volume 2 starts with 02 00. The first
            // volume has no such lead, hence the test on i.
            EXPECT_EQ(volume[0] | volume[1] << 8, order[i]);
        }
        total += volume.size();
    }
    // The writer's own totals must match what the callback received, the leading numbers included.
    EXPECT_EQ(writer.VolumeCount(), int(order.size()));
    EXPECT_EQ(writer.ArchiveSize(), total);

    // Written to files by the reader's names, they read back.
    TempDir dir;
    WriteFileBytes(dir / "cb.q", volumes[1]);
    for (int n = 2; n <= int(order.size()); ++n) {
        char name[16];
        // Pads to three digits, so volume 2 becomes cb.002 beside the first volume cb.q.
        std::snprintf(name, sizeof name, "cb.%.3d", n);
        WriteFileBytes(dir / name, volumes[n]);
    }
    const std::vector<ReadEntry> entries = ReadBack(dir / "cb.q");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, data);
}

TEST(Writer, AnEntryWithoutATimeGetsTheCurrentOne) {
    std::vector<uint8_t> archive;
    // The clock is read before the writer exists and again after Finish, so the entry's time must
    // lie between the two readings whichever call looks it up.
    const int64_t before = int64_t(std::time(nullptr));
    quillon::Writer writer;
    ASSERT_EQ(writer.ToCallback([&](int, const uint8_t* bytes, size_t count) {
        archive.insert(archive.end(), bytes, bytes + count);
        return true;
    }), QUILLON_OK);
    ASSERT_EQ(writer.AddEntry("now.txt", 2), QUILLON_OK);  // QUILLON_TIME_NOW
    ASSERT_EQ(writer.Write("ok", 2), QUILLON_OK);
    ASSERT_EQ(writer.Finish(), QUILLON_OK) << writer.Error();
    const int64_t after = int64_t(std::time(nullptr));

    TempDir dir;
    WriteFileBytes(dir / "now.q", archive);
    const std::vector<ReadEntry> entries = ReadBack(dir / "now.q");
    ASSERT_EQ(entries.size(), 1u);
    int64_t stored = 0;
    ASSERT_TRUE(quillon::UnixFromDosStamp(entries[0].dosDate, entries[0].dosTime, &stored));
    // Rounding down can lose one second: with before at an odd 101, a stamp taken at once is
    // stored as 100, which is before - 1.
    EXPECT_GE(stored, before - 1);  // rounded down to even seconds
    EXPECT_LE(stored, after);
}

// One writer takes all the bad names and options in turn, which also shows that these refusals do
// not spoil it. The name accepted last leaves it with a single one-byte entry, and the checks on
// Write below depend on that.
TEST(Writer, RefusesWhatTheReaderCouldNotPlaceOrTheFormatCannotHold) {
    struct NameCase {
        const char* name;
        int status;
    };
    const NameCase names[] = {
        {"../up.txt", QUILLON_UNSAFE_NAME},   {"a/../../b", QUILLON_UNSAFE_NAME}, {"/etc/passwd", QUILLON_UNSAFE_NAME},
        {"C:boot.ini", QUILLON_UNSAFE_NAME},  {"dir/NUL.txt", QUILLON_UNSAFE_NAME}, {"", QUILLON_UNSAFE_NAME},
        {"dir/", QUILLON_UNSAFE_NAME},        {"\xE6\x97\xA5.txt", QUILLON_UNSAFE_NAME},  // not in code page 1252
        {"\xC3", QUILLON_UNSAFE_NAME},        // not UTF-8
        {"ok/name.txt", QUILLON_OK},
    };
    quillon::Writer writer;
    for (const NameCase& c : names) EXPECT_EQ(writer.AddEntry(c.name, 1, kTime), c.status) << c.name;
    // 2^31 is one more than 2147483647, the largest signed 32-bit value.
    EXPECT_EQ(writer.AddEntry("big", uint64_t(1) << 31, kTime), QUILLON_INVALID_ARGUMENT);

    struct OptionCase {
        int option;
        int64_t value;
    };
    // Values the writer must turn down at SetOption, before any output is set. A volume size of 2
    // would leave a later volume room for its number and nothing else.
    for (const OptionCase& c : {OptionCase{QUILLON_WRITER_WINDOW_BITS, 8}, OptionCase{QUILLON_WRITER_WINDOW_BITS, 22},
                                OptionCase{QUILLON_WRITER_VOLUME_SIZE, 2}, OptionCase{QUILLON_WRITER_PARSER, 3},
                                OptionCase{QUILLON_WRITER_THREADS, -1}, OptionCase{QUILLON_WRITER_VERSION1, 256},
                                OptionCase{QUILLON_WRITER_LEVEL, 10}, OptionCase{QUILLON_WRITER_LEVEL, -2},
                                OptionCase{QUILLON_WRITER_MEMORY_LIMIT, -1},
                                OptionCase{99, 0}}) {
        EXPECT_EQ(writer.SetOption(c.option, c.value), QUILLON_INVALID_ARGUMENT) << c.option << " " << c.value;
        // The message names the option as the header does.
        const std::string named = c.option == 99 ? "unknown option 99" : "QUILLON_WRITER_";
        // Checks the text as well as the status, so a caller can tell which option was wrong.
        EXPECT_NE(writer.Error().find(named), std::string::npos) << writer.Error();
    }
    // Writing needs an output; the refusal leaves the writer usable.
    EXPECT_EQ(writer.Write("x", 1), QUILLON_INVALID_ARGUMENT);
    // With an output set, the next refusal comes from the byte count and no longer from the
    // missing output.
    ASSERT_EQ(writer.ToCallback([](int, const uint8_t*, size_t) { return true; }), QUILLON_OK);
    EXPECT_EQ(writer.Write("xy", 2), QUILLON_INVALID_ARGUMENT);  // one byte more than the entry
    // Unlike the refusals before it, writing too much ends the archive, so Finish reports the same
    // status again.
    EXPECT_EQ(writer.Finish(), QUILLON_INVALID_ARGUMENT);        // spent: the failure repeats

    // No writer at all.
    EXPECT_EQ(quillon_writer_add_entry(nullptr, "a", kTime, 1), QUILLON_INVALID_ARGUMENT);
    // A null writer gives a status, so a C caller that did not check quillon_writer_new gets an
    // error back from these calls.
    EXPECT_EQ(quillon_writer_write(nullptr, "a", 1), QUILLON_INVALID_ARGUMENT);
    EXPECT_EQ(quillon_writer_finish(nullptr), QUILLON_INVALID_ARGUMENT);

    // A version the reader refuses is found when writing begins.
    quillon::Writer version;
    // SetOption takes the value, so its OK does not promise an archive that can be written; Finish
    // fails here even without entries.
    ASSERT_EQ(version.SetOption(QUILLON_WRITER_VERSION2, 50), QUILLON_OK);
    ASSERT_EQ(version.ToCallback([](int, const uint8_t*, size_t) { return true; }), QUILLON_OK);
    EXPECT_EQ(version.Finish(), QUILLON_INVALID_ARGUMENT);

    // Too few bytes: the entry's size is not met.
    quillon::Writer shortEntry;
    ASSERT_EQ(shortEntry.ToCallback([](int, const uint8_t*, size_t) { return true; }), QUILLON_OK);
    ASSERT_EQ(shortEntry.AddEntry("three", 3, kTime), QUILLON_OK);
    // A short write is fine by itself, since more could follow; that the entry is incomplete can
    // be known only at Finish.
    ASSERT_EQ(shortEntry.Write("ab", 2), QUILLON_OK);
    EXPECT_EQ(shortEntry.Finish(), QUILLON_INVALID_ARGUMENT);
    // The message gives both counts, so the caller sees how far the entry got.
    EXPECT_NE(shortEntry.Error().find("2 of its 3 bytes"), std::string::npos) << shortEntry.Error();
}

// Two ways to end without an archive, each in a block of its own so that the writer is destroyed
// before the folder is listed.
TEST(Writer, NoVolumeLeftBehindWhenTheArchiveIsNotFinished) {
    const std::vector<uint8_t> data = Sample(40000, 5);
    TempDir dir;
    {  // Abandoned: freed before Finish.
        quillon::Writer writer;
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, 3000), QUILLON_OK);
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_PARSER, QUILLON_PARSER_GREEDY), QUILLON_OK);
        ASSERT_EQ(writer.ToPath(Native(dir / "gone.q")), QUILLON_OK);
        // Declares one byte more than is written, 40001 against 40000, so the archive is still
        // open when the writer is destroyed.
        ASSERT_EQ(writer.AddEntry("data.bin", data.size() + 1, kTime), QUILLON_OK);
        ASSERT_EQ(writer.Write(data.data(), data.size()), QUILLON_OK);
        // The names are taken only once the archive is whole.
        EXPECT_FALSE(FileExists(dir / "gone.q"));
    }
    EXPECT_TRUE(ListTree(dir.path()).empty());

    {  // Failed: volume 3 cannot take its name, a directory's.
        // A directory cannot be replaced by a volume file. The data needs well over three volumes
        // of 3000 bytes, so the writer is bound to want this name.
        std::filesystem::create_directory(Native(dir / "fail.003"));
        quillon::Writer writer;
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, 3000), QUILLON_OK);
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_PARSER, QUILLON_PARSER_GREEDY), QUILLON_OK);
        ASSERT_EQ(writer.ToPath(Native(dir / "fail.q")), QUILLON_OK);
        ASSERT_EQ(writer.AddEntry("data.bin", data.size(), kTime), QUILLON_OK);
        // The refusal may surface in Write or in Finish; either is accepted, as long as the first
        // failing status is this one.
        int status = writer.Write(data.data(), data.size());
        if (status == QUILLON_OK) status = writer.Finish();
        EXPECT_EQ(status, QUILLON_FILE_IN_THE_WAY);
        EXPECT_NE(writer.Error().find("fail.003"), std::string::npos) << writer.Error();
    }
    // Volumes 1 and 2 must be gone as well, while the directory in the way is left in place.
    EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"fail.003"});
}

// A digest given with an entry is stored where the reader checks it, and held to the bytes given: an
// archive never vouches for bytes its digest does not name.
TEST(Writer, ADigestGivenIsStoredForTheReaderAndHeldToTheBytes) {
    const std::vector<uint8_t> a = Sample(50000, 8), other = Sample(50000, 9);
    auto sha256Of = [](const std::vector<uint8_t>& bytes) {
        quillon::Sha256 sha;
        sha.Update(bytes.data(), bytes.size());
        return sha.Finish();
    };
    // The digest of zero bytes is a real value too, so an empty entry can carry one and be checked
    // like the others.
    const std::array<uint8_t, 32> digestOfA = sha256Of(a), digestOfNothing = sha256Of({});
    TempDir dir;
    {
        quillon::Writer writer;
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, 9000), QUILLON_OK);
        ASSERT_EQ(writer.ToPath(Native(dir / "good.q")), QUILLON_OK);
        ASSERT_EQ(writer.AddEntrySha256("a.bin", a.size(), digestOfA.data(), kTime), QUILLON_OK);
        ASSERT_EQ(writer.AddEntrySha256("empty", 0, digestOfNothing.data(), kTime), QUILLON_OK);
        ASSERT_EQ(writer.AddEntry("plain.bin", a.size(), kTime), QUILLON_OK);
        // Writes a twice over, for a.bin and plain.bin, with the index wrapping at a.size(). The
        // piece at 48000 holds the last 2000 bytes of the first and the first 4000 of the second,
        // so the digest of a.bin has to be closed in the middle of a write.
        for (size_t at = 0; at < 2 * a.size(); at += 6000) {
            const size_t count = std::min<size_t>(6000, 2 * a.size() - at);
            std::vector<uint8_t> piece;
            for (size_t i = at; i < at + count; ++i) piece.push_back(a[i % a.size()]);
            ASSERT_EQ(writer.Write(piece.data(), piece.size()), QUILLON_OK) << writer.Error();
        }
        ASSERT_EQ(writer.Finish(), QUILLON_OK) << writer.Error();
    }
    quillon_reader* reader = quillon_reader_new();
    ASSERT_EQ(quillon_open(reader, Native(dir / "good.q").c_str()), QUILLON_OK);
    // The digest travels in the entry's extra data as "sha256=" and 64 hex digits; an entry added
    // without one has empty extra data.
    const std::vector<std::string> extras = {"sha256=" + quillon::HexOf(digestOfA.data(), 32),
                                             "sha256=" + quillon::HexOf(digestOfNothing.data(), 32), ""};
    for (int32_t i = 0; i < 3; ++i) {
        quillon_entry_info info;
        ASSERT_EQ(quillon_entry(reader, i, &info), QUILLON_OK);
        EXPECT_EQ(std::string(info.extra, info.extra_length), extras[i]) << info.name;
        std::vector<uint8_t> got;
        // It captures nothing, so it converts to the plain function pointer the C interface takes;
        // the vector comes in through context.
        auto keep = [](void* context, const void* bytes, size_t count) {
            auto* into = static_cast<std::vector<uint8_t>*>(context);
            into->insert(into->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
            return 1;
        };
        EXPECT_EQ(quillon_read_entry(reader, i, keep, &got), QUILLON_OK) << info.name;
        EXPECT_EQ(got, i == 1 ? std::vector<uint8_t>{} : a) << info.name;
    }
    quillon_reader_free(reader);

    // Bytes other than the digest's, whether the entry ends inside a write or at the finish.
    for (bool lastEntry : {false, true}) {
        SCOPED_TRACE(lastEntry);
        quillon::Writer writer;
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, 9000), QUILLON_OK);
        ASSERT_EQ(writer.ToPath(Native(dir / "bad.q")), QUILLON_OK);
        // other has the same length as a, so the size is met and the digest alone can be what
        // fails.
        ASSERT_EQ(writer.AddEntrySha256("a.bin", other.size(), digestOfA.data(), kTime), QUILLON_OK);
        // With a following entry a.bin ends while bytes are still being written; without one its
        // end coincides with the end of the archive.
        if (!lastEntry) {
            ASSERT_EQ(writer.AddEntry("after", 1, kTime), QUILLON_OK);
        }
        int status = writer.Write(other.data(), other.size());
        // Skipped once a write has failed, so status keeps the first failure and no later call can
        // hide it.
        if (status == QUILLON_OK && !lastEntry) status = writer.Write("x", 1);
        if (status == QUILLON_OK) status = writer.Finish();
        EXPECT_EQ(status, QUILLON_DIGEST_MISMATCH);
        EXPECT_NE(writer.Error().find("a.bin"), std::string::npos) << writer.Error();
        EXPECT_EQ(writer.Finish(), QUILLON_DIGEST_MISMATCH);  // the archive is lost for good
    }
    // Checks both the first volume's name and a later one's, after the writers are destroyed.
    EXPECT_FALSE(FileExists(dir / "bad.q"));
    EXPECT_FALSE(FileExists(dir / "bad.002"));

    quillon::Writer writer;
    // A null digest is an error and is not treated as an entry without a digest.
    EXPECT_EQ(writer.AddEntrySha256("a.bin", 1, nullptr), QUILLON_INVALID_ARGUMENT);
}

// A callback that refuses stops the writer with QUILLON_WRITE_ERROR, and the failure sticks.
TEST(Writer, ACallbackThatRefusesStopsTheWriter) {
    const std::vector<uint8_t> data = Sample(60000, 6);
    // Run with one thread and with four, since a refusal has to reach the caller with the same
    // status and message in both.
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        quillon::Writer writer;
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_THREADS, threads), QUILLON_OK);
        ASSERT_EQ(writer.SetOption(QUILLON_WRITER_VOLUME_SIZE, 4000), QUILLON_OK);
        // Accepts volumes 1 and 2 and refuses from 3 on. The data holds about 20000 bytes of
        // noise, enough for five volumes of 4000, so volume 3 is reached.
        ASSERT_EQ(writer.ToCallback([](int volume, const uint8_t*, size_t) { return volume < 3; }), QUILLON_OK);
        ASSERT_EQ(writer.AddEntry("data.bin", data.size(), kTime), QUILLON_OK);
        int status = writer.Write(data.data(), data.size());
        if (status == QUILLON_OK) status = writer.Finish();
        EXPECT_EQ(status, QUILLON_WRITE_ERROR);
        EXPECT_EQ(writer.Finish(), QUILLON_WRITE_ERROR);
        // The message names the volume that was refused, not the last one delivered.
        EXPECT_NE(writer.Error().find("volume 3"), std::string::npos) << writer.Error();
    }
}

}  // namespace
