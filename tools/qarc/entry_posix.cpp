// entry_posix.cpp — on POSIX the arguments are bytes already, UTF-8 by convention.
#include <string>
#include <vector>

#include "tools/qarc/qarc_main.h"

int main(int argc, char** argv) { return qarc::QarcMain(std::vector<std::string>(argv, argv + argc)); }
