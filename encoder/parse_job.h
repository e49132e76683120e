// parse_job.h — one segment of the stream parsed on its own: the window before it is given to a fresh
// match finder, then the segment becomes tokens. Segments have a fixed size, so the tokens, and with
// them the archive, are the same whichever thread parsed them and whatever else ran at the time.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/archive_encoder.h"
#include "encoder/token_list.h"

namespace encoder {

struct ParseJob {
    std::vector<uint8_t> bytes;       // the window before the segment, then the segment
    uint32_t historySize = 0;
    std::vector<uint32_t> entryEnds;  // offsets in the segment at which entries end, in order
    TokenList tokens;
};

struct ParseSettings {
    Parser parser;
    uint32_t windowSize;
    int chainSteps;
};

// Fills job->tokens: the segment's tokens with an entry end at each of job->entryEnds.
void ParseSegment(const ParseSettings& settings, ParseJob* job);

}  // namespace encoder
