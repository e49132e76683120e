// utf8_volumes.h — volumes opened by UTF-8 path: on Windows through the wide calls, so that a path
// outside the ANSI code page names its file.
#pragma once

#include <cstdint>
#include <string>

#include "archive/volume_stream.h"
#include "platform/utf8_file.h"

namespace quillon {

// Feeds a VolumeStream its volumes from UTF-8 paths, one open file at a time; the path alone picks
// the file and the volume number is ignored. Each Open drops the file before it and records how
// the attempt went, so RefusedKind and OpenError answer for the latest attempt, even after a
// Close. The object owns its handle, which is why it cannot be copied.
class Utf8Volumes final : public VolumeFiles {
public:
    Utf8Volumes() = default;
    ~Utf8Volumes() override { Close(); }
    Utf8Volumes(const Utf8Volumes&) = delete;
    Utf8Volumes& operator=(const Utf8Volumes&) = delete;

    bool Open(const char* path, int32_t) override {
        Close();
        platform::OpenFailure why = platform::OpenFailure::None;
        file_ = platform::OpenUtf8ForReading(path, &why);
        refused_ = why == platform::OpenFailure::NotRegular;
        // Kept in members because the question comes later; a successful opening resets code and
        // text, so no earlier failure shows through.
        error_ = file_ == platform::kNoFile ? platform::LastOpenError() : 0;
        errorText_ = error_ != 0 ? platform::LastOpenErrorText() : "";
        return file_ != platform::kNoFile;
    }
    int32_t Read(uint8_t* buffer, int32_t size) override { return platform::ReadUtf8File(file_, buffer, size); }
    // Also runs with nothing open (the first Open, or destruction after a Close), and then passes
    // kNoFile on.
    void Close() override {
        platform::CloseUtf8File(file_);
        file_ = platform::kNoFile;
    }
    bool RefusedKind() const override { return refused_; }
    uint32_t OpenError(std::string* text) const override {
        *text = error_ != 0 ? errorText_ : std::string();
        return error_;
    }

private:
    platform::Utf8File file_ = platform::kNoFile;
    bool refused_ = false;
    uint32_t error_ = 0;
    std::string errorText_;
};

}  // namespace quillon
