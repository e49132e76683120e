// matching.cpp — NAME patterns against stored names.
#include "tools/qarc/matching.h"

#include "quillon/names.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

// Brings patterns and stored names to one form, upper case with "\" between directories and no
// leading ".\" or "\", and then compares them byte by byte. Parse does this once for the pattern
// and Matches does it for the stored name, so both sides must go through the same steps.
// GlobMatches walks the pair and leaves bracket sets to MatchSet.
std::string Normalized(std::string name) {
    for (char& c : name)
        if (c == '/') c = '\\';
    while (name.compare(0, 2, ".\\") == 0) name.erase(0, 2);
    while (!name.empty() && name[0] == '\\') name.erase(0, 1);
    return UpperCp1252(name);
}

// Matches one bracket set at pattern (just after "["); returns where the set ends, or null when the
// set is not closed (then "[" is an ordinary character).
const char* MatchSet(const char* pattern, unsigned char c, bool* matched) {
    const char* p = pattern;
    const bool negated = *p == '!' || *p == '^';
    if (negated) ++p;
    bool found = false;
    bool first = true;
    // A "]" in first place is a member and not the end, so "[]a]" takes "]" or "a". A "-" just
    // before the closing "]" is a plain member too: "[a-]" takes "a" or "-".
    for (; *p != '\0' && (first || *p != ']'); ++p, first = false) {
        const unsigned char low = static_cast<unsigned char>(*p);
        if (p[1] == '-' && p[2] != '\0' && p[2] != ']') {
            const unsigned char high = static_cast<unsigned char>(p[2]);
            if (c >= low && c <= high) found = true;
            p += 2;
        } else if (c == low) {
            found = true;
        }
    }
    if (*p != ']') return nullptr;
    *matched = found != negated;
    return p + 1;
}

}  // namespace

bool GlobMatches(const char* pattern, const char* text) {
    // Iterative with one backtrack point: the last "*" seen, as every later "*" supersedes it.
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    while (*text != '\0') {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starText = text;
            continue;
        }
        bool matched = false;
        const char* next = nullptr;
        if (*pattern == '?') {
            matched = true, next = pattern + 1;
        } else if (*pattern == '[' && (next = MatchSet(pattern + 1, static_cast<unsigned char>(*text), &matched))) {
        } else if (*pattern != '\0') {
            matched = *pattern == *text, next = pattern + 1;
        }
        if (matched) {
            pattern = next, ++text;
        } else if (starPattern != nullptr) {
            // The last "*" takes one more character and the rest is tried again: for "*.MD" and
            // "A.B.MD" the try at ".B" fails and the one at ".MD" succeeds.
            pattern = starPattern, text = ++starText;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool NamePattern::Parse(const std::string& utf8Name) {
    std::string stored;
    if (!quillon::Utf8ToCp1252(utf8Name, &stored)) return false;
    pattern_ = Normalized(stored);
    while (!pattern_.empty() && pattern_.back() == '\\') pattern_.pop_back();
    wildcards_ = pattern_.find_first_of("*?[") != std::string::npos;
    return !pattern_.empty();
}

bool NamePattern::Matches(const std::string& storedName) const {
    if (pattern_.empty()) return false;
    const std::string name = Normalized(storedName);
    // The second try takes what lies below a directory: "SRC\GIT" matches "SRC\GIT\A.C" through
    // "SRC\GIT\*", but not "SRC\GITX".
    return GlobMatches(pattern_.c_str(), name.c_str()) || GlobMatches((pattern_ + "\\*").c_str(), name.c_str());
}

}  // namespace qarc
