// range_encoder.h — the arithmetic encoder that mirrors the decoder's 16-bit narrowing bit for bit, with
// pending bits for the underflow case, and the raw bits that the decoder takes outside the interval.
#pragma once

#include <cstdint>

#include "decoder/frequency_model.h"
#include "encoder/bit_merger.h"

namespace encoder {

class RangeEncoder {
public:
    explicit RangeEncoder(BitMerger* merger) : merger_(merger) {}

    // Codes symbol with model (which must hold it) and adapts the model as the decoder will.
    void Encode(FrequencyModel& model, int symbol) { EncodeEntry(model, FindEntry(model, symbol)); }

    // Codes the model's entry index (not its symbol) and adapts the model.
    void EncodeEntry(FrequencyModel& model, int entryIndex) {
        Narrow(model.entries[entryIndex + 1].cumFreq, model.entries[entryIndex].cumFreq, model.entries[0].cumFreq);
        model.Update(entryIndex);
    }

    // count (0..32) raw bits, first bit most significant.
    void PutRaw(uint32_t value, int count) { merger_->PutRaw(kCodeBits + shifts_, value, count); }

    // Ends the stream: enough bits that every symbol coded so far decodes, then zero bits up to the end of
    // the decoder's code window, then the raw bits still waiting. Call once, after the last symbol.
    void Finish();

    // Where the entry holding symbol stands now (Rebuild reorders the entries).
    static int FindEntry(const FrequencyModel& model, int symbol) {
        int j = 0;
        while (model.entries[j].symbol != symbol) ++j;
        return j;
    }

    uint64_t Shifts() const { return shifts_; }

private:
    static constexpr int kCodeBits = 16;

    void Narrow(uint32_t cumLow, uint32_t cumHigh, uint32_t total) {
        uint32_t range = uint32_t(high_) - low_ + 1;
        high_ = uint16_t(low_ + cumHigh * range / total - 1);
        low_ = uint16_t(low_ + cumLow * range / total);
        for (;;) {
            if (((low_ ^ high_) & 0x8000) == 0) {
                uint32_t bit = low_ >> 15;
                merger_->PutArithmeticBit(bit);
                if (pending_ > 0) {
                    merger_->PutArithmeticRun(bit ^ 1u, pending_);
                    pending_ = 0;
                }
            } else if ((low_ & 0x4000) != 0 && (high_ & 0x4000) == 0) {
                ++pending_;
                low_ &= 0x3FFF;
                high_ |= 0x4000;
            } else {
                break;
            }
            low_ = uint16_t(low_ << 1);
            high_ = uint16_t((high_ << 1) | 1);
            ++shifts_;
        }
    }

    BitMerger* merger_;
    uint16_t low_ = 0;
    uint16_t high_ = 0xFFFF;
    uint64_t pending_ = 0;
    uint64_t shifts_ = 0;
};

}  // namespace encoder
