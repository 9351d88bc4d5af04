// Comparison, and addition and subtraction with an optional modulus C.
#include <algorithm>
#include <cstring>

#include "arifmetic.h"
#include "limbs.h"
#include "words.h"

namespace arifmetic {

using detail::Word;

namespace {

// x <- the words of a number, zero up to kNumWords.
void LoadAll(const TBigNum& n, Word* x) {
    std::memset(x, 0, detail::kNumWords * sizeof(Word));
    detail::LoadWords(n, x);
}

// The value in x is at most 65 limbs long.
bool Fits(const Word* x) { return (x[detail::kNumWords - 1] >> 32) == 0; }

}  // namespace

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
    LoadAll(a, x);
    LoadAll(b, y);
    LoadAll(c, m);
    detail::AddN(x, x, y, detail::kNumWords);
    if (detail::CompareN(x, m, detail::kNumWords) >= 0) detail::SubN(x, x, m, detail::kNumWords);
    if (!Fits(x)) {
        detail::SetZero(s);
        throw EBigNum(TRefusal::TooLarge);
    }
    detail::StoreWords(x, detail::kNumWords, s);
}

void SubMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d) {
    Word x[detail::kNumWords], y[detail::kNumWords];
    LoadAll(a, x);
    LoadAll(b, y);
    std::uint32_t count = a[0];
    if (CompareBigNum(a, b) != 2) {
        // A <= B: the minuend is A + C, whose count may pass 65 limbs; then
        // A + C - B <= C fits all the same.
        Word z[detail::kNumWords];
        LoadAll(c, z);
        detail::AddN(x, x, z, detail::kNumWords);
        count = std::min<std::uint32_t>(detail::LimbCount(x, detail::kNumWords), kMaxLimbs);
    }
    count = std::max(count, b[0]);

    // The difference modulo 2^(32 count): when A + C < B it wraps there. The
    // count is kept as it is, zero top limbs and all.
    detail::SubN(x, x, y, detail::kNumWords);
    d.fill(0);
    d[0] = count;
    std::memcpy(&d[1], x, count * sizeof(std::uint32_t));
}

}  // namespace arifmetic
