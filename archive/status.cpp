// status.cpp — what each status means, in words for tools and messages.
#include "archive/status.h"

#include "quillon_status.h"

// Turns a status into a fixed English phrase through one switch, which takes
// QUILLON_DIGEST_MISMATCH along with the ARC_ codes. The phrases are string literals, so a caller
// may keep the pointer and must not free it.
const char* ArchiveStatusText(ArchiveStatus status) {
    switch (status) {
        case ARC_OK: return "no error";
        case ARC_NO_MEMORY: return "out of memory or path too long";
        case ARC_BAD_VERSION: return "unsupported archive version";
        case ARC_CANNOT_OPEN_VOLUME: return "cannot open volume";
        case ARC_READ_ERROR: return "read error";
        case ARC_FLUSH_ERROR: return "write error while extracting";
        case ARC_BAD_DATA: return "damaged archive data";
        case ARC_CANNOT_CREATE_FILE: return "cannot create output file";
        case ARC_NO_MORE_ENTRIES: return "no more entries";
        case ARC_WRITE_ERROR: return "write error";
        case ARC_BAD_INDEX: return "bad entry index";
        case ARC_NO_ARCHIVE_NAME: return "no archive name";
        case ARC_CANCELLED: return "cancelled";
        case ARC_CHECKSUM_ERROR: return "checksum mismatch";
        case ARC_ALREADY_OPEN: return "another archive is open";
        case QUILLON_DIGEST_MISMATCH: return "the entry's bytes do not match its stored digest";
        // Keeps the result from being null for a value outside the list, so it can go straight
        // into a message.
        default: return "unknown status";
    }
}
