// file_list.cpp — splitting file-list rows and reading their numbers. Each reader splits its own
// copy of the row, so the row is never changed and the readers may be called in any order.
#include "launcher/file_list.h"

#include <cstring>
#include <vector>

#include "launcher/launcher_dlg.h"
#include "launcher/resources/resource_ids.h"

namespace {

// Copies field (0-based) of row into a buffer of kRowFieldMax + 1 bytes, cut to fit.
void CopyRowField(const CString& row, int field, char* buffer) {
    std::vector<char> copy(static_cast<const char*>(row), static_cast<const char*>(row) + row.GetLength() + 1);
    char* token = std::strtok(copy.data(), ",");
    for (int i = 0; i < field && token != nullptr; ++i) token = std::strtok(nullptr, ",");
    buffer[0] = '\0';
    if (token == nullptr) return;
    std::strncpy(buffer, token, kRowFieldMax);
    buffer[kRowFieldMax] = '\0';
}

}  // namespace

void ParseDecimal(int32_t* value, char* text) {
    *value = 0;
    if (text[0] == '\0') return;
    platform::strrev(text);
    uint32_t sum = 0, weight = 1;
    for (const char* p = text; *p != '\0'; ++p) {
        uint32_t digit = (static_cast<uint32_t>(static_cast<unsigned char>(*p)) & 0x7F) - 48u;
        sum += digit * weight;
        weight *= 10u;
    }
    *value = static_cast<int32_t>(sum);
}

CString GetRowTarget(const CString& row) {
    char buffer[kRowFieldMax + 1];
    CopyRowField(row, 0, buffer);
    return CString(buffer);
}

CString GetRowArchive(const CString& row) {
    char buffer[kRowFieldMax + 1];
    CopyRowField(row, 1, buffer);
    return CString(buffer);
}

int32_t GetRowIndex(const CString& row) {
    char buffer[kRowFieldMax + 1];
    CopyRowField(row, 2, buffer);
    int32_t mode = 0;
    ParseDecimal(&mode, buffer);
    return static_cast<int32_t>(static_cast<uint32_t>(mode) - 1u);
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
