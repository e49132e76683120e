// x11_backend.cpp — the framework's windows on an X display: the canvas is copied into a borderless
// pop-up, and message boxes are small windows of their own with an OK button. While a message box
// is open its loop keeps the other framework windows painted, as a Windows message box's loop does.
#include "platform/framework/posix/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/framework/afx_functions.h"
#include "platform/framework/posix/native_window.h"
#include "platform/platform.h"

namespace framework {
namespace x11 {
namespace {

// Puts canvases and message boxes on one X connection shared by the whole program. Open has to
// succeed first; until then the other calls return without touching X. Events come from a single
// queue, read either by WaitForEvents or by the loop in MessageBox. Both turn exposures into a
// window's invalid flag and leave the painting to DoModal or PumpMessages, whose paint handlers
// come back through PutImage.
Display* g_display = nullptr;
// Set by the first Open, so a failed attempt is not repeated and a DISPLAY set later has no
// effect.
bool g_tried = false;

// A window that went away between two requests must not end the program.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Gives the position of the lowest set bit: mask 0xFF0000 gives 16. An empty mask gives 0 instead
// of looping forever.
int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Open hands this to the platform layer, which is how message boxes asked for elsewhere reach the
// function below.
int PresenterMessageBox(const char* text, const char* caption, unsigned type) { return MessageBox(text, caption, type); }

void MarkExposed(const XEvent& event) {
    // Exposures arrive in runs, and count tells how many are still to come; acting on the last one
    // gives one repaint instead of several.
    if (event.type != Expose || event.xexpose.count != 0) return;
    // Message boxes are not in the window list, so their exposures find nothing here. Only invalid
    // is set, so the repaint goes over the existing canvas without erasing it.
    if (NativeWindow* window = FindWindowByXWindow(event.xexpose.window)) window->invalid = true;
}

}  // namespace

bool Open() {
    if (g_tried) return g_display != nullptr;
    g_tried = true;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') return false;
    // A null name makes Xlib take the display from the DISPLAY variable just checked.
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr) return false;
    XSetErrorHandler(IgnoreErrors);
    // Installed only once the connection is open, because the presenter needs it to show anything.
    platform::SetMessageBoxPresenter(PresenterMessageBox);
    return true;
}

void ScreenSize(int* width, int* height) {
    // The caller's values are left as they are, so it must fill in defaults beforehand, as
    // CenterWindow does.
    if (g_display == nullptr) return;
    *width = DisplayWidth(g_display, DefaultScreen(g_display));
    *height = DisplayHeight(g_display, DefaultScreen(g_display));
}

unsigned long CreatePopup(int x, int y, int width, int height) {
    if (g_display == nullptr) return 0;
    XSetWindowAttributes attributes;
    // Keeps the window manager from framing or placing the window, so the coordinates given here
    // and to Move apply directly.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(g_display, DefaultScreen(g_display));
    // Without the exposure mask MarkExposed would never hear that the window needs repainting. The
    // window stays unseen until Show maps it.
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    Window window = XCreateWindow(g_display, DefaultRootWindow(g_display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XStoreName(g_display, window, "quillon");
    return window;
}

void Show(unsigned long window) {
    if (g_display == nullptr || window == 0) return;
    XMapRaised(g_display, window);
    // Waits until the server has handled the mapping, where a flush would only send it.
    XSync(g_display, False);
}

void Move(unsigned long window, int x, int y) {
    if (g_display == nullptr || window == 0) return;
    XMoveWindow(g_display, window, x, y);
    XFlush(g_display);
}

void Destroy(unsigned long window) {
    if (g_display == nullptr || window == 0) return;
    XDestroyWindow(g_display, window);
    XSync(g_display, False);
}

void PutImage(unsigned long window, const Image& image) {
    if (g_display == nullptr || window == 0 || image.width <= 0 || image.height <= 0) return;
    int screen = DefaultScreen(g_display);
    Visual* visual = DefaultVisual(g_display, screen);
    unsigned depth = static_cast<unsigned>(DefaultDepth(g_display, screen));
    size_t count = static_cast<size_t>(image.width) * image.height;
    // Allocated with malloc because XDestroyImage releases the pixels with free; new or a vector
    // would not match.
    auto* data = static_cast<uint32_t*>(std::malloc(count * 4));
    if (data == nullptr) return;
    // The visual's masks say where each channel belongs. With red in the low byte and blue in bits
    // 16 to 23, pixel 0x112233 is sent as 0x332211.
    int redShift = ShiftOf(visual->red_mask), greenShift = ShiftOf(visual->green_mask), blueShift = ShiftOf(visual->blue_mask);
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = image.pixels[i];
        data[i] = ((p >> 16 & 0xFF) << redShift) | ((p >> 8 & 0xFF) << greenShift) | ((p & 0xFF) << blueShift);
    }
    // 32 is the row alignment in bits, and the 0 lets Xlib work out the bytes per row.
    XImage* picture = XCreateImage(g_display, visual, depth, ZPixmap, 0, reinterpret_cast<char*>(data),
                                   static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), 32, 0);
    if (picture == nullptr) {
        // Without an image nothing has taken over the pixels, so they are freed here.
        std::free(data);
        return;
    }
    XPutImage(g_display, window, DefaultGC(g_display, screen), picture, 0, 0, 0, 0, static_cast<unsigned>(image.width),
              static_cast<unsigned>(image.height));
    XDestroyImage(picture);  // frees data
    XFlush(g_display);
}

void WaitForEvents() {
    if (g_display == nullptr) return;
    XEvent event;
    // Blocks until something arrives, then the loop below empties the queue, so a burst of
    // exposures ends in a single repaint by the caller.
    XNextEvent(g_display, &event);
    MarkExposed(event);
    while (XPending(g_display) > 0) {
        XNextEvent(g_display, &event);
        MarkExposed(event);
    }
}

// The type is ignored: there is one button, so the answer is IDOK however the box is closed.
int MessageBox(const char* text, const char* caption, unsigned) {
    if (g_display == nullptr) return IDOK;
    int screen = DefaultScreen(g_display);
    XFontStruct* font = XLoadQueryFont(g_display, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
    // Should this fail too, font stays null and the fixed measures below stand in: 15 pixels a
    // line and 6 a character.
    if (font == nullptr) font = XLoadQueryFont(g_display, "fixed");

    std::vector<std::string> lines;
    // Splits at line feeds. Null or empty text gives one empty line, and a trailing line feed adds
    // an empty line at the end.
    for (const char* start = text != nullptr ? text : "";;) {
        const char* end = std::strchr(start, '\n');
        lines.emplace_back(start, end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start));
        if (end == nullptr) break;
        start = end + 1;
    }
    const int lineHeight = font != nullptr ? font->ascent + font->descent + 2 : 15;
    int textWidth = 0;
    for (const std::string& line : lines) {
        int width = font != nullptr ? XTextWidth(font, line.c_str(), static_cast<int>(line.size()))
                                    : static_cast<int>(line.size()) * 6;
        if (width > textWidth) textWidth = width;
    }
    const int margin = 16, buttonWidth = 72, buttonHeight = 24;
    // Text 100 pixels wide needs 132 with margins and gets the minimum of 240; text 300 wide gives
    // 332.
    const int width = textWidth + 2 * margin < 240 ? 240 : textWidth + 2 * margin;
    // One line of 15 pixels gives 16 + 15 + 16 + 24 + 12 = 83, which puts the top of the button at
    // 47.
    const int height = margin + static_cast<int>(lines.size()) * lineHeight + margin + buttonHeight + 12;
    const int buttonX = (width - buttonWidth) / 2, buttonY = height - buttonHeight - 12;

    XSetWindowAttributes attributes;
    attributes.background_pixel = 0xC0C0C0;
    // Unlike the pop-ups, this window does not bypass the window manager, so it can get a title
    // bar and a close button.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
    // Low on the screen, so that it leaves the centred splash in view.
    int x = (DisplayWidth(g_display, screen) - width) / 2, y = DisplayHeight(g_display, screen) - height - 8;
    // A box taller than the screen starts at the top edge, so that its first lines can be read.
    if (y < 0) y = 0;
    Window box = XCreateWindow(g_display, DefaultRootWindow(g_display), x, y, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 1, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &attributes);
    XStoreName(g_display, box, caption != nullptr ? caption : "");
    XClassHint hint;
    hint.res_name = const_cast<char*>("quillon-message");
    hint.res_class = const_cast<char*>("QuillonMessage");
    XSetClassHint(g_display, box, &hint);
    Atom deleteWindow = XInternAtom(g_display, "WM_DELETE_WINDOW", False);
    // Asks the window manager to send a message on closing; otherwise it may cut the whole X
    // connection.
    XSetWMProtocols(g_display, box, &deleteWindow, 1);
    GC gc = XCreateGC(g_display, box, 0, nullptr);
    if (font != nullptr) XSetFont(g_display, gc, font->fid);
    XMapRaised(g_display, box);

    // Repeated in full on exposure, since the server need not keep window contents. XDrawString
    // takes the baseline, hence the added ascent, and XDrawRectangle reaches one pixel past its
    // width and height, hence the minus one.
    auto draw = [&]() {
        XSetForeground(g_display, gc, 0x000000);
        for (size_t i = 0; i < lines.size(); ++i)
            XDrawString(g_display, box, gc, margin, margin + static_cast<int>(i) * lineHeight + (font ? font->ascent : 11),
                        lines[i].c_str(), static_cast<int>(lines[i].size()));
        XSetForeground(g_display, gc, 0xE0E0E0);
        XFillRectangle(g_display, box, gc, buttonX, buttonY, buttonWidth, buttonHeight);
        XSetForeground(g_display, gc, 0x000000);
        XDrawRectangle(g_display, box, gc, buttonX, buttonY, buttonWidth - 1, buttonHeight - 1);
        int labelWidth = font != nullptr ? XTextWidth(font, "OK", 2) : 12;
        XDrawString(g_display, box, gc, buttonX + (buttonWidth - labelWidth) / 2,
                    buttonY + buttonHeight / 2 + (font ? font->ascent / 2 : 5), "OK", 2);
        XFlush(g_display);
    };

    bool done = false;
    while (!done) {
        XEvent event;
        XNextEvent(g_display, &event);
        // While this loop runs, the dialog loops beneath it are stopped, so events for other
        // windows are marked and painted from here.
        if (event.xany.window != box) {
            MarkExposed(event);
            PumpMessages();
            continue;
        }
        switch (event.type) {
            case MapNotify:
                // Focus is set only after the window is mapped, because X reports an error for one
                // that is not viewable.
                XSetInputFocus(g_display, box, RevertToParent, CurrentTime);
                break;
            case Expose:
                if (event.xexpose.count == 0) draw();
                break;
            case ButtonRelease:
                // The release position decides, so letting go outside the button keeps the box
                // open. The far edges are exclusive.
                done = event.xbutton.x >= buttonX && event.xbutton.x < buttonX + buttonWidth &&
                       event.xbutton.y >= buttonY && event.xbutton.y < buttonY + buttonHeight;
                break;
            case KeyPress: {
                // Index 0 is the key without Shift or other modifiers.
                KeySym key = XLookupKeysym(&event.xkey, 0);
                done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
                break;
            }
            case ClientMessage:
                // A client message may carry another protocol, so the atom is compared before the
                // box closes.
                done = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
                break;
            default:
                break;
        }
    }
    XFreeGC(g_display, gc);
    XDestroyWindow(g_display, box);
    if (font != nullptr) XFreeFont(g_display, font);
    // Makes sure the box has gone from the server before the caller continues.
    XSync(g_display, False);
    return IDOK;
}

}  // namespace x11
}  // namespace framework
