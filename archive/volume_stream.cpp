// volume_stream.cpp — joins an archive's volumes into one logical byte stream through one buffer.
// The status is sticky: after the first failure every fetch gives 0 and nothing more is read,
// opened or switched until the next Open.
#include "archive/volume_stream.h"

#include <cstring>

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
    decoder_.hooks.Status(kind, quillon::FileNamePartOf(path_.c_str(), quillon::Separators::StoredName, step_));
}

void VolumeStream::OpenVolume() {
    if (status_ != ARC_OK) return;
    NotifyStatus(NOTIFY_VOLUME_OPEN);
    for (;;) {
        volumeOpen_ = files_->Open(path_.c_str(), volumeNumber_);
        if (volumeOpen_) return;
        char* const ownPath = &path_[0];
        char* volumePath = ownPath;
        int32_t retry = decoder_.hooks.Error(ARC_QUERY_RETRY_VOLUME, &volumePath);
        if (retry == 0) {
            status_ = ARC_CANNOT_OPEN_VOLUME;
            decoder_.hooks.Error(ARC_CANNOT_OPEN_VOLUME, &volumePath);
            return;
        }
        // The owner may answer with the volume's new place by pointing at another path.
        if (volumePath != ownPath && volumePath != nullptr && std::strlen(volumePath) <= maxPathLength_) path_ = volumePath;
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
    const size_t length = path_.size();
    path_.resize(length + quillon::kVolumeSuffixRoom + 1);
    quillon::RenameToVolume(&path_[0], volumeNumber_, step_);
    path_.resize(std::strlen(path_.c_str()));
    volumeBytesRead_ = 0;
    OpenVolume();
    if (status_ != ARC_OK) return;
    int32_t count = 0;
    if (!ReadVolumeNumber(&count)) return;
    if ((buffer_[0] | (buffer_[1] << 8)) != volumeNumber_) {
        wrongVolume_ = true;
        Fail(ARC_BAD_DATA);
        return;
    }
    next = buffer_ + 2;
    available = count - 2;
}

bool VolumeStream::ReadVolumeNumber(int32_t* count) {
    // A volume may hand out its bytes one at a time: the number is gathered over as many reads as it takes.
    while (*count < 2) {
        const int32_t got = files_->Read(buffer_ + *count, bufferSize_ - *count);
        if (got <= 0) {
            shortVolume_ = got == 0;
            Fail(ARC_READ_ERROR);
            return false;
        }
        *count += got;
        volumeBytesRead_ += uint64_t(got);
    }
    return true;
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
    volumeBytesRead_ = 0;
    if (std::strlen(archivePath) > maxPathLength_) {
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
    path_ = archivePath;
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
            volumeBytesRead_ += uint64_t(count);
            next = buffer_;
            available = count;
            continue;
        }
        // A volume that holds its number and nothing else is passed over: the loop reads it (empty)
        // and moves on to the volume after it.
        NextVolume();
    }
}
