// console_name.cpp — POSIX: terminals take the file system's bytes.
#include "platform/console_name.h"

namespace platform {

std::string ConsoleFileName(const std::filesystem::path& name) { return name.string(); }

}  // namespace platform
