// Every routine of arifmetic against GMP on random operands of every limb
// count 1..65, the two operands' counts varied independently, with operands
// of long runs of ones and zeros (the carry paths and the rare add-back of the
// division), all-ones limbs, a top limb alone above zero limbs, and equal
// operands.
//
// Each call gets an output record filled with junk and fenced with guard
// words; afterwards every word of the result is checked (the count, the
// limbs, and zeros above the count), the guards must be intact and the
// inputs unchanged. Refusals are checked for their kind and for what they
// leave in the output.
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gmp_oracle.h"
#include "record_checks.h"
#include "rtl.h"
#include "words.h"

namespace {

using namespace arifmetic;
using namespace bigcalc::test;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;
using TKind = TOutcome::TKind;

// Runs each routine on random and boundary operands and compares it with the answer GMP gives. The
// small wrappers below compute the expected value as an mpz_class and hand it, with the operands,
// to a Check function that makes the call; the conversion and parity checks are written out here.
// A test draws its operands from a TRandom stream with its own name, so its cases do not depend on
// which other tests run. Results go through a TFailureBudget, and the test returns once that is
// spent. Tests of AddMod and SubMod repeat their sweep for each code path AdxChoices() lists.
constexpr int kLimbs = kMaxLimbs;
// Random cases per pair of limb counts in the tests that sweep all pairs.
constexpr int kRounds = 3;

// ---- GMP's answers -------------------------------------------------------------

AssertionResult Compare(const mpz_class& a, const mpz_class& b) {
    // 0 for equal, 1 for A < B, 2 for A > B, the codes CompareBigNum returns.
    return CheckCompare(a, b, a == b ? 0 : (a < b ? 1 : 2));
}

// Takes C off once instead of using %, because that is what AddMod does: 25 + 25 with C = 10 gives
// 40. The expected value may reach 2^2080, which no record can hold.
AssertionResult Add(const mpz_class& a, const mpz_class& b, const mpz_class& c, TRandom& rnd) {
    mpz_class want = a + b;
    if (want >= c) want -= c;
    return CheckAddMod(a, b, c, want, rnd);
}

// 0: A > B; 1: A <= B <= A + C; 2: A + C < B (wraps).
int SubBranch(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
    // Equal operands belong to branch 1, so A - A gives C. With A = 1, B = 5 and C = 0 the sum 1
    // is below 5 and the branch is 2.
    return a > b ? 0 : (a + c >= b ? 1 : 2);
}

// The wrapped branch depends on the limb count n of the result, as it works modulo 2^(32n): for A
// = 1, B = 5, C = 0 and n = 1 the expected value is 2^32 - 4. A caller may pass three counters to
// learn which branches its operands reached.
AssertionResult Sub(const mpz_class& a, const mpz_class& b, const mpz_class& c, TRandom& rnd,
                    int* branches = nullptr) {
    const int n = SubModCount(a, b, c);
    const int branch = SubBranch(a, b, c);
    if (branches != nullptr) ++branches[branch];
    // The explicit mpz_class around each arm is needed because gmpxx expressions have types of
    // their own, which the conditional operator could not bring together.
    const mpz_class want = branch == 0   ? mpz_class(a - b)
                           : branch == 1 ? mpz_class(a + c - b)
                                         : mpz_class(LimbPower(n) - (b - a - c));
    return CheckSubMod(a, b, c, want, n, rnd);
}

// Callers set same just for equal operands. Two operands of 65 limbs give at most 130, so the
// product is expected in full.
AssertionResult Mul(const mpz_class& a, const mpz_class& b, bool same, TRandom& rnd) {
    return CheckMulProduct(a, b, same, a * b, rnd);
}

// The exact product is passed on even when it has more than 2080 bits, the case MulShort refuses.
AssertionResult MulShortOf(const mpz_class& a, const mpz_class& b, bool same, TRandom& rnd) {
    return CheckMulShort(a, b, same, a * b, rnd);
}

AssertionResult Div(const mpz_class& a, const mpz_class& b, TRandom& rnd) {
    // GMP raises a division error for a zero divisor, so its operators must not be reached. The
    // zeros merely fill the arguments, as a refused division has no quotient or remainder.
    if (b == 0) return CheckDivMod(a, b, 0, 0, rnd);
    return CheckDivMod(a, b, a / b, a % b, rnd);
}

AssertionResult Reduce(const mpz_class& u, const mpz_class& c) {
    // c must not be zero, since GMP would divide by it; the callers draw it with NonZeroLimbs.
    return CheckReduceProduct(u, c, u % c);
}

AssertionResult ModMul(const mpz_class& a, const mpz_class& b, const mpz_class& c, TAlias alias,
                       TRandom& rnd) {
    // The test for zero keeps GMP from dividing by a zero modulus, a case the routine has to
    // refuse.
    return CheckMulMod(a, b, c, alias, c == 0 ? mpz_class(0) : mpz_class(a * b % c), rnd);
}

AssertionResult ModPow(const mpz_class& a, const mpz_class& b, const mpz_class& c, TAlias alias,
                       TRandom& rnd) {
    mpz_class want = 1;  // B = 0 gives 1 whatever C is
    // Both conditions matter. mpz_powm divides by the modulus, so zero must not reach it, and for
    // B = 0 with C = 1 it would give 0 where PowMod gives 1.
    if (b != 0 && c != 0) mpz_powm(want.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t(), c.get_mpz_t());
    return CheckPowMod(a, b, c, alias, want, rnd);
}

AssertionResult ShiftLeft(const mpz_class& v, int s) {
    // The result stays in the limbs v already has, and bits pushed out of the top limb are lost.
    // For v = 0x80000001 and s = 1 the product 0x100000002 is cut to 2.
    return CheckShiftLeft(v, s,
                          (v * TwoTo(static_cast<unsigned long>(s))) % LimbPower(LimbCount(v)));
}

// Integer division drops the low bit, so 1 halves to 0.
AssertionResult Halve(const mpz_class& v) { return CheckHalve(v, v / 2); }

// ---- Conversion -------------------------------------------------------------

AssertionResult CheckRoundTrip(const mpz_class& v, int leadingZeros, TRandom& rnd) {
    // GMP writes no leading zeros. The text to parse gets them added, while the printed text is
    // compared with digits alone, so "007" has to come back as "7".
    const std::string digits = v.get_str(10);
    const std::string text = std::string(static_cast<std::size_t>(leadingZeros), '0') + digits;
    TCall call("StrToBigNum(text, N), then BigNumToStr(N, text)");
    call.Arg("value", v).Note("text = " + text);

    TGuarded<TBigNum> n;
    rnd.FillJunk(n.rec);
    // The call gets the copy, so that text still holds the original for the comparison further
    // down.
    const std::string textCopy = text;
    const TOutcome parsed = Run([&] { StrToBigNum(textCopy, n.rec); });
    // The outcome comes first: after an unexpected exception the contents of the record would say
    // nothing about the conversion. The guards follow, then the value.
    RETURN_IF_FAILED(call, "StrToBigNum", ReturnedNormally(parsed));
    RETURN_IF_FAILED(call, "StrToBigNum", GuardsIntact(n));
    RETURN_IF_FAILED(call, "StrToBigNum result", Holds(n.rec, v));
    if (textCopy != text) return call.Fail() << "StrToBigNum changed its input text";

    const TBigNum before = n.rec;
    // Filled beforehand, so that a routine that appends to the string or leaves it unwritten is
    // noticed.
    std::string printed = "junk that must be replaced";
    const TOutcome shown = Run([&] { BigNumToStr(n.rec, printed); });
    RETURN_IF_FAILED(call, "BigNumToStr", ReturnedNormally(shown));
    RETURN_IF_FAILED(call, "BigNumToStr changed its input", SameWords(n.rec, before));
    if (printed != digits)
        return call.Fail() << "BigNumToStr gave\n     " << printed << "\n  expected\n     "
                           << digits;
    return AssertionSuccess();
}

TEST(Conversion, RoundTripsEveryCountAndShape) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("Conversion.RoundTrips");
    TFailureBudget budget;
    for (int count = 1; count <= kLimbs; ++count)
        for (int shape = 0; shape < kShapes; ++shape) {
            // About a third of the cases get leading zeros, and a quarter of those up to 700. That
            // is more than the 627 digits of the largest value, so the length of a text alone must
            // not lead to a refusal.
            const int zeros = rnd.OneIn(3) ? rnd.Between(1, rnd.OneIn(4) ? 700 : 5) : 0;
            if (!budget.Check(CheckRoundTrip(Shaped(rnd, count, shape), zeros, rnd))) return;
        }
}

TEST(Conversion, RoundTripsPowersOfTenAndTheLargestValues) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("Conversion.PowersOfTen");
    TFailureBudget budget;
    mpz_class ten = 1;
    // ten moves on after each pass and leaves the loop as 10^627. The division ten / 10 further
    // down therefore gives 10^626, the largest power of ten that fits.
    for (int k = 0; k <= 626; ++k, ten *= 10) {  // 10^626 has 627 digits and fits
        if (!budget.Check(CheckRoundTrip(ten, 0, rnd))) return;
        // k nines, the last value before the digit count grows, with up to six leading zeros. For
        // k = 0 this is zero.
        if (!budget.Check(CheckRoundTrip(ten - 1, k % 7, rnd))) return;
    }
    const mpz_class largest = Capacity() - 1;  // 627 digits
    ASSERT_EQ(largest.get_str(10).size(), 627u);
    for (const mpz_class& v : std::vector<mpz_class>{largest, largest - 1, Capacity() / 2,
                                                     Capacity() / 2 - 1, Capacity() - ten / 10})
        if (!budget.Check(CheckRoundTrip(v, 0, rnd))) return;
    // 1627 characters for a value that just fits: the zeros may not count against the limit.
    EXPECT_TRUE(CheckRoundTrip(largest, 1000, rnd));
    EXPECT_TRUE(CheckRoundTrip(0, 0, rnd));  // the empty text
    EXPECT_TRUE(CheckRoundTrip(0, 2000, rnd));
}

AssertionResult CheckTooLarge(const std::string& text, TRandom& rnd) {
    TCall call("StrToBigNum(text, N)");
    call.Note("text = " + text);
    TGuarded<TBigNum> n;
    rnd.FillJunk(n.rec);
    const TOutcome o = Run([&] { StrToBigNum(text, n.rec); });
    RETURN_IF_FAILED(call, "outcome", RefusedWith(o, TRefusal::TooLarge));
    RETURN_IF_FAILED(call, "guards", GuardsIntact(n));
    // The record held junk before the call, so this shows that the refusal wrote zero over the
    // whole of it.
    RETURN_IF_FAILED(call, "N after the refusal must be zero", Holds(n.rec, 0));
    return AssertionSuccess();
}

TEST(Conversion, RefusesValuesOf2080BitsOrMore) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("Conversion.TooLarge");
    TFailureBudget budget;
    std::vector<mpz_class> values = {Capacity(), Capacity() + 1, Capacity() * 10,
                                     Capacity() * Capacity()};
    // After 627 multiplications this holds 10^627, which has 628 digits.
    mpz_class ten628 = 1;
    for (int k = 0; k < 627; ++k) ten628 *= 10;  // the smallest 628-digit value
    values.push_back(ten628);
    values.push_back(ten628 * 10 - 1);
    // Adding less than 10^627 - 2^2080 keeps the value at 627 digits, as many as the largest value
    // that fits. These cases can be told apart from valid ones by their digits, not by their
    // length.
    for (int i = 0; i < 40; ++i)  // 627-digit values from 2^2080 up
        values.push_back(Capacity() + rnd.Below(ten628 - Capacity()));
    // Runs(2080) sets bit 2079, so the sums lie at 2^2080 + 2^2079 or above.
    for (int i = 0; i < 10; ++i) values.push_back(Capacity() + rnd.Runs(2080));
    for (const mpz_class& v : values) {
        const std::string zeros(static_cast<std::size_t>(rnd.OneIn(3) ? rnd.Between(1, 50) : 0),
                                '0');
        if (!budget.Check(CheckTooLarge(zeros + v.get_str(10), rnd))) return;
        // The limit is reached before a bad character further on.
        if (!budget.Check(CheckTooLarge(v.get_str(10) + "x1", rnd))) return;
    }
}

AssertionResult CheckBadCharacter(const std::string& prefix, const std::string& bad,
                                  const std::string& tail, TRandom& rnd) {
    const std::string text = prefix + bad + tail;
    TCall call("StrToBigNum(text, N)");
    call.Note("text = " + text);
    // GMP refuses to build a number from an empty string, so a missing prefix is turned into zero
    // here.
    const mpz_class before = prefix.empty() ? mpz_class(0) : mpz_class(prefix, 10);
    TGuarded<TBigNum> n;
    rnd.FillJunk(n.rec);
    std::string message;
    bool converted = false;
    // The inner handler takes EConvertError before Run can file it under other exceptions. Run
    // then reports a normal return, so converted, not the outcome, tells whether the expected
    // error came.
    const TOutcome o = Run([&] {
        try {
            StrToBigNum(text, n.rec);
        } catch (const rtl::EConvertError& e) {
            converted = true;
            message = e.what();
        }
    });
    if (!converted) return call.Fail() << Describe(o) << ", expected rtl::EConvertError";
    // The character is quoted with all its bytes, so a routine that cut a multi-byte character
    // apart would fail here.
    const std::string want = "'" + bad + "' is not a valid integer value";
    if (message != want)
        return call.Fail() << "message \"" << message << "\", expected \"" << want << "\"";
    RETURN_IF_FAILED(call, "guards", GuardsIntact(n));
    // The tail must leave no trace: prefix "12" with tail "123" gives 12. The words above the
    // count must have been cleared as well.
    RETURN_IF_FAILED(call, "N must hold the digits before the bad character", Holds(n.rec, before));
    return AssertionSuccess();
}

TEST(Refusals, EachKindHasItsOwnMessage) {
    const EBigNum tooLarge(TRefusal::TooLarge), zero(TRefusal::ZeroDivisor);
    EXPECT_EQ(tooLarge.kind(), TRefusal::TooLarge);
    EXPECT_EQ(zero.kind(), TRefusal::ZeroDivisor);
    // The wording is left open: each message must say something, and the two must differ.
    EXPECT_STRNE(tooLarge.what(), "");
    EXPECT_STRNE(zero.what(), "");
    EXPECT_STRNE(tooLarge.what(), zero.what());
}

TEST(Conversion, BadCharacterLeavesTheDigitsBeforeIt) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("Conversion.BadCharacter");
    TFailureBudget budget;
    // "/" and ":" are the neighbours of "0" and "9" in ASCII and catch a digit range that is off
    // by one. The last three entries are UTF-8 characters of two, three and four bytes.
    const char* const bad[] = {"x",
                               " ",
                               "-",
                               "+",
                               "/",
                               ":",
                               ".",
                               "\t",
                               "A",
                               "\x7f",
                               "\xd0\x96",
                               "\xe2\x82\xac",
                               "\xf0\x9f\x98\x80"};
    for (const char* b : bad)
        for (int digits : {0, 1, 9, 10, 19, 20, 300, 626}) {
            // The number drawn is at most 2^2079 and the prefix is the front part of its digits,
            // so the limit cannot be met before the bad character. When the number has fewer
            // digits than asked for, substr returns what there is.
            const std::string prefix = digits == 0
                                           ? ""
                                           : rnd.Below(mpz_class(1) + Capacity() / 2)
                                                 .get_str(10)
                                                 .substr(0, static_cast<std::size_t>(digits));
            // After the bad character: nothing, digits, another bad character, or
            // enough digits to pass 2^2080 (the bad character comes first).
            static const std::string kTails[] = {"", "123", "y9", std::string(700, '9')};
            const std::string& tail = kTails[rnd.Below(4)];
            if (!budget.Check(CheckBadCharacter(prefix, b, tail, rnd))) return;
        }
}

AssertionResult CheckPrintsPaddedRecord(const mpz_class& v, int count) {
    TCall call("BigNumToStr(N, text), N with zero limbs above its top limb");
    // count must be at least the limb count of v, as BigNum cannot build a record that is too
    // small for its value.
    const TBigNum n = BigNum(v, count);
    call.Record("N", n);
    std::string printed = "junk";
    const TOutcome o = Run([&] { BigNumToStr(n, printed); });
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    if (printed != v.get_str(10))
        return call.Fail() << "printed " << printed << ", expected " << v.get_str(10);
    return AssertionSuccess();
}

TEST(Conversion, PrintsRecordsWithZeroTopLimbs) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("Conversion.ZeroTopLimbs");
    TFailureBudget budget;
    // Starts at 2 because a one-limb record has no room for an empty limb above its value.
    for (int count = 2; count <= kLimbs; ++count) {
        // Stays below count, so at least one limb at the top is zero.
        const int used = rnd.Between(1, count - 1);
        if (!budget.Check(CheckPrintsPaddedRecord(rnd.Limbs(used), count))) return;
        if (!budget.Check(CheckPrintsPaddedRecord(0, count))) return;
    }
}

AssertionResult CheckTruncateProduct(const mpz_class& v, TRandom& rnd) {
    TCall call("TruncateProduct(P, N)");
    call.Arg("P", v);
    const TBigProduct p = Product(v);
    // The call gets this copy, and p stays behind to show whether the input was changed.
    TBigProduct input = p;
    TGuarded<TBigNum> n;
    rnd.FillJunk(n.rec);
    const TOutcome o = Run([&] { TruncateProduct(input, n.rec); });
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "guards", GuardsIntact(n));
    RETURN_IF_FAILED(call, "P changed", SameWords(input, p));
    // The count is the smaller of P's count and 65 and is not lowered for zero limbs. For P =
    // 2^2112 + 5, which has 67 limbs, the result is 5 with count 65.
    const int count = LimbCount(v) < kLimbs ? LimbCount(v) : kLimbs;
    RETURN_IF_FAILED(call, "N must be words 0..65 of P, the count capped at 65",
                     Holds(n.rec, v % Capacity(), count));
    return AssertionSuccess();
}

TEST(Conversion, TruncateProductKeepsTheLow65Limbs) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("Conversion.TruncateProduct");
    TFailureBudget budget;
    for (int count = 1; count <= kMaxProductLimbs; ++count)
        for (int i = 0; i < 3; ++i)
            if (!budget.Check(CheckTruncateProduct(rnd.Limbs(count), rnd))) return;
    // Limbs 66.. non-zero above a zero limb 65: the result keeps count 65.
    for (int high = 66; high <= kMaxProductLimbs; ++high)
        if (!budget.Check(CheckTruncateProduct(
                rnd.Limbs(rnd.Between(1, 64)) + LimbPower(high - 1) * rnd.NonZeroLimbs(1), rnd)))
            return;
}

// ---- Comparison ---------------------------------------------------------------

TEST(Compare, EveryCountPair) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("Compare");
    TFailureBudget budget;
    for (int round = 0; round < kRounds; ++round)
        for (int ca = 1; ca <= kLimbs; ++ca)
            for (int cb = 1; cb <= kLimbs; ++cb) {
                const mpz_class a = rnd.Limbs(ca);
                if (!budget.Check(Compare(a, rnd.Limbs(cb)))) return;
                // With different counts the longer operand is the larger one. The cases below need
                // equal counts, where the limbs decide.
                if (ca != cb) continue;
                // Equal operands, and operands that differ in a single limb.
                if (!budget.Check(Compare(a, a))) return;
                // k counts limbs from 0 for the lowest. The next lines cut that limb out of a and
                // put a random word in its place, so the two operands agree everywhere else.
                const int k = rnd.Below(ca);
                const mpz_class limb = (a / LimbPower(k)) % LimbPower(1);
                mpz_class other = a - limb * LimbPower(k) + mpz_class(rnd.Word()) * LimbPower(k);
                // A zero word in the top place would shorten the number, and the counts would then
                // decide. Such a draw is skipped.
                if (LimbCount(other) == ca && !budget.Check(Compare(a, other))) return;
                // A non-zero limb also means that a is not zero, so a - 1 cannot become negative.
                if (limb != 0 && !budget.Check(Compare(a, a - 1))) return;
                // If a consists of ones throughout, a + 1 needs another limb, and at 65 limbs no
                // record could hold it.
                if (LimbCount(a + 1) == ca && !budget.Check(Compare(a, a + 1))) return;
            }
}

// ---- Addition -----------------------------------------------------------------
//
// AddMod runs in one pass of adcx/adox chains where the processor has ADX
// (gUseAdx), in passes of their own otherwise: the tests run both.

// The AddMod and SubMod paths this processor runs: in passes always, the
// one-pass path where it has ADX.
std::vector<bool> AdxChoices() {
    // The flag is read once, before a test starts to override it. The list is complete when the
    // loop over it begins, so switching the flag to false for the first pass does not lose the
    // second.
    std::vector<bool> choices = {false};
    if (detail::gUseAdx) choices.push_back(true);
    return choices;
}

TEST(AddMod, EveryCountPairAgainstEveryKindOfC) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("AddMod");
    TFailureBudget budget;
    for (const bool adx : AdxChoices()) {
        const bigcalc::support::TScopedChoice choice(detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "one pass (adx)" : "in passes");
        for (int round = 0; round < kRounds; ++round)
            for (int ca = 1; ca <= kLimbs; ++ca)
                for (int cb = 1; cb <= kLimbs; ++cb) {
                    const mpz_class a = rnd.Limbs(ca), b = rnd.Limbs(cb), sum = a + b;
                    // For A = 6 and B = 4 the sum is 10: C = 10 gives 0, C = 11 leaves 10, C = 7
                    // gives 3 and C = 3 gives 7, not 1.
                    std::vector<mpz_class> cs = {0,
                                                 rnd.Limbs(rnd.Between(1, kLimbs)),
                                                 sum,
                                                 sum + 1,
                                                 sum - rnd.Below(sum / 2 + 1),  // S <= sum < 2C
                                                 rnd.Below(sum / 2 + 1)};  // sum >= 2C stays >= C
                    // A C above both operands is the ordinary modular case: the sum stays below
                    // 2C, so one subtraction is a full reduction. top + 1 is the smallest such C.
                    const mpz_class top = a > b ? a : b;  // A, B < C: (A + B) mod C
                    cs.push_back(top + 1 + rnd.Below(sum + 1));
                    cs.push_back(top + 1);
                    for (const mpz_class& c : cs) {
                        // Two large operands can push the derived values to 2^2080 or more, and
                        // then C itself has no record.
                        if (c >= Capacity()) continue;
                        if (!budget.Check(Add(a, b, c, rnd))) return;
                    }
                    if (ca == cb && !budget.Check(Add(a, a, rnd.Limbs(ca), rnd))) return;
                }
    }
}

TEST(AddMod, SumsOf2080BitsOrMore) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("AddMod.PastCapacity");
    TFailureBudget budget;
    for (const bool adx : AdxChoices()) {
        const bigcalc::support::TScopedChoice choice(detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "one pass (adx)" : "in passes");
        for (int i = 0; i < 300; ++i) {
            const mpz_class a = rnd.NonZeroLimbs(kLimbs);
            // In this case B lies between 2^2080 - A and 2^2080 - 1: it still fits, and the sum is
            // sure to carry out of limb 65. A must be non-zero, as it bounds the draw.
            const mpz_class b = i % 3 == 0 ? Capacity() - a + rnd.Below(a)  // A + B >= 2^2080
                                           : rnd.NonZeroLimbs(rnd.Between(1, kLimbs));
            const mpz_class sum = a + b;
            std::vector<mpz_class> cs = {0, a, b, rnd.Limbs(rnd.Between(1, kLimbs))};
            if (sum >= Capacity()) {
                // What the sum has beyond 2^2080. C has to be larger than this for the result to
                // fit, so the boundary lies between over and over + 1.
                const mpz_class over = sum - Capacity();
                cs.push_back(over + 1);                                     // result 2^2080 - 1
                cs.push_back(over);                                         // result 2^2080
                // over is at most 2^2080 - 2, reached with two of the largest operands, so the
                // bound of this draw is at least 1.
                cs.push_back(over + 1 + rnd.Below(Capacity() - over - 1));  // fits
                cs.push_back(rnd.Below(over + 1));                          // refused
            }
            for (const mpz_class& c : cs) {
                if (c >= Capacity()) continue;
                if (!budget.Check(Add(a, b, c, rnd))) return;
            }
        }
        // The largest operands.
        const mpz_class top = Capacity() - 1;
        // The sum is 2 * top. C = top gives top, which fits; C = top - 1 already gives 2^2080, and
        // the smaller ones give more.
        for (const mpz_class& c : std::vector<mpz_class>{0, 1, top, top - 1, top / 2})
            if (!budget.Check(Add(top, top, c, rnd))) return;
    }
}

// ---- Subtraction --------------------------------------------------------------
//
// SubMod's A + C - B (A <= B) runs in one pass of adcx/adox chains where the
// processor has ADX, in passes otherwise: the tests run both (AdxChoices).

TEST(SubMod, EveryCountPairInEachBranch) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("SubMod");
    TFailureBudget budget;
    for (const bool adx : AdxChoices()) {
        const bigcalc::support::TScopedChoice choice(detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "one pass (adx)" : "in passes");
        // Counted anew for each code path, so that one path cannot make up for a branch the other
        // has missed.
        int branches[3] = {0, 0, 0};
        for (int round = 0; round < kRounds; ++round)
            for (int ca = 1; ca <= kLimbs; ++ca)
                for (int cb = 1; cb <= kLimbs; ++cb) {
                    const mpz_class a = rnd.Limbs(ca), b = rnd.Limbs(cb);
                    std::vector<mpz_class> cs = {0, rnd.Limbs(rnd.Between(1, kLimbs))};
                    if (a <= b) {
                        const mpz_class gap = b - a;
                        // A + C equals B here, so the difference is zero but keeps its n limbs.
                        cs.push_back(gap);                           // D = 0 in n limbs
                        // C lies between gap + 1 and 2 * gap + 1, which makes the result 1 to gap
                        // + 1.
                        cs.push_back(gap + 1 + rnd.Below(gap + 1));  // no wrap
                        // Any C below the gap leaves A + C short of B. With a gap of zero there is
                        // no such C, and the draw would have an empty range.
                        if (gap > 0) cs.push_back(rnd.Below(gap));   // wraps
                        if (gap > 0) cs.push_back(gap - 1);          // wraps to 2^(32n) - 1
                    }
                    for (const mpz_class& c : cs) {
                        if (c >= Capacity()) continue;
                        if (!budget.Check(Sub(a, b, c, rnd, branches))) return;
                    }
                    if (ca == cb) {  // equal operands give C
                        // These calls pass no counters, so the totals below rest on the drawn
                        // pairs alone.
                        if (!budget.Check(Sub(a, a, rnd.Limbs(rnd.Between(1, kLimbs)), rnd)))
                            return;
                        if (!budget.Check(Sub(a, a, 0, rnd))) return;
                    }
                }
        // Shows that the operands reached the branch. Without these totals a change in the
        // generator could stop a branch from being tried while the test still passed.
        EXPECT_GT(branches[0], 100);
        EXPECT_GT(branches[1], 100);
        EXPECT_GT(branches[2], 100);
    }
}

// A <= B with A + C at 2^(32k) and around it, for every top count k of A
// and C (odd ones carry into a word of their own, even ones into the high
// half of their top word): D's count is k + 1 exactly when A + C reaches
// 2^(32k) (below 65 limbs), B's when that is larger, and D = A + C - B
// whether the carry was kept or, at 65 limbs, dropped.
TEST(SubMod, MinuendCarriesIntoANewLimb) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("SubMod.CarriedMinuend");
    TFailureBudget budget;
    for (const bool adx : AdxChoices()) {
        const bigcalc::support::TScopedChoice choice(detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "one pass (adx)" : "in passes");
        for (int k = 1; k <= kLimbs; ++k)
            for (int i = 0; i < 12; ++i) {
                const mpz_class power = LimbPower(k);
                // B of k limbs (or one or two more), A <= B of k limbs or fewer.
                const int cb = std::min(kLimbs, k + (i % 4 == 3 ? 1 + i % 2 : 0));
                const mpz_class b = rnd.NonZeroLimbs(cb);
                mpz_class a = i % 5 == 0 ? b : rnd.Limbs(rnd.Between(1, k));
                // With A > B the routine would return A - B without using C, so A is lowered to B
                // to stay in the branch that adds C.
                if (a > b) a = b;
                // The lines below need 0 < A < 2^(32k): A bounds a draw, and the gap must come out
                // positive.
                if (a == 0 || a >= power) continue;
                // A + C = 2^(32k) - 1, 2^(32k), just past it, anywhere up to A more.
                const mpz_class gap = power - a;
                for (const mpz_class& c :
                     {mpz_class(gap - 1), gap, mpz_class(gap + 1), mpz_class(gap + rnd.Below(a))}) {
                    if (c >= power) continue;  // C has at most k limbs
                    if (!budget.Check(Sub(a, b, c, rnd))) return;
                }
            }
    }
}

TEST(SubMod, MinuendOf2080BitsOrMore) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("SubMod.PastCapacity");
    TFailureBudget budget;
    for (const bool adx : AdxChoices()) {
        const bigcalc::support::TScopedChoice choice(detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "one pass (adx)" : "in passes");
        for (int i = 0; i < 300; ++i) {
            // A <= B and A + C >= 2^2080: the carry of A + C is kept, D = A + C - B.
            const mpz_class b = rnd.NonZeroLimbs(kLimbs);
            // A stays at or below B, in a quarter of the draws equal to it, so that the branch
            // that adds C is taken.
            const mpz_class a = rnd.OneIn(4) ? b : rnd.Below(b);
            if (a == 0) continue;
            // C runs from 2^2080 - A to 2^2080 - 1. A + C exceeds 2^2080 by less than A, hence by
            // less than B, so after the subtraction the result fits again.
            const mpz_class c = Capacity() - a + rnd.Below(a);
            if (!budget.Check(Sub(a, b, c, rnd))) return;
        }
        const mpz_class top = Capacity() - 1;
        EXPECT_TRUE(Sub(top, top, top, rnd));
        EXPECT_TRUE(Sub(0, top, 0, rnd));  // wraps to 1
        // 1 + top is exactly 2^2080, so the 65 stored limbs of the sum are zero and the carry
        // alone holds its value. Taking top away leaves 1.
        EXPECT_TRUE(Sub(1, top, top, rnd));
    }
}

// ---- Multiplication -----------------------------------------------------------

TEST(MulProduct, EveryCountPair) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("MulProduct");
    TFailureBudget budget;
    for (int round = 0; round < kRounds; ++round)
        for (int ca = 1; ca <= kLimbs; ++ca)
            for (int cb = 1; cb <= kLimbs; ++cb) {
                if (!budget.Check(Mul(rnd.Limbs(ca), rnd.Limbs(cb), false, rnd))) return;
                // Equal operands run with the flag set and unset, so squaring and the general case
                // must give the same product.
                if (ca == cb) {
                    const mpz_class a = rnd.Limbs(ca);
                    if (!budget.Check(Mul(a, a, true, rnd))) return;
                    if (!budget.Check(Mul(a, a, false, rnd))) return;
                }
            }
    for (int shape = 0; shape < kShapes; ++shape)  // the largest products of each shape
        if (!budget.Check(Mul(Shaped(rnd, kLimbs, shape), Shaped(rnd, kLimbs, 4), false, rnd)))
            return;
    EXPECT_TRUE(Mul(0, Capacity() - 1, false, rnd));
    // The square of 2^2080 - 1 has 4160 bits and fills all 130 limbs.
    EXPECT_TRUE(Mul(Capacity() - 1, Capacity() - 1, true, rnd));
}

TEST(MulShort, EveryCountPair) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("MulShort");
    TFailureBudget budget;
    for (int round = 0; round < kRounds; ++round)
        for (int ca = 1; ca <= kLimbs; ++ca)
            for (int cb = 1; cb <= kLimbs; ++cb) {
                // The counts settle many cases. Up to a sum of 65 the product fits; from 67 on a
                // non-zero product is at least 2^2080 and is refused. At 66 it depends on the
                // values.
                if (!budget.Check(MulShortOf(rnd.Limbs(ca), rnd.Limbs(cb), false, rnd))) return;
                if (ca == cb) {
                    const mpz_class a = rnd.Limbs(ca);
                    if (!budget.Check(MulShortOf(a, a, true, rnd))) return;
                }
            }
}

TEST(MulShort, RefusesExactlyTheProductsOf2080BitsOrMore) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("MulShort.Limit");
    TFailureBudget budget;
    // 2^k * 2^(2080-k) is refused, 2^k * (2^(2080-k) - 1) fits.
    if (!budget.Check(MulShortOf(1, Capacity() - 1, false, rnd))) return;
    // Steps of one to five bits move the two powers through different positions in their limbs. k
    // stays within 1..2079, so both factors are at least 2 and have records of their own.
    for (unsigned long k = 1; k < 2080; k += 1 + static_cast<unsigned long>(rnd.Below(5))) {
        if (!budget.Check(MulShortOf(TwoTo(k), TwoTo(2080 - k), false, rnd))) return;
        if (!budget.Check(MulShortOf(TwoTo(k), TwoTo(2080 - k) - 1, false, rnd))) return;
    }
    // All-ones operands whose counts add up to 65 fit, to 66 do not.
    for (int i = 1; i < kLimbs; ++i) {
        if (!budget.Check(MulShortOf(LimbPower(i) - 1, LimbPower(kLimbs - i) - 1, false, rnd)))
            return;
        if (!budget.Check(MulShortOf(LimbPower(i) - 1, LimbPower(kLimbs + 1 - i) - 1, false, rnd)))
            return;
    }
    // For a random A: B = floor((2^2080 - 1) / A) fits, B + 1 does not.
    for (int i = 0; i < 400; ++i) {
        const mpz_class a = rnd.NonZeroLimbs(rnd.Between(1, kLimbs));
        const mpz_class b = (Capacity() - 1) / a;
        // For A = 1, B is the largest value itself and B + 1 would have no record.
        if (b >= Capacity() - 1) continue;
        if (!budget.Check(MulShortOf(a, b, false, rnd))) return;
        // The operands are swapped here, so the refusal is also met with the quotient in first
        // place.
        if (!budget.Check(MulShortOf(b + 1, a, false, rnd))) return;
    }
    // Squares about the square root of 2^2080.
    const mpz_class root = TwoTo(1040);
    // (2^1040 - 1)^2 = 2^2080 - 2^1041 + 1 fits, while the square of 2^1040 is the first one that
    // does not.
    for (const mpz_class& a : std::vector<mpz_class>{root - 1, root, root + 1})
        if (!budget.Check(MulShortOf(a, a, true, rnd))) return;
}

// ---- Division -----------------------------------------------------------------

TEST(DivMod, EveryCountPair) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("DivMod");
    TFailureBudget budget;
    for (int round = 0; round < kRounds; ++round)
        for (int ca = 1; ca <= kLimbs; ++ca)
            for (int cb = 1; cb <= kLimbs; ++cb) {
                // cb also runs above ca, where the quotient is zero and the remainder is A.
                if (!budget.Check(Div(rnd.Limbs(ca), rnd.NonZeroLimbs(cb), rnd))) return;
                if (ca == cb) {
                    const mpz_class a = rnd.NonZeroLimbs(ca);
                    if (!budget.Check(Div(a, a, rnd))) return;
                }
            }
}

// Dividends just below a multiple of the divisor, A = Q*B - d: the trial
// digit taken from the top limbs is one too large, so the division must add
// the divisor back.
TEST(DivMod, DividendsJustBelowAMultiple) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("DivMod.AddBack");
    TFailureBudget budget;
    for (int cb = 1; cb <= kLimbs; ++cb)
        for (int i = 0; i < 8; ++i) {
            const mpz_class b = rnd.NonZeroLimbs(cb);
            // The most limbs Q can have while Q * B may still fit in 65. The product can need one
            // limb more, so the loop below checks each dividend.
            const int room = kLimbs - cb + 1;
            const mpz_class q = rnd.NonZeroLimbs(rnd.Between(1, room));
            const mpz_class d = i % 2 == 0 ? mpz_class(1 + rnd.Below(3)) : 1 + rnd.Below(b);
            // Besides the value just below the multiple, the multiple itself gives remainder 0,
            // and Q * B + B - 1 gives the largest remainder there is.
            for (const mpz_class& a : std::vector<mpz_class>{q * b - d, q * b, q * b + b - 1}) {
                // Q * B - d can be negative for tiny operands: Q = 1, B = 1 and d = 3 give -2.
                if (a < 0 || a >= Capacity()) continue;
                if (!budget.Check(Div(a, b, rnd))) return;
            }
        }
    // (2^65 + 1) / (2^64 + 1) and its kind in wider limbs: the last digit needs the add-back.
    for (int n = 2; n < kLimbs; ++n)
        for (unsigned long bit = 0; bit < 32; bit += 7) {
            const mpz_class b = LimbPower(n) * TwoTo(bit) + 1;
            if (b >= Capacity()) continue;
            // 2B - 1 is B + (B - 1): the quotient is 1 with the largest remainder, though the
            // leading bits suggest 2. For n = 2 and bit = 0 this is 2^65 + 1 over 2^64 + 1.
            const mpz_class a = 2 * b - 1;
            if (a < Capacity() && !budget.Check(Div(a, b, rnd))) return;
        }
}

TEST(DivMod, FullDividendsAndSpecialDivisors) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("DivMod.Full");
    TFailureBudget budget;
    const mpz_class top = Capacity() - 1;
    for (int cb = 1; cb <= kLimbs; ++cb)
        for (int shape = 0; shape < kShapes; ++shape) {
            const mpz_class b = Shaped(rnd, cb, shape);
            // A one-limb draw may be zero. Zero divisors have a test of their own.
            if (b == 0) continue;
            if (!budget.Check(Div(top, b, rnd))) return;
            if (!budget.Check(Div(Shaped(rnd, kLimbs, shape), b, rnd))) return;
            if (!budget.Check(Div(rnd.NonZeroLimbs(kLimbs), b, rnd))) return;
        }
    // Top limbs with the highest bit set (no shift) and equal to 1 (shift 31).
    for (int cb = 1; cb <= kLimbs; ++cb) {
        const mpz_class low = rnd.Uniform(32ul * static_cast<unsigned long>(cb - 1));
        for (std::uint32_t t : {0x80000000u, 0xFFFFFFFFu, 1u, 0x80000001u}) {
            // low is below 2^(32(cb - 1)), so t becomes the top limb unchanged. For cb = 1 there
            // are no lower limbs and B is t itself.
            const mpz_class b = LimbPower(cb - 1) * t + low;
            if (!budget.Check(Div(rnd.NonZeroLimbs(kLimbs), b, rnd))) return;
            if (!budget.Check(Div(rnd.Limbs(rnd.Between(1, kLimbs)), b, rnd))) return;
        }
    }
}

TEST(DivMod, OutputsInTheRecordsOfTheInputs) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("DivMod.Aliased");
    TFailureBudget budget;
    for (int ca = 1; ca <= kLimbs; ++ca)
        for (int i = 0; i < 4; ++i) {
            const mpz_class a = rnd.Limbs(ca);
            // B has no more limbs than A, so the division works on limbs instead of returning A at
            // once, as it may when A is shorter. A value of B above A remains possible.
            const mpz_class b = rnd.NonZeroLimbs(rnd.Between(1, ca));
            if (!budget.Check(
                    CheckDivModAliased(a, b, a / b, a % b, static_cast<TDivAlias>(i), rnd)))
                return;
        }
}

// Div hands zeros to the check as quotient and remainder; what counts here is the refusal and the
// state of the records after it.
TEST(DivMod, RefusesAZeroDivisorBeforeWritingAnything) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("DivMod.Zero");
    TFailureBudget budget;
    for (int ca = 1; ca <= kLimbs; ++ca)
        if (!budget.Check(Div(rnd.Limbs(ca), 0, rnd))) return;
}

// ---- Reduction ----------------------------------------------------------------

TEST(ReduceProduct, EveryCountPair) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("ReduceProduct");
    TFailureBudget budget;
    for (int round = 0; round < kRounds; ++round)
        for (int cu = 1; cu <= 2 * kLimbs; ++cu)
            for (int cc = 1; cc <= kLimbs; ++cc) {
                if (!budget.Check(Reduce(rnd.Limbs(cu), rnd.NonZeroLimbs(cc)))) return;
            }
    // Products of operands just below the modulus, the largest remainders.
    for (int cc = 1; cc <= kLimbs; ++cc) {
        const mpz_class c = rnd.NonZeroLimbs(cc);
        // x lies within an eighth of c below c - 1, so x * x is about as long as a product of
        // reduced operands gets. For c = 1 it is 0.
        const mpz_class x = c - 1 - rnd.Below(c / 8 + 1);
        if (!budget.Check(Reduce(x * x, c))) return;
        // This is c * c - 1 = (c - 1)(c + 1), whose remainder is c - 1, the largest possible.
        if (!budget.Check(Reduce(c * (c - 1) - 1 + c, c))) return;
        if (!budget.Check(Reduce(c, c))) return;
    }
}

// ---- Modular multiplication and exponentiation --------------------------------

TEST(MulMod, EveryCountPairOfOperandAndModulus) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("MulMod");
    TFailureBudget budget;
    for (int round = 0; round < kRounds; ++round)
        for (int ca = 1; ca <= kLimbs; ++ca)
            for (int cc = 1; cc <= kLimbs; ++cc) {
                const mpz_class a = rnd.Limbs(ca), c = rnd.NonZeroLimbs(cc);
                // A third of the draws use an operand already below the modulus; the others may be
                // longer than it.
                const mpz_class b = rnd.OneIn(3) ? rnd.Below(c) : rnd.Limbs(rnd.Between(1, kLimbs));
                if (!budget.Check(ModMul(a, b, c, TAlias::None, rnd))) return;
                // All three operands are the same value: the result is 0, or a refusal when the
                // single limb drawn is zero.
                if (ca == cc && !budget.Check(ModMul(a, a, a, TAlias::All, rnd))) return;
                if (cc % 8 == 0 && !budget.Check(ModMul(a, a, c, TAlias::AB, rnd))) return;
            }
    // Operands below the modulus, as the window passes them.
    for (int cc = 1; cc <= kLimbs; ++cc) {
        const mpz_class c = rnd.NonZeroLimbs(cc);
        // (c - 1)^2 leaves 1 for c > 1: with c = 10, 81 modulo 10 is 1. Both operands are the
        // largest a reduced value can be.
        if (!budget.Check(ModMul(c - 1, c - 1, c, TAlias::None, rnd))) return;
        if (!budget.Check(ModMul(rnd.Below(c), rnd.Below(c), c, TAlias::None, rnd))) return;
    }
}

TEST(MulMod, ModulusZeroIsRefusedAndOneGivesZero) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("MulMod.Small");
    TFailureBudget budget;
    for (int ca = 1; ca <= kLimbs; ca += 4) {
        const mpz_class a = rnd.Limbs(ca), b = rnd.Limbs(rnd.Between(1, kLimbs));
        // Zero must be refused, 1 gives zero whatever the operands are, and 2 leaves the parity of
        // the product.
        if (!budget.Check(ModMul(a, b, 0, TAlias::None, rnd))) return;
        if (!budget.Check(ModMul(a, b, 1, TAlias::None, rnd))) return;
        if (!budget.Check(ModMul(a, b, 2, TAlias::None, rnd))) return;
    }
    // The refusal must also work when operands, modulus and output are not separate records.
    EXPECT_TRUE(ModMul(0, 0, 0, TAlias::All, rnd));
}

TEST(PowMod, EveryModulusCount) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("PowMod");
    TFailureBudget budget;
    for (int cc = 1; cc <= kLimbs; ++cc)
        for (int i = 0; i < 6; ++i) {
            const mpz_class c = rnd.NonZeroLimbs(cc);
            // Every other base is already below C. The rest may have up to 65 limbs and must be
            // reduced before the first multiplication.
            const mpz_class a = i % 2 == 0 ? rnd.Below(c) : rnd.Limbs(rnd.Between(1, kLimbs));
            // Short exponents keep the run time down; the shapes reach the
            // exponents of all ones, a lone top bit and one-limb-apart bits.
            const mpz_class b = rnd.Limbs(rnd.Between(1, 2));
            if (!budget.Check(ModPow(a, b, c, TAlias::None, rnd))) return;
        }
    // Exponents of every limb count against small moduli.
    for (int cb = 1; cb <= kLimbs; ++cb) {
        // Moduli of one to three limbs keep each product short while the exponent grows to 65
        // limbs.
        const mpz_class c = rnd.NonZeroLimbs(rnd.Between(1, 3));
        if (!budget.Check(
                ModPow(rnd.Limbs(rnd.Between(1, kLimbs)), rnd.Limbs(cb), c, TAlias::None, rnd)))
            return;
    }
    // Exponent 2^33 (the count shortens only when the top limb empties).
    EXPECT_TRUE(ModPow(3, TwoTo(33), 1000003, TAlias::None, rnd));
    const mpz_class x = rnd.NonZeroLimbs(2);
    EXPECT_TRUE(ModPow(x, x, rnd.NonZeroLimbs(3), TAlias::AB, rnd));
    EXPECT_TRUE(ModPow(x, x, x, TAlias::All, rnd));  // 0
    // The exponent must be looked at before the modulus: with zeros throughout the answer is still
    // 1, not a refusal.
    EXPECT_TRUE(ModPow(0, 0, 0, TAlias::All, rnd));  // 1
    EXPECT_TRUE(ModPow(rnd.NonZeroLimbs(4), 0, 0, TAlias::None, rnd));
}

// Odd moduli, powers of two and odd parts times powers of two, the power of
// two ending on and about the limb boundaries; bases below, at and above C.
TEST(PowMod, OddEvenAndPowerOfTwoModuli) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("PowMod.Moduli");
    TFailureBudget budget;
    for (unsigned long k : {1ul, 2ul, 3ul, 31ul, 32ul, 33ul, 63ul, 64ul, 65ul, 96ul, 127ul, 128ul,
                            129ul, 1000ul, 1024ul, 2047ul, 2048ul, 2049ul, 2079ul}) {
        const mpz_class power = TwoTo(k);
        // The most limbs the odd factor can have before the product is sure to outgrow a record. A
        // product that is still too large is skipped below.
        const int room = kLimbs - LimbCount(power) + 1;
        std::vector<mpz_class> mods = {power, power * 3, power - 1, power + 1};
        // The | 1 makes the factor odd, so the modulus contains exactly k factors of two.
        mods.push_back(power * (rnd.NonZeroLimbs(rnd.Between(1, room)) | 1));
        for (const mpz_class& c : mods) {
            if (c >= Capacity()) continue;
            // c - 1 behaves like -1 and gives 1 or c - 1 depending on the parity of the exponent.
            // c itself gives 0 and c + 1 behaves like 1, provided the base is reduced first.
            const std::vector<mpz_class> bases = {0,
                                                  1,
                                                  2,
                                                  c - 1,
                                                  c,
                                                  c + 1,
                                                  rnd.Below(c),
                                                  rnd.Limbs(rnd.Between(1, kLimbs)),
                                                  power * 7 + 1};
            for (const mpz_class& a : bases) {
                if (a >= Capacity()) continue;
                // With base 2 the exponent k lands on the modulus itself: for k = 3, 2^3 is 0
                // modulo 8, 1 modulo 7 and 8 modulo 9.
                for (const mpz_class& b : std::vector<mpz_class>{
                         1, 2, 3, mpz_class(static_cast<unsigned long>(k)), rnd.NonZeroLimbs(1),
                         rnd.NonZeroLimbs(rnd.Between(1, 2))})
                    if (!budget.Check(ModPow(a, b, c, TAlias::None, rnd))) return;
            }
        }
    }
}

TEST(PowMod, FullSizeOperands) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("PowMod.Full");
    TFailureBudget budget;
    // Few of these: each is some two thousand 65-limb modular products.
    for (int shape : {1, 4, 0}) {
        const mpz_class c = Shaped(rnd, kLimbs, shape);
        if (!budget.Check(
                ModPow(rnd.NonZeroLimbs(kLimbs), Shaped(rnd, kLimbs, shape), c, TAlias::None, rnd)))
            return;
    }
    // The base is one less than the modulus, so its cube leaves the base again, 2^2080 - 2. Each
    // value here fills all 65 limbs.
    EXPECT_TRUE(ModPow(Capacity() - 2, 3, Capacity() - 1, TAlias::None, rnd));
}

TEST(PowMod, ExponentZeroGivesOneAndModulusZeroIsRefused) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("PowMod.Small");
    TFailureBudget budget;
    for (int ca = 1; ca <= kLimbs; ca += 8) {
        const mpz_class a = rnd.Limbs(ca);
        // The moduli 0 and 1 separate the rules: exponent 0 gives 1 for both, while a non-zero
        // exponent is refused modulo 0 and gives 0 modulo 1.
        const std::vector<mpz_class> mods = {0, 1, 2, rnd.NonZeroLimbs(rnd.Between(1, kLimbs))};
        for (const mpz_class& c : mods) {
            if (!budget.Check(ModPow(a, 0, c, TAlias::None, rnd))) return;  // 1
            if (!budget.Check(ModPow(0, 0, c, TAlias::None, rnd))) return;  // 1
            if (!budget.Check(ModPow(a, 1, c, TAlias::None, rnd))) return;  // refused for C=0
            if (!budget.Check(ModPow(0, rnd.NonZeroLimbs(1), c, TAlias::None, rnd))) return;
            if (!budget.Check(ModPow(a, rnd.NonZeroLimbs(1), c, TAlias::None, rnd))) return;
        }
    }
}

// ---- Bit routines ---------------------------------------------------------------

TEST(BitRoutines, LeadingZeroBitsOfEveryBitLength) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("LeadingZeroBits");
    for (int bits = 0; bits <= 32; ++bits)
        for (int i = 0; i < 20; ++i) {
            std::uint32_t x = 0;
            if (bits > 0) {
                // The highest bit of a number of this length. The random word fills the places
                // below it, so the bit length is exact; for bits = 1 the mask is zero and x is 1.
                const std::uint32_t top = 1u << (bits - 1);
                x = top | (rnd.Word() & (top - 1));
                // Two fixed cases per length, the top bit alone and ones from the top down, so the
                // lower bits can be seen to have no influence.
                if (i == 1) x = top;
                if (i == 2) x = top | (top - 1);
            }
            // For x = 0 the standard function gives 32, which LeadingZeroBits must match.
            ASSERT_EQ(LeadingZeroBits(x), std::countl_zero(x)) << "x = 0x" << std::hex << x;
        }
}

TEST(BitRoutines, ShiftLeftInPlaceEveryCountAndShift) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("ShiftLeftInPlace");
    TFailureBudget budget;
    for (int count = 1; count <= kLimbs; ++count) {
        for (int s = 0; s < 32; ++s)
            if (!budget.Check(ShiftLeft(rnd.Limbs(count), s))) return;
        // The callers' shift: the top limb's leading zero bits.
        const mpz_class v = rnd.NonZeroLimbs(count);
        // Dividing by 2^(32(count - 1)) leaves the top limb. It is non-zero, so the shift is at
        // most 31; a top limb of 1 gives exactly that.
        const int s = std::countl_zero(
            static_cast<std::uint32_t>(mpz_class(v / LimbPower(count - 1)).get_ui()));
        if (!budget.Check(ShiftLeft(v, s))) return;
    }
}

AssertionResult CheckIsOddIsZero(const mpz_class& v, int count) {
    TCall call("IsOdd(N), IsZero(N)");
    const TBigNum n = BigNum(v, count);
    call.Record("N", n);
    TBigNum in = n;
    // -1 is not a valid answer, so a result that was never assigned cannot pass for even or odd.
    int odd = -1;
    bool zero = false;
    const TOutcome o = Run([&] {
        odd = IsOdd(in);
        zero = IsZero(in);
    });
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "N changed", SameWords(in, n));
    // GMP promises no more than a non-zero value for odd numbers, while IsOdd is expected to
    // return exactly 1 or 0.
    const int wantOdd = mpz_odd_p(v.get_mpz_t()) ? 1 : 0;
    if (odd != wantOdd) return call.Fail() << "IsOdd gave " << odd << ", expected " << wantOdd;
    if (zero != (v == 0)) return call.Fail() << "IsZero gave " << zero;
    return AssertionSuccess();
}

TEST(BitRoutines, HalveIsOddIsZeroEveryCount) {
    SCOPED_TRACE(SeedNote());
    TRandom rnd("HalveInPlace");
    TFailureBudget budget;
    for (int count = 1; count <= kLimbs; ++count)
        for (int shape = 0; shape < kShapes; ++shape) {
            const mpz_class v = Shaped(rnd, count, shape);
            if (!budget.Check(Halve(v))) return;
            // v + 1 has the other parity, so each shape is halved with its lowest bit set and
            // clear. At 2^2080 - 1 there is no room to add, and v is used again.
            if (!budget.Check(Halve(v + (v < Capacity() - 1 ? 1 : 0)))) return;
            if (!budget.Check(CheckIsOddIsZero(v, 0))) return;
        }
    // A top limb of 1 empties: the count drops by one.
    for (int count = 2; count <= kLimbs; ++count)
        if (!budget.Check(Halve(LimbPower(count - 1) + rnd.Limbs(count - 1)))) return;
    EXPECT_TRUE(Halve(0));
    EXPECT_TRUE(Halve(1));
    // Records with zero limbs above the top limb, as SubMod leaves them.
    for (int count = 1; count <= kLimbs; ++count) {
        // Zero in count limbs: IsZero has to look at the limbs, as the count alone says nothing
        // here.
        if (!budget.Check(CheckIsOddIsZero(0, count))) return;
        if (count > 1 &&
            !budget.Check(CheckIsOddIsZero(rnd.NonZeroLimbs(rnd.Between(1, count - 1)), count)))
            return;
        // One bit at the bottom of the top limb with zeros below it. IsZero must read up to the
        // last limb to find it, and IsOdd must not mistake it for a low bit unless count is 1.
        if (!budget.Check(CheckIsOddIsZero(LimbPower(count - 1), count))) return;
    }
}

}  // namespace
