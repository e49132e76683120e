// input_scan.cpp — walking the operands and reading the files.
#include "tools/qarc/input_scan.h"

#include <algorithm>
#include <map>
#include <set>

#include "format/dos_time.h"
#include "tools/qarc/entry_paths.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/system_io.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

// Sizes are signed 32-bit counts in the directory.
constexpr uint64_t kMaxEntrySize = (uint64_t{1} << 31) - 1;
constexpr size_t kMaxEntries = 65535;

// Collects the files in the order they are visited. A failure does not stop the walk, so one run
// reports every problem it meets; failed then tells ScanInputs to refuse the result.
class Scanner {
public:
    Scanner(uint64_t skipDevice, uint64_t skipInode, Console& console, bool skipUnstorable)
        : skipDevice_(skipDevice), skipInode_(skipInode), console_(console), skipUnstorable_(skipUnstorable) {}

    // Calls itself through VisitDirectory for each name in a directory. operand is true only for
    // paths from the command line, which matters for links to directories alone: a link to a
    // regular file is stored as the file it leads to, wherever it is met.
    void Visit(const std::string& path, bool operand) {
        sys::FileStat st;
        if (!sys::Stat(path, &st)) {
            Fail(path + ": " + sys::LastError());
            return;
        }
        if (st.kind == sys::Kind::Directory) {
            sys::FileStat link;
            // A link named by the user is followed, one found during the walk is not. Following
            // those could loop forever, for example through a link to a parent directory.
            if (!operand && sys::LinkStat(path, &link) && link.kind == sys::Kind::Link) {
                console_.Warning(path + ": link to a directory not followed");
                return;
            }
            VisitDirectory(path);
            return;
        }
        if (st.kind != sys::Kind::Regular) {
            Fail(path + ": not a regular file or directory");
            return;
        }
        // An inode number is unique only within its device, so both are compared. skipInode 0
        // means there is no file to leave out.
        if (skipInode_ != 0 && st.device == skipDevice_ && st.inode == skipInode_) {
            console_.Warning(path + ": is the archive being written, not stored");
            return;
        }
        // 2147483647 bytes still pass; 2147483648 do not.
        if (st.size > kMaxEntrySize) {
            Fail(path + ": file too large (" + std::to_string(st.size) + " bytes; an entry holds less than 2 GiB)");
            return;
        }
        InputFile file;
        file.path = path;
        file.size = st.size;
        file.modified = st.modified;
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
        std::vector<std::string> names;
        if (!sys::ListDirectory(path, &names)) {
            Fail(path + ": " + sys::LastError());
            return;
        }
        // Name order, so that the same tree always gives the same archive.
        std::sort(names.begin(), names.end());
        if (names.empty()) console_.Warning(path + ": empty directory not stored (archives hold files only)");
        // "src" becomes "src/", while "src/" and "/" stay as they are, so no doubled slash gets
        // into the paths.
        const std::string prefix = !path.empty() && path.back() == '/' ? path : path + "/";
        for (const std::string& name : names) Visit(prefix + name, false);
    }

    // With skipUnstorable_ a problem costs only the one path and failed stays false; without it
    // the scan goes on but ends in kExitInput.
    void Fail(const std::string& line) {
        if (skipUnstorable_) {
            console_.Warning(line + "; left out");
            return;
        }
        console_.Error(line);
        failed = true;
    }

    uint64_t skipDevice_;
    uint64_t skipInode_;
    Console& console_;
    bool skipUnstorable_;
    bool warnedStripped_ = false;
};

}  // namespace

// *files is written only on success; on kExitInput the caller's vector is left as it was.
int ScanInputs(const std::vector<std::string>& operands, uint64_t skipDevice, uint64_t skipInode, Console& console,
               std::vector<InputFile>* files, bool skipUnstorable) {
    Scanner scanner(skipDevice, skipInode, console, skipUnstorable);
    for (const std::string& operand : operands) scanner.Visit(operand, true);
    // One entry per stored name. Names that differ only in case are two files here and are both
    // stored (the format allows it): a system that ignores case keeps one of them at extraction,
    // which refuses to merge them, so the warning says so now.
    std::set<std::string> seen;
    // Maps the upper-case form to the first stored name that had it. emplace leaves an existing
    // entry alone, so a third spelling is also reported beside the first.
    std::map<std::string, std::string> byUpperCase;
    std::vector<InputFile> unique;
    for (InputFile& file : scanner.files) {
        // Different paths can meet here: "a/x" and "/a/x" are both stored as "a\x". The first one
        // visited is kept.
        if (!seen.insert(file.stored).second) {
            console.Warning(file.path + ": stored name " + Cp1252ToUtf8(file.stored) + " already taken; stored once");
            continue;
        }
        const auto other = byUpperCase.emplace(UpperCp1252(file.stored), file.stored);
        if (!other.second)
            console.Warning(file.path + ": stored as " + Cp1252ToUtf8(file.stored) + " beside " +
                            Cp1252ToUtf8(other.first->second) +
                            ", which differs only in case; a system that ignores case extracts one of them");
        unique.push_back(std::move(file));
    }
    scanner.files = std::move(unique);
    // Counted after duplicates are dropped, so a file named twice uses one place. This limit is an
    // error even with skipUnstorable.
    if (scanner.files.size() > kMaxEntries) {
        console.Error("too many files: " + std::to_string(scanner.files.size()) + " (an archive holds at most " +
                      std::to_string(kMaxEntries) + ")");
        return kExitInput;
    }
    if (scanner.failed) return kExitInput;
    *files = std::move(scanner.files);
    return kExitOk;
}

encoder::EntryHeader EntryHeaderOf(const InputFile& file, Console& console) {
    const quillon::DosStamp stamp = quillon::DosStampFromUnix(file.modified);
    if (stamp.clamped) console.Warning(file.path + ": modification time outside 1980-2107, stored as the nearest");
    encoder::EntryHeader header;
    header.name = file.stored;
    header.size = file.size;
    header.dosDate = stamp.date;
    header.dosTime = stamp.time;
    return header;
}

// Hands the file to consume in pieces of at most buffer->size() bytes, so the buffer must not be
// empty. Each piece is valid only during the call, as the next read overwrites it.
int ReadInput(const InputFile& file, Console& console, std::vector<uint8_t>* buffer,
              const std::function<int(const uint8_t* bytes, size_t size)>& consume) {
    const int fd = sys::OpenRead(file.path);
    if (fd < 0) {
        console.Error(file.path + ": " + sys::LastError());
        return kExitInput;
    }
    sys::FileStat st;
    // Checked again on the open descriptor, because the path may lead to something else since the
    // scan.
    if (!sys::DescriptorStat(fd, &st) || st.kind != sys::Kind::Regular) {
        console.Error(file.path + ": no longer a regular file");
        sys::Close(fd);
        return kExitInput;
    }
    auto changed = [&] {
        console.Error(file.path + ": changed while being read (the directory gives it " + std::to_string(file.size) +
                      " bytes)");
        sys::Close(fd);
        return kExitInput;
    };
    uint64_t done = 0;
    for (;;) {
        // One byte beyond the size is asked for, so that a file that grew is noticed.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer->size(), file.size - done + 1));
        // With size 10 and a buffer of 4 the requests are 4, 4, 3 and 1. The third returns 2 bytes
        // and the last returns 0, which ends the loop. Had the file grown, the third would return
        // 3 and make 11.
        const long n = sys::Read(fd, buffer->data(), want);
        if (n < 0) {
            console.Error(file.path + ": " + sys::LastError());
            sys::Close(fd);
            return kExitInput;
        }
        if (n == 0) break;
        // Tested before consume sees the piece, so it never gets more bytes than the directory
        // promises. It also keeps done at or below file.size, so the subtraction above cannot
        // wrap.
        if (done + static_cast<uint64_t>(n) > file.size) return changed();
        done += static_cast<uint64_t>(n);
        // Any nonzero result from consume ends the reading and is passed on unchanged as the exit
        // code.
        if (int stop = consume(buffer->data(), static_cast<size_t>(n))) {
            sys::Close(fd);
            return stop;
        }
    }
    sys::Close(fd);
    if (done != file.size) return changed();
    return kExitOk;
}

}  // namespace qarc
