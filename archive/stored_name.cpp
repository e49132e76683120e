// stored_name.cpp — refusing stored names that climb out of the destination.
#include "archive/stored_name.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "archive/output_file.h"
#include "quillon/names.h"
#include "platform/platform.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A component such as "..", ". ." or "... ": Windows trims trailing dots and spaces, so each of
// these can mean the parent directory.
bool IsDotsComponent(const char* begin, const char* end) {
    int dots = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '.')
            ++dots;
        else if (*p != ' ')
            return false;
    }
    return dots >= 2;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows in any directory and with any
// extension: writing "an entry" there would write to the device.
bool IsDeviceComponent(const char* begin, const char* end) {
    const char* stem = begin;
    while (stem < end && *stem != '.') ++stem;
    while (stem > begin && stem[-1] == ' ') --stem;
    char upper[5] = {0};
    const ptrdiff_t length = stem - begin;
    if (length != 3 && length != 4) return false;
    for (ptrdiff_t i = 0; i < length; ++i) upper[i] = static_cast<char>(begin[i] >= 'a' && begin[i] <= 'z' ? begin[i] - 32 : begin[i]);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    if (length == 3) {
        for (const char* device : kDevices)
            if (std::memcmp(upper, device, 3) == 0) return true;
        return false;
    }
    return (std::memcmp(upper, "COM", 3) == 0 || std::memcmp(upper, "LPT", 3) == 0) && upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

bool IsContainedName(const char* name) {
    if (IsSeparator(*name)) return false;
    const char* component = name;
    for (const char* p = name;; p = CharNextA(p)) {
        if (*p == ':') return false;
        if (*p == '\0' || IsSeparator(*p)) {
            if (IsDotsComponent(component, p) || IsDeviceComponent(component, p)) return false;
            if (*p == '\0') return true;
            component = p + 1;
        }
    }
}

const char* ExtractedPartOf(const char* name, bool keepPath) {
    const char* part = keepPath ? (name[0] == '\\' ? name + 1 : name) : GetFileNamePart(name);
    return IsContainedName(part) ? part : nullptr;
}

namespace quillon {

const char* FileNamePart(const char* storedName) { return GetFileNamePart(storedName); }

const char* ExtractedPart(const char* storedName, bool keepPath) { return ExtractedPartOf(storedName, keepPath); }

std::string Cp1252ToUtf8(const std::string& cp1252) {
    std::string utf8(cp1252.size() * 3 + 1, '\0');
    platform::Cp1252ToUtf8Exact(cp1252.c_str(), &utf8[0], utf8.size());
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}

bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252) { return platform::Utf8ToCp1252(utf8, cp1252); }

}  // namespace quillon
