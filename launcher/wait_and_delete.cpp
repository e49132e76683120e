// wait_and_delete.cpp — the clean-up's wait for the installer.
#include "launcher/wait_and_delete.h"

#include "platform/system.h"

void WaitAndDeleteFile(const CString& path, const quillon::FileIdentity* written, const ReleaseWait& wait) {
    int refusals = 0;
    DWORD pause = wait.pauseMilliseconds, waitedInUse = 0;
    for (;;) {
        switch (platform::TryRemoveFile(path, written)) {
            case platform::RemoveOutcome::Removed:
            case platform::RemoveOutcome::Missing:
            case platform::RemoveOutcome::NotOurs:
                return;
            case platform::RemoveOutcome::InUse:
                if (waitedInUse >= wait.inUseLimitMilliseconds) return;
                waitedInUse += pause;
                break;
            case platform::RemoveOutcome::Refused:
                if (++refusals >= wait.refusalLimit) return;
                break;
        }
        Sleep(pause);
        pause = pause < wait.longestPauseMilliseconds / 2 ? pause * 2 : wait.longestPauseMilliseconds;
    }
}
