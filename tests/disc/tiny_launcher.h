// tiny_launcher.h — a small Windows program image made in the test, shaped as the linker shapes the
// launcher: code, the resource section, relocations after it and a symbol table after the sections,
// with the launcher's shipped string table, pictures, icon and version. Small enough to build in
// every test, and independent of the Windows build.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/disc/resource_tree.h"

namespace disc_testing {

// The resources the tiny launcher ships with (the launcher's own strings and pictures).
qarc::ResourceSet ShippedResources();

// The image: spareRsrc bytes of room after the resources in their section's file data.
std::vector<uint8_t> TinyLauncher(size_t spareRsrc = 0);

// Where its parts lie, for tests that compare them.
struct TinyLayout {
    size_t textAt, textSize, rsrcHeader, relocAt, relocSize, symbolsAt, symbolsSize;
};
TinyLayout TinyLauncherLayout(const std::vector<uint8_t>& image);

}  // namespace disc_testing
