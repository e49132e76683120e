// volume_cutter.h — cuts a logical byte stream into volume files, the way an archive is split over
// discs, so that a test can put any field across a volume boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Writes stream as volumes into dir: the first volume named firstName gets the bytes before cuts[0],
// each continuation volume (named by the volume rule, starting with its 2-byte number) the bytes up
// to the next cut. Returns the path of the first volume.
std::string WriteVolumes(const std::string& dir, const std::string& firstName, const std::vector<uint8_t>& stream,
                         const std::vector<size_t>& cuts);

// The name of volume n (>= 2) of an archive path, by the volume rule.
std::string VolumeName(const std::string& archivePath, int volumeNumber);

}  // namespace testing_support
