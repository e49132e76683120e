// frequency_model.cpp — reset and rescaling of the adaptive frequency models.
#include "decoder/frequency_model.h"

void FrequencyModel::Reset(int32_t n, int32_t firstSymbol) {
    symbolCount = n;
    rescaleCountdown = kFirstRebuild;
    for (int32_t i = 0; i <= n; ++i) {
        entries[i].cumFreq = static_cast<uint16_t>(n - i);
        entries[i].symbol = static_cast<uint16_t>(firstSymbol + i);
    }
}

void FrequencyModel::Rescale() {
    if (--rescaleCountdown != 0) {
        Halve();
    } else {
        rescaleCountdown = kRebuildInterval;
        Rebuild();
    }
}

void FrequencyModel::Halve() {
    for (int32_t i = symbolCount - 1; i >= 0; --i) {
        uint16_t halved = static_cast<uint16_t>(entries[i].cumFreq >> 1);
        if (halved <= entries[i + 1].cumFreq) halved = static_cast<uint16_t>(entries[i + 1].cumFreq + 1);
        entries[i].cumFreq = halved;
    }
}

void FrequencyModel::Rebuild() {
    const int32_t n = symbolCount;
    for (int32_t i = 0; i < n; ++i)
        entries[i].cumFreq = static_cast<uint16_t>(uint16_t(entries[i].cumFreq - entries[i + 1].cumFreq + 1) >> 1);
    // This exact exchange sort decides where equal frequencies end up, and so which targets decode
    // to which symbol: it is part of the stream format.
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            if (entries[j].cumFreq > entries[i].cumFreq) {
                ModelEntry t = entries[i];
                entries[i] = entries[j];
                entries[j] = t;
            }
        }
    }
    for (int32_t i = n - 1; i >= 0; --i)
        entries[i].cumFreq = static_cast<uint16_t>(entries[i].cumFreq + entries[i + 1].cumFreq);
}
