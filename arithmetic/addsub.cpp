// Comparison, and addition and subtraction with an optional modulus C.
#include <algorithm>
#include <cassert>

#include "arifmetic.h"
#include "limbs.h"

namespace arifmetic {

namespace {

// r[1..n] <- x[1..n] + y[1..n]; returns the carry out of limb n.
std::uint32_t AddLimbs(const TBigNum& x, const TBigNum& y, std::uint32_t n, TBigNum& r) {
    std::uint64_t carry = 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        const std::uint64_t t = std::uint64_t{x[k]} + y[k] + carry;
        r[k] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return static_cast<std::uint32_t>(carry);
}

// r[1..n] <- r[1..n] - y[1..n] in place; returns the borrow out of limb n.
std::uint32_t SubtractLimbs(TBigNum& r, const TBigNum& y, std::uint32_t n) {
    std::uint32_t borrow = 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        const std::uint64_t t = std::uint64_t{r[k]} - y[k] - borrow;
        r[k] = static_cast<std::uint32_t>(t);
        borrow = static_cast<std::uint32_t>(t >> 63);
    }
    return borrow;
}

// r <- x + y over the longer count, the count lengthened by a carry. A carry
// out of limb 65 is returned instead (the value is then 2^2080 + r).
std::uint32_t AddNumbers(const TBigNum& x, const TBigNum& y, TBigNum& r) {
    const std::uint32_t n = std::max(x[0], y[0]);
    r[0] = n;
    const std::uint32_t carry = AddLimbs(x, y, n, r);
    if (carry == 0 || n == kMaxLimbs) return carry;
    r[0] = n + 1;
    r[n + 1] = carry;
    return 0;
}

}  // namespace

int CompareBigNum(const TBigNum& a, const TBigNum& b) {
    if (a[0] != b[0]) return a[0] > b[0] ? 2 : 1;
    for (std::uint32_t k = a[0]; k >= 1; --k)
        if (a[k] != b[k]) return a[k] > b[k] ? 2 : 1;
    return 0;
}

void AddMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s) {
    s.fill(0);
    // The sum is high * 2^2080 + s, high being 0 or 1.
    const std::uint32_t high = AddNumbers(a, b, s);
    if (high == 0 && CompareBigNum(s, c) == 1) return;

    // The sum reaches C: subtract it once. With a carry out of the record the
    // result fits only when this subtraction borrows it back.
    const std::uint32_t borrow = SubtractLimbs(s, c, s[0]);
    if (high > borrow) {
        detail::SetZero(s);
        throw EBigNum(TRefusal::TooLarge);
    }
    detail::Shorten(s);
}

void SubMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d) {
    d.fill(0);
    if (CompareBigNum(a, b) == 2) {
        std::copy_n(a.begin(), a[0] + 1, d.begin());
    } else {
        // A <= B: the minuend is A + C. Its carry out of limb 65, if any, is
        // always taken back by the subtraction, since A + C - B <= C.
        AddNumbers(a, c, d);
    }
    d[0] = std::max(d[0], b[0]);
    SubtractLimbs(d, b, d[0]);  // a borrow out of the top is the documented wrap
}

}  // namespace arifmetic
