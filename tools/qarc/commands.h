// commands.h — the four commands; each prints its own failures and returns the exit code.
#pragma once

#include <string>
#include <vector>

#include "tools/qarc/console.h"

namespace qarc {

struct CreateOptions {
    std::string archive;
    std::vector<std::string> inputs;
    int windowBits = 21;
    std::string volumeSize;  // empty: one volume
    int version1 = 1;
    int version2 = 90;
    std::string parser;  // empty: the encoder's default
    int threads = 0;     // parse threads; 0: one per core
    bool force = false;
};

struct ListOptions {
    std::string archive;
    bool json = false;
};

struct ReadOptions {
    std::string archive;
    std::string destination = ".";
    bool keepPaths = false;
    std::vector<std::string> names;  // empty: every entry
};

int RunCreate(const CreateOptions& options, Console& console);
int RunList(const ListOptions& options, Console& console);
int RunTest(const ReadOptions& options, Console& console);
int RunExtract(const ReadOptions& options, Console& console);

}  // namespace qarc
