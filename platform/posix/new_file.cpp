// new_file.cpp — the writer's files through open(2) with O_EXCL and O_NOFOLLOW, and rename(2).
#include "platform/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// A quota or a file-size limit counts as NoSpace too, not only a full disk.
FileError FailureOf(int error) {
    FileError failure;
    failure.kind = error == ENOSPC || error == EDQUOT || error == EFBIG ? WriteFailure::NoSpace : WriteFailure::Other;
    failure.text = std::strerror(error);
    return failure;
}

int Descriptor(NewFile file) { return static_cast<int>(file); }

}  // namespace

NewFile CreateNewFile(const char* path, bool* taken, FileError* why) {
    int fd;
    do {
        // O_EXCL makes the call fail when the name exists, even as a dangling link, so an existing
        // file is never truncated.
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) *why = FailureOf(errno);
    if (taken != nullptr) *taken = fd < 0 && (errno == EEXIST || errno == ELOOP);
    return fd < 0 ? kNoNewFile : static_cast<NewFile>(fd);
}

// Repeats short writes: of 100 bytes, a write that takes 60 leaves 40 for the next round. On
// failure the bytes already written stay in the file.
bool WriteNewFile(NewFile file, const uint8_t* bytes, size_t size, FileError* why) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(Descriptor(file), bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so it is reported as ENOSPC rather than retried
        // forever.
        if (n <= 0) {
            *why = FailureOf(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Closes the descriptor even when fsync fails, so the caller must not pass file to DropNewFile
// afterwards.
bool FinishNewFile(NewFile file, FileError* why) {
    const bool synced = fsync(Descriptor(file)) == 0;
    // Saved before close, which may overwrite errno; the sync error takes precedence.
    const int syncError = errno;
    const bool closed = close(Descriptor(file)) == 0;
    if (synced && closed) return true;
    *why = FailureOf(synced ? errno : syncError);
    return false;
}

void DropNewFile(NewFile file) {
    if (file != kNoNewFile) close(Descriptor(file));
}

NameHolder WhatHoldsName(const char* path) {
    struct stat st;
    // Errors such as EACCES give Other, so a name that cannot be examined is not taken for a free
    // one.
    if (lstat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? NameHolder::Nothing : NameHolder::Other;
    if (S_ISREG(st.st_mode)) return NameHolder::RegularFile;
    return S_ISDIR(st.st_mode) ? NameHolder::Directory : NameHolder::Other;
}

bool ReplaceName(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool RemoveName(const char* path) { return unlink(path) == 0; }

unsigned long ThisProcessNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace platform
