// archive_reader.cpp — the reader object: opening, the directory, extraction in directory order, and
// the forwarders that carry the stream's and the decoder's notifications to the current reader.
#include "archive/archive_reader.h"

#include <cstring>
#include <string>
#include <new>

#include "format/directory_bytes.h"
#include "archive/format.h"
#include "decoder/hooks.h"
#include "archive/output_file.h"
#include "archive/stored_name.h"
#include "archive/utf8_volumes.h"
#include "archive/reader_context.h"
#include "archive/volume_stream.h"
#include "decoder/window_decoder.h"
#include "platform/platform.h"

CArchiveReader* pCurrentReader = nullptr;

ReaderContext& ProcessReaderContext() {
    static ReaderContext* const context = [] {
        auto* made = new ReaderContext;
        made->decoder.hooks = ProcessWideHooks();
        return made;
    }();
    return *context;
}

namespace {

DecoderContext& Engine() { return ProcessReaderContext().decoder; }
VolumeStream& Stream() { return ProcessReaderContext().stream; }

}  // namespace

namespace {

// Writes through a file handle of the platform's.
class FileSink final : public quillon::EntrySink {
public:
    explicit FileSink(int32_t file) : file_(file) {}
    bool Write(const uint8_t* bytes, size_t count) override {
        const long length = static_cast<long>(count);
        return platform::hwrite(file_, reinterpret_cast<const char*>(bytes), length) == length;
    }

private:
    int32_t file_;
};

}  // namespace

struct ReaderNotifications {
    static int32_t Error(int32_t code, void* data) {
        pCurrentReader->RecordFailure(code, data);
        return pCurrentReader->OnArchiveError(code, data);
    }
    static void Status(int32_t kind, const char* name) {
        if (kind == NOTIFY_VOLUME_OPEN) ++pCurrentReader->m_volumesOpened;
        pCurrentReader->OnArchiveStatus(kind, name);
    }
    static int32_t Progress(int32_t done, int32_t total) { return pCurrentReader->OnArchiveProgress(done, total); }
};

namespace {

// Composes destDir, a backslash unless destDir is empty (the current directory) or ends with a
// separator, and the part of the stored name that is kept, in the system's form of a file name.
// Returns false when the result would not fit the buffer or the name could leave destDir;
// *destLength receives the length of the part that is destDir.
bool ComposeOutputPath(char (&out)[kOutputPathSize], int32_t* destLength, const char* destDir, const char* name,
                       int32_t keepPath) {
    const char* appended = ExtractedPartOf(name, keepPath != 0);
    if (appended == nullptr) return false;
    char systemName[kOutputPathSize];
    if (!platform::StoredNameToSystem(appended, systemName, sizeof systemName)) return false;
    const int32_t destDirLength = lstrlenA(destDir);
    const char last = destDirLength == 0 ? '\\' : *CharPrevA(destDir, destDir + destDirLength);
    const bool needsSeparator = last != '\\' && last != '/';
    if (destDirLength + (needsSeparator ? 1 : 0) + lstrlenA(systemName) >= kOutputPathSize) return false;
    lstrcpyA(out, destDir);
    if (needsSeparator) lstrcatA(out, "\\");
    lstrcatA(out, systemName);
    *destLength = destDirLength;
    return true;
}

}  // namespace

CArchiveReader::CArchiveReader() {
    pfnArchiveError = ReaderNotifications::Error;
    pfnArchiveStatus = ReaderNotifications::Status;
    pfnArchiveProgress = ReaderNotifications::Progress;
}

CArchiveReader::~CArchiveReader() {
    if (pCurrentReader != this) return;
    // An opening its owner never closed is released here, without notifications: the derived part
    // of this object is already gone.
    if (m_opened) {
        Stream().Abandon();
        WindowDecoder::Free(Engine());
        FreeDirectory();
    }
    pCurrentReader = nullptr;
}

int32_t CArchiveReader::OnArchiveError(int32_t, void*) { return 0; }
void CArchiveReader::OnArchiveStatus(int32_t, const char*) {}
int32_t CArchiveReader::OnArchiveProgress(int32_t, int32_t) { return 1; }

void CArchiveReader::BeginCall() { m_failure = quillon::ArchiveFailure(); }

void CArchiveReader::Report(ArchiveStatus code) {
    RecordFailure(code, nullptr);
    OnArchiveError(code, nullptr);
}

void CArchiveReader::RecordFailure(int32_t code, void* data) {
    if (code == ARC_QUERY_RETRY_VOLUME || m_failure.status != ARC_OK) return;
    m_failure.status = code;
    m_failure.entry = m_decodingEntry;
    // A stream of another reader's opening is not this call's to name.
    m_failure.volume = pCurrentReader == this ? Stream().CurrentVolumeNumber() : 0;
    // For a volume that cannot be opened the path comes with the notification; else it is the one read.
    const char* volumePath = Stream().CurrentPath();
    if (code == ARC_CANNOT_OPEN_VOLUME && data != nullptr) volumePath = *static_cast<const char**>(data);
    m_failure.volumePath = m_failure.volume > 0 ? platform::SystemPathOf(volumePath) : std::string();
}

quillon::ArchiveLayout CArchiveReader::Layout() const {
    quillon::ArchiveLayout layout;
    layout.version1 = static_cast<uint8_t>(m_version1);
    layout.version2 = static_cast<uint8_t>(m_version2);
    layout.windowBits = static_cast<uint8_t>(m_windowBits);
    layout.reserved = m_reserved;
    layout.entryCount = m_entryCount;
    if (m_entries != nullptr) {
        for (int32_t i = 0; i < m_entryCount && m_entries[i].extra != nullptr; ++i) {
            layout.directoryBytes += static_cast<int64_t>(quillon::DirectoryRecordBytes(
                static_cast<size_t>(lstrlenA(m_entries[i].name)), static_cast<size_t>(m_entries[i].extraLength)));
        }
    }
    layout.volumesOpened = m_volumesOpened;
    layout.currentVolume = m_opened ? Stream().CurrentVolumeNumber() : 0;
    return layout;
}

ArchiveStatus CArchiveReader::Open(const char* path) { return OpenWith(path, false); }

ArchiveStatus CArchiveReader::OpenUtf8(const char* path) { return OpenWith(path, true); }

ArchiveStatus CArchiveReader::OpenWith(const char* path, bool utf8) {
    BeginCall();
    if (pCurrentReader != nullptr) {
        m_status = ARC_ALREADY_OPEN;
        Report(ARC_ALREADY_OPEN);
        return ARC_ALREADY_OPEN;
    }
    m_status = ARC_OK;
    m_entries = nullptr;
    m_nextEntry = 0;
    m_volumesOpened = 0;
    m_decodingEntry = -1;
    m_created.clear();
    pCurrentReader = this;
    m_opened = true;
    if (path == nullptr) {
        m_status = ARC_NO_ARCHIVE_NAME;
        Report(ARC_NO_ARCHIVE_NAME);
        return ARC_NO_ARCHIVE_NAME;
    }
    // Process-wide like the context it feeds, and like it never destroyed: a reader that outlives
    // static destruction still abandons its stream through it.
    static quillon::Utf8Volumes* const utf8Volumes = new quillon::Utf8Volumes;
    if (utf8)
        Stream().Open(path, utf8Volumes, quillon::NextByte);
    else
        Stream().Open(path);
    m_status = Stream().Status();
    if (m_status != ARC_OK) return m_status;

    uint8_t headerBytes[kArchiveHeaderSize];
    Engine().bits.ReadBytes(headerBytes, kArchiveHeaderSize);
    const ArchiveHeader header = ParseArchiveHeader(headerBytes);
    if (!HasArchiveMagic(header)) {
        m_status = ARC_BAD_DATA;
        Report(ARC_BAD_DATA);
        return ARC_BAD_DATA;
    }
    m_version1 = header.version1;
    m_version2 = header.version2;
    m_entryCount = header.entryCount;
    m_windowBits = header.windowBits;
    m_reserved = header.reserved;
    if (!IsAcceptedVersion(header.version1, header.version2)) {
        m_status = ARC_BAD_VERSION;
        Report(ARC_BAD_VERSION);
        return ARC_BAD_VERSION;
    }
    ArchiveStatus directoryStatus = ReadDirectory();
    if (directoryStatus != ARC_OK) {
        m_status = directoryStatus;
        Report(directoryStatus);
        return directoryStatus;
    }
    WindowDecoder::Init(Engine(), m_windowBits);
    m_status = WindowDecoder::Status(Engine());
    return ARC_OK;
}

ArchiveStatus CArchiveReader::ReadDirectory() {
    // Value-initialised, so that records never reached count as absent when Close frees them.
    m_entries = new (std::nothrow) ArchiveEntry[static_cast<size_t>(m_entryCount) + 1]();
    if (m_entries == nullptr) return ARC_NO_MEMORY;
    for (int32_t i = 0; i < m_entryCount; ++i) {
        ArchiveEntry& entry = m_entries[i];
        entry.name = ReadCountedString(Engine().bits, nullptr);
        entry.extra = ReadCountedString(Engine().bits, &entry.extraLength);
        if (entry.name == nullptr || entry.extra == nullptr) return ARC_NO_MEMORY;
        uint8_t fields[8];
        Engine().bits.ReadBytes(fields, sizeof fields);
        entry.size = static_cast<int32_t>(uint32_t(fields[0]) | uint32_t(fields[1]) << 8 | uint32_t(fields[2]) << 16 |
                                          uint32_t(fields[3]) << 24);
        entry.dosTime = static_cast<uint16_t>(fields[4] | fields[5] << 8);
        entry.dosDate = static_cast<uint16_t>(fields[6] | fields[7] << 8);
    }
    return ARC_OK;
}

void CArchiveReader::FreeDirectory() {
    if (m_entries == nullptr) return;
    for (int32_t i = 0; i < m_entryCount; ++i) {
        delete[] m_entries[i].name;
        delete[] m_entries[i].extra;
    }
    delete[] m_entries;
    m_entries = nullptr;
}

void CArchiveReader::Close() {
    // Only the reader that holds the opening releases it, and only once.
    if (!m_opened || pCurrentReader != this) return;
    Stream().Close();
    WindowDecoder::Free(Engine());
    FreeDirectory();
    m_opened = false;
    m_closed = true;
}

ArchiveStatus CArchiveReader::GetEntry(int32_t index, ArchiveEntry* out) {
    BeginCall();
    if (m_status != ARC_OK) return m_status;
    if (index >= 0 && index < m_entryCount && m_entries != nullptr) {
        *out = m_entries[index];
        return ARC_OK;
    }
    const ArchiveStatus code = index == m_entryCount ? ARC_NO_MORE_ENTRIES : ARC_BAD_INDEX;
    Report(code);
    return code;
}

ArchiveStatus CArchiveReader::CheckDecodable(int32_t index) {
    if (m_status != ARC_OK) return m_status;
    if (index >= m_entryCount) {
        const ArchiveStatus code = index == m_entryCount ? ARC_NO_MORE_ENTRIES : ARC_BAD_INDEX;
        Report(code);
        return code;
    }
    // Nothing to decode from once the opening was released (or never made).
    if (!m_opened || m_closed) {
        Report(ARC_BAD_INDEX);
        return ARC_BAD_INDEX;
    }
    return ARC_OK;
}

ArchiveStatus CArchiveReader::PassOverUntil(int32_t index) {
    ArchiveStatus r = ARC_OK;
    while (r == ARC_OK && m_nextEntry < index) {
        const ArchiveEntry& entry = m_entries[m_nextEntry];
        m_decodingEntry = m_nextEntry;
        r = WindowDecoder::DecodeEntry(Engine(), nullptr, entry.size, NOTIFY_SKIPPING, entry.name);
        ++m_nextEntry;
    }
    return r;
}

ArchiveStatus CArchiveReader::Extract(int32_t index, const char* destDir, int32_t keepPath) {
    BeginCall();
    ARC_FORWARD_IF_ERROR(CheckDecodable(index));
    const bool all = index == -1;
    if (index < m_nextEntry && !all) {
        Report(ARC_BAD_INDEX);
        return ARC_BAD_INDEX;
    }
    const int32_t first = all ? m_nextEntry : index;
    const int32_t last = all ? m_entryCount - 1 : index;
    for (int32_t i = first; i <= last; ++i) {
        ArchiveStatus r = PassOverUntil(i);
        if (r == ARC_OK) {
            r = ExtractEntry(i, destDir, keepPath);
            ++m_nextEntry;
        }
        m_decodingEntry = -1;
        if (r != ARC_OK) {
            Report(r);
            // Extracting everything reports a failure once more, for the whole call.
            if (all) Report(r);
            return r;
        }
    }
    return ARC_OK;
}

ArchiveStatus CArchiveReader::ExtractTo(int32_t index, quillon::EntrySink& sink) {
    BeginCall();
    ARC_FORWARD_IF_ERROR(CheckDecodable(index));
    if (index < m_nextEntry) {
        Report(ARC_BAD_INDEX);
        return ARC_BAD_INDEX;
    }
    ArchiveStatus r = PassOverUntil(index);
    if (r == ARC_OK) {
        const ArchiveEntry& entry = m_entries[index];
        m_decodingEntry = index;
        r = WindowDecoder::DecodeEntry(Engine(), &sink, entry.size, NOTIFY_EXTRACTING, entry.name);
        ++m_nextEntry;
    }
    m_decodingEntry = -1;
    if (r != ARC_OK) Report(r);
    return r;
}

ArchiveStatus CArchiveReader::ExtractEntry(int32_t index, const char* destDir, int32_t keepPath) {
    const ArchiveEntry& entry = m_entries[index];
    m_decodingEntry = index;
    int32_t file = -1;
    char outputPath[kOutputPathSize];
    int32_t destLength = 0;
    // A name that would leave destDir, or a path too long for the buffer, is never created; like a
    // file that cannot be created, the entry is still decoded so the stream stays in step.
    if (ComposeOutputPath(outputPath, &destLength, destDir, entry.name, keepPath))
        file = CreateOutputFileIn(outputPath, destLength, m_holdCreated);
    if (file == -1) pfnArchiveError(ARC_CANNOT_CREATE_FILE, nullptr);
    FileSink fileSink(file);
    const ArchiveStatus r =
        WindowDecoder::DecodeEntry(Engine(), file != -1 ? &fileSink : nullptr, entry.size, NOTIFY_EXTRACTING, entry.name);
    if (file == -1) return r != ARC_OK ? r : ARC_CANNOT_CREATE_FILE;
    SetOutputFileTime(file, entry.dosDate, entry.dosTime);
    // Only a verified entry takes the name: a failed one leaves whatever had it before.
    if (r != ARC_OK) {
        DiscardOutputFile(file);
        return r;
    }
    quillon::CreatedFile created;
    if (!CommitOutputFile(file, &created)) {
        pfnArchiveError(ARC_CANNOT_CREATE_FILE, nullptr);
        return ARC_CANNOT_CREATE_FILE;
    }
    m_created.push_back(std::move(created));
    return r;
}
