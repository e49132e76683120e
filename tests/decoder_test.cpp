// Range decoder and frequency models: the worked examples of the stream format, exactly.
#include <gtest/gtest.h>

#include "decoder/bit_register.h"
#include "decoder/decoder_context.h"
#include "decoder/frequency_model.h"
#include "decoder/range_decoder.h"

namespace {

DecoderContext engine;

// Code value in bits 31-16, a whole next byte, so that a few shifts fetch nothing.
void SetRegister(uint16_t code, uint8_t nextByte) { engine.bits.value = (uint32_t(code) << 16) | (uint32_t(nextByte) << 8) | 1u; }

FrequencyModel FreshModel(int n) {
    FrequencyModel m;
    m.Reset(n, 0);
    return m;
}

TEST(RangeDecoder, ResetModelMapsTheTopOfTheCodeToTheFirstSymbol) {
    struct Case { uint16_t code; int symbol; } cases[] = {{0xFFFF, 0}, {0x8000, 3}, {0x0000, 6}};
    for (const auto& c : cases) {
        FrequencyModel m = FreshModel(7);
        engine.range.Reset();
        SetRegister(c.code, 0);
        EXPECT_EQ(DecodeSymbol(engine, m), c.symbol) << std::hex << c.code;
    }
}

TEST(RangeDecoder, NarrowsAndShiftsAsInTheWorkedExamples) {
    FrequencyModel m = FreshModel(7);
    engine.range.Reset();
    SetRegister(0xFFFF, 0xFF);
    EXPECT_EQ(DecodeSymbol(engine, m), 0);
    EXPECT_EQ(engine.range.low, 0x6DB4);
    EXPECT_EQ(engine.range.high, 0xFFFF);
    EXPECT_EQ(m.entries[0].cumFreq, 15);
    EXPECT_EQ(engine.bits.value & 0xFF, 4u);  // exactly two shifts

    m = FreshModel(7);
    engine.range.Reset();
    SetRegister(0x0000, 0x00);
    EXPECT_EQ(DecodeSymbol(engine, m), 6);
    EXPECT_EQ(engine.range.low, 0x0000);
    EXPECT_EQ(engine.range.high, 0x9247);
    EXPECT_EQ(engine.bits.value & 0xFF, 4u);
}

#ifdef QUILLON_TEST_SEAMS  // Narrow is exposed in test builds only
TEST(RangeDecoder, UnderflowStepInvertsBitFourteenOfTheCode) {
    engine.range.low = 0x6000;
    engine.range.high = 0xA000;
    engine.range.cumLow = 0;
    engine.range.cumHigh = engine.range.cumTotal = 1;  // keeps the interval as it is
    SetRegister(0x7000, 0x80);                         // next stream bit 1
    Narrow(engine);
    EXPECT_EQ(engine.range.low, 0x4000);
    EXPECT_EQ(engine.range.high, 0xC001);
    EXPECT_EQ(engine.bits.Code(), 0x6001);
}
#endif

TEST(FrequencyModel, HalveKeepsEveryFrequencyAtLeastOne) {
    FrequencyModel m = FreshModel(3);
    const uint16_t cum[] = {5, 4, 3, 0};
    for (int i = 0; i < 4; ++i) m.entries[i].cumFreq = cum[i];
    m.Halve();
    EXPECT_EQ(m.entries[0].cumFreq, 3);
    EXPECT_EQ(m.entries[1].cumFreq, 2);
    EXPECT_EQ(m.entries[2].cumFreq, 1);
    EXPECT_EQ(m.entries[3].cumFreq, 0);
}

TEST(FrequencyModel, RebuildSortsExactlyAsTheExchangeSortDoes) {
    struct Case { uint16_t cum[3]; const char* order; uint16_t rebuilt[3]; } cases[] = {
        {{10, 9, 5}, "CBA", {6, 3, 1}},  // frequencies 1, 4, 5 -> halved 1, 2, 3
        {{7, 4, 3}, "ACB", {5, 3, 1}},   // halved A 2, B 1, C 2
        {{7, 6, 3}, "BCA", {5, 3, 1}},   // halved A 1, B 2, C 2
        {{4, 3, 2}, "ABC", {3, 2, 1}},   // halved 1, 1, 1: nothing moves
    };
    for (const auto& c : cases) {
        FrequencyModel m;
        m.Reset(3, 'A');
        for (int i = 0; i < 3; ++i) m.entries[i].cumFreq = c.cum[i];
        m.Rebuild();
        std::string order;
        for (int i = 0; i < 3; ++i) order += static_cast<char>(m.entries[i].symbol);
        EXPECT_EQ(order, c.order);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.entries[i].cumFreq, c.rebuilt[i]) << c.order;
        EXPECT_EQ(m.entries[3].cumFreq, 0);
        EXPECT_EQ(m.entries[3].symbol, 'A' + 3);  // the terminator never moves
    }
}

TEST(FrequencyModel, RescalesAboveTheLimitOnlyAndRebuildsOnCadence) {
    // A total of exactly 3800 does not rescale; one step above does.
    FrequencyModel m = FreshModel(2);
    m.entries[0].cumFreq = 3792;
    m.entries[1].cumFreq = 1;
    m.Update(0);
    EXPECT_EQ(m.entries[0].cumFreq, 3800);
    EXPECT_EQ(m.rescaleCountdown, 4);

    // Count the rebuilds among the first 104 rescales by watching the countdown reload.
    m = FreshModel(2);
    std::vector<int> rebuilds;
    for (int rescale = 1; rescale <= 104; ++rescale) {
        m.Rescale();
        if (m.rescaleCountdown == 50) rebuilds.push_back(rescale);
    }
    EXPECT_EQ(rebuilds, (std::vector<int>{4, 54, 104}));
}

}  // namespace
