// CRC-32 of ZIP entries. Every unpacked byte goes through it, so on processors with
// carry-less multiplication the bulk of a buffer is folded 64 bytes at a time (the method
// of Intel's paper "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ"); zlib's
// table-driven crc32 does the rest and serves everywhere else.

#include "core/Zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VEL_CRC_FOLDING 1
#include <immintrin.h>
#endif

namespace vel {

namespace {

#ifdef VEL_CRC_FOLDING

// Constants of the bit-reflected polynomial 0xEDB88320: x^(n) mod P for the fold distances
// of 512 and 128 bits, the 64-bit reduction, and P with its Barrett quotient.
alignas(16) constexpr uint64_t Fold512[2] = {0x0154442BD4, 0x01C6E41596};
alignas(16) constexpr uint64_t Fold128[2] = {0x01751997D0, 0x00CCAA009E};
alignas(16) constexpr uint64_t Fold64[2] = {0x0163CD6124, 0};
alignas(16) constexpr uint64_t Barrett[2] = {0x01DB710641, 0x01F7011641};

#define VEL_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

VEL_FOLDING_TARGET inline __m128i Load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// low(a) * low(k) + high(a) * high(k): a 128-bit lane moved on by the fold distance, added
// to the lane it lands on.
VEL_FOLDING_TARGET inline __m128i Fold(__m128i a, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(a, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(a, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// state: the running CRC before its final inversion. length: a multiple of 16, at least 64.
VEL_FOLDING_TARGET uint32_t FoldCrc(uint32_t state, const uint8_t* p, size_t length) {
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    __m128i x4 = Load(p + 48);
    p += 64;
    length -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(Fold512));
    while (length >= 64) {
        x1 = Fold(x1, k, Load(p));
        x2 = Fold(x2, k, Load(p + 16));
        x3 = Fold(x3, k, Load(p + 32));
        x4 = Fold(x4, k, Load(p + 48));
        p += 64;
        length -= 64;
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(Fold128));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    while (length >= 16) {
        x1 = Fold(x1, k, Load(p));
        p += 16;
        length -= 16;
    }
    // 128 bits to 64, then 64 to 32 by Barrett reduction.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i x2b = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Fold64));
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2b);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(Barrett));
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, low32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

} // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
#ifdef VEL_CRC_FOLDING
    if (length >= 64 && CanFold()) {
        const size_t folded = length & ~size_t{15};
        crc = ~FoldCrc(~crc, bytes, folded);
        bytes += folded;
        length -= folded;
    }
#endif
    while (length > 0) {
        const auto piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        length -= piece;
    }
    return crc;
}

} // namespace vel
