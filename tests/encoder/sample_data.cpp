// sample_data.cpp — generators for the encoder tests (xorshift, so every run sees the same bytes).
#include "sample_data.h"

namespace encoder_test {

namespace {

// Builds byte vectors of differing statistics, all drawn from Random, a 32-bit xorshift register.
// Each generator that takes a seed starts a Random of its own, so equal arguments give equal bytes
// and calls do not influence one another. Random bytes come from the top of a draw, choices from
// Below. Generators that append words, runs or copies may pass the requested size and are cut back
// at the end.
struct Random {
    // The state must not be 0, which xorshift never leaves; the added 1 gives seed 0 the state 1.
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 1) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    uint32_t state;
};

}  // namespace

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    Random random(seed);
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out) b = uint8_t(random.Next() >> 24);
    return out;
}

std::vector<uint8_t> Text(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"the", "archive", "window", "of", "bytes", "match", "literal", "decoder",
                                         "volume", "and", "a", "stream", "checksum", "entry", "model", "rebuild"};
    Random random(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        const char* word = kWords[random.Below(16)];
        for (const char* c = word; *c != '\0'; ++c) out.push_back(uint8_t(*c));
        uint32_t r = random.Below(20);
        out.push_back(r == 0 ? '\n' : r == 1 ? ',' : ' ');
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Runs(size_t size, uint32_t seed) {
    Random random(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        uint8_t value = uint8_t(random.Next() >> 24);
        // The inner draw comes first and sets the limit: about one run in four may reach 700
        // bytes, the others 12.
        size_t length = 1 + random.Below(random.Below(4) == 0 ? 700 : 12);
        out.insert(out.end(), length, value);
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Skewed(size_t size, uint32_t seed) {
    Random random(seed);
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        // Each phase favours other bytes, so frequencies keep overtaking one another.
        uint8_t favourite[4];
        for (uint8_t& f : favourite) f = uint8_t(random.Next() >> 24);
        size_t phase = 500 + random.Below(3000);
        for (size_t i = 0; i < phase && out.size() < size; ++i) {
            uint32_t r = random.Below(16);
            if (r < 10) {
                // r is 0 to 9 here, so favourites 0 and 1 get three values of r each, 2 and 3 only
                // two.
                out.push_back(favourite[r & 3]);
            } else if (r < 12 && out.size() > 300) {
                // A short copy from varied distances feeds the match models.
                size_t distance = 1 + random.Below(uint32_t(out.size() < 5000 ? out.size() : 5000));
                size_t length = 3 + random.Below(r == 10 ? 2 : 40);
                // The index is taken afresh as out grows, so a distance below the length repeats:
                // distance 1 copies the last byte over and over.
                for (size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
            } else {
                out.push_back(uint8_t(random.Next() >> 24));
            }
        }
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace encoder_test
