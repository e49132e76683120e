// entry_paths.h — between stored names (code page 1252, "\" between directories, relative) and the
// file system's paths (UTF-8, "/").
#pragma once

#include <string>

namespace qarc {

// The stored name for a file reached by the native path as given on the command line: leading "/"
// and everything up to a ".." component are left out (*stripped is then set), "." components go.
// False with *reason when the name cannot be stored or could not be extracted again.
bool StoredNameOf(const std::string& nativePath, std::string* stored, bool* stripped, std::string* reason);

// Where an entry goes below the destination, as a native relative path: the whole stored name with
// keepPaths, else the last component of its file-name part (cut as the reader cuts it), so that no
// directory is made. False with *reason for a name that would leave the destination or names no file.
bool OutputPathOf(const std::string& stored, bool keepPaths, std::string* relative, std::string* reason);

}  // namespace qarc
