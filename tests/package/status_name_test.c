/* status_name_test.c — quillon_status_name from C: each status's name is its spelling in
 * quillon_status.h (taken by the preprocessor, so a typo or a swapped row fails), the retry
 * question and values that are no status give null, and every status below 256 has a text. */
#include <stdio.h>
#include <string.h>

#include <quillon.h>

static int failures;

#define EXPECT_NAME(status)                                                                         \
    do {                                                                                            \
        const char *name = quillon_status_name(status);                                             \
        if (name == NULL || strcmp(name, #status) != 0) {                                           \
            fprintf(stderr, "status %d: name %s, expected %s\n", (int)(status), name ? name : "(null)", \
                    #status);                                                                       \
            ++failures;                                                                             \
        }                                                                                           \
    } while (0)

int main(void) {
    EXPECT_NAME(QUILLON_OK);
    EXPECT_NAME(QUILLON_NO_MEMORY);
    EXPECT_NAME(QUILLON_BAD_VERSION);
    EXPECT_NAME(QUILLON_CANNOT_OPEN_VOLUME);
    EXPECT_NAME(QUILLON_READ_ERROR);
    EXPECT_NAME(QUILLON_FLUSH_ERROR);
    EXPECT_NAME(QUILLON_BAD_DATA);
    EXPECT_NAME(QUILLON_CANNOT_CREATE_FILE);
    EXPECT_NAME(QUILLON_NO_MORE_ENTRIES);
    EXPECT_NAME(QUILLON_WRITE_ERROR);
    EXPECT_NAME(QUILLON_BAD_INDEX);
    EXPECT_NAME(QUILLON_NO_ARCHIVE_NAME);
    EXPECT_NAME(QUILLON_CANCELLED);
    EXPECT_NAME(QUILLON_CHECKSUM_ERROR);
    EXPECT_NAME(QUILLON_ALREADY_OPEN);
    EXPECT_NAME(QUILLON_NOT_AN_ARCHIVE);
    EXPECT_NAME(QUILLON_LATER_VOLUME_FIRST);
    EXPECT_NAME(QUILLON_ENDS_EARLY);
    EXPECT_NAME(QUILLON_WRONG_VOLUME);
    EXPECT_NAME(QUILLON_DIGEST_MISMATCH);
    EXPECT_NAME(QUILLON_UNSAFE_NAME);
    EXPECT_NAME(QUILLON_FILE_IN_THE_WAY);
    EXPECT_NAME(QUILLON_NO_SPACE);
    EXPECT_NAME(QUILLON_INVALID_ARGUMENT);

    /* 21 is the reader's retry question, never a status. */
    const int not_statuses[] = {-1, 4, 5, 6, 11, 14, 19, 21, 256, 1 << 30};
    for (size_t i = 0; i < sizeof not_statuses / sizeof not_statuses[0]; ++i) {
        if (quillon_status_name(not_statuses[i]) != NULL) {
            fprintf(stderr, "%d is no status, but is named %s\n", not_statuses[i], quillon_status_name(not_statuses[i]));
            ++failures;
        }
    }
    /* A named status has its own text: the two tables agree. */
    int named = 0;
    for (int status = 0; status < 256; ++status) {
        if (quillon_status_name(status) == NULL) continue;
        ++named;
        if (strcmp(quillon_status_text(status), "unknown status") == 0) {
            fprintf(stderr, "%s has no text\n", quillon_status_name(status));
            ++failures;
        }
    }
    if (named != 24) {
        fprintf(stderr, "%d statuses named below 256, expected the 24 above\n", named);
        ++failures;
    }
    if (failures == 0) puts("status_name_test: ok");
    return failures == 0 ? 0 : 1;
}
