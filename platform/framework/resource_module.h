// resource_module.h — the resources of a program as data: what the framework serves where the system
// has no resource sections of its own. On Windows the same resources are compiled into the
// executable, and the table only lets tests compare the two.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framework {

struct StringResource {
    unsigned id;
    const char* text;  // 8-bit, in code page 1252
};

struct DialogResource {
    unsigned id;
    uint32_t style;
    uint32_t extendedStyle;
    int x, y, cx, cy;  // dialog units
    int pointSize;
    const char* face;
    int controlCount;
};

// A bitmap as the bytes of a .bmp file, an icon group as the bytes of a .ico file.
struct BinaryResource {
    unsigned id;
    const unsigned char* bytes;
    size_t size;
};

struct VersionString {
    const char* key;
    const char* value;
};

struct ResourceModule {
    unsigned language;
    const StringResource* strings;
    size_t stringCount;
    const DialogResource* dialogs;
    size_t dialogCount;
    const BinaryResource* bitmaps;
    size_t bitmapCount;
    const BinaryResource* icons;
    size_t iconCount;
    uint16_t fileVersion[4];
    const char* versionBlock;  // e.g. "040904B0"
    const VersionString* versionStrings;
    size_t versionStringCount;
};

// Makes module the one whose resources the framework serves (where the system has none of its own;
// on Windows the executable's resources are served and this only records the table).
void RegisterResourceModule(const ResourceModule* module);
const ResourceModule* RegisteredResourceModule();

// Tests: strings are looked up in module first, on every system; null ends the override.
void SetStringOverrideForTests(const ResourceModule* module);
const ResourceModule* StringOverrideForTests();

const StringResource* FindStringResource(const ResourceModule& module, unsigned id);
const DialogResource* FindDialogResource(const ResourceModule& module, unsigned id);
const BinaryResource* FindBinaryResource(const BinaryResource* table, size_t count, unsigned id);

}  // namespace framework
