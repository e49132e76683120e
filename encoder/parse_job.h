// parse_job.h — one segment of the stream parsed on its own: the window before it is given to a fresh
// match finder, then the segment becomes tokens. Segments have a fixed size, so the tokens, and with
// them the archive, are the same whichever thread parsed them and whatever else ran at the time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "encoder/archive_encoder.h"
#include "encoder/parser.h"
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
    int chainSteps;      // on the 5-byte chain
    int longChainSteps;  // the optimal parser's 8-byte chain; 0: none
    uint32_t segmentSize;
    bool fullSearch = false;  // every chain step, whatever was found
    OptimalDepth depth;
};

// What options asks of the parse: its level's parser and depths, or its parser's.
ParseSettings SettingsFor(const Options& options, uint32_t windowSize);

// Bytes of the tables of one segment's match finder, or of the serial parser's.
uint64_t MatchFinderBytes(const ParseSettings& settings, bool serial);

// Fills job->tokens: the segment's tokens with an entry end at each of job->entryEnds.
void ParseSegment(const ParseSettings& settings, ParseJob* job);

class MatchFinder;

// The segments of one stream parsed in order on one thread, into the same tokens as ParseSegment
// gives: one finder goes on from segment to segment instead of each fresh one recording the window
// again (eight window positions for each one parsed, with the optimal parser's segments).
class SerialParser {
public:
    SerialParser(const ParseSettings& settings, uint32_t segmentSize);
    ~SerialParser();
    void Parse(ParseJob* job);

private:
    ParseSettings settings_;
    std::vector<uint8_t> data_;  // the window of the finder's first segment and the segments since,
                                 // less what slid out
    std::unique_ptr<MatchFinder> finder_;  // none: the next segment starts a fresh one
};

}  // namespace encoder
