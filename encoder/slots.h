// slots.h — from a match length or offset to its slot and extra bits, the inverse of the decoder's tables.
#pragma once

#include <cstdint>

#include "decoder/tables.h"

namespace encoder {

// Farthest offsets each match kind can express with a window of windowSize bytes.
struct MatchReach {
    uint32_t match3;
    uint32_t match4;
    uint32_t longMatch;
};

inline MatchReach ReachFor(uint32_t windowSize) {
    auto atMost = [windowSize](uint32_t limit) { return windowSize < limit ? windowSize : limit; };
    return {atMost(kMatch3Reach), atMost(kMatch4Reach), atMost(uint32_t(1) << kMaxWindowBits)};
}

inline int HighestBit(uint32_t value) { return 31 - __builtin_clz(value); }

// Slot of distance (offset - 1), 0 .. 2^21 - 1: slots 0-3 are single distances, then two slots per
// power of two.
inline int PositionSlot(uint32_t distance) {
    if (distance < 4) return int(distance);
    int top = HighestBit(distance);
    return 2 * top + int((distance >> (top - 1)) & 1u);
}

// Slot of a long match length (5..259).
inline int LengthSlot(uint32_t length) {
    uint32_t value = length - kMinLongMatch;
    int slot = 0;
    while (slot + 1 < kLengthSlots && uint32_t(kSlotTables.lengthBase[slot + 1]) <= value) ++slot;
    return slot;
}

}  // namespace encoder
