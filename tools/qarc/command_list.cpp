// command_list.cpp — qarc list and qarc info: the directory, its totals and, where the volumes are
// all here, the compressed share; info adds the header bytes, the volumes and each entry's place
// in the stream. The stream is one for all entries, so there is no share per entry.
//
// The directory is printed as it is read from the reader, one entry at a time, JSON included: a
// directory of 65,535 names of 32,767 bytes is 2 GB, and a document built in memory first made
// that 11 GB.
#include <cinttypes>
#include <cstdio>

#include "tools/qarc/commands.h"
#include "format/dos_time.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/reader_session.h"
#include "tools/qarc/size_text.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_survey.h"

namespace qarc {
namespace {

std::string Json(const std::string& text) { return JsonString(text); }

std::string NumbersJson(const std::vector<int>& numbers) {
    std::string text = "[";
    for (size_t i = 0; i < numbers.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
    return text + "]";
}


// The directory read back one entry at a time, without a copy; it stops when standard output can
// no longer be written (where no SIGPIPE ends the process when its reader goes away).
template <typename Visit>
void ForEachEntry(QarcReader& reader, int32_t count, Visit visit) {
    for (int32_t i = 0; i < count && !std::ferror(stdout); ++i) {
        quillon_entry_info entry;
        if (reader.reader().Entry(i, &entry) != QUILLON_OK) break;
        visit(i, entry);
    }
}

}  // namespace

std::string PathOfStored(const std::string& stored) {
    std::string path = Cp1252ToUtf8(stored);
    for (char& c : path)
        if (c == '\\') c = PathSeparator();
    return path;
}

// What became of the output: kExitOk, 141 as SIGPIPE gives where the reader went away, else
// kExitOutput after a message.
int OutputResult(Console& console) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kExitOk;
    if (OutputReaderWentAway()) {
        RequestStop(SIGPIPE);
        return InterruptExitCode();
    }
    console.Error("standard output: cannot write");
    return kExitOutput;
}

int RunList(const ListOptions& options, Console& console) {
    // info --full: a test pass first, which learns where each entry begins.
    std::vector<int32_t> startVolumes;
    int fullReadResult = kExitOk;
    if (options.fullRead) {
        Console quiet(Verbosity::Quiet);
        ReadOptions test;
        test.archive = options.archive;
        test.volumeDirs = options.volumeDirs;
        test.startVolumes = &startVolumes;
        fullReadResult = RunTest(test, quiet);
        if (startVolumes.empty()) return fullReadResult;
    }

    QarcReader reader(options.archive, console, options.volumeDirs);
    if (int bad = reader.OpenAndRead(false)) return bad;
    const quillon_archive_info layout = reader.Information();
    const uint64_t totalSize = layout.total_size;
    const VolumeSurvey volumes = SurveyVolumes(options.archive, options.volumeDirs);
    // After a full read the stream itself has said how many volumes there are.
    const int streamVolumes = startVolumes.empty() ? 0 : startVolumes.back();
    const bool missing = !volumes.missing.empty() ||
                         (streamVolumes == 0 ? volumes.missingFrom != 0 : streamVolumes > volumes.count());
    const uint64_t overhead = 8 + uint64_t(layout.directory_size) + 2 * uint64_t(volumes.count() > 0 ? volumes.count() - 1 : 0);
    const bool compressedKnown = !missing && volumes.bytes >= overhead;
    const uint64_t compressed = compressedKnown ? volumes.bytes - overhead : 0;
    const int window = layout.window_byte & 31;
    // One file alone may be a whole archive, a set's first volume whose others are gone, or a file
    // cut short: only decoding the stream to its end tells, which list leaves to test.
    const bool endUnknown = streamVolumes == 0 && volumes.count() == 1;
    int result = fullReadResult;
    if (missing) result = WorseExit(result, kExitArchive);
    // A full read that ran past the last volume found knows the set goes on where the names stop.
    const std::string missingText =
        volumes.AnyMissing() ? volumes.MissingText()
                             : "volumes missing from " + volumes.missingFromPath + " (volume " +
                                   std::to_string(volumes.found.back().number + 1) + ") on";

    if (options.json) {
        std::printf("{\n  \"archive\": %s,\n  \"version1\": %d,\n  \"version2\": %d,\n  \"windowBits\": %d,\n"
                    "  \"reserved\": %d,\n  \"volumes\": %d,\n  \"volumesMissing\": %s,\n  \"missingVolumes\": %s,\n"
                    "  \"directoryBytes\": %" PRIu64 ",\n  \"entries\": [",
                    Json(options.archive).c_str(), layout.version1, layout.version2, layout.window_byte, layout.reserved,
                    volumes.count(), endUnknown ? "null" : missing ? "true" : "false", NumbersJson(volumes.missing).c_str(),
                    layout.directory_size);
        uint64_t offset = 0;
        ForEachEntry(reader, layout.entry_count, [&](int32_t i, const quillon_entry_info& e) {
            const std::string stored = Json(Cp1252ToUtf8(e.stored_name));
            std::printf("%s\n    {\"path\": %s, \"storedName\": %s, \"name\": %s, \"size\": %" PRIu32 ", \"date\": \"%s\", \"time\": \"%s\", \"dosDate\": %u, "
                        "\"dosTime\": %u, \"offset\": %" PRIu64,
                        i == 0 ? "" : ",", Json(PathOfStored(e.stored_name)).c_str(), stored.c_str(), stored.c_str(), uint32_t(e.size), quillon::DosDateText(e.dos_date).c_str(),
                        quillon::DosTimeText(e.dos_time).c_str(), e.dos_date, e.dos_time, offset);
            if (e.extra_length > 0)
                std::printf(", \"extra\": %s",
                            Json(Cp1252ToUtf8(std::string(e.extra, e.extra_length))).c_str());
            if (!startVolumes.empty()) std::printf(", \"startVolume\": %d", startVolumes[size_t(i)]);
            std::printf("}");
            offset += uint32_t(e.size);
        });
        std::printf("%s],\n  \"totalSize\": %" PRIu64 ",\n  \"archiveBytes\": %" PRIu64 ",\n  \"compressedSize\": ",
                    layout.entry_count > 0 ? "\n  " : "", totalSize, volumes.bytes);
        if (compressedKnown)
            std::printf("%" PRIu64 "\n}\n", compressed);
        else
            std::printf("null\n}\n");
        if (int bad = OutputResult(console)) return bad;
        if (missing) console.Error(options.archive + ": " + missingText);
        return result;
    }

    const bool quiet = console.verbosity() == Verbosity::Quiet;
    if (options.details && !quiet) {
        std::printf("Archive: %s\n", Printable(options.archive).c_str());
        std::printf("Header: version %u.%u, window byte %u (2^%d = %" PRIu64 " bytes), reserved byte %u\n",
                    layout.version1, layout.version2, layout.window_byte, window, uint64_t{1} << window, layout.reserved);
        std::printf("Directory: %d %s in %" PRIu64 " bytes (after the 8 header bytes)\n", layout.entry_count,
                    layout.entry_count == 1 ? "entry" : "entries", layout.directory_size);
        std::printf("Volumes: %d found (%" PRIu64 " bytes)%s\n", volumes.count(), volumes.bytes,
                    missing ? (", " + missingText).c_str()
                    : streamVolumes > 0 ? (", the stream uses " + std::to_string(streamVolumes)).c_str()
                    : volumes.count() == 1 ? ", whether the set goes on is known after a full read (info --full)" : "");
        std::printf("    Offset        Size  Date        Time      %sName\n", startVolumes.empty() ? "" : "Volume  ");
        std::printf("----------  ----------  ----------  --------  %s----\n", startVolumes.empty() ? "" : "------  ");
    } else if (!quiet) {
        std::printf("Archive: %s\n", Printable(options.archive).c_str());
        std::printf("      Size  Date        Time      Name\n");
        std::printf("----------  ----------  --------  ----\n");
    }
    uint64_t offset = 0;
    ForEachEntry(reader, layout.entry_count, [&](int32_t i, const quillon_entry_info& e) {
        const std::string shown = Printable(PathOfStored(e.stored_name));
        if (options.details) {
            std::printf("%10" PRIu64 "  ", offset);
            offset += uint32_t(e.size);
        }
        std::printf("%10" PRIu32 "  %s  %s  ", uint32_t(e.size), quillon::DosDateText(e.dos_date).c_str(), quillon::DosTimeText(e.dos_time).c_str());
        if (options.details && !startVolumes.empty()) std::printf("%6d  ", startVolumes[size_t(i)]);
        std::printf("%s\n", shown.c_str());
    });
    if (!quiet) {
        std::printf("----------                        ----\n");
        std::printf("%10" PRIu64 "                        %d %s\n", totalSize, layout.entry_count,
                    layout.entry_count == 1 ? "entry" : "entries");
        if (compressedKnown && endUnknown)
            std::printf("Compressed: %" PRIu64 " bytes (%s of size) in 1 volume found, window 2^%d; the end of the stream "
                        "is checked by `qarc test`\n",
                        compressed, PercentText(compressed, totalSize).c_str(), window);
        else if (compressedKnown)
            std::printf("Compressed: %" PRIu64 " bytes (%s of size) in %d %s, window 2^%d\n", compressed,
                        PercentText(compressed, totalSize).c_str(), volumes.count(),
                        volumes.count() == 1 ? "volume" : "volumes", window);
        else
            std::printf("Compressed: unknown (%s), window 2^%d\n", missing ? missingText.c_str() : "volumes not all here",
                        window);
        if (options.details && startVolumes.empty())
            std::printf("Where each entry begins in the volumes is known after a full read (info --full)\n");
    }
    if (int bad = OutputResult(console)) return bad;
    if (missing) console.Error(options.archive + ": " + missingText);
    return result;
}

}  // namespace qarc
