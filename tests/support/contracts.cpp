/*
 * Runs the big-number operations on given inputs and describes the first departure from their
 * contract as text; an empty string means that everything held. The expected values come from the
 * caller as mpz_class numbers. Inputs are copied before the call, which goes through Run so that a
 * refusal becomes an outcome to compare. Where an operation writes a result, the guards around it
 * are checked before the outcome and the value, so a write outside the record is reported ahead of
 * a wrong number.
 */
#include "contracts.h"

#include <algorithm>

namespace bigcalc::support {

using namespace arifmetic;

namespace {

// Returns "what: <difference>" from the enclosing check when expr differs.
#define RETURN_DIFF(what, expr)                                                \
    do {                                                                       \
        if (std::string d_ = (expr); !d_.empty()) return (what) + (": " + d_); \
    } while (0)

std::string Outcome(const TOutcome& got, const TOutcome& want) { return OutcomeDiff(got, want); }

// The inputs of a call and their words before it, to check they came back.
struct TInputs {
    // Pointers to the caller's own records, so a write by the call shows up against the saved
    // copies. The object must therefore be built before the call, and the records must outlive it.
    const TBigNum *a, *b, *c;
    TBigNum savedA, savedB, savedC;
    TInputs(const TBigNum& x, const TBigNum& y, const TBigNum& z)
        : a(&x), b(&y), c(&z), savedA(x), savedB(y), savedC(z) {}
    // Names the first input whose words differ from its copy. An output sharing a record with an
    // input would show up here as a change, so checkers using this need a separate output record.
    std::string Diff() const {
        RETURN_DIFF(std::string("A changed"), SameWordsDiff(*a, savedA));
        RETURN_DIFF(std::string("B changed"), SameWordsDiff(*b, savedB));
        RETURN_DIFF(std::string("C changed"), SameWordsDiff(*c, savedC));
        return {};
    }
};

// A result that must be refused from 2^2080 on: the refusal and a zero
// record, else the value.
template <class F>
std::string TooLargeOrValue(const char* name, TGuarded<TBigNum>& out, const mpz_class& want,
                            const TInputs& in, F&& call) {
    const TOutcome o = Run(call);
    RETURN_DIFF(std::string("guards around ") + name, GuardsDiff(out));
    // The text already says which input changed, so it is passed on without a prefix.
    if (std::string changed = in.Diff(); !changed.empty()) return changed;
    // The limit itself is refused: 2^2080 must give TooLarge, while 2^2080 - 1 must still be
    // returned as a value.
    if (want >= Capacity()) {
        RETURN_DIFF(std::string("outcome (the result ") + Hex(want) + " is 2^2080 or more)",
                    Outcome(o, Refused(TRefusal::TooLarge)));
        RETURN_DIFF(std::string(name) + " after the refusal must be zero", HoldsDiff(out.rec, 0));
        return {};
    }
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    RETURN_DIFF(std::string(name), HoldsDiff(out.rec, want));
    return {};
}

// A modular result: the refusal with Out unchanged, else the value.
template <class F>
std::string RefusalOrValue(TGuarded<TBigNum>& out, bool refuse, const mpz_class& want,
                           const TInputs& in, F&& call) {
    // Copied before the call, because a refusal is judged by comparing Out with its earlier words.
    const TBigNum before = out.rec;
    const TOutcome o = Run(call);
    RETURN_DIFF(std::string("guards around Out"), GuardsDiff(out));
    if (std::string changed = in.Diff(); !changed.empty()) return changed;
    if (refuse) {
        RETURN_DIFF(std::string("outcome"), Outcome(o, Refused(TRefusal::ZeroDivisor)));
        RETURN_DIFF(std::string("Out must be unchanged after the refusal"),
                    SameWordsDiff(out.rec, before));
        return {};
    }
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    RETURN_DIFF(std::string("Out"), HoldsDiff(out.rec, want));
    return {};
}

}  // namespace

// Limb count expected of a SubMod result. The minuend is a when a > b, otherwise a + c, so equal
// operands take the second branch. The longer of minuend and b decides, capped at kMaxLimbs. For
// example, two three-limb operands with a = b + 1 give 3, although the difference 1 would fit in
// one limb.
int SubModCount(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
    const int minuend = a > b ? LimbCount(a) : LimbCount(a + c);
    return std::min(kMaxLimbs, std::max(minuend, LimbCount(b)));
}

std::string CompareDiff(const TBigNum& a, const TBigNum& b, int want) {
    // CompareBigNum takes two operands; this zero only fills the third place in TInputs.
    const TBigNum c{};
    const TInputs in(a, b, c);
    int got = -1;
    const TOutcome o = Run([&] { got = CompareBigNum(a, b); });
    // Checked before got is looked at, since got keeps its starting -1 when the call does not
    // return.
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    if (got != want)
        return "returned " + std::to_string(got) + ", expected " + std::to_string(want);
    return in.Diff();
}

std::string AddModDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& s,
                       const mpz_class& want) {
    const TInputs in(a, b, c);
    return TooLargeOrValue("S", s, want, in, [&] { AddMod(a, b, c, s.rec); });
}

// No refusal is accepted here. The count is part of the contract: D must hold want in exactly that
// many limbs, the figure SubModCount works out.
std::string SubModDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& d,
                       const mpz_class& want, int count) {
    const TInputs in(a, b, c);
    const TOutcome o = Run([&] { SubMod(a, b, c, d.rec); });
    RETURN_DIFF(std::string("guards around D"), GuardsDiff(d));
    if (std::string changed = in.Diff(); !changed.empty()) return changed;
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    RETURN_DIFF("D in " + std::to_string(count) + " limbs (not shortened)",
                HoldsDiff(d.rec, want, count));
    return {};
}

// The product goes into the TBigProduct record, and the call must return for whatever operands are
// given, whereas MulShort has to refuse results from 2^2080 on.
std::string MulProductDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c,
                           TGuarded<TBigProduct>& p, const mpz_class& want) {
    const TInputs in(a, b, c);
    const TOutcome o = Run([&] { MulProduct(a, b, c, p.rec); });
    RETURN_DIFF(std::string("guards around P"), GuardsDiff(p));
    if (std::string changed = in.Diff(); !changed.empty()) return changed;
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    RETURN_DIFF(std::string("P"), HoldsDiff(p.rec, want));
    return {};
}

std::string MulShortDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& p,
                         const mpz_class& want) {
    const TInputs in(a, b, c);
    return TooLargeOrValue("P", p, want, in, [&] { MulShort(a, b, c, p.rec); });
}

// Q or R may share a record with A or B, but not with each other, as one record cannot hold both
// results. With Q sharing A, 17 divided by 5 must leave 3 in A's record and 2 in R.
std::string DivModDiff(TGuarded<TBigNum>& a, TGuarded<TBigNum>& b, TGuarded<TBigNum>& q,
                       TGuarded<TBigNum>& r, const mpz_class& wantQ, const mpz_class& wantR) {
    if (&q == &r) return "test fault: Q and R must be distinct records";
    const TBigNum savedA = a.rec, savedB = b.rec, beforeQ = q.rec, beforeR = r.rec;
    // Read before the call, because B's record may hold the quotient or remainder afterwards.
    const bool zero = ValueOf(b.rec) == 0;
    const TOutcome o = Run([&] { DivMod(a.rec, b.rec, q.rec, r.rec); });
    RETURN_DIFF(std::string("guards around A"), GuardsDiff(a));
    RETURN_DIFF(std::string("guards around B"), GuardsDiff(b));
    RETURN_DIFF(std::string("guards around Q"), GuardsDiff(q));
    RETURN_DIFF(std::string("guards around R"), GuardsDiff(r));
    // An input that also serves as an output is meant to change, so its comparison is skipped; the
    // checks on Q and R below cover that record.
    if (&q != &a && &r != &a) RETURN_DIFF(std::string("A changed"), SameWordsDiff(a.rec, savedA));
    if (&q != &b && &r != &b)
        RETURN_DIFF(std::string("B must be given back word for word"),
                    SameWordsDiff(b.rec, savedB));
    // A zero divisor must leave the outputs as they were. This also covers an input skipped above,
    // since its record is Q or R.
    if (zero) {
        RETURN_DIFF(std::string("outcome"), Outcome(o, Refused(TRefusal::ZeroDivisor)));
        RETURN_DIFF(std::string("Q must be unchanged after the refusal"),
                    SameWordsDiff(q.rec, beforeQ));
        RETURN_DIFF(std::string("R must be unchanged after the refusal"),
                    SameWordsDiff(r.rec, beforeR));
        return {};
    }
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    RETURN_DIFF(std::string(&q == &a || &q == &b ? "Q (the shared record)" : "Q"),
                HoldsDiff(q.rec, wantQ));
    RETURN_DIFF(std::string(&r == &a || &r == &b ? "R (the shared record)" : "R"),
                HoldsDiff(r.rec, wantR));
    return {};
}

std::string ReduceProductDiff(TGuarded<TBigProduct>& u, const TBigNum& v, int s,
                              const mpz_class& want) {
    const TBigNum savedV = v;
    const TBigProduct before = u.rec;
    const TOutcome o = Run([&] { ReduceProduct(u.rec, v, s); });
    RETURN_DIFF(std::string("guards around U"), GuardsDiff(u));
    RETURN_DIFF(std::string("V changed"), SameWordsDiff(v, savedV));
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    // Word 0 holds the limb count. U is reduced in place, so the count comes from the copy made
    // before the call. With fewer limbs than V, want is not consulted; with equal counts the value
    // is checked.
    if (before[0] < v[0]) {
        RETURN_DIFF(std::string("U with fewer limbs than V must be left unchanged"),
                    SameWordsDiff(u.rec, before));
        return {};
    }
    RETURN_DIFF(std::string("U"), HoldsDiff(u.rec, want));
    return {};
}

std::string MulModDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& out,
                       const mpz_class& want) {
    const TInputs in(a, b, c);
    return RefusalOrValue(out, ValueOf(c) == 0, want, in, [&] { MulMod(a, b, c, out.rec); });
}

std::string PowModDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& out,
                       const mpz_class& want) {
    const TInputs in(a, b, c);
    // Refusal needs a nonzero B as well as a zero C. With both zero the call must return want,
    // unlike MulMod, which refuses any zero C.
    return RefusalOrValue(out, ValueOf(b) != 0 && ValueOf(c) == 0, want, in,
                          [&] { PowMod(a, b, c, out.rec); });
}

std::string ShiftLeftDiff(TGuarded<TBigNum>& n, int s, const mpz_class& want) {
    // Taken before the shift overwrites the record, as the result must keep this count. The
    // caller's want has to be the value with the lost top bits already dropped.
    const int count = static_cast<int>(n.rec[0]);
    const TOutcome o = Run([&] { ShiftLeftInPlace(s, n.rec); });
    RETURN_DIFF(std::string("guards around N"), GuardsDiff(n));
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    RETURN_DIFF(std::string("N (bits out of the top limb lost, count kept)"),
                HoldsDiff(n.rec, want, count));
    return {};
}

// The record is both input and output, so there is no unchanged input to check. How an odd value
// rounds is settled by the caller's want.
std::string HalveDiff(TGuarded<TBigNum>& n, const mpz_class& want) {
    const TOutcome o = Run([&] { HalveInPlace(n.rec); });
    RETURN_DIFF(std::string("guards around N"), GuardsDiff(n));
    RETURN_DIFF(std::string("outcome"), Outcome(o, Returned()));
    RETURN_DIFF(std::string("N"), HoldsDiff(n.rec, want));
    return {};
}

}  // namespace bigcalc::support
