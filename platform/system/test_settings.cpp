// test_settings.cpp — which test variables exist, and whether this build takes them.
#include "platform/system/test_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

struct Known {
    const char* name;
    bool changesTheRun;  // refusing it makes the launcher do something else than asked
    bool named;          // already named on standard error
};

Known g_known[] = {
    {"QUILLON_WINDOWS_DIR", true, false},
    {"QUILLON_VERSION_WORD", true, false},
    {"QUILLON_CANVAS_DUMP", false, false},  // only a picture of the splash is not made
};

Known* Find(const char* name) {
    for (Known& known : g_known)
        if (std::strcmp(known.name, name) == 0) return &known;
    return nullptr;
}

void NameRefusal(Known& known) {
    if (known.named) return;
    known.named = true;
    // Without printf, whose formatting the launcher need not carry.
    const std::string line = std::string("quillon: ") + known.name + " is set but " +
                             (known.changesTheRun ? "refused" : "ignored") + ": this build takes no test settings\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

bool TestSettingsHonoured() {
#ifdef QUILLON_TEST_HOOKS
    return true;
#else
    return false;
#endif
}

const char* TestSetting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || TestSettingsHonoured()) return value;
    if (Known* known = Find(name)) NameRefusal(*known);
    return nullptr;
}

bool CheckTestSettings() {
    if (TestSettingsHonoured()) return true;
    bool runAsAsked = true;
    for (Known& known : g_known) {
        if (std::getenv(known.name) == nullptr) continue;
        NameRefusal(known);
        if (known.changesTheRun) runAsAsked = false;
    }
    return runAsAsked;
}

}  // namespace platform
