// launcher_copy_win32.cpp — the launcher's copy with its resources replaced by the system's
// resource-update calls: each item that changed is written, each that went is deleted.
#include <windows.h>

#include "tools/disc/disc_plan.h"
#include "tools/disc/launcher_copy.h"
#include "tools/qarc/system_io.h"
#include "tools/qarc/wide_text_win32.h"

namespace qarc {
namespace {

bool SameKey(const ResourceItem& a, const ResourceItem& b) {
    return a.type == b.type && a.name == b.name && a.language == b.language;
}

const ResourceItem* FindKey(const ResourceSet& set, const ResourceItem& key) {
    for (const ResourceItem& item : set.items())
        if (SameKey(item, key)) return &item;
    return nullptr;
}

// A type or name as the calls take it: a number in the low word of a pointer, or a text.
LPCWSTR IdOf(const ResourceId& id, std::wstring* text) {
    if (id.text.empty()) return MAKEINTRESOURCEW(id.number);
    text->assign(id.text.begin(), id.text.end());
    return text->c_str();
}

bool Update(HANDLE update, const ResourceItem& item, bool remove) {
    std::wstring type, name;
    return UpdateResourceW(update, IdOf(item.type, &type), IdOf(item.name, &name), item.language,
                           remove ? nullptr : const_cast<uint8_t*>(item.data.data()),
                           remove ? 0 : static_cast<DWORD>(item.data.size())) != 0;
}

}  // namespace

bool WriteLauncherCopy(const PeImage& image, const ResourceSet& original, const ResourceSet& updated,
                       const std::string& path, std::string* error) {
    // Resources that outgrow their section make the system move the sections after it (Wine also
    // rewrites the debugging sections there); our writer then puts them in a new last section
    // instead, so that the rest of the program keeps its bytes and places.
    PeImage own = image;
    if (!own.ReplaceResources(updated, error)) {
        *error = path + ": " + *error;
        return false;
    }
    if (own.SectionCount() != image.SectionCount()) return WriteNewFile(path, own.bytes(), error);

    if (!WriteNewFile(path, image.bytes(), error)) return false;
    auto failed = [&](const char* call) {
        *error = path + ": " + call + " failed (Windows error " + std::to_string(GetLastError()) + ")";
        sys::Remove(path);
        return false;
    };
    HANDLE update = BeginUpdateResourceW(WideOf(path).c_str(), FALSE);
    if (update == nullptr) return failed("BeginUpdateResource");
    bool good = true;
    for (const ResourceItem& item : original.items())
        if (good && FindKey(updated, item) == nullptr) good = Update(update, item, true);
    for (const ResourceItem& item : updated.items()) {
        const ResourceItem* before = FindKey(original, item);
        if (good && (before == nullptr || before->data != item.data)) good = Update(update, item, false);
    }
    if (!good) {
        EndUpdateResourceW(update, TRUE);
        return failed("UpdateResource");
    }
    if (!EndUpdateResourceW(update, FALSE)) return failed("EndUpdateResource");
    // The calls leave the header's checksum as it was; it is renewed here, in a copy renamed over.
    std::vector<uint8_t> bytes;
    PeImage updatedImage;
    if (!ReadWholeFile(path, size_t{256} << 20, &bytes, error) || !updatedImage.Parse(std::move(bytes), error)) {
        *error = path + ": " + *error;
        sys::Remove(path);
        return false;
    }
    if (!updatedImage.RefreshChecksum()) return true;
    const std::string temporary = path + ".qarc-" + std::to_string(sys::ProcessId());
    error->clear();
    if (!WriteNewFile(temporary, updatedImage.bytes(), error) || !sys::Rename(temporary, path)) {
        if (error->empty()) *error = path + ": " + sys::LastError();
        sys::Remove(temporary);
        sys::Remove(path);
        return false;
    }
    return true;
}

}  // namespace qarc
