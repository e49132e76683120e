// archive_reader.h — CArchiveReader: opens an archive, lists its directory and decodes its entries in
// directory order, into files (Extract) or into a sink of the caller's (ExtractTo).
//
// Every CArchiveReader runs on one process-wide engine: one reader is open in the process at a time
// (a second Open fails with ARC_ALREADY_OPEN), and its calls are not to be made from two threads. A
// program that wants archives decoded in parallel uses the C interface (quillon.h beside this
// folder) or quillon::Reader, one reader per thread. Notifications arrive through the three virtual
// operations, whose defaults never retry a volume and never cancel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillon/archive_entry.h"
#include "quillon/created_file.h"
#include "quillon/entry_sink.h"
#include "quillon/status.h"
#include "quillon_export.h"

namespace quillon {

// The first failure reported during the last call of the reader (Open, GetEntry, Extract, ExtractTo).
struct ArchiveFailure {
    ArchiveStatus status = ARC_OK;  // ARC_OK: the call reported none
    int32_t entry = -1;             // the entry being decoded or created, or -1 (opening, directory)
    int32_t volume = 0;             // number of the volume being read (1 = the first), 0 before any
    std::string volumePath;         // that volume's path as the system spells it ("" before any)
};

// What the header and the directory say, and how far the volumes have been read.
struct ArchiveLayout {
    uint8_t version1 = 0;
    uint8_t version2 = 0;
    uint8_t windowBits = 0;      // the header byte as stored; the window is 2^(windowBits & 31) bytes
    uint8_t reserved = 0;
    int32_t entryCount = 0;
    int64_t directoryBytes = 0;  // bytes of the directory, after the 8 header bytes
    int32_t volumesOpened = 0;   // volumes opened so far in this opening, the first one included
    int32_t currentVolume = 0;   // number of the volume being read, 0 before an opening
};

}  // namespace quillon

class QUILLON_API CArchiveReader {
public:
    CArchiveReader();
    // Clears the current reader when it is this one; an opening never closed is released silently.
    virtual ~CArchiveReader();

    CArchiveReader(const CArchiveReader&) = delete;
    CArchiveReader& operator=(const CArchiveReader&) = delete;

    // code: a status or the question ARC_QUERY_RETRY_VOLUME; data: null or the address of a text
    // pointer (the volume path for 3 and 21, the entry name for 13). Answer used only for 21: nonzero
    // tries the volume again; the owner may first point the text pointer at another path (255 bytes
    // at most), which is tried instead and names the later volumes.
    virtual int32_t OnArchiveError(int32_t code, void* data);
    // kind: NOTIFY_*; name: the volume's file-name part or the entry's stored name.
    virtual void OnArchiveStatus(int32_t kind, const char* name);
    // Byte counts of the entry being decoded. 0 cancels it.
    virtual int32_t OnArchiveProgress(int32_t done, int32_t total);

    // path: the first volume. A path of the system's own form ("/" on POSIX, either separator on
    // Windows), absolute or relative to the current directory; later volumes are looked for beside it.
    ArchiveStatus Open(const char* path);
    // Open with path in UTF-8, on Windows through the wide calls (a path outside the ANSI code page
    // works); later volumes are named from it byte by byte, and the texts the notifications carry
    // are UTF-8 too.
    ArchiveStatus OpenUtf8(const char* path);
    void Close();
    ArchiveStatus GetEntry(int32_t index, ArchiveEntry* out);
    // Decodes the entries up to index in order and writes entry index below destDir (its stored path
    // with keepPath, else its file-name part), with the stored date and time. index -1 extracts every
    // remaining entry. destDir "" is the current directory; never null. A stored name that would leave
    // destDir is not created (ARC_CANNOT_CREATE_FILE, the entry still decoded).
    ArchiveStatus Extract(int32_t index, const char* destDir, int32_t keepPath);
    // Decodes entry index into sink, passing over the entries before it as Extract does (the same
    // statuses, notifications and NextEntry()); composes no path, creates no file, shows nothing.
    // The bytes are verified only when the call returns ARC_OK.
    ArchiveStatus ExtractTo(int32_t index, quillon::EntrySink& sink);

    // The index of the next entry in the stream: entries before it can no longer be decoded.
    int32_t NextEntry() const { return m_nextEntry; }
    const quillon::ArchiveFailure& LastFailure() const { return m_failure; }
    // Every file Extract created since Open, in order: its path below the destination it was given
    // and its identity, so that a caller uses and removes exactly the files this opening wrote.
    const std::vector<quillon::CreatedFile>& CreatedFiles() const { return m_created; }
    // From the next Extract on, each record also holds its file open for reading (CreatedFile::held).
    void HoldCreatedFiles(bool hold) { m_holdCreated = hold; }
    quillon::ArchiveLayout Layout() const;

    ArchiveStatus m_status = 0;
    int32_t m_version1 = 0;
    int32_t m_version2 = 0;
    int32_t m_entryCount = 0;
    int32_t m_windowBits = 0;
    int32_t m_nextEntry = 0;
    ArchiveEntry* m_entries = nullptr;

private:
    friend struct ReaderNotifications;
    class FileTarget;
    ArchiveStatus OpenWith(const char* path, bool utf8);
    ArchiveStatus CheckDecodable(int32_t index);
    ArchiveStatus CopyDirectory();
    void FreeDirectory();
    void BeginCall();
    void RecordFailure(int32_t code, void* data);
    void Report(ArchiveStatus code);
    bool m_opened = false;  // got past the single-reader check and not yet closed
    bool m_closed = false;  // Close released the opening
    int32_t m_decodingEntry = -1;
    int32_t m_volumesOpened = 0;
    uint8_t m_reserved = 0;
    quillon::ArchiveFailure m_failure;
    std::vector<quillon::CreatedFile> m_created;
    bool m_holdCreated = false;
};

// The current reader, or null.
extern QUILLON_API CArchiveReader* pCurrentReader;
