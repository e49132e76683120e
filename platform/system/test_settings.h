// test_settings.h — the environment variables through which tests steer the launcher (where its
// Windows directory is, which version word the system reports, where the splash is saved). A
// product build takes none of them: there they would let whoever starts the launcher choose where
// it writes programs and what it runs, so a variable that is set is named on standard error and
// refused. Builds with QUILLON_TEST_HOOKS (the test flavours) take them.
#pragma once

namespace platform {

// Whether this build takes the variables at all.
bool TestSettingsHonoured();

// The value of one of the variables below when this build takes it and it is set, else null. In a
// product build a set variable is named on standard error, once.
const char* TestSetting(const char* name);

// Looks at every variable once. False when one is set that this build refuses and that would have
// changed the run (the caller then ends with a failure instead of doing something else than asked);
// each refused or ignored variable is named on standard error.
bool CheckTestSettings();

}  // namespace platform
