// volume_survey.cpp — the volumes of a set found by the naming rule, and the gaps between them.
#include "tools/qarc/volume_survey.h"

#include "tools/qarc/file_system.h"
#include "tools/qarc/volume_names.h"
#include "format/volume_names.h"

namespace qarc {
namespace {

using quillon::FileNameOf;
using quillon::FolderOf;

constexpr int kMaxVolumes = 65535;
// Names looked for past the last volume found before the set is taken to end there.
constexpr int kLookAhead = 32;

bool StartsWithNumber(const std::string& path, int number) {
    uint8_t prefix[2];
    return ReadFileStart(path, prefix, 2) == 2 && prefix[0] == (number & 0xFF) && prefix[1] == (number >> 8);
}

// Where volume number is, or "": beside the volume before it, in the folders given, beside the
// first volume, or there under its name in another case (which then names the later volumes).
std::string Locate(VolumeNames& names, const std::string& besidePrevious, const std::vector<std::string>& volumeDirs,
                   uint64_t* size) {
    const int n = names.number();
    std::vector<std::string> candidates;
    const std::string fileName = FileNameOf(names.path());
    if (!besidePrevious.empty()) candidates.push_back(besidePrevious + fileName);
    for (const std::string& directory : volumeDirs) {
        const char last = directory.empty() ? '/' : directory.back();
        candidates.push_back(last == '/' || last == '\\' ? directory + fileName : directory + "/" + fileName);
    }
    candidates.push_back(names.path());
    for (const std::string& candidate : candidates) {
        const PathFacts facts = FactsOf(candidate);
        if (facts.regular && StartsWithNumber(candidate, n)) {
            *size = facts.size;
            return candidate;
        }
    }
    if (!FactsOf(names.path()).exists && names.TakeOtherCase()) {
        const PathFacts facts = FactsOf(names.path());
        if (facts.regular && StartsWithNumber(names.path(), n)) {
            *size = facts.size;
            return names.path();
        }
    }
    return std::string();
}

std::string Span(const std::string& fromPath, int from, const std::string& toPath, int to) {
    if (from == to) return fromPath + " (volume " + std::to_string(from) + ")";
    return fromPath + " to " + toPath + " (volumes " + std::to_string(from) + " to " + std::to_string(to) + ")";
}

}  // namespace

VolumeSurvey SurveyVolumes(const std::string& archivePath, const std::vector<std::string>& volumeDirs) {
    VolumeSurvey survey;
    const PathFacts first = FactsOf(archivePath);
    if (!first.regular) return survey;
    survey.found.push_back({1, archivePath, first.size});
    survey.bytes = first.size;
    VolumeNames names(archivePath);
    std::vector<int> notFound;
    std::vector<std::string> notFoundPaths;
    std::string besidePrevious = FolderOf(archivePath);
    int sinceFound = 0;
    for (names.Next(); names.number() <= kMaxVolumes && sinceFound < kLookAhead; names.Next()) {
        uint64_t size = 0;
        const std::string path = Locate(names, besidePrevious, volumeDirs, &size);
        if (path.empty()) {
            notFound.push_back(names.number());
            notFoundPaths.push_back(names.path());
            ++sinceFound;
            continue;
        }
        // Every name not found before this one is a gap.
        survey.missing.insert(survey.missing.end(), notFound.begin(), notFound.end());
        survey.missingPaths.insert(survey.missingPaths.end(), notFoundPaths.begin(), notFoundPaths.end());
        notFound.clear();
        notFoundPaths.clear();
        sinceFound = 0;
        survey.found.push_back({names.number(), path, size});
        survey.bytes += size;
        besidePrevious = FolderOf(path);
    }
    survey.missingFromPath = notFoundPaths.empty() ? names.path() : notFoundPaths.front();
    // The volumes of a set are cut to one size and only the last is shorter: a set of several
    // volumes that ends in a full one goes on in volumes that are not here. A single file cannot
    // be judged that way; only a full read tells whether it is a set's first volume.
    if (survey.found.size() > 1 && survey.found.back().size >= survey.found.front().size)
        survey.missingFrom = survey.found.back().number + 1;
    return survey;
}

std::string VolumeSurvey::MissingText() const {
    if (missing.empty()) {
        return missingFrom == 0 ? std::string()
                                : "volumes missing from " + missingFromPath + " (volume " + std::to_string(missingFrom) + ") on";
    }
    std::string text;
    size_t spans = 0;
    for (size_t i = 0; i < missing.size();) {
        size_t j = i;
        while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1) ++j;
        text += (spans++ == 0 ? "" : ", ") + Span(missingPaths[i], missing[i], missingPaths[j], missing[j]);
        i = j + 1;
    }
    if (missingFrom != 0)
        text += ", and from " + missingFromPath + " (volume " + std::to_string(missingFrom) + ") on";
    const bool one = missing.size() == 1 && missingFrom == 0;
    return (one ? "volume missing: " : "volumes missing: ") + text;
}

}  // namespace qarc
