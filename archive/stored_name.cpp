// stored_name.cpp — refusing stored names that climb out of the destination.
#include "archive/stored_name.h"

#include <cstring>
#include <string>

#include "archive/format.h"
#include "archive/output_file.h"
#include "format/stored_name.h"
#include "quillon/names.h"
#include "platform/platform.h"

namespace {

// Decides which part of a stored name may be used for extraction. A part is cut from the name,
// then has to name a file and pass IsContainedName. ExtractedPartOf gives the part or null, and
// the UnextractableReason overloads put the same judgement into words. The functions in namespace
// quillon forward to these or convert names between code page 1252 and UTF-8.
bool NamesAFile(const char* part) {
    if (*part == '\0') return false;
    const char last = part[std::strlen(part) - 1];
    return last != '\\' && last != '/';
}

}  // namespace

bool IsContainedName(const char* name) { return quillon::IsContainedName(name, AnsiCharStep); }

const char* ExtractedPartOf(const char* name, bool keepPath) {
    // Only one leading backslash is dropped: "\dir\a.txt" becomes "dir\a.txt", while a second one
    // is left for IsContainedName to judge.
    const char* part = keepPath ? (name[0] == '\\' ? name + 1 : name) : GetFileNamePart(name);
    return NamesAFile(part) && IsContainedName(part) ? part : nullptr;
}

const char* LastComponentOf(const char* name) { return quillon::LastComponentOf(name); }

const char* ExtractedLastComponentOf(const char* name) {
    const char* part = LastComponentOf(name);
    return NamesAFile(part) && IsContainedName(part) ? part : nullptr;
}

namespace {

enum class Verdict { Extractable, NamesNoFile, Leaves };

Verdict VerdictOf(const char* name, bool keepPath) {
    // Must cut the name just as ExtractedPartOf does, or the reason given would not fit the
    // result.
    const char* part = keepPath ? (name[0] == '\\' ? name + 1 : name) : GetFileNamePart(name);
    if (!NamesAFile(part)) return Verdict::NamesNoFile;
    return IsContainedName(part) ? Verdict::Extractable : Verdict::Leaves;
}

}  // namespace

const char* UnextractableReason(const char* name, bool keepPath) {
    switch (VerdictOf(name, keepPath)) {
        case Verdict::Extractable: return nullptr;
        case Verdict::NamesNoFile: return "the stored name names no file";
        case Verdict::Leaves: break;
    }
    return "the stored name would leave the destination";
}

const char* UnextractableReason(const char* name) {
    const Verdict withPath = VerdictOf(name, true);
    const Verdict withoutPath = VerdictOf(name, false);
    // Comes first, so a name such as "dir\" is reported as naming no file whatever the other
    // verdict is.
    if (withPath == Verdict::NamesNoFile || withoutPath == Verdict::NamesNoFile) return "the stored name names no file";
    if (withPath == Verdict::Leaves && withoutPath == Verdict::Leaves) return "the stored name would leave the destination";
    if (withPath == Verdict::Leaves) return "the stored name would leave the destination when extracted with its path";
    if (withoutPath == Verdict::Leaves) return "the stored name would leave the destination when extracted without its path";
    return nullptr;
}

namespace quillon {

const char* FileNamePart(const char* storedName) { return GetFileNamePart(storedName); }

const char* ExtractedPart(const char* storedName, bool keepPath) { return ExtractedPartOf(storedName, keepPath); }

const char* UnextractableReason(const char* storedName) { return ::UnextractableReason(storedName); }

const char* UnextractableReason(const char* storedName, bool keepPath) {
    return ::UnextractableReason(storedName, keepPath);
}

std::string Cp1252ToUtf8(const std::string& cp1252) {
    // One character takes at most three bytes, as the euro sign does, plus the terminator: 10
    // characters get 31 bytes. The resize below cuts the rest off.
    std::string utf8(cp1252.size() * 3 + 1, '\0');
    platform::Cp1252ToUtf8Exact(cp1252.c_str(), &utf8[0], utf8.size());
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}

bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252) { return platform::Utf8ToCp1252(utf8, cp1252); }

}  // namespace quillon
