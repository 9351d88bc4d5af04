// Multiplication into a product or a number record.
#include <cstring>

#include "arifmetic.h"
#include "limbs.h"
#include "words.h"

namespace arifmetic {

using detail::Word;

namespace {

// p <- a * b in words; returns the number of words of p. (Kept here, where
// MulProduct and MulShort inline it.)
int Multiply(const TBigNum& a, const TBigNum& b, Word* p) {
    // Short operands go to the basecase straight from their records: word k
    // of a value is limbs 2k + 1 and 2k + 2, and a lone top limb's partner
    // is zero, as the words of an operand above its count are.
    const int an = static_cast<int>(a[0] + 1) / 2, bn = static_cast<int>(b[0] + 1) / 2;
    if (detail::gUseAdx && an <= detail::kBasecaseWords && bn <= detail::kBasecaseWords) {
        if (an >= bn)
            detail::MulBasecase(p, a.data() + 1, an, b.data() + 1, bn);
        else
            detail::MulBasecase(p, b.data() + 1, bn, a.data() + 1, an);
        return an + bn;
    }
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

// R <- A * B when both have at most kBasecaseWords words and the basecase
// runs here, straight from record to record (no word arrays between): the
// tail cleared first, the product's words written over its start, the count
// of the top non-zero limb. Returns false, R untouched, otherwise. The
// product has at most 32 limbs: it fits a TBigNum too.
template <std::size_t N>
bool MultiplyShort(const TBigNum& a, const TBigNum& b, std::array<std::uint32_t, N>& r) {
    const int an = static_cast<int>(a[0] + 1) / 2, bn = static_cast<int>(b[0] + 1) / 2;
    if (!detail::gUseAdx || an > detail::kBasecaseWords || bn > detail::kBasecaseWords)
        return false;
    detail::ClearRecordWords(r, an + bn);  // from limb 2 (an + bn) up
    if (an >= bn)
        detail::MulBasecase(r.data() + 1, a.data() + 1, an, b.data() + 1, bn);
    else
        detail::MulBasecase(r.data() + 1, b.data() + 1, bn, a.data() + 1, an);
    // The count from the top non-zero word, read back as the basecase wrote
    // it (whole words at the same addresses: the stores forward to the loads).
    int words = an + bn;
    Word top;
    for (;;) {
        std::memcpy(&top, r.data() + 2 * words - 1, sizeof top);
        if (top != 0 || words == 1) break;
        --words;
    }
    r[0] = static_cast<std::uint32_t>(2 * words - ((top >> 32) == 0 ? 1 : 0));
    return true;
}

}  // namespace

int detail::MultiplyRecords(const TBigNum& a, const TBigNum& b, Word* p) {
    return Multiply(a, b, p);
}

void MulProduct(const TBigNum& a, const TBigNum& b, const TBigNum&, TBigProduct& p) {
    if (MultiplyShort(a, b, p)) return;
    Word w[detail::kProductWords];
    const int words = Multiply(a, b, w);
    detail::StoreLimbs(w, detail::LimbCount(w, words), p);
}

void MulShort(const TBigNum& a, const TBigNum& b, const TBigNum&, TBigNum& p) {
    if (MultiplyShort(a, b, p)) return;
    Word w[detail::kProductWords];
    const std::uint32_t count = detail::LimbCount(w, Multiply(a, b, w));
    if (count > kMaxLimbs) {
        detail::SetZero(p);
        throw EBigNum(TRefusal::TooLarge);
    }
    detail::StoreLimbs(w, count, p);
}

}  // namespace arifmetic
