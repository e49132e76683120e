// archive_session.h — one opening of an archive on a reader context of its own: the header, the
// directory, and the entries decoded in directory order into the caller's sinks. Any number of
// sessions may be open at once, each used by one thread at a time. Nothing here prints, shows or
// creates a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/reader_context.h"
#include "format/volume_names.h"
#include "quillon/entry_sink.h"
#include "quillon/status.h"

namespace quillon {

// A directory record with its texts owned.
struct DirectoryRecord {
    std::string name;   // code page 1252, "\" between directories, as stored
    std::string extra;  // the second string, as stored
    int32_t size = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
};

// The first failure a call met: where it was found.
struct SessionFailure {
    ArchiveStatus status = ARC_OK;
    int32_t entry = -1;      // the entry being decoded, or -1
    int32_t volume = 0;      // the volume being read (1 = the first), 0 before any
    std::string volumePath;  // its path as the stream names it; "" for volumes of the caller's
};

class ArchiveSession {
public:
    ArchiveSession();
    ~ArchiveSession();
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;

    // Opens the archive whose first volume is path (the platform's Windows form), or, with files,
    // whose volumes files supplies (it must stay until Close; path then names the volumes, made from
    // it by step's characters: the ANSI code page's by default). Reads the header and the directory
    // and sets up the window. Every failure is returned, the window's too. An open session is
    // closed first.
    ArchiveStatus Open(const char* path, VolumeFiles* files = nullptr, CharStep step = nullptr);
    // The archive whose first volume is path in UTF-8, on POSIX as the file system spells it, on
    // Windows through the wide calls: the C interface's quillon_open.
    ArchiveStatus OpenUtf8(const char* path);
    void Close();
    bool IsOpen() const { return open_; }

    // What the header says (valid once the header was read).
    const ArchiveHeader& Header() const { return header_; }
    int32_t EntryCount() const { return int32_t(directory_.size()); }
    // index in 0..EntryCount()-1.
    const DirectoryRecord& Entry(int32_t index) const { return directory_[size_t(index)]; }
    // The entry the stream is at: those before it can no longer be decoded.
    int32_t NextEntry() const { return next_; }

    // Decodes the entries before index without output, then entry index into sink (null: decoded and
    // checked only). The bytes are verified by the entry's checksum, and by its SHA-256 where the
    // extra string carries one (QUILLON_DIGEST_MISMATCH), only when this returns ARC_OK. ARC_BAD_INDEX
    // for an entry passed already or out of range; a failure that leaves the stream out of step is
    // sticky.
    ArchiveStatus Decode(int32_t index, EntrySink* sink);

    // The status of quillon_status.h that says what a failed call met (verdicts.h): returned is what
    // the call returned.
    int VerdictOf(ArchiveStatus returned) const;

    // The first failure since the last Open or Decode began.
    const SessionFailure& LastFailure() const { return failure_; }
    // Volumes opened so far in this opening, the first included.
    int32_t VolumesOpened() const { return volumesOpened_; }
    // The stream's current volume number (0 before an opening).
    int32_t CurrentVolume() const { return context_.stream.CurrentVolumeNumber(); }

private:
    static int32_t OnError(void* owner, int32_t code, void* data);
    static void OnStatus(void* owner, int32_t kind, const char* name);
    static int32_t OnProgress(void* owner, int32_t done, int32_t total);
    void Record(ArchiveStatus code, const char* volumePath);
    ArchiveStatus Fail(ArchiveStatus code);
    ArchiveStatus ReadDirectory();

    ReaderContext context_;
    ArchiveHeader header_{};
    std::vector<DirectoryRecord> directory_;
    SessionFailure failure_;
    int32_t next_ = 0;
    int32_t decoding_ = -1;
    int32_t volumesOpened_ = 0;
    bool open_ = false;
    ArchiveStatus sticky_ = ARC_OK;
    bool callerVolumes_ = false;
    bool failedOpening_ = false;  // the last call was an Open that failed
    std::string firstPath_;
    // Sees the first volume's first bytes on their way to the stream, for the verdicts.
    class FirstBytes;
    std::unique_ptr<FirstBytes> firstBytes_;
    std::unique_ptr<VolumeFiles> ownVolumes_;
    PathVolumes pathVolumes_;
};

}  // namespace quillon
