// launcher_app.h — CLauncherApp: runs the start screen, then waits for the installer to release the
// files this run unpacked and deletes them. The process ends when InitInstance returns.
#pragma once

#include "platform/framework/framework.h"

class CLauncherApp : public CWinApp {
public:
    CLauncherApp();
    ~CLauncherApp() override;

    // Always FALSE: the application ends after the clean-up, without a message loop.
    BOOL InitInstance() override;
    // The exit code: how the run went (LauncherExit).
    int ExitInstance() override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    int m_exitCode = 0;
};
