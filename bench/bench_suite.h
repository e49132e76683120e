// bench_suite.h — the whole benchmark in one run: compress the corpus with every tool, time every
// decoder on every file in alternating rounds, and print one table with ratios to xz -d.
#pragma once

#include <string>

#include "bench/codec_commands.h"

namespace bench {

struct SuiteOptions {
    std::string corpusDir;
    std::string workDir;  // compressed files and decoded output go here
    int rounds = 5;
    Parser parser = Parser::Lazy;  // the encoder library's default
    int windowBits = 21;
};

int RunSuite(const SuiteOptions& options);

}  // namespace bench
