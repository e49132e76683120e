// input_scan.cpp — walking the operands and reading the files.
#include "tools/qarc/input_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/format.h"
#include "tools/qarc/dos_time.h"
#include "tools/qarc/entry_paths.h"
#include "tools/qarc/exit_codes.h"

namespace qarc {
namespace {

// Sizes are signed 32-bit counts in the directory.
constexpr uint64_t kMaxEntrySize = (uint64_t{1} << 31) - 1;
constexpr size_t kMaxEntries = 65535;

class Scanner {
public:
    Scanner(dev_t skipDevice, ino_t skipInode, Console& console)
        : skipDevice_(skipDevice), skipInode_(skipInode), console_(console) {}

    void Visit(const std::string& path, bool operand) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            Fail(path + ": " + std::strerror(errno));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            struct stat link;
            if (!operand && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                console_.Warning(path + ": link to a directory not followed");
                return;
            }
            VisitDirectory(path);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            Fail(path + ": not a regular file or directory");
            return;
        }
        if (st.st_dev == skipDevice_ && st.st_ino == skipInode_) {
            console_.Warning(path + ": is the archive being written, not stored");
            return;
        }
        if (static_cast<uint64_t>(st.st_size) > kMaxEntrySize) {
            Fail(path + ": file too large (" + std::to_string(st.st_size) + " bytes; an entry holds less than 2 GiB)");
            return;
        }
        InputFile file;
        file.path = path;
        bool stripped = false;
        std::string reason;
        if (!StoredNameOf(path, &file.stored, &stripped, &reason)) {
            Fail(path + ": " + reason);
            return;
        }
        if (stripped && !warnedStripped_) {
            console_.Warning("leading \"/\" and \"..\" left out of stored names");
            warnedStripped_ = true;
        }
        files.push_back(file);
    }

    std::vector<InputFile> files;
    bool failed = false;

private:
    void VisitDirectory(const std::string& path) {
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr) {
            Fail(path + ": " + std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        errno = 0;
        while (dirent* item = readdir(dir)) {
            if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) names.push_back(item->d_name);
        }
        const int readError = errno;
        closedir(dir);
        if (readError != 0) {
            Fail(path + ": " + std::strerror(readError));
            return;
        }
        // Name order, so that the same tree always gives the same archive.
        std::sort(names.begin(), names.end());
        if (names.empty()) console_.Warning(path + ": empty directory not stored (archives hold files only)");
        const std::string prefix = !path.empty() && path.back() == '/' ? path : path + "/";
        for (const std::string& name : names) Visit(prefix + name, false);
    }

    void Fail(const std::string& line) {
        console_.Error(line);
        failed = true;
    }

    dev_t skipDevice_;
    ino_t skipInode_;
    Console& console_;
    bool warnedStripped_ = false;
};

}  // namespace

int ScanInputs(const std::vector<std::string>& operands, dev_t skipDevice, ino_t skipInode, Console& console,
               std::vector<InputFile>* files) {
    Scanner scanner(skipDevice, skipInode, console);
    for (const std::string& operand : operands) scanner.Visit(operand, true);
    if (scanner.files.size() > kMaxEntries) {
        console.Error("too many files: " + std::to_string(scanner.files.size()) + " (an archive holds at most " +
                      std::to_string(kMaxEntries) + ")");
        return kExitInput;
    }
    if (scanner.failed) return kExitInput;
    *files = std::move(scanner.files);
    return kExitOk;
}

int LoadInput(const InputFile& file, Console& console, encoder::Entry* entry) {
    const int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        console.Error(file.path + ": " + std::strerror(errno));
        return kExitInput;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        console.Error(file.path + ": no longer a regular file");
        close(fd);
        return kExitInput;
    }
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), kMaxEntrySize)));
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            console.Error(file.path + ": " + std::strerror(errno));
            close(fd);
            return kExitInput;
        }
        if (n == 0) break;
        // A file that grows while it is read must not slip past the size limit.
        if (data.size() + static_cast<size_t>(n) > kMaxEntrySize) {
            console.Error(file.path + ": file too large (an entry holds less than 2 GiB)");
            close(fd);
            return kExitInput;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    close(fd);
    const DosStamp stamp = DosStampFromUnix(static_cast<int64_t>(st.st_mtime));
    if (stamp.clamped) console.Warning(file.path + ": modification time outside 1980-2107, stored as the nearest");
    entry->name = file.stored;
    entry->extra.clear();
    entry->data = std::move(data);
    entry->dosDate = stamp.date;
    entry->dosTime = stamp.time;
    return kExitOk;
}

}  // namespace qarc
