// The reader as a library: entries into a sink with the same statuses, notifications and order as
// Extract, the failure record, the layout facts, the name rules, and paths as the system gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"
#include "quillon/quillon.h"
#include "tests/support/recorder.h"
#include "tests/support/test_paths.h"
#include "tests/support/volume_cutter.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace testing_support;

namespace {

// Drives the reader through its library interface: archives are encoded in memory, written as
// volumes into a temporary directory, then decoded into a sink or into files. The first tests
// compare the two routes event by event and byte by byte, and look at what the failure record
// holds after a refusal or damage. The later ones check the layout facts, the name conversions
// and, on POSIX, paths with slashes and UTF-8. A reader moves only forward through the entries and
// no two can be open together, so the tests close or destroy one before opening the next.
class CollectingSink final : public quillon::EntrySink {
public:
    // A run that would pass the limit is refused whole and nothing of it is kept. With failAfter
    // 100 and 90 bytes received, a run of 10 is taken and a run of 11 is refused.
    bool Write(const uint8_t* bytes, size_t count) override {
        if (failAfter >= 0 && received.size() + count > static_cast<size_t>(failAfter)) return false;
        received.insert(received.end(), bytes, bytes + count);
        ++runs;
        return true;
    }
    std::vector<uint8_t> received;
    int runs = 0;
    // The most bytes the sink will hold; a negative value switches the limit off.
    long failAfter = -1;
};

std::vector<encoder::Entry> ThreeEntries() {
    std::vector<encoder::Entry> entries(3);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = "dir\\E" + std::to_string(i) + ".DAT";
        entries[i].extra = std::string(i * 200, 'x');  // one length byte, then two
        // The sizes are 5000, 12000 and 19000 bytes. The multiplier is 3, 4 or 5 by entry, so
        // bytes delivered from a neighbouring entry would not compare equal; the cast keeps the
        // low eight bits.
        for (size_t k = 0; k < 5000 + 7000 * i; ++k) entries[i].data.push_back(uint8_t((k * (i + 3)) >> 3));
        // DOS dates pack years since 1980, month and day: 25, 6 and 9 give 9 June 2005.
        entries[i].dosDate = static_cast<uint16_t>((25 << 9) | (6 << 5) | 9);
    }
    return entries;
}

// The cuts are offsets into the encoded stream, and with none the archive is one volume. A failed
// encoding is recorded with EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::string MakeArchive(const TempDir& dir, const std::vector<encoder::Entry>& entries, const std::string& name,
                        std::vector<size_t> cuts = {}) {
    encoder::Options options;
    options.windowBits = 12;
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error)) << error;
    return WriteVolumes(dir.path(), name, stream, cuts);
}

TEST(LibrarySink, SameNotificationsAndOrderAsExtract) {
    TempDir dir, out;
    const auto entries = ThreeEntries();
    const std::string archive = MakeArchive(dir, entries, "s.q");
    std::vector<std::string> viaExtract, viaSink;
    {
        // This reader has its own scope and is closed before the second one opens, since an
        // opening is refused while another reader is current. Events are cleared after Open so
        // that only those of the extraction are compared.
        RecordingReader reader;
        ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
        reader.events.clear();
        ASSERT_EQ(reader.Extract(2, out.path().c_str(), 0), ARC_OK);
        viaExtract = reader.events;
        reader.Close();
    }
    RecordingReader reader;
    ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
    reader.events.clear();
    CollectingSink sink;
    ASSERT_EQ(reader.ExtractTo(2, sink), ARC_OK);
    viaSink = reader.events;
    // The progress countdown runs on across openings: only the entries' first and last reports line up.
    auto steady = [](std::vector<std::string> events) {
        std::vector<std::string> kept;
        for (const std::string& e : events) {
            unsigned done = 0, total = 0;
            // Drops progress reports strictly between start and end: "P 0 5000" and "P 5000 5000"
            // stay, "P 4096 5000" goes. Other events do not yield two numbers to sscanf and are
            // kept.
            if (std::sscanf(e.c_str(), "P %u %u", &done, &total) == 2 && done != 0 && done != total) continue;
            kept.push_back(e);
        }
        return kept;
    };
    EXPECT_EQ(steady(viaSink), steady(viaExtract));
    // Equality with entry 2 alone also shows that the passed-over entries 0 and 1 put nothing into
    // the sink.
    EXPECT_EQ(sink.received, entries[2].data);
    EXPECT_EQ(sink.received, ReadFileBytes(out / "E2.DAT"));
    EXPECT_EQ(reader.NextEntry(), 3);
    // Passed over entries cannot come back; the failure names the call's status.
    EXPECT_EQ(reader.ExtractTo(1, sink), ARC_BAD_INDEX);
    EXPECT_EQ(reader.LastFailure().status, ARC_BAD_INDEX);
    // Index 3 equals the entry count and so means the end of the archive, unlike index 1, which
    // lies behind the reader.
    EXPECT_EQ(reader.ExtractTo(3, sink), ARC_NO_MORE_ENTRIES);
    reader.Close();
}

// Entry 1 has 12000 bytes and 12 window bits make a window of 4096, so the window is flushed
// before the entry ends. The refusal therefore comes in the middle of the entry, where the call's
// status and the recorded one differ.
TEST(LibrarySink, RefusedBytesFailTheEntryAsAWriteError) {
    TempDir dir;
    const auto entries = ThreeEntries();
    const std::string archive = MakeArchive(dir, entries, "w.q");
    CArchiveReader reader;
    ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
    CollectingSink sink;
    sink.failAfter = 100;
    const ArchiveStatus status = reader.ExtractTo(1, sink);
    // The window decoder's flush reports the sink's refusal as Extract reports a failed file write;
    // the failure record says what it was.
    EXPECT_EQ(status, ARC_FLUSH_ERROR);
    EXPECT_EQ(reader.LastFailure().status, ARC_WRITE_ERROR);
    EXPECT_EQ(reader.LastFailure().entry, 1);
    reader.Close();
}

// Uses one archive twice: first with damage in its second volume, then with that volume removed.
// The failure record has to point at volume 2 in both cases, first by number and path, then by
// path.
TEST(LibraryFailure, DamageNamesTheEntryAndTheVolume) {
    TempDir dir;
    auto entries = ThreeEntries();
    encoder::Options options;
    options.windowBits = 12;
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error)) << error;
    // Damage the last bytes (the end of entry 2 and its checksum) and cut the stream in two volumes.
    stream[stream.size() - 3] ^= 0x5A;
    // A cut at half the length puts the damaged byte near the end into the second volume, d.002.
    const std::string archive = WriteVolumes(dir.path(), "d.q", stream, {stream.size() / 2});
    quillon::DiscardSink discard;
    {
        CArchiveReader reader;
        ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
        // Only a failure is asked for, not a particular status, since changed bits may show up in
        // decoding or only at the checksum.
        EXPECT_NE(reader.ExtractTo(2, discard), ARC_OK);
        const quillon::ArchiveFailure& failure = reader.LastFailure();
        EXPECT_NE(failure.status, ARC_OK);
        EXPECT_EQ(failure.entry, 2);
        EXPECT_EQ(failure.volume, 2);
        EXPECT_EQ(failure.volumePath, Native(dir / "d.002"));
        EXPECT_EQ(reader.Layout().volumesOpened, 2);
        reader.Close();
    }

    // A missing volume is named with the path that was looked for.
    std::remove(Native(dir / "d.002").c_str());
    CArchiveReader again;
    // Opening still succeeds because it needs only the first volume; the missing one is noticed
    // when decoding runs past the cut.
    ASSERT_EQ(again.Open(archive.c_str()), ARC_OK);
    EXPECT_EQ(again.ExtractTo(2, discard), ARC_CANNOT_OPEN_VOLUME);
    EXPECT_EQ(again.LastFailure().status, ARC_CANNOT_OPEN_VOLUME);
    EXPECT_EQ(again.LastFailure().volumePath, Native(dir / "d.002"));
    again.Close();
}

TEST(LibraryLayout, HeaderAndDirectoryFacts) {
    TempDir dir;
    // Counted strings on both sides of the two-byte length form (127 and 128 bytes), counted by hand:
    //   name 127, extra 0:    1 + 127 + 1 + 0 + 8   = 137
    //   name 128, extra 128:  2 + 128 + 2 + 128 + 8 = 268
    //   name 9, extra 127:    1 + 9 + 1 + 127 + 8   = 146
    std::vector<encoder::Entry> entries(3);
    entries[0].name = std::string(127, 'a');
    entries[1].name = std::string(128, 'b');
    entries[1].extra = std::string(128, 'y');
    entries[2].name = "dir\\E.DAT";
    entries[2].extra = std::string(127, 'x');
    for (encoder::Entry& e : entries) e.data = {'d', 'a', 't', 'a'};
    const std::string archive = MakeArchive(dir, entries, "l.q");
    CArchiveReader reader;
    ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
    const quillon::ArchiveLayout layout = reader.Layout();
    EXPECT_EQ(layout.version1, 1);
    EXPECT_EQ(layout.version2, 90);
    EXPECT_EQ(layout.windowBits, 12);
    EXPECT_EQ(layout.entryCount, 3);
    // The sum is 551. A length form that switched to two bytes at 127 instead of 128 would add one
    // byte for the first name and one for the last extra, giving 553.
    EXPECT_EQ(layout.directoryBytes, 137 + 268 + 146);
    EXPECT_EQ(layout.volumesOpened, 1);
    EXPECT_EQ(layout.currentVolume, 1);
    reader.Close();
}

// A null part means the name is refused. Keeping the path drops a leading backslash but refuses a
// climb or a device name; without the path, only what follows the last separator or the drive
// colon counts, and a space ends the search for separators.
TEST(LibraryNames, ExtractedPartAndConversion) {
    struct Case { const char* stored; bool keepPath; const char* part; } cases[] = {
        {"dir\\a.txt", true, "dir\\a.txt"},   {"dir\\a.txt", false, "a.txt"},
        {"\\dir\\a.txt", true, "dir\\a.txt"}, {"..\\..\\pwn.txt", true, nullptr},
        {"..\\..\\pwn.txt", false, "pwn.txt"}, {"c:evil", false, "evil"},
        {"dir\\CON.txt", true, nullptr},      {"my dir\\a b.txt", false, "my dir\\a b.txt"},
    };
    for (const auto& c : cases) {
        const char* part = quillon::ExtractedPart(c.stored, c.keepPath);
        if (c.part == nullptr)
            EXPECT_EQ(part, nullptr) << c.stored;
        else
            EXPECT_STREQ(part, c.part) << c.stored;
    }
    // The search stops at the space, so the backslash behind it does not count and the part begins
    // after the first one.
    EXPECT_STREQ(quillon::FileNamePart("a\\b c\\d"), "b c\\d");
    // The bytes cover the special range of 1252: 0x80 is the euro sign, 0x9F is U+0178, and 0x81,
    // which has no character, maps to U+0081 so that it survives the way back. The space before
    // "A" ends the hex escape, which would otherwise take the letter as a further digit.
    const std::string all = "\x80\x81\x9f\xe9 A";
    EXPECT_EQ(quillon::Cp1252ToUtf8(all), "\xe2\x82\xac\xc2\x81\xc5\xb8\xc3\xa9 A");
    std::string back;
    ASSERT_TRUE(quillon::Utf8ToCp1252(quillon::Cp1252ToUtf8(all), &back));
    EXPECT_EQ(back, all);
    EXPECT_FALSE(quillon::Utf8ToCp1252("\xc0\xaf", &back));  // overlong "/"
    EXPECT_FALSE(quillon::Utf8ToCp1252("\xe4\xb8\x80", &back));  // not in 1252
}

#ifndef _WIN32
// Keeps the current directory somewhere other than "/" for the test and puts it back.
class InDirectory {
public:
    // The old directory must be read before chdir; if getcwd fails, "/" is what the destructor
    // returns to.
    explicit InDirectory(const std::string& dir) {
        char buffer[4096];
        saved_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    // The negation uses the result, because a bare cast to void does not silence every compiler's
    // unused-result warning.
    ~InDirectory() { (void)!chdir(saved_.c_str()); }

private:
    std::string saved_;
};

// Names inside the archive are 1252 bytes with backslashes, while the paths handed to Open and
// Extract are the system's own, with slashes and UTF-8. The landed files show that 0xE9 became C3
// A9 on disk.
TEST(LibraryPosixPaths, AbsoluteRelativeEmptyAndBeyondAscii) {
    TempDir dir;
    const std::string root = Native(dir.path());
    auto entries = ThreeEntries();
    entries[0].name = "caf\xe9\\men\xfa.txt";  // 1252: "café\menú.txt"
    // The directory v.d has a dot of its own, which must not be taken for the start of the
    // archive's extension when later volume names are formed. Neither out nor rel is created here,
    // so extraction has to make them.
    ASSERT_EQ(system(("mkdir -p '" + root + "/v.d' '" + root + "/cwd' '" + root + "/jos\xc3\xa9'").c_str()), 0);
    const std::string archive = MakeArchive(dir, entries, "v.d\\multi.q", {20, 60});
    ASSERT_EQ(archive, dir / "v.d\\multi.q");
    // Declared after dir and so destroyed before it: the process has left the temporary tree by
    // the time dir goes.
    InDirectory cwd(root + "/cwd");
    // An empty destination means the current directory, and relative paths start from cwd. With
    // keepPath 0 the caf\xe9 directory is dropped and only the file-name part lands.
    struct Case { std::string archive, dest, landed; int32_t keepPath; } cases[] = {
        {root + "/v.d/multi.q", root + "/out/", root + "/out/men\xc3\xba.txt", 0},
        {root + "/v.d/multi.q", root + "/jos\xc3\xa9", root + "/jos\xc3\xa9/caf\xc3\xa9/men\xc3\xba.txt", 1},
        {"../v.d/multi.q", "../rel/", root + "/rel/men\xc3\xba.txt", 0},
        {"../v.d/multi.q", "", root + "/cwd/caf\xc3\xa9/men\xc3\xba.txt", 1},
    };
    for (const auto& c : cases) {
        // Each case needs a new reader, since one that has been closed cannot be opened again.
        CArchiveReader reader;
        ASSERT_EQ(reader.Open(c.archive.c_str()), ARC_OK) << c.archive;
        EXPECT_EQ(reader.Extract(-1, c.dest.c_str(), c.keepPath), ARC_OK) << c.archive << " -> " << c.dest;
        EXPECT_EQ(reader.Layout().volumesOpened, 3);
        reader.Close();
        EXPECT_EQ(ReadFileBytes(c.landed), entries[0].data) << c.landed;
    }
}
#endif

}  // namespace
