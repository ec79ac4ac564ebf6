#pragma once

// The code page's encoder for sixteen bytes at a time, inline so that a caller that
// encodes many short texts (the export) takes it into its own loop. x86 with SSSE3
// and POPCNT only: a function that uses it is marked VZ_CP1251_BLOCK_TARGET and is
// called only when blocksAvailable() says the processor has them.

#include <QtGlobal>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VZ_CP1251_BLOCKS 1
#define VZ_CP1251_BLOCK_TARGET __attribute__((target("ssse3,popcnt")))

#include <immintrin.h>

namespace Cp1251 {

bool blocksAvailable();

namespace Blocks {

// For each set of kept bytes among eight, their places in order: the shuffle that
// packs them to the front.
struct PackTable
{
    alignas(16) quint64 order[256];
    constexpr PackTable() : order()
    {
        for (int mask = 0; mask < 256; ++mask) {
            quint64 places = 0;
            int n = 0;
            for (int i = 0; i < 8; ++i)
                if (mask & (1 << i))
                    places |= quint64(i) << (8 * n++);
            order[mask] = places;
        }
    }
};
inline constexpr PackTable packTable;

// The n bytes at s (1..16; sixteen are read) when they are ASCII and А to я (D0
// 90..BF, D1 80..8F): every letter's second byte moves by a constant to its
// code-page byte and the first bytes are packed away. Writes up to sixteen bytes at
// out and moves it past what it wrote; returns the bytes of s taken, which end
// where a character does. Returns 0 when the block holds anything else, and with
// `Stops` -1 when it holds one of the four stop bytes (a CSV value's quote, CR, LF
// or separator) before anything else is decided.
template <bool Stops>
VZ_CP1251_BLOCK_TARGET inline int encode(const unsigned char *s, int n, char *&out, char separator = '"')
{
    const int all = n == 16 ? 0xFFFF : (1 << n) - 1;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    if constexpr (Stops) {
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8(separator))));
        if (_mm_movemask_epi8(stop) & all)
            return -1;
    }
    const int high = _mm_movemask_epi8(v) & all;
    if (high == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
        out += n;
        return n;
    }
    const __m128i isD0 = _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xD0)));
    const __m128i isD1 = _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xD1)));
    // s starts a character, so its first byte follows no first byte.
    const __m128i afterD0 = _mm_slli_si128(isD0, 1);
    const __m128i afterD1 = _mm_slli_si128(isD1, 1);
    // 90..BF after D0 and 80..8F after D1, as unsigned distances from their start.
    const __m128i fromD0 = _mm_add_epi8(v, _mm_set1_epi8(0x70));
    const __m128i fromD1 = _mm_add_epi8(v, _mm_set1_epi8(char(0x80)));
    const __m128i inD0 = _mm_cmpeq_epi8(_mm_min_epu8(fromD0, _mm_set1_epi8(0x2F)), fromD0);
    const __m128i inD1 = _mm_cmpeq_epi8(_mm_min_epu8(fromD1, _mm_set1_epi8(0x0F)), fromD1);
    const int firstBits = _mm_movemask_epi8(_mm_or_si128(isD0, isD1)) & all;
    const int secondBits = _mm_movemask_epi8(_mm_or_si128(afterD0, afterD1));
    const int goodSecond = _mm_movemask_epi8(_mm_or_si128(_mm_and_si128(afterD0, inD0), _mm_and_si128(afterD1, inD1)));
    // A byte is right when it is ASCII or a first byte and follows no first byte,
    // or when it is a second byte in its range.
    const int ok = (((~high | firstBits) & ~secondBits) | goodSecond) & all;
    // The block ends where a character does: a first byte at its end waits for the
    // next block, unless the text ends there or another first byte stands before it.
    int taken = n;
    if (firstBits & (1 << (n - 1))) {
        if (n < 16 || (firstBits & 0x4000))
            return 0;
        taken = 15;
    }
    const int want = taken == 16 ? 0xFFFF : (1 << taken) - 1;
    if ((ok & want) != want)
        return 0;
    const __m128i moved = _mm_add_epi8(
        v, _mm_or_si128(_mm_and_si128(afterD0, _mm_set1_epi8(0x30)), _mm_and_si128(afterD1, _mm_set1_epi8(0x70))));
    const int kept = ~firstBits & want;
    const int low = kept & 0xFF, upper = (kept >> 8) & 0xFF;
    const __m128i lowOrder = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&packTable.order[low]));
    const __m128i upperOrder =
        _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&packTable.order[upper])), _mm_set1_epi8(8));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(moved, lowOrder));
    out += __builtin_popcount(unsigned(low));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(moved, upperOrder));
    out += __builtin_popcount(unsigned(upper));
    return taken;
}

} // namespace Blocks
} // namespace Cp1251

#endif
