// token_encoder.cpp — one literal or match as the decoder's symbols and raw bits.
#include "encoder/token_encoder.h"

#include <cassert>

namespace encoder {

void Models::Reset(uint32_t windowSize) {
    PositionSlotCounts slots = CountPositionSlots(windowSize);
    selector.Reset(7, 0);
    for (int k = 0; k < 4; ++k) literal[k].Reset(64, 64 * k);
    length.Reset(kLengthSlots, 0);
    position6.Reset(slots.longMatch, 0);
    position4.Reset(slots.match3, 0);
    position5.Reset(slots.match4, 0);
}

TokenEncoder::TokenEncoder(uint32_t windowSize, RangeEncoder* coder) : coder_(coder), reach_(ReachFor(windowSize)) {
    models_.Reset(windowSize);
}

void TokenEncoder::Literal(uint8_t byte) {
    coder_->Encode(models_.selector, kSelectLiteral0 + (byte >> 6));
    coder_->Encode(models_.literal[byte >> 6], byte);
}

void TokenEncoder::Position(FrequencyModel& model, uint32_t offset) {
    uint32_t distance = offset - 1;
    int slot = PositionSlot(distance);
    coder_->Encode(model, slot);
    coder_->PutRaw(distance - uint32_t(kSlotTables.positionBase[slot]), positionExtraBits[slot]);
}

void TokenEncoder::Match(uint32_t length, uint32_t offset) {
    if (length == 3) {
        assert(offset <= reach_.match3);
        coder_->Encode(models_.selector, kSelectMatch3);
        Position(models_.position4, offset);
    } else if (length == 4) {
        assert(offset <= reach_.match4);
        coder_->Encode(models_.selector, kSelectMatch4);
        Position(models_.position5, offset);
    } else {
        assert(length <= uint32_t(kMaxMatch) && offset <= reach_.longMatch);
        coder_->Encode(models_.selector, kSelectLongMatch);
        int slot = LengthSlot(length);
        coder_->Encode(models_.length, slot);
        coder_->PutRaw(length - kMinLongMatch - uint32_t(kSlotTables.lengthBase[slot]), lengthExtraBits[slot]);
        Position(models_.position6, offset);
    }
}

}  // namespace encoder
