// archive_entry.h — one record of an archive's directory, as the reader hands it out.
#pragma once

#include <cstdint>

// The texts are NUL-terminated heap blocks of length + 1 bytes owned by the reader until Close; the
// name is in code page 1252 with a backslash between directories, as stored. size is the decoded size.
struct ArchiveEntry {
    char* name;
    int32_t extraLength;
    char* extra;
    int32_t size;
    uint16_t dosTime;
    uint16_t dosDate;
};
