// register_resources.cpp — hands the launcher's resources to the framework at start-up (linked as
// an object, so it is always part of the program).
#include "platform/framework/resource_module.h"

const framework::ResourceModule& LauncherResourceTable();

namespace {
struct Registration {
    Registration() { framework::RegisterResourceModule(&LauncherResourceTable()); }
} g_registration;
}  // namespace
