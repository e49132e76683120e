// writer.h — quillon::Writer: the C writer of quillon_writer.h as a class that frees it, with the
// volume callback as any callable. Statuses as there; nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "quillon_writer.h"

namespace quillon {

class Writer {
public:
    // Takes volume number's next bytes; false stops the writer (QUILLON_WRITE_ERROR).
    using VolumeFunction = std::function<bool(int volume, const uint8_t* bytes, size_t count)>;

    Writer() : writer_(quillon_writer_new()) {}
    ~Writer() { quillon_writer_free(writer_); }
    Writer(Writer&& other) noexcept
        : writer_(std::exchange(other.writer_, nullptr)), volumes_(std::move(other.volumes_)), progress_(std::move(other.progress_)) {}
    Writer& operator=(Writer&& other) noexcept {
        if (this != &other) {
            quillon_writer_free(writer_);
            writer_ = std::exchange(other.writer_, nullptr);
            volumes_ = std::move(other.volumes_);
            progress_ = std::move(other.progress_);
        }
        return *this;
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // False when memory was short; every call then gives QUILLON_NO_MEMORY.
    explicit operator bool() const { return writer_ != nullptr; }

    int SetOption(int option, int64_t value) { return writer_ ? quillon_writer_set_option(writer_, option, value) : QUILLON_NO_MEMORY; }
    int ToPath(const std::string& firstVolume) {
        return writer_ ? quillon_writer_to_path(writer_, firstVolume.c_str()) : QUILLON_NO_MEMORY;
    }
    // The callable lives in the Writer (moved with it) until the Writer ends.
    int ToCallback(VolumeFunction volumes) {
        if (!writer_) return QUILLON_NO_MEMORY;
        auto held = std::make_unique<VolumeFunction>(std::move(volumes));
        const int status = quillon_writer_to_callback(writer_, &Writer::Forward, held.get());
        if (status == QUILLON_OK) volumes_ = std::move(held);
        return status;
    }
    int AddEntry(const std::string& name, uint64_t size, int64_t mtime = QUILLON_TIME_NOW) {
        return writer_ ? quillon_writer_add_entry(writer_, name.c_str(), mtime, size) : QUILLON_NO_MEMORY;
    }
    // sha256: the 32 bytes of the entry's digest, checked by the writer and stored for the reader.
    int AddEntrySha256(const std::string& name, uint64_t size, const uint8_t* sha256, int64_t mtime = QUILLON_TIME_NOW) {
        return writer_ ? quillon_writer_add_entry_sha256(writer_, name.c_str(), mtime, size, sha256) : QUILLON_NO_MEMORY;
    }
    // progress(done, total) now and then; false stops the writer (QUILLON_CANCELLED). The callable
    // lives in the Writer until it ends.
    int SetProgress(std::function<bool(uint64_t done, uint64_t total)> progress) {
        if (!writer_) return QUILLON_NO_MEMORY;
        auto held = std::make_unique<ProgressFunction>(std::move(progress));
        const int status = quillon_writer_set_progress(writer_, &Writer::ForwardProgress, held.get());
        if (status == QUILLON_OK) progress_ = std::move(held);
        return status;
    }
    int Write(const void* bytes, size_t count) { return writer_ ? quillon_writer_write(writer_, bytes, count) : QUILLON_NO_MEMORY; }
    int Finish() { return writer_ ? quillon_writer_finish(writer_) : QUILLON_NO_MEMORY; }

    std::string Error() const { return writer_ ? quillon_writer_error(writer_) : "out of memory"; }
    int VolumeCount() const { return writer_ ? quillon_writer_volume_count(writer_) : 0; }
    uint64_t ArchiveSize() const { return writer_ ? quillon_writer_archive_size(writer_) : 0; }

private:
    static int Forward(void* context, int volume, const void* bytes, size_t count) {
        return (*static_cast<VolumeFunction*>(context))(volume, static_cast<const uint8_t*>(bytes), count) ? 1 : 0;
    }

    using ProgressFunction = std::function<bool(uint64_t done, uint64_t total)>;
    static int ForwardProgress(void* context, uint64_t done, uint64_t total) {
        return (*static_cast<ProgressFunction*>(context))(done, total) ? 1 : 0;
    }
    quillon_writer* writer_;
    std::unique_ptr<VolumeFunction> volumes_;
    std::unique_ptr<ProgressFunction> progress_;
};

}  // namespace quillon
