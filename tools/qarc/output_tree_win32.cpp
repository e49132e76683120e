// output_tree_win32.cpp — the output tree through wide paths: every directory below the destination
// is looked at before it is used and refused when it is a reparse point (a link or junction, never
// followed); an entry is written to a new temporary beside its final name (CREATE_NEW), given its
// time, and moved to the name with MoveFileExW once verified (replacing only when told to).
//
// Unlike the POSIX tree this one composes paths again for each call, so a directory swapped for a
// junction between the look and the use is not caught; the destination is expected to be the user's.
#include "tools/qarc/output_tree.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "tools/qarc/interrupt.h"

namespace qarc {
namespace {

// Writes one entry at a time below a destination directory through a temporary file that is
// renamed at the end. The calls go Open, then for an entry Prepare, Begin, writes through Sink,
// and Commit or Abandon. They share one State, which holds the prepared paths, the open handle and
// the sink; a set temporaryPath means there is a file to delete. Paths are kept as UTF-8 for
// messages and turned into wide strings for the system calls.
std::wstring WideOf(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (length <= 1) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// A code without words of its own keeps its number, so the message still tells one cause from
// another.
std::string ReasonOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        case ERROR_WRITE_PROTECT: return "Read-only file system";
        case ERROR_SHARING_VIOLATION: return "the file is in use by another program";
        default: return "Windows error " + std::to_string(code);
    }
}

// Denied access ends the whole run only in the destination itself, where other new names would be
// refused as well; deeper down it may concern just that one directory.
bool StopsAll(DWORD code, bool inDestination) {
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == ERROR_WRITE_PROTECT ||
           (inDestination && code == ERROR_ACCESS_DENIED);
}

// Empty parts are dropped, so "a//b/" gives "a" and "b", and an empty string gives no parts at
// all.
std::vector<std::string> Components(const std::string& relative) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const size_t end = slash == std::string::npos ? relative.size() : slash;
        if (end > start) parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Borrows the handle that State owns and closes. Writes belong between Begin, which calls Reset,
// and the Commit or Abandon that closes the handle.
class HandleSink final : public quillon::EntrySink {
public:
    void Reset(HANDLE file) {
        file_ = file;
        error_ = 0;
    }
    DWORD error() const { return error_; }
    bool Write(const uint8_t* bytes, size_t count) override {
        // Leaves error_ at 0, so SinkFailed does not report a requested stop as a failed write.
        if (InterruptRequested()) return false;
        while (count > 0) {
            DWORD written = 0;
            // WriteFile counts in 32 bits, so a larger block goes out in pieces of at most 1 GiB;
            // the loop also carries on after a partial write.
            const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
            // A write that reports success but takes no bytes counts as failed, since the loop
            // would otherwise never end.
            if (!WriteFile(file_, bytes, chunk, &written, nullptr) || written == 0) {
                // error_ must not stay 0 after a failure, because 0 means "no error" to
                // SinkFailed.
                error_ = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
                return false;
            }
            bytes += written;
            count -= written;
        }
        return true;
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    DWORD error_ = 0;
};

}  // namespace

struct OutputTree::State {
    Options options;
    std::string destination;
    std::string relative;  // the prepared name
    std::wstring finalPath;
    std::wstring temporaryPath;
    bool inDestination = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    HandleSink sink;

    // Joins with "/" after trimming separators from the destination: "out/" and "a/b" give
    // "out/a/b". With "." as destination the result is just "a/b".
    std::string Below(const std::string& below) const {
        std::string shown = destination;
        while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
        if (below.empty()) return shown;
        if (shown == "." || shown.empty()) return below;
        return shown + "/" + below;
    }
    // Returns false so that a caller can fill *failure and leave in one statement.
    bool Fail(OutputFailure* failure, const std::string& below, const std::string& reason, bool stopsAll) const {
        failure->path = Below(below);
        failure->reason = reason;
        failure->stopsAll = stopsAll;
        return false;
    }
    // The path handed to the system is the one shown in messages, so the two cannot drift apart.
    std::wstring Wide(const std::string& below) const { return WideOf(Below(below)); }
};

OutputTree::OutputTree() : OutputTree(Options()) {}

OutputTree::OutputTree(const Options& options) : state_(new State) { state_->options = options; }

OutputTree::~OutputTree() { Abandon(); }

bool OutputTree::Open(const std::string& destination, OutputFailure* failure) {
    State& s = *state_;
    s.destination = destination;
    // Each missing directory of the destination itself is made, outermost first.
    std::string made;
    // The end of the string counts as a separator, so the last directory is made too. "C:/out/x"
    // tries "C:/out" and "C:/out/x"; "C:" is skipped because a drive cannot be made.
    for (size_t i = 0; i <= destination.size(); ++i) {
        if (i < destination.size() && destination[i] != '/' && destination[i] != '\\') continue;
        made = destination.substr(0, i);
        if (made.empty() || made.back() == ':') continue;
        if (!CreateDirectoryW(WideOf(made).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return s.Fail(failure, "", "cannot create: " + ReasonOf(GetLastError()), true);
    }
    // CreateDirectoryW also answers ERROR_ALREADY_EXISTS when a plain file has the name, so the
    // attributes decide whether this is a directory.
    const DWORD attributes = GetFileAttributesW(WideOf(destination).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return s.Fail(failure, "", "cannot open: not a directory", true);
    return true;
}

bool OutputTree::Prepare(const std::string& relative, Occupant* occupant, OutputFailure* failure) {
    State& s = *state_;
    // A temporary left from the entry before goes first, while its path is still known.
    Abandon();
    const std::vector<std::string> parts = Components(relative);
    s.relative = relative;
    if (parts.empty()) return s.Fail(failure, relative, "names no file", false);
    std::string below;
    // Stops before the last part, which names the file: "a/b/c.txt" looks at "a" and then "a/b".
    // At depth 0 the new directory would lie in the destination itself, which is what StopsAll
    // asks.
    for (size_t depth = 0; depth + 1 < parts.size(); ++depth) {
        below += (below.empty() ? "" : "/") + parts[depth];
        const std::wstring path = s.Wide(below);
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return s.Fail(failure, below, ReasonOf(GetLastError()), StopsAll(GetLastError(), depth == 0));
            // Read again even after ERROR_ALREADY_EXISTS, since whatever took the name in the
            // meantime may be a link or a file.
            attributes = GetFileAttributesW(path.c_str());
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return s.Fail(failure, below, "is a symbolic link, not followed", false);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return s.Fail(failure, below, "is not a directory", false);
    }
    s.inDestination = parts.size() == 1;
    s.finalPath = s.Wide(relative);
    // The order of the tests below matters: a junction carries both the reparse point and the
    // directory attribute and must come out as Link.
    const DWORD attributes = GetFileAttributesW(s.finalPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        *occupant = Occupant::Nothing;
    else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        *occupant = Occupant::Link;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        *occupant = Occupant::Directory;
    else if (attributes & FILE_ATTRIBUTE_DEVICE)
        *occupant = Occupant::Other;
    else
        *occupant = Occupant::File;
    return true;
}

// Needs a successful Prepare, whose finalPath gives the directory for the temporary.
bool OutputTree::Begin(OutputFailure* failure) {
    State& s = *state_;
    Abandon();
    const size_t slash = s.finalPath.find_last_of(L"/\\\\");
    // Keeps the slash, so "out/a/c.txt" gives "out/a/"; without one the temporary goes into the
    // current directory. Sharing the final directory lets Commit finish with a rename.
    const std::wstring directory = slash == std::wstring::npos ? std::wstring() : s.finalPath.substr(0, slash + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t name[40];
        // Process id and clock make up the name, and the attempt shifts it by 7919 so that a retry
        // within the same tick gets another one. It takes 22 characters of the 40.
        std::swprintf(name, sizeof name / sizeof name[0], L".qarc-%08lx%04x.tmp", GetCurrentProcessId(),
                      static_cast<unsigned>(GetTickCount() + static_cast<DWORD>(attempt) * 7919u) & 0xFFFF);
        const std::wstring path = directory + name;
        // CREATE_NEW fails rather than open a file that is already there, and share mode 0 keeps
        // others from opening this one while it is written.
        s.file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.file != INVALID_HANDLE_VALUE) {
            s.temporaryPath = path;
            // Also clears the error of the entry before, which SinkFailed would otherwise report
            // for this one.
            s.sink.Reset(s.file);
            return true;
        }
        // Only a taken name is worth another try; other errors would come back with the next name.
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    const DWORD code = GetLastError();
    return s.Fail(failure, s.relative, ReasonOf(code), StopsAll(code, s.inDestination));
}

quillon::EntrySink& OutputTree::Sink() { return state_->sink; }

// Fills *failure only when it returns true. Ask before the next Prepare, which changes the name
// reported, and the next Begin, which clears the error.
bool OutputTree::SinkFailed(OutputFailure* failure) const {
    const State& s = *state_;
    if (s.sink.error() == 0) return false;
    s.Fail(failure, s.relative, "cannot write: " + ReasonOf(s.sink.error()), StopsAll(s.sink.error(), s.inDestination));
    return true;
}

// Does not look at the sink's error or at the bytes: the caller calls this only after the writes
// succeeded and the content was verified.
bool OutputTree::Commit(uint16_t dosDate, uint16_t dosTime, bool replace, OutputFailure* failure) {
    State& s = *state_;
    if (s.file == INVALID_HANDLE_VALUE) return s.Fail(failure, s.relative, "nothing was written", false);
    FILETIME stamp;
    // The stored time is universal time; an invalid one leaves the time of creation.
    if (DosDateTimeToFileTime(dosDate, dosTime, &stamp)) SetFileTime(s.file, nullptr, nullptr, &stamp);
    // Flushing before the rename lets a late write error show up while the old file still has its
    // name.
    const bool flushed = FlushFileBuffers(s.file) != 0;
    DWORD code = flushed ? 0 : GetLastError();
    // The handle was opened without sharing, so the file cannot be renamed or deleted until it is
    // closed.
    CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    if (code == 0 && !MoveFileExW(s.temporaryPath.c_str(), s.finalPath.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
        code = GetLastError();
    if (code != 0) {
        // The rename did not happen, so whatever had the final name is untouched and only the
        // temporary goes.
        DeleteFileW(s.temporaryPath.c_str());
        s.temporaryPath.clear();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
            return s.Fail(failure, s.relative, "appeared while the entry was extracted, not replaced", false);
        return s.Fail(failure, s.relative, ReasonOf(code), StopsAll(code, s.inDestination));
    }
    // The file now has its final name; an empty path leaves Abandon nothing to delete.
    s.temporaryPath.clear();
    return true;
}

// Does nothing when no temporary exists, so Prepare, Begin and the destructor call it freely. The
// close comes first because an unshared open file cannot be deleted.
void OutputTree::Abandon() {
    State& s = *state_;
    if (s.file != INVALID_HANDLE_VALUE) {
        CloseHandle(s.file);
        s.file = INVALID_HANDLE_VALUE;
    }
    if (!s.temporaryPath.empty()) DeleteFileW(s.temporaryPath.c_str());
    s.temporaryPath.clear();
}

std::string OutputTree::Shown(const std::string& relative) const { return state_->Below(relative); }

// Windows compares names without regard to case and drops trailing dots and spaces.
std::string OutputTree::SameFileKey(const std::string& relative) {
    std::string key;
    // Trims part by part, not just at the end: "Docs./Read.me " becomes "DOCS/READ.ME".
    for (const std::string& part : Components(relative)) {
        std::string trimmed = part;
        while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
        for (char& c : trimmed)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        key += (key.empty() ? "" : "/") + trimmed;
    }
    return key;
}

}  // namespace qarc
