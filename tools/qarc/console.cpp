// console.cpp — output streams and the progress bar.
#include "tools/qarc/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "platform/printable_text.h"
#include "tools/qarc/file_system.h"
#include "tools/qarc/interrupt.h"

namespace qarc {
namespace {

// A bar every 200 ms reads as motion without costing the decoder anything measurable.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr int kBarWidth = 30;
// Counted in bytes, not in columns on the screen.
constexpr size_t kLabelWidth = 36;

}  // namespace

// The one escaping of the library, the launcher and qarc: a line feed inside a line is escaped too.
std::string Printable(const std::string& text) {
    platform::TextEscapes oneLine;
    oneLine.lineFeedKept = false;
    return platform::EscapedText(text, oneLine);
}

std::string JsonString(const std::string& text) {
    platform::TextEscapes json;
    // The literal holds two backslashes and an x. A lone byte 0x80 is thus written as \\x80, which
    // a JSON parser turns back into the visible text \x80.
    json.brokenBytePrefix = "\\\\x";
    json.controlPrefix = "\\u";
    json.controlDigits = 4;
    json.lineFeedKept = false;
    json.quoteAndBackslash = true;
    return "\"" + platform::EscapedText(text, json) + "\"";
}

std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

Console::Console(Verbosity verbosity)
    : verbosity_(verbosity),
      progressEnabled_(verbosity != Verbosity::Quiet && verbosity != Verbosity::Silent && IsTerminal(STDERR_FILENO)) {}

Console Console::Keeping(Verbosity verbosity) {
    // Built as Silent so that the constructor leaves the progress bar off, even on a terminal; the
    // caller's verbosity is put in afterwards for verbosity() to report.
    Console console(Verbosity::Silent);
    console.verbosity_ = verbosity;
    console.keeping_ = true;
    return console;
}

// Lines are kept whatever the verbosity, and the receiving console decides here which of them
// show. Going through its own methods also adds prefixes such as "warning: " only now, so Kept
// returns warnings without them.
void Console::Replay(Console& to) {
    for (const auto& line : kept_) {
        switch (line.first) {
            case Kind::Error: to.Error(line.second); break;
            case Kind::Warning: to.Warning(line.second); break;
            case Kind::Info: to.Info(line.second); break;
            case Kind::Detail: to.Detail(line.second); break;
        }
    }
    kept_.clear();
}

std::vector<std::string> Console::Kept(bool warnings) const {
    std::vector<std::string> lines;
    for (const auto& line : kept_)
        if (line.first == (warnings ? Kind::Warning : Kind::Error)) lines.push_back(line.second);
    return lines;
}

void Console::Error(const std::string& line) {
    if (keeping_) {
        kept_.emplace_back(Kind::Error, line);
        return;
    }
    if (verbosity_ == Verbosity::Silent) return;
    EndProgress();
    // Results still buffered go out first, so that they stand before the failure where both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "qarc: %s\n", Printable(line).c_str());
    std::fflush(stderr);  // buffered on a Windows console
}

void Console::UsageError(const std::string& line) { Error(usage_.empty() ? line : line + "; " + usage_); }

void Console::Warning(const std::string& line) {
    if (keeping_) {
        kept_.emplace_back(Kind::Warning, line);
        return;
    }
    // Going through Error puts the line on standard error as "qarc: warning: ...".
    if (verbosity_ != Verbosity::Quiet) Error("warning: " + line);  // Error says nothing when silent
}

void Console::Info(const std::string& line) {
    if (keeping_) {
        kept_.emplace_back(Kind::Info, line);
        return;
    }
    if (verbosity_ == Verbosity::Quiet || verbosity_ == Verbosity::Silent) return;
    EndProgress();
    std::printf("%s\n", Printable(line).c_str());
    // The stream's error flag as well: a write that failed inside printf leaves nothing to flush.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && OutputReaderWentAway()) RequestStop(SIGPIPE);
}

void Console::Detail(const std::string& line) {
    if (keeping_) {
        kept_.emplace_back(Kind::Detail, line);
        return;
    }
    if (verbosity_ == Verbosity::Verbose) Info(line);
}

bool Console::CanAsk() const {
    return !keeping_ && verbosity_ != Verbosity::Silent && IsTerminal(STDIN_FILENO) && IsTerminal(STDERR_FILENO);
}

bool Console::Ask(const std::string& question, std::string* answer) {
    if (keeping_) return false;
    EndProgress();
    std::fflush(stdout);
    std::fprintf(stderr, "%s", Printable(question).c_str());
    std::fflush(stderr);
    char line[256];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        // Clears the end-of-file or error mark so that a later question can read again. The line
        // feed then closes the unanswered question's line.
        std::clearerr(stdin);
        std::fprintf(stderr, "\n");
        return false;
    }
    *answer = line;
    while (!answer->empty() && (answer->back() == '\n' || answer->back() == '\r')) answer->pop_back();
    return true;
}

void Console::Progress(const std::string& label, uint64_t done, uint64_t total) {
    if (!progressEnabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw, and the first after EndProgress, is not held back.
    if (progressShown_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    // A total of 0 counts as finished, and done past total stays at 100, which keeps filled within
    // the bar. 50 of 200 gives 25 percent and 25 * 30 / 100 = 7 marks.
    const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(done >= total ? 100 : done * 100 / total);
    const int filled = static_cast<int>(percent) * kBarWidth / 100;
    std::string shown = Printable(label);
    // A long label keeps its end, where a path has its file name. For 50 bytes start is 17,
    // leaving 33 after the three dots; it then moves past UTF-8 continuation bytes so that no
    // character is cut in half.
    if (shown.size() > kLabelWidth) {
        size_t start = shown.size() - (kLabelWidth - 3);
        while (start < shown.size() && (static_cast<unsigned char>(shown[start]) & 0xC0) == 0x80) ++start;
        shown = "..." + shown.substr(start);
    }
    // The carriage return redraws over the old bar, and padding the label to a fixed width covers
    // what a longer one left behind.
    std::fprintf(stderr, "\r%-*s [%s%s] %3u%%", static_cast<int>(kLabelWidth), shown.c_str(),
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kBarWidth - filled), '.').c_str(), percent);
    std::fflush(stderr);
    progressShown_ = true;
}

void Console::EndProgress() {
    // Without a bar on screen nothing is written, so the escape sequence does not end up in a
    // redirected standard error.
    if (!progressShown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    progressShown_ = false;
}

}  // namespace qarc
