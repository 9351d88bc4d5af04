// Multiplication and exponentiation modulo C, and the small routines on the
// exponent.
//
// PowMod splits C = 2^k m with m odd. Modulo m it works in Montgomery form,
// modulo 2^k with truncated products, both with a sliding window over the
// exponent's bits; the two results are joined by the Chinese remainder
// theorem.
#include <algorithm>
#include <bit>
#include <cassert>

#include "arifmetic.h"
#include "limbs.h"
#include "montgomery52.h"
#include "mulx_steps.h"
#include "words.h"

namespace arifmetic {

using detail::DWord;
using detail::Word;

namespace {

constexpr int kW = detail::kNumWords;

// r[0..n) <- (a * b) mod 2^(64n). r may alias a or b.
void MulLow(Word* r, const Word* a, const Word* b, int n) {
    if (n == 1) {
        r[0] = a[0] * b[0];
        return;
    }
    Word t[kW];
    std::fill_n(t, n, 0);
    for (int i = 0; i < n; ++i) detail::AddMul1(t + i, a, n - i, b[i]);
    std::copy_n(t, n, r);
}

#if defined(__x86_64__) && defined(__GNUC__)
// REDC's rows in one block of assembly, on mulx, adcx and adox: for each
// i < n, q = t[i] (-1/m) mod 2^64, t[i..i+n) += q m, which clears t[i],
// and t[i] <- the row's carry word. Each row runs as AddMul1's kernel does
// (products' low halves added to t on the carry flag's chain, high halves
// into the next word on the overflow flag's), over n div 8 blocks of eight
// words and then the single words left, with no call and no set-up per row
// (blocks of eight measured some 7% faster than of four at 32 words); below
// 16 words with a block of four first where n mod 8 >= 4 (12 words some 6%
// faster). The loop counters move with lea and jrcxz, which leave both
// flags alone.
//
// Registers: ti the address of t[i]; rdx q; a and r walk m and t[i..]
// within a row; rcx the blocks of four or eight (then the single words)
// left in the row;
// r9 the low half of a product; r10 and hi take turns holding the high
// half of the last one; rows the rows left.
// The assembly below is aligned by hand.
// clang-format off
// The row from its block of four, if any (for 4k + 4..7 words), or from
// its blocks of eight (none).
#define BIGCALC_REDC_LEAD_EIGHTS                                           \
        "mov %[blocks], %%rcx\n\t"                                         \
        "xor %k[hi], %k[hi]\n\t" /* no high half yet */                    \
        "test %%rcx, %%rcx\n\t" /* clears CF and OF */                     \
        "jz 3f\n\t"

#define BIGCALC_REDC_LEAD_FOUR                                             \
        "mov %[fours], %%rcx\n\t"                                          \
        "xor %k[hi], %k[hi]\n\t" /* no high half yet */                    \
        "test %%rcx, %%rcx\n\t" /* clears CF and OF */                     \
        "jz 6f\n\t"                                                        \
        BIGCALC_ADDMUL1_STEP("0", "%[hi]", "%%r10")                        \
        BIGCALC_ADDMUL1_STEP("8", "%%r10", "%[hi]")                        \
        BIGCALC_ADDMUL1_STEP("16", "%[hi]", "%%r10")                       \
        BIGCALC_ADDMUL1_STEP("24", "%%r10", "%[hi]")                       \
        "lea 32(%[a]), %[a]\n\t"                                           \
        "lea 32(%[r]), %[r]\n\t"                                           \
        "6:\n\t"                                                           \
        "mov %[blocks], %%rcx\n\t"                                         \
        "jrcxz 7f\n\t" /* the eights' loop is past jrcxz's reach */          \
        "jmp 2f\n\t"                                                       \
        "7:\n\t"                                                           \
        "jmp 3f\n\t"

#define BIGCALC_REDC_ASM(LEAD)                                             \
    __asm__ volatile(                                                      \
        "1:\n\t"                                                           \
        "mov (%[ti]), %%rdx\n\t"                                           \
        "imul %[inv], %%rdx\n\t" /* q */                                   \
        "mov %[m], %[a]\n\t"                                               \
        "mov %[ti], %[r]\n\t"                                              \
        LEAD                                                               \
        "2:\n\t"                                                           \
        BIGCALC_ADDMUL1_STEP("0", "%[hi]", "%%r10")                        \
        BIGCALC_ADDMUL1_STEP("8", "%%r10", "%[hi]")                        \
        BIGCALC_ADDMUL1_STEP("16", "%[hi]", "%%r10")                       \
        BIGCALC_ADDMUL1_STEP("24", "%%r10", "%[hi]")                       \
        BIGCALC_ADDMUL1_STEP("32", "%[hi]", "%%r10")                       \
        BIGCALC_ADDMUL1_STEP("40", "%%r10", "%[hi]")                       \
        BIGCALC_ADDMUL1_STEP("48", "%[hi]", "%%r10")                       \
        BIGCALC_ADDMUL1_STEP("56", "%%r10", "%[hi]")                       \
        "lea 64(%[a]), %[a]\n\t"                                           \
        "lea 64(%[r]), %[r]\n\t"                                           \
        "lea -1(%%rcx), %%rcx\n\t"                                         \
        "jrcxz 3f\n\t"                                                     \
        "jmp 2b\n\t"                                                       \
        "3:\n\t"                                                           \
        "mov %[singles], %%rcx\n\t"                                        \
        "jrcxz 5f\n\t"                                                     \
        "4:\n\t"                                                           \
        BIGCALC_ADDMUL1_STEP("0", "%[hi]", "%%r10")                        \
        "mov %%r10, %[hi]\n\t"                                             \
        "lea 8(%[a]), %[a]\n\t"                                            \
        "lea 8(%[r]), %[r]\n\t"                                            \
        "lea -1(%%rcx), %%rcx\n\t"                                         \
        "jrcxz 5f\n\t"                                                     \
        "jmp 4b\n\t"                                                       \
        "5:\n\t"                                                           \
        "mov $0, %%r9d\n\t"                                                \
        "adcx %%r9, %[hi]\n\t"                                             \
        "adox %%r9, %[hi]\n\t" /* the row's carry word */                  \
        "mov %[hi], (%[ti])\n\t"                                           \
        "lea 8(%[ti]), %[ti]\n\t"                                          \
        "dec %[rows]\n\t"                                                  \
        "jnz 1b"                                                           \
        : [ti] "+r"(t), [rows] "+r"(rows), [a] "=&r"(a), [r] "=&r"(r),      \
          [hi] "=&r"(hi)                                                   \
        : [m] "r"(m), [blocks] "m"(blocks), [fours] "m"(fours),            \
          [singles] "m"(singles), [inv] "m"(minusInverse)                  \
        : "rcx", "rdx", "r9", "r10", "cc", "memory")

template <bool kLeadingFour>
void ReduceRowsAdx(Word* t, const Word* m, long n, Word minusInverse) {
    const long blocks = n / 8, fours = kLeadingFour ? n / 4 % 2 : 0;
    const long singles = kLeadingFour ? n % 4 : n % 8;
    long rows = n;
    Word* a;
    Word* r;
    Word hi;
    if constexpr (kLeadingFour) {
        BIGCALC_REDC_ASM(BIGCALC_REDC_LEAD_FOUR);
    } else {
        BIGCALC_REDC_ASM(BIGCALC_REDC_LEAD_EIGHTS);
    }
}
// The rows for n words, on the kernel for their length class.
void ReduceRowsAdx(Word* t, const Word* m, long n, Word minusInverse) {
    if (n < 16) return ReduceRowsAdx<true>(t, m, n, minusInverse);
    ReduceRowsAdx<false>(t, m, n, minusInverse);
}
#undef BIGCALC_REDC_ASM
#undef BIGCALC_REDC_LEAD_FOUR
#undef BIGCALC_REDC_LEAD_EIGHTS
// clang-format on
constexpr bool kHaveReduceRowsAdx = true;
#else
void ReduceRowsAdx(Word*, const Word*, long, Word) {}  // never chosen
constexpr bool kHaveReduceRowsAdx = false;
#endif

// Arithmetic modulo an odd m > 1 in Montgomery form: x stands for x R mod m,
// R = 2^(64n).
struct TMontgomery {
    static constexpr int kCapacity = kW;  // words of a residue at most
    Word m[kW];
    int n;
    Word minusInverse;  // -1/m mod 2^64
    Word r2[kW];        // R^2 mod m

    TMontgomery(const Word* modulus, int words) : n(words) {
        std::copy_n(modulus, n, m);
        minusInverse = ~detail::InverseOfOdd(m[0]) + 1;
        Word power[2 * kW + 1];
        std::fill_n(power, 2 * n, 0);
        power[2 * n] = 1;
        detail::DivRemN(nullptr, r2, power, 2 * n + 1, m, n);
    }

    // r <- t / R mod m for t < m R; t holds 2n words and is destroyed
    // (Montgomery's REDC: on the adx path in blocks of eight rows at the
    // lengths that take them, else with the carries of each row kept in the
    // row's cleared low word until the end).
    void Reduce(Word* t, Word* r) const {
        if (kHaveReduceRowsAdx && detail::gUseAdx && detail::OnBlocksOfEight(n)) {
            const Word* s = t + n;
            const Word top = detail::ReduceInBlocksOfEight(t, m, n, minusInverse);
            if (top != 0 || detail::CompareN(s, m, n) >= 0) {
                detail::SubN(r, s, m, n);
            } else {
                std::copy_n(s, n, r);
            }
            return;
        }
        if (kHaveReduceRowsAdx && detail::gUseAdx) {
            ReduceRowsAdx(t, m, n, minusInverse);
        } else {
            for (int i = 0; i < n; ++i) t[i] = detail::AddMul1(t + i, m, n, t[i] * minusInverse);
        }
        const Word carry = detail::AddN(r, t + n, t, n);
        if (carry || detail::CompareN(r, m, n) >= 0) detail::SubN(r, r, m, n);
    }
    // r <- a b / R mod m, for a, b < m; r may alias a or b. (t on a cache
    // line's start: placed as the frame fell, the rows ran up to 20% slower
    // at some lengths in some builds.)
    void Mul(Word* r, const Word* a, const Word* b) const {
        alignas(64) Word t[2 * kW];
        detail::MulN(t, a, n, b, n);
        Reduce(t, r);
    }
    void Sqr(Word* r, const Word* a) const {
        alignas(64) Word t[2 * kW];
        detail::SqrN(t, a, n);
        Reduce(t, r);
    }
    // r <- t / R mod m for t < m of n words; t has room for 2n and is
    // destroyed.
    void Leave(Word* t, Word* r) const {
        std::fill_n(t + n, n, 0);
        Reduce(t, r);
    }
};

// Arithmetic modulo 2^k on n = ceil(k / 64) words.
struct TPowerOfTwo {
    static constexpr int kCapacity = kW;
    int n;
    Word topMask;  // the bits of the top word below 2^k

    explicit TPowerOfTwo(int k)
        : n((k + 63) / 64), topMask(k % 64 == 0 ? ~Word{0} : (Word{1} << (k % 64)) - 1) {}

    void Mul(Word* r, const Word* a, const Word* b) const {
        MulLow(r, a, b, n);
        r[n - 1] &= topMask;
    }
    void Sqr(Word* r, const Word* a) const { Mul(r, a, a); }
};

// result <- base^e in the ring, e >= 1 of en words, residues of ring.n words, by a sliding window
// over e's bits from the top: odd powers base^1, base^3, ... are tabled, and
// each window of bits ending in a one costs one multiplication.
template <class Ring>
void Power(const Ring& ring, const Word* base, const Word* e, int en, Word* result) {
    const int n = ring.n;
    const int bits = 64 * en - std::countl_zero(e[en - 1]);
    const int w = bits > 671   ? 6
                  : bits > 239 ? 5
                  : bits > 79  ? 4
                  : bits > 23  ? 3
                  : bits > 1   ? 2
                               : 1;
    const auto bit = [e](int i) { return static_cast<unsigned>(e[i / 64] >> (i % 64)) & 1u; };

    Word table[1 << 5][Ring::kCapacity];  // table[i] = base^(2i + 1)
    std::copy_n(base, n, table[0]);
    if (w > 1) {
        Word square[Ring::kCapacity];
        ring.Sqr(square, base);
        for (int i = 1; i < (1 << (w - 1)); ++i) ring.Mul(table[i], table[i - 1], square);
    }

    Word acc[Ring::kCapacity];
    bool started = false;
    for (int i = bits - 1; i >= 0;) {
        if (!bit(i)) {
            ring.Sqr(acc, acc);  // the top bit is one, so acc is set by now
            --i;
            continue;
        }
        int j = std::max(i - w + 1, 0);
        while (!bit(j)) ++j;
        unsigned window = 0;
        for (int k = i; k >= j; --k) window = 2 * window + bit(k);
        if (started) {
            for (int k = j; k <= i; ++k) ring.Sqr(acc, acc);
            ring.Mul(acc, acc, table[window / 2]);
        } else {
            std::copy_n(table[window / 2], n, acc);
            started = true;
        }
        i = j - 1;
    }
    std::copy_n(acc, n, result);
}

// r[0..mn) <- a mod m, a of an words, m's top word non-zero.
void Remainder(const Word* a, int an, const Word* m, int mn, Word* r) {
    if (an < mn) {
        std::copy_n(a, an, r);
        std::fill(r + an, r + mn, 0);
    } else {
        detail::DivRemN(nullptr, r, a, an, m, mn);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The Montgomery product of N-word residues on mulx, adcx and adox, the
// accumulator t[0..N] kept in registers. One row per word b[i] of the
// multiplier: t += a b[i], then t += q m with q = t[0] (-1/m) mod 2^64, which
// clears t[0], and the words shift down by one. In each half the products'
// low halves go into t[j] on the carry flag's chain (adcx) and their high
// halves into t[j + 1] on the overflow flag's (adox), so the two chains run
// side by side; the two carries left at the top go into t[N] and into a
// top word, which becomes the new t[N] (t < 2m after every row).
//
// Registers: rdx holds the row's multiplier (b[i], then q); lo and hi the
// halves of one product; `top` (a register, or a stack slot where registers
// run short) the word above t[N] between the halves; a and m point to the
// multiplicand and to the modulus, which is followed by -1/m mod 2^64
// (up to six words q is found first, in q2; see the early row).
// The assembly below is aligned by hand.
// clang-format off
#define BIGCALC_MONT_STEP(src, off, j, k)                                  \
    "mulx " #off "(%[" #src "]), %[lo], %[hi]\n\t"                        \
    "adcx %[lo], %[t" #j "]\n\t"                                          \
    "adox %[hi], %[t" #k "]\n\t"
#define BIGCALC_MONT_ROW1(s) BIGCALC_MONT_STEP(s, 0, 0, 1)
#define BIGCALC_MONT_ROW2(s) BIGCALC_MONT_ROW1(s) BIGCALC_MONT_STEP(s, 8, 1, 2)
#define BIGCALC_MONT_ROW3(s) BIGCALC_MONT_ROW2(s) BIGCALC_MONT_STEP(s, 16, 2, 3)
#define BIGCALC_MONT_ROW4(s) BIGCALC_MONT_ROW3(s) BIGCALC_MONT_STEP(s, 24, 3, 4)
#define BIGCALC_MONT_ROW5(s) BIGCALC_MONT_ROW4(s) BIGCALC_MONT_STEP(s, 32, 4, 5)
#define BIGCALC_MONT_ROW6(s) BIGCALC_MONT_ROW5(s) BIGCALC_MONT_STEP(s, 40, 5, 6)
#define BIGCALC_MONT_ROW7(s) BIGCALC_MONT_ROW6(s) BIGCALC_MONT_STEP(s, 48, 6, 7)
#define BIGCALC_MONT_ROW8(s) BIGCALC_MONT_ROW7(s) BIGCALC_MONT_STEP(s, 56, 7, 8)
// After t += a b[i]: the carry flag goes into t[N], the overflow flag and
// the carry out of t[N] into `top`.
#define BIGCALC_MONT_TOP_OF_PRODUCT(N)                                     \
    "mov $0, %[lo]\n\t"                                                   \
    "mov $0, %[hi]\n\t"                                                   \
    "adox %[lo], %[hi]\n\t"                                               \
    "adcx %[lo], %[t" #N "]\n\t"                                          \
    "adcx %[lo], %[hi]\n\t"                                               \
    "mov %[hi], %[top]\n\t"
// After t += q m: the same, with `top` read back, the new top word in hi.
#define BIGCALC_MONT_TOP_OF_REDUCTION(N)                                   \
    "mov %[top], %[hi]\n\t"                                               \
    "mov $0, %[lo]\n\t"                                                   \
    "adox %[lo], %[hi]\n\t"                                               \
    "adcx %[lo], %[t" #N "]\n\t"                                          \
    "adcx %[lo], %[hi]\n\t"
// One row for N words; the modulus' inverse at byte `inv` of m.
#define BIGCALC_MONT_ROW_ASM(N, inv, ...)                                  \
    __asm__(                                                               \
        "xor %k[lo], %k[lo]\n\t" /* clears CF and OF */                    \
        BIGCALC_MONT_ROW##N(a)                                             \
        BIGCALC_MONT_TOP_OF_PRODUCT(N)                                     \
        "mov %[t0], %[q]\n\t"                                              \
        "imul " #inv "(%[m]), %[q]\n\t"                                    \
        "xor %k[lo], %k[lo]\n\t"                                           \
        BIGCALC_MONT_ROW##N(m)                                             \
        BIGCALC_MONT_TOP_OF_REDUCTION(N)                                   \
        : __VA_ARGS__, [lo] "=&r"(lo), [hi] "=&r"(hi), [top] "=&rm"(top),  \
          [q] "+d"(b)                                                      \
        : [a] "r"(a), [m] "r"(m)                                           \
        : "cc", "memory")

// The same row with q found before the product, off the path of the
// carries: q = (t[0] + a[0] b) (-1/m) = t[0] (-1/m) + b am mod 2^64, with
// am = a[0] (-1/m) given. One more register (q2, which holds q until rdx is
// free), so only up to six words: a build that keeps the frame pointer has
// no register for more.
#define BIGCALC_MONT_EARLY_ROW_ASM(N, inv, ...)                            \
    __asm__(                                                               \
        "mov %[t0], %[q2]\n\t"                                             \
        "imul " #inv "(%[m]), %[q2]\n\t"                                   \
        "mov %[q], %[lo]\n\t"                                              \
        "imul %[am], %[lo]\n\t"                                            \
        "add %[lo], %[q2]\n\t"                                             \
        "xor %k[lo], %k[lo]\n\t" /* clears CF and OF */                    \
        BIGCALC_MONT_ROW##N(a)                                             \
        BIGCALC_MONT_TOP_OF_PRODUCT(N)                                     \
        "mov %[q2], %[q]\n\t"                                              \
        "xor %k[lo], %k[lo]\n\t"                                           \
        BIGCALC_MONT_ROW##N(m)                                             \
        BIGCALC_MONT_TOP_OF_REDUCTION(N)                                   \
        : __VA_ARGS__, [lo] "=&r"(lo), [hi] "=&r"(hi), [top] "=&rm"(top),  \
          [q2] "=&r"(q2), [q] "+d"(b)                                      \
        : [a] "r"(a), [m] "r"(m), [am] "m"(am)                             \
        : "cc", "memory")

// t[j] <- t[j + 1] for j < N, written out word by word: the loop it
// stands for becomes a call of memmove at -O2, and t leaves its registers.
template <int N, int J = 0>
[[gnu::always_inline]] inline void ShiftDownOneWord(Word* t) {
    if constexpr (J < N) {
        t[J] = t[J + 1];
        ShiftDownOneWord<N, J + 1>(t);
    }
}

// t[0..N] <- (t + a b + q m) / 2^64 for the q that makes it whole; am =
// a[0] (-1/m) mod 2^64.
template <int N>
[[gnu::always_inline]] inline void MontgomeryRowAdx(Word* t, Word b, const Word* a, const Word* m,
                                                    Word am) {
    static_assert(N >= 3);  // one and two words have kernels of their own
    Word lo, hi, top, q2;
    if constexpr (N == 3) {
        BIGCALC_MONT_EARLY_ROW_ASM(3, 24, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                                   [t3] "+r"(t[3]));
    } else if constexpr (N == 4) {
        BIGCALC_MONT_EARLY_ROW_ASM(4, 32, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                                   [t3] "+r"(t[3]), [t4] "+r"(t[4]));
    } else if constexpr (N == 5) {
        BIGCALC_MONT_EARLY_ROW_ASM(5, 40, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                                   [t3] "+r"(t[3]), [t4] "+r"(t[4]), [t5] "+r"(t[5]));
    } else if constexpr (N == 6) {
        BIGCALC_MONT_EARLY_ROW_ASM(6, 48, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                                   [t3] "+r"(t[3]), [t4] "+r"(t[4]), [t5] "+r"(t[5]),
                                   [t6] "+r"(t[6]));
    } else if constexpr (N == 7) {
        (void)am;
        (void)q2;
        BIGCALC_MONT_ROW_ASM(7, 56, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                             [t3] "+r"(t[3]), [t4] "+r"(t[4]), [t5] "+r"(t[5]),
                             [t6] "+r"(t[6]), [t7] "+r"(t[7]));
    } else {
        (void)am;
        (void)q2;
        static_assert(N == 8);
        BIGCALC_MONT_ROW_ASM(8, 64, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                             [t3] "+r"(t[3]), [t4] "+r"(t[4]), [t5] "+r"(t[5]),
                             [t6] "+r"(t[6]), [t7] "+r"(t[7]), [t8] "+r"(t[8]));
    }
    ShiftDownOneWord<N>(t);  // t[0] was cleared
    t[N] = hi;
}

// r <- t - m if t >= m, else t, for t[0..N] < 2m, without a branch: t - m
// is stored, the borrow out of t[N] says whether t was below m, and then
// each word of r is t's (cmovc keeps it) or the stored difference's.
// Registers: lo one word of the difference; m and r point to the modulus and
// to the result.
#define BIGCALC_MONT_SUB_STEP(op, off, j)                                  \
    #op " " #off "(%[m]), %[lo]\n\t"                                       \
    "mov %[lo], " #off "(%[r])\n\t"
#define BIGCALC_MONT_PICK_STEP(off, j)                                     \
    "cmovnc " #off "(%[r]), %[t" #j "]\n\t"                                \
    "mov %[t" #j "], " #off "(%[r])\n\t"
#define BIGCALC_MONT_DIFF1 "mov %[t0], %[lo]\n\t" BIGCALC_MONT_SUB_STEP(sub, 0, 0)
#define BIGCALC_MONT_DIFF2 BIGCALC_MONT_DIFF1 "mov %[t1], %[lo]\n\t" BIGCALC_MONT_SUB_STEP(sbb, 8, 1)
#define BIGCALC_MONT_DIFF3 BIGCALC_MONT_DIFF2 "mov %[t2], %[lo]\n\t" BIGCALC_MONT_SUB_STEP(sbb, 16, 2)
#define BIGCALC_MONT_DIFF4 BIGCALC_MONT_DIFF3 "mov %[t3], %[lo]\n\t" BIGCALC_MONT_SUB_STEP(sbb, 24, 3)
#define BIGCALC_MONT_DIFF5 BIGCALC_MONT_DIFF4 "mov %[t4], %[lo]\n\t" BIGCALC_MONT_SUB_STEP(sbb, 32, 4)
#define BIGCALC_MONT_DIFF6 BIGCALC_MONT_DIFF5 "mov %[t5], %[lo]\n\t" BIGCALC_MONT_SUB_STEP(sbb, 40, 5)
#define BIGCALC_MONT_DIFF7 BIGCALC_MONT_DIFF6 "mov %[t6], %[lo]\n\t" BIGCALC_MONT_SUB_STEP(sbb, 48, 6)
#define BIGCALC_MONT_DIFF8 BIGCALC_MONT_DIFF7 "mov %[t7], %[lo]\n\t" BIGCALC_MONT_SUB_STEP(sbb, 56, 7)
#define BIGCALC_MONT_PICK1 BIGCALC_MONT_PICK_STEP(0, 0)
#define BIGCALC_MONT_PICK2 BIGCALC_MONT_PICK1 BIGCALC_MONT_PICK_STEP(8, 1)
#define BIGCALC_MONT_PICK3 BIGCALC_MONT_PICK2 BIGCALC_MONT_PICK_STEP(16, 2)
#define BIGCALC_MONT_PICK4 BIGCALC_MONT_PICK3 BIGCALC_MONT_PICK_STEP(24, 3)
#define BIGCALC_MONT_PICK5 BIGCALC_MONT_PICK4 BIGCALC_MONT_PICK_STEP(32, 4)
#define BIGCALC_MONT_PICK6 BIGCALC_MONT_PICK5 BIGCALC_MONT_PICK_STEP(40, 5)
#define BIGCALC_MONT_PICK7 BIGCALC_MONT_PICK6 BIGCALC_MONT_PICK_STEP(48, 6)
#define BIGCALC_MONT_PICK8 BIGCALC_MONT_PICK7 BIGCALC_MONT_PICK_STEP(56, 7)
#define BIGCALC_MONT_FINAL_ASM(N, ...)                                     \
    __asm__ volatile( /* its result is in memory */                        \
        BIGCALC_MONT_DIFF##N                                               \
        "sbb $0, %[t" #N "]\n\t" /* CF: t < m */                           \
        BIGCALC_MONT_PICK##N                                               \
        : __VA_ARGS__, [lo] "=&r"(lo)                                      \
        : [m] "r"(m), [r] "r"(r)                                           \
        : "cc", "memory")

template <int N>
[[gnu::always_inline]] inline void MontgomeryFinalAdx(Word* r, Word* t, const Word* m) {
    static_assert(N >= 3);
    Word lo;
    if constexpr (N == 3) {
        BIGCALC_MONT_FINAL_ASM(3, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                               [t3] "+r"(t[3]));
    } else if constexpr (N == 4) {
        BIGCALC_MONT_FINAL_ASM(4, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                               [t3] "+r"(t[3]), [t4] "+r"(t[4]));
    } else if constexpr (N == 5) {
        BIGCALC_MONT_FINAL_ASM(5, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                               [t3] "+r"(t[3]), [t4] "+r"(t[4]), [t5] "+r"(t[5]));
    } else if constexpr (N == 6) {
        BIGCALC_MONT_FINAL_ASM(6, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                               [t3] "+r"(t[3]), [t4] "+r"(t[4]), [t5] "+r"(t[5]),
                               [t6] "+r"(t[6]));
    } else if constexpr (N == 7) {
        BIGCALC_MONT_FINAL_ASM(7, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                               [t3] "+r"(t[3]), [t4] "+r"(t[4]), [t5] "+r"(t[5]),
                               [t6] "+r"(t[6]), [t7] "+r"(t[7]));
    } else {
        static_assert(N == 8);
        BIGCALC_MONT_FINAL_ASM(8, [t0] "+r"(t[0]), [t1] "+r"(t[1]), [t2] "+r"(t[2]),
                               [t3] "+r"(t[3]), [t4] "+r"(t[4]), [t5] "+r"(t[5]),
                               [t6] "+r"(t[6]), [t7] "+r"(t[7]), [t8] "+r"(t[8]));
    }
}
// clang-format on

// r <- a b / R mod m for N-word residues below m; m[0..N) followed by
// -1/m mod 2^64. r may alias a or b.
template <int N>
void MontgomeryMulAdx(Word* r, const Word* a, const Word* b, const Word* m) {
    Word t[N + 1] = {};
    const Word am = a[0] * m[N];
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i) MontgomeryRowAdx<N>(t, b[i], a, m, am);
    MontgomeryFinalAdx<N>(r, t, m);
}
#undef BIGCALC_MONT_FINAL_ASM
#undef BIGCALC_MONT_PICK8
#undef BIGCALC_MONT_PICK7
#undef BIGCALC_MONT_PICK6
#undef BIGCALC_MONT_PICK5
#undef BIGCALC_MONT_PICK4
#undef BIGCALC_MONT_PICK3
#undef BIGCALC_MONT_PICK2
#undef BIGCALC_MONT_PICK1
#undef BIGCALC_MONT_DIFF8
#undef BIGCALC_MONT_DIFF7
#undef BIGCALC_MONT_DIFF6
#undef BIGCALC_MONT_DIFF5
#undef BIGCALC_MONT_DIFF4
#undef BIGCALC_MONT_DIFF3
#undef BIGCALC_MONT_DIFF2
#undef BIGCALC_MONT_DIFF1
#undef BIGCALC_MONT_PICK_STEP
#undef BIGCALC_MONT_SUB_STEP
#undef BIGCALC_MONT_EARLY_ROW_ASM
#undef BIGCALC_MONT_ROW_ASM
#undef BIGCALC_MONT_TOP_OF_REDUCTION
#undef BIGCALC_MONT_TOP_OF_PRODUCT
#undef BIGCALC_MONT_ROW8
#undef BIGCALC_MONT_ROW7
#undef BIGCALC_MONT_ROW6
#undef BIGCALC_MONT_ROW5
#undef BIGCALC_MONT_ROW4
#undef BIGCALC_MONT_ROW3
#undef BIGCALC_MONT_ROW2
#undef BIGCALC_MONT_ROW1
#undef BIGCALC_MONT_STEP
constexpr bool kHaveMontgomeryAdx = true;
#else
template <int N>
void MontgomeryMulAdx(Word*, const Word*, const Word*, const Word*) {}  // never chosen
constexpr bool kHaveMontgomeryAdx = false;
#endif

// a b / 2^64 mod m for one-word a, b < m, in 128-bit products (the same
// code on every processor: the compiler's mul is as good as mulx here).
// The low words of a b and q m add up to 0 or 2^64, and the sum is below 2m.
inline Word MontgomeryMul1(Word a, Word b, Word m, Word minusInverse) {
    const DWord p = (DWord)a * b;
    const Word q = static_cast<Word>(p) * minusInverse;
    const DWord qm = (DWord)q * m;
    const DWord sum = (p >> 64) + (qm >> 64) + (static_cast<Word>(p) != 0);
    const Word low = static_cast<Word>(sum);
    return (sum >> 64) != 0 || low >= m ? low - m : low;
}

// a b / 2^128 mod m for two-word a, b < m, in 128-bit products on every
// processor, q found for both words at once: q = (a b mod 2^128) (-1/m)
// mod 2^128, so that the path from the product to the result holds one
// multiplication of q by m, not two rows one after the other. The low
// halves of a b and q m add up to 0 or 2^128, and the sum is below 2m.
// minusInverse2 = -1/m mod 2^128.
inline void MontgomeryMul2(Word* r, const Word* a, const Word* b, const Word* m,
                           DWord minusInverse2) {
    // The 256-bit product of x = (x0, x1) and y = (y0, y1) as (low, high).
    const auto product = [](Word x0, Word x1, Word y0, Word y1, DWord& low, DWord& high) {
        const DWord p00 = (DWord)x0 * y0, p01 = (DWord)x0 * y1;
        const DWord p10 = (DWord)x1 * y0, p11 = (DWord)x1 * y1;
        const DWord mid = (p00 >> 64) + static_cast<Word>(p01) + static_cast<Word>(p10);
        low = (mid << 64) | static_cast<Word>(p00);
        high = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    };
    DWord tLow, tHigh, qmLow, qmHigh;
    product(a[0], a[1], b[0], b[1], tLow, tHigh);
    const DWord q = tLow * minusInverse2;
    product(static_cast<Word>(q), static_cast<Word>(q >> 64), m[0], m[1], qmLow, qmHigh);
    (void)qmLow;
    const DWord modulus = ((DWord)m[1] << 64) | m[0];
    DWord sum = tHigh + qmHigh;
    bool above = sum < tHigh;  // the sum passed 2^128
    const DWord last = sum + (tLow != 0);
    above = above || last < sum;
    sum = above || last >= modulus ? last - modulus : last;
    r[0] = static_cast<Word>(sum);
    r[1] = static_cast<Word>(sum >> 64);
}

// Montgomery arithmetic for moduli of a few words, N known at compile time:
// the product and its reduction interleaved word by word (CIOS, Koç, Acar
// and Kaliski, 1996), on the mulx/adcx/adox kernel above where the
// processor has it, else in loops the compiler unrolls, so that small
// numbers do not pay for the calls of the general kernels; one and two
// words in 128-bit products on every processor (two words on the adx
// kernel measured some 40% slower in PowMod: its rows wait on each other
// and on the residues' round trips through memory).
template <int N>
struct TMontgomerySmall : TMontgomery {
    Word modulus[N + 1];  // m, then -1/m mod 2^64, as the adx kernel reads them

    DWord minusInverse2 = 0;  // -1/m mod 2^128, for two words

    TMontgomerySmall(const Word* mod, int words) : TMontgomery(mod, words) {
        std::copy_n(m, N, modulus);
        modulus[N] = minusInverse;
        if constexpr (N == 2) {
            // One step of Newton's iteration x <- x (2 - m x) from 1/m mod
            // 2^64 doubles the correct bits to 128.
            const DWord m2 = ((DWord)m[1] << 64) | m[0];
            const DWord x = detail::InverseOfOdd(m[0]);
            minusInverse2 = -(x * (2 - m2 * x));
        }
    }

    // r <- a b / R mod m, for a, b < m; r may alias a or b.
    void Mul(Word* r, const Word* a, const Word* b) const {
        if constexpr (N == 1) {
            r[0] = MontgomeryMul1(a[0], b[0], m[0], minusInverse);
            return;
        } else if constexpr (N == 2) {
            return MontgomeryMul2(r, a, b, m, minusInverse2);
        }
        if constexpr (N >= 3) {
            if (kHaveMontgomeryAdx && detail::gUseAdx) return MontgomeryMulAdx<N>(r, a, b, modulus);
        }
        Word t[N + 2] = {};
        for (int i = 0; i < N; ++i) {
            Word carry = 0;
            for (int j = 0; j < N; ++j) {
                const DWord x = (DWord)a[j] * b[i] + t[j] + carry;
                t[j] = static_cast<Word>(x);
                carry = static_cast<Word>(x >> 64);
            }
            DWord x = (DWord)t[N] + carry;
            t[N] = static_cast<Word>(x);
            t[N + 1] = static_cast<Word>(x >> 64);

            // Add q m, q chosen so that the low word vanishes, and shift
            // down one word.
            const Word q = t[0] * minusInverse;
            x = (DWord)q * m[0] + t[0];
            carry = static_cast<Word>(x >> 64);
            for (int j = 1; j < N; ++j) {
                x = (DWord)q * m[j] + t[j] + carry;
                t[j - 1] = static_cast<Word>(x);
                carry = static_cast<Word>(x >> 64);
            }
            x = (DWord)t[N] + carry;
            t[N - 1] = static_cast<Word>(x);
            t[N] = t[N + 1] + static_cast<Word>(x >> 64);
        }
        // t < 2m: one subtraction at most.
        if (t[N] != 0 || detail::CompareN(t, m, N) >= 0) detail::SubN(t, t, m, N);
        std::copy_n(t, N, r);
    }
    void Sqr(Word* r, const Word* a) const { Mul(r, a, a); }
    // r <- t / R mod m for t < m (the product with 1).
    void Leave(const Word* t, Word* r) const {
        Word one[N] = {1};
        Mul(r, t, one);
    }
};

// r <- a^e mod m in the ring's arithmetic; r has ring.n words.
template <class Ring>
void PowerInRing(const Ring& ring, const Word* a, int an, const Word* e, int en, Word* r) {
    Word base[kW];
    Remainder(a, an, ring.m, ring.n, base);
    ring.Mul(base, base, ring.r2);  // into Montgomery form
    Word acc[2 * kW];
    Power(ring, base, e, en, acc);
    ring.Leave(acc, r);  // out of it
}

// Montgomery arithmetic in 52-bit limbs on the IFMA kernels (montgomery52.h):
// residues of whole vectors, below 2m.
struct TMontgomeryIfma {
    static constexpr int kCapacity = detail::kMaxLanes52;
    detail::TModulus52 mod;
    int n;  // words of a residue

    TMontgomeryIfma(const Word* modulus, int words) : mod(modulus, words), n(mod.lanes) {}
    void Mul(Word* r, const Word* a, const Word* b) const { detail::MulMont52(r, a, b, mod); }
    void Sqr(Word* r, const Word* a) const { detail::MulMont52(r, a, a, mod); }
};

// r[0..mn) <- a^e mod m for odd m > 1, in 52-bit limbs.
void PowerOddIfma(const Word* a, int an, const Word* e, int en, const Word* m, int mn, Word* r) {
    const TMontgomeryIfma ring(m, mn);
    const int lanes = ring.n;
    Word x[kW], base[detail::kMaxLanes52], r2[detail::kMaxLanes52];
    Remainder(a, an, m, mn, x);
    detail::ToLimbs52(x, mn, base, lanes);

    // R^2 mod m, R = 2^(52 n), into Montgomery form: base R mod m.
    Word power[detail::kProductWords + 1] = {};
    const int bits = 104 * ring.mod.n;
    power[bits / 64] = Word{1} << (bits % 64);
    detail::DivRemN(nullptr, x, power, bits / 64 + 1, m, mn);
    detail::ToLimbs52(x, mn, r2, lanes);
    ring.Mul(base, base, r2);

    Word acc[detail::kMaxLanes52];
    Power(ring, base, e, en, acc);
    Word one[detail::kMaxLanes52] = {1};
    ring.Mul(acc, acc, one);  // out of Montgomery form: at most m
    detail::FromLimbs52(acc, ring.mod.n, r, mn);
    if (detail::CompareN(r, m, mn) >= 0) detail::SubN(r, r, m, mn);
}

// The least modulus, in words, that PowMod hands to the IFMA kernels: up to
// eight words the mulx kernels' fused rows were faster on AMD Zen 5 (PowMod
// 1.26 to 1.65 times quicker at 6 to 8 words), from nine words the IFMA
// kernels (1.35 times at 9 words, against the general rows).
constexpr int kIfmaFromWords = 9;

// The same for m of more than eight words, in the general arithmetic. A
// function of its own: the cache-line alignment of its products' frame
// (TMontgomery::Mul) is not imposed on the short moduli's loops, which ran
// some 20% slower under it.
[[gnu::noinline]] void PowerOddGeneral(const Word* a, int an, const Word* e, int en, const Word* m,
                                       int mn, Word* r) {
    PowerInRing(TMontgomery(m, mn), a, an, e, en, r);
}

// r[0..mn) <- a^e mod m for odd m > 1.
void PowerOdd(const Word* a, int an, const Word* e, int en, const Word* m, int mn, Word* r) {
    if (detail::gUseIfma && mn >= kIfmaFromWords) return PowerOddIfma(a, an, e, en, m, mn, r);
    switch (mn) {
        case 1: return PowerInRing(TMontgomerySmall<1>(m, mn), a, an, e, en, r);
        case 2: return PowerInRing(TMontgomerySmall<2>(m, mn), a, an, e, en, r);
        case 3: return PowerInRing(TMontgomerySmall<3>(m, mn), a, an, e, en, r);
        case 4: return PowerInRing(TMontgomerySmall<4>(m, mn), a, an, e, en, r);
        case 5: return PowerInRing(TMontgomerySmall<5>(m, mn), a, an, e, en, r);
        case 6: return PowerInRing(TMontgomerySmall<6>(m, mn), a, an, e, en, r);
        case 7: return PowerInRing(TMontgomerySmall<7>(m, mn), a, an, e, en, r);
        case 8: return PowerInRing(TMontgomerySmall<8>(m, mn), a, an, e, en, r);
        default: return PowerOddGeneral(a, an, e, en, m, mn, r);
    }
}

// r <- a^e mod 2^k; r has ceil(k / 64) words.
void PowerOfTwoModulus(const Word* a, int an, const Word* e, int en, int k, Word* r) {
    const TPowerOfTwo ring(k);
    Word base[kW];
    std::fill_n(base, ring.n, 0);
    std::copy_n(a, std::min(an, ring.n), base);
    base[ring.n - 1] &= ring.topMask;
    Power(ring, base, e, en, r);
}

// 1/m mod 2^k for odd m, on ceil(k / 64) words: Newton's iteration y <-
// y (2 - m y) doubles the correct bits from the 64 of the word inverse.
void InverseModPowerOfTwo(const Word* m, int mn, int k, Word* y) {
    const TPowerOfTwo ring(k);
    const int n = ring.n;
    Word mm[kW];
    std::fill_n(mm, n, 0);
    std::copy_n(m, std::min(mn, n), mm);
    std::fill_n(y, n, 0);
    y[0] = detail::InverseOfOdd(m[0]);
    for (int correct = 64; correct < 64 * n; correct *= 2) {
        Word t[kW], two[kW];
        MulLow(t, mm, y, n);  // m y = 1 + (error)
        std::fill_n(two, n, 0);
        two[0] = 2;
        detail::SubN(t, two, t, n);  // 2 - m y
        MulLow(y, y, t, n);
    }
    y[n - 1] &= ring.topMask;
}

}  // namespace

// Flattened as DivMod is: the record loads, the tail clearing, the store
// of the result and the reduction's helpers compiled into it.
__attribute__((flatten)) void MulMod(const TBigNum& a, const TBigNum& b, const TBigNum& c,
                                     TBigNum& out) {
    if (IsZero(c)) throw EBigNum(TRefusal::ZeroDivisor);
    Word x[detail::kProductWords], m[kW], r[kW];  // the product stays in words
    const int xn = detail::Significant(x, detail::MultiplyRecords(a, b, x));
    const int cn = static_cast<int>((c[0] + 1) / 2);
    if (cn >= 2 && xn >= cn && c[c[0]] != 0) {
        // C's top limb non-zero, of two words and more: C loaded shifted,
        // the product shifted into u, the remainder shifted back as it is
        // stored into Out. (Shifted in place, the product made the
        // division loop after it some 40% slower at the defaults.)
        assert(xn < detail::kProductWords);
        const int s = std::countl_zero(detail::TopWord(c));
        detail::LoadShiftedWords(c, s, m);
        // C's word reciprocal first: its division runs while the product
        // is shifted.
        const Word inverse = detail::gUseDivisionKernels ? detail::ReciprocalWord(m[cn - 1]) : 0;
        Word u[detail::kProductWords];
        u[xn] = detail::NormaliseInto(u, x, xn, s);
        detail::ClearAboveWords(out, cn);  // A, B and C are read
        detail::DivideNormalised(nullptr, u, xn, m, cn, inverse);
        detail::FinishShiftedWords(u, cn, s, out);
        return;
    }
    const int mn = detail::LoadWords(c, m);
    detail::ClearAboveWords(out, mn);  // A, B and C are read: Out's tail cleared meanwhile
    Remainder(x, xn, m, mn, r);
    detail::FinishWords(r, mn, out);
}

void PowMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& out) {
    if (IsZero(b)) {  // x^0 = 1, also modulo 1
        detail::SetZero(out);
        out[1] = 1;
        return;
    }
    if (IsZero(c)) throw EBigNum(TRefusal::ZeroDivisor);

    Word x[kW], e[kW], m[kW];
    const int xn = detail::LoadWords(a, x);
    const int en = detail::LoadWords(b, e);
    int mn = detail::LoadWords(c, m);

    // C = 2^k m with m odd.
    int k = 0;
    while (m[k / 64] == 0) k += 64;
    k += std::countr_zero(m[k / 64]);
    detail::ShiftRightN(m, m + k / 64, mn - k / 64, k % 64);
    mn = detail::Significant(m, mn - k / 64);
    const bool oddPartIsOne = mn == 1 && m[0] == 1;

    Word r[2 * kW];
    int used = 1;  // the words of r written
    if (k == 0) {
        used = mn;
        if (oddPartIsOne) {
            r[0] = 0;  // C = 1
        } else {
            PowerOdd(x, xn, e, en, m, mn, r);
        }
    } else if (oddPartIsOne) {
        const TPowerOfTwo low(k);
        used = low.n;
        PowerOfTwoModulus(x, xn, e, en, k, r);
    } else {
        // r1 = a^e mod m, r2 = a^e mod 2^k, and the one r < C = 2^k m that
        // meets both: r = r1 + m ((r2 - r1) / m mod 2^k).
        const TPowerOfTwo low(k);
        Word r1[kW], r2[kW], inverse[kW], h[kW];
        PowerOdd(x, xn, e, en, m, mn, r1);
        if (low.n > mn) std::fill_n(r1 + mn, low.n - mn, 0);
        PowerOfTwoModulus(x, xn, e, en, k, r2);
        InverseModPowerOfTwo(m, mn, k, inverse);
        detail::SubN(h, r2, r1, low.n);
        low.Mul(h, h, inverse);
        used = mn + low.n;
        detail::MulN(r, m, mn, h, low.n);
        Word carry = detail::AddN(r, r, r1, mn);
        for (int i = mn; carry != 0; ++i) carry = ++r[i] == 0;  // r < C: it ends in time
    }
    detail::StoreWords(r, std::min(used, kW), out);
}

void HalveInPlace(TBigNum& n) {
    detail::ShiftRight(detail::LimbsOf(n), 1);
    if (n[0] > 1 && n[n[0]] == 0) n[0] -= 1;
}

}  // namespace arifmetic
