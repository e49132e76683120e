// sha256.cpp — SHA-256, with the processor's SHA instructions where it has them.
#include "format/sha256.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Computes SHA-256 over data given in pieces. Update counts the bytes, keeps an unfinished block
// in pending_ and passes whole 64-byte blocks to Run, which uses the SHA instructions or the
// portable loop as the constructor settled. Both paths advance the same eight words of state_, so
// either can stand in for the other. Finish pads through Update and writes the state out high byte
// first. The instruction path is built only for x86 with a GCC-compatible compiler, and is taken
// only when the processor reports the features.
#define QUILLON_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define QUILLON_SHA_INSTRUCTIONS 0
#endif

namespace quillon {
namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
    0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
    0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31; at 0 the left shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

namespace {

void PortableBlocks(uint32_t* state, const uint8_t* block, size_t count) {
    for (; count > 0; --count, block += 64) {
        uint32_t w[64];
        // SHA-256 reads its words high byte first; building them from single bytes works on any
        // byte order and alignment.
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
                   uint32_t(block[4 * i + 3]);
        // Each further word is made from those 16, 15, 7 and 2 places back, so they have to be
        // filled in ascending order.
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
                 h = state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) + ((e & f) ^ (~e & g)) +
                                kRound[i] + w[i];
            const uint32_t t2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The order matters: each variable takes its neighbour's old value before that
            // neighbour is overwritten, so h goes first and a last.
            h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
        }
        // The rounds' result is added to the state the block began with, and the sum is where the
        // next block starts.
        state[0] += a, state[1] += b, state[2] += c, state[3] += d;
        state[4] += e, state[5] += f, state[6] += g, state[7] += h;
    }
}

#if QUILLON_SHA_INSTRUCTIONS
// Asked of the processor directly rather than of the platform's feature table: the format's rules
// take nothing from the platform. (GCC's __builtin_cpu_supports knows "sha"; Clang 14's does not.)
bool ProcessorHasShaInstructions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0, sse41 = (ecx & bit_SSE4_1) != 0;
    // __cpuid_count does not check that the leaf exists, so the highest supported one is asked for
    // first. Leaf 7 reports SHA, leaf 1 the two SSE features the block code also uses.
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return ssse3 && sse41 && (ebx & bit_SHA) != 0;
}

// The state as the instructions hold it: ABEF and CDGH. Four rounds a step, each step's message words
// from the four before it.
__attribute__((target("sha,sse4.1,ssse3"))) void ShaInstructionBlocks(uint32_t* state, const uint8_t* block, size_t count) {
    // Reverses the bytes within each 32-bit word and leaves the words in place: result bytes 0 to
    // 3 come from source bytes 3, 2, 1, 0.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // The state lies in memory as a to h, while the round instruction wants a, b, e, f in one
    // register and c, d, g, h in the other. These shuffles pair the halves anew once, before the
    // blocks, and those behind the loop undo it.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, block += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i w[4];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 16
#endif
        for (int step = 0; step < 16; ++step) {
            __m128i words;
            if (step < 4) {
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * step)), byteSwap);
            } else {
                // w is a ring of the last four groups of four words, and w[step & 3] is still the
                // group from four steps back. At step 4 that is words 0-3; the alignr picks words
                // 9-12, the ones 7 places behind the new words 16-19, and msg2 needs the newest
                // group, 12-15.
                const __m128i last = w[(step - 1) & 3];
                words = _mm_add_epi32(_mm_sha256msg1_epu32(w[step & 3], w[(step - 3) & 3]),
                                      _mm_alignr_epi8(last, w[(step - 2) & 3], 4));
                words = _mm_sha256msg2_epu32(words, last);
            }
            w[step & 3] = words;
            __m128i sum = _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * step)));
            // One instruction does two rounds with the low two words of sum and returns the new
            // ABEF; the old ABEF is then the new CDGH. The two variables therefore swap roles
            // here, and the second call below swaps them back, so the names are right again after
            // four rounds.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
            // Brings the upper two words of sum down for the second pair of rounds.
            sum = _mm_shuffle_epi32(sum, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, sum);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

bool Sha256::HasFastBlocks() {
#if QUILLON_SHA_INSTRUCTIONS
    // A static local, so the processor is asked once and later calls reuse the answer.
    static const bool has = ProcessorHasShaInstructions();
    return has;
#else
    return false;
#endif
}

Sha256::Sha256(Blocks blocks)
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      fast_(blocks == Blocks::Fastest && HasFastBlocks()) {}

void Sha256::Run(const uint8_t* blocks, size_t count) {
#if QUILLON_SHA_INSTRUCTIONS
    if (fast_) {
        ShaInstructionBlocks(state_.data(), blocks, count);
        return;
    }
#endif
    PortableBlocks(state_.data(), blocks, count);
}

void Sha256::Update(const uint8_t* bytes, size_t count) {
    // An empty vector's data() may be null, which memcpy must not be given even for no bytes.
    if (count == 0) return;
    totalBytes_ += count;
    if (pendingCount_ > 0) {
        // With 60 bytes pending and 10 given, 4 complete the block and 6 go on to the code below.
        const size_t taken = count < 64 - pendingCount_ ? count : 64 - pendingCount_;
        std::memcpy(pending_ + pendingCount_, bytes, taken);
        pendingCount_ += taken, bytes += taken, count -= taken;
        if (pendingCount_ < 64) return;
        Run(pending_, 1);
        pendingCount_ = 0;
    }
    // Whole blocks are hashed straight from the caller's memory; only the 0 to 63 bytes behind
    // them are copied. pending_ is empty at this point, so the copy can start at its beginning.
    const size_t whole = count / 64;
    if (whole > 0) Run(bytes, whole);
    bytes += 64 * whole;
    count -= 64 * whole;
    std::memcpy(pending_, bytes, count);
    pendingCount_ = count;
}

std::array<uint8_t, 32> Sha256::Finish() {
    // Taken before the padding, because those bytes pass through Update and raise totalBytes_ too.
    const uint64_t bits = totalBytes_ * 8;
    const uint8_t one = 0x80, zero = 0;
    // The 0x80 and the zeros fill a block to 56 bytes, and the 8 length bytes then complete it and
    // make Update run it. With 60 bytes pending, the 0x80 makes 61, so the zeros finish that block
    // and go on to byte 56 of another.
    Update(&one, 1);
    while (pendingCount_ != 56) Update(&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(length, 8);
    std::array<uint8_t, 32> digest;
    // Byte 5, for example, is word 1 shifted right by 16.
    for (int i = 0; i < 32; ++i) digest[size_t(i)] = static_cast<uint8_t>(state_[size_t(i / 4)] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string HexOf(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < count; ++i) hex += kDigits[bytes[i] >> 4], hex += kDigits[bytes[i] & 15];
    return hex;
}

}  // namespace quillon
