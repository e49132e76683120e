// command_test_report.cpp — qarc test --json: one document for any number of archives, each with
// its verdict, the volumes found and missing, every entry's result and what a salvage would keep.
// An archivist checks hundreds of disc images at once: the document is printed archive by archive,
// in the order given, as each is done, and its keys are written down in the README.
#include <cinttypes>
#include <cstdio>

#include "tools/qarc/commands.h"
#include "tools/qarc/console.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/test_in_order.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_survey.h"

namespace qarc {
namespace {

std::string Json(const std::string& text) { return JsonString(text); }

// Each string goes through Json before it is joined, so a quote or backslash in a message cannot
// end its string early. An empty vector gives "[]".
std::string Strings(const std::vector<std::string>& lines) {
    std::string text = "[";
    for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : ", ") + Json(lines[i]);
    return text + "]";
}

std::string Numbers(const std::vector<int>& numbers) {
    std::string text = "[";
    for (size_t i = 0; i < numbers.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
    return text + "]";
}

// The volume part of one archive's record. missing names single volumes, while missingFrom means
// that number and everything after it, with 0 for none.
struct VolumesSeen {
    std::vector<FoundVolume> found;
    std::vector<int> missing;
    int missingFrom = 0;
    std::vector<int> cutShort;
};

// The survey on disk, corrected by what the stream itself met: a stream that reached its end needed
// no volume that is not there, and one that ended after a volume shorter than the first ended in
// that volume, not in a missing one after it.
VolumesSeen VolumesOf(const std::string& archive, const std::vector<std::string>& volumeDirs, const TestReport& report,
                      bool streamComplete) {
    // Looks at the disk anew, after the archive's test has finished.
    const VolumeSurvey survey = SurveyVolumes(archive, volumeDirs);
    VolumesSeen seen;
    seen.found = survey.found;
    // Every entry came out ok, so whatever the survey counted as missing was not needed, and only
    // the found volumes are reported.
    if (streamComplete) return seen;
    seen.missing = survey.missing;
    seen.missingFrom = survey.missingFrom;
    // 0 stands for a stream that did not end early. Below 2 there is no earlier volume that could
    // have been cut short, so the survey stands as it is.
    const int ended = report.endedEarly ? report.endedInVolume : 0;
    if (ended < 2) return seen;
    const FoundVolume* before = nullptr;
    bool endedFound = false;
    for (const FoundVolume& volume : survey.found) {
        if (volume.number == ended - 1) before = &volume;
        if (volume.number == ended) endedFound = true;
    }
    if (endedFound) return seen;
    // The first volume found is the yardstick for a full one. With volumes 1 and 2 of 1000 and 600
    // bytes and a stream that ended going into 3, volume 2 is cut short, and a missingFrom of 3
    // goes back to 0.
    if (before != nullptr && before->number > 1 && before->size < survey.found.front().size) {
        seen.cutShort.push_back(before->number);
        if (seen.missingFrom == ended) seen.missingFrom = 0;
        return seen;
    }
    // A missingFrom of 4 already covers an end in volume 5, so nothing is reported twice.
    bool listed = seen.missingFrom != 0 && ended >= seen.missingFrom;
    for (int n : seen.missing) listed = listed || n == ended;
    if (!listed) {
        // With volumes 1, 2 and 4 found, an end in 3 is a gap and joins missing. With only 1 and 2
        // found, it lies past the last one and lowers or sets missingFrom instead.
        if (!survey.found.empty() && ended < survey.found.back().number) {
            seen.missing.push_back(ended);
        } else if (seen.missingFrom == 0 || ended < seen.missingFrom) {
            seen.missingFrom = ended;
        }
    }
    return seen;
}

void PrintArchive(const std::string& archive, const std::vector<std::string>& volumeDirs, const ArchiveOutcome& outcome,
                  bool first) {
    const TestReport& report = outcome.report;
    // Starting from opened keeps an archive that never opened, and so has no entries to fail, from
    // counting as complete.
    bool allOk = report.opened;
    uint64_t salvageable = 0;
    for (const EntryReport& entry : report.entries) {
        allOk = allOk && entry.result == "ok";
        salvageable += entry.salvageable;
    }
    const VolumesSeen volumes = VolumesOf(archive, volumeDirs, report, allOk);
    // cutShort needs no term of its own: it is filled only when endedEarly is set.
    const bool incomplete = report.endedEarly || !volumes.missing.empty() || volumes.missingFrom != 0;
    // The order decides: a missing volume outranks both an archive that would not open and damaged
    // entries. "failed" is left for a test that returned an error although every entry was ok.
    const char* verdict = !report.opened && !incomplete ? "unreadable"
                          : incomplete                  ? "incomplete"
                          : !allOk                      ? "damaged"
                          : outcome.result != kExitOk   ? "failed"
                                                        : "ok";
    std::printf("%s\n    {\n      \"archive\": %s,\n      \"verdict\": \"%s\",\n      \"exitStatus\": %d,\n"
                "      \"volumesFound\": [",
                first ? "" : ",", Json(archive).c_str(), verdict, outcome.result);
    for (size_t i = 0; i < volumes.found.size(); ++i)
        std::printf("%s{\"number\": %d, \"path\": %s, \"bytes\": %" PRIu64 "}", i == 0 ? "" : ", ", volumes.found[i].number,
                    Json(volumes.found[i].path).c_str(), volumes.found[i].size);
    // The temporary strings behind these c_str() calls live until the whole printf statement ends.
    std::printf("],\n      \"volumesMissing\": %s,\n      \"volumesMissingFrom\": %s,\n      \"volumesCutShort\": %s,\n"
                "      \"entries\": [",
                Numbers(volumes.missing).c_str(), volumes.missingFrom == 0 ? "null" : std::to_string(volumes.missingFrom).c_str(),
                Numbers(volumes.cutShort).c_str());
    for (size_t i = 0; i < report.entries.size(); ++i) {
        const EntryReport& entry = report.entries[i];
        const bool ok = entry.result == "ok";
        // result goes in unescaped because it is one of a few fixed words; the names come from the
        // archive and must pass through Json.
        std::printf("%s\n        {\"path\": %s, \"storedName\": %s, \"size\": %" PRIu64 ", \"result\": \"%s\", "
                    "\"verifiedBy\": %s, \"bytesSalvageable\": %" PRIu64 "}",
                    i == 0 ? "" : ",", Json(PathOfStored(entry.storedName)).c_str(),
                    Json(Cp1252ToUtf8(entry.storedName)).c_str(), entry.size, entry.result.c_str(),
                    !ok ? "null" : entry.digest ? "\"sha256\"" : "\"checksum\"", entry.salvageable);
    }
    // The lines are read from the keeping console and not replayed, so info and detail lines do
    // not reach the document.
    std::printf("%s],\n      \"bytesSalvageable\": %" PRIu64 ",\n      \"errors\": %s,\n      \"warnings\": %s\n    }",
                report.entries.empty() ? "" : "\n      ", salvageable, Strings(outcome.lines.Kept(false)).c_str(),
                Strings(outcome.lines.Kept(true)).c_str());
    std::fflush(stdout);
}

}  // namespace

int RunTestReport(const std::vector<std::string>& archives, const std::vector<std::string>& volumeDirs, int threads,
                  Console& console) {
    std::printf("{\n  \"archives\": [");
    // The callback runs on this thread, one archive at a time and in order, so PrintArchive needs
    // no lock and i == 0 is enough to place the commas.
    const int result = TestInOrder(archives, volumeDirs, threads, Verbosity::Normal, true,
                                   [&](size_t i, ArchiveOutcome& outcome) { PrintArchive(archives[i], volumeDirs, outcome, i == 0); });
    std::printf("\n  ],\n  \"exitStatus\": %d\n}\n", result);
    // Checked after the last print, so a failed write changes the process's exit status but not
    // the exitStatus in the document.
    if (int bad = OutputResult(console)) return WorseExit(result, bad);
    return result;
}

}  // namespace qarc
