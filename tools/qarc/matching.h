// matching.h — which entries a NAME on the command line selects.
//
// A NAME is UTF-8 and compared with stored names (code page 1252) without regard to case, "/" and
// "\" alike, a leading "./" ignored. "*" matches any run of characters, separators included (so
// "*.md" finds them in every directory), "?" one character, "[abc]", "[a-z]" and "[!a]" one of a
// set. A NAME that names a directory ("src/git/contrib/" or "src/git/contrib") selects everything
// below it.
#pragma once

#include <string>

namespace qarc {

class NamePattern {
public:
    // False when name cannot be written in code page 1252: it matches nothing then.
    bool Parse(const std::string& utf8Name);
    bool Matches(const std::string& storedName) const;
    bool hasWildcards() const { return wildcards_; }

private:
    std::string pattern_;  // upper case, "\" between directories, no leading ".\" nor trailing "\"
    bool wildcards_ = false;
};

// Whether pattern (prepared as above) matches all of text (upper case, "\" separators).
bool GlobMatches(const char* pattern, const char* text);

}  // namespace qarc
