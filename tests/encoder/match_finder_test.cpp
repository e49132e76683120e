// match_finder_test.cpp — the finder's searches side by side (and its two-link chain) give, at every
// position, the matches that one search at a time gives: the archive's bytes rest on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "encoder/match_finder.h"
#include "sample_data.h"

namespace {

using encoder::Match;
using encoder::MatchFinder;

struct Found {
    int count;
    std::vector<Match> matches;
};

bool Skipped(uint32_t pos) { return pos % 7 == 3 || pos % 13 == 0; }

uint32_t MaxLengthAt(uint32_t pos, size_t size) { return std::min<uint32_t>(kMaxMatch, uint32_t(size - pos)); }

// Every position's matches from search(pos, out), but those Skipped, which are only recorded.
template <typename Search>
std::vector<Found> EveryPosition(MatchFinder& finder, size_t size, Search search) {
    std::vector<Found> found(size);
    Match out[MatchFinder::kMaxMatches];
    for (uint32_t pos = 0; pos < size; ++pos) {
        if (Skipped(pos)) {
            finder.Skip(pos);
            continue;
        }
        found[pos].count = search(pos, out);
        found[pos].matches.assign(out, out + found[pos].count);
    }
    return found;
}

// Every position searched alone.
std::vector<Found> OneAtATime(MatchFinder& finder, size_t size) {
    return EveryPosition(finder, size, [&](uint32_t pos, Match* out) { return finder.Find(pos, MaxLengthAt(pos, size), out); });
}

// As the optimal parser asks: each position taken from the last side-by-side search when it made
// one, else searched with the next ones.
std::vector<Found> SideBySide(MatchFinder& finder, size_t size) {
    return EveryPosition(finder, size, [&](uint32_t pos, Match* out) {
        const int taken = finder.TakeLookAhead(pos, MaxLengthAt(pos, size), out);
        if (taken >= 0) return taken;
        uint32_t maxLengths[MatchFinder::kSearchedTogether];
        const int together = int(std::min<size_t>(MatchFinder::kSearchedTogether, size - pos));
        for (int k = 0; k < together; ++k) maxLengths[k] = MaxLengthAt(pos + uint32_t(k), size);
        return finder.FindLookingAhead(pos, maxLengths, together, out);
    });
}

// Runs of one byte, each with its own tail, and now and then a run with its tail again a little less
// than a window (512 bytes) later: the chains of the run's positions are long, and the best
// candidate lies at their end, where a chain slot is shared with a position a window later.
std::vector<uint8_t> RunsNearTheWindowsEdge() {
    const std::vector<uint8_t> noise = encoder_test::RandomBytes(1 << 16, 33);
    size_t next = 0;
    auto unit = [&](std::vector<uint8_t>* out) {
        out->insert(out->end(), 40, 'a');
        out->insert(out->end(), noise.begin() + std::ptrdiff_t(next), noise.begin() + std::ptrdiff_t(next + 60));
        next += 60;
    };
    std::vector<uint8_t> data;
    for (uint32_t repeat = 0; repeat < 32; ++repeat) {
        const size_t source = data.size();
        unit(&data);
        while (data.size() + 100 < source + 509 + repeat % 4) unit(&data);
        data.insert(data.end(), noise.begin() + std::ptrdiff_t(next),
                    noise.begin() + std::ptrdiff_t(next + source + 509 + repeat % 4 - data.size()));
        next += 100;
        data.insert(data.end(), data.begin() + std::ptrdiff_t(source), data.begin() + std::ptrdiff_t(source + 100));
    }
    return data;
}

TEST(MatchFinder, SearchesSideBySideAndTwoLinksFindWhatOneSearchAtATimeFinds) {
    std::vector<uint8_t> data = RunsNearTheWindowsEdge();
    const std::vector<uint8_t> text = encoder_test::Text(12000, 31);
    data.insert(data.end(), text.begin(), text.end());
    const encoder::MatchReach reach = encoder::ReachFor(512);
    struct Case {
        int steps, longSteps;
        bool fullSearch;
    };
    const Case cases[] = {{4, 32, false}, {16, 256, true}, {256, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " and " + std::to_string(c.longSteps) + " steps");
        MatchFinder alone(data.data(), data.size(), reach, c.steps, c.longSteps);
        alone.SetFullSearch(c.fullSearch);
        const std::vector<Found> expected = OneAtATime(alone, data.size());
        for (bool twoLinks : {false, true}) {
            SCOPED_TRACE(twoLinks ? "two links" : "one link");
            MatchFinder together(data.data(), data.size(), reach, c.steps, c.longSteps, false, twoLinks);
            together.SetFullSearch(c.fullSearch);
            const std::vector<Found> found = SideBySide(together, data.size());
            int nearTheEdge = 0;  // searches with a match from the window's last bytes
            for (size_t pos = 0; pos < data.size(); ++pos) {
                ASSERT_EQ(found[pos].count, expected[pos].count) << "at " << pos;
                for (int k = 0; k < found[pos].count; ++k) {
                    ASSERT_EQ(found[pos].matches[k].length, expected[pos].matches[k].length) << "at " << pos;
                    ASSERT_EQ(found[pos].matches[k].offset, expected[pos].matches[k].offset) << "at " << pos;
                }
                nearTheEdge += found[pos].count > 0 && found[pos].matches.back().offset >= 509;
            }
            if (c.fullSearch) {
                EXPECT_GE(nearTheEdge, 32);
            }
        }
    }
}

}  // namespace
