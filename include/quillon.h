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
 * status of quillon_status.h. A call on a reader made from inside one of its own callbacks (a
 * volume source's, a write, progress, volume or extraction callback) returns QUILLON_INVALID_ARGUMENT
 * and does nothing; quillon_close and quillon_reader_free do nothing there. The calls that only look
 * (quillon_entry_count, quillon_entry, quillon_archive_info, quillon_volume_path, quillon_volume_offset,
 * quillon_last_failure, quillon_failure_detail) may be made from callbacks.
 *
 * 1.1.0: the volume callback and folders, progress that may cancel, the archive's information, paths
 * of any length, going on past failed entries, extraction hooks and failure details; and a mend:
 * QUILLON_JUNK_PATHS writes the last component of the stored name (1.0.0 wrote the file-name part,
 * which stops at the first space, so "MY DIR\FILE.DLL" became "MY DIR/FILE.DLL"). */
#ifndef QUILLON_H
#define QUILLON_H

#include <stddef.h>
#include <stdint.h>

#include "quillon_export.h"
#include "quillon_status.h"
#include "quillon_writer.h"

#define QUILLON_VERSION_MAJOR 1
#define QUILLON_VERSION_MINOR 1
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
 * cannot decode, QUILLON_NO_MEMORY). An archive open in the reader is closed first. Paths of any
 * length are taken (1.0.0 refused more than 255 bytes). Statuses besides the reader's: QUILLON_NOT_AN_ARCHIVE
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
#define QUILLON_JUNK_PATHS 1u     /* each entry by the last component of its stored name, without its
                                   * directories ("MY DIR\FILE.DLL" gives FILE.DLL) */
#define QUILLON_OVERWRITE 2u      /* a file in the way is replaced (once the entry is verified) */
#define QUILLON_KEEP_EXISTING 4u  /* a file in the way is left as it is; not a failure */
#define QUILLON_GO_ON 8u          /* with index -1: go on past an entry that fails on its own account
                                   * (a file in the way, an unsafe name, its checksum or digest, a file
                                   * that cannot be created) while the stream is in step */
#define QUILLON_SALVAGE 16u       /* an entry that fails for damage (its checksum or digest, bad data,
                                   * the archive ending early) keeps the bytes decoded of it from real
                                   * input (all but at most the last 16 KiB: quillon_set_salvage is on
                                   * for the call) as NAME.damaged beside its name, unverified; never under its own
                                   * name. A file of that name is replaced only with QUILLON_OVERWRITE.
                                   * The extraction hooks' salvaged says what became of it. */

/* Writes entry index (-1: every entry not yet passed) below destination (UTF-8; "" is the current
 * directory), by its stored path unless QUILLON_JUNK_PATHS, with its stored time. Nothing is written
 * outside destination and no link is followed below it; each file is written to a temporary beside
 * its name and takes the name only once verified, so a failed entry leaves what was there. A file in
 * the way fails the entry with QUILLON_FILE_IN_THE_WAY unless QUILLON_OVERWRITE or
 * QUILLON_KEEP_EXISTING (or the in_the_way hook answers); a name that would leave destination fails it
 * with QUILLON_UNSAFE_NAME (its bytes are still decoded); a full disk with QUILLON_NO_SPACE. With -1
 * extraction stops at the first entry that fails; with -1 and QUILLON_GO_ON it goes on past entries
 * that fail on their own account and stops only where the stream or the destination cannot go on (the
 * archive damaged or cut short, a full disk, a cancel); it returns the first failure, and each entry's
 * status reaches the extraction hooks' done. */
QUILLON_API int quillon_extract(quillon_reader *reader, int32_t index, const char *destination, unsigned flags);

/* The volume callback's answers. */
#define QUILLON_VOLUME_GIVE_UP 0    /* the volume is missing: QUILLON_ENDS_EARLY */
#define QUILLON_VOLUME_TRY_AGAIN 1  /* try the path tried again (say, a disc was inserted) */
#define QUILLON_VOLUME_PATH 2       /* try answer->path instead; the later volumes are named from it */
#define QUILLON_VOLUME_SOURCE 3     /* read the volume from answer->source: its open(context, number)
                                     * is called once for this volume, then read and close as usual */

typedef struct quillon_volume_answer {
    const char *path;               /* QUILLON_VOLUME_PATH: UTF-8, copied */
    quillon_volume_source source;   /* QUILLON_VOLUME_SOURCE: copied; its context must stay valid
                                     * until the volume is closed */
} quillon_volume_answer;

/* Asked when volume number (2 and later) of an archive opened by path is not at path_tried (UTF-8:
 * where the naming rule puts it, or the last answer's path) nor in the volume folders. answer is
 * zeroed; returns one of QUILLON_VOLUME_*. Asked again while the answers fail. */
typedef int (*quillon_volume_fn)(void *context, int32_t number, const char *path_tried,
                                 quillon_volume_answer *answer);
/* Sets (or, with null, removes) the reader's volume callback; kept across openings. Without one a
 * volume that is not found is missing, as in 1.0.0. */
QUILLON_API int quillon_set_volume_callback(quillon_reader *reader, quillon_volume_fn callback, void *context);
/* Later volumes that are not where the naming rule puts them are looked for in these folders
 * (UTF-8, copied), in order, by the same file name, and then in the first volume's folder, before the
 * volume callback is asked. count 0 removes them; kept across openings. */
QUILLON_API int quillon_set_volume_folders(quillon_reader *reader, const char *const *folders, size_t count);

/* Told the bytes of the archive's entries decoded so far in this opening (those passed over
 * included) of all of them, and the entry being decoded; returns nonzero to go on, 0 to cancel
 * (QUILLON_CANCELLED; the stream is then inside the entry, so later reads fail the same way). Called
 * at each entry's start and end and at most every few KiB in between. */
typedef int (*quillon_progress_fn)(void *context, uint64_t done, uint64_t total, int32_t entry);
/* Sets (or, with null, removes) the progress callback; kept across openings. */
QUILLON_API int quillon_set_progress_callback(quillon_reader *reader, quillon_progress_fn callback, void *context);

/* What the open archive's header and directory say, and how far its volumes were read. */
typedef struct quillon_archive_info {
    uint8_t header[8];          /* the header bytes as stored */
    uint8_t version1, version2; /* header bytes 2 and 3 */
    uint8_t window_byte;        /* header byte 6 as stored */
    uint8_t reserved;           /* header byte 7 */
    uint64_t window_size;       /* 2^(window_byte & 31) bytes */
    int32_t entry_count;
    uint64_t directory_size;    /* bytes of the directory after the header */
    uint64_t total_size;        /* bytes of every entry, decoded */
    int32_t volumes_opened;     /* volumes opened so far, the first included: quillon_volume_path */
    int32_t current_volume;     /* the volume being read (1 = the first) */
    int32_t next_entry;         /* the entry the stream is at; those before it are passed */
} quillon_archive_info;

/* QUILLON_BAD_INDEX when no archive is open. */
QUILLON_API int quillon_archive_information(const quillon_reader *reader, quillon_archive_info *info);
/* How many bytes of the volume being read (quillon_archive_info's current_volume) the decoder has
 * taken, its two-byte number included: after a failure, where in that volume it stopped, to within
 * the few bytes the decoder reads ahead. QUILLON_BAD_INDEX when no archive is open. */
QUILLON_API int quillon_volume_offset(const quillon_reader *reader, uint64_t *offset);
/* The UTF-8 path of the index-th volume opened (0 = the first; "" for a volume of the caller's), or
 * null past volumes_opened. Valid until the reader is closed, opened anew or freed. */
QUILLON_API const char *quillon_volume_path(const quillon_reader *reader, int32_t index);

/* What quillon_extract does with each entry, beyond its flags. */
typedef struct quillon_extract_hooks {
    void *context;
    /* A file (or link) has the entry's name, at path (UTF-8, below the destination): answers
     * QUILLON_OVERWRITE, QUILLON_KEEP_EXISTING, or 0 to fail the entry (QUILLON_FILE_IN_THE_WAY).
     * Null: the flags decide. */
    unsigned (*in_the_way)(void *context, int32_t entry, const char *path);
    /* Each entry's outcome once it is done: QUILLON_OK (also when kept) or its failure, whose record
     * quillon_last_failure and quillon_failure_detail give while this is called. May be null. */
    void (*done)(void *context, int32_t entry, int status);
    /* With QUILLON_SALVAGE, before done of an entry whose salvage was tried: QUILLON_OK when the
     * bytes decoded of it were kept at path (UTF-8, below the destination), QUILLON_FILE_IN_THE_WAY
     * when a file has that name (nothing kept; told before the entry is decoded), else the status
     * that kept them from being written, with the file it is about in path and the system's words
     * in reason ("" when none). May be null. */
    void (*salvaged)(void *context, int32_t entry, const char *path, int status, const char *reason);
} quillon_extract_hooks;
/* Sets (copied) or, with null, removes the extraction hooks; kept across openings. */
QUILLON_API int quillon_set_extract_hooks(quillon_reader *reader, const quillon_extract_hooks *hooks);

/* Salvage (nonzero) or not (0, the default); kept across openings. In salvage an entry that fails on
 * its data (damaged, cut short, a volume missing, its checksum or digest) still delivers the bytes
 * decoded from real input before the failure, all but at most the last 16 KiB: quillon_read_entry
 * hands them to write and returns the failure, which says they are not verified. Without it the
 * bytes still waiting in the decoder's window (up to the window's size) are dropped at a failure.
 * Sound entries decode as without it. */
QUILLON_API int quillon_set_salvage(quillon_reader *reader, int salvage);

/* A failure's file and the system's reason, beside quillon_failure. */
typedef struct quillon_failure_detail {
    const char *file;         /* UTF-8: the file the failure is about (a file extracted, a volume,
                               * the archive), "" when none */
    const char *reason;       /* the system's words ("Permission denied") or "", in English */
    int system_error;         /* errno, or GetLastError() on Windows; 0 when the system gave none */
} quillon_failure_detail;
/* The detail of the failure quillon_last_failure gives; texts valid until the next call on the reader. */
QUILLON_API void quillon_failure_details(const quillon_reader *reader, quillon_failure_detail *detail);

/* A short English text for a status; never null. */
QUILLON_API const char *quillon_status_text(int status);
/* The status's name as quillon_status.h spells it ("QUILLON_DIGEST_MISMATCH"), or null for a value
 * that is no status. Every status is below 256: a binding builds its table by asking for 0 to 255. */
QUILLON_API const char *quillon_status_name(int status);

/* The SHA-256 that entry index's extra string carries, the digest quillon_read_entry checks: with
 * *present 1 its 32 bytes are in sha256; *present 0 when the entry carries none (only its checksum
 * vouches for it). QUILLON_BAD_INDEX when index is not below quillon_entry_count. */
QUILLON_API int quillon_entry_sha256(const quillon_reader *reader, int32_t index, unsigned char *sha256, int *present);
/* The last failed call's status and where it stopped; failure->status is QUILLON_OK when the last
 * call succeeded. */
QUILLON_API void quillon_last_failure(const quillon_reader *reader, quillon_failure *failure);

/* "MAJOR.MINOR.PATCH" of the library the program runs with (the macros above are the header's). */
QUILLON_API const char *quillon_version_string(void);

#ifdef __cplusplus
}
#endif

#endif
