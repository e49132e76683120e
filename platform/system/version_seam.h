// version_seam.h — lets a test choose the version word GetVersion reports, so that both sides of a
// version check can be reached on any system.
#pragma once

#include <cstdint>

namespace platform {

// From now on GetVersion reports versionWord; 0 gives back the system's own.
void SetVersionWordForTests(uint32_t versionWord);
// The word set by SetVersionWordForTests, or 0.
uint32_t VersionWordForTests();

}  // namespace platform
