// version_seam.cpp — the version word a test asked for.
#include "platform/system/version_seam.h"

namespace platform {
namespace {
uint32_t g_versionWordForTests = 0;
}

void SetVersionWordForTests(uint32_t versionWord) { g_versionWordForTests = versionWord; }
uint32_t VersionWordForTests() { return g_versionWordForTests; }

}  // namespace platform
