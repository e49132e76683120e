// output_tree.h — writing entries below a destination so that nothing outside it is touched and no
// file is replaced by bytes that were not verified.
//
// The destination is opened once; every directory below it is opened relative to its parent's
// handle, made when missing and refused when it is a link (never followed), so no path is resolved
// again after qarc has looked at it. An entry goes into a new temporary file of its own in its final
// directory, which takes the entry's name only once the reader verified the bytes; a failed entry
// removes its temporary and leaves whatever had that name as it was.
//
// One implementation per system: output_tree_posix.cpp (descriptors, openat, renameat) and
// output_tree_win32.cpp (handles, CreateFileW with CREATE_NEW, MoveFileExW).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quillon/entry_sink.h"

namespace qarc {

// Why something could not be written, for one line: "PATH: REASON".
struct OutputFailure {
    std::string path;       // as shown: the destination and the part below it
    std::string reason;     // the system's words, or what qarc refused
    bool stopsAll = false;  // nothing more can be written: the disk is full, the file system read-only,
                            // or the destination itself refuses new names
};

// What has an entry's name before the entry is written.
enum class Occupant { Nothing, File, Link, Directory, Other };

class OutputTree {
public:
    struct Options {
        // POSIX: a nameless file (O_TMPFILE) while the entry is decoded, so that even a kill leaves
        // nothing behind; off, or where the file system lacks it, a randomly named one.
        bool anonymousTemporaries = true;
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
    quillon::EntrySink& Sink();
    // True when the last entry's bytes could not be written, with the system's reason in *failure.
    bool SinkFailed(OutputFailure* failure) const;
    // Gives the temporary the stored date and time (universal time) and puts it under the prepared
    // name. replace: it takes the place of a file or link of that name (never writing through a
    // link); else it fails when something has the name, however recently it appeared.
    bool Commit(uint16_t dosDate, uint16_t dosTime, bool replace, OutputFailure* failure);
    // Removes the temporary.
    void Abandon();

    // The path shown for relative: the destination joined with it.
    std::string Shown(const std::string& relative) const;
    // Equal for two relative paths that the file system takes for one file (case-sensitive here,
    // case-blind and trailing dots and spaces ignored on Windows).
    static std::string SameFileKey(const std::string& relative);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace qarc
