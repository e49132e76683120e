// greedy_parser.cpp — the fast parsers: take the longest match, optionally one position later.
#include <algorithm>

#include "encoder/parser.h"

namespace encoder {

namespace {

// Longer matches are taken at once: looking one byte further rarely pays for them.
constexpr uint32_t kLazyEnoughLength = 32;

uint32_t MaxLengthAt(uint32_t pos, uint32_t end) { return std::min<uint32_t>(kMaxMatch, end - pos); }

void Parse(MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end, TokenRecorder& tokens, bool lazy) {
    Match matches[MatchFinder::kMaxMatches];
    uint32_t pos = start;
    uint32_t recordedUpTo = start;  // positions below this are known to the finder
    while (pos < end) {
        int count = pos < recordedUpTo ? 0 : finder.Find(pos, MaxLengthAt(pos, end), matches);
        recordedUpTo = std::max(recordedUpTo, pos + 1);
        if (count == 0) {
            tokens.Literal(data[pos]);
            ++pos;
            continue;
        }
        Match best = matches[count - 1];
        while (lazy && best.length < kLazyEnoughLength && pos + 1 < end) {
            int nextCount = finder.Find(pos + 1, MaxLengthAt(pos + 1, end), matches);
            recordedUpTo = pos + 2;
            if (nextCount == 0 || matches[nextCount - 1].length <= best.length) break;
            tokens.Literal(data[pos]);
            ++pos;
            best = matches[nextCount - 1];
        }
        tokens.Match(best.length, best.offset);
        for (uint32_t p = recordedUpTo; p < pos + best.length; ++p) finder.Skip(p);
        pos += best.length;
        recordedUpTo = std::max(recordedUpTo, pos);
    }
}

}  // namespace

void ParseGreedy(MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end, TokenRecorder& tokens) {
    Parse(finder, data, start, end, tokens, false);
}

void ParseLazy(MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end, TokenRecorder& tokens) {
    Parse(finder, data, start, end, tokens, true);
}

}  // namespace encoder
