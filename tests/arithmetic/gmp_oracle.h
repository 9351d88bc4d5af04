// GMP as the oracle of the arithmetic tests: conversions between the
// module's records and mpz_class, random operands of every limb count, record
// checks that look at every word, guard words around output records, and the
// seed of the random streams.
//
// The seed is fixed (kDefaultSeed) so that a run is repeatable; the
// environment variable BIGCALC_SEED replaces it. Every failure message of a
// test that draws random operands names the seed in use (SeedNote()).
#pragma once

#include <gmp.h>
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "arifmetic.h"

namespace bigcalc::test {

using arifmetic::TBigNum;
using arifmetic::TBigProduct;

using arifmetic::kMaxLimbs;
using arifmetic::kMaxProductLimbs;
constexpr std::uint64_t kDefaultSeed = 20800627;

// ---- Values and records ------------------------------------------------------

// 2^(32 * limbs).
mpz_class LimbPower(int limbs);
// 2^2080, the first value a TBigNum cannot hold.
const mpz_class& Capacity();
// 2^bits.
mpz_class TwoTo(unsigned long bits);

// The limb count of v in normal form (1 for zero).
int LimbCount(const mpz_class& v);

// "0x..." in lower-case hex, "0x0" for zero.
std::string Hex(const mpz_class& v);

// The value of limbs 1..count of a record (count clamped to the record, so a
// junk count cannot make the read run past it).
mpz_class ToMpzWords(const std::uint32_t* words, std::size_t size);

template <std::size_t W>
mpz_class ToMpz(const std::array<std::uint32_t, W>& rec) {
    return ToMpzWords(rec.data(), W);
}

// Writes all words of rec: the value in `count` limbs (its normal-form count
// when count is 0), zeros above. The value must fit; a test that asks for a
// record that cannot exist is a fault of the test (std::logic_error).
void StoreWords(const mpz_class& v, int count, std::uint32_t* words, std::size_t size);

template <std::size_t W>
void Store(const mpz_class& v, std::array<std::uint32_t, W>& rec, int count = 0) {
    StoreWords(v, count, rec.data(), W);
}

TBigNum BigNum(const mpz_class& v, int count = 0);
TBigProduct Product(const mpz_class& v, int count = 0);

// The raw words of a record: the count word, the limbs up to the count, most
// significant first, and every non-zero word above the count.
std::string DumpWords(const std::uint32_t* words, std::size_t size);

template <std::size_t W>
std::string Dump(const std::array<std::uint32_t, W>& rec) {
    return DumpWords(rec.data(), W);
}

// Success when every word of the record is what a record holding `value` in
// `count` limbs must be (normal-form count when count is 0): word 0 the
// count, the limbs, and zeros above the count.
::testing::AssertionResult WordsHold(const std::uint32_t* words, std::size_t size,
                                     const mpz_class& value, int count);

template <std::size_t W>
::testing::AssertionResult Holds(const std::array<std::uint32_t, W>& rec, const mpz_class& value,
                                 int count = 0) {
    return WordsHold(rec.data(), W, value, count);
}

// Normal form: 1 <= count <= capacity, top limb non-zero unless the value is
// zero, words above the count zero.
::testing::AssertionResult WordsInNormalForm(const std::uint32_t* words, std::size_t size);

template <std::size_t W>
::testing::AssertionResult InNormalForm(const std::array<std::uint32_t, W>& rec) {
    return WordsInNormalForm(rec.data(), W);
}

// Success when the two records agree word for word; names the first words
// that differ.
::testing::AssertionResult WordsEqual(const std::uint32_t* got, const std::uint32_t* want,
                                      std::size_t size);

template <std::size_t W>
::testing::AssertionResult SameWords(const std::array<std::uint32_t, W>& got,
                                     const std::array<std::uint32_t, W>& want) {
    return WordsEqual(got.data(), want.data(), W);
}

// ---- Guard words ---------------------------------------------------------------

// A record with guard words before and after it, so that a write past either
// end of the record lands in a guard instead of in a neighbour.
template <class TRecord>
struct TGuarded {
    static constexpr std::size_t kGuardWords = 8;
    std::array<std::uint32_t, kGuardWords> before;
    TRecord rec;
    std::array<std::uint32_t, kGuardWords> after;

    TGuarded() {
        for (std::size_t i = 0; i < kGuardWords; ++i) {
            before[i] = GuardWord(i);
            after[i] = GuardWord(kGuardWords + i);
        }
        rec.fill(0);
    }
    explicit TGuarded(const TRecord& r) : TGuarded() { rec = r; }

    static constexpr std::uint32_t GuardWord(std::size_t i) {
        return 0x6B1D5EA7u ^ static_cast<std::uint32_t>(i * 0x01000193u);
    }
};

static_assert(sizeof(TGuarded<TBigNum>) ==
              sizeof(std::uint32_t) * (2 * TGuarded<TBigNum>::kGuardWords + kMaxLimbs + 1));
static_assert(sizeof(TGuarded<TBigProduct>) ==
              sizeof(std::uint32_t) *
                  (2 * TGuarded<TBigProduct>::kGuardWords + kMaxProductLimbs + 1));

::testing::AssertionResult GuardsWordsIntact(const std::uint32_t* before,
                                             const std::uint32_t* after, std::size_t n);

template <class TRecord>
::testing::AssertionResult GuardsIntact(const TGuarded<TRecord>& g) {
    return GuardsWordsIntact(g.before.data(), g.after.data(), TGuarded<TRecord>::kGuardWords);
}

// ---- Refusals ------------------------------------------------------------------

// What a call did: returned, refused with EBigNum of some kind, or threw
// something else (described in `other`).
struct TOutcome {
    enum class TKind { Returned, Refused, OtherException } kind = TKind::Returned;
    arifmetic::TRefusal refusal = arifmetic::TRefusal::TooLarge;
    std::string other;
};

template <class F>
TOutcome Run(F&& call) {
    TOutcome out;
    try {
        call();
    } catch (const arifmetic::EBigNum& e) {
        out.kind = TOutcome::TKind::Refused;
        out.refusal = e.kind();
    } catch (const std::exception& e) {
        out.kind = TOutcome::TKind::OtherException;
        out.other = std::string("std::exception: ") + e.what();
    } catch (...) {
        out.kind = TOutcome::TKind::OtherException;
        out.other = "an exception not derived from std::exception";
    }
    return out;
}

std::string Describe(const TOutcome& o);

// ---- Seed and random operands --------------------------------------------------

// kDefaultSeed, or the value of BIGCALC_SEED (decimal) when it is set.
std::uint64_t BaseSeed();
// "BIGCALC_SEED=<seed>", with a hint how to change it; for SCOPED_TRACE.
std::string SeedNote();

// One random stream per test: seeded from BaseSeed() and the stream's name,
// so that a test draws the same operands whether it runs alone or with others.
class TRandom {
public:
    explicit TRandom(std::string_view stream);
    ~TRandom();
    TRandom(const TRandom&) = delete;
    TRandom& operator=(const TRandom&) = delete;

    std::uint32_t Word();
    // Uniform in [0, n), n >= 1.
    int Below(int n);
    // Uniform in [lo, hi].
    int Between(int lo, int hi);
    bool OneIn(int n) { return Below(n) == 0; }

    // Uniform below 2^bits.
    mpz_class Uniform(unsigned long bits);
    // Below 2^bits with long runs of ones and zeros (mpz_rrandomb); for
    // bits >= 1 the top bit is set.
    mpz_class Runs(unsigned long bits);
    // Uniform in [0, bound), bound > 0.
    mpz_class Below(const mpz_class& bound);

    // A value of exactly `count` limbs (1..131; its top limb non-zero) drawn
    // from a mix of shapes: uniform, runs of ones and zeros, every bit
    // length within the top limb, all ones, the top limb alone above zero
    // limbs, a power of two, limbs of 0 and 2^32 - 1. For count 1 the value
    // may be zero.
    mpz_class Limbs(int count);
    // Like Limbs(count) but never zero.
    mpz_class NonZeroLimbs(int count);

    // Every word of rec set to junk: random words with bits set, so that a
    // routine that leaves a word of its result unwritten is seen.
    template <std::size_t W>
    void FillJunk(std::array<std::uint32_t, W>& rec) {
        for (auto& w : rec) w = Word() | 0x10000001u;
    }

private:
    gmp_randstate_t state_;
};

// The shapes TRandom::Limbs draws from, by number, for tables that want
// each shape in turn.
constexpr int kShapes = 9;
mpz_class Shaped(TRandom& rnd, int count, int shape);

// Stops a test after a few failing cases, so that one broken routine gives a
// readable report rather than thousands of pages.
class TFailureBudget {
public:
    explicit TFailureBudget(int limit = 6) : left_(limit) {}
    // Records a failure for r; false when the budget is spent (the caller
    // should stop).
    bool Check(const ::testing::AssertionResult& r);
    bool Spent() const { return left_ <= 0; }

private:
    int left_;
};

}  // namespace bigcalc::test
