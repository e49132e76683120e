// name_rule_test.cpp — one name rule for writing and reading: every name the writer stores is one
// the reader extracts below its destination, with and without its path, on this system (the test
// runs natively and under Wine); the writer refuses more than the reader, never less.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/stored_name.h"
#include "quillon.h"
#include "quillon/names.h"
#include "quillon/writer.h"
#include "quillon_writer.h"
#include "tests/support/test_paths.h"

using namespace testing_support;

namespace {

constexpr int64_t kTime = 1000000000;

struct NameCase {
    const char* name;  // UTF-8, as given to the writer
    bool stored;       // the writer takes it
};

// Names a hostile or careless caller gives, and the plain ones beside them.
const NameCase kNames[] = {
    {"plain.txt", true},
    {"dir/sub/file.bin", true},
    {"dir\\back\\slash.txt", true},
    {"MY DIR\\FILE.DLL", true},         // a space before the last separator: the file-name part is whole
    {"caf\xC3\xA9 \xE2\x82\xAC.txt", true},  // code page 1252 letters and the euro sign
    {"a..b", true},                     // dots inside a component are a name
    {"name with spaces.txt", true},
    {"../up.txt", false},
    {"a/../../b", false},
    {"./here", false},
    {"/etc/passwd", false},
    {"\\root.txt", false},
    {"C:boot.ini", false},
    {"C:\\x\\y", false},
    {"file:stream", false},
    {"dir/NUL.txt", false},
    {"con", false},
    {"COM1.log", false},
    {"LPT\xC2\xB9", false},             // LPT with a superscript one
    {"CONIN$", false},
    {"trailing.", false},                // Windows drops a component's last dots and spaces
    {"trailing ", false},
    {"dir./x", false},
    {"dir /x", false},
    {"a//b", false},
    {"dir/", false},
    {"", false},
    {"tab\there", false},
    {"esc\x1b[2J", false},
    {"bell\x07", false},
    {"cr\rlf\n", false},
    {"del\x7f", false},
    {"c1\xC2\x9D", false},               // U+009D: code page 1252 byte 9D, a C1 control
    {"c1\xC2\x81", false},
    {"what?.txt", false},
    {"star*.txt", false},
    {"pipe|x", false},
    {"quote\"x", false},
    {"less<more>", false},
    {"\xE6\x97\xA5.txt", false},         // not in code page 1252
    {"\xC3", false},                     // not UTF-8
};

TEST(NameRule, EveryNameTheWriterStoresTheReaderExtractsHere) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string archive = Native(dir / "n.q");
        quillon::Writer writer;
        ASSERT_EQ(writer.ToPath(archive), QUILLON_OK);
        const int added = writer.AddEntry(c.name, 3, kTime);
        EXPECT_EQ(added, c.stored ? QUILLON_OK : QUILLON_UNSAFE_NAME) << writer.Error();
        if (added != QUILLON_OK) continue;
        ASSERT_EQ(writer.Write("abc", 3), QUILLON_OK);
        ASSERT_EQ(writer.Finish(), QUILLON_OK) << writer.Error();

        for (const unsigned flags : {0u, unsigned(QUILLON_JUNK_PATHS)}) {
            SCOPED_TRACE(flags);
            const std::string destination = Native(dir / (flags == 0 ? "with" : "without"));
            quillon_reader* reader = quillon_reader_new();
            ASSERT_EQ(quillon_open(reader, archive.c_str()), QUILLON_OK);
            quillon_entry_info info;
            ASSERT_EQ(quillon_entry(reader, 0, &info), QUILLON_OK);
            EXPECT_EQ(quillon::UnextractableReason(info.stored_name), nullptr);
            EXPECT_EQ(quillon_extract(reader, 0, destination.c_str(), flags), QUILLON_OK);
            quillon_reader_free(reader);
            const std::vector<std::string> tree = ListTree(flags == 0 ? dir / "with" : dir / "without");
            EXPECT_FALSE(tree.empty());
        }
        // Nothing was made beside the destinations.
        for (const std::string& made : ListTree(dir.path()))
            EXPECT_TRUE(made == "n.q" || made.rfind("with", 0) == 0) << made;
    }
}

// The writer's refusals cover the reader's: over every byte in every place of a short name, a name
// the writer takes is never one the reader refuses.
TEST(NameRule, TheWriterRefusesEverythingTheReaderRefuses) {
    const char* const shapes[] = {"%", "a%", "%a", "a\\%", "%\\a", "a%b\\c", "%%", "a\\%%", "..%", "%.."};
    size_t taken = 0;
    for (const char* shape : shapes) {
        for (int byte = 1; byte < 256; ++byte) {
            std::string name;
            for (const char* p = shape; *p != '\0'; ++p) name += *p == '%' ? static_cast<char>(byte) : *p;
            if (quillon::UnstorableNameReason(name) != nullptr) continue;
            ++taken;
            EXPECT_EQ(quillon::UnextractableReason(name.c_str()), nullptr) << shape << " " << byte;
        }
    }
    EXPECT_GT(taken, 0u);
}

}  // namespace
