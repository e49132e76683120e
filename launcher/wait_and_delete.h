// wait_and_delete.h — deleting an unpacked file once the installer has let go of it.
#pragma once

#include "platform/framework/framework.h"
#include "quillon/created_file.h"

struct ReleaseWait {
    DWORD pauseMilliseconds = 100;          // the first pause between two attempts
    DWORD longestPauseMilliseconds = 2000;  // pauses double up to this: the installer needs the processor more
    // How long a file may stay in use before it is left where it is. The systems the launcher runs
    // on cannot always tell whether the installer's processes still run, and no window is left to
    // ask in; a setup left open longer than this leaves its unpacked file behind.
    DWORD inUseLimitMilliseconds = 4 * 60 * 60 * 1000;
    int refusalLimit = 50;  // attempts refused for a reason other than use, then give up
};

// Deletes the file once nothing holds it, trying again after a pause while it is in use, for at
// most wait.inUseLimitMilliseconds of pauses; finding out whether it is held never changes it. written: when given, only that file
// (device and inode) is deleted, and another one at the name is left alone. A file that cannot be
// deleted for another reason (protected, a directory) is given up after wait.refusalLimit refused
// attempts, so the launcher always ends.
void WaitAndDeleteFile(const CString& path, const quillon::FileIdentity* written, const ReleaseWait& wait = ReleaseWait());
inline void WaitAndDeleteFile(const CString& path, const ReleaseWait& wait = ReleaseWait()) {
    WaitAndDeleteFile(path, nullptr, wait);
}
