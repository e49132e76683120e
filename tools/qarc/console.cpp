// console.cpp — output streams and the progress bar.
#include "tools/qarc/console.h"

#include <cstdio>
#include <unistd.h>

namespace qarc {
namespace {

// A bar every 200 ms reads as motion without costing the decoder anything measurable.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr int kBarWidth = 30;
constexpr size_t kLabelWidth = 36;

}  // namespace

Console::Console(Verbosity verbosity)
    : verbosity_(verbosity), progressEnabled_(verbosity != Verbosity::Quiet && isatty(STDERR_FILENO) == 1) {}

void Console::Error(const std::string& line) {
    EndProgress();
    std::fflush(stdout);
    std::fprintf(stderr, "qarc: %s\n", line.c_str());
}

void Console::Warning(const std::string& line) {
    if (verbosity_ != Verbosity::Quiet) Error("warning: " + line);
}

void Console::Info(const std::string& line) {
    if (verbosity_ == Verbosity::Quiet) return;
    EndProgress();
    std::printf("%s\n", line.c_str());
}

void Console::Detail(const std::string& line) {
    if (verbosity_ == Verbosity::Verbose) Info(line);
}

bool Console::CanAsk() const { return isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1; }

void Console::Progress(const std::string& label, uint64_t done, uint64_t total) {
    if (!progressEnabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (progressShown_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(done >= total ? 100 : done * 100 / total);
    const int filled = static_cast<int>(percent) * kBarWidth / 100;
    std::string shown = label;
    if (shown.size() > kLabelWidth) {
        size_t start = shown.size() - (kLabelWidth - 3);
        while (start < shown.size() && (static_cast<unsigned char>(shown[start]) & 0xC0) == 0x80) ++start;
        shown = "..." + shown.substr(start);
    }
    std::fprintf(stderr, "\r%-*s [%s%s] %3u%%", static_cast<int>(kLabelWidth), shown.c_str(),
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kBarWidth - filled), '.').c_str(), percent);
    std::fflush(stderr);
    progressShown_ = true;
}

void Console::EndProgress() {
    if (!progressShown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    progressShown_ = false;
}

}  // namespace qarc
