// measure_system_font_win32.cpp — prints system_font_widths.h: the advance of every code page 1252
// character in the font a fresh screen context draws with (the stock system font), as this system
// gives it. The splash selects no font into its paint context, so this is the font its text is
// drawn in, and qarc disc measures the texts it warns of with this table.
//
// Run it by hand, not at build time (it measures the system it runs on, not the one it was built
// for), and keep what it prints:
//   cmake/wine-run.sh build/windows/tools/disc/measure_system_font.exe > tools/disc/system_font_widths.h
// It exits 1, printing nothing, when the answers do not hold together: a code page other than 1252,
// a screen that is not 96 dpi, a new context whose default font is not the stock system font, a
// per-character width that its one-character extent contradicts, or a whole text whose extent is
// not the sum of its characters' widths (the table would then not give the width a text is drawn in).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Texts a disc's splash shows, in 1252, their characters' widths summed against their extents.
const char* const kWholeTexts[] = {
    "Un momento...",
    "Un instant, s'il vous pla\xEEt...",
    "Bitte warten Sie einen Augenblick \x85",
    "\xC0 \xE9t\xE9 \xFC\xF1\xEE\xE7\xF8" "d\xE9 \x80 \xA9 \xBF",
    "WWWWWWWWWWiiiiiiiiii||||||||||MMMMMMMMMM",
};

int Fail(const std::string& why) {
    std::fprintf(stderr, "measure_system_font: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main() {
    // The table is a source file of the tree: LF line ends, as the rest of it.
    _setmode(_fileno(stdout), _O_BINARY);
    if (GetACP() != 1252) return Fail("the system's ANSI code page is " + std::to_string(GetACP()) + ", not 1252");
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return Fail("no screen context");
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    if (dpiX != 96 || dpiY != 96)
        return Fail("the screen is " + std::to_string(dpiX) + " x " + std::to_string(dpiY) + " dpi, not 96");
    SelectObject(screen, GetStockObject(SYSTEM_FONT));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(screen, sizeof face, face);
    TEXTMETRICA metrics = {};
    if (!GetTextMetricsA(screen, &metrics)) return Fail("GetTextMetricsA failed");

    INT widths[256] = {};
    if (!GetCharWidth32A(screen, 0, 255, widths)) return Fail("GetCharWidth32A failed");
    // The splash selects nothing: a context's own default font must be the one measured.
    HDC fresh = CreateCompatibleDC(screen);
    INT defaultWidths[256] = {};
    const bool sameDefault = fresh != nullptr && GetCharWidth32A(fresh, 0, 255, defaultWidths) &&
                             std::memcmp(defaultWidths, widths, sizeof widths) == 0;
    if (fresh != nullptr) DeleteDC(fresh);
    if (!sameDefault) return Fail("a new context's default font is not the stock system font");
    for (int ch = 0; ch < 256; ++ch) {
        const char one = static_cast<char>(ch);
        SIZE extent = {};
        if (!GetTextExtentPoint32A(screen, &one, 1, &extent)) return Fail("GetTextExtentPoint32A failed");
        if (extent.cx != widths[ch])
            return Fail("character " + std::to_string(ch) + ": width " + std::to_string(widths[ch]) + " but extent " +
                        std::to_string(extent.cx));
    }
    std::string checked;
    for (const char* text : kWholeTexts) {
        int sum = 0;
        for (const char* p = text; *p != '\0'; ++p) sum += widths[static_cast<unsigned char>(*p)];
        SIZE extent = {};
        if (!GetTextExtentPoint32A(screen, text, static_cast<int>(std::strlen(text)), &extent))
            return Fail("GetTextExtentPoint32A failed");
        if (extent.cx != sum)
            return Fail(std::string("\"") + text + "\": extent " + std::to_string(extent.cx) +
                        ", its characters sum to " + std::to_string(sum));
        checked += "//   " + std::to_string(std::strlen(text)) + " characters: " + std::to_string(sum) + " pixels\n";
    }
    ReleaseDC(nullptr, screen);

    // Under Wine the stock system font is Wine's own answer, not Windows' font: say which it is.
    typedef const char*(CDECL * WineVersion)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    FARPROC wineVersion = ntdll != nullptr ? GetProcAddress(ntdll, "wine_get_version") : nullptr;
    const WineVersion wine = reinterpret_cast<WineVersion>(reinterpret_cast<void*>(wineVersion));
    std::printf("// system_font_widths.h - printed by tools/disc/measure_system_font_win32.cpp; do not edit.\n");
    std::printf("// The advance in pixels of each code page 1252 character in the font a paint context draws\n");
    std::printf("// with when none is selected (the stock system font), which is the font of the splash's text.\n");
    if (wine != nullptr) {
        std::printf("// Measured under Wine %s, whose stock system font is a font of its own choosing drawn\n", wine());
        std::printf("// at the height and average width of Windows' one (the face it reports is below): a stand-in.\n");
        std::printf("// Figures measured by the same program on a real Windows machine would replace these.\n");
    } else {
        OSVERSIONINFOA version = {};
        version.dwOSVersionInfoSize = sizeof version;
        GetVersionExA(&version);
        std::printf("// Measured on Windows %lu.%lu build %lu.\n", version.dwMajorVersion, version.dwMinorVersion,
                    version.dwBuildNumber);
    }
    std::printf("// Face \"%s\", %d dpi, height %ld, average width %ld, maximum width %ld, overhang %ld;\n", face, dpiX,
                static_cast<long>(metrics.tmHeight), static_cast<long>(metrics.tmAveCharWidth),
                static_cast<long>(metrics.tmMaxCharWidth), static_cast<long>(metrics.tmOverhang));
    std::printf("// GetCharWidth32A per character, the same in a new context's default font and equal to each\n");
    std::printf("// character's GetTextExtentPoint32A; whole texts measured\n");
    std::printf("// by GetTextExtentPoint32A as the sum of their characters:\n%s", checked.c_str());
    std::printf("#pragma once\n\nnamespace qarc {\n\n");
    std::printf("constexpr int kSystemFontHeight = %ld;\n\n", static_cast<long>(metrics.tmHeight));
    std::printf("constexpr unsigned char kSystemFontWidths[256] = {\n");
    for (int row = 0; row < 256; row += 16) {
        std::printf("   ");
        for (int ch = row; ch < row + 16; ++ch) std::printf(" %2d,", widths[ch]);
        std::printf("  // 0x%02X\n", row);
    }
    std::printf("};\n\n}  // namespace qarc\n");
    return 0;
}
