// qarc_fixture.h — a scratch directory to run qarc in, and a small tree of files worth archiving.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"
#include "tests/tools/qarc_runner.h"

namespace qarc_testing {

struct SampleFile {
    std::string path;  // relative, "/" between directories
    std::vector<uint8_t> data;
    int64_t mtime;     // seconds since 1970, universal time
};

// Text that compresses, random bytes that do not, an empty file, nested directories, a name with a
// space and letters outside ASCII, and modification times with odd seconds.
std::vector<SampleFile> SampleTree();
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);

class QarcTest : public ::testing::Test {
protected:
    std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }
    void Write(const std::string& relative, const std::vector<uint8_t>& data, int64_t mtime = -1) const;
    void WriteTree(const std::vector<SampleFile>& files, const std::string& under) const;
    std::vector<uint8_t> Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    int64_t ModificationTime(const std::string& relative) const;
    // Regular files and directories below relative, "/"-separated, sorted.
    std::vector<std::string> Tree(const std::string& relative = "") const;
    RunResult Qarc(const std::vector<std::string>& args, const std::string& stdinText = "") const {
        return RunQarc(args, dir_, stdinText);
    }

private:
    testing_support::TempDir temp_;
    std::string dir_ = testing_support::Native(temp_.path());
};

// The lines of a text.
std::vector<std::string> Lines(const std::string& text);

}  // namespace qarc_testing
