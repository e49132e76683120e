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

// A component such as ".", "..", ". ." or "... ": Windows trims trailing dots and spaces, so each of
// these means the directory itself or its parent, never a file of its own.
bool IsDotsComponent(const char* begin, const char* end) {
    int dots = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '.')
            ++dots;
        else if (*p != ' ')
            return false;
    }
    return dots >= 1;
}

char Upper(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

// Names Windows gives to devices in every directory and with any extension: writing "an entry" there
// would write to the device. COM and LPT take a digit 0-9 or a superscript one, two or three (code
// page 1252 bytes B9, B2, B3), which the system reads as the same digits.
bool IsDeviceComponent(const char* begin, const char* end) {
    const char* stem = begin;
    while (stem < end && *stem != '.') ++stem;
    while (stem > begin && stem[-1] == ' ') --stem;
    std::string upper;
    for (const char* p = begin; p < stem; ++p) upper += Upper(*p);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kDevices)
        if (upper == device) return true;
    if (upper.size() != 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
    const auto digit = static_cast<unsigned char>(upper[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

bool NamesAFile(const char* part) {
    if (*part == '\0') return false;
    const char last = part[std::strlen(part) - 1];
    return last != '\\' && last != '/';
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
    return NamesAFile(part) && IsContainedName(part) ? part : nullptr;
}

const char* LastComponentOf(const char* name) {
    const char* part = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (IsSeparator(*p)) part = p + 1;
    return part;
}

const char* ExtractedLastComponentOf(const char* name) {
    const char* part = LastComponentOf(name);
    return NamesAFile(part) && IsContainedName(part) ? part : nullptr;
}

namespace {

enum class Verdict { Extractable, NamesNoFile, Leaves };

Verdict VerdictOf(const char* name, bool keepPath) {
    const char* part = keepPath ? (name[0] == '\\' ? name + 1 : name) : GetFileNamePart(name);
    if (!NamesAFile(part)) return Verdict::NamesNoFile;
    return IsContainedName(part) ? Verdict::Extractable : Verdict::Leaves;
}

}  // namespace

const char* UnextractableReason(const char* name, bool keepPath) {
    switch (VerdictOf(name, keepPath)) {
        case Verdict::Extractable: return nullptr;
        case Verdict::NamesNoFile: return "the stored name names no file";
        case Verdict::Leaves: break;
    }
    return "the stored name would leave the destination";
}

const char* UnextractableReason(const char* name) {
    const Verdict withPath = VerdictOf(name, true);
    const Verdict withoutPath = VerdictOf(name, false);
    if (withPath == Verdict::NamesNoFile || withoutPath == Verdict::NamesNoFile) return "the stored name names no file";
    if (withPath == Verdict::Leaves && withoutPath == Verdict::Leaves) return "the stored name would leave the destination";
    if (withPath == Verdict::Leaves) return "the stored name would leave the destination when extracted with its path";
    if (withoutPath == Verdict::Leaves) return "the stored name would leave the destination when extracted without its path";
    return nullptr;
}

namespace quillon {

const char* FileNamePart(const char* storedName) { return GetFileNamePart(storedName); }

const char* ExtractedPart(const char* storedName, bool keepPath) { return ExtractedPartOf(storedName, keepPath); }

const char* UnextractableReason(const char* storedName) { return ::UnextractableReason(storedName); }

const char* UnextractableReason(const char* storedName, bool keepPath) {
    return ::UnextractableReason(storedName, keepPath);
}

std::string Cp1252ToUtf8(const std::string& cp1252) {
    std::string utf8(cp1252.size() * 3 + 1, '\0');
    platform::Cp1252ToUtf8Exact(cp1252.c_str(), &utf8[0], utf8.size());
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}

bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252) { return platform::Utf8ToCp1252(utf8, cp1252); }

}  // namespace quillon
