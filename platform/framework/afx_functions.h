// afx_functions.h — the framework's free functions: message boxes, the resource module, and two
// services for tests (pumping pending window messages, saving what a window shows).
#pragma once

#include "platform/framework/win_types.h"

class CWnd;

// Shows text in a modal message box captioned with the application's title; returns when it is
// closed, with the button pressed. helpId is accepted and not used.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// The module that holds the resources of the given name and type.
HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type);

namespace framework {

// Delivers the messages that are waiting for the framework's windows (a repaint, for instance), as
// a message box's own loop would.
void PumpMessages();

// Writes what window shows as a 24-bit .bmp file; false where the framework cannot (on Windows).
bool SaveWindowImage(const CWnd* window, const char* path);

}  // namespace framework
