// cpu_features.cpp — the processor's features by CPUID.
#include "platform/cpu_features.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define QUILLON_HAS_CPUID 1
#else
#define QUILLON_HAS_CPUID 0
#endif

namespace cpu {

namespace {

Features Read() {
    Features f;
#if QUILLON_HAS_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        f.ssse3 = (c & (1u << 9)) != 0;
        f.sse41 = (c & (1u << 19)) != 0;
        f.popcnt = (c & (1u << 23)) != 0;
    }
    // LZCNT by its own bit: Clang's __builtin_cpu_supports does not know its name.
    if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) f.lzcnt = (c & (1u << 5)) != 0;
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        f.bmi1 = (b & (1u << 3)) != 0;
        f.bmi2 = (b & (1u << 8)) != 0;
        f.sha = (b & (1u << 29)) != 0;
    }
    // AVX2 only where the system saves the vector registers too, which the builtin checks.
    __builtin_cpu_init();
    f.avx2 = __builtin_cpu_supports("avx2");
#endif
    return f;
}

}  // namespace

const Features& ThisProcessor() {
    static const Features features = Read();
    return features;
}

}  // namespace cpu
