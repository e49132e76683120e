// optimal_parser.cpp — the strong parser: over a block of positions, the cheapest path of literals and
// matches, priced with the adaptive models as they stand at the start of the block, then again by the
// models as the path before would leave them.
#include <algorithm>
#include <vector>

#include "encoder/parser.h"
#include "encoder/price_table.h"

namespace encoder {

namespace {

// Prices drift as the models adapt; a block of this many bytes keeps them close and the path long
// enough that its end rarely matters.
constexpr uint32_t kBlockSize = 4096;
// OptimalDepth: a match of niceLength is taken as it is: the path through it can hardly be improved,
// and searching inside it costs time on repetitive data. Behind a match longer than carryLength the
// next position takes it over instead of searching: on repetitive data most of the time went into
// chains that only found the same match again.
constexpr uint32_t kNoPath = UINT32_MAX;
// Paths found per block (OptimalDepth::pricePasses), each priced by the models as the one before would
// leave them: on the corpus 1, 2 and 3 passes gave 6876052, 6866181 and 6864378 bytes, for a fifth
// more parsing time.
constexpr uint32_t kRepriceBytes = 1024;

struct Node {
    uint32_t cost;
    uint32_t length;  // of the step that reaches this node: 1 for a literal
    uint32_t offset;
};

class OptimalParser {
public:
    OptimalParser(MatchFinder& finder, const uint8_t* data, TokenRecorder& tokens, const OptimalDepth& depth)
        : finder_(finder), data_(data), tokens_(tokens), depth_(depth), nodes_(kBlockSize + 1) {
        finder_.SetNiceLength(depth_.niceLength);
    }

    void Parse(uint32_t start, uint32_t end) {
        uint32_t pos = start;
        while (pos < end) pos = ParseBlock(pos, std::min(end - pos, kBlockSize));
    }

private:
    void Relax(uint32_t target, uint32_t cost, uint32_t length, uint32_t offset) {
        Node& node = nodes_[target];
        if (cost < node.cost) node = {cost, length, offset};
    }

    void RelaxMatches(uint32_t i, uint32_t cost, const Match* matches, int count) {
        const MatchReach& reach = tokens_.Reach();
        uint32_t length = 3;
        for (int k = 0; k < count; ++k) {
            const Match& m = matches[k];
            if (length == 3 && length <= m.length) {
                if (m.offset <= reach.match3) Relax(i + 3, cost + prices_.Match3(m.offset), 3, m.offset);
                ++length;
            }
            if (length == 4 && length <= m.length) {
                if (m.offset <= reach.match4) Relax(i + 4, cost + prices_.Match4(m.offset), 4, m.offset);
                ++length;
            }
            if (length <= m.length) {
                uint32_t offsetCost = cost + prices_.LongOffset(m.offset);
                for (; length <= m.length; ++length)
                    Relax(i + length, offsetCost + prices_.LongLength(length), length, m.offset);
            }
        }
    }

    // Parses [pos, pos + size) or up to a nice match inside it; returns where parsing continues.
    uint32_t ParseBlock(uint32_t pos, uint32_t size) {
        Match nice{0, 0};
        uint32_t pathEnd = CollectMatches(pos, size, &nice);
        // First by the prices the models have now; then again by the prices the models would have
        // after coding that path, which know what this block is made of. Short blocks (cut by a nice
        // match) keep the prices of the last long stretch: on repetitive text building them for every
        // block took a third of the time.
        if (pricedSince_ >= kRepriceBytes) {
            prices_.Build(tokens_.CurrentModels());
            pricedSince_ = 0;
        }
        pricedSince_ += pathEnd + nice.length;
        FindPath(pos, pathEnd);
        for (int pass = 1; pass < depth_.pricePasses && pathEnd >= kRepriceBytes; ++pass) {
            Models after = tokens_.CurrentModels();
            FollowPath(pos, pathEnd, &after);
            prices_.Build(after);
            FindPath(pos, pathEnd);
        }
        Emit(pos, pathEnd);
        if (nice.length == 0) return pos + size;
        tokens_.Match(nice.length, nice.offset);
        uint32_t matchStart = pos + pathEnd;
        for (uint32_t p = matchStart + 1; p < matchStart + nice.length; ++p) finder_.Skip(p);
        return matchStart + nice.length;
    }

    // The matches at every position of the block, up to a nice match (which *nice then holds, and
    // where the block's path ends); returns that end.
    uint32_t CollectMatches(uint32_t pos, uint32_t size, Match* nice) {
        matches_.clear();
        firstMatch_.clear();
        Match found[MatchFinder::kMaxMatches];
        Match carried{0, 0};  // the longest match of the previous position
        for (uint32_t i = 0; i < size; ++i) {
            firstMatch_.push_back(uint32_t(matches_.size()));
            uint32_t maxLength = std::min<uint32_t>(kMaxMatch, size - i);
            int count;
            if (carried.length > depth_.carryLength) {
                // Inside a long match the same source, one byte on, is as good as a search finds.
                finder_.Skip(pos + i);
                found[0] = {std::min(carried.length - 1, maxLength), carried.offset};
                count = found[0].length >= 3 ? 1 : 0;
            } else {
                count = finder_.TakeLookAhead(pos + i, maxLength, found);
                if (count < 0) {
                    // The block's next positions are searched with this one: each is searched or
                    // skipped next, and a nice match ends the block before them.
                    uint32_t maxLengths[MatchFinder::kSearchedTogether];
                    const int together = int(std::min<uint32_t>(MatchFinder::kSearchedTogether, size - i));
                    for (int k = 0; k < together; ++k) maxLengths[k] = std::min<uint32_t>(kMaxMatch, size - i - uint32_t(k));
                    count = finder_.FindLookingAhead(pos + i, maxLengths, together, found);
                }
            }
            carried = count > 0 ? found[count - 1] : Match{0, 0};
            if (count > 0 && found[count - 1].length >= depth_.niceLength) {
                *nice = found[count - 1];
                firstMatch_.pop_back();
                firstMatch_.push_back(uint32_t(matches_.size()));
                return i;
            }
            matches_.insert(matches_.end(), found, found + count);
        }
        firstMatch_.push_back(uint32_t(matches_.size()));
        return size;
    }

    // The cheapest path to every node up to pathEnd by the current prices.
    void FindPath(uint32_t pos, uint32_t pathEnd) {
        nodes_[0] = {0, 0, 0};
        for (uint32_t i = 1; i <= pathEnd; ++i) nodes_[i].cost = kNoPath;
        for (uint32_t i = 0; i < pathEnd; ++i) {
            uint32_t cost = nodes_[i].cost;
            Relax(i + 1, cost + prices_.Literal(data_[pos + i]), 1, 0);
            uint32_t first = firstMatch_[i], end = firstMatch_[i + 1];
            if (end > first) RelaxMatches(i, cost, matches_.data() + first, int(end - first));
        }
    }

    // The models as coding the path found would leave them.
    void FollowPath(uint32_t pos, uint32_t pathEnd, Models* models) {
        TracePath(pathEnd);
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            const Node& node = nodes_[*it];
            if (node.length == 1)
                models->FollowLiteral(data_[pos + *it - 1]);
            else
                models->FollowMatch(node.length, node.offset);
        }
    }

    void TracePath(uint32_t pathEnd) {
        steps_.clear();
        for (uint32_t i = pathEnd; i > 0; i -= nodes_[i].length) steps_.push_back(i);
    }

    // Codes the cheapest path from node 0 to node pathEnd.
    void Emit(uint32_t pos, uint32_t pathEnd) {
        TracePath(pathEnd);
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            const Node& node = nodes_[*it];
            if (node.length == 1)
                tokens_.Literal(data_[pos + *it - 1]);
            else
                tokens_.Match(node.length, node.offset);
        }
    }

    MatchFinder& finder_;
    const uint8_t* data_;
    TokenRecorder& tokens_;
    const OptimalDepth depth_;
    PriceTable prices_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> steps_;
    uint32_t pricedSince_ = kRepriceBytes;  // bytes parsed since the prices were built
    std::vector<Match> matches_;        // of the block's positions, one after another
    std::vector<uint32_t> firstMatch_;  // where each position's matches begin in matches_
};

}  // namespace

void ParseOptimal(MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end, TokenRecorder& tokens,
                  const OptimalDepth& depth) {
    OptimalParser(finder, data, tokens, depth).Parse(start, end);
}

}  // namespace encoder
