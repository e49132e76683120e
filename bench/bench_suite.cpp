// bench_suite.cpp — compression, alternating decoding rounds, medians and the table.
#include "bench/bench_suite.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/child_process.h"
#include "bench/create_table.h"

namespace bench {

namespace {

// Runs the corpus through each tool in child processes and prints one table of sizes, speeds and
// peak memory, followed by our ratios against the goals. Each file is first compressed once per
// tool into the work directory; the decoding rounds then read those packed files, so compression
// has to finish first. Measurements sit in a vector parallel to the tool list, and the later sums
// address some tools by fixed position. The totals divide by medians, so at least one counted
// round is needed. The creating table comes last and only when a qarc path is given.
const char* const kCorpusFiles[] = {"dict.txt", "cxx-headers.tar", "kernelbase.dll", "cmake.elf"};
// Sizes the arrays in Measured and bounds the loops over files, so it has to change together with
// kCorpusFiles.
constexpr int kFileCount = 4;
// Position of cxx-headers.tar in kCorpusFiles; the comparison with gzip reads its figures through
// this index.
constexpr int kCxxFile = 1;

// An empty command vector is the switch: RunSuite then starts this same program with encode or
// decode instead of a peer from PATH.
struct Tool {
    std::string name;
    std::string extension;
    std::vector<std::string> compress;    // input on stdin, output on stdout; empty: ours
    std::vector<std::string> decompress;  // the same
};

struct Measured {
    long compressedBytes[kFileCount] = {};
    double encodeSeconds[kFileCount] = {};
    // Filled from round 1 on, so each vector ends up with one sample per counted round.
    std::vector<double> decodeSeconds[2][kFileCount];  // [0] no file, [1] into a file
    // Taken from the counted runs without an output file only; runs into a file do not raise it.
    long peakKiB = 0;                                   // highest of all decoding runs
    // Settled in round 0 by the runs into a file, and never set back to true.
    bool faithful = true;                               // every decoded file equals the original
};

// The order is part of the contract: RunSuite reads ours, gzip and xz at positions 0, 1 and 3. A
// tool added at the end leaves those intact; one inserted earlier shifts them.
std::vector<Tool> Tools() {
    return {
        {"ours", ".q", {}, {}},
        {"gzip -9", ".gz", {"gzip", "-9", "-n", "-c"}, {"gzip", "-d", "-c"}},
        {"bzip2 -9", ".bz2", {"bzip2", "-9", "-c"}, {"bzip2", "-d", "-c"}},
        {"xz -6", ".xz", {"xz", "-6", "-T1", "-c"}, {"xz", "-d", "-T1", "-c"}},
        {"zstd -19", ".zst", {"zstd", "-19", "-q", "-c"}, {"zstd", "-d", "-q", "-c"}},
    };
}

// Returns -1 when stat fails, which keeps a missing file apart from an empty one of size 0.
long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The four-iterator form of std::equal also compares lengths, so a decoded file cut short counts
// as different, as does one that cannot be opened.
bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Takes a copy because it sorts. With an even count it picks the upper of the two middle values:
// {1, 2, 3, 4} gives index 2, so 3. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double MB(long bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

// Returns 1 at the first missing file or failing tool, before any table is printed. Decoded output
// that differs does not stop the run; it marks the row and turns up in the exit status.
int RunSuite(const SuiteOptions& options) {
    const std::string self = SelfPath();
    const std::vector<Tool> tools = Tools();
    std::vector<Measured> measured(tools.size());
    const std::string outDir = options.workDir + "/out";
    // The result is not checked because mkdir also fails when the directory exists from an earlier
    // run. The work directory comes first, as out lies inside it.
    mkdir(options.workDir.c_str(), 0755);
    mkdir(outDir.c_str(), 0755);
    long originalBytes[kFileCount];
    long originalTotal = 0;
    for (int f = 0; f < kFileCount; ++f) {
        originalBytes[f] = FileSize(options.corpusDir + "/" + kCorpusFiles[f]);
        if (originalBytes[f] < 0) {
            std::fprintf(stderr, "missing %s/%s\n", options.corpusDir.c_str(), kCorpusFiles[f]);
            return 1;
        }
        originalTotal += originalBytes[f];
    }

    // Compression: one run per tool and file; the time is the encoding speed.
    for (size_t t = 0; t < tools.size(); ++t) {
        for (int f = 0; f < kFileCount; ++f) {
            const std::string source = options.corpusDir + "/" + kCorpusFiles[f];
            const std::string packed = options.workDir + "/" + kCorpusFiles[f] + tools[t].extension;
            // Our encoder takes both paths as arguments and prints its figures on stdout, hence
            // /dev/null there; the peers read the source on stdin and write the packed file to
            // stdout. Both are timed as whole processes, start-up included.
            ChildResult r = tools[t].compress.empty()
                                ? RunChild({self, "encode", "-w", std::to_string(options.windowBits), "-p",
                                            ParserName(options.parser), packed, source},
                                           "", "/dev/null")
                                : RunChild(tools[t].compress, source, packed);
            if (!r.ok) {
                std::fprintf(stderr, "%s failed on %s\n", tools[t].name.c_str(), kCorpusFiles[f]);
                return 1;
            }
            measured[t].compressedBytes[f] = FileSize(packed);
            measured[t].encodeSeconds[f] = r.seconds;
        }
    }

    // Decoding: every tool on every file, both ways, in rounds whose order rotates so that no tool
    // always runs first or right after a cache-heavy neighbour. Round 0 only warms up and checks.
    const int jobsPerFile = static_cast<int>(tools.size()) * 2;
    // The bound is inclusive because round 0 is not counted: 5 rounds make 6 passes and 5 samples.
    for (int round = 0; round <= options.rounds; ++round) {
        for (int f = 0; f < kFileCount; ++f) {
            const std::string original = options.corpusDir + "/" + kCorpusFiles[f];
            for (int j = 0; j < jobsPerFile; ++j) {
                // Each round starts one job later. In round 3, j = 0 runs job 3 and j = 9 wraps
                // round to (9 + 3) % 10 = 2, so each job still runs once per file.
                const int job = (j + round) % jobsPerFile;
                const size_t t = static_cast<size_t>(job / 2);
                const int intoFile = job % 2;
                const std::string packed = options.workDir + "/" + kCorpusFiles[f] + tools[t].extension;
                std::string output = "/dev/null";
                ChildResult r;
                if (tools[t].decompress.empty()) {
                    // Our decoder is given a directory and names the file itself from the entry,
                    // which EncodeCommand stored under the source's base name; this path has to
                    // match that.
                    output = outDir + "/" + kCorpusFiles[f];
                    // Removing the old file before the child starts keeps that work out of the
                    // timing, and no leftover can pass for fresh output in the comparison.
                    unlink(output.c_str());
                    std::vector<std::string> argv{self, "decode", packed};
                    if (intoFile) argv.push_back(outDir);
                    r = RunChild(argv, "", "");
                } else {
                    // The extension keeps the peers' outputs apart, as in dict.txt.gz.out, and
                    // away from ours.
                    if (intoFile) output = outDir + "/" + kCorpusFiles[f] + tools[t].extension + ".out";
                    if (intoFile) unlink(output.c_str());
                    r = RunChild(tools[t].decompress, packed, output);
                }
                if (!r.ok) {
                    std::fprintf(stderr, "%s -d failed on %s\n", tools[t].name.c_str(), kCorpusFiles[f]);
                    return 1;
                }
                if (round == 0) {
                    // The comparison happens here, outside the child's timed span, and only where
                    // there is a file to compare.
                    if (intoFile && !SameBytes(output, original)) measured[t].faithful = false;
                    continue;
                }
                measured[t].decodeSeconds[intoFile][f].push_back(r.seconds);
                if (!intoFile) measured[t].peakKiB = std::max(measured[t].peakKiB, r.peakKiB);
            }
        }
    }
    // The peak of this program doing no decoding is the baseline subtracted from our decoding peak
    // further down.
    const ChildResult idle = RunChild({self, "idle"}, "", "");

    // Totals: bytes of output over the sum of the per-file medians.
    std::vector<double> totalMBs[2];
    for (size_t t = 0; t < tools.size(); ++t) {
        for (int way = 0; way < 2; ++way) {
            // Adding up times before dividing weights files by how long they take, unlike a mean
            // of speeds. Medians of 0.1, 0.2, 0.3 and 0.4 s over 100 MB give 100 MB/s.
            double seconds = 0;
            for (int f = 0; f < kFileCount; ++f) seconds += Median(measured[t].decodeSeconds[way][f]);
            totalMBs[way].push_back(MB(originalTotal) / seconds);
        }
    }
    // Positions in the list returned by Tools(); they have to follow its order.
    const size_t xz = 3, gzip = 1, ours = 0;

    char host[256] = "?";
    gethostname(host, sizeof host);
    std::printf("cores: %ld   rounds: %d (medians)   our parser: %s, window 2^%d   corpus: %s (%.1f MB)\n",
                sysconf(_SC_NPROCESSORS_ONLN), options.rounds, ParserName(options.parser), options.windowBits,
                options.corpusDir.c_str(), MB(originalTotal));
    std::printf("decoding speed in MB of output per second (1 MB = 10^6 bytes), from cached files; "
                "'no file': output discarded (ours: not written, peers: to /dev/null)\n\n");
    std::printf("%-9s %10s %6s %8s | %8s %8s %8s %8s | %8s %6s | %8s %6s | %9s\n", "tool", "packed", "of orig",
                "enc MB/s", "dict", "cxx", "dll", "elf", "no file", "vs xz", "to file", "vs xz", "peak KiB");
    for (size_t t = 0; t < tools.size(); ++t) {
        const Measured& m = measured[t];
        long packed = 0;
        double encodeSeconds = 0;
        for (int f = 0; f < kFileCount; ++f) {
            packed += m.compressedBytes[f];
            encodeSeconds += m.encodeSeconds[f];
        }
        std::printf("%-9s %10ld %5.1f%% %8.2f |", tools[t].name.c_str(), packed,
                    100.0 * static_cast<double>(packed) / static_cast<double>(originalTotal),
                    MB(originalTotal) / encodeSeconds);
        for (int f = 0; f < kFileCount; ++f) std::printf(" %8.1f", MB(originalBytes[f]) / Median(m.decodeSeconds[0][f]));
        std::printf(" | %8.1f %5.2fx | %8.1f %5.2fx | %9ld%s\n", totalMBs[0][t], totalMBs[0][t] / totalMBs[0][xz],
                    totalMBs[1][t], totalMBs[1][t] / totalMBs[1][xz], m.peakKiB, m.faithful ? "" : "  OUTPUT DIFFERS");
    }

    const double oursCxx = MB(originalBytes[kCxxFile]) / Median(measured[ours].decodeSeconds[0][kCxxFile]);
    const double gzipCxx = MB(originalBytes[kCxxFile]) / Median(measured[gzip].decodeSeconds[0][kCxxFile]);
    // 2^21 bytes is 2048 KiB, so the memory line prints 3072 KiB for window plus 1 MiB.
    const long windowKiB = (1L << options.windowBits) / 1024;
    const long overIdle = measured[ours].peakKiB - idle.peakKiB;
    std::printf("\ngoals:\n");
    const double totalRatio = totalMBs[0][ours] / totalMBs[0][xz];
    std::printf("  corpus total, ours / xz -d:        %.2fx (no file), %.2fx (to file)   goal >= 2.3x (no file)%s\n",
                totalRatio, totalMBs[1][ours] / totalMBs[1][xz], totalRatio >= 2.3 ? ": met" : "");
    // Each file's distance: how much faster our decoding of it must become to reach the goal.
    std::printf("  each file, ours / xz -d (no file), goal >= 2x each:\n");
    for (int f = 0; f < kFileCount; ++f) {
        // Both tools produce the same number of bytes, so the speed ratio is just the inverse
        // ratio of the times.
        const double ratio = Median(measured[xz].decodeSeconds[0][f]) / Median(measured[ours].decodeSeconds[0][f]);
        std::printf("    %-16s %.2fx   %s\n", kCorpusFiles[f], ratio,
                    ratio >= 2.0 ? "met" : ("needs " + std::to_string(int(100.0 * (2.0 / ratio - 1.0) + 0.999)) +
                                            " % more speed").c_str());
    }
    std::printf("  cxx-headers.tar, ours / gzip -d:   %.2fx (%.1f vs %.1f MB/s)   goal >= 1x\n", oursCxx / gzipCxx,
                oursCxx, gzipCxx);
    std::printf("  peak memory, ours: %ld KiB, %ld KiB above the same program idle (%ld KiB);"
                " window + 1 MiB = %ld KiB\n",
                measured[ours].peakKiB, overIdle, idle.peakKiB, windowKiB + 1024);
    bool faithful = true;
    for (const Measured& m : measured) faithful = faithful && m.faithful;
    // Stays 0 when no table is asked for, so the exit status then depends on the decoded output
    // alone. Missed speed goals are printed but never change it.
    int created = 0;
    if (!options.qarcPath.empty()) {
        CreateTableOptions create;
        create.corpusDir = options.corpusDir;
        create.workDir = options.workDir;
        create.qarcPath = options.qarcPath;
        create.selfPath = self;
        create.parser = options.parser;
        create.windowBits = options.windowBits;
        create.randomMiB = options.randomMiB;
        create.repeatMiB = options.repeatMiB;
        create.threadCounts = options.threadCounts;
        created = RunCreateTable(create);
    }
    return faithful && created == 0 ? 0 : 1;
}

}  // namespace bench
