// fast_model.h — a frequency model laid out for the fast loop, and the symbol decode over it.
//
// The cumulative frequencies sit in one array of 16-bit values, zero from the terminator on, so that
// the search is a fixed-length loop without early exit or branch. Because the frequencies fall
// strictly from entry 0 to the terminator, the reference's "first k >= 1 with cumFreq[k] <= target"
// is the number of entries whose cumFreq exceeds the target, and exactly those entries take the
// increment: one compare per entry serves the search and the update. The target's division by the
// interval's width and the narrowing's two divisions by the total are multiplications by exact
// reciprocals (reciprocal_table.h): the table for the width alone made the loop 10-13% faster than
// one 32-bit division per symbol (cmake.elf, cxx-headers.tar; Xeon 2.0 GHz, gcc 12 -O2), and looking
// its entry up by top - bottom, beside the renormalisation, 8-9% (corpus) and 19% (random data) more.
//
// What bounds the loop is the chain from one symbol's code value to the next: the target, the
// compares, the entry's frequencies, the bounds, the renormalisation. Ten additions inserted on the
// target, on the entry's index or on the new code value each made random data 0.07-0.09 s slower in
// 0.56 s (16 MB: 32 M symbols, so 7-9 of the 10 cycles a symbol); inserted on total or on range /
// total, nothing. Counting the compares through a mask, comparing 32-bit products of the width
// in lanes instead of the target, taking the bounds from the compares instead of loading them, and
// decoding the symbol after the selector before branching on it were each no faster or slower; the
// mask's highest bit as the entry (LastAboveAndRaise) was faster. Also no faster (fastest of 7 in
// alternating runs, random data and cmake.elf): the selector's seven compares in general registers
// and summed (0.502 -> 0.510 s random), the hot state in a scope without calls (rescales deferred to
// after the step) or the pending match in memory to spare registers (within 1%), and one refill a
// step instead of one a decode. The loop runs at about 3 instructions a cycle (callgrind: 295 a byte
// of random data), yet taking out instructions off the chain gained nothing measurable.
//
// On the 15-core EPYC (family 26, AVX-512; one process alternating with the loop before, pairwise
// medians of 100-150 decodes of dict.txt, two equal builds 0.99-1.01) a move of the code value into a
// vector register and of the compares' mask back takes about 10 cycles, a third of a 64-slot
// search's chain; ten additions on the code value after every decode cost 16%, after the selector's
// alone 6%. Also no faster there: the selector's bounds floor(cumFreq * width / total) from the width
// alone with top and bottom picked by three levels of conditional moves (1.028, its twelve products
// compete for the multipliers), or the products compared and cumFreq picked that way (about 1.0);
// the symbol after the selector decoded before any branch on it, through one 64-slot search of
// its model (0.985, cxx-headers.tar 1.023); the raises in 16-byte stores matching the next search's
// loads; fewer values live across steps (copyPos derived, one stop bound: 0.986); -O3 or
// -fschedule-insns for this file; and the pending match copied on every step without a branch.
// The selector's search by bounds (SearchByBounds) gained where the tree of conditional moves
// did not: its bounds come from products kept from the model's last change, so the width meets one
// product each, and the picks are one chain of moves. Slower than it: those bounds from a share of
// the width before its shift (one more product on the width's path), and the 64-slot products from
// that width, shifted once the count is known (the count's move into a vector register costs what
// the earlier product saves); every candidate's renormalisation count formed beside the search and
// picked with its bounds (the counts wait on the bounds, and so on the width, as long as the picks
// wait on the offset, and the seven counts spill); the marker from 2 low and 2 high formed as scaled
// additions (a scaled address computation takes a cycle more than the shift it replaces).
// Kept after them: the selector's pick beside its bounds (the next model's address straight from the
// search), its entry index from memory, its products from the narrowed width, and (AVX2 build) its
// next products made in vector lanes from the raised frequencies' register. Slower than that
// (cmake.elf, cxx-headers.tar, dict.txt, kernelbase.dll, alternating runs): the entry counted by an
// add with carry after the moves instead of picked (no gain, 1.000-1.004), and one path for a literal
// and a 3- or 4-byte match, the position models searched as 64 slots and a literal a one-byte match
// without a copy, so that only a long match branches (1.012-1.022, with the compiler's branch on the
// kind after the decode and also with the kind as a mask it could not branch on); and of the vector
// products, those from the frequencies reloaded after the raise's store, with the reciprocal's high
// half always multiplied (cxx-headers.tar 1.016), or aligned to a line of their own.
// Latency probes on the EPYC (a chain of dependent instructions timed against one of additions) gave
// 2 cycles for each simple vector operation there (compare, pack, broadcast, and), 7 for a value's
// trip from a general register to a vector one and back, 1 for a spill and its reload (the store's
// data forwarded), 5 for a load. Eight additions inserted on each value of a step showed the
// numerator's and the entry's frequencies' paths in full on the chain, the selector's offset and the
// shift count nearly so, the literal model's width 3 cycles short of it, its total 2, the selector's
// pick 4, its top, width and low 5 to 7, its entry 7. Kept after that: the 64-slot and position
// products from the narrowed width, the count's index as a displacement and split over two bases,
// the selector's pick and entry in one register, and each group's compares counted without packs.
// Slower than them (alternating rounds of qcycles over the four corpus files): total - 1 moved from
// the numerator to the products' side (1.03: it lengthened the width's path, the longer one then);
// the selector's chain of moves run from its last entry down, so that the width enters it last (no
// gain, 1.00-1.01); the selector's next products from the reciprocal of its raised total read
// before the search, or kept in the model from the step before (1.01-1.02); the pick and entry as
// pick << 3 | entry (a shift on the pick's path; the 64-bit form's low half needs none); the
// renormalisation marker's (low & ~high) << 1 as (2 low) & ~(2 high) from doubles formed before the
// bounds, one operation fewer after them (no gain); and, in the 32-bit build, each group's compares
// counted from its own mask (1.04-1.08: the counts spill). Also slower (1.07-1.12): where the
// narrowed width is at least the total, the compares made against the top of the window the
// threshold must lie in, [rest * total, rest * total + total - 1], known before the shift, and the
// one entry that can fall inside it checked alone with conditional moves; exact, but slower, most
// likely through misses of the branch on narrowed >= total, which the data decides (not counted).
// Branch misses on the selector's symbol, counted and then timed. Counted by a simple predictor
// model (cachegrind's branch simulation, one two-bit counter a branch and no history, so an upper
// figure) over dict.txt's 0.80 M steps: 0.49 a step on the literal-or-match branch, 0.23 on the
// pending copy's, 0.04 on the match's kind, 0.79 a step (0.33 a decode) in all. Timed by a build
// that recorded each step's kind on a first decode and, on the later decodes of the same archive,
// branched on the recorded kind (a load off the chain, so a miss resolves long before the symbol is
// known) beside one that recorded on every decode (the same loads and stores), alternating: no
// faster (cycles a decode, recording / replaying: dict.txt 39.5-40.0 / 39.7-39.8, cxx-headers.tar
// 43.6-43.8 / 43.6, cmake.elf 41.3-41.7 / 41.5-43.0). So the misses look hidden behind the
// narrowing and the next model's loads: a branch-free path for the kinds has little to win, and the
// unexplained part of a step lies elsewhere. Also no faster: the rare paths (rescales, the end of a
// buffered run) marked unlikely so that they leave the hot line (dict.txt 37.9-38.3 -> 38.0-38.3,
// cxx-headers.tar 42.2-42.6 -> 42.5-42.9, cmake.elf 39.5-39.9 -> 39.7-40.3). Slower: the pending
// copy finished before a literal's decode instead of after it (1.02-1.04 on the product loop,
// 1.03-1.10 on the baseline one). Not its read of the destination, which the previous match's store
// past its end often overlaps: a short copy stored whole without that read (not exact, timed only;
// cmake.elf then fails its checksum, as a match from the window's far end reads the bytes it
// overwrote) was no faster in its usual place (dict.txt 38.1-38.3 / 38.3, cxx-headers.tar 42.3 /
// 42.5-42.7, kernelbase.dll 39.8 / 39.1-39.4); more likely the copy's instructions, ahead of the
// literal's search in the queue, delay its start. Slower too: the 64-slot search's numerator taken
// into its vector register by a store and a broadcast load instead of a move and a broadcast
// (1.03-1.05 on every file: the forwarded load takes longer than the move). And the selector's next
// products made after the step's other symbols instead of beside its raise, so that they would not
// take the multiplier ahead of the literal search's products (1.03-1.05 on every file: they, their
// stores and the next search's loads of them come that much nearer the next selector search).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder/frequency_model.h"
#include "decoder/reciprocal_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace WindowDecoder {

// The interval as low, its width and the code value's distance from low. Underflow steps and
// shifts act alike on low, high and code modulo 2^16 (an inverted bit 14 followed by a shift equals
// subtracting 0x4000 first), so offset = code - low only ever doubles and takes in a bit, and the
// width only doubles: no masks or inversions on the hot path. The reference's low, high and code are
// low, low + width - 1 and low + offset.
struct RangeState {
    uint32_t low;         // 16 bits
    uint32_t width;       // high - low + 1: above 0x4000 between symbols, at most 0x10000
    uint32_t offset;      // code - low, below width
    uint32_t reciprocal;  // reciprocals.range[width] (reciprocal_table.h)
    uint32_t targetShift; // RangeShift(width)
    // The width as the last narrowing left it, before its shift: width = narrowed << (40 - boundShift).
    // The selector's bounds start from it (SearchByBounds).
    uint32_t narrowed;
    uint32_t boundShift;
    uint32_t shift;  // the last renormalisation's count: width = narrowed << shift
};

struct alignas(64) FastModel {
    static constexpr int kSlots = 72;  // 64 symbols, the terminator, and zeros to a multiple of 8
    uint16_t cum[kSlots];
    uint16_t symbol[kSlots];
    int32_t symbolCount;

    void From(const FrequencyModel& model) {
        symbolCount = model.symbolCount;
        for (int i = 0; i < kSlots; ++i) {
            cum[i] = i <= symbolCount ? model.entries[i].cumFreq : 0;
            symbol[i] = i < symbolCount ? model.entries[i].symbol : 0;
        }
    }
    // Entries 0..n-1; the terminator never changes.
    void To(FrequencyModel& model) const {
        for (int i = 0; i < symbolCount; ++i) {
            model.entries[i].cumFreq = cum[i];
            model.entries[i].symbol = symbol[i];
        }
    }
};

// The loop is one function: called, each decode took the bit buffer and the interval through memory.
#if defined(__GNUC__)
#define QUILLON_HOT_INLINE inline __attribute__((always_inline))
#else
#define QUILLON_HOT_INLINE inline
#endif

// The selector (seven symbols, decoded every step) searched by its bounds instead of a target:
// scaled[k] = cum[k] * ceil(2^40 / total), made at each change of the model, gives entry k's bound
// (scaled[k] * width) >> 40 = floor(cum[k] * width / total) exactly (reciprocal_table.h's proof with
// a = cum[k] * width), and cum[k] > target exactly when that bound > offset: with the target
// floor(((offset + 1) * total - 1) / width), cum > target is cum * width >= (offset + 1) * total.
// So the offset meets the bounds directly and the symbol's own two bounds, the narrowing's top and
// bottom, come out of the search: the target's product, the frequency loads and the products after
// the search leave the chain from one code value to the next. 64-bit products: only where they are
// one instruction.
constexpr bool kSelectorByBounds = sizeof(void*) >= 8;

struct alignas(64) SelectorModel : FastModel {
    static constexpr int kEntries = 7;  // the selector's symbols; entry 7 is the terminator
    uint64_t scaled[kEntries + 1];  // the terminator's is 0
    // Each entry's symbol times pickScale, picked beside the bounds (Bounded::pick).
    uint32_t pick[kEntries];
    uint32_t pickScale;
    // k << 32 | pick[k]: the search carries the pick and the entry in one register, the pick as its
    // low half, which needs no operation to take out.
    uint64_t pickAndEntry[kEntries];

    void From(const FrequencyModel& model, uint32_t scale = 1) {
        FastModel::From(model);
        pickScale = scale;
        Reordered();
        Rescaled();
    }
    // After every change of the order of the symbols (a rebuild).
    void Reordered() {
        for (int k = 0; k < kEntries; ++k) {
            pick[k] = symbol[k] * pickScale;
            pickAndEntry[k] = uint64_t(k) << 32 | pick[k];
        }
    }
    // After every change of the frequencies.
    void Rescaled() {
        const uint64_t reciprocal = reciprocals.total[cum[0]];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
        for (int k = 0; k < kEntries; ++k) scaled[k] = cum[k] * reciprocal;
        scaled[kEntries] = 0;
    }
};

// Entry j of the selector for the offset, with its bounds: top = bound j, bottom = bound j + 1, and
// pick[j]. The loop scales the symbol to the byte offset of its literal model: picked beside the
// bounds, the next decode's model is one load from the search, not a load of the symbol and an
// address computed from it before the model's total and frequencies can load.
struct Bounded {
    uint32_t entry;
    uint32_t top;
    uint32_t bottom;
    uint32_t pick;
};

// The bounds above the offset are a run from entry 0 (whose bound is the width), so the last of
// them is the entry: picked by conditional moves in chains side by side, one compare each.
// The width is narrowed << (40 - boundShift), and (scaled * narrowed << s) >> 40 is
// (scaled * narrowed) >> (40 - s) (the product stays below 2^57): the products start from the
// narrowed width while the renormalisation's count is still being formed, and only a shift by the
// count follows it.
QUILLON_HOT_INLINE Bounded SearchByBounds(const SelectorModel& m, uint32_t width, uint32_t narrowed,
                                          uint32_t boundShift, uint32_t offset) {
    uint32_t bound[SelectorModel::kEntries + 1];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
    for (int k = 1; k < SelectorModel::kEntries; ++k) bound[k] = uint32_t((m.scaled[k] * narrowed) >> boundShift);
    bound[SelectorModel::kEntries] = 0;
    uint32_t top = width, bottom = bound[1];
    uint64_t pickAndEntry = m.pickAndEntry[0];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
    for (int k = 1; k < SelectorModel::kEntries; ++k) {
#if defined(__GNUC__) && defined(__x86_64__)
        // Written out: the compiler made branches of the first and last picks, which the data
        // decides at random. The pick and the entry in one register: one register for each was one
        // more value spilled across the step, and the spills it chose were on the chain.
        __asm__("cmpl %[bound], %[offset]\n\t"
                "cmovbl %[bound], %[top]\n\t"
                "cmovbl %[next], %[bottom]\n\t"
                "cmovbq %[pickK], %[pick]"
                : [top] "+r"(top), [bottom] "+r"(bottom), [pick] "+r"(pickAndEntry)
                : [bound] "r"(bound[k]), [next] "r"(bound[k + 1]), [offset] "r"(offset),
                  [pickK] "m"(m.pickAndEntry[k])
                : "cc");
#else
        const bool above = bound[k] > offset;
        top = above ? bound[k] : top;
        bottom = above ? bound[k + 1] : bottom;
        pickAndEntry = above ? m.pickAndEntry[k] : pickAndEntry;
#endif
    }
    const Bounded found{uint32_t(pickAndEntry >> 32), top, bottom, uint32_t(pickAndEntry)};
    return found;
}
QUILLON_HOT_INLINE Bounded SearchByBounds(const SelectorModel& m, uint32_t width, uint32_t offset) {
    return SearchByBounds(m, width, width, 40, offset);
}

// Once in about 240 decodes of a model: through the shared code, so Halve and Rebuild stay one.
void RescaleFastModel(FastModel& fast, FrequencyModel& model);
// FrequencyModel::Halve on the fast model's entries, in place.
void HalveFastModel(FastModel& fast);


QUILLON_HOT_INLINE uint32_t LeadingZeros32(uint32_t x) {  // x != 0
#if defined(__GNUC__)
    return uint32_t(__builtin_clz(x));
#else
    uint32_t n = 0;
    while ((x & 0x80000000u) == 0) {
        x <<= 1;
        ++n;
    }
    return n;
#endif
}

QUILLON_HOT_INLINE uint32_t HighestBit32(uint32_t x) {  // x != 0
#if defined(__GNUC__)
    return uint32_t(31 ^ __builtin_clz(x));
#else
    return 31 - LeadingZeros32(x);
#endif
}

// The two builds of the loop (window_decoder.h): the processor family's baseline, and x86 with
// AVX2, BMI1, BMI2 and LZCNT, compiled as one function with those targets. Only the highest-bit scan
// is written differently for them; everything else is the same source, compiled for its target.
struct BaselineCpu {
    static constexpr bool kHasLzcnt = false;
};
struct Avx2Cpu {
    static constexpr bool kHasLzcnt = true;
};

// As a size_t for an index: from the builtin's int, the compiler spent a sign extension on it. Where
// the processor has LZCNT the builtin is that (one cycle, where BSR takes up to four on some cores).
template <class Cpu>
QUILLON_HOT_INLINE size_t HighestBit64(uint64_t x) {  // x != 0
#if defined(__GNUC__) && defined(__x86_64__)
    if constexpr (Cpu::kHasLzcnt) {
        return size_t(uint32_t(__builtin_clzll(x))) ^ 63u;
    } else {
        uint64_t index;
        __asm__("bsrq %1, %0" : "=r"(index) : "rm"(x));
        return size_t(index);
    }
#elif defined(__GNUC__)
    return size_t(63 ^ __builtin_clzll(x));
#else
    const uint32_t high = uint32_t(x >> 32);
    return high != 0 ? 32 + HighestBit32(high) : HighestBit32(uint32_t(x));
#endif
}

// The number of entries above target, each of them raised by the increment. The plain loop is what
// the compiler vectorises on its own; with SSE2 the same is written out, unrolled and counted in
// 16-bit lanes (the compiler's loop took 11 instructions per 8 entries, this one 5): 7-8% faster on
// cmake.elf, cxx-headers.tar and dict.txt.
template <int Slots>
QUILLON_HOT_INLINE uint32_t CountAboveAndRaise(uint16_t* cum, int16_t target) {
#if defined(__SSE2__)
    const __m128i threshold = _mm_set1_epi16(target);
    const __m128i increment = _mm_set1_epi16(FrequencyModel::kIncrement);
    __m128i count = _mm_setzero_si128();
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
    for (int k = 0; k < Slots; k += 8) {
        __m128i* lane = reinterpret_cast<__m128i*>(cum + k);
        const __m128i v = _mm_load_si128(lane);
        const __m128i above = _mm_cmpgt_epi16(v, threshold);
        _mm_store_si128(lane, _mm_add_epi16(v, _mm_and_si128(above, increment)));
        count = _mm_sub_epi16(count, above);
    }
    // Each lane counted at most Slots / 8 entries: its low byte holds it, and the bytes sum up.
    const __m128i sums = _mm_sad_epu8(count, _mm_setzero_si128());
    return uint32_t(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
#else
    uint16_t count = 0;
    for (int i = 0; i < Slots; ++i) {
        const int16_t above = int16_t(cum[i]) > target;
        count = uint16_t(count + above);
        cum[i] = uint16_t(cum[i] + (above << 3));
    }
    return count;
#endif
}

#if defined(__SSE2__)
// The last entry above target, raising each entry above it by the increment, as a position for
// EntryAt. Entry 0 always lies above (total > target) and the entries above are a run from entry 0,
// so the highest set bit of the compares' mask is that entry: no count, no sum across lanes. Against
// the count in lanes (random data, 16 MB, qbench compare, fastest of 5, three alternating runs):
// 0.531 -> 0.518 s; cmake.elf 0.084 -> 0.082 s; dict.txt within the noise. One
// model register (the selector's) gives its mask straight to a byte mask, two bits an entry, whose
// highest bit is the entry's high byte: the position is then 2 j + 1, an address without a shift.
template <int Slots, class Cpu = BaselineCpu>
QUILLON_HOT_INLINE size_t LastAboveAndRaise(uint16_t* cum, int16_t target) {
    const __m128i threshold = _mm_set1_epi16(target);
    const __m128i increment = _mm_set1_epi16(FrequencyModel::kIncrement);
    __m128i above[Slots / 8];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
    for (int k = 0; k < Slots / 8; ++k) {
        __m128i* lane = reinterpret_cast<__m128i*>(cum + 8 * k);
        const __m128i v = _mm_load_si128(lane);
        above[k] = _mm_cmpgt_epi16(v, threshold);
        _mm_store_si128(lane, _mm_add_epi16(v, _mm_and_si128(above[k], increment)));
    }
    if constexpr (Slots == 8) {
        return HighestBit64<Cpu>(uint32_t(_mm_movemask_epi8(above[0])));
    } else {
        uint64_t mask = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
        for (int k = 0; k < Slots / 8; k += 2) {
            const __m128i pair = _mm_packs_epi16(above[k], k + 1 < Slots / 8 ? above[k + 1] : _mm_setzero_si128());
            mask |= uint64_t(uint32_t(_mm_movemask_epi8(pair))) << (8 * k);
        }
        return HighestBit64<Cpu>(mask);
    }
}

// Entry j + delta of a model's array, from LastAboveAndRaise's position of entry j.
template <int Slots>
QUILLON_HOT_INLINE uint32_t EntryAt(const uint16_t* entries, size_t position, int delta) {
    if constexpr (Slots == 8) {
        uint16_t value;
        std::memcpy(&value, reinterpret_cast<const char*>(entries) + position - 1 + 2 * delta, 2);
        return value;
    } else {
        return entries[position + delta];
    }
}
#else
template <int Slots, class Cpu = BaselineCpu>
QUILLON_HOT_INLINE size_t LastAboveAndRaise(uint16_t* cum, int16_t target) {
    return CountAboveAndRaise<Slots>(cum, target) - 1;
}
template <int Slots>
QUILLON_HOT_INLINE uint32_t EntryAt(const uint16_t* entries, size_t position, int delta) {
    return entries[position + delta];
}
#endif

}  // namespace WindowDecoder
