// message_box_posix.cpp — AfxMessageBox goes through MessageBoxA, which shows an X window while the
// framework has a display open and writes to standard error otherwise.
#include "platform/framework/afx_functions.h"
#include "platform/framework/cwinapp.h"

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    CWinApp* application = AfxGetApp();
    const char* caption = application != nullptr && application->m_pszAppName != nullptr ? application->m_pszAppName : "";
    return platform::MessageBoxA(nullptr, text, caption, type);
}
