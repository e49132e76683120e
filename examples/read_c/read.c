/* read.c — the C interface as a C program uses it, built against the installed package:
 *   quillon_read ARCHIVE MEMORY_DIR DESTINATION
 * reads every entry of ARCHIVE into memory and writes each copy to MEMORY_DIR/<index>, then opens the
 * archive again and extracts each entry below DESTINATION, replacing files that are in the way.
 * Prints one line per entry and step: "read|extract INDEX STATUS NAME". Exit status 0 when it could
 * run to the end, whatever the entries' statuses. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quillon.h>

struct buffer {
    unsigned char *bytes;
    size_t size, capacity;
};

static int take(void *context, const void *bytes, size_t count) {
    struct buffer *b = context;
    if (b->size + count > b->capacity) {
        size_t capacity = b->capacity ? b->capacity : 4096;
        while (capacity < b->size + count) capacity *= 2;
        unsigned char *grown = realloc(b->bytes, capacity);
        if (grown == NULL) return 0; /* the reader answers QUILLON_WRITE_ERROR */
        b->bytes = grown;
        b->capacity = capacity;
    }
    memcpy(b->bytes + b->size, bytes, count);
    b->size += count;
    return 1;
}

static int save(const char *dir, int32_t index, const struct buffer *b) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%d", dir, (int)index);
    FILE *f = fopen(path, "wb");
    if (f == NULL) return 0;
    const int ok = fwrite(b->bytes, 1, b->size, f) == b->size;
    return fclose(f) == 0 && ok;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s ARCHIVE MEMORY_DIR DESTINATION\n", argv[0]);
        return 2;
    }
    printf("library %s, header %d.%d.%d\n", quillon_version_string(), QUILLON_VERSION_MAJOR,
           QUILLON_VERSION_MINOR, QUILLON_VERSION_PATCH);
    quillon_reader *reader = quillon_reader_new();
    if (reader == NULL) return 1;

    int status = quillon_open(reader, argv[1]);
    if (status != QUILLON_OK) {
        quillon_failure failure;
        quillon_last_failure(reader, &failure);
        printf("open %d %s (volume %d %s)\n", status, quillon_status_text(status), (int)failure.volume,
               failure.volume_path);
        quillon_reader_free(reader);
        return 1;
    }
    for (int32_t i = 0; i < quillon_entry_count(reader); ++i) {
        quillon_entry_info entry;
        quillon_entry(reader, i, &entry);
        struct buffer copy = {NULL, 0, 0};
        status = quillon_read_entry(reader, i, take, &copy);
        /* Only a verified copy is kept. */
        if (status == QUILLON_OK && !save(argv[2], i, &copy)) status = -1;
        printf("read %d %d %s %llu\n", (int)i, status, entry.name, (unsigned long long)entry.size);
        free(copy.bytes);
    }

    /* Entries decode in order: extracting them is a second pass over a new opening. */
    status = quillon_open(reader, argv[1]);
    for (int32_t i = 0; status == QUILLON_OK && i < quillon_entry_count(reader); ++i) {
        quillon_entry_info entry;
        quillon_entry(reader, i, &entry);
        const int extracted = quillon_extract(reader, i, argv[3], QUILLON_OVERWRITE);
        printf("extract %d %d %s\n", (int)i, extracted, entry.name);
    }
    quillon_reader_free(reader);
    return status == QUILLON_OK ? 0 : 1;
}
