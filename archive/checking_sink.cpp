// checking_sink.cpp — digesting an entry on its way to the sink.
#include "archive/checking_sink.h"

namespace quillon {

CheckingSink::CheckingSink(const std::string& extra, EntrySink* inner) : stored_(StoredDigestOf(extra)), inner_(inner) {}

bool CheckingSink::Write(const uint8_t* bytes, size_t count) {
    if (stored_.present()) sha_.Update(bytes, count);
    return inner_ == nullptr || inner_->Write(bytes, count);
}

bool CheckingSink::DigestMatches() {
    if (!stored_.present()) return true;
    const std::array<uint8_t, 32> digest = sha_.Finish();
    return HexOf(digest.data(), digest.size()) == stored_.hex;
}

}  // namespace quillon
