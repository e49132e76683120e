// resource_module.cpp — the registered resource module and look-ups in it.
#include "platform/framework/resource_module.h"

namespace framework {
namespace {
// Keeps two borrowed table pointers, one registered and one for a test override, and searches
// tables by id. The setters store the pointer without copying the module, so the module must
// outlive its use here. The searches work on the table passed to them and consult neither pointer.
const ResourceModule* g_module = nullptr;
const ResourceModule* g_stringOverride = nullptr;
}

void SetStringOverrideForTests(const ResourceModule* module) { g_stringOverride = module; }
const ResourceModule* StringOverrideForTests() { return g_stringOverride; }

void RegisterResourceModule(const ResourceModule* module) { g_module = module; }
const ResourceModule* RegisteredResourceModule() { return g_module; }

const StringResource* FindStringResource(const ResourceModule& module, unsigned id) {
    for (size_t i = 0; i < module.stringCount; ++i)
        if (module.strings[i].id == id) return &module.strings[i];
    return nullptr;
}

const DialogResource* FindDialogResource(const ResourceModule& module, unsigned id) {
    for (size_t i = 0; i < module.dialogCount; ++i)
        if (module.dialogs[i].id == id) return &module.dialogs[i];
    return nullptr;
}

// Serves bitmaps and icons alike, since both share this record type. A duplicate id yields its
// first entry.
const BinaryResource* FindBinaryResource(const BinaryResource* table, size_t count, unsigned id) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].id == id) return &table[i];
    return nullptr;
}

}  // namespace framework
