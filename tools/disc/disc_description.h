// disc_description.h — what qarc disc makes a disc from: the description file's settings, texts,
// pictures, version strings, archives and file-list rows, read and checked on their own (the files
// they name are looked at by disc_plan).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qarc {

struct DiscArchive {
    std::string key;   // "archive[1]", for messages
    std::string name;  // code page 1252, a plain file name
    std::vector<std::string> files;  // paths as the file system takes them
    int windowBits = 21;
};

struct DiscRow {
    std::string key;  // "unpack[1]"
    std::string target, archive;  // code page 1252
    int64_t mode = 0;
};

struct DiscVersion {
    bool setFileVersion = false, setProductVersion = false;
    uint16_t fileVersion[4] = {0, 0, 0, 0};
    uint16_t productVersion[4] = {0, 0, 0, 0};
    std::vector<std::pair<std::u16string, std::u16string>> strings;  // key and value of the string block
};

struct DiscDescription {
    bool diskFolders = false;
    uint64_t volumeSize = 0;  // 0: one volume per archive
    std::string installer = "install.exe";
    std::string launcherName = "QUILLON.EXE";
    std::map<uint16_t, std::string> texts;  // code page 1252
    std::string logo, banner, icon;  // paths, empty when not replaced
    bool dither = false;             // pictures converted with their colour error spread
    DiscVersion version;
    std::vector<DiscArchive> archives;
    std::vector<DiscRow> rows;
    std::vector<std::string> warnings;  // "KEY: what is odd", for what is taken but likely not meant
};

// The file list starts at this string id and must end before the first message (500).
constexpr uint16_t kFirstRowId = 200;
constexpr uint16_t kRowLimitId = 500;
// The launcher loads a string into 4096 bytes and copies each row field into 256.
constexpr size_t kTextMax = 4095;
constexpr size_t kFieldMax = 255;

// Parses text (the file at path; relative paths in it are taken from its folder) into *description.
// Every problem is one line "KEY: what is wrong" in *problems; true when there is none.
bool ParseDiscDescription(const std::string& text, const std::string& path, DiscDescription* description,
                          std::vector<std::string>* problems);

// Why name cannot be a file-list field (target or archive): empty, too long, a comma, a character
// code page 1252 lacks or a control character, a separator; empty when it can. name is UTF-8.
std::string FieldProblem(const std::string& utf8, std::string* cp1252);

// UTF-8 to UTF-16, for text that is valid UTF-8 (as toml++ hands out only that).
std::u16string Utf16Of(const std::string& utf8);

}  // namespace qarc
