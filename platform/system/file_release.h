// file_release.h — deleting a file that another program may still be using. Windows refuses to
// delete a running program, a loaded library or a file opened without sharing; elsewhere deletion
// always succeeds, so the same refusal is made here from what the processes hold.
#pragma once

#include "quillon/created_file.h"

namespace platform {

enum class RemoveOutcome {
    Removed,  // the file is gone
    Missing,  // there was no such file
    InUse,    // a process holds it (open, mapped or running): try again later
    Refused,  // it cannot be deleted for another reason (protection, a directory, ...)
    NotOurs,  // another file than the one expected has the name now: left as it is
};

// path: a Windows-form path. Deletes the file unless a process holds it. expected: when given, only
// that file (device and inode, or volume and file index) is deleted.
RemoveOutcome TryRemoveFile(const char* path, const quillon::FileIdentity* expected = nullptr);

// True while a process other than this one has the file open, mapped or running. Elsewhere than
// on Windows every process of this user is looked at, so a program that the installer started and
// that outlived it still counts.
bool IsFileInUse(const char* path);

}  // namespace platform
