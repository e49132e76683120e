// The reciprocals of the fast loop give exactly the quotients of the divisions they replace.
#include <gtest/gtest.h>

#include <cstdint>

#include "decoder/reciprocal_table.h"

namespace {

using namespace WindowDecoder;

// floor(a * m >> shift) is non-decreasing in a, and floor(a / d) is constant on [q*d, q*d + d - 1]:
// agreeing at both ends of every such step, up to the largest a the decoder forms, is agreeing
// everywhere. Returns the first divisor that fails, or 0.
uint64_t FirstWrongDivisor(uint64_t fromDivisor, uint64_t toDivisor, const uint64_t* reciprocals, int shift,
                           uint64_t (*largest)(uint64_t d)) {
    for (uint64_t d = fromDivisor; d <= toDivisor; ++d) {
        const uint64_t m = reciprocals[d - fromDivisor], top = largest(d);
        for (uint64_t q = 0, first = 0; first <= top; ++q, first += d) {
            const uint64_t last = first + d - 1 <= top ? first + d - 1 : top;
            if (((first * m) >> shift) != q || ((last * m) >> shift) != q) return d;
        }
    }
    return 0;
}

TEST(Reciprocals, TotalsUpToTheirLargestProduct) {
    // cumFreq * range with cumFreq <= total and range <= 65536.
    FillReciprocalTables();
    uint64_t table[FrequencyModel::kMaxTotal];
    for (int d = 1; d <= FrequencyModel::kMaxTotal; ++d) table[d - 1] = reciprocals.total[d];
    EXPECT_EQ(FirstWrongDivisor(1, FrequencyModel::kMaxTotal, table, kReciprocalShift,
                                [](uint64_t d) { return d * 65536; }),
              0u);
}

TEST(Reciprocals, RangesUpToTheLargestTarget) {
    // (code - low + 1) * total - 1 with code - low < range and total <= 3800.
    FillReciprocalTables();
    static uint64_t table[0x10000 - kMinRange + 1];
    for (uint32_t d = kMinRange; d <= 0x10000; ++d) table[d - kMinRange] = reciprocals.range[d - kMinRange];
    EXPECT_EQ(FirstWrongDivisor(kMinRange, 0x10000, table, kRangeShift,
                                [](uint64_t d) { return d * FrequencyModel::kMaxTotal - 1; }),
              0u);
}

}  // namespace
