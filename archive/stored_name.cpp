// stored_name.cpp — refusing stored names that climb out of the destination.
#include "archive/stored_name.h"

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

}  // namespace

bool IsContainedName(const char* name) {
    if (IsSeparator(*name)) return false;
    const char* component = name;
    for (const char* p = name;; p = CharNextA(p)) {
        if (*p == ':') return false;
        if (*p == '\0' || IsSeparator(*p)) {
            if (IsDotsComponent(component, p)) return false;
            if (*p == '\0') return true;
            component = p + 1;
        }
    }
}
