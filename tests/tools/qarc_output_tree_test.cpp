// qarc_output_tree_test.cpp — the output tree in process, on both systems: a temporary of either kind
// is the only thing an unfinished entry leaves while it is written and nothing once abandoned, a
// commit that may replace nothing refuses a name taken meanwhile, and printed text has no control
// characters left. On Windows the same cases run again as on a system without renames by handle,
// whose commit is a move by name.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_paths.h"
#include "tests/tools/qarc_fixture.h"
#include "tools/qarc/console.h"
#include "platform/fault_seam.h"
#include "platform/output_tree.h"

namespace qarc {
namespace {

using quillon::OutputFailure;
using quillon::OutputTree;
using quillon::Occupant;

namespace fs = std::filesystem;

struct TreeKind {
    bool anonymousTemporaries;
    bool withoutRenameByHandle;  // Windows: as before Vista, where the system has no rename by handle
};

class OutputTreeTest : public ::testing::TestWithParam<TreeKind> {
protected:
    void SetUp() override {
        if (!GetParam().withoutRenameByHandle) return;
#ifdef QUILLON_TEST_SEAMS
        fault::Plan plan;
        plan.withoutInformationByHandle = true;
        fault::Arm(plan);
#else
        GTEST_SKIP() << "only a build with the test hooks can act as an older system";
#endif
    }
    void TearDown() override {
#ifdef QUILLON_TEST_SEAMS
        fault::Disarm();
#endif
    }

    std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }
    std::vector<std::string> Names(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Path(relative))) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Content(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    OutputTree::Options Kind() const {
        OutputTree::Options options;
        options.anonymousTemporaries = GetParam().anonymousTemporaries;
        return options;
    }
    void Put(quillon::EntrySink& sink, const std::string& text) {
        ASSERT_TRUE(sink.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }

    testing_support::TempDir temp_;
    std::string dir_ = testing_support::Native(temp_.path());
};

TEST_P(OutputTreeTest, OnlyACommittedEntryTakesItsName) {
    OutputTree tree(Kind());
    OutputFailure failure;
    ASSERT_TRUE(tree.Open(Path("dest"), &failure)) << failure.reason;
    Occupant occupant;
    ASSERT_TRUE(tree.Prepare("a/b/c.txt", &occupant, &failure)) << failure.reason;
    EXPECT_EQ(occupant, Occupant::Nothing);
    ASSERT_TRUE(tree.Begin(&failure)) << failure.reason;
    Put(tree.Sink(), "half");
    // A nameless file shows nothing; a named one is the only name there.
    const std::vector<std::string> during = Names("dest/a/b");
    if (GetParam().anonymousTemporaries) {
        EXPECT_TRUE(during.empty());
    } else {
        ASSERT_EQ(during.size(), 1u);
        EXPECT_EQ(during[0].rfind(".qarc-", 0), 0u);
    }
    tree.Abandon();
    EXPECT_TRUE(Names("dest/a/b").empty());

    ASSERT_TRUE(tree.Prepare("a/b/c.txt", &occupant, &failure));
    ASSERT_TRUE(tree.Begin(&failure));
    Put(tree.Sink(), "whole");
    const uint16_t date = (20 << 9) | (1 << 5) | 1, time = (12 << 11) | (30 << 5) | 5;  // 2000-01-01 12:30:10
    ASSERT_TRUE(tree.Commit(date, time, false, &failure)) << failure.reason;
    EXPECT_EQ(Names("dest/a/b"), std::vector<std::string>{"c.txt"});
    EXPECT_EQ(Content("dest/a/b/c.txt"), "whole");
    struct stat st {};
    ASSERT_EQ(stat(Path("dest/a/b/c.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 946729810);
    EXPECT_EQ(tree.Shown("a/b/c.txt"), Path("dest/a/b/c.txt"));
}

TEST_P(OutputTreeTest, ANameTakenMeanwhileIsNotReplacedUnlessAsked) {
    OutputTree tree(Kind());
    OutputFailure failure;
    ASSERT_TRUE(tree.Open(Path("dest"), &failure));
    for (const bool replace : {false, true}) {
        Occupant occupant;
        ASSERT_TRUE(tree.Prepare("x.txt", &occupant, &failure));
        ASSERT_TRUE(tree.Begin(&failure));
        Put(tree.Sink(), "entry");
        std::ofstream(Path("dest/x.txt")) << "someone else's";
        EXPECT_EQ(tree.Commit(0, 0, replace, &failure), replace);
        EXPECT_EQ(Content("dest/x.txt"), replace ? "entry" : "someone else's");
        EXPECT_EQ(Names("dest"), std::vector<std::string>{"x.txt"});
        if (!replace) {
            EXPECT_EQ(failure.path, Path("dest/x.txt"));
            EXPECT_EQ(failure.reason, "appeared while the entry was extracted, not replaced");
        }
    }
}

#ifdef _WIN32
// Windows has no nameless files: the option is not looked at there.
INSTANTIATE_TEST_SUITE_P(Temporaries, OutputTreeTest, ::testing::Values(TreeKind{false, false}, TreeKind{false, true}),
#else
INSTANTIATE_TEST_SUITE_P(Temporaries, OutputTreeTest, ::testing::Values(TreeKind{true, false}, TreeKind{false, false}),
#endif
                         [](const ::testing::TestParamInfo<TreeKind>& info) {
                             return std::string(info.param.anonymousTemporaries ? "Anonymous" : "Named") +
                                    (info.param.withoutRenameByHandle ? "WithoutRenameByHandle" : "");
                         });

TEST(Printable, WritesOutControlCharactersOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"in\\docs\\readme.txt", "in\\docs\\readme.txt"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"a\rb\nc\td\x1b[K\x7F", "a\\x0db\\x0ac\\x09d\\x1b[K\\x7f"},
        {"c1 \xC2\x81 \xC2\x9F \xC2\xA0", "c1 \\u0081 \\u009f \xC2\xA0"},
        {"not utf-8 \xE9 \xC0\xAF \xED\xA0\x80", "not utf-8 \\xe9 \\xc0\\xaf \\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printable(c.first), c.second) << c.first;
}

}  // namespace
}  // namespace qarc
