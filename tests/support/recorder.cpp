// recorder.cpp — notifications written down as lines.
#include "tests/support/recorder.h"

#include <fstream>

#include "tests/support/test_paths.h"

namespace testing_support {

// Turns each reader callback into one text line in events, so a test can compare or count
// notifications in order. Hex writes text as digit pairs, or "-" when it is empty, so spaces and
// line breaks in a name cannot disturb a line. Two callbacks also steer the reader: the error
// callback takes its reply from a queue, the progress callback from a running call count.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

int32_t RecordingReader::OnArchiveError(int32_t code, void* data) {
    // data points to a char pointer, not to the characters, so it is read through once; null at
    // either level is logged as "-".
    const char* text = data ? *static_cast<const char**>(data) : nullptr;
    events.push_back("E " + std::to_string(code) + " " + (text ? Hex(text) : "-"));
    if (code != ARC_QUERY_RETRY_VOLUME || retryAnswers.empty()) return 0;
    int32_t answer = retryAnswers.front();
    retryAnswers.pop_front();
    // Runs before the answer goes back, so a file supplied here is in place when the reader hears
    // of the retry.
    if (answer != 0 && onRetry) onRetry(text);
    return answer;
}

void RecordingReader::OnArchiveStatus(int32_t kind, const char* name) {
    events.push_back("S " + std::to_string(kind) + " " + Hex(name));
}

int32_t RecordingReader::OnArchiveProgress(int32_t done, int32_t total) {
    events.push_back("P " + std::to_string(done) + " " + std::to_string(total));
    // The count is raised before it is compared, so it is at least 1 and a setting of 0 does not
    // match. With 3, the third call returns 0 and the fourth 1 again.
    return ++progressCalls == cancelAtProgress ? 0 : 1;
}

int RecordingReader::Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& e : events) n += e.compare(0, prefix.size(), prefix) == 0;
    return n;
}

std::vector<std::string> ReadLines(const std::string& windowsPath) {
    std::ifstream in(Native(windowsPath));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // getline removes just the newline, so CRLF files would otherwise keep a carriage return
        // where the system does not translate it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace testing_support
