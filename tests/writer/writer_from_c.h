/* writer_from_c.h — a C caller of the writer, for the tests. */
#ifndef WRITER_FROM_C_H
#define WRITER_FROM_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* "c/hello.txt" ("hello\n") and "c/data.bin" (data) in volumes of 4096 bytes; the writer's status. */
int WriteTwoEntriesFromC(const char *first_volume, const unsigned char *data, size_t size, int64_t mtime);

#ifdef __cplusplus
}
#endif

#endif
