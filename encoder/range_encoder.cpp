// range_encoder.cpp — ending the arithmetic-coded stream.
#include "encoder/range_encoder.h"

#include "platform/cpu_features.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUILLON_REPLAY_LZCNT 1
#else
#define QUILLON_REPLAY_LZCNT 0
#endif

namespace encoder {

namespace {

// The bit output of Replay's loop: the writer's state and the merger's count in locals, so that
// they stay in registers (through the members, the buffer's byte stores made every narrowing load
// them again, and their store-to-load round trips outlasted the narrowing itself).
struct FastSink {
    explicit FastSink(BitMerger& m) : merger(m), writer(m.Writer()), buffer(m.Writer().Buffer()) { Reload(); }

    void Bits(uint32_t value, int count) {
        if (nextRaw >= arithmetic + uint64_t(count)) {
            BitWriter::PutBits(state, buffer, value, count);
            arithmetic += uint64_t(count);
            if (state.used >= BitWriter::kBufferSize) {
                Sync();
                writer.Spill();
                Reload();
            }
            return;
        }
        Sync();
        merger.PutArithmeticBits(value, count);
        Reload();
    }
    BitMerger& Begin() {
        Sync();
        return merger;
    }
    void End() { Reload(); }

    // The writer's bit count is the merger's count's advance since the last reload: one counter
    // fewer in the loop.
    void Sync() {
        state.bitCount += arithmetic - reloaded;
        writer.Put(state);
        merger.SetArithmeticCount(arithmetic);
        reloaded = arithmetic;
    }
    void Reload() {
        state = writer.Take();
        arithmetic = merger.ArithmeticCount();
        reloaded = arithmetic;
        nextRaw = merger.NextRawPosition();
    }

    BitMerger& merger;
    BitWriter& writer;
    uint8_t* const buffer;
    BitWriter::State state;
    uint64_t arithmetic;
    uint64_t reloaded;
    uint64_t nextRaw;
};

}  // namespace

template <class Self>
inline __attribute__((always_inline)) void RangeEncoder::ReplayLoop(Self& self, const uint64_t* ops, size_t count) {
    Interval s = self.Load();
    FastSink sink(*self.merger_);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t op = ops[i];
        if ((op & kRawOp) != 0) {
            sink.Begin().PutRaw(kCodeBits + s.shifts, uint32_t(op), int((op >> 32) & 63));
            sink.End();
            continue;
        }
        Step(s, sink, uint32_t(op & 0xFFFF), uint32_t((op >> 16) & 0xFFFF), uint32_t((op >> 32) & 0xFFFF));
    }
    sink.Sync();
    self.Store(s);
}

void RangeEncoder::ReplayBaseline(const uint64_t* ops, size_t count) { ReplayLoop(*this, ops, count); }

#if QUILLON_REPLAY_LZCNT
__attribute__((target("lzcnt,bmi,bmi2"))) void RangeEncoder::ReplayLzcnt(const uint64_t* ops, size_t count) {
    ReplayLoop(*this, ops, count);
}

bool RangeEncoder::ReplaysWithLzcnt() {
    // BMI1 and BMI2 too: shifts by a register without CL.
    const cpu::Features& has = cpu::ThisProcessor();
    return has.lzcnt && has.bmi1 && has.bmi2;
}
#else
void RangeEncoder::ReplayLzcnt(const uint64_t* ops, size_t count) { ReplayLoop(*this, ops, count); }

bool RangeEncoder::ReplaysWithLzcnt() { return false; }
#endif

void RangeEncoder::Replay(const uint64_t* ops, size_t count) {
    if (ReplaysWithLzcnt())
        ReplayLzcnt(ops, count);
    else
        ReplayBaseline(ops, count);
}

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
