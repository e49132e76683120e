// bench_suite.h — the whole benchmark in one run: compress the corpus with every tool, time every
// decoder on every file in alternating rounds, and print one table with ratios to xz -d; then, given
// a qarc, the creating table (create_table.h).
#pragma once

#include <string>
#include <vector>

#include "bench/codec_commands.h"

namespace bench {

struct SuiteOptions {
    std::string corpusDir;
    std::string workDir;  // compressed files and decoded output go here
    int rounds = 5;
    Parser parser = Parser::Optimal;  // the encoder library's default
    int windowBits = 21;
    std::string qarcPath;             // empty: no creating table
    long randomMiB = 128;
    long repeatMiB = 256;
    std::vector<int> threadCounts;    // empty: 1, 4 and one per core
};

int RunSuite(const SuiteOptions& options);

}  // namespace bench
