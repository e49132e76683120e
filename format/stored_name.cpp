// stored_name.cpp — the parts of stored names, and the names that climb out of the destination.
#include "format/stored_name.h"

#include <cstring>
#include <string>

#include "format/directory_bytes.h"

namespace quillon {
namespace {

// Judges stored names component by component. IsDotsComponent and IsDeviceComponent each take one
// component as a range whose end is excluded, and two functions feed them. IsContainedName moves
// by the caller's step, splits at either slash and answers yes or no. UnstorableNameReason goes
// byte by byte, splits at backslashes only and is stricter: it also refuses slashes, control
// characters and empty components, and returns the text of the first reason it meets, or null for
// a name it accepts.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

}  // namespace

const char* StoredFileNamePart(const char* name, CharStep step) {
    return FileNamePartOf(name, Separators::StoredName, step);
}

const char* LastComponentOf(const char* name, CharStep step) {
    const char* begin = name;
    // Only the positions step lands on are tested, so a step that passes a two-byte character
    // whole keeps a second byte equal to a backslash from counting as a separator. After a final
    // separator the result is the empty string at the name's end.
    for (const char* p = name; *p != '\0'; p = step(p))
        if (IsSeparator(*p)) begin = p + 1;
    return begin;
}

bool IsDotsComponent(const char* begin, const char* end) {
    int dots = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '.')
            ++dots;
        else if (*p != ' ')
            return false;
    }
    // "..", "..." and ". ." count; an empty component or one of spaces alone does not.
    return dots >= 1;
}

// COM and LPT take a digit 0-9 or a superscript one, two or three (code page 1252 bytes B9, B2, B3),
// which the system reads as the same digits.
bool IsDeviceComponent(const char* begin, const char* end) {
    // The stem runs to the first dot, less the spaces before it, so "nul .txt" is judged as NUL.
    const char* stem = begin;
    while (stem < end && *stem != '.') ++stem;
    while (stem > begin && stem[-1] == ' ') --stem;
    std::string upper;
    for (const char* p = begin; p < stem; ++p) upper += Upper(*p);
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kDevices)
        if (upper == device) return true;
    // The length test makes upper[3] valid and also lets "COM10" through as an ordinary name.
    if (upper.size() != 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
    // Compared as unsigned, since 0xB9 in a signed char would be negative and match none of the
    // superscripts.
    const auto digit = static_cast<unsigned char>(upper[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

bool IsContainedName(const char* name, CharStep step) {
    if (IsSeparator(*name)) return false;
    const char* component = name;
    for (const char* p = name;; p = step(p)) {
        if (*p == ':') return false;
        // The terminator closes a component just as a separator does, so the last one is tested
        // before the name is accepted. "a\..\b" is refused at its second separator.
        if (*p == '\0' || IsSeparator(*p)) {
            if (IsDotsComponent(component, p) || IsDeviceComponent(component, p)) return false;
            if (*p == '\0') return true;
            component = p + 1;
        }
    }
}

namespace {

// C0 controls and DEL; and 0x81, 0x8D, 0x8F, 0x90, 0x9D, which code page 1252 leaves unassigned and
// the reader shows as the C1 controls of the same numbers.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

}  // namespace

const char* UnstorableNameReason(const std::string& name) {
    if (name.empty()) return "the name is empty";
    if (name.size() > kMaxCountedStringLength) return "the name is longer than 32767 bytes";
    if (name.find('\0') != std::string::npos) return "the name holds a control character";
    if (name[0] == '\\' || name[0] == '/') return "the name begins with a separator (an absolute path)";
    size_t componentStart = 0;
    // Runs one position past the last byte, where c is 0, so that the name's end closes the last
    // component.
    for (size_t i = 0; i <= name.size(); ++i) {
        const unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
        if (i < name.size() && c != '\\') {
            if (IsControl(c)) return "the name holds a control character";
            if (c == ':') return "the name holds a colon (a drive or a stream)";
            if (c == '/') return "the name holds a slash, which Windows takes for a separator";
            if (std::strchr("<>\"|?*", static_cast<char>(c)) != nullptr)
                return "the name holds a character Windows forbids in names (< > \" | ? *)";
            continue;
        }
        const char* begin = name.c_str() + componentStart;
        const char* end = name.c_str() + i;
        // The order of these tests matters: an empty component must be gone before end[-1] is
        // read, and the dots test comes before the trailing-dot one so that ".." gets its own
        // reason.
        if (begin == end) return i == name.size() ? "the name ends in a separator and names no file" : "the name has an empty component";
        if (IsDotsComponent(begin, end)) return "the name has a component of dots and spaces only (\".\" or \"..\")";
        if (end[-1] == ' ' || end[-1] == '.') return "a component of the name ends in a space or a dot, which Windows drops";
        if (IsDeviceComponent(begin, end)) return "a component of the name is a Windows device name";
        componentStart = i + 1;
    }
    return nullptr;
}

}  // namespace quillon
