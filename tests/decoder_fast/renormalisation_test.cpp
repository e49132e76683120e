// The renormalisation count and the new low from one marker, against the format's bit-by-bit loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "decoder/renormalisation.h"

namespace {

using namespace WindowDecoder;

struct Renormalised {
    uint32_t shift, low, high;
};

// The format's loop (range_decoder.cpp, Narrow) on low and high alone.
Renormalised BitByBit(uint32_t low, uint32_t high) {
    uint32_t shift = 0;
    for (;;) {
        if (((low ^ high) & 0x8000u) == 0) {
        } else if ((low & 0x4000u) != 0 && (high & 0x4000u) == 0) {
            low &= 0x3FFFu;
            high |= 0x4000u;
        } else {
            break;
        }
        low = (low << 1) & 0xFFFFu;
        high = ((high << 1) | 1u) & 0xFFFFu;
        ++shift;
    }
    return {shift, low, high};
}

// A leading-zero count that gives 32 for 0, as LZCNT does.
uint32_t LeadingZerosOrThirtyTwo(uint32_t x) {
    uint32_t n = 0;
    for (uint32_t bit = 0x80000000u; bit != 0 && (x & bit) == 0; bit >>= 1) ++n;
    return n;
}

// Every low with the highs nearest it (the intervals of width 1 to 64, where counts are longest)
// and 64 random ones: the count both ways, the new low, and the new high as the new low plus the
// width shifted, which is how the loop keeps the interval.
TEST(Renormalisation, MarkerGivesTheBitByBitCountLowAndWidth) {
    std::mt19937 random(3);
    uint64_t pairs = 0;
    for (uint32_t low = 0; low <= 0xFFFFu; ++low) {
        std::uniform_int_distribution<uint32_t> above(low, 0xFFFFu);
        for (int i = 0; i < 128; ++i) {
            const uint32_t high = i < 64 ? (low + uint32_t(i) <= 0xFFFFu ? low + uint32_t(i) : 0xFFFFu) : above(random);
            const Renormalised expected = BitByBit(low, high);
            const uint32_t marker = RenormalisationMarker(low, high);
            const uint32_t shift = RenormalisationShift(marker);
            ASSERT_EQ(shift, expected.shift) << std::hex << "low " << low << ", high " << high;
            ASSERT_EQ(LeadingZerosOrThirtyTwo(marker) - 16, expected.shift) << std::hex << "low " << low << ", high " << high;
            const uint32_t agree = RenormalisationShift(low ^ high);
            ASSERT_EQ(RenormalisedLow(low, shift, agree), expected.low) << std::hex << "low " << low << ", high " << high;
            ASSERT_EQ(expected.low + ((high - low + 1) << shift) - 1, expected.high) << std::hex << "low " << low << ", high " << high;
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 65536u * 128u);
}

}  // namespace
