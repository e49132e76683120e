// resources_win32.cpp — resources are the executable's own, compiled in with windres.
#include <cstring>

#include "platform/framework/afx_functions.h"
#include "platform/framework/platform_hooks.h"
#include "platform/framework/resource_loader.h"

namespace framework {
namespace {

// A template's menu, class and caption fields: 0, 0xFFFF and an ordinal, or a NUL-ended UTF-16 text.
const WORD* SkipNameOrOrdinal(const WORD* p) {
    if (*p == 0xFFFF) return p + 2;
    while (*p != 0) ++p;
    return p + 1;
}

}  // namespace

bool LoadResourceString(UINT id, std::string* text) {
    char buffer[4096];
    int length = ::LoadStringA(::GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    if (length <= 0) return false;
    text->assign(buffer, static_cast<size_t>(length));
    return true;
}

bool LoadDialogInfo(UINT id, DialogInfo* info) {
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
    if (found == nullptr) return false;
    const BYTE* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    if (bytes == nullptr || ::SizeofResource(module, found) < 18) return false;
    DWORD style, extendedStyle;
    WORD count;
    short x, y, cx, cy;
    std::memcpy(&style, bytes, 4);
    std::memcpy(&extendedStyle, bytes + 4, 4);
    std::memcpy(&count, bytes + 8, 2);
    std::memcpy(&x, bytes + 10, 2);
    std::memcpy(&y, bytes + 12, 2);
    std::memcpy(&cx, bytes + 14, 2);
    std::memcpy(&cy, bytes + 16, 2);
    info->style = style;
    info->extendedStyle = extendedStyle;
    info->controlCount = count;
    info->x = x;
    info->y = y;
    info->cx = cx;
    info->cy = cy;
    const WORD* p = reinterpret_cast<const WORD*>(bytes + 18);
    p = SkipNameOrOrdinal(SkipNameOrOrdinal(SkipNameOrOrdinal(p)));
    info->face.clear();
    info->pointSize = 0;
    if (style & DS_SETFONT) {
        info->pointSize = *p++;
        for (; *p != 0; ++p) info->face += static_cast<char>(*p < 0x100 ? *p : '?');
    }
    return true;
}

void DefaultApplicationTitle(char* title, size_t size) {
    char path[MAX_PATH];
    DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path || size == 0) {
        if (size > 0) title[0] = '\0';
        return;
    }
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    size_t keep = std::strcspn(name, ".");
    if (keep >= size) keep = size - 1;
    std::memcpy(title, name, keep);
    title[keep] = '\0';
}

int RunMessageLoop() {
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace framework

HINSTANCE AfxFindResourceHandle(LPCTSTR, LPCTSTR) { return ::GetModuleHandleA(nullptr); }
