// splash_text_fit_test.cpp — which of the splash's texts its window cuts, measured in the system
// font's widths: the figures are those of the committed table (Wine's stand-in), so a wrong sum, a
// signed character, a room taken from the wrong edge or a text the splash does not draw shows here.
#include <gtest/gtest.h>

#include "tools/disc/splash_text_fit.h"

namespace {

TEST(SplashTextFit, WarnsOfTheSplashTextsWiderThanTheirRoom) {
    // The shipped dialog is 195 x 162 pixels; string 502 starts at x = 77, so 118 pixels are its.
    const struct {
        const char* what;
        std::string text502;
        int clientWidth;
        int cutWidth, room;  // 0, 0: it fits
    } cases[] = {
        {"fits", "Un momento...", 195, 0, 0},
        {"wider than the room", "Un instant, s'il vous pla\xEEt...", 195, 159, 118},
        {"ends on the window's last pixel", "Un instant, s'il vous", 77 + 117, 0, 0},
        {"one pixel past it", "Un instant, s'il vous", 77 + 116, 117, 116},
        {"1252 characters beyond ASCII, each 11 wide", std::string(10, '\xC6') + "\x85", 195, 121, 118},
        {"the same characters, fitting", std::string(10, '\xC6'), 195, 0, 0},
        {"a window narrower than the text's start", "U", 70, 8, 0},
    };
    for (const auto& c : cases) {
        const qarc::StringTable strings = {{500, std::string(200, 'W')}, {502, c.text502}};
        const std::vector<qarc::CutSplashText> cut = qarc::TextsTheSplashCuts(strings, c.clientWidth, 162);
        if (c.cutWidth == 0) {
            EXPECT_TRUE(cut.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(cut.size(), 1u) << c.what;
        EXPECT_EQ(cut[0].stringId, 502) << c.what;
        EXPECT_EQ(cut[0].text, c.text502) << c.what;
        EXPECT_EQ(cut[0].width, c.cutWidth) << c.what;
        EXPECT_EQ(cut[0].x, 77) << c.what;
        EXPECT_EQ(cut[0].room, c.room) << c.what;
    }
    // No string 502: the splash draws nothing there, and nothing is cut.
    EXPECT_TRUE(qarc::TextsTheSplashCuts(qarc::StringTable{{500, std::string(200, 'W')}}, 195, 162).empty());
}

}  // namespace
