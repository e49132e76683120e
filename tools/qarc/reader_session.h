// reader_session.h — the library's reader as qarc drives it: the volume question becomes a look in
// another case and then a prompt on a terminal, progress becomes the bar, and failures become one
// line each, with a verdict a person can act on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillon/reader.h"
#include "tools/qarc/console.h"

namespace qarc {

// "1,457,664": a byte count as the failure lines write it.
std::string GroupedCount(uint64_t count);

struct EntryInfo {
    std::string name;  // as stored, code page 1252
    std::string extra;
    uint32_t size = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
};

class QarcReader {
public:
    // archivePath: the first volume, as the user gave it (UTF-8). volumeDirs: where later volumes
    // are looked for, in order, when they are not beside the one before.
    QarcReader(const std::string& archivePath, Console& console,
               const std::vector<std::string>& volumeDirs = std::vector<std::string>());
    QarcReader(const QarcReader&) = delete;
    QarcReader& operator=(const QarcReader&) = delete;
    ~QarcReader();

    // Opens the archive; prints the failure and returns an exit code. copyDirectory: entries() is
    // filled too, for a caller that keeps the directory once the reader is gone.
    int OpenAndRead(bool copyDirectory = true);
    const std::vector<EntryInfo>& entries() const { return entries_; }
    // The open archive's directory, as the library holds it.
    int32_t EntryCount() const { return reader_.EntryCount(); }
    quillon_entry_info Entry(int32_t index) const;
    std::string StoredName(int32_t index) const { return Entry(index).stored_name; }
    const std::string& archivePath() const { return archivePath_; }
    quillon::Reader& reader() { return reader_; }
    Console& console() { return console_; }

    // The open archive's header, directory size and how far the stream is.
    quillon_archive_info Information() const;
    int32_t NextEntry() const { return Information().next_entry; }
    int32_t CurrentVolume() const { return Information().current_volume; }

    // Decodes entry index into sink (the ones before it passed over); a status of quillon.h.
    int ReadEntry(int32_t index, quillon::EntrySink& sink);
    // Writes entry index (-1: every entry not yet passed) below destination through the library's
    // extraction, with the hooks set on reader(); a status of quillon.h.
    int Extract(int32_t index, const std::string& destination, unsigned flags);
    // The progress bar runs up to the end of entry lastIndex, labelled with verb and the entry.
    void SetProgressSpan(int32_t lastIndex);
    void SetProgressLabel(const std::string& verb) { progressVerb_ = verb; }
    // The failure line (without the archive's name) for status, the last call's failure.
    std::string FailureText(int status) const;

private:
    static int OnVolume(void* context, int32_t number, const char* pathTried, quillon_volume_answer* answer);
    static int OnProgress(void* context, uint64_t done, uint64_t total, int32_t entry);
    int AnswerVolume(int32_t number, const std::string& pathTried, quillon_volume_answer* answer);
    int AskForVolume(quillon_volume_answer* answer);
    std::string OpenFailureText(int status) const;
    std::string EndsEarlyText() const;
    std::string FailureTextAlone(int status) const;
    // For damage found within the first 64 KiB of a later volume: " (N bytes into volume X, which
    // may belong to another set)", else "".
    std::string NewVolumeText(int status) const;

    std::string archivePath_;
    Console& console_;
    quillon::Reader reader_;
    std::vector<EntryInfo> entries_;
    std::vector<uint64_t> bytesBefore_;  // bytesBefore_[i]: sizes of entries 0..i-1, for the progress bar
    uint64_t progressTotal_ = 0;
    std::string progressVerb_ = "reading";
    int32_t reading_ = 0;    // the first entry asked for: those before it are only passed over
    bool opening_ = false;   // inside the opening: the header and directory are read
    // The volume asked for: its number and where it belongs, kept while answers are tried.
    int32_t askedVolume_ = 0;
    std::string expectedPath_;
    bool triedOtherCase_ = false;  // the expected name in another case was looked for
    std::string answeredPath_;     // the path answered, until the library has copied it
    mutable bool sharingLooked_ = false;  // the archives named like this one were looked for
    mutable std::vector<std::string> sharing_;
};

}  // namespace qarc
