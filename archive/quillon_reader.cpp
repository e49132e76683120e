// quillon_reader.cpp — the C interface's reader (quillon.h): a session of its own per reader, its
// directory in UTF-8, statuses as verdicts.
#include "quillon.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "archive/quillon_reader_state.h"
#include "archive/verdict_text.h"
#include "platform/platform.h"
#include "quillon/names.h"

namespace {

class CallbackSink final : public quillon::EntrySink {
public:
    CallbackSink(quillon_write_fn write, void* context) : write_(write), context_(context) {}
    bool Write(const uint8_t* bytes, size_t count) override { return write_ == nullptr || write_(context_, bytes, count) != 0; }

private:
    quillon_write_fn write_;
    void* context_;
};

int64_t UnixTimeOf(uint16_t dosDate, uint16_t dosTime) {
    FILETIME time;
    if (!DosDateTimeToFileTime(dosDate, dosTime, &time)) return QUILLON_NO_TIME;
    const uint64_t ticks = uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    // 100-ns ticks since 1601; 11644473600 s lie between 1601 and 1970.
    return int64_t(ticks / 10000000u) - 11644473600;
}

}  // namespace

extern "C" {

quillon_reader* quillon_reader_new(void) { return new (std::nothrow) quillon_reader; }

void quillon_reader_free(quillon_reader* reader) { delete reader; }

int quillon_open(quillon_reader* reader, const char* first_volume) {
    if (reader == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (first_volume == nullptr) {
        reader->session.Close();
        reader->names.clear();
        return reader->lastStatus = QUILLON_NO_ARCHIVE_NAME;
    }
    return reader->Opened(reader->session.OpenUtf8(first_volume));
}

int quillon_open_volumes(quillon_reader* reader, const quillon_volume_source* source) {
    if (reader == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (source == nullptr || source->open == nullptr || source->read == nullptr)
        return reader->lastStatus = QUILLON_INVALID_ARGUMENT;
    reader->session.Close();  // before the volumes it reads from go
    reader->callerVolumes.reset(new (std::nothrow) CallerVolumes(*source));
    if (!reader->callerVolumes) return reader->lastStatus = QUILLON_NO_MEMORY;
    return reader->Opened(reader->session.Open("", reader->callerVolumes.get(), quillon::NextByte));
}

void quillon_close(quillon_reader* reader) {
    if (reader == nullptr) return;
    reader->session.Close();
    reader->names.clear();
}

int32_t quillon_entry_count(const quillon_reader* reader) {
    return reader != nullptr && reader->session.IsOpen() ? int32_t(reader->names.size()) : 0;
}

int quillon_entry(const quillon_reader* reader, int32_t index, quillon_entry_info* info) {
    if (reader == nullptr || info == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (index < 0 || index >= quillon_entry_count(reader)) return QUILLON_BAD_INDEX;
    const quillon::DirectoryRecord& record = reader->session.Entry(index);
    info->name = reader->names[size_t(index)].c_str();
    info->stored_name = record.name.c_str();
    info->extra = record.extra.c_str();
    info->extra_length = record.extra.size();
    info->size = uint32_t(record.size);
    info->dos_date = record.dosDate;
    info->dos_time = record.dosTime;
    info->mtime = UnixTimeOf(record.dosDate, record.dosTime);
    return QUILLON_OK;
}

int quillon_read_entry(quillon_reader* reader, int32_t index, quillon_write_fn write, void* context) {
    if (reader == nullptr) return QUILLON_INVALID_ARGUMENT;
    CallbackSink sink(write, context);
    return reader->Finish(reader->session.Decode(index, &sink));
}

const char* quillon_status_text(int status) { return quillon::VerdictText(status); }

void quillon_last_failure(const quillon_reader* reader, quillon_failure* failure) {
    if (failure == nullptr) return;
    *failure = quillon_failure();
    failure->entry = -1;
    failure->volume_path = "";
    if (reader == nullptr || reader->lastStatus == QUILLON_OK) return;
    failure->status = reader->lastStatus;
    if (reader->ownFailure) {
        failure->entry = reader->ownEntry;
        return;
    }
    const quillon::SessionFailure& seen = reader->session.LastFailure();
    failure->entry = seen.entry;
    failure->volume = seen.volume;
    failure->volume_path = seen.volumePath.c_str();
}

#define QUILLON_TEXT_OF(x) #x
#define QUILLON_VERSION_TEXT(major, minor, patch) QUILLON_TEXT_OF(major) "." QUILLON_TEXT_OF(minor) "." QUILLON_TEXT_OF(patch)

const char* quillon_version_string(void) {
    return QUILLON_VERSION_TEXT(QUILLON_VERSION_MAJOR, QUILLON_VERSION_MINOR, QUILLON_VERSION_PATCH);
}

}  // extern "C"
