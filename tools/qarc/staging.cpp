// staging.cpp — the staging directory and the move into place.
#include "tools/qarc/staging.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>


namespace qarc {
namespace {

namespace fs = std::filesystem;

// The reader's parsed output path must be shorter than 128 bytes; keep well inside it.
constexpr size_t kMaxStagedPath = 120;

// Measures the whole path the reader will get, not just the parent: "/.qarc-XXXXXX/" adds 14 bytes
// and "entry" 5, so a parent of 100 bytes passes (119) and one of 101 is refused (120).
bool IsShortAscii(const std::string& path) {
    if (path.size() + std::strlen("/.qarc-XXXXXX/") + std::strlen(StagingArea::StagedName()) >= kMaxStagedPath)
        return false;
    for (unsigned char c : path)
        if (c >= 0x80) return false;
    return true;
}

// Sets *made only once the directory exists, so after a failed try directory_ stays empty and the
// destructor has nothing to remove.
bool MakeIn(const std::string& parent, std::string* made) {
    char resolved[PATH_MAX];
    // Links are resolved first, because a short name may lead to a long path or one outside ASCII;
    // the check has to see the path that is really used.
    if (realpath(parent.c_str(), resolved) == nullptr || !IsShortAscii(resolved)) return false;
    std::string pattern = std::string(resolved) + (std::strcmp(resolved, "/") == 0 ? "" : "/") + ".qarc-XXXXXX";
    // mkdtemp writes the chosen letters over the X's in pattern itself, so pattern holds the real
    // name afterwards.
    if (mkdtemp(&pattern[0]) == nullptr) return false;
    *made = pattern;
    return true;
}

}  // namespace

StagingArea::~StagingArea() {
    if (directory_.empty()) return;
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

bool StagingArea::Create(const std::string& nearDir, std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    // Tried in order, stopping at the first that works: nearDir, TMPDIR, then /tmp. An unset or
    // empty candidate is skipped.
    if (!(!nearDir.empty() && MakeIn(nearDir, &directory_)) && !(tmp != nullptr && *tmp != '\0' && MakeIn(tmp, &directory_)) &&
        !MakeIn("/tmp", &directory_)) {
        *error = std::string("cannot make a working directory: ") + std::strerror(errno);
        return false;
    }
    readerDirectory_ = directory_;  // the reader takes POSIX paths as they are
    return true;
}

bool StagingArea::MoveTo(const std::string& target, std::string* error) {
    std::error_code ec;
    const fs::path targetPath(target);
    // A bare file name has no parent, and there is nothing to create for it.
    if (targetPath.has_parent_path()) {
        fs::create_directories(targetPath.parent_path(), ec);
        if (ec) {
            *error = ec.message();
            return false;
        }
    }
    const std::string staged = StagedFile();
    if (rename(staged.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) {
        *error = std::strerror(errno);
        return false;
    }
    // Across file systems: copy beside the target first, so a failed copy never replaces a file.
    const std::string copy = target + ".qarc-tmp";
    // The time is read before copying because copy_file does not carry it over. Each later step
    // runs only while ec is clear, so the first failure is the one reported.
    const fs::file_time_type stamp = fs::last_write_time(staged, ec);
    if (!ec) fs::copy_file(staged, copy, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::last_write_time(copy, stamp, ec);
    if (!ec && rename(copy.c_str(), target.c_str()) != 0) ec = std::error_code(errno, std::generic_category());
    if (ec) {
        *error = ec.message();
        std::error_code ignored;
        fs::remove(copy, ignored);
        return false;
    }
    // A rename takes the staged file away, but a copy leaves it behind under the name that every
    // entry shares.
    DiscardStaged();
    return true;
}

void StagingArea::DiscardStaged() { unlink(StagedFile().c_str()); }

}  // namespace qarc
