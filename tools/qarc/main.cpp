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
// Fallback for a build that does not define the version; --version and the man page both print it.
#define QARC_VERSION "unknown"
#endif

namespace qarc {
namespace {

// Shared by the general help, the man page and every command except disc, whose codes mean other
// things. The numbers have to agree with exit_codes.h and InterruptExitCode(): 141 is 128 plus
// SIGPIPE (13), 143 is 128 plus SIGTERM (15).
const char* kExitCodeText =
    "Exit status: 0 success; 1 the archive cannot be read (missing or damaged volume, bad data, checksum or digest "
    "mismatch, a stored name that cannot be extracted safely); 2 command-line error; 3 an input file cannot be "
    "stored; 4 a file or volume cannot be written, or an archive is in the way; 5 a NAME is not in the archive; "
    "128+N stopped by signal N (130 for Ctrl-C, 141 when the output's reader went away, 143 for SIGTERM).";

// extract shows this text as it stands, while test appends a sentence about operands ending in .q,
// so it has no final full stop.
const char* kNameText =
    "Entries to use (default: all): exact names, wildcards (*, ?, [a-z]; case ignored, / and \\ alike, a leading ./ "
    "ignored; * crosses directories) or a directory, which selects everything below it";

// A CLI11 message on one line, as every qarc failure is.
std::string OneLine(std::string text) {
    // Breaks become spaces first, so that a message ending in a line break leaves only spaces for
    // the trim below: "a\nb\n" becomes "a b".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// "usage: qarc list [OPTIONS] ARCHIVE (qarc list --help tells more)" for the command being parsed.
std::string UsageText(const CLI::App& app) {
    // The filter keeps only commands that parsing has reached. Before parse() runs, as in
    // EarlyExit, there are none, and the general usage line is given instead of a command's own.
    const std::vector<const CLI::App*> parsed = app.get_subcommands([](const CLI::App* command) { return command->parsed(); });
    const CLI::App* command = parsed.empty() ? nullptr : parsed.back();
    return "usage: " + UsageLine(command) + " (" + (command == nullptr ? "qarc" : "qarc " + command->get_name()) +
           " --help tells more)";
}

// test takes several archives when every operand names one: a NAME seldom ends in .q.
bool EndsInQ(const std::string& operand) {
    // The size test comes first so that the index below cannot run off the front. It also refuses
    // a bare ".q": "a.q" and "A.Q" pass, ".q" does not.
    return operand.size() > 2 && operand[operand.size() - 2] == '.' &&
           (operand.back() == 'q' || operand.back() == 'Q');
}

// Every command's options, filled in by CLI11 as it parses.
struct CommandLine {
    // CLI11 keeps references to the members that the options are bound to, so this object must
    // stay where it is from the first Add... call until the parsed command has run.
    CLI::App app{"qarc: creates, lists, tests and extracts archives (.q, with volumes .002, .003, ...)", "qarc"};
    // One pair serves all commands, since only one command runs. QarcMain turns it into the
    // console's verbosity, and list also reads verbose as a request for details.
    bool quiet = false, verbose = false;
    CreateOptions create;
    // Both are carried out by RunList; info differs by having details switched on from the start.
    ListOptions list, info;
    // Kept apart from list because ListOptions names a single archive; RunListOperands puts these
    // into it one at a time.
    std::vector<std::string> listArchives;
    ReadOptions test, extract;
    int testThreads = 0;
    bool testJson = false;
    // The two overwrite flags are folded into extract's single Overwrite value in
    // RunParsedCommand, once parsing is over.
    bool keepPaths = false, noOverwrite = false, overwrite = false;
    DiscOptions disc;
    // Plain operands, because which of them is the description and which the folder depends on
    // --check and --preview; RunDiscOperands assigns them.
    std::string discFirst, discSecond;
    // Owned by app. After parsing, each one tests true if its command was given, which is how
    // RunParsedCommand chooses, so all must be set before it runs.
    CLI::App *createCommand = nullptr, *listCommand = nullptr, *infoCommand = nullptr, *testCommand = nullptr,
             *extractCommand = nullptr, *discCommand = nullptr;

    void AddVerbosity(CLI::App* command) {
        command->add_flag("-q,--quiet", quiet, "No progress and no summary; failures only");
        command->add_flag("-v,--verbose", verbose, "Name every entry and volume");
    }
    // Static, with the target passed in, because each command collects folders into its own
    // options. Without allow_extra_args(false) an option bound to a vector would go on taking
    // operands: in "--volume-dir d a.q" the archive would become a second folder. TakeAll gathers
    // the values of repeated options in the order given.
    static void AddVolumeDir(CLI::App* command, std::vector<std::string>& into) {
        command->add_option("--volume-dir", into,
                            "Look for later volumes in DIR when they are not beside the one before; may be given "
                            "several times, the folders are tried in order")
            ->type_name("DIR")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->allow_extra_args(false);
    }
};

// The options write straight into line.create, which RunCreate receives without further
// translation. Ranges given in the help texts, such as 9 to 21 for the window, are not enforced by
// the parser here.
void AddCreateCommand(CommandLine& line) {
    CreateOptions& create = line.create;
    CLI::App* createCommand = line.app.add_subcommand("create", "Make an archive from files and directories")->alias("c");
    line.createCommand = createCommand;
    createCommand->add_option("ARCHIVE", create.archive, "First volume to write, e.g. pack.q")->required();
    createCommand->add_option("FILE", create.inputs, "Files, and directories to store with everything below them")
        ->required();
    // capture_default_str copies the member's present value into the help, so the default is
    // stated once, in CreateOptions.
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
    // Looked up again because the add_option chain above does not keep the option, and the level
    // flags need it for their exclusion.
    CLI::Option* parserOption = createCommand->get_option("--parser");
    // Makes ten separate flags, -0 to -9. The callback captures level by value, because the loop
    // variable is gone by the time parsing calls it, and create by reference, which lives on in
    // the CommandLine. Giving -7 thus sets create.level to 7.
    for (int level = 0; level <= 9; ++level) {
        CLI::Option* flag = createCommand->add_flag_callback(
            "-" + std::to_string(level), [&create, level] { create.level = level; },
            "-0 (fastest) to -9 (smallest): parser and search depth together; the default is -6");
        // A level already chooses the parser, so naming one as well is reported as a command-line
        // error.
        flag->excludes(parserOption);
        // An empty group hides an option from the help. Only -0 stays visible, and its description
        // speaks for all ten.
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
    line.AddVerbosity(createCommand);
    createCommand->footer(kExitCodeText);

}

// Adds list and info together, since both fill a ListOptions. Only list accepts several archives
// and the verbosity flags.
void AddListCommands(CommandLine& line) {
    ListOptions& list = line.list;
    CLI::App* listCommand = line.app.add_subcommand("list", "Show the entries: size, date and time, name, and totals")->alias("l");
    line.listCommand = listCommand;
    listCommand->add_option("ARCHIVE", line.listArchives, "First volume of the archive; several are listed one after another")
        ->required();
    listCommand->add_flag("--json", list.json, "Print the directory as JSON");
    CommandLine::AddVolumeDir(listCommand, list.volumeDirs);
    // Registered here instead of through AddVerbosity because the help differs for list. The same
    // two members are set, so the check in QarcMain that -q and -v are not combined covers list
    // too.
    listCommand->add_flag("-q,--quiet", line.quiet, "The entries only: no heading and no totals");
    listCommand->add_flag("-v,--verbose", line.verbose, "As info: the header, the volumes and each entry's offset");
    listCommand->footer(kExitCodeText);

    ListOptions& info = line.info;
    // Set once here, as no option of info changes it; for list the same field is overwritten from
    // -v just before the run.
    info.details = true;
    CLI::App* infoCommand =
        line.app.add_subcommand("info", "Show the header bytes, window, directory size, volumes and each entry's place");
    line.infoCommand = infoCommand;
    infoCommand->add_option("ARCHIVE", info.archive, "First volume of the archive")->required();
    infoCommand->add_flag("--full", info.fullRead,
                          "Decode everything first, to learn where each entry begins and how many volumes the stream uses");
    infoCommand->add_flag("--json", info.json, "Print it as JSON");
    CommandLine::AddVolumeDir(infoCommand, info.volumeDirs);
    infoCommand->footer(kExitCodeText);

}

// Adds test and extract, which share ReadOptions. For both, the first operand lands in archive and
// the rest in names; only test may later take those names for further archives.
void AddReadCommands(CommandLine& line) {
    ReadOptions& test = line.test;
    CLI::App* testCommand =
        line.app.add_subcommand("test", "Decode entries, check checksums, digests and stored names; write nothing")->alias("t");
    line.testCommand = testCommand;
    testCommand->add_option("ARCHIVE", test.archive, "First volume of the archive")->required();
    // The help is built as a std::string because kNameText is a pointer and could not be joined to
    // a literal with + directly.
    testCommand->add_option("NAME", test.names,
                            std::string(kNameText) + ". When every operand ends in .q they are all archives, "
                            "tested at once, each reported in the order given");
    testCommand->add_option("-T,--threads", line.testThreads,
                            "Archives decoded at once when several are given, 0 for one per core (the default)");
    testCommand->add_flag("--json", line.testJson,
                          "Print one JSON document: for each archive its verdict, the volumes found and missing, "
                          "each entry's result and the bytes a salvage would keep (every operand is an archive)");
    CommandLine::AddVolumeDir(testCommand, test.volumeDirs);
    line.AddVerbosity(testCommand);
    testCommand->footer(kExitCodeText);


    ReadOptions& extract = line.extract;
    CLI::App* extractCommand =
        line.app.add_subcommand("extract", "Write entries, in directory order, with their dates and times")->alias("x");
    line.extractCommand = extractCommand;
    extractCommand->add_option("ARCHIVE", extract.archive, "First volume of the archive")->required();
    extractCommand->add_option("NAME", extract.names, kNameText);
    extractCommand->add_option("-d,--directory", extract.destination, "Destination directory, made if missing")
        ->capture_default_str()
        ->type_name("DIR");
    // The handle is kept so that --keep-paths can exclude it.
    CLI::Option* junk = extractCommand->add_flag(
        "-j,--junk-paths", extract.junkPaths, "Write each entry under its file-name part only (default: its whole stored path)");
    // Keeping paths is what happens anyway, so this flag only spells out the default and makes a
    // command line that also has -j an error.
    extractCommand->add_flag("--keep-paths", line.keepPaths, "Keep the directories of stored names (the default)")->excludes(junk);
    // The exclusion on --overwrite below means that at most one of the two is set when
    // RunParsedCommand picks the Overwrite value.
    CLI::Option* keep = extractCommand->add_flag("-n,--no-overwrite", line.noOverwrite, "Keep files that are already there");
    extractCommand->add_flag("-o,--overwrite", line.overwrite,
                             "Replace files that are already there, and let a later entry replace an earlier one "
                             "of the same name (default: ask on a terminal, else keep them and fail)")
        ->excludes(keep);
    extractCommand->add_flag("-p,--stdout", extract.toStdout,
                             "Write the entries' bytes to standard output, in directory order, as they decode");
    extractCommand->add_flag("--salvage", extract.salvage,
                             "Keep what decodes of a damaged entry, before the damage, as NAME.damaged (never under "
                             "its own name)");
    CommandLine::AddVolumeDir(extractCommand, extract.volumeDirs);
    line.AddVerbosity(extractCommand);
    extractCommand->footer(kExitCodeText);

}

// Only the first operand is required here, because --check and --preview work on one path alone.
// RunDiscOperands enforces the number that each mode needs.
void AddDiscCommand(CommandLine& line) {
    DiscOptions& disc = line.disc;
    CLI::App* discCommand = line.app.add_subcommand(
        "disc", "Make a setup disc folder from a TOML description: the launcher with its texts, file list and "
                "pictures, and the archives in their volumes; or read one back with --check OUTDIR");
    discCommand->add_option("DESCRIPTION", line.discFirst, "The disc's description (with --check: the disc's folder)")
        ->required();
    discCommand->add_option("OUTDIR", line.discSecond, "The folder to make the disc in, new or empty");
    discCommand->add_option("--launcher", disc.launcher,
                            "The prebuilt QUILLON.exe to copy (default: the one beside qarc, then the installed one)")
        ->type_name("FILE");
    discCommand->add_flag("--autorun", disc.autorun, "Also write autorun.inf, which starts the launcher");
    discCommand->add_option("--preview", disc.preview,
                            "Draw the start screen the launcher will show into FILE (.png), from DESCRIPTION or a "
                            "disc's folder, and write nothing else")
        ->type_name("FILE");
    discCommand->add_flag("--check", disc.check,
                          "Read the disc in OUTDIR back: the launcher's rows, the archives they name, each target and "
                          "the volumes present");
    line.AddVerbosity(discCommand);
    // disc has its own exit text since its codes differ: 1, for example, is a row that --check
    // finds will fail, not an unreadable archive.
    discCommand->footer(
        "Exit status: 0 the disc is made (--check: every row will unpack and the installer start); 1 --check found "
        "a row that will fail; 2 command-line or description error, a row that does not match its archive "
        "included; 3 a file the description names is missing or unfit (a picture of the wrong size, the launcher); "
        "4 OUTDIR is not empty or cannot be written; 128+N stopped by signal N. Nothing is left in OUTDIR on failure. "
        "A text the start screen draws wider than the room its window leaves it is a warning, measured in the widths "
        "of the system font Windows draws it in (as Wine draws it: a stand-in).");

    line.discCommand = discCommand;
}

// The build-time generators (kept out of --help) and a first word that is no command, said plainly:
// CLI11 would take it for a stray argument and then ask for a command. -1 when parsing should go on.
int EarlyExit(const CommandLine& line, const std::vector<std::string>& args) {
    // args[0] is the program's name, so this matches only when the option stands alone. It is
    // never registered with CLI11, which keeps it out of the help; together with other arguments
    // it goes on to the parser as an unknown option.
    if (args.size() == 2 && args[1] == "--help-man") {
        std::fputs(ManPage(line.app, QARC_VERSION, kExitCodeText).c_str(), stdout);
        return kExitOk;
    }
    if (args.size() == 2 && args[1] == "--help-bash-completion") {
        std::fputs(BashCompletion(line.app).c_str(), stdout);
        return kExitOk;
    }
    // Only the first word is judged, and options are left to CLI11: "qarc lst a.q" is reported
    // here, "qarc --version" goes on.
    if (args.size() > 1 && !args[1].empty() && args[1][0] != '-') {
        bool known = false;
        // The empty filter asks for every command, whereas the call without arguments returns just
        // the parsed ones, and nothing is parsed yet. check_name accepts the aliases as well, so
        // "x" counts as extract.
        for (const CLI::App* command : line.app.get_subcommands({}))
            known = known || command->check_name(args[1]);
        if (!known) {
            std::fprintf(stderr, "qarc: unknown command %s; %s\n", args[1].c_str(), UsageText(line.app).c_str());
            return kExitUsage;
        }
    }
    return -1;
}

// list of one archive, or of several whose names each end in .q.
int RunListOperands(CommandLine& line, Console& console) {
    ListOptions& list = line.list;
    // Makes "list -v" take the same detailed form as info.
    list.details = line.verbose;
    // A single archive may have any name; the .q rule applies only from two operands on.
    if (line.listArchives.size() == 1) {
        list.archive = line.listArchives.front();
        return RunList(list, console);
    }
    // As for test: several operands are archives only when each names one.
    if (!std::all_of(line.listArchives.begin(), line.listArchives.end(), EndsInQ)) {
        console.UsageError("list takes one ARCHIVE, or several whose names end in .q");
        return kExitUsage;
    }
    // Each archive is listed by a RunList call of its own, so several would print several
    // documents one after another instead of one.
    if (list.json) {
        console.UsageError("list --json takes one archive");
        return kExitUsage;
    }
    // A failing archive does not end the loop: the rest are still listed, and WorseExit folds each
    // result into the one returned.
    int result = kExitOk;
    for (size_t i = 0; i < line.listArchives.size(); ++i) {
        if (i > 0) console.Info("");  // each listing begins with its own "Archive:" heading
        list.archive = line.listArchives[i];
        result = WorseExit(result, RunList(list, console));
    }
    return result;
}

int RunDiscOperands(CommandLine& line, Console& console) {
    DiscOptions& disc = line.disc;
    // True for the modes that take a single path and make no disc folder.
    const bool alone = disc.check || !disc.preview.empty();
    if (disc.check && !disc.preview.empty()) {
        std::fprintf(stderr, "qarc: disc --check and --preview exclude each other\n");
        return kExitUsage;
    }
    // The second operand must be absent in the single-path modes and present otherwise: "disc
    // --check out more" and "disc my.toml" are both refused.
    if (alone ? !line.discSecond.empty() : line.discSecond.empty()) {
        std::fprintf(stderr, disc.check   ? "qarc: disc --check takes the disc's folder alone\n"
                             : alone      ? "qarc: disc --preview takes a DESCRIPTION or a disc's folder alone\n"
                                          : "qarc: disc takes a DESCRIPTION and an OUTDIR\n");
        return kExitUsage;
    }
    // "disc my.toml out" gives description "my.toml" and outdir "out". "disc --check out" gives an
    // empty description and outdir "out". With --preview both fields get the one operand, as it
    // may be either a description or a disc's folder.
    disc.description = disc.check ? std::string() : line.discFirst;
    disc.outdir = alone ? line.discFirst : line.discSecond;
    return RunDisc(disc, console);
}

// test of one archive (with NAMEs), or of several at once when every operand ends in .q.
int RunTestOperands(CommandLine& line, Console& console) {
    ReadOptions& test = line.test;
    // The parser split the operands into ARCHIVE and NAMEs; they are joined again here because
    // they may all turn out to be archives.
    std::vector<std::string> operands{test.archive};
    operands.insert(operands.end(), test.names.begin(), test.names.end());
    // One operand is an archive whatever it is called. With more, "a.q b.q" means two archives and
    // "a.q readme.txt" one archive and a NAME. A NAME that itself ends in .q is therefore taken
    // for an archive when all the others do too.
    const bool archivesOnly = operands.size() == 1 || std::all_of(operands.begin(), operands.end(), EndsInQ);
    if (line.testJson && !archivesOnly) {
        console.UsageError("test --json takes archives only (several when each name ends in .q), no NAMEs");
        return kExitUsage;
    }
    // The plain case, one archive with or without NAMEs, leaves here without using -T. What
    // remains is several archives, or a JSON report on one or more, so the thread count is checked
    // only below this line.
    if (!line.testJson && (operands.size() == 1 || !archivesOnly)) return RunTest(test, console);
    if (line.testThreads < 0) {
        console.UsageError("-T takes 0 (one per core) or more");
        return kExitUsage;
    }
    if (line.testJson) return RunTestReport(operands, test.volumeDirs, line.testThreads, console);
    return RunTestMany(operands, test.volumeDirs, line.testThreads, console);
}

// Relies on require_subcommand(1): exactly one command was parsed, so once the five tests have
// failed it can only be extract.
int RunParsedCommand(CommandLine& line, Console& console) {
    if (*line.createCommand) return RunCreate(line.create, console);
    if (*line.listCommand) return RunListOperands(line, console);
    if (*line.infoCommand) return RunList(line.info, console);
    if (*line.discCommand) return RunDiscOperands(line, console);
    if (*line.testCommand) return RunTestOperands(line, console);
    // With neither flag the choice is Ask; the parser has already refused both together.
    line.extract.overwrite = line.overwrite ? Overwrite::Always : line.noOverwrite ? Overwrite::Never : Overwrite::Ask;
    return RunExtract(line.extract, console);
}

}  // namespace

// Runs in a fixed order: the commands are registered first, since EarlyExit looks through them and
// makes its pages from them, then the line is parsed, and only then are the verbosity and the
// command known. args must hold at least the program's name.
int QarcMain(const std::vector<std::string>& args) {
    CommandLine line;
    CLI::App& app = line.app;
    app.footer(kExitCodeText);
    app.require_subcommand(1);
    // CLI11 takes "/x" for an option where _WIN32 is defined: "/tmp/x.q" would be lost.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("qarc ") + QARC_VERSION);
    AddCreateCommand(line);
    AddListCommands(line);
    AddReadCommands(line);
    AddDiscCommand(line);
    const int early = EarlyExit(line, args);
    if (early >= 0) return early;
    // Stopping one short of rend() drops the program's name: {"qarc", "list", "a.q"} becomes
    // {"a.q", "list"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive as exceptions, with code 0; app.exit prints their text
        // and returns 0. Real errors go on to the single line below and get kExitUsage in place of
        // CLI11's own numbers.
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "qarc: %s; %s\n", OneLine(e.what()).c_str(), UsageText(app).c_str());
        return kExitUsage;
    }
    // Tested once here for all commands, since the two flags are registered in more than one
    // place.
    if (line.quiet && line.verbose) {
        std::fprintf(stderr, "qarc: -q and -v exclude each other; %s\n", UsageText(app).c_str());
        return kExitUsage;
    }
    Console console(line.quiet ? Verbosity::Quiet : line.verbose ? Verbosity::Verbose : Verbosity::Normal);
    // By now UsageText finds the parsed command, so a usage error raised while the command runs
    // can show that command's own line.
    console.SetUsage(UsageText(app));
    return RunParsedCommand(line, console);
}

}  // namespace qarc
