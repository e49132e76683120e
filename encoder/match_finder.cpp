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
                         bool longOnly, bool twoLinks)
    : data_(data),
      size_(size),
      reach_(reach),
      maxChainSteps_(maxChainSteps),
      longChainSteps_(longOnly ? 0 : longChainSteps),
      longStride_(twoLinks ? 2 : 1) {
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
        previous8_ = AllocateTable(longStride_ * size_t(chainSize), false);
    }
}

uint64_t MatchFinder::TableBytes(const MatchReach& reach, bool longChain, bool twoLinks) {
    uint64_t chainSize = 1;
    while (chainSize < reach.longMatch) chainSize <<= 1;
    uint64_t entries = (uint64_t(1) << kHash3Bits) + (uint64_t(1) << kHash4Bits) + (uint64_t(1) << kHash5Bits) + chainSize;
    if (longChain) entries += (uint64_t(1) << kHash8Bits) + (twoLinks ? 2 : 1) * chainSize;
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
    // Half as far ahead the heads have arrived: the first candidates they name, their links and
    // bytes, are fetched for the search there, whose first steps would otherwise wait for them.
    if (size_t(pos) + kPrefetchDistance / 2 + kLongHashBytes <= size_) {
        const uint32_t ahead = pos + kPrefetchDistance / 2;
        const uint32_t near3 = head3_[Hash3(ahead)], near4 = head4_[Hash4(ahead)], near5 = head5_[Hash5(ahead)];
        if (near3 != 0) __builtin_prefetch(&data_[near3 - 1]);
        if (near4 != 0) __builtin_prefetch(&data_[near4 - 1]);
        if (near5 != 0) {
            __builtin_prefetch(&data_[near5 - 1]);
            __builtin_prefetch(&previous_[(near5 - 1) & chainMask_]);
        }
        if (head8_) {
            const uint32_t near8 = head8_[Hash8(ahead)];
            if (near8 != 0) {
                __builtin_prefetch(&data_[near8 - 1]);
                __builtin_prefetch(&previous8_[LongSlot(near8 - 1)]);
            }
        }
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
    LinkLong(pos);
}

void MatchFinder::LinkLong(uint32_t pos) {
    uint32_t& head8 = head8_[Hash8(pos)];
    const uint32_t older = head8;
    uint32_t* links = &previous8_[LongSlot(pos)];
    links[0] = older;
    // The link of older is final: its slot is taken again only a chain span after it, when no
    // search can reach it any more.
    if (longStride_ == 2) links[1] = older != 0 ? previous8_[LongSlot(older - 1)] : 0;
    head8 = pos + 1;
}

void MatchFinder::Skip(uint32_t pos) {
    if (pos >= groupStart_ && pos < groupEnd_) return;  // recorded by FindLookingAhead
    Insert(pos);
}

void MatchFinder::SkipForLongMatches(uint32_t pos) {
    ForgetLookAhead();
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
    ForgetLookAhead();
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
        if (head8_ && p + kLongHashBytes > oldSize && p + kLongHashBytes <= size) LinkLong(pos);
    }
}

void MatchFinder::Rebase(uint32_t delta) {
    ForgetLookAhead();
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
    rebase(previous8_, longStride_ * size_t(ChainSpan()));
    size_ -= delta;
}

void MatchFinder::BeginSearch(uint32_t pos, uint32_t maxLength, Match* out, Search* search) const {
    Search& s = *search;
    s.pos = pos;
    s.maxLength = maxLength;
    s.out = out;
    s.count = 0;
    s.bestLength = 2;
    s.linkKnown = false;
    s.phase = Search::kDone;
    if (maxLength < 3 || size_t(pos) + 4 > size_) return;
    auto consider = [&](uint32_t candidate, uint32_t reach) {
        if (candidate == 0 || pos - (candidate - 1) > reach) return;
        uint32_t length = MatchLength(pos, candidate - 1, maxLength);
        if (length > s.bestLength && Expressible(length, pos - (candidate - 1))) {
            out[s.count++] = {length, pos - (candidate - 1)};
            s.bestLength = length;
        }
    };
    // The nearest 3- and 4-byte matches come from their own tables; the chain, on 5 bytes, holds
    // only candidates for long matches, so its steps are not spent on short coincidences.
    consider(head3_[Hash3(pos)], reach_.match3);
    if (maxLength >= 4) consider(head4_[Hash4(pos)], reach_.match4);
    s.next = size_t(pos) + 5 <= size_ && maxLength >= 5 ? head5_[Hash5(pos)] : 0;
    s.enough = std::min(maxLength, niceLength_);
    // With the long chain, the 5-byte one is searched only for matches shorter than its hash. Its
    // head is read now, before pos is recorded.
    s.longChain = head8_ != nullptr && maxLength > kLongHashBytes && size_t(pos) + kLongHashBytes <= size_;
    s.longNext = s.longChain ? head8_[Hash8(pos)] : 0;
    s.shortEnough = s.longChain ? std::min(s.enough, kLongHashBytes) : s.enough;
    s.steps = maxChainSteps_;
    s.phase = Search::kShort;
}

// One candidate of the search's chain; the rare candidate whose next byte agrees is weighed out of
// line, so that the walk stays a few instructions per step.
template <bool onLong>
inline __attribute__((always_inline)) void MatchFinder::StepOn(Search* search) const {
    Search& s = *search;
    if (s.next == 0 || s.steps <= 0 || s.bestLength >= (onLong ? s.enough : s.shortEnough)) return EndChain(search);
    const uint32_t candidate = s.next - 1;
    const uint32_t offset = s.pos - candidate;
    if (offset > reach_.longMatch) return EndChain(search);
    uint32_t following;
    if (onLong && s.linkKnown) {
        following = s.knownLink;
        s.linkKnown = false;
    } else {
        // The slot is shared with the position a chain span later; one recorded by a search beside
        // this one, after s.pos, holds that position's links instead of candidate's.
        const uint32_t sharer = candidate + ChainSpan();
        const bool saved = sharer > s.pos && sharer < groupEnd_;
        if (onLong) {
            const uint32_t* links = saved ? &savedLongLinks_[2 * (sharer - groupStart_)] : &previous8_[LongSlot(candidate)];
            following = links[0];
            // The candidates after this one are known now: their bytes, and with two links the
            // links after them, are fetched while this one and the next are weighed.
            if (following != 0) __builtin_prefetch(&data_[following - 1 + s.bestLength]);
            if (longStride_ == 2) {
                s.knownLink = links[1];
                s.linkKnown = true;
                if (s.knownLink != 0) {
                    __builtin_prefetch(&previous8_[LongSlot(s.knownLink - 1)]);
                    __builtin_prefetch(&data_[s.knownLink - 1 + s.bestLength]);
                }
            }
        } else {
            following = saved ? savedLinks_[sharer - groupStart_] : previous_[candidate & chainMask_];
        }
    }
    // Cheap reject: the byte that would lengthen the best match must agree.
    if (data_[candidate + s.bestLength] == data_[s.pos + s.bestLength]) Weigh<onLong>(search, candidate, offset);
    if (following >= s.next) return EndChain(search);  // overwritten slot: the chain has run out of the window
    s.next = following;
    --s.steps;
}

// On the long chain, candidates nearer than matches already found replace those they outdo, so the
// list stays ordered by length and offset.
template <bool onLong>
__attribute__((noinline)) void MatchFinder::Weigh(Search* search, uint32_t candidate, uint32_t offset) const {
    Search& s = *search;
    const uint32_t length = MatchLength(s.pos, candidate, s.maxLength);
    // A hash collision may leave a short match too far back for its kind.
    if (length <= s.bestLength || !Expressible(length, offset)) return;
    if (onLong)
        while (s.count > 0 && s.out[s.count - 1].offset >= offset) --s.count;
    // When the list is full the longest match still takes the last place.
    if (s.count < kMaxMatches) ++s.count;
    s.out[s.count - 1] = {length, offset};
    // Past a good length, longer ones rarely pay for a long search.
    const uint32_t good = onLong ? kGoodLongLength : kGoodLength;
    const int allSteps = onLong ? longChainSteps_ : maxChainSteps_;
    if (!fullSearch_ && s.bestLength < good && length >= good) s.steps = std::min(s.steps, allSteps / 4 + 1);
    s.bestLength = length;
}

inline __attribute__((always_inline)) void MatchFinder::Step(Search* search) const {
    if (search->phase == Search::kLong)
        StepOn<true>(search);
    else
        StepOn<false>(search);
}

__attribute__((noinline)) void MatchFinder::EndChain(Search* search) const {
    Search& s = *search;
    if (s.phase == Search::kShort && s.longChain && s.bestLength < s.enough) {
        s.phase = Search::kLong;
        s.next = s.longNext;
        s.linkKnown = false;
        s.steps = longChainSteps_;
    } else {
        s.phase = Search::kDone;
    }
}

int MatchFinder::Find(uint32_t pos, uint32_t maxLength, Match* out) {
    ForgetLookAhead();
    Search search;
    BeginSearch(pos, maxLength, out, &search);
    while (search.phase != Search::kDone) Step(&search);
    Insert(pos);
    return search.count;
}

int MatchFinder::FindLookingAhead(uint32_t pos, const uint32_t* maxLengths, int positions, Match* out) {
    Search searches[kSearchedTogether];
    // Each search sees the tables as its own Find would: its heads are read after the positions
    // before it are recorded, and the links it follows lie before it, or were saved.
    ForgetLookAhead();
    for (int k = 0; k < positions; ++k) {
        const uint32_t at = pos + uint32_t(k);
        BeginSearch(at, maxLengths[k], k == 0 ? out : lookAhead_[k], &searches[k]);
        savedLinks_[k] = previous_[at & chainMask_];
        if (previous8_) std::copy_n(&previous8_[LongSlot(at)], longStride_, &savedLongLinks_[2 * k]);
        Insert(at);
        lookAheadMaxLength_[k] = maxLengths[k];
    }
    groupStart_ = pos;
    groupEnd_ = pos + uint32_t(positions);
    for (bool searching = true; searching;) {
        searching = false;
        for (int k = 0; k < positions; ++k) {
            if (searches[k].phase == Search::kDone) continue;
            Step(&searches[k]);
            searching = true;
        }
    }
    for (int k = 0; k < positions; ++k) lookAheadCount_[k] = searches[k].count;
    return searches[0].count;
}

int MatchFinder::TakeLookAhead(uint32_t pos, uint32_t maxLength, Match* out) {
    if (pos <= groupStart_ || pos >= groupEnd_) return -1;
    const uint32_t k = pos - groupStart_;
    if (lookAheadMaxLength_[k] != maxLength) return -1;
    std::copy(lookAhead_[k], lookAhead_[k] + lookAheadCount_[k], out);
    return lookAheadCount_[k];
}

}  // namespace encoder
