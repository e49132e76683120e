// parse_job.cpp — a segment's parse: the window's positions recorded, then each piece between entry
// ends parsed chunk by chunk, incompressible chunks by sparse probes instead of a full search.
#include "encoder/parse_job.h"

#include <algorithm>

#include "encoder/match_finder.h"
#include "encoder/parser.h"

namespace encoder {

namespace {

// Incompressible input is recognised per chunk of this size by its byte entropy.
constexpr uint32_t kChunkSize = 1u << 16;
// A chunk whose bytes carry this many bits each is searched only at every kProbeStride-th position
// (random bytes measure 7.997), though every position is recorded. Literals cost about 8 bits there
// anyway, and matches into random bytes are rare; a repeat of such a chunk is still found by the
// probes, and parsed as usual from there.
constexpr uint64_t kIncompressibleBits = 521011;  // 7.95 in 1/65536 bit
constexpr uint32_t kProbeStride = 32;
// A probe that finds a match this long ends the sparse search: the chunk is parsed as usual from there.
constexpr uint32_t kProbeLength = 12;

// log2(x) in 1/65536, x >= 1, by integers alone (squaring the mantissa for each fraction bit): a
// floating-point logarithm may round differently elsewhere, and the archive must not.
uint64_t Log2Fixed(uint32_t x) {
    int whole = 31 - __builtin_clz(x);
    uint64_t mantissa = uint64_t(x) << (31 - whole);  // [1, 2) with 31 fraction bits
    uint64_t fraction = 0;
    for (int bit = 15; bit >= 0; --bit) {
        mantissa = (mantissa * mantissa) >> 31;
        if (mantissa >= (uint64_t(1) << 32)) {
            mantissa >>= 1;
            fraction |= uint64_t(1) << bit;
        }
    }
    return uint64_t(whole) << 16 | fraction;
}

// The bytes' entropy, size x (log2 size - sum p log2 p) = size log2 size - sum count log2 count,
// against the threshold.
bool Incompressible(const uint8_t* bytes, uint32_t size) {
    if (size < kChunkSize / 4) return false;
    uint32_t counts[256] = {};
    for (uint32_t i = 0; i < size; ++i) ++counts[bytes[i]];
    uint64_t spread = uint64_t(size) * Log2Fixed(size);
    for (uint32_t count : counts)
        if (count > 1) spread -= uint64_t(count) * Log2Fixed(count);
    return spread >= kIncompressibleBits * size;
}

// The optimal parser takes 4 steps on the 5-byte chain, for matches of 5 to 7 bytes, then 32 on the
// 8-byte one: on the corpus 0.95 % smaller than 32 steps on the 5-byte chain alone, for the same
// work (its tables in large pages and fetched ahead pay for the second chain). 48 and 64 long steps
// saved 1.1 and 1.2 %, for a twentieth and an eighth more work; with all cores busy the wall time
// grew by more than that, as the second chain's tables are memory traffic.
constexpr int kOptimalLongChainSteps = 32;

int ChainStepsFor(Parser parser) {
    switch (parser) {
        case Parser::Greedy: return 16;
        case Parser::Lazy: return 32;
        case Parser::Optimal: return 4;
    }
    return 16;
}

void ParseDense(Parser parser, MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end,
                TokenRecorder& tokens) {
    switch (parser) {
        case Parser::Greedy: ParseGreedy(finder, data, start, end, tokens); return;
        case Parser::Lazy: ParseLazy(finder, data, start, end, tokens); return;
        case Parser::Optimal: ParseOptimal(finder, data, start, end, tokens); return;
    }
}

// Literals over [start, end) with a probe at every stride-th position after phase (positions before
// start are recorded); returns where a probe's long match was taken and dense parsing goes on, or end.
uint32_t ParseSparse(MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end, uint32_t phase,
                     TokenRecorder& tokens) {
    Match matches[MatchFinder::kMaxMatches];
    for (uint32_t pos = start; pos < end; ++pos) {
        if ((pos - phase) % kProbeStride != 0) {
            finder.Skip(pos);
            continue;
        }
        int count = finder.Find(pos, std::min<uint32_t>(kMaxMatch, end - pos), matches);
        if (count == 0 || matches[count - 1].length < kProbeLength) continue;
        const Match& best = matches[count - 1];
        tokens.Literals(data + start, pos - start);
        tokens.Match(best.length, best.offset);
        for (uint32_t p = pos + 1; p < pos + best.length; ++p) finder.Skip(p);
        return pos + best.length;
    }
    tokens.Literals(data + start, end - start);
    return end;
}

}  // namespace

void ParseSegment(const ParseSettings& settings, ParseJob* job) {
    const uint8_t* data = job->bytes.data();
    const uint32_t size = uint32_t(job->bytes.size());
    const uint32_t history = job->historySize;
    MatchFinder finder(data, size, ReachFor(settings.windowSize),
                       settings.chainSteps > 0 ? settings.chainSteps : ChainStepsFor(settings.parser),
                       settings.parser == Parser::Optimal ? kOptimalLongChainSteps : 0);
    TokenRecorder tokens(settings.windowSize, settings.parser == Parser::Optimal, &job->tokens);

    // The window. Its older part only for long matches: the shorter kinds reach at most match4 back
    // (a third less time for the window; recording it was half of all on repetitive text).
    const uint32_t nearStart = history - std::min(history, ReachFor(settings.windowSize).match4);
    for (uint32_t pos = 0; pos < nearStart; ++pos) finder.SkipForLongMatches(pos);
    for (uint32_t pos = nearStart; pos < history; ++pos) finder.Skip(pos);

    // The segment: pieces between entry ends, cut further at chunk boundaries.
    std::vector<bool> incompressible;
    for (uint32_t chunkStart = history; chunkStart < size; chunkStart += kChunkSize)
        incompressible.push_back(Incompressible(data + chunkStart, std::min(size - chunkStart, kChunkSize)));
    uint32_t pieceStart = history;
    size_t nextEnd = 0;
    for (;;) {
        uint32_t pieceEnd = nextEnd < job->entryEnds.size() ? history + job->entryEnds[nextEnd] : size;
        for (uint32_t pos = pieceStart; pos < pieceEnd;) {
            uint32_t chunk = (pos - history) / kChunkSize;
            uint32_t end = std::min(pieceEnd, history + (chunk + 1) * kChunkSize);
            if (incompressible[chunk])
                pos = ParseSparse(finder, data, pos, end, history, tokens);
            if (pos < end) ParseDense(settings.parser, finder, data, pos, end, tokens);
            pos = end;
        }
        if (nextEnd == job->entryEnds.size()) break;
        job->tokens.EntryEnd();
        ++nextEnd;
        pieceStart = pieceEnd;
    }
}

}  // namespace encoder
