// utf8_file.cpp — POSIX paths are bytes: UTF-8 paths are used as they are.
#include "platform/utf8_file.h"

#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::FILE* OpenFileUtf8(const char* path, const char* mode) { return std::fopen(path, mode); }

bool RemoveFileUtf8(const char* path) { return std::remove(path) == 0; }

namespace {

thread_local int lastOpenError = 0;

}  // namespace

uint32_t LastOpenError() { return uint32_t(lastOpenError); }

const char* LastOpenErrorText() { return lastOpenError != 0 ? std::strerror(lastOpenError) : ""; }

Utf8File OpenUtf8ForReading(const char* path, OpenFailure* why) {
    OpenFailure failure = OpenFailure::None;
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is refused below.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    lastOpenError = fd < 0 ? errno : 0;
    if (fd < 0) {
        failure = errno == ENOENT || errno == ENOTDIR ? OpenFailure::Missing : OpenFailure::Other;
    } else {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            failure = OpenFailure::Other;
        } else if (!S_ISREG(st.st_mode)) {
            failure = OpenFailure::NotRegular;
        } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            failure = OpenFailure::Other;
        }
        if (failure != OpenFailure::None) close(fd);
    }
    if (why != nullptr) *why = failure;
    return failure == OpenFailure::None ? Utf8File(fd) : kNoFile;
}

// Short reads are joined, so a count below size means the end of the file was reached. An error
// gives -1 even when earlier reads already filled part of the buffer.
int32_t ReadUtf8File(Utf8File file, uint8_t* buffer, int32_t size) {
    int32_t done = 0;
    while (done < size) {
        const ssize_t n = read(int(file), buffer + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += int32_t(n);
    }
    return done;
}

void CloseUtf8File(Utf8File file) {
    if (file != kNoFile) close(int(file));
}


}  // namespace platform
