// archive_reader.cpp — the reader object: opening, the directory, extraction in directory order, and
// the forwarders that carry the stream's and the decoder's notifications to the current reader.
#include "archive/archive_reader.h"

#include <cstring>
#include <new>

#include "archive/bit_register.h"
#include "archive/hooks.h"
#include "archive/output_file.h"
#include "archive/stored_name.h"
#include "archive/volume_stream.h"
#include "decoder/window_decoder.h"
#include "platform/platform.h"

CArchiveReader* pCurrentReader = nullptr;

namespace {

int32_t ForwardError(int32_t code, void* data) { return pCurrentReader->OnArchiveError(code, data); }
void ForwardStatus(int32_t kind, const char* name) { pCurrentReader->OnArchiveStatus(kind, name); }
int32_t ForwardProgress(int32_t done, int32_t total) { return pCurrentReader->OnArchiveProgress(done, total); }

// Composes destDir, a backslash unless destDir ends with one, and the part of the stored name that
// is kept. Returns false when the result would not fit the buffer or the name could leave destDir.
bool ComposeOutputPath(char (&out)[kOutputPathSize], const char* destDir, const char* name, int32_t keepPath) {
    const bool emptyDest = destDir[0] == '\0';
    const char* appended;
    if (keepPath != 0)
        appended = (name[0] == '\\' && !emptyDest) ? name + 1 : name;
    else
        appended = GetFileNamePart(name);
    if (!IsContainedName(appended)) return false;
    const int32_t destLength = lstrlenA(destDir);
    const bool needsSeparator = emptyDest || *CharPrevA(destDir, destDir + destLength) != '\\';
    if (destLength + (needsSeparator ? 1 : 0) + lstrlenA(appended) >= kOutputPathSize) return false;
    lstrcpyA(out, destDir);
    if (needsSeparator) lstrcatA(out, "\\");
    lstrcatA(out, appended);
    return true;
}

}  // namespace

CArchiveReader::CArchiveReader() {
    pfnArchiveError = ForwardError;
    pfnArchiveStatus = ForwardStatus;
    pfnArchiveProgress = ForwardProgress;
}

CArchiveReader::~CArchiveReader() {
    if (pCurrentReader != this) return;
    // An opening its owner never closed is released here, without notifications: the derived part
    // of this object is already gone.
    if (m_opened) {
        VolumeStream::Abandon();
        WindowDecoder::Free();
        FreeDirectory();
    }
    pCurrentReader = nullptr;
}

int32_t CArchiveReader::OnArchiveError(int32_t, void*) { return 0; }
void CArchiveReader::OnArchiveStatus(int32_t, const char*) {}
int32_t CArchiveReader::OnArchiveProgress(int32_t, int32_t) { return 1; }

ArchiveStatus CArchiveReader::Open(const char* path) {
    if (pCurrentReader != nullptr) {
        m_status = ARC_ALREADY_OPEN;
        OnArchiveError(ARC_ALREADY_OPEN, nullptr);
        return ARC_ALREADY_OPEN;
    }
    m_status = ARC_OK;
    m_entries = nullptr;
    m_nextEntry = 0;
    pCurrentReader = this;
    m_opened = true;
    if (path == nullptr) {
        m_status = ARC_NO_ARCHIVE_NAME;
        OnArchiveError(ARC_NO_ARCHIVE_NAME, nullptr);
        return ARC_NO_ARCHIVE_NAME;
    }
    VolumeStream::Open(path);
    m_status = VolumeStream::Status();
    if (m_status != ARC_OK) return m_status;

    uint8_t headerBytes[kArchiveHeaderSize];
    BitRegister::ReadBytes(headerBytes, kArchiveHeaderSize);
    const ArchiveHeader header = ParseArchiveHeader(headerBytes);
    if (!HasArchiveMagic(header)) {
        m_status = ARC_BAD_DATA;
        OnArchiveError(ARC_BAD_DATA, nullptr);
        return ARC_BAD_DATA;
    }
    m_version1 = header.version1;
    m_version2 = header.version2;
    m_entryCount = header.entryCount;
    m_windowBits = header.windowBits;
    if (!IsAcceptedVersion(header.version1, header.version2)) {
        m_status = ARC_BAD_VERSION;
        OnArchiveError(ARC_BAD_VERSION, nullptr);
        return ARC_BAD_VERSION;
    }
    ArchiveStatus directoryStatus = ReadDirectory();
    if (directoryStatus != ARC_OK) {
        m_status = directoryStatus;
        OnArchiveError(directoryStatus, nullptr);
        return directoryStatus;
    }
    WindowDecoder::Init(m_windowBits);
    m_status = WindowDecoder::Status();
    return ARC_OK;
}

ArchiveStatus CArchiveReader::ReadDirectory() {
    // Value-initialised, so that records never reached count as absent when Close frees them.
    m_entries = new (std::nothrow) ArchiveEntry[static_cast<size_t>(m_entryCount) + 1]();
    if (m_entries == nullptr) return ARC_NO_MEMORY;
    for (int32_t i = 0; i < m_entryCount; ++i) {
        ArchiveEntry& entry = m_entries[i];
        entry.name = ReadCountedString(nullptr);
        entry.extra = ReadCountedString(&entry.extraLength);
        if (entry.name == nullptr || entry.extra == nullptr) return ARC_NO_MEMORY;
        uint8_t fields[8];
        BitRegister::ReadBytes(fields, sizeof fields);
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
    VolumeStream::Close();
    WindowDecoder::Free();
    FreeDirectory();
    m_opened = false;
    m_closed = true;
}

ArchiveStatus CArchiveReader::GetEntry(int32_t index, ArchiveEntry* out) {
    if (m_status != ARC_OK) return m_status;
    if (index >= 0 && index < m_entryCount && m_entries != nullptr) {
        *out = m_entries[index];
        return ARC_OK;
    }
    const ArchiveStatus code = index == m_entryCount ? ARC_NO_MORE_ENTRIES : ARC_BAD_INDEX;
    OnArchiveError(code, nullptr);
    return code;
}

ArchiveStatus CArchiveReader::Extract(int32_t index, const char* destDir, int32_t keepPath) {
    if (m_status != ARC_OK) return m_status;
    if (index >= m_entryCount) {
        const ArchiveStatus code = index == m_entryCount ? ARC_NO_MORE_ENTRIES : ARC_BAD_INDEX;
        OnArchiveError(code, nullptr);
        return code;
    }
    // Nothing to decode from once the opening was released (or never made).
    if (!m_opened || m_closed) {
        OnArchiveError(ARC_BAD_INDEX, nullptr);
        return ARC_BAD_INDEX;
    }
    if (index == -1) {
        for (int32_t i = m_nextEntry; i < m_entryCount; ++i) {
            const ArchiveStatus r = Extract(i, destDir, keepPath);
            if (r != ARC_OK) {
                OnArchiveError(r, nullptr);
                return r;
            }
        }
        return ARC_OK;
    }
    if (index < m_nextEntry) {
        OnArchiveError(ARC_BAD_INDEX, nullptr);
        return ARC_BAD_INDEX;
    }
    ArchiveStatus r;
    do {
        r = ExtractEntry(m_nextEntry == index ? 1 : 0, m_nextEntry, destDir, keepPath);
        ++m_nextEntry;
    } while (r == ARC_OK && m_nextEntry <= index);
    if (r != ARC_OK) OnArchiveError(r, nullptr);
    return r;
}

ArchiveStatus CArchiveReader::ExtractEntry(int32_t write, int32_t index, const char* destDir, int32_t keepPath) {
    const ArchiveEntry& entry = m_entries[index];
    int32_t file = -1;
    char outputPath[kOutputPathSize];
    if (write != 0) {
        // A name that would leave destDir, or a path too long for the buffer, is never created; like
        // a file that cannot be created, the entry is still decoded so the stream stays in step.
        if (ComposeOutputPath(outputPath, destDir, entry.name, keepPath)) file = CreateOutputFile(outputPath);
        if (file == -1) pfnArchiveError(ARC_CANNOT_CREATE_FILE, nullptr);
    }
    const ArchiveStatus r = WindowDecoder::DecodeEntry(file, entry.size, write != 0 ? NOTIFY_EXTRACTING : NOTIFY_SKIPPING,
                                                       entry.name);
    if (write == 0) return r;
    if (file == -1) return r != ARC_OK ? r : ARC_CANNOT_CREATE_FILE;
    SetOutputFileTime(file, entry.dosDate, entry.dosTime);
    _lclose(file);
    // Deleted by its composed path; where the system created it under a name of its own (the OEM
    // round trip of a character the OEM set lacks), the composed path is not there and that one goes.
    if (r != ARC_OK && _unlink(outputPath) != 0 && std::strcmp(outputPath, CreatedOutputPath()) != 0)
        _unlink(CreatedOutputPath());
    return r;
}
