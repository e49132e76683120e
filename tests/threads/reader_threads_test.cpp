// Eight readers on eight threads at once, each on its own context, each decoding a different
// multi-volume archive (four from files, four from memory): every byte must come out right. Built a
// second time with ThreadSanitizer in the sanitize flavour, where any state the readers share shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_session.h"
#include "encoder/archive_encoder.h"
#include "quillon.h"
#include "tests/support/memory_sink.h"
#include "tests/support/test_paths.h"
#include "tests/support/volume_cutter.h"

using namespace testing_support;

namespace {

// Builds one archive per thread on the main thread, writes its volumes to a shared temporary
// directory, then lets the threads decode all at once. The same run serves two decoders, one on
// ArchiveSession and one on the C interface, and each returns a count of mismatches. The lower
// half of the threads read the files, the upper half read the same volumes from memory. The
// archives are only read once the threads start, and each thread writes its own result slot, which
// the main thread checks after joining.
constexpr int kThreads = 8;

// Text-like bytes with repeats near and far, different for every seed.
std::vector<uint8_t> SampleBytes(uint32_t seed, size_t size) {
    // A linear congruential generator drives the choice between a new letter and a copy of earlier
    // bytes, so equal seeds give equal bytes on every platform.
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    uint32_t x = seed * 2654435761u + 1;
    while (bytes.size() < size) {
        x = x * 1664525u + 1013904223u;
        // The top four bits are below 5 in 5 of 16 values. Waiting for more than 600 bytes keeps
        // the largest distance, 600, inside the buffer.
        if ((x >> 28) < 5 && bytes.size() > 600) {
            const size_t back = 1 + (x >> 8) % 600, length = 3 + (x >> 4) % 40;
            // Copying byte by byte lets a copy overlap itself: with back 1 and length 5 the last
            // byte is repeated five times. The second condition cuts the copy off at the requested
            // size.
            for (size_t i = 0; i < length && bytes.size() < size; ++i) bytes.push_back(bytes[bytes.size() - back]);
        } else {
            bytes.push_back(uint8_t('a' + (x >> 24) % 26));
        }
    }
    return bytes;
}

struct TestArchive {
    std::vector<encoder::Entry> entries;
    std::vector<std::vector<uint8_t>> volumes;
};

TestArchive MakeArchive(uint32_t seed) {
    TestArchive a;
    for (uint32_t e = 0; e < 3; ++e) {
        encoder::Entry entry;
        entry.name = "T" + std::to_string(seed) + "\\E" + std::to_string(e) + ".TXT";
        // With e below 3, seed * 7 + e never repeats between archives. Archive 0 gets entries of
        // 20000, 29000 and 38000 bytes, archive 7 of 27000, 36000 and 45000.
        entry.data = SampleBytes(seed * 7 + e, 20000 + 9000 * e + 1000 * seed);
        a.entries.push_back(entry);
    }
    encoder::Options options;
    options.windowBits = 15;  // smaller than the entries: flushes in the middle of them
    // From 1500 bytes for archive 0 to 1850 for archive 7, so the volume boundaries differ between
    // threads.
    options.maxVolumeSize = 1500 + 50 * seed;
    options.threads = 1;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(encoder::EncodeArchive(a.entries, options, &a.volumes, &error)) << error;
    EXPECT_GE(a.volumes.size(), 5u);
    return a;
}

// Serves volumes from vectors it doesn't own, so the archive must outlive it. One volume is
// current at a time, and Open must succeed before Read.
class MemoryVolumes final : public VolumeFiles {
public:
    explicit MemoryVolumes(const std::vector<std::vector<uint8_t>>& volumes) : volumes_(volumes) {}
    bool Open(const char*, int32_t number) override {
        // Volume numbers start at 1; a number past the last volume is refused like a missing file.
        if (number < 1 || size_t(number) > volumes_.size()) return false;
        current_ = &volumes_[size_t(number) - 1];
        at_ = 0;
        return true;
    }
    int32_t Read(uint8_t* buffer, int32_t size) override {
        // Reads of odd sizes, so that fields end up split across them.
        const size_t n = std::min({size_t(size), current_->size() - at_, size_t(777)});
        // A volume of 1500 bytes read with a large buffer comes as 777, then 723, then 0 at its
        // end.
        if (n > 0) std::memcpy(buffer, current_->data() + at_, n);
        at_ += n;
        return int32_t(n);
    }
    void Close() override { current_ = nullptr; }

private:
    const std::vector<std::vector<uint8_t>>& volumes_;
    const std::vector<uint8_t>* current_ = nullptr;
    size_t at_ = 0;
};

using Collect = testing_support::MemorySink;

// Decodes every entry of the archive twice over, each time in a new opening; counts what differs.
int DecodeAndCompare(const TestArchive& a, const std::string& firstVolume, bool fromMemory) {
    int wrong = 0;
    for (int round = 0; round < 2; ++round) {
        MemoryVolumes memory(a.volumes);  // outlives the session that reads from it
        quillon::ArchiveSession session;
        // The added 1000 sets a failed opening apart from mismatches in the failure message; the
        // rest is skipped, as there is nothing to compare.
        if (session.Open(firstVolume.c_str(), fromMemory ? &memory : nullptr) != ARC_OK) return wrong + 1000;
        if (session.EntryCount() != int32_t(a.entries.size())) ++wrong;
        for (int32_t i = 0; i < session.EntryCount(); ++i) {
            Collect sink;
            if (session.Decode(i, &sink) != ARC_OK) ++wrong;
            // Checked even when Decode failed, so one bad entry can count more than once; only
            // zero means success.
            if (sink.data != a.entries[size_t(i)].data) ++wrong;
            if (session.Entry(i).name != a.entries[size_t(i)].name) ++wrong;
        }
        // Decoding the entries in order has to go through the whole set, so the session's count
        // must match the number of volumes.
        if (session.VolumesOpened() != int32_t(a.volumes.size())) ++wrong;
    }
    return wrong;
}

// The same through the C interface: quillon_open on a path, quillon_open_volumes on memory.
struct MemorySource {
    // Borrowed from the archive, which outlives the reader.
    const std::vector<std::vector<uint8_t>>* volumes;
    struct Volume {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } open;
};

int CollectBytes(void* context, const void* bytes, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    // Appends, so the result is the same whether an entry arrives in one call or in many.
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    return 1;
}

int DecodeThroughC(const TestArchive& a, const std::string& firstVolume, bool fromMemory) {
    int wrong = 0;
    quillon_reader* reader = quillon_reader_new();
    // Holds the state of the callbacks, which are lambdas without captures so that they convert to
    // plain function pointers. It must stay in place until the reader is freed.
    MemorySource memory{&a.volumes, {nullptr, 0}};
    quillon_volume_source source;
    source.context = &memory;
    source.open = [](void* context, int number) -> void* {
        auto* m = static_cast<MemorySource*>(context);
        if (number < 1 || size_t(number) > m->volumes->size()) return nullptr;
        // The handle points into the MemorySource itself, so opening another volume overwrites the
        // previous one and nothing is allocated.
        m->open = {&(*m->volumes)[size_t(number) - 1], 0};
        return &m->open;
    };
    source.read = [](void*, void* volume, void* buffer, size_t size) -> ptrdiff_t {
        auto* v = static_cast<MemorySource::Volume*>(volume);
        // Short reads here too, at another odd size than in MemoryVolumes; 0 marks the end of the
        // volume.
        const size_t n = std::min({size, v->bytes->size() - v->at, size_t(999)});
        std::memcpy(buffer, v->bytes->data() + v->at, n);
        v->at += n;
        return ptrdiff_t(n);
    };
    source.close = [](void*, void*) {};
    const int opened = fromMemory ? quillon_open_volumes(reader, &source) : quillon_open(reader, firstVolume.c_str());
    // A failed opening counts once, and the loop below then runs over whatever count the reader
    // reports.
    if (opened != QUILLON_OK || quillon_entry_count(reader) != int32_t(a.entries.size())) ++wrong;
    for (int32_t i = 0; i < quillon_entry_count(reader); ++i) {
        std::vector<uint8_t> bytes;
        if (quillon_read_entry(reader, i, CollectBytes, &bytes) != QUILLON_OK) ++wrong;
        if (bytes != a.entries[size_t(i)].data) ++wrong;
    }
    quillon_reader_free(reader);
    return wrong;
}

using Decoding = int (*)(const TestArchive&, const std::string&, bool);

void RunEightAtOnce(Decoding decode, bool nativePaths) {
    // Declared before the threads and so destroyed after they are joined; the files stay while
    // they are being read.
    TempDir dir;
    std::vector<TestArchive> archives;
    std::vector<std::string> firstVolumes;
    for (uint32_t t = 0; t < kThreads; ++t) {
        archives.push_back(MakeArchive(t));
        const std::string first = dir / ("a" + std::to_string(t) + ".q");
        WriteFileBytes(first, archives.back().volumes[0]);
        // Index 0 is the first volume, already written under its own name, so index 1 becomes
        // volume 2.
        for (size_t v = 1; v < archives.back().volumes.size(); ++v)
            WriteFileBytes(VolumeName(first, int(v + 1)), archives.back().volumes[v]);
        // ArchiveSession is given the Windows form, quillon_open the path as the file system takes
        // it.
        firstVolumes.push_back(nativePaths ? Native(first) : first);
    }
    // Starts at -1 so that a slot no thread has filled fails the check for 0.
    std::vector<int> wrong(kThreads, -1);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // outlives the threads.
        threads.emplace_back([&, t] {
            // All start together, so that the decodings overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            // Separate int elements may be written at once without a lock. Threads 0 to 3 read
            // from files, 4 to 7 from memory.
            wrong[size_t(t)] = decode(archives[size_t(t)], firstVolumes[size_t(t)], t >= kThreads / 2);
        });
    }
    // Joining makes the threads' results visible here, so it has to come before the checks.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
}

TEST(ReaderThreads, EightContextsDecodeEightArchivesAtOnce) { RunEightAtOnce(DecodeAndCompare, false); }

TEST(ReaderThreads, EightCReadersDecodeEightArchivesAtOnce) { RunEightAtOnce(DecodeThroughC, true); }

}  // namespace
