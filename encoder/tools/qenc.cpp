// qenc.cpp — a small command-line front end to the encoder, for benchmarks and quick checks.
//   qenc [-w BITS] [-p greedy|lazy|optimal] [-s VOLUME_BYTES] [-d SEARCH_STEPS] [-T THREADS] [-t] OUT.q FILE...
// Stores each FILE under its base name; -T 0 parses on every core. -t prints the compressed size and the encoding time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoder/archive_encoder.h"

namespace {

// Parses the flags, reads the input files whole into memory, encodes them into volumes held in
// memory and then has those written out. WriteVolumes is called only once encoding has succeeded.
// The exit status is 2 for a bad command line, 1 when opening an input, encoding or writing fails,
// and 0 otherwise.
int Usage() {
    std::fprintf(stderr, "usage: qenc [-w BITS] [-p greedy|lazy|optimal] [-s VOLUME_BYTES] [-d SEARCH_STEPS] [-T THREADS] [-t] OUT.q FILE...\n");
    return 2;
}

// Cuts after the last slash or backslash, whichever comes later, so dir/sub\a.txt gives a.txt; a
// path with neither comes back unchanged.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    encoder::Options options;
    options.parser = encoder::Parser::Optimal;
    bool timing = false;
    int i = 1;
    // Stops at the first argument without a leading dash, which leaves i on OUT. A flag that takes
    // a value matches only if another argument follows, so a trailing -w ends in the usage text.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string flag = argv[i];
        if (flag == "-t") {
            timing = true;
        } else if (i + 1 < argc && flag == "-w") {
            options.windowBits = std::atoi(argv[++i]);
        } else if (i + 1 < argc && flag == "-T") {
            options.threads = std::atoi(argv[++i]);
        } else if (i + 1 < argc && flag == "-d") {
            options.searchSteps = std::atoi(argv[++i]);
        } else if (i + 1 < argc && flag == "-s") {
            options.maxVolumeSize = std::strtoull(argv[++i], nullptr, 10);
        } else if (i + 1 < argc && flag == "-p") {
            std::string name = argv[++i];
            if (name == "greedy") options.parser = encoder::Parser::Greedy;
            else if (name == "lazy") options.parser = encoder::Parser::Lazy;
            else if (name == "optimal") options.parser = encoder::Parser::Optimal;
            else return Usage();
        } else {
            return Usage();
        }
    }
    if (argc - i < 1) return Usage();
    std::string out = argv[i++];
    std::vector<encoder::Entry> entries;
    uint64_t inputBytes = 0;
    for (; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "qenc: cannot read %s\n", argv[i]);
            return 1;
        }
        encoder::Entry entry;
        entry.name = BaseName(argv[i]);
        // Stream-buffer iterators copy the raw bytes; formatted extraction would skip whitespace.
        entry.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        inputBytes += entry.data.size();
        entries.push_back(std::move(entry));
    }
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    // The clock covers EncodeArchive alone: the inputs are already in memory, and the elapsed time
    // is taken before the volumes are written.
    auto started = std::chrono::steady_clock::now();
    if (!encoder::EncodeArchive(entries, options, &volumes, &error)) {
        std::fprintf(stderr, "qenc: %s\n", error.c_str());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!encoder::WriteVolumes(out, volumes, &error)) {
        std::fprintf(stderr, "qenc: %s\n", error.c_str());
        return 1;
    }
    if (timing) {
        uint64_t outputBytes = 0;
        for (const auto& volume : volumes) outputBytes += volume.size();
        // Input bytes, output bytes summed over the volumes, and seconds, in that order and
        // without labels.
        std::printf("%llu %llu %.3f\n", (unsigned long long)inputBytes, (unsigned long long)outputBytes, seconds);
    }
    return 0;
}
