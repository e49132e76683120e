// volume_names.h — the names of a set's volumes in the order the reader opens them. Each name is made
// from the one before, as the reader makes it: with some names (one ending in a dot) volume 2
// differs in form from the later ones, and recomputing every name from the first volume would cost
// time quadratic in the number of volumes (a 20,292-volume set took 20 s to list that way).
#pragma once

#include <string>

#include "format/volume_names.h"

namespace qarc {

class VolumeNames {
public:
    explicit VolumeNames(const std::string& firstVolume) : path_(firstVolume) {}
    int number() const { return number_; }
    const std::string& path() const { return path_; }
    // Moves to the next volume's name.
    void Next();
    // When the volume is there only in another case ("disk.002" beside "DISK.Q"), takes that spelling,
    // from which the reader (answered with it) names the later volumes too. False when it is not.
    bool TakeOtherCase();

private:
    std::string path_;
    int number_ = 1;
};

using quillon::VolumeNumberInName;

}  // namespace qarc
