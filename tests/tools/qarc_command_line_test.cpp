// qarc_command_line_test.cpp — help for each command, and command lines that are refused.
#include "tests/tools/qarc_fixture.h"

namespace qarc_testing {
namespace {

// Help is looked for on standard output, so a page sent to standard error would fail here. The
// loop checks only wording that every page shares; args[0] labels a failure with the command, or
// with --help for the program's own page.
TEST_F(QarcTest, HelpForEveryCommand) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"create", "--help"}, {"list", "--help"}, {"test", "--help"}, {"extract", "--help"}}) {
        const RunResult r = Qarc(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Exit status: 0 success"), std::string::npos) << r.out;
    }
    // One option that belongs to the command shows that the page is its own and not the general
    // one.
    EXPECT_NE(Qarc({"create", "--help"}).out.find("--volume-size"), std::string::npos);
    EXPECT_NE(Qarc({"extract", "--help"}).out.find("--keep-paths"), std::string::npos);
}

TEST_F(QarcTest, WrongCommandLinesExitWithTwo) {
    // The input exists, so a refused create cannot be put down to a missing file.
    Write("a.txt", {'a'});
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"pack"},
        {"create", "pack.q"},
        {"list"},
        {"extract", "pack.q", "--bogus"},
        {"create", "--window-bits", "22", "pack.q", "a.txt"},
        {"create", "--window-bits", "8", "pack.q", "a.txt"},
        {"create", "--version1", "1", "--version2", "89", "pack.q", "a.txt"},
        {"create", "--version1", "256", "pack.q", "a.txt"},
        {"create", "--volume-size", "1.4m", "pack.q", "a.txt"},
        {"create", "--volume-size", "0", "pack.q", "a.txt"},
        {"create", "--volume-size", "2", "pack.q", "a.txt"},
        {"create", "--volume-size", "10x", "pack.q", "a.txt"},
        {"create", "--parser", "clever", "pack.q", "a.txt"},
        {"create", "--threads", "many", "pack.q", "a.txt"},
        {"create", "--threads=-1", "pack.q", "a.txt"},
        {"test", "-q", "-v", "pack.q"},
    };
    for (const std::vector<std::string>& args : wrong) {
        const RunResult r = Qarc(args);
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        EXPECT_EQ(r.exitCode, 2) << shown;
        // rfind with position 0 matches only at the start of the text, which makes it a
        // starts-with test.
        EXPECT_EQ(r.err.rfind("qarc: ", 0), 0u) << shown << r.err;
        // One line, with the usage of the command it is about.
        EXPECT_EQ(Lines(r.err).size(), 1u) << shown << r.err;
        // With no command or an unknown one there is no command to name, so the usage shows a
        // placeholder: {"pack"} expects "usage: qarc COMMAND [OPTIONS] ARCHIVE", while {"list"}
        // expects "usage: qarc list [OPTIONS] ARCHIVE".
        const std::string command = args.empty() || args[0] == "pack" ? "COMMAND" : args[0];
        EXPECT_NE(r.err.find("; usage: qarc " + command + " [OPTIONS] ARCHIVE"), std::string::npos) << shown << r.err;
        // The rounds share one directory in which the test itself never makes pack.q, so finding
        // it would mean that a refused create had begun to write.
        EXPECT_FALSE(Exists("pack.q")) << shown;
    }
}

// A path that begins with "/" is an operand on every system, never an option (Windows programs
// often take "/x" for one).
TEST_F(QarcTest, PathsBeginningWithASlashAreOperands) {
    Write("a.txt", {'a'});
    const std::string rooted = SlashPathOf(Path("")) + "/pack.q";
    // Stops here if the path lacks the leading slash, because the runs below would then prove
    // nothing.
    ASSERT_EQ(rooted[0], '/');
    const RunResult created = Qarc({"create", rooted, "a.txt"});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    for (const char* command : {"list", "test"}) {
        const RunResult r = Qarc({command, rooted});
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
    }
}

TEST_F(QarcTest, AcceptedHeaderChoicesReadBack) {
    Write("a.txt", std::vector<uint8_t>(5000, 'q'));
    struct Case {
        std::vector<std::string> options;
        int windowBits, version1, version2;
    };
    // The middle rows take the version bytes to both ends, 0 and 255, and the window down to 9;
    // the test above has 256 and 8 refused. The first and last rows name neither, so they expect
    // the defaults, window 21 and version 1.90.
    for (const Case& c : std::vector<Case>{{{}, 21, 1, 90},
                                           {{"-w", "9", "--version1", "0", "--version2", "0"}, 9, 0, 0},
                                           {{"--window-bits", "16", "--version1", "255", "--version2", "255"}, 16, 255, 255},
                                           {{"--parser", "greedy", "--volume-size", "1440k"}, 21, 1, 90}}) {
        // From the second round on, pack.q is still there from the round before, so create needs
        // -f to replace it.
        std::vector<std::string> args = {"create", "-f"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"pack.q", "a.txt"});
        ASSERT_EQ(Qarc(args).exitCode, 0);
        const std::string json = Qarc({"list", "--json", "pack.q"}).out;
        EXPECT_NE(json.find("\"windowBits\": " + std::to_string(c.windowBits)), std::string::npos) << json;
        EXPECT_NE(json.find("\"version1\": " + std::to_string(c.version1)), std::string::npos) << json;
        EXPECT_NE(json.find("\"version2\": " + std::to_string(c.version2)), std::string::npos) << json;
        EXPECT_EQ(Qarc({"test", "pack.q"}).exitCode, 0);
    }
}

}  // namespace
}  // namespace qarc_testing
