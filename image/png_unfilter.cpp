// PNG scanline unfiltering. The plain loops serve every byte distance. On x86-64, Up runs 16
// bytes at a time, and Sub, Average and Paeth on 3- and 4-byte pixels (8-bit RGB and RGBA, the
// commonest pages) run a pixel at a time in SSE2 registers: the bytes of a pixel do not depend
// on each other, only on the pixel before, so one pixel is one short chain of vector steps
// instead of three or four chains of byte steps.
#include "image/png_unfilter.h"

#include <cstdlib>
#include <cstring>

#include "common/failure.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define FOLIVANE_UNFILTER_SSE2 1
#include <emmintrin.h>
#endif

namespace fv {
namespace {

// Written as two selects rather than branches: on photographic rows the choice is a coin toss,
// and a mispredicted branch costs more than the whole computation.
std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int bOrC = pb <= pc ? b : c;
    const int nearest = pa <= pb && pa <= pc ? a : bOrC;
    return static_cast<std::uint8_t>(nearest);
}

// Undoes `filter` on bytes [from, n) of `cur`; the bytes before `from` are already undone.
// B is the filter's byte distance.
template <int B>
void unfilterFrom(std::uint8_t* cur, const std::uint8_t* prev, std::size_t from, std::size_t n,
                  int filter) {
    switch (filter) {
        case 0:
            return;
        case 1:
            for (std::size_t i = from < B ? B : from; i < n; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - B]);
            return;
        case 2:
            for (std::size_t i = from; i < n; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
            return;
        case 3:
            for (std::size_t i = from; i < B && i < n; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + (prev[i] >> 1));
            for (std::size_t i = from < B ? B : from; i < n; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + ((cur[i - B] + prev[i]) >> 1));
            return;
        case 4:
            for (std::size_t i = from; i < B && i < n; ++i)
                cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
            for (std::size_t i = from < B ? B : from; i < n; ++i)
                cur[i] =
                    static_cast<std::uint8_t>(cur[i] + paeth(cur[i - B], prev[i], prev[i - B]));
            return;
        default:
            throw Failure(Reason::Corrupt, "PNG: filter type above 4");
    }
}

void unfilterPlainFrom(int distance, std::uint8_t* cur, const std::uint8_t* prev, std::size_t from,
                       std::size_t n, int filter) {
    switch (distance) {
        case 1:
            return unfilterFrom<1>(cur, prev, from, n, filter);
        case 2:
            return unfilterFrom<2>(cur, prev, from, n, filter);
        case 3:
            return unfilterFrom<3>(cur, prev, from, n, filter);
        case 4:
            return unfilterFrom<4>(cur, prev, from, n, filter);
        case 6:
            return unfilterFrom<6>(cur, prev, from, n, filter);
        default:
            return unfilterFrom<8>(cur, prev, from, n, filter);
    }
}

#ifdef FOLIVANE_UNFILTER_SSE2

// Four bytes into the low lanes of a register, and the low B lanes back out. Every load reads
// four bytes within the row; a 3-byte pixel is stored as three bytes, so the next pixel's load
// never straddles a store.
__m128i load4(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

template <int B>
void storePixel(std::uint8_t* p, __m128i v) {
    const std::int32_t bytes = _mm_cvtsi128_si32(v);
    std::memcpy(p, &bytes, B);
}

// Bytes [0, done) of the scanline are undone on return. Lanes above the pixel's B bytes carry
// values no store reaches; every step works lane by lane, so they never mix in.
template <int B>
std::size_t subFast(std::uint8_t* cur, std::size_t n) {
    __m128i a = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= n; i += B) {
        a = _mm_add_epi8(a, load4(cur + i));
        storePixel<B>(cur + i, a);
    }
    return i;
}

std::size_t upFast(std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + i), _mm_add_epi8(x, b));
    }
    return i;
}

template <int B>
std::size_t averageFast(std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    const __m128i ones = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= n; i += B) {
        const __m128i b = load4(prev + i);
        // (a + b) >> 1 without overflow: the rounded-up mean less the bit it rounded up.
        const __m128i mean =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), ones));
        a = _mm_add_epi8(load4(cur + i), mean);
        storePixel<B>(cur + i, a);
    }
    return i;
}

__m128i abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

__m128i pick(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// The predictor in 16-bit lanes: a (left), b (above) and c (above left) as the plain paeth()
// chooses them, ties going to a, then b.
template <int B>
std::size_t paethFast(std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;
    std::size_t i = 0;
    for (; i + 4 <= n; i += B) {
        const __m128i b = _mm_unpacklo_epi8(load4(prev + i), zero);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(bc, ac));
        const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
        __m128i predictor = pick(_mm_cmpeq_epi16(pb, least), b, c);
        predictor = pick(_mm_cmpeq_epi16(pa, least), a, predictor);
        const __m128i x = _mm_add_epi8(load4(cur + i), _mm_packus_epi16(predictor, predictor));
        storePixel<B>(cur + i, x);
        a = _mm_unpacklo_epi8(x, zero);
        c = b;
    }
    return i;
}

// Bytes already undone by a fast path, 0 where there is none for this filter and distance.
std::size_t unfilterFast(int distance, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                         int filter) {
    if (filter == 2) return upFast(cur, prev, n);
    if (distance == 3) {
        if (filter == 1) return subFast<3>(cur, n);
        if (filter == 3) return averageFast<3>(cur, prev, n);
        if (filter == 4) return paethFast<3>(cur, prev, n);
    } else if (distance == 4) {
        if (filter == 1) return subFast<4>(cur, n);
        if (filter == 3) return averageFast<4>(cur, prev, n);
        if (filter == 4) return paethFast<4>(cur, prev, n);
    }
    return 0;
}

#else

std::size_t unfilterFast(int, std::uint8_t*, const std::uint8_t*, std::size_t, int) {
    return 0;
}

#endif

}  // namespace

void unfilterScanline(int distance, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                      int filter) {
    const std::size_t done = unfilterFast(distance, cur, prev, n, filter);
    unfilterPlainFrom(distance, cur, prev, done, n, filter);
}

void unfilterScanlinePlain(int distance, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                           int filter) {
    unfilterPlainFrom(distance, cur, prev, 0, n, filter);
}

}  // namespace fv
