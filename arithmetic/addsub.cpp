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
    int n = std::max(detail::LoadWords(a, x), detail::LoadWords(b, y));
    const int mn = detail::LoadWords(c, m);
    if (detail::AddN(x, x, y, n) != 0) x[n++] = 1;  // a carry means n < 33
    if (n > mn || (n == mn && detail::CompareN(x, m, n) >= 0)) detail::SubN(x, x, m, n);
    if ((x[detail::kNumWords - 1] >> 32) != 0) {  // 2^2080 or more
        detail::SetZero(s);
        throw EBigNum(TRefusal::TooLarge);
    }
    detail::StoreWords(x, n, s);
}

void SubMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d) {
    Word x[detail::kNumWords], y[detail::kNumWords];
    int n = std::max(detail::LoadWords(a, x), detail::LoadWords(b, y));
    std::uint32_t count = a[0];
    if (CompareBigNum(a, b) != 2) {
        // A <= B: the minuend is A + C, whose count may pass 65 limbs; then
        // A + C - B <= C fits all the same.
        Word z[detail::kNumWords];
        n = std::max(n, detail::LoadWords(c, z));
        if (detail::AddN(x, x, z, n) != 0) x[n++] = 1;  // a carry means n < 33
        count = std::min<std::uint32_t>(detail::LimbCount(x, n), kMaxLimbs);
    }
    count = std::max(count, b[0]);

    // The difference modulo 2^(32 count): when A + C < B it wraps there. The
    // count is kept as it is, zero top limbs and all; it is at most 2n.
    detail::SubN(x, x, y, n);
    d.fill(0);
    d[0] = count;
    std::memcpy(&d[1], x, count * sizeof(std::uint32_t));
}

}  // namespace arifmetic
