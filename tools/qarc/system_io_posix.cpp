// system_io_posix.cpp — system_io.h on POSIX.
#include "tools/qarc/system_io.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace qarc {
namespace sys {
namespace {

// Shared by the three stat calls. Kind::Link can only come from LinkStat, since stat and fstat
// describe what a link leads to.
void Fill(const struct stat& s, FileStat* st) {
    st->kind = S_ISREG(s.st_mode)    ? Kind::Regular
               : S_ISDIR(s.st_mode)  ? Kind::Directory
               : S_ISLNK(s.st_mode)  ? Kind::Link
               : S_ISFIFO(s.st_mode) ? Kind::Fifo
               : S_ISSOCK(s.st_mode) ? Kind::Socket
               : S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode) ? Kind::Device
                                                          : Kind::Other;
    st->size = static_cast<uint64_t>(s.st_size);
    st->modified = static_cast<int64_t>(s.st_mtime);
    st->device = static_cast<uint64_t>(s.st_dev);
    st->inode = static_cast<uint64_t>(s.st_ino);
}

// The signal mask from before HoldInterrupts, for ReleaseInterrupts to restore. There is one slot,
// so holds must not nest: a second would save the already blocked mask over the first.
sigset_t g_held;

}  // namespace

std::string PortablePath(const std::string& path) { return path; }

// Reads errno as it stands, so call it right after the failure, before another call can change
// errno.
std::string LastError() { return std::strerror(errno); }

bool Stat(const std::string& path, FileStat* st) {
    struct stat s;
    if (stat(path.c_str(), &s) != 0) return false;
    Fill(s, st);
    return true;
}

bool LinkStat(const std::string& path, FileStat* st) {
    struct stat s;
    if (lstat(path.c_str(), &s) != 0) return false;
    Fill(s, st);
    return true;
}

bool DescriptorStat(int fd, FileStat* st) {
    struct stat s;
    if (fstat(fd, &s) != 0) return false;
    Fill(s, st);
    return true;
}

// O_NONBLOCK lets the open return at once on a FIFO without a writer, and O_NOCTTY keeps a
// terminal from becoming the controlling one.
int OpenRead(const std::string& path) { return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }

// O_EXCL makes the existence check and the creation one step, and also refuses a name that is a
// link. The umask narrows 0666.
int CreateNew(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

// May return fewer bytes than asked for; only 0 means the end.
long Read(int fd, void* bytes, size_t count) {
    for (;;) {
        const ssize_t n = read(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    return true;
}

// fsync gives EINVAL for descriptors that cannot be synced, such as pipes; that counts as success.
bool Sync(int fd) { return fsync(fd) == 0 || errno == EINVAL; }
bool Close(int fd) { return close(fd) == 0; }
bool Rename(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }
bool Remove(const std::string& path) { return unlink(path.c_str()) == 0; }

bool ListDirectory(const std::string& path, std::vector<std::string>* names) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // be zero beforehand.
    errno = 0;
    while (dirent* item = readdir(dir))
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) names->push_back(item->d_name);
    // Kept across closedir, which may change errno, so that LastError() still describes the
    // reading. Names found before a failure stay in *names.
    const int readError = errno;
    closedir(dir);
    errno = readError;
    return readError == 0;
}

uint64_t PhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it does not know, which must not reach the unsigned product.
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

int ProcessId() { return static_cast<int>(getpid()); }

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }
bool RemoveEmptyDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

std::string ExecutablePath() {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

void HoldInterrupts() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&blocked, s);
    sigprocmask(SIG_BLOCK, &blocked, &g_held);
}

// Puts the old mask back rather than unblocking the four signals, so one that was blocked before
// the hold stays blocked.
void ReleaseInterrupts() { sigprocmask(SIG_SETMASK, &g_held, nullptr); }

}  // namespace sys
}  // namespace qarc
