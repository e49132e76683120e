// reader_session.h — the reader as qarc drives it: notifications become the progress bar, the
// missing-volume question becomes a look in --volume-dir and then a prompt on a terminal, and
// failures become one line each, with a verdict a person can act on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillon/quillon.h"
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
    // archivePath: the first volume, as the user gave it (UTF-8). volumeDirs: where later volumes
    // are looked for, in order, when they are not beside the one before.
    QarcReader(const std::string& archivePath, Console& console,
               const std::vector<std::string>& volumeDirs = std::vector<std::string>());
    // Closes the opening, if there was one.
    ~QarcReader();

    int32_t OnArchiveError(int32_t code, void* data) override;
    void OnArchiveStatus(int32_t kind, const char* name) override;
    int32_t OnArchiveProgress(int32_t done, int32_t total) override;

    // Opens the archive and copies its directory (unless told not to: list reads it entry by entry);
    // prints the failure and returns an exit code.
    int OpenAndRead(bool copyDirectory = true);
    const std::vector<EntryInfo>& entries() const { return entries_; }
    const std::string& archivePath() const { return archivePath_; }
    // Bytes of the stream that come before entry index, for the overall progress.
    void SetProgressSpan(int32_t lastIndex);
    void SetProgressLabel(const std::string& verb) { progressVerb_ = verb; }
    // The failure line for the last call's first failure (LastFailure()), or for status when the
    // call recorded none.
    std::string FailureText(ArchiveStatus status) const;
    // The cause of a failed call: a missing or unreadable volume outranks the decoder's complaint
    // about the zeros it was given after it.
    ArchiveStatus CauseOf(ArchiveStatus returned) const;
    // The volume the stream is in, kept as volumes open: Layout() walks the whole directory.
    int32_t CurrentVolume() const { return currentVolume_; }

private:
    int32_t AskForVolume(const char** path);
    std::string OpenFailureText(ArchiveStatus status) const;
    // What Open kept in m_status: a window the decoder cannot make.
    std::string WindowFailureText(ArchiveStatus status) const;
    std::string EndsEarlyText() const;
    std::string FailureTextAlone(ArchiveStatus status) const;

    std::string archivePath_;
    std::vector<std::string> volumeDirs_;
    int32_t currentVolume_ = 0;
    Console& console_;
    std::vector<EntryInfo> entries_;
    std::vector<uint64_t> bytesBefore_;  // bytesBefore_[i]: sizes of entries 0..i-1
    uint64_t progressTotal_ = 0;
    std::string progressVerb_ = "reading";
    bool openCalled_ = false;
    bool opening_ = false;   // inside Open: the header and directory are read
    bool skipping_ = false;  // the entry being decoded is only passed over
    // The volume asked for: its number and where it belongs, kept while answers are tried.
    int32_t askedVolume_ = 0;
    std::string expectedPath_;
    bool triedVolumeDir_ = false;
    bool triedOtherCase_ = false;  // the expected name in another case was looked for
    std::string missingVolume_;  // the volume that could not be opened, as expected
    char answeredPath_[256] = {};  // a path tried instead, kept alive for the stream
    mutable bool sharingLooked_ = false;  // the archives named like this one were looked for
    mutable std::vector<std::string> sharing_;
};

}  // namespace qarc
