// cycles.cpp — cycles per symbol decode of each decoding loop, on machines without hardware counters.
//   qcycles [-n ROUNDS] [-r REPEATS] [-w BITS] [--loops product,baseline,reference] [--work DIR] FILE|ARCHIVE.q...
// Each round decodes each archive REPEATS times (1) with each loop, for thread clocks that count in
// scheduler ticks (Windows and Wine: 10 ms and more; use enough repeats for half a second). A FILE is first encoded into DIR (default: a temporary folder) as a one-entry archive with the
// encoder's defaults and a 2^BITS window (21), as qbench encodes it; an ARCHIVE.q is taken as it is.
//
// A figure per decode, not per byte, is what the loop's chain bounds: a symbol's code value waits on
// the one before, so the cost of a file is its decode count times that chain. Three facts make it:
// - the decode count, from the reference loop built a second time with every DecodeSymbol counted
//   (the count is the stream's, the same for every loop);
// - the core's clock, from a chain of dependent additions (one cycle each on any core of the last
//   two decades), timed like the decodes; turbo and frequency steps are in it as they are in them;
// - the thread's CPU time of each loop's decode of the whole archive (opening excluded), so time
//   the thread spends descheduled on a shared machine is not in it.
// Rounds alternate the loops, the files and the clock probe so that a change of load or clock
// falls on all of them alike; each figure is the median of its rounds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "archive/status.h"
#include "bench/engine_opening.h"
#include "decoder/frequency_model.h"
#include "decoder/reference_decoder.h"
#include "decoder/window_decoder.h"
#include "encoder/archive_encoder.h"
#include "quillon/entry_sink.h"

// The counting build of the reference loop (bench/CMakeLists.txt) calls this for every symbol.
namespace {
uint64_t countedDecodes = 0;
}
int CountingDecodeSymbol(DecoderContext& context, FrequencyModel& model) {
    ++countedDecodes;
    return DecodeSymbol(context, model);
}
namespace WindowDecoder {
ArchiveStatus DecodeEntryCounting(DecoderContext& context, quillon::EntrySink* sink, int32_t size, int32_t notifyKind,
                                  const char* entryName);
}

namespace {

using Decode = ArchiveStatus (*)(DecoderContext&, quillon::EntrySink*, int32_t, int32_t, const char*);

struct Loop {
    const char* name;
    Decode decode;
};

const Loop kLoops[] = {
    {"product", WindowDecoder::DecodeEntry},
    {"baseline", WindowDecoder::DecodeEntryBaseline},
    {"reference", WindowDecoder::DecodeEntryReference},
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Cycles per second from additions that each wait on the one before. The empty asm keeps every
// addition a separate instruction on the chain (no folding into one add of 50); the loop's own
// counter runs beside the chain. It runs for at least a quarter of a second of thread time, so
// that a clock counted in scheduler ticks still gives a figure within a few per cent.
double ProbeClock() {
    constexpr long kIterations = 200000;
    constexpr int kChain = 50;
    uint64_t x = 0;
    long chunks = 0;
    const double start = ThreadSeconds();
    double seconds = 0;
    do {
        for (long i = 0; i < kIterations; ++i) {
#pragma GCC unroll 50
            for (int k = 0; k < kChain; ++k) {
                x += 1;
                __asm__ volatile("" : "+r"(x));
            }
        }
        ++chunks;
        seconds = ThreadSeconds() - start;
    } while (seconds < 0.25);
    if (x != uint64_t(chunks) * kIterations * kChain) std::abort();
    return double(chunks) * kIterations * kChain / seconds;
}

// Decodes every entry of the archive with one loop, output discarded; the decodes' thread CPU
// seconds, or a negative value on any failure.
double DecodeSeconds(const std::string& archive, Decode decode) {
    bench::EngineOpening opening;
    ArchiveStatus status = opening.Open(archive);
    double seconds = 0;
    const int32_t entryCount = status == ARC_OK ? opening.EntryCount() : 0;
    for (int32_t i = 0; status == ARC_OK && i < entryCount; ++i) {
        quillon::DiscardSink discard;
        const double start = ThreadSeconds();
        status = opening.Decode(i, decode, discard);
        seconds += ThreadSeconds() - start;
    }
    if (status != ARC_OK) {
        std::fprintf(stderr, "%s: %s (%d)\n", archive.c_str(), ArchiveStatusText(status), status);
        return -1;
    }
    return seconds;
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Encode(const std::string& file, const std::string& archive, int windowBits, long* bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<encoder::Entry> entries(1);
    entries[0].name = BaseName(file);
    entries[0].data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *bytes = long(entries[0].data.size());
    encoder::Options options;
    options.windowBits = windowBits;
    options.threads = 0;
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    if (!encoder::EncodeArchive(entries, options, &volumes, &error) || !encoder::WriteVolumes(archive, volumes, &error)) {
        std::fprintf(stderr, "encoding %s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int Usage() {
    std::fprintf(stderr,
                 "usage: qcycles [-n ROUNDS] [-r REPEATS] [-w BITS] [--loops product,baseline,reference] [--work DIR] "
                 "FILE|ARCHIVE.q...\n");
    return 2;
}

struct Input {
    std::string name;
    std::string archive;
    long bytes = 0;  // the decoded size
    uint64_t decodes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9, repeats = 1, windowBits = 21;
    std::string work;
    std::vector<Loop> loops(std::begin(kLoops), std::end(kLoops));
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-n" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "-w" && i + 1 < argc) windowBits = std::atoi(argv[++i]);
        else if (arg == "-r" && i + 1 < argc) repeats = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--work" && i + 1 < argc) work = argv[++i];
        else if (arg == "--loops" && i + 1 < argc) {
            loops.clear();
            const std::string list = std::string(argv[++i]) + ",";
            for (size_t from = 0, comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1) {
                const std::string name = list.substr(from, comma - from);
                const auto found = std::find_if(std::begin(kLoops), std::end(kLoops),
                                                [&](const Loop& l) { return name == l.name; });
                if (found == std::end(kLoops)) return Usage();
                loops.push_back(*found);
            }
        } else if (!arg.empty() && arg[0] == '-') return Usage();
        else inputs.push_back({BaseName(arg), arg});
    }
    if (inputs.empty() || loops.empty()) return Usage();

    std::string temporary;
    for (Input& in : inputs) {
        if (EndsWith(in.archive, ".q")) continue;
        if (work.empty()) {
            std::error_code error;
            const auto folder = std::filesystem::temp_directory_path(error) / ("qcycles." + std::to_string(std::time(nullptr)));
            if (error || !std::filesystem::create_directory(folder, error)) {
                std::fprintf(stderr, "cannot make a work folder %s\n", folder.string().c_str());
                return 1;
            }
            work = temporary = folder.string();
        }
        const std::string archive = work + "/" + in.name + ".q";
        if (!Encode(in.archive, archive, windowBits, &in.bytes)) return 1;
        in.archive = archive;
    }
    for (Input& in : inputs) {
        countedDecodes = 0;
        if (DecodeSeconds(in.archive, WindowDecoder::DecodeEntryCounting) < 0) return 1;
        in.decodes = countedDecodes;
        if (in.bytes == 0) {
            bench::EngineOpening opening;
            if (opening.Open(in.archive) == ARC_OK)
                for (int32_t i = 0; i < opening.EntryCount(); ++i) in.bytes += uint32_t(opening.Entry(i).size);
        }
    }

    // seconds[input][loop] and the clock, one value per round.
    std::vector<std::vector<std::vector<double>>> seconds(inputs.size(), std::vector<std::vector<double>>(loops.size()));
    std::vector<std::vector<std::vector<double>>> cycles = seconds;
    std::vector<double> clocks;
    for (int r = 0; r < rounds; ++r) {
        const double clockBefore = ProbeClock();
        std::vector<std::vector<double>> taken(inputs.size(), std::vector<double>(loops.size()));
        for (size_t f = 0; f < inputs.size(); ++f) {
            const size_t in = (f + size_t(r)) % inputs.size();
            for (size_t k = 0; k < loops.size(); ++k) {
                const size_t loop = (k + size_t(r)) % loops.size();
                double sum = 0;
                for (int k = 0; k < repeats; ++k) {
                    const double once = DecodeSeconds(inputs[in].archive, loops[loop].decode);
                    if (once < 0) return 1;
                    sum += once;
                }
                taken[in][loop] = sum / repeats;
            }
        }
        // The clock of the round: the probes before and after it, so a change within it counts half.
        const double clock = (clockBefore + ProbeClock()) / 2;
        clocks.push_back(clock);
        for (size_t in = 0; in < inputs.size(); ++in)
            for (size_t loop = 0; loop < loops.size(); ++loop) {
                seconds[in][loop].push_back(taken[in][loop]);
                cycles[in][loop].push_back(taken[in][loop] * clock / double(inputs[in].decodes));
            }
    }
    if (!temporary.empty()) {
        std::error_code error;
        std::filesystem::remove_all(temporary, error);
    }

    const auto [lowest, highest] = std::minmax_element(clocks.begin(), clocks.end());
    std::printf("clock: %.2f GHz by dependent additions (median of %d rounds, %.2f-%.2f)\n\n", Median(clocks) / 1e9,
                rounds, *lowest / 1e9, *highest / 1e9);
    std::printf("| file | MB | decodes | per byte |");
    for (const Loop& l : loops) std::printf(" %s: cycles / decode | MB/s |", l.name);
    std::printf("\n|---|---|---|---|");
    for (size_t k = 0; k < loops.size(); ++k) std::printf("---|---|");
    std::printf("\n");
    for (size_t in = 0; in < inputs.size(); ++in) {
        const Input& i = inputs[in];
        std::printf("| %s | %.2f | %llu | %.3f |", i.name.c_str(), double(i.bytes) / 1e6,
                    static_cast<unsigned long long>(i.decodes), double(i.decodes) / double(i.bytes));
        for (size_t loop = 0; loop < loops.size(); ++loop) {
            const auto [low, high] = std::minmax_element(cycles[in][loop].begin(), cycles[in][loop].end());
            std::printf(" %.1f (%.1f-%.1f) | %.1f |", Median(cycles[in][loop]), *low, *high,
                        double(i.bytes) / 1e6 / Median(seconds[in][loop]));
        }
        std::printf("\n");
    }
    std::printf("\ncycles per decode: medians of %d alternating rounds (their range); MB/s: decoded bytes "
                "over the median thread CPU time\n",
                rounds);
    return 0;
}
