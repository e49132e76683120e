/* quillon_status.h — the statuses every quillon_* call returns: 0 for success, the reader's codes
 * with their numbers, then the verdicts the tools give. C99; usable from C++. */
#ifndef QUILLON_STATUS_H
#define QUILLON_STATUS_H

enum {
    QUILLON_OK = 0,
    QUILLON_NO_MEMORY = 1,
    QUILLON_BAD_VERSION = 2,
    QUILLON_CANNOT_OPEN_VOLUME = 3,
    QUILLON_READ_ERROR = 7,
    QUILLON_FLUSH_ERROR = 8,
    QUILLON_BAD_DATA = 9,
    QUILLON_CANNOT_CREATE_FILE = 10,
    QUILLON_NO_MORE_ENTRIES = 12,
    QUILLON_WRITE_ERROR = 13,
    QUILLON_BAD_INDEX = 15,
    QUILLON_NO_ARCHIVE_NAME = 16,
    QUILLON_CANCELLED = 17,
    QUILLON_CHECKSUM_ERROR = 18,
    QUILLON_ALREADY_OPEN = 20,
    /* 21 is the reader's retry question, never a status. */
    QUILLON_NOT_AN_ARCHIVE = 22,
    QUILLON_LATER_VOLUME_FIRST = 23,
    QUILLON_ENDS_EARLY = 24,     /* a volume missing or a file cut short */
    QUILLON_WRONG_VOLUME = 25,   /* not the volume expected */
    QUILLON_DIGEST_MISMATCH = 26,
    QUILLON_UNSAFE_NAME = 27,
    QUILLON_FILE_IN_THE_WAY = 28,
    QUILLON_NO_SPACE = 29,
    /* A value or a call the interface refuses: an option out of range, a call out of order, more or
     * fewer bytes than the entries' sizes. */
    QUILLON_INVALID_ARGUMENT = 30
};

#endif
