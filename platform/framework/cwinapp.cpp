// cwinapp.cpp — the application object and the framework's run of it.
#include "platform/framework/cwinapp.h"

#include <cstring>

#include "platform/framework/cwnd.h"
#include "platform/framework/platform_hooks.h"

namespace {
// Registers the application object through its constructor, so it must exist before AfxWinMain
// looks it up; the last one constructed wins.
CWinApp* g_application = nullptr;
}

CWinApp::CWinApp(LPCSTR appName) {
    g_application = this;
    if (appName != nullptr) {
        // Only the pointer is kept, so the caller's string must outlive this object.
        m_pszAppName = appName;
    } else {
        framework::DefaultApplicationTitle(m_appTitle, sizeof m_appTitle);
        m_pszAppName = m_appTitle;
    }
}

CWinApp::~CWinApp() {
    // An older object's destruction leaves a newer registration in place.
    if (g_application == this) g_application = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() { return framework::RunMessageLoop(); }

int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return g_application; }

int AfxWinMain() {
    CWinApp* application = AfxGetApp();
    if (application == nullptr) return -1;
    if (!application->InitInstance()) return application->ExitInstance();
    return application->Run();
}
