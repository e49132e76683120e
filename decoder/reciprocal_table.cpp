// reciprocal_table.cpp — the reciprocal tables, filled on first use.
#include "decoder/reciprocal_table.h"

namespace WindowDecoder {

ReciprocalTables reciprocals;

void FillReciprocalTables() {
    if (reciprocals.total[1] != 0) return;  // filled last
    for (uint64_t d = kMinRange; d <= 0x10000; ++d)
        reciprocals.range[d - kMinRange] = uint32_t(((uint64_t(1) << kRangeShift) + d - 1) / d);
    for (uint64_t d = FrequencyModel::kMaxTotal; d >= 1; --d)
        reciprocals.total[d] = ((uint64_t(1) << kReciprocalShift) + d - 1) / d;
}

}  // namespace WindowDecoder
