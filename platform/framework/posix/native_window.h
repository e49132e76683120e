// native_window.h — the framework's own windows and drawing objects where there is no Win32: a
// window is a software canvas, shown in an X window when a display is there; HWND, HDC, HBITMAP and
// HBRUSH point at the structures below.
#pragma once

#include <vector>

#include "platform/framework/posix/image.h"
#include "platform/framework/win_types.h"

class CWnd;

namespace framework {

// The ground of a dialog before anything is painted on it: the classic button face.
constexpr uint32_t kDialogFaceColour = 0xC0C0C0;

struct NativeWindow {
    CWnd* owner = nullptr;
    int x = 0, y = 0;
    Image canvas;
    bool invalid = false;  // a WM_PAINT is due
    bool erase = false;    // the next BeginPaint fills the ground first
    unsigned long xWindow = 0;  // 0: no display
};

struct GdiObject {
    enum class Kind { Brush, Bitmap, Icon } kind;
    COLORREF colour = 0;
    Image image;
};

struct DeviceContext {
    NativeWindow* window = nullptr;  // a paint context draws on this window's canvas
    GdiObject* bitmap = nullptr;     // a memory context draws on its selected bitmap
};

inline NativeWindow* WindowOf(HWND handle) { return static_cast<NativeWindow*>(handle); }

void RegisterWindow(NativeWindow* window);
void UnregisterWindow(NativeWindow* window);
NativeWindow* FindWindowByXWindow(unsigned long xWindow);

// Shows the canvas: in the X window, and as a picture file when QUILLON_CANVAS_DUMP names one.
void Present(NativeWindow& window);
// Delivers the WM_PAINT that is due on window.
void DeliverPaint(NativeWindow& window);

// Dialog units to pixels for the template font: what the 8-point dialog font gives under Wine.
constexpr int kDialogBaseUnitX = 6;
constexpr int kDialogBaseUnitY = 12;

}  // namespace framework
