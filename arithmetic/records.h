// A record read and written in place as 64-bit words.
//
// On a little-endian machine the 66 words of a TBigNum are 33 words of 64
// bits, "record words": record word k holds limbs 2k (low half) and 2k + 1
// (high half), so record word 0 holds the count and limb 1. With the count
// masked off, records hold their values shifted left by 32 bits, and sums,
// differences and comparisons of those images are the images of the values'
// sums, differences and comparisons. The short routines work there, with no
// copy in and out of word arrays.
//
// Records may sit at any 4-byte boundary and are made of 32-bit limbs, so
// every access goes through memcpy (one unaligned mov), never a cast.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cassert>
#include <cstring>

#include "arifmetic.h"
#include "words.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace arifmetic::detail {

constexpr Word kCountMask = 0xFFFFFFFFull;  // the count's half of record word 0

// Record word k of r.
template <std::size_t N>
inline Word RecordWord(const std::array<std::uint32_t, N>& r, int k) {
    Word w;
    std::memcpy(&w, r.data() + 2 * k, sizeof w);
    return w;
}

// Record word k of r <- w.
template <std::size_t N>
inline void SetRecordWord(std::array<std::uint32_t, N>& r, int k, Word w) {
    std::memcpy(r.data() + 2 * k, &w, sizeof w);
}

// The number of record words that hold limbs 0..count.
inline int RecordWords(std::uint32_t count) { return static_cast<int>(count / 2) + 1; }

// The limb count of the value in record words [0, words) of r (count half
// of word 0 ignored): the top non-zero limb's index, at least 1.
template <std::size_t N>
inline std::uint32_t RecordLimbCount(const std::array<std::uint32_t, N>& r, int words) {
    int k = words - 1;
    while (k > 0 && RecordWord(r, k) == 0) --k;
    if (k == 0) return 1;
    return static_cast<std::uint32_t>(2 * k + ((RecordWord(r, k) >> 32) != 0 ? 1 : 0));
}

// Over record words [0, n), n >= 1, of three TBigNum records: r <- a + b
// (add) or a - b (subtract); returns the carry or borrow out of word n - 1,
// and puts r's word n - 1 in *top when asked (from a register: reading it
// back would wait on the store).
// Word 0 is taken whole, count halves and all: the caller sets r's count.
// r may be a or b. Inline, as the short routines spend more on a call than
// on a few words.
#if defined(__x86_64__) && defined(__GNUC__)
// The assembly below is aligned by hand.
// clang-format off
// The carry (borrow) stays in the flag from the first word to the last:
// dec, lea and jrcxz leave it alone, and test (which clears it) runs
// before the first adc. First the n mod 4 words one at a time, then blocks
// of four. Registers: r, a, b walk the records; head counts the single
// words, rcx the blocks; rax holds the word in flight, at the end the
// result's word n - 1.
#define BIGCALC_RECORD_LOOP(op)                                            \
    long head = n % 4;                                                     \
    Word last;                                                             \
    long blocks = n / 4;                                                   \
    Word carry = 0;                                                        \
    std::uint32_t* rp = r.data();                                          \
    const std::uint32_t* ap = a.data();                                    \
    const std::uint32_t* bp = b.data();                                    \
    __asm__ volatile(                                                      \
        "test %[head], %[head]\n\t" /* clears CF */                        \
        "jz 2f\n\t"                                                        \
        "1:\n\t"                                                           \
        "mov (%[a]), %%rax\n\t"                                            \
        op " (%[b]), %%rax\n\t"                                            \
        "mov %%rax, (%[r])\n\t"                                            \
        "lea 8(%[a]), %[a]\n\t"                                            \
        "lea 8(%[b]), %[b]\n\t"                                            \
        "lea 8(%[r]), %[r]\n\t"                                            \
        "dec %[head]\n\t"                                                  \
        "jnz 1b\n\t"                                                       \
        "2:\n\t"                                                           \
        "jrcxz 4f\n\t"                                                     \
        "3:\n\t"                                                           \
        "mov (%[a]), %%rax\n\t"                                            \
        op " (%[b]), %%rax\n\t"                                            \
        "mov %%rax, (%[r])\n\t"                                            \
        "mov 8(%[a]), %%rax\n\t"                                           \
        op " 8(%[b]), %%rax\n\t"                                           \
        "mov %%rax, 8(%[r])\n\t"                                           \
        "mov 16(%[a]), %%rax\n\t"                                          \
        op " 16(%[b]), %%rax\n\t"                                          \
        "mov %%rax, 16(%[r])\n\t"                                          \
        "mov 24(%[a]), %%rax\n\t"                                          \
        op " 24(%[b]), %%rax\n\t"                                          \
        "mov %%rax, 24(%[r])\n\t"                                          \
        "lea 32(%[a]), %[a]\n\t"                                           \
        "lea 32(%[b]), %[b]\n\t"                                           \
        "lea 32(%[r]), %[r]\n\t"                                           \
        "dec %[k]\n\t"                                                     \
        "jnz 3b\n\t"                                                       \
        "4:\n\t"                                                           \
        "setc %b[c]"                                                       \
        : [head] "+r"(head), [k] "+c"(blocks), [c] "+r"(carry), [a] "+r"(ap), \
          [b] "+r"(bp), [r] "+r"(rp), [w] "=&a"(last)                     \
        :                                                                  \
        : "cc", "memory");                                                 \
    if (top != nullptr) *top = last;                                       \
    return carry

inline Word AddRecords(TBigNum& r, const TBigNum& a, const TBigNum& b, int n,
                       Word* top = nullptr) {
    BIGCALC_RECORD_LOOP("adc");
}
inline Word SubRecords(TBigNum& r, const TBigNum& a, const TBigNum& b, int n,
                       Word* top = nullptr) {
    BIGCALC_RECORD_LOOP("sbb");
}
#undef BIGCALC_RECORD_LOOP

// r <- a - b over record words [0, kWords), 1 <= kWords <= 33, a word
// count known when compiling: the words in a row, no loop. Word 0's count
// half is a's (b's is left out), so that r needs no store of its count
// when it has a's. Returns the borrow out of word kWords - 1. Registers: r,
// a, b the records; rdx b's limb 1 in the high half; rax the word in
// flight.
template <int kWords>
inline Word SubRecords(TBigNum& r, const TBigNum& a, const TBigNum& b) {
    static_assert(kWords >= 1 && kWords <= kNumWords);
    Word borrow = 0;
    __asm__ volatile(
        "mov 4(%[b]), %%edx\n\t"
        "shl $32, %%rdx\n\t"
        "mov (%[a]), %%rax\n\t"
        "sub %%rdx, %%rax\n\t"
        "mov %%rax, (%[r])\n\t"
        ".set .Lbigcalc_w, 8\n\t"
        ".rept %c[more]\n\t"
        "mov .Lbigcalc_w(%[a]), %%rax\n\t"
        "sbb .Lbigcalc_w(%[b]), %%rax\n\t"
        "mov %%rax, .Lbigcalc_w(%[r])\n\t"
        ".set .Lbigcalc_w, .Lbigcalc_w + 8\n\t"
        ".endr\n\t"
        "setc %b[borrow]"
        : [borrow] "+r"(borrow)
        : [a] "r"(a.data()), [b] "r"(b.data()), [r] "r"(r.data()), [more] "i"(kWords - 1)
        : "rax", "rdx", "cc", "memory");
    return borrow;
}
// clang-format on
#else
inline Word AddRecords(TBigNum& r, const TBigNum& a, const TBigNum& b, int n, Word* top = nullptr) {
    Word c = 0;
    for (int k = 0; k < n; ++k) {
        const DWord t = (DWord)RecordWord(a, k) + RecordWord(b, k) + c;
        SetRecordWord(r, k, static_cast<Word>(t));
        c = static_cast<Word>(t >> 64);
    }
    if (top != nullptr) *top = RecordWord(r, n - 1);
    return c;
}

inline Word SubRecords(TBigNum& r, const TBigNum& a, const TBigNum& b, int n, Word* top = nullptr) {
    Word c = 0;
    for (int k = 0; k < n; ++k) {
        const DWord t = (DWord)RecordWord(a, k) - RecordWord(b, k) - c;
        SetRecordWord(r, k, static_cast<Word>(t));
        c = static_cast<Word>(t >> 64) & 1;
    }
    if (top != nullptr) *top = RecordWord(r, n - 1);
    return c;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// AddMod's sum and difference in one pass, for mulx/adcx/adox processors
// (gUseAdx): over record words [0, n), n >= 1, r <- a + b - c, with the
// sum a + b on the carry flag's chain (adcx) and the sum plus the
// complement of c on the overflow flag's (adox), so that the sum is neither
// stored nor read back. Returns the carry out of a + b; *noBorrow <- 1 when
// a + b, taken modulo 2^(64n), is at least c's image; *top <- r's word
// n - 1. c's count half is cleared before the complement is taken: the
// count halves of a and b add up to at least 2 and below 2^32, which
// carries the complement's missing 1 into limb 1, and r's count half is
// left for the caller. r is none of a, b and c (AddMod's result), and c's
// words above its count are zero.
// First word 0, then the n - 1 mod 4 words one at a time, then blocks of
// four; lea, not, mov, jmp and jrcxz leave both flags alone. Registers: r,
// a, b, c the records (kept, so that the caller needs no copies); k the
// index of the last word done; rcx counts the single words, then the
// blocks, and at the end holds the carry; rdx the complement of c's word,
// at the end the no-borrow bit; rax the word in flight, at the end r's
// word n - 1.
// clang-format off
// Word 0, with c's count half cleared; clears both flags first.
#define BIGCALC_ADD_SUB_FIRST_WORD                                         \
    "mov (%[c]), %%rdx\n\t"                                                \
    "shr $32, %%rdx\n\t"                                                  \
    "shl $32, %%rdx\n\t"                                                  \
    "not %%rdx\n\t"                                                       \
    "xor %%eax, %%eax\n\t" /* CF = OF = 0 */                              \
    "mov (%[a]), %%rax\n\t"                                                \
    "adcx (%[b]), %%rax\n\t"                                               \
    "adox %%rdx, %%rax\n\t"                                                \
    "mov %%rax, (%[r])\n\t"
#define BIGCALC_ADD_SUB_WORD(off)                                          \
    "mov " off "(%[c],%[k],8), %%rdx\n\t"                                  \
    "not %%rdx\n\t"                                                       \
    "mov " off "(%[a],%[k],8), %%rax\n\t"                                  \
    "adcx " off "(%[b],%[k],8), %%rax\n\t"                                 \
    "adox %%rdx, %%rax\n\t"                                                \
    "mov %%rax, " off "(%[r],%[k],8)\n\t"
inline Word AddSubRecordsAdx(TBigNum& r, const TBigNum& a, const TBigNum& b, const TBigNum& c,
                             int n, Word* noBorrow, Word* top) {
    Word carry = static_cast<Word>((n - 1) % 4);  // rcx: the single words first
    const long blocks = (n - 1) / 4;
    long k = 0;
    Word fits, last;
    __asm__ volatile(
        BIGCALC_ADD_SUB_FIRST_WORD
        "jmp 2f\n\t"
        "1:\n\t"
        "lea 1(%[k]), %[k]\n\t"
        BIGCALC_ADD_SUB_WORD("")
        "lea -1(%%rcx), %%rcx\n\t"
        "2:\n\t"                      /* jrcxz reaches only 127 bytes */
        "jrcxz 3f\n\t"
        "jmp 1b\n\t"
        "3:\n\t"
        "mov %[blocks], %%rcx\n\t"
        "jmp 5f\n\t"
        "4:\n\t"
        BIGCALC_ADD_SUB_WORD("8")
        BIGCALC_ADD_SUB_WORD("16")
        BIGCALC_ADD_SUB_WORD("24")
        BIGCALC_ADD_SUB_WORD("32")
        "lea 4(%[k]), %[k]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "5:\n\t"
        "jrcxz 6f\n\t"
        "jmp 4b\n\t"
        "6:\n\t"
        "setc %%cl\n\t"               /* rcx is 0 here */
        "seto %%dl\n\t"
        "movzbl %%dl, %%edx"
        : "+c"(carry), "=&d"(fits), [k] "+r"(k), [w] "=&a"(last)
        : [a] "r"(a.data()), [b] "r"(b.data()), [c] "r"(c.data()), [r] "r"(r.data()),
          [blocks] "rm"(blocks)
        : "cc", "memory");
    *noBorrow = fits;
    *top = last;
    return carry;
}
#undef BIGCALC_ADD_SUB_WORD

// The same for a word count known when compiling, 1 <= kWords <= 33: the
// words in a row, no loop. Registers: r, a, b, c the records; rdx the
// complement of c's word; rax the word in flight, at the end r's word
// kWords - 1; carry and fits the flags at the end.
template <int kWords>
inline Word AddSubRecordsAdx(TBigNum& r, const TBigNum& a, const TBigNum& b, const TBigNum& c,
                             Word* noBorrow, Word* top) {
    static_assert(kWords >= 1 && kWords <= kNumWords);
    Word carry = 0, fits = 0, last;
    __asm__ volatile(
        BIGCALC_ADD_SUB_FIRST_WORD
        ".set .Lbigcalc_w, 8\n\t"
        ".rept %c[more]\n\t"
        "mov .Lbigcalc_w(%[c]), %%rdx\n\t"
        "not %%rdx\n\t"
        "mov .Lbigcalc_w(%[a]), %%rax\n\t"
        "adcx .Lbigcalc_w(%[b]), %%rax\n\t"
        "adox %%rdx, %%rax\n\t"
        "mov %%rax, .Lbigcalc_w(%[r])\n\t"
        ".set .Lbigcalc_w, .Lbigcalc_w + 8\n\t"
        ".endr\n\t"
        "setc %b[carry]\n\t"
        "seto %b[fits]"
        : [carry] "+r"(carry), [fits] "+r"(fits), [w] "=&a"(last)
        : [a] "r"(a.data()), [b] "r"(b.data()), [c] "r"(c.data()), [r] "r"(r.data()),
          [more] "i"(kWords - 1)
        : "rdx", "cc", "memory");
    *noBorrow = fits;
    *top = last;
    return carry;
}
#undef BIGCALC_ADD_SUB_FIRST_WORD
// clang-format on
#endif

// -1, 0, 1 as the images in record words [0, n) of a and b compare, the
// count halves of word 0 left out. Word by word, so that a record just
// written word by word is read back from the store buffer.
inline int CompareRecords(const TBigNum& a, const TBigNum& b, int n) {
    for (int k = n - 1; k > 0; --k) {
        const Word x = RecordWord(a, k), y = RecordWord(b, k);
        if (x != y) return x < y ? -1 : 1;
    }
    const Word x = RecordWord(a, 0) & ~kCountMask, y = RecordWord(b, 0) & ~kCountMask;
    return x == y ? 0 : x < y ? -1 : 1;
}

// How CompareSameCount compares records at rest (not just written) from the
// top: 32 bytes a step as two 16-byte SSE2 compares (every x86-64
// processor), or 64 bytes a step in 32-byte AVX2 registers. Chosen at
// start-up from the processor's features (and the operating system's
// keeping of the wide registers); tests set it to reach each path.
enum class TWideCompare : int { Sse2, Avx2 };
extern TWideCompare gWideCompare;
// The widest compare this processor and system can run.
TWideCompare WidestCompare();

#if defined(__x86_64__) && defined(__GNUC__)
// For records of the same count and n >= 4 of their words: the least k
// such that words [k, n) of a and b are equal, 0 when all are, so that the
// first difference lies in [0, k). Word 0 is compared whole, the equal
// count halves and all. Steps of 64 bytes from the top, then one of 32
// below 8 words, then words [0, 4), which overlap the equal words above k.
// Registers: a and b the records' first bytes; k the words not yet
// compared equal; ymm0 and ymm1 the differences (a xor b). Ends with
// vzeroupper.
inline int EqualTopAvx2(const TBigNum& a, const TBigNum& b, int n) {
    long k = n;
    // clang-format off
    __asm__(
        "cmp $8, %[k]\n\t"
        "jbe 2f\n\t"
        "1:\n\t"
        "vmovdqu -64(%[a],%[k],8), %%ymm0\n\t"
        "vmovdqu -32(%[a],%[k],8), %%ymm1\n\t"
        "vpxor -64(%[b],%[k],8), %%ymm0, %%ymm0\n\t"
        "vpxor -32(%[b],%[k],8), %%ymm1, %%ymm1\n\t"
        "vpor %%ymm1, %%ymm0, %%ymm0\n\t"
        "vptest %%ymm0, %%ymm0\n\t"
        "jnz 4f\n\t"
        "sub $8, %[k]\n\t"
        "cmp $8, %[k]\n\t"
        "ja 1b\n\t"
        "2:\n\t"  /* k is 1..8 */
        "cmp $4, %[k]\n\t"
        "jbe 3f\n\t"
        "vmovdqu -32(%[a],%[k],8), %%ymm0\n\t"
        "vpxor -32(%[b],%[k],8), %%ymm0, %%ymm0\n\t"
        "vptest %%ymm0, %%ymm0\n\t"
        "jnz 4f\n\t"
        "sub $4, %[k]\n\t"
        "3:\n\t"  /* k is 1..4: words [0, 4) */
        "vmovdqu (%[a]), %%ymm0\n\t"
        "vpxor (%[b]), %%ymm0, %%ymm0\n\t"
        "vptest %%ymm0, %%ymm0\n\t"
        "jnz 4f\n\t"
        "xor %k[k], %k[k]\n\t"
        "4:\n\t"
        "vzeroupper"
        : [k] "+r"(k)
        : [a] "r"(a.data()), [b] "r"(b.data()), "m"(a), "m"(b)
        : "cc", "xmm0", "xmm1");
    // clang-format on
    return static_cast<int>(k);
}
#endif

// -1, 0, 1 as records a and b of the same count compare, in place: their
// record words [0, n), n = RecordWords(count), read wide from the top
// (gWideCompare), the first differing word found again one by one.
inline int CompareSameCountRecords(const TBigNum& a, const TBigNum& b) {
    const int n = RecordWords(a[0]);
    int k = n;  // words [k, n) compared equal
#if defined(__x86_64__) && defined(__GNUC__)
    if (gWideCompare == TWideCompare::Avx2 && n >= 4) {
        k = EqualTopAvx2(a, b, n);
        return k == 0 ? 0 : CompareRecords(a, b, k);
    }
#endif
#if defined(__x86_64__)
    // Four words at a time as two 16-byte compares.
    const std::uint32_t* ap = a.data();
    const std::uint32_t* bp = b.data();
    for (; k >= 5; k -= 4) {
        const __m128i hi =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ap + 2 * k - 4)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp + 2 * k - 4)));
        const __m128i lo =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ap + 2 * k - 8)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp + 2 * k - 8)));
        if (_mm_movemask_epi8(_mm_and_si128(hi, lo)) != 0xFFFF) break;
    }
#endif
    return CompareRecords(a, b, k);
}

}  // namespace arifmetic::detail
