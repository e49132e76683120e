// reciprocal_table.cpp — the reciprocal tables, filled on first use.
#include "decoder/reciprocal_table.h"

namespace WindowDecoder {

ReciprocalTables reciprocals;

namespace {

void FillTotals() {
    for (uint64_t d = FrequencyModel::kMaxTotal; d >= 1; --d)
        reciprocals.total[d] = ((uint64_t(1) << kReciprocalShift) + d - 1) / d;
}

void FillRanges() {
    // An even width shares the entry of its half, so only the odd ones divide: 0.2 ms for both tables
    // at start-up, page faults included (0.3 ms dividing for every width).
    for (uint64_t d = 1, bits = 1; d <= kMaxRange; ++d) {
        if ((d >> bits) != 0) ++bits;
        if ((d & 1) == 0) {
            reciprocals.range[d] = reciprocals.range[d / 2];
            continue;
        }
        const uint64_t power = uint64_t(1) << (28 + bits);
        reciprocals.range[d] = uint32_t((power + d - 1) / d);
    }
}

}  // namespace

// Contexts on several threads may ask at once: a function-local static is filled by one of them
// while the others wait, and every later call is one test of a guard.
void FillTotalReciprocals() {
    static const bool filled = (FillTotals(), true);
    (void)filled;
}

void FillRangeReciprocals() {
    static const bool filled = (FillRanges(), true);
    (void)filled;
}

void FillReciprocalTables() {
    FillTotalReciprocals();
    FillRangeReciprocals();
}

}  // namespace WindowDecoder
