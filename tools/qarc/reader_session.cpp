// reader_session.cpp — the derived reader's notifications and the volume prompt.
#include "tools/qarc/reader_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "archive/volume_stream.h"
#include "platform/platform.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/interrupt.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_check.h"

namespace qarc {

std::string WindowsFormOf(const std::string& nativePath) {
    std::vector<char> path(nativePath.size() + 1);
    platform::FromNativePath(nativePath.c_str(), path.data(), path.size());
    return path.data();
}

std::string NativeFormOf(const char* windowsPath) {
    std::vector<char> native(std::strlen(windowsPath) + 1);
    if (!platform::ToNativePath(windowsPath, native.data(), native.size())) return windowsPath;
    return native.data();
}

QarcReader::QarcReader(const std::string& archivePath, Console& console)
    : archivePath_(archivePath), console_(console) {}

QarcReader::~QarcReader() {
    if (openCalled_) Close();
    console_.EndProgress();
}

int QarcReader::OpenAndRead() {
    std::string refusedPath, reason;
    if (!CheckVolumes(archivePath_, &refusedPath, &reason)) {
        console_.Error(archivePath_ + ": " + (refusedPath == archivePath_ ? "" : "volume " + refusedPath + ": ") + reason);
        return kExitArchive;
    }
    const std::string windowsPath = WindowsFormOf(archivePath_);
    if (windowsPath.size() > static_cast<size_t>(VolumeStream::kMaxPathLength)) {
        console_.Error(archivePath_ + ": archive path too long (the reader takes " +
                       std::to_string(VolumeStream::kMaxPathLength) + " bytes at most)");
        return kExitArchive;
    }
    openCalled_ = true;
    const ArchiveStatus opened = Open(windowsPath.c_str());
    const ArchiveStatus status = opened != ARC_OK ? opened : m_status;
    if (status != ARC_OK) {
        console_.Error(FailureText(status, -1));
        return InterruptRequested() ? kExitInterrupted : kExitArchive;
    }
    for (int32_t i = 0; i < m_entryCount; ++i) {
        ArchiveEntry entry;
        if (GetEntry(i, &entry) != ARC_OK) break;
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

void QarcReader::SetProgressSpan(int32_t lastIndex) {
    progressTotal_ = lastIndex < 0 ? 0 : bytesBefore_[static_cast<size_t>(lastIndex) + 1];
}

std::string QarcReader::FailureText(ArchiveStatus status, int32_t failedIndex) const {
    std::string line = archivePath_ + ": ";
    if (status == ARC_CANNOT_OPEN_VOLUME && !missingVolume_.empty())
        line += "volume " + missingVolume_ + ": ";
    else if (failedIndex >= 0 && static_cast<size_t>(failedIndex) < entries_.size())
        line += Cp1252ToUtf8(entries_[static_cast<size_t>(failedIndex)].name) + ": ";
    if (status == ARC_CANCELLED && InterruptRequested()) return line + "interrupted";
    return line + ArchiveStatusText(status);
}

int32_t QarcReader::OnArchiveError(int32_t code, void* data) {
    if (code == ARC_CANNOT_OPEN_VOLUME && data != nullptr) {
        missingVolume_ = NativeFormOf(*static_cast<const char**>(data));
    } else if (code == ARC_QUERY_RETRY_VOLUME && data != nullptr) {
        // The first volume is the archive the user named: asking for a disc makes no sense there.
        if (volumesOpened_ <= 1 || !console_.CanAsk() || InterruptRequested()) return 0;
        return AskForVolume(static_cast<const char**>(data));
    }
    return 0;
}

void QarcReader::OnArchiveStatus(int32_t kind, const char* name) {
    if (kind == NOTIFY_EXTRACTING || kind == NOTIFY_SKIPPING) skipping_ = kind == NOTIFY_SKIPPING;
    if (kind == NOTIFY_VOLUME_OPEN) {
        ++volumesOpened_;
        if (volumesOpened_ > 1) console_.Detail("volume " + Cp1252ToUtf8(name));
    }
}

int32_t QarcReader::OnArchiveProgress(int32_t done, int32_t) {
    if (InterruptRequested()) return 0;
    const size_t index = static_cast<size_t>(m_nextEntry);
    if (index < entries_.size() && progressTotal_ > 0) {
        console_.Progress((skipping_ ? "skipping " : progressVerb_ + " ") + Cp1252ToUtf8(entries_[index].name),
                          bytesBefore_[index] + static_cast<uint64_t>(done), progressTotal_);
    }
    return 1;
}

int32_t QarcReader::AskForVolume(const char** path) {
    const std::string expected = NativeFormOf(*path);
    const size_t slash = expected.rfind('/');
    const std::string fileName = slash == std::string::npos ? expected : expected.substr(slash + 1);
    for (;;) {
        console_.EndProgress();
        std::fprintf(stderr,
                     "qarc: %s: volume %d not found: %s\n"
                     "Insert the disc with %s and press Enter, type the path of that volume (or of its "
                     "directory), or q to give up: ",
                     Printable(archivePath_).c_str(), volumesOpened_, Printable(expected).c_str(),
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
        std::string refused;
        if (answer.empty()) {  // the disc is in: try the same path again, unless it would block
            struct stat st;
            if (stat(expected.c_str(), &st) == 0 && !IsReadableRegularFile(expected, &refused)) {
                std::fprintf(stderr, "qarc: %s: %s\n", Printable(expected).c_str(), refused.c_str());
                continue;
            }
            return 1;
        }
        struct stat st;
        if (stat(answer.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            answer += (answer.back() == '/' ? "" : "/") + fileName;
        if (!IsReadableRegularFile(answer, &refused)) {
            std::fprintf(stderr, "qarc: %s: %s\n", Printable(answer).c_str(), refused.c_str());
            continue;
        }
        const std::string windowsPath = WindowsFormOf(answer);
        if (windowsPath.size() >= sizeof answeredPath_) {
            std::fprintf(stderr, "qarc: path too long (%zu bytes at most)\n", sizeof answeredPath_ - 1);
            continue;
        }
        std::memcpy(answeredPath_, windowsPath.c_str(), windowsPath.size() + 1);
        *path = answeredPath_;
        return 1;
    }
}

}  // namespace qarc
