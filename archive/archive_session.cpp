// archive_session.cpp — an opening on a context of its own: header, directory, entries in order.
#include "archive/archive_session.h"

#include <new>

#include "decoder/window_decoder.h"

namespace quillon {

ArchiveSession::ArchiveSession() {
    context_.decoder.hooks.owner = this;
    context_.decoder.hooks.error = OnError;
    context_.decoder.hooks.status = OnStatus;
    context_.decoder.hooks.progress = OnProgress;
}

ArchiveSession::~ArchiveSession() { Close(); }

int32_t ArchiveSession::OnError(void* owner, int32_t code, void* data) {
    auto* self = static_cast<ArchiveSession*>(owner);
    // A volume that cannot be opened is never waited for: the caller's source already said no.
    if (code == ARC_QUERY_RETRY_VOLUME) return 0;
    const char* path = code == ARC_CANNOT_OPEN_VOLUME && data != nullptr ? *static_cast<const char**>(data)
                                                                          : self->context_.stream.CurrentPath();
    self->Record(code, path);
    return 0;
}

void ArchiveSession::OnStatus(void* owner, int32_t kind, const char*) {
    if (kind == NOTIFY_VOLUME_OPEN) ++static_cast<ArchiveSession*>(owner)->volumesOpened_;
}

int32_t ArchiveSession::OnProgress(void*, int32_t, int32_t) { return 1; }

void ArchiveSession::Record(ArchiveStatus code, const char* volumePath) {
    if (failure_.status != ARC_OK || code == ARC_OK) return;
    failure_.status = code;
    failure_.entry = decoding_;
    failure_.volume = context_.stream.CurrentVolumeNumber();
    failure_.volumePath = failure_.volume > 0 && !callerVolumes_ && volumePath != nullptr ? volumePath : "";
}

ArchiveStatus ArchiveSession::Fail(ArchiveStatus code) {
    Record(code, context_.stream.CurrentPath());
    return code;
}

ArchiveStatus ArchiveSession::Open(const char* path, VolumeFiles* files) {
    Close();
    failure_ = SessionFailure();
    directory_.clear();
    next_ = 0;
    decoding_ = -1;
    volumesOpened_ = 0;
    sticky_ = ARC_OK;
    callerVolumes_ = files != nullptr;
    if (path == nullptr) return Fail(ARC_NO_ARCHIVE_NAME);
    open_ = true;
    context_.stream.Open(path, files);
    ArchiveStatus status = context_.stream.Status();
    if (status != ARC_OK) return sticky_ = Fail(status);
    uint8_t headerBytes[kArchiveHeaderSize];
    context_.decoder.bits.ReadBytes(headerBytes, kArchiveHeaderSize);
    header_ = ParseArchiveHeader(headerBytes);
    // A stream that ends inside the header is told by the stream itself.
    status = context_.stream.Status();
    if (status == ARC_OK && !HasArchiveMagic(header_)) status = ARC_BAD_DATA;
    if (status == ARC_OK && !IsAcceptedVersion(header_.version1, header_.version2)) status = ARC_BAD_VERSION;
    if (status == ARC_OK) status = ReadDirectory();
    if (status == ARC_OK) {
        WindowDecoder::Init(context_.decoder, header_.windowBits);
        status = WindowDecoder::Status(context_.decoder);
    }
    if (status != ARC_OK) sticky_ = Fail(status);
    return status;
}

ArchiveStatus ArchiveSession::ReadDirectory() {
    BitRegister& bits = context_.decoder.bits;
    try {
        directory_.resize(header_.entryCount);
    } catch (const std::bad_alloc&) {
        return ARC_NO_MEMORY;
    }
    for (DirectoryRecord& record : directory_) {
        for (std::string* text : {&record.name, &record.extra}) {
            uint8_t b = 0;
            bits.ReadBytes(&b, 1);
            int32_t n = b;
            if (b >= 0x80) {
                uint8_t c = 0;
                bits.ReadBytes(&c, 1);
                n = ((b & 0x7F) << 8) + c;
            }
            try {
                text->resize(size_t(n));
            } catch (const std::bad_alloc&) {
                return ARC_NO_MEMORY;
            }
            if (n > 0) bits.ReadBytes(&(*text)[0], n);
        }
        uint8_t fields[8];
        bits.ReadBytes(fields, sizeof fields);
        record.size = static_cast<int32_t>(uint32_t(fields[0]) | uint32_t(fields[1]) << 8 | uint32_t(fields[2]) << 16 |
                                           uint32_t(fields[3]) << 24);
        record.dosTime = static_cast<uint16_t>(fields[4] | fields[5] << 8);
        record.dosDate = static_cast<uint16_t>(fields[6] | fields[7] << 8);
        // Past the end of the stream every byte reads 0: no use reading the rest of a directory
        // that the stream has already failed.
        if (context_.stream.Status() != ARC_OK) return context_.stream.Status();
    }
    return ARC_OK;
}

ArchiveStatus ArchiveSession::Decode(int32_t index, EntrySink* sink) {
    failure_ = SessionFailure();
    if (!open_) return Fail(ARC_BAD_INDEX);
    if (sticky_ != ARC_OK) return Fail(sticky_);
    if (index < next_ || index >= EntryCount()) return Fail(index == EntryCount() ? ARC_NO_MORE_ENTRIES : ARC_BAD_INDEX);
    ArchiveStatus status = ARC_OK;
    while (status == ARC_OK && next_ <= index) {
        const DirectoryRecord& record = directory_[size_t(next_)];
        decoding_ = next_;
        const bool wanted = next_ == index;
        status = WindowDecoder::DecodeEntry(context_.decoder, wanted ? sink : nullptr, record.size,
                                            wanted ? NOTIFY_EXTRACTING : NOTIFY_SKIPPING, record.name.c_str());
        ++next_;
    }
    if (status != ARC_OK) {
        Record(status, context_.stream.CurrentPath());
        // The stream is out of step after a failed entry: what follows cannot be trusted.
        sticky_ = status;
    }
    decoding_ = -1;
    return status;
}

void ArchiveSession::Close() {
    if (!open_) return;
    context_.stream.Close();
    WindowDecoder::Free(context_.decoder);
    open_ = false;
}

}  // namespace quillon
