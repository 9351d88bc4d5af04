// Multiplication and exponentiation modulo C, and the small routines on the
// exponent.
#include <cassert>

#include "arifmetic.h"
#include "limbs.h"

namespace arifmetic {

namespace {

// A private copy of a non-zero modulus, shifted left so that its top limb
// has its highest bit set, as ReduceProduct takes it.
struct TModulus {
    TBigNum shifted;
    int shift;
    explicit TModulus(const TBigNum& c) : shifted(c), shift(LeadingZeroBits(c[c[0]])) {
        ShiftLeftInPlace(shift, shifted);
    }
    // P <- P mod C; a product with fewer limbs than C is below it already.
    void Reduce(TBigProduct& p) const {
        if (p[0] >= shifted[0]) ReduceProduct(p, shifted, shift);
    }
};

// r <- (x * y) mod the modulus.
void MultiplyReduce(const TBigNum& x, const TBigNum& y, const TModulus& modulus,
                    TBigProduct& scratch, TBigNum& r) {
    MulProduct(x, y, modulus.shifted, scratch);
    modulus.Reduce(scratch);
    TruncateProduct(scratch, r);
}

}  // namespace

void MulMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& out) {
    if (IsZero(c)) throw EBigNum(TRefusal::ZeroDivisor);
    TBigProduct p;
    MulProduct(a, b, c, p);
    if (c[0] <= p[0]) TModulus(c).Reduce(p);
    TruncateProduct(p, out);
}

void PowMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& out) {
    if (IsZero(b)) {  // x^0 = 1, also modulo 1
        detail::SetZero(out);
        out[1] = 1;
        return;
    }
    if (IsZero(c)) throw EBigNum(TRefusal::ZeroDivisor);

    // Right to left over the bits of the exponent: x runs through a^(2^i)
    // mod C (a itself, unreduced, at first) and r gathers the powers of the
    // set bits.
    const TModulus modulus(c);
    TBigNum r;
    detail::SetZero(r);
    r[1] = 1;
    TBigNum e = b;
    TBigNum x = a;
    TBigProduct p;
    do {
        if (IsOdd(e)) MultiplyReduce(r, x, modulus, p, r);
        HalveInPlace(e);
        if (!IsZero(e)) MultiplyReduce(x, x, modulus, p, x);
    } while (!IsZero(e));
    out = r;
}

int IsOdd(const TBigNum& n) { return static_cast<int>(n[1] & 1); }

void HalveInPlace(TBigNum& n) {
    detail::ShiftRight(detail::LimbsOf(n), 1);
    if (n[0] > 1 && n[n[0]] == 0) n[0] -= 1;
}

bool IsZero(const TBigNum& n) {
    for (std::uint32_t limb : detail::LimbsOf(n))
        if (limb != 0) return false;
    return true;
}

}  // namespace arifmetic
