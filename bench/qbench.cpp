// qbench.cpp — the decoding benchmark's program: the full run, and the single jobs it starts as
// children (encode, decode, idle) so that every decoder is measured as a process of its own.
//   qbench run CORPUS_DIR WORK_DIR [-n ROUNDS] [-p greedy|lazy|optimal] [-w BITS]
//              [--qarc QARC [--random-mib N] [--repeat-mib N] [--threads 1,4,16]]
//   (with --qarc, the creating table follows: qarc create at each thread count against the peers)
//   qbench encode [-w BITS] [-p PARSER] OUT.q FILE
//   qbench decode [-r] ARCHIVE [DEST_DIR]     (-r: the reference loop; no DEST_DIR: nothing written)
//   qbench compare ARCHIVE [-n ROUNDS]        (reference and fast loop in one process)
//   qbench idle                               (does nothing: the memory baseline)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_suite.h"
#include "bench/codec_commands.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qbench run CORPUS_DIR WORK_DIR [-n ROUNDS] [-p greedy|lazy|optimal] [-w BITS]\n"
                 "                  [--qarc QARC [--random-mib N] [--repeat-mib N] [--threads 1,4,16]]\n"
                 "       qbench encode [-w BITS] [-p PARSER] OUT.q FILE\n"
                 "       qbench decode [-r] ARCHIVE [DEST_DIR]\n"
                 "       qbench compare ARCHIVE [-n ROUNDS]\n"
                 "       qbench idle\n");
    return 2;
}

bool ParseParser(const std::string& name, bench::Parser* parser) {
    if (name == "greedy") *parser = bench::Parser::Greedy;
    else if (name == "lazy") *parser = bench::Parser::Lazy;
    else if (name == "optimal") *parser = bench::Parser::Optimal;
    else return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::vector<std::string> positional;
    int rounds = 0, windowBits = 21;
    bool reference = false;
    bench::Parser parser = bench::Parser::Optimal;  // the encoder library's default
    std::string qarc;
    long randomMiB = 128, repeatMiB = 256;
    std::vector<int> threadCounts;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-n" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (arg == "-w" && i + 1 < argc) windowBits = std::atoi(argv[++i]);
        else if (arg == "--qarc" && i + 1 < argc) qarc = argv[++i];
        else if (arg == "--random-mib" && i + 1 < argc) randomMiB = std::atol(argv[++i]);
        else if (arg == "--repeat-mib" && i + 1 < argc) repeatMiB = std::atol(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc) {
            for (const char* p = argv[++i]; *p != '\0';) {
                threadCounts.push_back(std::atoi(p));
                while (*p != '\0' && *p != ',') ++p;
                if (*p == ',') ++p;
            }
        }
        else if (arg == "-p" && i + 1 < argc) {
            if (!ParseParser(argv[++i], &parser)) return Usage();
        } else if (arg == "-r") reference = true;
        else if (!arg.empty() && arg[0] == '-') return Usage();
        else positional.push_back(arg);
    }
    if (command == "idle") return 0;
    if (command == "encode" && positional.size() == 2)
        return bench::EncodeCommand(positional[0], positional[1], windowBits, parser);
    if (command == "decode" && (positional.size() == 1 || positional.size() == 2))
        return bench::DecodeCommand(positional[0], positional.size() == 2 ? positional[1] : "", reference);
    if (command == "compare" && positional.size() == 1) return bench::CompareCommand(positional[0], rounds > 0 ? rounds : 7);
    if (command == "run" && positional.size() == 2) {
        bench::SuiteOptions options;
        options.corpusDir = positional[0];
        options.workDir = positional[1];
        if (rounds > 0) options.rounds = rounds;
        options.parser = parser;
        options.windowBits = windowBits;
        options.qarcPath = qarc;
        options.randomMiB = randomMiB;
        options.repeatMiB = repeatMiB;
        options.threadCounts = threadCounts;
        return bench::RunSuite(options);
    }
    return Usage();
}
