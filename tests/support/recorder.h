// recorder.h — a reader that writes down every notification in the order it arrives, and answers
// the retry question and progress as a test tells it to.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

namespace testing_support {

// One line per notification: "S <kind> <hex name>", "E <code> <hex text or ->", "P <done> <total>".
class RecordingReader : public CArchiveReader {
public:
    int32_t OnArchiveError(int32_t code, void* data) override;
    void OnArchiveStatus(int32_t kind, const char* name) override;
    int32_t OnArchiveProgress(int32_t done, int32_t total) override;

    std::vector<std::string> events;
    // Answers to the retry question, taken in turn; 0 once they run out.
    std::deque<int32_t> retryAnswers;
    // Called before a retry is answered nonzero (to supply the missing volume, say).
    std::function<void(const char* path)> onRetry;
    // The n-th progress notification (1-based) is answered 0; 0: never.
    int cancelAtProgress = 0;
    int progressCalls = 0;

    int Count(const std::string& prefix) const;
};

std::string Hex(const std::string& bytes);
// Lines of a file in the source tree.
std::vector<std::string> ReadLines(const std::string& windowsPath);

}  // namespace testing_support
