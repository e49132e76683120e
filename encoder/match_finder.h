// match_finder.h — hash chains over all bytes of the archive (matches may reach into earlier entries).
// 3- and 4-byte hashes keep the latest position only (those matches reach at most 4096 and 262144
// back); a 5-byte hash heads the chains that long matches are searched on, and for the optimal parser
// an 8-byte hash heads a second set of chains for the matches of 8 bytes and more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/slots.h"
#include "platform/table_memory.h"

namespace encoder {

// The finder's tables, in large pages where the system has them.
using platform::AllocateTable;
using platform::Table;

struct Match {
    uint32_t length;
    uint32_t offset;
};

class MatchFinder {
public:
    static constexpr int kMaxMatches = 64;

    // data stays owned by the caller and must outlive the finder.
    // With longChainSteps > 0 a second chain, on 8-byte hashes, takes over the search once a match is
    // that long: its steps skip the many candidates that share only the first five bytes.
    // longOnly: only SkipForLongMatches and LongCandidate will be asked for, and no chains are kept
    // (a third of the tables: clearing all of them for each segment of random bytes cost more than
    // parsing it).
    // twoLinks: the long chain keeps two links per position (the one before and the one before
    // that), so that its walk waits for one miss every two steps, for twice its table.
    MatchFinder(const uint8_t* data, size_t size, const MatchReach& reach, int maxChainSteps, int longChainSteps = 0,
                bool longOnly = false, bool twoLinks = false);

    // Matches at pos of at most maxLength bytes (pos + maxLength <= size), ordered by increasing length
    // and offset: each the nearest one of its length that the stream can express. Then records pos.
    // Positions must be given in increasing order, each once, to Find or Skip.
    int Find(uint32_t pos, uint32_t maxLength, Match* out);
    // Positions FindLookingAhead searches at once.
    static constexpr int kSearchedTogether = 4;
    // Find at pos, pos + 1, ... pos + positions - 1 (positions <= kSearchedTogether), each of at most
    // maxLengths[k] bytes, their chains walked side by side so that their misses overlap (one miss
    // after another along each chain). All these positions are recorded; pos's matches go to out,
    // the others' wait for TakeLookAhead. Each of the later positions must be given next to
    // TakeLookAhead (with its maxLength) or to Skip.
    int FindLookingAhead(uint32_t pos, const uint32_t* maxLengths, int positions, Match* out);
    // What Find would give at pos, from the search FindLookingAhead made; -1 when it made none for
    // pos and maxLength.
    int TakeLookAhead(uint32_t pos, uint32_t maxLength, Match* out);
    // Records pos without searching.
    void Skip(uint32_t pos);
    // Records pos for long matches only: for a position farther back than 3- and 4-byte matches
    // reach from where the searches will be, its entries in their tables could never be used.
    void SkipForLongMatches(uint32_t pos);

    // The latest position recorded for long matches with pos's first five bytes, plus one (0: none),
    // without recording pos: a look-up for stretches recorded only sparsely.
    uint32_t LongCandidate(uint32_t pos) const { return size_t(pos) + 5 <= size_ ? head5_[Hash5(pos)] : 0; }
    // How many bytes (at most maxLength) at pos equal those at candidate < pos.
    uint32_t MatchLength(uint32_t pos, uint32_t candidate, uint32_t maxLength) const;

    // The search ends at a match this long.
    void SetNiceLength(uint32_t length) { niceLength_ = length; }
    // Without: past a good length (16 on the 5-byte chain, 32 on the 8-byte one) a quarter of the
    // steps left; with, every step.
    void SetFullSearch(bool full) { fullSearch_ = full; }

    // The same stream goes on: data (where the old bytes now lie) holds size bytes, the first ones
    // unchanged. The positions whose hashes needed bytes past the old end are recorded now, so the
    // finder is in the state that a fresh one given all of data would be in after the same
    // positions. Only a stream's last piece may be shorter than 8 bytes.
    void Extend(const uint8_t* data, size_t size);
    // The data were moved delta bytes down (a multiple of ChainSpan()): positions before delta are
    // forgotten, the others renumbered.
    void Rebase(uint32_t delta);
    uint32_t ChainSpan() const { return chainMask_ + 1; }

    // Bytes of a finder's tables, with the long chain or without.
    static uint64_t TableBytes(const MatchReach& reach, bool longChain, bool twoLinks);

private:
    static constexpr int kHash3Bits = 16;
    static constexpr int kHash4Bits = 18;
    static constexpr int kHash5Bits = 20;
    static constexpr int kLongOnlyHash5Bits = 20;
    static constexpr uint32_t kGoodLength = 16;
    static constexpr int kHash8Bits = 20;
    static constexpr uint32_t kGoodLongLength = 32;
    static constexpr uint32_t kLongHashBytes = 8;
    static constexpr uint32_t kPrefetchDistance = 16;

    uint32_t Hash3(uint32_t pos) const;
    uint32_t Hash4(uint32_t pos) const;
    uint32_t Hash5(uint32_t pos) const;
    uint32_t Hash8(uint32_t pos) const;
    // A search in progress: the 3- and 4-byte tables, then the 5-byte chain, then the 8-byte one.
    struct Search {
        enum Phase { kShort, kLong, kDone };
        uint32_t pos, maxLength, enough, shortEnough, bestLength, next, longNext;
        uint32_t knownLink;  // on the long chain, next's link, when linkKnown
        int count, steps;
        bool longChain, linkKnown;
        Phase phase;
        Match* out;
    };
    void BeginSearch(uint32_t pos, uint32_t maxLength, Match* out, Search* search) const;
    void Step(Search* search) const;
    template <bool onLong>
    void StepOn(Search* search) const;
    template <bool onLong>
    void Weigh(Search* search, uint32_t candidate, uint32_t offset) const;
    void EndChain(Search* search) const;
    void ForgetLookAhead() { groupStart_ = groupEnd_ = 0; }
    bool Expressible(uint32_t length, uint32_t offset) const {
        return length >= kMinLongMatch || (length == 4 && offset <= reach_.match4) || (length == 3 && offset <= reach_.match3);
    }
    void Insert(uint32_t pos);
    void RecordForLongMatches(uint32_t pos);
    void LinkLong(uint32_t pos);
    // Where pos's links on the long chain begin.
    size_t LongSlot(uint32_t pos) const { return longStride_ * size_t(pos & chainMask_); }

    const uint8_t* data_;
    size_t size_;
    MatchReach reach_;
    int maxChainSteps_;
    int longChainSteps_;
    uint32_t longStride_;  // links per position on the long chain
    uint32_t niceLength_ = kMaxMatch;
    bool fullSearch_ = false;
    // The positions [groupStart_, groupEnd_) of the last FindLookingAhead, all recorded; the chain
    // slots their recording overwrote, for the searches before them, which must not see them.
    uint32_t groupStart_ = 0, groupEnd_ = 0;
    uint32_t savedLinks_[kSearchedTogether] = {}, savedLongLinks_[2 * kSearchedTogether] = {};
    uint32_t lookAheadMaxLength_[kSearchedTogether] = {};
    int lookAheadCount_[kSearchedTogether] = {};
    Match lookAhead_[kSearchedTogether][kMaxMatches];
    uint32_t chainMask_;
    int hash5Shift_;
    // Positions are stored plus one, so 0 means none.
    Table head3_;
    Table head4_;
    Table head5_;
    // Left uninitialised: a slot is read only through a chain, after its position was recorded.
    Table previous_;
    Table head8_;  // of the long chain, when there is one
    Table previous8_;  // longStride_ links per position
};

}  // namespace encoder
