// Division: quotient and remainder of two numbers, and the in-place
// reduction of a product. Both divide in 64-bit words (detail::DivRemN).
#include <bit>
#include <cassert>
#include <cstring>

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

namespace {

// DivMod's division of a dividend of kXn words, top limb non-zero, by a
// divisor of kYn words, as DivMod's own path does it (A and B loaded
// shifted, the digits stored into Q as they come, the remainder shifted
// back as it is stored into R), with every size known when compiled: the
// loads, the digit steps and the stores are straight code on registers,
// with no loops over the sizes. Two to four words by two (three-by-two
// steps), or two words by one (the processor's division, no shift).
template <int kXn, int kYn>
void DivideShort(const TBigNum& a, const TBigNum& b, TBigNum& q, TBigNum& r) {
    static_assert((kYn == 2 && kXn >= 2 && kXn <= 4) ||
                  (kYn == 1 && kXn == detail::kHardwareDivisionWords));
    const int s = kYn == 1 ? 0 : std::countl_zero(detail::TopWord(b));
    Word u[kXn + 1], v[kYn];
    detail::LoadShiftedWords(b, kYn, s, v);
    Word inverse = 0;
    if constexpr (kYn == 2) inverse = detail::ReciprocalWord(v[1]);  // runs while A is read
    u[kXn] = detail::LoadShiftedWords(a, kXn, s, u);
    // A and B are read: the records' tails are cleared while dividing.
    constexpr int kQn = kXn - kYn + 1;
    detail::ClearAboveWords(q, kQn);
    detail::ClearAboveWords(r, kYn);
    auto* const digits = reinterpret_cast<unsigned char*>(q.data() + 1);
    if constexpr (kYn == 1) {
        u[0] = detail::DivideByWordHardware(digits, u, kXn, v[0]);
    } else {
        detail::DivideNormalisedByTwoWords<detail::Div3By2<true>>(
            digits, u, kXn, detail::Reciprocal2(v[1], v[0], inverse));
    }
    Word top;
    std::memcpy(&top, digits + 8 * (kQn - 1), sizeof top);
    q[0] = detail::ProductCount(q, kQn, top);
    detail::FinishShiftedWords(u, kYn, s, r);
}

}  // namespace

// Flattened: the loads of the records, the clearing of the results' tails
// and the stores of the results (templates that g++ otherwise calls out of
// line) are compiled into it; at a few words they are much of its time.
__attribute__((flatten)) void DivMod(const TBigNum& a, TBigNum& b, TBigNum& q, TBigNum& r) {
    if (IsZero(b)) throw EBigNum(TRefusal::ZeroDivisor);
    assert(b[b[0]] != 0);
    const int yn = static_cast<int>((b[0] + 1) / 2);
    const int xn = static_cast<int>((a[0] + 1) / 2);
    if (xn >= yn && a[a[0]] != 0 &&
        (yn >= 2 || (detail::gUseDivisionKernels && xn == detail::kHardwareDivisionWords))) {
        // A's top limb non-zero, and a divisor of two words and more or a
        // two-word dividend by one word (one by one is quicker below): A
        // and B loaded shifted, the quotient's digits stored into Q as they
        // come, the remainder shifted back as it is stored into R. No pass
        // copies them. The shortest on DivideShort's straight code.
        if (yn == 1) return DivideShort<detail::kHardwareDivisionWords, 1>(a, b, q, r);
        if (yn == 2 && xn <= 4 && detail::gUseDivisionKernels) {  // up to 8 limbs by 3 or 4
            if (xn == 2) return DivideShort<2, 2>(a, b, q, r);
            if (xn == 3) return DivideShort<3, 2>(a, b, q, r);
            return DivideShort<4, 2>(a, b, q, r);
        }
        const int s = std::countl_zero(detail::TopWord(b));
        Word u[detail::kNumWords + 1], v[detail::kNumWords];
        detail::LoadShiftedWords(b, s, v);
        // The divisor's word reciprocal before A is loaded: its division
        // runs while A is read and the tails are cleared.
        const bool twoWords = yn == 2 && detail::gUseDivisionKernels;
        Word inverse = 0;
        if (yn >= 2 && detail::gUseDivisionKernels) inverse = detail::ReciprocalWord(v[yn - 1]);
        u[xn] = detail::LoadShiftedWords(a, s, u);
        // A and B are read: the records' tails are cleared while dividing.
        const int qn = xn - yn + 1;
        detail::ClearAboveWords(q, qn);
        detail::ClearAboveWords(r, yn);
        auto* const digits = reinterpret_cast<unsigned char*>(q.data() + 1);
        if (twoWords) {
            detail::DivideNormalisedByTwoWords<detail::Div3By2<true>>(
                digits, u, xn, detail::Reciprocal2(v[1], v[0], inverse));
        } else {
            detail::DivideNormalised(digits, u, xn, v, yn, inverse);
        }
        Word top;
        std::memcpy(&top, digits + 8 * (qn - 1), sizeof top);
        q[0] = detail::ProductCount(q, qn, top);
        detail::FinishShiftedWords(u, yn, s, r);
        return;
    }
    Word x[detail::kNumWords], y[detail::kNumWords];
    const int xw = detail::LoadWords(a, x);
    const int yw = detail::LoadWords(b, y);
    if (xw < yw) {  // A < B; R first, since Q may be A's record
        r = a;
        detail::SetZero(q);
        return;
    }
    // A and B are read: the records' tails are cleared while dividing.
    const int qn = xw - yw + 1;
    detail::ClearAboveWords(q, qn);
    detail::ClearAboveWords(r, yw);
    Word qw[detail::kNumWords], rw[detail::kNumWords];
    if (xw == 1) {  // one word by one: the quotient and remainder of C++
        qw[0] = x[0] / y[0];
        rw[0] = x[0] % y[0];
    } else {
        detail::DivRemN(qw, rw, x, xw, y, yw);
    }
    detail::FinishWords(qw, qn, q);
    detail::FinishWords(rw, yw, r);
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
