// qarc_main.h — qarc's command line, given as UTF-8 whatever the system; entry_posix.cpp and
// entry_win32.cpp turn the system's arguments into that.
#pragma once

#include <string>
#include <vector>

namespace qarc {

// args[0] is the program name. Returns the exit code.
int QarcMain(const std::vector<std::string>& args);

}  // namespace qarc
