// renormalisation.h — how far a narrowed interval shifts, in a few operations instead of a loop.
//
// The format renormalises bit by bit (range_decoder.cpp, Narrow): while the top bits of low and
// high agree they shift out; while low reads 01 and high 10 below them (the interval straddles the
// middle) an underflow step shifts out the second bit. The count of both is the leading zeros of
//   marker = d & ~(u << 1),   d = low ^ high,   u = low & ~high,
// less 16: the agreeing bits are d's leading zeros, and each underflow position p is a bit where
// low reads 1 and high 0 directly below a differing bit; ~(u << 1) clears the differing bit above
// each such run, so the run of agreeing bits goes on into the run of underflow bits. The first
// differing bit (low 0, high 1) is never an underflow one, so the marker is 0 only when low = high,
// where the count must be 16: a leading-zero count of 0 that gives 32 (lzcnt) is exactly right, and
// where the count is a bit scan without that guarantee a sentinel bit stands in for it.
#pragma once

#include <cstdint>

namespace WindowDecoder {

// low <= high, both 16-bit.
inline uint32_t RenormalisationMarker(uint32_t low, uint32_t high) { return (low ^ high) & ~((low & ~high) << 1); }

// The count from the marker without a leading-zero count of 0: the sentinel 0x8000 lies below every
// bit of marker << 16, so it only counts when the marker is 0 (16 then). Portable; where the
// processor has LZCNT the loop takes lzcnt(marker) - 16 instead.
inline uint32_t RenormalisationShift(uint32_t marker) {
    uint32_t x = (marker << 16) | 0x8000u;
#if defined(__GNUC__)
    return uint32_t(__builtin_clz(x));
#else
    uint32_t n = 0;
    for (; (x & 0x80000000u) == 0; x <<= 1) ++n;
    return n;
#endif
}

// The new low after shifting by shift when the leading shift bits held agree agreeing ones, the rest
// underflow steps: each underflow clears the bit that becomes the top bit, so after at least one
// the top bit is 0, every other bit being low's own, shifted.
inline uint32_t RenormalisedLow(uint32_t low, uint32_t shift, uint32_t agree) {
    return (low << shift) & (shift != agree ? 0x7FFFu : 0xFFFFu);
}

}  // namespace WindowDecoder
