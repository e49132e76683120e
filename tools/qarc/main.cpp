// main.cpp — qarc's command line: create, list, info, test, extract, disc. The option table below is
// the only one: --help, the man page (--help-man) and the bash completion (--help-bash-completion)
// are all made from it.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "tools/qarc/commands.h"
#include "tools/qarc/exit_codes.h"
#include "tools/qarc/help_pages.h"
#include "tools/qarc/qarc_main.h"

#ifndef QARC_VERSION
#define QARC_VERSION "unknown"
#endif

namespace qarc {
namespace {

const char* kExitCodeText =
    "Exit status: 0 success; 1 the archive cannot be read (missing or damaged volume, bad data, checksum or digest "
    "mismatch, a stored name that cannot be extracted safely); 2 command-line error; 3 an input file cannot be "
    "stored; 4 a file or volume cannot be written, or an archive is in the way; 5 a NAME is not in the archive; "
    "128+N stopped by signal N (130 for Ctrl-C, 141 when the output's reader went away, 143 for SIGTERM).";

const char* kNameText =
    "Entries to use (default: all): exact names, wildcards (*, ?, [a-z]; case ignored, / and \\ alike, a leading ./ "
    "ignored; * crosses directories) or a directory, which selects everything below it";

// A CLI11 message on one line, as every qarc failure is.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// "usage: qarc list [OPTIONS] ARCHIVE (qarc list --help tells more)" for the command being parsed.
std::string UsageText(const CLI::App& app) {
    const std::vector<const CLI::App*> parsed = app.get_subcommands([](const CLI::App* command) { return command->parsed(); });
    const CLI::App* command = parsed.empty() ? nullptr : parsed.back();
    return "usage: " + UsageLine(command) + " (" + (command == nullptr ? "qarc" : "qarc " + command->get_name()) +
           " --help tells more)";
}

// test takes several archives when every operand names one: a NAME seldom ends in .q.
bool EndsInQ(const std::string& operand) {
    return operand.size() > 2 && operand[operand.size() - 2] == '.' &&
           (operand.back() == 'q' || operand.back() == 'Q');
}

}  // namespace

int QarcMain(const std::vector<std::string>& args) {
    CLI::App app{"qarc: creates, lists, tests and extracts archives (.q, with volumes .002, .003, ...)", "qarc"};
    app.footer(kExitCodeText);
    app.require_subcommand(1);
    // CLI11 takes "/x" for an option where _WIN32 is defined: "/tmp/x.q" would be lost.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("qarc ") + QARC_VERSION);
    bool quiet = false, verbose = false;
    auto addVerbosity = [&](CLI::App* command) {
        command->add_flag("-q,--quiet", quiet, "No progress and no summary; failures only");
        command->add_flag("-v,--verbose", verbose, "Name every entry and volume");
    };
    auto addVolumeDir = [](CLI::App* command, std::vector<std::string>& into) {
        command->add_option("--volume-dir", into,
                            "Look for later volumes in DIR when they are not beside the one before; may be given "
                            "several times, the folders are tried in order")
            ->type_name("DIR")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->allow_extra_args(false);
    };

    CreateOptions create;
    CLI::App* createCommand = app.add_subcommand("create", "Make an archive from files and directories")->alias("c");
    createCommand->add_option("ARCHIVE", create.archive, "First volume to write, e.g. pack.q")->required();
    createCommand->add_option("FILE", create.inputs, "Files, and directories to store with everything below them")
        ->required();
    createCommand->add_option("-w,--window-bits", create.windowBits, "Window of 2^N bytes, 9 to 21")
        ->capture_default_str();
    createCommand->add_option("--volume-size", create.volumeSize,
                              "Largest volume file: bytes, optionally with k, m or g (powers of 1024), or what a "
                              "formatted medium holds: 1.44m, 1.2m, 720k, 360k (floppies), cd650, cd700; "
                              "the default is one volume")
        ->type_name("SIZE");
    createCommand->add_option("--version1", create.version1, "Header byte version1, 0 to 255")->capture_default_str();
    createCommand->add_option("--version2", create.version2, "Header byte version2, 0 to 255; 90 or more unless version1 is 0")
        ->capture_default_str();
    createCommand->add_option("--parser", create.parser, "greedy, lazy or optimal (default: optimal)")
        ->type_name("greedy|lazy|optimal");
    createCommand->add_option("-T,--threads", create.threads,
                              "Threads that parse at once, 0 for one per core (the default); the archive is the "
                              "same whatever the number");
    CLI::Option* parserOption = createCommand->get_option("--parser");
    for (int level = 0; level <= 9; ++level) {
        CLI::Option* flag = createCommand->add_flag_callback(
            "-" + std::to_string(level), [&create, level] { create.level = level; },
            "-0 (fastest) to -9 (smallest): parser and search depth together; the default is -6");
        flag->excludes(parserOption);
        if (level > 0) flag->group("");
    }
    createCommand->add_option("--memory-limit", create.memoryLimit,
                              "Memory create may use at most, in bytes (k, m, g: powers of 1024) or as a share of "
                              "the memory (25%, the default): fewer threads where more would not fit; the "
                              "archive is the same whatever the limit")
        ->type_name("SIZE");
    createCommand->add_flag("-f,--force", create.force,
                            "Replace an existing archive; only volumes a full read shows to be its own are "
                            "replaced or removed");
    createCommand->add_flag("--share-volume-names", create.shareVolumeNames,
                            "Write a set even though another archive's volumes have the same names (my.002 for "
                            "my.disk.set.q and my.other.q); none of its volumes is replaced");
    createCommand->add_flag("--skip-unstorable", create.skipUnstorable,
                            "Leave out, with a warning, files that cannot be stored (special, unreadable, too large, "
                            "names code page 1252 cannot write) instead of failing");
    addVerbosity(createCommand);
    createCommand->footer(kExitCodeText);

    ListOptions list;
    CLI::App* listCommand = app.add_subcommand("list", "Show the entries: size, date and time, name, and totals")->alias("l");
    std::vector<std::string> listArchives;
    listCommand->add_option("ARCHIVE", listArchives, "First volume of the archive; several are listed one after another")
        ->required();
    listCommand->add_flag("--json", list.json, "Print the directory as JSON");
    addVolumeDir(listCommand, list.volumeDirs);
    listCommand->add_flag("-q,--quiet", quiet, "The entries only: no heading and no totals");
    listCommand->add_flag("-v,--verbose", verbose, "As info: the header, the volumes and each entry's offset");
    listCommand->footer(kExitCodeText);

    ListOptions info;
    info.details = true;
    CLI::App* infoCommand =
        app.add_subcommand("info", "Show the header bytes, window, directory size, volumes and each entry's place");
    infoCommand->add_option("ARCHIVE", info.archive, "First volume of the archive")->required();
    infoCommand->add_flag("--full", info.fullRead,
                          "Decode everything first, to learn where each entry begins and how many volumes the stream uses");
    infoCommand->add_flag("--json", info.json, "Print it as JSON");
    addVolumeDir(infoCommand, info.volumeDirs);
    infoCommand->footer(kExitCodeText);

    ReadOptions test;
    CLI::App* testCommand =
        app.add_subcommand("test", "Decode entries, check checksums, digests and stored names; write nothing")->alias("t");
    testCommand->add_option("ARCHIVE", test.archive, "First volume of the archive")->required();
    testCommand->add_option("NAME", test.names,
                            std::string(kNameText) + ". When every operand ends in .q they are all archives, "
                            "tested at once, each reported in the order given");
    int testThreads = 0;
    testCommand->add_option("-T,--threads", testThreads,
                            "Archives decoded at once when several are given, 0 for one per core (the default)");
    addVolumeDir(testCommand, test.volumeDirs);
    addVerbosity(testCommand);
    testCommand->footer(kExitCodeText);

    ReadOptions extract;
    CLI::App* extractCommand =
        app.add_subcommand("extract", "Write entries, in directory order, with their dates and times")->alias("x");
    extractCommand->add_option("ARCHIVE", extract.archive, "First volume of the archive")->required();
    extractCommand->add_option("NAME", extract.names, kNameText);
    extractCommand->add_option("-d,--directory", extract.destination, "Destination directory, made if missing")
        ->capture_default_str()
        ->type_name("DIR");
    bool keepPaths = false;
    CLI::Option* junk = extractCommand->add_flag(
        "-j,--junk-paths", extract.junkPaths, "Write each entry under its file-name part only (default: its whole stored path)");
    extractCommand->add_flag("--keep-paths", keepPaths, "Keep the directories of stored names (the default)")->excludes(junk);
    bool noOverwrite = false, overwrite = false;
    CLI::Option* keep = extractCommand->add_flag("-n,--no-overwrite", noOverwrite, "Keep files that are already there");
    extractCommand->add_flag("-o,--overwrite", overwrite,
                             "Replace files that are already there, and let a later entry replace an earlier one "
                             "of the same name (default: ask on a terminal, else keep them and fail)")
        ->excludes(keep);
    extractCommand->add_flag("-p,--stdout", extract.toStdout,
                             "Write the entries' bytes to standard output, in directory order, as they decode");
    extractCommand->add_flag("--salvage", extract.salvage,
                             "Keep what decodes of a damaged entry, before the damage, as NAME.damaged (never under "
                             "its own name)");
    addVolumeDir(extractCommand, extract.volumeDirs);
    addVerbosity(extractCommand);
    extractCommand->footer(kExitCodeText);

    DiscOptions disc;
    std::string discFirst, discSecond;
    CLI::App* discCommand = app.add_subcommand(
        "disc", "Make a setup disc folder from a TOML description: the launcher with its texts, file list and "
                "pictures, and the archives in their volumes; or read one back with --check OUTDIR");
    discCommand->add_option("DESCRIPTION", discFirst, "The disc's description (with --check: the disc's folder)")
        ->required();
    discCommand->add_option("OUTDIR", discSecond, "The folder to make the disc in, new or empty");
    discCommand->add_option("--launcher", disc.launcher,
                            "The prebuilt QUILLON.exe to copy (default: the one beside qarc, then the installed one)")
        ->type_name("FILE");
    discCommand->add_flag("--autorun", disc.autorun, "Also write autorun.inf, which starts the launcher");
    discCommand->add_flag("--check", disc.check,
                          "Read the disc in OUTDIR back: the launcher's rows, the archives they name, each target and "
                          "the volumes present");
    addVerbosity(discCommand);
    discCommand->footer(
        "Exit status: 0 the disc is made (--check: every row will unpack and the installer start); 1 --check found "
        "a row that will fail; 2 command-line or description error, a row that does not match its archive "
        "included; 3 a file the description names is missing or unfit (a picture of the wrong size, the launcher); "
        "4 OUTDIR is not empty or cannot be written; 128+N stopped by signal N. Nothing is left in OUTDIR on failure.");

    // Build-time generators, kept out of --help.
    if (args.size() == 2 && args[1] == "--help-man") {
        std::fputs(ManPage(app, QARC_VERSION, kExitCodeText).c_str(), stdout);
        return kExitOk;
    }
    if (args.size() == 2 && args[1] == "--help-bash-completion") {
        std::fputs(BashCompletion(app).c_str(), stdout);
        return kExitOk;
    }
    // CLI11 takes the first word that is no command for a stray argument and then asks for a
    // command; said plainly here.
    if (args.size() > 1 && !args[1].empty() && args[1][0] != '-') {
        bool known = false;
        for (const CLI::App* command : app.get_subcommands({}))
            known = known || command->check_name(args[1]);
        if (!known) {
            std::fprintf(stderr, "qarc: unknown command %s; %s\n", args[1].c_str(), UsageText(app).c_str());
            return kExitUsage;
        }
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "qarc: %s; %s\n", OneLine(e.what()).c_str(), UsageText(app).c_str());
        return kExitUsage;
    }
    if (quiet && verbose) {
        std::fprintf(stderr, "qarc: -q and -v exclude each other; %s\n", UsageText(app).c_str());
        return kExitUsage;
    }
    Console console(quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal);
    console.SetUsage(UsageText(app));
    if (*createCommand) return RunCreate(create, console);
    if (*listCommand) {
        list.details = verbose;
        if (listArchives.size() == 1) {
            list.archive = listArchives.front();
            return RunList(list, console);
        }
        // As for test: several operands are archives only when each names one.
        if (!std::all_of(listArchives.begin(), listArchives.end(), EndsInQ)) {
            console.UsageError("list takes one ARCHIVE, or several whose names end in .q");
            return kExitUsage;
        }
        if (list.json) {
            console.UsageError("list --json takes one archive");
            return kExitUsage;
        }
        int result = kExitOk;
        for (size_t i = 0; i < listArchives.size(); ++i) {
            if (i > 0) console.Info("");  // each listing begins with its own "Archive:" heading
            list.archive = listArchives[i];
            result = WorseExit(result, RunList(list, console));
        }
        return result;
    }
    if (*infoCommand) return RunList(info, console);
    if (*discCommand) {
        if (disc.check ? !discSecond.empty() : discSecond.empty()) {
            std::fprintf(stderr, disc.check ? "qarc: disc --check takes the disc's folder alone\n"
                                            : "qarc: disc takes a DESCRIPTION and an OUTDIR\n");
            return kExitUsage;
        }
        disc.description = disc.check ? std::string() : discFirst;
        disc.outdir = disc.check ? discFirst : discSecond;
        return RunDisc(disc, console);
    }
    if (*testCommand) {
        std::vector<std::string> operands{test.archive};
        operands.insert(operands.end(), test.names.begin(), test.names.end());
        if (operands.size() == 1 || !std::all_of(operands.begin(), operands.end(), EndsInQ))
            return RunTest(test, console);
        if (testThreads < 0) {
            console.UsageError("-T takes 0 (one per core) or more");
            return kExitUsage;
        }
        return RunTestMany(operands, test.volumeDirs, testThreads, console);
    }
    extract.overwrite = overwrite ? Overwrite::Always : noOverwrite ? Overwrite::Never : Overwrite::Ask;
    return RunExtract(extract, console);
}

}  // namespace qarc
