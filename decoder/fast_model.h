// fast_model.h — a frequency model laid out for the fast loop, and the symbol decode over it.
//
// The cumulative frequencies sit in one array of 16-bit values, zero from the terminator on, so that
// the search is a fixed-length loop without early exit that the compiler turns into vector compares.
// Because the frequencies fall strictly from entry 0 to the terminator, the reference's "first k >= 1
// with cumFreq[k] <= target" is the number of entries whose cumFreq exceeds the target, and exactly
// those entries take the increment. The target itself is never divided out:
//   cumFreq > ((code - low + 1) * total - 1) / range   <=>   cumFreq * range >= (code - low + 1) * total
// for integers (both sides below 2^28), so the search needs one multiplication per entry and no division.
// The two divisions by the total in the narrowing use exact reciprocals (reciprocal_table.h).
#pragma once

#include <cstdint>

#include "decoder/frequency_model.h"
#include "decoder/reciprocal_table.h"

namespace WindowDecoder {

// The interval as low, its width and the code value's distance from low. Underflow steps and
// shifts act alike on low, high and code modulo 2^16 (an inverted bit 14 followed by a shift equals
// subtracting 0x4000 first), so offset = code - low only ever doubles and takes in a bit, and the
// width only doubles: no masks or inversions on the hot path. The reference's low, high and code are
// low, low + width - 1 and low + offset.
struct RangeState {
    uint32_t low;     // 16 bits
    uint32_t width;   // high - low + 1: above 0x4000 between symbols, at most 0x10000
    uint32_t offset;  // code - low, below width
};

struct alignas(64) FastModel {
    static constexpr int kSlots = 72;  // 64 symbols, the terminator, and zeros to a multiple of 8
    uint16_t cum[kSlots];
    uint16_t symbol[kSlots];
    int32_t symbolCount;

    void From(const FrequencyModel& model) {
        symbolCount = model.symbolCount;
        for (int i = 0; i < kSlots; ++i) {
            cum[i] = i <= symbolCount ? model.entries[i].cumFreq : 0;
            symbol[i] = i < symbolCount ? model.entries[i].symbol : 0;
        }
    }
    // Entries 0..n-1; the terminator never changes.
    void To(FrequencyModel& model) const {
        for (int i = 0; i < symbolCount; ++i) {
            model.entries[i].cumFreq = cum[i];
            model.entries[i].symbol = symbol[i];
        }
    }
};

// Once in about 240 decodes of a model: through the shared code, so Halve and Rebuild stay one.
void RescaleFastModel(FastModel& fast, FrequencyModel& model);

// The loop is one function: with its decodes called, the bit buffer and the interval went through
// memory at every call (13% slower on the corpus).
#if defined(__GNUC__)
#define QUILLON_HOT_INLINE inline __attribute__((always_inline))
#else
#define QUILLON_HOT_INLINE inline
#endif

inline uint32_t LeadingZeros32(uint32_t x) {  // x != 0
#if defined(__GNUC__)
    return uint32_t(__builtin_clz(x));
#else
    uint32_t n = 0;
    while ((x & 0x80000000u) == 0) {
        x <<= 1;
        ++n;
    }
    return n;
#endif
}

// DecodeSymbol on a fast model. Slots: a multiple of 8 that is at least symbolCount (entries from
// symbolCount on are 0 and never count). Bits: BufferedBits or RegisterBits.
template <int Slots, class Bits>
QUILLON_HOT_INLINE uint32_t DecodeFast(FastModel& m, FrequencyModel& model, RangeState& rs, Bits& bits) {
    bits.Refill();
    const uint32_t total = m.cum[0];
    const uint32_t range = rs.width;
    const int16_t target = int16_t((uint64_t((rs.offset + 1) * total - 1) * kRangeReciprocals.value[range - kMinRange]) >>
                                   kRangeShift);
    uint32_t above = 0;
    for (int i = 0; i < Slots; ++i) {
        const int16_t gt = int16_t(m.cum[i]) > target;
        above += uint32_t(gt);
        m.cum[i] = uint16_t(m.cum[i] + (gt << 3));
    }
    const uint32_t j = above - 1;
    const uint32_t cumHigh = uint32_t(m.cum[j]) - FrequencyModel::kIncrement;
    const uint32_t cumLow = m.cum[j + 1];
    const uint32_t symbol = m.symbol[j];
    const uint64_t reciprocal = kReciprocalTable.value[total];
    const uint32_t top = uint32_t((uint64_t(cumHigh * range) * reciprocal) >> kReciprocalShift);
    const uint32_t bottom = uint32_t((uint64_t(cumLow * range) * reciprocal) >> kReciprocalShift);
    if (m.cum[0] > FrequencyModel::kMaxTotal) RescaleFastModel(m, model);
    const uint32_t low = rs.low + bottom;
    const uint32_t high = rs.low + top - 1;

    // Renormalisation in one step: first the leading bits on which low and high agree shift out,
    // then the underflow steps, one for each further bit where low reads 1 and high 0.
    const uint32_t agree = LeadingZeros32(((low ^ high) << 16) | 0x8000u);
    const uint32_t underflows = LeadingZeros32(((((~low | high) & 0xFFFFu) << 17) | 0x10000u) << agree);
    const uint32_t shift = agree + underflows;
    rs.offset = ((rs.offset - bottom) << shift) | bits.Take(int32_t(shift));
    rs.width = (top - bottom) << shift;
    rs.low = (low << shift) & (underflows != 0 ? 0x7FFFu : 0xFFFFu);
    return symbol;
}

}  // namespace WindowDecoder
