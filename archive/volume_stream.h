// volume_stream.h — the buffered input over an archive's volumes, with its sticky status.
// Joins the first volume and the numbered continuation volumes into one logical byte stream; one
// stream belongs to each reader context and feeds that context's bit register.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/status.h"
#include "format/volume_names.h"
#include "decoder/byte_source.h"
#include "decoder/decoder_context.h"

// Where a stream's volumes come from: files by path (PathVolumes), or whatever the caller supplies.
// One volume is open at a time.
class VolumeFiles {
public:
    virtual ~VolumeFiles() = default;
    // Opens volume number (1 = the first), which the stream names path; false when it cannot.
    virtual bool Open(const char* path, int32_t number) = 0;
    // Up to size bytes of the open volume: the count, 0 at its end, -1 on a failure.
    virtual int32_t Read(uint8_t* buffer, int32_t size) = 0;
    // Closes the open volume, if there is one.
    virtual void Close() = 0;
    // After a failed Open: whether a file is there that is no regular file (a directory, a FIFO).
    virtual bool RefusedKind() const { return false; }
    // After a failed Open: the system's code for why (0: none known) and its words.
    virtual uint32_t OpenError(std::string* text) const {
        text->clear();
        return 0;
    }

protected:
    VolumeFiles() = default;
};

// Volumes as files, through the platform's _lopen, _lread and _lclose.
class PathVolumes final : public VolumeFiles {
public:
    PathVolumes() = default;
    ~PathVolumes() override { Close(); }
    PathVolumes(const PathVolumes&) = delete;
    PathVolumes& operator=(const PathVolumes&) = delete;

    bool Open(const char* path, int32_t number) override;
    int32_t Read(uint8_t* buffer, int32_t size) override;
    void Close() override;

private:
    int32_t handle_ = -1;
};

class VolumeStream final : public ByteSource {
public:
    static constexpr int kMaxPathLength = 255;  // by default longer archive paths are refused (ARC_NO_MEMORY)
    static constexpr int kBufferSize = 16384;   // lowered in steps of 2048 when memory is short
    static constexpr int kBufferStep = 2048;

    // Reads through decoder's register and notifies through its hooks; both outlive the stream.
    explicit VolumeStream(DecoderContext& decoder) : decoder_(decoder) {}
    // Releases what an opening left, without notifications.
    ~VolumeStream() { Abandon(); }
    VolumeStream(const VolumeStream&) = delete;
    VolumeStream& operator=(const VolumeStream&) = delete;

    // Opens the first volume and primes the register with this stream as its source. The result is
    // in Status(). files (null: by path) must stay until the stream is closed or opened again. The
    // later volumes' names are made from path stepping by step's characters (the ANSI code page's
    // by default; NextByte for UTF-8 paths).
    void Open(const char* path, VolumeFiles* files = nullptr, quillon::CharStep step = nullptr);
    // Closes the current volume (announcing it) and frees the buffer. Status() is kept.
    void Close();
    ArchiveStatus Status() const override { return status_; }
    // Releases the buffer and the open volume without notifications (an opening never closed).
    void Abandon();

    // The longest path Open takes and an answer to the retry question may give; kMaxPathLength until
    // changed, for the compatibility layer's 255-byte buffers.
    void SetMaxPathLength(size_t length) { maxPathLength_ = length; }

    // Size of the buffer that Open obtained (for tests).
    int32_t BufferSize() const { return bufferSize_; }
    // Path of the current volume (for tests and tools). While the retry question 21 is asked, the owner
    // may point the text pointer it receives at another path (at most the longest path): the stream then
    // tries that path, and names the volumes after it from it.
    const char* CurrentPath() const { return path_.c_str(); }
    // Number of the volume being read (1 = the first), or 0 before an opening.
    int32_t CurrentVolumeNumber() const { return volumeNumber_; }
    // What the failure was when Status() is ARC_READ_ERROR or ARC_BAD_DATA: a continuation volume
    // too short to hold its number, or one that carries another number.
    bool FailedOnShortVolume() const { return shortVolume_; }
    // Bytes of the current volume the register has taken, its number included: after a failure,
    // about where in that volume the decoder stopped (the register holds a few bytes more).
    uint64_t VolumeOffset() const { return volumeBytesRead_ - uint64_t(available > 0 ? available : 0); }
    bool FailedOnWrongVolume() const { return wrongVolume_; }

    uint8_t Refill() override;

private:
    void Fail(ArchiveStatus code);
    void NotifyStatus(int32_t kind);
    void OpenVolume();
    void CloseVolume();
    void NextVolume();
    // The first bytes of a volume after the first, which must hold its two-byte number; false on a failure.
    bool ReadVolumeNumber(int32_t* count);
    void ReleaseLeftovers();

    DecoderContext& decoder_;
    PathVolumes pathVolumes_;
    VolumeFiles* files_ = &pathVolumes_;
    bool volumeOpen_ = false;
    int32_t volumeNumber_ = 0;
    std::string path_;
    size_t maxPathLength_ = kMaxPathLength;
    int32_t bufferSize_ = 0;
    uint8_t* buffer_ = nullptr;
    ArchiveStatus status_ = ARC_OK;
    quillon::CharStep step_ = nullptr;
    bool shortVolume_ = false;
    bool wrongVolume_ = false;
    uint64_t volumeBytesRead_ = 0;  // counted per buffer read, never per byte
};
