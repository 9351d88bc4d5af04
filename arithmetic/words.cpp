#include "words.h"

#include <cassert>
#include <utility>

#include "montgomery52.h"
#include "mulx_steps.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace arifmetic::detail {

#if defined(__x86_64__) && defined(__GNUC__)
// The assembly below is aligned by hand.
// clang-format off
// One adc (sbb) a word, the carry held in the flag across the loops: lea,
// dec, mov and jrcxz leave it alone. (The compilers' own code for
// _addcarry_u64 loops saves and restores the flag on every word.) The
// first n mod 4 words one at a time, then blocks of four. Registers: rcx
// the count of words, then of blocks, left; r8 the word index; rax, r9,
// r10 and r11 the words in flight.
#define BIGCALC_CARRY_WORD(op, off, reg)                                   \
        "mov " off "(%[a],%%r8,8), " reg "\n\t"                            \
        op " " off "(%[b],%%r8,8), " reg "\n\t"                            \
        "mov " reg ", " off "(%[r],%%r8,8)\n\t"
#define BIGCALC_CARRY_LOOP(op)                                             \
    Word carry = 0;                                                        \
    if (n <= 0) return 0;                                                  \
    long head = n % 4;                                                     \
    const long blocks = n / 4;                                             \
    __asm__ volatile(                                                      \
        "xor %%r8d, %%r8d\n\t"                                             \
        "jrcxz 2f\n\t"                                                     \
        "1:\n\t"                                                           \
        BIGCALC_CARRY_WORD(op, "", "%%rax")                                \
        "lea 1(%%r8), %%r8\n\t"                                            \
        "dec %%rcx\n\t"                                                    \
        "jnz 1b\n\t"                                                       \
        "2:\n\t"                                                           \
        "mov %[blocks], %%rcx\n\t"                                         \
        "jrcxz 4f\n\t"                                                     \
        "3:\n\t"                                                           \
        BIGCALC_CARRY_WORD(op, "", "%%rax")                                \
        BIGCALC_CARRY_WORD(op, "8", "%%r9")                                \
        BIGCALC_CARRY_WORD(op, "16", "%%r10")                              \
        BIGCALC_CARRY_WORD(op, "24", "%%r11")                              \
        "lea 4(%%r8), %%r8\n\t"                                            \
        "dec %%rcx\n\t"                                                    \
        "jnz 3b\n\t"                                                       \
        "4:\n\t"                                                           \
        "setc %b[c]"                                                       \
        : "+c"(head), [c] "+r"(carry)                                      \
        : [a] "r"(a), [b] "r"(b), [r] "r"(r), [blocks] "r"(blocks)         \
        : "rax", "r8", "r9", "r10", "r11", "cc", "memory");                \
    return carry

Word AddN(Word* r, const Word* a, const Word* b, int n) { BIGCALC_CARRY_LOOP("adc"); }
Word SubN(Word* r, const Word* a, const Word* b, int n) { BIGCALC_CARRY_LOOP("sbb"); }
#undef BIGCALC_CARRY_LOOP
#undef BIGCALC_CARRY_WORD
// clang-format on
#else
Word AddN(Word* r, const Word* a, const Word* b, int n) {
    Word c = 0;
    for (int i = 0; i < n; ++i) {
        const DWord t = (DWord)a[i] + b[i] + c;
        r[i] = static_cast<Word>(t);
        c = static_cast<Word>(t >> 64);
    }
    return c;
}

Word SubN(Word* r, const Word* a, const Word* b, int n) {
    Word c = 0;
    for (int i = 0; i < n; ++i) {
        const DWord t = (DWord)a[i] - b[i] - c;
        r[i] = static_cast<Word>(t);
        c = static_cast<Word>(t >> 64) & 1;
    }
    return c;
}
#endif

int CompareN(const Word* a, const Word* b, int n) {
    for (int i = n; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

Word ShiftLeftN(Word* r, const Word* a, int n, int s) {
    if (s == 0) {
        std::memmove(r, a, static_cast<std::size_t>(n) * sizeof(Word));
        return 0;
    }
    const Word out = a[n - 1] >> (64 - s);
    for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
    r[0] = a[0] << s;
    return out;
}

void ShiftRightN(Word* r, const Word* a, int n, int s) {
    if (s == 0) {
        std::memmove(r, a, static_cast<std::size_t>(n) * sizeof(Word));
        return;
    }
    for (int i = 0; i + 1 < n; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
    r[n - 1] = a[n - 1] >> s;
}

namespace {

// The three row kernels, in portable C++, over n >= 0 words; each returns
// the word carried (or borrowed) out.
// r[0..n) <- a[0..n) * b + carry; r may be a.
Word Mul1Portable(Word* r, const Word* a, int n, Word b, Word carry) {
    for (int j = 0; j < n; ++j) {
        const DWord t = (DWord)a[j] * b + carry;
        r[j] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
    return carry;
}

// r[0..n) += a[0..n) * b + carry.
Word AddMul1Portable(Word* r, const Word* a, int n, Word b, Word carry) {
    for (int j = 0; j < n; ++j) {
        const DWord t = (DWord)a[j] * b + r[j] + carry;  // < 2^128: no overflow
        r[j] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
    return carry;
}

// r[0..n) -= a[0..n) * b + borrow.
Word SubMul1Portable(Word* r, const Word* a, int n, Word b, Word borrow) {
    for (int j = 0; j < n; ++j) {
        const DWord p = (DWord)a[j] * b + borrow;
        const auto low = static_cast<Word>(p);
        borrow = static_cast<Word>(p >> 64) + (r[j] < low);
        r[j] -= low;
    }
    return borrow;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The assembly below is aligned by hand.
// clang-format off
// The same rows over 4 * blocks words with mulx, adcx and adox. Each
// product's high half goes into the next word on the overflow flag's chain
// (adox), and the row's old words on the carry flag's (adcx), so the two
// chains run side by side. The loop counter moves with lea and jrcxz, which
// leave both flags alone. The carry word plus the chains' last carries
// cannot overflow: the exact result fits n + 1 words.
// The steps are those of mulx_steps.h.
//
// The loop of four steps; the carry word comes in and goes out in `hi`.
#define BIGCALC_MULX_ROW(STEP)                                             \
    __asm__ volatile(                                                      \
        "xor %%r9d, %%r9d\n\t" /* clears CF and OF */                      \
        "1:\n\t"                                                           \
        STEP("0", "%[hi]", "%%r10")                                        \
        STEP("8", "%%r10", "%[hi]")                                        \
        STEP("16", "%[hi]", "%%r10")                                       \
        STEP("24", "%%r10", "%[hi]")                                       \
        "lea 32(%[a]), %[a]\n\t"                                           \
        "lea 32(%[r]), %[r]\n\t"                                           \
        "lea -1(%[k]), %[k]\n\t"                                           \
        "jrcxz 2f\n\t"                                                     \
        "jmp 1b\n\t"                                                       \
        "2:\n\t"                                                           \
        "mov $0, %%r9d\n\t"                                                \
        "adcx %%r9, %[hi]\n\t"                                             \
        "adox %%r9, %[hi]"                                                 \
        : [a] "+r"(a), [r] "+r"(r), [k] "+c"(blocks), [hi] "+r"(carry)     \
        : "d"(b)                                                           \
        : "r9", "r10", "r11", "cc", "memory");                             \
    return carry

Word Mul1Adx(Word* r, const Word* a, long blocks, Word b, Word carry) {
    BIGCALC_MULX_ROW(BIGCALC_MUL1_STEP);
}
Word AddMul1Adx(Word* r, const Word* a, long blocks, Word b, Word carry) {
    BIGCALC_MULX_ROW(BIGCALC_ADDMUL1_STEP);
}
Word SubMul1Adx(Word* r, const Word* a, long blocks, Word b, Word carry) {
    BIGCALC_MULX_ROW(BIGCALC_SUBMUL1_STEP);
}
// The products a[i] a[j], i < j, of a square in one block of assembly: for
// i = 0 .. n - 2, p[2i+1 .. n+i) += a[i+1..n) a[i] and p[n+i] <- the row's
// carry word, each row as AddMul1's kernel (n - i - 1 words: its blocks of
// four, then its single words), with no call and no set-up per row. p[1..n)
// zero before; n >= 2.
// Registers: ai the address of a[i]; pi that of p[2i+1]; len the row's
// length n - i - 1, which counts the rows down; singles len mod 4; rdx
// a[i]; a and r walk a[i+1..] and p[2i+1..] within a row; rcx the blocks
// (then the single words) left in the row; r9 the low half of a product;
// r10 and hi take turns holding the high half of the last one.
void SquareRowsAdx(Word* p, const Word* a, long n) {
    const Word* ai = a;
    Word* pi = p + 1;
    long len = n - 1, singles;
    const Word* x;
    Word* r;
    Word hi;
    __asm__ volatile(
        "1:\n\t"
        "mov (%[ai]), %%rdx\n\t"
        "lea 8(%[ai]), %[a]\n\t"
        "mov %[pi], %[r]\n\t"
        "mov %[len], %%rcx\n\t"
        "shr $2, %%rcx\n\t"
        "mov %[len], %[singles]\n\t"
        "and $3, %[singles]\n\t"
        "xor %k[hi], %k[hi]\n\t" /* no high half yet; clears CF and OF */
        "jrcxz 3f\n\t"
        "2:\n\t"
        BIGCALC_ADDMUL1_STEP("0", "%[hi]", "%%r10")
        BIGCALC_ADDMUL1_STEP("8", "%%r10", "%[hi]")
        BIGCALC_ADDMUL1_STEP("16", "%[hi]", "%%r10")
        BIGCALC_ADDMUL1_STEP("24", "%%r10", "%[hi]")
        "lea 32(%[a]), %[a]\n\t"
        "lea 32(%[r]), %[r]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 3f\n\t"
        "jmp 2b\n\t"
        "3:\n\t"
        "mov %[singles], %%rcx\n\t"
        "jrcxz 5f\n\t"
        "4:\n\t"
        BIGCALC_ADDMUL1_STEP("0", "%[hi]", "%%r10")
        "mov %%r10, %[hi]\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 8(%[r]), %[r]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 5f\n\t"
        "jmp 4b\n\t"
        "5:\n\t"
        "mov $0, %%r9d\n\t"
        "adcx %%r9, %[hi]\n\t"
        "adox %%r9, %[hi]\n\t" /* the row's carry word */
        "mov %[hi], (%[r])\n\t"
        "lea 8(%[ai]), %[ai]\n\t"
        "lea 16(%[pi]), %[pi]\n\t"
        "dec %[len]\n\t"
        "jnz 1b"
        : [ai] "+r"(ai), [pi] "+r"(pi), [len] "+r"(len), [singles] "=&r"(singles),
          [a] "=&r"(x), [r] "=&r"(r), [hi] "=&r"(hi)
        :
        : "rcx", "rdx", "r9", "r10", "cc", "memory");
}

// p[0..2n) <- 2 p + the squares a[i]^2 at p[2i..2i+2), n >= 1, for p below
// a^2 / 2 (the doubled products a[i] a[j], i < j, plus the diagonal: the
// square). One pass: each word of p doubled on the carry flag's chain
// (adcx of the word with itself), the square's halves added on the
// overflow flag's (adox).
// Registers: a and p walk a and p; rcx the words of a left; rdx a[i], then
// the low half of its square; hi the high half; w a word of p.
void DoubleAddDiagonalAdx(Word* p, const Word* a, long n) {
    Word hi, w;
    __asm__ volatile(
        "xor %k[w], %k[w]\n\t" /* clears CF and OF */
        "1:\n\t"
        "mov (%[a]), %%rdx\n\t"
        "mulx %%rdx, %%rdx, %[hi]\n\t"
        "mov (%[p]), %[w]\n\t"
        "adcx %[w], %[w]\n\t"
        "adox %%rdx, %[w]\n\t"
        "mov %[w], (%[p])\n\t"
        "mov 8(%[p]), %[w]\n\t"
        "adcx %[w], %[w]\n\t"
        "adox %[hi], %[w]\n\t"
        "mov %[w], 8(%[p])\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 16(%[p]), %[p]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n\t"
        "2:"
        : [a] "+r"(a), [p] "+r"(p), "+c"(n), [hi] "=&r"(hi), [w] "=&r"(w)
        :
        : "rdx", "cc", "memory");
}

// Eight rows at once over m in chunks of eight words, after OpenSSL's
// sqrx8x kernels: t[0..8c+8) += q[0] m + q[1] m 2^64 + ... + q[7] m 2^448
// for m of 8c words, the eight words of t that the rows of a chunk touch
// held in registers (the window), so that t is read and written once per
// chunk rather than once per row. Each row adds q[k] m[8j..8j+8) to a
// window below 2^512, so the sum fits the window's eight words and its new
// top word: no row carries out, and each ends with both flags clear (the
// xor that starts a row clears them anew, so that the row need not wait
// for its predecessor's flags). A row's low word is then final, and is
// stored (or, in REDC's first chunk, is zero); the window moves up a word.
// Between chunks the window takes in the next eight words of t, the carry
// out of that sum kept in memory for the next chunk's; after the last
// chunk the window is added to t[8c..8c+8), and the carry out of that sum
// (which belongs at t[8c+8]) is returned.
//
// Registers: r8..r15 the window, its low word first in turn (the window's
// registers rotate by one per row); rdx the row's q; rax and rcx the
// halves of a product (rax also the carry between chunks); t and m the
// chunk's words of t and of m; q the eight q, then the carry between
// chunks (at 64), the later chunks left (at 72) and, for REDC, -1/m (at
// 80).
// The assembly below is aligned by hand.
// clang-format off
#define BIGCALC_ROWS8_STEP(off, lo, hi)                                    \
    "mulx " off "(%[m]), %%rax, %%rcx\n\t"                                 \
    "adcx %%rax, " lo "\n\t"                                               \
    "adox %%rcx, " hi "\n\t"
// The steps over the chunk's words 1..7 of a row whose window starts at
// a0; the last product's high half becomes the new top word, in a0's
// register.
#define BIGCALC_ROWS8_TAIL(a0, a1, a2, a3, a4, a5, a6, a7)                 \
    BIGCALC_ROWS8_STEP("8", a1, a2)                                        \
    BIGCALC_ROWS8_STEP("16", a2, a3)                                       \
    BIGCALC_ROWS8_STEP("24", a3, a4)                                       \
    BIGCALC_ROWS8_STEP("32", a4, a5)                                       \
    BIGCALC_ROWS8_STEP("40", a5, a6)                                       \
    BIGCALC_ROWS8_STEP("48", a6, a7)                                       \
    "mulx 56(%[m]), %%rax, " a0 "\n\t"                                     \
    "adcx %%rax, " a7 "\n\t"                                               \
    "adox %[zero], " a0 "\n\t"                                             \
    "adcx %[zero], " a0 "\n\t" /* the row's top word */
// A row of REDC's first chunk: q found from the window's low word, kept.
#define BIGCALC_ROWS8_REDC_ROW(off, a0, a1, a2, a3, a4, a5, a6, a7)        \
    "mov " a0 ", %%rdx\n\t"                                                \
    "imul 80(%[q]), %%rdx\n\t" /* times -1/m */                          \
    "xor %%eax, %%eax\n\t" /* clears the flags imul set */                 \
    "mov %%rdx, " off "(%[q])\n\t"                                         \
    BIGCALC_ROWS8_STEP("0", a0, a1)                                        \
    BIGCALC_ROWS8_TAIL(a0, a1, a2, a3, a4, a5, a6, a7)
// A row whose low word is stored.
#define BIGCALC_ROWS8_ROW(off, a0, a1, a2, a3, a4, a5, a6, a7)             \
    "mov " off "(%[q]), %%rdx\n\t"                                         \
    "xor %%eax, %%eax\n\t"                                                 \
    BIGCALC_ROWS8_STEP("0", a0, a1)                                        \
    "mov " a0 ", " off "(%[t])\n\t"                                        \
    BIGCALC_ROWS8_TAIL(a0, a1, a2, a3, a4, a5, a6, a7)
#define BIGCALC_ROWS8_CHUNK(ROW)                                                            \
    ROW("0", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r15")          \
    ROW("8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r15", "%%r8")          \
    ROW("16", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r15", "%%r8", "%%r9")         \
    ROW("24", "%%r11", "%%r12", "%%r13", "%%r14", "%%r15", "%%r8", "%%r9", "%%r10")         \
    ROW("32", "%%r12", "%%r13", "%%r14", "%%r15", "%%r8", "%%r9", "%%r10", "%%r11")         \
    ROW("40", "%%r13", "%%r14", "%%r15", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12")         \
    ROW("48", "%%r14", "%%r15", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13")         \
    ROW("56", "%%r15", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14")
// CF <- the carry kept between chunks (0 or 1; neg leaves OF clear).
#define BIGCALC_ROWS8_CARRY_IN                                             \
    "mov 64(%[q]), %%rax\n\t" /* the carry */                             \
    "neg %%rax\n\t"
// The carry kept.
#define BIGCALC_ROWS8_CARRY_OUT                                            \
    "mov $0, %%eax\n\t"                                                    \
    "adc $0, %%eax\n\t"                                                    \
    "mov %%rax, 64(%[q])\n\t"
// The window loaded, the first chunk's rows (FIRST), the later chunks',
// the fold. `chunks` counts the later chunks (down to -1).
#define BIGCALC_ROWS8_ASM(FIRST)                                           \
    __asm__ volatile(                                                      \
        "mov 0(%[t]), %%r8\n\t"                                            \
        "mov 8(%[t]), %%r9\n\t"                                            \
        "mov 16(%[t]), %%r10\n\t"                                          \
        "mov 24(%[t]), %%r11\n\t"                                          \
        "mov 32(%[t]), %%r12\n\t"                                          \
        "mov 40(%[t]), %%r13\n\t"                                          \
        "mov 48(%[t]), %%r14\n\t"                                          \
        "mov 56(%[t]), %%r15\n\t"                                          \
        BIGCALC_ROWS8_CHUNK(FIRST)                                         \
        "jmp 2f\n\t"                                                       \
        "1:\n\t"                                                           \
        "lea 64(%[m]), %[m]\n\t"                                           \
        "lea 64(%[t]), %[t]\n\t"                                           \
        BIGCALC_ROWS8_CARRY_IN                                             \
        "adc 0(%[t]), %%r8\n\t"                                            \
        "adc 8(%[t]), %%r9\n\t"                                            \
        "adc 16(%[t]), %%r10\n\t"                                          \
        "adc 24(%[t]), %%r11\n\t"                                          \
        "adc 32(%[t]), %%r12\n\t"                                          \
        "adc 40(%[t]), %%r13\n\t"                                          \
        "adc 48(%[t]), %%r14\n\t"                                          \
        "adc 56(%[t]), %%r15\n\t"                                          \
        BIGCALC_ROWS8_CARRY_OUT                                            \
        BIGCALC_ROWS8_CHUNK(BIGCALC_ROWS8_ROW)                             \
        "2:\n\t"                                                           \
        "decq 72(%[q])\n\t" /* the later chunks left */                       \
        "jns 1b\n\t"                                                       \
        "lea 64(%[t]), %[t]\n\t"                                           \
        BIGCALC_ROWS8_CARRY_IN                                             \
        "adc %%r8, 0(%[t])\n\t"                                            \
        "adc %%r9, 8(%[t])\n\t"                                            \
        "adc %%r10, 16(%[t])\n\t"                                          \
        "adc %%r11, 24(%[t])\n\t"                                          \
        "adc %%r12, 32(%[t])\n\t"                                          \
        "adc %%r13, 40(%[t])\n\t"                                          \
        "adc %%r14, 48(%[t])\n\t"                                          \
        "adc %%r15, 56(%[t])\n\t"                                          \
        BIGCALC_ROWS8_CARRY_OUT                                            \
        : [t] "+r"(t), [m] "+r"(m)                                         \
        : [q] "r"(q), [zero] "m"(kZeroWord)                                \
        : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", \
          "cc", "memory")

// A zero in memory for the rows' top words (its address needs no register).
constexpr Word kZeroWord = 0;

Word AddMulRows8Adx(Word* t, const Word* factors, const Word* m, long chunks) {
    // The eight q, the carry between chunks, the later chunks left (and
    // for REDC -1/m mod 2^64): one register addresses them all (registers run short otherwise in
    // unoptimised builds).
    Word q[11];
    std::copy_n(factors, 8, q);
    q[8] = 0;
    q[9] = static_cast<Word>(chunks - 1);
    BIGCALC_ROWS8_ASM(BIGCALC_ROWS8_ROW);
    return q[8];
}
Word ReduceRows8Adx(Word* t, const Word* m, long chunks, Word minusInverse) {
    Word q[11];  // as above, the eight q found by the first chunk's rows
    q[8] = 0;
    q[9] = static_cast<Word>(chunks - 1);
    q[10] = minusInverse;
    BIGCALC_ROWS8_ASM(BIGCALC_ROWS8_REDC_ROW);
    return q[8];
}
#undef BIGCALC_ROWS8_ASM
#undef BIGCALC_ROWS8_CARRY_OUT
#undef BIGCALC_ROWS8_CARRY_IN
#undef BIGCALC_ROWS8_CHUNK
#undef BIGCALC_ROWS8_ROW
#undef BIGCALC_ROWS8_REDC_ROW
#undef BIGCALC_ROWS8_TAIL
#undef BIGCALC_ROWS8_STEP

// The products a[i] a[j], i < j < 8, of an eight-word block: p[1..15) <-
// their sum (p[i + j] the weight of a[i] a[j]), one row per a[i] as in
// SquareRowsAdx but all in registers: word k of the sum is held in
// r(8 + k mod 8) from the row that first reaches it until the row after
// which it is final (words 2i + 1 and 2i + 2 after row i), when it is
// stored; a row's span is at most eight words, so no two live words share
// a register. Each row ends as AddMulRows8Adx's do: the last high half
// plus both chains' last carries make its top word.
// Registers: r8..r15 the words of the sum as above; rdx a[i]; rax and rcx
// the halves of a product.
void SquareTriangle8Adx(Word* p, const Word* a) {
    const Word zero = 0;
    __asm__ volatile(
        "xor %%r9d, %%r9d\n\t"
        "xor %%r10d, %%r10d\n\t"
        "xor %%r11d, %%r11d\n\t"
        "xor %%r12d, %%r12d\n\t"
        "xor %%r13d, %%r13d\n\t"
        "xor %%r14d, %%r14d\n\t"
        "xor %%r15d, %%r15d\n\t"
        "mov 0(%[a]), %%rdx\n\t" /* a[0] */
        "xor %%eax, %%eax\n\t" /* clears CF and OF */
        "mulx 8(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r9\n\t"
        "adox %%rcx, %%r10\n\t"
        "mulx 16(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r10\n\t"
        "adox %%rcx, %%r11\n\t"
        "mulx 24(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r11\n\t"
        "adox %%rcx, %%r12\n\t"
        "mulx 32(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r12\n\t"
        "adox %%rcx, %%r13\n\t"
        "mulx 40(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r13\n\t"
        "adox %%rcx, %%r14\n\t"
        "mulx 48(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r14\n\t"
        "adox %%rcx, %%r15\n\t"
        "mulx 56(%[a]), %%rax, %%r8\n\t"
        "adcx %%rax, %%r15\n\t"
        "adox %[zero], %%r8\n\t"
        "adcx %[zero], %%r8\n\t" /* word 8 */
        "mov %%r9, 8(%[p])\n\t"
        "mov %%r10, 16(%[p])\n\t"
        "mov 8(%[a]), %%rdx\n\t" /* a[1] */
        "xor %%eax, %%eax\n\t" /* clears CF and OF */
        "mulx 16(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r11\n\t"
        "adox %%rcx, %%r12\n\t"
        "mulx 24(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r12\n\t"
        "adox %%rcx, %%r13\n\t"
        "mulx 32(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r13\n\t"
        "adox %%rcx, %%r14\n\t"
        "mulx 40(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r14\n\t"
        "adox %%rcx, %%r15\n\t"
        "mulx 48(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r15\n\t"
        "adox %%rcx, %%r8\n\t"
        "mulx 56(%[a]), %%rax, %%r9\n\t"
        "adcx %%rax, %%r8\n\t"
        "adox %[zero], %%r9\n\t"
        "adcx %[zero], %%r9\n\t" /* word 9 */
        "mov %%r11, 24(%[p])\n\t"
        "mov %%r12, 32(%[p])\n\t"
        "mov 16(%[a]), %%rdx\n\t" /* a[2] */
        "xor %%eax, %%eax\n\t" /* clears CF and OF */
        "mulx 24(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r13\n\t"
        "adox %%rcx, %%r14\n\t"
        "mulx 32(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r14\n\t"
        "adox %%rcx, %%r15\n\t"
        "mulx 40(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r15\n\t"
        "adox %%rcx, %%r8\n\t"
        "mulx 48(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r8\n\t"
        "adox %%rcx, %%r9\n\t"
        "mulx 56(%[a]), %%rax, %%r10\n\t"
        "adcx %%rax, %%r9\n\t"
        "adox %[zero], %%r10\n\t"
        "adcx %[zero], %%r10\n\t" /* word 10 */
        "mov %%r13, 40(%[p])\n\t"
        "mov %%r14, 48(%[p])\n\t"
        "mov 24(%[a]), %%rdx\n\t" /* a[3] */
        "xor %%eax, %%eax\n\t" /* clears CF and OF */
        "mulx 32(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r15\n\t"
        "adox %%rcx, %%r8\n\t"
        "mulx 40(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r8\n\t"
        "adox %%rcx, %%r9\n\t"
        "mulx 48(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r9\n\t"
        "adox %%rcx, %%r10\n\t"
        "mulx 56(%[a]), %%rax, %%r11\n\t"
        "adcx %%rax, %%r10\n\t"
        "adox %[zero], %%r11\n\t"
        "adcx %[zero], %%r11\n\t" /* word 11 */
        "mov %%r15, 56(%[p])\n\t"
        "mov %%r8, 64(%[p])\n\t"
        "mov 32(%[a]), %%rdx\n\t" /* a[4] */
        "xor %%eax, %%eax\n\t" /* clears CF and OF */
        "mulx 40(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r9\n\t"
        "adox %%rcx, %%r10\n\t"
        "mulx 48(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r10\n\t"
        "adox %%rcx, %%r11\n\t"
        "mulx 56(%[a]), %%rax, %%r12\n\t"
        "adcx %%rax, %%r11\n\t"
        "adox %[zero], %%r12\n\t"
        "adcx %[zero], %%r12\n\t" /* word 12 */
        "mov %%r9, 72(%[p])\n\t"
        "mov %%r10, 80(%[p])\n\t"
        "mov 40(%[a]), %%rdx\n\t" /* a[5] */
        "xor %%eax, %%eax\n\t" /* clears CF and OF */
        "mulx 48(%[a]), %%rax, %%rcx\n\t"
        "adcx %%rax, %%r11\n\t"
        "adox %%rcx, %%r12\n\t"
        "mulx 56(%[a]), %%rax, %%r13\n\t"
        "adcx %%rax, %%r12\n\t"
        "adox %[zero], %%r13\n\t"
        "adcx %[zero], %%r13\n\t" /* word 13 */
        "mov %%r11, 88(%[p])\n\t"
        "mov %%r12, 96(%[p])\n\t"
        "mov 48(%[a]), %%rdx\n\t" /* a[6] */
        "xor %%eax, %%eax\n\t" /* clears CF and OF */
        "mulx 56(%[a]), %%rax, %%r14\n\t"
        "adcx %%rax, %%r13\n\t"
        "adox %[zero], %%r14\n\t"
        "adcx %[zero], %%r14\n\t" /* word 14 */
        "mov %%r13, 104(%[p])\n\t"
        "mov %%r14, 112(%[p])\n\t"
        :
        : [p] "r"(p), [a] "r"(a), [zero] "m"(zero)
        : "rax", "rcx", "rdx", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "r8", "cc",
          "memory");
}

// r[0..K) -= a[0..K) * b for even K >= 2, returns the borrow word, r's
// top word r[K - 1] after the subtraction into top: SubMul1's row unrolled
// for the division's loop by 8 words, whose next digit starts from that
// word, so it comes back in a register (from memory it waited on the store
// just made). Registers: a and r the rows; rdx b; r9 the low half of a
// product, then the word stored; r10 and hi take turns holding the high
// half of the last one; r11 a word of r.
template <int K>
inline __attribute__((always_inline)) Word SubMulTopAdx(Word* r, const Word* a, Word b,
                                                       Word& top) {
    static_assert(K >= 2 && K % 2 == 0);
    Word hi = 0;
    __asm__ volatile(
        "xor %%r9d, %%r9d\n\t" /* clears CF and OF */
        ".set .Lbigcalc_m, 0\n\t"
        ".rept %c[pairs]\n\t"
        BIGCALC_SUBMUL1_STEP(".Lbigcalc_m", "%[hi]", "%%r10")
        BIGCALC_SUBMUL1_STEP("8 + .Lbigcalc_m", "%%r10", "%[hi]")
        ".set .Lbigcalc_m, .Lbigcalc_m + 16\n\t"
        ".endr\n\t"
        "mov %%r9, %[top]\n\t"
        "mov $0, %%r11d\n\t"
        "adcx %%r11, %[hi]\n\t"
        "adox %%r11, %[hi]" /* the row's borrow word */
        : [hi] "+r"(hi), [top] "=r"(top)
        : [a] "r"(a), [r] "r"(r), "d"(b), [pairs] "i"(K / 2)
        : "r9", "r10", "r11", "cc", "memory");
    return hi;
}

#undef BIGCALC_MULX_ROW

// The basecase's rows, unrolled for the length n of the longer operand a,
// with the product's pending words in registers from one row to the next.
// Before row i the window w0..w(n-1) holds p[i..i+n); the row adds
// a * b[i] to it: rdx holds b[i], %[a] the address of a, %[lo] the low half
// in flight, %[h0] and %[h1] take turns holding the high half of the last
// product. The window's old words come in on the carry flag's chain (adcx)
// and the high halves on the overflow flag's (adox); the xor that starts a
// row clears both. The row's top word, the last high half plus both chains'
// last carries, cannot overflow: window + a * b[i] fits n + 1 words. Then w0
// is p[i], final, and the window moves up by one word. The first row, with
// no window yet, writes a * b[0] into it on the carry chain alone. A row
// that adds a word of p already there (a later piece of a, over the
// product of the pieces below it) takes that word, %[old], into w0 on the
// overflow chain, where no high half comes in: window + a * b[i] + old
// still fits n + 1 words.
#define BIGCALC_BC_FIRST0                                                  \
    "mulx (%[a]), %[w0], %[h0]\n\t"
#define BIGCALC_BC_FIRST(off, w, in, out)                                  \
    "mulx " off "(%[a]), %[" w "], %[" out "]\n\t"                         \
    "adcx %[" in "], %[" w "]\n\t"
#define BIGCALC_BC_FIRST_TOP(hi)                                           \
    "adc $0, %[" hi "]"
#define BIGCALC_BC_STEP0                                                   \
    "mulx (%[a]), %[lo], %[h0]\n\t"                                        \
    "adcx %[lo], %[w0]\n\t"
#define BIGCALC_BC_ADD0                                                    \
    "mulx (%[a]), %[lo], %[h0]\n\t"                                        \
    "adcx %[lo], %[w0]\n\t"                                                \
    "adox %[old], %[w0]\n\t"
#define BIGCALC_BC_STEP(off, w, in, out)                                   \
    "mulx " off "(%[a]), %[lo], %[" out "]\n\t"                            \
    "adcx %[lo], %[" w "]\n\t"                                             \
    "adox %[" in "], %[" w "]\n\t"
#define BIGCALC_BC_TOP(hi)                                                 \
    "mov $0, %k[lo]\n\t"                                                   \
    "adcx %[lo], %[" hi "]\n\t"                                            \
    "adox %[lo], %[" hi "]"
// A row's steps and the window's operands for n words.
#define BIGCALC_BC_STEPS_1(S0, S) S0
#define BIGCALC_BC_STEPS_2(S0, S) BIGCALC_BC_STEPS_1(S0, S) S("8", "w1", "h0", "h1")
#define BIGCALC_BC_STEPS_3(S0, S) BIGCALC_BC_STEPS_2(S0, S) S("16", "w2", "h1", "h0")
#define BIGCALC_BC_STEPS_4(S0, S) BIGCALC_BC_STEPS_3(S0, S) S("24", "w3", "h0", "h1")
#define BIGCALC_BC_STEPS_5(S0, S) BIGCALC_BC_STEPS_4(S0, S) S("32", "w4", "h1", "h0")
#define BIGCALC_BC_STEPS_6(S0, S) BIGCALC_BC_STEPS_5(S0, S) S("40", "w5", "h0", "h1")
#define BIGCALC_BC_STEPS_7(S0, S) BIGCALC_BC_STEPS_6(S0, S) S("48", "w6", "h1", "h0")
#define BIGCALC_BC_STEPS_8(S0, S) BIGCALC_BC_STEPS_7(S0, S) S("56", "w7", "h0", "h1")
#define BIGCALC_BC_WINDOW_1(c) [w0] c(w[0])
#define BIGCALC_BC_WINDOW_2(c) BIGCALC_BC_WINDOW_1(c), [w1] c(w[1])
#define BIGCALC_BC_WINDOW_3(c) BIGCALC_BC_WINDOW_2(c), [w2] c(w[2])
#define BIGCALC_BC_WINDOW_4(c) BIGCALC_BC_WINDOW_3(c), [w3] c(w[3])
#define BIGCALC_BC_WINDOW_5(c) BIGCALC_BC_WINDOW_4(c), [w4] c(w[4])
#define BIGCALC_BC_WINDOW_6(c) BIGCALC_BC_WINDOW_5(c), [w5] c(w[5])
#define BIGCALC_BC_WINDOW_7(c) BIGCALC_BC_WINDOW_6(c), [w6] c(w[6])
#define BIGCALC_BC_WINDOW_8(c) BIGCALC_BC_WINDOW_7(c), [w7] c(w[7])
// The row for a of n words, `hi` the high half that ends it (h0 for odd n,
// h1 for even): First writes a * word into the window w, Next adds it to
// the window, Add adds it and old to the window; each returns the row's
// top word. Inline, so that a caller
// with a fixed count of rows keeps the window in registers from row to row.
template <int n>
struct BasecaseRow;
#define BIGCALC_BC_ROW(n, hi)                                              \
    template <>                                                            \
    struct BasecaseRow<n> {                                                \
        /* a's words, for the compiler: read by the rows */                \
        using Row = const unsigned char (*)[8 * n];                        \
        static inline Word First(Word (&w)[n], const unsigned char* a,     \
                                 Word word) {                              \
            const Row row = static_cast<Row>(static_cast<const void*>(a)); \
            Word lo, h0, h1;                                               \
            __asm__(                                                       \
                "xor %k[lo], %k[lo]\n\t"                                   \
                BIGCALC_BC_STEPS_##n(BIGCALC_BC_FIRST0, BIGCALC_BC_FIRST)  \
                BIGCALC_BC_FIRST_TOP(#hi)                                  \
                : [lo] "=&r"(lo), [h0] "=&r"(h0), [h1] "=&r"(h1),          \
                  BIGCALC_BC_WINDOW_##n("=&r")                             \
                : [a] "r"(a), "d"(word), "m"(*row)                         \
                : "cc");                                                   \
            (void)lo, (void)h0, (void)h1;                                  \
            return hi;                                                     \
        }                                                                  \
        static inline Word Next(Word (&w)[n], const unsigned char* a,      \
                                Word word) {                               \
            const Row row = static_cast<Row>(static_cast<const void*>(a)); \
            Word lo, h0, h1;                                               \
            __asm__(                                                       \
                "xor %k[lo], %k[lo]\n\t"                                   \
                BIGCALC_BC_STEPS_##n(BIGCALC_BC_STEP0, BIGCALC_BC_STEP)    \
                BIGCALC_BC_TOP(#hi)                                        \
                : [lo] "=&r"(lo), [h0] "=&r"(h0), [h1] "=&r"(h1),          \
                  BIGCALC_BC_WINDOW_##n("+r")                              \
                : [a] "r"(a), "d"(word), "m"(*row)                         \
                : "cc");                                                   \
            (void)lo, (void)h0, (void)h1;                                  \
            return hi;                                                     \
        }                                                                  \
        static inline Word Add(Word (&w)[n], const unsigned char* a,       \
                               Word word, Word old) {                      \
            const Row row = static_cast<Row>(static_cast<const void*>(a)); \
            Word lo, h0, h1;                                               \
            __asm__(                                                       \
                "xor %k[lo], %k[lo]\n\t"                                   \
                BIGCALC_BC_STEPS_##n(BIGCALC_BC_ADD0, BIGCALC_BC_STEP)     \
                BIGCALC_BC_TOP(#hi)                                        \
                : [lo] "=&r"(lo), [h0] "=&r"(h0), [h1] "=&r"(h1),          \
                  BIGCALC_BC_WINDOW_##n("+r")                              \
                : [a] "r"(a), "d"(word), [old] "rm"(old), "m"(*row)        \
                : "cc");                                                   \
            (void)lo, (void)h0, (void)h1;                                  \
            return hi;                                                     \
        }                                                                  \
    };
BIGCALC_BC_ROW(1, h0)
BIGCALC_BC_ROW(2, h1)
BIGCALC_BC_ROW(3, h0)
BIGCALC_BC_ROW(4, h1)
BIGCALC_BC_ROW(5, h0)
BIGCALC_BC_ROW(6, h1)
BIGCALC_BC_ROW(7, h0)
BIGCALC_BC_ROW(8, h1)
#undef BIGCALC_BC_ROW
// clang-format on

// A product word w to q (at any alignment): one 8-byte store, or with
// kSplit, for a product whose words may cross a page boundary, two 4-byte
// ones for a word over it.
template <bool kSplit>
inline void StoreProductWord(unsigned char* q, Word w) {
    if constexpr (kSplit) {
        if ((reinterpret_cast<std::uintptr_t>(q) & (kPageBytes - 1)) > kPageBytes - sizeof w) {
            const auto low = static_cast<std::uint32_t>(w);
            auto high = static_cast<std::uint32_t>(w >> 32);
            __asm__("" : "+r"(high));  // two stores: g++ would merge them into one
            std::memcpy(q, &low, sizeof low);
            std::memcpy(q + sizeof low, &high, sizeof high);
            return;
        }
    }
    std::memcpy(q, &w, sizeof w);
}

// Row i of the product of a (n words) and b into p: b's word i read and p's
// word i written in C++ (StoreProductWord), the window moved up by one
// word. kOver: p's word i as it was is added in (the window starts at zero
// then).
template <int n, bool kOver = false, bool kSplit = false>
inline void BasecaseStep(unsigned char* p, Word (&w)[n], const unsigned char* a,
                         const unsigned char* b, int i) {
    Word word;
    std::memcpy(&word, b + 8 * i, sizeof word);
    Word hi;
    if constexpr (kOver) {
        Word old;
        std::memcpy(&old, p + 8 * i, sizeof old);
        hi = BasecaseRow<n>::Add(w, a, word, old);
    } else {
        hi = i == 0 ? BasecaseRow<n>::First(w, a, word) : BasecaseRow<n>::Next(w, a, word);
    }
    StoreProductWord<kSplit>(p + 8 * i, w[0]);
#pragma GCC unroll 8
    for (int k = 0; k + 1 < n; ++k) w[k] = w[k + 1];
    w[n - 1] = hi;
}

// p[0..n) <- the window, each word stored from its register.
template <int n, bool kSplit = false>
inline void StoreWindow(unsigned char* p, Word (&w)[n]) {
#pragma GCC unroll 8
    for (int k = 0; k < n; ++k) {
        __asm__("" : "+r"(w[k]));
        StoreProductWord<kSplit>(p + 8 * k, w[k]);
    }
}

// The product for a of n words and b of any bn >= 1 words, one row after
// the other: p[0..n+bn) <- a * b, or with kOver p[0..n+bn) <- p[0..bn) +
// a * b. One function per length (not inlined into the dispatch), so that
// the short ones save no registers they do not use. Returns the product's
// top word, p[n + bn - 1], from its register.
template <int n, bool kOver = false>
__attribute__((noinline)) Word BasecaseLoop(unsigned char* p, const unsigned char* a,
                                            const unsigned char* b, int bn) {
    Word w[n] = {};  // (bn >= 1: the first row writes it all, unless kOver)
    for (int i = 0; i < bn; ++i) BasecaseStep<n, kOver>(p, w, a, b, i);
    StoreWindow<n>(p + 8 * bn, w);
    return w[n - 1];
}

// R <- A * B for A of n words and B of bn <= n words (x and y their limb
// 1), the rows unrolled for both lengths (no loop, no moves of the window):
// R's tail cleared first by fixed rows of stores, which retire while the
// multiplications run, then the product's words, then the count.
// kAcross for an R across a page boundary: the tail's clear split there
// (ClearRecordTail<.., true>), and when one of the product's words lies
// over it, the kernel whose word stores split there (kSplitWords).
template <int n, int bn, std::size_t N, bool kAcross, bool kSplitWords = false>
__attribute__((flatten)) void ShortProduct(const void* x, const void* y,
                                           std::array<std::uint32_t, N>& r) {
    auto* const p = reinterpret_cast<unsigned char*>(r.data() + 1);
    // A word over the boundary: the words at 4 mod 8 (the boundary is at 0),
    // and the boundary among them.
    if constexpr (kAcross && !kSplitWords)
        if ((reinterpret_cast<std::uintptr_t>(p) & 7) != 0 && AcrossPages(p, p + 8 * (n + bn)))
            return ShortProduct<n, bn, N, true, true>(x, y, r);
    ClearRecordTail<n + bn, kAcross>(r);  // from limb 2 (n + bn) up
    const auto* const a = static_cast<const unsigned char*>(x);
    const auto* const b = static_cast<const unsigned char*>(y);
    Word w[n] = {};
#pragma GCC unroll 8
    for (int i = 0; i < bn; ++i) BasecaseStep<n, false, kSplitWords>(p, w, a, b, i);
    StoreWindow<n, kSplitWords>(p + 8 * bn, w);
    r[0] = ProductCount(r, n + bn, w[n - 1]);
}

// The table of ShortProduct for one record type.
template <std::size_t N, bool kAcross>
constexpr ShortProductTable<N> MakeShortProducts() {
    ShortProductTable<N> t{};
    [&]<int... k>(std::integer_sequence<int, k...>) {
        ((t[k / kShortProductWords][k % kShortProductWords] =
              k % kShortProductWords <= k / kShortProductWords
                  ? &ShortProduct<k / kShortProductWords + 1, k % kShortProductWords + 1, N,
                                  kAcross>
                  : nullptr),
         ...);
    }
    (std::make_integer_sequence<int, kShortProductWords * kShortProductWords>{});
    return t;
}

#undef BIGCALC_BC_WINDOW_8
#undef BIGCALC_BC_WINDOW_7
#undef BIGCALC_BC_WINDOW_6
#undef BIGCALC_BC_WINDOW_5
#undef BIGCALC_BC_WINDOW_4
#undef BIGCALC_BC_WINDOW_3
#undef BIGCALC_BC_WINDOW_2
#undef BIGCALC_BC_WINDOW_1
#undef BIGCALC_BC_STEPS_8
#undef BIGCALC_BC_STEPS_7
#undef BIGCALC_BC_STEPS_6
#undef BIGCALC_BC_STEPS_5
#undef BIGCALC_BC_STEPS_4
#undef BIGCALC_BC_STEPS_3
#undef BIGCALC_BC_STEPS_2
#undef BIGCALC_BC_STEPS_1
#undef BIGCALC_BC_TOP
#undef BIGCALC_BC_STEP
#undef BIGCALC_BC_STEP0
#undef BIGCALC_BC_ADD0
#undef BIGCALC_BC_FIRST_TOP
#undef BIGCALC_BC_FIRST
#undef BIGCALC_BC_FIRST0

// Leaf 7 of cpuid: BMI2 (mulx) is bit 8 of EBX, ADX (adcx, adox) bit 19.
bool CpuHasAdx() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & (1u << 8)) != 0 && (ebx & (1u << 19)) != 0;
}
// clang-format on
#else
// Elsewhere the block rows are the portable ones (and never chosen).
Word Mul1Adx(Word* r, const Word* a, long blocks, Word b, Word carry) {
    return Mul1Portable(r, a, static_cast<int>(4 * blocks), b, carry);
}
Word AddMul1Adx(Word* r, const Word* a, long blocks, Word b, Word carry) {
    return AddMul1Portable(r, a, static_cast<int>(4 * blocks), b, carry);
}
Word SubMul1Adx(Word* r, const Word* a, long blocks, Word b, Word carry) {
    return SubMul1Portable(r, a, static_cast<int>(4 * blocks), b, carry);
}
void SquareRowsAdx(Word*, const Word*, long) {}                           // never chosen
void DoubleAddDiagonalAdx(Word*, const Word*, long) {}                    // never chosen
Word AddMulRows8Adx(Word*, const Word*, const Word*, long) { return 0; }  // never chosen
Word ReduceRows8Adx(Word*, const Word*, long, Word) { return 0; }         // never chosen
void SquareTriangle8Adx(Word*, const Word*) {}                            // never chosen
template <int K>
Word SubMulTopAdx(Word*, const Word*, Word, Word&) {  // never chosen
    return 0;
}
#endif

using PortableRow = Word (*)(Word*, const Word*, int, Word, Word);
using BlockRow = Word (*)(Word*, const Word*, long, Word, Word);

// A row over n >= 0 words: the first n mod 4 words in portable code, the
// rest on the adx kernel where the processor has one.
template <PortableRow portable, BlockRow blocks>
Word Row(Word* r, const Word* a, int n, Word b, Word carry) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (gUseAdx && n >= 4) {
        const int head = n % 4;
        carry = portable(r, a, head, b, carry);
        return blocks(r + head, a + head, n / 4, b, carry);
    }
#endif
    return portable(r, a, n, b, carry);
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
bool gUseAdx = CpuHasAdx();
#else
bool gUseAdx = false;
#endif

Word Mul1(Word* r, const Word* a, int n, Word b, Word carry) {
    return Row<Mul1Portable, Mul1Adx>(r, a, n, b, carry);
}

Word ReduceInBlocksOfEight(Word* t, const Word* m, int n, Word minusInverse) {
    assert(OnBlocksOfEight(n));
    Word top = 0;
    for (int i = 0; i < n; i += 8) {
        Word carry = ReduceRows8Adx(t + i, m, n / 8, minusInverse);
        for (int k = i + n + 8; carry != 0 && k < 2 * n; ++k) carry = ++t[k] == 0;
        top += carry;
    }
    return top;
}

Word AddMul1(Word* r, const Word* a, int n, Word b) {
    return Row<AddMul1Portable, AddMul1Adx>(r, a, n, b, 0);
}

Word SubMul1(Word* r, const Word* a, int n, Word b) {
    return Row<SubMul1Portable, SubMul1Adx>(r, a, n, b, 0);
}

// The most words of a, past its pieces, that the basecase (for b of at
// most kBasecaseRowWords) and MulRows take on rows of b rather than on a
// short piece.
constexpr int kTailRowWords = 4;

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// p[0..an+bn) <- a * b on the rows for an <= kBasecaseRowWords, any bn >= 1,
// or with kOver p[0..an+bn) <- p[0..bn) + a * b; returns the top word.
template <bool kOver = false>
Word BasecaseRows(unsigned char* p, const unsigned char* x, int an, const unsigned char* y,
                  int bn) {
    switch (an) {
        case 1: return BasecaseLoop<1, kOver>(p, x, y, bn);
        case 2: return BasecaseLoop<2, kOver>(p, x, y, bn);
        case 3: return BasecaseLoop<3, kOver>(p, x, y, bn);
        case 4: return BasecaseLoop<4, kOver>(p, x, y, bn);
        case 5: return BasecaseLoop<5, kOver>(p, x, y, bn);
        case 6: return BasecaseLoop<6, kOver>(p, x, y, bn);
        case 7: return BasecaseLoop<7, kOver>(p, x, y, bn);
        default: return BasecaseLoop<8, kOver>(p, x, y, bn);
    }
}

// The same for an > kBasecaseRowWords and bn <= kNumWords, in pieces of
// kBasecaseRowWords words of a (the last one as short as a leaves it): the
// first piece's product into p, each next one's rows adding it over p from
// its word up (the product below it there is bn words long), one word of
// p a row, no copy between.
Word BasecasePieces(unsigned char* p, const unsigned char* x, int an, const unsigned char* y,
                    int bn) {
    constexpr int kLow = kBasecaseRowWords;
    assert(an > kLow && bn <= kNumWords);
    Word top = BasecaseRows(p, x, kLow, y, bn);
    for (int at = kLow; at < an; at += kLow)
        top = BasecaseRows<true>(p + 8 * at, x + 8 * at, std::min(kLow, an - at), y, bn);
    return top;
}

}  // namespace

Word MulBasecase(void* product, const void* a, int an, const void* b, int bn) {
    assert(1 <= bn && bn <= an && an <= kBasecaseWords);
    auto* const p = static_cast<unsigned char*>(product);
    const auto* const x = static_cast<const unsigned char*>(a);
    const auto* const y = static_cast<const unsigned char*>(b);
    if (an <= kBasecaseRowWords) return BasecaseRows(p, x, an, y, bn);
    // b short and a's high piece short too: the rows of b, one per word of
    // a, beat the two pieces (12 x 8 words some 36 -> 34 ns on Zen 5; for
    // a of 13 words and more the pieces win, their rows the wider).
    if (bn <= kBasecaseRowWords && an - kBasecaseRowWords <= kTailRowWords)
        return BasecaseRows(p, y, bn, x, an);
    return BasecasePieces(p, x, an, y, bn);
}
#else
// Elsewhere the portable rows on copies of the words (and never chosen).
Word MulBasecase(void* product, const void* a, int an, const void* b, int bn) {
    Word x[kBasecaseWords], y[kBasecaseWords], p[2 * kBasecaseWords];
    std::memcpy(x, a, static_cast<std::size_t>(an) * sizeof(Word));
    std::memcpy(y, b, static_cast<std::size_t>(bn) * sizeof(Word));
    p[an] = Mul1Portable(p, x, an, y[0], 0);
    for (int i = 1; i < bn; ++i) p[i + an] = AddMul1Portable(p + i, x, an, y[i], 0);
    std::memcpy(product, p, static_cast<std::size_t>(an + bn) * sizeof(Word));
    return p[an + bn - 1];
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
const ShortProductTable<kMaxProductLimbs + 1> kShortProducts =
    MakeShortProducts<kMaxProductLimbs + 1, false>();
const ShortProductTable<kMaxLimbs + 1> kShortNumProducts =
    MakeShortProducts<kMaxLimbs + 1, false>();
const ShortProductTable<kMaxProductLimbs + 1> kShortProductsAcross =
    MakeShortProducts<kMaxProductLimbs + 1, true>();
const ShortProductTable<kMaxLimbs + 1> kShortNumProductsAcross =
    MakeShortProducts<kMaxLimbs + 1, true>();
#else
// Elsewhere none (and never chosen).
const ShortProductTable<kMaxProductLimbs + 1> kShortProducts{};
const ShortProductTable<kMaxLimbs + 1> kShortNumProducts{};
const ShortProductTable<kMaxProductLimbs + 1> kShortProductsAcross{};
const ShortProductTable<kMaxLimbs + 1> kShortNumProductsAcross{};
#endif

namespace {

// p[0..an+bn) <- a * b for 1 <= bn <= an, without Karatsuba's step: on the
// mulx basecase (in pieces past kBasecaseWords) where it is chosen, else
// one row per word of b.
void MulRows(Word* p, const Word* a, int an, const Word* b, int bn) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (gUseAdx && an <= kBasecaseWords) {
        MulBasecase(p, a, an, b, bn);
        return;
    }
    if (gUseAdx && bn <= kNumWords) {
        // The pieces of a's rounded-down words, then its last few words,
        // when a short piece would leave them, one row of b each.
        const int rest = an % kBasecaseRowWords, tail = rest <= kTailRowWords ? rest : 0;
        BasecasePieces(reinterpret_cast<unsigned char*>(p),
                       reinterpret_cast<const unsigned char*>(a), an - tail,
                       reinterpret_cast<const unsigned char*>(b), bn);
        for (int k = an - tail; k < an; ++k) p[k + bn] = AddMul1(p + k, b, bn, a[k]);
        return;
    }
#endif
    p[an] = Mul1(p, a, an, b[0], 0);
    for (int i = 1; i < bn; ++i) p[i + an] = AddMul1(p + i, a, an, b[i]);
}

// r[0..h) <- |x - y| for x of h words and y of h - 1 or h words (y's word
// h - 1 taken as zero when it has h - 1); returns whether x < y.
bool AbsDiff(Word* r, const Word* x, const Word* y, int h, int l) {
    const bool less = (l == h || x[h - 1] == 0) && CompareN(x, y, l) < 0;
    if (less) {
        SubN(r, y, x, l);  // x's word h - 1 is zero when l < h
        if (l < h) r[h - 1] = 0;
    } else {
        const Word borrow = SubN(r, x, y, l);
        if (l < h) r[h - 1] = x[h - 1] - borrow;
    }
    return less;
}

// r[k..n) += carry, a signed carry, as far as it goes; the sum is not
// negative and fits n words.
void AddSignedCarry(Word* r, int k, int n, SDWord carry) {
    for (; carry != 0 && k < n; ++k) {
        const SDWord sum = carry + r[k];
        r[k] = static_cast<Word>(sum);
        carry = sum >> 64;
    }
}

// Karatsuba's step, one level, for the products of halves p0 = p[0..2h)
// and p2 = p[2h..2n) in place and t = |x0 - x1| |y0 - y1| of 2h words,
// h = ceil(n / 2): p <- p + (p0 + p2 - t) 2^(64h) when the differences have
// one sign (Subtract), p + (p0 + p2 + t) 2^(64h) otherwise. In quarters of
// h words, p = (L0, L1, H0, H1) with H1 of 2n - 3h words, and with s = L1 +
// H0 the words from h become (s + L0, s + H1) -+ t: each quarter read
// before it is written, the carries gathered and taken up from 2h and 3h
// at the end. (Passes of the carry loops: one pass with a carry per sum
// spilled its 128-bit carries to the stack, some twice as slow.)
template <bool Subtract>
void KaratsubaCombine(Word* p, const Word* t, int n) {
    const int h = n - n / 2, top = 2 * n - 3 * h;
    Word s[kNumWords];
    const Word shared = AddN(s, p + h, p + 2 * h, h);  // s = L1 + H0
    const Word low = AddN(p + h, s, p, h);             // s + L0, over L1
    Word high = AddN(p + 2 * h, s, p + 3 * h, top);    // s + H1, over H0
    for (int k = top; k < h; ++k) {
        p[2 * h + k] = s[k] + high;
        high = p[2 * h + k] < high;
    }
    SDWord above = SDWord{shared} + high;  // the carry into word 3h
    if constexpr (Subtract)
        above -= SubN(p + h, p + h, t, 2 * h);
    else
        above += AddN(p + h, p + h, t, 2 * h);
    AddSignedCarry(p, 2 * h, 2 * n, SDWord{shared} + low);
    AddSignedCarry(p, 3 * h, 2 * n, above);
}

// p[0..2n) <- a * b for n >= 2 words each by Karatsuba's step: a = a0 +
// a1 2^(64h) with a0 of h = ceil(n / 2) words, a1 of l = floor(n / 2), b
// the same, and a b = a0 b0 + (a0 b0 + a1 b1 - (a0 - a1)(b0 - b1)) 2^(64h)
// + a1 b1 2^(128h): three products of halves on MulRows.
void MulKaratsuba(Word* p, const Word* a, const Word* b, int n) {
    const int h = n - n / 2, l = n / 2;
    Word da[kNumWords], db[kNumWords], t[2 * kNumWords];
    const bool aLess = AbsDiff(da, a, a + h, h, l), bLess = AbsDiff(db, b, b + h, h, l);
    MulRows(p, a, h, b, h);
    MulRows(p + 2 * h, a + h, l, b + h, l);
    MulRows(t, da, h, db, h);
    if (aLess == bLess)
        KaratsubaCombine<true>(p, t, n);
    else
        KaratsubaCombine<false>(p, t, n);
}

// Whether MulN takes Karatsuba's step for n words each.
bool OnKaratsuba(int n) { return gUseAdx && n >= kKaratsubaWords && n <= kNumWords; }

}  // namespace

void MulN(Word* p, const Word* a, int an, const Word* b, int bn) {
    if (an < bn) {  // the longer operand in the inner loop
        std::swap(a, b);
        std::swap(an, bn);
    }
    if (gUseIfma && bn >= kIfmaProductFromWords) return MulLimbs52(p, a, an, b, bn);
    if (an == bn && OnKaratsuba(an)) return MulKaratsuba(p, a, b, an);
    MulRows(p, a, an, b, bn);
}

void SqrN(Word* p, const Word* a, int n) {
    if (gUseIfma && n >= kIfmaProductFromWords) return MulLimbs52(p, a, n, a, n);
    // Short squares: the basecase's n rows in registers beat the halved
    // rows' calls, shift and diagonal at these lengths. Past them the halved
    // rows beat both the full rows and Karatsuba's step (33-word PowMod
    // about 2.55 ms against 2.75 on the step).
    if (gUseAdx && n <= kBasecaseWords) {
        MulRows(p, a, n, a, n);
        return;
    }
    // The products a[i] a[j] with i < j once, then doubled, then the squares
    // a[i]^2 on the diagonal (on the adx path the rows in one block, the
    // doubling and the diagonal in one pass: some 4% off a 2048-bit PowMod).
    std::memset(p, 0, 2 * static_cast<std::size_t>(n) * sizeof(Word));
    if (gUseAdx && OnBlocksOfEight(n)) {
        // Blocks of eight rows: the triangle of each block's products among
        // its own words in registers (into words 16b + 1 .. 16b + 14,
        // apart from the other blocks'), then its rows over the words of a
        // above the block, eight at once. The sum stays below a^2 / 2, so
        // no carry runs past p[2n).
        for (int b = 0; b < n; b += 8) SquareTriangle8Adx(p + 2 * b, a + b);
        for (int b = 0; b + 8 < n; b += 8) {
            Word carry = AddMulRows8Adx(p + 2 * b + 8, a + b, a + b + 8, (n - b - 8) / 8);
            for (int k = n + b + 8; carry != 0; ++k) carry = ++p[k] == 0;
        }
        DoubleAddDiagonalAdx(p, a, n);
        return;
    }
    if (gUseAdx && n >= 2) {
        SquareRowsAdx(p, a, n);
        return DoubleAddDiagonalAdx(p, a, n);
    } else {
        for (int i = 0; i + 1 < n; ++i)
            p[i + n] = AddMul1(p + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    }
    ShiftLeftN(p, p, 2 * n, 1);  // the top bit is zero: p < a^2 / 2 here
    Word carry = 0;
    for (int i = 0; i < n; ++i) {
        const DWord sq = (DWord)a[i] * a[i];
        DWord t = (DWord)p[2 * i] + static_cast<Word>(sq) + carry;
        p[2 * i] = static_cast<Word>(t);
        t = (DWord)p[2 * i + 1] + static_cast<Word>(sq >> 64) + static_cast<Word>(t >> 64);
        p[2 * i + 1] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
}

// ---- Division kernels ----
// Beside the shared rows: the division's own short rows, its trial digits
// and its loops per divisor length.

bool gUseDivisionKernels = true;

namespace {

// r[0..n) <- a div 2^s, 0 <= s <= 63, the same way.
void DenormaliseInto(Word* r, const Word* a, int n, int s) {
    for (int i = 0; i + 1 < n; ++i) r[i] = (a[i] >> s) | CarriedDown(a[i + 1], s);
    r[n - 1] = a[n - 1] >> s;
}

// q[0..an) <- u div d, returns u mod d, for normalised u of an + 1 words
// (u[an] < d) and d with its highest bit set (rec holds d and its
// reciprocal).
Word DivideByWord(Word* q, const Word* u, int an, const Reciprocal& rec) {
    Word rem = u[an];
    for (int j = an; j-- > 0;) {
        Word digit;
        rem = Div2By1(rem, u[j], rec, digit);
        if (q) q[j] = digit;
    }
    return rem;
}

// r[0..K) -= a[0..K) * b; returns the borrow word. Unrolled for the short
// rows of the division loop.
template <int K>
inline Word SubMulShort(Word* r, const Word* a, Word b) {
    Word borrow = 0;
    for (int j = 0; j < K; ++j) {
        Word high;
        const Word low = MulWords(a[j], b, high) + borrow;
        borrow = high + (low < borrow) + (r[j] < low);
        r[j] -= low;
    }
    return borrow;
}

// r[0..K) += a[0..K); returns the carry.
template <int K>
inline Word AddBackShort(Word* r, const Word* a) {
    Word carry = 0;
    for (int j = 0; j < K; ++j) {
        const Word t = r[j] + carry;
        r[j] = t + a[j];
        carry = (t < carry) + (r[j] < t);
    }
    return carry;
}

// One digit of the schoolbook division by normalised v of n >= 3 words (N
// = n when unrolled for that length, else 0): the partial remainder (top,
// w[n - 1], ..., w[0]) < v 2^64 loses digit v, the digit returned, and
// w[0..n) <- what is left. The digit comes from the top three words by a
// three-by-two division, which leaves it exact or one too large; then
// digit v[0..n-2) is taken from the words below.
template <int N>
inline Word DivideStep(Word* w, Word top, const Word* v, int n, const Reciprocal2& rec) {
    if constexpr (N > 0) n = N;
    Word digit = ~Word{0};
    if (top == rec.d1 && w[n - 1] == rec.d0) {
        // The top two words those of v: 2^64 - 1 is exact, and what is
        // left fits w[0..n).
        if constexpr (N > 0) {
            SubMulShort<N>(w, v, digit);
        } else {
            SubMul1(w, v, n, digit);
        }
        return digit;
    }
    Word r1, r0;
    digit = Div3By2(top, w[n - 1], w[n - 2], rec, r1, r0);
    Word borrow;
    if constexpr (N > 0) {
        borrow = SubMulShort<N - 2>(w, v, digit);
    } else {
        borrow = SubMul1(w, v, n - 2, digit);
    }
    const bool overdrawn = r1 < (r0 < borrow);
    SubPair(r1, r0, 0, borrow);
    if (overdrawn) {  // one too large: add v back
        --digit;
        Word carry;
        if constexpr (N > 0) {
            carry = AddBackShort<N - 2>(w, v);
        } else {
            carry = AddN(w, w, v, n - 2);
        }
        // The carry out of the top cancels the borrow.
        AddPair(r1, r0, rec.d1, rec.d0);
        AddPair(r1, r0, 0, carry);
    }
    w[n - 2] = r0;
    w[n - 1] = r1;
    return digit;
}

// The schoolbook division of normalised u (an + 1 words, the top n words
// below v) by normalised v of n >= 3 words, N = n when the loop is
// unrolled for that length, else 0: the quotient's an-n+1 words to q
// (StoreDigit), u[0..n) <- the remainder; inverse is the word reciprocal of
// v's top word. Unrolled, the partial remainder stays in registers from
// digit to digit and each word of u is read once: in place, each digit
// waited on words just stored (the top two, and the one below them from
// the short row), forwarded from the stores to the loads of the next
// digit, twice on its chain.
template <int N>
__attribute__((noinline)) void DivideSchoolbook3By2(unsigned char* q, Word* u, int an,
                                                    const Word* v, int n, Word inverse) {
    if constexpr (N > 0) n = N;
    Word high = v[n - 1], low = v[n - 2];
    InRegister(high);
    InRegister(low);
    const Reciprocal2 rec(high, low, inverse);
    if constexpr (N > 0) {
        Word w[N];  // the partial remainder's low words, u[j + 1..j + N] before digit j
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k) {
            w[k] = u[an - N + 1 + k];
            InRegister(w[k]);
        }
        for (int j = an - N; j >= 0; --j) {
            const Word top = w[N - 1];
#pragma GCC unroll 8
            for (int k = N - 1; k > 0; --k) w[k] = w[k - 1];
            w[0] = u[j];  // the next word brought down
            StoreDigit(q, j, DivideStep<N>(w, top, v, n, rec));
        }
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k) u[k] = w[k];
    } else {
        for (int j = an - n; j >= 0; --j)
            StoreDigit(q, j, DivideStep<0>(u + j, u[j + n], v, n, rec));
    }
}

// The same for v of 8 words: the partial remainder's top three words in
// registers from digit to digit (r1, r0 and the row's top word), the words
// below in place, on SubMulTopAdx's row: digit j takes (r1, r0, third) from
// u[j + 6..j + 8] and leaves them for u[j + 5..j + 7]. The digits go to a
// local array and to q after the loop: stored into q (a record's limbs) as
// they came, this loop ran half again as slow as the general one on Zen 3
// (a store that the next digit's loads of u waited on, it seems); now 16
// words by 8 take about 119 ns against the general loop's 128.
__attribute__((noinline)) void DivideSchoolbookBy8(unsigned char* q, Word* u, int an, const Word* v,
                                                   Word inverse) {
    constexpr int n = 8;
    Word high = v[n - 1], low = v[n - 2];
    InRegister(high);
    InRegister(low);
    const Reciprocal2 rec(high, low, inverse);
    Word r1 = u[an], r0 = u[an - 1], third = u[an - 2];
    Word digits[kProductWords + 2];
    InRegister(r1);
    InRegister(r0);
    InRegister(third);
    for (int j = an - n; j >= 0; --j) {
        Word* const w = u + j;
        Word digit = ~Word{0};
        if (r1 == rec.d1 && r0 == rec.d0) {
            // 2^64 - 1 exact, as in DivideStep; the row over n words.
            w[n - 1] = r0;
            SubMul1(w, v, n, digit);
            r1 = w[n - 1];
            r0 = w[n - 2];
            third = w[n - 3];
        } else {
            digit = Div3By2(r1, r0, third, rec, r1, r0);
            Word top;
            Word borrow;
            if (gUseAdx) {
                borrow = SubMulTopAdx<n - 2>(w, v, digit, top);
            } else {
                borrow = SubMul1(w, v, n - 2, digit);
                top = w[n - 3];
            }
            const bool below = r1 < (r0 < borrow);
            SubPair(r1, r0, 0, borrow);
            third = top;
            if (below) {  // the digit one too large: v added back
                --digit;
                const Word up = AddN(w, w, v, n - 2);  // the carry out of the row
                AddPair(r1, r0, rec.d1, rec.d0);
                AddPair(r1, r0, 0, up);  // cancels the borrow out of the top
                third = w[n - 3];
            }
        }
        digits[j] = digit;
    }
    for (int j = an - n; j >= 0; --j) StoreDigit(q, j, digits[j]);
    u[n - 1] = r1;
    u[n - 2] = r0;
}

// q[0..an-1) <- a div b, r[0..2) <- a mod b for b of two words (top word
// non-zero) and an >= 2: the schoolbook division above for two words, with
// no copies. The normalising shift s is applied to each word of a as it is
// brought down, the remainder stays in two registers (each word brought
// into it by one three-by-two division) and is shifted back at the end.
void DivideByTwoWords(Word* q, Word* r, const Word* a, int an, const Word* b) {
    const int s = std::countl_zero(b[1]);
    const Reciprocal2 rec((b[1] << s) | CarriedUp(b[0], s), b[0] << s);
    Word r1 = CarriedUp(a[an - 1], s);  // (r1, r0) < v: r1 < 2^63 <= v's top word
    Word r0 = (a[an - 1] << s) | CarriedUp(a[an - 2], s);
    for (int j = an - 2; j > 0; --j) {
        const Word digit = Div3By2(r1, r0, (a[j] << s) | CarriedUp(a[j - 1], s), rec, r1, r0);
        if (q) q[j] = digit;
    }
    const Word digit = Div3By2(r1, r0, a[0] << s, rec, r1, r0);
    if (q) q[0] = digit;
    r[0] = (r0 >> s) | CarriedDown(r1, s);
    r[1] = r1 >> s;
}

// The same for divisors of three or more words (inverse the word
// reciprocal of v's top word), by the loop unrolled for the divisor's
// length up to 6 words, and for 8 words the loop with the top three words
// in registers and an unrolled row in assembly; else from 7 words the
// general loop, on the shared rows (their mulx blocks): at 6 words the
// unrolled loop measured some 10-20% faster. (Unrolled for 7 and 8 words,
// with the whole partial remainder in registers, 8 words measured some 10%
// slower on Zen 3: too few registers.)
void DivideSchoolbook3By2(unsigned char* q, Word* u, int an, const Word* v, int n, Word inverse) {
    // Before the switch, not a case of it: with a case 8 g++ made the switch
    // a jump table, and the longer divisions measured some 2-3% slower.
    if (n == 8) return DivideSchoolbookBy8(q, u, an, v, inverse);
    switch (n) {
        case 3: return DivideSchoolbook3By2<3>(q, u, an, v, n, inverse);
        case 4: return DivideSchoolbook3By2<4>(q, u, an, v, n, inverse);
        case 5: return DivideSchoolbook3By2<5>(q, u, an, v, n, inverse);
        case 6: return DivideSchoolbook3By2<6>(q, u, an, v, n, inverse);
        default: return DivideSchoolbook3By2<0>(q, u, an, v, n, inverse);
    }
}

// The schoolbook division as above for normalised v of n >= 2 words, with
// a trial digit from two words by one, refined with the next word (Knuth,
// TAOCP vol. 2, 4.3.1, D3), and the shared rows: the loop any divisor can
// take.
void DivideSchoolbook2By1(unsigned char* q, Word* u, int an, const Word* v, int n) {
    const Reciprocal rec(v[n - 1]);
    const Word vt = v[n - 1];
    const Word vn = v[n - 2];
    for (int j = an - n; j >= 0; --j) {
        // At most one too large after the refinement. When ut = vt (the top
        // n words stay below v, so ut <= vt), the exact digit is 2^64 - 1 or
        // 2^64 - 2, since vt >= 2^63.
        const Word ut = u[j + n];
        Word qhat = ~Word{0};
        if (ut < vt) {
            Word rhat = Div2By1(ut, u[j + n - 1], rec, qhat);
            while ((DWord)qhat * vn > (((DWord)rhat << 64) | u[j + n - 2])) {
                --qhat;
                rhat += vt;
                if (rhat < vt) break;  // rhat passed 2^64: the test holds no more
            }
        }
        const Word borrow = SubMul1(u + j, v, n, qhat);
        const bool negative = ut < borrow;
        u[j + n] = ut - borrow;
        if (negative) {  // one too large: add v back
            --qhat;
            u[j + n] += AddN(u + j, u + j, v, n);
        }
        StoreDigit(q, j, qhat);
    }
}

}  // namespace

void DivRemN(Word* q, Word* r, const Word* a, int an, const Word* b, int bn) {
    assert(an >= bn && bn >= 1 && b[bn - 1] != 0);
    assert(an <= kProductWords + 1 && bn <= kNumWords);
    if (bn == 1 && gUseDivisionKernels && an <= kHardwareDivisionWords) {
        r[0] = DivideByWordHardware(reinterpret_cast<unsigned char*>(q), a, an, b[0]);
        return;
    }
    if (bn == 2 && gUseDivisionKernels) return DivideByTwoWords(q, r, a, an, b);
    const int s = std::countl_zero(b[bn - 1]);

    // Normalise: the divisor's top word gets its highest bit set, and the
    // dividend gains a top word for the bits shifted out. A divisor that
    // is normalised already is read where it is.
    Word shifted[kNumWords];
    Word u[kProductWords + 2];
    const Word* v = b;
    if (s != 0) {
        NormaliseInto(shifted, b, bn, s);
        v = shifted;
    }
    // The divisor's word reciprocal before the dividend is normalised: its
    // division runs meanwhile.
    const Word inverse = ReciprocalWord(v[bn - 1]);
    u[an] = NormaliseInto(u, a, an, s);

    if (bn == 1) {
        r[0] = DivideByWord(q, u, an, Reciprocal(v[0], inverse)) >> s;
        return;
    }
    DivideNormalised(reinterpret_cast<unsigned char*>(q), u, an, v, bn, inverse);
    DenormaliseInto(r, u, bn, s);
}

void DivideNormalised(unsigned char* q, Word* u, int an, const Word* v, int n, Word inverse) {
    assert(n >= 2 && an >= n && (v[n - 1] >> 63) == 1);
    assert(an <= kProductWords + 1 && n <= kNumWords);
    if (!gUseDivisionKernels) return DivideSchoolbook2By1(q, u, an, v, n);
    if (n == 2) return DivideNormalisedByTwoWords(q, u, an, Reciprocal2(v[1], v[0], inverse));
    DivideSchoolbook3By2(q, u, an, v, n, inverse);
}

}  // namespace arifmetic::detail
