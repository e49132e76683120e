// parser.h — turning one entry's bytes into literals and matches.
#pragma once

#include <cstdint>

#include "encoder/match_finder.h"
#include "encoder/token_list.h"

namespace encoder {

// Bytes [start, end) of data form the entry; every position before start has been given to the finder.
void ParseGreedy(MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end, TokenRecorder& tokens);
// As greedy, but a match is put off by a literal while the next position offers a longer one.
void ParseLazy(MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end, TokenRecorder& tokens);
// How hard the optimal parser tries; the default is the default level's.
struct OptimalDepth {
    uint32_t niceLength = 128;   // a match this long is taken as it is
    uint32_t carryLength = 64;   // behind a longer one the next position takes it over, unsearched
    int pricePasses = 3;         // paths found per block, each by the prices the one before leaves
};

// The cheapest path of literals and matches by the models' current prices, block by block.
void ParseOptimal(MatchFinder& finder, const uint8_t* data, uint32_t start, uint32_t end, TokenRecorder& tokens,
                  const OptimalDepth& depth = {});

}  // namespace encoder
