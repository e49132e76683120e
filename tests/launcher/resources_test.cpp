// resources_test.cpp — the launcher's resources as the program sees them: string table, dialog
// template and pictures. On Windows the strings and the template come from what windres compiled,
// so this also shows that both builds carry the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "launcher/launcher_dlg.h"
#include "launcher/resources/resource_ids.h"
#include "platform/framework/framework.h"
#include "platform/framework/resource_loader.h"
#include "platform/framework/resource_module.h"

// Checks the launcher's embedded resources by reading them back and comparing with values written
// out here. Strings, the dialog template and the version data go through the framework's loading
// calls, while pictures and the icon are taken from the module's table as raw file bytes and
// decoded here by a small 4-bit bitmap reader. The tests share no state, so they can run in any
// order. A resource changed on purpose needs its expected value changed here too.
const framework::ResourceModule& LauncherResourceTable();

namespace {

TEST(StringTable, HoldsEveryTextByteForByteInCodePage1252) {
    struct Case {
        UINT id;
        const char* text;
    } cases[] = {
        {100, "200,203"},
        {200, "install.exe,setup.q,0"},
        {201, "runlib.dll,libs.q,1"},
        {202, "places.dat,tables.q,1"},
        {203, "langlib.dll,libs.q,1"},
        {500, "Imposible descompactar los ficheros \n. Consulte a su distribuidor."},
        {501, "Imposible ejecutar la instalaci\xF3n.\n Contacte con su distribuidor."},
        {502, "Un momento..."},
        {503, "Tandeo 95 requiere Windows NT versi\xF3n 3.51 o superior."},
        {1000, "0"},
        {59136, "EXT"}, {59137, "CAP"}, {59138, "NUM"}, {59139, "SCRL"}, {59140, "OVR"}, {59141, "REC"},
    };
    for (const Case& c : cases) {
        CString text;
        EXPECT_TRUE(text.LoadString(c.id)) << c.id;
        // Both sides are compared as raw bytes, so \xF3 has to come back as that one byte and not
        // as a two-byte UTF-8 sequence.
        EXPECT_EQ(std::string(text), std::string(c.text)) << c.id;
    }
    CString missing;
    // 101 lies in a gap between used ids, and the load has to report that instead of yielding a
    // neighbour's text.
    EXPECT_FALSE(missing.LoadString(101));
    // The sixteen cases must be the whole table: a string added to the resources without a case
    // here fails on the count.
    EXPECT_EQ(LauncherResourceTable().stringCount, sizeof cases / sizeof cases[0]);
}

TEST(DialogTemplate, IsAVisibleBorderlessPopupWithoutControls) {
    framework::DialogInfo info;
    ASSERT_TRUE(framework::LoadDialogInfo(IDD_LAUNCHER, &info));
    EXPECT_EQ(info.style, 0x900000C0u);
    EXPECT_EQ(info.extendedStyle, 0u);
    EXPECT_EQ(info.controlCount, 0);
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    // Template sizes are in dialog units, which scale with the font below, not in pixels.
    EXPECT_EQ(info.cx, 130);
    EXPECT_EQ(info.cy, 100);
    EXPECT_EQ(info.pointSize, 8);
    EXPECT_EQ(info.face, "MS Sans Serif");
}

// Pixel (x, y) of a 4-bit .bmp as a palette index; rows are stored bottom-up.
struct Bmp4 {
    const unsigned char* bytes;
    // Header fields are little-endian; only the low 16 bits are read, which is plenty for pictures
    // this small.
    int Width() const { return bytes[18] | bytes[19] << 8; }
    int Height() const { return bytes[22] | bytes[23] << 8; }
    int Bits() const { return bytes[28]; }
    int Index(int x, int y) const {
        // Rows are padded to whole 4-byte units: 73 pixels are 292 bits, rounded up to 320, so 40
        // bytes.
        int stride = ((Width() * 4 + 31) / 32) * 4;
        int offset = bytes[10] | bytes[11] << 8;
        unsigned char b = bytes[offset + (Height() - 1 - y) * stride + x / 2];
        // Two pixels share a byte, the left one in the high half: x = 72 is the high half of byte
        // 36.
        return x % 2 == 0 ? b >> 4 : b & 0x0F;
    }
};

// Positions in the pictures' palettes. The colour table itself is not read, so a picture saved
// with its palette reordered fails even if it looks the same.
constexpr int kBlack = 0, kNavy = 4, kWhite = 15;

TEST(Pictures, HaveTheirSizesAndTheLogoItsFrame) {
    const framework::ResourceModule& table = LauncherResourceTable();
    const framework::BinaryResource* logo = framework::FindBinaryResource(table.bitmaps, table.bitmapCount, IDB_LOGO);
    const framework::BinaryResource* banner = framework::FindBinaryResource(table.bitmaps, table.bitmapCount, IDB_BANNER);
    const framework::BinaryResource* icon = framework::FindBinaryResource(table.icons, table.iconCount, IDR_MAINFRAME);
    // The pointers are followed below, so a missing picture has to end the test here.
    ASSERT_TRUE(logo && banner && icon);

    const Bmp4 logoBmp{logo->bytes}, bannerBmp{banner->bytes};
    EXPECT_EQ(logoBmp.Width(), 73);
    EXPECT_EQ(logoBmp.Height(), 85);
    EXPECT_EQ(logoBmp.Bits(), 4);
    for (int y = 0; y < 85; ++y) EXPECT_EQ(logoBmp.Index(72, y), kBlack) << "right column, row " << y;
    // Stops at column 71 because the corner pixel belongs to the black right column.
    for (int x = 0; x < 72; ++x) EXPECT_EQ(logoBmp.Index(x, 84), kWhite) << "bottom row, column " << x;
    EXPECT_EQ(logoBmp.Index(0, 0), kWhite);  // on white

    EXPECT_EQ(bannerBmp.Width(), 237);
    EXPECT_EQ(bannerBmp.Height(), 59);
    EXPECT_EQ(bannerBmp.Bits(), 4);
    int navy = 0, other = 0;
    for (int y = 0; y < 59; ++y)
        for (int x = 0; x < 237; ++x) {
            int index = bannerBmp.Index(x, y);
            // A comparison adds 1 when it holds, so the two sums count pixels.
            navy += index == kNavy;
            other += index != kNavy && index != kWhite;
        }
    EXPECT_GT(navy, 500);  // dark blue lettering ...
    EXPECT_EQ(other, 0);   // ... on white, nothing else

    // One 32 x 32 image of 16 colours.
    EXPECT_EQ(icon->bytes[4], 1);
    // The first image's record follows the icon file's 6-byte header: width, height and colour
    // count take one byte each.
    EXPECT_EQ(icon->bytes[6], 32);
    EXPECT_EQ(icon->bytes[7], 32);
    EXPECT_EQ(icon->bytes[8], 16);
}

TEST(VersionResource, Says1001InTheEnglishBlock) {
    framework::VersionInfo info;
    ASSERT_TRUE(framework::LoadVersionInfo(&info));
    for (int i = 0; i < 4; ++i) {
        // Expects 1, 0, 0, 1 for i = 0 to 3.
        EXPECT_EQ(info.fileVersion[i], i == 3 ? 1 : (i == 0 ? 1 : 0));
        EXPECT_EQ(info.productVersion[i], info.fileVersion[i]);
    }
    EXPECT_EQ(info.block, "040904B0");
    EXPECT_EQ(info.translation, 0x04B00409u);  // language 0x0409, code page 1200
    std::string strings;
    // Joining the pairs checks their order as well, and an empty value still shows as
    // "CompanyName=;".
    for (const auto& entry : info.strings) strings += entry.first + "=" + entry.second + ";";
    EXPECT_EQ(strings,
              "CompanyName=;FileDescription=QUILLON MFC Application;FileVersion=1, 0, 0, 1;InternalName=QUILLON;"
              "LegalTrademarks=;OriginalFilename=QUILLON.EXE;ProductName=QUILLON Application;ProductVersion=1, 0, 0, 1;");
}

TEST(ResourceLoading, FindsTheIconAndBothBitmaps) {
    CLauncherDlg dialog;
    // Constructing the dialog is enough to load its icon; no window is created here.
    EXPECT_NE(dialog.m_hIcon, nullptr);
    CBitmap logo, banner;
    EXPECT_TRUE(logo.LoadBitmap(IDB_LOGO));
    EXPECT_TRUE(banner.LoadBitmap(IDB_BANNER));
    EXPECT_FALSE(CBitmap().LoadBitmap(133));
}

}  // namespace
