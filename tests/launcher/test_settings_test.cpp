// test_settings_test.cpp — a build that takes no test settings, as a product build is: the settings
// module compiled here without QUILLON_TEST_HOOKS, whatever the rest of this build does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/system/test_settings.h"

namespace {

void Set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

void Unset(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

TEST(TestSettingsInAProductBuild, AreRefusedOutLoud) {
    ASSERT_FALSE(platform::TestSettingsHonoured());
    EXPECT_TRUE(platform::CheckTestSettings());  // none set: nothing to say

    // A picture of the splash not made changes nothing else: named as ignored, the run goes on.
    Set("QUILLON_CANVAS_DUMP", "/tmp/splash.bmp");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform::CheckTestSettings());
    EXPECT_EQ(platform::TestSetting("QUILLON_CANVAS_DUMP"), nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("QUILLON_CANVAS_DUMP is set but ignored"), std::string::npos) << said;
    Unset("QUILLON_CANVAS_DUMP");

    // Another Windows directory or version word would make the run another one: refused, and the
    // caller ends with a failure.
    for (const char* name : {"QUILLON_WINDOWS_DIR", "QUILLON_VERSION_WORD"}) {
        SCOPED_TRACE(name);
        Set(name, "1");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(platform::CheckTestSettings());
        EXPECT_EQ(platform::TestSetting(name), nullptr);
        said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string(name) + " is set but refused"), std::string::npos) << said;
        Unset(name);
    }
}

}  // namespace
