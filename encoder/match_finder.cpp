// match_finder.cpp — hash-chain search for the nearest match of every useful length.
#include "encoder/match_finder.h"

#include <algorithm>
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

MatchFinder::MatchFinder(const uint8_t* data, size_t size, const MatchReach& reach, int maxChainSteps, int longChainSteps,
                         bool longOnly)
    : data_(data), size_(size), reach_(reach), maxChainSteps_(maxChainSteps), longChainSteps_(longOnly ? 0 : longChainSteps) {
    uint32_t chainSize = 1;
    while (chainSize < reach.longMatch) chainSize <<= 1;
    chainMask_ = chainSize - 1;
    const int hash5Bits = longOnly ? kLongOnlyHash5Bits : kHash5Bits;
    hash5Shift_ = 64 - hash5Bits;
    head5_ = AllocateTable(size_t(1) << hash5Bits, true);
    if (longOnly) return;
    head3_ = AllocateTable(size_t(1) << kHash3Bits, true);
    head4_ = AllocateTable(size_t(1) << kHash4Bits, true);
    previous_ = AllocateTable(chainSize, false);
    if (longChainSteps_ > 0) {
        head8_ = AllocateTable(size_t(1) << kHash8Bits, true);
        previous8_ = AllocateTable(chainSize, false);
    }
}

uint64_t MatchFinder::TableBytes(const MatchReach& reach, bool longChain) {
    uint64_t chainSize = 1;
    while (chainSize < reach.longMatch) chainSize <<= 1;
    uint64_t entries = (uint64_t(1) << kHash3Bits) + (uint64_t(1) << kHash4Bits) + (uint64_t(1) << kHash5Bits) + chainSize;
    if (longChain) entries += (uint64_t(1) << kHash8Bits) + chainSize;
    return entries * sizeof(uint32_t);
}

uint32_t MatchFinder::Hash3(uint32_t pos) const {
    uint32_t v = uint32_t(data_[pos]) | uint32_t(data_[pos + 1]) << 8 | uint32_t(data_[pos + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHash3Bits);
}

uint32_t MatchFinder::Hash4(uint32_t pos) const { return (Load32(data_ + pos) * 2654435761u) >> (32 - kHash4Bits); }

uint32_t MatchFinder::Hash5(uint32_t pos) const {
    uint64_t v = uint64_t(Load32(data_ + pos)) | uint64_t(data_[pos + 4]) << 32;
    return uint32_t((v * 0x9E3779B97F4A7C15ull) >> hash5Shift_);
}

uint32_t MatchFinder::Hash8(uint32_t pos) const {
    return uint32_t((Load64(data_ + pos) * 0x9E3779B97F4A7C15ull) >> (64 - kHash8Bits));
}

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

void MatchFinder::Insert(uint32_t pos) {
    if (size_t(pos) + 4 > size_) return;
    if (size_t(pos) + kPrefetchDistance + kLongHashBytes <= size_) {
        uint32_t ahead = pos + kPrefetchDistance;
        __builtin_prefetch(&head3_[Hash3(ahead)], 1);
        __builtin_prefetch(&head4_[Hash4(ahead)], 1);
        __builtin_prefetch(&head5_[Hash5(ahead)], 1);
        if (head8_) __builtin_prefetch(&head8_[Hash8(ahead)], 1);
    }
    head3_[Hash3(pos)] = pos + 1;
    head4_[Hash4(pos)] = pos + 1;
    if (size_t(pos) + 5 > size_) return;
    RecordForLongMatches(pos);
}

// pos (pos + 5 <= size) at the heads of its long-match chains.
void MatchFinder::RecordForLongMatches(uint32_t pos) {
    uint32_t& head = head5_[Hash5(pos)];
    if (previous_) previous_[pos & chainMask_] = head;
    head = pos + 1;
    if (!head8_ || size_t(pos) + kLongHashBytes > size_) return;
    uint32_t& head8 = head8_[Hash8(pos)];
    previous8_[pos & chainMask_] = head8;
    head8 = pos + 1;
}

void MatchFinder::Skip(uint32_t pos) { Insert(pos); }

void MatchFinder::SkipForLongMatches(uint32_t pos) {
    if (size_t(pos) + 5 > size_) return;
    // The window's positions come one after another: their head slots are fetched ahead, as each
    // is a miss in every cache.
    if (size_t(pos) + kPrefetchDistance + kLongHashBytes <= size_) {
        __builtin_prefetch(&head5_[Hash5(pos + kPrefetchDistance)], 1);
        if (head8_) __builtin_prefetch(&head8_[Hash8(pos + kPrefetchDistance)], 1);
    }
    RecordForLongMatches(pos);
}

void MatchFinder::Extend(const uint8_t* data, size_t size) {
    const size_t oldSize = size_;
    data_ = data;
    size_ = size;
    // A position p took its 3- and 4-byte entries where p + 4 fitted, its 5-byte chain where p + 5
    // did and its 8-byte chain where p + 8 did: each table gets what it missed, in position order.
    for (size_t p = oldSize > kLongHashBytes ? oldSize - kLongHashBytes : 0; p < oldSize; ++p) {
        const uint32_t pos = uint32_t(p);
        if (p + 4 > oldSize && p + 4 <= size && head3_) {
            head3_[Hash3(pos)] = pos + 1;
            head4_[Hash4(pos)] = pos + 1;
        }
        if (p + 5 > oldSize && p + 5 <= size) {
            uint32_t& head = head5_[Hash5(pos)];
            if (previous_) previous_[pos & chainMask_] = head;
            head = pos + 1;
        }
        if (head8_ && p + kLongHashBytes > oldSize && p + kLongHashBytes <= size) {
            uint32_t& head8 = head8_[Hash8(pos)];
            previous8_[pos & chainMask_] = head8;
            head8 = pos + 1;
        }
    }
}

void MatchFinder::Rebase(uint32_t delta) {
    auto rebase = [delta](Table& table, size_t count) {
        if (!table) return;
        uint32_t* entries = table.get();
        for (size_t i = 0; i < count; ++i) entries[i] = entries[i] > delta ? entries[i] - delta : 0;
    };
    rebase(head3_, size_t(1) << kHash3Bits);
    rebase(head4_, size_t(1) << kHash4Bits);
    rebase(head5_, size_t(1) << (64 - hash5Shift_));
    rebase(head8_, size_t(1) << kHash8Bits);
    rebase(previous_, ChainSpan());
    rebase(previous8_, ChainSpan());
    size_ -= delta;
}

// Continues a search on the long chain; candidates nearer than matches already found replace those
// they outdo, so the list stays ordered by length and offset.
int MatchFinder::SearchLongChain(uint32_t pos, uint32_t maxLength, uint32_t enough, uint32_t bestLength, int count,
                                 Match* out) {
    uint32_t next = head8_[Hash8(pos)];
    for (int steps = longChainSteps_; next != 0 && steps > 0 && bestLength < enough; --steps) {
        uint32_t candidate = next - 1;
        uint32_t offset = pos - candidate;
        if (offset > reach_.longMatch) break;
        if (data_[candidate + bestLength] == data_[pos + bestLength]) {
            uint32_t length = MatchLength(pos, candidate, maxLength);
            if (length > bestLength && Expressible(length, offset)) {
                while (count > 0 && out[count - 1].offset >= offset) --count;
                if (count < kMaxMatches) ++count;
                out[count - 1] = {length, offset};
                if (!fullSearch_ && bestLength < kGoodLongLength && length >= kGoodLongLength)
                    steps = std::min(steps, longChainSteps_ / 4 + 1);
                bestLength = length;
            }
        }
        uint32_t following = previous8_[candidate & chainMask_];
        if (following >= next) break;
        next = following;
    }
    return count;
}

int MatchFinder::Find(uint32_t pos, uint32_t maxLength, Match* out) {
    int count = 0;
    uint32_t bestLength = 2;
    auto consider = [&](uint32_t candidate, uint32_t reach) {
        if (candidate == 0 || pos - (candidate - 1) > reach) return;
        uint32_t length = MatchLength(pos, candidate - 1, maxLength);
        if (length > bestLength && Expressible(length, pos - (candidate - 1))) {
            out[count++] = {length, pos - (candidate - 1)};
            bestLength = length;
        }
    };
    if (maxLength >= 3 && size_t(pos) + 4 <= size_) {
        // The nearest 3- and 4-byte matches come from their own tables; the chain, on 5 bytes, holds
        // only candidates for long matches, so its steps are not spent on short coincidences.
        consider(head3_[Hash3(pos)], reach_.match3);
        if (maxLength >= 4) consider(head4_[Hash4(pos)], reach_.match4);
        uint32_t next = size_t(pos) + 5 <= size_ && maxLength >= 5 ? head5_[Hash5(pos)] : 0;
        uint32_t enough = std::min(maxLength, niceLength_);
        // With the long chain, this one is searched only for matches shorter than its hash.
        bool longChain = head8_ != nullptr && maxLength > kLongHashBytes && size_t(pos) + kLongHashBytes <= size_;
        uint32_t shortEnough = longChain ? std::min(enough, kLongHashBytes) : enough;
        for (int steps = maxChainSteps_; next != 0 && steps > 0 && bestLength < shortEnough; --steps) {
            uint32_t candidate = next - 1;
            uint32_t offset = pos - candidate;
            if (offset > reach_.longMatch) break;
            // Cheap reject: the byte that would lengthen the best match must agree.
            if (data_[candidate + bestLength] == data_[pos + bestLength]) {
                uint32_t length = MatchLength(pos, candidate, maxLength);
                // A hash collision may leave a short match too far back for its kind.
                if (length > bestLength && Expressible(length, offset)) {
                    // When the list is full the longest match still takes the last place.
                    if (count < kMaxMatches) ++count;
                    out[count - 1] = {length, offset};
                    // Past a good length, longer ones rarely pay for a long search.
                    if (!fullSearch_ && bestLength < kGoodLength && length >= kGoodLength) steps = std::min(steps, maxChainSteps_ / 4 + 1);
                    bestLength = length;
                }
            }
            uint32_t following = previous_[candidate & chainMask_];
            if (following >= next) break;  // overwritten slot: the chain has run out of the window
            next = following;
        }
        if (longChain && bestLength < enough) count = SearchLongChain(pos, maxLength, enough, bestLength, count, out);
    }
    Insert(pos);
    return count;
}

}  // namespace encoder
