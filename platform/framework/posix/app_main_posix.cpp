// app_main_posix.cpp — the framework's entry point here: what WinMain does on Windows.
#include "platform/framework/cwinapp.h"

int main() { return AfxWinMain(); }
