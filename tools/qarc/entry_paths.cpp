// entry_paths.cpp — stored names from paths and back, refusing what could escape a destination.
#include "tools/qarc/entry_paths.h"

#include <vector>

#include "format/stored_name.h"
#include "quillon/names.h"
#include "tools/qarc/system_io.h"
#include "tools/qarc/text_codec.h"

namespace qarc {
namespace {

std::vector<std::string> Components(const std::string& path, const char* separators) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (std::string(separators).find(c) != std::string::npos) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

bool StoredNameOf(const std::string& givenPath, std::string* stored, bool* stripped, std::string* reason) {
    const std::string nativePath = sys::PortablePath(givenPath);
    *stripped = !nativePath.empty() && nativePath[0] == '/';
    std::vector<std::string> kept;
    for (const std::string& part : Components(nativePath, "/")) {
        if (part == ".") continue;
        if (part == "..") {
            kept.clear();
            *stripped = true;
            continue;
        }
        // On Windows a backslash separates directories, so this name would come back as two.
        if (part.find('\\') != std::string::npos) {
            *reason = "a backslash in a file name cannot be stored";
            return false;
        }
        kept.push_back(part);
    }
    if (kept.empty()) {
        *reason = "the path names no file below it";
        return false;
    }
    std::string joined;
    for (const std::string& part : kept) joined += (joined.empty() ? "" : "\\") + part;
    if (!Utf8ToCp1252(joined, stored)) {
        *reason = "the name cannot be written in code page 1252";
        return false;
    }
    // The writer's rule, which every name it accepts passes on both systems' readers.
    if (const char* why = quillon::UnstorableNameReason(*stored)) {
        *reason = why;
        return false;
    }
    return true;
}

bool OutputPathOf(const std::string& stored, bool keepPaths, std::string* relative, std::string* reason) {
    const char* appended = quillon::ExtractedPart(stored.c_str(), keepPaths);
    if (appended == nullptr) {
        *reason = quillon::UnextractableReason(stored.c_str(), keepPaths);
        return false;
    }
    const std::string kept = appended;
    std::vector<std::string> parts = Components(kept, "\\/");
    if (parts.empty() || kept.back() == '\\' || kept.back() == '/') {
        *reason = "the stored name names no file";
        return false;
    }
    // Without paths no directory is made: the reader's file-name part may still hold a separator
    // ("/" anywhere, "\" behind a space), and only its last component is kept.
    if (!keepPaths) parts.erase(parts.begin(), parts.end() - 1);
    relative->clear();
    for (const std::string& part : parts) *relative += (relative->empty() ? "" : "/") + Cp1252ToUtf8(part);
    return true;
}

}  // namespace qarc
