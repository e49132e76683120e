// volume_survey.h — which volumes of a set are on disk and which the naming rule shows missing,
// looked at without the reader: list reports a gap (disk.002 gone, disk.003 there) as test would
// meet it, and test --json names the volumes found and missing beside its verdict.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarc {

struct FoundVolume {
    int number = 0;
    std::string path;
    uint64_t size = 0;
};

struct VolumeSurvey {
    std::vector<FoundVolume> found;  // by number; volume 1 first
    // Numbers below the last volume found that are not there (or carry another number), with the
    // names the rule gives them.
    std::vector<int> missing;
    std::vector<std::string> missingPaths;
    // The set goes on past the last volume found (it is as long as the first): the first number not
    // found, else 0.
    int missingFrom = 0;
    std::string missingFromPath;  // its name by the rule; also the name after the last volume found
    uint64_t bytes = 0;           // all volume files found, their numbers included

    bool AnyMissing() const { return !missing.empty() || missingFrom != 0; }
    int count() const { return static_cast<int>(found.size()); }
    // "volumes missing from disk.003 (volume 3) on", "volume missing: disk.002 (volume 2)", ...
    std::string MissingText() const;
};

// The volumes of archivePath's set: each later one where the reader looks for it (beside the one
// before, in each of volumeDirs, under its name in another case), as long as it begins with its
// number. Past a name that is not there, the next few names are looked for too: a set is missing
// a volume in its middle far more often than it has gaps of dozens.
VolumeSurvey SurveyVolumes(const std::string& archivePath, const std::vector<std::string>& volumeDirs);

}  // namespace qarc
