// Arithmetic in radix 2^52 on AVX-512 IFMA (vpmadd52luq, vpmadd52huq): the
// long products of MulN and SqrN, and Montgomery multiplication for the
// exponentiation modulo an odd number.
//
// A residue is held in 52-bit limbs, least significant first, one limb per
// 64-bit lane, in whole vectors of eight lanes: `lanes` words, the limbs
// above n zero. With R = 2^(52 n) and 4m <= R, the product a b / R mod m is
// computed "almost": the result is below 2m whenever both operands are, so
// residues stay below 2m all through an exponentiation and only the last
// step brings them below m.
#pragma once

#include "words.h"

namespace arifmetic::detail {

constexpr int kMaxLanes52 = 48;  // six vectors: 41 limbs for a 2080-bit modulus
constexpr Word kMask52 = (Word{1} << 52) - 1;

// Whether long products (MulN, SqrN) and PowMod's Montgomery arithmetic run
// on the IFMA kernels: set at start-up from the processor's features
// (AVX-512F and IFMA, and the operating system keeping the vector state);
// tests clear it to reach the 64-bit kernels.
extern bool gUseIfma;

// An odd modulus m > 1 of at most kNumWords words, ready for MulMont52.
struct TModulus52 {
    Word m[kMaxLanes52];  // m's limbs, zero above n
    Word k0;              // -1/m mod 2^52
    int n;                // limbs: the least n with 4m <= 2^(52 n)
    int lanes;            // words of a residue: n rounded up to whole vectors
    // The kernel built for lanes / 8 vectors.
    void (*kernel)(Word* r, const Word* a, const Word* b, const Word* m, Word k0, int n);

    TModulus52(const Word* modulus, int words);
};

// limbs[0..lanes) <- w[0..wn) in 52-bit limbs; limbs past the value are zero.
void ToLimbs52(const Word* w, int wn, Word* limbs, int lanes);

// w[0..wn) <- the value of limbs[0..n) (each below 2^52); bits past wn words
// are dropped.
void FromLimbs52(const Word* limbs, int n, Word* w, int wn);

// p[0..an + bn) <- a * b, an, bn <= kNumWords, through 52-bit limbs. p must
// not overlap a or b. Runs only where gUseIfma could be set.
void MulLimbs52(Word* p, const Word* a, int an, const Word* b, int bn);

// The least operand, in words, that MulN and SqrN hand to MulLimbs52.
// (Below it the mulx basecase in two pieces measured faster on Zen 5: 12
// words 84-91 ns against 101-113, 14 words 108-118 against 130-139.)
constexpr int kIfmaProductFromWords = 16;

// t[0..lanes) <- the same value with every limb below 2^52, for limbs below
// 2^64 whose value fits the lanes; lanes a multiple of 8, at most 96. Runs only where
// gUseIfma could be set. (MulMont52 ends with it; exposed for the tests.)
void CarryLimbs52(Word* t, int lanes);

// r <- a b / R mod m up to one m: r < 2m for a, b < 2m, in normalised limbs
// (each below 2^52). r may alias a or b. Runs only where gUseIfma could be
// set.
inline void MulMont52(Word* r, const Word* a, const Word* b, const TModulus52& mod) {
    mod.kernel(r, a, b, mod.m, mod.k0, mod.n);
}

}  // namespace arifmetic::detail
