// bit_merger.cpp — placing raw bits between the arithmetic coder's output bits.
#include "encoder/bit_merger.h"

namespace encoder {

void BitMerger::ReleaseRawBits() {
    // A group at position p stands before arithmetic bit p, so equality releases it: with 5 bits
    // written, position 5 goes out and 6 waits.
    while (!waiting_.empty() && waiting_.front().position <= arithmeticCount_) {
        out_->PutBits(waiting_.front().value, waiting_.front().count);
        waiting_.pop_front();
    }
    nextRawPosition_ = waiting_.empty() ? UINT64_MAX : waiting_.front().position;
}

void BitMerger::PutArithmeticRun(uint32_t bit, uint64_t count) {
    while (count > 0) {
        if (nextRawPosition_ <= arithmeticCount_) ReleaseRawBits();
        // At least 1 after the release, so the loop advances. With 10 bits to put and raw bits 4
        // ahead, runs of 4 and 6 result.
        uint64_t untilRaw = nextRawPosition_ - arithmeticCount_;
        uint64_t run = count < untilRaw ? count : untilRaw;
        out_->PutRun(bit, run);
        arithmeticCount_ += run;
        count -= run;
    }
}

void BitMerger::PutRaw(uint64_t position, uint32_t value, int count) {
    if (count == 0) return;
    // Straight out only when nothing waits, or these bits would overtake earlier groups.
    if (waiting_.empty() && position <= arithmeticCount_) {
        out_->PutBits(value, count);
        return;
    }
    waiting_.push_back({position, value, count});
    if (waiting_.size() == 1) nextRawPosition_ = position;
}

void BitMerger::FlushRaw() {
    for (const RawGroup& group : waiting_) out_->PutBits(group.value, group.count);
    waiting_.clear();
    nextRawPosition_ = UINT64_MAX;
}

}  // namespace encoder
