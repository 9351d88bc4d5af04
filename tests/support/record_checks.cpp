/*
 * Runs each arithmetic routine on guarded records and reports a broken contract together with the
 * operands that showed it. A Check...Once function describes the call in a TCall, puts the inputs
 * into guarded records, fills separate outputs with junk and passes them to the matching ...Diff
 * function of contracts.h; CallVerdict joins the text that comes back to the call's description.
 * The public checks without Once repeat this through AtEachPlacement, which sets the default
 * placement before the records are built. The expected values come from the caller and are not
 * computed here.
 */
#include "record_checks.h"

#include "contracts.h"

#include <bit>
#include <cstdint>
#include <utility>

namespace bigcalc::test {

using namespace arifmetic;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

namespace {

const char* AliasNote(TAlias alias) {
    switch (alias) {
        case TAlias::None: return "";
        case TAlias::AB: return ", A passed as A and B";
        case TAlias::All: return ", A passed as A, B and C";
    }
    return "";
}

// The left shift that brings the top bit of c's top limb to bit 31. The division drops the lower
// limbs: c = 5 has the top limb 5 with 29 leading zeros, so the shift is 29. c must be non-zero,
// as zero has no top bit to bring up.
int TopLimbShift(const mpz_class& c) {
    const mpz_class top = c / LimbPower(LimbCount(c) - 1);
    return std::countl_zero(static_cast<std::uint32_t>(top.get_ui()));
}

}  // namespace

// Ends with an open "=> " so that the caller can stream the difference straight after it. Operands
// are printed from the GMP values kept in args_, not from the records, so the report shows the
// inputs even when the call has overwritten them.
AssertionResult TCall::Fail() const {
    std::string text = routine_;
    for (const TArg& arg : args_)
        text += std::string("\n  ") + arg.name + " = " + Hex(arg.value) + " (" +
                std::to_string(LimbCount(arg.value)) + " limbs)";
    for (const std::string& note : notes_) text += "\n  " + note;
    return AssertionFailure() << text << "\n  => ";
}

AssertionResult ReturnedNormally(const TOutcome& o) {
    return Verdict(support::OutcomeDiff(o, support::Returned()));
}

AssertionResult RefusedWith(const TOutcome& o, TRefusal kind) {
    return Verdict(support::OutcomeDiff(o, support::Refused(kind)));
}

int SubModCount(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
    return support::SubModCount(a, b, c);
}

namespace {

// The call's failure with what differs, or success.
AssertionResult CallVerdict(const TCall& call, const std::string& diff) {
    // The description, with its hexadecimal operands, is put together only on failure; passing
    // cases skip that cost.
    if (diff.empty()) return AssertionSuccess();
    return call.Fail() << diff;
}

// Input records at the current placement, each between guards.
struct TGuardedInputs {
    TGuarded<TBigNum> a, b, c;
    TGuardedInputs(const mpz_class& va, const mpz_class& vb, const mpz_class& vc)
        : a(BigNum(va)), b(BigNum(vb)), c(BigNum(vc)) {}
};

}  // namespace

AssertionResult CheckAddModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                const mpz_class& want, TRandom& rnd) {
    TCall call("AddMod(A, B, C, S)");
    call.Arg("A", a).Arg("B", b).Arg("C", c);
    TGuardedInputs in(a, b, c);
    TGuarded<TBigNum> s;
    // Junk goes in before the call so that a word of S the routine fails to write cannot pass for
    // a correct zero. The other checks with a separate output do the same.
    rnd.FillJunk(s.rec);
    return CallVerdict(call, support::AddModDiff(in.a.rec, in.b.rec, in.c.rec, s, want));
}

AssertionResult CheckSubModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                const mpz_class& want, int count, TRandom& rnd) {
    TCall call("SubMod(A, B, C, D)");
    call.Arg("A", a).Arg("B", b).Arg("C", c);
    // Names the case for the report; it does not affect the check. The order matters, as A > B is
    // tested before C is looked at. A = 5, B = 7, C = 4 takes the second case, D = 2; A = 1, B =
    // 9, C = 3 with n = 1 takes the third, D = 2^32 - 5. A = B also falls in the second case and
    // gives C.
    const char* branch = a > b        ? "A > B: D = A - B"
                         : a + c >= b ? "A <= B <= A + C: D = A + C - B"
                                      : "A + C < B: D = 2^(32n) - (B - A - C)";
    call.Note(std::string(branch) + ", n = " + std::to_string(count));
    TGuardedInputs in(a, b, c);
    TGuarded<TBigNum> d;
    rnd.FillJunk(d.rec);
    return CallVerdict(call, support::SubModDiff(in.a.rec, in.b.rec, in.c.rec, d, want, count));
}

AssertionResult CheckCompareOnce(const mpz_class& a, const mpz_class& b, int want) {
    TCall call("CompareBigNum(A, B)");
    call.Arg("A", a).Arg("B", b);
    TGuarded<TBigNum> ga(BigNum(a)), gb(BigNum(b));
    return CallVerdict(call, support::CompareDiff(ga.rec, gb.rec, want));
}

AssertionResult CheckMulProductOnce(const mpz_class& a, const mpz_class& b, bool sameRecord,
                                    const mpz_class& want, TRandom& rnd) {
    TCall call(sameRecord ? "MulProduct(A, A, C, P), A passed twice" : "MulProduct(A, B, C, P)");
    // With sameRecord the routine never sees B's record, so an unequal B would make a wrong
    // expectation look like a fault of the routine.
    if (sameRecord && a != b) return AssertionFailure() << "test fault: A passed twice, A != B";
    call.Arg("A", a).Arg("B", b);
    // A random C of any permitted length makes a routine that reads it likely to give a wrong
    // product, where a fixed zero might go unnoticed.
    TGuardedInputs in(a, b, rnd.Limbs(rnd.Between(1, kMaxLimbs)));  // C is ignored
    TGuarded<TBigProduct> p;
    rnd.FillJunk(p.rec);
    // Passing in.a.rec twice gives the routine the same address for both factors, not merely equal
    // values.
    return CallVerdict(call, support::MulProductDiff(in.a.rec, sameRecord ? in.a.rec : in.b.rec,
                                                     in.c.rec, p, want));
}

AssertionResult CheckMulShortOnce(const mpz_class& a, const mpz_class& b, bool sameRecord,
                                  const mpz_class& want, TRandom& rnd) {
    TCall call(sameRecord ? "MulShort(A, A, C, P), A passed twice" : "MulShort(A, B, C, P)");
    if (sameRecord && a != b) return AssertionFailure() << "test fault: A passed twice, A != B";
    call.Arg("A", a).Arg("B", b);
    TGuardedInputs in(a, b, rnd.Limbs(rnd.Between(1, kMaxLimbs)));  // C is ignored
    TGuarded<TBigNum> p;
    rnd.FillJunk(p.rec);
    // As in CheckMulProductOnce, but P is a TBigNum, so a product that does not fit has to be
    // refused; MulShortDiff decides that from want.
    return CallVerdict(
        call, support::MulShortDiff(in.a.rec, sameRecord ? in.a.rec : in.b.rec, in.c.rec, p, want));
}

AssertionResult CheckDivModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& q,
                                const mpz_class& r, TRandom& rnd) {
    TCall call("DivMod(A, B, Q, R)");
    call.Arg("A", a).Arg("B", b);
    TGuarded<TBigNum> ga(BigNum(a)), gb(BigNum(b)), gq, gr;
    rnd.FillJunk(gq.rec);
    rnd.FillJunk(gr.rec);
    // Four separate records, so A and B are both expected back unchanged. CheckDivModAliasedOnce
    // covers the calls where an output takes an input's place.
    return CallVerdict(call, support::DivModDiff(ga, gb, gq, gr, q, r));
}

AssertionResult CheckDivModAliasedOnce(const mpz_class& a, const mpz_class& b, const mpz_class& q,
                                       const mpz_class& r, TDivAlias alias, TRandom& rnd) {
    // Indexed by the value of the enumerator, so these texts must stay in the order of TDivAlias.
    static const char* const kCall[] = {"DivMod(A, B, A, R), the quotient into A's record",
                                        "DivMod(A, B, Q, A), the remainder into A's record",
                                        "DivMod(A, B, B, R), the quotient into B's record",
                                        "DivMod(A, B, Q, B), the remainder into B's record"};
    TCall call(kCall[static_cast<int>(alias)]);
    call.Arg("A", a).Arg("B", b);
    TGuarded<TBigNum> ga(BigNum(a)), gb(BigNum(b)), other;
    // Only the unshared output gets junk. The shared one still holds A or B, which the routine has
    // to read before it overwrites it.
    rnd.FillJunk(other.rec);
    std::string diff;
    switch (alias) {
        // The shared record is passed twice, as input and as output, which is how DivModDiff can
        // tell that it may change.
        case TDivAlias::QuotientInA: diff = support::DivModDiff(ga, gb, ga, other, q, r); break;
        case TDivAlias::RemainderInA: diff = support::DivModDiff(ga, gb, other, ga, q, r); break;
        case TDivAlias::QuotientInB: diff = support::DivModDiff(ga, gb, gb, other, q, r); break;
        case TDivAlias::RemainderInB: diff = support::DivModDiff(ga, gb, other, gb, q, r); break;
    }
    return CallVerdict(call, diff);
}

AssertionResult CheckReduceProductOnce(const mpz_class& u, const mpz_class& c,
                                       const mpz_class& want) {
    TCall call("ReduceProduct(U, V, s), V = C << s");
    call.Arg("U", u).Arg("C", c);
    const int s = TopLimbShift(c);
    call.Note("s = " + std::to_string(s));
    // The shift only fills the leading zeros of the top limb, so V keeps C's limb count: C = 5
    // with s = 29 gives 0xA0000000, still one limb. The count is passed explicitly to hold the
    // record to that length.
    TGuarded<TBigNum> v(BigNum(c * TwoTo(static_cast<unsigned long>(s)), LimbCount(c)));
    TGuarded<TBigProduct> g(Product(u));
    return CallVerdict(call, support::ReduceProductDiff(g, v.rec, s, want));
}

namespace {

// MulMod or PowMod with the inputs in records of their own, A passed as A
// and B, or as all three.
template <class F>
AssertionResult CheckModular(const char* routine, const mpz_class& a, const mpz_class& b,
                             const mpz_class& c, TAlias alias, TRandom& rnd, F&& diffOf) {
    TCall call(std::string(routine) + "(A, B, C, Out)" + AliasNote(alias));
    // Aliased operands are read from A's record alone, so B, and for All also C, must equal A for
    // want to describe the call that is made.
    if ((alias != TAlias::None && b != a) || (alias == TAlias::All && c != a))
        return AssertionFailure() << "test fault: aliased operands must be equal";
    call.Arg("A", a).Arg("B", b).Arg("C", c);
    TGuardedInputs in(a, b, c);
    TGuarded<TBigNum> out;
    rnd.FillJunk(out.rec);
    const TBigNum& x = in.a.rec;
    // B's own record is used only without aliasing; All shares A here as well as in the line
    // below.
    const TBigNum& y = alias == TAlias::None ? in.b.rec : in.a.rec;
    const TBigNum& z = alias == TAlias::All ? in.a.rec : in.c.rec;
    return CallVerdict(call, diffOf(x, y, z, out));
}

}  // namespace

AssertionResult CheckMulModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                TAlias alias, const mpz_class& want, TRandom& rnd) {
    return CheckModular(
        "MulMod", a, b, c, alias, rnd,
        [&](const TBigNum& x, const TBigNum& y, const TBigNum& z, TGuarded<TBigNum>& out) {
            return support::MulModDiff(x, y, z, out, want);
        });
}

AssertionResult CheckPowModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                TAlias alias, const mpz_class& want, TRandom& rnd) {
    return CheckModular(
        "PowMod", a, b, c, alias, rnd,
        [&](const TBigNum& x, const TBigNum& y, const TBigNum& z, TGuarded<TBigNum>& out) {
            return support::PowModDiff(x, y, z, out, want);
        });
}

AssertionResult CheckShiftLeftOnce(const mpz_class& v, int s, const mpz_class& want) {
    TCall call("ShiftLeftInPlace(s, N)");
    call.Arg("N", v).Note("s = " + std::to_string(s));
    // N is input and output in one, so it holds the operand and gets no junk.
    TGuarded<TBigNum> n(BigNum(v));
    return CallVerdict(call, support::ShiftLeftDiff(n, s, want));
}

AssertionResult CheckHalveOnce(const mpz_class& v, const mpz_class& want) {
    TCall call("HalveInPlace(N)");
    call.Arg("N", v);
    TGuarded<TBigNum> n(BigNum(v));
    return CallVerdict(call, support::HalveDiff(n, want));
}

// ---- Every check at each placement of the records ---------------------------------

namespace {

// Runs a check once per placement of the guarded records; the first failure
// names the placement.
template <class F>
AssertionResult AtEachPlacement(F&& check) {
    for (const TPlacement where : support::kPlacements) {
        // Has to precede check(), which builds its records inside the call and so picks up this
        // placement.
        support::SetDefaultPlacement(where);
        AssertionResult r = check();
        // Reset before the result is looked at, so that the early return on a failure does not
        // leave a later test with this placement.
        support::SetDefaultPlacement(TPlacement::Aligned8);
        if (!r) return r << "\n  (" << PlacementName(where) << ")";
    }
    return AssertionSuccess();
}

}  // namespace

AssertionResult CheckAddMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            const mpz_class& want, TRandom& rnd) {
    // rnd is captured by reference and moves on from one placement to the next, so the operands
    // stay the same while the junk differs.
    return AtEachPlacement([&] { return CheckAddModOnce(a, b, c, want, rnd); });
}

AssertionResult CheckSubMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            const mpz_class& want, int count, TRandom& rnd) {
    return AtEachPlacement([&] { return CheckSubModOnce(a, b, c, want, count, rnd); });
}

AssertionResult CheckCompare(const mpz_class& a, const mpz_class& b, int want) {
    return AtEachPlacement([&] { return CheckCompareOnce(a, b, want); });
}

AssertionResult CheckMulProduct(const mpz_class& a, const mpz_class& b, bool sameRecord,
                                const mpz_class& want, TRandom& rnd) {
    // Each placement also draws a new C, in value and in length.
    return AtEachPlacement([&] { return CheckMulProductOnce(a, b, sameRecord, want, rnd); });
}

AssertionResult CheckMulShort(const mpz_class& a, const mpz_class& b, bool sameRecord,
                              const mpz_class& want, TRandom& rnd) {
    return AtEachPlacement([&] { return CheckMulShortOnce(a, b, sameRecord, want, rnd); });
}

AssertionResult CheckDivMod(const mpz_class& a, const mpz_class& b, const mpz_class& q,
                            const mpz_class& r, TRandom& rnd) {
    return AtEachPlacement([&] { return CheckDivModOnce(a, b, q, r, rnd); });
}

AssertionResult CheckDivModAliased(const mpz_class& a, const mpz_class& b, const mpz_class& q,
                                   const mpz_class& r, TDivAlias alias, TRandom& rnd) {
    return AtEachPlacement([&] { return CheckDivModAliasedOnce(a, b, q, r, alias, rnd); });
}

AssertionResult CheckReduceProduct(const mpz_class& u, const mpz_class& c, const mpz_class& want) {
    // Nothing random is drawn here, so the placements differ in nothing but where the records lie.
    return AtEachPlacement([&] { return CheckReduceProductOnce(u, c, want); });
}

AssertionResult CheckMulMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            TAlias alias, const mpz_class& want, TRandom& rnd) {
    return AtEachPlacement([&] { return CheckMulModOnce(a, b, c, alias, want, rnd); });
}

AssertionResult CheckPowMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            TAlias alias, const mpz_class& want, TRandom& rnd) {
    return AtEachPlacement([&] { return CheckPowModOnce(a, b, c, alias, want, rnd); });
}

AssertionResult CheckShiftLeft(const mpz_class& v, int s, const mpz_class& want) {
    return AtEachPlacement([&] { return CheckShiftLeftOnce(v, s, want); });
}

AssertionResult CheckHalve(const mpz_class& v, const mpz_class& want) {
    return AtEachPlacement([&] { return CheckHalveOnce(v, want); });
}

}  // namespace bigcalc::test
