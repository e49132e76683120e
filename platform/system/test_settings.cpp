// test_settings.cpp — which test variables exist, and whether this build takes them.
#include "platform/system/test_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    std::fprintf(stderr, "quillon: %s is set but %s: this build takes no test settings\n", known.name,
                 known.changesTheRun ? "refused" : "ignored");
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
