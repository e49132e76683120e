// archive_reader.cpp — the compatibility reader: an adapter over the one reader core (ArchiveSession)
// on the process-wide engine. It keeps the interface's own statuses, notifications and their order,
// its directory as public fields, output files by composed path, and the forwarders that carry the
// stream's and the decoder's notifications to the current reader.
#include "archive/archive_reader.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "archive/archive_session.h"
#include "format/directory_bytes.h"
#include "archive/format.h"
#include "decoder/hooks.h"
#include "archive/output_file.h"
#include "archive/stored_name.h"
#include "archive/utf8_volumes.h"
#include "archive/reader_context.h"
#include "archive/volume_stream.h"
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

VolumeStream& Stream() { return ProcessReaderContext().stream; }

// The one core on the process-wide engine, with the compatibility reader's rules; its notifications
// go on to the process-wide hooks. Made on first use and never destroyed, like the engine.
quillon::ArchiveSession& Session() {
    static quillon::ArchiveSession* const session = [] {
        auto* made = new quillon::ArchiveSession(ProcessReaderContext(), ProcessWideHooks());
        quillon::SessionRules rules;
        rules.stickyFailures = false;
        rules.passOverStopsAtChecksum = true;
        rules.openOnWhatTheHeaderSays = true;
        rules.lookBesideFirstVolume = false;
        rules.maxPathLength = VolumeStream::kMaxPathLength;
        made->SetRules(rules);
        return made;
    }();
    return *session;
}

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

// A NUL-terminated heap copy (operator new[], nothrow), as the directory's texts are handed out.
char* CopyText(const std::string& text) {
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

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

// The core's walk writing each entry to a file of its composed path (Extract).
class CArchiveReader::FileTarget final : public quillon::EntryTarget {
public:
    FileTarget(CArchiveReader& reader, const char* destDir, int32_t keepPath)
        : reader_(reader), destDir_(destDir), keepPath_(keepPath) {}

    quillon::EntrySink* Begin(int32_t index) override {
        const ArchiveEntry& entry = reader_.m_entries[index];
        reader_.m_decodingEntry = index;
        char outputPath[kOutputPathSize];
        int32_t destLength = 0;
        // A name that would leave destDir, or a path too long for the buffer, is never created; like
        // a file that cannot be created, the entry is still decoded so the stream stays in step.
        file_ = -1;
        if (ComposeOutputPath(outputPath, &destLength, destDir_, entry.name, keepPath_))
            file_ = CreateOutputFileIn(outputPath, destLength, reader_.m_holdCreated);
        if (file_ == -1) pfnArchiveError(ARC_CANNOT_CREATE_FILE, nullptr);
        sink_.reset(new FileSink(file_));
        return file_ != -1 ? sink_.get() : nullptr;
    }

    ArchiveStatus End(int32_t index, ArchiveStatus r) override {
        const ArchiveStatus outcome = Finish(index, r);
        reader_.m_decodingEntry = -1;
        return outcome;
    }

private:
    ArchiveStatus Finish(int32_t index, ArchiveStatus r) {
        const ArchiveEntry& entry = reader_.m_entries[index];
        if (file_ == -1) return r != ARC_OK ? r : ARC_CANNOT_CREATE_FILE;
        SetOutputFileTime(file_, entry.dosDate, entry.dosTime);
        // Only a verified entry takes the name: a failed one leaves whatever had it before.
        if (r != ARC_OK) {
            DiscardOutputFile(file_);
            return r;
        }
        quillon::CreatedFile created;
        if (!CommitOutputFile(file_, &created)) {
            pfnArchiveError(ARC_CANNOT_CREATE_FILE, nullptr);
            return ARC_CANNOT_CREATE_FILE;
        }
        reader_.m_created.push_back(std::move(created));
        return r;
    }

    CArchiveReader& reader_;
    const char* destDir_;
    int32_t keepPath_;
    int32_t file_ = -1;
    std::unique_ptr<FileSink> sink_;
};

namespace {

// The core's walk into the caller's sink (ExtractTo). The caller gets the bytes the checksum passed
// and checks a stored digest itself, as it always has; files this reader creates are checked by it.
class GivenSink final : public quillon::EntryTarget {
public:
    explicit GivenSink(quillon::EntrySink& sink) : sink_(sink) {}
    quillon::EntrySink* Begin(int32_t) override { return &sink_; }
    ArchiveStatus End(int32_t, ArchiveStatus r) override { return r; }
    bool ChecksDigest() const override { return false; }

private:
    quillon::EntrySink& sink_;
};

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
        Session().Abandon();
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
    // The core knows the entry it decodes (one passed over included); before and after, this does.
    const int32_t decoding = pCurrentReader == this ? Session().DecodingEntry() : -1;
    m_failure.entry = decoding >= 0 ? decoding : m_decodingEntry;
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
    quillon::ArchiveSession& session = Session();
    const ArchiveStatus opened = utf8 ? session.Open(path, utf8Volumes, quillon::NextByte) : session.Open(path);
    // The stream tells of its own failures; the opening's others are reported here.
    if (session.Stage() == quillon::OpenStage::Stream) {
        m_status = opened;
        return m_status;
    }
    if (session.Stage() != quillon::OpenStage::Header) {
        const ArchiveHeader& header = session.Header();
        m_version1 = header.version1;
        m_version2 = header.version2;
        m_entryCount = header.entryCount;
        m_windowBits = header.windowBits;
        m_reserved = header.reserved;
    }
    ArchiveStatus status = opened;
    if (status == ARC_OK) status = CopyDirectory();
    if (status != ARC_OK) {
        m_status = status;
        Report(status);
        return status;
    }
    // A window that cannot be made is kept for the calls that follow, not notified.
    m_status = session.WindowStatus();
    return ARC_OK;
}

ArchiveStatus CArchiveReader::CopyDirectory() {
    // Value-initialised, so that records never reached count as absent when Close frees them.
    m_entries = new (std::nothrow) ArchiveEntry[static_cast<size_t>(m_entryCount) + 1]();
    if (m_entries == nullptr) return ARC_NO_MEMORY;
    const quillon::ArchiveSession& session = Session();
    for (int32_t i = 0; i < m_entryCount; ++i) {
        const quillon::DirectoryRecord& record = session.Entry(i);
        ArchiveEntry& entry = m_entries[i];
        entry.name = CopyText(record.name);
        entry.extra = CopyText(record.extra);
        if (entry.name == nullptr || entry.extra == nullptr) return ARC_NO_MEMORY;
        entry.extraLength = static_cast<int32_t>(record.extra.size());
        entry.size = record.size;
        entry.dosTime = record.dosTime;
        entry.dosDate = record.dosDate;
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
    Session().Close();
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
    if (first > last) return ARC_OK;
    FileTarget target(*this, destDir, keepPath);
    const ArchiveStatus r = Session().Walk(first, last, target);
    m_nextEntry = Session().NextEntry();
    m_decodingEntry = -1;
    if (r != ARC_OK) {
        Report(r);
        // Extracting everything reports a failure once more, for the whole call.
        if (all) Report(r);
    }
    return r;
}

ArchiveStatus CArchiveReader::ExtractTo(int32_t index, quillon::EntrySink& sink) {
    BeginCall();
    ARC_FORWARD_IF_ERROR(CheckDecodable(index));
    if (index < m_nextEntry) {
        Report(ARC_BAD_INDEX);
        return ARC_BAD_INDEX;
    }
    GivenSink target(sink);
    const ArchiveStatus r = Session().Walk(index, index, target);
    m_nextEntry = Session().NextEntry();
    if (r != ARC_OK) Report(r);
    return r;
}
