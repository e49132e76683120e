// window_decoder_fast.cpp — the product's decoding loop, DecodeEntry. It gives the same bytes, statuses
// and notifications in the same order as the reference loop (reference_decoder.h); what differs is how: hot state in locals,
// a 64-bit bit buffer, renormalisation and raw fields in one shift, a search without branches or
// divisions, reciprocals for the narrowing, matches copied in blocks, and a checksum over 16 bytes
// at a time. Everything is written back to the shared state on every exit, so the two loops can take
// turns on one archive.
#include <cstring>

#include "decoder/bit_register.h"
#include "decoder/fast_bit_source.h"
#include "decoder/fast_model.h"
#include "decoder/hooks.h"
#include "decoder/range_decoder.h"
#include "decoder/reciprocal_table.h"
#include "decoder/tables.h"
#include "decoder/window_decoder.h"
#include "decoder/window_decoder_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUILLON_HAS_AVX2_LOOP 1
#else
#define QUILLON_HAS_AVX2_LOOP 0
#endif

namespace WindowDecoder {

// The halving (49 of every 50 rescales) in place, as FrequencyModel::Halve does it on its entries;
// only the rebuild's exchange sort goes through the shared code. Through To, Halve and From every
// time, the rescales took 4.3% of the decoding time of random data (perf); in place, random data
// 0.490 -> 0.481 s and cmake.elf 0.077 -> 0.076 s (fastest of 7, three alternating runs).
void RescaleFastModel(FastModel& fast, FrequencyModel& model) {
    if (--model.rescaleCountdown != 0) {
        uint16_t* cum = fast.cum;
        for (int32_t i = fast.symbolCount - 1; i >= 0; --i) {
            uint16_t halved = uint16_t(cum[i] >> 1);
            if (halved <= cum[i + 1]) halved = uint16_t(cum[i + 1] + 1);
            cum[i] = halved;
        }
        return;
    }
    ++model.rescaleCountdown;  // Rescale counts it down again and takes the rebuild
    fast.To(model);
    model.Rescale();
    fast.From(model);
}

namespace {

constexpr uint16_t kProgressInterval = 2048;

// The loop's copies of the nine models, in the order of State.
struct FastModels {
    FastModel selector;
    FastModel literal[kLiteralQuarters];
    FastModel length;
    FastModel longMatchPositions;
    FastModel match3Positions;
    FastModel match4Positions;

    void From(const State& s) {
        selector.From(s.selectorModel);
        for (int k = 0; k < kLiteralQuarters; ++k) literal[k].From(s.literalModels[k]);
        length.From(s.lengthModel);
        longMatchPositions.From(s.longMatchPositions);
        match3Positions.From(s.match3Positions);
        match4Positions.From(s.match4Positions);
    }
    void To(State& s) const {
        selector.To(s.selectorModel);
        for (int k = 0; k < kLiteralQuarters; ++k) literal[k].To(s.literalModels[k]);
        length.To(s.lengthModel);
        longMatchPositions.To(s.longMatchPositions);
        match3Positions.To(s.match3Positions);
        match4Positions.To(s.match4Positions);
    }
};

FastModels models;

// The checksum of a run without its byte-serial chain. One step is c = rotl1(c ^ b), and rotation
// distributes over XOR, so after n bytes c = rotl_n(c ^ X) with X the XOR of rotr_i(b_i) over the
// run. Rotations by i repeat every 16 bytes: X folds the XOR of all 16-byte blocks, one rotation per
// lane.
uint16_t ChecksumRun(uint16_t checksum, const uint8_t* bytes, uint32_t count) {
    uint64_t lanes[2] = {0, 0};
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint64_t a, b;
        std::memcpy(&a, bytes + i, 8);
        std::memcpy(&b, bytes + i + 8, 8);
        lanes[0] ^= a;
        lanes[1] ^= b;
    }
    uint8_t folded[16];
    std::memcpy(folded, lanes, 16);  // byte k of the memory order is lane k on any byte order
    for (uint32_t k = i; k < count; ++k) folded[k & 15] = uint8_t(folded[k & 15] ^ bytes[k]);
    uint32_t x = 0;
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t lane = folded[k];
        x ^= ((lane >> k) | (lane << (16 - k))) & 0xFFFFu;
    }
    const uint32_t turn = count & 15;
    const uint32_t c = (uint32_t(checksum) ^ x) & 0xFFFFu;
    return uint16_t(((c << turn) | (c >> (16 - turn))) & 0xFFFFu);
}

// Copies length bytes from offset back. Blocks when neither run wraps and they do not overlap;
// otherwise byte by byte in increasing order, which repeats the bytes just written as the format
// requires when offset < length.
// Short blocks are two overlapping fixed-size moves, both inside the match: nothing outside it is
// touched, since the bytes just past it are the oldest in the window and still to be copied from.
// (Called per match, memmove took 10% of the decoding time of cmake.elf in a profile.)
QUILLON_HOT_INLINE void CopyBlock(uint8_t* to, const uint8_t* from, uint32_t length) {
    uint64_t a, b;
    if (length <= 8) {
        uint32_t c, d;
        if (length >= 4) {
            std::memcpy(&c, from, 4);
            std::memcpy(&d, from + length - 4, 4);
            std::memcpy(to, &c, 4);
            std::memcpy(to + length - 4, &d, 4);
        } else {  // 3
            uint16_t e;
            std::memcpy(&e, from, 2);
            const uint8_t f = from[2];
            std::memcpy(to, &e, 2);
            to[2] = f;
        }
        return;
    }
    while (length > 16) {
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + 8, &b, 8);
        to += 16;
        from += 16;
        length -= 16;
    }
    if (length > 8) {
        std::memcpy(&a, from, 8);
        std::memcpy(to, &a, 8);
    }
    std::memcpy(&b, from + length - 8, 8);
    std::memcpy(to + length - 8, &b, 8);
}

#if defined(__SSE2__)
// First 16 bytes all ones, then 16 zeros: loaded at 16 - n, the mask of the first n bytes.
alignas(16) const uint8_t kLeadingBytesMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A match whose source lies at least 16 bytes from its destination, neither run wrapping: 16-byte
// moves, each reading only bytes that are final already (behind it) or untouched (ahead of it), so
// long matches that overlap their source by 16 or more need no byte loop. Up to 16 bytes it is one
// masked move that writes the bytes past the match back with their own values: no byte outside the
// match changes and no branch depends on the length. Its load of the destination often meets the
// store of the match just before; done at once that stall sat on the decoding chain (cxx-headers.tar
// 0.070 -> 0.086 s in-process), deferred behind the next symbol (FinishCopy) it does not. The
// window's slack takes the overhang at its end.
QUILLON_HOT_INLINE void CopyFar(uint8_t* to, const uint8_t* from, uint32_t length) {
    const __m128i* source = reinterpret_cast<const __m128i*>(from);
    __m128i* target = reinterpret_cast<__m128i*>(to);
    if (length <= 16) {
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLeadingBytesMask + 16 - length));
        const __m128i old = _mm_loadu_si128(target);
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(mask, _mm_loadu_si128(source)), _mm_andnot_si128(mask, old)));
        return;
    }
    if (length > 32) {
        uint32_t done = 0;
        do {
            _mm_storeu_si128(target + done / 16, _mm_loadu_si128(source + done / 16));
            done += 16;
        } while (done + 16 < length);
    } else {
        _mm_storeu_si128(target, _mm_loadu_si128(source));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length - 16)));
}
#endif

QUILLON_HOT_INLINE uint32_t CopyMatch(uint8_t* window, uint32_t pos, uint32_t mask, uint32_t offset, uint32_t length) {
    const uint32_t src = (pos - offset) & mask;
    const uint32_t size = mask + 1;
#if defined(__SSE2__)
    if (src + length <= size && pos + length <= size && (src + 16 <= pos || pos + 16 <= src)) {
        CopyFar(window + pos, window + src, length);
        return pos + length == size ? 0 : pos + length;
    }
#endif
    // Disjoint runs, neither wrapping. The source may lie ahead of pos when it reaches back past the
    // window's start: then its distance is windowSize - offset, not offset.
    if (src + length <= size && pos + length <= size && (src + length <= pos || pos + length <= src)) {
        CopyBlock(window + pos, window + src, length);
        return pos + length == size ? 0 : pos + length;
    }
    for (uint32_t i = 0, from = src; i < length; ++i) {
        window[pos] = window[from];
        pos = (pos + 1) & mask;
        from = (from + 1) & mask;
    }
    return pos;
}

inline uint32_t CodeOf(const RangeState& rs) { return (rs.low + rs.offset) & 0xFFFFu; }

// The hot state of one entry's loop.
struct HotState {
    RangeState rs;
    uint8_t* window;
    uint32_t pos;
    uint32_t mask;
    int32_t remaining;
    // The last match, copied only once the next symbol is decoded (copyLength 0: none pending).
    // Nothing reads the window while symbols decode, so the copy's loads (its source prefetched when
    // it was scheduled) and stores overlap the next decode instead of holding it up. With CopyFar:
    // cxx-headers.tar 2-3% faster in-process (qbench compare, fastest of 11: 0.0684-0.0709 s before,
    // 0.0671-0.0679 s after), 1.4% more instructions (callgrind: 279.5 M -> 283.2 M).
    uint32_t copyPos;
    uint32_t copyOffset;
    uint32_t copyLength;
};

// Copies the pending match. It must run before anything else touches the window: a later byte
// written first could be one the match reads, when its source reaches back nearly a window.
QUILLON_HOT_INLINE void FinishCopy(HotState& l) {
    if (l.copyLength != 0) {
        CopyMatch(l.window, l.copyPos, l.mask, l.copyOffset, l.copyLength);
        l.copyLength = 0;
    }
}

// One selector symbol and what it brings; returns the bytes it added to the entry.
template <class Cpu, class Bits>
QUILLON_HOT_INLINE void Step(HotState& l, Bits& bits) {
    State& s = state;
    const uint32_t selector = DecodeFast<8, Cpu>(models.selector, s.selectorModel, l.rs, bits);
    if (selector < uint32_t(kLiteralQuarters)) {
        l.remaining -= 1;
        const uint8_t literal =
            uint8_t(DecodeFast<64, Cpu>(models.literal[selector], s.literalModels[selector], l.rs, bits));
        FinishCopy(l);
        l.window[l.pos] = literal;
        l.pos = (l.pos + 1) & l.mask;
        return;
    }
    uint32_t length, slot, offset;
    if (selector == uint32_t(kMatch3)) {
        length = 3;
        slot = DecodeFast<24, Cpu>(models.match3Positions, s.match3Positions, l.rs, bits);
    } else if (selector == uint32_t(kMatch4)) {
        length = 4;
        slot = DecodeFast<40, Cpu>(models.match4Positions, s.match4Positions, l.rs, bits);
    } else {
        const uint32_t lslot = DecodeFast<32, Cpu>(models.length, s.lengthModel, l.rs, bits);
        length = uint32_t(kSlotTables.lengthBase[lslot]) + bits.Take(lengthExtraBits[lslot]) + kMinLongMatch;
        slot = DecodeFast<48, Cpu>(models.longMatchPositions, s.longMatchPositions, l.rs, bits);
    }
    offset = uint32_t(kSlotTables.positionBase[slot]) + bits.Take(positionExtraBits[slot]) + 1;
    l.remaining -= int32_t(length);
    FinishCopy(l);
#if defined(__GNUC__)
    __builtin_prefetch(l.window + ((l.pos - offset) & l.mask));
#endif
    l.copyPos = l.pos;
    l.copyOffset = offset;
    l.copyLength = length;
    l.pos = (l.pos + length) & l.mask;
}

// Steps for as long as the entry's loop would take the buffered branch again at once: no flush due,
// bytes left, no progress call next and the buffer's margin kept. Its copies of the hot state are
// locals whose address nothing takes, so the compiler keeps them in registers; the loop's own
// state is seen by the save lambda and the calls around it, and lived in stack slots: every symbol
// stored the interval and the bit buffer and loaded them again on the decoding chain. Alone it
// measured no faster; with the shorter chain of the changes after it, stepping in the entry's loop
// instead is slower: random data 0.482 -> 0.531 s, cmake.elf 0.075 -> 0.079 s, dict.txt 0.0268 ->
// 0.0273 s (fastest of 7, three alternating runs).
template <class Cpu>
QUILLON_HOT_INLINE void RunBuffered(HotState& entryState, BufferedBits& entryBits, int32_t flushThreshold) {
    HotState l = entryState;
    BufferedBits bits = entryBits;
    uint16_t countdown = progressCountdown;
    for (;;) {
        Step<Cpu>(l, bits);
        if (l.remaining <= flushThreshold || l.remaining <= 0 || countdown == 1 || !bits.HasMargin()) break;
        --countdown;
    }
    progressCountdown = countdown;
    entryState = l;
    entryBits = bits;
}

template <class Cpu>
QUILLON_HOT_INLINE ArchiveStatus DecodeEntryLoop(quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                                                 const char* entryName) {
    State& s = state;
    // The loop relies on what decoding keeps true: a primed register, an interval wider than 0x4000
    // with the code value inside. No stream leads elsewhere; only a caller that sets the register or
    // the interval by hand can, and gets the status of damaged data.
    const uint32_t width = uint32_t(rangeDecoder.high) - rangeDecoder.low + 1;
    if (s.window != nullptr && ((BitRegister::value & 0xFFu) == 0 || width <= 0x4000 ||
                                BitRegister::Code() < rangeDecoder.low || BitRegister::Code() > rangeDecoder.high))
        return s.status = ARC_BAD_DATA;
    const ArchiveStatus begun = BeginEntry(sink, size, notifyKind, entryName);
    if (begun != ARC_OK) return begun;

    HotState l{{rangeDecoder.low, width, uint32_t(BitRegister::Code() - rangeDecoder.low), reciprocals.range[width], uint32_t(RangeShift(width))},
               s.window,
               s.windowPos,
               s.windowMask,
               size,
               0,
               0,
               0};
    BufferedBits bits;
    bits.Load();
    models.From(s);
    // Writes everything back, so that the shared state is exactly the reference's at this point.
    auto save = [&]() {
        FinishCopy(l);
        rangeDecoder.low = uint16_t(l.rs.low);
        rangeDecoder.high = uint16_t(l.rs.low + l.rs.width - 1);
        bits.Save(CodeOf(l.rs));
        models.To(s);
        s.windowPos = l.pos;
        s.remaining = l.remaining;
    };

    while (l.remaining > 0) {
        if (--progressCountdown == 0) {
            s.remaining = l.remaining;
            if (pfnArchiveProgress(size - l.remaining, size) == 0) {
                save();
                return ARC_CANCELLED;
            }
            progressCountdown = kProgressInterval;
        }
        if (bits.HasMargin()) {
            RunBuffered<Cpu>(l, bits, s.flushThreshold);
        } else {
            // Near the end of the source's buffer: the register takes the bits, so a refill or a
            // volume switch (and its notifications) comes at exactly its place.
            bits.Save(CodeOf(l.rs));
            RegisterBits exact;
            Step<Cpu>(l, exact);
            bits.Load();
        }
        if (l.remaining <= s.flushThreshold) {
            FinishCopy(l);
            s.windowPos = l.pos;
            s.remaining = l.remaining;
            const ArchiveStatus flushed = FlushWhenDue(ChecksumRun);
            if (flushed != ARC_OK) {
                save();
                return flushed;
            }
        }
    }
    save();
    return EndEntry(size, ChecksumRun);
}

}  // namespace

ArchiveStatus DecodeEntryBaseline(quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName) {
    return DecodeEntryLoop<BaselineCpu>(sink, size, notifyKind, entryName);
}

#if QUILLON_HAS_AVX2_LOOP
// Everything the loop inlines is compiled for these targets here; what it calls stays the baseline's.
__attribute__((target("avx2,bmi,bmi2,lzcnt"))) ArchiveStatus DecodeEntryAvx2(quillon::EntrySink* sink, int32_t size,
                                                                          int32_t notifyKind, const char* entryName) {
    return DecodeEntryLoop<Avx2Cpu>(sink, size, notifyKind, entryName);
}

bool HasAvx2Loop() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("lzcnt");
    }();
    return supported;
}
#else
ArchiveStatus DecodeEntryAvx2(quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName) {
    return DecodeEntryBaseline(sink, size, notifyKind, entryName);
}

bool HasAvx2Loop() { return false; }
#endif

ArchiveStatus DecodeEntry(quillon::EntrySink* sink, int32_t size, int32_t notifyKind, const char* entryName) {
    return HasAvx2Loop() ? DecodeEntryAvx2(sink, size, notifyKind, entryName)
                         : DecodeEntryBaseline(sink, size, notifyKind, entryName);
}

}  // namespace WindowDecoder
