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
    // (code - low + 1) * total - 1 with code - low < width and total <= 3800, for every width between
    // symbols; the shift goes with the width.
    FillReciprocalTables();
    uint32_t firstWrong = 0;
    for (uint32_t width = 0x4001; width <= kMaxRange && firstWrong == 0; ++width) {
        const uint64_t m = reciprocals.range[width], top = uint64_t(width) * FrequencyModel::kMaxTotal - 1;
        const int shift = RangeShift(width);
        for (uint64_t q = 0, first = 0; first <= top; ++q, first += width) {
            const uint64_t last = first + width - 1 <= top ? first + width - 1 : top;
            if (((first * m) >> shift) != q || ((last * m) >> shift) != q) firstWrong = width;
        }
    }
    EXPECT_EQ(firstWrong, 0u);
}

TEST(Reciprocals, ARangeAndItsDoublesShareTheirEntry) {
    // The loop looks up top - bottom, the width before its renormalisation shift.
    FillReciprocalTables();
    for (uint32_t d = 1; d <= kMaxRange / 2; ++d) ASSERT_EQ(reciprocals.range[2 * d], reciprocals.range[d]) << d;
}

}  // namespace
