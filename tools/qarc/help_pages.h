// help_pages.h — the manual page and the bash completion, made from the same CLI11 table as --help
// (run at build time as qarc --help-man and qarc --help-bash-completion).
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace qarc {

std::string ManPage(const CLI::App& app, const std::string& version, const std::string& exitStatusText);
std::string BashCompletion(const CLI::App& app);
// "qarc list [OPTIONS] ARCHIVE" for a command, from its operands; for the program without one,
// "qarc COMMAND [OPTIONS] ARCHIVE ...".
std::string UsageLine(const CLI::App* command);

}  // namespace qarc
