// price_table.h — what each literal and match would cost now, in 1/256 bit, from the adaptive models'
// current frequencies: -log2(frequency / total) per modelled symbol, plus the raw extra bits.
#pragma once

#include <cstdint>

#include "decoder/tables.h"
#include "encoder/slots.h"
#include "encoder/token_encoder.h"

namespace encoder {

constexpr uint32_t kPriceBit = 256;

class PriceTable {
public:
    // Takes the models as they stand; prices do not follow the models afterwards.
    void Build(const Models& models);

    uint32_t Literal(uint8_t byte) const { return literal_[byte]; }

    // Prices of a match of a given length from offset; the caller keeps to each kind's reach.
    uint32_t Match3(uint32_t offset) const { return match3_[PositionSlot(offset - 1)]; }
    uint32_t Match4(uint32_t offset) const { return match4_[PositionSlot(offset - 1)]; }
    // The offset part of a long match (selector included) and the length part, added by the caller.
    uint32_t LongOffset(uint32_t offset) const { return longOffset_[PositionSlot(offset - 1)]; }
    uint32_t LongLength(uint32_t length) const { return longLength_[length]; }

private:
    uint32_t literal_[256];
    uint32_t match3_[kPositionSlots];
    uint32_t match4_[kPositionSlots];
    uint32_t longOffset_[kPositionSlots];
    uint32_t longLength_[kMaxMatch + 1];
};

}  // namespace encoder
