// wait_and_delete.cpp — the clean-up's wait for the installer.
#include "launcher/wait_and_delete.h"

#include "platform/system.h"

void WaitAndDeleteFile(const CString& path, const ReleaseWait& wait) {
    {
        CFile file;
        if (file.Open(path, CFile::modeCreate)) file.Close();
    }
    int refusals = 0;
    for (;;) {
        switch (platform::TryRemoveFile(path)) {
            case platform::RemoveOutcome::Removed:
            case platform::RemoveOutcome::Missing:
                return;
            case platform::RemoveOutcome::InUse:
                break;
            case platform::RemoveOutcome::Refused:
                if (++refusals >= wait.refusalLimit) return;
                break;
        }
        Sleep(wait.pauseMilliseconds);
    }
}
