// Comparison, and addition and subtraction with an optional modulus C.
#include <algorithm>
#include <cstring>

#include "arifmetic.h"
#include "limbs.h"
#include "words.h"

namespace arifmetic {

using detail::Word;

int CompareBigNum(const TBigNum& a, const TBigNum& b) {
    if (a[0] != b[0]) return a[0] > b[0] ? 2 : 1;
    std::uint32_t k = a[0];
    if (k & 1) {
        if (a[k] != b[k]) return a[k] > b[k] ? 2 : 1;
        --k;
    }
    for (; k >= 2; k -= 2) {  // two limbs at a time, from the top
        Word x, y;
        std::memcpy(&x, &a[k - 1], sizeof x);
        std::memcpy(&y, &b[k - 1], sizeof y);
        if (x != y) return x > y ? 2 : 1;
    }
    return 0;
}

void AddMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s) {
    // The sum of two values below 2^2080 fits the 33 words, so no carry is
    // lost before C is subtracted.
    Word x[detail::kNumWords], y[detail::kNumWords], m[detail::kNumWords];
    const int xn = detail::LoadWords(a, x), yn = detail::LoadWords(b, y);
    int n = std::max(xn, yn);
    detail::ClearWords(x, xn, n);
    detail::ClearWords(y, yn, n);
    const int mn = detail::LoadWords(c, m);
    if (detail::AddN(x, x, y, n) != 0) x[n++] = 1;  // a carry means n < 33
    if (n > mn || (n == mn && detail::CompareN(x, m, n) >= 0)) {
        detail::ClearWords(m, mn, n);
        detail::SubN(x, x, m, n);
    }
    if (n == detail::kNumWords && (x[n - 1] >> 32) != 0) {  // 2^2080 or more
        detail::SetZero(s);
        throw EBigNum(TRefusal::TooLarge);
    }
    detail::StoreWords(x, n, s);
}

void SubMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d) {
    Word x[detail::kNumWords], y[detail::kNumWords];
    const int xn = detail::LoadWords(a, x), yn = detail::LoadWords(b, y);
    int n = std::max(xn, yn);
    std::uint32_t count = a[0];
    if (CompareBigNum(a, b) != 2) {
        // A <= B: the minuend is A + C, whose count may pass 65 limbs; then
        // A + C - B <= C fits all the same.
        Word z[detail::kNumWords];
        const int zn = detail::LoadWords(c, z);
        n = std::max(n, zn);
        detail::ClearWords(x, xn, n);
        detail::ClearWords(z, zn, n);
        if (detail::AddN(x, x, z, n) != 0) x[n++] = 1;  // a carry means n < 33
        count = std::min<std::uint32_t>(detail::LimbCount(x, n), kMaxLimbs);
    } else {
        detail::ClearWords(x, xn, n);
    }
    count = std::max(count, b[0]);
    detail::ClearWords(y, yn, n);

    // The difference modulo 2^(32 count): when A + C < B it wraps there. The
    // count is kept as it is, zero top limbs and all; it is at most 2n.
    detail::SubN(x, x, y, n);
    detail::StoreLimbs(x, count, d);
}

}  // namespace arifmetic
