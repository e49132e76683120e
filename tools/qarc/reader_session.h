// reader_session.h — the reader as qarc drives it: notifications become the progress bar, the
// missing-volume question becomes a prompt on a terminal, and failures become one line each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "tools/qarc/console.h"

namespace qarc {

struct EntryInfo {
    std::string name;  // as stored, code page 1252
    std::string extra;
    uint32_t size = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
};

class QarcReader : public CArchiveReader {
public:
    // archivePath: the native path of the first volume, as the user gave it.
    QarcReader(const std::string& archivePath, Console& console);
    // Closes the opening, if there was one.
    ~QarcReader();

    int32_t OnArchiveError(int32_t code, void* data) override;
    void OnArchiveStatus(int32_t kind, const char* name) override;
    int32_t OnArchiveProgress(int32_t done, int32_t total) override;

    // Opens the archive and copies its directory; prints the failure and returns an exit code.
    int OpenAndRead();
    const std::vector<EntryInfo>& entries() const { return entries_; }
    const std::string& archivePath() const { return archivePath_; }
    // Bytes of the stream that come before entry index, for the overall progress.
    void SetProgressSpan(int32_t lastIndex);
    void SetProgressLabel(const std::string& verb) { progressVerb_ = verb; }
    // The failure line for a status returned while entry `failedIndex` was decoded.
    std::string FailureText(ArchiveStatus status, int32_t failedIndex) const;
    // Volumes the stream has opened so far, the first one included.
    int volumesOpened() const { return volumesOpened_; }

private:
    int32_t AskForVolume(const char** path);

    std::string archivePath_;
    Console& console_;
    std::vector<EntryInfo> entries_;
    std::vector<uint64_t> bytesBefore_;  // bytesBefore_[i]: sizes of entries 0..i-1
    uint64_t progressTotal_ = 0;
    std::string progressVerb_ = "reading";
    int volumesOpened_ = 0;
    bool openCalled_ = false;
    bool skipping_ = false;  // the entry being decoded is only passed over
    std::string missingVolume_;     // native path of the last volume that could not be opened
    char answeredPath_[256] = {};   // a path the user typed, kept alive for the stream
};

// Native and Windows forms of a path, for the reader and for messages.
std::string WindowsFormOf(const std::string& nativePath);
std::string NativeFormOf(const char* windowsPath);

}  // namespace qarc
