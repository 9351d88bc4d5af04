// Montgomery multiplication in radix 2^52 on AVX-512 IFMA. Only the kernels
// are compiled for AVX-512; they run only when gUseIfma is set.
#include "montgomery52.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BIGCALC_HAVE_IFMA 1
#else
#define BIGCALC_HAVE_IFMA 0
#endif

namespace arifmetic::detail {

namespace {

#if BIGCALC_HAVE_IFMA
// g++ 12's AVX-512 headers start some results from _mm512_undefined_epi32()
// and then warn that it is uninitialised (GCC bug 105593).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define BIGCALC_IFMA __attribute__((target("avx512f,avx512ifma")))
// Before each loop over the V vectors of a value: unrolled whole, so that
// the vectors stay in registers (-O2 alone would leave the loops, and the
// vectors in memory).
#define BIGCALC_EACH_VECTOR _Pragma("GCC unroll 12")

// The most vectors Carry takes: the columns of the longest product.
constexpr int kMaxCarryVectors = 12;

// t <- the same value with every lane below 2^52, for lanes below 2^64
// whose value fits 8V limbs, V <= kMaxCarryVectors: first each lane's bits above 52 go into the
// next lane, which leaves every lane below 2^52 + 2^12; then the single
// carries of lanes above 2^52 - 1, rippling through lanes of exactly
// 2^52 - 1, all at once by an addition on the lanes' bit masks.
template <int V>
BIGCALC_IFMA inline void Carry(__m512i* t) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask52));
    __m512i up[V];
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) {
        up[v] = _mm512_srli_epi64(t[v], 52);
        t[v] = _mm512_and_si512(t[v], mask);
    }
    using Lanes = std::conditional_t<(V <= 8), std::uint64_t, DWord>;  // a bit per lane
    Lanes generate = 0, propagate = 0;
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) {
        t[v] = _mm512_add_epi64(t[v], _mm512_alignr_epi64(up[v], v == 0 ? zero : up[v - 1], 7));
        generate |= Lanes{_mm512_cmpgt_epu64_mask(t[v], mask)} << (8 * v);
        propagate |= Lanes{_mm512_cmpeq_epu64_mask(t[v], mask)} << (8 * v);
    }
    const Lanes carried = ((generate << 1) + propagate) ^ propagate;
    const __m512i one = _mm512_set1_epi64(1);
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) {
        const auto k = static_cast<__mmask8>(carried >> (8 * v));
        t[v] = _mm512_and_si512(_mm512_mask_add_epi64(t[v], k, t[v], one), mask);
    }
}

// w[0..n) <- 0, n a multiple of 8, in whole vectors.
BIGCALC_IFMA void ClearLimbs52Ifma(Word* w, int n) {
    for (int i = 0; i < n; i += 8) _mm512_storeu_si512(w + i, _mm512_setzero_si512());
}

// limbs[0..lanes) <- w[0..wn) in 52-bit limbs, as ToLimbs52, eight limbs
// (416 bits, six and a half words) at a time: each lane picks the two words
// its bits lie in and shifts them into place.
BIGCALC_IFMA void ToLimbs52Ifma(const Word* w, int wn, Word* limbs, int lanes) {
    // Lane j's bits start at bit 52 j (even blocks) or 32 + 52 j (odd
    // blocks) of the block's first word: word q, bit s.
    alignas(64) static constexpr long long kWord[2][8] = {{0, 0, 1, 2, 3, 4, 4, 5},
                                                          {0, 1, 2, 2, 3, 4, 5, 6}};
    alignas(64) static constexpr long long kBit[2][8] = {{0, 52, 40, 28, 16, 4, 56, 44},
                                                         {32, 20, 8, 60, 48, 36, 24, 12}};
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask52));
    const __m512i one = _mm512_set1_epi64(1), sixtyFour = _mm512_set1_epi64(64);
    for (int k = 0; 8 * k < lanes; ++k) {
        const int base = 13 * k / 2, odd = k % 2;
        const int left = wn - base;
        const auto present = static_cast<__mmask8>(left >= 8  ? 0xFF
                                                   : left > 0 ? (1u << left) - 1
                                                              : 0);
        const __m512i words = _mm512_maskz_loadu_epi64(present, w + base);
        const __m512i q = _mm512_load_si512(kWord[odd]), bit = _mm512_load_si512(kBit[odd]);
        const __m512i low = _mm512_srlv_epi64(_mm512_permutexvar_epi64(q, words), bit);
        const __m512i high =
            _mm512_sllv_epi64(_mm512_permutexvar_epi64(_mm512_add_epi64(q, one), words),
                              _mm512_sub_epi64(sixtyFour, bit));
        _mm512_storeu_si512(limbs + 8 * k, _mm512_and_si512(_mm512_or_si512(low, high), mask));
    }
}

// w[0..wn) <- the value of limbs[0..16 g) (each below 2^52, g groups),
// sixteen limbs (832 bits, thirteen words) at a time: word i of a group is
// limb j >> s, with the next two limbs shifted up behind it (a shift of 64
// or more gives zero). Words past wn are not written.
BIGCALC_IFMA void FromLimbs52Ifma(const Word* limbs, int groups, Word* w, int wn) {
    // Word i starts at bit 64 i of the group: limb j, bit s. (Word 12 needs
    // no third limb; its index 0 is shifted out.)
    alignas(64) static constexpr long long kLimb[2][8] = {{0, 1, 2, 3, 4, 6, 7, 8},
                                                          {9, 11, 12, 13, 14, 0, 0, 0}};
    alignas(64) static constexpr long long kBit[2][8] = {{0, 12, 24, 36, 48, 8, 20, 32},
                                                         {44, 4, 16, 28, 40, 0, 0, 0}};
    const __m512i one = _mm512_set1_epi64(1), two = _mm512_set1_epi64(2);
    const __m512i c52 = _mm512_set1_epi64(52), c104 = _mm512_set1_epi64(104);
    for (int g = 0; g < groups; ++g) {
        const __m512i lo = _mm512_loadu_si512(limbs + 16 * g),
                      hi = _mm512_loadu_si512(limbs + 16 * g + 8);
        for (int half = 0; half < 2; ++half) {
            const __m512i j = _mm512_load_si512(kLimb[half]), bit = _mm512_load_si512(kBit[half]);
            const __m512i third = _mm512_add_epi64(j, two);
            __m512i word = _mm512_srlv_epi64(_mm512_permutex2var_epi64(lo, j, hi), bit);
            word = _mm512_or_si512(
                word, _mm512_sllv_epi64(_mm512_permutex2var_epi64(lo, _mm512_add_epi64(j, one), hi),
                                        _mm512_sub_epi64(c52, bit)));
            word = _mm512_or_si512(word, _mm512_sllv_epi64(_mm512_permutex2var_epi64(lo, third, hi),
                                                           _mm512_sub_epi64(c104, bit)));
            const int first = 13 * g + 8 * half, count = half == 0 ? 8 : 5;
            const int left = std::min(count, wn - first);
            if (left <= 0) return;
            _mm512_mask_storeu_epi64(w + first, static_cast<__mmask8>((1u << left) - 1), word);
        }
    }
}

// r <- a b / R mod m up to one m, over V vectors; see MulMont52.
//
// Word by word over b (Montgomery's product interleaved with its reduction):
// for each limb b_i, the accumulator T gains a b_i + y m, y chosen so that
// its lowest limb becomes divisible by 2^52, and moves down one limb. Every
// product of two 52-bit limbs splits into its low 52 bits (vpmadd52luq),
// which stay in the product's lane, and its high 52 bits (vpmadd52huq),
// which belong one lane higher and so are added after the move. Lanes are
// not carried into each other until the end: each collects at most four
// products' halves per row, so after 48 rows it is still below 2^60.
//
// The lowest lane is where y comes from, so it is kept in a scalar register
// (acc) that also takes the carry out of the lane shifted away; lane 0 of the
// vector T is never read. The next row's acc is built in scalar code from
// lane 1 and the four half-products that land there, and lane 1 itself
// (lane1) one row ahead from lane 2 and its half-products, so that the chain
// from one y to the next runs through scalar multiplications only and the
// vector work of a row is read only two rows later.
template <int V>
BIGCALC_IFMA void MulMontIfma(Word* r, const Word* a, const Word* b, const Word* m, Word k0,
                              int n) {
    const __m512i zero = _mm512_setzero_si512();
    __m512i va[V], vm[V], t[V];
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) {
        va[v] = _mm512_loadu_si512(a + 8 * v);
        vm[v] = _mm512_loadu_si512(m + 8 * v);
        t[v] = zero;
    }
    const Word a0 = a[0], a1 = a[1], a2 = a[2], m0 = m[0], m1 = m[1], m2 = m[2];
    Word acc = 0;    // lane 0 of T, exactly
    Word lane1 = 0;  // lane 1 of T
    for (int i = 0; i < n; ++i) {
        const Word bi = b[i];
        // Lane 2 of T now, which the next row moves to lane 1.
        const Word lane2 = static_cast<Word>(_mm_cvtsi128_si64(_mm512_extracti32x4_epi32(t[0], 1)));
        const DWord pa0 = (DWord)a0 * bi, pa1 = (DWord)a1 * bi, pa2 = (DWord)a2 * bi;
        const Word low = acc + (static_cast<Word>(pa0) & kMask52);
        const Word y = (low * k0) & kMask52;
        const DWord pm0 = (DWord)m0 * y, pm1 = (DWord)m1 * y, pm2 = (DWord)m2 * y;
        // low + the low half of m0 y is a multiple of 2^52, below 2^52 more
        // than low: it carries low's high bits and one more unless low's low
        // 52 bits are zero (and with them y).
        const Word carry = (low >> 52) + ((low & kMask52) != 0);
        acc = carry + lane1 + (static_cast<Word>(pa1) & kMask52) +
              (static_cast<Word>(pm1) & kMask52) + static_cast<Word>(pa0 >> 52) +
              static_cast<Word>(pm0 >> 52);
        lane1 = lane2 + (static_cast<Word>(pa2) & kMask52) + (static_cast<Word>(pm2) & kMask52) +
                static_cast<Word>(pa1 >> 52) + static_cast<Word>(pm1 >> 52);

        const __m512i vb = _mm512_set1_epi64(static_cast<long long>(bi));
        const __m512i vy = _mm512_set1_epi64(static_cast<long long>(y));
        __m512i lo[V], hi[V];
        BIGCALC_EACH_VECTOR
        for (int v = 0; v < V; ++v) {
            lo[v] = _mm512_madd52lo_epu64(_mm512_madd52lo_epu64(t[v], va[v], vb), vm[v], vy);
            hi[v] = _mm512_madd52hi_epu64(_mm512_madd52hi_epu64(zero, va[v], vb), vm[v], vy);
        }
        BIGCALC_EACH_VECTOR
        for (int v = 0; v + 1 < V; ++v)
            t[v] = _mm512_add_epi64(_mm512_alignr_epi64(lo[v + 1], lo[v], 1), hi[v]);
        t[V - 1] = _mm512_add_epi64(_mm512_alignr_epi64(zero, lo[V - 1], 1), hi[V - 1]);
    }
    t[0] = _mm512_mask_set1_epi64(t[0], 1, static_cast<long long>(acc));

    Carry<V>(t);
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) _mm512_storeu_si512(r + 8 * v, t[v]);
}

// cols[0..nb + 8V) <- the columns of a b: cols[k] = the sum of the halves
// of the products a_i b_j that fall on limb k, not carried into each other
// (each below 2^59 for up to 48 limbs a side). a in V vectors of limbs, b in
// nb limbs, nb a multiple of 8.
//
// Row by row over b as in MulMontIfma, without the reduction: the lowest
// lane is finished once a row's low halves are in, and moves into `low` as
// it leaves T; eight of them go out as one vector. (Whole vectors only, at
// multiples of eight words: a vector load of what several narrower stores
// wrote waits for them to drain.)
template <int V>
BIGCALC_IFMA void MulIfma(Word* cols, const Word* a, const Word* b, int nb) {
    const __m512i zero = _mm512_setzero_si512();
    __m512i va[V], t[V];
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) {
        va[v] = _mm512_loadu_si512(a + 8 * v);
        t[v] = zero;
    }
    __m512i low = zero;
    for (int i = 0; i < nb; ++i) {
        const __m512i vb = _mm512_set1_epi64(static_cast<long long>(b[i]));
        __m512i hi[V];
        BIGCALC_EACH_VECTOR
        for (int v = 0; v < V; ++v) {
            t[v] = _mm512_add_epi64(t[v], _mm512_madd52lo_epu64(zero, va[v], vb));
            hi[v] = _mm512_madd52hi_epu64(zero, va[v], vb);
        }
        low = _mm512_alignr_epi64(t[0], low, 1);  // lanes 1..7 of low, then lane 0 of T
        if (i % 8 == 7) _mm512_storeu_si512(cols + i - 7, low);
        BIGCALC_EACH_VECTOR
        for (int v = 0; v + 1 < V; ++v)
            t[v] = _mm512_add_epi64(_mm512_alignr_epi64(t[v + 1], t[v], 1), hi[v]);
        t[V - 1] = _mm512_add_epi64(_mm512_alignr_epi64(zero, t[V - 1], 1), hi[V - 1]);
    }
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) _mm512_storeu_si512(cols + nb + 8 * v, t[v]);
}

// Carry<V> on words in memory.
template <int V>
BIGCALC_IFMA void CarryIfma(Word* w) {
    __m512i t[V];
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) t[v] = _mm512_loadu_si512(w + 8 * v);
    Carry<V>(t);
    BIGCALC_EACH_VECTOR
    for (int v = 0; v < V; ++v) _mm512_storeu_si512(w + 8 * v, t[v]);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using Kernel = void (*)(Word*, const Word*, const Word*, const Word*, Word, int);
constexpr Kernel kKernels[kMaxLanes52 / 8] = {MulMontIfma<1>, MulMontIfma<2>, MulMontIfma<3>,
                                              MulMontIfma<4>, MulMontIfma<5>, MulMontIfma<6>};
using ProductKernel = void (*)(Word*, const Word*, const Word*, int);
constexpr ProductKernel kProductKernels[kMaxLanes52 / 8] = {MulIfma<1>, MulIfma<2>, MulIfma<3>,
                                                            MulIfma<4>, MulIfma<5>, MulIfma<6>};
constexpr void (*kCarries[kMaxCarryVectors])(Word*) = {
    CarryIfma<1>, CarryIfma<2>, CarryIfma<3>, CarryIfma<4>,  CarryIfma<5>,  CarryIfma<6>,
    CarryIfma<7>, CarryIfma<8>, CarryIfma<9>, CarryIfma<10>, CarryIfma<11>, CarryIfma<12>};

bool CpuHasIfma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma");
}
#undef BIGCALC_EACH_VECTOR
#undef BIGCALC_IFMA
#else
using Kernel = void (*)(Word*, const Word*, const Word*, const Word*, Word, int);
constexpr Kernel kKernels[kMaxLanes52 / 8] = {};
using ProductKernel = void (*)(Word*, const Word*, const Word*, int);
constexpr ProductKernel kProductKernels[kMaxLanes52 / 8] = {};
constexpr int kMaxCarryVectors = 12;
constexpr void (*kCarries[kMaxCarryVectors])(Word*) = {};
void ToLimbs52Ifma(const Word*, int, Word*, int) {}
void ClearLimbs52Ifma(Word*, int) {}
void FromLimbs52Ifma(const Word*, int, Word*, int) {}
bool CpuHasIfma() { return false; }
#endif

// The number of 52-bit limbs of w[0..wn), at least 1.
int Limbs52(const Word* w, int wn) {
    wn = Significant(w, wn);
    const int bits = 64 * wn - std::countl_zero(w[wn - 1]);
    return bits == 0 ? 1 : (bits + 51) / 52;
}

}  // namespace

bool gUseIfma = CpuHasIfma();

TModulus52::TModulus52(const Word* modulus, int words) {
    assert(words >= 1 && words <= kNumWords && (modulus[0] & 1) == 1);
    const int bits = 64 * words - std::countl_zero(modulus[words - 1]);
    n = (bits + 2 + 51) / 52;
    lanes = (n + 7) / 8 * 8;
    ToLimbs52(modulus, words, m, lanes);
    k0 = (~InverseOfOdd(modulus[0]) + 1) & kMask52;
    kernel = kKernels[lanes / 8 - 1];
}

void MulLimbs52(Word* p, const Word* a, int an, const Word* b, int bn) {
    assert(an <= kNumWords && bn <= kNumWords);
    int na = Limbs52(a, an), nb = Limbs52(b, bn);
    if (na < nb) {  // the longer operand in the vectors
        std::swap(a, b);
        std::swap(an, bn);
        std::swap(na, nb);
    }
    const int lanes = (na + 7) / 8 * 8, rows = (nb + 7) / 8 * 8;
    // The columns, carried into limbs, in whole groups of sixteen limbs
    // (thirteen words), enough for every column and every word of p.
    const int groups = std::max((rows + lanes + 15) / 16, (an + bn + 12) / 13);
    Word x[kMaxLanes52], y[kMaxLanes52];
    alignas(64) Word cols[16 * kMaxCarryVectors / 2];
    ToLimbs52Ifma(a, an, x, lanes);
    ToLimbs52Ifma(b, bn, y, rows);
    kProductKernels[lanes / 8 - 1](cols, x, y, rows);
    ClearLimbs52Ifma(cols + rows + lanes, 16 * groups - rows - lanes);
    kCarries[2 * groups - 1](cols);
    FromLimbs52Ifma(cols, groups, p, an + bn);
}

void CarryLimbs52(Word* t, int lanes) { kCarries[lanes / 8 - 1](t); }

void ToLimbs52(const Word* w, int wn, Word* limbs, int lanes) {
    for (int j = 0; j < lanes; ++j) {
        const int q = 52 * j / 64, s = 52 * j % 64;
        Word x = 0;
        if (q < wn) {
            x = w[q] >> s;
            if (s > 12 && q + 1 < wn) x |= w[q + 1] << (64 - s);
        }
        limbs[j] = x & kMask52;
    }
}

void FromLimbs52(const Word* limbs, int n, Word* w, int wn) {
    for (int i = 0; i < wn; ++i) w[i] = 0;
    for (int j = 0; j < n; ++j) {
        const int q = 52 * j / 64, s = 52 * j % 64;
        if (q >= wn) break;
        w[q] |= limbs[j] << s;
        if (s > 12 && q + 1 < wn) w[q + 1] |= limbs[j] >> (64 - s);
    }
}

}  // namespace arifmetic::detail
