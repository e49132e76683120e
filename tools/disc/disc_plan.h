// disc_plan.h — a disc description held against the files it names: the launcher and its new
// resources, the pictures, and each archive's files with the names they will be stored under. Every
// check is made here, before anything is written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/qarc/console.h"
#include "tools/disc/disc_description.h"
#include "tools/qarc/input_scan.h"
#include "tools/disc/pe_image.h"
#include "tools/disc/resource_tree.h"

namespace qarc {

struct PlannedArchive {
    const DiscArchive* archive = nullptr;
    std::vector<InputFile> files;  // with their stored names
};

struct DiscPlan {
    std::string launcherPath;
    PeImage launcher;
    ResourceSet original, updated;
    std::vector<PlannedArchive> archives;
};

// The whole of a regular file of at most limit bytes; false with *error (the system's words).
bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, std::string* error);

// Where the launcher is taken from without --launcher: beside this qarc, then the installed package.
std::vector<std::string> LauncherCandidates();

// Fills *plan, or prints every problem, one line each naming its key, and returns kExitUsage when
// one of them is the description's (a row that does not match its archive included) or kExitInput
// when all are the files'.
int PlanDisc(const DiscDescription& description, const std::string& launcherOption, Console& console, DiscPlan* plan);

// The launcher's file-list rows as it reads them: string 100's two numbers and the strings between.
struct LauncherRow {
    uint16_t id = 0;
    std::string text, target, archive;  // 1252
    int32_t index = 0;                  // mode minus one; -1 extracts every entry
};
std::vector<LauncherRow> LauncherRows(const std::map<uint16_t, std::string>& strings);

}  // namespace qarc
