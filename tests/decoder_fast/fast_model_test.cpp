// The fast loop's model operations against the shared model code: the search with its raise, for
// every target of models of each size the loop uses, and the rescale in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "decoder/fast_model.h"
#include "decoder/frequency_model.h"
#include "decoder/reciprocal_table.h"

namespace {

using namespace WindowDecoder;

// A model driven through random updates (rescales included), as decoding leaves it.
FrequencyModel AdaptedModel(int32_t symbols, uint32_t updates, std::mt19937& random) {
    FrequencyModel model;
    model.Reset(symbols, 0);
    // Skewed towards the first symbols, as real data is, so that rebuilds reorder them.
    std::geometric_distribution<int32_t> pick(symbols > 8 ? 4.0 / symbols : 0.5);
    for (uint32_t i = 0; i < updates; ++i) model.Update(pick(random) % symbols);
    return model;
}

// The reference search (range_decoder.cpp) for every target of the model; then the fast search
// on a copy: same entry, same bounds, same symbol, and the same frequencies after the raise.
template <int Slots>
void ExpectSearchAgrees(const FrequencyModel& model) {
    const int32_t total = model.entries[0].cumFreq;
    for (int32_t target = 0; target < total; ++target) {
        int32_t k = 1;
        while (k < model.symbolCount && int16_t(model.entries[k].cumFreq) > target) ++k;
        const int32_t j = k - 1;

        FastModel fast;
        fast.From(model);
        const size_t position = LastAboveAndRaise<Slots>(fast.cum, int16_t(target));
        ASSERT_EQ(EntryAt<Slots>(fast.symbol, position, 0), model.entries[j].symbol)
            << "symbols " << model.symbolCount << ", target " << target;
        ASSERT_EQ(EntryAt<Slots>(fast.cum, position, 0), model.entries[j].cumFreq + FrequencyModel::kIncrement);
        ASSERT_EQ(EntryAt<Slots>(fast.cum, position, 1), model.entries[j + 1].cumFreq);
        for (int32_t i = 0; i < FastModel::kSlots; ++i) {
            const uint32_t expected = i > model.symbolCount ? 0
                                      : i <= j           ? model.entries[i].cumFreq + FrequencyModel::kIncrement
                                                         : model.entries[i].cumFreq;
            ASSERT_EQ(fast.cum[i], expected) << "symbols " << model.symbolCount << ", target " << target << ", entry " << i;
        }
    }
}

TEST(FastModel, SearchFindsTheReferenceEntryForEveryTarget) {
    // The symbol counts of the loop's models (selector, position slots of the match kinds, length
    // slots, literals), each in the slot count the loop gives it, and their smallest neighbours.
    std::mt19937 random(7);
    for (uint32_t updates : {0u, 3u, 200u, 5000u}) {
        ExpectSearchAgrees<8>(AdaptedModel(7, updates, random));
        ExpectSearchAgrees<8>(AdaptedModel(2, updates, random));
        ExpectSearchAgrees<24>(AdaptedModel(24, updates, random));
        ExpectSearchAgrees<24>(AdaptedModel(17, updates, random));
        ExpectSearchAgrees<32>(AdaptedModel(27, updates, random));
        ExpectSearchAgrees<40>(AdaptedModel(36, updates, random));
        ExpectSearchAgrees<48>(AdaptedModel(42, updates, random));
        ExpectSearchAgrees<64>(AdaptedModel(64, updates, random));
        ExpectSearchAgrees<64>(AdaptedModel(57, updates, random));
    }
}

TEST(FastModel, RescaleInPlaceMatchesTheSharedRescale) {
    // Halvings and, every 50th time (the 4th at first), rebuilds; each compared entry by entry.
    for (int32_t symbols : {7, 27, 42, 64}) {
        std::mt19937 random{uint32_t(symbols)};
        std::geometric_distribution<int32_t> pick(3.0 / symbols);
        FrequencyModel reference;
        reference.Reset(symbols, 0);
        FrequencyModel shadow = reference;  // the fast model's countdown and, at rebuilds, entries
        FastModel fast;
        fast.From(reference);
        int32_t rescales = 0;
        while (rescales < 120) {
            const int32_t j = pick(random) % symbols;
            for (int32_t i = 0; i <= j; ++i) {
                reference.entries[i].cumFreq = uint16_t(reference.entries[i].cumFreq + FrequencyModel::kIncrement);
                fast.cum[i] = uint16_t(fast.cum[i] + FrequencyModel::kIncrement);
            }
            if (reference.entries[0].cumFreq <= FrequencyModel::kMaxTotal) continue;
            ++rescales;
            reference.Rescale();
            RescaleFastModel(fast, shadow);
            ASSERT_EQ(shadow.rescaleCountdown, reference.rescaleCountdown) << symbols << " symbols, rescale " << rescales;
            for (int32_t i = 0; i <= symbols; ++i) {
                ASSERT_EQ(fast.cum[i], reference.entries[i].cumFreq) << symbols << " symbols, rescale " << rescales << ", entry " << i;
                if (i < symbols) {
                    ASSERT_EQ(fast.symbol[i], reference.entries[i].symbol) << "entry " << i;
                }
            }
        }
    }
}

// The selector's search by bounds against the reference's target search and narrowing: for every
// offset of each width, the same entry and the same top and bottom, on selectors adapted to many
// totals (just below the rescale limit among them) and at the widths' extremes; and the same when
// the width comes as a narrowed width and its shift.
TEST(FastModel, SelectorBoundsPickTheReferenceEntryAndBoundsForEveryOffset) {
    FillTotalReciprocals();
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> anyWidth(0x4001, 0x10000);
    int models = 0;
    for (uint32_t updates : {0u, 1u, 40u, 300u, 471u, 2000u, 2000u, 2000u, 9000u}) {
        const FrequencyModel model = AdaptedModel(SelectorModel::kEntries, updates, random);
        SelectorModel selector;
        selector.From(model, 3);
        const uint32_t total = model.entries[0].cumFreq;
        for (uint32_t width : {0x4001u, 0x8000u, 0xFFFFu, 0x10000u, 0xA000u, anyWidth(random), anyWidth(random)}) {
            uint32_t shift = 0;
            while (((width >> shift) & 1u) == 0) ++shift;
            for (uint32_t offset = 0; offset < width; ++offset) {
                const int16_t target = int16_t(uint16_t(((offset + 1) * total - 1) / width));
                int32_t k = 1;
                while (k < model.symbolCount && int16_t(model.entries[k].cumFreq) > target) ++k;
                const uint32_t j = uint32_t(k - 1);
                const Bounded found = SearchByBounds(selector, width, offset);
                ASSERT_EQ(found.entry, j) << "total " << total << ", width " << width << ", offset " << offset;
                ASSERT_EQ(found.top, model.entries[j].cumFreq * width / total) << "total " << total << ", width " << width;
                ASSERT_EQ(found.bottom, model.entries[j + 1].cumFreq * width / total) << "total " << total << ", width " << width;
                ASSERT_EQ(found.pick, model.entries[j].symbol * 3u) << "total " << total << ", width " << width;
                // The same from the width before a renormalisation's shift by its trailing zeros.
                const Bounded split = SearchByBounds(selector, width, width >> shift, 40 - shift, offset);
                ASSERT_TRUE(split.entry == found.entry && split.top == found.top && split.bottom == found.bottom)
                    << "total " << total << ", width " << width << " as " << (width >> shift) << " << " << shift;
            }
        }
        ++models;
    }
    EXPECT_EQ(models, 9);
}

// The AVX2 loop compares products of the width before its renormalisation's shift: with width =
// narrowed << shift, cum * width > a exactly when cum * narrowed > a >> shift, a being the target's
// numerator (offset + 1) * total - 1. Against the reference's cum > target for every frequency up to
// the total, at the widths' extremes with every shift they can carry and at random ones.
TEST(FastModel, NarrowedWidthComparesAsTheTarget) {
    std::mt19937 random(13);
    std::uniform_int_distribution<uint32_t> anyWidth(0x4001, 0x10000);
    std::uniform_int_distribution<uint32_t> anyTotal(1, FrequencyModel::kMaxTotal + FrequencyModel::kIncrement);
    int cases = 0;
    for (int round = 0; round < 400; ++round) {
        const uint32_t width = round < 4 ? std::array<uint32_t, 4>{0x4001u, 0x8000u, 0xC000u, 0x10000u}[round] : anyWidth(random);
        const uint32_t total = round % 3 == 0 ? FrequencyModel::kMaxTotal + FrequencyModel::kIncrement : anyTotal(random);
        std::uniform_int_distribution<uint32_t> anyOffset(0, width - 1);
        for (uint32_t shift = 0; shift <= 16 && ((width >> shift) << shift) == width; ++shift) {
            const uint32_t narrowed = width >> shift;
            for (uint32_t offset : {0u, width - 1, anyOffset(random), anyOffset(random)}) {
                const uint32_t numerator = (offset + 1) * total - 1;
                const uint32_t target = numerator / width;
                for (uint32_t cum = 0; cum <= total; ++cum)
                    ASSERT_EQ(cum * narrowed > (offset * total + (total - 1)) >> shift, cum > target)
                        << "width " << width << " as " << narrowed << " << " << shift << ", total " << total
                        << ", offset " << offset << ", cum " << cum;
                ++cases;
            }
        }
    }
    EXPECT_GT(cases, 1600);
}

// The bounds are kept from the model's last change: after raises and rescales (halvings and
// rebuilds) they are those of the frequencies as they are then, and the picks those of the symbols'
// order then.
TEST(FastModel, SelectorBoundsFollowRaisesAndRescales) {
    FillTotalReciprocals();
    std::mt19937 random(5);
    std::geometric_distribution<int32_t> pick(0.4);
    FrequencyModel reference;
    reference.Reset(SelectorModel::kEntries, 0);
    FrequencyModel shadow = reference;
    SelectorModel selector;
    selector.From(reference);
    for (int32_t step = 0; step < 20000; ++step) {
        const int32_t j = pick(random) % SelectorModel::kEntries;
        reference.Update(j);
        for (int32_t i = 0; i <= j; ++i) selector.cum[i] = uint16_t(selector.cum[i] + FrequencyModel::kIncrement);
        if (selector.cum[0] > FrequencyModel::kMaxTotal) {
            RescaleFastModel(selector, shadow);
            selector.Reordered();
        }
        selector.Rescaled();
        const uint32_t total = reference.entries[0].cumFreq;
        for (int32_t i = 0; i < SelectorModel::kEntries; ++i) {
            ASSERT_EQ((selector.scaled[i] * 0x10000u) >> kReciprocalShift, reference.entries[i].cumFreq * 0x10000u / total)
                << "step " << step << ", entry " << i;
            ASSERT_EQ(selector.pick[i], uint32_t(reference.entries[i].symbol)) << "step " << step << ", entry " << i;
        }
    }
}

// The halving in place against the shared Halve on random models of every size the loop uses:
// totals up to the one that triggers a rescale, steps of 1 (where the floor meets the entry
// above) and wide ones, every lane of the last register.
TEST(FastModel, HalvingInPlaceMatchesTheSharedHalve) {
    std::mt19937 random(13);
    for (int32_t symbols = 1; symbols <= FrequencyModel::kMaxSymbols; ++symbols) {
        for (int model = 0; model < 2000; ++model) {
            FrequencyModel reference;
            reference.Reset(symbols, 0);
            // Frequencies of 1 (the smallest), small or wide, scaled so the total lies anywhere up to
            // the largest a model reaches.
            const uint32_t widest = model % 3 == 0 ? 2 : model % 3 == 1 ? 16 : 3808 / uint32_t(symbols);
            std::uniform_int_distribution<uint32_t> step(1, widest > 1 ? widest : 1);
            uint32_t total = 0;
            for (int32_t i = symbols - 1; i >= 0; --i) {
                // Room for the i entries above it: each lies at least 1 above the next.
                total = std::min(total + step(random), 3808 - uint32_t(i));
                reference.entries[i].cumFreq = uint16_t(total);
            }
            FastModel fast;
            fast.From(reference);
            reference.Halve();
            HalveFastModel(fast);
            for (int32_t i = 0; i < FastModel::kSlots; ++i)
                ASSERT_EQ(fast.cum[i], i <= symbols ? reference.entries[i].cumFreq : 0)
                    << symbols << " symbols, model " << model << ", entry " << i;
        }
    }
}

}  // namespace
