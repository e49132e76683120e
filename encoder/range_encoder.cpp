// range_encoder.cpp — ending the arithmetic-coded stream.
#include "encoder/range_encoder.h"

namespace encoder {

void RangeEncoder::Finish() {
    // After renormalisation low < 0x8000 <= high and the interval does not straddle 0x4000..0xBFFF
    // as an underflow, so 01 (when low < 0x4000) or 10 followed by anything lies inside it.
    uint32_t bit = low_ >= 0x4000 ? 1u : 0u;
    merger_->PutArithmeticBit(bit);
    merger_->PutArithmeticRun(bit ^ 1u, pending_ + 1);
    pending_ = 0;
    // The decoder's code window ends at bit shifts + 15; raw bits come only behind it.
    uint64_t windowEnd = shifts_ + kCodeBits;
    merger_->PutArithmeticRun(0, windowEnd - merger_->ArithmeticCount());
    merger_->FlushRaw();
}

}  // namespace encoder
