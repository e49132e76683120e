// crt_services.cpp — the C runtime's functions whose names C++ reserves, under the platform's names.
#include "platform/platform.h"

namespace platform {

HFILE lopen(LPCSTR path, int mode) { return ::_lopen(path, mode); }
HFILE lclose(HFILE file) { return ::_lclose(file); }
int mkdir(const char* path) { return ::_mkdir(path); }
int unlink(const char* path) { return ::_unlink(path); }
int getdrive() { return ::_getdrive(); }
char* getdcwd(int drive, char* buffer, int size) { return ::_getdcwd(drive, buffer, size); }
char* strrev(char* text) { return ::_strrev(text); }
int mbscmp(const unsigned char* a, const unsigned char* b) { return ::_mbscmp(a, b); }
// Message boxes are always windows here.
bool MessageBoxesShownAsWindows() { return true; }

}  // namespace platform
