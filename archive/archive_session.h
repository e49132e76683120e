// archive_session.h — one opening of an archive on a reader context of its own: the header, the
// directory, and the entries decoded in directory order into the caller's sinks. Any number of
// sessions may be open at once, each used by one thread at a time. Nothing here prints, shows or
// creates a file.
#pragma once

#include <cstdint>
#include <functional>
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
    uint32_t systemError = 0;  // for a volume that did not open: the system's code and words
    std::string systemReason;
};

// The answer to a volume after the first that is not where the naming rule put it.
struct VolumeAnswer {
    enum class Kind { GiveUp, TryAgain, OtherPath, OwnVolume };
    Kind kind = Kind::GiveUp;
    std::string path;                  // OtherPath: tried instead, and the later volumes named from it
    std::unique_ptr<VolumeFiles> own;  // OwnVolume: its Open is called for the volume, then its reads
};
// Asked with the volume's number and the path tried last; asked again while the answers fail.
using VolumeQuestion = std::function<VolumeAnswer(int32_t number, const std::string& tried)>;
// Told the archive's bytes decoded so far (passed over included) of all the entries' bytes, and the
// entry being decoded; false cancels it (ARC_CANCELLED, the stream then out of step).
using ProgressReport = std::function<bool(uint64_t done, uint64_t total, int32_t entry)>;

// Where the rules of the compatibility reader differ from the library's: settings of the one core.
struct SessionRules {
    // A failure that leaves the stream inside an entry is given again by every later call; off, the
    // next call decodes on from where the stream is.
    bool stickyFailures = true;
    // An entry passed over whose checksum fails ends the call; on, the walk goes on past it.
    bool passOverStopsAtChecksum = false;
    // The header's magic and version decide, and a stream that fails inside the directory or a window
    // that cannot be made leaves the archive open (WindowStatus() keeps the window's failure).
    bool openOnWhatTheHeaderSays = false;
    // A later volume missing where the one before it was found is looked for beside the first volume
    // too (after the folders); off, only the folders and the owner's answers are tried.
    bool lookBesideFirstVolume = true;
    // The longest path of a volume taken (SIZE_MAX: any).
    size_t maxPathLength = SIZE_MAX;
};

// How far an opening got: where it stopped when it failed.
enum class OpenStage { Stream, Header, Version, Directory, Window, Done };

// What a walk over entries asks of its caller for each entry (ArchiveSession::Walk).
class EntryTarget {
public:
    virtual ~EntryTarget() = default;
    // Where entry index's bytes go once the entries before it are passed; null: decoded and checked only.
    virtual EntrySink* Begin(int32_t index) = 0;
    // Its decoding ended with status; returns the entry's outcome (status, or a failure of the target's).
    virtual ArchiveStatus End(int32_t index, ArchiveStatus status) = 0;
    // Whether the walk goes on past an entry that failed with outcome while the stream is in step.
    virtual bool GoesOnPast(int32_t, ArchiveStatus) { return false; }
    // Whether an entry's SHA-256 in its extra string is checked (QUILLON_DIGEST_MISMATCH); off for a
    // caller that checks it on its own.
    virtual bool ChecksDigest() const { return true; }
};

class ArchiveSession {
public:
    ArchiveSession();
    // A session on another engine (the compatibility layer's process-wide one) whose notifications
    // also go to forward, which answers the retry question; context and forward outlive the session.
    ArchiveSession(ReaderContext& context, const DecoderHooks& forward);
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

    // Settings kept across openings. Later volumes missing where the naming rule puts them are looked
    // for in folders, in order, and then in the first volume's folder, before question is asked;
    // without a question such a volume is missing. Paths of any length are taken.
    void SetVolumeFolders(std::vector<std::string> folders) { folders_ = std::move(folders); }
    void SetVolumeQuestion(VolumeQuestion question) { question_ = std::move(question); }
    // Called at most every few thousand symbols decoded, and at each entry's start and end.
    void SetProgress(ProgressReport progress) { progress_ = std::move(progress); }
    void SetRules(const SessionRules& rules) { rules_ = rules; }
    // Releases an opening without notifications (its owner is going).
    void Abandon();
    // Where the last Open stopped, and the window's failure an opening under openOnWhatTheHeaderSays kept.
    OpenStage Stage() const { return stage_; }
    ArchiveStatus WindowStatus() const { return windowStatus_; }
    // Salvage: a failing entry's sink gets every byte decoded from real input but the last 16 KiB
    // (the decoder's salvage setting); kept across openings.
    void SetSalvage(bool salvage) { context_->decoder.salvage = salvage; }
    bool Salvaging() const { return context_->decoder.salvage; }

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
    // Decodes entries first to last in order (the ones before first passed over), each into the sink
    // target gives it, and stops at the first entry whose outcome is a failure unless target goes on
    // past it with the stream in step. Returns the outcome it stopped at (ARC_OK: all done).
    ArchiveStatus Walk(int32_t first, int32_t last, EntryTarget& target);
    // The entry being decoded (passed over included), or -1.
    int32_t DecodingEntry() const { return decoding_; }

    // The status of quillon_status.h that says what a failed call met (verdicts.h): returned is what
    // the call returned.
    int VerdictOf(ArchiveStatus returned) const;

    // The first failure since the last Open or Decode began.
    const SessionFailure& LastFailure() const { return failure_; }
    // Volumes opened so far in this opening, the first included.
    int32_t VolumesOpened() const { return volumesOpened_; }
    // The path of each volume that opened, in order ("" for a volume of the caller's).
    const std::vector<std::string>& VolumePaths() const { return volumePaths_; }
    // Bytes of the directory after the header, and of every entry decoded.
    uint64_t DirectoryBytes() const { return directoryBytes_; }
    uint64_t TotalBytes() const { return totalBytes_; }
    // The stream's current volume number (0 before an opening).
    int32_t CurrentVolume() const { return context_->stream.CurrentVolumeNumber(); }
    uint64_t VolumeOffset() const { return context_->stream.VolumeOffset(); }

private:
    static int32_t OnError(void* owner, int32_t code, void* data);
    static void OnStatus(void* owner, int32_t kind, const char* name);
    static int32_t OnProgress(void* owner, int32_t done, int32_t total);
    void Record(ArchiveStatus code, const char* volumePath);
    ArchiveStatus Fail(ArchiveStatus code);
    ArchiveStatus ReadDirectory();
    int32_t AnswerVolumeQuestion(const char** path);
    void InstallHooks();
    // The start of a call that decodes: its failure record cleared; the sticky failure, if any.
    ArchiveStatus BeginDecoding();
    // Entries from next_ up to index (not included) decoded without output.
    ArchiveStatus PassOverTo(int32_t index);
    // Entry next_ into sink, checked by checksum and (with checkDigest) digest.
    ArchiveStatus DecodeNext(EntrySink* sink, bool checkDigest = true);
    // A failure of the decoding call: recorded, and kept when the stream is out of step.
    void EndDecoding(ArchiveStatus status);
    bool InStep() const;

    std::unique_ptr<ReaderContext> ownContext_;
    ReaderContext* context_;
    DecoderHooks forward_{};
    bool forwarding_ = false;
    SessionRules rules_;
    OpenStage stage_ = OpenStage::Stream;
    ArchiveStatus windowStatus_ = ARC_OK;
    ArchiveHeader header_{};
    std::vector<DirectoryRecord> directory_;
    SessionFailure failure_;
    int32_t next_ = 0;
    int32_t decoding_ = -1;
    int32_t volumesOpened_ = 0;
    std::vector<std::string> volumePaths_;
    uint64_t directoryBytes_ = 0;
    uint64_t totalBytes_ = 0;
    std::vector<uint64_t> bytesBefore_;  // bytesBefore_[i]: sizes of the entries before entry i
    bool open_ = false;
    ArchiveStatus sticky_ = ARC_OK;
    bool callerVolumes_ = false;
    bool failedOpening_ = false;  // the last call was an Open that failed
    std::string firstPath_;
    std::vector<std::string> folders_;
    VolumeQuestion question_;
    ProgressReport progress_;
    // The volume being asked for and how far the folders were tried for it.
    int32_t askedVolume_ = 0;
    size_t foldersTried_ = 0;
    std::string answeredPath_;
    // Sees the first volume's first bytes on their way to the stream, for the verdicts, records each
    // volume that opened, and reads an answer's own volume.
    class FirstBytes;
    std::unique_ptr<FirstBytes> firstBytes_;
    std::unique_ptr<VolumeFiles> ownVolumes_;
    PathVolumes pathVolumes_;
};

}  // namespace quillon
