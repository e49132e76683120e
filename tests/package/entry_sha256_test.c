/* entry_sha256_test.c — quillon_entry_sha256 from C: an archive written in memory with one entry
 * that carries a digest, one that does not and one whose stored digest is upper-case hex (as other
 * writers may store it), read back from the caller's volumes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quillon.h>

/* Writes a small archive through a callback into a fixed memory block, then reads it back through
   a volume source laid over the same block and asks for each entry's digest. The block links the
   two halves: the writer fills it, the first reader checks it, the stored hex is changed in place,
   and a second reader checks it again. Failed checks are counted rather than ending the run, and
   the count decides the exit code. */
struct memory {
    unsigned char bytes[1 << 16];
    size_t size;
};

/* Returns 1 to accept a run and 0 to refuse it. A run that fills the block to exactly 65536 bytes
   is taken; one byte more, or a second volume, is refused with nothing copied. */
static int keep(void *context, int volume, const void *bytes, size_t count) {
    struct memory *m = context;
    if (volume != 1 || m->size + count > sizeof m->bytes) return 0;
    memcpy(m->bytes + m->size, bytes, count);
    m->size += count;
    return 1;
}

/* Serves both as the source's context and as the handle of the open volume, so there is one read
   position for all openings. */
struct reading {
    const struct memory *m;
    size_t at;
};

/* NULL tells the reader that there is no volume of that number. */
static void *open_volume(void *context, int number) { return number == 1 ? context : NULL; }
/* Hands out what is left when less than the wanted size remains: with 300 bytes and the position
   at 290, a request for 64 gives 10 and the next gives 0. The position never passes the size, so
   the unsigned subtraction cannot wrap. */
static ptrdiff_t read_volume(void *context, void *volume, void *buffer, size_t size) {
    struct reading *r = volume;
    (void)context;
    if (size > r->m->size - r->at) size = r->m->size - r->at;
    memcpy(buffer, r->m->bytes + r->at, size);
    r->at += size;
    return (ptrdiff_t)size;
}
/* Rewinds, so that a volume opened again is read from its first byte. */
static void close_volume(void *context, void *volume) {
    (void)context;
    ((struct reading *)volume)->at = 0;
}

static int failures;
#define EXPECT(condition)                                                     \
    do {                                                                      \
        if (!(condition)) {                                                   \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);   \
            ++failures;                                                       \
        }                                                                     \
    } while (0)

int main(void) {
    /* Static storage keeps the 64 KB block off the stack and starts its size at zero, which keep
       relies on. */
    static struct memory archive;
    unsigned char out[32];
    /* Starts as neither 0 nor 1, so a call that leaves it unset is noticed. */
    int present = -1;

    /* The digest of "abc", so that the reader's own check passes too. */
    static const unsigned char abc[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                          0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                          0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    quillon_writer *w = quillon_writer_new();
    EXPECT(quillon_writer_to_callback(w, keep, &archive) == QUILLON_OK);
    EXPECT(quillon_writer_add_entry_sha256(w, "with", 0, 3, abc) == QUILLON_OK);
    EXPECT(quillon_writer_add_entry(w, "without", 0, 3) == QUILLON_OK);
    /* One write spans both entries: the declared sizes of 3 split it into "abc" for the first and
       "def" for the second. */
    EXPECT(quillon_writer_write(w, "abcdef", 6) == QUILLON_OK);
    EXPECT(quillon_writer_finish(w) == QUILLON_OK);
    quillon_writer_free(w);

    struct reading reading = {&archive, 0};
    quillon_volume_source source = {&reading, open_volume, read_volume, close_volume};
    quillon_reader *r = quillon_reader_new();
    EXPECT(quillon_entry_sha256(r, 0, out, &present) == QUILLON_BAD_INDEX && present == 0); /* nothing open */
    EXPECT(quillon_open_volumes(r, &source) == QUILLON_OK);
    EXPECT(quillon_entry_sha256(r, 0, out, &present) == QUILLON_OK && present == 1 && memcmp(out, abc, 32) == 0);
    EXPECT(quillon_entry_sha256(r, 1, out, &present) == QUILLON_OK && present == 0);
    /* The index equal to the entry count is a bad index here, not an end-of-archive status. */
    EXPECT(quillon_entry_sha256(r, 2, out, &present) == QUILLON_BAD_INDEX);
    EXPECT(quillon_entry_sha256(r, -1, out, &present) == QUILLON_BAD_INDEX);
    EXPECT(quillon_entry_sha256(r, 0, NULL, &present) == QUILLON_INVALID_ARGUMENT);
    EXPECT(quillon_entry_sha256(r, 0, out, NULL) == QUILLON_INVALID_ARGUMENT);
    quillon_reader_free(r);

    /* The stored hex in upper case names the same digest. */
    unsigned char *hex = NULL;
    /* The bound keeps the seven-byte comparison inside the archive and leaves at least one byte
       behind the match. */
    for (size_t i = 0; i + 7 < archive.size && hex == NULL; ++i)
        if (memcmp(archive.bytes + i, "sha256=", 7) == 0) hex = archive.bytes + i + 7;
    EXPECT(hex != NULL);
    /* A digest of 32 bytes is 64 hex digits. Only a to f change, so no length in the archive
       moves; the null test is needed because EXPECT does not stop the run. */
    for (int i = 0; hex != NULL && i < 64; ++i)
        if (hex[i] >= 'a' && hex[i] <= 'f') hex[i] = (unsigned char)(hex[i] - 'a' + 'A');
    reading.at = 0;
    r = quillon_reader_new();
    EXPECT(quillon_open_volumes(r, &source) == QUILLON_OK);
    EXPECT(quillon_entry_sha256(r, 0, out, &present) == QUILLON_OK && present == 1 && memcmp(out, abc, 32) == 0);
    quillon_reader_free(r);

    if (failures == 0) puts("entry_sha256_test: ok");
    return failures == 0 ? 0 : 1;
}
