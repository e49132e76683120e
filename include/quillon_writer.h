/* quillon_writer.h — writing archives from C: options, the entries' names, times and sizes, then
 * their bytes in pieces of any size, the volumes written to files or handed to a callback. C99;
 * usable from C++ (quillon/writer.h wraps it in a class).
 *
 *   quillon_writer *w = quillon_writer_new();
 *   quillon_writer_set_option(w, QUILLON_WRITER_VOLUME_SIZE, 1457664);
 *   quillon_writer_to_path(w, "disk.q");               // disk.q, disk.002, ...
 *   quillon_writer_add_entry(w, "docs/readme.txt", QUILLON_TIME_NOW, size);  // or _add_entry_sha256
 *   quillon_writer_write(w, bytes, count);              // as often as needed
 *   if (quillon_writer_finish(w) != QUILLON_OK) puts(quillon_writer_error(w));
 *   quillon_writer_free(w);
 *
 * A writer is used by one thread at a time; any number may exist at once. Every call returns a
 * status of quillon_status.h (QUILLON_INVALID_ARGUMENT for a null writer). Once writing or finishing failed, the writer is spent: every later
 * call returns the same status. */
#ifndef QUILLON_WRITER_H
#define QUILLON_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include "quillon_export.h"
#include "quillon_status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quillon_writer quillon_writer;

/* The options, set before the first quillon_writer_write or quillon_writer_finish. */
enum {
    QUILLON_WRITER_WINDOW_BITS = 1, /* 9..21: a window of 2^value bytes; default 21 */
    QUILLON_WRITER_VOLUME_SIZE = 2, /* bytes per volume file, its 2-byte number included; at least 3;
                                     * default 0: one volume of any size */
    QUILLON_WRITER_PARSER = 3,      /* QUILLON_PARSER_*; default QUILLON_PARSER_OPTIMAL */
    QUILLON_WRITER_THREADS = 4,     /* parse threads, 0: one per core; default 1; at most 4096. More
                                     * threads than cores, or than the input's segments (one per
                                     * 2^value of WINDOW_BITS bytes and more), buy nothing, so the writer
                                     * starts no more than either. The archive is the same for any number. */
    QUILLON_WRITER_VERSION1 = 5,    /* the header's version bytes, 0..255; default 1 and 90. The reader */
    QUILLON_WRITER_VERSION2 = 6,    /* takes version1 0 with any version2, else version2 90 or more. */
    QUILLON_WRITER_RESERVED = 7,    /* the header's reserved byte, 0..255; default 0 */
    QUILLON_WRITER_LEVEL = 8,       /* 0 (fastest) .. 9 (smallest): a parser and search depths chosen
                                     * together, in place of QUILLON_WRITER_PARSER; -1 (default): the
                                     * parser as set, which by default gives level 6's archive */
    QUILLON_WRITER_MEMORY_LIMIT = 9, /* bytes the encoder may take: fewer parse threads where more
                                      * would not fit, never fewer than one; default 0: no limit */
    QUILLON_WRITER_REPLACE = 10     /* to files: 1 (default) replaces the archive of that name: its first
                                     * volume, and the later volumes a read of the old set passes
                                     * through (its stale ones past the new set's count are removed);
                                     * any other file at a later volume's name fails the finish with
                                     * QUILLON_FILE_IN_THE_WAY. 0: any file at a volume's name does. */
};

enum {
    QUILLON_PARSER_GREEDY = 0, /* fastest */
    QUILLON_PARSER_LAZY = 1,
    QUILLON_PARSER_OPTIMAL = 2 /* smallest */
};

/* An entry's time: the current time when it is added. */
#define QUILLON_TIME_NOW INT64_MIN

/* Receives the archive: the bytes of volume number (1 = the first), in order; volume 2 and later
 * begin with their 2-byte number. A call for a higher number means the volume before is complete.
 * Returns nonzero to go on; 0 stops the writer with QUILLON_WRITE_ERROR. It may be called on a thread
 * the writer started (never on two at once), until quillon_writer_finish or quillon_writer_free
 * returns. */
typedef int (*quillon_volume_write_fn)(void *context, int volume, const void *bytes, size_t count);

/* Null when memory is short. */
QUILLON_API quillon_writer *quillon_writer_new(void);
/* Ends the writer's threads. An archive not finished is abandoned: the volume files it wrote are
 * removed. Null is ignored. */
QUILLON_API void quillon_writer_free(quillon_writer *writer);

/* QUILLON_INVALID_ARGUMENT for an unknown option, a value out of its range, or once writing began. */
QUILLON_API int quillon_writer_set_option(quillon_writer *writer, int option, int64_t value);

/* Where the volumes go, chosen once, before the first write. To files: first_volume (UTF-8) and the
 * names the reader derives from it (disk.q, disk.002, disk.003, ...). Each volume is written into a
 * temporary of its own beside its name (".qarc-<process>-<serial>-<volume>.tmp", created exclusively,
 * never through a link) and synced; only a successful quillon_writer_finish renames them into place,
 * the later volumes first and the first volume last, replacing the link or file at a name rather
 * than writing through it. Until then, and on any failure (a full disk: QUILLON_NO_SPACE), when the
 * writer is freed unfinished or a name is in the way, every temporary is removed and the old files
 * of those names are as they were. A crash between two renames leaves the old first volume with some
 * new later volumes (which the reader refuses by the checksums) and the remaining temporaries.
 * Or to the callback. */
QUILLON_API int quillon_writer_to_path(quillon_writer *writer, const char *first_volume);
QUILLON_API int quillon_writer_to_callback(quillon_writer *writer, quillon_volume_write_fn write, void *context);

/* Adds the next entry of the directory, before the first write: its name in UTF-8 ("/" or "\"
 * between directories; stored in code page 1252), its modification time in seconds since 1970 UTC
 * (QUILLON_TIME_NOW: the current time; stored to two seconds, times outside 1980-2107 moved to the
 * nearer end) and its size in bytes (below 2^31). QUILLON_UNSAFE_NAME for a name code page 1252
 * cannot hold or that the reader would refuse to extract (absolute, "..", a drive or a device name);
 * QUILLON_INVALID_ARGUMENT for a size too large or a directory too large. */
QUILLON_API int quillon_writer_add_entry(quillon_writer *writer, const char *name, int64_t mtime, uint64_t size);

/* As quillon_writer_add_entry, with the SHA-256 of the entry's bytes (32 bytes), stored in the entry's
 * extra string where the reader (quillon_read_entry, quillon_extract) checks it. The writer checks
 * the bytes it is given against it too: when they differ, the next quillon_writer_write or
 * quillon_writer_finish after the entry's last byte returns QUILLON_DIGEST_MISMATCH and the archive
 * is lost. QUILLON_INVALID_ARGUMENT for a null sha256. */
QUILLON_API int quillon_writer_add_entry_sha256(quillon_writer *writer, const char *name, int64_t mtime, uint64_t size,
                                                const unsigned char *sha256);

/* The entries' bytes, in directory order, in pieces of any size: a piece may end one entry and begin
 * the next. QUILLON_INVALID_ARGUMENT for more bytes than the entries hold. The first call puts out the
 * directory; from then on options, output and entries are fixed. */
QUILLON_API int quillon_writer_write(quillon_writer *writer, const void *bytes, size_t count);

/* Called now and then, on the calling thread or one the writer started (never on two at once), with
 * the entries' bytes coded so far and their total, and once more before the volumes take their names;
 * returning 0 stops the writer with QUILLON_CANCELLED (the archive is lost, as on any failure). Set
 * before the first write; null removes it. */
typedef int (*quillon_writer_progress_fn)(void *context, uint64_t done, uint64_t total);
QUILLON_API int quillon_writer_set_progress(quillon_writer *writer, quillon_writer_progress_fn progress, void *context);

/* Codes what is left and puts out the end of the archive; every thread of the writer has ended when
 * it returns. QUILLON_INVALID_ARGUMENT when the entries received fewer bytes than their sizes. To
 * files, the archive exists only when this returned QUILLON_OK. */
QUILLON_API int quillon_writer_finish(quillon_writer *writer);

/* What went wrong in the last failed call, in English ("" when nothing did); valid until the next
 * call on the writer. */
QUILLON_API const char *quillon_writer_error(const quillon_writer *writer);
/* Volumes begun so far (after quillon_writer_finish: the archive's volumes). */
QUILLON_API int quillon_writer_volume_count(const quillon_writer *writer);
/* Bytes of the archive put out so far, volume numbers included. */
QUILLON_API uint64_t quillon_writer_archive_size(const quillon_writer *writer);

/* The bytes one file can fill on a formatted medium, for QUILLON_WRITER_VOLUME_SIZE: "1.44m"
 * (2,847 sectors of 512 bytes), "1.2m", "720k", "360k" (floppies), "cd650", "cd700" (650 and 700 MiB),
 * in either case. QUILLON_INVALID_ARGUMENT for another name. */
QUILLON_API int quillon_medium_size(const char *name, uint64_t *bytes);
/* The index-th medium's name (0 = "1.44m"), or null past the last. */
QUILLON_API const char *quillon_medium_name(int index);

#ifdef __cplusplus
}
#endif

#endif
