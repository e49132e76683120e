/* write.c — a C program that writes an archive through the installed library's writer:
 *   quillon_write ARCHIVE VOLUME_SIZE FILE...
 * Each FILE is stored under the name given (its time: now), its bytes read in pieces. */
#include <stdio.h>
#include <stdlib.h>

#include <quillon_writer.h>

/* Makes two passes over the files: the first measures each one and declares its name and size to
   the writer, the second streams the bytes in the same order through one small buffer. A refused
   writer call ends in fail, which has to print the error text before it frees the writer it asks
   for it. */
static int fail(quillon_writer *writer, const char *what) {
    fprintf(stderr, "quillon_write: %s: %s\n", what, quillon_writer_error(writer));
    quillon_writer_free(writer);
    return 1;
}

int main(int argc, char **argv) {
    quillon_writer *writer;
    unsigned char buffer[10000];
    int i;
    if (argc < 4) {
        fprintf(stderr, "usage: quillon_write ARCHIVE VOLUME_SIZE FILE...\n");
        return 2;
    }
    writer = quillon_writer_new();
    /* Without a writer there is no error text to ask for and nothing to free, so fail is not used. */
    if (writer == NULL) return 1;
    if (quillon_writer_set_option(writer, QUILLON_WRITER_VOLUME_SIZE, atoll(argv[2])) != QUILLON_OK ||
        quillon_writer_set_option(writer, QUILLON_WRITER_THREADS, 0) != QUILLON_OK)
        return fail(writer, "options");
    if (quillon_writer_to_path(writer, argv[1]) != QUILLON_OK) return fail(writer, argv[1]);
    for (i = 3; i < argc; ++i) {
        FILE *file = fopen(argv[i], "rb");
        long size;
        /* The size is the position at the end of the file, read only if the open and the seek
           succeeded. */
        if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) < 0) {
            fprintf(stderr, "quillon_write: cannot read %s\n", argv[i]);
            return 1;
        }
        fclose(file);
        if (quillon_writer_add_entry(writer, argv[i], QUILLON_TIME_NOW, (uint64_t)size) != QUILLON_OK)
            return fail(writer, argv[i]);
    }
    for (i = 3; i < argc; ++i) {
        FILE *file = fopen(argv[i], "rb");
        size_t got;
        if (file == NULL) return fail(writer, argv[i]);
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            if (quillon_writer_write(writer, buffer, got) != QUILLON_OK) {
                /* fail frees the writer but knows nothing of the open file. */
                fclose(file);
                return fail(writer, argv[i]);
            }
        fclose(file);
    }
    if (quillon_writer_finish(writer) != QUILLON_OK) return fail(writer, argv[1]);
    printf("%s: %d volume(s), %llu bytes\n", argv[1], quillon_writer_volume_count(writer),
           (unsigned long long)quillon_writer_archive_size(writer));
    /* Freed only now, as the line printed above still asks the writer for its totals. */
    quillon_writer_free(writer);
    return 0;
}
