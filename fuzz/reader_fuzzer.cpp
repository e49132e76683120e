// reader_fuzzer.cpp — the whole reader on one arbitrary archive: Open, GetEntry for every entry and
// around the ends of the directory, Extract(-1) into a fresh destination, Close. Afterwards nothing
// may exist outside the destination, and inside it only the files of entries reported as extracted,
// each of its entry's size. The header's reserved byte, which the reader ignores, picks keepPath.
#include <cstring>
#include <map>
#include <string>

#include "archive/archive_reader.h"
#include "fuzz/fuzz_support.h"

using fuzzing::Check;

namespace {

struct Expected {
    int64_t size = 0;
    bool ambiguous = false;  // two names meet in one key: sizes are not compared
    std::string name;
};

void CheckDirectory(CArchiveReader& reader) {
    ArchiveEntry entry;
    for (int32_t i = 0; i < reader.m_entryCount; ++i) {
        Check(reader.GetEntry(i, &entry) == ARC_OK, "GetEntry of a listed index fails");
        Check(entry.name != nullptr && entry.extra != nullptr, "a listed entry has no texts");
        Check(static_cast<int32_t>(std::strlen(entry.extra)) <= entry.extraLength, "extra text longer than kept");
    }
    Check(reader.GetEntry(reader.m_entryCount, &entry) == ARC_NO_MORE_ENTRIES, "GetEntry past the end");
    Check(reader.GetEntry(-1, &entry) == ARC_BAD_INDEX, "GetEntry(-1)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzing::SilenceMessageBoxes(), true);
    (void)ready;
    if (size >= 7 && data[0] == 0x44 && data[1] == 0x53 && (data[6] & 31) > fuzzing::kMaxFuzzedWindowBits) return 0;
    const int32_t keepPath = size >= 8 ? data[7] & 1 : 0;

    fuzzing::Scratch scratch;
    fuzzing::WriteFile(scratch.Native("a.q"), data, size);
    fuzzing::MakeDir(scratch.Native("d"));
    const std::string destDir = scratch.Windows("d");

    std::map<std::string, Expected> landed;
    {
        CArchiveReader reader;
        const ArchiveStatus opened = reader.Open(scratch.Windows("a.q").c_str());
        if (opened == ARC_OK) {
            if (reader.m_status == ARC_OK) CheckDirectory(reader);
            const ArchiveStatus extracted = reader.Extract(-1, destDir.c_str(), keepPath);
            if (reader.m_status == ARC_OK) {
                Check(reader.NextEntry() == reader.m_entryCount || extracted != ARC_OK, "Extract(-1) stopped early");
                const int32_t good = extracted == ARC_OK ? reader.NextEntry() : reader.NextEntry() - 1;
                for (int32_t i = 0; i < good; ++i) {
                    const ArchiveEntry& entry = reader.m_entries[i];
                    Expected& e = landed[fuzzing::LandingKey(fuzzing::AppendedPart(entry.name, keepPath))];
                    if (!e.name.empty() && e.name != entry.name) e.ambiguous = true;
                    e.name = entry.name;
                    e.size = entry.size;
                }
                if (extracted != ARC_OK) {
                    // A file the failed entry created is deleted, and with it an earlier file of that
                    // name; when its file was never created the earlier one stays. Either may hold.
                    auto it = landed.find(fuzzing::LandingKey(fuzzing::AppendedPart(reader.m_entries[good].name, keepPath)));
                    if (it != landed.end()) it->second.ambiguous = true;
                }
            } else {
                Check(extracted == reader.m_status, "Extract after a failed Init does not repeat the status");
            }
        }
        reader.Close();
    }

    for (const fuzzing::TreeItem& item : fuzzing::ListTree(scratch.Native())) {
        if (item.name == "a.q" || item.name == "d") continue;
        Check(item.name.compare(0, 2, "d/") == 0, "something was made outside the destination");
        if (item.isDirectory) continue;
        auto it = landed.find(fuzzing::LandingKey(item.name.substr(2)));
        if (it == landed.end()) fuzzing::Fail("a file is left that no extracted entry accounts for: " + item.name);
        Check(it->second.ambiguous || int64_t(item.size) == it->second.size, "an extracted file has the wrong size");
    }
    return 0;
}
