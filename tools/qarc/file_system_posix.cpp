// file_system_posix.cpp — file_system.h on POSIX: paths are bytes, UTF-8 by convention.
#include "tools/qarc/file_system.h"

#include <cerrno>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qarc {

// lstat looks at the path itself and stat at what it leads to. A link to a directory therefore has
// link and directory both set, and a dangling link has link set while exists stays false.
PathFacts FactsOf(const std::string& path) {
    PathFacts facts;
    struct stat st;
    facts.link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (stat(path.c_str(), &st) != 0) {
        facts.error = std::strerror(errno);
        return facts;
    }
    facts.exists = true;
    facts.directory = S_ISDIR(st.st_mode);
    facts.regular = S_ISREG(st.st_mode);
    facts.size = static_cast<uint64_t>(st.st_size);
    return facts;
}

long ReadFileStart(const std::string& path, uint8_t* bytes, size_t count) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; fstat on the open
    // descriptor then turns away what is not a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    long done = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        done = 0;
        // Short reads are continued. An error midway ends the loop and the bytes read so far are
        // returned; an empty file gives 0, not -1.
        while (static_cast<size_t>(done) < count) {
            const ssize_t n = read(fd, bytes + done, count - static_cast<size_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
    }
    close(fd);
    return done;
}

void SetStdoutBinary() {}

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

char PathSeparator() { return '/'; }

bool IsTerminal(int fd) { return isatty(fd) == 1; }

// Reads errno, so it has to be called before another call can overwrite what the failed write left
// there.
bool OutputReaderWentAway() { return errno == EPIPE; }

std::string SameNameInOtherCase(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/DISK.002" searches "a", "/DISK.002" searches "/", and a bare name searches ".".
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto folded = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const std::string wanted = folded(name);
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return std::string();
    std::string found;
    int matches = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name != name && folded(entry->d_name) == wanted) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    if (matches != 1) return std::string();  // two spellings: which one is the set's is a guess
    // The directory part is put back as it was given, so "DISK.002" becomes "disk.002" and not
    // "./disk.002".
    const std::string candidate = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + found;
    return FactsOf(candidate).regular ? candidate : std::string();
}

}  // namespace qarc
