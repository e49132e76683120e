// launcher_copy.h — writing the disc's launcher: a copy of the prebuilt program with its resources
// replaced. On Windows the system's resource-update calls replace them when they fit the program's
// resource section; elsewhere, and for resources that outgrow it, our own writer (pe_image.h).
#pragma once

#include <string>

#include "tools/disc/pe_image.h"
#include "tools/disc/resource_tree.h"

namespace qarc {

// Writes to path (which must not exist) the program image with updated in place of original, its
// resources. False with *error; nothing is left at path then.
bool WriteLauncherCopy(const PeImage& image, const ResourceSet& original, const ResourceSet& updated,
                       const std::string& path, std::string* error);

// The bytes to path, a file that must not exist yet; on failure it is removed again.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace qarc
