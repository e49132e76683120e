// resources_posix.cpp — resources come from the registered resource module.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/framework/afx_functions.h"
#include "platform/framework/platform_hooks.h"
#include "platform/framework/resource_loader.h"
#include "platform/framework/resource_module.h"

namespace framework {

// Answers the framework's resource requests from the single registered module, looking entries up
// by numeric id. The loaders return false and leave their output alone when no module is
// registered or nothing is found. The module also serves as the HINSTANCE that bitmap and icon
// loading cast back. The default title and the message loop for the application are supplied here
// as well.
bool LoadResourceString(UINT id, std::string* text) {
    const ResourceModule* module = RegisteredResourceModule();
    const StringResource* resource = module != nullptr ? FindStringResource(*module, id) : nullptr;
    if (resource == nullptr) return false;
    *text = resource->text;
    return true;
}

bool LoadDialogInfo(UINT id, DialogInfo* info) {
    const ResourceModule* module = RegisteredResourceModule();
    const DialogResource* dialog = module != nullptr ? FindDialogResource(*module, id) : nullptr;
    if (dialog == nullptr) return false;
    // Position and size stay in dialog units; DoModal converts the size to pixels.
    info->style = dialog->style;
    info->extendedStyle = dialog->extendedStyle;
    info->controlCount = dialog->controlCount;
    info->x = dialog->x;
    info->y = dialog->y;
    info->cx = dialog->cx;
    info->cy = dialog->cy;
    info->pointSize = dialog->pointSize;
    info->face = dialog->face;
    return true;
}

bool LoadVersionInfo(VersionInfo* info) {
    const ResourceModule* module = RegisteredResourceModule();
    if (module == nullptr || module->versionBlock == nullptr) return false;
    for (int i = 0; i < 4; ++i) info->fileVersion[i] = info->productVersion[i] = module->fileVersion[i];
    info->block = module->versionBlock;
    // The caller may pass a used object; without this, its old strings would remain in front of
    // the new ones.
    info->strings.clear();
    for (size_t i = 0; i < module->versionStringCount; ++i)
        info->strings.emplace_back(module->versionStrings[i].key, module->versionStrings[i].value);
    unsigned long block = std::strtoul(module->versionBlock, nullptr, 16);
    // The two 16-bit halves change places: a block text of 040904B0 gives 0x04B00409.
    info->translation = static_cast<uint32_t>((block >> 16) | (block & 0xFFFF) << 16);
    return true;
}

void DefaultApplicationTitle(char* title, size_t size) {
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0 || size == 0) {
        if (size > 0) title[0] = '\0';
        return;
    }
    path[length] = '\0';
    const char* name = std::strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    // Stops at the first dot, not the last: /opt/demo.bin.old gives demo. Without a dot the whole
    // name is kept.
    size_t keep = std::strcspn(name, ".");
    // Long names are cut to leave room for the terminator; size is not 0 here, so the subtraction
    // cannot wrap.
    if (keep >= size) keep = size - 1;
    std::memcpy(title, name, keep);
    title[keep] = '\0';
}

int RunMessageLoop() { return 0; }  // nothing posts to an application without windows

}  // namespace framework

HINSTANCE AfxFindResourceHandle(LPCTSTR, LPCTSTR) {
    // Both arguments are ignored because there is one module to search. The result is null until a
    // module is registered.
    return const_cast<framework::ResourceModule*>(framework::RegisteredResourceModule());
}
