// unpack_reader.h — the archive reader the worker uses. Its answers are the reader's own (a missing
// volume is not retried, nothing is cancelled) and it shows nothing; it only counts the output files
// that could not be created, so that the clean-up knows which files this run really wrote.
#pragma once

#include "archive/archive_reader.h"
#include "platform/framework/framework.h"

class CUnpackReader : public CArchiveReader {
public:
    int32_t OnArchiveError(int32_t code, void* data) override;

    // Extract(index, destDir, 0), and on success appends to written the name of the file made for
    // entry index, exactly as the reader created it, unless its output file could not be created.
    ArchiveStatus ExtractAndRecord(int32_t index, const char* destDir, CStringList* written);

    // What the last call's failure was, in words: the status (status when the call reported none),
    // and the volume it was met in.
    CString DescribeFailure(ArchiveStatus status) const;

private:
    int m_creationFailures = 0;
};
