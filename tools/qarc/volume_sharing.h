// volume_sharing.h — archives whose later volumes have the same names. A volume's name keeps only the
// text before the first dot of the file-name part, so "my.disk.set.q" and "my.other.q" both name
// their second volume "my.002": writing or replacing one set must not touch the other's volumes.
#pragma once

#include <string>
#include <vector>

namespace qarc {

// True when archivePath's volume names are not made from its whole name (a second dot, or a space
// before a directory with a dot in it), so that other archives can have the same ones.
bool VolumeNamesCanBeShared(const std::string& archivePath);

// Other archives (first volumes: regular files that begin with the header's magic) in the
// directories of archivePath and of its second volume whose second volume has the same name,
// letters compared without regard to ASCII case. archivePath itself is never among them.
std::vector<std::string> ArchivesSharingVolumeNames(const std::string& archivePath);

// "my.002, my.003, ...": how archivePath's later volumes are named, for messages.
std::string LaterVolumeNamesText(const std::string& archivePath);

}  // namespace qarc
