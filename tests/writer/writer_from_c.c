/* writer_from_c.c — the writer's interface used from a C translation unit, so that its header stays
 * C: two entries, the second in three pieces, into a set of volumes beside first_volume. */
#include "writer_from_c.h"

#include <string.h>

#include "quillon_writer.h"

int WriteTwoEntriesFromC(const char *first_volume, const unsigned char *data, size_t size, int64_t mtime) {
    quillon_writer *writer = quillon_writer_new();
    int status;
    size_t third = size / 3;
    if (writer == NULL) return QUILLON_NO_MEMORY;
    status = quillon_writer_set_option(writer, QUILLON_WRITER_VOLUME_SIZE, 4096);
    if (status == QUILLON_OK) status = quillon_writer_set_option(writer, QUILLON_WRITER_PARSER, QUILLON_PARSER_LAZY);
    if (status == QUILLON_OK) status = quillon_writer_to_path(writer, first_volume);
    if (status == QUILLON_OK) status = quillon_writer_add_entry(writer, "c/hello.txt", mtime, 6);
    if (status == QUILLON_OK) status = quillon_writer_add_entry(writer, "c/data.bin", mtime, size);
    if (status == QUILLON_OK) status = quillon_writer_write(writer, "hello\n", 6);
    if (status == QUILLON_OK) status = quillon_writer_write(writer, data, third);
    if (status == QUILLON_OK) status = quillon_writer_write(writer, data + third, third);
    if (status == QUILLON_OK) status = quillon_writer_write(writer, data + 2 * third, size - 2 * third);
    if (status == QUILLON_OK) status = quillon_writer_finish(writer);
    quillon_writer_free(writer);
    return status;
}
