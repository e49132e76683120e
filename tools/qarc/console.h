// console.h — everything qarc prints: results on standard output, one line per failure on standard
// error, and a rate-limited progress bar that appears only when standard error is a terminal. Every
// line is printed through Printable, so a stored name cannot move the cursor, clear a line or start
// a line of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qarc {

// Silent: nothing at all, not even failures, and no questions (a look qarc takes for itself).
enum class Verbosity { Silent, Quiet, Normal, Verbose };

// text with its control characters written out: C0 and DEL as \xHH, C1 as \uHHHH, and bytes that
// are not UTF-8 as \xHH. Everything else, the backslash between stored directories included, stays.
std::string Printable(const std::string& text);
// text as a JSON string, quotes included: valid UTF-8 kept, C0, DEL and C1 controls as \u00HH, and
// each byte that is not UTF-8 (a path a system gave) as the six characters \\xHH, as Printable
// shows it, so that any byte string prints and the output always parses.
std::string JsonString(const std::string& text);
// "1 entry", "2 entries": count and the noun that agrees with it.
std::string Counted(uint64_t count, const char* one, const char* many);

class Console {
public:
    explicit Console(Verbosity verbosity);
    // A console that prints nothing yet: it keeps its lines for Replay, asks nothing and shows no
    // progress (a command run on a worker thread, whose lines come out in order later).
    static Console Keeping(Verbosity verbosity);

    Verbosity verbosity() const { return verbosity_; }
    // "qarc: " and the line on standard error, at every verbosity.
    void Error(const std::string& line);
    // A wrong command line: Error with the command's usage behind it (SetUsage).
    void UsageError(const std::string& line);
    void SetUsage(const std::string& usage) { usage_ = usage; }
    // As Error, but not when quiet.
    void Warning(const std::string& line);
    // Results on standard output: Info unless quiet, Detail only when verbose. Each line is flushed,
    // and a reader that went away (EPIPE) stops the run as SIGPIPE would.
    void Info(const std::string& line);
    void Detail(const std::string& line);

    // True when a person can be asked something: standard input and standard error are terminals.
    bool CanAsk() const;
    // Shows question (no newline) on standard error and reads one line of answer without its end;
    // false at the end of input or when a signal ended the read.
    bool Ask(const std::string& question, std::string* answer);
    // Shows label and a bar for done of total, at most a few times a second; nothing off a terminal.
    void Progress(const std::string& label, uint64_t done, uint64_t total);
    // Clears the bar, if one is shown, so that the next line starts clean.
    void EndProgress();
    // Prints the lines a keeping console kept, through to, and forgets them.
    void Replay(Console& to);
    // The failure lines (or, with warnings, the warnings) a keeping console kept, in order.
    std::vector<std::string> Kept(bool warnings) const;

private:
    enum class Kind { Error, Warning, Info, Detail };
    Verbosity verbosity_;
    bool keeping_ = false;
    std::vector<std::pair<Kind, std::string>> kept_;
    std::string usage_;
    bool progressEnabled_;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace qarc
