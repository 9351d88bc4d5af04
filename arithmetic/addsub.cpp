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
template <bool kAcross>
[[gnu::noinline]] void AddModInPasses(const TBigNum& a, const TBigNum& b, const TBigNum& c,
                                      TBigNum& s, int n, bool zeroModulus) {
    // In record words the sum's image fits the 33 words exactly when the
    // sum is below 2^2080: a carry out of the top word is 2^2080 or more.
    Word top;  // the sum's word n - 1, kept from the addition's register
    Word carry = detail::AddRecords(s, a, b, n, &top);  // the counts add up below 2^32
    detail::ClearRecordWords<kAcross>(s, n);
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

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// AddMod's one pass (AddSubRecordsAdx) over n record words, C no longer;
// kWords is n when the caller knows it (the words in a row, the tail
// cleared by fixed stores), else 0.
template <int kWords, bool kAcross>
void AddModInOnePass(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s, int n) {
    if constexpr (kWords != 0) n = kWords;
    Word noBorrow, top;
    Word carry;
    if constexpr (kWords != 0)
        carry = detail::AddSubRecordsAdx<kWords>(s, a, b, c, &noBorrow, &top);
    else
        carry = detail::AddSubRecordsAdx(s, a, b, c, n, &noBorrow, &top);
    detail::ClearRecordWords<kAcross>(s, n);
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
    detail::AddRecords(s, a, b, n, &top);  // A + B < C: no carry
    s[0] = CountFromTop(s, n, top);
}

}  // namespace
#endif

namespace {

void AddModAcrossPages(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s);

// AddMod's code; kAcross for a result across a page boundary.
template <bool kAcross>
inline void AddModTo(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s) {
    const int n = detail::RecordWords(std::max(a[0], b[0]));
    const bool zeroModulus = c[0] == 1 && c[1] == 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // A + B - C in one pass, the short sums and the full-size ones with
    // their word counts fixed.
    if (detail::gUseAdx && !zeroModulus && detail::RecordWords(c[0]) <= n) {
        if (!kAcross && detail::AcrossPages(s)) return AddModAcrossPages(a, b, c, s);
        switch (n) {
            case 1: return AddModInOnePass<1, kAcross>(a, b, c, s, n);
            case 2: return AddModInOnePass<2, kAcross>(a, b, c, s, n);
            case 3: return AddModInOnePass<3, kAcross>(a, b, c, s, n);
            case 4: return AddModInOnePass<4, kAcross>(a, b, c, s, n);
            case 5: return AddModInOnePass<5, kAcross>(a, b, c, s, n);
            case 6: return AddModInOnePass<6, kAcross>(a, b, c, s, n);
            case 7: return AddModInOnePass<7, kAcross>(a, b, c, s, n);
            case 8: return AddModInOnePass<8, kAcross>(a, b, c, s, n);
            case detail::kNumWords:
                return AddModInOnePass<detail::kNumWords, kAcross>(a, b, c, s, n);
            default: return AddModInOnePass<0, kAcross>(a, b, c, s, n);
        }
    }
#endif
    if (!kAcross && detail::AcrossPages(s)) return AddModAcrossPages(a, b, c, s);
    AddModInPasses<kAcross>(a, b, c, s, n, zeroModulus);
}

// AddMod for a result across a page boundary: apart, so that AddMod saves
// no registers for it.
[[gnu::noinline, gnu::section(".text.unlikely.across_pages")]] void AddModAcrossPages(
    const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s) {
    AddModTo<true>(a, b, c, s);
}

}  // namespace

void AddMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s) {
    AddModTo<false>(a, b, c, s);
}

namespace {

// SubMod's D <- A - B for A > B over A's n record words (no borrow from the
// count half either); kWords is n when the caller knows it (the words in a
// row, the tail cleared by fixed stores), else 0.
template <int kWords, bool kAcross>
void SubAbove(const TBigNum& a, const TBigNum& b, TBigNum& d, int n) {
    const std::uint32_t count = a[0];
    if constexpr (kWords != 0) n = kWords;
    detail::ClearRecordWords<kAcross>(d, n);  // first: the stores do not wait for the difference
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (kWords != 0) {
        detail::SubRecords<kWords>(d, a, b);  // A's count with the difference
        return;
    }
#endif
    detail::SubRecords(d, a, b, n);
    d[0] = count;
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// SubMod's D <- A + C - B for A <= B in one pass, for mulx/adcx/adox
// processors: AddMod's kernel (AddSubRecordsAdx) with C in the summand's
// place and B in the modulus's, over the n record words that hold A, B and
// C (top = the larger of A's and C's counts); kWords is n when the caller
// knows it, else 0. The kernel takes words [0, n - 1) and word n - 1 is
// taken here, so that the sum's word n - 1 is at hand for D's count. Out
// of line, as SubMod's A > B path then saves no registers.
template <int kWords, bool kAcross>
[[gnu::noinline]] void SubBelowInOnePass(const TBigNum& a, const TBigNum& b, const TBigNum& c,
                                         TBigNum& d, int n, std::uint32_t top) {
    if constexpr (kWords != 0) n = kWords;
    detail::ClearRecordWords<kAcross>(d, n);  // first: the stores do not wait for the difference
    Word carry, noBorrow, last, sumTop = 0;   // carry of A + C; no borrow of A + C - B
    if (n == 1) {
        carry = detail::AddSubRecordsAdx<1>(d, a, c, b, &noBorrow, &last);
    } else {
        if constexpr (kWords > 1)
            carry = detail::AddSubRecordsAdx<kWords - 1>(d, a, c, b, &noBorrow, &last);
        else
            carry = detail::AddSubRecordsAdx(d, a, c, b, n - 1, &noBorrow, &last);
        // Word n - 1: the sum on from the kernel's carry, B's complement
        // added on from its no-borrow bit.
        const detail::DWord sum =
            (detail::DWord)detail::RecordWord(a, n - 1) + detail::RecordWord(c, n - 1) + carry;
        sumTop = static_cast<Word>(sum);
        const detail::DWord difference =
            (detail::DWord)sumTop + ~detail::RecordWord(b, n - 1) + noBorrow;
        detail::SetRecordWord(d, n - 1, static_cast<Word>(difference));
        carry = static_cast<Word>(sum >> 64);
    }
    // D's count is B's when B has more limbs than A + C can (A + C then
    // fits words [0, n) and D wraps, if at all, there). Else it is top, one
    // more when A + C carried into limb top + 1: the low half of the carry
    // word for an odd top, the high half of the sum's word n - 1 for an even
    // one; past 65 limbs the carry is dropped. The limb so counted is zero
    // in D, as A + C - B <= C < 2^(32 top): in the cleared tail for an odd
    // top, in the difference's word n - 1 for an even one.
    std::uint32_t count = b[0];
    if (count <= top) {
        count = top;
        if (top < kMaxLimbs && (top % 2 == 1 ? carry : sumTop >> 32) != 0) ++count;
    }
    if (count % 2 == 0) d[count + 1] = 0;  // the wrap's ones above the count
    d[0] = count;
}

}  // namespace
#endif

namespace {

// SubMod's D <- A + C - B for A <= B in passes of their own, the sum, then
// the difference (top = the larger of A's and C's counts). On every
// processor; out of line, as SubMod's A > B path then saves no registers.
template <bool kAcross>
[[gnu::noinline]] void SubBelowInPasses(const TBigNum& a, const TBigNum& b, const TBigNum& c,
                                        TBigNum& d, std::uint32_t top) {
    int n = detail::RecordWords(top);
    const Word carry = detail::AddRecords(d, a, c, n);
    detail::ClearRecordWords<kAcross>(d, n);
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

}  // namespace

namespace {

// SubMod's code; kAcross for a result across a page boundary.
template <bool kAcross>
inline void SubModTo(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d) {
    if (CompareBigNum(a, b) == 2) {  // A > B: A's count is the larger
        const int n = detail::RecordWords(a[0]);
        switch (n) {  // the short ones and the full size with their word counts fixed
            case 1: return SubAbove<1, kAcross>(a, b, d, n);
            case 2: return SubAbove<2, kAcross>(a, b, d, n);
            case 3: return SubAbove<3, kAcross>(a, b, d, n);
            case 4: return SubAbove<4, kAcross>(a, b, d, n);
            case 5: return SubAbove<5, kAcross>(a, b, d, n);
            case 6: return SubAbove<6, kAcross>(a, b, d, n);
            case 7: return SubAbove<7, kAcross>(a, b, d, n);
            case 8: return SubAbove<8, kAcross>(a, b, d, n);
            case detail::kNumWords: return SubAbove<detail::kNumWords, kAcross>(a, b, d, n);
            default: return SubAbove<0, kAcross>(a, b, d, n);
        }
    }
    // A <= B: the minuend is A + C, whose count may pass 65 limbs; then
    // A + C - B <= C fits all the same, and the carry out of the 33 words
    // can be dropped.
    const std::uint32_t top = std::max(a[0], c[0]);
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::gUseAdx) {  // in one pass, the full size with its word count fixed
        const int words = detail::RecordWords(std::max(top, b[0]));
        if (words == detail::kNumWords)
            return SubBelowInOnePass<detail::kNumWords, kAcross>(a, b, c, d, words, top);
        return SubBelowInOnePass<0, kAcross>(a, b, c, d, words, top);
    }
#endif
    SubBelowInPasses<kAcross>(a, b, c, d, top);
}

// SubMod for a result across a page boundary: apart, so that SubMod saves
// no registers for it.
[[gnu::noinline, gnu::section(".text.unlikely.across_pages")]] void SubModAcrossPages(
    const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d) {
    SubModTo<true>(a, b, c, d);
}

}  // namespace

void SubMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d) {
    if (detail::AcrossPages(d)) return SubModAcrossPages(a, b, c, d);
    SubModTo<false>(a, b, c, d);
}

}  // namespace arifmetic
