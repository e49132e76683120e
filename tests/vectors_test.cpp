// The reference vectors: archives written by an independent implementation, with every status and
// notification a correct reader gives, checked exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/reader_context.h"
#include "platform/fault_seam.h"
#include "platform/platform.h"
#include "quillon.h"
#include "tests/support/recorder.h"
#include "tests/support/test_paths.h"

using namespace testing_support;

namespace {

// The stored times of the vectors, worked out by hand: 1995-06-01 08:15:30 and 1996-10-02 12:01:02 UTC.
int64_t UnixTimeOf(uint16_t dosDate, uint16_t dosTime) {
    // A DOS date packs years since 1980, month and day; a DOS time packs hours, minutes and half
    // seconds. So 7873 is 15 << 9 | 6 << 5 | 1, and 16879 is 8 << 11 | 15 << 5 | 15, the last 15
    // meaning 30 seconds.
    if (dosDate == 7873 && dosTime == 16879) return 801994530;
    if (dosDate == 8514 && dosTime == 24609) return 844257662;
    // A stamp outside the table fails the test instead of being computed, so a new vector with
    // another time needs its literal added here.
    ADD_FAILURE() << "no literal time for DOS date " << dosDate << " time " << dosTime;
    return -1;
}

// What one "entry" line of cases.txt expects; content names a file beside the vectors and is read
// only when status is ARC_OK.
struct VectorEntry {
    std::string name, extra;
    int32_t size = 0;
    uint16_t dosDate = 0, dosTime = 0;
    ArchiveStatus status = 0;
    std::string content;
    int flushes = 0;  // NOTIFY_EXTRACTING notifications while it is written
    int writes = 0;   // writes to its file: a flush that wraps the window writes twice
};

// openStatus is what Open returns and status is what m_status holds after it; extractAllStatus
// belongs to Extract(-1), and countdownEnd is the progress countdown left after the entry-by-entry
// run.
struct VectorCase {
    std::string name, firstVolume;
    ArchiveStatus openStatus = 0, status = 0, extractAllStatus = 0;
    int countdownEnd = 0;
    std::vector<VectorEntry> entries;
};

// Two hex digits make one byte, so "6162" gives "ab". "-" stands for an empty string, because an
// empty field would vanish between the spaces and shift the fields after it.
std::string Unhex(const std::string& hex) {
    if (hex == "-") return "";
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Reads one keyword per line. A "case" line must come before the others, since they fill
// cases.back(); a line with an unknown keyword is skipped.
std::vector<VectorCase> LoadCases() {
    std::vector<VectorCase> cases;
    for (const std::string& line : ReadLines(SourceFile("tests/data/vectors/cases.txt"))) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "case") {
            cases.emplace_back();
            in >> cases.back().name;
        } else if (key == "first") {
            in >> cases.back().firstVolume;
        } else if (key == "open") {
            in >> cases.back().openStatus;
        } else if (key == "status") {
            in >> cases.back().status;
        } else if (key == "extract_all") {
            in >> cases.back().extractAllStatus;
        } else if (key == "countdown_end") {
            in >> cases.back().countdownEnd;
        } else if (key == "entry") {
            VectorEntry e;
            // Read to step over the field and not used further: an entry's index is its position
            // among the case's entry lines.
            int index;
            std::string name, extra;
            in >> index >> name >> extra >> e.size >> e.dosDate >> e.dosTime >> e.status >> e.content >> e.flushes >> e.writes;
            // Names and extras are hex in the file because >> stops at white space, which would
            // cut a name holding a space.
            e.name = Unhex(name);
            e.extra = Unhex(extra);
            cases.back().entries.push_back(e);
        }
    }
    return cases;
}

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

class Vectors : public ::testing::TestWithParam<VectorCase> {};

std::string FirstVolume(const VectorCase& c) { return SourceFile("tests/data/vectors/" + c.firstVolume); }

// Extract(i) for i = 0, 1, ... in a fresh process: statuses, contents, times and the complete
// notification sequence.
TEST_P(Vectors, ExtractEachEntryInTurn) {
    const VectorCase& c = GetParam();
    TempDir out;
    // The countdown lives in process-wide state and carries over from one reader to the next.
    // Setting it here gives the run the same start whichever tests came before, which the flush
    // counts, the event list and countdownEnd rely on.
    ProcessReaderContext().decoder.progressCountdown = 2048;
    RecordingReader reader;
    ASSERT_EQ(reader.Open(FirstVolume(c).c_str()), c.openStatus);
    EXPECT_EQ(reader.m_status, c.status);
    if (c.openStatus == ARC_OK) {
        // An assertion, not an expectation: the loop indexes both lists by i.
        ASSERT_EQ(reader.m_entryCount, static_cast<int32_t>(c.entries.size()));
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const VectorEntry& expected = c.entries[i];
            ArchiveEntry entry;
            ASSERT_EQ(reader.GetEntry(static_cast<int32_t>(i), &entry), ARC_OK);
            EXPECT_EQ(std::string(entry.name), expected.name);
            // Built from the length, so zero bytes inside the extra data are compared too.
            EXPECT_EQ(std::string(entry.extra, static_cast<size_t>(entry.extraLength)), expected.extra);
            EXPECT_EQ(entry.size, expected.size);
            // Both counters run on across entries, so each entry is judged by the difference
            // before and after its own Extract.
            const int writesBefore = fault::Seen().writes;
            // The space after the number keeps it from matching a longer number that starts with
            // the same digits.
            const int flushesBefore = reader.Count("S " + std::to_string(NOTIFY_EXTRACTING) + " ");
            EXPECT_EQ(reader.Extract(static_cast<int32_t>(i), out.path().c_str(), 0), expected.status) << "entry " << i;
            EXPECT_EQ(reader.Count("S " + std::to_string(NOTIFY_EXTRACTING) + " ") - flushesBefore, expected.flushes)
                << "entry " << i;
            EXPECT_EQ(fault::Seen().writes - writesBefore, expected.writes) << "entry " << i;
            const std::string written = out / expected.name;
            if (expected.status == ARC_OK) {
                EXPECT_EQ(ReadFileBytes(written), ReadFileBytes(SourceFile("tests/data/vectors/" + expected.content)));
                EXPECT_EQ(ModificationTime(written), UnixTimeOf(expected.dosDate, expected.dosTime));
            } else {
                EXPECT_FALSE(FileExists(written)) << "a failed entry must not stay behind";
            }
        }
    }
    // Closed before the events are compared, so anything Close reports is part of the expected
    // sequence.
    reader.Close();
    EXPECT_EQ(reader.events, ReadLines(SourceFile("tests/data/vectors/" + c.name + ".events")));
    EXPECT_EQ(ProcessReaderContext().decoder.progressCountdown, c.countdownEnd);
}

TEST_P(Vectors, ExtractAllAtOnce) {
    const VectorCase& c = GetParam();
    if (c.openStatus != ARC_OK) GTEST_SKIP() << "does not open";
    TempDir out;
    RecordingReader reader;
    ASSERT_EQ(reader.Open(FirstVolume(c).c_str()), ARC_OK);
    // Index -1 asks for the whole archive in one call, which gives a single status.
    EXPECT_EQ(reader.Extract(-1, out.path().c_str(), 0), c.extractAllStatus);
    reader.Close();
    // Entries before the first failure stay; the failed one is deleted; later ones are not attempted.
    bool failed = false;
    for (const VectorEntry& e : c.entries) {
        // Once set, failed stays set: for statuses good, bad, good the files expected are present,
        // absent, absent, though the third entry would extract by itself.
        failed = failed || e.status != ARC_OK;
        EXPECT_EQ(FileExists(out / e.name), !failed) << e.name;
    }
}

// Callback for quillon_read_entry: context is the caller's byte vector and pieces are appended in
// the order they come. The successful reads below rely on its returning 1.
int Collect(void* context, const void* bytes, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    return 1;
}

// The same archives through the C interface: the directory as stored, every entry that decodes gives
// the same bytes, and every entry that fails fails there too (with the interface's verdict). An
// archive the interface refuses to open is one whose opening, window or every entry fails here.
TEST_P(Vectors, ReadThroughTheCInterface) {
    const VectorCase& c = GetParam();
    quillon_reader* reader = quillon_reader_new();
    const int opened = quillon_open(reader, Native(FirstVolume(c)).c_str());
    if (opened != QUILLON_OK) {
        // all_of is true for an empty list, so a refused case without entries passes as well.
        const bool allFail = std::all_of(c.entries.begin(), c.entries.end(), [](const VectorEntry& e) { return e.status != ARC_OK; });
        EXPECT_TRUE(c.openStatus != ARC_OK || c.status != ARC_OK || allFail) << quillon_status_text(opened);
    } else {
        EXPECT_EQ(c.openStatus, ARC_OK);
        EXPECT_EQ(c.status, ARC_OK);
        ASSERT_EQ(quillon_entry_count(reader), static_cast<int32_t>(c.entries.size()));
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const VectorEntry& expected = c.entries[i];
            quillon_entry_info entry;
            ASSERT_EQ(quillon_entry(reader, int32_t(i), &entry), QUILLON_OK);
            EXPECT_EQ(std::string(entry.stored_name), expected.name);
            EXPECT_EQ(std::string(entry.extra, entry.extra_length), expected.extra);
            // Widened through uint32_t so that a negative stored size is not sign-extended: -1
            // becomes 4294967295, not the largest 64-bit value.
            EXPECT_EQ(entry.size, uint64_t(uint32_t(expected.size)));
            std::vector<uint8_t> bytes;
            const int read = quillon_read_entry(reader, int32_t(i), Collect, &bytes);
            if (expected.status == ARC_OK) {
                EXPECT_EQ(read, QUILLON_OK) << "entry " << i << ": " << quillon_status_text(read);
                EXPECT_EQ(bytes, ReadFileBytes(SourceFile("tests/data/vectors/" + expected.content))) << "entry " << i;
            } else {
                // Failures need not carry matching codes in the two interfaces; a checksum error
                // is the one verdict that must agree exactly.
                EXPECT_NE(read, QUILLON_OK) << "entry " << i;
                if (expected.status == ARC_CHECKSUM_ERROR) {
                    EXPECT_EQ(read, QUILLON_CHECKSUM_ERROR) << "entry " << i;
                }
            }
        }
    }
    quillon_reader_free(reader);
}

INSTANTIATE_TEST_SUITE_P(All, Vectors, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<VectorCase>& info) {
                             // GoogleTest allows letters, digits and underscores in these names
                             // and rejects duplicates, so two cases must not differ merely by "-"
                             // against "_".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
