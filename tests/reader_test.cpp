// The reader object: the single-reader rule, index rules, extraction in directory order with the
// notifications of written and passed-over entries, output paths, and the failures it must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/stored_name.h"
#include "decoder/window_decoder.h"
#include "encoder/archive_encoder.h"
#include "platform/output_tree.h"
#include "platform/platform.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recorder.h"
#include "tests/support/test_paths.h"
#include "tests/support/volume_cutter.h"

using namespace testing_support;

namespace {

// Exercises the reader from Open to destruction against archives made by the encoder or, where
// wrong data is needed, assembled by hand. A recording reader keeps the notifications as strings,
// so the tests compare statuses, events and the files on disk together. Entries share one stream
// that is decoded forward only: passing over or refusing an entry still uses it up, and
// m_nextEntry shows how far the reader has come. One reader at a time may be current, and armed
// fault plans and the message-box sink are shared state that each test must reset.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential step with 32-bit wraparound, so the same seed gives the same bytes
        // on each run. The upper bits are used because the low ones repeat with short periods.
        // Seed 0 becomes 12345, whose upper half is 0, and picks 'a'.
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>("abcdefgh  \n"[(seed >> 16) % 11]);
    }
    return out;
}

// An archive made by our encoder, written as one volume (or cut into volumes).
std::string MakeArchive(const TempDir& dir, const std::vector<encoder::Entry>& entries, int windowBits = 16,
                        const std::string& name = "a.q") {
    encoder::Options options;
    options.windowBits = windowBits;
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error)) << error;
    return WriteVolumes(dir.path(), name, stream, {});
}

// Sizes run from 1000 to 2200 bytes in steps of 300, each entry with its own seed and time, so a
// mix-up of entries shows in contents, length or date.
std::vector<encoder::Entry> FiveEntries() {
    std::vector<encoder::Entry> entries;
    for (int i = 0; i < 5; ++i) {
        encoder::Entry e;
        e.name = "E" + std::to_string(i) + ".DAT";
        e.data = Bytes(1000 + 300 * static_cast<size_t>(i), static_cast<uint32_t>(i));
        // Year 1980 + 20, month 3 and day i + 1: entry 2 is dated 3 March 2000, and its time below
        // is 10:02.
        e.dosDate = static_cast<uint16_t>((20 << 9) | (3 << 5) | (i + 1));
        e.dosTime = static_cast<uint16_t>((10 << 11) | (i << 5));
        entries.push_back(e);
    }
    return entries;
}

// With five entries, index 5 is the end of the archive and 6 is out of range. The index -1 is bad
// for GetEntry, while Extract takes it to mean all remaining entries, so the table tries -2 there.
TEST(ReaderIndexes, FiveEntryTable) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, FiveEntries());
    RecordingReader reader;
    ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
    ArchiveEntry entry;
    struct Case { bool extract; int32_t index; ArchiveStatus status; } cases[] = {
        {false, 5, ARC_NO_MORE_ENTRIES}, {true, 5, ARC_NO_MORE_ENTRIES}, {false, 6, ARC_BAD_INDEX},
        {true, 6, ARC_BAD_INDEX},        {true, -2, ARC_BAD_INDEX},      {false, -1, ARC_BAD_INDEX}};
    for (const auto& c : cases) {
        reader.events.clear();
        ArchiveStatus r = c.extract ? reader.Extract(c.index, dir.path().c_str(), 0) : reader.GetEntry(c.index, &entry);
        EXPECT_EQ(r, c.status) << (c.extract ? "Extract " : "GetEntry ") << c.index;
        // A refused call gives exactly one notification, with "-" where an entry's name would
        // stand.
        EXPECT_EQ(reader.events, std::vector<std::string>{"E " + std::to_string(c.status) + " -"});
    }
    EXPECT_EQ(reader.m_nextEntry, 0);  // refused indexes decode nothing
    reader.Close();
}

TEST(ReaderExtraction, PassesOverEarlierEntriesThenWritesInOrder) {
    TempDir dir, out;
    const auto entries = FiveEntries();
    const std::string archive = MakeArchive(dir, entries);
    RecordingReader reader;
    ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
    ASSERT_EQ(reader.Extract(2, out.path().c_str(), 0), ARC_OK);
    EXPECT_EQ(reader.m_nextEntry, 3);
    // "S 2" announces an entry that is decoded but not written, "S 1" one that is written to a
    // file.
    EXPECT_EQ(reader.Count("S 2 " + Hex("E0.DAT")), 1);
    EXPECT_EQ(reader.Count("S 2 " + Hex("E1.DAT")), 1);
    EXPECT_EQ(reader.Count("S 1 " + Hex("E2.DAT")), 1);
    EXPECT_EQ(ListTree(out.path()), std::vector<std::string>{"E2.DAT"});

    reader.events.clear();
    // Entry 1 has already been passed over and the stream cannot go back, so its index is now
    // refused.
    EXPECT_EQ(reader.Extract(1, out.path().c_str(), 0), ARC_BAD_INDEX);
    EXPECT_EQ(reader.events, std::vector<std::string>{"E 15 -"});
    // Continues from entry 3, where the reader stands; entry 2 is not extracted again.
    ASSERT_EQ(reader.Extract(-1, out.path().c_str(), 0), ARC_OK);
    EXPECT_EQ(ListTree(out.path()), (std::vector<std::string>{"E2.DAT", "E3.DAT", "E4.DAT"}));
    // 2000-03-03 10:02:00, 2000-03-04 10:03:00 and 2000-03-05 10:04:00 UTC.
    const int64_t kStoredTimes[] = {952077720, 952164180, 952250640};
    for (int i = 2; i < 5; ++i) {
        const std::string path = out / entries[i].name;
        EXPECT_EQ(ReadFileBytes(path), entries[i].data);
        EXPECT_EQ(ModificationTime(path), kStoredTimes[i - 2]);
    }
    reader.events.clear();
    // With all entries used up, extracting the rest succeeds and notifies nothing.
    EXPECT_EQ(reader.Extract(-1, out.path().c_str(), 0), ARC_OK);  // nothing left
    EXPECT_TRUE(reader.events.empty());
    reader.Close();
}

// Shows that a passed-over entry must still be decoded into the window. If its bytes were merely
// skipped, the copies that make up SECOND would read the wrong data.
TEST(ReaderExtraction, MatchesReachIntoPassedOverEntries) {
    TempDir dir, out;
    std::vector<encoder::Entry> entries(2);
    entries[0].name = "FIRST";
    entries[0].data = Bytes(40000, 7);
    entries[1].name = "SECOND";
    entries[1].data = entries[0].data;  // all of it a copy from the skipped entry
    // 17 window bits make 131072 bytes, more than the 80000 of both entries, so a copy from 40000
    // bytes back is within reach.
    const std::string archive = MakeArchive(dir, entries, 17);
    RecordingReader reader;
    ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
    ASSERT_EQ(reader.Extract(1, out.path().c_str(), 0), ARC_OK);
    EXPECT_EQ(ReadFileBytes(out / "SECOND"), entries[1].data);
    reader.Close();
}

// Three entries of size 0; the second one's 16 checksum bits are not 0.
std::string ArchiveWithBadMiddleChecksum(const TempDir& dir) {
    // The stream is laid down as raw bytes so that a checksum can disagree with its entry, which
    // an encoded archive would not give.
    std::vector<uint8_t> stream = {0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0};
    return WriteVolumes(dir.path(), "c.q",
                        BuildArchive({{"Z0", "", 0, 0, 0}, {"Z1", "", 0, 0, 0}, {"Z2", "", 0, 0, 0}}, 16, stream), {});
}

// The failure of entry 1 ends the call for entry 2 before any file is made. Entry 1 still counts
// as used up, so the next entry is 2.
TEST(ReaderFailures, ChecksumMismatchInAPassedOverEntryStopsBeforeTheTarget) {
    TempDir dir, out;
    RecordingReader reader;
    ASSERT_EQ(reader.Open(ArchiveWithBadMiddleChecksum(dir).c_str()), ARC_OK);
    EXPECT_EQ(reader.Extract(2, out.path().c_str(), 0), ARC_CHECKSUM_ERROR);
    EXPECT_EQ(reader.Count("E 18 -"), 2);  // the decoder, then Extract
    EXPECT_EQ(reader.m_nextEntry, 2);
    EXPECT_TRUE(ListTree(out.path()).empty());
    reader.Close();
}

TEST(ReaderFailures, ChecksumMismatchDuringExtractAllDeletesTheFileAndStops) {
    TempDir dir, out;
    RecordingReader reader;
    ASSERT_EQ(reader.Open(ArchiveWithBadMiddleChecksum(dir).c_str()), ARC_OK);
    EXPECT_EQ(reader.Extract(-1, out.path().c_str(), 0), ARC_CHECKSUM_ERROR);
    EXPECT_EQ(reader.Count("E 18 -"), 3);  // decoder, Extract(1), Extract(-1)
    EXPECT_EQ(reader.m_nextEntry, 2);
    // Z0 was complete before the mismatch and stays; Z1 was being written and is deleted; Z2 was
    // never begun.
    EXPECT_EQ(ListTree(out.path()), std::vector<std::string>{"Z0"});
    reader.Close();
}

// Open succeeds although there is no window. The status is kept in m_status and comes back from
// each later call without a notification.
TEST(ReaderFailures, WindowThatCannotBeAllocatedIsKeptNotNotified) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, FiveEntries());
    fault::Plan plan;
    plan.failAllocationAt = 2;  // the first is the input buffer, the second the window
    // Armed before the reader exists, so that the allocations of its opening are counted from the
    // first.
    fault::Arm(plan);
    RecordingReader reader;
    EXPECT_EQ(reader.Open(archive.c_str()), ARC_OK);
    fault::Disarm();
    EXPECT_EQ(reader.m_status, ARC_NO_MEMORY);
    ArchiveEntry entry;
    EXPECT_EQ(reader.GetEntry(0, &entry), ARC_NO_MEMORY);
    EXPECT_EQ(reader.Extract(0, dir.path().c_str(), 0), ARC_NO_MEMORY);
    EXPECT_EQ(reader.Count("E "), 0);
    reader.Close();
}

// The cancel comes with the first progress report, before an entry is announced or a file created.
TEST(ReaderFailures, CancelAtTheFirstProgressDecodesNothing) {
    TempDir dir, out;
    RecordingReader reader;
    reader.cancelAtProgress = 1;
    ASSERT_EQ(reader.Open(MakeArchive(dir, FiveEntries()).c_str()), ARC_OK);
    EXPECT_EQ(reader.Extract(0, out.path().c_str(), 0), ARC_CANCELLED);
    EXPECT_EQ(reader.Count("S 1"), 0);
    EXPECT_TRUE(ListTree(out.path()).empty());
    reader.Close();
}

// A short write in a flush in the middle of an entry gives 8, in its last flush 13; both notify 13
// with the entry's name, and the file is deleted.
TEST(ReaderFailures, ShortWritesInTheMiddleAndAtTheEnd) {
    TempDir dir;
    std::vector<encoder::Entry> entries(1);
    entries[0].name = "BIG.BIN";
    entries[0].data = Bytes(5000, 3);
    // 10 window bits make a window of 1024 bytes, so the 5000 bytes need several flushes and there
    // are writes both in the middle and at the end.
    const std::string archive = MakeArchive(dir, entries, 10);
    int writes = 0;
    {
        TempDir out;
        // An empty plan changes nothing but lets the writes of a normal run be counted. The last
        // write's number is taken from here rather than assumed.
        fault::Arm(fault::Plan{});
        RecordingReader reader;
        ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
        ASSERT_EQ(reader.Extract(0, out.path().c_str(), 0), ARC_OK);
        writes = fault::Seen().writes;
        fault::Disarm();
        reader.Close();
    }
    // With more than two writes, the first and second belong to flushes in the middle of the entry
    // and the last one is another, which the table below needs.
    ASSERT_GT(writes, 2);
    // The first case writes 10 bytes and then stops, the second reports hwrite's error value, and
    // the third writes nothing in the final flush. The call's status depends on where the write
    // falls, not on how it fails.
    struct Case { int at; long bytes; ArchiveStatus status; } cases[] = {
        {1, 10, ARC_FLUSH_ERROR}, {2, -1, ARC_FLUSH_ERROR}, {writes, 0, ARC_WRITE_ERROR}};
    for (const auto& c : cases) {
        TempDir out;
        fault::Plan plan;
        plan.shortWriteAt = c.at;
        plan.shortWriteBytes = c.bytes;
        fault::Arm(plan);
        RecordingReader reader;
        ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
        EXPECT_EQ(reader.Extract(0, out.path().c_str(), 0), c.status) << "write " << c.at;
        fault::Disarm();
        EXPECT_EQ(reader.Count("E 13 " + Hex("BIG.BIN")), 1);
        EXPECT_TRUE(ListTree(out.path()).empty()) << "write " << c.at;
        reader.Close();
    }
}

// Takes the place of the system's message box, so a failure does not wait for a user. It counts
// the boxes and answers OK; the count is static and has to be reset by the test that uses it.
struct Boxes {
    static int count;
    static int Sink(const char*, const char*, unsigned) { return ++count, IDOK; }
};
int Boxes::count = 0;

// A file that cannot be created must not stop decoding halfway, because the next entry's data
// follows in the same stream. The call fails after E1.DAT is decoded, and extraction can go on at
// entry 2.
TEST(ReaderFailures, UncreatableFileIsAFailureAfterTheEntryIsDecoded) {
    TempDir dir, out;
    const auto entries = FiveEntries();
    const std::string archive = MakeArchive(dir, entries);
    Boxes::count = 0;
    fault::SetMessageBoxSink(Boxes::Sink);
    fault::Plan plan;
    plan.failCreateAt = 2;  // E1.DAT
    fault::Arm(plan);
    RecordingReader reader;
    ASSERT_EQ(reader.Open(archive.c_str()), ARC_OK);
    EXPECT_EQ(reader.Extract(-1, out.path().c_str(), 0), ARC_CANNOT_CREATE_FILE);
    fault::Disarm();
    // Null takes the test's sink out again, so later tests do not count into it.
    fault::SetMessageBoxSink(nullptr);
    EXPECT_EQ(Boxes::count, 1);
    EXPECT_EQ(reader.Count("E 10 -"), 3);  // where detected, by Extract(1), by Extract(-1)
    EXPECT_EQ(reader.Count("S 1 " + Hex("E1.DAT")), 1);  // still decoded, announced as written
    EXPECT_EQ(reader.m_nextEntry, 2);
    EXPECT_EQ(ListTree(out.path()), std::vector<std::string>{"E0.DAT"});
    // The stream stayed in step: the next entry comes out whole.
    ASSERT_EQ(reader.Extract(2, out.path().c_str(), 0), ARC_OK);
    EXPECT_EQ(ReadFileBytes(out / "E2.DAT"), entries[2].data);
    reader.Close();
}

// Without the path only the part behind the last separator is kept; with it, the stored
// directories are made below the destination and a leading backslash is dropped. A separator at
// the end of the destination must make no difference.
TEST(ReaderPaths, KeepPathTable) {
    std::vector<encoder::Entry> entries(1);
    entries[0].data = Bytes(10, 1);
    struct Case { const char* stored; bool trailingSlash; int32_t keepPath; const char* result; } cases[] = {
        {"SUB\\FILE.DLL", false, 0, "FILE.DLL"},
        {"SUB\\FILE.DLL", true, 0, "FILE.DLL"},
        {"SUB\\FILE.DLL", false, 1, "SUB/FILE.DLL"},
        {"SUB\\FILE.DLL", true, 1, "SUB/FILE.DLL"},
        {"\\SUB\\FILE.DLL", false, 1, "SUB/FILE.DLL"},
        {"MY DIR\\FILE.DLL", false, 0, "MY DIR/FILE.DLL"},  // the file-name part stops at the space
    };
    for (const auto& c : cases) {
        TempDir dir, out;
        entries[0].name = c.stored;
        RecordingReader reader;
        ASSERT_EQ(reader.Open(MakeArchive(dir, entries).c_str()), ARC_OK);
        const std::string dest = out.path() + (c.trailingSlash ? "\\" : "");
        EXPECT_EQ(reader.Extract(0, dest.c_str(), c.keepPath), ARC_OK) << c.stored;
        reader.Close();
        EXPECT_TRUE(FileExists(out.path() + "\\" + c.result)) << c.stored << " keep " << c.keepPath;
        EXPECT_EQ(ReadFileBytes(out.path() + "\\" + c.result), entries[0].data);
    }
}

// The reader's record names each file Extract created, by its path below the destination and its
// identity (the file there now, not one the name had before), held open when asked; an entry it
// could not create is not in it.
TEST(ReaderPaths, TheRecordNamesExactlyTheFilesCreated) {
    std::vector<encoder::Entry> entries(3);
    const char* const names[] = {"SUB\\A.DAT", "C.DAT", "..\\X.DAT"};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = names[i];
        entries[i].data = Bytes(50 + i, static_cast<uint32_t>(i));
    }
    TempDir dir, out;
    // An older C.DAT is put in place and its identity taken, to tell a newly made file from one
    // that was overwritten in place.
    WriteFileBytes(out / "C.DAT", {'o', 'l', 'd'});
    quillon::FileIdentity before;
    ASSERT_TRUE(quillon::IdentityOfPath(Native(out / "C.DAT"), &before));
    RecordingReader reader;
    ASSERT_EQ(reader.Open(MakeArchive(dir, entries).c_str()), ARC_OK);
    reader.HoldCreatedFiles(true);
    // The third name climbs out of the destination and is refused, which ends the call with a
    // failure after two files were made. Those two must be in the record all the same.
    EXPECT_EQ(reader.Extract(-1, out.path().c_str(), 1), ARC_CANNOT_CREATE_FILE);
    // Taken as a copy before Close, so the checks do not depend on what remains of the reader's
    // record afterwards.
    const std::vector<quillon::CreatedFile> created = reader.CreatedFiles();
    reader.Close();
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].relative, "SUB/A.DAT");
    EXPECT_EQ(created[1].relative, "C.DAT");
    for (const quillon::CreatedFile& file : created) {
        quillon::FileIdentity now;
        ASSERT_TRUE(quillon::IdentityOfPath(Native(out / file.relative), &now)) << file.relative;
        EXPECT_EQ(now, file.identity) << file.relative;
        EXPECT_NE(file.held, nullptr) << file.relative;
    }
    // The name is the same but the file is not: the old one was replaced, not truncated.
    EXPECT_NE(created[1].identity, before);
}

// Whatever keepPath is, nothing is made outside the destination; the refused entry is still decoded,
// so the entries after it come out whole. With keepPath 0 a name whose file-name part is harmless is
// extracted under that part; every other one is refused.
TEST(ReaderPaths, HostileNamesAreRefused) {
    struct Case {
        const char* name;
        const char* withoutPath;  // what keepPath 0 makes below the destination, or null: refused
    } hostile[] = {
        {"..\\EVIL", "EVIL"},          {"SUB\\..\\..\\EVIL", "EVIL"}, {"C:\\EVIL", "EVIL"},
        {"C:EVIL", "EVIL"},            {"\\\\SERVER\\EVIL", "EVIL"},   {"...\\EVIL", "EVIL"},
        {"a/../../EVIL", nullptr},     // "/" does not end the file-name part
        {"MY DIR\\..\\..\\EVIL", nullptr},  // nor does a separator behind a space
        {"SUB\\. .\\EVIL", nullptr},  {"CON", nullptr},  {"sub\\nul.txt", nullptr}, {"Com1.log", nullptr},
        {"LPT9", nullptr},
    };
    for (int32_t keepPath : {0, 1}) {
        for (const Case& c : hostile) {
            SCOPED_TRACE(std::string(c.name) + (keepPath ? " with its path" : " without its path"));
            TempDir root;
            // The destination lies two levels below the root, so a name that climbs one or two
            // levels would still land inside the listed tree and be seen.
            const std::string dest = root / "dest\\inner";
            std::vector<encoder::Entry> entries(2);
            entries[0].name = c.name;
            entries[0].data = Bytes(3000, 5);
            entries[1].name = "GOOD.TXT";
            entries[1].data = Bytes(2000, 6);
            // The archive has a directory of its own, so the root holds only what extraction
            // makes.
            TempDir archiveDir;
            RecordingReader reader;
            ASSERT_EQ(reader.Open(MakeArchive(archiveDir, entries).c_str()), ARC_OK);
            // The result is kept and not asserted, because the second entry has to be extracted
            // whatever became of the first.
            const ArchiveStatus first = reader.Extract(0, dest.c_str(), keepPath);
            const ArchiveStatus second = reader.Extract(1, dest.c_str(), keepPath);
            reader.Close();
            // With its path every one of these names is refused.
            const char* extractedAs = keepPath ? nullptr : c.withoutPath;
            EXPECT_EQ(first, extractedAs != nullptr ? ARC_OK : ARC_CANNOT_CREATE_FILE);
            std::vector<std::string> expected = {"dest", "dest/inner", "dest/inner/GOOD.TXT"};
            if (extractedAs != nullptr) {
                expected.push_back(std::string("dest/inner/") + extractedAs);
                EXPECT_EQ(ReadFileBytes(dest + "\\" + extractedAs), entries[0].data);
            }
            // The extra name was appended at the end, so the list is sorted to match the listing:
            // EVIL comes before GOOD.TXT.
            std::sort(expected.begin(), expected.end());
            // Comparing the whole tree finds a stray file or directory at any level, not just a
            // missing one.
            EXPECT_EQ(ListTree(root.path()), expected);
            EXPECT_EQ(second, ARC_OK);
            EXPECT_EQ(ReadFileBytes(dest + "\\GOOD.TXT"), entries[1].data);
        }
    }
}

// Each component is judged, not just the last. A device name counts in either case, up to the
// first dot and with spaces behind it, so "COM7.A.B" and "AUX " are refused, while "COM10" and
// "CONSOLE.TXT" are ordinary names. The bytes B9, B2 and B3 are the superscript digits 1 to 3 in
// 1252 and count as digits; B4 is an accent and does not. A colon is refused anywhere.
TEST(ReaderPaths, ContainedNameRule) {
    struct Case { const char* name; bool contained; } cases[] = {
        {"FILE.DLL", true},     {"SUB\\FILE.DLL", true}, {"MY DIR\\FILE", true}, {"a..b\\.x", true},
        {"CONSOLE.TXT", true},  {"COM10", true},         {"..", false},          {"SUB\\..", false},
        {"x/../y", false},      {"\\ROOT", false},      {"/ROOT", false},       {"D:X", false},
        {"con", false},         {"Nul.txt", false},      {"SUB\\AUX \\X", false}, {"COM7.A.B", false},
        {"FILE:STREAM", false},
        // Devices beyond the first ten, with any extension, and the directory itself.
        {"COM0", false},        {"lpt0.txt", false},     {"COM\xB9", false},     {"LPT\xB2.log", false},
        {"SUB\\COM\xB3", false}, {"CONIN$", false},     {"conout$.x", false},   {"CLOCK$", false},
        {"CLOCK$X", true},      {"COM\xB4", true},       {".", false},           {"SUB\\.\\X", false},
        {". ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsContainedName(c.name), c.contained) << c.name;
}

TEST(ReaderPaths, OutputPathLongerThanItsBufferIsRefused) {
    TempDir dir;
    std::vector<encoder::Entry> entries(1);
    entries[0].name = std::string(300, 'n');
    entries[0].data = Bytes(100, 2);
    RecordingReader reader;
    ASSERT_EQ(reader.Open(MakeArchive(dir, entries).c_str()), ARC_OK);
    // 250 characters of directory and 300 of name make more than 550 before the temporary path is
    // added. The entry is refused rather than written under a shortened name.
    const std::string dest = dir.path() + "\\" + std::string(250, 'd');
    EXPECT_EQ(reader.Extract(0, dest.c_str(), 0), ARC_CANNOT_CREATE_FILE);
    // One notification comes from where the failure is found and one from Extract.
    EXPECT_EQ(reader.Count("E 10 -"), 2);
    reader.Close();
}

// The second reader is refused without disturbing the first, even when it is closed. After its own
// Close the first reader cannot be opened again either, so another archive needs a new object.
TEST(ReaderLifecycle, OneCurrentReaderAtATime) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, FiveEntries());
    RecordingReader first;
    ASSERT_EQ(first.Open(archive.c_str()), ARC_OK);
    {
        RecordingReader second;
        EXPECT_EQ(second.Open(archive.c_str()), ARC_ALREADY_OPEN);
        EXPECT_EQ(second.events, std::vector<std::string>{"E 20 -"});
        EXPECT_TRUE(first.events.size() == 2u);  // only its own S 3, S 0
        second.Close();                          // must not release the first reader's opening
    }
    TempDir out;
    EXPECT_EQ(first.Extract(-1, out.path().c_str(), 0), ARC_OK);
    first.Close();
    EXPECT_EQ(first.Open(archive.c_str()), ARC_ALREADY_OPEN);  // also after Close
}

// A null path fails, yet the reader takes the place of the current one and holds it until it is
// destroyed at the end of the inner scope.
TEST(ReaderLifecycle, NullPathMakesTheReaderCurrentAnyway) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, FiveEntries());
    {
        RecordingReader reader;
        EXPECT_EQ(reader.Open(nullptr), ARC_NO_ARCHIVE_NAME);
        EXPECT_EQ(reader.events, std::vector<std::string>{"E 16 -"});
        RecordingReader other;
        EXPECT_EQ(other.Open(archive.c_str()), ARC_ALREADY_OPEN);
    }
    RecordingReader after;
    EXPECT_EQ(after.Open(archive.c_str()), ARC_OK);
    after.Close();
}

// With no entries, index 0 is already the end of the archive. Extracting everything succeeds
// without a notification, since there is nothing left to decode.
TEST(ReaderLifecycle, EmptyArchive) {
    TempDir dir;
    RecordingReader reader;
    ASSERT_EQ(reader.Open(MakeArchive(dir, {}).c_str()), ARC_OK);
    reader.events.clear();
    EXPECT_EQ(reader.Extract(-1, dir.path().c_str(), 0), ARC_OK);
    EXPECT_TRUE(reader.events.empty());
    ArchiveEntry entry;
    EXPECT_EQ(reader.Extract(0, dir.path().c_str(), 0), ARC_NO_MORE_ENTRIES);
    EXPECT_EQ(reader.GetEntry(0, &entry), ARC_NO_MORE_ENTRIES);
    reader.Close();
    EXPECT_EQ(reader.Count("E 3"), 0);  // no look for a volume that does not exist
}

// The launcher destroys a reader without Close when Open failed; nothing of that opening may be
// lost (the leak checker of the sanitizer build watches this) or get in the next reader's way.
TEST(ReaderLifecycle, DestroyingWithoutCloseReleasesTheOpening) {
    TempDir dir;
    const std::string good = MakeArchive(dir, FiveEntries());
    const std::string bad = dir / "bad.q";
    WriteFileBytes(bad, {0x44, 0x55, 1, 90, 0, 0, 16, 0, 0, 0, 0, 0});
    // Runs through a failed opening and a successful one. Neither reader is closed, so its
    // destructor has to undo the opening in both cases.
    for (const std::string& path : {bad, good}) {
        RecordingReader reader;
        reader.Open(path.c_str());
    }
    RecordingReader next;
    // Would give ARC_ALREADY_OPEN if either destroyed reader had kept its place as the current
    // one.
    ASSERT_EQ(next.Open(good.c_str()), ARC_OK);
    TempDir out;
    EXPECT_EQ(next.Extract(-1, out.path().c_str(), 0), ARC_OK);
    EXPECT_EQ(ListTree(out.path()).size(), 5u);
    next.Close();
}

// The exact status after Close is left open; it only has to be a failure. The second Close must do
// no harm although nothing is open any more.
TEST(ReaderLifecycle, CallsAfterCloseAreRefusedSafely) {
    TempDir dir;
    RecordingReader reader;
    ASSERT_EQ(reader.Open(MakeArchive(dir, FiveEntries()).c_str()), ARC_OK);
    reader.Close();
    ArchiveEntry entry;
    EXPECT_NE(reader.GetEntry(0, &entry), ARC_OK);
    EXPECT_NE(reader.Extract(0, dir.path().c_str(), 0), ARC_OK);
    EXPECT_NE(reader.Extract(-1, dir.path().c_str(), 0), ARC_OK);
    reader.Close();
}

}  // namespace
