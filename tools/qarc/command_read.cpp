// command_read.cpp — qarc test and qarc extract: the wanted entries in directory order, each written by
// the reader into the staging directory under a name qarc chooses, then checked away or moved to its
// real name.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "archive/volume_stream.h"
#include "platform/platform.h"
#include "tools/qarc/commands.h"
#include "tools/qarc/entry_paths.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/reader_session.h"
#include "tools/qarc/staging.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

struct Wanted {
    int32_t index;
    std::string target;  // native path below the destination; empty when only testing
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

int RunEntries(QarcReader& reader, const std::vector<Wanted>& wanted, bool testOnly, const std::string& destination,
               Console& console) {
    StagingArea staging;
    std::string error;
    if (!staging.Create(testOnly ? std::string() : destination, &error)) {
        console.Error(error);
        return kExitOutput;
    }
    platform::SetMessageBoxPresenter(KeepMessage);
    reader.SetProgressLabel(testOnly ? "testing" : "extracting");
    int result = kExitOk;
    size_t done = 0;
    std::set<int32_t> reported;
    ArchiveStatus lastStatus = ARC_OK;
    for (const Wanted& w : wanted) {
        reader.SetProgressSpan(w.index);
        ArchiveStatus& r = lastStatus;
        for (;;) {
            g_lastMessage.clear();
            {
                StagedName staged(reader, w.index);
                r = reader.Extract(w.index, staging.readerDirectory().c_str(), 0);
            }
            if (r == ARC_OK) break;
            // Once a volume is missing or unreadable the stream gives zeros, and the decoder's own
            // complaint (a checksum, say) would hide the cause.
            if (VolumeStream::Status() != ARC_OK) r = VolumeStream::Status();
            const int32_t failed = reader.m_nextEntry - 1;
            if (reported.insert(failed).second) {
                std::string line = reader.FailureText(r, failed);
                if (r == ARC_CANNOT_CREATE_FILE && !g_lastMessage.empty()) line += " (" + g_lastMessage + ")";
                console.Error(line);
            }
            result = WorseExit(result, r == ARC_CANNOT_CREATE_FILE ? kExitOutput : kExitArchive);
            // A checksum mismatch leaves the stream at the next entry: what follows can still be read.
            if (r == ARC_CHECKSUM_ERROR && reader.m_nextEntry <= w.index) continue;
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
        const std::string shown = Cp1252ToUtf8(reader.entries()[static_cast<size_t>(w.index)].name);
        if (testOnly) {
            staging.DiscardStaged();
            console.Detail("ok " + shown);
        } else if (!staging.MoveTo(w.target, &error)) {
            console.Error(w.target + ": cannot create: " + error);
            result = WorseExit(result, kExitOutput);
            continue;
        } else {
            console.Detail(w.target);
        }
        ++done;
    }
    platform::SetMessageBoxPresenter(nullptr);
    console.EndProgress();
    if (result == kExitInterrupted) {
        // Interrupted inside an entry, the reader's cancel has been reported with that entry's name.
        if (lastStatus != ARC_CANCELLED) console.Error(reader.archivePath() + ": interrupted");
        return result;
    }
    const std::string count = std::to_string(done) + (done == 1 ? " entry" : " entries");
    if (testOnly)
        console.Info(reader.archivePath() + ": " + count + " OK" +
                     (done == wanted.size() ? "" : ", " + std::to_string(wanted.size() - done) + " failed or not checked"));
    else
        console.Info(reader.archivePath() + ": " + count + " extracted to " + destination);
    return result;
}

}  // namespace

int RunTest(const ReadOptions& options, Console& console) {
    CatchInterrupts();
    QarcReader reader(options.archive, console);
    if (int bad = reader.OpenAndRead()) return bad;
    std::vector<Wanted> wanted;
    for (size_t i = 0; i < reader.entries().size(); ++i) wanted.push_back({static_cast<int32_t>(i), std::string()});
    return RunEntries(reader, wanted, true, std::string(), console);
}

int RunExtract(const ReadOptions& options, Console& console) {
    CatchInterrupts();
    QarcReader reader(options.archive, console);
    if (int bad = reader.OpenAndRead()) return bad;
    const std::vector<EntryInfo>& entries = reader.entries();
    int result = kExitOk;

    // NAMEs match stored names without regard to case; "/" may stand for "\".
    std::vector<bool> selected(entries.size(), options.names.empty());
    for (const std::string& name : options.names) {
        std::string stored;
        bool found = false;
        if (Utf8ToCp1252(name, &stored)) {
            std::replace(stored.begin(), stored.end(), '/', '\\');
            const std::string key = UpperCp1252(stored);
            for (size_t i = 0; i < entries.size(); ++i) {
                if (UpperCp1252(entries[i].name) == key) {
                    selected[i] = true;
                    found = true;
                }
            }
        }
        if (!found) {
            console.Error(options.archive + ": " + name + ": no such entry");
            result = WorseExit(result, kExitNotFound);
        }
    }

    std::vector<Wanted> wanted;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i]) continue;
        std::string relative, reason;
        if (!OutputPathOf(entries[i].name, options.keepPaths, &relative, &reason)) {
            console.Error(options.archive + ": " + Cp1252ToUtf8(entries[i].name) + ": " + reason + ", not extracted");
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
    return WorseExit(result, RunEntries(reader, wanted, false, options.destination, console));
}

}  // namespace qarc
