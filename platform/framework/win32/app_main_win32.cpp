// app_main_win32.cpp — the framework's WinMain.
#include "platform/framework/cwinapp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return AfxWinMain(); }
