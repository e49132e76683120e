// message_box_win32.cpp — AfxMessageBox: a real message box, owned by the main window, captioned
// with the application's title.
#include "platform/framework/afx_functions.h"
#include "platform/framework/cwinapp.h"
#include "platform/framework/cwnd.h"

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    CWinApp* application = AfxGetApp();
    const char* caption = application != nullptr && application->m_pszAppName != nullptr ? application->m_pszAppName : "";
    HWND owner = application != nullptr && application->m_pMainWnd != nullptr ? application->m_pMainWnd->m_hWnd : nullptr;
    return platform::MessageBoxA(owner, text, caption, type);
}
