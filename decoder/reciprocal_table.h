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
// The same for the width of the interval (0x4001..0x10000 between symbols): m = ceil(2^44 / d) gives
// floor(a / d) for every a < d * 3800, which covers the target's (code - low + 1) * total - 1, since
// a * e < 2^28 * 2^16 = 2^44 (m < 2^30: a 32-bit table of 192 KiB).
//
// The tables are filled when the first archive is opened, not compiled in: 222 KiB of constants
// were part of every program that links the decoder.
#pragma once

#include <cstdint>

#include "decoder/frequency_model.h"

namespace WindowDecoder {

constexpr int kReciprocalShift = 40;
constexpr uint32_t kMinRange = 0x4001;
constexpr int kRangeShift = 44;

struct ReciprocalTables {
    uint64_t total[FrequencyModel::kMaxTotal + 1];
    uint32_t range[0x10000 - kMinRange + 1];  // by width - kMinRange
};

// Zero until FillReciprocalTables.
extern ReciprocalTables reciprocals;

// Fills the tables once; every later call returns at once. WindowDecoder::Init calls it.
void FillReciprocalTables();

}  // namespace WindowDecoder
