// console_name.h — a file name as the console shows it: in the console's code page on Windows (the
// OEM one where none is set), as the file system gives it (UTF-8) elsewhere.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

std::string ConsoleFileName(const std::filesystem::path& name);

}  // namespace platform
