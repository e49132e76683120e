// Salvage: when the input fails or is damaged, the bytes decoded from real input before it reach the
// sink. The oracle is the entry's original data and the output position at which decoding of the
// complete set first takes the byte where the fault lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/reader_context.h"
#include "decoder/reference_decoder.h"
#include "decoder/window_decoder.h"
#include "encoder/archive_encoder.h"
#include "tests/support/memory_sink.h"
#include "tests/support/test_paths.h"
#include "tests/support/volume_cutter.h"

using namespace testing_support;

namespace {

constexpr size_t kEntryBytes = 600000;
constexpr int32_t kMaxMatchBytes = 259;

// Text of words from a small vocabulary: compresses about 3:1 at any window, so that a fault in the
// middle of the stream lies far into the entry.
std::vector<uint8_t> Words(size_t size) {
    static const char* const words[] = {"volume ", "disc ",   "setup ", "window ", "archive ", "entry ",
                                        "byte ",   "salvage ", "model ", "range ",  "match ",   "\n"};
    std::vector<uint8_t> out;
    uint32_t state = 12345;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* word = words[(state >> 16) % 12];
        out.insert(out.end(), word, word + std::char_traits<char>::length(word));
        if ((state >> 8) % 7 == 0) out.push_back(static_cast<uint8_t>('A' + (state >> 24) % 26));
    }
    out.resize(size);
    return out;
}

using Collect = testing_support::MemorySink;

// Records how many bytes of the entry were decoded when volume 2 was opened.
class BoundaryReader final : public CArchiveReader {
public:
    explicit BoundaryReader(int32_t size) : size_(size) {}
    void OnArchiveStatus(int32_t kind, const char*) override {
        if (kind == NOTIFY_VOLUME_OPEN && ++opened_ == 2) at = size_ - ProcessReaderContext().decoder.window.remaining;
    }
    int32_t at = -1;

private:
    int32_t size_;
    int opened_ = 0;
};

// The output position at which decoding first takes stream byte cut: the set cut there, decoded by
// the reference loop, which keeps the entry's count up to date symbol by symbol.
int32_t PositionOfStreamByte(const std::vector<uint8_t>& stream, size_t cut) {
    TempDir dir;
    const std::string first = WriteVolumes(dir.path(), "o.q", stream, {cut});
    BoundaryReader reader{int32_t(kEntryBytes)};
    EXPECT_EQ(reader.Open(first.c_str()), ARC_OK);
    EXPECT_EQ(WindowDecoder::DecodeEntryReference(ProcessReaderContext().decoder, nullptr, int32_t(kEntryBytes),
                                                  NOTIFY_EXTRACTING, reader.m_entries[0].name),
              ARC_OK);
    reader.Close();
    return reader.at;
}

enum class Fault { Missing, Truncated, Damaged };

struct SalvageCase {
    const char* name;
    Fault fault;
};

class SalvageTest : public ::testing::TestWithParam<int> {};

TEST_P(SalvageTest, KeepsAllButTheLastFewKiBDecodedFromRealInput) {
    const int windowBits = GetParam();
    const std::vector<uint8_t> original = Words(kEntryBytes);
    encoder::Entry entry;
    entry.name = "BIG.TXT";
    entry.data = original;
    encoder::Options options;
    options.windowBits = windowBits;
    options.parser = encoder::Parser::Greedy;
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(encoder::EncodeArchiveStream({entry}, options, &stream, &error)) << error;
    const size_t volume1 = stream.size() / 3, volume2 = stream.size() / 3;

    for (const SalvageCase& c : {SalvageCase{"missing volume 2", Fault::Missing},
                                 SalvageCase{"last volume cut at its half", Fault::Truncated},
                                 SalvageCase{"volume 2 damaged at its half", Fault::Damaged}}) {
        SCOPED_TRACE(std::string(c.name) + ", window 2^" + std::to_string(windowBits));
        // Missing and damaged: three volumes; cut short: two, the second ending at its half.
        const std::vector<size_t> cuts = c.fault == Fault::Truncated ? std::vector<size_t>{volume1}
                                                                     : std::vector<size_t>{volume1, volume1 + volume2};
        const size_t secondBytes = (c.fault == Fault::Truncated ? stream.size() : volume1 + volume2) - volume1;
        const size_t faultAt = c.fault == Fault::Missing ? volume1 : volume1 + secondBytes / 2;
        const int32_t reachable = PositionOfStreamByte(stream, faultAt);
        ASSERT_GT(reachable, 100000);

        TempDir dir;
        const std::string first = WriteVolumes(dir.path(), "s.q", stream, cuts);
        const std::string second = VolumeName(first, 2);
        std::vector<uint8_t> bytes = ReadFileBytes(second);
        if (c.fault == Fault::Missing) std::remove(Native(second).c_str());
        if (c.fault == Fault::Truncated) bytes.resize(2 + secondBytes / 2);
        if (c.fault == Fault::Damaged)
            for (size_t i = 2 + secondBytes / 2; i < 2 + secondBytes / 2 + 64; ++i) bytes[i] = uint8_t(bytes[i] * 7 + 1);
        if (c.fault != Fault::Missing) WriteFileBytes(second, bytes);

        for (const bool salvage : {false, true}) {
            CArchiveReader reader;
            ASSERT_EQ(reader.Open(first.c_str()), ARC_OK);
            ProcessReaderContext().decoder.salvage = salvage;
            Collect kept;
            const ArchiveStatus status = reader.ExtractTo(0, kept);
            ProcessReaderContext().decoder.salvage = false;
            reader.Close();
            EXPECT_NE(status, ARC_OK);
            if (!salvage) continue;
            // Every byte kept from real input is the entry's own; after damage, only those before it
            // (the position is known to within a match: the oracle counts a match before its offset).
            const size_t sure = c.fault == Fault::Damaged
                                    ? std::min(kept.data.size(), size_t(reachable - kMaxMatchBytes))
                                    : kept.data.size();
            ASSERT_LE(sure, original.size());
            const size_t firstWrong =
                size_t(std::mismatch(kept.data.begin(), kept.data.begin() + long(sure), original.begin()).first -
                       kept.data.begin());
            EXPECT_EQ(firstWrong, sure) << "kept " << kept.data.size() << " of " << reachable << " reachable";
            EXPECT_GE(int64_t(kept.data.size()), int64_t(reachable) - WindowDecoder::kSalvageFlushBytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, SalvageTest, ::testing::Range(9, 22),
                         [](const ::testing::TestParamInfo<int>& info) { return "w" + std::to_string(info.param); });

}  // namespace
