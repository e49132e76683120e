// parse_job.cpp — a segment's parse: the window's positions recorded, then each piece between entry
// ends parsed chunk by chunk, incompressible chunks by look-ups instead of a search.
#include "encoder/parse_job.h"

#include <algorithm>
#include <memory>

#include "encoder/match_finder.h"
#include "encoder/stream_encoder.h"

namespace encoder {

namespace {

// Incompressible input is recognised per chunk of this size by its byte entropy (and that of its
// neighbouring bytes' differences).
constexpr uint32_t kChunkSize = 1u << 16;
// A chunk whose bytes carry this many bits each (random bytes measure 7.997) is not searched: literals
// cost about 8 bits there anyway, and matches into random bytes are rare. Each of its positions is
// looked up in the long matches' table alone, without a search along the chains, so a repeat of such
// a stretch is still found, and then followed at the same offset.
// In a segment made of such chunks alone, only every kSparseStride-th position is recorded, in the
// segment and in the window's incompressible chunks (which each segment records again): a repeat is
// then found within kSparseStride bytes of its start. Recording every position of the window was most
// of the parsing time on random bytes. A segment with any other chunk records all positions, as its
// searches would miss the matches that start between recorded positions.
constexpr uint64_t kIncompressibleBits = 521011;  // 7.95 in 1/65536 bit
constexpr uint32_t kSparseStride = 16;
// A looked-up match this long is taken; one this long at the offset of the match before goes on.
constexpr uint32_t kProbeLength = 12;
constexpr uint32_t kFollowLength = 8;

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
// against the threshold; and the same for the differences of neighbouring bytes, which are far from
// random in tables, counters and sampled curves whose bytes alone look random (such chunks are
// parsed in full: the sparse parse finds only their long matches).
bool Incompressible(const uint8_t* bytes, uint32_t size) {
    if (size < kChunkSize / 4) return false;
    uint32_t counts[256] = {}, differences[256] = {};
    ++counts[bytes[0]];
    for (uint32_t i = 1; i < size; ++i) {
        ++counts[bytes[i]];
        ++differences[uint8_t(bytes[i] - bytes[i - 1])];
    }
    auto spreadOf = [](const uint32_t* histogram, uint32_t total) {
        uint64_t spread = uint64_t(total) * Log2Fixed(total);
        for (int k = 0; k < 256; ++k)
            if (histogram[k] > 1) spread -= uint64_t(histogram[k]) * Log2Fixed(histogram[k]);
        return spread;
    };
    return spreadOf(counts, size) >= kIncompressibleBits * size &&
           spreadOf(differences, size - 1) >= kIncompressibleBits * (size - 1);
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

// Each level's parser and depths. The default options are level 6's. Levels 0 to 2 are greedy, 3
// and 4 lazy, the others optimal with deeper searches on both chains.
// Level 9 searches nearly every candidate, takes matches as they are only at the longest length,
// prices each block five times and parses 2 MiB segments: on the corpus 1.02 % smaller than level 6
// (64 and 1024 steps alone: 0.78 %), for about four times level 8's time.
struct Level {
    Parser parser;
    int chainSteps;
    int longChainSteps;
    bool deepest;
};
constexpr Level kLevels[kMaxLevel + 1] = {
    {Parser::Greedy, 1, 0, false},  {Parser::Greedy, 4, 0, false},   {Parser::Greedy, 16, 0, false},
    {Parser::Lazy, 16, 0, false},   {Parser::Lazy, 32, 0, false},    {Parser::Optimal, 4, 16, false},
    {Parser::Optimal, 4, kOptimalLongChainSteps, false},             {Parser::Optimal, 8, 64, false},
    {Parser::Optimal, 16, 256, false},                               {Parser::Optimal, 256, 4096, true},
};

void ParseDense(const ParseSettings& settings, MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end,
                TokenRecorder& tokens) {
    switch (settings.parser) {
        case Parser::Greedy: ParseGreedy(finder, data, start, end, tokens); return;
        case Parser::Lazy: ParseLazy(finder, data, start, end, tokens); return;
        case Parser::Optimal: ParseOptimal(finder, data, start, end, tokens, settings.depth); return;
    }
}

// Records pos as a sparse record does (sparse) or fully.
void Record(MatchFinder& finder, uint32_t pos, bool sparse) {
    if (!sparse)
        finder.Skip(pos);
    else if (pos % kSparseStride == 0)
        finder.SkipForLongMatches(pos);
}

// An incompressible stretch [start, end): literals, and the long matches that looking up each
// position shows.
void ParseSparse(MatchFinder& finder, const MatchReach& reach, const uint8_t* data, uint32_t start, uint32_t end,
                 bool sparse, TokenRecorder& tokens) {
    uint32_t literalStart = start;
    uint32_t pos = start;
    while (pos < end) {
        const uint32_t candidate = finder.LongCandidate(pos);
        Record(finder, pos, sparse);
        uint32_t length = 0, offset = 0;
        if (candidate != 0 && pos - (candidate - 1) <= reach.longMatch) {
            offset = pos - (candidate - 1);
            length = finder.MatchLength(pos, candidate - 1, std::min<uint32_t>(kMaxMatch, end - pos));
        }
        if (length < kProbeLength) {
            ++pos;
            continue;
        }
        tokens.Literals(data + literalStart, pos - literalStart);
        for (;;) {
            tokens.Match(length, offset);
            for (uint32_t p = pos + 1; p < pos + length; ++p) Record(finder, p, sparse);
            pos += length;
            if (pos >= end) break;
            length = finder.MatchLength(pos, pos - offset, std::min<uint32_t>(kMaxMatch, end - pos));
            if (length < kFollowLength) break;
            Record(finder, pos, sparse);
        }
        literalStart = pos;
    }
    tokens.Literals(data + literalStart, end - literalStart);
}

// The segment's chunks, true for the incompressible ones; *all when every one is.
std::vector<bool> ChunkKinds(const ParseJob& job, bool* all) {
    const uint8_t* data = job.bytes.data();
    const uint32_t size = uint32_t(job.bytes.size());
    std::vector<bool> incompressible;
    *all = size > job.historySize;
    for (uint32_t chunkStart = job.historySize; chunkStart < size; chunkStart += kChunkSize) {
        incompressible.push_back(Incompressible(data + chunkStart, std::min(size - chunkStart, kChunkSize)));
        *all = *all && incompressible.back();
    }
    return incompressible;
}

MatchFinder NewFinder(const ParseSettings& settings, const uint8_t* data, uint32_t size, bool longOnly, bool twoLinks) {
    MatchFinder finder(data, size, ReachFor(settings.windowSize), settings.chainSteps,
                       settings.parser == Parser::Optimal ? settings.longChainSteps : 0, longOnly, twoLinks);
    finder.SetFullSearch(settings.fullSearch);
    return finder;
}

// Records the window, data[0, history), in chunks that end where the segment begins. Its older part
// only for long matches: the shorter kinds reach at most match4 back (a third less time for the
// window; recording it was half of all on repetitive text).
void RecordWindow(const ParseSettings& settings, MatchFinder& finder, const uint8_t* data, uint32_t history,
                  bool allIncompressible) {
    const uint32_t nearStart = history - std::min(history, ReachFor(settings.windowSize).match4);
    std::vector<std::pair<uint32_t, uint32_t>> windowChunks;
    for (uint32_t end = history; end > 0;) {
        const uint32_t start = end - std::min(end, kChunkSize);
        windowChunks.emplace_back(start, end);
        end = start;
    }
    for (auto it = windowChunks.rbegin(); it != windowChunks.rend(); ++it) {
        const uint32_t start = it->first, end = it->second;
        if (allIncompressible) {
            // Only looked up for long matches: every position of a compressible chunk, for them alone.
            const uint32_t stride = Incompressible(data + start, end - start) ? kSparseStride : 1;
            for (uint32_t pos = (start + stride - 1) / stride * stride; pos < end; pos += stride)
                finder.SkipForLongMatches(pos);
            continue;
        }
        for (uint32_t pos = start; pos < std::min(end, nearStart); ++pos) finder.SkipForLongMatches(pos);
        for (uint32_t pos = std::max(start, nearStart); pos < end; ++pos) finder.Skip(pos);
    }
}

// Parses data[origin, size), the segment, piece by piece between entry ends, chunk by chunk.
void ParsePieces(const ParseSettings& settings, MatchFinder& finder, const uint8_t* data, uint32_t origin,
                 uint32_t size, const std::vector<bool>& incompressible, bool sparse, ParseJob* job) {
    TokenRecorder tokens(settings.windowSize, settings.parser == Parser::Optimal, &job->tokens);
    uint32_t pieceStart = origin;
    size_t nextEnd = 0;
    for (;;) {
        uint32_t pieceEnd = nextEnd < job->entryEnds.size() ? origin + job->entryEnds[nextEnd] : size;
        for (uint32_t pos = pieceStart; pos < pieceEnd;) {
            uint32_t chunk = (pos - origin) / kChunkSize;
            uint32_t end = std::min(pieceEnd, origin + (chunk + 1) * kChunkSize);
            if (incompressible[chunk])
                ParseSparse(finder, ReachFor(settings.windowSize), data, pos, end, sparse, tokens);
            else
                ParseDense(settings, finder, data, pos, end, tokens);
            pos = end;
        }
        if (nextEnd == job->entryEnds.size()) break;
        job->tokens.EntryEnd();
        ++nextEnd;
        pieceStart = pieceEnd;
    }
}

}  // namespace

ParseSettings SettingsFor(const Options& options, uint32_t windowSize) {
    if (options.level >= kMinLevel && options.level <= kMaxLevel) {
        const Level& level = kLevels[options.level];
        ParseSettings settings{level.parser, windowSize, level.chainSteps, level.longChainSteps,
                               SegmentSize(level.parser), false, {}};
        if (level.deepest) {
            settings.segmentSize = 1u << 21;
            settings.fullSearch = true;
            settings.depth = {kMaxMatch, kMaxMatch, 5};
        }
        return settings;
    }
    return {options.parser, windowSize, options.searchSteps > 0 ? options.searchSteps : ChainStepsFor(options.parser),
            options.parser == Parser::Optimal ? kOptimalLongChainSteps : 0, SegmentSize(options.parser), false, {}};
}

uint64_t MatchFinderBytes(const ParseSettings& settings, bool serial) {
    return MatchFinder::TableBytes(ReachFor(settings.windowSize), settings.parser == Parser::Optimal && settings.longChainSteps > 0,
                                   serial);
}

void ParseSegment(const ParseSettings& settings, ParseJob* job) {
    bool allIncompressible = false;
    const std::vector<bool> incompressible = ChunkKinds(*job, &allIncompressible);
    const uint8_t* data = job->bytes.data();
    const uint32_t size = uint32_t(job->bytes.size());
    MatchFinder finder = NewFinder(settings, data, size, allIncompressible, false);
    RecordWindow(settings, finder, data, job->historySize, allIncompressible);
    ParsePieces(settings, finder, data, job->historySize, size, incompressible, allIncompressible, job);
}

SerialParser::SerialParser(const ParseSettings& settings, uint32_t segmentSize) : settings_(settings) {
    // Two spans of the chains and a segment: the data slide down by whole spans, so that a position's
    // chain slot stays where it is.
    uint32_t span = 1;
    while (span < ReachFor(settings.windowSize).longMatch) span <<= 1;
    data_.reserve(2 * size_t(span) + segmentSize);
}

SerialParser::~SerialParser() = default;

void SerialParser::Parse(ParseJob* job) {
    bool allIncompressible = false;
    const std::vector<bool> incompressible = ChunkKinds(*job, &allIncompressible);
    // A segment of incompressible chunks alone records itself sparsely, in a finder of its own: the
    // next one begins afresh, as its fresh finder would record this one's positions fully.
    if (allIncompressible) {
        finder_.reset();
        ParseSegment(settings_, job);
        return;
    }
    const uint32_t segment = uint32_t(job->bytes.size()) - job->historySize;
    uint32_t origin;
    if (!finder_) {
        data_.assign(job->bytes.begin(), job->bytes.end());
        // Its walks alone decide the speed of one core: two links a position on the long chain.
        finder_ = std::make_unique<MatchFinder>(NewFinder(settings_, data_.data(), uint32_t(data_.size()), false, true));
        RecordWindow(settings_, *finder_, data_.data(), job->historySize, false);
        origin = job->historySize;
    } else {
        if (data_.size() + segment > data_.capacity()) {
            // Keep at least the window before the segment.
            const uint32_t span = finder_->ChainSpan();
            const size_t keep = std::min<size_t>(data_.size(), settings_.windowSize);
            const uint32_t delta = uint32_t((data_.size() - keep) / span * span);
            std::copy(data_.begin() + std::ptrdiff_t(delta), data_.end(), data_.begin());
            data_.resize(data_.size() - delta);
            finder_->Rebase(delta);
        }
        origin = uint32_t(data_.size());
        data_.insert(data_.end(), job->bytes.begin() + std::ptrdiff_t(job->historySize), job->bytes.end());
        finder_->Extend(data_.data(), data_.size());
    }
    ParsePieces(settings_, *finder_, data_.data(), origin, uint32_t(data_.size()), incompressible, false, job);
}

}  // namespace encoder
