// tables.h — the selector symbols and the length and position slot tables of the stream format, shared
// with the encoder.
#pragma once

#include <cstdint>

// What the selector symbol says comes next: 0-3 a literal from the literal model of that quarter of
// the byte range, or one of three kinds of match.
enum Selector : int32_t {
    kLiteralQuarters = 4,  // symbols 0..3
    kMatch3 = 4,           // 3 bytes, a position within 4096
    kMatch4 = 5,           // 4 bytes, a position within 262144
    kLongMatch = 6,        // 5-259 bytes from the length model, a position anywhere in the window
    kSelectorSymbols = 7,
};

constexpr int kLengthSlots = 27;
constexpr int kPositionSlots = 42;
constexpr int kMinLongMatch = 5;
constexpr int kMaxMatch = 259;
constexpr int kMatch3Reach = 4096;     // 3-byte matches: base below this
constexpr int kMatch4Reach = 262144;   // 4-byte matches: base below this
constexpr int kMaxWindowBits = 21;     // position slots reach 2^21 back

constexpr int32_t lengthExtraBits[kLengthSlots] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int32_t positionExtraBits[kPositionSlots] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,
                                                       6,  6,  7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12,
                                                       13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19};

struct SlotTables {
    int32_t lengthBase[kLengthSlots];
    int32_t positionBase[kPositionSlots];
};

// Running sums: base[0] = 0, base[i] = base[i-1] + 2^extraBits[i-1].
constexpr SlotTables MakeSlotTables() {
    SlotTables t{};
    for (int i = 1; i < kLengthSlots; ++i) t.lengthBase[i] = t.lengthBase[i - 1] + (1 << lengthExtraBits[i - 1]);
    for (int i = 1; i < kPositionSlots; ++i)
        t.positionBase[i] = t.positionBase[i - 1] + (1 << positionExtraBits[i - 1]);
    return t;
}

constexpr SlotTables kSlotTables = MakeSlotTables();

// The symbols of each match kind's position model.
struct PositionSlotCounts {
    int32_t longMatch;  // base below the window size
    int32_t match3;     // and below kMatch3Reach
    int32_t match4;     // and below kMatch4Reach
};

constexpr PositionSlotCounts CountPositionSlots(int64_t windowSize) {
    PositionSlotCounts c{0, 0, 0};
    for (int i = 0; i < kPositionSlots; ++i) {
        int64_t base = kSlotTables.positionBase[i];
        if (base < windowSize) {
            ++c.longMatch;
            if (base < kMatch3Reach) ++c.match3;
            if (base < kMatch4Reach) ++c.match4;
        }
    }
    return c;
}
