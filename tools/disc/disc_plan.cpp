// disc_plan.cpp — the checks of a disc against its files, and the launcher's new resources.
#include "tools/disc/disc_plan.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "format/file_list_row.h"
#include "include/quillon/names.h"
#include "launcher/splash_paint.h"
#include "tools/qarc/entry_paths.h"
#include "tools/qarc/exit_codes.h"
#include "tools/disc/picture_convert.h"
#include "tools/disc/picture_resources.h"
#include "tools/disc/string_table.h"
#include "tools/qarc/system_io.h"
#include "tools/qarc/text_codec.h"
#include "tools/disc/version_resource.h"

#ifndef QARC_LAUNCHER_DIR
#define QARC_LAUNCHER_DIR ""
#endif

namespace qarc {
namespace {

constexpr uint16_t kFileListRangeId = quillon::kFileListRangeStringId, kDiskFoldersId = quillon::kDiskFoldersStringId;
constexpr uint16_t kLogoId = kSplashLogoId, kBannerId = kSplashBannerId, kIconGroupId = 128, kVersionId = 1;
constexpr uint16_t kEnglishUs = 0x0409;
constexpr size_t kLauncherLimit = size_t{64} << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, std::string* error) {
    const int fd = sys::OpenRead(path);
    if (fd < 0) {
        *error = sys::LastError();
        return false;
    }
    sys::FileStat st;
    if (!sys::DescriptorStat(fd, &st) || st.kind != sys::Kind::Regular || st.size > limit) {
        *error = st.kind != sys::Kind::Regular ? "not a regular file" : "too large";
        sys::Close(fd);
        return false;
    }
    bytes->assign(static_cast<size_t>(st.size), 0);
    size_t done = 0;
    while (done < bytes->size()) {
        const long n = sys::Read(fd, bytes->data() + done, bytes->size() - done);
        if (n <= 0) {
            *error = n < 0 ? sys::LastError() : "changed while being read";
            sys::Close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    sys::Close(fd);
    return true;
}

namespace {

// The launcher's own reading of a field and of a number (format/file_list_row.h).
std::vector<std::string> SplitRow(const std::string& row) { return quillon::RowFields(row.c_str()); }

int32_t ParseDecimal(const std::string& text) { return quillon::RowDecimal(text.c_str()); }

class Planner {
public:
    Planner(const DiscDescription& d, Console& console, DiscPlan* plan) : d_(d), console_(console), plan_(plan) {}

    int Run(const std::string& launcherOption) {
        Launcher(launcherOption);
        for (const DiscArchive& archive : d_.archives) Archive(archive);
        Rows();
        Resources();
        for (const std::string& line : descriptionProblems_) console_.Error(line);
        for (const std::string& line : fileProblems_) console_.Error(line);
        if (!descriptionProblems_.empty()) return kExitUsage;
        return fileProblems_.empty() ? kExitOk : kExitInput;
    }

private:
    void Launcher(const std::string& option) {
        std::vector<std::string> candidates = option.empty() ? LauncherCandidates() : std::vector<std::string>{option};
        const std::string key = option.empty() ? "launcher" : "--launcher";
        std::string path;
        for (const std::string& candidate : candidates) {
            sys::FileStat st;
            if (sys::Stat(candidate, &st)) {
                path = candidate;
                break;
            }
        }
        if (path.empty()) {
            if (!option.empty()) {
                fileProblems_.push_back(key + ": " + option + ": " + sys::LastError());
            } else {
                std::string where;
                for (const std::string& candidate : candidates) where += (where.empty() ? "" : ", ") + candidate;
                fileProblems_.push_back(key + ": no prebuilt QUILLON.exe found (looked for " + where + "); give --launcher");
            }
            return;
        }
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadWholeFile(path, kLauncherLimit, &bytes, &error) || !plan_->launcher.Parse(std::move(bytes), &error) ||
            !plan_->launcher.ReadResources(&plan_->original, &error)) {
            fileProblems_.push_back(key + ": " + path + ": " + error);
            return;
        }
        if (plan_->launcher.IsSigned()) {
            fileProblems_.push_back(key + ": " + path + ": the program is signed; its signature would not match a changed copy");
            return;
        }
        StringTable strings;
        if (!DecodeStringTable(plan_->original, &strings, &error)) {
            fileProblems_.push_back(key + ": " + path + ": " + error);
            return;
        }
        if (strings.count(kFileListRangeId) == 0) {
            fileProblems_.push_back(key + ": " + path + ": has no string 100; it is not the launcher");
            return;
        }
        plan_->launcherPath = path;
        launcherRead_ = true;
    }

    void Archive(const DiscArchive& archive) {
        PlannedArchive planned;
        planned.archive = &archive;
        bool readable = true;
        for (std::string operand : archive.files) {
            while (operand.size() > 1 && (operand.back() == '/' || operand.back() == '\\')) operand.pop_back();
            sys::FileStat st;
            if (!sys::Stat(operand, &st)) {
                fileProblems_.push_back(archive.key + ".files: " + operand + ": " + sys::LastError());
                readable = false;
                continue;
            }
            std::vector<InputFile> found;
            if (ScanInputs({operand}, 0, 0, console_, &found) != kExitOk) {
                fileProblems_.push_back(archive.key + ".files: " + operand + ": cannot be stored (see above)");
                readable = false;
                continue;
            }
            // Stored under its own name: the folders above the operand are not part of it.
            std::string stored, reason;
            bool stripped = false;
            if (!StoredNameOf(operand, &stored, &stripped, &reason)) stored.clear();
            const size_t cut = stored.find_last_of('\\');
            const std::string above = cut == std::string::npos ? std::string() : stored.substr(0, cut + 1);
            for (InputFile& file : found) {
                if (!above.empty() && file.stored.compare(0, above.size(), above) == 0) file.stored.erase(0, above.size());
                planned.files.push_back(file);
            }
        }
        std::set<std::string> seen;
        for (const InputFile& file : planned.files)
            if (!seen.insert(UpperCp1252(file.stored)).second)
                descriptionProblems_.push_back(archive.key + ".files: two files would be stored as " +
                                               Quoted(ShownText(file.stored)) + " (names are compared without regard to case)");
        if (readable && planned.files.empty())
            descriptionProblems_.push_back(archive.key + ".files: no file to store");
        plan_->archives.push_back(std::move(planned));
    }

    const PlannedArchive* ArchiveNamed(const std::string& name) const {
        for (const PlannedArchive& planned : plan_->archives)
            if (planned.archive->name == name) return &planned;
        return nullptr;
    }

    // Whether the launcher, unpacking every entry of archive, writes a file of this name.
    static bool UnpacksAs(const PlannedArchive& archive, const std::string& upperName) {
        for (const InputFile& file : archive.files)
            if (UpperCp1252(quillon::FileNamePart(file.stored.c_str())) == upperName) return true;
        return false;
    }

    static std::string SomeNames(const PlannedArchive& archive) {
        std::string names;
        for (size_t i = 0; i < archive.files.size() && i < 4; ++i)
            names += (i ? ", " : "") + ShownText(archive.files[i].stored);
        if (archive.files.size() > 4) names += ", ...";
        return names;
    }

    // Every entry goes into the Windows directory under its file-name part: each must be a plain
    // file name there, and no two may be one file on its case-blind file system.
    void CheckWholeUnpack(const DiscRow& row, const PlannedArchive& archive) {
        std::map<std::string, std::string> parts;
        for (const InputFile& file : archive.files) {
            const char* part = quillon::ExtractedPart(file.stored.c_str(), false);
            if (part == nullptr || std::strpbrk(part, "\\/") != nullptr) {
                descriptionProblems_.push_back(row.key + ".archive: " + ShownText(row.archive) + " stores " +
                                               Quoted(ShownText(file.stored)) +
                                               ", which the launcher cannot unpack into the Windows directory "
                                               "(a space before a \\ keeps the folder in its file name)");
                continue;
            }
            const auto [earlier, added] = parts.emplace(UpperCp1252(part), file.stored);
            if (!added && UpperCp1252(earlier->second) != UpperCp1252(file.stored))  // else told above
                descriptionProblems_.push_back(row.key + ".archive: " + ShownText(row.archive) + " stores " +
                                               Quoted(ShownText(earlier->second)) + " and " + Quoted(ShownText(file.stored)) +
                                               ", which the launcher would unpack as one file in the Windows directory "
                                               "(names are compared without regard to case)");
        }
    }

    void Rows() {
        std::set<const PlannedArchive*> checkedWhole;
        bool installerProvided = false;
        const std::string installer = UpperCp1252(d_.installer);
        for (const DiscRow& row : d_.rows) {
            const PlannedArchive* archive = ArchiveNamed(row.archive);
            if (archive == nullptr || row.target.empty() || archive->files.empty()) continue;
            const std::string target = UpperCp1252(row.target);
            if (row.mode == 0) {
                if (!UnpacksAs(*archive, target))
                    descriptionProblems_.push_back(row.key + ".target: " + Quoted(ShownText(row.target)) + " is not among the files " +
                                                   ShownText(row.archive) + " unpacks (" + SomeNames(*archive) + ")");
                installerProvided = installerProvided || UnpacksAs(*archive, installer);
                // Every entry goes into the Windows directory under its file-name part.
                if (checkedWhole.insert(archive).second) CheckWholeUnpack(row, *archive);
            } else {
                // As the launcher looks: the whole stored name, upper-cased, against the upper-cased target.
                bool found = false;
                for (const InputFile& file : archive->files) found = found || UpperCp1252(file.stored) == target;
                if (!found)
                    descriptionProblems_.push_back(row.key + ".target: " + ShownText(row.archive) + " stores no entry named " +
                                                   Quoted(ShownText(row.target)) + " (it stores " + SomeNames(*archive) +
                                                   "; mode " + std::to_string(row.mode) + " extracts the entry of that whole name)");
                installerProvided = installerProvided || (found && target == installer);
            }
        }
        bool complete = true;
        for (const PlannedArchive& archive : plan_->archives) complete = complete && !archive.files.empty();
        for (const DiscRow& row : d_.rows) complete = complete && ArchiveNamed(row.archive) != nullptr;
        if (complete && !installerProvided)
            descriptionProblems_.push_back("installer: no [[unpack]] row unpacks " + ShownText(d_.installer) +
                                           ", which the launcher starts once every row is unpacked");
    }

    bool ReadPicture(const std::string& key, const std::string& path, std::vector<uint8_t>* bytes) {
        std::string error;
        if (ReadWholeFile(path, size_t{1} << 20, bytes, &error)) return true;
        fileProblems_.push_back(key + ": " + path + ": " + error);
        return false;
    }

    void Bitmap(const std::string& key, const std::string& path, uint16_t id, int width, int height) {
        if (path.empty()) return;
        std::vector<uint8_t> file, resource;
        if (!ReadPicture(key, path, &file)) return;
        std::string problem;
        PictureOutcome outcome = PictureOutcome::Unchanged;
        if (!PictureResource(file, width, height, d_.dither, &resource, &outcome, &problem)) {
            fileProblems_.push_back(key + ": " + path + " " + problem);
            return;
        }
        if (outcome == PictureOutcome::Converted)
            console_.Info(key + ": " + path + " converted to the 16 standard colours (" +
                          (d_.dither ? "dithered" : "nearest colour; dither = true spreads the difference") + ")");
        Replace(kRtBitmap, id, std::move(resource));
    }

    // Every language of type and id gives way to the one new item, in the language the type had.
    void Replace(uint16_t type, uint16_t id, std::vector<uint8_t> data) {
        ResourceSet& set = plan_->updated;
        uint16_t language = kEnglishUs;
        if (const ResourceItem* old = set.Find(type, id)) language = old->language;
        else language = set.LanguageOf(type, set.LanguageOf(kRtString, kEnglishUs));
        auto& items = set.items();
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const ResourceItem& item) {
                                       return item.type == ResourceId::Number(type) && item.name == ResourceId::Number(id);
                                   }),
                    items.end());
        set.Set(type, id, language, std::move(data));
    }

    void Icon(const std::string& path) {
        if (path.empty()) return;
        std::vector<uint8_t> file, group, image;
        if (!ReadPicture("images.icon", path, &file)) return;
        ResourceSet& set = plan_->updated;
        // The images the old group names give way; the new one takes the first of their ids.
        std::set<uint16_t> oldImages;
        if (const ResourceItem* old = set.Find(kRtGroupIcon, kIconGroupId))
            for (size_t at = 6; at + 14 <= old->data.size(); at += 14)
                oldImages.insert(static_cast<uint16_t>(old->data[at + 12] | old->data[at + 13] << 8));
        const uint16_t imageId = oldImages.empty() ? 1 : *oldImages.begin();
        std::string problem;
        if (!IconResources(file, imageId, &group, &image, &problem)) {
            fileProblems_.push_back("images.icon: " + path + " " + problem);
            return;
        }
        const uint16_t language = set.LanguageOf(kRtIcon, set.LanguageOf(kRtString, kEnglishUs));
        auto& items = set.items();
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const ResourceItem& item) {
                                       return item.type == ResourceId::Number(kRtIcon) && item.name.text.empty() &&
                                              oldImages.count(item.name.number) != 0;
                                   }),
                    items.end());
        set.Set(kRtIcon, imageId, language, std::move(image));
        Replace(kRtGroupIcon, kIconGroupId, std::move(group));
    }

    static std::u16string VersionText(const uint16_t numbers[4]) {
        std::string text;
        for (int i = 0; i < 4; ++i) text += (i ? ", " : "") + std::to_string(numbers[i]);
        return std::u16string(text.begin(), text.end());
    }

    void Version() {
        const DiscVersion& v = d_.version;
        // The program's own names follow launcher_name unless the description gives them.
        const bool renamed = UpperCp1252(d_.launcherName) != "QUILLON.EXE";
        if (!v.setFileVersion && !v.setProductVersion && v.strings.empty() && !renamed) return;
        VersionResource version;
        std::string error;
        if (const ResourceItem* old = plan_->updated.Find(kRtVersion, kVersionId)) {
            if (!DecodeVersionResource(old->data, &version, &error)) {
                fileProblems_.push_back("launcher: " + plan_->launcherPath + ": " + error);
                return;
            }
        }
        if (v.setFileVersion) {
            std::copy(v.fileVersion, v.fileVersion + 4, version.fileVersion);
            version.SetString(u"FileVersion", VersionText(v.fileVersion));
        }
        if (v.setProductVersion) {
            std::copy(v.productVersion, v.productVersion + 4, version.productVersion);
            version.SetString(u"ProductVersion", VersionText(v.productVersion));
        }
        if (renamed) {
            const std::u16string original = Utf16Of(d_.launcherName);
            const std::u16string internal = original.substr(0, original.size() - 4);  // without .EXE
            version.SetString(u"InternalName", internal);
            version.SetString(u"OriginalFilename", original);
        }
        for (const auto& [key, value] : v.strings) version.SetString(key, value);
        Replace(kRtVersion, kVersionId, EncodeVersionResource(version));
    }

    void Strings() {
        StringTable strings;
        std::string error;
        DecodeStringTable(plan_->updated, &strings, &error);  // read once already in Launcher
        // The shipped rows go; the description's take their place.
        for (const LauncherRow& row : LauncherRows(strings)) strings.erase(row.id);
        const size_t count = d_.rows.size();
        strings[kFileListRangeId] =
            std::to_string(kFirstRowId) + "," + std::to_string(kFirstRowId + static_cast<int>(count) - 1);
        for (size_t i = 0; i < count; ++i) {
            const DiscRow& row = d_.rows[i];
            strings[static_cast<uint16_t>(kFirstRowId + i)] = row.target + "," + row.archive + "," + std::to_string(row.mode);
        }
        strings[kDiskFoldersId] = d_.diskFolders ? "1" : "0";
        for (const auto& [id, text] : d_.texts) strings[id] = text;
        EncodeStringTable(strings, plan_->updated.LanguageOf(kRtString, kEnglishUs), &plan_->updated);
    }

    void Resources() {
        if (!launcherRead_) return;
        plan_->updated = plan_->original;
        Strings();
        Bitmap("images.logo", d_.logo, kLogoId, 73, 85);
        Bitmap("images.banner", d_.banner, kBannerId, 237, 59);
        Icon(d_.icon);
        Version();
    }

    const DiscDescription& d_;
    Console& console_;
    DiscPlan* plan_;
    bool launcherRead_ = false;
    std::vector<std::string> descriptionProblems_, fileProblems_;
};

}  // namespace

std::vector<std::string> LauncherCandidates() {
    std::vector<std::string> candidates;
    const std::string self = sys::ExecutablePath();
    const size_t cut = self.find_last_of("/\\");
    if (cut != std::string::npos) {
        const std::string folder = self.substr(0, cut + 1);
        candidates.push_back(folder + "QUILLON.exe");
        candidates.push_back(folder + "QUILLON.EXE");
        // Where the package puts it beside an installed qarc, wherever the package was installed.
        const std::string relative = QARC_LAUNCHER_RELATIVE;
        if (!relative.empty()) candidates.push_back(folder + relative + "/QUILLON.exe");
    }
    const std::string installed = QARC_LAUNCHER_DIR;
    if (!installed.empty()) candidates.push_back(installed + "/QUILLON.exe");
    return candidates;
}

std::vector<LauncherRow> LauncherRows(const std::map<uint16_t, std::string>& strings) {
    std::vector<LauncherRow> rows;
    const auto range = strings.find(kFileListRangeId);
    const std::vector<std::string> ids = SplitRow(range != strings.end() ? range->second : std::string());
    const int32_t first = ParseDecimal(ids.size() > 0 ? ids[0] : std::string());
    const int32_t last = ParseDecimal(ids.size() > 1 ? ids[1] : std::string());
    if (last < first) return rows;
    for (int64_t id = std::max<int32_t>(first, 0); id <= std::min<int32_t>(last, 65535); ++id) {
        LauncherRow row;
        row.id = static_cast<uint16_t>(id);
        const auto text = strings.find(row.id);
        if (text != strings.end()) row.text = text->second;
        const std::vector<std::string> fields = SplitRow(row.text);
        if (fields.size() > 0) row.target = fields[0];
        if (fields.size() > 1) row.archive = fields[1];
        row.index = static_cast<int32_t>(static_cast<uint32_t>(ParseDecimal(fields.size() > 2 ? fields[2] : std::string())) - 1u);
        rows.push_back(row);
    }
    return rows;
}

int PlanDisc(const DiscDescription& description, const std::string& launcherOption, Console& console, DiscPlan* plan) {
    Planner planner(description, console, plan);
    return planner.Run(launcherOption);
}

}  // namespace qarc
