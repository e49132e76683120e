// corruption_sweep_test.cpp — the sample archive cut at every byte and with one bit flipped at every
// byte. In every case each entry, extracted on its own, either comes out byte for byte or reports a
// failure; nothing is made outside the destination and no partly written or unverified file stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "tests/hardening/hardening_support.h"
#include "tests/support/recorder.h"

namespace {

using hardening::Sample;
using Volumes = std::vector<std::vector<uint8_t>>;

struct Outcome {
    std::string problem;  // empty when every property held
    int extracted = 0;    // entries that came out
    int checksumCollisions = 0;
};

Outcome ExtractEachEntry(const Volumes& volumes, int32_t keepPath, bool collisionsAllowed = false) {
    const auto& original = Sample().entries;
    fuzzing::SilenceMessageBoxes();
    hardening::Sandbox sandbox(volumes);
    hardening::Landing landing(keepPath);
    Outcome outcome;
    testing_support::RecordingReader reader;
    if (reader.Open(sandbox.ArchivePath().c_str()) == ARC_OK && reader.m_status == ARC_OK) {
        for (int32_t i = 0; i < reader.m_entryCount; ++i) {
            ArchiveEntry entry;
            if (reader.GetEntry(i, &entry) != ARC_OK) return {"GetEntry failed for a listed entry", 0};
            const int uncreatable = reader.Count("E 10 ");
            const ArchiveStatus status = reader.Extract(i, sandbox.Destination().c_str(), keepPath);
            if (status != ARC_OK) {
                landing.Failed(entry.name, reader.Count("E 10 ") == uncreatable);
            } else if (size_t(i) < original.size()) {
                landing.Extracted(entry.name, original[size_t(i)].data);
                ++outcome.extracted;
            } else {
                landing.ExtractedOfSize(entry.name, entry.size);
                ++outcome.extracted;
            }
        }
    }
    reader.Close();
    fault::SetMessageBoxSink(nullptr);
    outcome.problem = landing.Mismatch(sandbox, collisionsAllowed ? &outcome.checksumCollisions : nullptr);
    return outcome;
}

// The volumes with everything from byte `at` of their concatenation on taken away.
Volumes CutAt(const Volumes& volumes, size_t at) {
    Volumes cut;
    for (const auto& volume : volumes) {
        if (at == 0) break;
        const size_t keep = std::min(at, volume.size());
        cut.emplace_back(volume.begin(), volume.begin() + long(keep));
        at -= keep;
    }
    return cut;
}

Volumes FlipAt(Volumes volumes, size_t at, int bit) {
    for (auto& volume : volumes) {
        if (at < volume.size()) {
            volume[at] ^= uint8_t(1u << bit);
            break;
        }
        at -= volume.size();
    }
    return volumes;
}

// Runs every case and reports the first few that broke a property.
template <typename MakeCase>
void Sweep(const char* what, bool collisionsAllowed, MakeCase makeCase) {
    const size_t total = Sample().TotalBytes();
    int broken = 0, collisions = 0;
    for (size_t at = 0; at < total; ++at) {
        const Outcome outcome = ExtractEachEntry(makeCase(at), int32_t(at & 1), collisionsAllowed);
        collisions += outcome.checksumCollisions;
        if (!outcome.problem.empty() && ++broken <= 10) ADD_FAILURE() << what << " at byte " << at << ": " << outcome.problem;
    }
    EXPECT_EQ(broken, 0) << "of " << total << " cases";
    std::printf("%s: %zu cases, %d entries whose damage their checksum cannot see\n", what, total, collisions);
}

TEST(CorruptionSweep, TheSampleSpansVolumesAndComesOutWhole) {
    ASSERT_GE(Sample().volumes.size(), 3u);
    for (int32_t keepPath : {0, 1}) {
        const Outcome outcome = ExtractEachEntry(Sample().volumes, keepPath);
        EXPECT_EQ(outcome.problem, "");
        EXPECT_EQ(outcome.extracted, int(Sample().entries.size()));
    }
}

TEST(CorruptionSweep, CutAtEveryByte) {
    // Cutting only takes data away, which the stream and the checksums always notice.
    Sweep("cut", false, [](size_t at) { return CutAt(Sample().volumes, at); });
}

TEST(CorruptionSweep, OneBitFlippedAtEveryByte) {
    Sweep("flip", true, [](size_t at) { return FlipAt(Sample().volumes, at, int(at % 8)); });
}

}  // namespace
