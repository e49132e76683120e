// status.h — the status codes of every reader and decoder operation, the retry question, and the kinds
// of status notification.
#pragma once

#include <cstdint>

#include "quillon_export.h"

typedef int32_t ArchiveStatus;

enum : int32_t {
    ARC_OK = 0,
    ARC_NO_MEMORY = 1,
    ARC_BAD_VERSION = 2,
    ARC_CANNOT_OPEN_VOLUME = 3,
    ARC_READ_ERROR = 7,
    ARC_FLUSH_ERROR = 8,
    ARC_BAD_DATA = 9,
    ARC_CANNOT_CREATE_FILE = 10,
    ARC_NO_MORE_ENTRIES = 12,
    ARC_WRITE_ERROR = 13,
    ARC_BAD_INDEX = 15,
    ARC_NO_ARCHIVE_NAME = 16,
    ARC_CANCELLED = 17,
    ARC_CHECKSUM_ERROR = 18,
    ARC_ALREADY_OPEN = 20,
    // Not a status: asked of the owner when a volume cannot be opened. Nonzero answer: try again.
    ARC_QUERY_RETRY_VOLUME = 21,
};

enum : int32_t {
    NOTIFY_VOLUME_READ = 0,
    NOTIFY_EXTRACTING = 1,
    NOTIFY_SKIPPING = 2,
    NOTIFY_VOLUME_OPEN = 3,
    NOTIFY_VOLUME_CLOSE = 4,
};

// A short English description of a status, for tools and messages.
QUILLON_API const char* ArchiveStatusText(ArchiveStatus status);
