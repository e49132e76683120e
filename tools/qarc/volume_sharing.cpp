// volume_sharing.cpp — finding the archives whose volume names are another archive's.
#include "tools/qarc/volume_sharing.h"

#include <algorithm>

#include "format/directory_bytes.h"
#include "format/volume_names.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/system_io.h"

namespace qarc {
namespace {

// The text in front of a path's file name, its last separator included ("" for a bare name).
std::string DirectoryPrefixOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsFirstVolume(const std::string& path) {
    uint8_t magic[2] = {};
    return FactsOf(path).regular && ReadFileStart(path, magic, 2) == 2 && magic[0] == quillon::kMagic0 &&
           magic[1] == quillon::kMagic1;
}

bool SameFile(const std::string& a, const std::string& b) {
    sys::FileStat sa, sb;
    return sys::Stat(a, &sa) && sys::Stat(b, &sb) && sa.device == sb.device && sa.inode == sb.inode;
}

}  // namespace

bool VolumeNamesCanBeShared(const std::string& archivePath) {
    // The name a set would have if the whole file name counted: its last extension replaced.
    const std::string name = NameOf(archivePath);
    const size_t dot = name.rfind('.');
    const std::string own = archivePath.substr(0, archivePath.size() - name.size()) +
                            (dot == std::string::npos ? name : name.substr(0, dot)) + ".002";
    return quillon::VolumeName(archivePath, 2) != own;
}

std::vector<std::string> ArchivesSharingVolumeNames(const std::string& archivePath) {
    const std::string second = quillon::VolumeName(archivePath, 2);
    // Each directory as the paths spell it, so that the candidates' volume names compare as text.
    std::vector<std::string> prefixes = {DirectoryPrefixOf(archivePath)};
    if (DirectoryPrefixOf(second) != prefixes[0]) prefixes.push_back(DirectoryPrefixOf(second));
    std::vector<std::string> found;
    for (const std::string& prefix : prefixes) {
        std::vector<std::string> names;
        if (!sys::ListDirectory(prefix.empty() ? "." : prefix, &names)) continue;
        for (const std::string& name : names) {
            const std::string candidate = prefix + name;
            if (!SameIgnoringAsciiCase(quillon::VolumeName(candidate, 2), second)) continue;
            if (candidate == archivePath || SameFile(candidate, archivePath) || !IsFirstVolume(candidate)) continue;
            found.push_back(candidate);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string LaterVolumeNamesText(const std::string& archivePath) {
    return quillon::VolumeName(archivePath, 2) + ", " + quillon::VolumeName(archivePath, 3) + ", ...";
}

}  // namespace qarc
