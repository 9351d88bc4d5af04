// Division: quotient and remainder of two numbers, and the in-place
// reduction of a product. Both divide in 64-bit words (detail::DivRemN).
#include <bit>
#include <cassert>

#include "arifmetic.h"
#include "limbs.h"
#include "words.h"

namespace arifmetic {

using detail::Word;

int LeadingZeroBits(std::uint32_t x) { return std::countl_zero(x); }

void ShiftLeftInPlace(int s, TBigNum& n) {
    assert(s >= 0 && s <= 31);
    detail::ShiftLeft(detail::LimbsOf(n), s);
}

// Flattened: the loads of the records, the clearing of the results' tails
// and the stores of the results (templates that g++ otherwise calls out of
// line) are compiled into it; at a few words they are much of its time.
__attribute__((flatten)) void DivMod(const TBigNum& a, TBigNum& b, TBigNum& q, TBigNum& r) {
    if (IsZero(b)) throw EBigNum(TRefusal::ZeroDivisor);
    assert(b[b[0]] != 0);
    Word x[detail::kNumWords], y[detail::kNumWords];
    const int xn = detail::LoadWords(a, x);
    const int yn = detail::LoadWords(b, y);
    if (xn < yn) {  // A < B; R first, since Q may be A's record
        r = a;
        detail::SetZero(q);
        return;
    }
    // A and B are read: the records' tails are cleared while dividing.
    const int qn = xn - yn + 1;
    detail::ClearAboveWords(q, qn);
    detail::ClearAboveWords(r, yn);
    Word qw[detail::kNumWords], rw[detail::kNumWords];
    if (xn == 1) {  // one word by one: the quotient and remainder of C++
        qw[0] = x[0] / y[0];
        rw[0] = x[0] % y[0];
    } else {
        detail::DivRemN(qw, rw, x, xn, y, yn);
    }
    detail::FinishWords(qw, qn, q);
    detail::FinishWords(rw, yn, r);
}

void ReduceProduct(TBigProduct& u, const TBigNum& v, int s) {
    assert(!IsZero(v) && (v[v[0]] >> 31) == 1 && u[0] <= 2 * kMaxLimbs);
    if (u[0] < v[0]) return;

    // The modulus itself, V shifted back.
    Word m[detail::kNumWords];
    int mn = detail::LoadWords(v, m);
    detail::ShiftRightN(m, m, mn, s);
    mn = detail::Significant(m, mn);

    Word x[detail::kProductWords];
    const int xn = detail::LoadWords(u, x);
    if (xn < mn) return;
    detail::ClearAboveWords(u, mn);  // U is read
    Word rw[detail::kProductWords];
    detail::DivRemN(nullptr, rw, x, xn, m, mn);
    detail::FinishWords(rw, mn, u);
}

}  // namespace arifmetic
