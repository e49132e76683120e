// match_finder.h — hash chains over all bytes of the archive (matches may reach into earlier entries).
// A 3-byte hash keeps the latest position only (3-byte matches reach at most 4096 back); a 4-byte hash
// heads the chains that longer matches are searched on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/slots.h"

namespace encoder {

struct Match {
    uint32_t length;
    uint32_t offset;
};

class MatchFinder {
public:
    static constexpr int kMaxMatches = 64;

    // data stays owned by the caller and must outlive the finder.
    MatchFinder(const uint8_t* data, size_t size, const MatchReach& reach, int maxChainSteps);

    // Matches at pos of at most maxLength bytes (pos + maxLength <= size), ordered by increasing length
    // and offset: each the nearest one of its length that the stream can express. Then records pos.
    // Positions must be given in increasing order, each once, to Find or Skip.
    int Find(uint32_t pos, uint32_t maxLength, Match* out);
    // Records pos without searching.
    void Skip(uint32_t pos);

    void SetMaxChainSteps(int steps) { maxChainSteps_ = steps; }

private:
    static constexpr int kHash3Bits = 16;
    static constexpr int kHash4Bits = 20;

    uint32_t Hash3(uint32_t pos) const;
    uint32_t Hash4(uint32_t pos) const;
    uint32_t MatchLength(uint32_t pos, uint32_t candidate, uint32_t maxLength) const;
    void Insert(uint32_t pos, uint32_t hash3, uint32_t hash4);

    const uint8_t* data_;
    size_t size_;
    MatchReach reach_;
    int maxChainSteps_;
    uint32_t chainMask_;
    // Positions are stored plus one, so 0 means none.
    std::vector<uint32_t> head3_;
    std::vector<uint32_t> head4_;
    std::vector<uint32_t> previous_;
};

}  // namespace encoder
