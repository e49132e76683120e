// main.cpp — qarc's command line: create, list, test, extract.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/qarc/commands.h"
#include "tools/qarc/exit_codes.h"

namespace {

const char* kExitCodeText =
    "Exit status: 0 success; 1 the archive cannot be read (missing or damaged volume, bad data, checksum "
    "mismatch); 2 command-line error; 3 an input file cannot be stored; 4 a file or volume cannot be "
    "written, or an archive is in the way; 5 a NAME is not in the archive; 130 interrupted.";

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"qarc: creates, lists, tests and extracts archives (.q, with volumes .002, .003, ...)", "qarc"};
    app.footer(kExitCodeText);
    app.require_subcommand(1);
    bool quiet = false, verbose = false;
    auto addVerbosity = [&](CLI::App* command) {
        command->add_flag("-q,--quiet", quiet, "No progress and no summary; failures only");
        command->add_flag("-v,--verbose", verbose, "Name every entry and volume");
    };

    qarc::CreateOptions create;
    CLI::App* createCommand = app.add_subcommand("create", "Make an archive from files and directories");
    createCommand->add_option("ARCHIVE", create.archive, "First volume to write, e.g. pack.q")->required();
    createCommand->add_option("FILE", create.inputs, "Files, and directories to store with everything below them")
        ->required();
    createCommand->add_option("-w,--window-bits", create.windowBits, "Window of 2^N bytes, 9 to 21")
        ->capture_default_str();
    createCommand->add_option("--volume-size", create.volumeSize,
                              "Largest volume file, in bytes or with k, m or g (1440k for a floppy); "
                              "the default is one volume");
    createCommand->add_option("--version1", create.version1, "Header byte version1, 0 to 255")->capture_default_str();
    createCommand->add_option("--version2", create.version2, "Header byte version2, 0 to 255; 90 or more unless version1 is 0")
        ->capture_default_str();
    createCommand->add_option("--parser", create.parser, "greedy, lazy or optimal (default: optimal)");
    createCommand->add_option("-T,--threads", create.threads,
                              "Threads that parse at once, 0 for one per core (the default); the archive is the "
                              "same whatever the number");
    createCommand->add_flag("-f,--force", create.force, "Replace an existing archive");
    addVerbosity(createCommand);
    createCommand->footer(kExitCodeText);

    qarc::ListOptions list;
    CLI::App* listCommand = app.add_subcommand("list", "Show the entries: size, date and time, name, and totals");
    listCommand->add_option("ARCHIVE", list.archive, "First volume of the archive")->required();
    listCommand->add_flag("--json", list.json, "Print the directory as JSON");
    addVerbosity(listCommand);
    listCommand->footer(kExitCodeText);

    qarc::ReadOptions test;
    CLI::App* testCommand = app.add_subcommand("test", "Decode every entry and check its checksum; write nothing");
    testCommand->add_option("ARCHIVE", test.archive, "First volume of the archive")->required();
    addVerbosity(testCommand);
    testCommand->footer(kExitCodeText);

    qarc::ReadOptions extract;
    CLI::App* extractCommand = app.add_subcommand("extract", "Write entries, in directory order, with their dates and times");
    extractCommand->add_option("ARCHIVE", extract.archive, "First volume of the archive")->required();
    extractCommand->add_option("NAME", extract.names, "Entries to extract, matched without regard to case (default: all)");
    extractCommand->add_option("-d,--directory", extract.destination, "Destination directory, made if missing")
        ->capture_default_str();
    extractCommand->add_flag("--keep-paths", extract.keepPaths,
                             "Keep the directories of stored names (default: the file-name part only)");
    addVerbosity(extractCommand);
    extractCommand->footer(kExitCodeText);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "qarc: %s\n", e.what());
        std::fprintf(stderr, "Run 'qarc --help' or 'qarc COMMAND --help' for usage.\n");
        return qarc::kExitUsage;
    }
    if (quiet && verbose) {
        std::fprintf(stderr, "qarc: -q and -v exclude each other\n");
        return qarc::kExitUsage;
    }
    qarc::Console console(quiet ? qarc::Verbosity::Quiet : verbose ? qarc::Verbosity::Verbose : qarc::Verbosity::Normal);
    if (*createCommand) return qarc::RunCreate(create, console);
    if (*listCommand) return qarc::RunList(list, console);
    if (*testCommand) return qarc::RunTest(test, console);
    return qarc::RunExtract(extract, console);
}
