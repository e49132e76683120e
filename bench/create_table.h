// create_table.h — the creating half of the benchmark: our create at several thread counts, with a
// memory limit and at every level (the levels on the corpus alone), against
// the peers, on the corpus, on random bytes and on one licence text repeated, with speed, size and
// peak memory of every run.
#pragma once

#include <string>
#include <vector>

#include "bench/codec_commands.h"

namespace bench {

struct CreateTableOptions {
    std::string corpusDir;
    std::string workDir;
    std::string qarcPath;          // the qarc to time
    std::string selfPath;          // qbench, whose decode command decodes our archives
    Parser parser = Parser::Optimal;
    int windowBits = 21;
    long randomMiB = 128;          // incompressible input
    long repeatMiB = 256;          // repetitive input: one licence text over and over
    std::vector<int> threadCounts;  // of our create; empty: 1, 2, 4 and one per core
};

// Writes the two generated inputs into workDir (the same bytes on every run), runs every tool on
// every input once and prints the table. Returns 0, or 1 when a tool failed.
int RunCreateTable(const CreateTableOptions& options);

const char* ParserName(Parser parser);

}  // namespace bench
