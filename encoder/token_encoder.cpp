// token_encoder.cpp — one literal or match as the decoder's symbols and raw bits.
#include "encoder/token_encoder.h"

#include <cassert>

namespace encoder {

// Codes matches as frequency-model narrowings and raw bits for a CodingOps, and keeps the adaptive
// models in step. A symbol is looked up by entry, coded with the frequencies as they stand, and
// only then raises them. Models can also follow a token without coding it, and must then adapt
// exactly as the encoder does.
void IndexedModel::Reset(int symbolCount, int first) {
    model.Reset(symbolCount, first);
    firstSymbol = first;
    lanes = (symbolCount + 7) / 8;
    for (int i = 0; i < kSlots; ++i) SetCum(i, i <= symbolCount ? model.entries[i].cumFreq : 0);
    RefreshIndex();
}

// The shared model's frequencies are stale between rescales, so the lanes are copied in first and
// the results copied back out.
void IndexedModel::Rescale() {
    const int n = model.symbolCount;
    for (int i = 0; i < n; ++i) model.entries[i].cumFreq = uint16_t(Cum(i));
    model.Rescale();
    for (int i = 0; i < n; ++i) SetCum(i, model.entries[i].cumFreq);
    // Only a rebuild moves entries, and only it sets the countdown back to the full interval.
    if (model.rescaleCountdown == FrequencyModel::kRebuildInterval) RefreshIndex();
}

void IndexedModel::RefreshIndex() {
    for (int j = 0; j < model.symbolCount; ++j) entryOf[model.entries[j].symbol - firstSymbol] = uint8_t(j);
}

void Models::Reset(uint32_t windowSize) {
    PositionSlotCounts slots = CountPositionSlots(windowSize);
    selector.Reset(7, 0);
    for (int k = 0; k < 4; ++k) literal[k].Reset(64, 64 * k);
    length.Reset(kLengthSlots, 0);
    position6.Reset(slots.longMatch, 0);
    position4.Reset(slots.match3, 0);
    position5.Reset(slots.match4, 0);
}

namespace {

void Follow(IndexedModel& m, int symbol) { m.Update(m.EntryOf(symbol)); }

}  // namespace

// Byte 156 has top bits 2: it adapts selector symbol 2, then literal[2], whose symbols start at
// 128. Seven selector symbols fill one lane, 64 literal symbols eight.
void Models::FollowLiteral(uint8_t byte) {
    selector.Update<1>(selector.EntryOf(kSelectLiteral0 + (byte >> 6)));
    IndexedModel& model = literal[byte >> 6];
    model.Update<8>(model.EntryOf(byte));
}

// Has to pick the same models and slots as TokenEncoder::Match, or the parsers' prices drift. Raw
// bits adapt nothing and have no counterpart here.
void Models::FollowMatch(uint32_t matchLength, uint32_t offset) {
    int positionSlot = PositionSlot(offset - 1);
    if (matchLength == 3) {
        Follow(selector, kSelectMatch3);
        Follow(position4, positionSlot);
    } else if (matchLength == 4) {
        Follow(selector, kSelectMatch4);
        Follow(position5, positionSlot);
    } else {
        Follow(selector, kSelectLongMatch);
        Follow(length, LengthSlot(matchLength));
        Follow(position6, positionSlot);
    }
}

TokenEncoder::TokenEncoder(uint32_t windowSize, CodingOps* coder) : coder_(coder), reach_(ReachFor(windowSize)) {
    models_.Reset(windowSize);
}

void TokenEncoder::Position(IndexedModel& model, uint32_t offset) {
    uint32_t distance = offset - 1;
    int slot = PositionSlot(distance);
    Code(model, slot);
    // What the slot's base leaves of the distance goes out raw; a slot without extra bits adds no
    // operation.
    coder_->PutRaw(distance - uint32_t(kSlotTables.positionBase[slot]), positionExtraBits[slot]);
}

void TokenEncoder::Match(uint32_t length, uint32_t offset) {
    if (length == 3) {
        assert(offset <= reach_.match3);
        Code(models_.selector, kSelectMatch3);
        Position(models_.position4, offset);
    } else if (length == 4) {
        assert(offset <= reach_.match4);
        Code(models_.selector, kSelectMatch4);
        Position(models_.position5, offset);
    } else {
        // The longest path: two symbols and their raw bits after the selector, five operations at
        // most, within CodingOps::kMaxPerToken.
        assert(length <= uint32_t(kMaxMatch) && offset <= reach_.longMatch);
        Code(models_.selector, kSelectLongMatch);
        int slot = LengthSlot(length);
        Code(models_.length, slot);
        coder_->PutRaw(length - kMinLongMatch - uint32_t(kSlotTables.lengthBase[slot]), lengthExtraBits[slot]);
        Position(models_.position6, offset);
    }
}

}  // namespace encoder
