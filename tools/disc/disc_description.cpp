// disc_description.cpp — the description file read with toml++, each value checked where it is read.
#define TOML_EXCEPTIONS 0
#include "tools/disc/disc_description.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "format/file_list_row.h"
#include "include/quillon/names.h"
#include "tools/qarc/archive_writer.h"
#include "tools/qarc/size_text.h"
#include "tools/qarc/text_codec.h"
#include "tools/qarc/volume_sharing.h"
#include "format/volume_names.h"

namespace qarc {
namespace {

using quillon::FolderOf;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// "2.1.0.0": one to four numbers 0 to 65535 between dots; missing ones are 0.
bool ParseVersionNumbers(const std::string& text, uint16_t numbers[4]) {
    size_t part = 0, at = 0;
    for (int i = 0; i < 4; ++i) numbers[i] = 0;
    while (true) {
        uint32_t value = 0;
        size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) {
            value = value * 10 + static_cast<uint32_t>(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 65535 || part >= 4) return false;
        numbers[part++] = static_cast<uint16_t>(value);
        if (at == text.size()) return true;
        if (text[at++] != '.') return false;
    }
}

struct VersionKey {
    const char* key;
    const char16_t* name;
};
constexpr VersionKey kVersionStrings[] = {
    {"company_name", u"CompanyName"},         {"file_description", u"FileDescription"},
    {"internal_name", u"InternalName"},       {"legal_copyright", u"LegalCopyright"},
    {"legal_trademarks", u"LegalTrademarks"}, {"original_filename", u"OriginalFilename"},
    {"product_name", u"ProductName"},         {"comments", u"Comments"},
};

// The description's text outside its quoted strings and comments, read before toml++ sees it. Two
// things there are refused plainly rather than handed on: a key of very many dotted parts (the
// parser nests once per part, and 20,000 of them overflow its stack), and any character beyond
// ASCII, which TOML allows only in strings and comments (the packaged toml++ 3.3 reaches an
// unreachable branch for U+00A1 to U+0499 where it looks for whitespace). Empty when neither is there.
constexpr size_t kMostDotsOnALine = 64;
// The texts the launcher shows: the two failures, the splash's line and the system refusal.
constexpr uint16_t kFirstShownText = 500, kLastShownText = 503;

std::string OutsideQuotesProblem(const std::string& text, const std::string& path) {
    size_t line = 1, column = 1, dots = 0;
    auto where = [&] { return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": "; };
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '#') {  // a comment runs to the end of its line
            while (at < text.size() && text[at] != '\n') ++at;
            continue;
        }
        if (c == '"' || c == '\'') {
            const bool multiLine = text.compare(at, 3, std::string(3, c)) == 0;
            const size_t open = multiLine ? 3 : 1;
            size_t end = at + open;
            while (end < text.size()) {
                if (c == '"' && text[end] == '\\') {
                    end += 2;
                    continue;
                }
                if (multiLine ? text.compare(end, 3, std::string(3, c)) == 0 : text[end] == c || text[end] == '\n') break;
                ++end;
            }
            // toml++ reports an unclosed string itself; what lies inside is no key.
            for (size_t i = at; i < end && i < text.size(); ++i) {
                if (text[i] == '\n') {
                    ++line;
                    column = 1;
                    dots = 0;
                } else {
                    ++column;
                }
            }
            at = std::min(text.size(), end + (end < text.size() && text[end] != '\n' ? open : 0));
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80)
            return where() + "a character beyond ASCII outside quotes; only texts in quotes and comments may hold one";
        if (c == '.' && ++dots > kMostDotsOnALine)
            return where() + "more than " + std::to_string(kMostDotsOnALine) + " dots outside quotes on one line; a key "
                             "of the description has at most three parts";
        if (c == '\n') {
            ++line;
            column = 1;
            dots = 0;
        } else {
            ++column;
        }
        ++at;
    }
    return std::string();
}

class Reader {
public:
    Reader(const std::string& folder, DiscDescription* d, std::vector<std::string>* problems)
        : folder_(folder), d_(d), problems_(problems) {}

    void Top(const toml::table& top) {
        for (auto&& [key, node] : top) {
            const std::string name(key.str());
            if (name == "disk_folders") Boolean(node, name, &d_->diskFolders);
            else if (name == "media") Media(node);
            else if (name == "installer") Installer(node);
            else if (name == "launcher_name") LauncherName(node);
            else if (name == "texts") Texts(node);
            else if (name == "images") Images(node);
            else if (name == "version") Version(node);
            else if (name == "archive") Archives(node);
            else if (name == "unpack") Rows(node);
            else Problem(name, "unknown key");
        }
        CrossChecks();
    }

private:
    void Problem(const std::string& key, const std::string& text) { problems_->push_back(key + ": " + text); }

    bool String(const toml::node& node, const std::string& key, std::string* out) {
        if (const auto value = node.value_exact<std::string>()) {
            *out = *value;
            return true;
        }
        Problem(key, "must be a text in quotes");
        return false;
    }

    void Boolean(const toml::node& node, const std::string& key, bool* out) {
        if (const auto value = node.value_exact<bool>()) *out = *value;
        else Problem(key, "must be true or false");
    }

    const toml::table* Table(const toml::node& node, const std::string& key) {
        if (const toml::table* table = node.as_table()) return table;
        Problem(key, "must be a table ([" + key + "])");
        return nullptr;
    }

    std::string PathOf(const std::string& path) const { return IsAbsolute(path) ? path : folder_ + path; }

    void Media(const toml::node& node) {
        if (const auto bytes = node.value_exact<int64_t>()) {
            if (*bytes < 3) Problem("media", "a volume of " + std::to_string(*bytes) + " bytes cannot hold an archive's start");
            else d_->volumeSize = static_cast<uint64_t>(*bytes);
            return;
        }
        std::string text;
        if (!String(node, "media", &text)) return;
        if (text == "none") return;
        uint64_t bytes = 0;
        if (!ParseVolumeSize(text, &bytes) || bytes < 3) {
            std::string names;
            for (const char* const* medium = MediumNames(); *medium != nullptr; ++medium)
                names += std::string(names.empty() ? "" : ", ") + *medium;
            Problem("media", Quoted(text) + " is not a medium (" + names + "), a byte count or \"none\"");
            return;
        }
        d_->volumeSize = bytes;
    }

    void Installer(const toml::node& node) {
        std::string text;
        if (!String(node, "installer", &text)) return;
        // The launcher starts the install.exe it unpacked, whatever the case of the stored name.
        if (UpperCp1252(text) != quillon::kInstallerName) {
            Problem("installer", Quoted(text) + ": the launcher starts only install.exe (in any case)");
            return;
        }
        d_->installer = text;
    }

    void LauncherName(const toml::node& node) {
        std::string text, cp1252;
        if (!String(node, "launcher_name", &text)) return;
        std::string problem = FieldProblem(text, &cp1252);
        // autorun.inf's open= and --check both find the launcher as a program: by its .EXE.
        if (problem.empty() && (cp1252.size() < 5 || UpperCp1252(cp1252.substr(cp1252.size() - 4)) != ".EXE"))
            problem = "must end in .EXE, as a program's name does";
        if (!problem.empty()) Problem("launcher_name", Quoted(text) + ": " + problem);
        else d_->launcherName = text;
    }

    void Texts(const toml::node& node) {
        const toml::table* table = Table(node, "texts");
        if (table == nullptr) return;
        for (auto&& [key, value] : *table) {
            const std::string name = "texts." + std::string(key.str());
            const std::string digits(key.str());
            uint32_t id = 0;
            bool number = !digits.empty() && digits.size() <= 5;
            for (char c : digits) {
                number = number && c >= '0' && c <= '9';
                id = id * 10 + static_cast<uint32_t>(c - '0');
            }
            if (!number || id > 65535) {
                Problem(name, "not a string id (0 to 65535)");
                continue;
            }
            std::string text, cp1252;
            if (!String(value, name, &text)) continue;
            if (id == quillon::kFileListRangeStringId || id == quillon::kDiskFoldersStringId) {
                Problem(name, std::string("is made by qarc disc from ") +
                                  (id == quillon::kFileListRangeStringId ? "the [[unpack]] rows" : "disk_folders"));
                continue;
            }
            if (text.empty()) {
                Problem(name, "is empty; the launcher would show nothing");
                continue;
            }
            if (text.find('\0') != std::string::npos) {
                Problem(name, "holds a NUL character, which would end the text there");
                continue;
            }
            if (!quillon::Utf8ToCp1252(text, &cp1252)) {
                Problem(name, "holds a character that code page 1252 lacks (the launcher shows its texts in it)");
                continue;
            }
            if (cp1252.size() > kTextMax) {
                Problem(name, std::to_string(cp1252.size()) + " characters; the launcher reads at most " +
                                  std::to_string(kTextMax));
                continue;
            }
            d_->texts[static_cast<uint16_t>(id)] = cp1252;
        }
    }

    void Images(const toml::node& node) {
        const toml::table* table = Table(node, "images");
        if (table == nullptr) return;
        for (auto&& [key, value] : *table) {
            const std::string name(key.str());
            if (name == "dither") {
                Boolean(value, "images.dither", &d_->dither);
                continue;
            }
            std::string* into = name == "logo" ? &d_->logo : name == "banner" ? &d_->banner : name == "icon" ? &d_->icon : nullptr;
            if (into == nullptr) {
                Problem("images." + name, "unknown key (logo, banner, icon or dither)");
                continue;
            }
            std::string path;
            if (String(value, "images." + name, &path)) *into = PathOf(path);
        }
    }

    void Version(const toml::node& node) {
        const toml::table* table = Table(node, "version");
        if (table == nullptr) return;
        DiscVersion& v = d_->version;
        for (auto&& [key, value] : *table) {
            const std::string name(key.str()), full = "version." + name;
            std::string text;
            if (name == "file_version" || name == "product_version") {
                if (!String(value, full, &text)) continue;
                const bool file = name == "file_version";
                if (!ParseVersionNumbers(text, file ? v.fileVersion : v.productVersion)) {
                    Problem(full, Quoted(text) + " is not one to four numbers 0 to 65535 between dots");
                    continue;
                }
                (file ? v.setFileVersion : v.setProductVersion) = true;
                continue;
            }
            const VersionKey* known = nullptr;
            for (const VersionKey& k : kVersionStrings)
                if (name == k.key) known = &k;
            if (known == nullptr) {
                Problem(full, "unknown key");
                continue;
            }
            if (!String(value, full, &text)) continue;
            if (text.size() > 1024 || text.find('\0') != std::string::npos) {
                Problem(full, "must be at most 1024 bytes, without NUL characters");
                continue;
            }
            v.strings.emplace_back(known->name, Utf16Of(text));
        }
    }

    template <typename Each>
    void TablesOf(const toml::node& node, const std::string& key, Each each) {
        const toml::array* array = node.as_array();
        if (array == nullptr || !array->is_array_of_tables()) {
            Problem(key, "must be tables ([[" + key + "]])");
            return;
        }
        size_t index = 0;
        for (const toml::node& element : *array) each(*element.as_table(), key + "[" + std::to_string(++index) + "]");
    }

    void Archives(const toml::node& node) {
        TablesOf(node, "archive", [&](const toml::table& table, const std::string& key) {
            DiscArchive archive;
            archive.key = key;
            bool named = false, listed = false;
            for (auto&& [k, value] : table) {
                const std::string name(k.str()), full = key + "." + name;
                if (name == "name") {
                    std::string text;
                    if (!String(value, full, &text)) continue;
                    named = true;
                    const std::string problem = FieldProblem(text, &archive.name);
                    if (!problem.empty()) Problem(full, Quoted(text) + ": " + problem);
                } else if (name == "files") {
                    listed = true;
                    const toml::array* files = value.as_array();
                    bool good = files != nullptr && !files->empty();
                    if (good)
                        for (const toml::node& file : *files) {
                            if (const auto path = file.value_exact<std::string>(); path && !path->empty())
                                archive.files.push_back(PathOf(*path));
                            else good = false;
                        }
                    if (!good) Problem(full, "must be a list of one or more paths in quotes");
                } else if (name == "window_bits") {
                    const auto bits = value.value_exact<int64_t>();
                    if (!bits || *bits < 9 || *bits > 21) Problem(full, "must be a whole number 9 to 21");
                    else archive.windowBits = static_cast<int>(*bits);
                } else {
                    Problem(full, "unknown key");
                }
            }
            if (!named) Problem(key + ".name", "missing");
            if (!listed) Problem(key + ".files", "missing");
            d_->archives.push_back(archive);
        });
    }

    void Rows(const toml::node& node) {
        TablesOf(node, "unpack", [&](const toml::table& table, const std::string& key) {
            DiscRow row;
            row.key = key;
            bool hasTarget = false, hasArchive = false, hasMode = false;
            for (auto&& [k, value] : table) {
                const std::string name(k.str()), full = key + "." + name;
                std::string text;
                if (name == "target" || name == "archive") {
                    if (!String(value, full, &text)) continue;
                    (name == "target" ? hasTarget : hasArchive) = true;
                    const std::string problem = FieldProblem(text, name == "target" ? &row.target : &row.archive);
                    if (!problem.empty()) Problem(full, Quoted(text) + ": " + problem);
                } else if (name == "mode") {
                    hasMode = true;
                    const auto mode = value.value_exact<int64_t>();
                    // The launcher reads the mode as 32 bits and takes mode - 1 as a signed index: above
                    // 2^31 - 1 it would read another mode than the one checked here.
                    if (!mode || *mode < 0 || *mode > INT32_MAX)
                        Problem(full, "must be a whole number 0 to 2147483647 (0: every entry; else the target alone)");
                    else row.mode = *mode;
                } else {
                    Problem(full, "unknown key");
                }
            }
            if (!hasTarget) Problem(key + ".target", "missing");
            if (!hasArchive) Problem(key + ".archive", "missing");
            if (!hasMode) Problem(key + ".mode", "missing");
            d_->rows.push_back(row);
        });
    }

    void CrossChecks() {
        const size_t maxRows = kRowLimitId - kFirstRowId;
        if (d_->rows.size() > maxRows)
            Problem("unpack", std::to_string(d_->rows.size()) + " rows; the file list holds at most " + std::to_string(maxRows) +
                                  " (strings 200 to 499)");
        for (const auto& [id, text] : d_->texts) {
            if (id >= kFirstRowId && id < kFirstRowId + d_->rows.size())
                Problem("texts." + std::to_string(id), "is row " + std::to_string(id - kFirstRowId + 1) +
                                                          " of the file list, made from [[unpack]]");
            else if (id < kFirstShownText || id > kLastShownText)
                d_->warnings.push_back("texts." + std::to_string(id) + ": the launcher never reads string " +
                                       std::to_string(id) + "; it shows 500 to 503 (100, 1000 and the rows' 200 "
                                       "onwards are made from the description)");
        }
        std::map<std::string, std::string> names, volumes;
        for (const DiscArchive& archive : d_->archives) {
            if (archive.name.empty()) continue;
            const std::string upper = UpperCp1252(archive.name);
            if (!d_->diskFolders && upper == UpperCp1252(d_->launcherName)) {
                Problem(archive.key + ".name", Quoted(ShownText(archive.name)) + " is the launcher's name (launcher_name)");
                continue;
            }
            if (!names.emplace(upper, archive.key).second) {
                Problem(archive.key + ".name", Quoted(ShownText(archive.name)) + " is " + names[upper] +
                                                   "'s name too (names are compared without regard to case)");
                continue;
            }
            // Continuation volumes keep only the text before the first dot: "setup.q" and "setup.z"
            // would both go on in "setup.002".
            const std::string second = UpperCp1252(VolumePath(archive.name, 2));
            if (!volumes.emplace(second, archive.key).second)
                Problem(archive.key + ".name", Quoted(ShownText(archive.name)) + " would share its volume names (" +
                                                   ShownText(LaterVolumeNamesText(archive.name)) + ") with " + volumes[second]);
        }
        std::map<std::string, std::string> targets;
        for (const DiscRow& row : d_->rows) {
            if (!row.target.empty()) {
                const std::string upper = UpperCp1252(row.target);
                if (!targets.emplace(upper, row.key).second)
                    Problem(row.key + ".target", Quoted(ShownText(row.target)) + " is " + targets[upper] +
                                                     "'s target too (targets are compared without regard to case)");
            }
            if (row.archive.empty()) continue;
            const DiscArchive* found = nullptr;
            const DiscArchive* otherCase = nullptr;
            for (const DiscArchive& archive : d_->archives) {
                if (archive.name == row.archive) found = &archive;
                else if (UpperCp1252(archive.name) == UpperCp1252(row.archive)) otherCase = &archive;
            }
            if (found == nullptr)
                Problem(row.key + ".archive", Quoted(ShownText(row.archive)) + " names no [[archive]]" +
                                                  (otherCase != nullptr ? "; " + otherCase->key + " is " +
                                                                              Quoted(ShownText(otherCase->name)) + " (spell it the same)"
                                                                        : std::string()));
        }
    }

    std::string folder_;
    DiscDescription* d_;
    std::vector<std::string>* problems_;
};

}  // namespace

// UTF-8 to UTF-16; the text is valid UTF-8, as toml++ hands out only that.
std::u16string Utf16Of(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra && i + static_cast<size_t>(k) < utf8.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3Fu);
        i += static_cast<size_t>(extra) + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string FieldProblem(const std::string& utf8, std::string* cp1252) {
    cp1252->clear();
    std::string converted;
    if (utf8.empty()) return "is empty; a row cannot hold an empty field";
    if (!quillon::Utf8ToCp1252(utf8, &converted)) return "holds a character that code page 1252 lacks";
    for (unsigned char c : converted)
        if (c < 0x20 || c == 0x7F) return "holds a control character";
    if (converted.size() > kFieldMax)
        return std::to_string(converted.size()) + " characters; a row field holds at most " + std::to_string(kFieldMax);
    if (converted.find(',') != std::string::npos) return "holds a comma, which separates a row's fields";
    if (converted.find_first_of("*?\"<>|") != std::string::npos) return "holds a character Windows file names cannot hold";
    if (converted.back() == ' ' || converted.back() == '.')
        return "ends in a space or a dot, which Windows drops from the file's name";
    // The launcher's file-name part ends at the last "\" or ":" before the first space, so a name
    // with any separator would not be the file it writes or deletes.
    if (converted.find_first_of("\\/:") != std::string::npos) return "must be a plain file name, without \\, / or :";
    // With separators and a trailing dot refused above, what the reader's rule still refuses is a
    // device's name: a file written or deleted there would be the device.
    if (quillon::ExtractedPart(converted.c_str(), false) == nullptr)
        return "is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension)";
    *cp1252 = converted;
    return std::string();
}

bool ParseDiscDescription(const std::string& text, const std::string& path, DiscDescription* description,
                          std::vector<std::string>* problems) {
    const std::string outside = OutsideQuotesProblem(text, path);
    if (!outside.empty()) {
        problems->push_back(outside);
        return false;
    }
    toml::parse_result parsed = toml::parse(std::string_view(text), std::string_view(path));
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        problems->push_back(path + ":" + std::to_string(error.source().begin.line) + ":" +
                            std::to_string(error.source().begin.column) + ": " + std::string(error.description()));
        return false;
    }
    Reader reader(FolderOf(path), description, problems);
    reader.Top(parsed.table());
    return problems->empty();
}

}  // namespace qarc
