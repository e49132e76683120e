// decoder_fuzzer.cpp — the window decoder alone, decoding entries without an output file from an
// arbitrary compressed stream, once with DecodeEntry and once with DecodeEntryReference from the
// same start. Both must give the same statuses, checksums, positions and notifications. The stream is
// read from memory: volumes and their notifications are the volume fuzzer's.
//
// Input: byte 0 is the window's bit count, byte 1 the number of entries less one (low 3 bits), then
// 4 little-endian bytes per entry for its size, used as signed as the reader does; the rest is the
// compressed stream.
#include <string>
#include <vector>

#include "decoder/bit_register.h"
#include "decoder/byte_source.h"
#include "decoder/hooks.h"
#include "decoder/reference_decoder.h"
#include "decoder/window_decoder.h"
#include "decoder/window_decoder_state.h"
#include "fuzz/fuzz_support.h"

using fuzzing::Check;

constexpr int32_t kMaxFuzzedEntrySize = 1 << 16;

namespace {

std::string g_log;

struct EntryResult {
    ArchiveStatus status;
    uint16_t checksum;
    uint32_t windowPos;
    int32_t remaining;
    ArchiveStatus streamStatus;
    bool operator==(const EntryResult& o) const {
        return status == o.status && checksum == o.checksum && windowPos == o.windowPos && remaining == o.remaining &&
               streamStatus == o.streamStatus;
    }
};

// The input as one run; past its end a read error, told once, as a stream tells its first failure.
class MemorySource final : public ByteSource {
public:
    void Reset(const uint8_t* data, size_t size) {
        next = data;
        available = static_cast<int32_t>(size);
        status_ = ARC_OK;
    }
    uint8_t Refill() override {
        if (status_ == ARC_OK) {
            status_ = ARC_READ_ERROR;
            pfnArchiveError(ARC_READ_ERROR, nullptr);
        }
        return 0;
    }
    ArchiveStatus Status() const override { return status_; }

private:
    ArchiveStatus status_ = ARC_OK;
};

MemorySource g_source;

using Decode = ArchiveStatus (*)(DecoderContext&, quillon::EntrySink*, int32_t, int32_t, const char*);

std::vector<EntryResult> Run(Decode decode, const uint8_t* stream, size_t streamSize, int32_t windowBits,
                             const std::vector<int32_t>& sizes) {
    std::vector<EntryResult> results;
    g_log.clear();
    DecoderContext engine;
    engine.hooks = ProcessWideHooks();
    g_source.Reset(stream, streamSize);
    engine.bits.Prime(g_source);
    // A stream too short to prime the register is refused before any decoding, as an opening is.
    if (g_source.Status() == ARC_OK) {
        // Also when Init refused the window: then every entry must fail at once.
        WindowDecoder::Init(engine, windowBits);
        const bool hasWindow = WindowDecoder::Status(engine) == ARC_OK;
        for (int32_t size : sizes) {
            const ArchiveStatus status = decode(engine, nullptr, size, NOTIFY_SKIPPING, "E");
            const WindowDecoder::State& s = engine.window;
            results.push_back({status, s.checksum, s.windowPos, s.remaining, g_source.Status()});
            Check(hasWindow || status == WindowDecoder::Status(engine), "an entry decoded without a window");
            Check(!hasWindow || s.windowPos < uint32_t(s.windowSize), "window position outside the window");
            Check(status != ARC_OK || s.remaining == 0, "an entry ended well with bytes left");
        }
        WindowDecoder::Free(engine);
    }
    return results;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t windowBits = data[0];
    if ((windowBits & 31) > fuzzing::kMaxFuzzedWindowBits) return 0;
    const size_t entries = size_t(data[1] & 7) + 1;
    if (size < 2 + 4 * entries) return 0;
    std::vector<int32_t> sizes;
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* p = data + 2 + 4 * i;
        int32_t entrySize = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        // Decoding takes time in proportion to the declared size (a failed stream is seen only at
        // flush points); sizes up to 64 KiB still flush in the middle of an entry for windows up to 2^16, and the
        // instrumented loop (some 64 traced comparisons a symbol) stays well inside the time limit.
        if (entrySize > kMaxFuzzedEntrySize) entrySize %= kMaxFuzzedEntrySize;
        sizes.push_back(entrySize);
    }
    const size_t streamStart = 2 + 4 * entries;

    pfnArchiveError = [](int32_t code, void*) -> int32_t {
        g_log += "E" + std::to_string(code) + ";";
        return 0;
    };
    pfnArchiveStatus = [](int32_t kind, const char*) { g_log += "S" + std::to_string(kind) + ";"; };
    pfnArchiveProgress = [](int32_t done, int32_t total) -> int32_t {
        g_log += "P" + std::to_string(done) + "/" + std::to_string(total) + ";";
        return 1;
    };

    const uint8_t* stream = data + streamStart;
    const size_t streamSize = size - streamStart;
    const std::vector<EntryResult> fast = Run(WindowDecoder::DecodeEntry, stream, streamSize, windowBits, sizes);
    const std::string fastLog = g_log;
    const std::vector<EntryResult> reference =
        Run(WindowDecoder::DecodeEntryReference, stream, streamSize, windowBits, sizes);
    if (!(fast == reference)) {
        std::string detail;
        for (const auto* results : {&fast, &reference}) {
            detail += results == &fast ? "\n  DecodeEntry:         " : "\n  DecodeEntryReference:";
            for (const EntryResult& r : *results)
                detail += " [" + std::to_string(r.status) + " sum " + std::to_string(r.checksum) + " pos " +
                          std::to_string(r.windowPos) + " left " + std::to_string(r.remaining) + " stream " +
                          std::to_string(r.streamStatus) + "]";
        }
        fuzzing::Fail("DecodeEntry and DecodeEntryReference disagree:" + detail);
    }
    Check(fastLog == g_log, "DecodeEntry and DecodeEntryReference notify differently");
    // DecodeEntry ran the AVX2 build where this processor has it: the baseline build must agree too.
    if (WindowDecoder::HasAvx2Loop()) {
        const std::vector<EntryResult> baseline =
            Run(WindowDecoder::DecodeEntryBaseline, stream, streamSize, windowBits, sizes);
        Check(baseline == reference, "DecodeEntryBaseline and DecodeEntryReference disagree");
        Check(fastLog == g_log, "DecodeEntryBaseline and DecodeEntryReference notify differently");
    }
    return 0;
}
