// file_list_test.cpp — reading numbers and rows of the file list, and loading the list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/file_list.h"
#include "launcher/launcher_dlg.h"
#include "platform/framework/resource_module.h"

namespace {

TEST(ParseDecimal, CountsEveryCharacterByItsCode) {
    struct Case {
        const char* text;
        int32_t value;
        const char* reversed;
    } cases[] = {
        {"", 0, ""},        {"0", 0, "0"},     {"12", 12, "21"},
        {"007", 7, "700"},  {"-1", -29, "1-"},  // the minus counts -3 in the tens place
        {"0 ", -16, " 0"},                       // the space counts -16 in the units place
        {"\xB1", 1, "\xB1"},                     // a top-bit byte counts as its low 7 bits ('1')
        {"4294967297", 1, "7927694924"},         // 32-bit arithmetic wraps
    };
    for (const Case& c : cases) {
        char text[32];
        std::strcpy(text, c.text);
        int32_t value = 12345;
        ParseDecimal(&value, text);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_STREQ(text, c.reversed) << c.text;
    }
}

TEST(RowReaders, SplitAsStrtokAtCommas) {
    struct Case {
        const char* row;
        const char* target;
        const char* archive;
        int32_t index;
    } cases[] = {
        {"install.exe,setup.q,0", "install.exe", "setup.q", -1},
        {"runlib.dll,libs.q,1", "runlib.dll", "libs.q", 0},
        {"a,,b,0", "a", "b", -1},
        {",a,b,1", "a", "b", 0},
        {"a,b,1,x", "a", "b", 0},
        {"a b ,c,2", "a b ", "c", 1},  // spaces belong to the field
        {"only", "only", "", -1},       // missing fields read as empty
    };
    for (const Case& c : cases) {
        const CString row(c.row);
        EXPECT_STREQ(GetRowTarget(row), c.target) << c.row;
        EXPECT_STREQ(GetRowArchive(row), c.archive) << c.row;
        EXPECT_EQ(GetRowIndex(row), c.index) << c.row;
        EXPECT_STREQ(row, c.row) << "a reader changed its row";
    }
}

TEST(RowReaders, CutFieldsLongerThanTheirBuffer) {
    const std::string longName(400, 'n');
    const CString row((longName + "," + longName + ",1").c_str());
    EXPECT_EQ(std::string(GetRowTarget(row)), longName.substr(0, kRowFieldMax));
    EXPECT_EQ(std::string(GetRowArchive(row)), longName.substr(0, kRowFieldMax));
    const CString longMode(("a,b," + std::string(300, '0') + "1").c_str());
    EXPECT_EQ(GetRowIndex(longMode), -1);  // the cut leaves only zeros
}

// String tables for LoadFileList, given instead of the shipped one.
struct Table {
    framework::StringResource strings[4];
    framework::ResourceModule module;
    explicit Table(const char* range)
        : strings{{100, range}, {5, "five,x.q,1"}, {200, "a,b.q,0"}, {201, "c,d.q,1"}},
          module{0x0409, strings, 4, nullptr, 0, nullptr, 0, nullptr, 0, {0, 0, 0, 0}, "", nullptr, 0} {}
};

std::vector<std::string> LoadedRows(const char* range) {
    Table table(range);
    framework::SetStringOverrideForTests(&table.module);
    CLauncherDlg dialog;
    dialog.LoadFileList();
    framework::SetStringOverrideForTests(nullptr);
    std::vector<std::string> rows;
    for (POSITION p = dialog.m_fileList.GetHeadPosition(); p != nullptr;) rows.emplace_back(dialog.m_fileList.GetNext(p));
    return rows;
}

TEST(LoadFileList, LoadsTheRangeOfString100InOrder) {
    EXPECT_EQ(LoadedRows("200,201"), (std::vector<std::string>{"a,b.q,0", "c,d.q,1"}));
    EXPECT_EQ(LoadedRows("5,5"), (std::vector<std::string>{"five,x.q,1"}));
    EXPECT_TRUE(LoadedRows("201,200").empty());
    // An id without a string gives an empty row, as the string table gives nothing for it.
    EXPECT_EQ(LoadedRows("199,200"), (std::vector<std::string>{"", "a,b.q,0"}));
    // A missing second number reads as 0, below the first: nothing.
    EXPECT_TRUE(LoadedRows("200").empty());
    // Ids are 16-bit: a range reaching past them stops at the last id instead of running on.
    EXPECT_EQ(LoadedRows("65535,2147483647").size(), 1u);
}

TEST(LoadFileList, TheShippedTableGivesFourRows) {
    CLauncherDlg dialog;
    dialog.LoadFileList();
    std::vector<std::string> rows;
    for (POSITION p = dialog.m_fileList.GetHeadPosition(); p != nullptr;) rows.emplace_back(dialog.m_fileList.GetNext(p));
    EXPECT_EQ(rows, (std::vector<std::string>{"install.exe,setup.q,0", "runlib.dll,libs.q,1", "places.dat,tables.q,1",
                                              "langlib.dll,libs.q,1"}));
}

}  // namespace
