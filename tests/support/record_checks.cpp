#include "record_checks.h"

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
        case TAlias::None:
            return "";
        case TAlias::AB:
            return ", A passed as A and B";
        case TAlias::All:
            return ", A passed as A, B and C";
    }
    return "";
}

int TopLimbShift(const mpz_class& c) {
    const mpz_class top = c / LimbPower(LimbCount(c) - 1);
    return std::countl_zero(static_cast<std::uint32_t>(top.get_ui()));
}

}  // namespace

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
    const int minuend = a > b ? LimbCount(a) : LimbCount(a + c);
    const int n = minuend > LimbCount(b) ? minuend : LimbCount(b);
    return n > kMaxLimbs ? kMaxLimbs : n;
}

AssertionResult CheckAddModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            const mpz_class& want, TRandom& rnd) {
    TCall call("AddMod(A, B, C, S)");
    call.Arg("A", a).Arg("B", b).Arg("C", c);
    const TBigNum A = BigNum(a), B = BigNum(b), C = BigNum(c);
    TGuarded<TBigNum> ga(A), gb(B), gc(C);
    TBigNum &ia = ga.rec, &ib = gb.rec, &ic = gc.rec;
    TGuarded<TBigNum> s;
    rnd.FillJunk(s.rec);
    const TOutcome o = Run([&] { AddMod(ia, ib, ic, s.rec); });
    RETURN_IF_FAILED(call, "guards around S", GuardsIntact(s));
    RETURN_IF_FAILED(call, "A changed", SameWords(ia, A));
    RETURN_IF_FAILED(call, "B changed", SameWords(ib, B));
    RETURN_IF_FAILED(call, "C changed", SameWords(ic, C));
    if (want >= Capacity()) {
        call.Note("the result " + Hex(want) + " is 2^2080 or more");
        RETURN_IF_FAILED(call, "outcome", RefusedWith(o, TRefusal::TooLarge));
        RETURN_IF_FAILED(call, "S after the refusal must be zero", Holds(s.rec, 0));
        return AssertionSuccess();
    }
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "S", Holds(s.rec, want));
    return AssertionSuccess();
}

AssertionResult CheckSubModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            const mpz_class& want, int count, TRandom& rnd) {
    TCall call("SubMod(A, B, C, D)");
    call.Arg("A", a).Arg("B", b).Arg("C", c);
    const TBigNum A = BigNum(a), B = BigNum(b), C = BigNum(c);
    TGuarded<TBigNum> ga(A), gb(B), gc(C);
    TBigNum &ia = ga.rec, &ib = gb.rec, &ic = gc.rec;
    TGuarded<TBigNum> d;
    rnd.FillJunk(d.rec);
    const TOutcome o = Run([&] { SubMod(ia, ib, ic, d.rec); });
    RETURN_IF_FAILED(call, "guards around D", GuardsIntact(d));
    RETURN_IF_FAILED(call, "A changed", SameWords(ia, A));
    RETURN_IF_FAILED(call, "B changed", SameWords(ib, B));
    RETURN_IF_FAILED(call, "C changed", SameWords(ic, C));
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    const char* branch = a > b        ? "A > B: D = A - B"
                         : a + c >= b ? "A <= B <= A + C: D = A + C - B"
                                      : "A + C < B: D = 2^(32n) - (B - A - C)";
    call.Note(std::string(branch) + ", n = " + std::to_string(count) + " (not shortened)");
    RETURN_IF_FAILED(call, "D", Holds(d.rec, want, count));
    return AssertionSuccess();
}

AssertionResult CheckCompareOnce(const mpz_class& a, const mpz_class& b, int want) {
    TCall call("CompareBigNum(A, B)");
    call.Arg("A", a).Arg("B", b);
    const TBigNum A = BigNum(a), B = BigNum(b);
    TGuarded<TBigNum> ga(A), gb(B);
    TBigNum &ia = ga.rec, &ib = gb.rec;
    int got = -1;
    const TOutcome o = Run([&] { got = CompareBigNum(ia, ib); });
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    if (got != want) return call.Fail() << "returned " << got << ", expected " << want;
    RETURN_IF_FAILED(call, "A changed", SameWords(ia, A));
    RETURN_IF_FAILED(call, "B changed", SameWords(ib, B));
    return AssertionSuccess();
}

AssertionResult CheckMulProductOnce(const mpz_class& a, const mpz_class& b, bool sameRecord,
                                const mpz_class& want, TRandom& rnd) {
    TCall call(sameRecord ? "MulProduct(A, A, C, P), A passed twice" : "MulProduct(A, B, C, P)");
    if (sameRecord && a != b) return AssertionFailure() << "test fault: A passed twice, A != B";
    call.Arg("A", a).Arg("B", b);
    const mpz_class c = rnd.Limbs(rnd.Between(1, kMaxLimbs));  // ignored
    const TBigNum A = BigNum(a), B = BigNum(b), C = BigNum(c);
    TGuarded<TBigNum> ga(A), gb(B), gc(C);
    TBigNum &ia = ga.rec, &ib = gb.rec, &ic = gc.rec;
    TGuarded<TBigProduct> p;
    rnd.FillJunk(p.rec);
    const TOutcome o = Run([&] { MulProduct(ia, sameRecord ? ia : ib, ic, p.rec); });
    RETURN_IF_FAILED(call, "guards around P", GuardsIntact(p));
    RETURN_IF_FAILED(call, "A changed", SameWords(ia, A));
    RETURN_IF_FAILED(call, "B changed", SameWords(ib, B));
    RETURN_IF_FAILED(call, "C changed", SameWords(ic, C));
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "P", Holds(p.rec, want));
    return AssertionSuccess();
}

AssertionResult CheckMulShortOnce(const mpz_class& a, const mpz_class& b, bool sameRecord,
                              const mpz_class& want, TRandom& rnd) {
    TCall call(sameRecord ? "MulShort(A, A, C, P), A passed twice" : "MulShort(A, B, C, P)");
    if (sameRecord && a != b) return AssertionFailure() << "test fault: A passed twice, A != B";
    call.Arg("A", a).Arg("B", b);
    const mpz_class c = rnd.Limbs(rnd.Between(1, kMaxLimbs));  // ignored
    const TBigNum A = BigNum(a), B = BigNum(b), C = BigNum(c);
    TGuarded<TBigNum> ga(A), gb(B), gc(C);
    TBigNum &ia = ga.rec, &ib = gb.rec, &ic = gc.rec;
    TGuarded<TBigNum> p;
    rnd.FillJunk(p.rec);
    const TOutcome o = Run([&] { MulShort(ia, sameRecord ? ia : ib, ic, p.rec); });
    RETURN_IF_FAILED(call, "guards around P", GuardsIntact(p));
    RETURN_IF_FAILED(call, "A changed", SameWords(ia, A));
    RETURN_IF_FAILED(call, "B changed", SameWords(ib, B));
    RETURN_IF_FAILED(call, "C changed", SameWords(ic, C));
    if (want >= Capacity()) {
        call.Note("the product " + Hex(want) + " is 2^2080 or more");
        RETURN_IF_FAILED(call, "outcome", RefusedWith(o, TRefusal::TooLarge));
        RETURN_IF_FAILED(call, "P after the refusal must be zero", Holds(p.rec, 0));
        return AssertionSuccess();
    }
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "P", Holds(p.rec, want));
    return AssertionSuccess();
}

AssertionResult CheckDivModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& q,
                            const mpz_class& r, TRandom& rnd) {
    TCall call("DivMod(A, B, Q, R)");
    call.Arg("A", a).Arg("B", b);
    const TBigNum A = BigNum(a);
    TGuarded<TBigNum> ga(A);
    TBigNum& ia = ga.rec;
    TGuarded<TBigNum> divisor(BigNum(b)), qr, rr;
    const TBigNum B = divisor.rec;
    rnd.FillJunk(qr.rec);
    rnd.FillJunk(rr.rec);
    const TBigNum junkQ = qr.rec, junkR = rr.rec;
    const TOutcome o = Run([&] { DivMod(ia, divisor.rec, qr.rec, rr.rec); });
    RETURN_IF_FAILED(call, "guards around B", GuardsIntact(divisor));
    RETURN_IF_FAILED(call, "guards around Q", GuardsIntact(qr));
    RETURN_IF_FAILED(call, "guards around R", GuardsIntact(rr));
    RETURN_IF_FAILED(call, "A changed", SameWords(ia, A));
    RETURN_IF_FAILED(call, "B must be given back word for word", SameWords(divisor.rec, B));
    if (b == 0) {
        RETURN_IF_FAILED(call, "outcome", RefusedWith(o, TRefusal::ZeroDivisor));
        RETURN_IF_FAILED(call, "Q must be unchanged after the refusal", SameWords(qr.rec, junkQ));
        RETURN_IF_FAILED(call, "R must be unchanged after the refusal", SameWords(rr.rec, junkR));
        return AssertionSuccess();
    }
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "Q", Holds(qr.rec, q));
    RETURN_IF_FAILED(call, "R", Holds(rr.rec, r));
    return AssertionSuccess();
}

AssertionResult CheckDivModAliasedOnce(const mpz_class& a, const mpz_class& b, const mpz_class& q,
                                   const mpz_class& r, TDivAlias alias, TRandom& rnd) {
    static const char* const kCall[] = {"DivMod(A, B, A, R), the quotient into A's record",
                                        "DivMod(A, B, Q, A), the remainder into A's record",
                                        "DivMod(A, B, B, R), the quotient into B's record",
                                        "DivMod(A, B, Q, B), the remainder into B's record"};
    TCall call(kCall[static_cast<int>(alias)]);
    call.Arg("A", a).Arg("B", b);
    TGuarded<TBigNum> ga(BigNum(a)), gb(BigNum(b)), other;
    rnd.FillJunk(other.rec);
    const TOutcome o = Run([&] {
        switch (alias) {
            case TDivAlias::QuotientInA:
                DivMod(ga.rec, gb.rec, ga.rec, other.rec);
                break;
            case TDivAlias::RemainderInA:
                DivMod(ga.rec, gb.rec, other.rec, ga.rec);
                break;
            case TDivAlias::QuotientInB:
                DivMod(ga.rec, gb.rec, gb.rec, other.rec);
                break;
            case TDivAlias::RemainderInB:
                DivMod(ga.rec, gb.rec, other.rec, gb.rec);
                break;
        }
    });
    RETURN_IF_FAILED(call, "guards around A", GuardsIntact(ga));
    RETURN_IF_FAILED(call, "guards around B", GuardsIntact(gb));
    RETURN_IF_FAILED(call, "guards around the other output", GuardsIntact(other));
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    const bool quotientShared = alias == TDivAlias::QuotientInA || alias == TDivAlias::QuotientInB;
    const bool inA = alias == TDivAlias::QuotientInA || alias == TDivAlias::RemainderInA;
    const TBigNum& shared = inA ? ga.rec : gb.rec;
    RETURN_IF_FAILED(call, quotientShared ? "Q (the shared record)" : "R (the shared record)",
                     Holds(shared, quotientShared ? q : r));
    RETURN_IF_FAILED(call, quotientShared ? "R" : "Q", Holds(other.rec, quotientShared ? r : q));
    if (inA)
        RETURN_IF_FAILED(call, "B must come back word for word", Holds(gb.rec, b));
    else
        RETURN_IF_FAILED(call, "A changed", Holds(ga.rec, a));
    return AssertionSuccess();
}

AssertionResult CheckReduceProductOnce(const mpz_class& u, const mpz_class& c, const mpz_class& want) {
    TCall call("ReduceProduct(U, V, s), V = C << s");
    call.Arg("U", u).Arg("C", c);
    const int s = TopLimbShift(c);
    const TBigNum V = BigNum(c * TwoTo(static_cast<unsigned long>(s)), LimbCount(c));
    call.Note("s = " + std::to_string(s));
    TGuarded<TBigNum> gv(V);
    TBigNum& iv = gv.rec;
    TGuarded<TBigProduct> g(Product(u));
    const TBigProduct U = g.rec;
    const TOutcome o = Run([&] { ReduceProduct(g.rec, iv, s); });
    RETURN_IF_FAILED(call, "guards around U", GuardsIntact(g));
    RETURN_IF_FAILED(call, "V changed", SameWords(iv, V));
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    if (LimbCount(u) < LimbCount(c)) {
        RETURN_IF_FAILED(call, "U with fewer limbs than V must be left unchanged",
                         SameWords(g.rec, U));
        return AssertionSuccess();
    }
    RETURN_IF_FAILED(call, "U", Holds(g.rec, want));
    return AssertionSuccess();
}

namespace {

template <class F>
AssertionResult CheckModular(const char* routine, const mpz_class& a, const mpz_class& b,
                             const mpz_class& c, TAlias alias, bool refuse, const mpz_class& want,
                             TRandom& rnd, F&& routineCall) {
    TCall call(std::string(routine) + "(A, B, C, Out)" + AliasNote(alias));
    if ((alias != TAlias::None && b != a) || (alias == TAlias::All && c != a))
        return AssertionFailure() << "test fault: aliased operands must be equal";
    call.Arg("A", a).Arg("B", b).Arg("C", c);
    const TBigNum A = BigNum(a), B = BigNum(b), C = BigNum(c);
    TGuarded<TBigNum> ga(A), gb(B), gc(C);
    TBigNum &ia = ga.rec, &ib = gb.rec, &ic = gc.rec;
    TGuarded<TBigNum> out;
    rnd.FillJunk(out.rec);
    const TBigNum junk = out.rec;
    const TOutcome o = Run([&] {
        switch (alias) {
            case TAlias::None:
                routineCall(ia, ib, ic, out.rec);
                break;
            case TAlias::AB:
                routineCall(ia, ia, ic, out.rec);
                break;
            case TAlias::All:
                routineCall(ia, ia, ia, out.rec);
                break;
        }
    });
    RETURN_IF_FAILED(call, "guards around Out", GuardsIntact(out));
    RETURN_IF_FAILED(call, "A changed", SameWords(ia, A));
    RETURN_IF_FAILED(call, "B changed", SameWords(ib, B));
    RETURN_IF_FAILED(call, "C changed", SameWords(ic, C));
    if (refuse) {
        RETURN_IF_FAILED(call, "outcome", RefusedWith(o, TRefusal::ZeroDivisor));
        RETURN_IF_FAILED(call, "Out must be unchanged after the refusal", SameWords(out.rec, junk));
        return AssertionSuccess();
    }
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "Out", Holds(out.rec, want));
    return AssertionSuccess();
}

}  // namespace

AssertionResult CheckMulModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            TAlias alias, const mpz_class& want, TRandom& rnd) {
    return CheckModular("MulMod", a, b, c, alias, c == 0, want, rnd,
                        [](const TBigNum& x, const TBigNum& y, const TBigNum& z, TBigNum& out) {
                            MulMod(x, y, z, out);
                        });
}

AssertionResult CheckPowModOnce(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            TAlias alias, const mpz_class& want, TRandom& rnd) {
    return CheckModular("PowMod", a, b, c, alias, b != 0 && c == 0, want, rnd,
                        [](const TBigNum& x, const TBigNum& y, const TBigNum& z, TBigNum& out) {
                            PowMod(x, y, z, out);
                        });
}

AssertionResult CheckShiftLeftOnce(const mpz_class& v, int s, const mpz_class& want) {
    TCall call("ShiftLeftInPlace(s, N)");
    call.Arg("N", v).Note("s = " + std::to_string(s));
    TGuarded<TBigNum> n(BigNum(v));
    const TOutcome o = Run([&] { ShiftLeftInPlace(s, n.rec); });
    RETURN_IF_FAILED(call, "guards around N", GuardsIntact(n));
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "N (bits out of the top limb lost, count kept)",
                     Holds(n.rec, want, LimbCount(v)));
    return AssertionSuccess();
}

AssertionResult CheckHalveOnce(const mpz_class& v, const mpz_class& want) {
    TCall call("HalveInPlace(N)");
    call.Arg("N", v);
    TGuarded<TBigNum> n(BigNum(v));
    const TOutcome o = Run([&] { HalveInPlace(n.rec); });
    RETURN_IF_FAILED(call, "guards around N", GuardsIntact(n));
    RETURN_IF_FAILED(call, "outcome", ReturnedNormally(o));
    RETURN_IF_FAILED(call, "N", Holds(n.rec, want));
    return AssertionSuccess();
}

// ---- Every check at each placement of the records ---------------------------------

namespace {

// Runs a check once per placement of the guarded records; the first failure
// names the placement.
template <class F>
AssertionResult AtEachPlacement(F&& check) {
    for (const TPlacement where : support::kPlacements) {
        support::SetDefaultPlacement(where);
        AssertionResult r = check();
        support::SetDefaultPlacement(TPlacement::Aligned8);
        if (!r) return r << "\n  (" << PlacementName(where) << ")";
    }
    return AssertionSuccess();
}

}  // namespace

AssertionResult CheckAddMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                            const mpz_class& want, TRandom& rnd) {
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
