// resource_probe_win32.cpp — what the system's own resource calls read from a program file: strings
// through LoadStringA and bitmaps through LoadBitmapA, one line each, for the end-to-end test to
// compare with the description.
//
//   resource_probe PROGRAM string:ID... bitmap:ID... icon:ID...
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Answers the requests in argument order, so output lines can be matched to them. A missing
// resource prints "(none)" and does not change the exit status, which is 2 for wrong usage and 1
// for a program that cannot be loaded.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: resource_probe PROGRAM string:ID bitmap:ID icon:ID ...\n");
        return 2;
    }
    // Loading as a data file maps the program for resource calls without running its code or
    // resolving its imports.
    HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        std::fprintf(stderr, "resource_probe: cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const char* colon = std::strchr(argv[i], ':');
        if (colon == nullptr) continue;
        const std::string kind(argv[i], static_cast<size_t>(colon - argv[i]));
        const UINT id = static_cast<UINT>(std::strtoul(colon + 1, nullptr, 10));
        if (kind == "string") {
            char text[4096];
            // Returns the number of characters copied, or 0 on failure, so an empty string and a
            // missing one both print "(none)".
            const int length = LoadStringA(module, id, text, sizeof text);
            std::string shown;
            // Line feeds are written as a backslash and n, which keeps a text of several lines on
            // one output line.
            for (int k = 0; k < length; ++k) shown += text[k] == '\n' ? std::string("\\n") : std::string(1, text[k]);
            std::printf("string %u: %s\n", id, length > 0 ? shown.c_str() : "(none)");
        } else if (kind == "bitmap") {
            HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
            BITMAP info;
            if (bitmap != nullptr && GetObjectA(bitmap, sizeof info, &info) != 0)
                std::printf("bitmap %u: %ld x %ld\n", id, static_cast<long>(info.bmWidth), static_cast<long>(info.bmHeight));
            else
                std::printf("bitmap %u: (none)\n", id);
            if (bitmap != nullptr) DeleteObject(bitmap);
        } else if (kind == "icon") {
            // The system scales the icon to the size requested, so the "32 x 32" printed below
            // confirms that it loaded, not its stored size.
            HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
            std::printf("icon %u: %s\n", id, icon != nullptr ? "32 x 32" : "(none)");
            if (icon != nullptr) DestroyIcon(icon);
        }
    }
    FreeLibrary(module);
    return 0;
}
