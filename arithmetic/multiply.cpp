// Multiplication into a product or a number record.
#include <cstring>

#include "arifmetic.h"
#include "limbs.h"
#include "words.h"

namespace arifmetic {

using detail::Word;

namespace {

// Whether a product of an and bn words runs on MulBasecase straight from
// the records: both short. (Up to kBasecaseWords that beats the IFMA kernel
// of MulN too, whose operands and product are copied between records and
// word arrays.)
inline bool OnBasecase(int an, int bn) {
    return detail::gUseAdx && an <= detail::kBasecaseWords && bn <= detail::kBasecaseWords;
}

// p <- a * b in words; returns the number of words of p. (Kept here, where
// MulProduct and MulShort inline it.)
int Multiply(const TBigNum& a, const TBigNum& b, Word* p) {
    // Short operands go to the basecase straight from their records: word k
    // of a value is limbs 2k + 1 and 2k + 2, and a lone top limb's partner
    // is zero, as the words of an operand above its count are.
    const int an = static_cast<int>(a[0] + 1) / 2, bn = static_cast<int>(b[0] + 1) / 2;
    if (OnBasecase(an, bn)) {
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

// R <- A * B when OnBasecase takes their lengths, straight from record to
// record (no word arrays between): the tail cleared first, the product's
// words written over its start, the count of the top non-zero limb from the
// top word the basecase returns. Returns false, R untouched, otherwise.
template <std::size_t N>
bool MultiplyShort(const TBigNum& a, const TBigNum& b, std::array<std::uint32_t, N>& r) {
    static_assert(4 * detail::kBasecaseWords < N, "the product's limbs fit the record");
    const int an = static_cast<int>(a[0] + 1) / 2, bn = static_cast<int>(b[0] + 1) / 2;
    if (!OnBasecase(an, bn)) return false;
    detail::ClearRecordWords(r, an + bn);  // from limb 2 (an + bn) up
    Word top = an >= bn ? detail::MulBasecase(r.data() + 1, a.data() + 1, an, b.data() + 1, bn)
                        : detail::MulBasecase(r.data() + 1, b.data() + 1, bn, a.data() + 1, an);
    // Below a zero top word, the words read back as the basecase wrote them
    // (whole words at the same addresses: the stores forward to the loads).
    int words = an + bn;
    while (top == 0 && words > 1) {
        --words;
        std::memcpy(&top, r.data() + 2 * words - 1, sizeof top);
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
