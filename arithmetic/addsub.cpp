// Comparison, and addition and subtraction with an optional modulus C, on
// the records in place (records.h).
#include <algorithm>

#include "arifmetic.h"
#include "limbs.h"
#include "records.h"

namespace arifmetic {

using detail::Word;

namespace {

// The limb count of the value in record words [0, n) of r, whose word
// n - 1 is `top` (from a register): from top alone when it is not zero and
// not word 0, else by a scan of r.
std::uint32_t CountFromTop(const TBigNum& r, int n, Word top) {
    if (n > 1 && top != 0)
        return static_cast<std::uint32_t>(2 * (n - 1) + ((top >> 32) != 0 ? 1 : 0));
    return detail::RecordLimbCount(r, n);
}

}  // namespace

int detail::CompareSameCount(const TBigNum& a, const TBigNum& b) {
    const int order = CompareSameCountRecords(a, b);
    return order == 0 ? 0 : order < 0 ? 1 : 2;
}

namespace {

// AddMod over the n record words of A + B in passes of their own: the sum,
// a comparison with C, the difference. On every processor, and where C has
// more words than A and B. Out of line, so that AddMod's one-pass path
// saves no registers.
[[gnu::noinline]] void AddModInPasses(const TBigNum& a, const TBigNum& b, const TBigNum& c,
                                      TBigNum& s, int n, bool zeroModulus) {
    // In record words the sum's image fits the 33 words exactly when the
    // sum is below 2^2080: a carry out of the top word is 2^2080 or more.
    Word top;  // the sum's word n - 1, kept from the addition's register
    Word carry = detail::AddRecords(s, a, b, n, &top);  // the counts add up below 2^32
    detail::ClearRecordWords(s, n);
    if (carry != 0 && n < detail::kNumWords) {
        detail::SetRecordWord(s, n++, carry);
        top = carry;
        carry = 0;
    }
    // The sum lies in words [0, n). A modulus with a limb above them is
    // larger; one of zero is never subtracted (that would change nothing).
    // Above word 0 the top words decide most comparisons, the sum's from
    // the register; the others go word by word.
    if (!zeroModulus && detail::RecordWords(c[0]) <= n) {
        const Word cTop = detail::RecordWord(c, n - 1);
        bool atLeastC;
        if (carry != 0)
            atLeastC = true;
        else if (n > 1 && top != cTop)
            atLeastC = top > cTop;
        else
            atLeastC = detail::CompareRecords(s, c, n) >= 0;
        if (atLeastC) {
            // All ones in the count half: nothing is borrowed from limb 1.
            detail::SetRecordWord(s, 0, detail::RecordWord(s, 0) | detail::kCountMask);
            carry -= detail::SubRecords(s, s, c, n, &top);
            if (carry != 0) {  // 2^2080 or more
                detail::SetZero(s);
                throw EBigNum(TRefusal::TooLarge);
            }
            s[0] = CountFromTop(s, n, top);
            return;
        }
    }
    if (carry != 0) {  // 2^2080 or more
        detail::SetZero(s);
        throw EBigNum(TRefusal::TooLarge);
    }
    s[0] = CountFromTop(s, n, top);
}

}  // namespace

void AddMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s) {
    int n = detail::RecordWords(std::max(a[0], b[0]));
    const bool zeroModulus = c[0] == 1 && c[1] == 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::gUseAdx && !zeroModulus && detail::RecordWords(c[0]) <= n) {
        // A + B - C in one pass; A + B again when that was negative.
        Word noBorrow, top;
        const Word carry = detail::AddSubRecordsAdx(s, a, b, c, n, &noBorrow, &top);
        detail::ClearRecordWords(s, n);
        if ((carry | noBorrow) != 0) {      // A + B >= C
            if ((carry & noBorrow) != 0) {  // A + B - C >= 2^(64n): one more word
                if (n == detail::kNumWords) {
                    detail::SetZero(s);
                    throw EBigNum(TRefusal::TooLarge);
                }
                detail::SetRecordWord(s, n++, 1);
                top = 1;
            }
            s[0] = CountFromTop(s, n, top);
            return;
        }
        detail::AddRecords(s, a, b, n, &top);  // no carry: A + B < C
        s[0] = CountFromTop(s, n, top);
        return;
    }
#endif
    AddModInPasses(a, b, c, s, n, zeroModulus);
}

void SubMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d) {
    if (CompareBigNum(a, b) == 2) {  // A > B: A's count is the larger
        const int n = detail::RecordWords(a[0]);
        detail::SubRecords(d, a, b, n);  // no borrow from the count half either
        detail::ClearRecordWords(d, n);
        d[0] = a[0];
        return;
    }
    // A <= B: the minuend is A + C, whose count may pass 65 limbs; then
    // A + C - B <= C fits all the same, and the carry out of the 33 words
    // can be dropped.
    const std::uint32_t top = std::max(a[0], c[0]);
    int n = detail::RecordWords(top);
    const Word carry = detail::AddRecords(d, a, c, n);
    detail::ClearRecordWords(d, n);
    if (n < detail::kNumWords) detail::SetRecordWord(d, n, carry);  // limb top + 1 when top is odd
    // A + C has limbs up to `top`, and one more when it carried.
    std::uint32_t count = top;
    if (top < kMaxLimbs && d[top + 1] != 0) ++count;
    count = std::max(count, b[0]);

    // The difference modulo 2^(32 count): when A + C < B it wraps there. The
    // count is kept as it is, zero top limbs and all.
    n = detail::RecordWords(count);
    detail::SetRecordWord(d, 0, detail::RecordWord(d, 0) | detail::kCountMask);
    detail::SubRecords(d, d, b, n);
    if (count % 2 == 0) d[count + 1] = 0;  // the wrap's ones above the count
    d[0] = count;
}

}  // namespace arifmetic
