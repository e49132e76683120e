// volume_fuzzer.cpp — the volume stream and bit register over arbitrary cuts of a byte string into
// volumes. Every byte and bit delivered must be the logical stream's (zeros once it has ended), and
// the stream must end with the status and the notifications that the first missing or bad volume
// calls for.
//
// Input: byte 0 holds the number of cuts (bits 0-3), raw mode (bit 4: continuation volumes keep the
// input's bytes as their number instead of getting the right one) and how many buffer allocations
// fail first (bits 5-7: a smaller buffer); then 2 bytes per cut, the length of each volume's share;
// then one byte, how many bytes are taken whole before bits; the rest is the data.
#include <string>
#include <vector>

#include "archive/reader_context.h"
#include "archive/volume_stream.h"
#include "decoder/bit_register.h"
#include "decoder/hooks.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"

using fuzzing::Check;

namespace {

std::vector<int32_t> g_errors;
int g_opens = 0;
int g_closes = 0;

struct Layout {
    std::vector<std::vector<uint8_t>> volumes;  // file contents
    std::vector<uint8_t> logical;                // what the stream must deliver
    ArchiveStatus endStatus = ARC_CANNOT_OPEN_VOLUME;
    int volumesOpened = 0;  // volumes the stream opens (or tries to) before it ends
};

// Where the stream must stop and with what, following the volume rules: a continuation volume of
// fewer than 2 bytes is a read error, a wrong number is bad data, and after the last volume the next
// one is missing.
Layout Plan(const std::vector<std::vector<uint8_t>>& volumes) {
    Layout layout;
    layout.volumes = volumes;
    for (size_t v = 0; v < volumes.size(); ++v) {
        const std::vector<uint8_t>& volume = volumes[v];
        ++layout.volumesOpened;
        size_t start = 0;
        if (v > 0) {
            if (volume.size() < 2) {
                layout.endStatus = ARC_READ_ERROR;
                return layout;
            }
            if ((volume[0] | (volume[1] << 8)) != int(v + 1)) {
                layout.endStatus = ARC_BAD_DATA;
                return layout;
            }
            start = 2;
        }
        layout.logical.insert(layout.logical.end(), volume.begin() + long(start), volume.end());
    }
    ++layout.volumesOpened;  // the missing one after the last
    return layout;
}

class BitOracle {
public:
    explicit BitOracle(const std::vector<uint8_t>& logical) : logical_(logical) {}
    uint8_t Byte(size_t i) const { return i < logical_.size() ? logical_[i] : 0; }
    uint32_t Bit(size_t bit) const { return (Byte(bit / 8) >> (7 - bit % 8)) & 1u; }

private:
    const std::vector<uint8_t>& logical_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int cuts = data[0] & 15;
    const bool raw = (data[0] & 16) != 0;
    const int failedAllocations = data[0] >> 5;
    size_t at = 1;
    if (size < at + 2 * size_t(cuts) + 1) return 0;
    std::vector<size_t> shares;
    for (int i = 0; i < cuts; ++i, at += 2) shares.push_back(size_t(data[at] | (data[at + 1] << 8)));
    const size_t wholeBytes = data[at++];
    const std::vector<uint8_t> body(data + at, data + size);

    std::vector<std::vector<uint8_t>> volumes;
    size_t pos = 0;
    for (size_t v = 0; v <= shares.size(); ++v) {
        std::vector<uint8_t> volume;
        if (v > 0 && !raw) {
            volume.push_back(uint8_t(v + 1));
            volume.push_back(uint8_t((v + 1) >> 8));
        }
        size_t take = v < shares.size() ? std::min(shares[v], body.size() - pos) : body.size() - pos;
        volume.insert(volume.end(), body.begin() + long(pos), body.begin() + long(pos + take));
        pos += take;
        volumes.push_back(std::move(volume));
    }
    const Layout layout = Plan(volumes);

    fuzzing::Scratch scratch;
    for (size_t v = 0; v < volumes.size(); ++v) {
        std::string name = v == 0 ? "v.q" : "v.00" + std::to_string(v + 1);
        if (v + 1 >= 10) name = "v.0" + std::to_string(v + 1);
        fuzzing::WriteFile(scratch.Native(name), volumes[v].data(), volumes[v].size());
    }

    g_errors.clear();
    g_opens = g_closes = 0;
    pfnArchiveError = [](int32_t code, void*) -> int32_t {
        g_errors.push_back(code);
        return 0;
    };
    pfnArchiveStatus = [](int32_t kind, const char*) {
        g_opens += kind == NOTIFY_VOLUME_OPEN;
        g_closes += kind == NOTIFY_VOLUME_CLOSE;
    };
    pfnArchiveProgress = [](int32_t, int32_t) -> int32_t { return 1; };

    fault::Plan plan;
    plan.failAllocationAt = failedAllocations > 0 ? 1 : 0;
    plan.failAllocationCount = failedAllocations;
    fault::Arm(plan);
    ReaderContext context;
    context.decoder.hooks = ProcessWideHooks();
    VolumeStream& stream = context.stream;
    BitRegister& bits = context.decoder.bits;
    stream.Open(scratch.Windows("v.q").c_str());
    fault::Disarm();
    Check(stream.BufferSize() == VolumeStream::kBufferSize - failedAllocations * VolumeStream::kBufferStep,
          "the buffer did not fall back in steps of 2048");

    const BitOracle oracle(layout.logical);
    const size_t length = layout.logical.size();
    Check(stream.Status() == (length >= 3 ? ARC_OK : layout.endStatus), "status after priming");

    // Whole bytes first, then bits in counts of 0 to 19 interleaved with code shifts, until well past
    // the end of the logical stream.
    const size_t whole = std::min(wholeBytes, length + 4);
    std::vector<uint8_t> bytes(whole);
    bits.ReadBytes(bytes.data(), int32_t(whole));
    for (size_t i = 0; i < whole; ++i) Check(bytes[i] == oracle.Byte(i), "ReadBytes delivered a wrong byte");
    uint32_t code = (uint32_t(oracle.Byte(whole)) << 8) | oracle.Byte(whole + 1);
    Check(bits.Code() == code, "code after ReadBytes");
    size_t bit = (whole + 2) * 8;
    const size_t endBit = (length + 4) * 8;
    for (uint32_t step = 0; bit < endBit; ++step) {
        const int32_t count = int32_t((step * 7 + (length & 15)) % 20);
        uint32_t expected = 0;
        for (int32_t i = 0; i < count; ++i) expected = (expected << 1) | oracle.Bit(bit++);
        Check(bits.ReadBits(count) == expected, "ReadBits delivered wrong bits");
        Check(bits.Code() == code, "ReadBits touched the code");
        if (step % 3 == 0) {
            bits.ShiftCode();
            code = ((code << 1) | oracle.Bit(bit++)) & 0xFFFFu;
            Check(bits.Code() == code, "ShiftCode took a wrong bit");
        }
    }

    Check(stream.Status() == layout.endStatus, "the stream ended with another status");
    std::vector<int32_t> expectedErrors;
    if (layout.endStatus == ARC_CANNOT_OPEN_VOLUME) expectedErrors.push_back(ARC_QUERY_RETRY_VOLUME);
    expectedErrors.push_back(layout.endStatus);
    Check(g_errors == expectedErrors, "the stream notified other errors");
    Check(g_opens == layout.volumesOpened, "volume openings announced");
    stream.Close();
    Check(g_closes == g_opens, "every announced opening is closed once");
    return 0;
}
