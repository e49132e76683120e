// window_win32.cpp — CWnd and CDialog over real Win32 windows: the dialog is made by the system's
// dialog manager from template 102 of the executable, and its procedure hands messages to the
// message map of the C++ object.
#include "platform/framework/afx_functions.h"
#include "platform/framework/cwnd.h"

// Forwards window operations to the system and ties a modal dialog's window to its C++ object.
// DoModal passes the object through the creation parameter, and DialogProcedure stores it in the
// window on WM_INITDIALOG and finds it there for later messages. OK and Cancel go straight to
// their handlers, while other messages go to the message map. EndDialog records the result before
// closing the window.
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }

void CWnd::CenterWindow(CWnd*) {
    RECT window, area;
    if (!::GetWindowRect(m_hWnd, &window)) return;
    // Falls back to the whole screen when the work area cannot be had.
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        area = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    // Half of the spare width goes on the left: a 400-wide window in an area from 0 to 1920 gets x
    // = 760.
    int x = area.left + ((area.right - area.left) - (window.right - window.left)) / 2;
    int y = area.top + ((area.bottom - area.top) - (window.bottom - window.top)) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWnd::Default() {
    // Passes on the message held in m_currentMessage, so it must be set for the message being
    // handled.
    return ::DefWindowProcA(m_hWnd, m_currentMessage.message, m_currentMessage.wParam, m_currentMessage.lParam);
}

void CDialog::EndDialog(int result) {
    m_modalResult = result;
    m_modalEnded = true;
    if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
}

INT_PTR CALLBACK CDialog::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
        dialog->m_hWnd = window;
        // The outer message is put back after OnInitDialog, so a handler already running on this
        // object keeps its own.
        CurrentMessage outer = dialog->m_currentMessage;
        dialog->m_currentMessage = CurrentMessage{message, wParam, lParam};
        BOOL result = dialog->OnInitDialog();
        dialog->m_currentMessage = outer;
        return result;
    }
    auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG, when no object is stored yet; FALSE leaves them
    // to the dialog manager.
    if (dialog == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                dialog->OnCancel();
                return TRUE;
            }
            if (LOWORD(wParam) == IDOK) {
                dialog->OnOK();
                return TRUE;
            }
            break;
        case WM_NCDESTROY:
            // This is the last message a window gets, so the handle is dropped here.
            dialog->m_hWnd = nullptr;
            return FALSE;
        default:
            break;
    }
    return dialog->DispatchMessageToMap(message, wParam, lParam) ? TRUE : FALSE;
}

INT_PTR CDialog::DoModal() {
    m_modalEnded = false;
    m_modalResult = -1;
    HINSTANCE instance = AfxFindResourceHandle(MAKEINTRESOURCEA(m_templateId), MAKEINTRESOURCEA(5));
    HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    INT_PTR result = ::DialogBoxParamA(instance, MAKEINTRESOURCEA(m_templateId), parent, DialogProcedure,
                                       reinterpret_cast<LPARAM>(this));
    m_hWnd = nullptr;
    return result;
}

namespace framework {

void PumpMessages() {
    MSG message;
    // Returns as soon as the queue is empty, unlike RunMessageLoop, which waits for more.
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

bool SaveWindowImage(const CWnd*, const char*) { return false; }

}  // namespace framework
