// range_encoder.h — the arithmetic encoder that mirrors the decoder's 16-bit narrowing bit for bit, with
// pending bits for the underflow case, and the raw bits that the decoder takes outside the interval.
#pragma once

#include <cstdint>

#include "decoder/frequency_model.h"
#include "encoder/bit_merger.h"

namespace encoder {

// floor(n / d) for a model total d (1..4096) and n = cumulative frequency × range, at most d × 65536,
// as a multiplication: the division chain set the coder's pace (29 ns a symbol on random bytes).
// With m = ceil(2^40 / d) = (2^40 + e) / d, 0 <= e < d, n × m / 2^40 = n / d + n × e / (d × 2^40),
// and n × e < d × 2^16 × d <= 2^40 keeps the excess below 1/d: the floor is exact. n × m < 2^57.
struct TotalMultipliers {
    static constexpr uint32_t kMaxTotal = 4096;
    uint64_t multiplier[kMaxTotal + 1];
    // Built by the compiler: a table made on first use put a guard check on every narrowing.
    constexpr TotalMultipliers() : multiplier{} {
        for (uint32_t d = 1; d <= kMaxTotal; ++d) multiplier[d] = ((uint64_t(1) << 40) + d - 1) / d;
    }
};
inline constexpr TotalMultipliers kTotalMultipliers{};

class TotalDivider {
public:
    static constexpr uint32_t kMaxTotal = TotalMultipliers::kMaxTotal;

    static uint64_t Multiplier(uint32_t d) { return kTotalMultipliers.multiplier[d]; }
    static uint32_t Divide(uint32_t n, uint64_t multiplier) { return uint32_t((uint64_t(n) * multiplier) >> 40); }
    static uint32_t Divide(uint32_t n, uint32_t d) { return Divide(n, Multiplier(d)); }
};

class RangeEncoder {
public:
    explicit RangeEncoder(BitMerger* merger) : merger_(merger) {}

    // Codes symbol with model (which must hold it) and adapts the model as the decoder will.
    void Encode(FrequencyModel& model, int symbol) { EncodeEntry(model, FindEntry(model, symbol)); }

    // Codes the model's entry index (not its symbol) and adapts the model.
    void EncodeEntry(FrequencyModel& model, int entryIndex) {
        Code(model, entryIndex);
        model.Update(entryIndex);
    }

    // Codes the entry index and leaves the adaptation to the caller.
    void Code(const FrequencyModel& model, int entryIndex) {
        Narrow(model.entries[entryIndex + 1].cumFreq, model.entries[entryIndex].cumFreq, model.entries[0].cumFreq);
    }

    // count (0..32) raw bits, first bit most significant.
    void PutRaw(uint32_t value, int count) { merger_->PutRaw(kCodeBits + shifts_, value, count); }

    // Ends the stream: enough bits that every symbol coded so far decodes, then zero bits up to the end of
    // the decoder's code window, then the raw bits still waiting. Call once, after the last symbol.
    void Finish();

    // Where the entry holding symbol stands now (Rebuild reorders the entries).
    static int FindEntry(const FrequencyModel& model, int symbol) {
        int j = 0;
        while (model.entries[j].symbol != symbol) ++j;
        return j;
    }

    uint64_t Shifts() const { return shifts_; }

    // The packed operations of CodingOps: a narrowing (cumLow, cumHigh, total in bits 0, 16, 32) or,
    // with kRawOp set, raw bits (value in bits 0..31, count in bits 32..37).
    static constexpr uint64_t kRawOp = uint64_t(1) << 63;
    // Codes count packed operations with the interval held in registers all the way: through the
    // members, each narrowing waited for the last one's stores.
    void Replay(const uint64_t* ops, size_t count);
    // Whether Replay runs the build for processors with a leading-zero count instruction and BMI2
    // (the chain from one narrowing to the next holds two counts, slower as the baseline's bit
    // scans, and many shifts by a register, which the baseline must route through CL).
    static bool ReplaysWithLzcnt();

    void Narrow(uint32_t cumLow, uint32_t cumHigh, uint32_t total) {
        Interval s = Load();
        MergerSink sink{merger_};
        Step(s, sink, cumLow, cumHigh, total);
        Store(s);
    }

private:
    struct Interval {
        uint32_t low, high;
        uint64_t pending, shifts;
    };
    Interval Load() const { return {low_, high_, pending_, shifts_}; }

    // Where Step puts the bits: through the merger, or (FastSink, range_encoder.cpp) to the writer
    // with the merger's and writer's state in registers. Begin gives the merger for other calls.
    struct MergerSink {
        BitMerger* merger;
        void Bits(uint32_t value, int count) { merger->PutArithmeticBits(value, count); }
        BitMerger& Begin() { return *merger; }
        void End() {}
    };
    void Store(const Interval& s) {
        low_ = uint16_t(s.low);
        high_ = uint16_t(s.high);
        pending_ = s.pending;
        shifts_ = s.shifts;
    }

    // Narrows the interval to [cumLow, cumHigh) of total and puts out the bits that settles.
    // The renormalisation in closed form: the leading bits that low and high share are settled (s of
    // them), then come the underflow steps, one for each bit below the first differing one where low
    // holds 1 and high 0, up to the first that does not (u of them; each drops that bit from both, and
    // the settled bit after them will stand for it). No bit settles after an underflow step, as low and
    // high then differ in the top bit. So low and high shift by s + u, which the first zero of
    // "low 1 and high 0" below the differing bit gives at once, without waiting for the settled shift.
    // Bit by bit, the loop's mispredicted exits and the per-bit output cost most of the coder's time.
    template <class Sink>
    static inline __attribute__((always_inline)) void Step(Interval& s, Sink& sink, uint32_t cumLow, uint32_t cumHigh,
                                                           uint32_t total) {
        // cum x range x multiplier in the order that keeps the one multiplication by range on the
        // chain from one narrowing to the next: cum <= total makes cum x multiplier < 2^40 + total,
        // so the product with range (< 2^57) is exact and the floor as before. Both bounds stay
        // within the interval, so within 16 bits.
        const uint32_t range = s.high - s.low + 1;
        const uint64_t multiplier = TotalDivider::Multiplier(total);
        const uint64_t scaledHigh = cumHigh * multiplier, scaledLow = cumLow * multiplier;
        const uint32_t high = s.low + uint32_t((range * scaledHigh) >> 40) - 1;
        const uint32_t low = s.low + uint32_t((range * scaledLow) >> 40);
        // The narrowed width is at least range / total >= 4 (range > 0x4000): low != high, s <= 14,
        // and not every bit below the differing one is an underflow bit (the width would be 2).
        const uint32_t leading = uint32_t(__builtin_clz(low ^ high));  // 16 + s
        const uint32_t settled = leading - 16;
        const uint32_t below = 0x7FFF0000u >> leading;                 // the bits below the differing one
        const uint32_t shift = uint32_t(__builtin_clz(below & ~(low & ~high))) - 17;  // s + u
        if (s.pending <= 16) {
            // Without a branch on whether any bit settles (a coin toss for the selector's symbols):
            // the first settled bit, the pending bits as its opposite, the rest, in one group of at
            // most 30 bits; none when nothing settles, and then the pending bits stay.
            const uint32_t pending = uint32_t(s.pending);
            const uint32_t any = settled != 0 ? ~0u : 0u;
            const uint32_t first = low >> 15;
            const uint32_t opposite = (first ^ 1u) * ((1u << pending) - 1);
            // first, the pending bits and low's 15 bits below its top; the group is their top bits.
            const uint32_t group = ((first << pending | opposite) << 15 | (low & 0x7FFFu)) >> (16 - settled);
            sink.Bits(group, int((settled + pending) & any));
            s.pending = pending & ~any;
        } else if (settled > 0) {
            const uint32_t bits = low >> (16 - settled);  // the settled bits, the first one highest
            const uint32_t first = bits >> (settled - 1);
            BitMerger& merger = sink.Begin();
            merger.PutArithmeticBit(first);
            merger.PutArithmeticRun(first ^ 1u, s.pending);
            merger.PutArithmeticBits(bits, int(settled) - 1);
            sink.End();
            s.pending = 0;
        }
        s.pending += shift - settled;
        s.shifts += shift;
        // After the shifts low begins with 0 and high with 1 (settled bits and underflow bits gone).
        s.low = (low << shift) & 0x7FFF;
        s.high = ((((high + 1) << shift) - 1) & 0x7FFF) | 0x8000;
    }

    template <class Self>
    static void ReplayLoop(Self& self, const uint64_t* ops, size_t count);
    void ReplayBaseline(const uint64_t* ops, size_t count);
    void ReplayLzcnt(const uint64_t* ops, size_t count);

    static constexpr int kCodeBits = 16;

    BitMerger* merger_;
    uint16_t low_ = 0;
    uint16_t high_ = 0xFFFF;
    uint64_t pending_ = 0;
    uint64_t shifts_ = 0;
};

}  // namespace encoder
