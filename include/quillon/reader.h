// reader.h — quillon::Reader: the C reader of quillon.h as a class that frees it, reading entries
// into an EntrySink. Statuses as there; nothing is thrown. One Reader per thread at a time; any
// number may exist at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../quillon.h"  // the C interface beside this folder, not quillon/quillon.h
#include "quillon/entry_sink.h"

namespace quillon {

class Reader {
public:
    Reader() : reader_(quillon_reader_new()) {}
    ~Reader() { quillon_reader_free(reader_); }
    Reader(Reader&& other) noexcept : reader_(std::exchange(other.reader_, nullptr)) {}
    Reader& operator=(Reader&& other) noexcept {
        if (this != &other) {
            quillon_reader_free(reader_);
            reader_ = std::exchange(other.reader_, nullptr);
        }
        return *this;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // False when memory was short; every call then gives QUILLON_NO_MEMORY.
    explicit operator bool() const { return reader_ != nullptr; }

    // firstVolume in UTF-8.
    int Open(const std::string& firstVolume) { return reader_ ? quillon_open(reader_, firstVolume.c_str()) : QUILLON_NO_MEMORY; }
    int OpenVolumes(const quillon_volume_source& source) {
        return reader_ ? quillon_open_volumes(reader_, &source) : QUILLON_NO_MEMORY;
    }
    void Close() { quillon_close(reader_); }

    int32_t EntryCount() const { return quillon_entry_count(reader_); }
    int Entry(int32_t index, quillon_entry_info* info) const {
        return reader_ ? quillon_entry(reader_, index, info) : QUILLON_NO_MEMORY;
    }
    // The entry's bytes into sink, verified only when this returns QUILLON_OK.
    int ReadEntry(int32_t index, EntrySink& sink) {
        return reader_ ? quillon_read_entry(reader_, index, &Reader::Forward, &sink) : QUILLON_NO_MEMORY;
    }
    // destination in UTF-8; flags QUILLON_JUNK_PATHS, QUILLON_OVERWRITE, QUILLON_KEEP_EXISTING.
    int Extract(int32_t index, const std::string& destination, unsigned flags = 0) {
        return reader_ ? quillon_extract(reader_, index, destination.c_str(), flags) : QUILLON_NO_MEMORY;
    }
    quillon_failure LastFailure() const {
        quillon_failure failure;
        quillon_last_failure(reader_, &failure);
        if (!reader_) failure.status = QUILLON_NO_MEMORY;
        return failure;
    }
    // The file the last failure is about and the system's reason (quillon_failure_details).
    quillon_failure_detail FailureDetail() const {
        quillon_failure_detail detail;
        quillon_failure_details(reader_, &detail);
        return detail;
    }
    // Later volumes looked for in these folders, in order (quillon_set_volume_folders).
    int SetVolumeFolders(const std::vector<std::string>& folders) {
        std::vector<const char*> texts;
        for (const std::string& folder : folders) texts.push_back(folder.c_str());
        return reader_ ? quillon_set_volume_folders(reader_, texts.data(), texts.size()) : QUILLON_NO_MEMORY;
    }
    // What the open archive's header and directory say (quillon_archive_information).
    int Information(quillon_archive_info* info) const {
        return reader_ ? quillon_archive_information(reader_, info) : QUILLON_NO_MEMORY;
    }

    quillon_reader* get() const { return reader_; }

private:
    static int Forward(void* context, const void* bytes, size_t count) {
        return static_cast<EntrySink*>(context)->Write(static_cast<const uint8_t*>(bytes), count) ? 1 : 0;
    }

    quillon_reader* reader_;
};

}  // namespace quillon
