// volume_names.cpp — the file-name part, the extension and volume names.
#include "format/volume_names.h"

#include <cstring>

namespace quillon {
namespace {

bool IsSeparator(char c, Separators separators) {
    return c == '\\' || c == ':' || (separators == Separators::SystemPath && c == '/');
}

}  // namespace

const char* NextByte(const char* p) { return *p == '\0' ? p : p + 1; }

const char* FileNamePartOf(const char* path, Separators separators, CharStep step) {
    const char* begin = path;
    for (const char* p = path; *p != '\0'; p = step(p)) {
        if (*p == ' ') break;
        if (IsSeparator(*p, separators)) begin = p + 1;
    }
    return begin;
}

const char* ExtensionOf(const char* path, Separators separators, CharStep step) {
    const char* p = FileNamePartOf(path, separators, step);
    for (; *p != '\0'; p = step(p))
        if (*p == '.') return p + 1;
    return p;
}

void RenameToVolume(char* path, int number, CharStep step) {
    char* extension = const_cast<char*>(ExtensionOf(path, Separators::SystemPath, step));
    // An empty extension (no dot, or the path ends at its first dot): a dot is appended and the number
    // goes behind it.
    if (*extension == '\0') *extension++ = '.';
    // At least three digits, as "%.3d" writes them; by hand, so the launcher carries no printf.
    unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count < 3) digits[count++] = '0';
    if (number < 0) *extension++ = '-';
    while (count > 0) *extension++ = digits[--count];
    *extension = '\0';
}

std::string NextVolumeName(const std::string& previous, int number, CharStep step) {
    std::string path(previous.size() + kVolumeSuffixRoom + 1, '\0');
    std::memcpy(&path[0], previous.c_str(), previous.size() + 1);
    RenameToVolume(&path[0], number, step);
    path.resize(std::strlen(path.c_str()));
    return path;
}

std::string VolumeName(const std::string& firstVolume, int number, CharStep step) {
    if (number < 2) return firstVolume;
    const std::string second = NextVolumeName(firstVolume, 2, step);
    return number == 2 ? second : NextVolumeName(second, number, step);
}

int VolumeNumberInName(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.size() - dot - 1 < 3 || path.size() - dot - 1 > 5) return 0;
    int number = 0;
    for (size_t i = dot + 1; i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') return 0;
        number = number * 10 + (path[i] - '0');
    }
    return number;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace quillon
