// launcher_copy_posix.cpp — the launcher's copy with the resource section written by our own writer.
#include "tools/disc/launcher_copy.h"

namespace qarc {

bool WriteLauncherCopy(const PeImage& image, const ResourceSet& /*original*/, const ResourceSet& updated,
                       const std::string& path, std::string* error) {
    PeImage copy = image;
    if (!copy.ReplaceResources(updated, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return WriteNewFile(path, copy.bytes(), error);
}

}  // namespace qarc
