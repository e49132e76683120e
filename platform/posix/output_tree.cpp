// output_tree.cpp (POSIX) — the output tree through descriptors: openat with O_NOFOLLOW for every
// directory, a temporary made with O_TMPFILE (or O_CREAT|O_EXCL under a random name) in the final
// directory, futimens, and once the entry is verified linkat of the descriptor, or renameat of a
// temporary name checked to be the descriptor's file.
#include "platform/output_tree.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/output_tree_common.h"
#include "platform/platform.h"
#include "platform/posix/error_codes.h"

namespace quillon {
namespace output_tree {

ErrorKind KindOf(SystemError code) {
    const int error = static_cast<int>(code);
    if (error == ENOSPC || error == EDQUOT) return ErrorKind::Full;
    if (error == EROFS) return ErrorKind::ReadOnly;
    if (error == EIO) return ErrorKind::DeviceFailed;
    if (error == EACCES || error == EPERM) return ErrorKind::Refused;
    if (error == EEXIST || error == EISDIR || error == ENOTEMPTY) return ErrorKind::Taken;
    if (error == ELOOP || error == ENOTDIR) return ErrorKind::NotContained;
    return ErrorKind::Other;
}

std::string SystemText(SystemError error) { return std::strerror(static_cast<int>(error)); }

uint16_t WindowsCodeOf(SystemError error) { return platform::WindowsErrorOf(static_cast<int>(error)); }

std::string ShownPath(const std::string& destination, const std::string& below) {
    std::string shown = destination;
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    if (below.empty()) return shown;
    if (shown == "." || shown.empty()) return below;
    return (shown == "/" ? "/" : shown + "/") + below;
}

const SystemError kNamesNoFile = EISDIR;

}  // namespace output_tree

namespace {

using output_tree::ProblemOf;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kFileMode = 0666;  // less the umask, as any new file
constexpr mode_t kDirectoryMode = 0777;

class DescriptorSink final : public output_tree::StoppableSink {
public:
    void Reset(int fd, bool (*stopRequested)()) {
        fd_ = fd;
        ResetSink(stopRequested);
    }
    bool Write(const uint8_t* bytes, size_t count) override {
        if (Stopping()) return false;
        while (count > 0) {
            const ssize_t n = write(fd_, bytes, count);
            if (n < 0 && errno == EINTR && !Stopping()) continue;
            if (n <= 0) {
                error_ = static_cast<output_tree::SystemError>(n < 0 ? errno : EIO);
                return false;
            }
            bytes += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;
};

std::string RandomName() {
    unsigned char random[8] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Only the uniqueness matters here: O_EXCL refuses a name that is taken.
        const uint64_t fallback = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
                                  static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::memcpy(random, &fallback, sizeof random);
    }
    std::string name = ".qarc-";
    for (unsigned char b : random) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name;
}

FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity identity;
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    return identity;
}

bool ToTimespec(uint16_t dosDate, uint16_t dosTime, struct timespec* out) {
    FILETIME time;
    // An invalid stored date leaves the file with the time of its creation rather than garbage.
    if (!DosDateTimeToFileTime(dosDate, dosTime, &time)) return false;
    constexpr int64_t kTicksPerSecond = 10000000;
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    const uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    out->tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970);
    out->tv_nsec = 0;
    return true;
}

}  // namespace

struct OutputTree::State : output_tree::CommonState {
    struct Directory {
        std::string name;
        int fd;
    };

    int root = -1;
    std::vector<Directory> chain;  // the directories of the last prepared name, outermost first
    std::string name;              // the prepared name's last component
    int file = -1;                 // the temporary being written
    bool anonymous = false;        // made with O_TMPFILE: no name until Commit links it
    std::string temporaryName;     // its name in the final directory, while it has one
    bool procFd = false;           // /proc/self/fd is there to link an anonymous file by
    DescriptorSink sink;

    int Directory() const { return chain.empty() ? root : chain.back().fd; }

    bool Record(const std::string& as, int fd, OutputFailure* failure);

    void CloseChainFrom(size_t depth) {
        while (chain.size() > depth) {
            close(chain.back().fd);
            chain.pop_back();
        }
    }

    void RemoveTemporary() {
        if (!temporaryName.empty()) unlinkat(Directory(), temporaryName.c_str(), 0);
        temporaryName.clear();
    }

    // Gives the anonymous temporary a name in the final directory: the entry's own when nothing may
    // be replaced (linkat never replaces), else a random one to rename from.
    int LinkAnonymous(const std::string& as) const {
        const std::string self = "/proc/self/fd/" + std::to_string(file);
        return linkat(AT_FDCWD, self.c_str(), Directory(), as.c_str(), AT_SYMLINK_FOLLOW);
    }
};

OutputTree::OutputTree() : OutputTree(Options()) {}

OutputTree::OutputTree(const Options& options) : state_(new State) { state_->options = options; }

OutputTree::~OutputTree() {
    Abandon();
    state_->CloseChainFrom(0);
    if (state_->root >= 0) close(state_->root);
}

bool OutputTree::Open(const std::string& destination, OutputFailure* failure) {
    State& s = *state_;
    s.destination = destination.empty() ? "." : destination;
    std::error_code ec;
    std::filesystem::create_directories(s.destination, ec);
    if (ec) {
        s.Fail(failure, "", "cannot create: " + ec.message(), true, ProblemOf(ec.value()), ec.value());
        return false;
    }
    s.root = open(s.destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.root < 0) {
        const int error = errno;
        s.Fail(failure, "", std::string("cannot open: ") + std::strerror(error), true, ProblemOf(error), error);
        return false;
    }
    s.procFd = access("/proc/self/fd", X_OK) == 0;
    return true;
}

bool OutputTree::Prepare(const std::string& relative, Occupant* occupant, OutputFailure* failure) {
    State& s = *state_;
    Abandon();
    std::vector<std::string> parts;
    if (!s.Name(relative, &parts, failure)) return false;
    s.CloseChainFrom(output_tree::KeptDepth(s.chain, parts));
    for (size_t depth = s.chain.size(); depth + 1 < parts.size(); ++depth) {
        const char* part = parts[depth].c_str();
        const int parent = s.Directory();
        int fd = openat(parent, part, kDirectoryFlags);
        if (fd < 0 && errno == ENOENT) {
            if (mkdirat(parent, part, kDirectoryMode) != 0 && errno != EEXIST)
                return s.Fail(failure, s.ShownPrefix(depth + 1), errno, depth == 0);
            fd = openat(parent, part, kDirectoryFlags);
        }
        if (fd < 0) {
            const int error = errno;
            struct stat st;
            if (fstatat(parent, part, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                s.Fail(failure, s.ShownPrefix(depth + 1), "is a symbolic link, not followed", false,
                       OutputProblem::NotContained, ELOOP);
            else if (error == ENOTDIR || error == ELOOP)
                s.Fail(failure, s.ShownPrefix(depth + 1), "is not a directory", false, OutputProblem::NotContained,
                       ENOTDIR);
            else
                s.Fail(failure, s.ShownPrefix(depth + 1), error, depth == 0);
            return false;
        }
        s.chain.push_back({parts[depth], fd});
    }
    s.name = parts.back();
    struct stat st;
    if (fstatat(s.Directory(), s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        *occupant = Occupant::Nothing;
    else if (S_ISREG(st.st_mode))
        *occupant = Occupant::File;
    else if (S_ISLNK(st.st_mode))
        *occupant = Occupant::Link;
    else if (S_ISDIR(st.st_mode))
        *occupant = Occupant::Directory;
    else
        *occupant = Occupant::Other;
    return true;
}

bool OutputTree::Begin(OutputFailure* failure) {
    State& s = *state_;
    Abandon();
    const bool inDestination = s.chain.empty();
    if (s.options.anonymousTemporaries && s.procFd) {
        s.file = openat(s.Directory(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
        if (s.file >= 0) {
            s.anonymous = true;
            s.sink.Reset(s.file, s.options.stopRequested);
            return true;
        }
        // Where the file system has no nameless files, a named one does the same work.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return s.Fail(failure, s.relative, errno, inDestination);
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = RandomName();
        s.file = openat(s.Directory(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (s.file >= 0) {
            s.anonymous = false;
            s.temporaryName = name;
            s.sink.Reset(s.file, s.options.stopRequested);
            return true;
        }
        if (errno != EEXIST) break;
    }
    return s.Fail(failure, s.relative, errno, inDestination);
}

EntrySink& OutputTree::Sink() { return state_->sink; }

intptr_t OutputTree::File() const { return state_->file; }

const std::vector<CreatedFile>& OutputTree::Created() const { return state_->created; }

bool OutputTree::SinkFailed(OutputFailure* failure) const {
    const State& s = *state_;
    return s.WriteFailed(s.sink.error(), s.chain.empty(), failure);
}

bool OutputTree::Commit(uint16_t dosDate, uint16_t dosTime, bool replace, OutputFailure* failure) {
    State& s = *state_;
    struct timespec stamp;
    if (s.file >= 0 && ToTimespec(dosDate, dosTime, &stamp)) {
        const struct timespec times[2] = {stamp, stamp};
        futimens(s.file, times);
    }
    return Commit(replace, failure);
}

bool OutputTree::Commit(bool replace, OutputFailure* failure) {
    State& s = *state_;
    if (s.file < 0) {
        s.Fail(failure, s.relative, "nothing was written", false, OutputProblem::CannotWrite, EBADF);
        return false;
    }
    const bool inDestination = s.chain.empty();
    const int dir = s.Directory();
    struct stat written;
    int error = fstat(s.file, &written) == 0 ? 0 : errno;
    bool named = false;  // the file has the entry's name
    if (error == 0 && s.anonymous && !replace) {
        // Linked straight to its name when nothing may be replaced: linkat refuses a name in use.
        if (s.LinkAnonymous(s.name) == 0)
            named = true;
        else
            error = errno;
    } else if (error == 0 && s.anonymous) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string name = RandomName();
            if (s.LinkAnonymous(name) == 0) {
                s.temporaryName = name;
                error = 0;
                break;
            }
            error = errno;
            if (error != EEXIST) break;
        }
    }
    // A temporary name is only a name: the file there now must be the one this tree wrote, or a
    // rename would put whatever was swapped in under the entry's name.
    struct stat atTemporary;
    if (error == 0 && !named &&
        (fstatat(dir, s.temporaryName.c_str(), &atTemporary, AT_SYMLINK_NOFOLLOW) != 0 ||
         IdentityOf(atTemporary) != IdentityOf(written))) {
        s.temporaryName.clear();  // not ours to remove
        error = EEXIST;
        s.Fail(failure, s.relative, "its temporary was replaced while the entry was extracted, not committed", false,
               OutputProblem::InTheWay, error);
        close(s.file);
        s.file = -1;
        return false;
    }
    if (error == 0 && !named) {
        if (replace) {
            if (renameat(dir, s.temporaryName.c_str(), dir, s.name.c_str()) != 0) error = errno;
        } else if (renameat2(dir, s.temporaryName.c_str(), dir, s.name.c_str(), RENAME_NOREPLACE) != 0) {
            error = errno;
            // File systems without the flag: a hard link refuses a name in use as well.
            if (error == EINVAL || error == ENOSYS)
                error = linkat(dir, s.temporaryName.c_str(), dir, s.name.c_str(), 0) == 0 ? 0 : errno;
            if (error == 0) unlinkat(dir, s.temporaryName.c_str(), 0);
        }
        if (error == 0) {
            named = true;
            s.temporaryName.clear();
        }
    }
    if (error == 0 && !s.Record(s.name, s.file, failure)) error = -1;
    // A failure that only the close reports (a network file system's deferred write) is a failure.
    if (close(s.file) != 0 && error == 0) error = errno;
    s.file = -1;
    if (error != 0) {
        if (named) {
            struct stat atName;
            // Only the file this tree wrote is taken back from the name.
            if (fstatat(dir, s.name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(atName) == IdentityOf(written))
                unlinkat(dir, s.name.c_str(), 0);
            if (!s.created.empty() && s.created.back().identity == IdentityOf(written)) s.created.pop_back();
        }
        s.RemoveTemporary();
        if (error == -1) return false;
        if (error == EEXIST)
            s.Fail(failure, s.relative, "appeared while the entry was extracted, not replaced", false,
                   OutputProblem::InTheWay, error);
        else if (error == EISDIR || error == ENOTEMPTY)
            s.Fail(failure, s.relative, "is a directory, not replaced", false, OutputProblem::InTheWay, error);
        else
            s.Fail(failure, s.relative, error, inDestination);
        return false;
    }
    s.anonymous = false;
    return true;
}

bool OutputTree::State::Record(const std::string& as, int fd, OutputFailure* failure) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Fail(failure, relative, errno, chain.empty());
        return false;
    }
    CreatedFile record;
    record.relative = relative;
    record.identity = IdentityOf(st);
    if (options.holdCreated) {
        // Opened again through the descriptor, read-only: a program the caller starts from it must
        // not find a writer open on it, and the name may lead elsewhere by now.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        int held = procFd ? open(self.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (held < 0) {
            held = openat(Directory(), as.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat heldStat;
            if (held >= 0 && (fstat(held, &heldStat) != 0 || IdentityOf(heldStat) != record.identity)) {
                close(held);
                held = -1;
            }
        }
        if (held < 0) {
            Fail(failure, relative, "cannot be held open after it was written", false, OutputProblem::CannotCreate, EIO);
            return false;
        }
        record.held = std::make_shared<HeldFile>(held);
    }
    created.push_back(std::move(record));
    return true;
}

void OutputTree::Abandon() {
    State& s = *state_;
    if (s.file >= 0) {
        close(s.file);
        s.file = -1;
    }
    s.RemoveTemporary();
    s.anonymous = false;
}

std::string OutputTree::Shown(const std::string& relative) const {
    return output_tree::ShownPath(state_->destination, relative);
}

std::string OutputTree::SameFileKey(const std::string& relative) { return relative; }

HeldFile::~HeldFile() {
    if (native_ >= 0) close(static_cast<int>(native_));
}

bool IdentityOfPath(const std::string& path, FileIdentity* identity) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    *identity = IdentityOf(st);
    return true;
}

}  // namespace quillon
