// quillon_reader_state.h — what a quillon_reader of the C interface holds, shared by the files that
// implement its calls.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_session.h"
#include "quillon.h"
#include "quillon/names.h"

namespace quillon {
class OutputTree;
}

// The caller's volume source as the stream's volume files.
class CallerVolumes final : public VolumeFiles {
public:
    explicit CallerVolumes(const quillon_volume_source& source) : source_(source) {}
    ~CallerVolumes() override { Close(); }
    bool Open(const char*, int32_t number) override {
        Close();
        volume_ = source_.open != nullptr ? source_.open(source_.context, number) : nullptr;
        return volume_ != nullptr;
    }
    int32_t Read(uint8_t* buffer, int32_t size) override {
        if (volume_ == nullptr || source_.read == nullptr) return -1;
        const ptrdiff_t got = source_.read(source_.context, volume_, buffer, size_t(size));
        // A count the buffer cannot have taken is an error of the source, not bytes to believe.
        return got < 0 || got > size ? -1 : int32_t(got);
    }
    void Close() override {
        if (volume_ != nullptr && source_.close != nullptr) source_.close(source_.context, volume_);
        volume_ = nullptr;
    }

private:
    quillon_volume_source source_;
    void* volume_ = nullptr;
};

struct quillon_reader {
    // Before the session, which reads from them until it is closed.
    std::unique_ptr<CallerVolumes> callerVolumes;
    quillon::ArchiveSession session;
    std::vector<std::string> names;  // UTF-8, "/" between directories
    int lastStatus = QUILLON_OK;
    std::string lastVolumePath;
    std::string openedPath;  // the first volume's path as given, "" for the caller's volumes

    // Who failed last: the session (its failure record says where), or this layer (ownEntry).
    bool ownFailure = false;
    int32_t ownEntry = -1;
    // The file a failure of this layer is about and the system's reason.
    std::string ownFile;
    std::string ownReason;
    uint32_t ownSystemError = 0;
    mutable std::string detailFile;

    // Set while a call of this reader runs: a callback's call on it is refused.
    bool busy = false;
    quillon_extract_hooks extractHooks{};

    // A failure record taken to be given again after later work (extraction going on past it).
    struct FailureRecord {
        int status = QUILLON_OK;
        bool own = false;
        int32_t entry = -1;
        std::string file, reason;
        uint32_t systemError = 0;
        quillon::SessionFailure session;
    };
    bool restored = false;  // the session's part of the record is restoredSession
    quillon::SessionFailure restoredSession;
    FailureRecord Kept() const {
        FailureRecord kept;
        kept.status = lastStatus;
        kept.own = ownFailure;
        kept.entry = ownEntry;
        kept.file = ownFile;
        kept.reason = ownReason;
        kept.systemError = ownSystemError;
        kept.session = restored ? restoredSession : session.LastFailure();
        return kept;
    }
    int Restore(const FailureRecord& kept) {
        lastStatus = kept.status;
        ownFailure = kept.own;
        ownEntry = kept.entry;
        ownFile = kept.file;
        ownReason = kept.reason;
        ownSystemError = kept.systemError;
        restoredSession = kept.session;
        restored = true;
        return lastStatus;
    }
    const quillon::SessionFailure& SessionFailureSeen() const { return restored ? restoredSession : session.LastFailure(); }

    // The status of a call that ended with the session's returned status.
    int Finish(ArchiveStatus returned) {
        restored = false;
        ownFailure = false;
        lastStatus = session.VerdictOf(returned);
        return lastStatus;
    }
    // A failure found by this layer, at entry (or -1), about file for reason.
    int Own(int status, int32_t entry, const std::string& file = std::string(), const std::string& reason = std::string(),
            uint32_t systemError = 0) {
        restored = false;
        ownFailure = true;
        ownEntry = entry;
        ownFile = file;
        ownReason = reason;
        ownSystemError = systemError;
        return lastStatus = status;
    }
    // quillon_extract's part of the core's walk over entries.
    class ExtractTarget;
    // With QUILLON_SALVAGE, the temporary for NAME.damaged in the tree salvage.
    bool BeginSalvage(quillon::OutputTree& salvage, int32_t index, const std::string& relative, unsigned flags,
                      bool* replace);
    // Set when an entry's failure showed that the destination takes no more files (a full disk, a
    // file system that cannot be written): QUILLON_GO_ON stops there.
    bool destinationFull = false;

    int Opened(ArchiveStatus returned) {
        names.clear();
        if (returned == ARC_OK) {
            names.reserve(size_t(session.EntryCount()));
            for (int32_t i = 0; i < session.EntryCount(); ++i) {
                std::string name = quillon::Cp1252ToUtf8(session.Entry(i).name);
                for (char& c : name)
                    if (c == '\\') c = '/';
                names.push_back(name);
            }
        }
        return Finish(returned);
    }
};

// Marks a reader busy for the length of a call; a call made while it is busy is refused.
class BusyReader {
public:
    explicit BusyReader(quillon_reader* reader) : reader_(reader), entered_(reader != nullptr && !reader->busy) {
        if (entered_) reader_->busy = true;
    }
    ~BusyReader() {
        if (entered_) reader_->busy = false;
    }
    BusyReader(const BusyReader&) = delete;
    BusyReader& operator=(const BusyReader&) = delete;
    // False for a null reader or one inside a call already.
    bool Entered() const { return entered_; }

private:
    quillon_reader* reader_;
    bool entered_;
};

