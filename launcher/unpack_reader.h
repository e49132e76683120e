// unpack_reader.h — the archive reader the worker uses. Its answers are the reader's own (a missing
// volume is not retried, nothing is cancelled) and it shows nothing; it counts the output files that
// could not be created, and hands on the reader's record of each file it created, so that the
// installer started and the files deleted are exactly those this run wrote.
#pragma once

#include <vector>

#include "archive/archive_reader.h"
#include "platform/framework/framework.h"

class CUnpackReader : public CArchiveReader {
public:
    int32_t OnArchiveError(int32_t code, void* data) override;

    CUnpackReader() { HoldCreatedFiles(true); }

    // Extract(index, destDir, 0), and on success appends to written the reader's record of the file
    // it created for entry index (its path below destDir, its identity, the file held open), unless
    // its output file could not be created.
    ArchiveStatus ExtractAndRecord(int32_t index, const char* destDir, std::vector<quillon::CreatedFile>* written);

    // What the last call's failure was, in words: the status (status when the call reported none),
    // and the volume it was met in.
    CString DescribeFailure(ArchiveStatus status) const;

private:
    int m_creationFailures = 0;
};
