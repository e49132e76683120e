// command_disc.cpp — qarc disc: a setup disc folder from a description (the launcher with its new
// resources, the archives in their volumes), all of it or nothing; and --check, which reads a disc
// back as the launcher will.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "encoder/stream_encoder.h"
#include "include/quillon/names.h"
#include "tools/qarc/archive_writer.h"
#include "tools/qarc/commands.h"
#include "tools/disc/disc_description.h"
#include "tools/disc/disc_plan.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/input_digest.h"
#include "tools/qarc/interrupt.h"
#include "tools/disc/launcher_copy.h"
#include "tools/disc/picture_convert.h"
#include "launcher/splash_paint.h"
#include "tools/disc/splash_preview.h"
#include "tools/disc/splash_text_fit.h"
#include "tools/qarc/reader_session.h"
#include "tools/disc/string_table.h"
#include "tools/disc/version_resource.h"
#include "tools/disc/byte_order.h"
#include "tools/qarc/size_text.h"
#include "tools/qarc/system_io.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_names.h"

namespace qarc {
namespace {

// An empty folder gives the bare name, and a folder already ending in either slash gets no second
// one: "out" and "Disk1" give "out/Disk1", "out/" gives the same, "" gives "Disk1".
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder + name : folder + "/" + name;
}

// What this run has put on disk, removed again unless the run succeeds.
class Created {
public:
    // Undoes the run newest first. Files go before folders because the folders have to be empty by
    // then, and the reverse order takes Disk1 before the output folder that holds it. Each early
    // return in RunDisc relies on this for its clean-up.
    ~Created() {
        if (kept_) return;
        for (auto path = files_.rbegin(); path != files_.rend(); ++path) sys::Remove(*path);
        for (auto path = folders_.rbegin(); path != folders_.rend(); ++path) sys::RemoveEmptyDirectory(*path);
    }
    // Record a path only after this run has made it: whatever is listed here is deleted when the
    // run fails, so a path that was there before must not be added.
    void File(const std::string& path) { files_.push_back(path); }
    void Folder(const std::string& path) { folders_.push_back(path); }
    // Turns the destructor into a no-op. RunDisc calls it once, as the last step of a finished
    // disc.
    void Keep() { kept_ = true; }

private:
    // Both lists stay in the order of creation, which the destructor walks backwards.
    std::vector<std::string> files_, folders_;
    bool kept_ = false;
};

// OUTDIR must be new or empty: the disc is exactly what qarc disc writes.
int PrepareFolder(const std::string& folder, Console& console, Created* created) {
    // A failed Stat is taken to mean the folder is not there; if the cause is another one,
    // MakeDirectory below fails and reports it.
    sys::FileStat st;
    if (sys::Stat(folder, &st)) {
        std::vector<std::string> names;
        if (st.kind != sys::Kind::Directory) {
            console.Error(folder + ": not a folder");
            return kExitOutput;
        }
        if (!sys::ListDirectory(folder, &names)) {
            console.Error(folder + ": " + sys::LastError());
            return kExitOutput;
        }
        if (!names.empty()) {
            console.Error(folder + ": not empty; qarc disc writes into a new or empty folder");
            return kExitOutput;
        }
        // A folder that was already there is not recorded in created, so a failed run empties it
        // again but leaves it standing.
        return kExitOk;
    }
    if (!sys::MakeDirectory(folder)) {
        console.Error(folder + ": " + sys::LastError());
        return kExitOutput;
    }
    // Only a folder made here is recorded, and it is recorded before Disk1, so it is removed after
    // it.
    created->Folder(folder);
    return kExitOk;
}

// With -v: each file as stored, and each volume with its size.
void ShowArchiveDetails(const std::vector<InputFile>& files, const std::string& path, int volumes, Console& console) {
    for (const InputFile& file : files)
        console.Detail("  " + ShownText(file.stored) + " (" + std::to_string(file.size) + " bytes, from " + file.path + ")");
    // Volumes count from 1. The size is asked of the disk, and a failed Stat only changes the
    // text, not the outcome of the run.
    for (int n = 1; n <= volumes; ++n) {
        sys::FileStat st;
        const std::string volume = VolumePath(path, n);
        console.Detail("  " + volume + ": volume " + std::to_string(n) + ", " +
                       (sys::Stat(volume, &st) ? std::to_string(st.size) + " bytes" : std::string("size unknown")));
    }
}

// Digests the inputs first, which fills the directory, then writes the volumes from both. The
// first step that fails gives the exit code, and the inner WriteArchive call is the overload that
// takes an ArchiveJob.
int WriteArchive(const PlannedArchive& planned, const std::string& path, uint64_t volumeSize, Console& console,
                 Created* created) {
    // A copy, because the plan is const and DigestInputs takes the list by pointer.
    std::vector<InputFile> files = planned.files;
    std::vector<encoder::EntryHeader> directory;
    // 1 << 18 is 262,144 bytes; the one buffer serves the digest pass and the write pass in turn.
    std::vector<uint8_t> buffer(size_t{1} << 18);
    if (int bad = DigestInputs(&files, false, console, &buffer, &directory)) return bad;
    ArchiveJob job;
    job.archive = path;
    job.options.windowBits = planned.archive->windowBits;
    job.options.maxVolumeSize = volumeSize;
    ArchiveWritten written;
    if (int bad = WriteArchive(job, files, directory, &buffer, console, &written)) return bad;
    // The number of volumes is known only once the writer returns, so they are recorded for
    // removal here. From then on a failure in a later archive or in autorun.inf removes these too.
    for (int n = 1; n <= written.volumes; ++n) created->File(VolumePath(path, n));
    ShowArchiveDetails(files, path, written.volumes, console);
    console.Info(path + ": " + Counted(directory.size(), "entry", "entries") + ", " +
                 Counted(static_cast<uint64_t>(written.volumes), "volume", "volumes"));
    return kExitOk;
}

// The regular files of a folder, in bytes.
uint64_t FolderBytes(const std::string& folder) {
    // Does not descend: the files in Disk1 are not part of the output folder's sum, which is why
    // WarnOfFullFolders measures the two folders separately. A folder that cannot be listed counts
    // as 0 and so raises no warning.
    std::vector<std::string> names;
    uint64_t total = 0;
    if (!sys::ListDirectory(folder, &names)) return 0;
    for (const std::string& name : names) {
        sys::FileStat st;
        if (sys::Stat(Join(folder, name), &st) && st.kind == sys::Kind::Regular) total += st.size;
    }
    return total;
}

// The launcher asks for no second disc: a folder that holds more than one medium cannot be one disc.
// Says so, with the smallest medium that would hold it.
void WarnOfFullFolders(const std::string& outdir, const std::string& archiveFolder, uint64_t medium, Console& console) {
    // A medium of 0 means no volume size was set, so there is nothing to compare with.
    if (medium == 0) return;
    // Without Disk1 both paths are the same, and the folder is measured once so that the warning
    // does not appear twice.
    for (const std::string& folder : archiveFolder == outdir ? std::vector<std::string>{outdir}
                                                             : std::vector<std::string>{outdir, archiveFolder}) {
        const uint64_t bytes = FolderBytes(folder);
        // A folder of exactly the medium's size still fits.
        if (bytes <= medium) continue;
        std::string fits;
        // The first medium that is large enough ends the search, so the answer is the smallest one
        // only while MediumNames lists them in ascending order. A name that ParseVolumeSize
        // refuses is passed over.
        for (const char* const* name = MediumNames(); *name != nullptr && fits.empty(); ++name) {
            uint64_t holds = 0;
            if (ParseVolumeSize(*name, &holds) && holds >= bytes) fits = *name;
        }
        console.Warning(folder + ": " + std::to_string(bytes) + " bytes, more than the medium holds (" + std::to_string(medium) +
                        " bytes), and the launcher asks for no other disc; " +
                        (fits.empty() ? std::string("no medium qarc knows holds it: store fewer bytes")
                                      : "media = \"" + fits + "\" would hold it, or store fewer bytes"));
    }
}

// Sets exitCode only when it returns false: an unreadable file is an input error, a malformed one
// a usage error with each problem printed. Warnings are shown only for a description that parsed.
bool ReadDescription(const std::string& path, DiscDescription* description, Console& console, int* exitCode) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The description is read whole into memory, with a limit of 16 << 20 = 16,777,216 bytes.
    if (!ReadWholeFile(path, size_t{16} << 20, &bytes, &error)) {
        console.Error(path + ": " + error);
        *exitCode = kExitInput;
        return false;
    }
    std::vector<std::string> problems;
    if (!ParseDiscDescription(std::string(bytes.begin(), bytes.end()), path, description, &problems)) {
        for (const std::string& problem : problems) console.Error(problem);
        *exitCode = kExitUsage;
        return false;
    }
    for (const std::string& warning : description->warnings) console.Warning(warning);
    return true;
}

std::string Printed(const std::string& cp1252) { return ShownText(cp1252); }

// Windows draws the splash's texts in the system font and cuts them at the window's edge.
void WarnOfCutTexts(const ResourceSet& resources, Console& console) {
    std::vector<CutSplashText> cut;
    std::string error;
    if (!TextsTheSplashCuts(resources, &cut, &error)) return;  // the check or the preview says why
    for (const CutSplashText& text : cut)
        console.Warning("text " + std::to_string(text.stringId) + " \"" + Printed(text.text) + "\" is " +
                        std::to_string(text.width) + " pixels wide; the splash leaves it " + std::to_string(text.room) +
                        " (from x = " + std::to_string(text.x) + ") and cuts the rest (widths of the system font "
                        "as Wine draws it, a stand-in for Windows' own)");
}

// Declared ahead because RunDiscPreview uses it before its definition in the second unnamed
// namespace, which is the same namespace within this source. The default argument stands here
// only; C++ does not allow it to be repeated at the definition.
bool FindDiscLauncher(const std::string& folder, const std::vector<std::string>& names, std::string* launcherPath,
                      StringTable* strings, ResourceSet* resources = nullptr);

}  // namespace

// The start screen into options.preview: from a disc's folder (its launcher's resources) or from a
// description (the resources its disc would get), nothing else written.
int RunDiscPreview(const DiscOptions& options, Console& console) {
    // One of the two branches below fills resources and source; from there on a finished disc and
    // a mere description are treated alike.
    ResourceSet resources;
    std::string source;
    sys::FileStat st;
    // In a preview, options.outdir names either a disc's folder or a description file, and what is
    // on disk decides which.
    if (sys::Stat(options.outdir, &st) && st.kind == sys::Kind::Directory) {
        std::vector<std::string> names;
        std::string launcherPath;
        StringTable strings;
        if (!sys::ListDirectory(options.outdir, &names)) {
            console.Error(options.outdir + ": " + sys::LastError());
            return kExitInput;
        }
        // FindDiscLauncher takes the first match, so sorting makes the choice independent of the
        // order the file system lists names in, and the same as in RunDiscCheck.
        std::sort(names.begin(), names.end());
        if (!FindDiscLauncher(options.outdir, names, &launcherPath, &strings, &resources)) {
            console.Error(options.outdir + ": no launcher (a program whose string table holds a file list)");
            return kExitInput;
        }
        source = launcherPath;
    } else {
        DiscDescription description;
        int exitCode = kExitOk;
        if (!ReadDescription(options.outdir, &description, console, &exitCode)) return exitCode;
        DiscPlan plan;
        if (int bad = PlanDisc(description, options.launcher, console, &plan)) return bad;
        // The plan holds the launcher's resources with the description's changes already applied,
        // so no launcher has to be written to draw them.
        resources = plan.updated;
        source = options.outdir;
    }
    WarnOfCutTexts(resources, console);
    SplashPicture picture;
    std::string error;
    if (!PreviewSplash(resources, &picture, &error)) {
        console.Error(source + ": " + error);
        return kExitInput;
    }
    if (!WriteNewFile(options.preview, EncodePng(picture.width, picture.height, picture.rgb), &error)) {
        console.Error(error);
        return kExitOutput;
    }
    console.Info(options.preview + ": the start screen of " + source + ", " + std::to_string(picture.width) + " x " +
                 std::to_string(picture.height) + " pixels (its text in the native canvas's 8 x 13 font, not "
                 "the system font Windows draws it in; the warnings of cut texts measure them in that one)");
    return kExitOk;
}

// Everything that can be decided from the description and the source launcher is settled before
// the first folder is made, so errors there leave the disk untouched. After that each return goes
// through Created. Check takes precedence over preview.
int RunDisc(const DiscOptions& options, Console& console) {
    if (options.check) return RunDiscCheck(options, console);
    if (!options.preview.empty()) return RunDiscPreview(options, console);
    DiscDescription description;
    int exitCode = kExitOk;
    if (!ReadDescription(options.description, &description, console, &exitCode)) return exitCode;
    DiscPlan plan;
    if (int bad = PlanDisc(description, options.launcher, console, &plan)) return bad;
    // Only a warning, since the disc can still be written; a volumeSize of 0 means no limit and
    // skips it.
    if (description.volumeSize != 0 && plan.launcher.bytes().size() > description.volumeSize)
        console.Warning(plan.launcherPath + ": the launcher alone (" + std::to_string(plan.launcher.bytes().size()) +
                        " bytes) is more than the medium holds (" + std::to_string(description.volumeSize) + " bytes)");
    WarnOfCutTexts(plan.updated, console);

    // Must come before the first thing is made on disk: an interrupt then becomes a request that
    // is polled below, and the function returns normally, so that Created's destructor runs.
    CatchInterrupts();
    Created created;
    if (int bad = PrepareFolder(options.outdir, console, &created)) return bad;
    std::string archiveFolder = options.outdir;
    // The same folder name that RunDiscCheck looks in when string 1000 is "1"; the two must agree.
    if (description.diskFolders) {
        archiveFolder = Join(options.outdir, "Disk1");
        if (!sys::MakeDirectory(archiveFolder)) {
            console.Error(archiveFolder + ": " + sys::LastError());
            return kExitOutput;
        }
        created.Folder(archiveFolder);
    }
    const std::string launcherPath = Join(options.outdir, description.launcherName);
    std::string error;
    if (!WriteLauncherCopy(plan.launcher, plan.original, plan.updated, launcherPath, &error)) {
        console.Error(error);
        return kExitOutput;
    }
    created.File(launcherPath);
    console.Info(launcherPath + ": the launcher, from " + plan.launcherPath + ", with " +
                 Counted(description.rows.size(), "row", "rows"));
    for (const PlannedArchive& archive : plan.archives) {
        // The name in the plan is cp1252 and paths are UTF-8. DiscRowCheck converts the row's
        // archive name the same way, so the check looks for the very file written here.
        const std::string path = Join(archiveFolder, Cp1252ToUtf8(archive.archive->name));
        const int bad = WriteArchive(archive, path, description.volumeSize, console, &created);
        // The request is asked for even when the archive was written without error, since an
        // interrupt may come too late for the writer to notice. It also takes precedence over
        // another error code, so the user sees the interruption as the cause.
        if (bad == kExitInterrupted || InterruptRequested()) {
            console.Error("interrupted; no disc written");
            return InterruptExitCode();
        }
        if (bad != kExitOk) return bad;
    }
    if (options.autorun) {
        // With a launcherName of setup.exe the lines are open=setup.exe and icon=setup.exe,0,
        // where 0 picks the program's first icon. Lines end in CR LF, as Windows text files do.
        const std::string text = "[autorun]\r\nopen=" + description.launcherName + "\r\nicon=" + description.launcherName + ",0\r\n";
        const std::string path = Join(options.outdir, "autorun.inf");
        if (!WriteNewFile(path, std::vector<uint8_t>(text.begin(), text.end()), &error)) {
            console.Error(error);
            return kExitOutput;
        }
        created.File(path);
    }
    // Comes after autorun.inf so that its bytes are counted as well.
    WarnOfFullFolders(options.outdir, archiveFolder, description.volumeSize, console);
    // Interrupts are held between the last look at the request and Keep. Otherwise one could
    // arrive after the test and be lost, leaving a complete disc behind a run that was told to
    // stop.
    sys::HoldInterrupts();
    const bool interrupted = InterruptRequested();
    if (!interrupted) created.Keep();
    sys::ReleaseInterrupts();
    if (interrupted) {
        console.Error("interrupted; no disc written");
        return InterruptExitCode();
    }
    return kExitOk;
}

namespace {

// The launcher: a program beside the archives whose string table holds a file list.
bool FindDiscLauncher(const std::string& folder, const std::vector<std::string>& names, std::string* launcherPath,
                      StringTable* strings, ResourceSet* resources) {
    // The first program that qualifies wins, so callers sort the names beforehand. The outputs are
    // written only on a match; after false they are as the caller left them.
    for (const std::string& name : names) {
        // The length test comes first because size() - 4 would wrap around for a shorter name.
        // Upper-casing makes setup.exe and SETUP.EXE equal.
        if (name.size() < 4 || UpperCp1252(name.substr(name.size() - 4)) != ".EXE") continue;
        std::vector<uint8_t> bytes;
        std::string error;
        PeImage image;
        ResourceSet set;
        StringTable table;
        const std::string path = Join(folder, name);
        // Each step needs the result of the one before, and || stops at the first failure. A
        // program that is too large, not a PE file or without a string table is skipped without a
        // message; string 100 is what marks a file list.
        if (!ReadWholeFile(path, size_t{64} << 20, &bytes, &error) || !image.Parse(std::move(bytes), &error) ||
            !image.ReadResources(&set, &error) || !DecodeStringTable(set, &table, &error) || table.count(100) == 0)
            continue;
        *launcherPath = path;
        *strings = table;
        // The set is moved, not copied, which is fine because it is local to this turn of the loop
        // and the table has already been decoded from it.
        if (resources != nullptr) *resources = std::move(set);
        return true;
    }
    return false;
}

// The texts the user may see: the splash's, and the three messages.
void ShowDiscTexts(const StringTable& strings, Console& console) {
    for (const uint16_t id : {502, 500, 501, 503}) {
        const auto text = strings.find(id);
        std::string shown = text != strings.end() ? Printed(text->second) : std::string("(none: an empty box)");
        // Turns the four shown characters \x0a into the two characters \n, so a line break reads
        // "One\nTwo" on a single console line. The replacement cannot match the search again, so
        // resuming at the same place ends.
        for (size_t at = shown.find("\\x0a"); at != std::string::npos; at = shown.find("\\x0a", at)) shown.replace(at, 4, "\\n");
        console.Info("string " + std::to_string(id) + ": " + shown);
    }
}

// The splash's pictures and the icon as the launcher holds them.
void ShowDiscPictures(const ResourceSet& resources, Console& console) {
    const struct {
        uint16_t type, id;
        const char* what;
    } pictures[] = {{kRtBitmap, kSplashLogoId, "logo (bitmap 132)"},
                    {kRtBitmap, kSplashBannerId, "banner (bitmap 134)"},
                    {kRtGroupIcon, 128, "icon (group 128)"}};
    for (const auto& picture : pictures) {
        // A bitmap holds its width at byte 4, its height at 8 and its bits per pixel at 14, hence
        // the minimum of 16 bytes; a negative height means rows stored top down, so the sign is
        // dropped. An icon group holds its image count at byte 4 and the first image's width and
        // height at 6 and 7, where 0 stands for 256. Only that first image's size is shown.
        const ResourceItem* item = resources.Find(picture.type, picture.id);
        std::string shown = "(none)";
        if (item != nullptr && picture.type == kRtBitmap && item->data.size() >= 16)
            shown = std::to_string(static_cast<int32_t>(Le32(&item->data[4]))) + " x " +
                    std::to_string(std::abs(static_cast<int32_t>(Le32(&item->data[8])))) + " pixels, " +
                    std::to_string(Le16(&item->data[14])) + " bits per pixel";
        else if (item != nullptr && item->data.size() >= 14)
            shown = std::to_string(Le16(&item->data[4])) + " image" + (Le16(&item->data[4]) == 1 ? "" : "s") + ", " +
                    std::to_string(item->data[6] == 0 ? 256 : item->data[6]) + " x " +
                    std::to_string(item->data[7] == 0 ? 256 : item->data[7]) + " pixels";
        console.Info(std::string(picture.what) + ": " + shown);
    }
}

// The version resource's numbers and strings, as Windows shows them in the file's properties.
void ShowDiscVersion(const ResourceSet& resources, Console& console) {
    const ResourceItem* item = resources.Find(kRtVersion, 1);
    VersionResource version;
    std::string error;
    // A missing resource and one that does not decode are shown the same way, and neither counts
    // against the disc.
    if (item == nullptr || !DecodeVersionResource(item->data, &version, &error)) {
        console.Info("version: (none)");
        return;
    }
    auto numbers = [](const uint16_t n[4]) {
        return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
    };
    console.Info("version: file " + numbers(version.fileVersion) + ", product " + numbers(version.productVersion));
    for (const auto& [key, value] : version.strings) {
        std::string utf8Key;
        // Keys are reduced to ASCII: a unit of 0x80 or more becomes a question mark.
        for (char16_t unit : key) utf8Key.push_back(static_cast<char>(unit < 0x80 ? unit : '?'));
        std::string cp1252;
        // Printed expects single bytes, so a unit below 0x100 is kept as its byte (0xE9 stays
        // 0xE9) and a larger one becomes a question mark.
        for (char16_t unit : value) cp1252.push_back(static_cast<char>(unit < 0x100 ? unit : '?'));
        console.Info("version: " + utf8Key + " = \"" + Printed(cp1252) + "\"");
    }
}

// One archive a row names, as the launcher would find it: its volumes, its entries, and whether
// every entry decodes and checks.
struct CheckedArchive {
    // The result of reading the directory or, if that went well, of the test pass over the data.
    int exit = kExitOk;
    std::vector<EntryInfo> entries;
};

// Goes from cheap to costly: which volumes exist, then the directory, then a decode of the whole
// stream. It runs even when no volume is there, so that the reader reports the failure and sets
// the exit code.
CheckedArchive CheckDiscArchive(const std::string& storedName, const std::string& path, Console& console) {
    CheckedArchive archive;
    std::string volumes;
    VolumeNames names(path);
    // Stops at the first volume that is not there, so number() is one past the last one found:
    // with two volumes present it stops at 3, and 3 - 1 = 2 is printed. A volume beyond a gap is
    // not counted.
    for (;; names.Next()) {
        sys::FileStat st;
        if (!sys::Stat(names.path(), &st)) break;
        volumes += (volumes.empty() ? "" : ", ") + names.path() + " (" + std::to_string(st.size) + " bytes)";
    }
    console.Info("  " + Printed(storedName) + ": " + Counted(static_cast<uint64_t>(names.number() - 1), "volume", "volumes") +
                 " present" + (volumes.empty() ? "" : ": " + volumes));
    {
        // The inner block ends the reader's life before RunTest reads the same path; the entries
        // are taken out first because they are needed after it is gone.
        QarcReader reader(path, console);
        archive.exit = reader.OpenAndRead();
        archive.entries = reader.entries();
    }
    if (archive.exit == kExitOk) {
        ReadOptions test;
        test.archive = path;
        // The test pass gets a quiet console of its own, as the summary line below says how it
        // went.
        Console quiet(Verbosity::Quiet);
        archive.exit = RunTest(test, quiet);
        console.Info("  " + Printed(storedName) + ": " + Counted(archive.entries.size(), "entry", "entries") + ", " +
                     (archive.exit == kExitOk ? "every one decodes and checks" : "damaged (see above)"));
    }
    return archive;
}

// Walks the file list as the launcher does, reading each archive once.
class DiscRowCheck {
public:
    // Keeps a reference to the console, which must outlive this object.
    DiscRowCheck(const std::string& archiveFolder, Console& console) : archiveFolder_(archiveFolder), console_(console) {}

    // Rows must come in the order of the file list, followed by one call of Finish. A bad row is
    // recorded and the walk goes on, so one run shows the problems of all rows.
    void Row(const LauncherRow& row) {
        const std::string label = "row " + std::to_string(row.id) + " \"" + Printed(row.text) + "\"";
        // An index of -1 means the launcher unpacks the whole archive for this row; any other
        // value means the single entry the target names.
        const bool every = row.index == -1;
        console_.Info(label + ": " + Printed(row.target) + " from " + Printed(row.archive) +
                      (every ? ", every entry" : ", the entry of that name"));
        if (row.target.empty() || row.archive.empty()) {
            Problem(label + ": has fewer than three fields");
            return;
        }
        // Keyed by the name as the row spells it, so two rows naming one archive decode it once,
        // while a different spelling is checked anew. Failures are kept too: each row that names a
        // bad archive reports it without reading it again.
        auto known = archives_.find(row.archive);
        if (known == archives_.end()) {
            const std::string path = Join(archiveFolder_, Cp1252ToUtf8(row.archive));
            known = archives_.emplace(row.archive, CheckDiscArchive(row.archive, path, console_)).first;
        }
        const CheckedArchive& archive = known->second;
        if (archive.exit != kExitOk) {
            Problem(label + ": " + Printed(row.archive) + " cannot be read; the launcher would show message 500");
            failedBefore_ = true;
            return;
        }
        const std::string target = UpperCp1252(row.target);
        bool found = false;
        for (const EntryInfo& entry : archive.entries) {
            // A row for every entry matches on the file name alone; a row for one entry must give
            // the entry's whole stored name.
            const std::string name = every ? std::string(quillon::FileNamePart(entry.name.c_str())) : entry.name;
            // A row for one entry unpacks the installer only if that is its target; a row for
            // every entry does so whatever its target is.
            if (UpperCp1252(name) == "INSTALL.EXE" && (every || target == "INSTALL.EXE")) installerUnpacked_ = true;
            // The first match is the one reported, but the loop goes on because a later entry may
            // still be install.exe.
            if (UpperCp1252(name) == target && !found) {
                found = true;
                console_.Info("  " + Printed(row.target) + ": found as " + Printed(entry.name));
            }
        }
        if (!found) {
            Problem(label + ": " + Printed(row.archive) + (every ? " unpacks no file " : " stores no entry named ") +
                    Printed(row.target) + (every ? " (it is deleted afterwards, so nothing is)" : "; the launcher would show message 500"));
            // A missing single entry stops the launcher with message 500, so the installer is not
            // reached. In a row for every entry only the later deletion finds nothing, so the
            // launcher goes on.
            if (!every) failedBefore_ = true;
        }
    }

    // Call after the last row, since any row may be the one that unpacks the installer. If it is
    // unpacked but an earlier failure stops the launcher, neither line is printed: that failure
    // has been reported already.
    int Finish() {
        if (!installerUnpacked_)
            Problem("installer: no row unpacks install.exe; the launcher would show message 501");
        else if (!failedBefore_)
            console_.Info("installer: install.exe is unpacked and started with the disc's folder as its argument");
        return outcome_;
    }

private:
    // The outcome only ever goes from kExitOk to kExitArchive; no later good row resets it.
    void Problem(const std::string& line) {
        console_.Error(line);
        outcome_ = kExitArchive;
    }

    const std::string archiveFolder_;
    Console& console_;
    // References into a std::map stay valid while others are inserted, so Row can hold one to its
    // archive.
    std::map<std::string, CheckedArchive> archives_;
    int outcome_ = kExitOk;
    bool installerUnpacked_ = false;
    // Set where the launcher would stop with message 500; it keeps Finish from claiming that the
    // installer is started.
    bool failedBefore_ = false;
};

}  // namespace

int RunDiscCheck(const DiscOptions& options, Console& console) {
    const std::string& folder = options.outdir;
    std::vector<std::string> names;
    // A folder that cannot be listed is an input error, while one without a launcher is a faulty
    // disc and gives kExitArchive below.
    if (!sys::ListDirectory(folder, &names)) {
        console.Error(folder + ": " + sys::LastError());
        return kExitInput;
    }
    std::sort(names.begin(), names.end());
    std::string launcherPath;
    StringTable strings;
    ResourceSet resources;
    if (!FindDiscLauncher(folder, names, &launcherPath, &strings, &resources)) {
        console.Error(folder + ": no launcher (a program whose string table holds a file list)");
        return kExitArchive;
    }
    // count is asked first so that a missing string 1000 is not looked up with []. Only the exact
    // text "1" selects Disk1; anything else leaves the archives beside the launcher.
    const bool diskFolders = strings.count(1000) != 0 && strings[1000] == "1";
    const std::string archiveFolder = diskFolders ? Join(folder, "Disk1") : folder;
    const std::vector<LauncherRow> rows = LauncherRows(strings);
    console.Info("launcher: " + launcherPath);
    // String 100 is sure to exist here, because FindDiscLauncher accepts no program without it.
    console.Info("file list: string 100 \"" + Printed(strings[100]) + "\", " + Counted(rows.size(), "row", "rows") +
                 "; archives in " + archiveFolder + (diskFolders ? " (string 1000 is \"1\")" : ""));
    // The texts, pictures and version are for information and do not affect the exit code; only
    // the rows checked below do.
    ShowDiscTexts(strings, console);
    WarnOfCutTexts(resources, console);
    ShowDiscPictures(resources, console);
    ShowDiscVersion(resources, console);
    DiscRowCheck check(archiveFolder, console);
    for (const LauncherRow& row : rows) check.Row(row);
    return check.Finish();
}

}  // namespace qarc
