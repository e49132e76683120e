// match_finder.cpp — hash-chain search for the nearest match of every useful length.
#include "encoder/match_finder.h"

#include <cstring>

namespace encoder {

namespace {

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

}  // namespace

MatchFinder::MatchFinder(const uint8_t* data, size_t size, const MatchReach& reach, int maxChainSteps)
    : data_(data), size_(size), reach_(reach), maxChainSteps_(maxChainSteps) {
    uint32_t chainSize = 1;
    while (chainSize < reach.longMatch) chainSize <<= 1;
    chainMask_ = chainSize - 1;
    head3_.assign(size_t(1) << kHash3Bits, 0);
    head4_.assign(size_t(1) << kHash4Bits, 0);
    previous_.assign(chainSize, 0);
}

uint32_t MatchFinder::Hash3(uint32_t pos) const {
    uint32_t v = uint32_t(data_[pos]) | uint32_t(data_[pos + 1]) << 8 | uint32_t(data_[pos + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHash3Bits);
}

uint32_t MatchFinder::Hash4(uint32_t pos) const { return (Load32(data_ + pos) * 2654435761u) >> (32 - kHash4Bits); }

uint32_t MatchFinder::MatchLength(uint32_t pos, uint32_t candidate, uint32_t maxLength) const {
    const uint8_t* a = data_ + pos;
    const uint8_t* b = data_ + candidate;
    uint32_t length = 0;
    // Whole words only where both reads stay inside the data.
    while (length + 8 <= maxLength) {
        uint64_t diff = Load64(a + length) ^ Load64(b + length);
        if (diff != 0) return length + uint32_t(__builtin_ctzll(diff) >> 3);
        length += 8;
    }
    while (length < maxLength && a[length] == b[length]) ++length;
    return length;
}

void MatchFinder::Insert(uint32_t pos, uint32_t hash3, uint32_t hash4) {
    head3_[hash3] = pos + 1;
    previous_[pos & chainMask_] = head4_[hash4];
    head4_[hash4] = pos + 1;
}

void MatchFinder::Skip(uint32_t pos) {
    if (size_t(pos) + 4 > size_) return;
    Insert(pos, Hash3(pos), Hash4(pos));
}

int MatchFinder::Find(uint32_t pos, uint32_t maxLength, Match* out) {
    if (size_t(pos) + 4 > size_) return 0;  // too close to the end to hash; at most 3 bytes remain
    uint32_t hash3 = Hash3(pos);
    uint32_t hash4 = Hash4(pos);
    int count = 0;
    uint32_t bestLength = 2;
    if (maxLength >= 3) {
        uint32_t candidate = head3_[hash3];
        if (candidate != 0 && pos - (candidate - 1) <= reach_.match3) {
            uint32_t length = MatchLength(pos, candidate - 1, maxLength);
            if (length >= 3) {
                out[count++] = {length, pos - (candidate - 1)};
                bestLength = length;
            }
        }
        uint32_t next = head4_[hash4];
        for (int steps = maxChainSteps_; next != 0 && steps > 0 && bestLength < maxLength; --steps) {
            uint32_t candidate4 = next - 1;
            uint32_t offset = pos - candidate4;
            if (offset > reach_.longMatch) break;
            // Cheap reject: the byte that would lengthen the best match must agree.
            if (data_[candidate4 + bestLength] == data_[pos + bestLength]) {
                uint32_t length = MatchLength(pos, candidate4, maxLength);
                bool expressible = length >= kMinLongMatch || (length == 4 && offset <= reach_.match4);
                if (length > bestLength && expressible) {
                    // When the list is full the longest match still takes the last place.
                    if (count < kMaxMatches) ++count;
                    out[count - 1] = {length, offset};
                    bestLength = length;
                }
            }
            uint32_t following = previous_[candidate4 & chainMask_];
            if (following >= next) break;  // overwritten slot: the chain has run out of the window
            next = following;
        }
    }
    Insert(pos, hash3, hash4);
    return count;
}

}  // namespace encoder
