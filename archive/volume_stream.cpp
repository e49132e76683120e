// volume_stream.cpp — joins an archive's volumes into one logical byte stream through one buffer.
// The status is sticky: after the first failure every fetch gives 0 and nothing more is read,
// opened or switched until the next Open.
#include "archive/volume_stream.h"

#include "archive/format.h"
#include "archive/volume_names.h"
#include "decoder/bit_register.h"
#include "decoder/hooks.h"
#include "platform/platform.h"

namespace VolumeStream {

namespace {

// The buffered bytes are the source's own next and available; a refill reads the next block.
class VolumeSource final : public ByteSource {
public:
    uint8_t Refill() override;
    ArchiveStatus Status() const override;
};

VolumeSource source;

HFILE volumeHandle = HFILE_ERROR;
int32_t volumeNumber = 0;
// The archive path plus room for the longest volume suffix: a dot and the digits of any int.
char path[kMaxPathLength + 1 + 16];
int32_t bufferSize = 0;
uint8_t* buffer = nullptr;
ArchiveStatus status = ARC_OK;

void Fail(ArchiveStatus code) {
    status = code;
    pfnArchiveError(code, nullptr);
}

void NotifyStatus(int32_t kind) {
    pfnArchiveStatus(kind, quillon::FileNamePartOf(path, quillon::Separators::StoredName, AnsiCharStep));
}

void OpenVolume() {
    if (status != ARC_OK) return;
    NotifyStatus(NOTIFY_VOLUME_OPEN);
    for (;;) {
        volumeHandle = platform::lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
        if (volumeHandle != HFILE_ERROR) return;
        char* volumePath = path;
        int32_t retry = pfnArchiveError(ARC_QUERY_RETRY_VOLUME, &volumePath);
        if (retry == 0) {
            status = ARC_CANNOT_OPEN_VOLUME;
            pfnArchiveError(ARC_CANNOT_OPEN_VOLUME, &volumePath);
            return;
        }
        // The owner may answer with the volume's new place by pointing at another path.
        if (volumePath != path && volumePath != nullptr && lstrlenA(volumePath) <= kMaxPathLength)
            lstrcpyA(path, volumePath);
    }
}

void CloseVolume() {
    NotifyStatus(NOTIFY_VOLUME_CLOSE);
    if (volumeHandle != HFILE_ERROR) {
        platform::lclose(volumeHandle);
        volumeHandle = HFILE_ERROR;
    }
}

void NextVolume() {
    CloseVolume();
    ++volumeNumber;
    RenameToVolume(path, volumeNumber);
    OpenVolume();
    if (status != ARC_OK) return;
    auto count = static_cast<int32_t>(platform::lread(volumeHandle, buffer, static_cast<UINT>(bufferSize)));
    if (count < 2) {  // HFILE_ERROR counts as fewer
        Fail(ARC_READ_ERROR);
        return;
    }
    if ((buffer[0] | (buffer[1] << 8)) != volumeNumber) {
        Fail(ARC_BAD_DATA);
        return;
    }
    source.next = buffer + 2;
    source.available = count - 2;
}

// What an earlier opening left when its owner never closed it is released without a word: the
// stream is a single instance and would otherwise lose the buffer and the open volume.
void ReleaseLeftovers() {
    if (volumeHandle != HFILE_ERROR) {
        platform::lclose(volumeHandle);
        volumeHandle = HFILE_ERROR;
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
        buffer = nullptr;
    }
}

}  // namespace

void Open(const char* archivePath) {
    ReleaseLeftovers();
    source.available = 0;
    if (lstrlenA(archivePath) > kMaxPathLength) {
        Fail(ARC_NO_MEMORY);
        return;
    }
    for (int32_t size = kBufferSize; size > 0; size -= kBufferStep) {
        buffer = static_cast<uint8_t*>(platform::LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(size)));
        if (buffer != nullptr) {
            bufferSize = size;
            break;
        }
    }
    if (buffer == nullptr) {
        Fail(ARC_NO_MEMORY);
        return;
    }
    lstrcpyA(path, archivePath);
    status = ARC_OK;
    volumeNumber = 1;
    OpenVolume();
    if (status != ARC_OK) return;
    BitRegister::Prime(source);
}

void Close() {
    CloseVolume();
    if (buffer != nullptr) {
        LocalFree(buffer);
        buffer = nullptr;
    }
    source.available = 0;
}

ArchiveStatus Status() { return status; }

ByteSource& Source() { return source; }

void Abandon() {
    ReleaseLeftovers();
    source.available = 0;
}

int32_t BufferSize() { return bufferSize; }

const char* CurrentPath() { return path; }

int32_t CurrentVolumeNumber() { return volumeNumber; }

namespace {

ArchiveStatus VolumeSource::Status() const { return status; }

uint8_t VolumeSource::Refill() {
    for (;;) {
        if (status != ARC_OK) return 0;
        if (available > 0) {
            --available;
            return *next++;
        }
        NotifyStatus(NOTIFY_VOLUME_READ);
        auto count = static_cast<int32_t>(platform::lread(volumeHandle, buffer, static_cast<UINT>(bufferSize)));
        if (count == HFILE_ERROR) {
            Fail(ARC_READ_ERROR);
            return 0;
        }
        if (count > 0) {
            next = buffer;
            available = count;
            continue;
        }
        // A volume that holds its number and nothing else is passed over: the loop reads it (empty)
        // and moves on to the volume after it.
        NextVolume();
    }
}

}  // namespace

}  // namespace VolumeStream
