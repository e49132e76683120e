// volume_names.cpp — the reader's volume naming rule, one step at a time.
#include "tools/qarc/volume_names.h"

#include <cstdio>

namespace qarc {

void VolumeNames::Next() {
    ++number_;
    // The file-name part begins after the last separator in front of the first space; the
    // extension after that part's first dot. An empty extension gets a dot first.
    size_t namePart = 0;
    for (size_t i = 0; i < path_.size() && path_[i] != ' '; ++i)
        if (path_[i] == '\\' || path_[i] == '/' || path_[i] == ':') namePart = i + 1;
    size_t extension = path_.find('.', namePart);
    extension = extension == std::string::npos ? path_.size() : extension + 1;
    if (extension == path_.size()) {
        path_.push_back('.');
        extension = path_.size();
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.3d", number_);
    path_.replace(extension, std::string::npos, digits);
}

int VolumeNumberInName(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.size() - dot - 1 < 3 || path.size() - dot - 1 > 5) return 0;
    int number = 0;
    for (size_t i = dot + 1; i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') return 0;
        number = number * 10 + (path[i] - '0');
    }
    return number;
}

}  // namespace qarc
