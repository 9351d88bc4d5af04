// Multiplication into a product or a number record.
#include "arifmetic.h"
#include "limbs.h"
#include "words.h"

namespace arifmetic {

using detail::Word;

namespace {

// p <- a * b in words; returns the number of words of p. (Kept here, where
// MulProduct and MulShort inline it.)
int Multiply(const TBigNum& a, const TBigNum& b, Word* p) {
    Word x[detail::kNumWords], y[detail::kNumWords];
    const int xn = detail::LoadWords(a, x);
    if (&a == &b) {
        detail::SqrN(p, x, xn);
        return 2 * xn;
    }
    const int yn = detail::LoadWords(b, y);
    detail::MulN(p, x, xn, y, yn);
    return xn + yn;
}

}  // namespace

int detail::MultiplyRecords(const TBigNum& a, const TBigNum& b, Word* p) {
    return Multiply(a, b, p);
}

void MulProduct(const TBigNum& a, const TBigNum& b, const TBigNum&, TBigProduct& p) {
    Word w[detail::kProductWords];
    detail::StoreWords(w, Multiply(a, b, w), p);
}

void MulShort(const TBigNum& a, const TBigNum& b, const TBigNum&, TBigNum& p) {
    Word w[detail::kProductWords];
    const int words = Multiply(a, b, w);
    if (detail::LimbCount(w, words) > kMaxLimbs) {
        detail::SetZero(p);
        throw EBigNum(TRefusal::TooLarge);
    }
    detail::StoreWords(w, words, p);
}

}  // namespace arifmetic
