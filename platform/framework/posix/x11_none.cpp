// x11_none.cpp — a build without X: the framework always runs without a display.
#include "platform/framework/posix/x11_backend.h"

namespace framework {
namespace x11 {

bool Open() { return false; }
void ScreenSize(int*, int*) {}
unsigned long CreatePopup(int, int, int, int) { return 0; }
void Show(unsigned long) {}
void Move(unsigned long, int, int) {}
void Destroy(unsigned long) {}
void PutImage(unsigned long, const Image&) {}
void WaitForEvents() {}
int MessageBox(const char*, const char*, unsigned) { return 1; }

}  // namespace x11
}  // namespace framework
