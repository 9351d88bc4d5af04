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
    const int an = static_cast<int>((a[0] + 1) / 2), bn = static_cast<int>((b[0] + 1) / 2);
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

// The longest operand, in limbs, that MultiplyTiny takes.
constexpr std::uint32_t kTinyLimbs = 4;

// R <- A * B for operands of at most kTinyLimbs limbs (two words), in
// registers, in portable C++: the short products where the mulx kernels
// are not chosen. The four products of their words (a word above an
// operand's count is zero), the count from the top non-zero product word,
// the tail cleared by fixed stores, the product's four words stored whole.
// (Apart, so that the dispatch to the fixed kernels saves no registers.)
template <bool kAcross, std::size_t N>
__attribute__((noinline)) void MultiplyTiny(const TBigNum& a, const TBigNum& b,
                                            std::array<std::uint32_t, N>& r) {
    Word a0, a1, b0, b1;  // word k of a value: limbs 2k + 1 and 2k + 2
    std::memcpy(&a0, a.data() + 1, sizeof a0);
    std::memcpy(&a1, a.data() + 3, sizeof a1);
    std::memcpy(&b0, b.data() + 1, sizeof b0);
    std::memcpy(&b1, b.data() + 3, sizeof b1);
    using detail::DWord;
    const DWord low = (DWord)a0 * b0, cross0 = (DWord)a0 * b1, cross1 = (DWord)a1 * b0,
                high = (DWord)a1 * b1;
    const auto p0 = static_cast<Word>(low);
    const DWord mid = (low >> 64) + static_cast<Word>(cross0) + static_cast<Word>(cross1);
    const auto p1 = static_cast<Word>(mid);
    const DWord top = (mid >> 64) + (cross0 >> 64) + (cross1 >> 64) + static_cast<Word>(high);
    const auto p2 = static_cast<Word>(top);
    const Word p3 = static_cast<Word>(top >> 64) + static_cast<Word>(high >> 64);  // it fits
    // The top non-zero word and the count of words up to it, in registers.
    Word last = p3;
    std::uint32_t words = 4;
    if (last == 0) last = p2, words = 3;
    if (last == 0) last = p1, words = 2;
    if (last == 0) last = p0, words = 1;
    detail::ClearRecordTail<4, kAcross>(r);  // from limb 8 up
    const Word product[4] = {p0, p1, p2, p3};
    for (int k = 0; k < 4; ++k) std::memcpy(r.data() + 1 + 2 * k, &product[k], sizeof(Word));
    r[0] = 2 * words - ((last >> 32) == 0 ? 1 : 0);
}

// R <- A * B on MulBasecase for an >= bn words, an past the fixed kernels:
// the tail cleared first, the product's words written over its start, the
// count of the top non-zero limb from the top word the basecase returns.
// (Apart, so that the fixed kernels' dispatch saves no registers.)
template <bool kAcross, std::size_t N>
__attribute__((noinline)) void MultiplyOnBasecase(const std::uint32_t* x, int an,
                                                  const std::uint32_t* y, int bn,
                                                  std::array<std::uint32_t, N>& r) {
    detail::ClearRecordWords<kAcross>(r, an + bn);  // from limb 2 (an + bn) up
    const Word top = detail::MulBasecase(r.data() + 1, x, an, y, bn);
    // Below a zero top word, the words read back as the basecase wrote them
    // (whole words at the same addresses: the stores forward to the loads).
    r[0] = detail::ProductCount(r, an + bn, top);
}

// R <- A * B when OnBasecase takes their lengths, straight from record to
// record (no word arrays between): up to kShortProductWords words on the
// fixed kernel for the pair of lengths, longer ones on MultiplyOnBasecase
// (kAcross: the kernels whose tail clears split at a page boundary, for an
// R across one). Returns false, R untouched, otherwise.
template <bool kAcross, std::size_t N>
bool MultiplyShort(const TBigNum& a, const TBigNum& b, std::array<std::uint32_t, N>& r,
                   const detail::ShortProductTable<N>& fixed) {
    static_assert(4 * detail::kBasecaseWords < N, "the product's limbs fit the record");
    const int an = static_cast<int>((a[0] + 1) / 2), bn = static_cast<int>((b[0] + 1) / 2);
    if (!OnBasecase(an, bn)) return false;
    if (an <= detail::kShortProductWords && bn <= detail::kShortProductWords) {
        const auto row = static_cast<std::size_t>(an - 1),
                   column = static_cast<std::size_t>(bn - 1);
        if (an >= bn)
            fixed[row][column](a.data() + 1, b.data() + 1, r);
        else
            fixed[column][row](b.data() + 1, a.data() + 1, r);
    } else if (an >= bn) {
        MultiplyOnBasecase<kAcross>(a.data() + 1, an, b.data() + 1, bn, r);
    } else {
        MultiplyOnBasecase<kAcross>(b.data() + 1, bn, a.data() + 1, an, r);
    }
    return true;
}

}  // namespace

int detail::MultiplyRecords(const TBigNum& a, const TBigNum& b, Word* p) {
    return Multiply(a, b, p);
}

namespace {

// The products that neither MultiplyTiny nor MultiplyShort takes, through
// word arrays. (Apart, so that the short products set up no frame for the
// arrays.)
__attribute__((noinline)) void MulProductLong(const TBigNum& a, const TBigNum& b, TBigProduct& p) {
    Word w[detail::kProductWords];
    const int words = Multiply(a, b, w);
    detail::StoreLimbs(w, detail::LimbCount(w, words), p);
}

__attribute__((noinline)) void MulShortLong(const TBigNum& a, const TBigNum& b, TBigNum& p) {
    Word w[detail::kProductWords];
    const std::uint32_t count = detail::LimbCount(w, Multiply(a, b, w));
    if (count > kMaxLimbs) {
        detail::SetZero(p);
        throw EBigNum(TRefusal::TooLarge);
    }
    detail::StoreLimbs(w, count, p);
}

// The short products for a result across a page boundary: the kernels
// whose tail clears store on each side of it. Apart, so that MulProduct and
// MulShort save no registers for them. (The long products' stores are left
// as they are.)
[[gnu::noinline]] void MulProductAcrossPages(const TBigNum& a, const TBigNum& b, TBigProduct& p) {
    if (MultiplyShort<true>(a, b, p, detail::kShortProductsAcross)) return;
    if (a[0] <= kTinyLimbs && b[0] <= kTinyLimbs) return MultiplyTiny<true>(a, b, p);
    MulProductLong(a, b, p);
}

[[gnu::noinline]] void MulShortAcrossPages(const TBigNum& a, const TBigNum& b, TBigNum& p) {
    if (MultiplyShort<true>(a, b, p, detail::kShortNumProductsAcross)) return;
    if (a[0] <= kTinyLimbs && b[0] <= kTinyLimbs) return MultiplyTiny<true>(a, b, p);
    MulShortLong(a, b, p);
}

}  // namespace

void MulProduct(const TBigNum& a, const TBigNum& b, const TBigNum&, TBigProduct& p) {
    if (detail::AcrossPages(p)) return MulProductAcrossPages(a, b, p);
    if (MultiplyShort<false>(a, b, p, detail::kShortProducts)) return;
    if (a[0] <= kTinyLimbs && b[0] <= kTinyLimbs) return MultiplyTiny<false>(a, b, p);
    MulProductLong(a, b, p);
}

void MulShort(const TBigNum& a, const TBigNum& b, const TBigNum&, TBigNum& p) {
    if (detail::AcrossPages(p)) return MulShortAcrossPages(a, b, p);
    if (MultiplyShort<false>(a, b, p, detail::kShortNumProducts)) return;
    if (a[0] <= kTinyLimbs && b[0] <= kTinyLimbs) return MultiplyTiny<false>(a, b, p);
    MulShortLong(a, b, p);
}

}  // namespace arifmetic
