// archive_writer.cpp — temporary volumes, renamed into place at the end.
#include "tools/qarc/archive_writer.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "encoder/archive_encoder.h"
#include "tools/qarc/exit_codes.h"

namespace qarc {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::strerror(errno);
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // A disc image is often copied away at once: make sure a full disk shows up here, not later.
    if (fsync(fd) != 0 && errno != EINVAL) {
        *error = std::strerror(errno);
        close(fd);
        return false;
    }
    if (close(fd) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

// Holds back interrupts while volumes are on disk under temporary names; a pending one is delivered
// when this ends, after the clean-up.
class SignalHold {
public:
    SignalHold() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&blocked, s);
        sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t previous_;
};

bool StartsWithVolumeNumber(const std::string& path, int number) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t prefix[2];
    const bool match = read(fd, prefix, 2) == 2 && prefix[0] == (number & 0xFF) && prefix[1] == (number >> 8);
    close(fd);
    return match;
}

}  // namespace

std::string VolumePath(const std::string& archivePath, int number) {
    return number == 1 ? archivePath : encoder::VolumeName(archivePath, number);
}

int CheckNothingInTheWay(const std::string& archivePath, size_t volumeCount, Console& console) {
    for (size_t n = 1; n <= volumeCount; ++n) {
        const std::string path = VolumePath(archivePath, static_cast<int>(n));
        if (Exists(path)) {
            console.Error(path + ": already exists (use --force to replace the archive)");
            return kExitOutput;
        }
    }
    return kExitOk;
}

int WriteArchive(const std::string& archivePath, const std::vector<std::vector<uint8_t>>& volumes, bool force,
                 Console& console) {
    SignalHold hold;
    std::vector<std::string> finals, temps;
    for (size_t i = 0; i < volumes.size(); ++i) {
        finals.push_back(VolumePath(archivePath, static_cast<int>(i + 1)));
        temps.push_back(DirectoryOf(finals.back()) + "/.qarc-" + std::to_string(getpid()) + "-" +
                        std::to_string(i + 1) + ".tmp");
    }
    auto removeAll = [&](size_t renamed) {
        for (size_t i = 0; i < volumes.size(); ++i) unlink(i < renamed ? finals[i].c_str() : temps[i].c_str());
    };
    for (size_t i = 0; i < volumes.size(); ++i) {
        std::string error;
        if (!WriteWhole(temps[i], volumes[i], &error)) {
            console.Error(finals[i] + ": cannot write volume: " + error);
            unlink(temps[i].c_str());
            removeAll(0);
            return kExitOutput;
        }
    }
    if (!force && CheckNothingInTheWay(archivePath, volumes.size(), console) != kExitOk) {
        removeAll(0);
        return kExitOutput;
    }
    for (size_t i = 0; i < volumes.size(); ++i) {
        if (rename(temps[i].c_str(), finals[i].c_str()) != 0) {
            console.Error(finals[i] + ": cannot write volume: " + std::strerror(errno));
            removeAll(i);
            return kExitOutput;
        }
    }
    if (force) {
        // A longer set written here before would otherwise leave volumes that look like ours.
        for (int n = static_cast<int>(volumes.size()) + 1; n <= 65535; ++n) {
            const std::string stale = VolumePath(archivePath, n);
            if (!StartsWithVolumeNumber(stale, n)) break;
            unlink(stale.c_str());
        }
    }
    return kExitOk;
}

}  // namespace qarc
