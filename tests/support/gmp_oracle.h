// GoogleTest's side of the test-support library (test_support.h): GMP as the
// oracle, the record checks of test_support.h as assertions, random operands of
// every limb count, and the seed of the random streams.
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
#include "test_support.h"

namespace bigcalc::test {

using arifmetic::TBigNum;
using arifmetic::TBigProduct;

using arifmetic::kMaxLimbs;
using arifmetic::kMaxProductLimbs;
constexpr std::uint64_t kDefaultSeed = 20800627;

using support::Capacity;
using support::Describe;
using support::Hex;
using support::LimbCount;
using support::LimbPower;
using support::PlacementName;
using support::Run;
using support::TAcrossPage;
using support::TGuarded;
using support::TOutcome;
using support::TPlacement;
using support::TwoTo;

// Success when `diff` is empty, else a failure with it.
::testing::AssertionResult Verdict(const std::string& diff);

// ---- Values and records ------------------------------------------------------

// The value of limbs 1..count of a record (count clamped to the record, so a
// junk count cannot make the read run past it).
inline mpz_class ToMpzWords(const std::uint32_t* words, std::size_t size) {
    return support::ValueOf(words, size);
}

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

using support::Dump;
using support::DumpWords;

// Success when every word of the record is what a record holding `value` in
// `count` limbs must be (normal-form count when count is 0): word 0 the
// count, the limbs, and zeros above the count.
inline ::testing::AssertionResult WordsHold(const std::uint32_t* words, std::size_t size,
                                            const mpz_class& value, int count) {
    return Verdict(support::HoldsDiff(words, size, value, count));
}

template <std::size_t W>
::testing::AssertionResult Holds(const std::array<std::uint32_t, W>& rec, const mpz_class& value,
                                 int count = 0) {
    return WordsHold(rec.data(), W, value, count);
}

// Normal form: 1 <= count <= capacity, top limb non-zero unless the value is
// zero, words above the count zero.
inline ::testing::AssertionResult WordsInNormalForm(const std::uint32_t* words, std::size_t size) {
    return Verdict(support::NormalFormDiff(words, size));
}

template <std::size_t W>
::testing::AssertionResult InNormalForm(const std::array<std::uint32_t, W>& rec) {
    return WordsInNormalForm(rec.data(), W);
}

// Success when the two records agree word for word; names the first words
// that differ.
inline ::testing::AssertionResult WordsEqual(const std::uint32_t* got, const std::uint32_t* want,
                                             std::size_t size) {
    return Verdict(support::SameWordsDiff(got, want, size));
}

template <std::size_t W>
::testing::AssertionResult SameWords(const std::array<std::uint32_t, W>& got,
                                     const std::array<std::uint32_t, W>& want) {
    return WordsEqual(got.data(), want.data(), W);
}

// ---- Guard words ---------------------------------------------------------------

template <class TRecord>
::testing::AssertionResult GuardsIntact(const TGuarded<TRecord>& g) {
    return Verdict(support::GuardsDiff(g));
}
template <class TRecord>
::testing::AssertionResult GuardsIntact(const TAcrossPage<TRecord>& g) {
    return Verdict(support::GuardsDiff(g));
}

// ---- Refusals ------------------------------------------------------------------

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

    // Every word of rec set to junk (support::FillJunk in a random style:
    // all ones, or words with bits set, half the time with a plausible
    // count), so that a routine that leaves a word of its result unwritten,
    // or trusts the count it finds there, is seen.
    template <std::size_t W>
    void FillJunk(std::array<std::uint32_t, W>& rec) {
        support::FillJunk(rec, Word());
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
