/* quillon.h — the library's C interface: readers over contexts of their own, any number at once,
 * each used by one thread at a time; and the writer (quillon_writer.h). C99, usable from C++ and
 * from any language's foreign-function interface. Nothing here prints, shows or asks anything.
 *
 *   quillon_reader *r = quillon_reader_new();
 *   int status = quillon_open(r, "/media/disc/setup.q");      // later volumes: setup.002, ...
 *   for (int32_t i = 0; status == QUILLON_OK && i < quillon_entry_count(r); ++i) {
 *       quillon_entry_info e;
 *       quillon_entry(r, i, &e);                                // e.name in UTF-8
 *       status = quillon_read_entry(r, i, my_write, my_context); // bytes verified when QUILLON_OK
 *   }
 *   if (status != QUILLON_OK) puts(quillon_status_text(status));
 *   quillon_reader_free(r);
 *
 * Entries decode in directory order: an entry passed over (read_entry or extract of a later one)
 * cannot be read again without opening the archive anew. Every call that returns int returns a
 * status of quillon_status.h. */
#ifndef QUILLON_H
#define QUILLON_H

#include <stddef.h>
#include <stdint.h>

#include "quillon_export.h"
#include "quillon_status.h"
#include "quillon_writer.h"

#define QUILLON_VERSION_MAJOR 1
#define QUILLON_VERSION_MINOR 0
#define QUILLON_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quillon_reader quillon_reader;

/* An archive's volumes from the caller: memory, a network, a disc image. open gives volume number
 * (1 = the first, 2 = the volume beginning with the bytes 02 00, ...) or null when there is none;
 * read fills buffer with up to size bytes of it and gives the count, 0 at its end, -1 on an error;
 * close ends it. At most one volume is open at a time. The callbacks are called on the thread that
 * calls the reader, until the reader is closed, opened anew or freed. */
typedef struct quillon_volume_source {
    void *context;
    void *(*open)(void *context, int number);
    ptrdiff_t (*read)(void *context, void *volume, void *buffer, size_t size);
    void (*close)(void *context, void *volume);
} quillon_volume_source;

/* One entry of the directory. The texts belong to the reader and stay valid until it is closed,
 * opened anew or freed. */
typedef struct quillon_entry_info {
    const char *name;         /* UTF-8, "/" between directories */
    const char *stored_name;  /* as stored: code page 1252 bytes, "\" between directories */
    const char *extra;        /* the second directory string as stored (NUL-terminated too) */
    size_t extra_length;
    uint64_t size;            /* bytes when decoded */
    uint16_t dos_date;        /* as stored */
    uint16_t dos_time;
    int64_t mtime;            /* the DOS date and time read as UTC, in seconds since 1970;
                               * QUILLON_NO_TIME when they are no valid date */
} quillon_entry_info;

#define QUILLON_NO_TIME INT64_MIN

/* Where and why the last failed call stopped. */
typedef struct quillon_failure {
    int status;               /* QUILLON_OK when the last call did not fail */
    int32_t entry;            /* the entry being read or written, or -1 (opening, directory) */
    int32_t volume;           /* the volume being read (1 = the first), 0 before any */
    const char *volume_path;  /* that volume's path in UTF-8; "" for volumes of a quillon_volume_source
                               * or before any; valid until the next call on the reader */
} quillon_failure;

/* Takes the next count bytes of an entry; returns nonzero to go on, 0 to stop (QUILLON_WRITE_ERROR).
 * The bytes are not verified until the call that delivers them returns QUILLON_OK. */
typedef int (*quillon_write_fn)(void *context, const void *bytes, size_t count);

/* Null when memory is short. */
QUILLON_API quillon_reader *quillon_reader_new(void);
/* Closes what is open and frees the reader. Null is ignored. */
QUILLON_API void quillon_reader_free(quillon_reader *reader);

/* Opens the archive whose first volume is first_volume, a UTF-8 path on every system (POSIX paths as
 * they are, on Windows through the wide calls); later volumes are looked for beside it (disk.q,
 * disk.002, disk.003, ...). Reads the header and the directory and sets up the decoder's window; a
 * window the archive asks for that cannot be made fails here (QUILLON_BAD_DATA for a size the format
 * cannot decode, QUILLON_NO_MEMORY). An archive open in the reader is closed first. Paths of more than
 * 255 bytes are refused (QUILLON_NO_MEMORY). Statuses besides the reader's: QUILLON_NOT_AN_ARCHIVE
 * (empty, another kind of file, a directory or FIFO), QUILLON_LATER_VOLUME_FIRST (disk.003 given),
 * QUILLON_ENDS_EARLY (a later volume missing or cut short inside the directory), QUILLON_WRONG_VOLUME
 * (a later volume of another set). */
QUILLON_API int quillon_open(quillon_reader *reader, const char *first_volume);
/* The same with volumes from source (copied; its context must stay valid while the archive is open). */
QUILLON_API int quillon_open_volumes(quillon_reader *reader, const quillon_volume_source *source);
/* Closes the archive (also done by quillon_open, quillon_open_volumes and quillon_reader_free). */
QUILLON_API void quillon_close(quillon_reader *reader);

/* Entries of the open archive's directory; 0 when none is open. */
QUILLON_API int32_t quillon_entry_count(const quillon_reader *reader);
/* QUILLON_BAD_INDEX when index is not below quillon_entry_count. */
QUILLON_API int quillon_entry(const quillon_reader *reader, int32_t index, quillon_entry_info *info);

/* Decodes the entries before index without output and entry index into write. QUILLON_OK only when
 * its checksum matched, and its SHA-256 where its extra string carries one ("sha256=<hex>";
 * otherwise QUILLON_DIGEST_MISMATCH). QUILLON_BAD_INDEX for an entry passed over already; after a
 * failure that leaves the stream inside an entry (anything but QUILLON_CHECKSUM_ERROR and
 * QUILLON_DIGEST_MISMATCH) every later read gives the same status. */
QUILLON_API int quillon_read_entry(quillon_reader *reader, int32_t index, quillon_write_fn write, void *context);

/* Flags of quillon_extract. */
#define QUILLON_JUNK_PATHS 1u     /* each entry by its file-name part, without its directories */
#define QUILLON_OVERWRITE 2u      /* a file in the way is replaced (once the entry is verified) */
#define QUILLON_KEEP_EXISTING 4u  /* a file in the way is left as it is; not a failure */

/* Writes entry index (-1: every entry not yet passed) below destination (UTF-8; "" is the current
 * directory), by its stored path unless QUILLON_JUNK_PATHS, with its stored time. Nothing is written
 * outside destination and no link is followed below it; each file is written to a temporary beside
 * its name and takes the name only once verified, so a failed entry leaves what was there. A file in
 * the way fails the entry with QUILLON_FILE_IN_THE_WAY unless QUILLON_OVERWRITE or
 * QUILLON_KEEP_EXISTING; a name that would leave destination fails it with QUILLON_UNSAFE_NAME (its
 * bytes are still decoded); a full disk with QUILLON_NO_SPACE. With -1 extraction stops at the first
 * entry that fails. */
QUILLON_API int quillon_extract(quillon_reader *reader, int32_t index, const char *destination, unsigned flags);

/* A short English text for a status; never null. */
QUILLON_API const char *quillon_status_text(int status);
/* The status's name as quillon_status.h spells it ("QUILLON_DIGEST_MISMATCH"), or null for a value
 * that is no status. Every status is below 256: a binding builds its table by asking for 0 to 255. */
QUILLON_API const char *quillon_status_name(int status);
/* The last failed call's status and where it stopped; failure->status is QUILLON_OK when the last
 * call succeeded. */
QUILLON_API void quillon_last_failure(const quillon_reader *reader, quillon_failure *failure);

/* "MAJOR.MINOR.PATCH" of the library the program runs with (the macros above are the header's). */
QUILLON_API const char *quillon_version_string(void);

#ifdef __cplusplus
}
#endif

#endif
