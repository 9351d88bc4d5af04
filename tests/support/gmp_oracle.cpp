/*
 * Turns the support library's texts into GoogleTest results, builds records from GMP values and
 * draws repeatable random operands. An empty text means success: Verdict maps it to a passing
 * assertion, and StoreWords throws on any other. Each TRandom owns a GMP generator seeded from the
 * process-wide seed and the stream's name. Limbs and NonZeroLimbs pick a shape number and pass it
 * to Shaped, which draws from the same generator, so adding or reordering draws changes the
 * operands that follow in that stream.
 */
#include "gmp_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace bigcalc::test {

::testing::AssertionResult Verdict(const std::string& diff) {
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff;
}

void StoreWords(const mpz_class& v, int count, std::uint32_t* words, std::size_t size) {
    if (std::string why = support::TryStoreWords(v, count, words, size); !why.empty())
        throw std::logic_error("test asks for a record that cannot exist: " + why);
}

TBigNum BigNum(const mpz_class& v, int count) {
    TBigNum n;
    Store(v, n, count);
    return n;
}

TBigProduct Product(const mpz_class& v, int count) {
    TBigProduct p;
    Store(v, p, count);
    return p;
}

// ---- Seed and random operands --------------------------------------------------

std::uint64_t BaseSeed() {
    // Runs once, at the first call, so all streams of a process share one seed and an unusable
    // BIGCALC_SEED is reported once.
    static const std::uint64_t seed = [] {
        const char* text = std::getenv("BIGCALC_SEED");
        if (text == nullptr || *text == '\0') return kDefaultSeed;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(text, &end, 10);
        // No digits read, or something left after them: "12x" falls back to the default seed
        // instead of running as 12.
        if (end == text || *end != '\0') {
            std::fprintf(stderr, "BIGCALC_SEED=%s is not a decimal number; using %llu\n", text,
                         static_cast<unsigned long long>(kDefaultSeed));
            return kDefaultSeed;
        }
        return static_cast<std::uint64_t>(v);
    }();
    return seed;
}

std::string SeedNote() {
    return "random operands from BIGCALC_SEED=" + std::to_string(BaseSeed()) +
           " (set the environment variable BIGCALC_SEED to run with another seed)";
}

TRandom::TRandom(std::string_view stream) {
    // FNV-1a of the stream name, mixed with the seed.
    std::uint64_t h = 1469598103934665603ull;
    for (char ch : stream) {
        // Without the cast a negative char would be sign-extended and flip the upper 56 bits of h,
        // making the stream depend on the platform's char.
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ull;
    }
    const std::uint64_t seed = BaseSeed() ^ h;
    gmp_randinit_mt(state_);
    mpz_class s(static_cast<unsigned long>(seed));
    gmp_randseed(state_, s.get_mpz_t());
}

TRandom::~TRandom() { gmp_randclear(state_); }

std::uint32_t TRandom::Word() { return static_cast<std::uint32_t>(gmp_urandomb_ui(state_, 32)); }

int TRandom::Below(int n) {
    return static_cast<int>(gmp_urandomm_ui(state_, static_cast<unsigned long>(n)));
}

int TRandom::Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

mpz_class TRandom::Uniform(unsigned long bits) {
    mpz_class v;
    mpz_urandomb(v.get_mpz_t(), state_, bits);
    return v;
}

mpz_class TRandom::Runs(unsigned long bits) {
    mpz_class v;
    mpz_rrandomb(v.get_mpz_t(), state_, bits);
    return v;
}

mpz_class TRandom::Below(const mpz_class& bound) {
    mpz_class v;
    mpz_urandomm(v.get_mpz_t(), state_, bound.get_mpz_t());
    return v;
}

mpz_class Shaped(TRandom& rnd, int count, int shape) {
    // The bits below the top limb; count must be at least 1. For count = 3, low is 64 and the top
    // limb covers bits 64 to 95.
    const unsigned long low = 32ul * static_cast<unsigned long>(count - 1);
    const mpz_class base = LimbPower(count - 1);
    auto topLimb = [&] {  // a non-zero word
        std::uint32_t w = rnd.Word();
        return w != 0 ? w : 1u;
    };
    switch (shape) {
        case 0:  // uniform limbs
            return rnd.Uniform(low) + base * topLimb();
        case 1:  // runs of ones and zeros, top bit of the top limb set
            return rnd.Runs(low + 32);
        case 2:  // runs of ones and zeros, any bit length within the top limb
            return rnd.Runs(low + static_cast<unsigned long>(rnd.Between(1, 32)));
        case 3:  // uniform, any bit length within the top limb
            // The top limb is a single bit, 2^0 to 2^31, above uniform limbs.
            return rnd.Uniform(low) + TwoTo(low + static_cast<unsigned long>(rnd.Below(32)));
        case 4:  // all ones
            return LimbPower(count) - 1;
        case 5:  // the top limb alone
            return base * topLimb();
        case 6:  // a power of two
            return TwoTo(low + static_cast<unsigned long>(rnd.Below(32)));
        case 7: {  // limbs of 0 and 2^32 - 1, top limb all ones
            // For count = 2 this is 2^64 - 2^32: the top limb all ones, the lower one zero until
            // the loop fills it.
            mpz_class v = LimbPower(count) - base;
            for (int k = 0; k < count - 1; ++k)
                if (rnd.OneIn(2)) v += LimbPower(k) * 0xFFFFFFFFu;
            return v;
        }
        default: {  // all ones but a few random limbs
            mpz_class v = LimbPower(count) - 1;
            // Limb k is still all ones, so taking a word from it cannot borrow from the limb
            // above.
            for (int k = 0; k < count - 1; ++k)
                if (rnd.OneIn(4)) v -= LimbPower(k) * rnd.Word();
            return v;
        }
    }
}

mpz_class TRandom::Limbs(int count) {
    if (count == 1 && OneIn(16)) return 0;
    // Half the draws are the two generators the other shapes vary on.
    const int pick = Below(2 * kShapes);
    // With 9 shapes pick is 0..17: 0..8 name a shape directly, 9..17 fall to shape 1 (five values)
    // or shape 0 (four).
    return Shaped(*this, count, pick < kShapes ? pick : pick % 2);
}

mpz_class TRandom::NonZeroLimbs(int count) {
    const int pick = Below(2 * kShapes);
    return Shaped(*this, count, pick < kShapes ? pick : pick % 2);
}

bool TFailureBudget::Check(const ::testing::AssertionResult& r) {
    if (r) return true;
    ADD_FAILURE() << r.message();
    // With a limit of 6 the sixth failure is still reported in full before the caller is told to
    // stop.
    if (--left_ <= 0) {
        ADD_FAILURE() << "stopping this test after too many failing cases";
        return false;
    }
    return true;
}

}  // namespace bigcalc::test
