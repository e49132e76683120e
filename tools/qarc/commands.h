// commands.h — the commands; each prints its own failures and returns the exit code.
#pragma once

#include <cstdint>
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
    int level = -1;      // -0 .. -9; -1: the parser's (the default is level 6's bytes)
    std::string memoryLimit;  // bytes or a percentage of the memory; empty: a quarter of the memory
    bool force = false;
    bool skipUnstorable = false;  // leave out, with a warning, files that cannot be stored
    bool shareVolumeNames = false;  // write a set whose volume names another archive's set uses too
};

struct ListOptions {
    std::string archive;
    std::vector<std::string> volumeDirs;  // --volume-dir, in the order given
    bool json = false;
    bool details = false;  // info, or list -v: the header, the volumes and each entry's place
    bool fullRead = false;  // info --full: decode everything to learn what only the stream tells
};

// What extract does with a file that is already there.
enum class Overwrite {
    Ask,     // a question per file on a terminal; elsewhere the file is kept and the run fails
    Never,   // -n: kept, and the run succeeds
    Always,  // -o: replaced, as are files written earlier in the same run
};

// What test found, for test --json: filled in as the archive is read.
struct EntryReport {
    std::string storedName;
    uint64_t size = 0;
    bool digest = false;                 // the entry carries a sha256 digest
    std::string result = "not reached";  // ok, checksum, digest, damaged, incomplete, not reached
    uint64_t salvageable = 0;            // bytes a salvage read delivered (the size when ok)
};

struct TestReport {
    bool opened = false;
    bool endedEarly = false;  // the stream ended where a volume was missing or cut short
    int32_t endedInVolume = 0;  // then the volume it could not go on into
    std::vector<EntryReport> entries;
};

struct ReadOptions {
    std::string archive;
    std::string destination = ".";
    std::vector<std::string> volumeDirs;  // --volume-dir, in the order given
    bool junkPaths = false;  // the file-name part of each stored name only
    Overwrite overwrite = Overwrite::Ask;
    bool toStdout = false;
    bool salvage = false;  // extract: a damaged entry's decoded bytes kept as NAME.damaged
    std::vector<std::string> names;  // empty: every entry
    // test: where each entry's decoding began (the volume number), for info --full.
    std::vector<int32_t>* startVolumes = nullptr;
    // test: each entry's result, decoded in salvage so that a failed entry's good bytes are counted.
    TestReport* report = nullptr;
};

struct DiscOptions {
    std::string description;  // the TOML description
    std::string outdir;       // the disc folder to make, or (check) to read
    std::string launcher;     // the prebuilt launcher; empty: beside qarc, then the installed one
    bool autorun = false;     // also write autorun.inf
    bool check = false;       // read outdir back instead
    std::string preview;      // a .png to draw the start screen into, from description or (a folder) outdir
};

int RunCreate(const CreateOptions& options, Console& console);
int RunList(const ListOptions& options, Console& console);
int RunTest(const ReadOptions& options, Console& console);
int RunExtract(const ReadOptions& options, Console& console);
// test of two or more archives, on up to threads worker threads (0: one per core), each archive's
// lines in the order given; the exit status is the worst of theirs. volumeDirs: --volume-dir.
int RunTestMany(const std::vector<std::string>& archives, const std::vector<std::string>& volumeDirs, int threads,
                Console& console);
// test --json of one or more archives: one document on standard output (nothing on standard error
// but a failure to write it); the exit status is the worst of the archives'.
int RunTestReport(const std::vector<std::string>& archives, const std::vector<std::string>& volumeDirs, int threads,
                  Console& console);
// What became of standard output once a command printed to it: kExitOk, 141 where its reader went
// away, else kExitOutput after a message.
int OutputResult(Console& console);
// A stored name (code page 1252, "\\" between directories) in UTF-8 with this system's separator,
// as list shows it.
std::string PathOfStored(const std::string& stored);
int RunDisc(const DiscOptions& options, Console& console);
int RunDiscCheck(const DiscOptions& options, Console& console);

}  // namespace qarc
