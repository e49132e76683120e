// window_decoder_fast.cpp — the product's decoding loop, DecodeEntry. It gives the same bytes, statuses
// and notifications in the same order as the reference loop (reference_decoder.h); what differs is how: hot state in locals,
// a 64-bit bit buffer, renormalisation and raw fields in one shift, a search without branches or
// divisions, reciprocals for the narrowing, matches copied in blocks, and a checksum over 16 bytes
// at a time. Everything is written back to the context on every exit, so the two loops can take
// turns on one archive.
#include <cstring>

#include "decoder/bit_register.h"
#include "platform/cpu_features.h"
#include "decoder/fast_bit_source.h"
#include "decoder/fast_model.h"
#include "decoder/hooks.h"
#include "decoder/range_decoder.h"
#include "decoder/reciprocal_table.h"
#include "decoder/renormalisation.h"
#include "decoder/tables.h"
#include "decoder/window_decoder.h"
#include "decoder/window_decoder_state.h"

// The second copy is a target region: GCC's and Clang's forms. A build made for size (the disc's
// launcher, QUILLON_DECODER_BASELINE_ONLY) keeps the one copy every processor runs.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(QUILLON_DECODER_BASELINE_ONLY)
#define QUILLON_HAS_AVX2_LOOP 1
#include <immintrin.h>
#else
#define QUILLON_HAS_AVX2_LOOP 0
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace WindowDecoder {

// The halving (49 of every 50 rescales) in place, as FrequencyModel::Halve does it on its entries;
// only the rebuild's exchange sort goes through the shared code. Through To, Halve and From every
// time, the rescales took 4.3% of the decoding time of random data (perf); in place, random data
// 0.490 -> 0.481 s and cmake.elf 0.077 -> 0.076 s (fastest of 7, three alternating runs).
void RescaleFastModel(FastModel& fast, FrequencyModel& model) {
    if (--model.rescaleCountdown != 0) {
        HalveFastModel(fast);
        return;
    }
    ++model.rescaleCountdown;  // Rescale counts it down again and takes the rebuild
    fast.To(model);
    model.Rescale();
    fast.From(model);
}

// Halve's loop, halved[i] = max(cum[i] >> 1, halved[i + 1] + 1) from the terminator down, is a chain
// through every entry. Unrolled it is halved[i] = max over j >= i of ((cum[j] >> 1) + j) - i, the
// terminator's 0 included: a suffix maximum, which takes three shifted maxima a register of eight
// and one carry from the register above it, and no chain from entry to entry.
void HalveFastModel(FastModel& fast) {
    uint16_t* cum = fast.cum;
    const int32_t n = fast.symbolCount;
#if defined(__SSE2__)
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i terminator = _mm_set1_epi16(int16_t(n));
    __m128i carry = _mm_setzero_si128();  // the maximum of the entries above this register
    for (int32_t k = (n / 8) * 8; k >= 0; k -= 8) {
        __m128i* lane = reinterpret_cast<__m128i*>(cum + k);
        const __m128i old = _mm_load_si128(lane);
        const __m128i index = _mm_add_epi16(lanes, _mm_set1_epi16(int16_t(k)));
        // Entries past the terminator count as 0, which is below the terminator's own n.
        const __m128i inside = _mm_cmpgt_epi16(_mm_add_epi16(terminator, _mm_set1_epi16(1)), index);
        __m128i best = _mm_and_si128(_mm_add_epi16(_mm_srli_epi16(old, 1), index), inside);
        best = _mm_max_epi16(best, _mm_srli_si128(best, 2));
        best = _mm_max_epi16(best, _mm_srli_si128(best, 4));
        best = _mm_max_epi16(best, _mm_srli_si128(best, 8));
        best = _mm_max_epi16(best, carry);
        carry = _mm_shufflelo_epi16(best, 0);
        carry = _mm_unpacklo_epi64(carry, carry);
        // Entries from the terminator on keep their values.
        const __m128i below = _mm_cmpgt_epi16(terminator, index);
        const __m128i halved = _mm_sub_epi16(best, index);
        _mm_store_si128(lane, _mm_or_si128(_mm_and_si128(below, halved), _mm_andnot_si128(below, old)));
    }
#else
    for (int32_t i = n - 1; i >= 0; --i) {
        uint16_t halved = uint16_t(cum[i] >> 1);
        if (halved <= cum[i + 1]) halved = uint16_t(cum[i + 1] + 1);
        cum[i] = halved;
    }
#endif
}

namespace {

constexpr uint16_t kProgressInterval = 2048;

// The loop's copies of the nine models, in the order of State.
struct FastModels {
    SelectorModel selector;
    FastModel literal[kLiteralQuarters];
    FastModel length;
    FastModel longMatchPositions;
    FastModel match3Positions;
    FastModel match4Positions;

    void From(const State& s) {
        selector.From(s.selectorModel, uint32_t(sizeof(FastModel)));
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

#if defined(__SSE2__)
// First 16 bytes all ones, then 16 zeros: loaded at 16 - n, the mask of the first n bytes.
alignas(16) const uint8_t kLeadingBytesMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Row p - 1: byte i of a run repeated every p bytes (p = 16: every byte in place).
struct RepeatShuffles {
    uint8_t rows[16][16];
};
constexpr RepeatShuffles MakeRepeatShuffles() {
    RepeatShuffles t{};
    for (int p = 1; p <= 16; ++p)
        for (int i = 0; i < 16; ++i) t.rows[p - 1][i] = uint8_t(i % p);
    return t;
}
alignas(16) constexpr RepeatShuffles kRepeatShuffleTable = MakeRepeatShuffles();
constexpr const uint8_t (&kRepeatShuffle)[16][16] = kRepeatShuffleTable.rows;
#endif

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

}  // namespace

#define QUILLON_LOOP_AVX2 0
namespace baseline_loop {
#include "decoder/fast_loop.h"
}  // namespace baseline_loop
#undef QUILLON_LOOP_AVX2

#if QUILLON_HAS_AVX2_LOOP
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,lzcnt,popcnt")
#endif
#define QUILLON_LOOP_AVX2 1
namespace avx2_loop {
#include "decoder/fast_loop.h"
}  // namespace avx2_loop
#undef QUILLON_LOOP_AVX2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

ArchiveStatus DecodeEntryBaseline(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                                 const char* entryName) {
    return baseline_loop::DecodeEntryLoop(context, sink, size, notifyKind, entryName);
}

#if QUILLON_HAS_AVX2_LOOP
ArchiveStatus DecodeEntryAvx2(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                                 const char* entryName) {
    return avx2_loop::DecodeEntryLoop(context, sink, size, notifyKind, entryName);
}

bool HasAvx2Loop() {
    const cpu::Features& has = cpu::ThisProcessor();
    return has.avx2 && has.bmi1 && has.bmi2 && has.lzcnt && has.popcnt;
}
#else
ArchiveStatus DecodeEntryAvx2(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                                 const char* entryName) {
    return DecodeEntryBaseline(context, sink, size, notifyKind, entryName);
}

bool HasAvx2Loop() { return false; }
#endif

ArchiveStatus DecodeEntry(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                                 const char* entryName) {
    return HasAvx2Loop() ? DecodeEntryAvx2(context, sink, size, notifyKind, entryName)
                         : DecodeEntryBaseline(context, sink, size, notifyKind, entryName);
}

}  // namespace WindowDecoder
