// dos_time.cpp — DOS date and time words as text.
#include "tools/qarc/dos_time.h"

#include <cstdio>

namespace qarc {

std::string DosDateText(uint16_t date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", 1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu);
    return text;
}

std::string DosTimeText(uint16_t time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", time >> 11, (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2u);
    return text;
}

}  // namespace qarc
