// cpu_features.h — the x86 instruction sets this processor offers, read once. The loops built twice
// (the decoding loop, the encoder's coder, qarc's digest) each take their second build by these.
// Everything is false on other processors and compilers.
#pragma once

namespace cpu {

struct Features {
    bool popcnt = false;
    bool lzcnt = false;
    bool bmi1 = false;
    bool bmi2 = false;
    bool avx2 = false;  // and the system saves the vector registers
    bool ssse3 = false;
    bool sse41 = false;
    bool sha = false;
};

const Features& ThisProcessor();

}  // namespace cpu
