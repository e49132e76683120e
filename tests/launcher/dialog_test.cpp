// dialog_test.cpp — the splash grid, the version gate, and the start screen run as a whole: the
// first paint draws and does the work, a later paint only draws.
#include <gtest/gtest.h>

#include <string>

#include "launcher/launcher_dlg.h"
#include "launcher/splash_layout.h"
#include "launcher/version_gate.h"
#include "platform/system.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

TEST(SplashLayout, PlacesBannerAndLogoOnATwentyCellGrid) {
    SplashLayout a = ComputeSplashLayout(0, 0, 200, 160);
    EXPECT_EQ(a.cellWidth, 10);
    EXPECT_EQ(a.cellHeight, 8);
    EXPECT_EQ(a.banner.x, 20);
    EXPECT_EQ(a.banner.x + a.banner.width - 1, 179);
    EXPECT_EQ(a.banner.y, 104);
    EXPECT_EQ(a.banner.y + a.banner.height - 1, 135);
    EXPECT_EQ(a.logo.x, 10);
    EXPECT_EQ(a.logo.x + a.logo.width - 1, 89);
    EXPECT_EQ(a.logo.y, 8);
    EXPECT_EQ(a.logo.y + a.logo.height - 1, 87);
    EXPECT_EQ(a.textX, 77);
    EXPECT_EQ(a.textY, 6);

    SplashLayout b = ComputeSplashLayout(0, 0, 39, 19);
    EXPECT_EQ(b.cellWidth, 1);
    EXPECT_EQ(b.logo.height, 0);
    EXPECT_EQ(b.banner.height, 0);
}

TEST(VersionGate, AcceptsNt351AndLaterAndEverythingOutsideNt) {
    struct Case {
        uint32_t versionWord;
        bool outsideNt;
        int major, minor;
        bool accepted;
    } cases[] = {
        {0xC0000004u, true, 4, 0, true},     // Windows 95
        {0x80000A03u, true, 3, 10, true},    // outside NT any version goes
        {0x04210333u, false, 0x33, 3, true}, // a far later NT
        {0x03F03303u, false, 3, 51, true},   // NT 3.51
        {0x05650004u, false, 4, 0, true},    // NT 4.0
        {0x03283203u, false, 3, 50, false},  // NT 3.5
        {0x02110A03u, false, 3, 10, false},  // NT 3.1
    };
    for (const Case& c : cases) {
        platform::SetVersionWordForTests(c.versionWord);
        int32_t major = -1, minor = -1;
        BOOL outsideNt = CLauncherDlg::GetWindowsVersion(&major, &minor);
        EXPECT_EQ(outsideNt != 0, c.outsideNt) << std::hex << c.versionWord;
        EXPECT_EQ(major, c.major) << std::hex << c.versionWord;
        EXPECT_EQ(minor, c.minor) << std::hex << c.versionWord;
        EXPECT_EQ(IsAcceptedWindowsVersion(outsideNt != 0, major, minor), c.accepted) << std::hex << c.versionWord;
    }
    platform::SetVersionWordForTests(0);
}

// The start screen's state is set by OnInitDialog from the system; these tests point it at their
// own directories afterwards, before the first paint.
class StartScreen : public CLauncherDlg {
public:
    std::string windowsDir, sourceDir;
    BOOL OnInitDialog() override {
        CLauncherDlg::OnInitDialog();
        initialised = true;
        m_strWindowsDir = windowsDir.c_str();
        m_strSourceDir = sourceDir.c_str();
        return TRUE;
    }
    bool initialised = false;
};

StartScreen* g_screen = nullptr;
std::string g_splashPath;
bool g_splashSaved = false;

// What a message box's loop does while it is open: the splash gets repainted (once, so that a
// launcher that runs its work again shows a second box instead of recursing without end).
bool g_repainted = false;
void RepaintWhileOpen(const std::string&) {
    if (g_screen == nullptr || g_repainted) return;
    g_repainted = true;
    g_splashSaved = framework::SaveWindowImage(g_screen, testing_support::Native(g_splashPath).c_str());
    g_screen->InvalidateRect(nullptr, TRUE);
    framework::PumpMessages();
}

class StartScreenTest : public ::testing::Test {
protected:
    testing_support::TempDir windows, disc, scratch;
    launcher_test::MessageBoxRecorder boxes;
    StartScreen screen;

    void SetUp() override {
        screen.windowsDir = windows.path();
        screen.sourceDir = disc.path();
        g_screen = &screen;
        g_splashPath = scratch / "splash.bmp";
        g_splashSaved = false;
        g_repainted = false;
        boxes.OnShow(RepaintWhileOpen);
    }
    void TearDown() override {
        g_screen = nullptr;
        platform::SetVersionWordForTests(0);
    }
    // DoModal, or false when this system can make no window here (Windows without a display).
    bool Run() {
        INT_PTR result = screen.DoModal();
        if (result == -1 && !screen.initialised) return false;
        EXPECT_EQ(result, IDCANCEL);
        return true;
    }
};

TEST_F(StartScreenTest, RefusesAnNtOlderThan351WithMessage503AndUnpacksNothing) {
    launcher_test::WriteShippedDisc(disc.path());
    platform::SetVersionWordForTests(0x03283203u);  // NT 3.50
    if (!Run()) GTEST_SKIP() << "no window can be made here";
    ASSERT_EQ(boxes.texts().size(), 1u);  // the repaint during the box did not refuse again
    EXPECT_EQ(boxes.texts()[0], "Tandeo 95 requiere Windows NT versi\xF3n 3.51 o superior.");
    EXPECT_TRUE(testing_support::ListTree(windows.path()).empty());
}

TEST_F(StartScreenTest, ARepaintDuringTheFailureMessageDoesNotRunTheWorkerAgain) {
    // No archives on the disc: the first row fails and message 500 opens.
    if (!Run()) GTEST_SKIP() << "no window can be made here";
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Imposible descompactar los ficheros \n. Consulte a su distribuidor.");
    EXPECT_TRUE(testing_support::ListTree(windows.path()).empty());
}

// The splash as it stood while the message was open, where this system can save it.
TEST_F(StartScreenTest, TheSplashIsDrawnOnTheGrid) {
    if (!Run()) GTEST_SKIP() << "no window can be made here";
    if (!g_splashSaved) GTEST_SKIP() << "this system shows no picture of its windows";
    std::vector<uint8_t> bmp = testing_support::ReadFileBytes(g_splashPath);
    const int width = bmp[18] | bmp[19] << 8, height = bmp[22] | bmp[23] << 8;
    const int stride = (width * 3 + 3) / 4 * 4;
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &bmp[54 + static_cast<size_t>(height - 1 - y) * stride + 3 * x];
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    };
    const SplashLayout layout = ComputeSplashLayout(0, 0, width, height);
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(width - 1, height - 1), 0xFFFFFFu);
    // Dark blue only where the banner and the logo (its ring) are drawn.
    int navyInBanner = 0, navyElsewhere = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool inBanner = x >= layout.banner.x && x < layout.banner.x + layout.banner.width &&
                            y >= layout.banner.y && y < layout.banner.y + layout.banner.height;
            bool inLogo = x >= layout.logo.x && x < layout.logo.x + layout.logo.width && y >= layout.logo.y &&
                          y < layout.logo.y + layout.logo.height;
            if (pixel(x, y) != 0x000080u) continue;
            if (inBanner) ++navyInBanner;
            else if (!inLogo) ++navyElsewhere;
        }
    EXPECT_GT(navyInBanner, 200);
    EXPECT_EQ(navyElsewhere, 0);
    // The text's first letter, black, begins at (77, 6), right of which the logo's ring lies.
    int black = 0;
    for (int y = 6; y < 19; ++y)
        for (int x = 77; x < 85; ++x) black += pixel(x, y) == 0x000000u;
    EXPECT_GT(black, 10);
}

}  // namespace
