// cwinapp.h — CWinApp, the one application object, and the framework's start: AfxWinMain is what
// the framework's WinMain (or main, elsewhere) runs.
#pragma once

#include "platform/framework/cmd_target.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // appName null: the framework names the application after its executable.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The message loop; only reached when InitInstance succeeds.
    virtual int Run();
    virtual int ExitInstance();

    CWnd* m_pMainWnd = nullptr;
    LPCSTR m_pszAppName = nullptr;

private:
    char m_appTitle[260] = {0};
};

CWinApp* AfxGetApp();
// Runs the application object: InitInstance, then Run when it succeeded, else ExitInstance.
int AfxWinMain();
