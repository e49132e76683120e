// output_tree.h — writing entries below a destination so that nothing outside it is touched, no file
// is replaced by bytes that were not verified, and the caller knows exactly which files it made.
//
// The destination is opened once; every directory below it is opened relative to its parent's
// descriptor (a held handle on Windows), made when missing and refused when it is a link (never
// followed), so no path is resolved again once it was looked at. An entry goes into a new temporary
// of its own in its final directory, which takes the entry's name only when Commit is called, by the
// descriptor the tree holds: the name is given to the file written (linkat of the descriptor, or a
// rename whose source is first checked to be that very file, and on Windows a rename through the
// file's own handle), never to whatever a name leads to by then. A failed entry removes its
// temporary and leaves whatever had that name as it was.
//
// One implementation per system: posix/output_tree.cpp (descriptors, openat, linkat, renameat) and
// win32/output_tree.cpp (handles, CreateFileW with CREATE_NEW, a rename by handle), over the part
// both do alike in output_tree_common.* (names, failures, which errors stop every later entry).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quillon/created_file.h"
#include "quillon/entry_sink.h"

namespace quillon {

// What kept an entry from being written, for a caller that maps it to its own statuses.
enum class OutputProblem {
    None,
    NotContained,  // a link, or something not a directory, where a directory of the path belongs
    InTheWay,      // the name is taken (or was taken while the entry was written) and is not replaced
    NoSpace,       // the disk or the quota is full
    CannotCreate,  // any other refusal of the system
    CannotWrite,   // the temporary took some bytes and then no more
    Stopped,       // the caller asked to stop
};

// Why something could not be written, for one line: "PATH: REASON".
struct OutputFailure {
    std::string path;       // as shown: the destination and the part below it
    std::string reason;     // the system's words, or what was refused
    bool stopsAll = false;  // nothing more can be written: the disk is full, the file system read-only,
                            // or the destination itself refuses new names
    OutputProblem problem = OutputProblem::None;
    uint32_t systemError = 0;   // errno, or GetLastError() on Windows; 0 for a refusal of the tree's
    uint16_t windowsError = 0;  // the Windows error code that stands for it (ERROR_ACCESS_DENIED, ...)
};

// What has an entry's name before the entry is written.
enum class Occupant { Nothing, File, Link, Directory, Other };

class OutputTree {
public:
    struct Options {
        // POSIX: a nameless file (O_TMPFILE) while the entry is decoded, so that even a kill leaves
        // nothing behind; off, or where the file system lacks it, a randomly named one.
        bool anonymousTemporaries = true;
        // Asked before every write: true stops the entry (its temporary is removed).
        bool (*stopRequested)() = nullptr;
        // Each committed file's record holds it open for reading (CreatedFile::held), so that the
        // caller can use that very file later without looking its name up again.
        bool holdCreated = false;
        // Windows: the paths given are in the ANSI code page rather than UTF-8.
        bool ansiPaths = false;
    };

    OutputTree();
    explicit OutputTree(const Options& options);
    // Removes a temporary not yet committed.
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    // Makes destination if missing (the path as the user gave it, links in it followed) and opens it.
    bool Open(const std::string& destination, OutputFailure* failure);
    // relative: "/"-separated components below the destination, none empty, "." or "..". Opens its
    // directories, making those missing; says what has the final name now.
    bool Prepare(const std::string& relative, Occupant* occupant, OutputFailure* failure);
    // Creates the temporary for the prepared name; its bytes go through Sink().
    bool Begin(OutputFailure* failure);
    // Writes to the temporary. Fails (so the reader stops) once a write failed or a stop was asked.
    EntrySink& Sink();
    // The temporary's descriptor (POSIX) or handle (Windows), for a caller that writes or stamps it
    // itself; -1 when there is none.
    intptr_t File() const;
    // True when the last entry's bytes could not be written, with the system's reason in *failure.
    bool SinkFailed(OutputFailure* failure) const;
    // Gives the temporary the stored date and time (universal time) and puts it under the prepared
    // name. replace: it takes the place of a file or link of that name (never writing through a
    // link); else it fails when something has the name, however recently it appeared. On success the
    // file is added to Created().
    bool Commit(uint16_t dosDate, uint16_t dosTime, bool replace, OutputFailure* failure);
    // The same without touching the file's times.
    bool Commit(bool replace, OutputFailure* failure);
    // Removes the temporary.
    void Abandon();

    // Every file this tree committed, in order.
    const std::vector<CreatedFile>& Created() const;

    // The path shown for relative: the destination joined with it.
    std::string Shown(const std::string& relative) const;
    // Equal for two relative paths that the file system takes for one file (case-sensitive here,
    // case-blind and trailing dots and spaces ignored on Windows).
    static std::string SameFileKey(const std::string& relative);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The identity of the file at path now, without following a link there; false when there is none.
bool IdentityOfPath(const std::string& path, FileIdentity* identity);

}  // namespace quillon
