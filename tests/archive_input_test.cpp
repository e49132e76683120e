// Archive input: header and directory, counted strings, volume names, the volume stream with its
// notifications and sticky status, and the bit register.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/format.h"
#include "archive/reader_context.h"
#include "archive/volume_stream.h"
#include "decoder/bit_register.h"
#include "platform/platform.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recorder.h"
#include "tests/support/test_paths.h"
#include "tests/support/volume_cutter.h"

using namespace testing_support;

namespace {

// Checks how an archive is opened and read: header and directory, the names of continuation
// volumes, the stream that joins them, and the bit register. The archive tests write their bytes
// as one or more volumes, open the first with a RecordingReader and compare the status, the
// entries and the recorded events. An event line is S or E, a code, and a name in hex or "-".
// Fault plans and the process reader context are shared by the whole process, so a test that arms
// a plan disarms it before it goes on.
const std::vector<uint8_t> kPadding(8, 0);

std::string HexOf(const std::string& s) { return Hex(s); }

TEST(ArchiveHeader, ReadsTheWorkedExample) {
    TempDir dir;
    // Fields of several bytes have the low byte first, as the expectations below show: 0x21 0x60
    // is read as the time 0x6021 and 0x42 0x21 as the date 0x2142. The second version byte, 0x5A,
    // is 90.
    std::vector<uint8_t> bytes = {0x44, 0x53, 0x01, 0x5A, 0x01, 0x00, 0x10, 0x00, 0x03, 0x41, 0x2E,
                                  0x42, 0x00, 0x20, 0x00, 0x00, 0x00, 0x21, 0x60, 0x42, 0x21};
    bytes.insert(bytes.end(), kPadding.begin(), kPadding.end());
    WriteFileBytes(dir / "a.q", bytes);
    RecordingReader reader;
    ASSERT_EQ(reader.Open((dir / "a.q").c_str()), ARC_OK);
    EXPECT_EQ(reader.m_status, ARC_OK);
    EXPECT_EQ(reader.m_version1, 1);
    EXPECT_EQ(reader.m_version2, 90);
    EXPECT_EQ(reader.m_entryCount, 1);
    EXPECT_EQ(reader.m_windowBits, 16);
    ArchiveEntry entry;
    ASSERT_EQ(reader.GetEntry(0, &entry), ARC_OK);
    EXPECT_STREQ(entry.name, "A.B");
    EXPECT_EQ(entry.extraLength, 0);
    EXPECT_STREQ(entry.extra, "");
    EXPECT_EQ(entry.size, 32);
    EXPECT_EQ(entry.dosTime, 0x6021);
    EXPECT_EQ(entry.dosDate, 0x2142);
    reader.Close();
}

// The pairs 1/89 and 1/90 stand on the two sides of the limit. 0/89 passes although its second
// number is below 90, and 2/10 shows that a higher first number does not make up for a low second
// one.
TEST(ArchiveHeader, AcceptanceRule) {
    struct Case { unsigned v1, v2; bool accepted; } cases[] = {
        {0, 0, true}, {0, 89, true}, {1, 89, false}, {1, 90, true}, {255, 255, true}, {2, 10, false}};
    for (const auto& c : cases) EXPECT_EQ(IsAcceptedVersion(c.v1, c.v2), c.accepted) << c.v1 << "/" << c.v2;
}

// One header differs in its second byte, the other has version 1/89, just under the limit. Each
// refusal must be notified exactly once, without a path.
TEST(ArchiveHeader, RefusesBadMagicAndVersionWithNotification) {
    TempDir dir;
    struct Case { std::vector<uint8_t> header; ArchiveStatus status; } cases[] = {
        {{0x44, 0x55, 1, 90, 0, 0, 16, 0}, ARC_BAD_DATA}, {{0x44, 0x53, 1, 89, 0, 0, 16, 7}, ARC_BAD_VERSION}};
    for (auto& c : cases) {
        c.header.insert(c.header.end(), kPadding.begin(), kPadding.end());
        const std::string path = dir / "h.q";
        WriteFileBytes(path, c.header);
        RecordingReader reader;
        EXPECT_EQ(reader.Open(path.c_str()), c.status);
        EXPECT_EQ(reader.Count("E " + std::to_string(c.status) + " -"), 1);
        ArchiveEntry entry;
        // The status of the failed Open is kept, so a later call gives the same answer instead of
        // reading a directory that was never accepted.
        EXPECT_EQ(reader.GetEntry(0, &entry), c.status);
        reader.Close();
    }
}

// Names and extras of the lengths where the counted form changes, read back exactly — also when the
// archive is cut into two volumes at every byte.
TEST(ArchiveDirectory, CountedStringsSurviveEveryVolumeCut) {
    const std::vector<RawEntry> entries = {
        {std::string(127, 'a'), "", 0, 1, 2, false},
        {std::string(128, 'b'), "xy", 0x01020304, 3, 4, false},
        {"SHORT", "five!", 7, 5, 6, true},  // 0x80 0x05: the two-byte form of 5
        {std::string(32767, 'c'), std::string(1, '\0'), 0x7FFFFFFF, 0xFFFF, 0xFFFF, false},
    };
    const std::vector<uint8_t> stream = BuildArchive(entries, 16, kPadding);
    // An ASSERT inside the lambda leaves only the lambda, so the remaining cuts still run after a
    // failure; where names the cut in the message.
    auto check = [&](const std::string& first, const std::string& where) {
        RecordingReader reader;
        ASSERT_EQ(reader.Open(first.c_str()), ARC_OK) << where;
        ASSERT_EQ(reader.m_status, ARC_OK) << where;
        ASSERT_EQ(reader.m_entryCount, 4) << where;
        for (int i = 0; i < 4; ++i) {
            ArchiveEntry e;
            ASSERT_EQ(reader.GetEntry(i, &e), ARC_OK);
            EXPECT_EQ(std::string(e.name), entries[i].name) << where << " entry " << i;
            EXPECT_EQ(e.extraLength, static_cast<int32_t>(entries[i].extra.size())) << where;
            // The last entry's extra is a single NUL, so the comparison has to go by extraLength:
            // as a C string it would look empty.
            EXPECT_EQ(std::string(e.extra, static_cast<size_t>(e.extraLength)), entries[i].extra) << where;
            EXPECT_EQ(static_cast<uint32_t>(e.size), entries[i].size) << where;
            EXPECT_EQ(e.dosTime, entries[i].dosTime) << where;
            EXPECT_EQ(e.dosDate, entries[i].dosDate) << where;
        }
        reader.Close();
    };
    TempDir dir;
    // The uncut archive goes first: if it fails too, the cutting is not the cause.
    check(WriteVolumes(dir.path(), "whole.q", stream, {}), "one volume");
    // Every cut inside the first three records and the last record's fields.
    std::vector<size_t> offsets;
    for (size_t i = 1; i < 330; ++i) offsets.push_back(i);
    // The middle of the 32767-byte name is left out, where each cut would only fall between two
    // more bytes of the same name.
    for (size_t i = stream.size() - 30; i < stream.size() - 1; ++i) offsets.push_back(i);
    for (size_t cut : offsets) {
        // A new directory for each cut keeps a continuation volume of an earlier cut from being
        // picked up.
        TempDir volumes;
        check(WriteVolumes(volumes.path(), "cut.q", stream, {cut}), "cut at " + std::to_string(cut));
    }
}

// The number takes the place of the extension and is padded to three digits: 2 gives 002, while
// 1000 stays as it is. A name without an extension gets one added. pack.old.q loses everything
// from its first dot, and in "Ed.2 disk" the dot of the directory is where the path is cut, so
// pack.q goes as well.
TEST(VolumeNames, FollowTheVolumeRule) {
    struct Case { const char* path; const char* v2; const char* v3; const char* v1000; } cases[] = {
        {"D:\\Disk1\\pack.q", "D:\\Disk1\\pack.002", "D:\\Disk1\\pack.003", "D:\\Disk1\\pack.1000"},
        {"D:\\pack", "D:\\pack.002", "D:\\pack.003", "D:\\pack.1000"},
        {"D:\\pack.old.q", "D:\\pack.002", "D:\\pack.003", "D:\\pack.1000"},
        {"D:\\Setup Disk\\pack.q", "D:\\Setup Disk\\pack.002", "D:\\Setup Disk\\pack.003", "D:\\Setup Disk\\pack.1000"},
        {"D:\\Ed.2 disk\\pack.q", "D:\\Ed.002", "D:\\Ed.003", "D:\\Ed.1000"},
        {"C:pack.q", "C:pack.002", "C:pack.003", "C:pack.1000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VolumeName(c.path, 2), c.v2);
        EXPECT_EQ(VolumeName(c.path, 3), c.v3);
        EXPECT_EQ(VolumeName(c.path, 1000), c.v1000);
    }
    EXPECT_EQ(VolumeName("D:\\pack.q", 1001), "D:\\pack.1001");
}

TEST(VolumeNames, TrailByteIsNoBackslash) {
    // Puts code page 1252 back however the test ends, by a skip too; otherwise later tests would
    // run under 932.
    struct Guard { ~Guard() { platform::SetAnsiCodePage(1252); } } guard;
    // Here 0x95 is a character of its own and the byte after it a real backslash, so the dot
    // belongs to a directory and pack has no extension.
    EXPECT_EQ(VolumeName("dir.x\x95\\pack", 2), "dir.x\x95\\pack.002");
    if (!platform::SetAnsiCodePage(932)) GTEST_SKIP() << "the system's own code page is in force";
    // 0x95 0x5C is one character: no backslash, so the dot of "dir.x" starts the extension.
    EXPECT_EQ(VolumeName("dir.x\x95\\pack", 2), "dir.002");
}

// The archive of two empty entries, cut after its header so that the directory lies in volume 2.
struct TwoVolumeArchive {
    // The order of these members matters: each is initialised from those above it, first from dir
    // and stream, second from first, and the hex forms from both.
    TempDir dir;
    std::vector<uint8_t> stream = BuildArchive({{"ONE", "", 0, 0, 0}, {"TWO", "", 0, 0, 0}}, 16, kPadding);
    std::string first = WriteVolumes(dir.path(), "pack.q", stream, {10});
    std::string second = VolumeName(first, 2);
    std::string firstHex = HexOf(first), secondHex = HexOf(second);
};

// Open succeeds because the header was in the first volume; the missing second one shows only in
// m_status. The expected list fixes the order: the first volume is closed before the second is
// announced, and the question whether to retry comes before the error itself. S lines carry the
// bare file name, E lines the full path.
TEST(VolumeStream, MissingContinuationVolumeNotifiesInOrder) {
    TwoVolumeArchive a;
    std::vector<uint8_t> second = ReadFileBytes(a.second);
    std::remove(Native(a.second).c_str());
    RecordingReader reader;
    EXPECT_EQ(reader.Open(a.first.c_str()), ARC_OK);  // the failure came while the directory was read
    EXPECT_EQ(reader.m_status, ARC_CANNOT_OPEN_VOLUME);
    const std::vector<std::string> expected = {
        "S 3 " + HexOf("pack.q"), "S 0 " + HexOf("pack.q"), "S 0 " + HexOf("pack.q"), "S 4 " + HexOf("pack.q"),
        "S 3 " + HexOf("pack.002"), "E 21 " + a.secondHex, "E 3 " + a.secondHex};
    EXPECT_EQ(reader.events, expected);
    ArchiveEntry entry;
    EXPECT_EQ(reader.GetEntry(0, &entry), ARC_CANNOT_OPEN_VOLUME);
    EXPECT_EQ(reader.Extract(0, a.dir.path().c_str(), 0), ARC_CANNOT_OPEN_VOLUME);
    EXPECT_EQ(reader.events.size(), expected.size());  // kept failures are not notified again
    reader.Close();
    // Closing still reports the volume that could not be opened, since it had become the current
    // one.
    EXPECT_EQ(reader.events.back(), "S 4 " + HexOf("pack.002"));
}

TEST(VolumeStream, RetryAnsweredTwiceThenTheVolumeIsThere) {
    TwoVolumeArchive a;
    std::vector<uint8_t> second = ReadFileBytes(a.second);
    std::remove(Native(a.second).c_str());
    RecordingReader reader;
    // Both questions are answered with yes, but the file is put back only at the second, so the
    // first retry has to fail and ask again.
    reader.retryAnswers = {1, 1};
    int retries = 0;
    reader.onRetry = [&](const char*) {
        if (++retries == 2) WriteFileBytes(a.second, second);
    };
    ASSERT_EQ(reader.Open(a.first.c_str()), ARC_OK);
    EXPECT_EQ(reader.m_status, ARC_OK);
    // The volume is announced once, however often its opening is tried.
    EXPECT_EQ(reader.Count("S 3 " + HexOf("pack.002")), 1);
    EXPECT_EQ(reader.Count("E 21 " + a.secondHex), 2);
    EXPECT_EQ(reader.Count("E 3 "), 0);
    EXPECT_EQ(reader.m_entryCount, 2);
    EXPECT_EQ(reader.Extract(-1, a.dir.path().c_str(), 0), ARC_OK);
    reader.Close();
}

TEST(VolumeStream, RetryMayNameTheVolumesNewPlace) {
    TwoVolumeArchive a;
    TempDir elsewhere;
    const std::string moved = elsewhere / "pack.002";
    WriteFileBytes(moved, ReadFileBytes(a.second));
    std::remove(Native(a.second).c_str());
    struct Redirecting : RecordingReader {
        std::string target;
        int32_t OnArchiveError(int32_t code, void* data) override {
            // The base class still records the event, although its answer is not used.
            RecordingReader::OnArchiveError(code, data);
            if (code != ARC_QUERY_RETRY_VOLUME) return 0;
            *static_cast<const char**>(data) = target.c_str();
            return 1;
        }
    } reader;
    reader.target = moved;
    ASSERT_EQ(reader.Open(a.first.c_str()), ARC_OK);
    EXPECT_EQ(reader.m_status, ARC_OK);
    EXPECT_EQ(reader.m_entryCount, 2);
    EXPECT_STREQ(ProcessReaderContext().stream.CurrentPath(), moved.c_str());
    reader.Close();
}

// A continuation volume begins with its number in two bytes. One byte or none is too short for
// that and reads as an error, while 0x03 0x00 names volume 3 where 2 is due and is bad data.
TEST(VolumeStream, DamagedContinuationVolumes) {
    struct Case { const char* what; std::vector<uint8_t> volume; ArchiveStatus status; } cases[] = {
        {"one byte", {0x02}, ARC_READ_ERROR},
        {"empty", {}, ARC_READ_ERROR},
        {"wrong number", {0x03, 0x00, 1, 2, 3}, ARC_BAD_DATA},
    };
    for (const auto& c : cases) {
        TwoVolumeArchive a;
        WriteFileBytes(a.second, c.volume);
        RecordingReader reader;
        EXPECT_EQ(reader.Open(a.first.c_str()), ARC_OK) << c.what;
        EXPECT_EQ(reader.m_status, c.status) << c.what;
        EXPECT_EQ(reader.Count("E " + std::to_string(c.status) + " -"), 1) << c.what;
        // The file is there and opens, so the reader must not ask for another try.
        EXPECT_EQ(reader.Count("E 21"), 0) << c.what;
        reader.Close();
    }
}

TEST(VolumeStream, VolumeHoldingOnlyItsNumberIsPassedOver) {
    TempDir dir;
    std::vector<uint8_t> stream = BuildArchive({{"ONE", "", 0, 0, 0}}, 16, kPadding);
    // The same offset three times leaves volumes 2 and 3 without data, so the stream has to go on
    // from the first volume to the fourth.
    const std::string first = WriteVolumes(dir.path(), "p.q", stream, {5, 5, 5});
    RecordingReader reader;
    ASSERT_EQ(reader.Open(first.c_str()), ARC_OK);
    EXPECT_EQ(reader.m_status, ARC_OK);
    EXPECT_EQ(reader.Extract(-1, dir.path().c_str(), 0), ARC_OK);
    reader.Close();
}

TEST(VolumeStream, EmptyFirstVolumeLeadsToVolumeTwoWhilePriming) {
    TempDir dir;
    std::vector<uint8_t> stream = BuildArchive({{"ONE", "", 0, 0, 0}}, 16, kPadding);
    // With 0, 1 or 2 bytes the first volume ends inside the header, so volume 2 is needed before
    // Open can check anything.
    for (size_t cut : {size_t(0), size_t(1), size_t(2)}) {
        TempDir volumes;
        const std::string first = WriteVolumes(volumes.path(), "p.q", stream, {cut});
        RecordingReader reader;
        ASSERT_EQ(reader.Open(first.c_str()), ARC_OK) << cut;
        EXPECT_EQ(reader.m_status, ARC_OK) << cut;
        EXPECT_EQ(reader.m_entryCount, 1) << cut;
        reader.Close();
    }
}

TEST(VolumeStream, PathOf255BytesIsAcceptedAnd256Refused) {
    for (size_t length : {size_t(255), size_t(256)}) {
        const std::string path(length, 'p');
        // An empty plan makes nothing fail, but allocations are counted while it is armed.
        fault::Arm(fault::Plan{});
        RecordingReader reader;
        reader.Open(path.c_str());
        const int allocations = fault::Seen().allocations;
        fault::Disarm();
        if (length == 255) {
            EXPECT_EQ(reader.m_status, ARC_CANNOT_OPEN_VOLUME);  // the name is fine; the file is missing
            // One allocation against none shows the order: the length of the path is checked
            // before memory is asked for.
            EXPECT_EQ(allocations, 1);
        } else {
            EXPECT_EQ(reader.m_status, ARC_NO_MEMORY);
            EXPECT_EQ(reader.events, std::vector<std::string>{"E 1 -"});
            EXPECT_EQ(allocations, 0);
        }
        reader.Close();
    }
}

// The first request is for 16384 bytes and each refusal lowers it by 2048. Seven failures leave
// 16384 - 14336 = 2048, which still works; an eighth leaves nothing to ask for and ends in
// ARC_NO_MEMORY.
TEST(VolumeStream, BufferFallsBackInStepsOf2048) {
    TempDir dir;
    const std::string first = SourceFile("tests/data/vectors/good-tiny-volumes/tiny.q");
    for (int failures : {0, 1, 7, 8}) {
        fault::Plan plan;
        plan.failAllocationAt = 1;
        plan.failAllocationCount = failures;
        fault::Arm(plan);
        RecordingReader reader;
        reader.Open(first.c_str());
        // The faults cover Open alone; the extraction below runs with real allocations.
        fault::Disarm();
        if (failures == 8) {
            EXPECT_EQ(reader.m_status, ARC_NO_MEMORY);
            EXPECT_EQ(reader.events, std::vector<std::string>{"E 1 -"});
        } else {
            EXPECT_EQ(reader.m_status, ARC_OK) << failures;
            EXPECT_EQ(ProcessReaderContext().stream.BufferSize(), 16384 - 2048 * failures);
            EXPECT_EQ(reader.Extract(-1, dir.path().c_str(), 0), ARC_OK) << failures;
        }
        reader.Close();
    }
}

// The very first read fails, before the header is in, so Open itself returns the error, unlike the
// tests where a later volume is at fault.
TEST(VolumeStream, ReadFailureIsSticky) {
    TempDir dir;
    std::vector<uint8_t> stream = BuildArchive({{"ONE", "", 0, 0, 0}}, 16, kPadding);
    const std::string first = WriteVolumes(dir.path(), "p.q", stream, {});
    fault::Plan plan;
    plan.failReadAt = 1;
    fault::Arm(plan);
    RecordingReader reader;
    EXPECT_EQ(reader.Open(first.c_str()), ARC_READ_ERROR);
    fault::Disarm();
    EXPECT_EQ(reader.Count("E 7 -"), 1);
    // The plan is disarmed by now and a real read could succeed, so the zeros here and from
    // ReadBits show that the kept status stops the stream.
    EXPECT_EQ(ProcessReaderContext().stream.Fetch(), 0);
    EXPECT_EQ(ProcessReaderContext().decoder.bits.ReadBits(16), 0u);
    reader.Close();
    EXPECT_EQ(reader.Count("S 0"), 1);  // nothing read after the failure
}

TEST(BitRegister, ReadBitsTakesFirstBitMostSignificantAcrossBytes) {
    // code 0x1234, then 0xA5 0x3C: after 4 bits of 0xA5, 16 bits give 0x53C and the first of the next.
    BitRegister bits;
    // The upper 16 bits are the code and 0xA5 is the data that follows. The reads below take 4 and
    // 3 bits, 7 of its 8, so they stay within this byte.
    bits.value = 0x1234A501u;
    // Reading no bits must give 0 and leave the register untouched.
    EXPECT_EQ(bits.ReadBits(0), 0u);
    EXPECT_EQ(bits.value, 0x1234A501u);
    EXPECT_EQ(bits.ReadBits(4), 0xAu);
    EXPECT_EQ(bits.Code(), 0x1234);
    // Replaces the code only; the next read shows that the unread bits below it are still in
    // place.
    bits.SetCode(0xBEEF);
    EXPECT_EQ(bits.Code(), 0xBEEF);
    EXPECT_EQ(bits.ReadBits(3), 0x2u);  // 010 of the 0101 left
}

}  // namespace
