// file_list.cpp — splitting file-list rows and reading their numbers. Each reader splits its own
// copy of the row, so the row is never changed and the readers may be called in any order.
#include "launcher/file_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "format/file_list_row.h"
#include "launcher/launcher_dlg.h"
#include "launcher/resources/resource_ids.h"

static_assert(IDS_FILE_LIST_RANGE == quillon::kFileListRangeStringId, "the file list's range is string 100");
static_assert(kRowFieldMax == static_cast<int>(quillon::kRowFieldMax), "a row field holds 255 bytes");

namespace {

// Field (0-based) of row, cut to kRowFieldMax bytes; empty when the row has fewer fields.
std::string RowField(const CString& row, size_t field) {
    const std::vector<std::string> fields = quillon::RowFields(static_cast<const char*>(row));
    return field < fields.size() ? fields[field] : std::string();
}

}  // namespace

void ParseDecimal(int32_t* value, char* text) {
    *value = quillon::RowDecimal(text);
    if (text[0] != '\0') platform::strrev(text);
}

CString GetRowTarget(const CString& row) { return CString(RowField(row, 0).c_str()); }

CString GetRowArchive(const CString& row) { return CString(RowField(row, 1).c_str()); }

int32_t GetRowIndex(const CString& row) {
    return static_cast<int32_t>(static_cast<uint32_t>(quillon::RowDecimal(RowField(row, 2).c_str())) - 1u);
}

void CLauncherDlg::LoadFileList() {
    CString range;
    range.LoadString(IDS_FILE_LIST_RANGE);
    std::vector<char> text(static_cast<const char*>(range), static_cast<const char*>(range) + range.GetLength() + 1);
    char buffer[kRowFieldMax + 1];
    int32_t ids[2] = {0, 0};
    char* token = std::strtok(text.data(), ",");
    for (int32_t& id : ids) {
        buffer[0] = '\0';
        if (token != nullptr) {
            std::strncpy(buffer, token, kRowFieldMax);
            buffer[kRowFieldMax] = '\0';
            token = std::strtok(nullptr, ",");
        }
        ParseDecimal(&id, buffer);
    }
    // String ids are 16-bit: a range outside them names no strings and must not run for billions of ids.
    int64_t first = ids[0] < 0 ? 0 : ids[0];
    int64_t last = ids[1] > 65535 ? 65535 : ids[1];
    if (ids[1] < ids[0]) return;
    for (int64_t id = first; id <= last; ++id) {
        CString row;
        row.LoadString(static_cast<UINT>(id));
        m_fileList.AddTail(row);
    }
}
