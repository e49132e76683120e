// help_pages.cpp — roff and bash from the option table.
#include "tools/qarc/help_pages.h"

#include <algorithm>

#include "tools/qarc/size_text.h"

namespace qarc {
namespace {

// roff takes a leading "." or "'" as a request and "\" as an escape; "-" is a hyphen unless escaped.
std::string Roff(const std::string& text) {
    // A single pass over the input, so the backslashes added here are not escaped again. A text
    // starting ".bmp" comes out as "\&.bmp", where \& is roff's zero-width character that stops
    // the line from being a request.
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// Names o and output with type FILE give "\fB\-o\fR, \fB\-\-output\fR \fIFILE\fR". An option that
// expects no value is a flag and gets no placeholder.
std::string OptionNames(const CLI::Option* option) {
    std::string names;
    for (const std::string& s : option->get_snames()) names += (names.empty() ? "" : ", ") + ("\\fB\\-" + s + "\\fR");
    for (const std::string& l : option->get_lnames()) names += (names.empty() ? "" : ", ") + ("\\fB\\-\\-" + Roff(l) + "\\fR");
    if (option->get_expected_min() > 0) {
        std::string type = option->get_type_name();
        if (type.empty()) type = "VALUE";
        names += " \\fI" + Roff(type) + "\\fR";
    }
    return names;
}

// An empty group is CLI11's way to hide an option. The manual page and the bash completion both go
// through this filter, so a hidden option stays out of both.
std::vector<const CLI::Option*> VisibleOptions(const CLI::App* command) {
    std::vector<const CLI::Option*> options;
    for (const CLI::Option* option : command->get_options())
        if (!option->get_group().empty()) options.push_back(option);
    return options;
}

}  // namespace

// The keys of qarc disc's description, which no option table holds.
std::string DiscDescriptionSection() {
    struct Key {
        const char *key, *text;
    };
    // Write both fields as plain text: each goes through Roff below, and an escape written here by
    // hand would show up literally on the page.
    static const Key keys[] = {
        {"disk_folders", "true: the archives go to OUTDIR/Disk1 and string 1000 is \"1\" (default false)"},
        {"media", "every archive's volume size: 1.44m, 1.2m, 720k, 360k, cd650, cd700, a byte count, or \"none\" for one "
                  "volume; a folder that holds more than it is warned of (the launcher asks for no other disc)"},
        {"installer", "the file the launcher starts once every row is unpacked: install.exe in any case"},
        {"launcher_name", "the launcher's name on the disc (default QUILLON.EXE): a plain file name ending in .EXE, no "
                          "archive's; the version's InternalName and OriginalFilename follow it"},
        {"[texts] ID = \"TEXT\"", "a string of the launcher by id, in code page 1252, at most 4095 characters: 500 (unpacking "
                                "failed), 501 (the installer did not start), 502 (the splash's line), 503 (the system is too "
                                "old); other ids are taken with a warning, 100, 1000 and the rows' are made by qarc"},
        {"[images] logo, banner, icon", "paths of a 73 x 85 and a 237 x 59 .bmp (4 bits, the 16 standard colours) and a "
                                        "32 x 32 16-colour .ico"},
        {"[version]", "file_version, product_version (\"2.1.0.0\"), company_name, file_description, internal_name, "
                      "legal_copyright, legal_trademarks, original_filename, product_name, comments"},
        {"[[archive]] name, files, window_bits", "an archive: its plain file name, the files and folders it stores (each "
                                                 "under its own name), and its window (9 to 21, default 21)"},
        {"[[unpack]] target, archive, mode", "a row of the file list, in order: mode 0 unpacks every entry of the archive "
                                             "into the Windows directory (target is deleted afterwards), any other mode "
                                             "(up to 2147483647) the entry of the target's whole name"},
    };
    // The request lines (.SH, .TP) stay outside Roff, which would put \& before their dot and turn
    // them into ordinary text.
    std::string section = ".SH DISC DESCRIPTION\n" +
                          Roff("qarc disc reads a TOML file; paths in it are relative to its folder. Its keys:") + "\n";
    for (const Key& key : keys) section += ".TP\n\\fB" + Roff(key.key) + "\\fR\n" + Roff(key.text) + "\n";
    return section;
}

// Only text from outside goes through Roff; the requests and font changes are written here already
// escaped. The description and exitStatusText must each contain ": ", because only what follows
// the first colon and its space is printed.
std::string ManPage(const CLI::App& app, const std::string& version, const std::string& exitStatusText) {
    std::string page = ".TH QARC 1 \"\" \"qarc " + Roff(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\nqarc \\- " + Roff(app.get_description().substr(app.get_description().find(':') + 2)) + "\n";
    page += ".SH SYNOPSIS\n\\fBqarc\\fR \\fICOMMAND\\fR [\\fIOPTIONS\\fR] \\fIARCHIVE\\fR ...\n.br\n"
            "\\fBqarc \\-\\-help\\fR | \\fB\\-\\-version\\fR\n";
    page += ".SH COMMANDS\n";
    // The empty filter makes CLI11 return the subcommands that are defined; without an argument it
    // would return only those parsed from the command line.
    for (const CLI::App* command : app.get_subcommands({})) {
        std::string heading = "\\fB" + command->get_name() + "\\fR";
        for (const std::string& alias : command->get_aliases()) heading += ", \\fB" + alias + "\\fR";
        // Operands follow the heading in table order: a required one as " ARCHIVE", an optional
        // one as " [NAME...]", with the name in italics.
        std::string operands;
        for (const CLI::Option* option : command->get_options())
            if (option->get_positional())
                operands += " " + std::string(option->get_required() ? "\\fI" : "[\\fI") + option->get_name() +
                            (option->get_required() ? "\\fR" : "\\fR...]");
        // The full stop is added here, so a command's description must not end with one of its
        // own.
        page += ".SS " + heading + " [\\fIOPTIONS\\fR]" + operands + "\n" + Roff(command->get_description()) + ".\n";
        for (const CLI::Option* option : VisibleOptions(command)) {
            // An operand has neither short nor long names, so OptionNames would give it an empty
            // heading; its own name is used instead.
            page += ".TP\n" + (option->get_positional() ? "\\fI" + option->get_name() + "\\fR" : OptionNames(option)) +
                    "\n" + Roff(option->get_description()) + "\n";
        }
    }
    // .nf turns line filling off until .fi, so each example keeps its own line. This block does
    // not pass through Roff, so its hyphens are escaped by hand where they start an option.
    page += ".SH EXAMPLES\n.nf\n"
            "qarc create \\-\\-volume\\-size 1.44m pack.q src\n"
            "qarc list \\-v pack.q\n"
            "qarc test pack.q\n"
            "qarc extract pack.q \\-d out 'src/*.md' src/docs/\n"
            "qarc extract \\-p pack.q readme.txt | less\n"
            "qarc extract \\-\\-volume\\-dir /media/disc pack.q\n.fi\n";
    page += DiscDescriptionSection();
    page += ".SH EXIT STATUS\n" + Roff(exitStatusText.substr(exitStatusText.find(':') + 2)) + "\n";
    return page;
}

// The program itself has no parent in CLI11, so passing it gives the same general line as passing
// null.
std::string UsageLine(const CLI::App* command) {
    if (command == nullptr || command->get_parent() == nullptr) return "qarc COMMAND [OPTIONS] ARCHIVE ...";
    std::string line = "qarc " + command->get_name() + " [OPTIONS]";
    for (const CLI::Option* option : command->get_options()) {
        if (!option->get_positional()) continue;
        // An operand that can take more than one value gets " ...", so a required ARCHIVE followed
        // by an optional repeating NAME reads "ARCHIVE [NAME ...]".
        const std::string name = option->get_name() + (option->get_expected_max() > 1 ? " ..." : "");
        line += option->get_required() ? " " + name : " [" + name + "]";
    }
    return line;
}

namespace {

// What bash offers for an option's value: its own words ("greedy|lazy|optimal" as its type, the
// media of --volume-size), directories for DIR, files for FILE, and nothing for a number.
std::string ValueCompletion(const CLI::Option* option) {
    // The result is a bash statement, not a list of words: $cur stays literal here and is expanded
    // when the completion function runs.
    std::string words;
    const std::string type = option->get_type_name();
    // Tested before the type, because the words come from MediumNames, a list ended by a null
    // pointer, and not from the option's type text.
    if (option->check_lname("volume-size")) {
        for (const char* const* name = MediumNames(); *name != nullptr; ++name) words += std::string(words.empty() ? "" : " ") + *name;
    } else if (type.find('|') != std::string::npos) {
        words = type;
        // compgen -W splits its list at white space, so the bars have to become spaces.
        std::replace(words.begin(), words.end(), '|', ' ');
    } else if (type == "DIR") {
        return "COMPREPLY=($(compgen -d -- \"$cur\"))";
    } else if (type == "FILE") {
        return "COMPREPLY=($(compgen -f -- \"$cur\"))";
    } else {
        // Setting an empty reply, together with the return that the caller adds, keeps file names
        // from being offered where a number is wanted.
        return "COMPREPLY=()";
    }
    return "COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\"))";
}

}  // namespace

// Builds one case branch for each command. Inside a branch the word before the cursor is looked at
// first, for options that take a value; after that the current word decides between option names
// and operands.
std::string BashCompletion(const CLI::App& app) {
    std::string commands, cases;
    for (const CLI::App* command : app.get_subcommands({})) {
        // names becomes the branch's pattern, such as "name|alias", so an alias completes like its
        // command. Only the main name goes into commands, so aliases are not offered as words.
        std::string names = command->get_name(), words, valueCases;
        commands += " " + command->get_name();
        for (const std::string& alias : command->get_aliases()) names += "|" + alias;
        bool readsArchive = false, takesFiles = false;
        for (const CLI::Option* option : VisibleOptions(command)) {
            if (option->get_positional()) {
                readsArchive = readsArchive || option->get_name() == "ARCHIVE";
                takesFiles = takesFiles || option->get_name() == "FILE";
                continue;
            }
            // One string serves twice: "-o|--output" is a bash case pattern as it stands, and with
            // its bars turned into spaces it is the list of words to offer.
            std::string spellings;
            for (const std::string& s : option->get_snames()) spellings += (spellings.empty() ? "-" : "|-") + s;
            for (const std::string& l : option->get_lnames()) spellings += (spellings.empty() ? "--" : "|--") + l;
            std::string spaced = spellings;
            std::replace(spaced.begin(), spaced.end(), '|', ' ');
            words += " " + spaced;
            // Flags get no branch, so after one of them $prev matches nothing and completion goes
            // on to the ordinary options and operands.
            if (option->get_expected_min() > 0)
                valueCases += "                " + spellings + ") " + ValueCompletion(option) + "; return ;;\n";
        }
        // A command that reads an archive is given its first volume: later ones (disk.002) are left out.
        const std::string operands = readsArchive && !takesFiles
                                         ? "COMPREPLY=($(compgen -f -X '*.[0-9][0-9][0-9]' -- \"$cur\"))"
                                         : "COMPREPLY=($(compgen -f -- \"$cur\"))";
        cases += "        " + names + ")\n";
        if (!valueCases.empty()) cases += "            case $prev in\n" + valueCases + "            esac\n";
        // substr(1) drops the leading space. It throws on an empty string, so each command needs
        // at least one visible option that is not an operand. --help is added by hand.
        cases += "            if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"" + words.substr(1) +
                 " --help\" -- \"$cur\")); else " + operands + "; fi ;;\n";
    }
    // At word 1 the command itself is being completed; later words choose their branch by
    // COMP_WORDS[1], so the command has to come first on the line. "-o filenames" tells readline
    // to treat the replies as file names, which adds the slash after directories and quotes
    // special characters.
    return "# bash completion for qarc, made by qarc --help-bash-completion\n"
           "_qarc() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    if (( COMP_CWORD == 1 )); then\n"
           "        COMPREPLY=($(compgen -W \"" + commands.substr(1) + " --help --version\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case ${COMP_WORDS[1]} in\n" + cases +
           "    esac\n"
           "}\n"
           "complete -o filenames -F _qarc qarc\n";
}

}  // namespace qarc
