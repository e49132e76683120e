// fuzz_support.cpp — scratch directories, files and quiet notifications for the harnesses.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "decoder/hooks.h"
#include "archive/output_file.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace fuzzing {

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

// One base directory per process; every execution works in a fresh child of it. Held by a pointer
// that is never destroyed, so the clean-up at exit can still use it.
const fs::path& ProcessBase() {
    static const fs::path* base = [] {
        std::random_device rd;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The name is at most eight characters, "qf" and up to six digits, since paths below
            // it have to fit the system's short path parse.
            fs::path candidate = fs::temp_directory_path() / ("qf" + std::to_string(rd() % 1000000));
            std::error_code ec;
            // create_directory also returns false when the directory already exists, so a name
            // taken by another process leads to another draw instead of a shared directory.
            if (fs::create_directory(candidate, ec)) return new fs::path(candidate);
        }
        Fail("cannot make a scratch directory");
    }();
    // Initialised after base, so the handler is registered once per process and finds the pointer
    // set. It needs no capture because base is static.
    static const bool cleanupRegistered = [] {
        // Removed when the process ends normally; a crash leaves it for inspection.
        return std::atexit([] {
            std::error_code ignored;
            fs::remove_all(*base, ignored);
        }) == 0;
    }();
    (void)cleanupRegistered;
    return *base;
}

std::string WindowsForm(const std::string& native) {
    std::vector<char> out(native.size() + 1);
    platform::FromNativePath(native.c_str(), out.data(), out.size());
    return out.data();
}

}  // namespace

Scratch::Scratch() {
    // Each execution uses the same child name, so only one Scratch may be alive at a time: a
    // second constructor would delete the first one's tree.
    fs::path dir = ProcessBase() / "x";
    std::error_code ec;
    // The result is not looked at here: if anything is left of the old directory, create_directory
    // returns false and the run stops.
    fs::remove_all(dir, ec);
    if (!fs::create_directory(dir, ec)) Fail("cannot make the execution's directory");
    native_ = dir.string();
}

Scratch::~Scratch() {
    std::error_code ec;
    // Files the reader made read-only must not keep the directory alive.
    for (auto it = fs::recursive_directory_iterator(native_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(native_, ec);
}

std::string Scratch::Native(const std::string& relative) const {
    // Joining an empty name would add a trailing separator, so the directory itself is returned as
    // stored.
    return relative.empty() ? native_ : (fs::path(native_) / relative).string();
}

std::string Scratch::Windows(const std::string& relative) const { return WindowsForm(Native(relative)); }

void WriteFile(const std::string& nativePath, const uint8_t* data, size_t size) {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write " + nativePath);
}

void MakeDir(const std::string& nativePath) {
    std::error_code ec;
    if (!fs::create_directory(nativePath, ec)) Fail("cannot make " + nativePath);
}

std::vector<TreeItem> ListTree(const std::string& nativeDir) {
    std::vector<TreeItem> items;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(nativeDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Kept apart from ec, so that an entry whose type or size cannot be read does not end the
        // walk.
        std::error_code entryError;
        bool isDirectory = it->is_directory(entryError);
        uintmax_t size = isDirectory ? 0 : it->file_size(entryError);
        items.push_back({fs::relative(it->path(), nativeDir).generic_u8string(), it->path(), isDirectory, size});
    }
    if (ec) Fail("cannot list " + nativeDir);
    return items;
}

// For example, "\SUB\.\B.TXT. " gives "sub/b.txt": the leading separator closes an empty
// component, "." is trimmed to nothing, and the last component loses its space and dot. ".."
// vanishes in the same way, so "..\UP.TXT" gives "up.txt".
std::string LandingKey(const std::string& relative) {
    std::string key, component;
    auto finish = [&] {
        while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.pop_back();
        if (!component.empty()) {
            if (!key.empty()) key += '/';
            key += component;
        }
        component.clear();
    };
    for (char c : relative) {
        if (c == '\\' || c == '/') {
            finish();
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            // The bytes 'a', 0xC3, 0xA4, 'b' give "a?b", the same key as with a one-byte form of
            // that letter.
            if (component.empty() || component.back() != '?') component += '?';
        } else {
            component += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    // The last component has no separator behind it to close it.
    finish();
    return key;
}

std::string AppendedPart(const char* storedName, int32_t keepPath) {
    if (keepPath == 0) return GetFileNamePart(storedName);
    // Only one leading backslash goes: "\LEAD\C.TXT" becomes "LEAD\C.TXT".
    return storedName[0] == '\\' ? storedName + 1 : storedName;
}

void SilenceMessageBoxes() {
    fault::SetMessageBoxSink([](const char*, const char*, unsigned) { return int(IDOK); });
}

void InstallQuietHooks() {
    pfnArchiveError = [](int32_t, void*) -> int32_t { return 0; };
    pfnArchiveStatus = [](int32_t, const char*) {};
    pfnArchiveProgress = [](int32_t, int32_t) -> int32_t { return 1; };
}

}  // namespace fuzzing
