// disc_command_test.cpp — qarc disc through its binary: a disc made from a description holds the
// launcher with the description's rows, texts, pictures and version and the archives in volumes of
// the medium, and nothing else; --check reads it back; every description that must be refused is,
// with its one line naming the key, its exit status and nothing left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#ifdef QUILLON_DISC_LAUNCHER
#include <sys/mount.h>  // a full disk, made as root
#include <sys/wait.h>   // the native launcher is run through the shell
#include <unistd.h>
#endif

#include "tests/disc/tiny_launcher.h"
#include "tests/tools/qarc_fixture.h"
#include "tools/disc/byte_order.h"
#include "tools/disc/pe_image.h"
#include "tools/disc/picture_convert.h"
#include <stb/stb_image.h>
#include "tools/disc/string_table.h"
#include "tools/disc/version_resource.h"

namespace {

using qarc_testing::Lines;
using qarc_testing::RandomBytes;

// Takes the length from the string, so no terminating zero ends up in the written files.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

const char* const kDescription = R"(media = "1.44m"

[texts]
500 = "No se pudo.\nLlame."
502 = "Un instant..."

[images]
logo = "art/logo.bmp"
banner = "art/banner.bmp"
icon = "art/app.ico"

[version]
file_version = "2.1.0.0"
product_name = "Tandeo 96"

[[archive]]
name = "setup.q"
files = ["payload/install.exe", "payload/docs"]

[[archive]]
name = "libs.q"
files = ["payload/RunLib.DLL"]
window_bits = 16

[[unpack]]
target = "install.exe"
archive = "setup.q"
mode = 0

[[unpack]]
target = "runlib.dll"
archive = "libs.q"
mode = 1
)";

// Gives each test a folder with a launcher, payload and pictures that fit kDescription. Paths
// passed to Write, Read, Tree and Qarc are relative to that folder, so a test can replace one
// input and leave the rest as SetUp made it.
class DiscTest : public qarc_testing::QarcTest {
protected:
    void SetUp() override {
        Write("QUILLON.exe", disc_testing::TinyLauncher());
        // The last argument is the modification time. The times differ by 100 seconds from file to
        // file, so a test that reads one back cannot be satisfied by another file's time.
        Write("payload/install.exe", Bytes("MZ stand-in installer"), 820000000);
        Write("payload/docs/readme.txt", Bytes("Tandeo 96\r\n"), 820000100);
        // Random bytes barely compress, which keeps libs.q big enough for Damage to hit stored
        // data. The same call with size 5000 and seed 3 yields the same bytes again when an
        // extracted copy is compared.
        Write("payload/RunLib.DLL", RandomBytes(5000, 3), 820000200);
        // These are the launcher's own pictures, so they have the sizes that the image checks ask
        // for: 73 x 85 for the logo and 237 x 59 for the banner.
        for (const char* picture : {"logo.bmp", "banner.bmp"})
            Write(std::string("art/") + picture,
                  testing_support::ReadFileBytes(testing_support::SourceFile(std::string("launcher/resources/") + picture)));
        Write("art/app.ico", testing_support::ReadFileBytes(testing_support::SourceFile("launcher/resources/quillon.ico")));
    }

    // Writes the description as disc.toml and runs qarc disc on it with the launcher QUILLON.exe.
    // The file stays behind, so later Qarc calls in the same test can use it again. The command
    // refuses a folder that is not empty, so a second successful run in one test needs another
    // outdir.
    qarc_testing::RunResult Disc(const std::string& description, std::vector<std::string> extra = {},
                                 const std::string& outdir = "out") {
        Write("disc.toml", Bytes(description));
        std::vector<std::string> args = {"disc", "--launcher", "QUILLON.exe"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("disc.toml");
        args.push_back(outdir);
        return Qarc(args);
    }

    // Changes the first match alone; nesting two calls with the same from therefore reaches the
    // second match. A from that is not found is recorded as a failure and the text comes back
    // unchanged, so a case cannot pass unnoticed after kDescription has been reworded.
    static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    // The description with payload/big.bin (written by the test) in setup.q: volumes of the medium.
    static std::string WithBigFile() {
        return Replaced(kDescription, "\"payload/docs\"]", "\"payload/docs\", \"payload/big.bin\"]");
    }

    // Changes the 8 bytes of the file that start at offset at.
    void Damage(const std::string& path, size_t at) {
        std::vector<uint8_t> bytes = Read(path);
        // XOR with a nonzero value changes each byte it touches, whatever was there, and the file
        // keeps its length. Bytes past the end are skipped, so an offset at or beyond the end
        // changes nothing. Damaging the same place twice would restore it.
        for (size_t i = at; i < at + 8 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
        Write(path, bytes);
    }

    static bool HavePefile() {
        // The platform is tested first because the command needs a POSIX shell. It gives 0 just
        // when python3 starts and the import succeeds; otherwise the pefile comparisons are left
        // out.
        return qarc_testing::OnPosix() && std::system("/usr/bin/python3 -c 'import pefile' 2>/dev/null") == 0;
    }
    // The command that has pefile compare the disc's launcher out/QUILLON.EXE with QUILLON.exe, as
    // check_launcher.py's options say.
    std::string CheckLauncherCommand(const std::string& options) const {
        // The cd lets options name files such as art/logo.bmp relative to the test's folder. Paths
        // stand in single quotes for the shell, so the folder's own path must not contain one.
        return "cd '" + Path("") + "' && /usr/bin/python3 '" QUILLON_SOURCE_DIR
               "/tests/disc/check_launcher.py' out/QUILLON.EXE QUILLON.exe " + options;
    }

    // Reads the launcher at path and returns its decoded strings, leaving all its resources in set
    // for further checks. The steps are joined with &&, so the first one that fails ends the chain
    // and its error is the one shown. image is gone on return while callers go on using set, so
    // set must not depend on it.
    qarc::StringTable LauncherStrings(const std::string& path, qarc::ResourceSet* set) {
        qarc::PeImage image;
        std::string error;
        qarc::StringTable table;
        EXPECT_TRUE(image.Parse(Read(path), &error) && image.ReadResources(set, &error) &&
                    qarc::DecodeStringTable(*set, &table, &error))
            << error;
        return table;
    }
};

TEST_F(DiscTest, MakesTheLauncherAndTheArchivesAndNothingElse) {
    // Random data does not shrink, so 3,000,000 bytes need three volumes of 1,457,664: two hold
    // 2,915,328 and leave a rest for the third.
    Write("payload/big.bin", RandomBytes(3000000, 9), 820000300);
    // disk_folders goes in front of everything because a TOML key after a table heading would
    // belong to that table.
    const qarc_testing::RunResult run = Disc("disk_folders = true\n" + WithBigFile(), {"--autorun"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The comparison is with the whole tree, so a leftover temporary file would fail it as surely
    // as a missing volume. With disk_folders the archives go into Disk1 while the launcher and
    // autorun.inf stay at the top.
    EXPECT_EQ(Tree("out"), (std::vector<std::string>{"Disk1", "Disk1/libs.q", "Disk1/setup.002", "Disk1/setup.003",
                                                      "Disk1/setup.q", "QUILLON.EXE", "autorun.inf"}));
    for (const char* volume : {"out/Disk1/setup.q", "out/Disk1/setup.002", "out/Disk1/setup.003"})
        EXPECT_LE(Read(volume).size(), 1457664u) << volume;
    EXPECT_EQ(Read("out/autorun.inf"), Bytes("[autorun]\r\nopen=QUILLON.EXE\r\nicon=QUILLON.EXE,0\r\n"));

    qarc::ResourceSet set;
    const qarc::StringTable strings = LauncherStrings("out/QUILLON.EXE", &set);
    // String 100 lists the ids of the rows, and each row, from 200 on, reads target,archive,mode
    // in the order of the [[unpack]] tables.
    EXPECT_EQ(strings.at(100), "200,201");
    EXPECT_EQ(strings.at(200), "install.exe,setup.q,0");
    EXPECT_EQ(strings.at(201), "runlib.dll,libs.q,1");
    EXPECT_EQ(strings.count(202), 0u);  // the shipped rows beyond the new list are gone
    EXPECT_EQ(strings.at(500), "No se pudo.\nLlame.");
    // The byte \xF3 is the accented o in code page 1252, so the decoded table holds the launcher's
    // own single-byte text and not UTF-8. Since the description gives no 501, this shows that
    // unnamed texts survive.
    EXPECT_EQ(strings.at(501), "Imposible ejecutar la instalaci\xF3n.\n Contacte con su distribuidor.");  // shipped
    EXPECT_EQ(strings.at(502), "Un instant...");
    // Comes from disk_folders = true; the description may not set string 1000 itself.
    EXPECT_EQ(strings.at(1000), "1");
    // Outside the ids that the description or the maker writes, so it must come through the
    // rewriting unchanged.
    EXPECT_EQ(strings.at(59136), "EXT");
    EXPECT_NE(set.Find(5, 102), nullptr);  // the dialog, untouched
    qarc::VersionResource version;
    std::string error;
    ASSERT_TRUE(qarc::DecodeVersionResource(set.Find(qarc::kRtVersion, 1)->data, &version, &error));
    // One key, file_version, sets two things: the numeric fields checked here and the FileVersion
    // string below, which separates its numbers with a comma and a space.
    EXPECT_EQ(version.fileVersion[0], 2);
    EXPECT_EQ(version.fileVersion[1], 1);
    EXPECT_EQ(*version.FindString(u"FileVersion"), u"2, 1, 0, 0");
    EXPECT_EQ(*version.FindString(u"ProductName"), u"Tandeo 96");
    // The [version] table does not name FileDescription, so the launcher's value must remain.
    EXPECT_EQ(*version.FindString(u"FileDescription"), u"QUILLON MFC Application");

    // The archives hold their files under their own names, with their times.
    const qarc_testing::RunResult list = Qarc({"list", "--json", "out/Disk1/setup.q"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // A folder in files is stored from its own last name on, so payload/docs gives
    // docs\readme.txt. The pattern has two backslashes because JSON escapes the one in the name.
    for (const char* name : {"\"install.exe\"", "\"docs\\\\readme.txt\"", "\"big.bin\""})
        EXPECT_NE(list.out.find(name), std::string::npos) << name << "\n" << list.out;
    EXPECT_EQ(Qarc({"extract", "-d", "x", "out/Disk1/libs.q"}).exitCode, 0);
    // The library is stored under the spelling of the file, RunLib.DLL, although the row asks for
    // runlib.dll.
    EXPECT_EQ(Read("x/RunLib.DLL"), RandomBytes(5000, 3));
    EXPECT_EQ(ModificationTime("x/RunLib.DLL"), 820000200);

    if (HavePefile()) {
        // A second opinion from a PE reader that shares no code with qarc. The \\n reaches the
        // script as a backslash and an n, since single quotes keep the shell from changing it.
        const std::string command = CheckLauncherCommand(
            "--string 100=200,201 --string '500=No se pudo.\\nLlame.' --string 1000=1"
            " --bitmap 132=art/logo.bmp --bitmap 134=art/banner.bmp --icon art/app.ico"
            " --version 'ProductName=Tandeo 96' --version 'FileVersion=2, 1, 0, 0' --file-version 2.1.0.0");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    const qarc_testing::RunResult check = Qarc({"disc", "--check", "out"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // The count covers setup.q, setup.002 and setup.003, so the check must follow the archive past
    // its first file.
    EXPECT_NE(check.out.find("setup.q: 3 volumes present"), std::string::npos) << check.out;
    // The line break inside the text is printed as a backslash and an n, which keeps each string
    // on one line of the report.
    EXPECT_NE(check.out.find("string 500: No se pudo.\\nLlame.\n"), std::string::npos) << check.out;
    // Target and entry differ in case, so this also shows that --check looks entries up without
    // regard to it.
    EXPECT_NE(check.out.find("runlib.dll: found as RunLib.DLL"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("installer: install.exe is unpacked and started"), std::string::npos) << check.out;
    for (const char* line : {"logo (bitmap 132): 73 x 85 pixels, 4 bits per pixel\n",
                             "banner (bitmap 134): 237 x 59 pixels, 4 bits per pixel\n", "icon (group 128): 1 image, 32 x 32 pixels\n",
                             "version: file 2.1.0.0, product 1.0.0.1\n", "version: ProductName = \"Tandeo 96\"\n",
                             "version: FileVersion = \"2, 1, 0, 0\"\n"})
        EXPECT_NE(check.out.find(line), std::string::npos) << line << check.out;
}

// What is taken but likely not meant is said: a text the launcher never shows, a folder that
// holds more than its medium; -v names each file stored and each volume written; the program's
// own names follow launcher_name.
TEST_F(DiscTest, WarnsOfWhatTheLauncherWillNotDoAndNamesWhatItWrote) {
    Write("payload/big.bin", RandomBytes(3000000, 9), 820000300);
    // Three changes in one text: top-level keys in front, text 530 within [texts] and company_name
    // as the first key of [version]. They must all be accepted, since the test is about warnings
    // and not refusals.
    const std::string description = Replaced(Replaced("disk_folders = true\nlauncher_name = \"Carto.exe\"\n" + WithBigFile(),
                                                      "502 =", "530 = \"Un moment\"\n502 ="),
                                             "[version]", "[version]\ncompany_name = \"Tandeo\"");
    const qarc_testing::RunResult run = Disc(description, {"-v"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("qarc: warning: texts.530: the launcher never reads string 530; it shows 500 to 503"),
              std::string::npos) << run.err;
    // Each volume fits the medium by itself; the warning is about the sum. All of them lie in
    // Disk1, which then holds over 3,000,000 bytes against 1,457,664.
    EXPECT_NE(run.err.find("qarc: warning: out/Disk1: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("more than the medium holds (1457664 bytes), and the launcher asks for no other disc; "
                           "media = \"cd650\" would hold it"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("qarc: warning: out: "), std::string::npos) << run.err;  // the launcher's folder fits
    // A volume between the first and the last is filled to the medium's size, hence the exact
    // number for setup.002. The size of libs.q depends on compression and is left open.
    for (const char* line : {"  install.exe (21 bytes, from ", "  big.bin (3000000 bytes, from ",
                             "out/Disk1/setup.002: volume 2, 1457664 bytes", "out/Disk1/libs.q: volume 1, "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    qarc::ResourceSet set;
    // The file is looked up under the spelling given in launcher_name, without the change to
    // capitals that the default QUILLON.EXE shows.
    LauncherStrings("out/Carto.exe", &set);
    qarc::VersionResource version;
    std::string error;
    ASSERT_TRUE(qarc::DecodeVersionResource(set.Find(qarc::kRtVersion, 1)->data, &version, &error)) << error;
    // Both names are derived from launcher_name: InternalName drops the extension and
    // OriginalFilename keeps it.
    EXPECT_EQ(*version.FindString(u"InternalName"), u"Carto");
    EXPECT_EQ(*version.FindString(u"OriginalFilename"), u"Carto.exe");
    EXPECT_EQ(*version.FindString(u"CompanyName"), u"Tandeo");

    // Without -v, none of the details.
    const qarc_testing::RunResult quiet = Qarc({"disc", "--launcher", "QUILLON.exe", "disc.toml", "out2"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out.find("volume 2,"), std::string::npos) << quiet.out;
}

// A .png of the logo's size is taken, converted, and said so in one line; the launcher's logo is then
// the converted 4-bit bitmap.
TEST_F(DiscTest, TakesAPngPictureAndSaysItWasConverted) {
    std::vector<uint8_t> rgb;
    // One step per pixel, 73 * 85 = 6205 of them, three bytes each. Red runs up to 250 and green
    // up to 82 * 3 = 246, so both fit a byte, and the spread of colours leaves the converter real
    // work.
    for (int i = 0; i < 73 * 85; ++i) {
        rgb.push_back(static_cast<uint8_t>(i % 251));
        rgb.push_back(static_cast<uint8_t>(i % 83 * 3));
        rgb.push_back(0x40);
    }
    Write("art/logo.png", qarc::EncodePng(73, 85, rgb));
    // Each mode writes to its own folder, as the second run would be refused in the first one's.
    for (const bool dither : {false, true}) {
        const std::string out = dither ? "dithered" : "nearest";
        // Without dithering the outer replacement puts [images] back as it was; it still verifies
        // that the heading is there.
        Write("disc.toml", Bytes(Replaced(Replaced(kDescription, "\"art/logo.bmp\"", "\"art/logo.png\""), "[images]",
                                          dither ? "[images]\ndither = true" : "[images]")));
        const qarc_testing::RunResult run = Qarc({"disc", "--launcher", "QUILLON.exe", "disc.toml", out});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(std::string("images.logo: art/logo.png converted to the 16 standard colours (") +
                               (dither ? "dithered)" : "nearest colour")),
                  std::string::npos) << run.out;
        qarc::ResourceSet set;
        LauncherStrings(out + "/QUILLON.EXE", &set);
        const qarc::ResourceItem* logo = set.Find(qarc::kRtBitmap, 132);
        ASSERT_NE(logo, nullptr);
        // A bitmap resource starts at its info header, without the file header of a .bmp. The bits
        // per pixel follow size, width, height (4 bytes each) and planes (2), at 14.
        EXPECT_EQ(qarc::Le16(&logo->data[14]), 4);  // bits per pixel
    }
}

// The preview draws the start screen from the disc's own resources with the launcher's painting
// steps: the same picture from the description as from the disc made of it, the logo stretched onto
// its cells of the grid, the text at (77, 6), white elsewhere; and nothing else is written.
TEST_F(DiscTest, PreviewDrawsTheStartScreenTheLauncherWillShow) {
    Write("disc.toml", Bytes(kDescription));
    // With --preview the description is the one path given; there is no output folder. The test
    // for out below therefore has to come before Disc makes the disc.
    const qarc_testing::RunResult fromDescription =
        Qarc({"disc", "--launcher", "QUILLON.exe", "--preview", "described.png", "disc.toml"});
    ASSERT_EQ(fromDescription.exitCode, 0) << fromDescription.err;
    EXPECT_FALSE(Exists("out"));
    ASSERT_EQ(Disc(kDescription).exitCode, 0);
    const qarc_testing::RunResult fromDisc = Qarc({"disc", "--preview", "made.png", "out"});
    ASSERT_EQ(fromDisc.exitCode, 0) << fromDisc.err;
    // Compares whole files, so the PNG encoding has to be repeatable as well as the pixels.
    EXPECT_EQ(Read("described.png"), Read("made.png"));

    const std::vector<uint8_t> png = Read("made.png");
    int width = 0, height = 0, channels = 0;
    // The final 3 asks for red, green and blue whatever the file holds, which is what the * 3 in
    // the lookups counts on.
    stbi_uc* rgb = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    // The tiny launcher's dialog: 130 x 100 units in 8-point MS Sans Serif (base units 6 x 13).
    EXPECT_EQ(width, 195);
    EXPECT_EQ(height, 162);
    // Returns the pixel as 0xRRGGBB. Nothing checks the range, so x must stay below 195 and y
    // below 162.
    auto at = [&](int x, int y) {
        const stbi_uc* p = rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    };
    // The logo fills cells (1, 1) to (9, 11) of the 9 x 8-pixel grid from its top-left 72 x 84 pixels.
    const std::vector<uint8_t> logoFile = Read("art/logo.bmp");
    int logoWidth = 0, logoHeight = 0;
    stbi_uc* logo = stbi_load_from_memory(logoFile.data(), static_cast<int>(logoFile.size()), &logoWidth, &logoHeight,
                                          &channels, 3);
    ASSERT_NE(logo, nullptr);
    // The row length 73 is written out in the lookup below, so a logo of another width must stop
    // the test here.
    ASSERT_EQ(logoWidth, 73);
    // The first three points are the logo's first drawn pixel, one inside, and its last drawn
    // column and row; the fourth is one more inside.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{9, 8}, {40, 50}, {80, 87}, {30, 70}}) {
        // Eight cells of 9 pixels take the 72 columns one to one, but ten cells of 8 give 80 rows
        // for 84. Screen row 50 therefore shows logo row 42 * 84 / 80 = 44, rounded down, and
        // column 40 shows logo column 31.
        const stbi_uc* p = logo + (static_cast<size_t>((y - 8) * 84 / 80) * 73 + static_cast<size_t>(x - 9)) * 3;
        EXPECT_EQ(at(x, y), uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]) << x << "," << y;
    }
    stbi_image_free(logo);
    // Black text from (77, 6) on, and white below the logo and right of the text's line.
    bool ink = false;
    // Looks through 104 columns and 13 rows, the height of a text line, and is content with one
    // pure black pixel. That shows text is drawn there without tying the test to letter shapes.
    for (int x = 77; x < 77 + 8 * 13; ++x)
        for (int y = 6; y < 19; ++y) ink = ink || at(x, y) == 0x000000;
    EXPECT_TRUE(ink);
    // Right of the logo, which ends at x = 80, and below the text line, which ends at y = 18. The
    // next point lies below the logo's last row, 87.
    EXPECT_EQ(at(190, 60), 0xFFFFFFu);
    EXPECT_EQ(at(5, 100), 0xFFFFFFu);
    stbi_image_free(rgb);
}

// Discs that the maker wrote before its image checks were made stricter (tests/disc/data: one whose
// resources were rewritten in place, one that got a new last section) still read back, and their
// launchers still take a disc's resources again.
TEST_F(DiscTest, ReadsTheDiscsAnEarlierMakerWrote) {
    for (const std::string folder : {"disc_in_place", "disc_new_section"}) {
        SCOPED_TRACE(folder);
        // All three files go side by side, as these discs were made without disk folders.
        for (const char* name : {"QUILLON.EXE", "setup.q", "libs.q"})
            Write("earlier/" + folder + "/" + name,
                  testing_support::ReadFileBytes(testing_support::SourceFile("tests/disc/data/" + folder + "/" + name)));
        const qarc_testing::RunResult check = Qarc({"disc", "--check", "earlier/" + folder});
        EXPECT_EQ(check.exitCode, 0) << check.err;
        EXPECT_NE(check.out.find("installer: install.exe is unpacked and started"), std::string::npos) << check.out;

        Write("disc.toml", Bytes(kDescription));
        const std::string out = "again_" + folder;
        // The launcher of the old disc now serves as the template, so resources that were replaced
        // once are replaced a second time. The text read back at the end is the one from this
        // description.
        const qarc_testing::RunResult again =
            Qarc({"disc", "--launcher", "earlier/" + folder + "/QUILLON.EXE", "disc.toml", out});
        ASSERT_EQ(again.exitCode, 0) << again.err;
        qarc::ResourceSet set;
        EXPECT_EQ(LauncherStrings(out + "/QUILLON.EXE", &set).at(500), "No se pudo.\nLlame.");
    }
}

// The Windows build's own launcher, where that build exists beside this one: pefile reads the
// copy's new table, pictures and version, and every other section as it was.
TEST_F(DiscTest, TheWindowsBuildsLauncherKeepsEveryOtherSection) {
    const std::string real = QUILLON_SOURCE_DIR "/build/windows/launcher/QUILLON.exe";
    if (!testing_support::FileExists(real) || !HavePefile()) GTEST_SKIP() << "needs " << real << " and python3-pefile";
    // Takes the place of the small launcher from SetUp, both as the template and as the file that
    // the script compares with.
    Write("QUILLON.exe", testing_support::ReadFileBytes(real));
    // 3000 is also below the 4095 characters the launcher reads, so the text is accepted and the
    // resources really have to grow.
    const std::string long500 = std::string(3000, 'x');  // more than the section's spare room
    ASSERT_EQ(Disc(Replaced(kDescription, "\"No se pudo.\\nLlame.\"", "\"" + long500 + "\"")).exitCode, 0);
    const std::string command = CheckLauncherCommand("--string 100=200,201 --string 500=" + long500 +
                                                     " --string '502=Un instant...'"
                                                     " --bitmap 132=art/logo.bmp --bitmap 134=art/banner.bmp"
                                                     " --icon art/app.ico --version 'ProductName=Tandeo 96'"
                                                     " --file-version 2.1.0.0");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The description in README.md's "Making your own disc" makes a disc as it stands.
TEST_F(DiscTest, TheReadmeExampleMakesADisc) {
    const std::vector<uint8_t> readme = testing_support::ReadFileBytes(testing_support::SourceFile("README.md"));
    const std::string text(readme.begin(), readme.end());
    const size_t section = text.find("## Making your own disc");
    ASSERT_NE(section, std::string::npos);
    // Searching from the heading skips code blocks in earlier sections. The opening fence with its
    // line break is 8 characters, which is why the example starts at begin + 8.
    const size_t begin = text.find("```toml\n", section);
    ASSERT_NE(begin, std::string::npos);
    const size_t end = text.find("```", begin + 8);
    // These files stand for the paths the example names; short contents will do, because the test
    // is about the description being accepted as printed.
    Write("payload/install.exe", Bytes("MZ"));
    Write("payload/readme.txt", Bytes("read me"));
    // The launcher drops folders when it unpacks a whole archive, so two entries ending in
    // readme.txt would meet in one place and the description would be refused.
    std::remove(Path("payload/docs/readme.txt").c_str());  // the fixture's; one readme.txt unpacks
    Write("payload/docs/manual.txt", Bytes("manual"));
    Write("payload/RunLib.DLL", Bytes("library"));
    const std::string example = text.substr(begin + 8, end - begin - 8);
    // The launcher the Windows build makes for qarc disc, where that build exists beside this one.
    const std::string real = QUILLON_SOURCE_DIR "/build/windows/tools/QUILLON.exe";
    const bool haveReal = std::ifstream(real).good();
    if (haveReal) Write("QUILLON.exe", testing_support::ReadFileBytes(testing_support::SourceFile("build/windows/tools/QUILLON.exe")));
    const qarc_testing::RunResult run = Disc(example);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Tree("out"), (std::vector<std::string>{"QUILLON.EXE", "libs.q", "setup.q"}));
    EXPECT_EQ(Qarc({"disc", "--check", "out"}).exitCode, 0);
    // The disc fits the medium the example names, launcher and volumes together, without a warning.
    ASSERT_NE(example.find("media = \"1.44m\""), std::string::npos);
    // Without disk folders everything lies in one folder, so the launcher counts against the
    // medium together with the archives. The limit, 2847 * 512, is the 1,457,664 bytes of a 1.44m
    // disc.
    uint64_t total = 0;
    for (const char* name : {"out/QUILLON.EXE", "out/libs.q", "out/setup.q"}) total += Read(name).size();
    EXPECT_LE(total, 2847u * 512u) << (haveReal ? real : std::string("the tests' tiny launcher"));
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    // Every key the example uses is in the manual page.
    const qarc_testing::RunResult man = Qarc({"--help-man"});
    // Looks in both directions: a key dropped from the example fails as well as one the manual
    // page does not mention.
    for (const char* key : {"disk_folders", "media", "installer", "launcher_name", "[texts]", "[images]", "[version]",
                            "[[archive]]", "window_bits", "[[unpack]]", "mode"}) {
        EXPECT_NE(example.find(key), std::string::npos) << key;
        EXPECT_NE(man.out.find(key), std::string::npos) << key;
    }
}

// Windows draws string 502 in the system font from x = 77 and cuts it at the window's edge: the
// disc command and --check say so, with the text and both widths; a text that fits is not named.
TEST_F(DiscTest, WarnsOfASplashTextTheWindowCuts) {
    const qarc_testing::RunResult fits = Disc(kDescription);
    ASSERT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_EQ(fits.err.find("pixels wide"), std::string::npos) << fits.err;
    // The 118 is the dialog's width less the start of the text, 195 - 77. The message is expected
    // in UTF-8, where the î takes two bytes.
    const std::string warning = "qarc: warning: text 502 \"Un instant, s'il vous pla\xC3\xAEt...\" is 159 pixels wide; "
                                "the splash leaves it 118 (from x = 77) and cuts the rest (widths of the system font as "
                                "Wine draws it, a stand-in for Windows' own)";
    // Goes to a folder of its own, because the disc in out is checked once more at the end.
    const qarc_testing::RunResult made =
        Disc(Replaced(kDescription, "\"Un instant...\"", "\"Un instant, s'il vous pla\xC3\xAEt...\""), {}, "cut");
    // The cut text is a warning and not a refusal: the disc is made and the exit status stays 0.
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.err.find(warning), std::string::npos) << made.err;
    const qarc_testing::RunResult check = Qarc({"disc", "--check", "cut"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // Here the text comes from the finished launcher, which holds it in code page 1252, so --check
    // has to convert it back for the same warning to appear.
    EXPECT_NE(check.err.find(warning), std::string::npos) << check.err;
    const qarc_testing::RunResult unchanged = Qarc({"disc", "--check", "out"});
    EXPECT_EQ(unchanged.err.find("pixels wide"), std::string::npos) << unchanged.err;
}

TEST_F(DiscTest, CheckNamesTheRowsThatWillFail) {
    ASSERT_EQ(Disc(kDescription).exitCode, 0);
    // The middle of the archive is well past its start, so the file is still there under its name
    // but its content no longer reads.
    Damage("out/libs.q", Read("out/libs.q").size() / 2);
    const qarc_testing::RunResult check = Qarc({"disc", "--check", "out"});
    EXPECT_EQ(check.exitCode, 1);
    // The report goes from the archive to the consequence: the row that uses it, written as in the
    // string table, and the message a user would get.
    EXPECT_NE(check.err.find("row 201 \"runlib.dll,libs.q,1\": libs.q cannot be read; the launcher would show message 500"),
              std::string::npos)
        << check.err;
    // libs.q is still damaged, so exit status 1 alone would prove nothing about the removal; the
    // volume count is what does.
    std::remove(Path("out/setup.q").c_str());
    const qarc_testing::RunResult missing = Qarc({"disc", "--check", "out"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("setup.q: 0 volumes present"), std::string::npos) << missing.out;
}

#ifdef QUILLON_DISC_LAUNCHER
// A disk that fills up while the archives are written: exit 4 with the volume named, and nothing
// of the disc left, neither in a folder it made nor in one that was there.
TEST_F(DiscTest, AFullDiskLeavesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    // Writing and removing a file leaves the empty folder full behind, to serve as the mount
    // point.
    Write("full/.keep", {});
    std::remove(Path("full/.keep").c_str());
    // One megabyte is less than a single full volume of 1,457,664 bytes, so the space runs out
    // while setup.q is being written.
    if (mount("tmpfs", Path("full").c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "no tmpfs";
    // Unmounts on each way out of the test, a failed ASSERT included. MNT_DETACH takes the mount
    // out of the tree even if something still uses it.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{Path("full")};
    Write("payload/big.bin", RandomBytes(3000000, 5));
    Write("disc.toml", Bytes(WithBigFile()));
    // The first run has to make its folder and must remove it again; the second gets an existing
    // folder, which has to stay but be empty. The second also depends on the first having given
    // its space back.
    for (const char* out : {"full/out", "full"}) {
        const qarc_testing::RunResult run = Qarc({"disc", "--launcher", "QUILLON.exe", "disc.toml", out});
        EXPECT_EQ(run.exitCode, 4) << run.err;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(Tree("full"), std::vector<std::string>{}) << out;
    }
}

// The native launcher, given the resources of the disc's program, runs the disc headless: the
// description's rows are unpacked with their times and the installer started; with an archive
// damaged it shows the description's own message 500.
TEST_F(DiscTest, NativeLauncherRunsTheDiscWithItsResources) {
    // The fixture's text file cannot be run, so a real program takes its place before the disc is
    // made.
    Write("payload/install.exe", testing_support::ReadFileBytes(QUILLON_TEST_INSTALLER), 820000000);
    ASSERT_EQ(Disc(kDescription).exitCode, 0);
    // Runs the launcher from inside the disc's folder and returns its exit status, or -1 if it did
    // not end normally. The Windows directory, log and output files are named after the folder and
    // lie outside it, so two runs do not mix and the disc is not changed.
    auto runLauncher = [&](const std::string& folder) {
        const std::string windows = Path("windows-" + folder);
        // The steps are joined with &&, so the launcher starts only after its directory is made.
        // mkdir fails on an existing directory, hence one run per folder.
        const std::string command = "mkdir -m 700 '" + windows + "' && cd '" + Path(folder) +
                                    "' && QUILLON_DISC_PROGRAM=QUILLON.EXE QUILLON_WINDOWS_DIR='" + windows +
                                    "' QUILLON_INSTALLER_LOG='" + Path(folder + ".log") + "' '" QUILLON_DISC_LAUNCHER
                                    "' >'" + Path(folder + ".out") + "' 2>'" + Path(folder + ".err") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    if (!qarc_testing::OnPosix()) GTEST_SKIP();
    ASSERT_EQ(runLauncher("out"), 0) << std::string(Read("out.err").begin(), Read("out.err").end());
    const std::vector<uint8_t> log = Read("out.log");
    // The installer writes its arguments to the log, which shows both that it was started and that
    // it was given the disc's folder.
    EXPECT_NE(std::string(log.begin(), log.end()).find("argument: " + Path("out")), std::string::npos);
    // The target is deleted once the installer has let go; the other file of the mode-0 row stays.
    EXPECT_FALSE(Exists("windows-out/install.exe"));
    EXPECT_FALSE(Exists("windows-out/RunLib.DLL"));
    // The entry is docs\readme.txt, yet the file lies directly in the Windows directory: the
    // launcher drops the folder and keeps the time.
    EXPECT_EQ(ModificationTime("windows-out/readme.txt"), 820000100);

    ASSERT_EQ(Qarc({"disc", "--launcher", "QUILLON.exe", "disc.toml", "damaged"}).exitCode, 0);
    // 5000 random bytes keep libs.q far longer than 200, so this hits the archive near its end and
    // the launcher fails while handling the second row.
    Damage("damaged/libs.q", Read("damaged/libs.q").size() - 200);
    EXPECT_EQ(runLauncher("damaged"), 1);
    const std::vector<uint8_t> err = Read("damaged.err");
    EXPECT_NE(std::string(err.begin(), err.end()).find("No se pudo.\nLlame."), std::string::npos)
        << std::string(err.begin(), err.end());
    // No log means the installer was not started, although the row that unpacks it comes first and
    // its archive is intact: one failed row stops the whole run.
    EXPECT_FALSE(Exists("damaged.log"));
}
#endif

TEST_F(DiscTest, RefusedDescriptionsSayWhyInOneLineAndLeaveNothing) {
    // Extra payload for single cases below: a second install.exe, one that differs in case and
    // folder, and a folder with a space. The base description names none of them.
    Write("payload/other/install.exe", Bytes("another"));
    Write("payload/sub/other/INSTALL.EXE", Bytes("a third"));
    Write("payload/my docs/x.txt", Bytes("x"));
    // Each case is one replacement in kDescription and the refusal it must cause. line leaves out
    // the leading "qarc: ", which the loop adds.
    struct Case {
        std::string from, to;  // the change to the description
        int exitCode;
        std::string line;
    };
    // A key added on the line before the description's key at.
    const auto keyBefore = [](const std::string& at, const std::string& key, const std::string& line) {
        // The new key lands in the table that at belongs to: before "media" it is top-level,
        // before "500 =" in [texts], before "icon =" in [images]. at has to be the first match and
        // start a line.
        return Case{at, key + "\n" + at, 2, line};
    };
    // The second [[unpack]] row's target, a name in quotes, refused for why.
    const auto target = [](const std::string& name, const std::string& why) {
        // name goes into double quotes as it is, where TOML treats a backslash as an escape. The
        // case with sys\runlib.dll is therefore written out with single quotes. Tables are
        // numbered from 1 in messages, so the second row is unpack[2].
        return Case{"\"runlib.dll\"", "\"" + name + "\"", 2, "unpack[2].target: \"" + name + "\": " + why};
    };
    // Joins the letter a with dots: DeepKey(3) is a.a.a. The nth dot stands in column 2n, so the
    // 65th, the first beyond the limit of 64, is at column 130, the position that the case's
    // message names.
    const auto DeepKey = [](int parts) {
        std::string key = "a";
        for (int i = 1; i < parts; ++i) key += ".a";
        return key;
    };
    // Status 2 stands for something wrong in the description itself, 3 for a file it names that is
    // missing or unfit. Texts in from must match kDescription exactly, including the blank lines
    // where a case spans several tables.
    const std::vector<Case> cases = {
        keyBefore("media", "disk_folder = true", "disk_folder: unknown key"),
        {"\"1.44m\"", "\"2.88m\"", 2,
         "media: \"2.88m\" is not a medium (1.44m, 1.2m, 720k, 360k, cd650, cd700), a byte count or \"none\""},
        {"media = \"1.44m\"", "media = 2", 2, "media: a volume of 2 bytes cannot hold an archive's start"},
        keyBefore("media", "installer = \"setup.exe\"", "installer: \"setup.exe\": the launcher starts only install.exe (in any case)"),
        {"Llame.\"", "Llame \xCE\xA9.\"", 2, "texts.500: holds a character that code page 1252 lacks (the launcher shows its texts in it)"},
        {"\"No se pudo.\\nLlame.\"", "\"" + std::string(4096, 'x') + "\"", 2, "texts.500: 4096 characters; the launcher reads at most 4095"},
        {"\"No se pudo.\\nLlame.\"", "\"\"", 2, "texts.500: is empty; the launcher would show nothing"},
        keyBefore("500 =", "100 = \"1,2\"", "texts.100: is made by qarc disc from the [[unpack]] rows"),
        keyBefore("500 =", "1000 = \"1\"", "texts.1000: is made by qarc disc from disk_folders"),
        keyBefore("500 =", "201 = \"a,b,1\"", "texts.201: is row 2 of the file list, made from [[unpack]]"),
        keyBefore("500 =", "x500 = \"a\"", "texts.x500: not a string id (0 to 65535)"),
        target("run,lib.dll", "holds a comma, which separates a row's fields"),
        {"\"runlib.dll\"", "'sys\\runlib.dll'", 2, "unpack[2].target: \"sys\\runlib.dll\": must be a plain file name, without \\, / or :"},
        target("c:runlib.dll", "must be a plain file name, without \\, / or :"),
        target("runlib.dll ", "ends in a space or a dot, which Windows drops from the file's name"),
        target(std::string(256, 'a'), "256 characters; a row field holds at most 255"),
        target("", "is empty; a row cannot hold an empty field"),
        target("r\xE2\x82\xACnlib\xE2\x98\x83", "holds a character that code page 1252 lacks"),
        {"target = \"runlib.dll\"\narchive = \"libs.q\"", "target = \"INSTALL.EXE\"\narchive = \"setup.q\"", 2,
         "unpack[2].target: \"INSTALL.EXE\" is unpack[1]'s target too (targets are compared without regard to case)"},
        {"\"runlib.dll\"", "\"langlib.dll\"", 2,
         "unpack[2].target: libs.q stores no entry named \"langlib.dll\" (it stores RunLib.DLL; mode 1 extracts the entry "
         "of that whole name)"},
        {"target = \"install.exe\"", "target = \"setup.exe\"", 2,
         "unpack[1].target: \"setup.exe\" is not among the files setup.q unpacks (install.exe, docs\\readme.txt)"},
        {"files = [\"payload/install.exe\", \"payload/docs\"]\n\n[[archive]]\nname = \"libs.q\"\nfiles = [\"payload/RunLib.DLL\"]",
         "files = [\"payload/install.exe\", \"payload/docs\"]\n\n[[archive]]\nname = \"libs.q\"\nfiles = [\"payload/install.exe\"]", 2,
         "unpack[2].target: libs.q stores no entry named \"runlib.dll\" (it stores install.exe; mode 1 extracts the entry of "
         "that whole name)"},
        {"files = [\"payload/install.exe\", \"payload/docs\"]\n\n[[archive]]\nname = \"libs.q\"\nfiles = [\"payload/RunLib.DLL\"]\n"
         "window_bits = 16\n\n[[unpack]]\ntarget = \"install.exe\"",
         "files = [\"payload/docs\"]\n\n[[archive]]\nname = \"libs.q\"\nfiles = [\"payload/RunLib.DLL\"]\n"
         "window_bits = 16\n\n[[unpack]]\ntarget = \"readme.txt\"", 2,
         "installer: no [[unpack]] row unpacks install.exe, which the launcher starts once every row is unpacked"},
        {"archive = \"setup.q\"", "archive = \"Setup.q\"", 2,
         "unpack[1].archive: \"Setup.q\" names no [[archive]]; archive[1] is \"setup.q\" (spell it the same)"},
        {"window_bits = 16", "window_bits = 16\n\n[[archive]]\nname = \"setup.z\"\nfiles = [\"payload/RunLib.DLL\"]", 2,
         "archive[3].name: \"setup.z\" would share its volume names (setup.002, setup.003, ...) with archive[1]"},
        {"window_bits = 16", "window_bits = 16\n\n[[archive]]\nname = \"LIBS.Q\"\nfiles = [\"payload/RunLib.DLL\"]", 2,
         "archive[3].name: \"LIBS.Q\" is archive[2]'s name too (names are compared without regard to case)"},
        {kDescription, Replaced(Replaced(kDescription, "media", "launcher_name = \"Libs.exe\"\nmedia"), "name = \"libs.q\"",
                                "name = \"libs.exe\"\nfiles = [\"payload/RunLib.DLL\"]\n\n[[archive]]\nname = \"libs.q\""),
         2, "archive[2].name: \"libs.exe\" is the launcher's name (launcher_name)"},
        {"window_bits = 16", "window_bits = 25", 2, "archive[2].window_bits: must be a whole number 9 to 21"},
        {"window_bits = 16", "window_bits = 16\nlevel = 9", 2, "archive[2].level: unknown key"},
        {"files = [\"payload/RunLib.DLL\"]", "files = []", 2, "archive[2].files: must be a list of one or more paths in quotes"},
        {"mode = 1", "mode = -1", 2, "unpack[2].mode: must be a whole number 0 to 2147483647 (0: every entry; else the target alone)"},
        {"mode = 1", "mode = \"1\"", 2, "unpack[2].mode: must be a whole number 0 to 2147483647 (0: every entry; else the target alone)"},
        // The launcher reads 2^32 as 0, every entry; 2^31 as a negative index.
        {"mode = 1", "mode = 4294967296", 2,
         "unpack[2].mode: must be a whole number 0 to 2147483647 (0: every entry; else the target alone)"},
        {"mode = 1", "mode = 2147483648", 2,
         "unpack[2].mode: must be a whole number 0 to 2147483647 (0: every entry; else the target alone)"},
        // Kept from the parser: a key of 20,000 parts, and letters beyond ASCII where it looks for a key.
        keyBefore("media", DeepKey(20000) + " = 1",
                  "disc.toml:1:130: more than 64 dots outside quotes on one line; a key of the description has at most "
                  "three parts"),
        keyBefore("media", "a \xc3\xa9", "disc.toml:1:3: a character beyond ASCII outside quotes; only texts in quotes "
                                         "and comments may hold one"),
        keyBefore("media", "\xc2\xa1 = 1", "disc.toml:1:1: a character beyond ASCII outside quotes; only texts in quotes "
                                         "and comments may hold one"),
        target("CON", "is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension)"),
        target("lpt1.dll", "is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension)"),
        keyBefore("media", "launcher_name = \"SETUP.002\"", "launcher_name: \"SETUP.002\": must end in .EXE, as a program's name does"),
        keyBefore("media", "launcher_name = \"carto\"", "launcher_name: \"carto\": must end in .EXE, as a program's name does"),
        keyBefore("media", "launcher_name = \"NUL.EXE\"",
                  "launcher_name: \"NUL.EXE\": is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension)"),
        {"target = \"runlib.dll\"\n", "", 2, "unpack[2].target: missing"},
        keyBefore("product_name", "product = \"x\"", "version.product: unknown key"),
        {"\"2.1.0.0\"", "\"2.1.0.0.0\"", 2, "version.file_version: \"2.1.0.0.0\" is not one to four numbers 0 to 65535 between dots"},
        keyBefore("icon =", "picture = \"x.bmp\"", "images.picture: unknown key (logo, banner, icon or dither)"),
        {"\"payload/docs\"]", "\"payload/docs\", \"payload/other/install.exe\"]", 2,
         "archive[1].files: two files would be stored as \"install.exe\" (names are compared without regard to case)"},
        {"\"payload/docs\"]", "\"payload/docs\", \"payload/sub\"]", 2,
         "unpack[1].archive: setup.q stores \"install.exe\" and \"sub\\other\\INSTALL.EXE\", which the launcher would unpack as "
         "one file in the Windows directory (names are compared without regard to case)"},
        {"\"payload/docs\"]", "\"payload/my docs\"]", 2,
         "unpack[1].archive: setup.q stores \"my docs\\x.txt\", which the launcher cannot unpack into the Windows directory "
         "(a space before a \\ keeps the folder in its file name)"},
        {"\"payload/docs\"]", "\"payload/missing.exe\"]", 3, "archive[1].files: payload/missing.exe: No such file or directory"},
        {"\"art/logo.bmp\"", "\"art/banner.bmp\"", 3, "images.logo: art/banner.bmp is 237 x 59 pixels; 73 x 85 are wanted"},
        {"\"art/app.ico\"", "\"art/logo.bmp\"", 3, "images.icon: art/logo.bmp is not a .ico file"},
        {"\"art/banner.bmp\"", "\"art/none.bmp\"", 3, "images.banner: art/none.bmp: No such file or directory"},
    };
    for (const Case& c : cases) {
        // All cases share the folder out. A case that left it behind would disturb the next ones,
        // and the check at the end of the loop names the first.
        const qarc_testing::RunResult run = Disc(Replaced(kDescription, c.from, c.to));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.line << "\n" << run.err;
        // Compares the complete error output, so an added warning or a second message fails the
        // case too.
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{"qarc: " + c.line});
        EXPECT_FALSE(Exists("out")) << c.line;
    }
    // An archive named for a device, and the row that names it.
    const qarc_testing::RunResult device =
        Disc(Replaced(Replaced(kDescription, "\"libs.q\"", "\"Con\""), "\"libs.q\"", "\"Con\""));
    // The inner replacement meets the archive's name first and the outer one then finds the row's,
    // so the two still agree. Each is reported on its own line: one problem does not hide the
    // next.
    EXPECT_EQ(device.exitCode, 2);
    EXPECT_EQ(Lines(device.err), (std::vector<std::string>{"qarc: archive[2].name: \"Con\": is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension)",
                                                           "qarc: unpack[2].archive: \"Con\": is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension)"}));
}

// An installed qarc finds the launcher its package installed, in share/quillon beside its bin/,
// wherever the tree was installed or moved to.
TEST_F(DiscTest, InstalledQarcFindsTheLauncherOfItsOwnTree) {
    if (!qarc_testing::OnPosix()) GTEST_SKIP() << "copies the native binary";
    // The layout of an installed tree, with the launcher in share/quillon and the binary copied to
    // bin below. Nothing passes --launcher, so qarc has to find it by itself.
    Write("prefix/share/quillon/QUILLON.exe", disc_testing::TinyLauncher());
    Write("disc.toml", Bytes(kDescription));
    // The binary is copied rather than linked, so that it really lies in the new tree. Its error
    // output is kept in a file to be shown if the command fails.
    const std::string command = "mkdir -p '" + Path("prefix/bin") + "' && cp '" QARC_BINARY "' '" + Path("prefix/bin/qarc") +
                                "' && cd '" + Path("") + "' && prefix/bin/qarc disc disc.toml out >/dev/null 2>'" +
                                Path("installed.err") + "'";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> err = Read("installed.err");
    ASSERT_EQ(status, 0) << std::string(err.begin(), err.end());
    qarc::ResourceSet set;
    EXPECT_EQ(LauncherStrings("out/QUILLON.EXE", &set).at(100), "200,201");
}

TEST_F(DiscTest, LauncherAndFolderProblems) {
    Write("disc.toml", Bytes(kDescription));
    // Expected lines are given in full here, with the leading "qarc: ". The second case offers the
    // description as the launcher: it exists and can be read, but is no program.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"disc", "--launcher", "nowhere.exe", "disc.toml", "out"}, "qarc: --launcher: nowhere.exe: No such file or directory"},
        {{"disc", "--launcher", "disc.toml", "disc.toml", "out"}, "qarc: --launcher: disc.toml: not a Windows program (no MZ header)"},
        {{"disc", "--launcher", "QUILLON.exe", "none.toml", "out"}, "qarc: none.toml: No such file or directory"},
    };
    for (const auto& [args, line] : cases) {
        const qarc_testing::RunResult run = Qarc(args);
        EXPECT_EQ(run.exitCode, 3) << line;
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{line});
        EXPECT_FALSE(Exists("out"));
    }
    // A signed launcher is refused as an unfit file, before anything is planned or written.
    std::vector<uint8_t> signedLauncher = disc_testing::TinyLauncher();
    // Finds the security entry of a PE32 file: the value at 0x3C leads to the PE signature, 24
    // bytes cover signature and file header, 96 the optional header before its directories, and
    // four entries of 8 bytes come first.
    const size_t security = qarc::Le32(&signedLauncher[0x3C]) + 24 + 96 + 4 * 8;
    // The entry holds a file offset and a size. It points to the end of the file and claims 8
    // bytes there, but none are added: a filled entry is enough for the program to count as
    // signed.
    qarc::SetLe32(&signedLauncher[security], static_cast<uint32_t>(signedLauncher.size()));
    qarc::SetLe32(&signedLauncher[security + 4], 8);
    Write("signed.exe", signedLauncher);
    const qarc_testing::RunResult signedRun = Qarc({"disc", "--launcher", "signed.exe", "disc.toml", "out"});
    EXPECT_EQ(signedRun.exitCode, 3);
    EXPECT_EQ(Lines(signedRun.err),
              std::vector<std::string>{"qarc: --launcher: signed.exe: the program is signed; its signature would not match a "
                                       "changed copy"});
    EXPECT_FALSE(Exists("out"));

    const qarc_testing::RunResult syntax = Disc(std::string(kDescription) + "[[unpack]\n");
    EXPECT_EQ(syntax.exitCode, 2);
    ASSERT_EQ(Lines(syntax.err).size(), 1u);
    // The appended line is the 34th and lacks a closing bracket. rfind from position 0 tests for a
    // prefix, so the column and the parser's own words may vary.
    EXPECT_EQ(Lines(syntax.err)[0].rfind("qarc: disc.toml:34:", 0), 0u) << syntax.err;

    // The earlier runs left no out, so this file is the one thing in it. The refusal must leave it
    // there and add nothing, which the tree below shows.
    Write("out/stray.txt", Bytes("mine"));
    const qarc_testing::RunResult full = Disc(kDescription);
    EXPECT_EQ(full.exitCode, 4);
    EXPECT_EQ(Lines(full.err), std::vector<std::string>{"qarc: out: not empty; qarc disc writes into a new or empty folder"});
    EXPECT_EQ(Tree("out"), std::vector<std::string>{"stray.txt"});
}

}  // namespace
