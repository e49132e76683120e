// fault_injection_test.cpp — every heap block, directory allocation, volume read, output write and
// output file creation of extracting the sample archive made to fail in turn. Each gives the status
// and the notifications of its kind and leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/reader_context.h"
#include "decoder/reference_decoder.h"
#include "platform/platform.h"
#include "tests/hardening/failing_new.h"
#include "tests/hardening/hardening_support.h"
#include "tests/support/recorder.h"

namespace {

using hardening::Sample;
using testing_support::Hex;

std::vector<std::string> g_boxes;

// Remembers, at every flush of a written entry, how many writes had been made before it.
class FlushWatcher : public testing_support::RecordingReader {
public:
    void OnArchiveStatus(int32_t kind, const char* name) override {
        RecordingReader::OnArchiveStatus(kind, name);
        if (kind == NOTIFY_EXTRACTING) writesBeforeFlush.push_back(fault::Seen().writes);
    }
    std::vector<int> writesBeforeFlush;
};

struct Result {
    ArchiveStatus open = ARC_OK;
    ArchiveStatus openStatus = ARC_OK;  // m_status after Open
    ArchiveStatus extract = ARC_OK;
    int32_t nextEntry = 0;
    int32_t bufferSize = 0;
    int extracted = 0;  // entries that came out
    std::vector<std::string> errors;  // the error notifications, in order
    std::vector<std::string> boxes;
    std::string problem;  // what was left wrongly, or empty
};

struct Fault {
    fault::Plan plan;
    int failDirectoryAllocationAt = 0;
};

// Opens the sample with the fault armed and extracts every entry: with Extract(-1), or with one
// Extract per entry (then every entry gets its own status).
// What Extract(-1) must return under the fault plan: the run made again with the straightforward
// decoding loop, entry by entry as Extract takes them, the first failure being the answer.
ArchiveStatus ReferenceExtractAll(const fault::Plan& plan) {
    class Discard final : public quillon::EntrySink {
    public:
        bool Write(const uint8_t*, size_t) override { return true; }
    } discard;
    hardening::Sandbox sandbox(Sample().volumes);
    testing_support::RecordingReader reader;
    fault::Arm(plan);
    ArchiveStatus r = reader.Open(sandbox.ArchivePath().c_str());
    if (r == ARC_OK) r = reader.m_status;
    for (int32_t i = 0; r == ARC_OK && i < reader.m_entryCount; ++i) {
        const ArchiveEntry& entry = reader.m_entries[i];
        r = WindowDecoder::DecodeEntryReference(ProcessReaderContext().decoder, &discard, entry.size, NOTIFY_EXTRACTING,
                                                entry.name);
    }
    reader.Close();
    fault::Disarm();
    return r;
}

Result ExtractWith(const Fault& f, bool eachOnItsOwn = false) {
    const auto& entries = Sample().entries;
    hardening::Sandbox sandbox(Sample().volumes);
    hardening::Landing landing(1);
    g_boxes.clear();
    fault::SetMessageBoxSink([](const char* text, const char* caption, unsigned) {
        g_boxes.push_back(std::string(caption) + ": " + text);
        return int(IDOK);
    });
    testing_support::RecordingReader reader;
    Result run;
    fault::Arm(f.plan);
    failing_new::Arm(f.failDirectoryAllocationAt);
    run.open = reader.Open(sandbox.ArchivePath().c_str());
    run.openStatus = reader.m_status;
    run.bufferSize = ProcessReaderContext().stream.BufferSize();
    if (run.open == ARC_OK) {
        const std::string dest = sandbox.Destination();
        auto extractOne = [&](int32_t i) {
            const int uncreatable = reader.Count("E 10 ");
            const ArchiveStatus status = reader.Extract(i, dest.c_str(), 1);
            if (status == ARC_OK) {
                landing.Extracted(entries[size_t(i)].name.c_str(), entries[size_t(i)].data);
                ++run.extracted;
            } else if (reader.m_status == ARC_OK)
                landing.Failed(entries[size_t(i)].name.c_str(), reader.Count("E 10 ") == uncreatable);
            return status;
        };
        if (eachOnItsOwn) {
            for (int32_t i = 0; i < int32_t(entries.size()); ++i) {
                const ArchiveStatus status = extractOne(i);
                if (run.extract == ARC_OK) run.extract = status;
            }
        } else {
            run.extract = reader.Extract(-1, dest.c_str(), 1);
            if (reader.m_status == ARC_OK) {
                const int32_t good = run.extract == ARC_OK ? reader.m_nextEntry : reader.m_nextEntry - 1;
                for (int32_t i = 0; i < good; ++i) landing.Extracted(entries[size_t(i)].name.c_str(), entries[size_t(i)].data);
                if (run.extract != ARC_OK)
                    landing.Failed(entries[size_t(good)].name.c_str(), reader.Count("E 10 ") == 0);
            }
        }
    }
    run.nextEntry = reader.m_nextEntry;
    reader.Close();
    failing_new::Disarm();
    fault::Disarm();
    fault::SetMessageBoxSink(nullptr);
    for (const std::string& event : reader.events)
        if (event[0] == 'E') run.errors.push_back(event);
    run.boxes = g_boxes;
    run.problem = landing.Mismatch(sandbox);
    return run;
}

// How many of each operation a clean extraction makes, and where the last flush of every entry
// begins (in writes made before it).
struct Census {
    fault::Counts counts;
    int directoryAllocations = 0;
    std::vector<int> writesAfterEntry;
    std::vector<int> writesBeforeLastFlush;
};

Census TakeCensus() {
    hardening::Sandbox sandbox(Sample().volumes);
    Census census;
    FlushWatcher reader;
    fault::Arm(fault::Plan{});
    failing_new::Arm(0);
    EXPECT_EQ(reader.Open(sandbox.ArchivePath().c_str()), ARC_OK);
    for (int32_t i = 0; i < int32_t(Sample().entries.size()); ++i) {
        EXPECT_EQ(reader.Extract(i, sandbox.Destination().c_str(), 1), ARC_OK);
        census.writesAfterEntry.push_back(fault::Seen().writes);
        const bool flushed = !reader.writesBeforeFlush.empty();
        census.writesBeforeLastFlush.push_back(flushed ? reader.writesBeforeFlush.back() : census.writesAfterEntry.back());
        reader.writesBeforeFlush.clear();
    }
    reader.Close();
    census.counts = fault::Seen();
    census.directoryAllocations = failing_new::Seen();
    failing_new::Disarm();
    fault::Disarm();
    return census;
}

const std::string kNoMemory = "E 1 -";

TEST(FaultInjection, EveryHeapBlockFailingInTurn) {
    // The input buffer (halving in steps of 2048 bytes, eight tries) comes first, then the window.
    ASSERT_EQ(TakeCensus().counts.allocations, 2);
    struct Case {
        int failAt, count;
        ArchiveStatus open, openStatus, extract;
        int32_t bufferSize;
        std::vector<std::string> errors;
    } cases[] = {
        {1, 1, ARC_OK, ARC_OK, ARC_OK, 14336, {}},
        {1, 7, ARC_OK, ARC_OK, ARC_OK, 2048, {}},
        {1, 8, ARC_NO_MEMORY, ARC_NO_MEMORY, ARC_OK, 0, {kNoMemory}},
        // The window alone is not notified: Open succeeds and keeps the status for what follows.
        {2, 1, ARC_OK, ARC_NO_MEMORY, ARC_NO_MEMORY, 16384, {}},
        {2, 100, ARC_OK, ARC_NO_MEMORY, ARC_NO_MEMORY, 16384, {}},
    };
    for (const Case& c : cases) {
        Fault f;
        f.plan.failAllocationAt = c.failAt;
        f.plan.failAllocationCount = c.count;
        const Result run = ExtractWith(f);
        SCOPED_TRACE("allocation " + std::to_string(c.failAt) + " and " + std::to_string(c.count - 1) + " more");
        EXPECT_EQ(run.open, c.open);
        EXPECT_EQ(run.openStatus, c.openStatus);
        EXPECT_EQ(run.extract, c.extract);
        if (c.bufferSize != 0) {
            EXPECT_EQ(run.bufferSize, c.bufferSize);
        }
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.problem, "");
    }
}

TEST(FaultInjection, EveryDirectoryAllocationFailingInTurn) {
    const int allocations = TakeCensus().directoryAllocations;
    // The record array, then a name and an extra text per entry.
    ASSERT_EQ(allocations, 1 + 2 * int(Sample().entries.size()));
    for (int n = 1; n <= allocations; ++n) {
        Fault f;
        f.failDirectoryAllocationAt = n;
        const Result run = ExtractWith(f);
        EXPECT_EQ(run.open, ARC_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(run.errors, std::vector<std::string>{kNoMemory}) << "allocation " << n;
        EXPECT_EQ(run.problem, "") << "allocation " << n;
    }
}

TEST(FaultInjection, EveryReadFailingInTurn) {
    const int reads = TakeCensus().counts.reads;
    ASSERT_GE(reads, int(Sample().volumes.size()));
    RecordProperty("reads", reads);
    for (int n = 1; n <= reads; ++n) {
        Fault f;
        f.plan.failReadAt = n;
        const Result run = ExtractWith(f);
        SCOPED_TRACE("read " + std::to_string(n));
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.front(), "E 7 -");  // the stream tells of it where it happens
        if (n == 1) {
            EXPECT_EQ(run.open, ARC_READ_ERROR);  // while priming
        } else {
            // Seen at the next flush point as the stream's status; before one, the zeros that a
            // failed stream delivers break the entry's size or checksum. After the last bit needed
            // has been taken the failure changes nothing. Which of these it is, the reference loop
            // says.
            EXPECT_EQ(run.extract, ReferenceExtractAll(f.plan));
        }
        EXPECT_EQ(run.problem, "");
    }
}

TEST(FaultInjection, EveryWriteComingUpShortInTurn) {
    const Census census = TakeCensus();
    RecordProperty("writes", census.counts.writes);
    const auto& entries = Sample().entries;
    int entry = 0;
    for (int n = 1; n <= census.counts.writes; ++n) {
        while (n > census.writesAfterEntry[size_t(entry)]) ++entry;
        // A write of the entry's last flush fails the entry with 13; one of an earlier flush with 8,
        // while the notification says 13 in both cases.
        const bool lastFlush = n > census.writesBeforeLastFlush[size_t(entry)];
        const ArchiveStatus expected = lastFlush ? ARC_WRITE_ERROR : ARC_FLUSH_ERROR;
        const std::string writeError = "E 13 " + Hex(entries[size_t(entry)].name);
        const std::string again = "E " + std::to_string(expected) + " -";
        for (long bytes : {0L, -1L}) {
            Fault f;
            f.plan.shortWriteAt = n;
            f.plan.shortWriteBytes = bytes;
            const Result run = ExtractWith(f);
            SCOPED_TRACE("write " + std::to_string(n) + " of entry " + std::to_string(entry) + " takes " +
                         std::to_string(bytes));
            EXPECT_EQ(run.extract, expected);
            // Notified where it happens, then again by Extract for the entry and by Extract(-1).
            EXPECT_EQ(run.errors, (std::vector<std::string>{writeError, again, again}));
            EXPECT_EQ(run.nextEntry, entry + 1);
            EXPECT_EQ(run.problem, "");
        }
    }
}

TEST(FaultInjection, EveryOutputFileFailingToBeCreated) {
    const int creates = TakeCensus().counts.creates;
    ASSERT_EQ(creates, int(Sample().entries.size()));
    const std::string uncreatable = "E 10 -";
    for (int n = 1; n <= creates; ++n) {
        SCOPED_TRACE("creation " + std::to_string(n));
        Fault f;
        f.plan.failCreateAt = n;
        // Extract(-1) stops at the entry that has no file.
        const Result all = ExtractWith(f);
        EXPECT_EQ(all.extract, ARC_CANNOT_CREATE_FILE);
        EXPECT_EQ(all.errors, (std::vector<std::string>{uncreatable, uncreatable, uncreatable}));
        ASSERT_EQ(all.boxes.size(), 1u);
        EXPECT_EQ(all.boxes[0].compare(0, 17, "OpenFile failed: "), 0) << all.boxes[0];
        EXPECT_EQ(all.nextEntry, n);
        EXPECT_EQ(all.problem, "");
        // The entry was decoded all the same: the ones after it come out whole.
        const Result each = ExtractWith(f, true);
        EXPECT_EQ(each.extract, ARC_CANNOT_CREATE_FILE);
        EXPECT_EQ(each.errors, (std::vector<std::string>{uncreatable, uncreatable}));
        EXPECT_EQ(each.extracted, creates - 1);
        EXPECT_EQ(each.problem, "");
    }
}

}  // namespace
