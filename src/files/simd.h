#ifndef SIMD_H
#define SIMD_H

// Sixteen bytes at a time, with SSE2: the steps of find, and the byte masks
// with which the client configuration reader takes its lines apart. Without
// SSE2, or with GW_NO_SIMD defined (one unit-test build does, so that the
// other way runs too), GW_SIMD is 0 and the callers take the plain way:
// memchr and memcmp, which glibc makes fast, or a byte at a time.

#if defined(__SSE2__) && !defined(GW_NO_SIMD)
#define GW_SIMD 1
#include <emmintrin.h>
#else
#define GW_SIMD 0
#endif

namespace simd {

#if GW_SIMD
// A bit for each place i of the sixteen from p where p[i] is a and p[i + 1]
// is b; seventeen bytes are read.
inline unsigned Pairs(const char* p, char a, char b)
{
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(a)), _mm_cmpeq_epi8(next, _mm_set1_epi8(b)))));
}

// A bit for each of the sixteen places where p and q hold the same byte.
inline unsigned Same(const char* p, const char* q)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}

// The load and compares that the masks below share.
namespace detail {

inline __m128i Load(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <char C>
inline __m128i Equal(__m128i v)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(C));
}

template <char C, char D, char... More>
inline __m128i Equal(__m128i v)
{
    return _mm_or_si128(Equal<C>(v), Equal<D, More...>(v));
}

} // namespace detail

// A bit for each of the sixteen places from p that holds one of the bytes C.
template <char C, char... More>
inline unsigned AnyOf(const char* p)
{
    return static_cast<unsigned>(_mm_movemask_epi8(detail::Equal<C, More...>(detail::Load(p))));
}

// A bit for each of the sixteen places from p that holds a control byte,
// 0 to 31; DEL is none.
inline unsigned Controls(const char* p)
{
    const __m128i v = detail::Load(p);
    // Unsigned, so that the bytes from 128 on are none either.
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v)));
}

// A bit for each of the sixteen places from p that holds an ASCII letter.
inline unsigned Letters(const char* p)
{
    // With 0x20 set, A to Z are a to z; signed, the bytes from 128 on are
    // below a.
    const __m128i lower = _mm_or_si128(detail::Load(p), _mm_set1_epi8(0x20));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)))));
}

// A bit for each of the sixteen places from p that holds A to Z.
inline unsigned Uppers(const char* p)
{
    const __m128i v = detail::Load(p);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)))));
}

// A bit for each of the sixteen places from p that holds a byte of most
// host names: an ASCII letter or digit, '-', '.' or '_'.
inline unsigned NameBytes(const char* p)
{
    const __m128i v = detail::Load(p);
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    return Letters(p) | static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, detail::Equal<'-', '.', '_'>(v))));
}
#endif

// The sixteen bytes from p with A to Z lowered; true when one of them is
// not ASCII.
inline bool Lower16(char* p)
{
#if GW_SIMD
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Moved so that A is the lowest signed byte, A to Z are the 26 lowest.
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - 'A')));
    const __m128i upper = _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
    return _mm_movemask_epi8(v) != 0;
#else
    unsigned char all = 0;
    for (int i = 0; i < 16; ++i) {
        all |= static_cast<unsigned char>(p[i]);
        if (p[i] >= 'A' && p[i] <= 'Z')
            p[i] = static_cast<char>(p[i] - 'A' + 'a');
    }
    return all >= 0x80;
#endif
}

} // namespace simd

#endif
