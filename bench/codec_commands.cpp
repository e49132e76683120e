// codec_commands.cpp — encoding and decoding through the library, as the benchmark's children run them:
// decoding through the public reader, and the reference loop beside it for the comparison.
#include "bench/codec_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/engine_opening.h"
#include "decoder/reference_decoder.h"
#include "encoder/archive_encoder.h"
#include "quillon/reader.h"

namespace bench {

namespace {

// Does the benchmark's single jobs: encoding a file, decoding an archive, or timing the two
// decoding loops against each other. Decoding and comparing both pass through DecodeEntries, which
// picks the public reader or the reference loop, so the two are driven alike. Figures go to stdout
// and complaints to stderr, and each job returns 0 or 1 as its exit status.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The product's loop, as any user of the library runs it: every entry read through the C interface
// into nothing, or the whole archive extracted by the library below destDir.
int DecodePublic(const std::string& archive, const std::string& destDir) {
    quillon::Reader reader;
    int status = reader.Open(archive);
    if (status != QUILLON_OK) return status;
    if (!destDir.empty()) return reader.Extract(-1, destDir, QUILLON_OVERWRITE);
    quillon::DiscardSink discard;
    // The first failing entry ends the loop and its status is returned; the entries after it are
    // not decoded.
    for (int32_t i = 0; status == QUILLON_OK && i < reader.EntryCount(); ++i) status = reader.ReadEntry(i, discard);
    return status;
}

// The straightforward loop, which only tests and this benchmark have, driven directly on an opening
// of the benchmark's own engine; into nothing.
int DecodeReference(const std::string& archive) {
    bench::EngineOpening opening;
    ArchiveStatus status = opening.Open(archive);
    // Status is tested first, so a failed Open skips the loop and is returned as it is.
    for (int32_t i = 0; status == ARC_OK && i < opening.EntryCount(); ++i) {
        quillon::DiscardSink discard;
        status = opening.Decode(i, WindowDecoder::DecodeEntryReference, discard);
    }
    return status;
}

// Both loops' statuses leave here as one int, so ARC_OK and QUILLON_OK must share a value:
// DecodeCommand tests for one, CompareCommand for the other. The reference loop ignores destDir, a
// pairing DecodeCommand refuses beforehand.
int DecodeEntries(const std::string& archive, bool reference, const std::string& destDir = "") {
    return reference ? DecodeReference(archive) : DecodePublic(archive, destDir);
}

// Takes a copy, so sorting leaves the caller's rounds in order. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int EncodeCommand(const std::string& archive, const std::string& file, int windowBits, Parser parser) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
    }
    std::vector<encoder::Entry> entries(1);
    // Stored without its directories, so extraction puts the file directly in the destination.
    entries[0].name = BaseName(file);
    entries[0].data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    encoder::Options options;
    options.windowBits = windowBits;
    // Matched by name, not cast, so the two enums may order their values differently; anything but
    // Greedy and Lazy becomes Optimal.
    options.parser = parser == Parser::Greedy ? encoder::Parser::Greedy
                     : parser == Parser::Lazy ? encoder::Parser::Lazy
                                              : encoder::Parser::Optimal;
    std::vector<std::vector<uint8_t>> volumes;
    std::string error;
    // The clock covers EncodeArchive alone: the input is already in memory and the volumes are
    // written after it stops, so disk time stays out of the figure.
    const auto start = std::chrono::steady_clock::now();
    bool ok = encoder::EncodeArchive(entries, options, &volumes, &error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ok) ok = encoder::WriteVolumes(archive, volumes, &error);
    if (!ok) {
        std::fprintf(stderr, "encoding %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    size_t output = 0;
    for (const auto& v : volumes) output += v.size();
    std::printf("%zu %zu %.6f\n", entries[0].data.size(), output, seconds);
    return 0;
}

int DecodeCommand(const std::string& archive, const std::string& destDir, bool reference) {
    if (reference && !destDir.empty()) {
        std::fprintf(stderr, "the reference loop decodes into nothing: no destination\n");
        return 1;
    }
    const int status = DecodeEntries(archive, reference, destDir);
    if (status != QUILLON_OK) std::fprintf(stderr, "%s: %s (%d)\n", archive.c_str(), quillon_status_text(status), status);
    // The status itself appears only in the message; the exit status just tells success from
    // failure.
    return status == QUILLON_OK ? 0 : 1;
}

// Needs at least one round, because the minima are read straight from the collected times. Each
// time includes opening the archive, for both loops alike.
int CompareCommand(const std::string& archive, int rounds) {
    std::vector<double> times[2];
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            // 0 is the reference loop, 1 the public reader: round 0 runs 0 then 1, round 1 runs 1
            // then 0, so neither always gets the warmer caches.
            const int which = (r + k) % 2;  // alternate which loop goes first
            const auto start = std::chrono::steady_clock::now();
            const int status = DecodeEntries(archive, which == 0);
            times[which].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (status != ARC_OK) {
                std::fprintf(stderr, "%s: %s (%d)\n", archive.c_str(), quillon_status_text(status), status);
                return 1;
            }
        }
    }
    // The speed-up is the ratio of the medians: 2.0 s against 0.5 s prints 4.00x. The minima show
    // the runs least disturbed by other load.
    const double ref = Median(times[0]), fast = Median(times[1]);
    const double refMin = *std::min_element(times[0].begin(), times[0].end());
    const double fastMin = *std::min_element(times[1].begin(), times[1].end());
    std::printf("%s: reference %.4f s, fast %.4f s, speed-up %.2fx (medians of %d; fastest %.4f and %.4f s)\n",
                archive.c_str(), ref, fast, fast > 0 ? ref / fast : 0, rounds, refMin, fastMin);
    return 0;
}

}  // namespace bench
