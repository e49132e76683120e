// exit_codes.h — what qarc's exit status tells a script. Documented in README.md and in --help.
#pragma once

namespace qarc {

enum ExitCode : int {
    kExitOk = 0,
    kExitArchive = 1,      // the archive cannot be read: missing or damaged volume, bad data, checksum
    kExitUsage = 2,        // the command line is wrong
    kExitInput = 3,        // create: an input file cannot be stored
    kExitOutput = 4,       // a file or volume cannot be written, or an existing archive is in the way
    kExitNotFound = 5,     // extract: a NAME matched no entry
    kExitInterrupted = 130,
};

// The more serious of two outcomes, so that one run reports the worst thing that happened.
inline int WorseExit(int a, int b) {
    auto rank = [](int code) {
        switch (code) {
            case kExitOk: return 0;
            case kExitNotFound: return 1;
            case kExitOutput: return 2;
            case kExitInput: return 3;
            case kExitArchive: return 4;
            default: return 5;
        }
    };
    return rank(b) > rank(a) ? b : a;
}

}  // namespace qarc
