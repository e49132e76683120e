// wait_and_delete.h — deleting an unpacked file once the installer has let go of it.
#pragma once

#include "platform/framework/framework.h"

struct ReleaseWait {
    DWORD pauseMilliseconds = 100;  // between two attempts: the installer needs the processor more
    int refusalLimit = 50;          // attempts refused for a reason other than use, then give up
};

// Truncates the file if nothing holds it, then deletes it, trying again after a pause while it is
// in use, however long that lasts. A file that cannot be deleted for another reason (protected, a
// directory) is given up after wait.refusalLimit refused attempts, so the launcher always ends.
void WaitAndDeleteFile(const CString& path, const ReleaseWait& wait = ReleaseWait());
