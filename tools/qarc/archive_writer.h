// archive_writer.h — putting an encoded archive's volumes on disk all at once or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qarc/console.h"

namespace qarc {

// Path of volume number (1 = the archive path itself), by the reader's naming rule.
std::string VolumePath(const std::string& archivePath, int number);

// kExitOutput, after a message, when one of the first volumeCount volume names is taken.
int CheckNothingInTheWay(const std::string& archivePath, size_t volumeCount, Console& console);

// Writes every volume under a temporary name beside its final one, then renames them into place;
// on any failure removes what it wrote, so no partial archive remains. Without force an existing
// volume name is a failure; with it, old volumes are replaced and stale later ones of an older,
// longer set removed. Interrupt signals wait until the volumes are in place or cleaned up.
int WriteArchive(const std::string& archivePath, const std::vector<std::vector<uint8_t>>& volumes, bool force,
                 Console& console);

}  // namespace qarc
