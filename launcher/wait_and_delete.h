// wait_and_delete.h — deleting an unpacked file once the installer has let go of it.
#pragma once

#include "platform/framework/framework.h"
#include "quillon/created_file.h"

struct ReleaseWait {
    DWORD pauseMilliseconds = 100;  // between two attempts: the installer needs the processor more
    int refusalLimit = 50;          // attempts refused for a reason other than use, then give up
};

// Deletes the file once nothing holds it, trying again after a pause while it is in use, however long
// that lasts; finding out whether it is held never changes it. written: when given, only that file
// (device and inode) is deleted, and another one at the name is left alone. A file that cannot be
// deleted for another reason (protected, a directory) is given up after wait.refusalLimit refused
// attempts, so the launcher always ends.
void WaitAndDeleteFile(const CString& path, const quillon::FileIdentity* written, const ReleaseWait& wait = ReleaseWait());
inline void WaitAndDeleteFile(const CString& path, const ReleaseWait& wait = ReleaseWait()) {
    WaitAndDeleteFile(path, nullptr, wait);
}
