// The fast decoding loop against the reference loop, run in turn on the same archives: every output
// byte, every status, the complete notification sequence and the state left behind must agree, on
// sound archives of many shapes and on damaged ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "archive/output_file.h"
#include "archive/reader_context.h"
#include "decoder/bit_register.h"
#include "decoder/range_decoder.h"
#include "decoder/reference_decoder.h"
#include "decoder/window_decoder.h"
#include "encoder/archive_encoder.h"
#include "platform/platform.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recorder.h"
#include "tests/support/test_paths.h"
#include "tests/support/volume_cutter.h"

using namespace testing_support;

namespace {

// What one run leaves: everything a caller or a later entry could see.
struct Outcome {
    ArchiveStatus open = 0;
    std::vector<ArchiveStatus> statuses;
    std::vector<std::string> files;  // contents, or "-" when no file was left
    std::vector<std::string> events;
    uint16_t countdown = 0, low = 0, high = 0;
    uint32_t reg = 0;
};

void ExpectSame(const Outcome& fast, const Outcome& reference, const std::string& what) {
    EXPECT_EQ(fast.open, reference.open) << what;
    EXPECT_EQ(fast.statuses, reference.statuses) << what;
    EXPECT_EQ(fast.events, reference.events) << what;
    EXPECT_EQ(fast.countdown, reference.countdown) << what;
    EXPECT_EQ(fast.low, reference.low) << what;
    EXPECT_EQ(fast.high, reference.high) << what;
    EXPECT_EQ(fast.reg, reference.reg) << what;
    ASSERT_EQ(fast.files.size(), reference.files.size()) << what;
    for (size_t i = 0; i < fast.files.size(); ++i) EXPECT_TRUE(fast.files[i] == reference.files[i]) << what << " file " << i;
}

enum class Loops { Fast, Reference, Alternating };

struct RunPlan {
    uint16_t countdown = 2048;  // progress countdown at the start
    bool onlyLast = false;      // Extract(last): the entries before it are decoded without output
    int cancelAtProgress = 0;
    fault::Plan faults;
    bool armFaults = false;
};

RunPlan StartingAt(uint16_t countdown) {
    RunPlan plan;
    plan.countdown = countdown;
    return plan;
}

using Decode = ArchiveStatus (*)(DecoderContext&, quillon::EntrySink*, int32_t, int32_t, const char*);

// Through the platform's file calls as the reader's own sink, so that a fault plan's short writes
// reach it.
class FileWriter final : public quillon::EntrySink {
public:
    explicit FileWriter(int32_t file) : file_(file) {}
    bool Write(const uint8_t* bytes, size_t count) override {
        const long length = static_cast<long>(count);
        return platform::hwrite(file_, reinterpret_cast<const char*>(bytes), length) == length;
    }

private:
    int32_t file_;
};

// Opens with the reader (hooks, directory, Init) and then decodes every entry as the reader's
// Extract does, with the loop the plan gives it: entries before the first wanted one without
// output, the others each into a file.
Outcome Run(Loops loops, const std::string& firstVolume, const RunPlan& plan, Decode fastLoop = WindowDecoder::DecodeEntry) {
    Outcome o;
    TempDir out;
    DecoderContext& engine = ProcessReaderContext().decoder;
    engine.progressCountdown = plan.countdown;
    RecordingReader reader;
    reader.cancelAtProgress = plan.cancelAtProgress;
    if (plan.armFaults) fault::Arm(plan.faults);
    o.open = reader.Open(firstVolume.c_str());
    if (o.open == ARC_OK) {
        const int32_t count = reader.m_entryCount;
        const int32_t wanted = plan.onlyLast ? count - 1 : 0;
        for (int32_t i = 0; i < count; ++i) {
            const bool fast = loops == Loops::Fast || (loops == Loops::Alternating && i % 2 == 1);
            const Decode decode = fast ? fastLoop : WindowDecoder::DecodeEntryReference;
            const ArchiveEntry& entry = reader.m_entries[i];
            if (i < wanted) {
                const ArchiveStatus skipped = decode(engine, nullptr, entry.size, NOTIFY_SKIPPING, entry.name);
                if (skipped == ARC_OK) continue;
                o.statuses.push_back(skipped);
                break;
            }
            const std::string path = out / entry.name;
            const int32_t file = CreateOutputFile(path.c_str());
            EXPECT_NE(file, -1) << path;
            if (file == -1) break;
            FileWriter writer(file);
            const ArchiveStatus status = decode(engine, &writer, entry.size, NOTIFY_EXTRACTING, entry.name);
            platform::lclose(file);
            o.statuses.push_back(status);
            if (status != ARC_OK) std::remove(Native(path).c_str());
        }
        o.low = engine.range.low;
        o.high = engine.range.high;
        o.reg = engine.bits.value;
        for (int32_t i = 0; i < count; ++i) {
            const std::string path = out / reader.m_entries[i].name;
            if (!FileExists(path)) {
                o.files.push_back("-");
                continue;
            }
            const std::vector<uint8_t> bytes = ReadFileBytes(path);
            o.files.push_back(std::string(bytes.begin(), bytes.end()));
        }
    }
    reader.Close();
    if (plan.armFaults) fault::Disarm();
    o.events = reader.events;
    o.countdown = engine.progressCountdown;
    return o;
}

// The builds of the fast loop this processor runs.
std::vector<std::pair<const char*, Decode>> FastBuilds() {
    std::vector<std::pair<const char*, Decode>> builds{{"baseline", WindowDecoder::DecodeEntryBaseline}};
    if (WindowDecoder::HasAvx2Loop()) builds.push_back({"avx2", WindowDecoder::DecodeEntryAvx2});
    return builds;
}

// Runs the reference and every build of the fast loop and compares; gives the reference's outcome
// for further checks.
Outcome ExpectLoopsAgree(const std::string& firstVolume, const RunPlan& plan, const std::string& what) {
    const Outcome reference = Run(Loops::Reference, firstVolume, plan);
    for (const auto& [name, decode] : FastBuilds())
        ExpectSame(Run(Loops::Fast, firstVolume, plan, decode), reference, what + " (fast, " + name + ")");
    ExpectSame(Run(Loops::Alternating, firstVolume, plan), reference, what + " (taking turns)");
    return reference;
}

// --- contents ---

uint32_t Next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

enum class Kind { Random, Text, Runs, Skewed, Echo };

std::vector<uint8_t> Contents(Kind kind, size_t size, uint32_t seed) {
    static const char* const words[] = {"the ", "window ", "of ", "symbols ", "and ", "range ", "\n", "decoder, "};
    std::vector<uint8_t> out;
    while (out.size() < size) {
        const uint32_t r = Next(seed);
        switch (kind) {
            case Kind::Random: out.push_back(uint8_t(r)); break;
            case Kind::Text:
                for (const char* w = words[r % 8]; *w; ++w) out.push_back(uint8_t(*w));
                break;
            case Kind::Runs: out.insert(out.end(), 1 + r % 600, uint8_t(r >> 12)); break;
            case Kind::Echo:  // random bytes repeating every 1021: matches from 3 bytes short of a 1 KiB window back
                out.push_back(out.size() < 1021 || r % 50 == 0 ? uint8_t(r) : out[out.size() - 1021]);
                break;
            case Kind::Skewed:  // a few bytes from every quarter, with repeats near and far
                if (r % 5 == 0 && out.size() > 300) {
                    const size_t from = out.size() - 1 - (r >> 4) % (out.size() - 1);
                    for (size_t k = 0; k < 3 + (r >> 20) % 40; ++k) out.push_back(out[from + k % (out.size() - from)]);
                } else {
                    out.push_back(uint8_t(64 * (r % 4) + (r >> 3) % 3));
                }
                break;
        }
    }
    out.resize(size);
    return out;
}

struct Shape {
    const char* name;
    int windowBits;
    std::vector<std::pair<Kind, size_t>> entries;
    size_t volumeBytes;  // bytes per volume for cutting the stream; 0: one volume
};

std::vector<uint8_t> EncodeStream(const Shape& shape, uint32_t seed) {
    std::vector<encoder::Entry> entries;
    for (size_t i = 0; i < shape.entries.size(); ++i) {
        encoder::Entry e;
        e.name = "E" + std::to_string(i) + ".BIN";
        e.data = Contents(shape.entries[i].first, shape.entries[i].second, seed + uint32_t(i));
        entries.push_back(e);
    }
    encoder::Options options;
    options.windowBits = shape.windowBits;
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(encoder::EncodeArchiveStream(entries, options, &stream, &error)) << error;
    return stream;
}

std::string WriteCut(const TempDir& dir, const std::vector<uint8_t>& stream, size_t volumeBytes) {
    std::vector<size_t> cuts;
    for (size_t at = volumeBytes; volumeBytes != 0 && at < stream.size(); at += volumeBytes) cuts.push_back(at);
    return WriteVolumes(dir.path(), "a.q", stream, cuts);
}

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> s{
            // Several 16 KiB input buffers: the loop hands over to the register at each buffer end.
            {"text_w21", 21, {{Kind::Text, 300000}}, 0},
            {"random_w16", 16, {{Kind::Random, 70000}}, 0},
            {"runs_w12", 12, {{Kind::Runs, 90000}}, 0},
            {"echo_w10", 10, {{Kind::Echo, 40000}}, 0},
            {"skewed_w18", 18, {{Kind::Skewed, 200000}}, 0},
            // Many entries, empty ones among them, matches reaching into earlier entries.
            {"mixed_w15", 15,
             {{Kind::Text, 5000}, {Kind::Random, 0}, {Kind::Skewed, 40000}, {Kind::Runs, 1}, {Kind::Text, 30000}},
             0},
            // Volumes cut everywhere: switches in the middle of symbols, raw fields and checksums.
            {"tiny_volumes", 10, {{Kind::Skewed, 6000}, {Kind::Text, 3000}}, 7},
            {"odd_volumes", 14, {{Kind::Text, 60000}, {Kind::Random, 9000}}, 4099},
        };
        // Every window size, wrapping flushes included.
        for (int bits = 9; bits <= 21; ++bits) {
            const size_t size = size_t(1500) << (bits > 14 ? 5 : bits - 9);  // a few windows, at most 48000 bytes
            s.push_back({"window", bits, {{Kind::Skewed, size}, {Kind::Text, 2000}}, 0});
        }
        return s;
    }();
    return shapes;
}

std::string NameOf(const Shape& shape) {
    std::ostringstream name;
    name << shape.name << " w" << shape.windowBits;
    return name.str();
}

TEST(DecoderLoops, AgreeOnTheReferenceVectors) {
    std::vector<std::string> firstVolumes;
    for (const std::string& line : ReadLines(SourceFile("tests/data/vectors/cases.txt"))) {
        if (line.compare(0, 6, "first ") == 0) firstVolumes.push_back(line.substr(6));
    }
    ASSERT_FALSE(firstVolumes.empty());
    for (const std::string& first : firstVolumes) {
        for (uint16_t countdown : {uint16_t(2048), uint16_t(5)})
            ExpectLoopsAgree(SourceFile("tests/data/vectors/" + first), StartingAt(countdown), first);
    }
}

TEST(DecoderLoops, AgreeOnEncodedArchivesOfEveryShape) {
    for (const Shape& shape : Shapes()) {
        TempDir dir;
        const std::string first = WriteCut(dir, EncodeStream(shape, 7), shape.volumeBytes);
        const Outcome reference = ExpectLoopsAgree(first, RunPlan{}, NameOf(shape));
        // A sound archive decodes: the comparison is not between two failures.
        for (ArchiveStatus st : reference.statuses) EXPECT_EQ(st, ARC_OK) << NameOf(shape);
        RunPlan skipping;
        skipping.onlyLast = true;
        skipping.countdown = 1;
        ExpectLoopsAgree(first, skipping, NameOf(shape) + " skipping");
    }
}

TEST(DecoderLoops, AgreeOnDamagedArchives) {
    const Shape shapes[] = {
        {"text", 16, {{Kind::Text, 40000}, {Kind::Skewed, 20000}}, 0},
        {"volumes", 11, {{Kind::Skewed, 30000}, {Kind::Runs, 5000}}, 1500},
    };
    uint32_t seed = 99;
    for (const Shape& shape : shapes) {
        const std::vector<uint8_t> sound = EncodeStream(shape, 3);
        const size_t streamStart = 40;  // past the header and the directory of these two shapes
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<uint8_t> damaged = sound;
            std::string what = NameOf(shape) + " trial " + std::to_string(trial);
            if (trial % 4 == 3) {
                damaged.resize(streamStart + Next(seed) % (damaged.size() - streamStart));
                what += " cut at " + std::to_string(damaged.size());
            } else {
                for (int flips = 1 + trial % 3; flips > 0; --flips) {
                    const size_t at = streamStart + Next(seed) % (damaged.size() - streamStart);
                    damaged[at] = uint8_t(damaged[at] ^ (1u << (Next(seed) % 8)));
                    what += " flip at " + std::to_string(at);
                }
            }
            TempDir dir;
            ExpectLoopsAgree(WriteCut(dir, damaged, shape.volumeBytes), StartingAt(uint16_t(1 + trial)), what);
        }
    }
}

TEST(DecoderLoops, AgreeWhenCancelledOrWhenWritesFail) {
    const Shape shape{"cancel", 12, {{Kind::Text, 50000}, {Kind::Skewed, 50000}}, 0};
    TempDir dir;
    const std::string first = WriteCut(dir, EncodeStream(shape, 5), 0);
    for (int cancelAt : {1, 2, 3, 7, 40}) {
        RunPlan plan;
        plan.cancelAtProgress = cancelAt;
        ExpectLoopsAgree(first, plan, "cancel at progress " + std::to_string(cancelAt));
    }
    for (int writeAt : {1, 3, 30}) {
        RunPlan plan;
        plan.armFaults = true;
        plan.faults.shortWriteAt = writeAt;
        plan.faults.shortWriteBytes = writeAt == 3 ? -1 : 10;
        ExpectLoopsAgree(first, plan, "short write " + std::to_string(writeAt));
    }
}

TEST(DecoderLoops, AgreeWhenAVolumeIsMissing) {
    const Shape shape{"missing", 13, {{Kind::Skewed, 60000}}, 9000};
    TempDir dir;
    const std::string first = WriteCut(dir, EncodeStream(shape, 11), shape.volumeBytes);
    ASSERT_EQ(std::remove(Native(VolumeName(first, 3)).c_str()), 0);
    const Outcome reference = ExpectLoopsAgree(first, RunPlan{}, "volume 3 missing");
    ASSERT_FALSE(reference.statuses.empty());
    EXPECT_EQ(reference.statuses.back(), ARC_CANNOT_OPEN_VOLUME);
}

// A window size the decoder refuses leaves it without a window: the reader's opening says so, and
// either loop called anyway gives that status and notifies nothing, instead of writing through a
// null window (qbench decode once did, exit 139).
TEST(DecoderLoops, RefuseToDecodeWithoutAWindow) {
    for (const uint8_t windowByte : {uint8_t(8), uint8_t(0), uint8_t(31), uint8_t(40)}) {
        for (const Decode decode : {Decode(WindowDecoder::DecodeEntryBaseline), Decode(WindowDecoder::DecodeEntryAvx2),
                                    Decode(WindowDecoder::DecodeEntryReference)}) {
            TempDir dir;
            const std::vector<uint8_t> stream =
                BuildArchive({{"ONE", "", 5000, 0, 0}}, windowByte, std::vector<uint8_t>(64, 0x5A));
            const std::string first = WriteVolumes(dir.path(), "w.q", stream, {});
            RecordingReader reader;
            reader.Open(first.c_str());
            EXPECT_EQ(reader.m_status, ARC_BAD_DATA) << int(windowByte);
            const size_t eventsAfterOpen = reader.events.size();
            for (int entry = 0; entry < 2; ++entry)
                EXPECT_EQ(decode(ProcessReaderContext().decoder, nullptr, 5000, NOTIFY_SKIPPING, "ONE"), ARC_BAD_DATA) << int(windowByte);
            EXPECT_EQ(reader.events.size(), eventsAfterOpen) << int(windowByte);
            reader.Close();
        }
    }
}

}  // namespace
