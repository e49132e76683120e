// reader_session.cpp — the derived reader's notifications, the volume prompt and the verdicts.
#include "tools/qarc/reader_session.h"

#include <cstdio>
#include <cstring>

#include "tools/qarc/exit_codes.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_check.h"
#include "tools/qarc/volume_names.h"
#include "tools/qarc/volume_sharing.h"

namespace qarc {
namespace {

// The reader refuses longer paths of the first volume (ARC_NO_MEMORY); said here in plain words.
constexpr size_t kReaderPathLimit = 255;
// The windows the decoder can make.
constexpr int kMinWindowBits = 9;
constexpr int kMaxWindowBits = 30;

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Below(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

}  // namespace

QarcReader::QarcReader(const std::string& archivePath, Console& console, const std::vector<std::string>& volumeDirs)
    : archivePath_(archivePath), volumeDirs_(volumeDirs), console_(console) {}

QarcReader::~QarcReader() {
    if (openCalled_) Close();
    console_.EndProgress();
}

int QarcReader::OpenAndRead(bool copyDirectory) {
    std::string refusedPath, reason;
    if (!CheckVolumes(archivePath_, &refusedPath, &reason)) {
        console_.Error(archivePath_ + ": " + (refusedPath == archivePath_ ? "" : "volume " + refusedPath + ": ") + reason);
        return kExitArchive;
    }
    if (archivePath_.size() > kReaderPathLimit) {
        console_.Error(archivePath_ + ": archive path too long (the reader takes " + std::to_string(kReaderPathLimit) +
                       " bytes at most)");
        return kExitArchive;
    }
    openCalled_ = true;
    opening_ = true;
    ArchiveStatus status = OpenUtf8(archivePath_.c_str());
    opening_ = false;
    // A directory cut short still opens: the stream's failure is only in the call's record.
    if (status == ARC_OK && LastFailure().status != ARC_OK) status = LastFailure().status;
    if (status != ARC_OK) {
        console_.Error(archivePath_ + ": " + OpenFailureText(CauseOf(status)));
        return InterruptRequested() ? kExitInterrupted : kExitArchive;
    }
    // The window is made after the directory is read, and a failure there is kept for the calls
    // that follow rather than returned: every GetEntry and Extract would fail without a word.
    if (m_status != ARC_OK) {
        console_.Error(archivePath_ + ": " + WindowFailureText(m_status));
        return kExitArchive;
    }
    const int32_t count = copyDirectory ? Layout().entryCount : 0;
    for (int32_t i = 0; i < count; ++i) {
        ArchiveEntry entry;
        if (const ArchiveStatus got = GetEntry(i, &entry)) {
            console_.Error(archivePath_ + ": " + FailureText(CauseOf(got)));
            return kExitArchive;
        }
        EntryInfo info;
        info.name = entry.name;
        info.extra.assign(entry.extra, static_cast<size_t>(entry.extraLength));
        info.size = static_cast<uint32_t>(entry.size);
        info.dosTime = entry.dosTime;
        info.dosDate = entry.dosDate;
        entries_.push_back(info);
    }
    bytesBefore_.assign(1, 0);
    for (const EntryInfo& e : entries_) bytesBefore_.push_back(bytesBefore_.back() + e.size);
    return kExitOk;
}

ArchiveStatus QarcReader::CauseOf(ArchiveStatus returned) const {
    const quillon::ArchiveFailure& failure = LastFailure();
    return failure.status != ARC_OK ? failure.status : returned;
}

std::string QarcReader::EndsEarlyText() const {
    const std::string missing = missingVolume_.empty() ? LastFailure().volumePath : missingVolume_;
    return "the archive ends early (volume " + missing + " missing, or the file is truncated)";
}

std::string QarcReader::WindowFailureText(ArchiveStatus status) const {
    const int bits = Layout().windowBits & 31;
    const std::string window = "window of 2^" + std::to_string(bits) + " bytes";
    if (status == ARC_NO_MEMORY) return "not enough memory for the " + window;
    if (status == ARC_BAD_DATA && (bits < kMinWindowBits || bits > kMaxWindowBits))
        return "window byte " + std::to_string(Layout().windowBits) + " is out of range (the reader decodes windows of 2^" +
               std::to_string(kMinWindowBits) + " to 2^" + std::to_string(kMaxWindowBits) + " bytes)";
    return FailureText(status);
}

std::string QarcReader::OpenFailureText(ArchiveStatus status) const {
    uint8_t start[8] = {};
    const long got = ReadFileStart(archivePath_, start, sizeof start);
    if (got == 0) return "not an archive (the file is empty)";
    if (got >= 2 && !(start[0] == 0x44 && start[1] == 0x53)) {
        const int prefix = start[0] | start[1] << 8;
        const int named = VolumeNumberInName(archivePath_);
        if (named > 1 && prefix > 1 && prefix <= named)
            return "volume " + std::to_string(prefix) + " of a set: give the first volume";
        return "not an archive";
    }
    if (status == ARC_BAD_VERSION)
        return "unsupported archive version " + std::to_string(start[2]) + "." + std::to_string(start[3]);
    return FailureText(status);
}

std::string QarcReader::FailureText(ArchiveStatus status) const {
    const std::string text = FailureTextAlone(status);
    const quillon::ArchiveFailure& failure = LastFailure();
    if (failure.volume < 2 && status != ARC_CANNOT_OPEN_VOLUME) return text;
    // A later volume of another set, named like ours, reads as damage or as a set that ends early.
    if (!sharingLooked_) {
        sharingLooked_ = true;
        sharing_ = ArchivesSharingVolumeNames(archivePath_);
    }
    if (sharing_.empty()) return text;
    return text + "; the volumes of " + sharing_[0] + " are named as this archive's (" +
           LaterVolumeNamesText(archivePath_) + "), so a volume here may be that archive's";
}

std::string QarcReader::FailureTextAlone(ArchiveStatus status) const {
    if (status == ARC_CANCELLED && InterruptRequested()) return "interrupted";
    const quillon::ArchiveFailure& failure = LastFailure();
    if (status == ARC_CANNOT_OPEN_VOLUME) return EndsEarlyText();
    std::string line;
    if (failure.entry >= 0 && static_cast<size_t>(failure.entry) < entries_.size())
        line = ShownText(entries_[static_cast<size_t>(failure.entry)].name) + ": ";
    if (status == ARC_BAD_DATA && failure.volume > 1) {
        // A continuation volume that does not carry its own number is another set's.
        uint8_t prefix[2] = {};
        const std::string path = failure.volumePath;
        if (ReadFileStart(path, prefix, 2) == 2 && (prefix[0] | prefix[1] << 8) != failure.volume)
            return line + "volume " + path + " is not volume " + std::to_string(failure.volume) + " of this set";
    }
    return line + ArchiveStatusText(status);
}

void QarcReader::SetProgressSpan(int32_t lastIndex) {
    progressTotal_ = lastIndex < 0 ? 0 : bytesBefore_[static_cast<size_t>(lastIndex) + 1];
}

int32_t QarcReader::OnArchiveError(int32_t code, void* data) {
    if (data == nullptr) return 0;
    const char** path = static_cast<const char**>(data);
    if (code == ARC_CANNOT_OPEN_VOLUME) {
        missingVolume_ = askedVolume_ == Layout().currentVolume ? expectedPath_ : std::string(*path);
        return 0;
    }
    if (code != ARC_QUERY_RETRY_VOLUME) return 0;
    const int32_t number = Layout().currentVolume;
    if (number != askedVolume_) {
        // The first time this volume is asked for: *path is where it belongs. Wrong answers change
        // *path, never what is asked for.
        askedVolume_ = number;
        expectedPath_ = std::string(*path);
        triedVolumeDir_ = false;
        triedOtherCase_ = false;
    }
    if (!volumeDirs_.empty() && !triedVolumeDir_) {
        // The stream names each volume after the one before, wherever that was found: so each DIR in
        // turn, and then the first volume's directory, for sets spread over several.
        triedVolumeDir_ = true;
        const size_t slash = archivePath_.find_last_of("/\\");
        const std::string firstDirectory = slash == std::string::npos ? std::string() : archivePath_.substr(0, slash + 1);
        std::vector<std::string> candidates;
        for (const std::string& directory : volumeDirs_) candidates.push_back(Below(directory, FileNameOf(expectedPath_)));
        candidates.push_back(firstDirectory + FileNameOf(expectedPath_));
        for (const std::string& candidate : candidates) {
            if (candidate != expectedPath_ && FactsOf(candidate).regular && candidate.size() < sizeof answeredPath_) {
                std::memcpy(answeredPath_, candidate.c_str(), candidate.size() + 1);
                *path = answeredPath_;
                return 1;
            }
        }
    }
    if (!triedOtherCase_) {
        // "DISK.Q" with "disk.002" beside it: the set's own volume in another case.
        triedOtherCase_ = true;
        const std::string other = SameNameInOtherCase(expectedPath_);
        if (!other.empty() && other.size() < sizeof answeredPath_) {
            std::memcpy(answeredPath_, other.c_str(), other.size() + 1);
            *path = answeredPath_;
            return 1;
        }
    }
    // The first volume is the archive the user named, and a volume missing while the header and the
    // directory are read means the file is cut short far more often than that its set was cut
    // inside the directory: asking for a disc makes no sense there.
    if (number <= 1 || opening_ || !console_.CanAsk() || InterruptRequested()) return 0;
    return AskForVolume(path);
}

void QarcReader::OnArchiveStatus(int32_t kind, const char* name) {
    if (kind == NOTIFY_EXTRACTING || kind == NOTIFY_SKIPPING) skipping_ = kind == NOTIFY_SKIPPING;
    if (kind != NOTIFY_VOLUME_OPEN) return;
    currentVolume_ = Layout().currentVolume;
    if (currentVolume_ > 1) console_.Detail("volume " + ShownText(name));
}

int32_t QarcReader::OnArchiveProgress(int32_t done, int32_t) {
    if (InterruptRequested()) return 0;
    const size_t index = static_cast<size_t>(NextEntry());
    if (index < entries_.size() && progressTotal_ > 0) {
        console_.Progress((skipping_ ? "skipping " : progressVerb_ + " ") + ShownText(entries_[index].name),
                          bytesBefore_[index] + static_cast<uint64_t>(done), progressTotal_);
    }
    return 1;
}

int32_t QarcReader::AskForVolume(const char** path) {
    const std::string fileName = FileNameOf(expectedPath_);
    for (;;) {
        console_.EndProgress();
        std::fprintf(stderr,
                     "qarc: %s: volume %d not found: %s\n"
                     "Insert the disc with %s and press Enter, type the path of that volume (or of its "
                     "directory), or q to give up: ",
                     Printable(archivePath_).c_str(), askedVolume_, Printable(expectedPath_).c_str(),
                     Printable(fileName).c_str());
        std::fflush(stderr);
        char line[4096];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::fprintf(stderr, "\n");
            return 0;
        }
        std::string answer = line;
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
        if (answer == "q" || answer == "Q") return 0;
        const bool again = answer.empty();
        if (again) answer = expectedPath_;  // the disc is in: try where it belongs again
        if (FactsOf(answer).directory) answer = Below(answer, fileName);
        // A FIFO would block the reader's open. A disc said to be in that is not is asked for again
        // by the reader's next question.
        std::string refused;
        if ((!again || FactsOf(answer).exists) && !IsReadableRegularFile(answer, &refused)) {
            std::fprintf(stderr, "qarc: %s: %s\n", Printable(answer).c_str(), refused.c_str());
            continue;
        }
        if (answer.size() >= sizeof answeredPath_) {
            std::fprintf(stderr, "qarc: path too long (%zu bytes at most)\n", sizeof answeredPath_ - 1);
            continue;
        }
        std::memcpy(answeredPath_, answer.c_str(), answer.size() + 1);
        *path = answeredPath_;
        return 1;
    }
}

}  // namespace qarc
