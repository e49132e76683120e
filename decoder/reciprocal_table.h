// reciprocal_table.h — exact division by a model's total and by the interval's width through
// multiplication.
//
// For a total d (1..3800) the table holds m = ceil(2^40 / d), and floor(a * m / 2^40) = floor(a / d)
// for every a <= d * 65536, which covers cumFreq * range (cumFreq <= d, range <= 65536). Proof: with
// m * d = 2^40 + e, 0 <= e < d, and a = q * d + r, a * m / 2^40 = q + r / d + a * e / (d * 2^40); the
// last term is below 1/d because a * e < d * 65536 * d <= 3800^2 * 65536 < 2^40, so the sum stays
// below q + (r + 1) / d <= q + 1. The products a * m stay below 2^57. A test checks every quotient
// boundary besides.
//
// The width w of the interval (0x4001..0x10000 between symbols) divides the target's numerator
// a = (code - low + 1) * total - 1 < w * 3800 < 2^28. For every d of 1..0x10000 with bit length b the
// table holds m = ceil(2^(28 + b) / d) (2^28 < m <= 2^29), and for w = d * 2^s, floor(a * m / 2^(28 +
// b + s)) = floor(a / w), where b + s is the bit length of w: the proof above with 2^(28 + b) for
// 2^40, since a * e < 2^28 * d <= 2^(28 + b), and a quotient by w * 2^s is that by w, shifted. So
// after a narrowing the reciprocal of the new width is the entry of top - bottom, before the shift
// that makes it the width: its load runs beside the renormalisation. With the exact 2^44 / w
// looked up once the width was known, that load (mostly from the second-level cache, the table
// being 192 KiB) was the longest stretch of the decoding chain: delaying the width by 10 additions
// cost 9 cycles a symbol, delaying the code value 3.
//
// The tables (286 KiB) are filled when first needed, not compiled in: as constants (222 KiB then)
// they were part of every program that links the decoder, the launcher included.
#pragma once

#include <cstdint>

#include "decoder/frequency_model.h"

namespace WindowDecoder {

constexpr int kReciprocalShift = 40;
constexpr uint32_t kMaxRange = 0x10000;

struct ReciprocalTables {
    uint64_t total[FrequencyModel::kMaxTotal + 1];
    uint32_t range[kMaxRange + 1];  // by width, or by a width before its renormalisation shift
};

// The shift that goes with reciprocals.range for an interval of this width: 28 + its bit length.
inline int RangeShift(uint32_t width) {
#if defined(__GNUC__)
    return 28 + 32 - __builtin_clz(width);
#else
    int bits = 0;
    while (width >> bits) ++bits;
    return 28 + bits;
#endif
}

// Zero until filled; never written afterwards.
extern ReciprocalTables reciprocals;

// Each fills its table once, safely from any number of threads; every later call returns at once. WindowDecoder::Init fills the totals'
// table; the loop that divides by the width (the baseline build) fills the range table when it first
// runs, so that a process on the AVX2 build never touches those 256 KiB.
void FillTotalReciprocals();
void FillRangeReciprocals();
void FillReciprocalTables();  // both

}  // namespace WindowDecoder
