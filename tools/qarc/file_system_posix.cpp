// file_system_posix.cpp — file_system.h on POSIX: paths are bytes, UTF-8 by convention.
#include "tools/qarc/file_system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qarc {

PathFacts FactsOf(const std::string& path) {
    PathFacts facts;
    struct stat st;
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
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    long done = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        done = 0;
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

bool ReaderPathOf(const std::string& path, std::string* readerPath) {
    *readerPath = path;
    return true;
}

std::string PathFromReader(const std::string& readerPath) { return readerPath; }

void SetStdoutBinary() {}

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace qarc
