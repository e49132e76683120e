// price_table.cpp — symbol prices from the frequency models.
#include "encoder/price_table.h"

#include <cmath>

namespace encoder {

namespace {

// Totals stay at most 3800 + 8 before a rescale, so 4096 entries cover every frequency and total.
struct Log2Table {
    // Entry i holds log2(i) in units of 1/256 bit, rounded to the nearest: 256 for 2, 406 for 3.
    uint32_t value[4096];
    Log2Table() {
        // log2(0) is minus infinity and has no integer form, so this entry is set by hand and the
        // loop starts at 1.
        value[0] = 0;
        for (int i = 1; i < 4096; ++i) value[i] = uint32_t(std::lround(std::log2(double(i)) * kPriceBit));
    }
};

const Log2Table& Log2() {
    static const Log2Table table;
    return table;
}

// price[symbol - firstSymbol] for every symbol of model.
void SymbolPrices(const IndexedModel& model, int firstSymbol, uint32_t* price) {
    const Log2Table& log2 = Log2();
    uint32_t total = log2.value[model.Cum(0)];
    for (int j = 0; j < model.SymbolCount(); ++j) {
        // Cum falls from the total at 0, so neighbours differ by one symbol's frequency: 2 out of
        // 8 costs 768 - 256 = 512, two bits.
        uint32_t frequency = model.Cum(j) - model.Cum(j + 1);
        price[model.SymbolAt(j) - firstSymbol] = total - log2.value[frequency];
    }
}

}  // namespace

void PriceTable::Build(const Models& models) {
    uint32_t selector[7];
    SymbolPrices(models.selector, 0, selector);
    for (int quarter = 0; quarter < 4; ++quarter) {
        SymbolPrices(models.literal[quarter], 64 * quarter, literal_ + 64 * quarter);
        // The selector's price goes in here, so that Literal() returns the whole cost from one
        // lookup.
        for (int i = 0; i < 64; ++i) literal_[64 * quarter + i] += selector[kSelectLiteral0 + quarter];
    }
    auto positions = [](const IndexedModel& model, uint32_t selectorPrice, uint32_t* out) {
        SymbolPrices(model, 0, out);
        for (int slot = 0; slot < model.SymbolCount(); ++slot)
            out[slot] += selectorPrice + uint32_t(positionExtraBits[slot]) * kPriceBit;
    };
    positions(models.position4, selector[kSelectMatch3], match3_);
    positions(models.position5, selector[kSelectMatch4], match4_);
    positions(models.position6, selector[kSelectLongMatch], longOffset_);
    uint32_t lengthSlot[kLengthSlots];
    SymbolPrices(models.length, 0, lengthSlot);
    // Entries below kMinLongMatch stay unset, and the selector is left out because longOffset_
    // already carries it; adding it here would charge it twice.
    for (uint32_t length = kMinLongMatch; length <= uint32_t(kMaxMatch); ++length) {
        int slot = LengthSlot(length);
        longLength_[length] = lengthSlot[slot] + uint32_t(lengthExtraBits[slot]) * kPriceBit;
    }
}

}  // namespace encoder
