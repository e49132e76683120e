// resources_win32.cpp — resources are the executable's own, compiled in with windres.
#include <cstring>

#include "platform/framework/afx_functions.h"
#include "platform/framework/platform_hooks.h"
#include "platform/framework/resource_loader.h"

namespace framework {
namespace {

// A template's menu, class and caption fields: 0, 0xFFFF and an ordinal, or a NUL-ended UTF-16 text.
const WORD* SkipNameOrOrdinal(const WORD* p) {
    // An ordinal takes two words. An absent field is a single 0, which ends the loop at once and
    // takes one word.
    if (*p == 0xFFFF) return p + 2;
    while (*p != 0) ++p;
    return p + 1;
}

// Each UTF-16 unit gives exactly one byte, with '?' for codes of 0x100 and above. ReadVersionNode
// relies on this when it derives the key's length in the resource from the narrowed text.
std::string Narrow(const WORD* text) {
    std::string out;
    for (; *text != 0; ++text) out += static_cast<char>(*text < 0x100 ? *text : '?');
    return out;
}

// One node of a version resource: length, value length, type, UTF-16 key, then (4-byte aligned) its
// value and its children.
struct VersionNode {
    const BYTE* start;
    WORD length, valueLength, type;
    std::string key;
    const BYTE* value;
    const BYTE* children;
    const BYTE* end;
};

VersionNode ReadVersionNode(const BYTE* at) {
    VersionNode node{};
    node.start = at;
    std::memcpy(&node.length, at, 2);
    std::memcpy(&node.valueLength, at + 2, 2);
    std::memcpy(&node.type, at + 4, 2);
    const WORD* key = reinterpret_cast<const WORD*>(at + 6);
    node.key = Narrow(key);
    // The key starts after three 2-byte fields and ends with a NUL. "VS_VERSION_INFO" has 15
    // characters, so the key ends at 6 + 2 * 16 = 38 and the value begins at the aligned offset
    // 40.
    const BYTE* afterKey = at + 6 + 2 * (node.key.size() + 1);
    // Rounds the offset from the node's start, not the address, up to a multiple of 4.
    auto align = [&](const BYTE* p) { return at + ((p - at + 3) & ~3); };
    node.value = align(afterKey);
    // Type 1 marks text, whose length is counted in 16-bit units; otherwise it is counted in
    // bytes.
    size_t valueBytes = node.type == 1 ? 2u * node.valueLength : node.valueLength;
    node.children = align(node.value + valueBytes);
    node.end = at + node.length;
    return node;
}

}  // namespace

bool LoadVersionInfo(VersionInfo* info) {
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    if (found == nullptr) return false;
    const BYTE* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    if (bytes == nullptr) return false;
    VersionNode root = ReadVersionNode(bytes);
    // The 24 bytes required are the six DWORDs copied below.
    if (root.key != "VS_VERSION_INFO" || root.valueLength < 24) return false;
    DWORD fixed[6];
    std::memcpy(fixed, root.value, sizeof fixed);  // signature, struct version, file MS/LS, product MS/LS
    if (fixed[0] != 0xFEEF04BD) return false;
    const DWORD parts[4] = {fixed[2], fixed[3], fixed[4], fixed[5]};
    // Each DWORD packs two parts with the more significant one in the high word: 0x00010002 as the
    // first file DWORD gives fileVersion[0] = 1 and fileVersion[1] = 2.
    for (int i = 0; i < 2; ++i) {
        info->fileVersion[2 * i] = HIWORD(parts[i]);
        info->fileVersion[2 * i + 1] = LOWORD(parts[i]);
        info->productVersion[2 * i] = HIWORD(parts[2 + i]);
        info->productVersion[2 * i + 1] = LOWORD(parts[2 + i]);
    }
    info->strings.clear();
    for (const BYTE* at = root.children; at < root.end;) {
        VersionNode child = ReadVersionNode(at);
        // A zero length would leave the position unchanged and the loop would never end.
        if (child.length == 0) break;
        if (child.key == "StringFileInfo") {
            // Only the first string table is read, so one block key and its strings are reported.
            VersionNode table = ReadVersionNode(child.children);
            info->block = table.key;
            for (const BYTE* s = table.children; s < table.end;) {
                VersionNode entry = ReadVersionNode(s);
                if (entry.length == 0) break;
                // An entry without a value becomes an empty string, because the bytes after its
                // key may already belong to the next entry.
                info->strings.emplace_back(entry.key, entry.valueLength ? Narrow(reinterpret_cast<const WORD*>(entry.value)) : "");
                // The stored length leaves out the padding before the next sibling: 45 bytes
                // advance by 48.
                s = entry.start + ((entry.length + 3) & ~3);
            }
        } else if (child.key == "VarFileInfo") {
            VersionNode translation = ReadVersionNode(child.children);
            if (translation.valueLength >= 4) std::memcpy(&info->translation, translation.value, 4);
        }
        at = child.start + ((child.length + 3) & ~3);
    }
    return true;
}

bool LoadResourceString(UINT id, std::string* text) {
    char buffer[4096];
    int length = ::LoadStringA(::GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    // Zero stands for a missing string and for an empty one, so both give false and leave *text as
    // it was.
    if (length <= 0) return false;
    text->assign(buffer, static_cast<size_t>(length));
    return true;
}

bool LoadDialogInfo(UINT id, DialogInfo* info) {
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
    if (found == nullptr) return false;
    const BYTE* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    // 18 bytes is the fixed header: two DWORDs and five 16-bit fields. They are copied by offset,
    // so no structure padding or alignment matters.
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
    // Menu, class and caption follow the header in this order and must all be passed to reach the
    // font fields.
    p = SkipNameOrOrdinal(SkipNameOrOrdinal(SkipNameOrOrdinal(p)));
    info->face.clear();
    info->pointSize = 0;
    // The point size and face name are present only with this style; otherwise they stay 0 and
    // empty.
    if (style & DS_SETFONT) {
        info->pointSize = *p++;
        for (; *p != 0; ++p) info->face += static_cast<char>(*p < 0x100 ? *p : '?');
    }
    return true;
}

void DefaultApplicationTitle(char* title, size_t size) {
    char path[MAX_PATH];
    DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut off, so the title is left empty
    // rather than taken from part of a path.
    if (length == 0 || length >= sizeof path || size == 0) {
        if (size > 0) title[0] = '\0';
        return;
    }
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    // Cuts at the first dot, not the last: "C:\dir\tool.v2.exe" gives "tool".
    size_t keep = std::strcspn(name, ".");
    if (keep >= size) keep = size - 1;
    std::memcpy(title, name, keep);
    title[keep] = '\0';
}

int RunMessageLoop() {
    MSG message;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error, and both end the loop. After WM_QUIT,
    // wParam holds the exit code.
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace framework

HINSTANCE AfxFindResourceHandle(LPCTSTR, LPCTSTR) { return ::GetModuleHandleA(nullptr); }
