// command_read.cpp — qarc test and qarc extract: the selected entries in directory order. test and
// extract --stdout decode into a sink (nothing is created); extract writes each entry through the
// reader into the staging directory under a name qarc chooses, then moves it to its real name.
// Beside the format's checksum, every entry whose extra string carries a digest is verified.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/platform.h"
#include "tools/qarc/commands.h"
#include "tools/qarc/entry_check.h"
#include "tools/qarc/entry_paths.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/matching.h"
#include "tools/qarc/reader_session.h"
#include "tools/qarc/staging.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

enum class Mode { Test, Stdout, Disk };

struct Wanted {
    int32_t index;
    std::string target;  // native path below the destination; empty unless writing to disk
};

// The reader tells of an output file it cannot create by a message box; qarc makes it part of its
// own line instead.
std::string g_lastMessage;
int KeepMessage(const char* text, const char* caption, unsigned) {
    g_lastMessage = Cp1252ToUtf8(std::string(caption ? caption : "") + ": " + (text ? text : ""));
    return IDOK;
}

// While the reader writes entry index, its stored name is the staged file's, so the output lands
// where qarc can take it; the real name is put back before anything else reads the directory.
class StagedName {
public:
    StagedName(CArchiveReader& reader, int32_t index) : entry_(reader.m_entries[index]), saved_(entry_.name) {
        std::strcpy(staged_, StagingArea::StagedName());
        entry_.name = staged_;
    }
    ~StagedName() { entry_.name = saved_; }
    StagedName(const StagedName&) = delete;
    StagedName& operator=(const StagedName&) = delete;

private:
    ArchiveEntry& entry_;
    char* saved_;
    char staged_[16];
};

std::string Below(std::string directory, const std::string& relative) {
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (directory == "." || directory.empty()) return relative;
    return directory == "/" ? "/" + relative : directory + "/" + relative;
}

std::string Entries(size_t count) { return std::to_string(count) + (count == 1 ? " entry" : " entries"); }

// ", verified (sha256)", ", checksum only" or both counts.
std::string VerificationText(size_t verified, size_t checksumOnly) {
    if (verified == 0) return ", checksum only";
    if (checksumOnly == 0) return ", verified (sha256)";
    return ", " + std::to_string(verified) + " verified (sha256), " + std::to_string(checksumOnly) + " checksum only";
}

int RunEntries(QarcReader& reader, const std::vector<Wanted>& wanted, Mode mode, const std::string& destination,
               Console& console, std::vector<int32_t>* startVolumes) {
    StagingArea staging;
    std::string error;
    if (mode == Mode::Disk) {
        if (!staging.Create(destination, &error)) {
            console.Error(error);
            return kExitOutput;
        }
        platform::SetMessageBoxPresenter(KeepMessage);
    }
    reader.SetProgressLabel(mode == Mode::Disk ? "extracting" : "testing");
    const std::vector<EntryInfo>& entries = reader.entries();
    const std::string& archive = reader.archivePath();
    int result = kExitOk;
    size_t done = 0, verified = 0;
    std::set<int32_t> reported;
    ArchiveStatus lastStatus = ARC_OK;
    StdoutSink toStdout;
    for (const Wanted& w : wanted) {
        const EntryInfo& entry = entries[static_cast<size_t>(w.index)];
        const std::string shown = ShownText(entry.name);
        reader.SetProgressSpan(w.index);
        ArchiveStatus& r = lastStatus;
        bool digestMatches = true;
        const StoredDigest stored = StoredDigestOf(entry.extra);
        for (;;) {
            if (startVolumes != nullptr && reader.NextEntry() == w.index)
                (*startVolumes)[static_cast<size_t>(w.index)] = reader.Layout().currentVolume;
            if (mode == Mode::Disk) {
                g_lastMessage.clear();
                StagedName staged(reader, w.index);
                r = reader.Extract(w.index, staging.readerDirectory().c_str(), 0);
            } else {
                CheckingSink sink(entry.extra, mode == Mode::Stdout ? &toStdout : nullptr);
                r = reader.ExtractTo(w.index, sink);
                if (r == ARC_OK) digestMatches = sink.DigestMatches();
            }
            if (r == ARC_OK) break;
            r = reader.CauseOf(r);
            const int32_t failed = reader.LastFailure().entry >= 0 ? reader.LastFailure().entry : reader.NextEntry() - 1;
            if (reported.insert(failed).second) {
                std::string line = archive + ": " + reader.FailureText(r);
                if (r == ARC_CANNOT_CREATE_FILE && !g_lastMessage.empty()) line += " (" + g_lastMessage + ")";
                if (mode == Mode::Stdout && failed == w.index && r == ARC_CHECKSUM_ERROR)
                    line += " (its bytes were already written to standard output)";
                console.Error(line);
            }
            result = WorseExit(result, r == ARC_CANNOT_CREATE_FILE ? kExitOutput : kExitArchive);
            // A checksum mismatch leaves the stream at the next entry: what follows can still be read.
            if (r == ARC_CHECKSUM_ERROR && reader.NextEntry() <= w.index) continue;
            break;
        }
        if (InterruptRequested()) {
            result = kExitInterrupted;
            break;
        }
        if (r != ARC_OK) {
            if (r == ARC_CHECKSUM_ERROR || r == ARC_CANNOT_CREATE_FILE) continue;
            break;  // the stream is out of step: nothing after this entry can be trusted
        }
        if (mode == Mode::Disk) digestMatches = FileMatchesDigest(staging.StagedFile(), stored);
        if (!digestMatches) {
            console.Error(archive + ": " + shown + ": the data differs from its stored " + stored.algorithm +
                          " digest (damage the checksum missed)" +
                          (mode == Mode::Stdout ? " (its bytes were already written to standard output)" : ""));
            result = WorseExit(result, kExitArchive);
            if (mode == Mode::Disk) staging.DiscardStaged();
            continue;
        }
        const std::string verification = stored.present() ? "verified (" + stored.algorithm + ")" : "checksum only";
        if (mode == Mode::Disk) {
            if (!staging.MoveTo(w.target, &error)) {
                console.Error(w.target + ": cannot create: " + error);
                result = WorseExit(result, kExitOutput);
                continue;
            }
            console.Detail(w.target);
        } else if (mode == Mode::Test) {
            console.Detail("ok " + shown + " (" + verification + ")");
        }
        ++done;
        if (stored.present()) ++verified;
    }
    if (mode == Mode::Disk) platform::SetMessageBoxPresenter(nullptr);
    console.EndProgress();
    if (result == kExitInterrupted) {
        // Interrupted inside an entry, the reader's cancel has been reported with that entry's name.
        if (lastStatus != ARC_CANCELLED) console.Error(archive + ": interrupted");
        return result;
    }
    // Standard output carries the entries' bytes: no summary there.
    if (mode == Mode::Stdout) return result;
    const std::string checked = done == 0 ? "" : VerificationText(verified, done - verified);
    if (mode == Mode::Test)
        console.Info(archive + ": " + Entries(done) + " OK" + checked +
                     (done == wanted.size() ? "" : ", " + std::to_string(wanted.size() - done) + " failed or not checked"));
    else
        console.Info(archive + ": " + Entries(done) + " extracted to " + destination + checked);
    return result;
}

// Marks the entries the NAMEs select (all without NAMEs); a NAME that selects nothing is an error.
int SelectEntries(const ReadOptions& options, const std::vector<EntryInfo>& entries, Console& console,
                  std::vector<bool>* selected) {
    int result = kExitOk;
    selected->assign(entries.size(), options.names.empty());
    for (const std::string& name : options.names) {
        NamePattern pattern;
        bool found = false;
        if (pattern.Parse(name)) {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (pattern.Matches(entries[i].name)) {
                    (*selected)[i] = true;
                    found = true;
                }
            }
        }
        if (!found) {
            console.Error(options.archive + ": " + name + ": no such entry");
            result = WorseExit(result, kExitNotFound);
        }
    }
    return result;
}

}  // namespace

int RunTest(const ReadOptions& options, Console& console) {
    CatchInterrupts();
    QarcReader reader(options.archive, console, options.volumeDir);
    if (int bad = reader.OpenAndRead()) return bad;
    const std::vector<EntryInfo>& entries = reader.entries();
    std::vector<bool> selected;
    int result = SelectEntries(options, entries, console, &selected);
    std::vector<Wanted> wanted;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i]) continue;
        // The data is still decoded: a name that cannot be extracted says nothing about the stream.
        const std::string unsafe = UnsafeNameReason(entries[i].name);
        if (!unsafe.empty()) {
            console.Error(options.archive + ": " + ShownText(entries[i].name) + ": " + unsafe);
            result = WorseExit(result, kExitArchive);
        }
        wanted.push_back({static_cast<int32_t>(i), std::string()});
    }
    if (wanted.empty()) return result;
    // One slot per entry, and one for the volume the stream was in at the end.
    if (options.startVolumes != nullptr) options.startVolumes->assign(entries.size() + 1, 0);
    result = WorseExit(result, RunEntries(reader, wanted, Mode::Test, std::string(), console, options.startVolumes));
    if (options.startVolumes != nullptr) options.startVolumes->back() = reader.Layout().currentVolume;
    return result;
}

int RunExtract(const ReadOptions& options, Console& console) {
    CatchInterrupts();
    QarcReader reader(options.archive, console, options.volumeDir);
    if (int bad = reader.OpenAndRead()) return bad;
    const std::vector<EntryInfo>& entries = reader.entries();
    std::vector<bool> selected;
    int result = SelectEntries(options, entries, console, &selected);

    if (options.toStdout) {
        SetStdoutBinary();
        std::vector<Wanted> wanted;
        for (size_t i = 0; i < entries.size(); ++i)
            if (selected[i]) wanted.push_back({static_cast<int32_t>(i), std::string()});
        if (wanted.empty()) return result;
        return WorseExit(result, RunEntries(reader, wanted, Mode::Stdout, std::string(), console, nullptr));
    }

    std::vector<Wanted> wanted;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i]) continue;
        std::string relative, reason;
        if (!OutputPathOf(entries[i].name, options.keepPaths, &relative, &reason)) {
            console.Error(options.archive + ": " + ShownText(entries[i].name) + ": " + reason + ", not extracted");
            result = WorseExit(result, kExitArchive);
            continue;
        }
        wanted.push_back({static_cast<int32_t>(i), Below(options.destination, relative)});
    }
    std::error_code ec;
    std::filesystem::create_directories(options.destination, ec);
    if (ec) {
        console.Error(options.destination + ": cannot create: " + ec.message());
        return WorseExit(result, kExitOutput);
    }
    if (wanted.empty()) return result;
    return WorseExit(result, RunEntries(reader, wanted, Mode::Disk, options.destination, console, nullptr));
}

}  // namespace qarc
