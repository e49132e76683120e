// test_paths.h — temporary directories and data files for tests, in the Windows form the reader
// takes (backslashes; on Windows with a drive).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory that is removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Windows form, without a trailing backslash.
    const std::string& path() const { return path_; }
    // path() + "\" + name.
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// The file-system form of a Windows-form path (what std::filesystem and fopen take).
std::string Native(const std::string& windowsPath);
// The Windows form of a file in the source tree, e.g. "tests/data/vectors/good-basic/basic.q".
std::string SourceFile(const std::string& relative);

std::vector<uint8_t> ReadFileBytes(const std::string& windowsPath);
void WriteFileBytes(const std::string& windowsPath, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& windowsPath);
// Names of the regular files and directories below dir, relative, with "/" between levels, sorted.
std::vector<std::string> ListTree(const std::string& windowsDir);

// Modification time of a file in seconds since 1970 (universal time).
int64_t ModificationTime(const std::string& windowsPath);

}  // namespace testing_support
