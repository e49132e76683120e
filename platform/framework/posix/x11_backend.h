// x11_backend.h — the X window system behind the framework's windows and message boxes. Without a
// display (or without X at build time) every operation does nothing and Open says so.
#pragma once

#include "platform/framework/posix/image.h"

namespace framework {
namespace x11 {

// Opens the display named by DISPLAY once; true while one is open. On success, message boxes of
// the whole program (MessageBoxA included) are shown as X windows.
bool Open();
void ScreenSize(int* width, int* height);
// A borderless pop-up window at (x, y) of the given size, not yet shown.
unsigned long CreatePopup(int x, int y, int width, int height);
void Show(unsigned long window);
void Move(unsigned long window, int x, int y);
void Destroy(unsigned long window);
void PutImage(unsigned long window, const Image& image);
// Waits for the next events and handles them: an exposed framework window is marked for repaint.
void WaitForEvents();
// A modal message box with an OK button; text and caption in code page 1252. Gives IDOK.
int MessageBox(const char* text, const char* caption, unsigned type);

}  // namespace x11
}  // namespace framework
