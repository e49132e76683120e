// volume_stream.cpp — joins an archive's volumes into one logical byte stream through one buffer.
// The status is sticky: after the first failure every fetch gives 0 and nothing more is read,
// opened or switched until the next Open.
#include "archive/volume_stream.h"

#include "archive/format.h"
#include "format/volume_names.h"
#include "platform/platform.h"

bool PathVolumes::Open(const char* path, int32_t) {
    Close();
    handle_ = platform::lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
    return handle_ != HFILE_ERROR;
}

int32_t PathVolumes::Read(uint8_t* buffer, int32_t size) {
    const auto count = static_cast<int32_t>(platform::lread(handle_, buffer, static_cast<UINT>(size)));
    return count == HFILE_ERROR ? -1 : count;
}

void PathVolumes::Close() {
    if (handle_ != HFILE_ERROR) {
        platform::lclose(handle_);
        handle_ = HFILE_ERROR;
    }
}

void VolumeStream::Fail(ArchiveStatus code) {
    status_ = code;
    decoder_.hooks.Error(code, nullptr);
}

void VolumeStream::NotifyStatus(int32_t kind) {
    decoder_.hooks.Status(kind, quillon::FileNamePartOf(path_, quillon::Separators::StoredName, step_));
}

void VolumeStream::OpenVolume() {
    if (status_ != ARC_OK) return;
    NotifyStatus(NOTIFY_VOLUME_OPEN);
    for (;;) {
        volumeOpen_ = files_->Open(path_, volumeNumber_);
        if (volumeOpen_) return;
        char* volumePath = path_;
        int32_t retry = decoder_.hooks.Error(ARC_QUERY_RETRY_VOLUME, &volumePath);
        if (retry == 0) {
            status_ = ARC_CANNOT_OPEN_VOLUME;
            decoder_.hooks.Error(ARC_CANNOT_OPEN_VOLUME, &volumePath);
            return;
        }
        // The owner may answer with the volume's new place by pointing at another path.
        if (volumePath != path_ && volumePath != nullptr && lstrlenA(volumePath) <= kMaxPathLength)
            lstrcpyA(path_, volumePath);
    }
}

void VolumeStream::CloseVolume() {
    NotifyStatus(NOTIFY_VOLUME_CLOSE);
    if (volumeOpen_) {
        files_->Close();
        volumeOpen_ = false;
    }
}

void VolumeStream::NextVolume() {
    CloseVolume();
    ++volumeNumber_;
    quillon::RenameToVolume(path_, volumeNumber_, step_);
    OpenVolume();
    if (status_ != ARC_OK) return;
    const int32_t count = files_->Read(buffer_, bufferSize_);
    if (count < 2) {  // a failure counts as fewer
        shortVolume_ = count >= 0;
        Fail(ARC_READ_ERROR);
        return;
    }
    if ((buffer_[0] | (buffer_[1] << 8)) != volumeNumber_) {
        wrongVolume_ = true;
        Fail(ARC_BAD_DATA);
        return;
    }
    next = buffer_ + 2;
    available = count - 2;
}

// What an earlier opening left when its owner never closed it is released without a word.
void VolumeStream::ReleaseLeftovers() {
    if (volumeOpen_) {
        files_->Close();
        volumeOpen_ = false;
    }
    if (buffer_ != nullptr) {
        LocalFree(buffer_);
        buffer_ = nullptr;
    }
}

void VolumeStream::Open(const char* archivePath, VolumeFiles* files, quillon::CharStep step) {
    ReleaseLeftovers();
    files_ = files != nullptr ? files : &pathVolumes_;
    step_ = step != nullptr ? step : AnsiCharStep;
    shortVolume_ = wrongVolume_ = false;
    available = 0;
    if (lstrlenA(archivePath) > kMaxPathLength) {
        Fail(ARC_NO_MEMORY);
        return;
    }
    for (int32_t size = kBufferSize; size > 0; size -= kBufferStep) {
        buffer_ = static_cast<uint8_t*>(platform::LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(size)));
        if (buffer_ != nullptr) {
            bufferSize_ = size;
            break;
        }
    }
    if (buffer_ == nullptr) {
        Fail(ARC_NO_MEMORY);
        return;
    }
    lstrcpyA(path_, archivePath);
    status_ = ARC_OK;
    volumeNumber_ = 1;
    OpenVolume();
    if (status_ != ARC_OK) return;
    decoder_.bits.Prime(*this);
}

void VolumeStream::Close() {
    CloseVolume();
    if (buffer_ != nullptr) {
        LocalFree(buffer_);
        buffer_ = nullptr;
    }
    available = 0;
}

void VolumeStream::Abandon() {
    ReleaseLeftovers();
    available = 0;
}

uint8_t VolumeStream::Refill() {
    for (;;) {
        if (status_ != ARC_OK) return 0;
        if (available > 0) {
            --available;
            return *next++;
        }
        NotifyStatus(NOTIFY_VOLUME_READ);
        const int32_t count = files_->Read(buffer_, bufferSize_);
        if (count < 0) {
            Fail(ARC_READ_ERROR);
            return 0;
        }
        if (count > 0) {
            next = buffer_;
            available = count;
            continue;
        }
        // A volume that holds its number and nothing else is passed over: the loop reads it (empty)
        // and moves on to the volume after it.
        NextVolume();
    }
}
