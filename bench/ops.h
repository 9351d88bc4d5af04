// One benchmark per operation, written once over the adaptors of peers.h.
//
// An operation Op<P> holds an adaptor P and its operands in P's own types,
// made from the same Args for every P outside the timed loop. Run() is the
// timed work; Get() gives its results as texts for the check.
//
// Before anything is timed, Bench<Op, P> checks P's results against ours on
// the same inputs (ours against GMP's mpz, so that a wrong result of ours
// shows on its own row too). A mismatch, or a throw, skips that benchmark
// with an error message and makes the program exit with status 1.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#include "peers.h"

namespace bench {

// The inputs of one benchmark, the same for every implementation.
struct Args {
    mpz_class a, b, c;
    std::string text;  // the conversion from text
};

using Results = std::vector<std::string>;

// Marks the benchmark failed with msg and counts the failure.
void Fail(benchmark::State& state, const std::string& msg);
// The number of failures so far.
int Failures();

// Values the optimiser must treat as read and changed here, so that it can
// neither hoist the work out of the loop nor drop it as unused.
template <class... T>
inline void Touch(T&... x) {
    (benchmark::DoNotOptimize(x), ...);
}

template <class P, class T>
std::string Hex(const T& x) {
    return P::Export(x).get_str(16);
}

// ---- The operations -----------------------------------------------------------
//
// Every operand and result sits at an 8-byte boundary (alignas(8)), as the
// records of the window's timing run do; a record of 32-bit limbs alone is
// placed at any 4-byte boundary, which costs the long routines some 10% at
// 4 mod 8 (the tests cover that placement).

template <class P>
struct PowModOp {
    P p;
    alignas(8) typename P::Num a, b, c, out{};
    explicit PowModOp(const Args& in)
        : a(P::Import(in.a)), b(P::Import(in.b)), c(P::Import(in.c)) {}
    void Run() {
        Touch(a, b, c);
        p.PowMod(a, b, c, out);
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

template <class P>
struct MulModOp {
    P p;
    alignas(8) typename P::Num a, b, c, out{};
    explicit MulModOp(const Args& in)
        : a(P::Import(in.a)), b(P::Import(in.b)), c(P::Import(in.c)) {}
    void Run() {
        Touch(a, b, c);
        p.MulMod(a, b, c, out);
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

template <class P>
struct AddModOp {
    P p;
    alignas(8) typename P::Num a, b, c, out{};
    explicit AddModOp(const Args& in)
        : a(P::Import(in.a)), b(P::Import(in.b)), c(P::Import(in.c)) {}
    void Run() {
        Touch(a, b, c);
        p.AddMod(a, b, c, out);
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

template <class P>
struct SubModOp {
    P p;
    alignas(8) typename P::Num a, b, c, out{};
    explicit SubModOp(const Args& in)
        : a(P::Import(in.a)), b(P::Import(in.b)), c(P::Import(in.c)) {}
    void Run() {
        Touch(a, b, c);
        p.SubMod(a, b, c, out);
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

// A div B and A mod B. Ours borrows B (shifts it and gives it back), so B
// is not const here.
template <class P>
struct DivModOp {
    P p;
    alignas(8) typename P::Num a, b, q{}, r{};
    explicit DivModOp(const Args& in) : a(P::Import(in.a)), b(P::Import(in.b)) {}
    void Run() {
        Touch(a, b);
        p.DivMod(a, b, q, r);
        Touch(q, r);
    }
    Results Get() const { return {Hex<P>(q), Hex<P>(r), Hex<P>(b)}; }
};

// The full product (ours: MulProduct).
template <class P>
struct MulOp {
    P p;
    alignas(8) typename P::Num a, b;
    alignas(8) typename P::Wide out{};
    explicit MulOp(const Args& in) : a(P::Import(in.a)), b(P::Import(in.b)) {}
    void Run() {
        Touch(a, b);
        p.Mul(a, b, out);
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

// A product that fits a record (ours: MulShort).
template <class P>
struct MulShortOp {
    P p;
    alignas(8) typename P::Num a, b, out{};
    explicit MulShortOp(const Args& in) : a(P::Import(in.a)), b(P::Import(in.b)) {}
    void Run() {
        Touch(a, b);
        p.MulShort(a, b, out);
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

// The product A * B modulo 2^2080 (ours: TruncateProduct).
template <class P>
struct TruncateOp {
    P p;
    alignas(8) typename P::Wide u;
    alignas(8) typename P::Num out{};
    explicit TruncateOp(const Args& in) : u(P::ImportWide(in.a * in.b)) {}
    void Run() {
        Touch(u);
        p.Truncate(u, out);
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

// The product A * B reduced modulo C (ours: ReduceProduct with C shifted
// as its callers shift it). Ours reduces in place, so each repetition first
// restores the record's used words (count + 1 of 132); the peers write their
// remainder elsewhere.
template <class P>
struct ReduceOp {
    P p;
    alignas(8) typename P::Wide u;
    alignas(8) typename P::Wide work{};
    alignas(8) typename P::Num c;
    alignas(8) typename P::Num out{};
    int s = 0;
    explicit ReduceOp(const Args& in) : u(P::ImportWide(in.a * in.b)), c(P::Import(in.c)) {
        if constexpr (std::is_same_v<P, Ours>) {
            s = arifmetic::LeadingZeroBits(c[c[0]]);
            arifmetic::ShiftLeftInPlace(s, c);
        }
    }
    void Run() {
        Touch(u, c);
        if constexpr (std::is_same_v<P, Ours>) {
            std::copy_n(u.begin(), u[0] + 1, work.begin());
            arifmetic::ReduceProduct(work, c, s);
            Touch(work);
        } else {
            p.Reduce(u, c, out);
            Touch(out);
        }
    }
    Results Get() const {
        if constexpr (std::is_same_v<P, Ours>)
            return {Hex<P>(work)};
        else
            return {Hex<P>(out)};
    }
};

template <class P>
struct CompareOp {
    P p;
    alignas(8) typename P::Num a, b;
    int r = 0;
    explicit CompareOp(const Args& in) : a(P::Import(in.a)), b(P::Import(in.b)) {}
    void Run() {
        Touch(a, b);
        r = p.Compare(a, b);
        Touch(r);
    }
    Results Get() const { return {std::to_string(P::Sign(r))}; }
};

// The decimal image of A.
template <class P>
struct ToStrOp {
    P p;
    alignas(8) typename P::Num a;
    typename P::Text text{};
    explicit ToStrOp(const Args& in) : a(P::Import(in.a)) {}
    void Run() {
        Touch(a);
        p.ToStr(a, text);
        Touch(text);
    }
    Results Get() const { return {P::TextOf(text)}; }
};

// The value of Args::text.
template <class P>
struct FromStrOp {
    P p;
    std::string text;
    alignas(8) typename P::Num out{};
    explicit FromStrOp(const Args& in) : text(in.text) {}
    void Run() {
        Touch(text);
        p.FromStr(text, out);
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

// B shifted left by the leading zero bits of its top 32-bit limb. Ours
// shifts in place, so each repetition first restores the record's used words
// (count + 1); the peers shift into another number.
template <class P>
struct ShiftLeftOp {
    P p;
    alignas(8) typename P::Num b, out{};
    int s;
    explicit ShiftLeftOp(const Args& in)
        : b(P::Import(in.b)), s(std::countl_zero(TopLimb32(in.b))) {}
    void Run() {
        Touch(b, s);
        if constexpr (std::is_same_v<P, Ours>) {
            std::copy_n(b.begin(), b[0] + 1, out.begin());
            arifmetic::ShiftLeftInPlace(s, out);
        } else {
            p.ShiftLeft(s, b, out);
        }
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

// A div 2. Ours halves in place: as for the shift, each repetition first
// restores the record's used words.
template <class P>
struct HalveOp {
    P p;
    alignas(8) typename P::Num a, out{};
    explicit HalveOp(const Args& in) : a(P::Import(in.a)) {}
    void Run() {
        Touch(a);
        if constexpr (std::is_same_v<P, Ours>) {
            std::copy_n(a.begin(), a[0] + 1, out.begin());
            arifmetic::HalveInPlace(out);
        } else {
            p.Halve(a, out);
        }
        Touch(out);
    }
    Results Get() const { return {Hex<P>(out)}; }
};

template <class P>
struct IsOddOp {
    P p;
    alignas(8) typename P::Num a;
    int r = 0;
    explicit IsOddOp(const Args& in) : a(P::Import(in.a)) {}
    void Run() {
        Touch(a);
        r = p.IsOdd(a);
        Touch(r);
    }
    Results Get() const { return {std::to_string(r != 0)}; }
};

template <class P>
struct IsZeroOp {
    P p;
    alignas(8) typename P::Num a;
    int r = 0;
    explicit IsZeroOp(const Args& in) : a(P::Import(in.a)) {}
    void Run() {
        Touch(a);
        r = p.IsZero(a);
        Touch(r);
    }
    Results Get() const { return {std::to_string(r != 0)}; }
};

// The leading zero bits of A's top 32-bit limb.
template <class P>
struct LeadingZeroBitsOp {
    P p;
    std::uint32_t x;
    int r = 0;
    explicit LeadingZeroBitsOp(const Args& in) : x(TopLimb32(in.a)) {}
    void Run() {
        Touch(x);
        r = p.LeadingZeroBits(x);
        Touch(r);
    }
    Results Get() const { return {std::to_string(r)}; }
};

// ---- Checking and timing ----------------------------------------------------

std::string DescribeMismatch(const char* who, const char* against, const Results& got,
                             const Results& want);

template <template <class> class Op, class P>
void Bench(benchmark::State& state, const Args& in) {
    using Ref = std::conditional_t<std::is_same_v<P, Ours>, Gmp, Ours>;
    Results want;
    try {
        Op<Ref> ref(in);
        ref.Run();
        want = ref.Get();
    } catch (const std::exception& e) {
        Fail(state, std::string(Ref::kName) + " threw on the check: " + e.what());
        return;
    }
    std::optional<Op<P>> op;
    Results got;
    try {
        op.emplace(in);
        op->Run();
        got = op->Get();
    } catch (const std::exception& e) {
        Fail(state, std::string(P::kName) + " threw: " + e.what());
        return;
    }
    if (got != want) {
        Fail(state, DescribeMismatch(P::kName, Ref::kName, got, want));
        return;
    }
    for (auto _ : state) op->Run();
}

// Registers family/<name of P>[/suffix] for each P.
template <template <class> class Op, class... Ps>
void Family(const std::string& family, const Args& in, const std::string& suffix = "") {
    (benchmark::RegisterBenchmark((family + "/" + Ps::kName + suffix).c_str(),
                                  [in](benchmark::State& state) { Bench<Op, Ps>(state, in); }),
     ...);
}

// ---- Inputs and registration ------------------------------------------------

// The window's defaults.
extern const char* const kDefaultA;
extern const char* const kDefaultB;
extern const char* const kDefaultC;

// A random value of exactly `bits` bits (top bit set) from a fixed-seed
// generator.
class Random {
public:
    explicit Random(std::uint64_t seed);
    mpz_class Bits(int bits);

private:
    std::uint64_t state_;
    std::uint64_t Next();
};

void RegisterRows();       // the rows of the main table
void RegisterDefaults();   // every routine on the window's defaults
void RegisterSweep();      // operand sizes from 1 to 65 limbs
void RegisterPlacement();  // the short routines' result across a page boundary

}  // namespace bench
