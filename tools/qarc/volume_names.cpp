// volume_names.cpp — walking a set's volume names by the library's rule, one step at a time.
#include "tools/qarc/volume_names.h"

#include <utility>

#include "tools/qarc/file_system.h"

namespace qarc {

void VolumeNames::Next() {
    ++number_;
    path_ = quillon::NextVolumeName(path_, number_);
}

bool VolumeNames::TakeOtherCase() {
    std::string other = SameNameInOtherCase(path_);
    if (other.empty()) return false;
    path_ = std::move(other);
    return true;
}

}  // namespace qarc
