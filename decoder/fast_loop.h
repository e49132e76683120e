// fast_loop.h — the body of the product's decoding loop (window_decoder_fast.cpp), included there
// twice: once as it is, once in a region compiled for AVX2, BMI1, BMI2 and LZCNT, each time in a
// namespace of its own. Every function here is inlined into that copy's DecodeEntryLoop, so each copy
// is compiled whole for its own target; what it calls outside stays the baseline's. Deliberately
// without an include guard. QUILLON_LOOP_AVX2 is 1 in the AVX2 copy (a target region defines no
// feature macros).

#if QUILLON_LOOP_AVX2
using LoopCpu = Avx2Cpu;
#else
using LoopCpu = BaselineCpu;
#endif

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
#if QUILLON_LOOP_AVX2 && defined(__SSE2__)
    // Up to 16 bytes from any distance that does not reach back past the window's start, in one path
    // without a branch on the distance: the bytes behind pos, repeated every offset bytes by a shuffle
    // (offset 16 and more: unchanged), stored as CopyFar stores them, the bytes past the match written
    // back as they are. Short matches from short distances are most of dict.txt's: in one process,
    // alternating with the loop before it (150 pairs), 2-3% faster there (median ratio 0.970, two
    // equal builds 0.993); the other corpus files within the noise.
    if (length <= 16 && offset <= pos && pos + length <= size) {
        const uint32_t period = offset < 16 ? offset : 16;
        const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRepeatShuffle[period - 1]));
        const __m128i pattern = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + src)), shuffle);
        __m128i* target = reinterpret_cast<__m128i*>(window + pos);
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLeadingBytesMask + 16 - length));
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(keep, pattern), _mm_andnot_si128(keep, _mm_loadu_si128(target))));
        return pos + length == size ? 0 : pos + length;
    }
#endif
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

#if QUILLON_LOOP_AVX2
// The number of entries above the target, found without the target: for integers, cumFreq <= a / w
// exactly when cumFreq * w <= a, with a the target's numerator (offset + 1) * total - 1 and w the
// width. The products stay below 3800 * 2^16 < 2^31, so they compare in signed 32-bit lanes, and the
// division (a reciprocal of the width from a 256 KiB table, mostly a second-level cache load on the
// chain) is gone. The entries above form a run from entry 0, so the count is the population of the
// compares' mask, in whatever order the packs leave it.
//
// The width comes as the narrowed width before the renormalisation's shift (width = narrowed <<
// shift), and the numerator goes the other way: for integers, x << shift > a exactly when x > a >>
// shift. So the products start while the shift count is still being formed, and only one shift
// joins the numerator's path after its addition; the width's path was the longer of the two.
//
// The compares' masks: one bit (kGroups 1) or one byte an entry, in whatever order the packs leave
// them; the count is the sum of their populations.
template <int Slots>
struct AboveMasks {
    static constexpr int kGroups = Slots / 8;
    static constexpr int kPairs = (kGroups + 1) / 2;
    static constexpr int kCount = (kPairs + 1) / 2;
    uint32_t mask[kCount];
};

template <int Slots>
QUILLON_HOT_INLINE AboveMasks<Slots> MasksAboveScaled(const uint16_t* cum, uint32_t width, uint32_t numerator) {
    constexpr int kGroups = AboveMasks<Slots>::kGroups;
    constexpr int kPairs = AboveMasks<Slots>::kPairs;
    const __m256i w = _mm256_set1_epi32(int32_t(width));
    const __m256i a = _mm256_set1_epi32(int32_t(numerator));
    __m256i above[kGroups];
#pragma GCC unroll 8
    for (int k = 0; k < kGroups; ++k) {
        const __m256i entries = _mm256_cvtepu16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(cum + 8 * k)));
        above[k] = _mm256_cmpgt_epi32(_mm256_mullo_epi32(entries, w), a);
    }
    AboveMasks<Slots> masks;
    if constexpr (kGroups == 1) {
        masks.mask[0] = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(above[0])));
    } else {
        __m256i pairs[kPairs];
#pragma GCC unroll 8
        for (int p = 0; p < kPairs; ++p)
            pairs[p] = _mm256_packs_epi32(above[2 * p], 2 * p + 1 < kGroups ? above[2 * p + 1] : _mm256_setzero_si256());
        // Each mask counted on its own: no shift to join them first.
#pragma GCC unroll 8
        for (int q = 0; q < kPairs; q += 2) {
            const __m256i bytes = _mm256_packs_epi16(pairs[q], q + 1 < kPairs ? pairs[q + 1] : _mm256_setzero_si256());
            masks.mask[q / 2] = uint32_t(_mm256_movemask_epi8(bytes));
        }
    }
    return masks;
}

// One mask of 8 bits a group of 8 entries, each straight from its compare: no packs, which take
// as long as the compare on some cores, between the compares and the counts. For x86-64, where the
// counts fit in registers; the 32-bit build counts the packed masks (CountAboveScaled), as its
// group counts spilled and were slower.
template <int Slots>
struct GroupMasks {
    static constexpr int kGroups = Slots / 8;
    uint32_t mask[kGroups];
};

template <int Slots>
QUILLON_HOT_INLINE GroupMasks<Slots> GroupMasksAboveScaled(const uint16_t* cum, uint32_t width, uint32_t numerator) {
    const __m256i w = _mm256_set1_epi32(int32_t(width));
    const __m256i a = _mm256_set1_epi32(int32_t(numerator));
    GroupMasks<Slots> masks;
#pragma GCC unroll 8
    for (int k = 0; k < GroupMasks<Slots>::kGroups; ++k) {
        const __m256i entries = _mm256_cvtepu16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(cum + 8 * k)));
        masks.mask[k] = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_mullo_epi32(entries, w), a))));
    }
    return masks;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The sum of counts[from..to) as a tree of additions, each level kept from the compiler's
// reassociation, which made a chain of them.
template <int From, int To, int N>
QUILLON_HOT_INLINE uint64_t TreeSum(const uint64_t (&counts)[N]) {
    if constexpr (To - From == 1) {
        return counts[From];
    } else {
        constexpr int kMiddle = From + (To - From + 1) / 2;
        uint64_t sum = TreeSum<From, kMiddle>(counts) + TreeSum<kMiddle, To>(counts);
        __asm__("" : "+r"(sum));
        return sum;
    }
}
#endif

template <int Slots>
QUILLON_HOT_INLINE uint32_t CountAboveScaled(const uint16_t* cum, uint32_t width, uint32_t numerator) {
    if constexpr (Slots == 8) {
        // The selector's seven entries (the eighth is its terminator) in general registers: the
        // products and compares start as soon as the width and the numerator are known, without
        // their moves into vector registers and the mask's move back.
        uint32_t count = 0;
#pragma GCC unroll 8
        for (int k = 0; k < 7; ++k) count += uint32_t(cum[k]) * width > numerator ? 1u : 0u;
        return count;
    } else {
        const AboveMasks<Slots> masks = MasksAboveScaled<Slots>(cum, width, numerator);
        uint32_t count = 0;
        for (uint32_t mask : masks.mask) count += uint32_t(__builtin_popcount(mask));
        return count;
    }
}

// SelectorModel::Rescaled from the frequencies in one register (cum, the register that raised them:
// reloaded, they waited on that store): each 16-bit frequency times the reciprocal's 32-bit halves
// in 64-bit lanes, where the compiler gathered the frequencies from scalar loads into general
// 64-bit products. The reciprocal's high half is 0 once the total exceeds 256, every step but the
// first few of a stream. Stored in 16-byte halves where the model's layout puts them: a line of
// their own for the products, or 32-byte stores, were slower on some files.
QUILLON_HOT_INLINE void RescaledSelector(SelectorModel& m, __m128i cum) {
    const uint64_t reciprocal = reciprocals.total[uint16_t(_mm_extract_epi16(cum, 0))];
    const __m256i first = _mm256_cvtepu16_epi64(cum);
    const __m256i last = _mm256_cvtepu16_epi64(_mm_srli_si128(cum, 8));
    const __m256i low = _mm256_set1_epi64x(int64_t(reciprocal));
    __m256i scaledFirst = _mm256_mul_epu32(first, low);
    __m256i scaledLast = _mm256_mul_epu32(last, low);
    if ((reciprocal >> 32) != 0) {
        const __m256i high = _mm256_set1_epi64x(int64_t(reciprocal >> 32));
        scaledFirst = _mm256_add_epi64(scaledFirst, _mm256_slli_epi64(_mm256_mul_epu32(first, high), 32));
        scaledLast = _mm256_add_epi64(scaledLast, _mm256_slli_epi64(_mm256_mul_epu32(last, high), 32));
    }
    __m128i* const to = reinterpret_cast<__m128i*>(m.scaled);
    _mm_storeu_si128(to, _mm256_castsi256_si128(scaledFirst));
    _mm_storeu_si128(to + 1, _mm256_extracti128_si256(scaledFirst, 1));
    _mm_storeu_si128(to + 2, _mm256_castsi256_si128(scaledLast));
    _mm_storeu_si128(to + 3, _mm256_extracti128_si256(scaledLast, 1));
}

// RaiseFirst<8>, giving the raised frequencies.
QUILLON_HOT_INLINE __m128i RaiseSelector(uint16_t* cum, uint32_t count) {
    const __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i below = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(count)), index);
    __m128i* const lane = reinterpret_cast<__m128i*>(cum);
    const __m128i raised =
        _mm_add_epi16(_mm_load_si128(lane), _mm_and_si128(below, _mm_set1_epi16(FrequencyModel::kIncrement)));
    _mm_store_si128(lane, raised);
    return raised;
}

// Raises entries 0..count-1 by the increment: the entries the search found above the target.
template <int Slots>
QUILLON_HOT_INLINE void RaiseFirst(uint16_t* cum, uint32_t count) {
    alignas(32) static constexpr int16_t kIndex[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(kIndex));
    const __m256i counts = _mm256_set1_epi16(int16_t(count));
    const __m256i increment = _mm256_set1_epi16(FrequencyModel::kIncrement);
#pragma GCC unroll 8
    for (int k = 0; k < Slots; k += 16) {
        const __m256i below = _mm256_cmpgt_epi16(counts, _mm256_add_epi16(index, _mm256_set1_epi16(int16_t(k))));
        if (k + 16 <= Slots) {
            __m256i* lane = reinterpret_cast<__m256i*>(cum + k);
            _mm256_store_si256(lane, _mm256_add_epi16(_mm256_load_si256(lane), _mm256_and_si256(below, increment)));
        } else {
            __m128i* lane = reinterpret_cast<__m128i*>(cum + k);
            _mm_store_si128(lane, _mm_add_epi16(_mm_load_si128(lane),
                                                _mm256_castsi256_si128(_mm256_and_si256(below, increment))));
        }
    }
}
#endif

// The narrowing to [bottom, top) of the interval and its renormalisation in one step; returns
// nothing, leaves the next symbol's interval in rs. lowLessOne is rs.low - 1, formed before top is
// known, so that high is one addition after it (low + top - 1 was a three-part addition, a cycle
// longer on some cores). The shift count is renormalisation.h's marker: where the processor has
// LZCNT its count of 0 is 32, which the marker of low = high needs, and the new code value is one
// shift of rest and the next bits side by side and one back, without the subtraction from 31 that
// a bit scan's index needs; elsewhere the portable count with its sentinel bit.
template <class Bits>
QUILLON_HOT_INLINE void Narrow(RangeState& rs, Bits& bits, uint32_t top, uint32_t bottom, uint32_t lowLessOne) {
    const uint32_t low = rs.low + bottom;
    const uint32_t high = lowLessOne + top;
    const uint32_t marker = RenormalisationMarker(low, high);
#if QUILLON_LOOP_AVX2
    const uint32_t zeros = _lzcnt_u32(marker);  // shift + 16
    const uint32_t shift = zeros - 16;
    const uint32_t agree = _lzcnt_u32(low ^ high) - 16;
    rs.offset = bits.ShiftInLeading(rs.offset - bottom, zeros);
    rs.boundShift = 56 - zeros;
    rs.shift = shift;
#else
    const uint32_t shift = RenormalisationShift(marker);
    const uint32_t agree = RenormalisationShift(low ^ high);
    rs.offset = bits.ShiftIn(rs.offset - bottom, 31 - shift);
    rs.reciprocal = reciprocals.range[top - bottom];  // the same for the width, whatever the shift
    // RangeShift of the width as the narrowed width's, less the count: one subtraction after it
    // instead of a shift, a bit scan and an addition.
    rs.targetShift = uint32_t(RangeShift(top - bottom)) + shift;
    rs.boundShift = 40 - shift;
    rs.shift = shift;
#endif
    rs.narrowed = top - bottom;
    rs.width = (top - bottom) << shift;
    rs.low = RenormalisedLow(low, shift, agree);
}

// rs.low - 1, kept from the compiler's reassociation into the addition after top.
QUILLON_HOT_INLINE uint32_t LowLessOne(const RangeState& rs) {
    uint32_t lowLessOne = rs.low - 1;
#if defined(__GNUC__)
    __asm__("" : "+r"(lowLessOne));
#endif
    return lowLessOne;
}

// DecodeSymbol on a fast model. Slots: a multiple of 8 that is at least symbolCount (entries from
// symbolCount on are 0 and never count). Bits: BufferedBits or RegisterBits.
template <int Slots, class Bits>
QUILLON_HOT_INLINE uint32_t DecodeFast(FastModel& m, FrequencyModel& model, RangeState& rs, Bits& bits) {
    bits.Refill();
    const uint32_t total = m.cum[0];
    const uint32_t range = rs.width;
    const uint32_t lowLessOne = LowLessOne(rs);
#if QUILLON_LOOP_AVX2
    // range / total as a fixed-point factor, formed while the search runs: the bounds are then one
    // product each after it (cumFreq * range * m stays below 2^57 as cumFreq <= total).
    const uint64_t share = uint64_t(range) * reciprocals.total[total];
    // (offset + 1) * total - 1 as one addition after the product, total - 1 kept out of the
    // compiler's reach: it made (offset + 1) * total - 1 of it, an addition before the product.
    uint32_t totalLessOne = total - 1;
#if defined(__GNUC__)
    __asm__("" : "+r"(totalLessOne));
#endif
    const uint32_t numerator = rs.offset * total + totalLessOne;
    uint32_t count, cumHigh, cumLow, symbol;
#if defined(__GNUC__) && defined(__x86_64__)
    if constexpr (Slots != 8) {
        // A count of each group's mask, in a tree of additions whose last level is the loads'
        // addresses: the entries come from bases moved by the later groups' count, formed while the
        // earlier groups' is, and the entry below through a displacement. Written out: the compiler
        // sign-extended the counts and added them up before the loads.
        constexpr int kGroups = GroupMasks<Slots>::kGroups;
        constexpr int kHalf = (kGroups + 1) / 2;
        const GroupMasks<Slots> masks = GroupMasksAboveScaled<Slots>(m.cum, rs.narrowed, numerator >> rs.shift);
        uint64_t counts[kGroups];
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g)
            __asm__("popcntl %k[mask], %k[count]" : [count] "=r"(counts[g]) : [mask] "r"(masks.mask[g]));
        const uint64_t first = TreeSum<0, kHalf>(counts);
        const uint16_t* cumFrom = m.cum;
        const uint16_t* symbolFrom = m.symbol;
        uint64_t rest = 0;
        if constexpr (kGroups > 1) {
            rest = TreeSum<kHalf, kGroups>(counts);
            __asm__("leaq (%[base],%[rest],2), %[from]" : [from] "=r"(cumFrom) : [base] "r"(m.cum), [rest] "r"(rest));
            __asm__("leaq (%[base],%[rest],2), %[from]" : [from] "=r"(symbolFrom) : [base] "r"(m.symbol), [rest] "r"(rest));
        }
        __asm__("movzwl -2(%[cum],%[at],2), %[high]\n\t"
                "movzwl (%[cum],%[at],2), %[low]\n\t"
                "movzwl -2(%[symbols],%[at],2), %[symbol]"
                : [high] "=&r"(cumHigh), [low] "=&r"(cumLow), [symbol] "=r"(symbol)
                : [cum] "r"(cumFrom), [symbols] "r"(symbolFrom), [at] "r"(first), "m"(m.cum), "m"(m.symbol));
        count = uint32_t(first + rest);
    } else
#endif
    {
        count = CountAboveScaled<Slots>(m.cum, rs.narrowed, numerator >> rs.shift);
        // Entry count - 1 indexed as a size_t: from the 32-bit count - 1, which may wrap where an
        // address may not, the compiler formed the index with an addition before the loads instead
        // of a displacement in them.
        const size_t last = size_t(count) - 1;
        cumHigh = m.cum[last];
        cumLow = m.cum[count];
        symbol = m.symbol[last];
    }
    RaiseFirst<Slots>(m.cum, count);
#else
    // ((offset + 1) * total - 1) * reciprocal, with total * reciprocal formed before the code value
    // is known: one product after it.
    const uint64_t perCode = uint64_t(total) * rs.reciprocal;
    const uint64_t bias = perCode - rs.reciprocal;  // (offset + 1) * perCode - reciprocal, less an addition after the code value
    const int16_t target = int16_t((rs.offset * perCode + bias) >> rs.targetShift);
    const uint64_t share = uint64_t(range) * reciprocals.total[total];
    const size_t j = LastAboveAndRaise<Slots, LoopCpu>(m.cum, target);
    const uint32_t cumHigh = EntryAt<Slots>(m.cum, j, 0) - FrequencyModel::kIncrement;
    const uint32_t cumLow = EntryAt<Slots>(m.cum, j, 1);
    const uint32_t symbol = EntryAt<Slots>(m.symbol, j, 0);
#endif
    const uint32_t top = uint32_t((cumHigh * share) >> kReciprocalShift);
    const uint32_t bottom = uint32_t((cumLow * share) >> kReciprocalShift);
    if (m.cum[0] > FrequencyModel::kMaxTotal) RescaleFastModel(m, model);
    Narrow(rs, bits, top, bottom, lowLessOne);
    return symbol;
}

// The selector by its bounds (fast_model.h, SearchByBounds) where products of 64 bits are one
// instruction; the raise and the new bounds of the next search are off the chain, which goes on
// through the narrowing and, every step, one other symbol before the selector's next decode.
// Returns the symbol's pick (SelectorModel::pick).
template <class Bits>
QUILLON_HOT_INLINE uint32_t DecodeSelector(SelectorModel& m, FrequencyModel& model, RangeState& rs, Bits& bits) {
    if constexpr (!kSelectorByBounds) {
        return DecodeFast<8>(m, model, rs, bits) * uint32_t(sizeof(FastModel));
    } else {
        bits.Refill();
        const uint32_t lowLessOne = LowLessOne(rs);
        const Bounded found = SearchByBounds(m, rs.width, rs.narrowed, rs.boundShift, rs.offset);
#if QUILLON_LOOP_AVX2
        __m128i raised = RaiseSelector(m.cum, found.entry + 1);
        if (uint16_t(_mm_extract_epi16(raised, 0)) > FrequencyModel::kMaxTotal) {
            RescaleFastModel(m, model);
            m.Reordered();
            raised = _mm_load_si128(reinterpret_cast<const __m128i*>(m.cum));
        }
        RescaledSelector(m, raised);
#else
#if defined(__SSE2__)
        // In lanes: written as a loop, the compiler made one of it (a compare, a set and a store a
        // lane).
        const __m128i below = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(found.entry + 1)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        __m128i* const lane = reinterpret_cast<__m128i*>(m.cum);
        _mm_store_si128(lane, _mm_add_epi16(_mm_load_si128(lane), _mm_and_si128(below, _mm_set1_epi16(FrequencyModel::kIncrement))));
#else
        for (uint32_t k = 0; k < uint32_t(SelectorModel::kEntries); ++k)
            m.cum[k] = uint16_t(m.cum[k] + (k <= found.entry ? FrequencyModel::kIncrement : 0));
#endif
        if (m.cum[0] > FrequencyModel::kMaxTotal) {
            RescaleFastModel(m, model);
            m.Reordered();
        }
        m.Rescaled();
#endif
        Narrow(rs, bits, found.top, found.bottom, lowLessOne);
        return found.pick;
    }
}

// Copies the pending match. It must run before anything else touches the window: a later byte
// written first could be one the match reads, when its source reaches back nearly a window.
QUILLON_HOT_INLINE void FinishCopy(HotState& l) {
    if (l.copyLength != 0) {
        CopyMatch(l.window, l.copyPos, l.mask, l.copyOffset, l.copyLength);
        l.copyLength = 0;
    }
}

// One selector symbol and what it brings; returns the bytes it added to the entry.
template <class Bits>
QUILLON_HOT_INLINE void Step(HotState& l, Bits& bits, FastModels& models, State& s) {
    // The selector gives its symbol as the byte offset of that symbol's literal model (its pick):
    // a literal's model is then one addition from the search, and the other symbols compare as
    // their multiples.
    constexpr uint32_t kStride = uint32_t(sizeof(FastModel));
    const uint32_t pick = DecodeSelector(models.selector, s.selectorModel, l.rs, bits);
    if (pick < uint32_t(kLiteralQuarters) * kStride) {
        l.remaining -= 1;
        FastModel& literalModel = *reinterpret_cast<FastModel*>(reinterpret_cast<char*>(models.literal) + pick);
        const uint8_t literal = uint8_t(DecodeFast<64>(literalModel, s.literalModels[pick / kStride], l.rs, bits));
        FinishCopy(l);
        l.window[l.pos] = literal;
        l.pos = (l.pos + 1) & l.mask;
        return;
    }
    uint32_t length, slot, offset;
    if (pick == uint32_t(kMatch3) * kStride) {
        length = 3;
        slot = DecodeFast<24>(models.match3Positions, s.match3Positions, l.rs, bits);
    } else if (pick == uint32_t(kMatch4) * kStride) {
        length = 4;
        slot = DecodeFast<40>(models.match4Positions, s.match4Positions, l.rs, bits);
    } else {
        const uint32_t lslot = DecodeFast<32>(models.length, s.lengthModel, l.rs, bits);
        length = uint32_t(kSlotTables.lengthBase[lslot]) + bits.Take(lengthExtraBits[lslot]) + kMinLongMatch;
        slot = DecodeFast<48>(models.longMatchPositions, s.longMatchPositions, l.rs, bits);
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
QUILLON_HOT_INLINE void RunBuffered(HotState& entryState, BufferedBits& entryBits, FastModels& models, DecoderContext& c,
                                    int32_t flushThreshold) {
    HotState l = entryState;
    BufferedBits bits = entryBits;
    uint16_t countdown = c.progressCountdown;
    for (;;) {
        Step(l, bits, models, c.window);
        if (l.remaining <= flushThreshold || l.remaining <= 0 || countdown == 1 || !bits.HasMargin()) break;
        --countdown;
    }
    c.progressCountdown = countdown;
    entryState = l;
    entryBits = bits;
}

// One entry, as DecodeEntry (window_decoder.h); compiled for this copy's target.
ArchiveStatus DecodeEntryLoop(DecoderContext& c, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                              const char* entryName) {
    State& s = c.window;
    const RangeDecoder& range = c.range;
    BitRegister& reg = c.bits;
    // The loop relies on what decoding keeps true: a primed register, an interval wider than 0x4000
    // with the code value inside. No stream leads elsewhere; only a caller that sets the register or
    // the interval by hand can, and gets the status of damaged data.
    const uint32_t width = uint32_t(range.high) - range.low + 1;
    if (s.window != nullptr &&
        ((reg.value & 0xFFu) == 0 || width <= 0x4000 || reg.Code() < range.low || reg.Code() > range.high))
        return s.status = ARC_BAD_DATA;
    const ArchiveStatus begun = BeginEntry(c, sink, size, notifyKind, entryName);
    if (begun != ARC_OK) return begun;

#if QUILLON_LOOP_AVX2
    const uint32_t reciprocal = 0;  // this copy never divides by the width
#else
    FillRangeReciprocals();
    const uint32_t reciprocal = reciprocals.range[width];
#endif
    HotState l{{range.low, width, uint32_t(reg.Code() - range.low), reciprocal, uint32_t(RangeShift(width)), width, 40, 0},
               s.window,
               s.windowPos,
               s.windowMask,
               size,
               0,
               0,
               0};
    BufferedBits bits;
    bits.Load(reg);
    // The loop's copies of the models live for this call only; the context keeps the reference's form.
    FastModels models;
    models.From(s);
    // Writes everything back, so that the context is exactly the reference's at this point.
    auto save = [&]() {
        FinishCopy(l);
        c.range.low = uint16_t(l.rs.low);
        c.range.high = uint16_t(l.rs.low + l.rs.width - 1);
        bits.Save(reg, CodeOf(l.rs));
        models.To(s);
        s.windowPos = l.pos;
        s.remaining = l.remaining;
    };

    while (l.remaining > 0) {
        if (--c.progressCountdown == 0) {
            s.remaining = l.remaining;
            if (c.hooks.Progress(size - l.remaining, size) == 0) {
                save();
                return ARC_CANCELLED;
            }
            c.progressCountdown = kProgressInterval;
        }
        if (bits.HasMargin()) {
            RunBuffered(l, bits, models, c, s.flushThreshold);
        } else {
            // Near the end of the source's buffer: the register takes the bits, so a refill or a
            // volume switch (and its notifications) comes at exactly its place.
            bits.Save(reg, CodeOf(l.rs));
            RegisterBits exact{reg};
            Step(l, exact, models, s);
            bits.Load(reg);
        }
        if (l.remaining <= s.flushThreshold) {
            FinishCopy(l);
            s.windowPos = l.pos;
            s.remaining = l.remaining;
            const ArchiveStatus flushed = FlushWhenDue(c, ChecksumRun);
            if (flushed != ARC_OK) {
                save();
                return flushed;
            }
        }
    }
    save();
    return EndEntry(c, size, ChecksumRun);
}
