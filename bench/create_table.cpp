// create_table.cpp — generated inputs, one timed run per tool and input, and the table.
#include "bench/create_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/child_process.h"

namespace bench {

namespace {

// Measures how fast archives are created, on the corpus and on two generated inputs, one of random
// bytes and one of repeated text. Each tool packs each file in a child process; the results land
// in a grid indexed by tool and input, from which the table and the goals are printed. Archives of
// the generated inputs are kept under names built from input and tool number, then decoded three
// times and deleted. The goals find their rows by position, so the order in which tools are added
// has to agree with the index arithmetic.
const char* const kCorpusFiles[] = {"dict.txt", "cxx-headers.tar", "kernelbase.dll", "cmake.elf"};
// A licence text from every Debian system; the corpus's word list stands in where it is missing.
const char* const kLicence = "/usr/share/common-licenses/GPL-3";

// The corpus is input 0 and the generated ones follow; several loops rely on that by testing for i
// > 0 or starting at 1.
struct Input {
    std::string label;
    std::vector<std::string> files;  // each compressed on its own; speeds are over their sum
    // Sum of the sizes on disk, and the divisor for both speeds and percentages.
    long bytes = 0;
};

// Filled by position in RunCreateTable, so a new field belongs at the end or each initialiser must
// change.
struct Tool {
    std::string name;
    std::vector<std::string> compress;    // stdin to stdout; empty: our create
    int threads = 0;                      // ours only
    // For our own row this holds just the marker "ours", which the decoding pass recognises and
    // never runs as a command.
    std::vector<std::string> decompress;  // stdin to stdout, for the generated inputs; empty: not decoded
    std::vector<std::string> extra;       // ours: a level or a memory limit
    bool corpusOnly = false;              // ours at a level: the generated inputs would take minutes
};

// Totals of one tool over one input: seconds and packed bytes add up over its files, while the
// peak is the highest of them. Seconds of -1 mark a combination that was not run.
struct Run {
    double seconds = 0;
    long packed = 0;
    long peakKiB = 0;
};

long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Works in blocks of 65536 bytes and cuts the last one to what remains: 100000 bytes are written
// as 65536 and then 34464.
bool WriteRandom(const std::string& path, long bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // The state must not start at zero, since shifts and xors would keep it there and the output
    // would be all zeros.
    uint64_t state = 0x9E3779B97F4A7C15ull;  // xorshift64*: the same bytes on every machine
    std::vector<uint8_t> block(1 << 16);
    for (long done = 0; done < bytes; done += long(block.size())) {
        for (size_t i = 0; i < block.size(); i += 8) {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            uint64_t v = state * 0x2545F4914F6CDD1Dull;
            // Taking the bytes out by shifting, lowest first, makes the file independent of the
            // machine's byte order.
            for (int k = 0; k < 8; ++k) block[i + size_t(k)] = uint8_t(v >> (8 * k));
        }
        std::fwrite(block.data(), 1, size_t(std::min<long>(long(block.size()), bytes - done)), f);
    }
    return std::fclose(f) == 0;
}

// Repeats at most the first 40000 bytes of the source, the last copy cut short: 100000 bytes
// become 40000, 40000 and 20000. That period is far below the default window of 2^21 bytes, so an
// earlier copy is within a match's reach.
bool WriteRepeated(const std::string& path, const std::string& sourcePath, long bytes) {
    std::ifstream in(sourcePath, std::ios::binary);
    std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 40000) text.resize(40000);
    // Has to come before the loop, which advances by the text's size and would never end with an
    // empty one.
    if (text.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    for (long done = 0; done < bytes; done += long(text.size()))
        std::fwrite(text.data(), 1, size_t(std::min<long>(long(text.size()), bytes - done)), f);
    return std::fclose(f) == 0;
}

double MB(long bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

// These words go onto command lines as well as into the tables: the suite passes them after -p and
// the creating runs after --parser, so they must stay as those options expect them.
const char* ParserName(Parser p) { return p == Parser::Greedy ? "greedy" : p == Parser::Lazy ? "lazy" : "optimal"; }

// Expects the work directory to exist already; RunSuite creates it before calling. A failing child
// ends the table with 1.
int RunCreateTable(const CreateTableOptions& options) {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::vector<int> threadCounts = options.threadCounts;
    if (threadCounts.empty()) threadCounts = {1, 2, 4, int(cores)};
    // Drops equal neighbours: on four cores the defaults {1, 2, 4, 4} become {1, 2, 4}. Later code
    // takes the first count as the one-thread baseline and the last as the full one.
    threadCounts.erase(std::unique(threadCounts.begin(), threadCounts.end()), threadCounts.end());

    std::vector<Input> inputs(3);
    inputs[0].label = "corpus";
    for (const char* f : kCorpusFiles) inputs[0].files.push_back(options.corpusDir + "/" + f);
    inputs[1].label = "random";
    inputs[1].files = {options.workDir + "/random.bin"};
    inputs[2].label = "repeat";
    inputs[2].files = {options.workDir + "/repeat.txt"};
    const std::string licence = access(kLicence, R_OK) == 0 ? kLicence : options.corpusDir + "/dict.txt";
    // The shift turns MiB into bytes: 128 << 20 is 134217728.
    if (!WriteRandom(inputs[1].files[0], options.randomMiB << 20) ||
        !WriteRepeated(inputs[2].files[0], licence, options.repeatMiB << 20)) {
        std::fprintf(stderr, "cannot write the generated inputs into %s\n", options.workDir.c_str());
        return 1;
    }
    for (Input& input : inputs)
        for (const std::string& f : input.files) input.bytes += FileSize(f);

    std::vector<Tool> tools;
    // One row per thread count comes first, so the row number equals the index in threadCounts.
    for (int t : threadCounts) tools.push_back({"ours -T" + std::to_string(t), {}, t, {}, {}, false});
    // Row of the last thread count, the one the other rows are compared with.
    const size_t all = threadCounts.size() - 1;
    // The same bytes with create's peak held to 200 MB (190 MiB), at every core.
    tools.push_back({"ours 190MiB", {}, int(cores), {}, {"--memory-limit", "190m"}, false});
    // Every level on the corpus at every core, and the fast level at one thread beside the default's.
    for (int level = 0; level <= 9; ++level)
        tools.push_back({"ours -" + std::to_string(level), {}, int(cores), {}, {"-" + std::to_string(level)}, true});
    tools.push_back({"ours -1 -T1", {}, 1, {}, {"-1"}, true});
    // The thread rows and the memory-limit row come before the levels. With four counts, rows 0 to
    // 3 are threads, 4 is the memory limit, 5 to 14 are levels 0 to 9, and 15 is -1 -T1, reached
    // as firstLevel + 10.
    const size_t firstLevel = threadCounts.size() + 1;
    tools.push_back({"xz -6 -T1", {"xz", "-6", "-T1", "-c"}, 0, {"xz", "-d", "-T1", "-c"}, {}, false});
    tools.push_back({"xz -6 -T0", {"xz", "-6", "-T0", "-c"}, 0, {}, {}, false});
    tools.push_back({"zstd -19 -T0", {"zstd", "-19", "-T0", "-q", "-c"}, 0, {"zstd", "-d", "-q", "-c"}, {}, false});
    tools.push_back({"bzip2 -9", {"bzip2", "-9", "-c"}, 0, {"bzip2", "-d", "-c"}, {}, false});
    tools.push_back({"gzip -9", {"gzip", "-9", "-n", "-c"}, 0, {"gzip", "-d", "-c"}, {}, false});
    // Ours decoded once, from the run with every thread (the archive is the same for any count).
    tools[all].decompress = {"ours"};

    // Each creating run writes to this one path, so an archive has to be measured and moved or
    // removed before the next run.
    const std::string packed = options.workDir + "/created";
    std::vector<std::vector<Run>> runs(tools.size(), std::vector<Run>(inputs.size()));
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (size_t t = 0; t < tools.size(); ++t) {
            Run& run = runs[t][i];
            if (tools[t].corpusOnly && i > 0) {
                run.seconds = -1;
                continue;
            }
            for (const std::string& file : inputs[i].files) {
                ChildResult r;
                if (tools[t].compress.empty()) {
                    std::vector<std::string> command = {options.qarcPath, "create", "-q", "-f", "-w",
                                                        std::to_string(options.windowBits), "-T",
                                                        std::to_string(tools[t].threads)};
                    // Rows with a level get no --parser, so the level is the only setting given;
                    // the thread rows and the memory-limit row use the parser from the options.
                    if (tools[t].extra.empty() || tools[t].extra[0] == "--memory-limit") {
                        command.push_back("--parser");
                        command.push_back(ParserName(options.parser));
                    }
                    command.insert(command.end(), tools[t].extra.begin(), tools[t].extra.end());
                    command.push_back(packed);
                    command.push_back(file);
                    r = RunChild(command, "", "");
                } else {
                    r = RunChild(tools[t].compress, file, packed);
                }
                if (!r.ok) {
                    std::fprintf(stderr, "%s failed on %s\n", tools[t].name.c_str(), file.c_str());
                    return 1;
                }
                // The corpus has four files, so its time and size are sums over four children, and
                // its speed includes four process starts.
                run.seconds += r.seconds;
                run.packed += FileSize(packed);
                run.peakKiB = std::max(run.peakKiB, r.peakKiB);
            }
            // Archives of generated inputs are kept for the decoding pass under names such as
            // created-random-0. After a rename the unlink below finds nothing to remove; otherwise
            // it clears the archive.
            if (i > 0 && !tools[t].decompress.empty())
                rename(packed.c_str(), (packed + "-" + inputs[i].label + "-" + std::to_string(t)).c_str());
            unlink(packed.c_str());
        }
    }

    std::printf("\ncreating: MB of input per second (1 MB = 10^6 bytes), packed size in %% of the input, and the "
                "highest peak resident memory of the runs; one run each\n");
    std::printf("inputs: corpus %.1f MB (four files, each on its own), random %.1f MB, repeat %.1f MB (one "
                "licence text repeated); our parser: %s, window 2^%d; cores: %ld\n\n",
                MB(inputs[0].bytes), MB(inputs[1].bytes), MB(inputs[2].bytes), ParserName(options.parser),
                options.windowBits, cores);
    std::printf("%-13s |", "tool");
    for (const Input& input : inputs) std::printf(" %7s MB/s %8s |", input.label.c_str(), "packed");
    std::printf(" %9s %9s %9s\n", "peak KiB", "(random)", "(repeat)");
    for (size_t t = 0; t < tools.size(); ++t) {
        std::printf("%-13s |", tools[t].name.c_str());
        for (size_t i = 0; i < inputs.size(); ++i) {
            // A negative time marks a skipped combination and prints as dashes instead of being
            // divided by.
            if (runs[t][i].seconds < 0)
                std::printf(" %12s %8s |", "-", "-");
            else
                std::printf(" %12.2f %7.2f%% |", MB(inputs[i].bytes) / runs[t][i].seconds,
                            100.0 * double(runs[t][i].packed) / double(inputs[i].bytes));
        }
        if (tools[t].corpusOnly)
            std::printf(" %9ld %9s %9s   %ld bytes\n", runs[t][0].peakKiB, "-", "-", runs[t][0].packed);
        else
            std::printf(" %9ld %9ld %9ld\n", runs[t][0].peakKiB, runs[t][1].peakKiB, runs[t][2].peakKiB);
    }

    // Decoding the generated inputs: ours in-process without output (qbench decode), the peers to
    // /dev/null; medians of three.
    std::printf("\ndecoding the generated inputs: MB of output per second, medians of 3 runs\n\n");
    std::printf("%-13s | %12s | %12s | %9s %9s\n", "tool", "random MB/s", "repeat MB/s", "peak KiB", "(random)");
    double oursRandom = 0;
    // Walks the same tool list again because the row number is part of each kept archive's name;
    // rows without a decompress command kept none.
    for (size_t t = 0; t < tools.size(); ++t) {
        if (tools[t].decompress.empty()) continue;
        const bool ours = tools[t].decompress[0] == "ours";
        std::printf("%-13s |", ours ? "ours" : tools[t].decompress[0].c_str());
        long peak = 0;
        for (size_t i = 1; i < inputs.size(); ++i) {
            const std::string archive = packed + "-" + inputs[i].label + "-" + std::to_string(t);
            std::vector<double> seconds;
            for (int round = 0; round < 3; ++round) {
                // Without a destination argument our decode command writes no files, while the
                // peers send their output to /dev/null.
                const ChildResult r = ours ? RunChild({options.selfPath, "decode", archive}, "", "")
                                           : RunChild(tools[t].decompress, archive, "/dev/null");
                if (!r.ok) {
                    std::fprintf(stderr, "%s failed to decode %s\n", tools[t].name.c_str(), archive.c_str());
                    return 1;
                }
                seconds.push_back(r.seconds);
                // The peak column covers the random input alone, as its heading says.
                if (i == 1) peak = std::max(peak, r.peakKiB);
            }
            std::sort(seconds.begin(), seconds.end());
            // After sorting, index 1 is the median of the three: 0.30, 0.20 and 0.25 s give 0.25
            // s. A change to the number of rounds has to change this index too.
            const double speed = MB(inputs[i].bytes) / seconds[1];
            if (i == 1 && ours) oursRandom = speed;
            std::printf(" %12.1f |", speed);
            unlink(archive.c_str());
        }
        std::printf(" %9ld\n", peak);
    }

    // Our figures against the goals.
    const size_t single = 0;
    std::printf("\ncreate goals:\n");
    bool samePacked = true;
    // The inclusive bound takes in the memory-limit row, which sits right after the thread rows.
    // Each of them must match row 0 in packed size on all three inputs.
    for (size_t t = 1; t <= threadCounts.size(); ++t)
        for (size_t i = 0; i < inputs.size(); ++i) samePacked = samePacked && runs[t][i].packed == runs[single][i].packed;
    std::printf("  corpus, -T%d against -T1: %.2fx as fast; packed sizes %s for every -T and the memory limit\n",
                threadCounts[all], runs[single][0].seconds / runs[all][0].seconds, samePacked ? "the same" : "DIFFERENT");
    // Level n sits at firstLevel + n, and index 0 picks the corpus, the only input the level rows
    // were run on.
    const Run& six = runs[firstLevel + 6][0];
    const Run& nine = runs[firstLevel + 9][0];
    const Run& fastOne = runs[firstLevel + 10][0];
    std::printf("  corpus, -6 (the default) %s the default's bytes\n",
                six.packed == runs[all][0].packed ? "has" : "DOES NOT HAVE");
    // One minus the size ratio: 99 bytes against 100 print as 1.00 % smaller, and a larger -9
    // archive would give a negative figure.
    std::printf("  corpus, -9 against the default: %.2f %% smaller   goal >= 1 %%\n",
                100.0 * (1.0 - double(nine.packed) / double(runs[all][0].packed)));
    std::printf("  corpus, -1 -T1 against the default -T1: %.2fx as fast   goal >= 3x\n",
                runs[single][0].seconds / fastOne.seconds);
    std::printf("  corpus, -T1: %.2f MB/s   goal >= the one-threaded tree of 3fb424c beside it (2.95 MB/s in its note)\n",
                MB(inputs[0].bytes) / runs[single][0].seconds);
    std::printf("  corpus, create's peak at -T%d: %ld KiB by default, %ld KiB with --memory-limit 190m   goal <= 200 MB\n",
                threadCounts[all], runs[all][0].peakKiB, runs[threadCounts.size()][0].peakKiB);
    std::printf("  random, -T%d:        %.1f MB/s   goal >= 30\n", threadCounts[all],
                MB(inputs[1].bytes) / runs[all][1].seconds);
    std::printf("  random, decoding:   %.1f MB/s   goal >= 2x the speed before (README)\n", oursRandom);
    // Only differing packed sizes make the result 1; a missed speed or memory goal is left to the
    // reader of the printout.
    return samePacked ? 0 : 1;
}

}  // namespace bench
