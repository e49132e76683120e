// output_tree.cpp (Windows) — the output tree through handles: every directory below the
// destination opened without following a reparse point and held open without delete sharing, so that
// nothing in the chain can be renamed or swapped for a link while entries go into it; each entry a
// CREATE_NEW temporary beside its name, renamed through its own handle once verified, so the name
// goes to the file written and to nothing that took the temporary's name meanwhile.
#include "platform/output_tree.h"

#include <windows.h>

#include <cstring>
#include <cwctype>
#include <vector>

#include "platform/output_tree_common.h"
#include "platform/win32/file_by_handle.h"
#include "platform/win32/wide_text.h"

namespace quillon {
namespace output_tree {

// Puts entries into a destination tree one at a time, each visible under its name only when
// complete. Open makes and opens the root; for each entry Prepare opens the directories on its way
// and reports what occupies the name, Begin creates the temporary, the caller writes through Sink,
// and Commit renames and records the file while Abandon removes it. These calls share one State,
// which holds the open directory chain, the current file handle and the temporary's path, and a
// later entry reuses part of the chain. The functions here turn system error codes into the kinds
// and texts that failures carry.
ErrorKind KindOf(SystemError error) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return ErrorKind::Full;
    if (error == ERROR_WRITE_PROTECT) return ErrorKind::ReadOnly;
    if (error == ERROR_NOT_READY) return ErrorKind::DeviceFailed;
    if (error == ERROR_ACCESS_DENIED) return ErrorKind::Refused;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return ErrorKind::Taken;
    if (error == ERROR_DIRECTORY) return ErrorKind::NotContained;
    return ErrorKind::Other;
}

std::string SystemText(SystemError error) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // std::to_wstring would bring the C library's wide printf (some 25 KB) into the launcher.
    std::wstring message = length != 0 && text != nullptr ? std::wstring(text, length) : L"error " + platform::WideOf(std::to_string(error));
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return platform::Utf8Of(message);
}

// Keeps the low 16 bits only: 0x80070005 becomes 5.
uint16_t WindowsCodeOf(SystemError error) { return static_cast<uint16_t>(error); }

// The destination "out/" with "a/b" shows as "out/a/b", while "." is left out and shows just
// "a/b".
std::string ShownPath(const std::string& destination, const std::string& below) {
    std::string shown = destination;
    while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
    if (below.empty()) return shown;
    if (shown == "." || shown.empty()) return below;
    return shown + "/" + below;
}

const SystemError kNamesNoFile = ERROR_ACCESS_DENIED;

}  // namespace output_tree

namespace {

using output_tree::Components;
using output_tree::ProblemOf;
using output_tree::SystemText;
using platform::Utf8Of;
using platform::WideOf;

// The volume serial number and the 64-bit file index together tell one file from another, whatever
// its path. The index arrives in two halves: high 1 and low 2 give 0x100000002.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

// The path in the form that takes long names and keeps trailing dots and spaces as they are.
std::wstring LongForm(const std::wstring& path) {
    // The first call returns the size with the terminator, the second the length without it: for
    // C:\a that is 5, then 4. The resize below drops the spare character.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // A path the system cannot resolve is passed on unchanged, and the call that uses it reports
    // the error.
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    full.resize(length);
    // A path already in the long form must not get the prefix twice.
    if (full.compare(0, 4, L"\\\\?\\") == 0) return full;
    // A share needs its own prefix in place of the two leading backslashes: \\server\share becomes
    // \\?\UNC\server\share.
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring RandomName() {
    static unsigned counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const unsigned long long value = (static_cast<unsigned long long>(now.QuadPart) * 0x9E3779B97F4A7C15ull) ^
                                     (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ ++counter;
    // Sixteen hex digits by hand: the launcher links this, and the C library's formatting is some 37 KB.
    std::wstring name = L".qarc-";
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(value >> shift) & 0xF];
    return name;
}

// Writes an entry's bytes to a file handle it does not own. One sink serves all entries of a tree,
// so Begin points it at the new file with Reset before anything is written.
class HandleSink final : public output_tree::StoppableSink {
public:
    void Reset(HANDLE file, bool (*stopRequested)()) {
        file_ = file;
        ResetSink(stopRequested);
    }
    bool Write(const uint8_t* bytes, size_t count) override {
        // Asked once per call and not between chunks, so a stop waits for the current Write to
        // end.
        if (Stopping()) return false;
        while (count > 0) {
            // WriteFile takes a 32-bit count while size_t may be wider, so large blocks go out in
            // pieces of at most 1 GiB: 0x50000000 bytes take a round of 0x40000000 and one of
            // 0x10000000.
            const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
            DWORD written = 0;
            // A success that wrote nothing counts as a failure, or the loop would never end.
            if (!WriteFile(file_, bytes, chunk, &written, nullptr) || written == 0) {
                // ERROR_WRITE_FAULT is used when the system left no code, so error_ is not zero
                // after a failed write.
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
};

// Opens an existing directory itself, never what a reparse point at its name leads to, and keeps
// it from being renamed or deleted while the handle lives.
HANDLE OpenDirectory(const std::wstring& path, bool* isReparsePoint) {
    *isReparsePoint = false;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory at all.
    HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    BY_HANDLE_FILE_INFORMATION info;
    // The attributes come from the handle, not from the path, so they describe the very object
    // that was opened.
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *isReparsePoint = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        CloseHandle(handle);
        // Set after CloseHandle, which could overwrite it. Prepare reads ERROR_DIRECTORY as
        // something else being in the way and then does not try to create the directory.
        SetLastError(ERROR_DIRECTORY);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

// What a tree keeps between calls. The handles in it are plain values that nothing closes by
// itself: the tree's destructor, Abandon, Commit and CloseChainFrom do that.
struct OutputTree::State : output_tree::CommonState {
    struct Directory {
        std::string name;
        std::wstring path;
        HANDLE handle;
    };

    std::wstring root;
    // Opened without delete sharing, so the destination cannot be renamed or deleted while the
    // tree lives.
    HANDLE rootHandle = INVALID_HANDLE_VALUE;
    std::vector<Directory> chain;  // the directories of the last prepared name, outermost first
    std::wstring name;
    // INVALID_HANDLE_VALUE means that no entry is being written.
    HANDLE file = INVALID_HANDLE_VALUE;
    // Empty when there is nothing to delete. It must be cleared once the file has its final name,
    // because the temporary's name is then no longer the tree's.
    std::wstring temporaryPath;
    HandleSink sink;

    std::wstring Wide(const std::string& text) const { return WideOf(text, options.ansiPaths ? CP_ACP : CP_UTF8); }
    bool Record(const FileIdentity& identity, OutputFailure* failure);

    const std::wstring& DirectoryPath() const { return chain.empty() ? root : chain.back().path; }
    std::wstring Target() const { return DirectoryPath() + L"\\" + name; }

    // Closes from the innermost directory outwards until depth entries are left; a depth of 0
    // empties the chain.
    void CloseChainFrom(size_t depth) {
        while (chain.size() > depth) {
            CloseHandle(chain.back().handle);
            chain.pop_back();
        }
    }

    // The file handle must be closed first: it was opened without sharing, which would make the
    // deletion fail.
    void RemoveTemporary() {
        if (!temporaryPath.empty()) DeleteFileW(temporaryPath.c_str());
        temporaryPath.clear();
    }
};

namespace {

// The destination and the folders above it, made where missing. The system's own calls, not
// std::filesystem: the launcher links this file, and the C++ library's path code brings about a
// megabyte of locale and stream code with it. ERROR_SUCCESS, or the error of the first folder that
// could not be made (ERROR_ALREADY_EXISTS for a file in its place).
DWORD MakeDirectories(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
    size_t cut = path.find_last_of(L"\\/");
    while (cut != std::wstring::npos && cut > 0 && (path[cut - 1] == L'\\' || path[cut - 1] == L'/')) --cut;
    // A drive ("C:") or a root ("\\") above is there or not; only folders below it are made.
    if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':') {
        const DWORD parent = MakeDirectories(path.substr(0, cut));
        if (parent != ERROR_SUCCESS) return parent;
    }
    if (CreateDirectoryW(path.c_str(), nullptr)) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    const DWORD now = GetFileAttributesW(path.c_str());  // made by another meanwhile, or a trailing separator
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_SUCCESS;
    return error;
}

}  // namespace

OutputTree::OutputTree() : OutputTree(Options()) {}

OutputTree::OutputTree(const Options& options) : state_(new State) { state_->options = options; }

// An unfinished entry is thrown away, and its temporary is deleted before the directories around
// it are released.
OutputTree::~OutputTree() {
    Abandon();
    state_->CloseChainFrom(0);
    if (state_->rootHandle != INVALID_HANDLE_VALUE) CloseHandle(state_->rootHandle);
}

bool OutputTree::Open(const std::string& destination, OutputFailure* failure) {
    State& s = *state_;
    s.destination = destination.empty() ? "." : destination;
    const DWORD made = MakeDirectories(s.Wide(s.destination));
    if (made != ERROR_SUCCESS) {
        s.Fail(failure, "", "cannot create: " + SystemText(made), true, OutputProblem::CannotCreate, made);
        return false;
    }
    s.root = LongForm(s.Wide(s.destination));
    while (s.root.size() > 7 && s.root.back() == L'\\') s.root.pop_back();
    // The destination itself may be reached through a link the user chose; below it, nothing is.
    s.rootHandle = CreateFileW(s.root.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (s.rootHandle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        s.Fail(failure, "", "cannot open: " + SystemText(error), true, ProblemOf(error), error);
        return false;
    }
    return true;
}

// Drops any unfinished entry, then opens the directories of relative and leaves them in the chain
// for Begin and Commit. On failure the directories opened so far stay in the chain, where the next
// call can reuse or close them.
bool OutputTree::Prepare(const std::string& relative, Occupant* occupant, OutputFailure* failure) {
    State& s = *state_;
    Abandon();
    std::vector<std::string> parts;
    if (!s.Name(relative, &parts, failure)) return false;
    // Directories past the depth KeptDepth returns are closed; the loop then opens only what the
    // new name still lacks.
    s.CloseChainFrom(output_tree::KeptDepth(s.chain, parts));
    // The last part is the file's own name and is not opened: parts a, b and f open a and b.
    for (size_t depth = s.chain.size(); depth + 1 < parts.size(); ++depth) {
        // Joined with a backslash, since the long form does not take "/" as a separator.
        const std::wstring path = s.DirectoryPath() + L"\\" + s.Wide(parts[depth]);
        bool reparse = false;
        HANDLE handle = OpenDirectory(path, &reparse);
        // Opening comes first and creation only when nothing is in the way: a link or a file at
        // the name has set ERROR_DIRECTORY and is left alone.
        if (handle == INVALID_HANDLE_VALUE && !reparse && GetLastError() != ERROR_DIRECTORY) {
            // Someone else may have made the directory since the first try, so
            // ERROR_ALREADY_EXISTS goes on to the second open.
            if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return s.Fail(failure, s.ShownPrefix(depth + 1), GetLastError(), depth == 0);
            // A directory just created is checked like one found, so a link put in its place
            // meanwhile is refused too.
            handle = OpenDirectory(path, &reparse);
        }
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (reparse)
                s.Fail(failure, s.ShownPrefix(depth + 1), "is a link or junction, not followed", false,
                       OutputProblem::NotContained, ERROR_ACCESS_DENIED);
            else if (error == ERROR_DIRECTORY)
                s.Fail(failure, s.ShownPrefix(depth + 1), "is not a directory", false, OutputProblem::NotContained,
                       ERROR_DIRECTORY);
            else
                s.Fail(failure, s.ShownPrefix(depth + 1), error, depth == 0);
            return false;
        }
        s.chain.push_back({parts[depth], path, handle});
    }
    s.name = s.Wide(parts.back());
    // For a link this gives the attributes of the link itself. The reparse bit is tested before
    // the directory bit because a junction has both.
    const DWORD attributes = GetFileAttributesW(s.Target().c_str());
    // Any failure to read the attributes counts as Nothing, not only a missing file. If the name
    // is in use after all, Commit without replace still refuses it.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        *occupant = Occupant::Nothing;
    else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        *occupant = Occupant::Link;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        *occupant = Occupant::Directory;
    else
        *occupant = Occupant::File;
    return true;
}

// Creates the temporary in the directory that the last successful Prepare left at the end of the
// chain, and connects the sink to it.
bool OutputTree::Begin(OutputFailure* failure) {
    State& s = *state_;
    Abandon();
    // Starts as a taken name so that the loop is entered. Up to 16 names are tried, and any other
    // error ends the loop at once.
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 16 && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::wstring path = s.DirectoryPath() + L"\\" + RandomName();
        // CREATE_NEW refuses any name in use, a link's included.
        // DELETE access lets Commit rename the file through this handle; no sharing keeps anyone else
        // from opening, renaming or deleting it meanwhile.
        s.file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.file != INVALID_HANDLE_VALUE) {
            s.temporaryPath = path;
            s.sink.Reset(s.file, s.options.stopRequested);
            return true;
        }
        error = GetLastError();
    }
    return s.Fail(failure, s.relative, error, s.chain.empty());
}

EntrySink& OutputTree::Sink() { return state_->sink; }

// Gives -1, the value of INVALID_HANDLE_VALUE, when no entry is open. The tree goes on owning the
// handle, so the caller must not close it.
intptr_t OutputTree::File() const { return reinterpret_cast<intptr_t>(state_->file); }

const std::vector<CreatedFile>& OutputTree::Created() const { return state_->created; }

bool OutputTree::SinkFailed(OutputFailure* failure) const {
    const State& s = *state_;
    return s.WriteFailed(s.sink.error(), s.chain.empty(), failure);
}

// Sets the time while the writing handle is open, since the Commit it hands over to closes that
// handle. Without an open file it sets nothing and leaves the error to that Commit.
bool OutputTree::Commit(uint16_t dosDate, uint16_t dosTime, bool replace, OutputFailure* failure) {
    State& s = *state_;
    FILETIME time;
    // The stored time is taken as universal time; an invalid one leaves the time of creation.
    if (s.file != INVALID_HANDLE_VALUE && DosDateTimeToFileTime(dosDate, dosTime, &time))
        SetFileTime(s.file, &time, &time, &time);
    return Commit(replace, failure);
}

namespace {

// Renames the open file itself to target; a link at target is replaced, never followed.
DWORD RenameByHandle(HANDLE file, const std::wstring& target, bool replace) {
    const size_t bytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, target.c_str(), bytes);
    if (platform::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) return 0;
    return GetLastError();
}

}  // namespace

// Renames the temporary to the prepared name, closes it and records its identity. Whatever the
// outcome, no file is left open in the State, so each Commit needs a Begin of its own.
bool OutputTree::Commit(bool replace, OutputFailure* failure) {
    State& s = *state_;
    if (s.file == INVALID_HANDLE_VALUE) {
        s.Fail(failure, s.relative, "nothing was written", false, OutputProblem::CannotWrite, ERROR_INVALID_HANDLE);
        return false;
    }
    DWORD error = RenameByHandle(s.file, s.Target(), replace);
    // These three codes are taken to mean that the call is not supported here; other errors are
    // real failures of the rename.
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED) {
        // A system without renames by handle: the temporary's name is the tree's while the handle,
        // opened without sharing, keeps everyone else from it; it is moved the moment it is closed.
        BY_HANDLE_FILE_INFORMATION before;
        // Noted before the handle goes, so that the file found at the target afterwards can be
        // compared with the one written.
        const bool known = GetFileInformationByHandle(s.file, &before) != 0;
        // The handle shares nothing, so the move by path cannot succeed until it is closed.
        CloseHandle(s.file);
        s.file = INVALID_HANDLE_VALUE;
        error = MoveFileExW(s.temporaryPath.c_str(), s.Target().c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)
                    ? 0
                    : GetLastError();
        if (error == 0) {
            // The move used up the temporary's name, so there is nothing left to delete, even if
            // the check below fails.
            s.temporaryPath.clear();
            s.file = CreateFileW(s.Target().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            BY_HANDLE_FILE_INFORMATION after;
            // A file that cannot be opened or identified counts as a different one.
            if (s.file == INVALID_HANDLE_VALUE || !known || !GetFileInformationByHandle(s.file, &after) ||
                IdentityOf(after) != IdentityOf(before)) {
                if (s.file != INVALID_HANDLE_VALUE) CloseHandle(s.file);
                s.file = INVALID_HANDLE_VALUE;
                s.Fail(failure, s.relative, "was replaced while the entry was committed", false, OutputProblem::InTheWay,
                       ERROR_ALREADY_EXISTS);
                return false;
            }
        }
    }
    BY_HANDLE_FILE_INFORMATION written;
    // Read before the handle closes; Record compares a file opened later against this identity.
    if (error == 0 && !GetFileInformationByHandle(s.file, &written)) error = GetLastError();
    // An error on closing fails the commit too, but does not replace an earlier one. After a
    // failed move there is no handle to close.
    if (s.file != INVALID_HANDLE_VALUE && !CloseHandle(s.file) && error == 0) error = GetLastError();
    s.file = INVALID_HANDLE_VALUE;
    if (error == 0) {
        s.temporaryPath.clear();
        return s.Record(IdentityOf(written), failure);
    }
    s.RemoveTemporary();
    // Without replace, a file that took the name after Prepare looked is reported as being in the
    // way, not as a plain system error.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        s.Fail(failure, s.relative, "appeared while the entry was extracted, not replaced", false, OutputProblem::InTheWay,
               error);
    else
        s.Fail(failure, s.relative, error, s.chain.empty());
    return false;
}

// Adds the committed file to the list behind Created. With holdCreated the entry also gets an open
// handle, and a file that cannot be held is not added.
bool OutputTree::State::Record(const FileIdentity& identity, OutputFailure* failure) {
    CreatedFile record;
    record.relative = relative;
    record.identity = identity;
    if (options.holdCreated) {
        // Opened again only once the writing handle, which shares nothing, is closed: the file at
        // the name must then still be the one written, and from here on nobody may write, rename or
        // delete it while the caller holds it.
        HANDLE held = CreateFileW(Target().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        BY_HANDLE_FILE_INFORMATION heldInfo;
        // The name was free to change between the two opens, so only the same identity proves it
        // is the same file.
        if (held != INVALID_HANDLE_VALUE &&
            (!GetFileInformationByHandle(held, &heldInfo) || IdentityOf(heldInfo) != record.identity)) {
            CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
        }
        if (held == INVALID_HANDLE_VALUE) {
            Fail(failure, relative, "was changed before it could be held after it was written", false,
                 OutputProblem::InTheWay, ERROR_ACCESS_DENIED);
            return false;
        }
        // HeldFile takes over the handle and closes it when the last copy of the record is gone.
        record.held = std::make_shared<HeldFile>(reinterpret_cast<intptr_t>(held));
    }
    created.push_back(std::move(record));
    return true;
}

// Can be called at any time and more than once: without an open entry it does nothing. The
// directory chain stays open, so another Begin can follow in the same place.
void OutputTree::Abandon() {
    State& s = *state_;
    if (s.file != INVALID_HANDLE_VALUE) {
        CloseHandle(s.file);
        s.file = INVALID_HANDLE_VALUE;
    }
    s.RemoveTemporary();
}

std::string OutputTree::Shown(const std::string& relative) const {
    return output_tree::ShownPath(state_->destination, relative);
}

// Gives two names one key when Windows would store them in one file: the parts "Dir." and "a.TXT"
// give "DIR/A.TXT".
std::string OutputTree::SameFileKey(const std::string& relative) {
    // Names differing in case, or in trailing dots and spaces, which the system drops, are one file.
    std::wstring key;
    for (const std::string& part : Components(relative)) {
        std::wstring wide = WideOf(part);
        while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) wide.pop_back();
        // Converts in place and needs a first character, so a part that was only dots and spaces
        // is skipped.
        if (!wide.empty()) CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
        key += (key.empty() ? L"" : L"/") + wide;
    }
    return Utf8Of(key);
}

HeldFile::~HeldFile() {
    // Both -1 and 0 stand for no handle.
    if (native_ != -1 && native_ != 0) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

// Asks for the attributes only and shares everything, so a file that others have open can usually
// be identified. Directories work too, and a link gives its own identity. On failure identity is
// left as it was.
bool IdentityOfPath(const std::string& path, FileIdentity* identity) {
    HANDLE handle = CreateFileW(WideOf(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (known) *identity = IdentityOf(info);
    return known;
}

}  // namespace quillon
