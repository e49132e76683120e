// token_list.h — a parsed stretch of the stream as compact words, and the recorder the parsers write
// to. Parsing runs on worker threads from the bytes alone; the one arithmetic coder replays the words
// later, in stream order, so the archive does not depend on how many threads parsed it.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/slots.h"
#include "encoder/token_encoder.h"

namespace encoder {

// One word per token: a match is 1, its length in bits 21..29 and offset - 1 in bits 0..20; a literal
// run is its byte count (the bytes come from the data); 0 ends an entry.
class TokenList {
public:
    static constexpr uint32_t kMatchFlag = 0x80000000u;
    static constexpr uint32_t kEntryEnd = 0;
    static constexpr uint32_t kMaxRun = 0x7FFFFFFFu;

    void Literal() {
        if (!words_.empty() && lastIsRun_ && words_.back() < kMaxRun) {
            ++words_.back();
            return;
        }
        words_.push_back(1);
        lastIsRun_ = true;
    }
    void Literals(uint32_t count) {
        if (count == 0) return;
        if (!words_.empty() && lastIsRun_ && words_.back() <= kMaxRun - count) {
            words_.back() += count;
            return;
        }
        words_.push_back(count);
        lastIsRun_ = true;
    }
    void Match(uint32_t length, uint32_t offset) {
        words_.push_back(kMatchFlag | length << 21 | (offset - 1));
        lastIsRun_ = false;
    }
    void EntryEnd() {
        words_.push_back(kEntryEnd);
        lastIsRun_ = false;
    }

    const std::vector<uint32_t>& Words() const { return words_; }
    static bool IsMatch(uint32_t word) { return (word & kMatchFlag) != 0; }
    static uint32_t MatchLength(uint32_t word) { return (word >> 21) & 0x1FF; }
    static uint32_t MatchOffset(uint32_t word) { return (word & 0x1FFFFF) + 1; }

private:
    std::vector<uint32_t> words_;
    bool lastIsRun_ = false;
};

// What the parsers emit to. With tracking on, it follows the models as the coder will adapt them, so
// the optimal parser prices each block by the models as its own earlier tokens left them.
class TokenRecorder {
public:
    TokenRecorder(uint32_t windowSize, bool trackModels, TokenList* out)
        : out_(out), reach_(ReachFor(windowSize)), tracking_(trackModels) {
        if (tracking_) models_.Reset(windowSize);
    }

    void Literal(uint8_t byte) {
        out_->Literal();
        if (tracking_) {
            FollowWaiting();
            models_.FollowLiteral(byte);
        }
    }
    // Literals that no parser priced (incompressible stretches): the models still follow them, but
    // only once they are asked for. A segment of random bytes never asks; following each of its
    // literals was a seventh of all the encoder's work on random bytes.
    void Literals(const uint8_t* bytes, uint32_t count) {
        out_->Literals(count);
        if (!tracking_ || count == 0) return;
        if (waitingCount_ > 0 && waitingBytes_ + waitingCount_ == bytes) {
            waitingCount_ += count;
            return;
        }
        FollowWaiting();
        waitingBytes_ = bytes;
        waitingCount_ = count;
    }
    void Match(uint32_t length, uint32_t offset) {
        out_->Match(length, offset);
        if (tracking_) {
            FollowWaiting();
            models_.FollowMatch(length, offset);
        }
    }

    const Models& CurrentModels() {
        FollowWaiting();
        return models_;
    }
    const MatchReach& Reach() const { return reach_; }

private:
    void FollowWaiting() {
        for (uint32_t i = 0; i < waitingCount_; ++i) models_.FollowLiteral(waitingBytes_[i]);
        waitingCount_ = 0;
    }

    TokenList* out_;
    Models models_;
    const uint8_t* waitingBytes_ = nullptr;  // literals given to Literals and not followed yet
    uint32_t waitingCount_ = 0;
    MatchReach reach_;
    bool tracking_;
};

}  // namespace encoder
