// quillon_reader.cpp — the C interface's reader (quillon.h): a session of its own per reader, its
// directory in UTF-8, statuses as verdicts.
#include "quillon.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "archive/quillon_reader_state.h"
#include "archive/verdict_text.h"
#include "platform/platform.h"
#include "quillon/names.h"

namespace {

// Carries each C call to the reader's session and brings the outcome back as a status. Calls that
// act on the reader hold a BusyReader for their length, so a callback that calls one of them again
// on the same reader is refused. Opening and reading end in Opened, Finish or Own, which record
// the status and the source of a failure for quillon_last_failure and quillon_failure_details to
// give out later. Setters and queries return their status without recording it. Small adapters
// such as this sink turn C callbacks into what the session expects.
class CallbackSink final : public quillon::EntrySink {
public:
    CallbackSink(quillon_write_fn write, void* context) : write_(write), context_(context) {}
    // Without a write function the bytes are dropped and count as written, so an entry can be
    // decoded just to check it.
    bool Write(const uint8_t* bytes, size_t count) override { return write_ == nullptr || write_(context_, bytes, count) != 0; }

private:
    quillon_write_fn write_;
    void* context_;
};

// The stamp is taken as if it were UTC. Date 0x0021 with time 0 is 1 January 1980 and gives
// 315532800; a date that is not valid, such as month 0, gives QUILLON_NO_TIME.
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

// There is no status to tell of a refusal: a busy reader lives on, and the caller has to free it
// again after the outer call has returned.
void quillon_reader_free(quillon_reader* reader) {
    // Freed from inside its own call it would be used after it is gone: left alone.
    if (reader == nullptr || reader->busy) return;
    // Members go in reverse order of declaration, so the session is destroyed while the
    // callerVolumes it may read from still exist.
    delete reader;
}

// A null path still closes the archive that was open, and is recorded as a failure. A call refused
// as busy changes nothing, not even the last status.
int quillon_open(quillon_reader* reader, const char* first_volume) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
    if (first_volume == nullptr) {
        reader->session.Close();
        reader->names.clear();
        reader->openedPath.clear();
        return reader->Own(QUILLON_NO_ARCHIVE_NAME, -1);
    }
    // Set before the attempt, so that quillon_failure_details can name the archive when opening
    // fails.
    reader->openedPath = first_volume;
    return reader->Opened(reader->session.OpenUtf8(first_volume));
}

// The source structure is copied, but its context and functions must stay usable until the volumes
// are closed. A source without open or read is refused before anything is closed, so the earlier
// archive stays open; close may be null.
int quillon_open_volumes(quillon_reader* reader, const quillon_volume_source* source) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
    if (source == nullptr || source->open == nullptr || source->read == nullptr)
        return reader->Own(QUILLON_INVALID_ARGUMENT, -1);
    reader->session.Close();  // before the volumes it reads from go
    reader->openedPath.clear();
    reader->callerVolumes.reset(new (std::nothrow) CallerVolumes(*source));
    if (!reader->callerVolumes) return reader->Own(QUILLON_NO_MEMORY, -1);
    // The name is empty because CallerVolumes::Open ignores it and asks the source by volume
    // number alone.
    return reader->Opened(reader->session.Open("", reader->callerVolumes.get(), quillon::NextByte));
}

// Clearing the names ends the life of every name pointer that quillon_entry gave out.
void quillon_close(quillon_reader* reader) {
    BusyReader busy(reader);
    if (!busy.Entered()) return;
    reader->session.Close();
    reader->names.clear();
}

// The function and its context are kept beyond this call, so both must stay valid until they are
// replaced or the reader is gone.
int quillon_set_volume_callback(quillon_reader* reader, quillon_volume_fn callback, void* context) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
    if (callback == nullptr) {
        reader->session.SetVolumeQuestion(nullptr);
        return QUILLON_OK;
    }
    reader->session.SetVolumeQuestion([callback, context](int32_t number, const std::string& tried) {
        // Zeroed first, so a callback that returns a kind but fills in nothing is seen below as
        // giving a null path or source.
        quillon_volume_answer answer{};
        const int kind = callback(context, number, tried.c_str(), &answer);
        quillon::VolumeAnswer given;
        switch (kind) {
            case QUILLON_VOLUME_TRY_AGAIN: given.kind = quillon::VolumeAnswer::Kind::TryAgain; break;
            case QUILLON_VOLUME_PATH:
                // No path to try is no answer: the volume is missing.
                if (answer.path == nullptr) break;
                given.kind = quillon::VolumeAnswer::Kind::OtherPath;
                given.path = answer.path;
                break;
            case QUILLON_VOLUME_SOURCE:
                if (answer.source.open == nullptr || answer.source.read == nullptr) break;
                given.kind = quillon::VolumeAnswer::Kind::OwnVolume;
                given.own.reset(new (std::nothrow) CallerVolumes(answer.source));
                // OwnVolume must not go back without an object behind it, so a failed allocation
                // becomes GiveUp.
                if (!given.own) given.kind = quillon::VolumeAnswer::Kind::GiveUp;
                break;
            default: break;
        }
        return given;
    });
    return QUILLON_OK;
}

// All or nothing: the list is built aside, and a null folder or a lack of memory leaves the
// session's earlier folders in place. A count of 0 hands over an empty list.
int quillon_set_volume_folders(quillon_reader* reader, const char* const* folders, size_t count) {
    BusyReader busy(reader);
    if (!busy.Entered() || (folders == nullptr && count > 0)) return QUILLON_INVALID_ARGUMENT;
    std::vector<std::string> copied;
    try {
        for (size_t i = 0; i < count; ++i) {
            if (folders[i] == nullptr) return QUILLON_INVALID_ARGUMENT;
            copied.emplace_back(folders[i]);
        }
    } catch (const std::bad_alloc&) {
        return QUILLON_NO_MEMORY;
    }
    reader->session.SetVolumeFolders(std::move(copied));
    return QUILLON_OK;
}

int quillon_set_progress_callback(quillon_reader* reader, quillon_progress_fn callback, void* context) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
    if (callback == nullptr) {
        reader->session.SetProgress(nullptr);
        return QUILLON_OK;
    }
    reader->session.SetProgress([callback, context](uint64_t done, uint64_t total, int32_t entry) {
        return callback(context, done, total, entry) != 0;
    });
    return QUILLON_OK;
}

int quillon_set_salvage(quillon_reader* reader, int salvage) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
    reader->session.SetSalvage(salvage != 0);
    return QUILLON_OK;
}

int quillon_set_extract_hooks(quillon_reader* reader, const quillon_extract_hooks* hooks) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
    // Copied by value, so the caller's structure may go after the call; null puts back empty
    // hooks.
    reader->extractHooks = hooks != nullptr ? *hooks : quillon_extract_hooks();
    return QUILLON_OK;
}

int quillon_archive_information(const quillon_reader* reader, quillon_archive_info* info) {
    if (reader == nullptr || info == nullptr) return QUILLON_INVALID_ARGUMENT;
    *info = quillon_archive_info();
    if (!reader->session.IsOpen()) return QUILLON_BAD_INDEX;
    const quillon::ArchiveSession& session = reader->session;
    const ArchiveHeader& header = session.Header();
    // Puts the header back together byte by byte, the entry count low byte first whatever the
    // host's order: 0x0102 becomes 02 01.
    const uint8_t bytes[kArchiveHeaderSize] = {header.magic[0], header.magic[1], header.version1, header.version2,
                                               uint8_t(header.entryCount), uint8_t(header.entryCount >> 8),
                                               header.windowBits, header.reserved};
    std::memcpy(info->header, bytes, sizeof bytes);
    info->version1 = header.version1;
    info->version2 = header.version2;
    info->window_byte = header.windowBits;
    info->reserved = header.reserved;
    // Only the low five bits count, which keeps the shift in range: 15 gives 32768, and 33 gives
    // 2. window_byte above keeps the unmasked value.
    info->window_size = uint64_t(1) << (header.windowBits & 31);
    info->entry_count = session.EntryCount();
    info->directory_size = session.DirectoryBytes();
    info->total_size = session.TotalBytes();
    info->volumes_opened = int32_t(session.VolumePaths().size());
    info->current_volume = session.CurrentVolume();
    info->next_entry = session.NextEntry();
    return QUILLON_OK;
}

int quillon_volume_offset(const quillon_reader* reader, uint64_t* offset) {
    if (reader == nullptr || offset == nullptr) return QUILLON_INVALID_ARGUMENT;
    if (!reader->session.IsOpen()) return QUILLON_BAD_INDEX;
    *offset = reader->session.VolumeOffset();
    return QUILLON_OK;
}

const char* quillon_volume_path(const quillon_reader* reader, int32_t index) {
    if (reader == nullptr || !reader->session.IsOpen() || index < 0) return nullptr;
    const std::vector<std::string>& paths = reader->session.VolumePaths();
    return size_t(index) < paths.size() ? paths[size_t(index)].c_str() : nullptr;
}

// Tests IsOpen as well as the names, since names can outlast a session closed by a failed
// quillon_open_volumes.
int32_t quillon_entry_count(const quillon_reader* reader) {
    return reader != nullptr && reader->session.IsOpen() ? int32_t(reader->names.size()) : 0;
}

int quillon_entry(const quillon_reader* reader, int32_t index, quillon_entry_info* info) {
    if (reader == nullptr || info == nullptr) return QUILLON_INVALID_ARGUMENT;
    // With no archive open the count is 0, so this also refuses every index on a closed reader.
    if (index < 0 || index >= quillon_entry_count(reader)) return QUILLON_BAD_INDEX;
    const quillon::DirectoryRecord& record = reader->session.Entry(index);
    info->name = reader->names[size_t(index)].c_str();
    info->stored_name = record.name.c_str();
    info->extra = record.extra.c_str();
    // The length goes along because a zero byte inside extra would cut it short when read as a C
    // string.
    info->extra_length = record.extra.size();
    info->size = uint32_t(record.size);
    info->dos_date = record.dosDate;
    info->dos_time = record.dosTime;
    info->mtime = UnixTimeOf(record.dosDate, record.dosTime);
    return QUILLON_OK;
}

// The reader stays busy while write runs, so quillon_read_entry called from inside it returns
// QUILLON_INVALID_ARGUMENT. The index goes unchecked to Decode, and Finish records the result.
int quillon_read_entry(quillon_reader* reader, int32_t index, quillon_write_fn write, void* context) {
    BusyReader busy(reader);
    if (!busy.Entered()) return QUILLON_INVALID_ARGUMENT;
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
    // A failure of this layer has no volume, so volume_path stays the empty string set above.
    if (reader->ownFailure) {
        failure->entry = reader->ownEntry;
        return;
    }
    // After a Restore this is the record that was kept, not the session's latest one.
    const quillon::SessionFailure& seen = reader->SessionFailureSeen();
    failure->entry = seen.entry;
    failure->volume = seen.volume;
    failure->volume_path = seen.volumePath.c_str();
}

void quillon_failure_details(const quillon_reader* reader, quillon_failure_detail* detail) {
    if (detail == nullptr) return;
    *detail = quillon_failure_detail();
    detail->file = "";
    detail->reason = "";
    if (reader == nullptr || reader->lastStatus == QUILLON_OK) return;
    if (reader->ownFailure) {
        detail->file = reader->ownFile.c_str();
        detail->reason = reader->ownReason.c_str();
        detail->system_error = int(reader->ownSystemError);
        return;
    }
    // The session's failures are about a volume, else the entry being read, else the archive named.
    const quillon::SessionFailure& seen = reader->SessionFailureSeen();
    // The choice is held in the reader so that the pointer outlives this call; the next call may
    // overwrite it. After a failed open the names are empty, so even entry 0 falls through to
    // openedPath.
    if (!seen.volumePath.empty()) reader->detailFile = seen.volumePath;
    else if (seen.entry >= 0 && size_t(seen.entry) < reader->names.size()) reader->detailFile = reader->names[size_t(seen.entry)];
    else reader->detailFile = reader->openedPath;
    detail->file = reader->detailFile.c_str();
    detail->reason = seen.systemReason.c_str();
    detail->system_error = int(seen.systemError);
}

#define QUILLON_TEXT_OF(x) #x
// The second macro is needed because # does not expand its argument: passed through here, the
// version macros become numbers first, and 1, 2, 3 gives "1.2.3".
#define QUILLON_VERSION_TEXT(major, minor, patch) QUILLON_TEXT_OF(major) "." QUILLON_TEXT_OF(minor) "." QUILLON_TEXT_OF(patch)

const char* quillon_version_string(void) {
    return QUILLON_VERSION_TEXT(QUILLON_VERSION_MAJOR, QUILLON_VERSION_MINOR, QUILLON_VERSION_PATCH);
}

}  // extern "C"
