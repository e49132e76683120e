// test_paths.cpp — temporary directories and data files for tests.
#include "tests/support/test_paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace testing_support {

// Turns the Windows-form paths that tests pass around into native ones and does the file work on
// those. TempDir keeps its path in Windows form, so its destructor and the helpers for reading,
// writing, listing and file times convert through Native first, which throws when the platform
// layer refuses a path. Reading and writing throw on failure as well, while the queries report an
// absent file through their result.
std::string Native(const std::string& windowsPath) {
    std::vector<char> native(windowsPath.size() + 16);
    if (!platform::ToNativePath(windowsPath.c_str(), native.data(), native.size()))
        throw std::runtime_error("not a path of this system: " + windowsPath);
    return native.data();
}

static std::string WindowsForm(const std::string& native) {
    std::vector<char> out(native.size() + 16);
    platform::FromNativePath(native.c_str(), out.data(), out.size());
    return out.data();
}

TempDir::TempDir() {
    // Shared by the whole process and atomic, so directories made on several threads get different
    // suffixes; the random part keeps apart processes that count from 0 at the same time.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    // Short names: the system's parse buffer holds 127 bytes of a full path.
    fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("qt" + std::to_string(rd() % 100000) + "_" + std::to_string(counter++));
        std::error_code ec;
        // False without an error when the directory already exists, so a leftover one is not
        // adopted and the next attempt draws a new name.
        if (fs::create_directory(candidate, ec)) {
            std::string native = candidate.string();
            while (!native.empty() && (native.back() == '/' || native.back() == '\\')) native.pop_back();
            path_ = WindowsForm(native);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    // The error-code overloads keep file-system failures from throwing out of the destructor; what
    // can't be removed stays behind.
    std::error_code ec;
    fs::path native = Native(path_);
    // Read-only files left by a test must not keep the directory alive.
    for (auto it = fs::recursive_directory_iterator(native, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(native, ec);
}

std::string SourceFile(const std::string& relative) {
    // The build names the drive that shows the source tree (Wine shows the Linux root as Z:).
    std::string path = std::string(QUILLON_SOURCE_DRIVE) + QUILLON_SOURCE_DIR + "/" + relative;
    // Runs after the parts are joined, so slashes inside QUILLON_SOURCE_DIR are turned as well.
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::vector<uint8_t> ReadFileBytes(const std::string& windowsPath) {
    // Binary mode, since text mode on Windows would change line ends and stop at a Ctrl-Z byte.
    std::ifstream in(Native(windowsPath), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + windowsPath);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& windowsPath, const std::vector<uint8_t>& bytes) {
    std::ofstream out(Native(windowsPath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + windowsPath);
}

bool FileExists(const std::string& windowsPath) {
    std::error_code ec;
    return fs::exists(Native(windowsPath), ec);
}

std::vector<std::string> ListTree(const std::string& windowsDir) {
    std::vector<std::string> names;
    fs::path root = Native(windowsDir);
    std::error_code ec;
    // An error ends the walk: a missing directory gives an empty list.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.push_back(fs::relative(it->path(), root).generic_string());
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

int64_t ModificationTime(const std::string& windowsPath) {
    struct stat st;
    // -1 stands for a file that stat can't reach.
    if (stat(Native(windowsPath).c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtime);
}

}  // namespace testing_support
