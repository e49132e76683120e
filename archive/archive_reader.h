// archive_reader.h — CArchiveReader: opens an archive, lists its directory and extracts its entries in
// directory order. One reader is current in the process at a time; notifications arrive through the
// three virtual operations, whose defaults never retry a volume and never cancel.
#pragma once

#include <cstdint>

#include "archive/format.h"
#include "archive/status.h"

class CArchiveReader {
public:
    CArchiveReader();
    // Clears the current reader when it is this one; releases nothing (Close does).
    ~CArchiveReader();

    CArchiveReader(const CArchiveReader&) = delete;
    CArchiveReader& operator=(const CArchiveReader&) = delete;

    // code: a status or the question ARC_QUERY_RETRY_VOLUME; data: null or the address of a text
    // pointer (the volume path for 3 and 21, the entry name for 13). Answer used only for 21.
    virtual int32_t OnArchiveError(int32_t code, void* data);
    // kind: NOTIFY_*; name: the volume's file-name part or the entry's stored name.
    virtual void OnArchiveStatus(int32_t kind, const char* name);
    // Byte counts of the entry being decoded. 0 cancels it.
    virtual int32_t OnArchiveProgress(int32_t done, int32_t total);

    ArchiveStatus Open(const char* path);
    void Close();
    ArchiveStatus GetEntry(int32_t index, ArchiveEntry* out);
    // index -1 extracts every remaining entry. destDir may be empty, never null.
    ArchiveStatus Extract(int32_t index, const char* destDir, int32_t keepPath);

    ArchiveStatus m_status = 0;
    int32_t m_version1 = 0;
    int32_t m_version2 = 0;
    int32_t m_entryCount = 0;
    int32_t m_windowBits = 0;
    int32_t m_nextEntry = 0;
    ArchiveEntry* m_entries = nullptr;

private:
    ArchiveStatus ExtractEntry(int32_t write, int32_t index, const char* destDir, int32_t keepPath);
    ArchiveStatus ReadDirectory();
    void FreeDirectory();
    bool m_opened = false;  // got past the single-reader check and not yet closed
    bool m_closed = false;  // Close released the opening
};

// The current reader, or null.
extern CArchiveReader* pCurrentReader;
