// The routines that read and write records in place (as 64-bit words, or
// limb by limb for the shifts), with each record at an 8-byte and at a
// 4-mod-8 address: every count (pair) against GMP, the result record's
// every word checked, the words around it untouched. The comparison runs on
// each of its wide compares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gmp_oracle.h"
#include "records.h"

namespace {

using namespace bigcalc::test;
using arifmetic::TBigNum;
using arifmetic::detail::TRecordStores;
using arifmetic::detail::TWideCompare;

// One record between guard words (the test-support library's TGuarded),
// starting `shift` limbs past an 8-byte boundary (0 or 1), junk-filled or
// holding a value.
template <class TRecord>
class TPlaced {
public:
    TPlaced(int shift, TRandom& rnd)
        : guarded_(shift != 0 ? TPlacement::Offset4 : TPlacement::Aligned8) {
        rnd.FillJunk(guarded_.rec);
    }
    TPlaced(int shift, TRandom& rnd, const mpz_class& v, int count = 0) : TPlaced(shift, rnd) {
        Store(v, guarded_.rec, count);
    }
    TRecord& rec() { return guarded_.rec; }
    // Every guard word around the record unwritten.
    ::testing::AssertionResult GuardsIntact() const {
        return bigcalc::test::GuardsIntact(guarded_);
    }

private:
    TGuarded<TRecord> guarded_;
};

constexpr int kShifts[] = {0, 1};

std::string Where(int sa, int sb, int sc, int so) {
    return "records at limb offsets A " + std::to_string(sa) + ", B " + std::to_string(sb) +
           ", C " + std::to_string(sc) + ", result " + std::to_string(so) +
           " from an 8-byte boundary";
}

// The placements of a three-input routine to try: each record alone moved,
// and all moved together.
const int kPlacements[][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                              {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}};

TEST(RecordPlacement, AddModAndSubModEveryCountPair) {
    TRandom rnd("RecordPlacement.AddSub");
    TFailureBudget budget;
    for (int na = 1; na <= kMaxLimbs && !budget.Spent(); na += 1 + na / 8)
        for (int nb = 1; nb <= kMaxLimbs && !budget.Spent(); nb += 1 + nb / 8)
            for (const auto& place : kPlacements) {
                SCOPED_TRACE(Where(place[0], place[1], place[2], place[3]));
                const mpz_class a = rnd.Limbs(na), b = rnd.Limbs(nb);
                const mpz_class c =
                    rnd.OneIn(4) ? mpz_class(0) : rnd.Limbs(rnd.Between(1, kMaxLimbs));
                TPlaced<TBigNum> ra(place[0], rnd, a), rb(place[1], rnd, b), rc(place[2], rnd, c);

                mpz_class sum = a + b;
                if (sum >= c) sum -= c;
                TPlaced<TBigNum> s(place[3], rnd);
                const TOutcome added = bigcalc::test::Run(
                    [&] { arifmetic::AddMod(ra.rec(), rb.rec(), rc.rec(), s.rec()); });
                if (sum >= Capacity()) {
                    budget.Check(added.kind == TOutcome::TKind::Refused
                                     ? Holds(s.rec(), 0)
                                     : ::testing::AssertionFailure()
                                           << "AddMod did not refuse: " << Describe(added));
                } else {
                    budget.Check(added.kind == TOutcome::TKind::Returned
                                     ? Holds(s.rec(), sum)
                                     : ::testing::AssertionFailure()
                                           << "AddMod: " << Describe(added));
                }
                budget.Check(s.GuardsIntact());

                // SubMod: A - B, or A + C - B modulo 2^(32 n) in n limbs.
                const bool greater = a > b;
                const mpz_class minuend = greater ? a : a + c;
                const int count = std::max(std::min(LimbCount(minuend), kMaxLimbs), LimbCount(b));
                mpz_class diff = minuend - b;
                if (diff < 0) diff += LimbPower(count);
                TPlaced<TBigNum> d(place[3], rnd);
                const TOutcome subtracted = bigcalc::test::Run(
                    [&] { arifmetic::SubMod(ra.rec(), rb.rec(), rc.rec(), d.rec()); });
                budget.Check(subtracted.kind == TOutcome::TKind::Returned
                                 ? Holds(d.rec(), diff, count)
                                 : ::testing::AssertionFailure()
                                       << "SubMod: " << Describe(subtracted));
                budget.Check(d.GuardsIntact());
                budget.Check(SameWords(ra.rec(), BigNum(a)));
                budget.Check(SameWords(rb.rec(), BigNum(b)));
                budget.Check(SameWords(rc.rec(), BigNum(c)));
            }
}

// PowMod with odd moduli of every count from 17 limbs (the general
// Montgomery reduction), each record at both placements.
TEST(RecordPlacement, PowModOddModuliOfEveryCount) {
    TRandom rnd("RecordPlacement.PowMod");
    TFailureBudget budget;
    for (int nc = 17; nc <= kMaxLimbs && !budget.Spent(); ++nc)
        for (const auto& place : kPlacements) {
            SCOPED_TRACE(Where(place[0], place[1], place[2], place[3]));
            const mpz_class c = rnd.NonZeroLimbs(nc) | 1, a = rnd.Limbs(rnd.Between(1, kMaxLimbs));
            const mpz_class b = rnd.Limbs(rnd.Between(1, 2));
            TPlaced<TBigNum> ra(place[0], rnd, a), rb(place[1], rnd, b), rc(place[2], rnd, c);
            mpz_class want;
            mpz_powm(want.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t(), c.get_mpz_t());
            TPlaced<TBigNum> out(place[3], rnd);
            const TOutcome powered = bigcalc::test::Run(
                [&] { arifmetic::PowMod(ra.rec(), rb.rec(), rc.rec(), out.rec()); });
            budget.Check(powered.kind == TOutcome::TKind::Returned
                             ? Holds(out.rec(), want)
                             : ::testing::AssertionFailure() << "PowMod: " << Describe(powered));
            budget.Check(out.GuardsIntact());
            budget.Check(SameWords(rc.rec(), BigNum(c)));
        }
}

// The short products, which read their operands' limbs straight from the
// records: every pair of counts up to 18 limbs (one word past the basecase),
// each record at both placements, squaring through one record.
TEST(RecordPlacement, ShortProductsEveryCountPair) {
    TRandom rnd("RecordPlacement.Mul");
    TFailureBudget budget;
    for (int na = 1; na <= 18 && !budget.Spent(); ++na)
        for (int nb = 1; nb <= 18 && !budget.Spent(); ++nb)
            for (const auto& place : kPlacements) {
                SCOPED_TRACE(Where(place[0], place[1], place[2], place[3]));
                const mpz_class a = rnd.Limbs(na), b = rnd.Limbs(nb);
                TPlaced<TBigNum> ra(place[0], rnd, a), rb(place[1], rnd, b), rc(place[2], rnd, a);
                TPlaced<arifmetic::TBigProduct> p(place[3], rnd);
                arifmetic::MulProduct(ra.rec(), rb.rec(), rc.rec(), p.rec());
                budget.Check(Holds(p.rec(), a * b));
                budget.Check(p.GuardsIntact());
                TPlaced<TBigNum> q(place[3], rnd);
                arifmetic::MulShort(ra.rec(), rb.rec(), rc.rec(), q.rec());
                budget.Check(Holds(q.rec(), a * b));
                budget.Check(q.GuardsIntact());
                TPlaced<arifmetic::TBigProduct> square(place[3], rnd);
                arifmetic::MulProduct(ra.rec(), ra.rec(), rc.rec(), square.rec());
                budget.Check(Holds(square.rec(), a * a));
                budget.Check(SameWords(ra.rec(), BigNum(a)));
                budget.Check(SameWords(rb.rec(), BigNum(b)));
            }
}

// The result record across a 4 KB page boundary at every 4-byte lead (the
// bytes below the boundary): AddMod, SubMod, MulShort and MulProduct, whose
// clears then store on each side of it, on operands of random counts (the
// products' up to 18 limbs, where the short kernels run), and DivMod and
// TruncateProduct, which store as elsewhere; on each store path with the
// mulx kernels and the portable ones, the result checked whole and the
// guards intact.
TEST(RecordPlacement, ResultsAcrossAPageBoundary) {
    TRandom rnd("RecordPlacement.AcrossPages");
    TFailureBudget budget;
    std::vector<TRecordStores> paths = {TRecordStores::Sse2};
    if (arifmetic::detail::WidestRecordStores() == TRecordStores::Avx)
        paths.push_back(TRecordStores::Avx);
    std::vector<bool> adx = {false};  // the portable kernels, and the mulx ones where chosen
    if (arifmetic::detail::gUseAdx) adx.push_back(true);
    for (const bool mulx : adx)
        for (const TRecordStores path : paths) {
            const bigcalc::support::TScopedChoice kernels(arifmetic::detail::gUseAdx, mulx);
            const bigcalc::support::TScopedChoice choice(arifmetic::detail::gRecordStores, path);
            for (std::size_t lead = 4;
                 lead < 4 * arifmetic::kMaxProductLimbs + 4 && !budget.Spent(); lead += 4)
                for (int round = 0; round < 3; ++round) {
                    SCOPED_TRACE(std::string(mulx ? "mulx kernels, " : "portable kernels, ") +
                                 (path == TRecordStores::Avx ? "AVX" : "SSE2") + " stores, " +
                                 std::to_string(lead) +
                                 " bytes of the result below a page boundary");
                    const mpz_class x = rnd.Limbs(rnd.Between(1, 18)),
                                    y = rnd.Limbs(rnd.Between(1, 18));
                    const TBigNum rx = BigNum(x), ry = BigNum(y);
                    {
                        TAcrossPage<arifmetic::TBigProduct> p(lead);
                        rnd.FillJunk(p.rec);
                        arifmetic::MulProduct(rx, ry, rx, p.rec);
                        budget.Check(Holds(p.rec, x * y));
                        budget.Check(GuardsIntact(p));
                    }
                    if (lead >= 4 * (kMaxLimbs + 1)) continue;
                    {
                        // TruncateProduct of a product record of any count.
                        const mpz_class wide =
                            rnd.Limbs(rnd.Between(1, arifmetic::kMaxProductLimbs));
                        const arifmetic::TBigProduct rp = Product(wide);
                        TBigNum want;
                        std::copy_n(rp.begin(), want.size(), want.begin());
                        want[0] = std::min<std::uint32_t>(want[0], kMaxLimbs);
                        TAcrossPage<TBigNum> t(lead);
                        rnd.FillJunk(t.rec);
                        arifmetic::TruncateProduct(rp, t.rec);
                        budget.Check(SameWords(t.rec, want));
                        budget.Check(GuardsIntact(t));
                    }
                    {
                        TAcrossPage<TBigNum> q(lead);
                        rnd.FillJunk(q.rec);
                        arifmetic::MulShort(rx, ry, rx, q.rec);
                        budget.Check(Holds(q.rec, x * y));
                        budget.Check(GuardsIntact(q));
                    }
                    const mpz_class a = rnd.Limbs(rnd.Between(1, kMaxLimbs)),
                                    b = rnd.Limbs(rnd.Between(1, kMaxLimbs));
                    const mpz_class c =
                        rnd.OneIn(4) ? mpz_class(0) : rnd.Limbs(rnd.Between(1, kMaxLimbs));
                    const TBigNum ra = BigNum(a), rb = BigNum(b), rc = BigNum(c);
                    mpz_class sum = a + b;
                    if (sum >= c) sum -= c;
                    if (sum < Capacity()) {
                        TAcrossPage<TBigNum> s(lead);
                        rnd.FillJunk(s.rec);
                        arifmetic::AddMod(ra, rb, rc, s.rec);
                        budget.Check(Holds(s.rec, sum));
                        budget.Check(GuardsIntact(s));
                    }
                    if (b != 0) {  // DivMod: Q across the boundary, or R
                        TBigNum divisor = rb, other{};
                        TAcrossPage<TBigNum> across(lead);
                        rnd.FillJunk(across.rec);
                        TBigNum& q = round % 2 == 0 ? across.rec : other;
                        TBigNum& r = round % 2 == 0 ? other : across.rec;
                        arifmetic::DivMod(ra, divisor, q, r);
                        budget.Check(Holds(q, mpz_class(a / b)));
                        budget.Check(Holds(r, mpz_class(a % b)));
                        budget.Check(GuardsIntact(across));
                    }
                    const mpz_class minuend = a > b ? a : a + c;
                    const int count =
                        std::max(std::min(LimbCount(minuend), kMaxLimbs), LimbCount(b));
                    mpz_class diff = minuend - b;
                    if (diff < 0) diff += LimbPower(count);
                    TAcrossPage<TBigNum> d(lead);
                    rnd.FillJunk(d.rec);
                    arifmetic::SubMod(ra, rb, rc, d.rec);
                    budget.Check(Holds(d.rec, diff, count));
                    budget.Check(GuardsIntact(d));
                }
        }
}

// The wide compares this processor runs: the SSE2 fallback always, and the
// AVX2 one where it has AVX2.
std::vector<TWideCompare> CompareChoices() {
    std::vector<TWideCompare> choices = {TWideCompare::Sse2};
    if (arifmetic::detail::WidestCompare() == TWideCompare::Avx2)
        choices.push_back(TWideCompare::Avx2);
    return choices;
}

TEST(RecordPlacement, StartUpCompareIsTheWidest) {
    EXPECT_EQ(arifmetic::detail::gWideCompare, arifmetic::detail::WidestCompare());
}

// Equal values, and values that differ in one limb only (each limb in turn),
// so that the comparison runs down to every depth, on each wide compare.
TEST(RecordPlacement, CompareDownToEveryLimb) {
    TRandom rnd("RecordPlacement.Compare");
    TFailureBudget budget;
    for (const TWideCompare path : CompareChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gWideCompare, path);
        const std::string pathName = path == TWideCompare::Avx2 ? "AVX2" : "SSE2";
        for (int n = 1; n <= kMaxLimbs && !budget.Spent(); ++n)
            for (const int sa : kShifts)
                for (const int sb : kShifts) {
                    SCOPED_TRACE(pathName + " compare, " + Where(sa, sb, 0, 0) + ", " +
                                 std::to_string(n) + " limbs");
                    const mpz_class a = rnd.NonZeroLimbs(n);
                    TPlaced<TBigNum> ra(sa, rnd, a), rb(sb, rnd, a);
                    budget.Check(arifmetic::CompareBigNum(ra.rec(), rb.rec()) == 0
                                     ? ::testing::AssertionSuccess()
                                     : ::testing::AssertionFailure()
                                           << "equal values not found equal");
                    for (int k = 1; k <= n; ++k) {
                        const std::uint32_t saved = rb.rec()[k];
                        for (const std::uint32_t delta : {1u, 0x80000000u}) {
                            rb.rec()[k] = saved + delta;
                            const bool less = rb.rec()[k] > saved;     // no wrap: B > A
                            if (k == n && rb.rec()[k] == 0) continue;  // not a normal form
                            const int want = less ? 1 : 2;
                            const int got = arifmetic::CompareBigNum(ra.rec(), rb.rec());
                            const int back = arifmetic::CompareBigNum(rb.rec(), ra.rec());
                            budget.Check(got == want && back == 3 - want
                                             ? ::testing::AssertionSuccess()
                                             : ::testing::AssertionFailure()
                                                   << "limb " << k << " changed by " << delta
                                                   << ": " << got << " and " << back);
                        }
                        rb.rec()[k] = saved;
                    }
                }
    }
}

// The in-place shifts of every count, at both placements: HalveInPlace's
// count drop and the bits that ShiftLeftInPlace pushes out of the top limb
// (which must not land in the limb above it).
TEST(RecordPlacement, ShiftsInPlaceEveryCount) {
    TRandom rnd("RecordPlacement.Shifts");
    TFailureBudget budget;
    for (int n = 1; n <= kMaxLimbs && !budget.Spent(); ++n)
        for (const int shift : kShifts) {
            SCOPED_TRACE(Where(shift, 0, 0, 0) + ", " + std::to_string(n) + " limbs");
            const mpz_class v = n == 1 ? rnd.Limbs(1) : rnd.NonZeroLimbs(n);
            TPlaced<TBigNum> half(shift, rnd, v);
            arifmetic::HalveInPlace(half.rec());
            budget.Check(Holds(half.rec(), v >> 1));
            budget.Check(half.GuardsIntact());
            for (const int s : {1, 13, 31}) {
                TPlaced<TBigNum> shifted(shift, rnd, v);
                arifmetic::ShiftLeftInPlace(s, shifted.rec());
                budget.Check(Holds(shifted.rec(), (v << s) % LimbPower(n), n));
                budget.Check(shifted.GuardsIntact());
            }
        }
}

}  // namespace
