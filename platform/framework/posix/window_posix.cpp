// window_posix.cpp — CWnd and CDialog on the framework's own windows. The modal loop paints the
// dialog whenever it is due and otherwise waits for the display; without a display nothing else can
// ever happen, so a dialog that did not end itself by then ends with -1.
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "platform/framework/afx_functions.h"
#include "platform/framework/cwnd.h"
#include "platform/framework/posix/native_window.h"
#include "platform/framework/posix/x11_backend.h"
#include "platform/framework/resource_loader.h"
#include "platform/system/test_settings.h"

namespace framework {
namespace {
// Runs modal dialogs on software windows. DoModal keeps the NativeWindow on its own stack, points
// m_hWnd at it and lists it here, calls OnInitDialog, then loops until EndDialog has set the end
// flag. Invalidating only sets flags; the loop, or PumpMessages during a message box, later turns
// them into WM_PAINT. The list lets X events find their window and lets PumpMessages tell which
// windows still exist.
std::vector<NativeWindow*>& LiveWindows() {
    static std::vector<NativeWindow*> windows;
    return windows;
}
}  // namespace

void RegisterWindow(NativeWindow* window) { LiveWindows().push_back(window); }

void UnregisterWindow(NativeWindow* window) {
    auto& windows = LiveWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

NativeWindow* FindWindowByXWindow(unsigned long xWindow) {
    for (NativeWindow* window : LiveWindows())
        if (window->xWindow == xWindow) return window;
    return nullptr;
}

void Present(NativeWindow& window) {
    // The two outputs are independent, so the picture file is written without a display too, and
    // each call replaces it.
    if (window.xWindow != 0) x11::PutImage(window.xWindow, window.canvas);
    if (const char* dump = platform::TestSetting("QUILLON_CANVAS_DUMP"); dump != nullptr && dump[0] != '\0')
        WriteBmp(window.canvas, dump);
}

void DeliverPaint(NativeWindow& window) {
    // False means no handler took the message. The flags must then be cleared here, or DoModal
    // would deliver the same paint forever.
    if (!window.owner->DispatchMessageToMap(WM_PAINT, 0, 0)) {
        window.invalid = false;  // the default handling validates
        window.erase = false;
    }
}

void PumpMessages() {
    // A copy: a handler may end its dialog, which takes its window off the list.
    std::vector<NativeWindow*> windows = LiveWindows();
    for (NativeWindow* window : windows) {
        auto& live = LiveWindows();
        // Membership is tested before the flag is read: a window that has left the list may no
        // longer exist, and its pointer must not be followed.
        if (std::find(live.begin(), live.end(), window) != live.end() && window->invalid) DeliverPaint(*window);
    }
}

bool SaveWindowImage(const CWnd* window, const char* path) {
    if (window == nullptr || window->m_hWnd == nullptr) return false;
    return WriteBmp(WindowOf(window->m_hWnd)->canvas, path);
}

}  // namespace framework

using framework::NativeWindow;
using framework::WindowOf;

void CWnd::GetClientRect(LPRECT rect) const {
    const NativeWindow* window = WindowOf(m_hWnd);
    rect->left = rect->top = 0;
    rect->right = window != nullptr ? window->canvas.width : 0;
    rect->bottom = window != nullptr ? window->canvas.height : 0;
}

void CWnd::InvalidateRect(LPCRECT, BOOL erase) {
    NativeWindow* window = WindowOf(m_hWnd);
    if (window == nullptr) return;
    window->invalid = true;
    // A request to erase sticks until the next paint; a later call without erase does not cancel
    // it.
    if (erase) window->erase = true;
}

void CWnd::CenterWindow(CWnd*) {
    NativeWindow* window = WindowOf(m_hWnd);
    if (window == nullptr) return;
    // These sizes stand when there is no display, since ScreenSize then leaves them alone. A
    // canvas 300 wide lands at x = 170.
    int screenWidth = 640, screenHeight = 480;
    framework::x11::ScreenSize(&screenWidth, &screenHeight);
    window->x = std::max(0, (screenWidth - window->canvas.width) / 2);
    window->y = std::max(0, (screenHeight - window->canvas.height) / 2);
    if (window->xWindow != 0) framework::x11::Move(window->xWindow, window->x, window->y);
}

LRESULT CWnd::Default() {
    NativeWindow* window = WindowOf(m_hWnd);
    // A paint handler that passes the message on instead of making a CPaintDC validates the window
    // here.
    if (window != nullptr && m_currentMessage.message == WM_PAINT) {
        window->invalid = false;
        window->erase = false;
    }
    return 0;
}

void CDialog::EndDialog(int result) {
    // Only records the result. The window lives until the running handler returns and DoModal sees
    // the flag.
    m_modalResult = result;
    m_modalEnded = true;
}

INT_PTR CDialog::DoModal() {
    framework::DialogInfo info;
    if (!framework::LoadDialogInfo(m_templateId, &info)) return -1;
    NativeWindow window;
    window.owner = this;
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height: 200 by 80 units become 300 by 120 pixels.
    window.canvas = framework::Image(info.cx * framework::kDialogBaseUnitX / 4, info.cy * framework::kDialogBaseUnitY / 8,
                                     framework::kDialogFaceColour);
    bool onDisplay = framework::x11::Open();
    if (onDisplay)
        window.xWindow = framework::x11::CreatePopup(window.x, window.y, window.canvas.width, window.canvas.height);
    m_hWnd = &window;
    framework::RegisterWindow(&window);
    // Reset before OnInitDialog, which may itself end the dialog, and so that the same object can
    // be run again.
    m_modalEnded = false;
    m_modalResult = -1;

    CurrentMessage outer = m_currentMessage;
    // Default reads the current message, so it must name WM_INITDIALOG during the call and be put
    // back afterwards.
    m_currentMessage = CurrentMessage{WM_INITDIALOG, 0, 0};
    OnInitDialog();
    m_currentMessage = outer;

    // A dialog that ended during initialisation is neither shown nor painted.
    if (!m_modalEnded) {
        if (window.xWindow != 0) framework::x11::Show(window.xWindow);
        window.invalid = window.erase = true;
    }
    while (!m_modalEnded) {
        // Painting comes before the display check, so the first WM_PAINT is delivered even without
        // a display.
        if (window.invalid) {
            framework::DeliverPaint(window);
            continue;
        }
        if (!onDisplay) break;
        framework::x11::WaitForEvents();
    }

    // The window is a local variable: it must leave the list before this function returns, or the
    // list would hold a dangling pointer.
    framework::UnregisterWindow(&window);
    if (window.xWindow != 0) framework::x11::Destroy(window.xWindow);
    m_hWnd = nullptr;
    return m_modalEnded ? m_modalResult : -1;
}
