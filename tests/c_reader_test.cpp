// The C reader interface (quillon.h) and quillon::Reader: what each status says, from the smallest
// archive that shows it; entries read into memory, verified by checksum and digest; volumes from the
// caller; the window's failure returned by the opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "format/entry_digest.h"
#include "encoder/archive_encoder.h"
#include "quillon.h"
#include "quillon/reader.h"
#include "tests/support/archive_builder.h"
#include "tests/support/test_paths.h"
#include "tests/support/volume_cutter.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace testing_support;

namespace {

// Builds small archives in memory, with the encoder or field by field, and checks what the reader
// makes of them: statuses, decoded bytes, extracted files and the failure record. Data usually
// runs from Bytes through Entries and Encode to WriteSet, which puts the volumes on disk, and
// ReadAll opens them and reads to the first failure. MemorySet and SourceOf hand the same volumes
// to the reader from memory. The entries lie one after another in a single stream, so tests read
// them in rising order and open the archive again to go back.
std::vector<uint8_t> Bytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 2^32 by definition, so a seed gives the same bytes on every
        // system.
        x = x * 1103515245u + 12345u;
        // Of each 97 bytes the first 60 are letters from a to k in runs of at most 7, which
        // compress well, and the other 37 are the generator's top byte, which looks random. The
        // mixture exercises both kinds of data and keeps the archive large enough to be cut into
        // several volumes.
        bytes[i] = uint8_t(i % 97 < 60 ? 'a' + (i / 7) % 11 : x >> 24);
    }
    return bytes;
}

// Two entries; the second's extra string carries the SHA-256 of digested (its own data by default).
std::vector<encoder::Entry> Entries(const std::vector<uint8_t>* digested = nullptr) {
    std::vector<encoder::Entry> entries(2);
    entries[0].name = "docs\\caf\xE9.txt";  // é in code page 1252
    entries[0].data = Bytes(9000, 1);
    // A DOS date holds the years since 1980, the month and the day: 45, 3 and 14 here. A DOS time
    // holds the seconds halved, so 28 below means 56, and an odd second could not be stored.
    entries[0].dosDate = uint16_t((45 << 9) | (3 << 5) | 14);  // 2025-03-14 12:34:56
    entries[0].dosTime = uint16_t((12 << 11) | (34 << 5) | 28);
    entries[1].name = "B.BIN";
    entries[1].data = Bytes(30000, 2);
    // With digested given, the entry still decodes to its own data and passes its checksum, and
    // the digest alone disagrees. That is how the tests below obtain QUILLON_DIGEST_MISMATCH.
    entries[1].extra = quillon::DigestExtraOf(digested != nullptr ? *digested : entries[1].data);
    return entries;
}

// The volumes of an archive of entries, each volume at most volumeSize bytes (0: one volume).
std::vector<std::vector<uint8_t>> Encode(const std::vector<encoder::Entry>& entries, uint64_t volumeSize) {
    encoder::Options options;
    // A window of 2^12 = 4096 bytes, which InformationOfAnOpenArchive expects to read back.
    options.windowBits = 12;
    options.maxVolumeSize = volumeSize;
    options.threads = 1;
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(encoder::EncodeArchive(entries, options, &volumes, &error)) << error;
    return volumes;
}

// Writes the volumes as name, name's .002, ...; returns the first volume's path as the system spells it.
std::string WriteSet(const TempDir& dir, const std::string& name, const std::vector<std::vector<uint8_t>>& volumes) {
    const std::string first = dir / name;
    WriteFileBytes(first, volumes[0]);
    // Volumes are numbered from 1 and the vector from 0: volumes[1] is written under the name of
    // volume 2.
    for (size_t v = 1; v < volumes.size(); ++v) WriteFileBytes(VolumeName(first, int(v + 1)), volumes[v]);
    return Native(first);
}

// The write callback most tests pass. Returning nonzero lets the decoding go on; a 0 would end the
// entry with a write error. It appends to the vector without clearing it, so a test that compares
// the contents must pass an empty one.
int Collect(void* context, const void* bytes, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    return 1;
}

// Opens path and reads every entry; the first status that is not QUILLON_OK, and where.
struct Outcome {
    int status = QUILLON_OK;
    // Tells a failure of quillon_open from one met while reading an entry, since the same status
    // can come from either.
    bool atOpen = false;
    quillon_failure failure{};
};

// The status is tested before the index, so nothing more is read after a failure, and an archive
// that did not open is not asked for its entries. The decoded bytes are dropped; what counts is
// the status and the failure record.
Outcome ReadAll(const std::string& path) {
    Outcome o;
    quillon_reader* r = quillon_reader_new();
    o.status = quillon_open(r, path.c_str());
    o.atOpen = o.status != QUILLON_OK;
    for (int32_t i = 0; o.status == QUILLON_OK && i < quillon_entry_count(r); ++i) {
        std::vector<uint8_t> bytes;
        o.status = quillon_read_entry(r, i, Collect, &bytes);
    }
    // Copied while the reader still lives. After a success it is read as well: its status must
    // then be QUILLON_OK, which the table of statuses checks.
    quillon_last_failure(r, &o.failure);
    quillon_reader_free(r);
    o.failure.volume_path = nullptr;  // it went with the reader
    return o;
}

TEST(CReader, ReadsEntriesIntoMemoryWithTheirNamesAndTimes) {
    TempDir dir;
    const auto entries = Entries();
    const std::string path = WriteSet(dir, "two.q", Encode(entries, 4000));
    quillon::Reader reader;
    ASSERT_EQ(reader.Open(path), QUILLON_OK);
    ASSERT_EQ(reader.EntryCount(), 2);
    quillon_entry_info info;
    ASSERT_EQ(reader.Entry(0, &info), QUILLON_OK);
    // The reader gives the name in two forms: converted to UTF-8 with forward slashes, where the
    // byte E9 becomes C3 A9, and below it the bytes as the archive stores them.
    EXPECT_STREQ(info.name, "docs/caf\xC3\xA9.txt");
    EXPECT_STREQ(info.stored_name, "docs\\caf\xE9.txt");
    EXPECT_EQ(info.size, 9000u);
    EXPECT_EQ(info.mtime, 1741955696);  // 2025-03-14 12:34:56 UTC
    ASSERT_EQ(reader.Entry(1, &info), QUILLON_OK);
    EXPECT_EQ(std::string(info.extra, info.extra_length), entries[1].extra);
    EXPECT_EQ(info.mtime, QUILLON_NO_TIME);  // date 0 is no date
    // With two entries the valid indices are 0 and 1, so 2 is the first one outside.
    EXPECT_EQ(reader.Entry(2, &info), QUILLON_BAD_INDEX);

    struct Sink final : quillon::EntrySink {
        std::vector<uint8_t> bytes;
        // Appends, because the bytes of an entry may arrive in several pieces.
        bool Write(const uint8_t* b, size_t n) override {
            bytes.insert(bytes.end(), b, b + n);
            return true;
        }
    } second;
    // Reading the second passes over the first, which cannot be read afterwards.
    EXPECT_EQ(reader.ReadEntry(1, second), QUILLON_OK);
    EXPECT_TRUE(second.bytes == entries[1].data);
    Sink first;
    EXPECT_EQ(reader.ReadEntry(0, first), QUILLON_BAD_INDEX);
    EXPECT_EQ(reader.LastFailure().status, QUILLON_BAD_INDEX);
}

// Every verdict from the archive that shows it, and the reader's own codes where they stand.
TEST(CReader, EachStatusFromTheArchiveThatShowsIt) {
    const auto entries = Entries();
    const auto set = Encode(entries, 3000);
    // The cases below remove or replace volume 3. With at least four volumes it lies in the middle
    // of the set, so that data is still needed from it and from what follows.
    ASSERT_GE(set.size(), 4u);
    // The same entries, but the second carries the digest of the first one's data. It serves
    // twice: as a foreign set to take a volume from, and as the archive whose digest fails.
    const auto otherSet = Encode(Entries(&entries[0].data), 3000);
    const auto single = Encode(entries, 0);
    std::vector<uint8_t> stream;
    std::string error;
    // The archive as one run of bytes, which the two cases below cut short.
    ASSERT_TRUE(encoder::EncodeArchiveStream(entries, encoder::Options(), &stream, &error)) << error;

    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> make;  // the path to open
        int status;
        bool atOpen;
        // A -1 here leaves that field of the failure record unchecked in the loop below.
        int32_t entry, volume;
    };
    // A reader that runs out of bytes looks for the next volume, and the failure names the one it
    // did not find. That is why the empty file and the single files cut short report volume 2,
    // although volume 1 is the damaged one, while a file refused for its contents reports volume
    // 1.
    const std::vector<Case> cases = {
        {"empty file", [](const TempDir& d) { WriteFileBytes(d / "e.q", {}); return Native(d / "e.q"); },
         QUILLON_NOT_AN_ARCHIVE, true, -1, 2},
        {"text file", [](const TempDir& d) {
             WriteFileBytes(d / "t.q", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
             return Native(d / "t.q");
         }, QUILLON_NOT_AN_ARCHIVE, true, -1, 1},
        {"directory", [](const TempDir& d) { return Native(d.path()); }, QUILLON_NOT_AN_ARCHIVE, true, -1, 1},
        {"missing file", [](const TempDir& d) { return Native(d / "none.q"); }, QUILLON_CANNOT_OPEN_VOLUME, true, -1, 1},
        {"third volume given", [&](const TempDir& d) {
             WriteSet(d, "set.q", set);
             // The whole set is present; what is wrong is that the path names volume 3, not the
             // first.
             return Native(VolumeName(d / "set.q", 3));
         }, QUILLON_LATER_VOLUME_FIRST, true, -1, 1},
        {"volume 3 missing", [&](const TempDir& d) {
             const std::string first = WriteSet(d, "set.q", set);
             // The opening needs only what the first volumes hold and succeeds. The loss shows
             // when decoding has used up volume 2, so atOpen is false and the volume named is 3.
             std::remove(Native(VolumeName(d / "set.q", 3)).c_str());
             return first;
         }, QUILLON_ENDS_EARLY, false, -1, 3},
        {"cut short inside the directory", [&](const TempDir& d) {
             // The first directory record alone takes 1 + 13 + 1 + 8 = 23 bytes, so 20 bytes
             // cannot hold the directory and the opening itself fails.
             WriteFileBytes(d / "cut.q", std::vector<uint8_t>(stream.begin(), stream.begin() + 20));
             return Native(d / "cut.q");
         }, QUILLON_ENDS_EARLY, true, -1, 2},
        {"cut short inside an entry", [&](const TempDir& d) {
             // Entry 0 has 9000 of the 39000 bytes of data, so half of the stream reaches past it
             // and ends inside entry 1.
             WriteFileBytes(d / "cut.q", std::vector<uint8_t>(stream.begin(), stream.begin() + long(stream.size() / 2)));
             return Native(d / "cut.q");
         }, QUILLON_ENDS_EARLY, false, 1, 2},
        {"volume 3 of another set", [&](const TempDir& d) {
             const std::string first = WriteSet(d, "set.q", set);
             // Index 1 is volume 2 of the other set. Its leading number, 2 with the low byte
             // first, does not match the 3 the reader expects at this place.
             WriteFileBytes(VolumeName(d / "set.q", 3), otherSet[1]);  // begins 02 00
             return first;
         }, QUILLON_WRONG_VOLUME, false, -1, 3},
        {"digest of other bytes", [&](const TempDir& d) { return WriteSet(d, "dig.q", otherSet); },
         QUILLON_DIGEST_MISMATCH, false, 1, -1},
        {"window of 2^31 bytes", [](const TempDir& d) {
             // The exponent 31 is refused as bad data by the opening, before an entry is read. The
             // 8 of the next case is refused in the same way, while the 12 used by Encode opens.
             WriteFileBytes(d / "w.q", BuildArchive({{"ONE", "", 0, 0, 0}}, 31, std::vector<uint8_t>(8, 0)));
             return Native(d / "w.q");
         }, QUILLON_BAD_DATA, true, -1, 1},
        {"window of 2^8 bytes", [](const TempDir& d) {
             WriteFileBytes(d / "w.q", BuildArchive({{"ONE", "", 0, 0, 0}}, 8, std::vector<uint8_t>(8, 0)));
             return Native(d / "w.q");
         }, QUILLON_BAD_DATA, true, -1, 1},
        {"version refused", [](const TempDir& d) {
             WriteFileBytes(d / "v.q", BuildArchive({{"ONE", "", 0, 0, 0}}, 16, std::vector<uint8_t>(8, 0), 1, 89));
             return Native(d / "v.q");
         }, QUILLON_BAD_VERSION, true, -1, 1},
        {"sound archive", [&](const TempDir& d) { return WriteSet(d, "ok.q", single); }, QUILLON_OK, false, -1, 0},
    };
    for (const Case& c : cases) {
        // A directory of its own for each case, since several of them write the same file names
        // and a leftover volume would be found as part of the next set.
        TempDir dir;
        const Outcome o = ReadAll(c.make(dir));
        EXPECT_EQ(o.status, c.status) << c.what << ": " << quillon_status_text(o.status);
        EXPECT_EQ(o.atOpen, c.atOpen) << c.what;
        // The record must agree with the returned status, also for the sound archive, where both
        // are QUILLON_OK.
        EXPECT_EQ(o.failure.status, c.status) << c.what;
        if (c.entry >= 0) {
            EXPECT_EQ(o.failure.entry, c.entry) << c.what;
        }
        if (c.volume >= 0) {
            EXPECT_EQ(o.failure.volume, c.volume) << c.what;
        }
        // Unknown numbers get this text, so a status of the table that has no words of its own
        // fails here.
        EXPECT_STRNE(quillon_status_text(c.status), "unknown status") << c.what;
    }
}

// A UTF-8 path with letters no ANSI code page of Western Windows holds, in a directory whose name
// has a dot: on Windows only the wide calls find it.
TEST(CReader, OpensAUtf8PathOutsideTheAnsiCodePage) {
    TempDir dir;
    const auto entries = Entries();
    const auto volumes = Encode(entries, 4000);
    ASSERT_GE(volumes.size(), 2u);
    // The dot in the folder's name catches a later volume's name being built by replacing what
    // follows the first dot of the path: the extension to replace is that of set.q, after the last
    // slash.
    const std::string folder = Native(dir.path()) + "/v.d-\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";  // Ωμέγα
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    for (size_t v = 0; v < volumes.size(); ++v) {
        char name[16];
        // The names are spelled out as set.q, set.002, set.003 and written through u8path, because
        // the file helpers take names in the ANSI code page on Windows and could not express this
        // folder.
        std::snprintf(name, sizeof name, v == 0 ? "set.q" : "set.%03d", int(v + 1));
        std::ofstream out(std::filesystem::u8path(folder + "/" + name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(volumes[v].data()), std::streamsize(volumes[v].size()));
    }
    quillon::Reader reader;
    ASSERT_EQ(reader.Open(folder + "/set.q"), QUILLON_OK) << quillon_status_text(reader.LastFailure().status);
    for (int32_t i = 0; i < reader.EntryCount(); ++i) {
        std::vector<uint8_t> bytes;
        // get() gives the C handle inside the C++ reader, so the C call and its callback work on
        // the archive opened above.
        EXPECT_EQ(quillon_read_entry(reader.get(), i, Collect, &bytes), QUILLON_OK);
        EXPECT_TRUE(bytes == entries[size_t(i)].data) << i;
    }
}

// The stored name caf\xE9.txt as the file helpers spell it (ListTree aside, which gives UTF-8): in the
// ANSI code page on Windows, in UTF-8 elsewhere.
#ifdef _WIN32
const char* const kCafe = "caf\xE9.txt";
#else
const char* const kCafe = "caf\xC3\xA9.txt";
#endif

std::string ReadText(const std::string& windowsPath) {
    // Turned into a string so that a failed comparison prints readable text and not a list of
    // numbers.
    const std::vector<uint8_t> bytes = ReadFileBytes(windowsPath);
    return std::string(bytes.begin(), bytes.end());
}

// What quillon_extract does with each kind of name and of thing in the way, by flags.
TEST(CReaderExtract, StatusesByWhatIsInTheWayAndTheFlags) {
    auto entries = Entries();
    encoder::Entry unsafe;
    // Followed as written, this name would put the file beside the destination d, in the case's
    // own temporary directory, where the check looks for it.
    unsafe.name = "..\\EVIL.TXT";
    unsafe.data = {'x'};
    struct Case {
        const char* what;
        std::vector<encoder::Entry> entries;
        unsigned flags;
        std::function<void(const TempDir&)> before;  // the destination is out / "d"
        int status;
        std::function<void(const TempDir&)> check;
    };
    const std::string old = "old contents";
    // The existence is tested first, and && then keeps a missing file from being read. The
    // comparison sits inside EXPECT_TRUE, so a failure prints the path and not thousands of bytes.
    const auto expectFile = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(FileExists(path) && ReadFileBytes(path) == bytes) << path;
    };
    const std::vector<Case> cases = {
        {"nothing there", entries, 0, [](const TempDir&) {}, QUILLON_OK,
         [&](const TempDir& t) {
             // The / binds tighter than the +, so the directory part is made into a string first
             // and the name is appended to it.
             expectFile(t / "d\\docs\\" + kCafe, entries[0].data);
             expectFile(t / "d\\B.BIN", entries[1].data);
             // The stored DOS time becomes the extracted file's time, taken as UTC: the same
             // number that Entry gives as mtime.
             EXPECT_EQ(ModificationTime(t / "d\\docs\\" + kCafe), 1741955696);
         }},
        {"paths junked", entries, QUILLON_JUNK_PATHS, [](const TempDir&) {}, QUILLON_OK,
         [&](const TempDir& t) { expectFile(t / "d\\" + kCafe, entries[0].data); }},
        {"a file in the way", entries, 0, [&](const TempDir& t) { WriteFileBytes(t / "d\\B.BIN", {'o', 'l', 'd'}); },
         QUILLON_FILE_IN_THE_WAY, [&](const TempDir& t) { EXPECT_EQ(ReadText(t / "d\\B.BIN"), "old"); }},
        {"kept", entries, QUILLON_KEEP_EXISTING, [&](const TempDir& t) { WriteFileBytes(t / "d\\B.BIN", {'o', 'l', 'd'}); },
         QUILLON_OK, [&](const TempDir& t) { EXPECT_EQ(ReadText(t / "d\\B.BIN"), "old"); }},
        {"replaced", entries, QUILLON_OVERWRITE, [&](const TempDir& t) { WriteFileBytes(t / "d\\B.BIN", {'o', 'l', 'd'}); },
         QUILLON_OK, [&](const TempDir& t) { expectFile(t / "d\\B.BIN", entries[1].data); }},
        {"a name that leaves the destination", {entries[0], unsafe, entries[1]}, 0, [](const TempDir&) {},
         QUILLON_UNSAFE_NAME, [](const TempDir& t) {
             EXPECT_FALSE(FileExists(t / "EVIL.TXT"));
             EXPECT_FALSE(FileExists(t / "d\\B.BIN"));  // extraction of all stops at the failure
         }},
        {"a failed digest does not replace", Entries(&entries[0].data), QUILLON_OVERWRITE,
         [&](const TempDir& t) { WriteFileBytes(t / "d\\B.BIN", {'o', 'l', 'd'}); }, QUILLON_DIGEST_MISMATCH,
         [](const TempDir& t) {
             // The new bytes fail their digest after they have been decoded, so the old file must
             // still be whole at that point. The listing also shows that no temporary file remains
             // beside it, while docs, extracted before the failure, stays.
             EXPECT_EQ(ReadText(t / "d\\B.BIN"), "old");
             EXPECT_EQ(ListTree(t / "d"), (std::vector<std::string>{"B.BIN", "docs", "docs/caf\xC3\xA9.txt"}));
         }},
    };
    for (const Case& c : cases) {
        TempDir top;
        // A volume size of 0 makes one volume, so index 0 is the whole archive.
        WriteFileBytes(top / "a.q", Encode(c.entries, 0)[0]);
        // Made before the case's own preparation runs, since that may write a file into it.
        std::filesystem::create_directories(std::filesystem::u8path(Native(top / "d")));
        c.before(top);
        quillon::Reader reader;
        ASSERT_EQ(reader.Open(Native(top / "a.q")), QUILLON_OK) << c.what;
        // The index -1 asks for all entries, in the order of the archive.
        EXPECT_EQ(reader.Extract(-1, Native(top / "d"), c.flags), c.status) << c.what;
        EXPECT_EQ(reader.LastFailure().status, c.status) << c.what;
        c.check(top);
    }
}

#ifndef _WIN32
// A link to a directory outside, where a directory of the stored path belongs: nothing is written
// through it; the entry fails and the next one is extracted on its own call.
TEST(CReaderExtract, ALinkedDirectoryIsNotWrittenThrough) {
    TempDir top, outside;
    const auto entries = Entries();
    WriteFileBytes(top / "a.q", Encode(entries, 0)[0]);
    std::filesystem::create_directories(Native(top / "d"));
    std::filesystem::create_directory_symlink(Native(outside.path()), Native(top / "d\\docs"));
    quillon::Reader reader;
    ASSERT_EQ(reader.Open(Native(top / "a.q")), QUILLON_OK);
    // Even with QUILLON_OVERWRITE: leave to replace files does not extend to a link found where a
    // directory belongs.
    EXPECT_EQ(reader.Extract(0, Native(top / "d"), QUILLON_OVERWRITE), QUILLON_FILE_IN_THE_WAY);
    EXPECT_EQ(reader.LastFailure().entry, 0);
    // Entry 0 failed over its destination and not over its data, so the stream can still be
    // brought to entry 1.
    EXPECT_EQ(reader.Extract(1, Native(top / "d")), QUILLON_OK);
    EXPECT_TRUE(ListTree(outside.path()).empty());
    EXPECT_TRUE(ReadFileBytes(top / "d\\B.BIN") == entries[1].data);
}

// A full disk (a 1 MiB tmpfs, mounted as root only) gives QUILLON_NO_SPACE and leaves no partial file.
TEST(CReaderExtract, AFullDiskSaysNoSpace) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir top, mount;
    auto entries = Entries();
    // 3 MiB for a disk of 1 MiB. Entry 0 with its 9000 bytes fits, so the failure must fall on
    // entry 1.
    entries[1].data = Bytes(3 << 20, 7);
    // The extra string holds the digest of the data just replaced and would no longer match.
    entries[1].extra.clear();
    WriteFileBytes(top / "a.q", Encode(entries, 0)[0]);
    const std::string point = Native(mount.path());
    // Mounting can be refused even to root, for example in a container; the test is then skipped
    // and not failed.
    if (std::system(("mount -t tmpfs -o size=1m tmpfs '" + point + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    quillon::Reader reader;
    ASSERT_EQ(reader.Open(Native(top / "a.q")), QUILLON_OK);
    EXPECT_EQ(reader.Extract(-1, point), QUILLON_NO_SPACE);
    EXPECT_EQ(reader.LastFailure().entry, 1);
    // Listed before the unmounting below, which takes the tmpfs and its files away. The completed
    // entry 0 is there and nothing of entry 1.
    const std::vector<std::string> left = ListTree(mount.path());
    EXPECT_EQ(left, (std::vector<std::string>{"docs", "docs/caf\xC3\xA9.txt"}));
    EXPECT_EQ(std::system(("umount '" + point + "'").c_str()), 0);
}
#endif

#ifndef _WIN32
// Opening a FIFO for reading would wait for a writer: it is refused at once.
TEST(CReader, AFifoIsNoArchiveAndDoesNotHang) {
    TempDir dir;
    const std::string fifo = Native(dir / "f.q");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadAll(fifo).status, QUILLON_NOT_AN_ARCHIVE);
}
#endif

// The caller's volumes, handed out in small reads; a source without volume 3 ends early, and the
// failure names no path.
struct MemorySet {
    std::vector<std::vector<uint8_t>> volumes;
    // The most bytes a single read returns, however many are asked for.
    size_t piece = 500;
    // The number of a volume to withhold. Volumes count from 1, so 0 withholds none.
    int missing = 0;
    int opens = 0, closes = 0;
    // A volume being read and the place reached in it. The set has a single one, which each
    // opening overwrites, so it serves a reader that has one volume open at a time.
    struct Open {
        MemorySet* set;
        const std::vector<uint8_t>* bytes;
        size_t at;
    } open{};
};

// Lambdas without captures convert to the plain function pointers the C structure needs, so the
// set has to arrive as the context. The structure keeps a bare pointer: the set must outlive its
// use by the reader.
quillon_volume_source SourceOf(MemorySet* set) {
    quillon_volume_source source;
    source.context = set;
    source.open = [](void* context, int number) -> void* {
        auto* s = static_cast<MemorySet*>(context);
        // Null says that there is no such volume. Numbers below 1 are turned away before the
        // subtraction below, where volume 0 would give an index far outside the vector.
        if (number < 1 || size_t(number) > s->volumes.size() || number == s->missing) return nullptr;
        ++s->opens;
        s->open = {s, &s->volumes[size_t(number) - 1], 0};
        return &s->open;
    };
    source.read = [](void*, void* volume, void* buffer, size_t size) -> ptrdiff_t {
        auto* v = static_cast<MemorySet::Open*>(volume);
        // The least of what is asked for, what is left and the piece size. For a volume of 2500
        // bytes and pieces of 500, five full reads bring at to 2500, and the next one returns 0
        // for the end.
        const size_t n = std::min({size, v->bytes->size() - v->at, v->set->piece});
        std::memcpy(buffer, v->bytes->data() + v->at, n);
        v->at += n;
        return ptrdiff_t(n);
    };
    // Just counts: the volume handed out is a member of the set, so there is nothing to free.
    source.close = [](void* context, void*) { ++static_cast<MemorySet*>(context)->closes; };
    return source;
}

TEST(CReader, VolumesFromTheCaller) {
    const auto entries = Entries();
    MemorySet set;
    set.volumes = Encode(entries, 2500);
    // Enough volumes that withholding volume 3 stops the reading in the middle of the set.
    ASSERT_GE(set.volumes.size(), 4u);
    // Reads of one byte: a volume's number comes in two ("up to size bytes" is legal).
    for (const auto& [missing, piece] : {std::pair<int, size_t>{0, 500}, {3, 500}, {0, 1}}) {
        set.missing = missing;
        set.piece = piece;
        // The set is shared by all rounds, so the counts start again for each.
        set.opens = set.closes = 0;
        quillon_reader* r = quillon_reader_new();
        const quillon_volume_source source = SourceOf(&set);
        ASSERT_EQ(quillon_open_volumes(r, &source), QUILLON_OK);
        int status = QUILLON_OK;
        for (int32_t i = 0; status == QUILLON_OK && i < quillon_entry_count(r); ++i) {
            std::vector<uint8_t> bytes;
            status = quillon_read_entry(r, i, Collect, &bytes);
            if (status == QUILLON_OK) {
                EXPECT_TRUE(bytes == entries[size_t(i)].data) << i;
            }
        }
        quillon_failure failure;
        quillon_last_failure(r, &failure);
        const std::string failedPath = failure.volume_path;  // valid only while the reader lives
        quillon_reader_free(r);
        if (missing == 0) {
            EXPECT_EQ(status, QUILLON_OK);
            // Each volume is opened exactly once, also when its bytes come one at a time.
            EXPECT_EQ(set.opens, int(set.volumes.size()));
        } else {
            EXPECT_EQ(status, QUILLON_ENDS_EARLY);
            EXPECT_EQ(failure.volume, 3);
            // A volume from the caller has a number but no file, so the path is empty and not
            // null; the string above could not be built from null.
            EXPECT_EQ(failedPath, "");
        }
        EXPECT_EQ(set.closes, set.opens);  // every volume opened is closed, by the end at the latest
    }
}

// A write callback that says stop ends the entry with a write error, and later reads say so too.
TEST(CReader, AWriteCallbackThatStopsFailsTheEntry) {
    TempDir dir;
    const std::string path = WriteSet(dir, "s.q", Encode(Entries(), 0));
    quillon_reader* r = quillon_reader_new();
    ASSERT_EQ(quillon_open(r, path.c_str()), QUILLON_OK);
    // The callback refuses the first piece by returning 0, which leaves the stream stopped inside
    // entry 0.
    EXPECT_EQ(quillon_read_entry(r, 0, [](void*, const void*, size_t) { return 0; }, nullptr), QUILLON_WRITE_ERROR);
    std::vector<uint8_t> bytes;
    // A willing callback does not help: entry 1 lies behind the part of entry 0 that was not
    // decoded.
    EXPECT_EQ(quillon_read_entry(r, 1, Collect, &bytes), QUILLON_WRITE_ERROR);
    quillon_reader_free(r);
}

TEST(CReader, VersionAndTexts) {
    char expected[32];
    // Built from the header's numbers, so a library and a header of different versions are told
    // apart.
    std::snprintf(expected, sizeof expected, "%d.%d.%d", QUILLON_VERSION_MAJOR, QUILLON_VERSION_MINOR,
                  QUILLON_VERSION_PATCH);
    EXPECT_STREQ(quillon_version_string(), expected);
    EXPECT_STREQ(quillon_status_text(QUILLON_OK), "no error");
    EXPECT_STREQ(quillon_status_text(QUILLON_CHECKSUM_ERROR), "checksum mismatch");
    EXPECT_STREQ(quillon_status_text(21), "unknown status");
    // A null reader has no failure record to write to, so the returned status is all the caller
    // gets.
    EXPECT_EQ(quillon_open(nullptr, "x"), QUILLON_INVALID_ARGUMENT);
    quillon_reader_free(nullptr);
}


// A set whose later volumes are not beside the first: every answer the volume callback can give,
// and the folders looked in before it is asked.
TEST(CReaderVolumes, EachAnswerToAMissingVolume) {
    // Volume 1 lies alone in its directory and the others in a folder called moved. The cases
    // differ in what the reader is told about that folder, and the questions are counted to show
    // when the callback is needed at all.
    const auto entries = Entries();
    const auto set = Encode(entries, 3000);
    ASSERT_GE(set.size(), 4u);
    const auto otherSet = Encode(Entries(&entries[0].data), 3000);
    // The callback's context: it notes what was asked and holds what the answers point to, so it
    // has to outlive the reader's use of them.
    struct Asked {
        std::vector<int32_t> numbers;
        std::vector<std::string> tried;
        std::string moved;      // the folder the later volumes are in
        std::string firstPath;  // the first volume
        MemorySet memory;
        int kind = QUILLON_VOLUME_GIVE_UP;
        // The answer passes a pointer to these characters, so the string is kept here and not in
        // the callback, where it would be gone on return.
        std::string answerPath;
    };
    struct Case {
        const char* what;
        bool folder;            // the folder of the later volumes given to quillon_set_volume_folders
        bool callback;
        int kind;               // the callback's answer
        std::function<void(Asked&)> prepare;  // at the first question
        int status;
        size_t questions;
    };
    // After an answer that is a path, one question is enough: volumes 3 and on are found beside
    // the file named. The same holds after trying again, once the files are back beside the first
    // volume.
    const std::vector<Case> cases = {
        {"no callback: missing, as in 1.0.0", false, false, 0, nullptr, QUILLON_ENDS_EARLY, 0},
        {"found in a folder", true, false, 0, nullptr, QUILLON_OK, 0},
        {"given up", false, true, QUILLON_VOLUME_GIVE_UP, nullptr, QUILLON_ENDS_EARLY, 1},
        {"another path", false, true, QUILLON_VOLUME_PATH,
         [](Asked& a) { a.answerPath = Native(a.moved + "\\" + "set.002"); }, QUILLON_OK, 1},
        {"tried again once the volumes are back", false, true, QUILLON_VOLUME_TRY_AGAIN,
         [&](Asked& a) {
             for (size_t v = 1; v < set.size(); ++v) WriteFileBytes(VolumeName(a.firstPath, int(v + 1)), set[v]);
         }, QUILLON_OK, 1},
        {"a volume of the caller's", false, true, QUILLON_VOLUME_SOURCE, [&](Asked& a) { a.memory.volumes = set; },
         QUILLON_OK, set.size() - 1},  // each later volume is asked for: the caller's name none after them
        {"a path to another set's volume", false, true, QUILLON_VOLUME_PATH,
         [&](Asked& a) {
             a.answerPath = Native(a.moved + "\\" + "other.002");
             // Index 2 is volume 3 of the other set, given where volume 2 was asked for. The
             // number at its start settles it: the reading fails as a wrong volume and the
             // callback is not asked a second time.
             WriteFileBytes(a.moved + "\\" + "other.002", otherSet[2]);  // begins 03 00
         }, QUILLON_WRONG_VOLUME, 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Asked asked;
        asked.kind = c.kind;
        asked.moved = dir / "moved";
        std::filesystem::create_directories(std::filesystem::u8path(Native(asked.moved)));
        asked.firstPath = dir / "set.q";
        WriteFileBytes(asked.firstPath, set[0]);
        for (size_t v = 1; v < set.size(); ++v) WriteFileBytes(VolumeName(asked.moved + "\\set.q", int(v + 1)), set[v]);
        quillon_reader* r = quillon_reader_new();
        const std::string folder = Native(asked.moved);
        // The first folder does not exist, so the search must pass over it and go on to the
        // second.
        const char* folders[] = {"/nowhere-at-all", folder.c_str()};
        if (c.folder) {
            ASSERT_EQ(quillon_set_volume_folders(r, folders, 2), QUILLON_OK);
        }
        // Static, because the callback below must be a plain function pointer and so cannot
        // capture a local variable.
        static std::function<void(Asked&)> prepare;
        prepare = c.prepare;
        if (c.callback) {
            quillon_set_volume_callback(
                r,
                [](void* context, int32_t number, const char* tried, quillon_volume_answer* answer) {
                    auto* a = static_cast<Asked*>(context);
                    // Tested before the number is noted, since an empty list is what marks the
                    // first question. Cases without a preparation leave the function empty, and
                    // calling it then would throw.
                    if (a->numbers.empty() && prepare) prepare(*a);
                    a->numbers.push_back(number);
                    a->tried.push_back(tried);
                    if (a->kind == QUILLON_VOLUME_PATH) answer->path = a->answerPath.c_str();
                    if (a->kind == QUILLON_VOLUME_SOURCE) answer->source = SourceOf(&a->memory);
                    return a->kind;
                },
                &asked);
        }
        // The same loop as ReadAll, on a reader that already has its folders and callback and that
        // stays open, because its information is examined below.
        const Outcome o = [&] {
            Outcome got;
            got.status = quillon_open(r, Native(asked.firstPath).c_str());
            for (int32_t i = 0; got.status == QUILLON_OK && i < quillon_entry_count(r); ++i) {
                std::vector<uint8_t> bytes;
                got.status = quillon_read_entry(r, i, Collect, &bytes);
                if (got.status == QUILLON_OK) {
                    EXPECT_TRUE(bytes == entries[size_t(i)].data) << c.what << ": entry " << i;
                }
            }
            quillon_last_failure(r, &got.failure);
            return got;
        }();
        EXPECT_EQ(o.status, c.status) << c.what << ": " << quillon_status_text(o.status);
        EXPECT_EQ(asked.numbers.size(), c.questions) << c.what;
        if (!asked.numbers.empty()) {
            // Whatever the answer, the first question is about volume 2, and the path tried is the
            // one beside the first volume.
            EXPECT_EQ(asked.numbers[0], 2) << c.what;
            EXPECT_EQ(asked.tried[0], Native(VolumeName(asked.firstPath, 2))) << c.what;
        }
        if (c.status == QUILLON_OK) {
            quillon_archive_info info;
            ASSERT_EQ(quillon_archive_information(r, &info), QUILLON_OK);
            EXPECT_EQ(info.volumes_opened, int32_t(set.size())) << c.what;
            // The index counts from 0, so 1 is volume 2. Its path shows which of the places it was
            // really taken from: empty for a caller's volume, and otherwise the folder or file
            // that supplied it.
            const std::string second = quillon_volume_path(r, 1);
            const std::string expected = c.kind == QUILLON_VOLUME_SOURCE      ? std::string()
                                         : c.kind == QUILLON_VOLUME_TRY_AGAIN ? Native(VolumeName(asked.firstPath, 2))
                                         : c.folder ? Native(asked.moved) + "/set.002"  // joined with "/" on every system
                                                    : Native(VolumeName(asked.moved + "\\set.q", 2));
            EXPECT_EQ(second, expected) << c.what;
            // The index one past the last volume opened gives null, which differs from the empty
            // path of a caller's volume.
            EXPECT_EQ(quillon_volume_path(r, info.volumes_opened), nullptr);
        }
        // Being static, it would otherwise keep the last case's lambda, with its references to
        // this test's local variables, after they are gone.
        prepare = nullptr;
        quillon_reader_free(r);
        if (c.kind == QUILLON_VOLUME_SOURCE) {
            // Compared after the reader is freed, as the last volume may stay open until then.
            EXPECT_EQ(asked.memory.closes, asked.memory.opens) << c.what;
        }
    }
}

// What the information call gives for an archive read half way.
TEST(CReader, InformationOfAnOpenArchive) {
    TempDir dir;
    const auto entries = Entries();
    const auto set = Encode(entries, 4000);
    const std::string path = WriteSet(dir, "i.q", set);
    quillon_reader* r = quillon_reader_new();
    quillon_archive_info info;
    // A new reader has no archive to describe, so the call is refused before anything is opened.
    EXPECT_EQ(quillon_archive_information(r, &info), QUILLON_BAD_INDEX);
    ASSERT_EQ(quillon_open(r, path.c_str()), QUILLON_OK);
    ASSERT_EQ(quillon_archive_information(r, &info), QUILLON_OK);
    EXPECT_EQ(std::vector<uint8_t>(info.header, info.header + 8), std::vector<uint8_t>(set[0].begin(), set[0].begin() + 8));
    EXPECT_EQ(info.window_byte, 12);
    // 2 to the power of the 12 above.
    EXPECT_EQ(info.window_size, 4096u);
    EXPECT_EQ(info.entry_count, 2);
    // Each record: two counted strings of one length byte, and 8 bytes of fields.
    EXPECT_EQ(info.directory_size, uint64_t(1 + entries[0].name.size() + 1 + 8 + 1 + entries[1].name.size() + 1 +
                                            entries[1].extra.size() + 8));
    // The decoded sizes of both entries, 9000 + 30000, and not the size of the volumes.
    EXPECT_EQ(info.total_size, 39000u);
    EXPECT_EQ(info.next_entry, 0);
    // The directory is small enough to lie in volume 1, so the opening has no need of another.
    EXPECT_EQ(info.volumes_opened, 1);
    EXPECT_STREQ(quillon_volume_path(r, 0), path.c_str());
    std::vector<uint8_t> bytes;
    ASSERT_EQ(quillon_read_entry(r, 0, Collect, &bytes), QUILLON_OK);
    ASSERT_EQ(quillon_archive_information(r, &info), QUILLON_OK);
    EXPECT_EQ(info.next_entry, 1);
    // Entry 0 does not fit in one volume of at most 4000 bytes, so reading it has moved on to
    // volume 2 at least. Volumes are opened one after another, hence the count equal to the
    // current number below.
    EXPECT_GE(info.current_volume, 2);
    EXPECT_EQ(info.volumes_opened, info.current_volume);
    // Where in its volume the decoder is: inside it, past its number, and at the end of the last
    // one (to within the few bytes it reads ahead) once everything is read.
    uint64_t offset = 0;
    ASSERT_EQ(quillon_volume_offset(r, &offset), QUILLON_OK);
    EXPECT_GE(offset, 2u);
    EXPECT_LE(offset, set[size_t(info.current_volume) - 1].size());
    ASSERT_EQ(quillon_read_entry(r, 1, Collect, &bytes), QUILLON_OK);
    ASSERT_EQ(quillon_archive_information(r, &info), QUILLON_OK);
    ASSERT_EQ(info.current_volume, int32_t(set.size()));
    ASSERT_EQ(quillon_volume_offset(r, &offset), QUILLON_OK);
    EXPECT_LE(offset, set.back().size());
    // The 8 is added on this side because subtracting it from an unsigned size would wrap round
    // for a last volume shorter than that.
    EXPECT_GE(offset + 8, set.back().size());
    quillon_reader_free(r);
    // A value the call would hardly produce by itself: finding it again shows that a refused call
    // leaves the output alone.
    uint64_t unchanged = 7;
    quillon_reader* closed = quillon_reader_new();
    EXPECT_EQ(quillon_volume_offset(closed, &unchanged), QUILLON_BAD_INDEX);
    EXPECT_EQ(unchanged, 7u);
    // This reader has nothing open either, so the test also fixes the order of the checks: a null
    // output is reported before the missing archive.
    EXPECT_EQ(quillon_volume_offset(closed, nullptr), QUILLON_INVALID_ARGUMENT);
    quillon_reader_free(closed);
}

// Progress counts the archive's bytes, the ones passed over included, at most every few KiB; an
// answer of 0 cancels, and the stream is then out of step for good.
TEST(CReader, ProgressAndCancel) {
    TempDir dir;
    const std::string path = WriteSet(dir, "p.q", Encode(Entries(), 0));
    struct Seen {
        std::vector<uint64_t> done;
        uint64_t total = 0;
        int32_t lastEntry = -1;
        // The largest value is beyond any count of bytes here, so a run cancels only after a lower
        // limit has been set.
        uint64_t cancelAt = UINT64_MAX;
    } seen;
    quillon_reader* r = quillon_reader_new();
    ASSERT_EQ(quillon_set_progress_callback(
                  r,
                  [](void* context, uint64_t done, uint64_t total, int32_t entry) {
                      auto* s = static_cast<Seen*>(context);
                      s->done.push_back(done);
                      s->total = total;
                      s->lastEntry = entry;
                      // Reports come at intervals, so the limit is met by the first count at or
                      // past it and need not be hit exactly.
                      return done >= s->cancelAt ? 0 : 1;
                  },
                  &seen),
              QUILLON_OK);
    ASSERT_EQ(quillon_open(r, path.c_str()), QUILLON_OK);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(quillon_read_entry(r, 1, Collect, &bytes), QUILLON_OK);  // entry 0 passed over
    EXPECT_EQ(seen.total, 39000u);
    EXPECT_EQ(seen.lastEntry, 1);
    // Six reports or more for 39000 bytes: the callback has to be heard during the reading and not
    // just at its two ends.
    ASSERT_GE(seen.done.size(), 6u);
    EXPECT_EQ(seen.done.front(), 0u);
    EXPECT_EQ(seen.done.back(), 39000u);
    EXPECT_TRUE(std::is_sorted(seen.done.begin(), seen.done.end()));

    // Assigned in place, so the address registered as the context stays valid. The callback itself
    // is not set again: it outlasts the new opening.
    seen = Seen();
    // Falls inside the 9000 bytes of entry 0, so the cancellation strikes in the middle of an
    // entry.
    seen.cancelAt = 4000;
    ASSERT_EQ(quillon_open(r, path.c_str()), QUILLON_OK);
    EXPECT_EQ(quillon_read_entry(r, 0, Collect, &bytes), QUILLON_CANCELLED);
    EXPECT_EQ(quillon_read_entry(r, 1, Collect, &bytes), QUILLON_CANCELLED);
    // A null callback takes the old one away. Opening again then puts the stream back at its
    // start, and the cancellation no longer counts.
    ASSERT_EQ(quillon_set_progress_callback(r, nullptr, nullptr), QUILLON_OK);
    ASSERT_EQ(quillon_open(r, path.c_str()), QUILLON_OK);
    EXPECT_EQ(quillon_read_entry(r, 1, Collect, &bytes), QUILLON_OK);
    quillon_reader_free(r);
}

#ifndef _WIN32
// A first volume whose path is longer than the 255 bytes of 1.0.0, and later volumes beside it.
TEST(CReader, OpensAPathOfAnyLength) {
    TempDir dir;
    std::string folder = Native(dir.path());
    while (folder.size() < 600) folder += "/" + std::string(60, 'd');
    // Each turn of the loop adds 61 bytes, a slash and 60 letters, until there are at least 600.
    // The path as a whole is long, while each added name stays below the 255 bytes that file
    // systems commonly allow for one.
    std::filesystem::create_directories(folder);
    const auto entries = Entries();
    const auto set = Encode(entries, 4000);
    const std::string first = folder + "/long.q";
    for (size_t v = 0; v < set.size(); ++v) {
        std::ofstream out(v == 0 ? first : VolumeName(first, int(v + 1)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(set[v].data()), std::streamsize(set[v].size()));
    }
    const Outcome o = ReadAll(first);
    EXPECT_EQ(o.status, QUILLON_OK) << quillon_status_text(o.status);
}
#endif

// A call on a reader from inside one of its own callbacks is refused, and the outer call goes on.
TEST(CReader, CallsFromInsideACallbackAreRefused) {
    TempDir dir;
    const std::string path = WriteSet(dir, "r.q", Encode(Entries(), 3000));
    // What the callbacks need to call back into the reader, and the statuses those calls return.
    struct Inside {
        quillon_reader* reader;
        std::string path;
        std::vector<int> statuses;
    } inside{quillon_reader_new(), path, {}};
    const auto tryEverything = [](Inside* in) {
        in->statuses.push_back(quillon_open(in->reader, in->path.c_str()));
        // A null write callback is legal and drops the bytes, as the reads further down show, so
        // the refusal here is owed to the nesting and not to the arguments.
        in->statuses.push_back(quillon_read_entry(in->reader, 1, nullptr, nullptr));
        in->statuses.push_back(quillon_extract(in->reader, -1, ".", 0));
        in->statuses.push_back(quillon_set_progress_callback(in->reader, nullptr, nullptr));
        // This call and the next return nothing. That they did no harm shows outside: the outer
        // read still ends with QUILLON_OK and the reader is used again.
        quillon_close(in->reader);
        quillon_reader_free(in->reader);
        quillon_entry_info info;
        // The exception: looking up an entry is allowed in here and must succeed. Its success is
        // recorded as QUILLON_INVALID_ARGUMENT so that the loops below can expect one value
        // throughout; a failure becomes -1 and is caught there.
        in->statuses.push_back(quillon_entry(in->reader, 0, &info) == QUILLON_OK ? QUILLON_INVALID_ARGUMENT : -1);
    };
    // Static, so that callbacks without captures can reach it.
    static void (*tryAll)(Inside*) = nullptr;
    tryAll = tryEverything;
    ASSERT_EQ(quillon_open(inside.reader, path.c_str()), QUILLON_OK);
    EXPECT_EQ(quillon_read_entry(
                  inside.reader, 0,
                  [](void* context, const void*, size_t) {
                      tryAll(static_cast<Inside*>(context));
                      return 1;
                  },
                  &inside),
              QUILLON_OK);
    // Without this the loop below would pass over an empty list, and a callback that was never
    // called would go unnoticed.
    ASSERT_FALSE(inside.statuses.empty());
    for (const int status : inside.statuses) EXPECT_EQ(status, QUILLON_INVALID_ARGUMENT);
    // From a volume source's read.
    MemorySet set;
    set.volumes = Encode(Entries(), 3000);
    struct SourceInside {
        MemorySet* set;
        Inside* inside;
    } sourceInside{&set, &inside};
    quillon_volume_source source = SourceOf(&set);
    // Holds the functions of SourceOf, which the wrappers below call. It is static for the same
    // reason as tryAll.
    static quillon_volume_source plain;
    plain = source;
    source.context = &sourceInside;
    // The context is now the wrapper's, so the set is taken out of it before the original
    // function, which expects the set itself, is called.
    source.open = [](void* context, int number) { return plain.open(static_cast<SourceInside*>(context)->set, number); };
    source.read = [](void* context, void* volume, void* buffer, size_t size) {
        tryAll(static_cast<SourceInside*>(context)->inside);
        // Null will do as the context: the read of SourceOf ignores it and finds everything
        // through the volume.
        return plain.read(nullptr, volume, buffer, size);
    };
    source.close = [](void* context, void* volume) { plain.close(static_cast<SourceInside*>(context)->set, volume); };
    inside.statuses.clear();
    // The same reader opens a second archive without being closed first, and its volume source
    // calls back into it during the opening too.
    ASSERT_EQ(quillon_open_volumes(inside.reader, &source), QUILLON_OK);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(quillon_read_entry(inside.reader, i, nullptr, nullptr), QUILLON_OK) << i;
    ASSERT_FALSE(inside.statuses.empty());
    for (const int status : inside.statuses) EXPECT_EQ(status, QUILLON_INVALID_ARGUMENT);
    // Outside any callback the same call is accepted and really frees the reader.
    quillon_reader_free(inside.reader);
}


// Entries of size 0 are their checksum bits alone: entry 0's are wrong, the stream still in step.
TEST(CReader, PassingOverGoesOnPastAChecksumThatFailed) {
    TempDir dir;
    const std::vector<RawEntry> raw = {{"A", "", 0, 0, 0}, {"B", "", 0, 0, 0}, {"C", "", 0, 0, 0}};
    // The entries have no data, so these bytes hold nothing but the three checksums, packed as
    // bits. The 0x80 disturbs the first and leaves the other two right.
    WriteFileBytes(dir / "c.q", BuildArchive(raw, 12, {0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    quillon_reader* r = quillon_reader_new();
    ASSERT_EQ(quillon_open(r, Native(dir / "c.q").c_str()), QUILLON_OK);
    // Asking for entry 2 passes over 0 and 1. The wrong checksum of entry 0 is not reported, since
    // that entry was not the one asked for.
    EXPECT_EQ(quillon_read_entry(r, 2, nullptr, nullptr), QUILLON_OK);
    ASSERT_EQ(quillon_open(r, Native(dir / "c.q").c_str()), QUILLON_OK);
    // Asked for directly, the same entry does report it, and entry 1 can still be read afterwards:
    // a wrong checksum does not put the stream out of step.
    EXPECT_EQ(quillon_read_entry(r, 0, nullptr, nullptr), QUILLON_CHECKSUM_ERROR);
    EXPECT_EQ(quillon_read_entry(r, 1, nullptr, nullptr), QUILLON_OK);
    quillon_reader_free(r);
}

// An archive cut short inside entry 0, with two empty entries after it: every later read says it
// ends early, as the first did, whatever the decoder makes of the zeros after the end.
TEST(CReader, EndingEarlyRepeatsForEveryLaterEntry) {
    TempDir dir;
    std::vector<encoder::Entry> entries(3);
    entries[0].name = "BIG";
    entries[0].data = Bytes(20000, 3);
    entries[1].name = "E1";
    entries[2].name = "E2";
    const auto whole = Encode(entries, 0)[0];
    // Entries 1 and 2 have no data, so the first half of the file ends well inside entry 0.
    WriteFileBytes(dir / "cut.q", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    quillon_reader* r = quillon_reader_new();
    ASSERT_EQ(quillon_open(r, Native(dir / "cut.q").c_str()), QUILLON_OK);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(quillon_read_entry(r, i, nullptr, nullptr), QUILLON_ENDS_EARLY) << i;
        quillon_failure failure;
        // Fetched after each read, to show that the record repeats the status along with the call.
        quillon_last_failure(r, &failure);
        EXPECT_EQ(failure.status, QUILLON_ENDS_EARLY) << i;
    }
    quillon_reader_free(r);
}


// quillon_extract(-1) with QUILLON_GO_ON: what each entry's outcome is, what the call returns, and
// what the failure record names, by flags and hooks.
TEST(CReaderExtract, GoingOnPastEntriesThatFail) {
    // One entry for each outcome, in this order: extracted, a file in the way, an unsafe name, a
    // digest that fails, extracted again. The last one shows whether the call really went on.
    std::vector<encoder::Entry> entries(5);
    entries[0].name = "A.TXT";
    entries[0].data = Bytes(3000, 1);
    entries[1].name = "MY DIR\\B.TXT";
    entries[1].data = Bytes(3000, 2);
    entries[2].name = "..\\EVIL.TXT";
    entries[2].data = {'x'};
    entries[3].name = "C.TXT";
    entries[3].data = Bytes(3000, 3);
    entries[3].extra = quillon::DigestExtraOf(entries[0].data);  // another entry's digest
    entries[4].name = "D.TXT";
    entries[4].data = Bytes(3000, 4);
    const auto archive = Encode(entries, 0)[0];
    struct Seen {
        std::vector<int> done;
        // What the in_the_way hook returns: 0 leaves the refusal standing, and an extraction flag
        // decides for this one file.
        unsigned answer = 0;
        std::vector<std::string> asked;
    };
    struct Case {
        const char* what;
        unsigned flags;
        bool hooks;
        unsigned answer;  // the in_the_way hook's
        bool cut;         // the archive cut short inside D.TXT
        int status;
        std::vector<int> done;
        std::vector<std::string> written;  // below the destination, besides MY DIR/B.TXT (there before)
        std::string bText;
    };
    const int ok = QUILLON_OK, way = QUILLON_FILE_IN_THE_WAY, unsafe = QUILLON_UNSAFE_NAME, digest = QUILLON_DIGEST_MISMATCH;
    // When going on, the call still returns the first failure's status: way in the second case,
    // although unsafe and digest follow it. Junking the paths puts B.TXT and EVIL.TXT directly
    // into the destination, where nothing is in the way and nothing leaves it, so the digest
    // becomes the first failure. In the last case D.TXT ends early and no part of it is left on
    // the disk.
    const std::vector<Case> cases = {
        {"stops at the first", 0, true, 0, false, way, {ok, way}, {"A.TXT"}, "old"},
        {"goes on", QUILLON_GO_ON, true, 0, false, way, {ok, way, unsafe, digest, ok}, {"A.TXT", "D.TXT"}, "old"},
        {"goes on, junking paths", QUILLON_GO_ON | QUILLON_JUNK_PATHS, false, 0, false, digest, {}, {"A.TXT", "B.TXT", "D.TXT", "EVIL.TXT"}, "old"},
        {"the hook replaces", QUILLON_GO_ON, true, QUILLON_OVERWRITE, false, unsafe, {ok, ok, unsafe, digest, ok},
         {"A.TXT", "D.TXT"}, "new"},
        {"the hook keeps", QUILLON_GO_ON, true, QUILLON_KEEP_EXISTING, false, unsafe, {ok, ok, unsafe, digest, ok},
         {"A.TXT", "D.TXT"}, "old"},
        {"the stream cannot go on", QUILLON_GO_ON, true, QUILLON_OVERWRITE, true, unsafe,
         {ok, ok, unsafe, digest, QUILLON_ENDS_EARLY}, {"A.TXT"}, "new"},
    };
    for (const Case& c : cases) {
        TempDir top;
        // The 500 bytes come off the end, where the data of D.TXT lies, so the entries before it
        // remain whole.
        const auto bytes = c.cut ? std::vector<uint8_t>(archive.begin(), archive.end() - 500) : archive;
        WriteFileBytes(top / "a.q", bytes);
        std::filesystem::create_directories(std::filesystem::u8path(Native(top / "d\\MY DIR")));
        WriteFileBytes(top / "d\\MY DIR\\B.TXT", {'o', 'l', 'd'});
        Seen seen;
        seen.answer = c.answer;
        quillon_extract_hooks hooks{};
        hooks.context = &seen;
        hooks.in_the_way = [](void* context, int32_t, const char* path) {
            static_cast<Seen*>(context)->asked.push_back(path);
            return static_cast<Seen*>(context)->answer;
        };
        hooks.done = [](void* context, int32_t, int status) { static_cast<Seen*>(context)->done.push_back(status); };
        quillon::Reader reader;
        ASSERT_EQ(reader.Open(Native(top / "a.q")), QUILLON_OK) << c.what;
        // Without hooks the list of outcomes stays empty, which is what the junking case expects.
        if (c.hooks) {
            ASSERT_EQ(quillon_set_extract_hooks(reader.get(), &hooks), QUILLON_OK);
        }
        EXPECT_EQ(reader.Extract(-1, Native(top / "d"), c.flags), c.status) << c.what;
        EXPECT_EQ(seen.done, c.done) << c.what;
        quillon_failure failure;
        quillon_last_failure(reader.get(), &failure);
        quillon_failure_detail detail;
        quillon_failure_details(reader.get(), &detail);
        EXPECT_EQ(failure.status, c.status) << c.what;
        // The record keeps the first failure and not the latest: entry 1 for the file in the way,
        // 2 for the unsafe name, 3 for the digest.
        const int32_t firstFailed = c.status == way ? 1 : c.status == unsafe ? 2 : 3;
        EXPECT_EQ(failure.entry, firstFailed) << c.what;
        if (c.status == way) {
            // Below the destination the path is joined with forward slashes on every system, so it
            // is not run through Native as a whole.
            EXPECT_EQ(std::string(detail.file), Native(top / "d") + "/MY DIR/B.TXT") << c.what;
            EXPECT_STREQ(detail.reason, "a file is in the way") << c.what;
            if (c.hooks) {
                // The hook was asked once, about the same path as the record names.
                EXPECT_EQ(seen.asked, std::vector<std::string>{detail.file}) << c.what;
            }
        }
        if (c.status == unsafe) {
            EXPECT_STREQ(detail.file, "../EVIL.TXT") << c.what;
        }
        std::vector<std::string> expected = c.written;
        expected.push_back("MY DIR");
        expected.push_back("MY DIR/B.TXT");
        // The listing comes in sorted order, and the paths expected are put together from two
        // sources.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListTree(top / "d"), expected) << c.what;
        // Anything but the old text counts as new; the entry's own contents are 3000 generated
        // bytes.
        EXPECT_EQ(ReadText(top / "d\\MY DIR\\B.TXT") == "old" ? "old" : "new", c.bText) << c.what;
        EXPECT_FALSE(FileExists(top / "EVIL.TXT")) << c.what;
    }
}

// A volume that cannot be opened is named, with the system's reason: the first one given, and a
// later one missing from its set.
TEST(CReader, AFailureNamesTheVolumeAndTheSystemsReason) {
    TempDir dir;
    const std::string first = WriteSet(dir, "set.q", Encode(Entries(), 3000));
    std::remove(Native(VolumeName(dir / "set.q", 3)).c_str());
    // The first path fails in quillon_open, the second only when the reading reaches the volume
    // removed above. Both have to end in the same kind of detail.
    for (const std::string& path : {Native(dir / "none.q"), first}) {
        quillon_reader* r = quillon_reader_new();
        int status = quillon_open(r, path.c_str());
        for (int32_t i = 0; status == QUILLON_OK && i < quillon_entry_count(r); ++i) status = quillon_read_entry(r, i, nullptr, nullptr);
        quillon_failure_detail detail;
        quillon_failure_details(r, &detail);
        // For the set, the file named is the missing volume 3, not the path the caller gave.
        const std::string missing = path == first ? Native(VolumeName(dir / "set.q", 3)) : path;
        EXPECT_EQ(std::string(detail.file), missing);
        EXPECT_STREQ(detail.reason, "No such file or directory") << path;
        // Only tested for being set, as the number differs between systems while the words above
        // do not.
        EXPECT_NE(detail.system_error, 0) << path;
        quillon_reader_free(r);
    }
}
}  // namespace
