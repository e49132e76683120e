// frequency_model.h — the adaptive frequency model shared by the decoder and the encoder.
// Entries hold cumulative frequencies in descending order; entry symbolCount is the terminator (0).
#pragma once

#include <cstdint>

struct ModelEntry {
    uint16_t cumFreq;
    uint16_t symbol;
};

struct FrequencyModel {
    static constexpr int kMaxSymbols = 64;
    static constexpr uint16_t kIncrement = 8;
    static constexpr uint16_t kMaxTotal = 3800;  // a total above this rescales
    static constexpr int32_t kFirstRebuild = 4;
    static constexpr int32_t kRebuildInterval = 50;

    int32_t symbolCount;
    int32_t rescaleCountdown;
    ModelEntry entries[kMaxSymbols + 1];

    void Reset(int32_t n, int32_t firstSymbol);

    // After entry j was coded: raise entries 0..j by the increment, then rescale when the total went
    // above the limit. Decoder and encoder adapt through this one function.
    void Update(int32_t j) {
        for (int32_t i = 0; i <= j; ++i) entries[i].cumFreq = uint16_t(entries[i].cumFreq + kIncrement);
        if (entries[0].cumFreq > kMaxTotal) Rescale();
    }

    void Rescale();
    void Halve();
    void Rebuild();
};
