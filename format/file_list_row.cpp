// file_list_row.cpp — splitting file-list rows and reading their numbers.
#include "format/file_list_row.h"

#include <cstring>

namespace quillon {

// Splits a file-list row at its commas and reads numbers from text the way the launcher does,
// refusing nothing. Because RowFields drops empty fields, those behind one move up: "a,,b" gives
// two fields, and a row of commas gives none.
std::vector<std::string> RowFields(const char* row) {
    std::vector<std::string> fields;
    const char* p = row;
    while (*p != '\0') {
        while (*p == ',') ++p;
        if (*p == '\0') break;
        const char* end = std::strchr(p, ',');
        if (end == nullptr) end = p + std::strlen(p);
        const size_t length = static_cast<size_t>(end - p);
        fields.emplace_back(p, length < kRowFieldMax ? length : kRowFieldMax);
        p = end;
    }
    return fields;
}

int32_t RowDecimal(const char* text) {
    uint32_t sum = 0, weight = 1;
    for (const char* c = text + std::strlen(text); c != text;) {
        --c;
        // "12" gives 2 + 10 = 12; "-5" gives 5 + (45 - 48) * 10 = -25, since a minus sign is
        // weighed like a digit.
        sum += ((static_cast<uint32_t>(static_cast<unsigned char>(*c)) & 0x7F) - 48u) * weight;
        weight *= 10u;
    }
    return static_cast<int32_t>(sum);
}

}  // namespace quillon
