// Known answers and contracts of the arithmetic module.
#include <gtest/gtest.h>

#include <string>

#include "arifmetic.h"
#include "rtl.h"

using namespace arifmetic;

namespace {

// Checks the arithmetic routines against hand-picked operands whose results are written out as
// literals. Operands usually enter as decimal text through Num, the routine writes into a record
// prefilled by Junk, and Str turns the result back into text for the comparison. Clean then looks
// at the words above the count, which the printed text cannot show. Since most tests pass through
// StrToBigNum and BigNumToStr, a broken conversion also shows up in the tests of other routines;
// counts and limbs are therefore compared directly in places.
constexpr std::uint32_t kJunk = 0xDEADBEEF;

// A is larger than C, so A + B reaches C and the AddMod test on these three takes the subtracting
// path. The literals fill 10, 8 and 10 limbs.
const std::string kDefaultA =
    "999654321098765432109876543210987654321098765432109876543210987654321098765432109876543210";
const std::string kDefaultB =
    "1234567890123456789012345678901234567890123456789012345678901234567890";
const std::string kDefaultC =
    "998877332299887733229988773322998877332299887733229988773322998877332299887733229988773322";

// Starts from an uninitialised record, so it relies on StrToBigNum writing each word, which the
// tests that start from Junk() check. A refused literal leaves here as an exception.
TBigNum Num(const std::string& text) {
    TBigNum n;
    StrToBigNum(text, n);
    return n;
}

// The old text must be replaced: a routine that appended to it, or left it alone, would return
// something starting with "junk".
std::string Str(const TBigNum& n) {
    std::string text = "junk";
    BigNumToStr(n, text);
    return text;
}

// The count word is junk too, so a routine that trusted the old count of its output would go
// wrong. Comparing a record with Junk() afterwards shows that a refused call wrote nothing.
TBigNum Junk() {
    TBigNum n;
    n.fill(kJunk);
    return n;
}

// Every word above the count is zero.
::testing::AssertionResult Clean(const TBigNum& n) {
    // The count comes first because the loop starts from it: a junk count would start past the
    // end, check no word and let the record pass. Zero limbs below the count are accepted, so this
    // is weaker than normal form.
    if (n[0] < 1 || n[0] > kMaxLimbs) return ::testing::AssertionFailure() << "count " << n[0];
    for (std::size_t k = n[0] + 1; k < n.size(); ++k)
        if (n[k] != 0) return ::testing::AssertionFailure() << "word " << k << " is " << n[k];
    return ::testing::AssertionSuccess();
}

// 2^2080 - 1, the largest value a record holds.
TBigNum Largest() {
    TBigNum n{};
    n[0] = kMaxLimbs;
    // 65 limbs of 32 one bits make 2080 one bits. The record is built by hand, so it does not
    // depend on the parser it helps to test.
    for (int k = 1; k <= kMaxLimbs; ++k) n[k] = 0xFFFFFFFF;
    return n;
}

// 2^bits in decimal.
std::string PowerOfTwo(int bits) {
    // Bit 2079 lies in limb 2079 / 32 + 1 = 65 at position 2079 % 32 = 31, the highest bit of a
    // record. bits must stay within 0..2079, as 2080 would index past the last word.
    TBigNum n{};
    n[0] = static_cast<std::uint32_t>(bits / 32 + 1);
    n[bits / 32 + 1] = 1u << (bits % 32);
    return Str(n);
}

// ---- Conversion ----

TEST(StrToBigNum, LimbsAndCounts) {
    // Zero takes one limb, for the empty text as well. 4294967295 is 2^32 - 1, the last one-limb
    // value; one more gives limb 1 = 0 and limb 2 = 1. Leading zeros must not raise the count.
    const struct {
        const char* text;
        std::uint32_t count, limb1, limb2;
    } cases[] = {
        {"", 1, 0, 0},
        {"0", 1, 0, 0},
        {"000123", 1, 123, 0},
        {"4294967295", 1, 4294967295u, 0},
        {"4294967296", 2, 0, 1},
        {"18446744073709551615", 2, 4294967295u, 4294967295u},
        {"0000000000000000000000000000004294967296", 2, 0, 1},
    };
    for (const auto& c : cases) {
        TBigNum n = Junk();
        StrToBigNum(c.text, n);
        EXPECT_EQ(n[0], c.count) << c.text;
        EXPECT_EQ(n[1], c.limb1) << c.text;
        // Also checked where the count is 1: the junk in limb 2 must have been overwritten with
        // zero.
        EXPECT_EQ(n[2], c.limb2) << c.text;
        EXPECT_TRUE(Clean(n)) << c.text;
    }
}

TEST(Conversion, RoundTripsWithoutLeadingZeros) {
    const std::string cases[] = {"0",       "1",       "999999999", "1000000000",    "4294967296",
                                 kDefaultA, kDefaultB, kDefaultC,   PowerOfTwo(2079)};
    for (const auto& text : cases) EXPECT_EQ(Str(Num(text)), text);
    // kDefaultA lies just below 10^90 and needs 299 bits, more than the 288 of nine limbs, hence
    // 10. kDefaultB needs 230 bits, hence 8.
    EXPECT_EQ(Num(kDefaultA)[0], 10u);
    EXPECT_EQ(Num(kDefaultB)[0], 8u);
    EXPECT_EQ(Num(kDefaultC)[0], 10u);
    EXPECT_EQ(Str(Num("000123")), "123");
    EXPECT_EQ(Str(Num("")), "0");
}

TEST(Conversion, LargestValueHas627Digits) {
    const TBigNum max = Largest();
    const std::string text = Str(max);
    // Fatal, because substr(617) below throws when the text is shorter than that.
    ASSERT_EQ(text.size(), 627u);
    EXPECT_EQ(text.substr(0, 10), "1388004841");  // 2^2080 = 1.388004841...e626
    EXPECT_EQ(text.substr(617), "2392626175");
    // Compares whole records, so the count word and all 65 limbs must survive the trip through
    // text.
    EXPECT_EQ(Num(text), max);

    // 10^626 and its neighbour below print in full.
    const std::string ten626 = "1" + std::string(626, '0');
    // 10^626 has 627 digits like the limit but is smaller than 1.388...e626, so the digit count
    // alone cannot decide whether a text fits.
    EXPECT_EQ(Str(Num(ten626)), ten626);
    EXPECT_EQ(Str(Num(std::string(626, '9'))), std::string(626, '9'));
}

TEST(StrToBigNum, RefusesValuesFrom2To2080) {
    std::string limit = Str(Largest());  // 2^2080 - 1 ends in 5: add one
    limit.back() = static_cast<char>(limit.back() + 1);
    const std::string cases[] = {limit, std::string(628, '1'), std::string(700, '9'),
                                 limit + "x"};  // the size is refused before the letter
    for (const auto& text : cases) {
        TBigNum n = Junk();
        try {
            StrToBigNum(text, n);
            ADD_FAILURE() << "accepted " << text;
        } catch (const EBigNum& e) { EXPECT_EQ(e.kind(), TRefusal::TooLarge); }
        // A value that is too large leaves zero behind, neither the junk nor a partly built
        // number.
        EXPECT_EQ(Str(n), "0");
        EXPECT_TRUE(Clean(n));
    }
    // Leading zeros do not count against the limit.
    EXPECT_EQ(Str(Num(std::string(1000, '0') + "7")), "7");
}

TEST(StrToBigNum, BadCharacterRaisesTheConversionErrorForThatCharacter) {
    // The message quotes the offending character whole, also where UTF-8 needs two bytes for it as
    // in the fourth case.
    const struct {
        const char* text;
        const char* message;
        const char* before;  // the value the record holds afterwards
    } cases[] = {
        {"12a3", "'a' is not a valid integer value", "12"},
        {" 1", "' ' is not a valid integer value", "0"},
        {"1234567890123x", "'x' is not a valid integer value", "1234567890123"},
        {"77ж", "'ж' is not a valid integer value", "77"},
        {"5-", "'-' is not a valid integer value", "5"},
    };
    for (const auto& c : cases) {
        TBigNum n = Junk();
        try {
            StrToBigNum(c.text, n);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const rtl::EConvertError& e) { EXPECT_STREQ(e.what(), c.message); }
        // Unlike the refusal for size, this one keeps what was read so far: "12a3" leaves 12, and
        // the 3 after the letter has no effect.
        EXPECT_EQ(Str(n), c.before) << c.text;
        EXPECT_TRUE(Clean(n));
    }
}

TEST(BigNumToStr, PrintsRecordsWithZeroTopLimbs) {
    TBigNum n{};
    // Limbs 2 and 3 are zero, so the count is larger than the value needs. SubMod leaves such
    // records, and printing must skip the empty limbs rather than show zeros in front.
    n[0] = 3;
    n[1] = 5;
    EXPECT_EQ(Str(n), "5");
    n[0] = 65;
    EXPECT_EQ(Str(n), "5");
    // With each of the 65 limbs zero, a single "0" must still remain.
    n[1] = 0;
    EXPECT_EQ(Str(n), "0");
}

TEST(TruncateProduct, KeepsTheLow65Limbs) {
    TBigProduct p{};
    p[0] = 70;
    // Each limb holds its own index, so a copy that is off by one word gives wrong values at once.
    for (int k = 1; k <= 70; ++k) p[k] = static_cast<std::uint32_t>(k);
    TBigNum n = Junk();
    TruncateProduct(p, n);
    // Limbs 66 to 70 are dropped without a refusal and the count is capped at 65.
    EXPECT_EQ(n[0], 65u);
    for (int k = 1; k <= 65; ++k) EXPECT_EQ(n[k], static_cast<std::uint32_t>(k));

    // A product that fits keeps its own count: 1 * 2^32 + 9 = 4294967305 in two limbs, with the
    // words above cleared.
    p.fill(0);
    p[0] = 2;
    p[1] = 9;
    p[2] = 1;
    n = Junk();
    TruncateProduct(p, n);
    EXPECT_EQ(Str(n), "4294967305");
    EXPECT_TRUE(Clean(n));
}

// ---- Comparison, addition, subtraction ----

TEST(CompareBigNum, Codes) {
    // The code is 0 for equal operands, 1 when the first is smaller and 2 when it is larger. 2^64
    // - 1 and 2^64 - 2 share their top limb, so the comparison has to go down to limb 1.
    const struct {
        const char *a, *b;
        int code;
    } cases[] = {
        {"5", "5", 0},
        {"5", "17", 1},
        {"17", "5", 2},
        {"4294967295", "4294967296", 1},  // decided on the counts
        {"4294967296", "4294967295", 2},
        {"18446744073709551615", "18446744073709551614", 2},
        {"", "0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareBigNum(Num(c.a), Num(c.b)), c.code) << c.a << " " << c.b;
}

// Operands and expected result in decimal for the routines that take A, B and C. For PowMod, b is
// the exponent and c the modulus.
struct TernaryCase {
    const char *a, *b, *c, *expected;
};

TEST(AddMod, SubtractsCAtMostOnce) {
    // 25 + 25 with C = 10 gives 40, not 0: C comes off once if the sum reaches it, so the result
    // is a true residue just when the sum is below 2C. In the last case the sum 2^64 carries into
    // a third limb before it meets C.
    const TernaryCase cases[] = {
        {"4294967295", "1", "0", "4294967296"},
        {"5", "7", "10", "2"},
        {"5", "7", "12", "0"},
        {"5", "7", "13", "12"},
        {"25", "25", "10", "40"},
        {"0", "0", "0", "0"},
        {"", "7", "", "7"},
        {"18446744073709551615", "1", "18446744073709551616", "0"},
    };
    for (const auto& c : cases) {
        TBigNum s = Junk();
        AddMod(Num(c.a), Num(c.b), Num(c.c), s);
        EXPECT_EQ(Str(s), c.expected) << c.a << " + " << c.b << " mod " << c.c;
        EXPECT_TRUE(Clean(s));
    }
    TBigNum s = Junk();
    AddMod(Num(kDefaultA), Num(kDefaultB), Num(kDefaultC), s);
    EXPECT_EQ(
        Str(s),
        "776988798877698881122337778112233777811223377781122337778112233777811223377781122337778");
}

TEST(AddMod, SumsBeyond2To2080) {
    const std::string top = PowerOfTwo(2079);  // 2^2079
    const TBigNum half = Num(top);
    // 2^2079 + 2^2079 = 2^2080 does not fit, but less a C reaching it does.
    TBigNum s = Junk();
    // The carry out of limb 65 has to be kept until C is subtracted: 2^2080 - 1 fits again.
    AddMod(half, half, Num("1"), s);
    EXPECT_EQ(s, Largest());
    EXPECT_TRUE(Clean(s));
    AddMod(half, half, half, s);
    EXPECT_EQ(Str(s), top);

    s = Junk();
    // With C = 0 the result stays 2^2080, which no record holds. The call throws and leaves s as
    // zero.
    EXPECT_THROW(AddMod(half, half, Num("0"), s), EBigNum);
    EXPECT_EQ(Str(s), "0");
    EXPECT_TRUE(Clean(s));
}

TEST(SubMod, Branches) {
    // A > B gives A - B and ignores C, so 9 - 2 is 7. Otherwise the result is A + C - B: 3 + 10 -
    // 7 = 6, and equal operands give C, not 0. When A + C is still below B the result wraps: 1 - 5
    // becomes 2^32 - 4.
    const TernaryCase cases[] = {
        {"7", "7", "10", "10"},
        {"3", "7", "10", "6"},
        {"9", "2", "10", "7"},
        {"1", "5", "0", "4294967292"},  // wraps within one limb
        {"4294967296", "1", "0", "4294967295"},
        {"0", "0", "0", "0"},
        {"1", "4294967296", "0", "18446744069414584321"},  // 2^64 - (2^32 - 1)
    };
    for (const auto& c : cases) {
        TBigNum d = Junk();
        SubMod(Num(c.a), Num(c.b), Num(c.c), d);
        EXPECT_EQ(Str(d), c.expected) << c.a << " - " << c.b << " mod " << c.c;
        EXPECT_TRUE(Clean(d));
    }
}

TEST(SubMod, KeepsZeroTopLimbs) {
    TBigNum d = Junk();
    SubMod(Num("4294967296"), Num("1"), Num("0"), d);
    // The count stays at the two limbs of the minuend although the difference fits in one.
    EXPECT_EQ(d[0], 2u);
    EXPECT_EQ(d[1], 4294967295u);
    EXPECT_EQ(d[2], 0u);

    // A + C carries out of limb 65: the subtraction takes it back.
    const TBigNum max = Largest();
    SubMod(max, max, max, d);
    EXPECT_EQ(d, max);
    SubMod(Num("5"), max, max, d);
    EXPECT_EQ(Str(d), "5");
    // 5 + C - C is 5, but the record keeps 65 limbs, 64 of them zero.
    EXPECT_EQ(d[0], 65u);
    EXPECT_TRUE(Clean(d));
}

// ---- Multiplication ----

TEST(Multiply, KnownProducts) {
    const struct {
        const char *a, *b, *product;
    } cases[] = {
        {"0", "123456789012345678901234567890", "0"},
        {"4294967295", "4294967295", "18446744065119617025"},
        {"18446744073709551615", "18446744073709551615", "340282366920938463426481119284349108225"},
        {"1", "1", "1"},
    };
    for (const auto& c : cases) {
        TBigNum p = Junk();
        // The third operand does not reduce the product: the results below are far larger than 7.
        MulShort(Num(c.a), Num(c.b), Num("7"), p);
        EXPECT_EQ(Str(p), c.product);
        EXPECT_TRUE(Clean(p));
        TBigProduct full;
        full.fill(kJunk);
        MulProduct(Num(c.a), Num(c.b), Num("7"), full);
        TBigNum low;
        // Each product here fits in 65 limbs, so cutting the full product down loses nothing and
        // both routines must agree.
        TruncateProduct(full, low);
        EXPECT_EQ(Str(low), c.product);
    }
    TBigNum p = Junk();
    const TBigNum a = Num(kDefaultA), b = Num(kDefaultB);
    MulShort(a, b, a, p);
    // Operands of 10 and 8 limbs could give 18, but this product has 529 bits and so 17 limbs: the
    // count follows the value, not the sum of the counts.
    EXPECT_EQ(p[0], 17u);
}

TEST(MulShort, RefusesOnlyProductsThatDoNotFit) {
    TBigNum big{};  // 2^2047: 65 limbs would be too many only by the counts
    big[0] = 64;
    big[64] = 0x80000000;
    TBigNum p = Junk();
    MulShort(big, Num("2"), big, p);  // 2^2048: counts 64 + 1
    EXPECT_EQ(p[0], 65u);
    EXPECT_EQ(p[65], 1u);
    MulShort(big, Num("0"), big, p);
    EXPECT_EQ(Str(p), "0");
    EXPECT_TRUE(Clean(p));

    const TBigNum half = Num(PowerOfTwo(1040));
    p = Junk();
    try {
        MulShort(half, half, half, p);  // 2^2080
        ADD_FAILURE() << "2^2080 accepted";
    } catch (const EBigNum& e) { EXPECT_EQ(e.kind(), TRefusal::TooLarge); }
    EXPECT_EQ(Str(p), "0");
    EXPECT_TRUE(Clean(p));
    // Both factors have 33 limbs, 66 together, yet the product fits in 65. The refusal must
    // therefore depend on the product itself and not on the counts.
    MulShort(Num(PowerOfTwo(1039)), half, half, p);  // 2^2079 fits
    EXPECT_EQ(Str(p), PowerOfTwo(2079));
}

// ---- Division ----

TEST(LeadingZeroBits, Values) {
    // Zero is a defined input with the answer 32, one more than the largest shift within a limb.
    EXPECT_EQ(LeadingZeroBits(0), 32);
    EXPECT_EQ(LeadingZeroBits(1), 31);
    EXPECT_EQ(LeadingZeroBits(0x80000000u), 0);
    EXPECT_EQ(LeadingZeroBits(1u << 16), 15);
}

TEST(DivMod, KnownQuotientsAndRemainders) {
    // In the fourth case (2^32 - 1)(2^32 + 1) = 2^64 - 1, so 2^64 divided by 2^32 + 1 leaves 1.
    const struct {
        const char *a, *b, *q, *r;
    } cases[] = {
        {"17", "5", "3", "2"},
        {"5", "17", "0", "5"},
        {"4294967296", "18446744073709551616", "0", "4294967296"},  // fewer limbs
        {"18446744073709551616", "4294967297", "4294967295", "1"},
        {"1000000000000000000000000000007", "1000000000003", "999999999997000000", "9000007"},
        // Two-limb divisor with its top bit set: s = 0, trial digit 2^32 - 1.
        {"39614081257132168796771975168", "9223372041149743103", "4294967294", "12884901886"},
        // The last quotient digit needs the add-back, with s = 31.
        {"36893488147419103233", "18446744073709551617", "1", "18446744073709551616"},
        {kDefaultA.c_str(), kDefaultB.c_str(), "809720007377480067135",
         "84704850008470485000847048500084704850008470485100812480609961248060"},
        {"0", "7", "0", "0"},
    };
    for (const auto& c : cases) {
        const TBigNum a = Num(c.a);
        // Not const: DivMod takes the divisor as a record it may change during the call, and must
        // return it with its old words.
        TBigNum b = Num(c.b);
        const TBigNum before = b;
        TBigNum q = Junk(), r = Junk();
        DivMod(a, b, q, r);
        EXPECT_EQ(Str(q), c.q) << c.a << " / " << c.b;
        EXPECT_EQ(Str(r), c.r) << c.a << " % " << c.b;
        EXPECT_TRUE(Clean(q));
        EXPECT_TRUE(Clean(r));
        EXPECT_EQ(b, before) << "divisor not given back";
    }
}

TEST(DivMod, FullSizeDividend) {
    const TBigNum max = Largest();
    TBigNum b = Num("3"), q = Junk(), r = Junk();
    DivMod(max, b, q, r);  // 2^2080 - 1 is divisible by 3
    EXPECT_EQ(Str(r), "0");
    TBigNum back = Junk();
    // Multiplying back gives exactly 2^2080 - 1, the largest product MulShort accepts, so the
    // quotient is checked without a 627-digit literal.
    MulShort(q, Num("3"), b, back);
    EXPECT_EQ(back, max);

    b = max;
    DivMod(max, b, q, r);
    EXPECT_EQ(Str(q), "1");
    EXPECT_EQ(Str(r), "0");
}

TEST(DivMod, QuotientIntoTheDividendsRecord) {
    // A shorter than B: the remainder is A, read before the quotient (zero)
    // overwrites A's record.
    TBigNum a = Num("7"), b = Num("18446744073709551616"), r = Junk();
    DivMod(a, b, a, r);
    EXPECT_EQ(Str(r), "7");
    EXPECT_EQ(Str(a), "0");
    EXPECT_TRUE(Clean(a));
    EXPECT_TRUE(Clean(r));

    a = Num("100");
    b = Num("7");
    r = Junk();
    DivMod(a, b, a, r);
    EXPECT_EQ(Str(a), "14");
    EXPECT_EQ(Str(r), "2");
}

TEST(DivMod, RefusesZeroDivisorUntouched) {
    TBigNum b = Num("0");
    const TBigNum before = b;
    TBigNum q = Junk(), r = Junk();
    try {
        DivMod(Num("17"), b, q, r);
        ADD_FAILURE() << "divided by zero";
    } catch (const EBigNum& e) { EXPECT_EQ(e.kind(), TRefusal::ZeroDivisor); }
    // The zero divisor is noticed before anything is written, so the divisor and both outputs
    // still hold their old words.
    EXPECT_EQ(b, before);
    EXPECT_EQ(q, Junk());
    EXPECT_EQ(r, Junk());
}

TEST(ReduceProduct, LeavesShorterProductsAlone) {
    TBigNum v = Num("18446744073709551617");  // two limbs
    // ReduceProduct takes the modulus already shifted so that its top bit is set, together with
    // that shift s.
    const int s = LeadingZeroBits(v[v[0]]);
    ShiftLeftInPlace(s, v);
    TBigProduct u{};
    u[0] = 1;
    u[1] = 12345;
    // The product has fewer limbs than the modulus and is its own remainder. It must come back as
    // 12345, not shifted by s.
    ReduceProduct(u, v, s);
    EXPECT_EQ(u[0], 1u);
    EXPECT_EQ(u[1], 12345u);
}

// ---- Modular multiplication and exponentiation ----

TEST(MulMod, KnownValues) {
    // The fourth modulus is 2^64 - 59, so 2^64 - 1 leaves 58 and the result is 58 * 58 = 3364.
    const TernaryCase cases[] = {
        {"7", "8", "10", "6"},
        {"7", "8", "100", "56"},
        {"7", "8", "1", "0"},
        {"18446744073709551615", "18446744073709551615", "18446744073709551557", "3364"},
        {"3", "4", "18446744073709551616", "12"},  // C longer than the product
    };
    for (const auto& c : cases) {
        const TBigNum modulus = Num(c.c);
        TBigNum out = Junk();
        MulMod(Num(c.a), Num(c.b), modulus, out);
        EXPECT_EQ(Str(out), c.expected) << c.a << " * " << c.b << " mod " << c.c;
        EXPECT_TRUE(Clean(out));
        EXPECT_EQ(modulus, Num(c.c));
    }
}

TEST(PowMod, KnownValues) {
    // Exponent 0 gives 1 even for modulus 0 or 1, while 5^3 modulo 1 is 0. An exponent of 1 must
    // still reduce the base: 25 modulo 7 is 4.
    const TernaryCase cases[] = {
        {"5", "0", "7", "1"},
        {"5", "0", "1", "1"},  // by definition, also modulo 1
        {"5", "0", "0", "1"},
        {"2", "10", "1000", "24"},
        {"3", "5", "7", "5"},
        {"123456789", "65537", "1000000000000000000000007", "258667438314228489778764"},
        {"25", "1", "7", "4"},
        {"3", "8589934592", "1000003", "853493"},  // a two-limb exponent, 2^33
        {"5", "3", "1", "0"},
        {"0", "5", "7", "0"},
    };
    for (const auto& c : cases) {
        TBigNum out = Junk();
        PowMod(Num(c.a), Num(c.b), Num(c.c), out);
        EXPECT_EQ(Str(out), c.expected) << c.a << " ^ " << c.b << " mod " << c.c;
        EXPECT_TRUE(Clean(out));
    }
}

TEST(ModularOperations, RefuseAZeroModulus) {
    TBigNum out = Junk();
    EXPECT_THROW(MulMod(Num("3"), Num("4"), Num("0"), out), EBigNum);
    EXPECT_THROW(PowMod(Num("3"), Num("4"), Num(""), out), EBigNum);
    // Neither refusal touched the output, in contrast to AddMod, which zeroes it when the result
    // is too large.
    EXPECT_EQ(out, Junk());
}

TEST(ExponentHelpers, HalveIsOddIsZero) {
    TBigNum n = Num("4294967296");
    // 2^32 becomes 2^31: the bit crosses from limb 2 into limb 1 and the emptied top limb is taken
    // off the count.
    HalveInPlace(n);
    EXPECT_EQ(n[0], 1u);
    EXPECT_EQ(n[1], 0x80000000u);
    n = Num("1");
    EXPECT_EQ(IsOdd(n), 1);
    // Halving 1 empties the last limb, but the count stays at 1.
    HalveInPlace(n);
    EXPECT_EQ(n[0], 1u);
    EXPECT_TRUE(IsZero(n));
    EXPECT_EQ(IsOdd(Num("4294967296")), 0);
    TBigNum zeros{};
    zeros[0] = 3;  // zero with zero top limbs
    EXPECT_TRUE(IsZero(zeros));
}

}  // namespace
