/*
 * Supplies the GMP side of the arithmetic tests: it converts between mpz_class values and limb
 * records, compares records word by word, and draws reproducible operands. A record keeps its limb
 * count in word 0, the limbs from word 1 with the least significant first, and zeros above them;
 * StoreWords writes that layout and the checks measure against it. Checks return a googletest
 * result carrying a readable dump, which TFailureBudget can turn into recorded failures. Random
 * operands start at BaseSeed, which each TRandom mixes with its stream name to seed its own
 * generator, and Shaped turns the draws into values of a given limb count.
 */
#include "gmp_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace bigcalc::test {

mpz_class TwoTo(unsigned long bits) {
    mpz_class v;
    mpz_ui_pow_ui(v.get_mpz_t(), 2, bits);
    return v;
}

// LimbPower(0) is 1, which Shaped relies on for single-limb values. A negative count would become
// an enormous unsigned exponent.
mpz_class LimbPower(int limbs) { return TwoTo(32ul * static_cast<unsigned long>(limbs)); }

const mpz_class& Capacity() {
    // Built on the first call, so it does not depend on the initialization order of other globals.
    // It is the smallest value that needs more than kMaxLimbs limbs.
    static const mpz_class capacity = LimbPower(kMaxLimbs);
    return capacity;
}

int LimbCount(const mpz_class& v) {
    // Zero still occupies one limb. Otherwise the bit length is rounded up: 32 bits give 63 / 32 =
    // 1 limb, 33 bits give 64 / 32 = 2.
    if (v == 0) return 1;
    return static_cast<int>((mpz_sizeinbase(v.get_mpz_t(), 2) + 31) / 32);
}

std::string Hex(const mpz_class& v) {
    // The sign is taken out first, since get_str would put it after the prefix, as in 0x-ff.
    if (v < 0) return "-0x" + mpz_class(-v).get_str(16);
    return "0x" + v.get_str(16);
}

void StoreWords(const mpz_class& v, int count, std::uint32_t* words, std::size_t size) {
    const int needed = LimbCount(v);
    if (count == 0) count = needed;
    // Word 0 is the count, so at most size - 1 limbs fit. Negative values are refused here because
    // mpz_export ignores the sign. A count above the needed one is allowed and gives a record with
    // zero top limbs. The throw comes before any write, leaving the record untouched.
    if (v < 0 || count < needed || static_cast<std::size_t>(count) >= size)
        throw std::logic_error("test asks for a record that cannot hold " + Hex(v));
    // mpz_export writes only significant limbs, and none for zero, so the rest must be cleared
    // beforehand. Storing 5 with count 3 in five words gives 3, 5, 0, 0, 0.
    for (std::size_t i = 0; i < size; ++i) words[i] = 0;
    words[0] = static_cast<std::uint32_t>(count);
    std::size_t written = 0;
    mpz_export(words + 1, &written, -1, sizeof(std::uint32_t), 0, 0, v.get_mpz_t());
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

std::string DumpWords(const std::uint32_t* words, std::size_t size) {
    std::ostringstream out;
    char buf[16];
    const std::size_t count = words[0];
    out << "count word " << count << ", limbs from the top:";
    // The count word may be garbage when a broken result is dumped, so it is capped at the limbs
    // the record really has.
    const std::size_t shown = count < size ? count : size - 1;
    for (std::size_t k = shown; k >= 1; --k) {
        std::snprintf(buf, sizeof buf, " %08x", static_cast<unsigned>(words[k]));
        out << buf;
    }
    bool first = true;
    // Words above the count should be zero in a well-formed record, so only the stray ones are
    // listed, each with its index.
    for (std::size_t k = shown + 1; k < size; ++k) {
        if (words[k] == 0) continue;
        if (first) out << "; non-zero words above the count:";
        first = false;
        std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(words[k]));
        out << " [" << k << "]=" << buf;
    }
    return out.str();
}

namespace {

std::string Word(std::uint32_t w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(w));
    return buf;
}

}  // namespace

::testing::AssertionResult WordsHold(const std::uint32_t* words, std::size_t size,
                                     const mpz_class& value, int count) {
    // The whole expected record is built first, so the count, the limbs and the zeros above them
    // are all compared in one loop. A value that does not fit makes StoreWords throw rather than
    // return a failure.
    std::vector<std::uint32_t> want(size);
    StoreWords(value, count, want.data(), size);
    for (std::size_t k = 0; k < size; ++k) {
        if (words[k] == want[k]) continue;
        auto fail = ::testing::AssertionFailure();
        // Only the first difference is reported, and a wrong count comes before any limb. The
        // boundary between limbs and padding is the expected count, not the one found.
        if (k == 0)
            fail << "count word is " << words[0] << ", expected " << want[0];
        else if (k > want[0])
            fail << "word " << k << " above the count is " << Word(words[k]) << ", expected 0";
        else
            fail << "limb " << k << " is " << Word(words[k]) << ", expected " << Word(want[k]);
        fail << "\n  got:      " << Hex(ToMpzWords(words, size)) << "\n            "
             << DumpWords(words, size) << "\n  expected: " << Hex(value) << " in " << want[0]
             << " limb(s)";
        return fail;
    }
    return ::testing::AssertionSuccess();
}

// Accepts malformed records, since failure messages use it on them: an oversized count is capped
// at the record's end and a count of 0 reads as zero. Words above the count do not contribute.
mpz_class ToMpzWords(const std::uint32_t* words, std::size_t size) {
    std::size_t count = words[0];
    if (count > size - 1) count = size - 1;
    mpz_class v;
    if (count > 0) mpz_import(v.get_mpz_t(), count, -1, sizeof(std::uint32_t), 0, 0, words + 1);
    return v;
}

::testing::AssertionResult WordsInNormalForm(const std::uint32_t* words, std::size_t size) {
    const std::size_t count = words[0];
    // This range check must come first, because the next test uses the count as an index.
    if (count < 1 || count > size - 1)
        return ::testing::AssertionFailure()
               << "count word " << count << " is out of range; " << DumpWords(words, size);
    // A single zero limb is exempt, being the normal form of zero.
    if (count > 1 && words[count] == 0)
        return ::testing::AssertionFailure()
               << "top limb is zero (not in normal form); " << DumpWords(words, size);
    for (std::size_t k = count + 1; k < size; ++k)
        if (words[k] != 0)
            return ::testing::AssertionFailure()
                   << "word " << k << " above the count is " << Word(words[k]) << "; "
                   << DumpWords(words, size);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WordsEqual(const std::uint32_t* got, const std::uint32_t* want,
                                      std::size_t size) {
    for (std::size_t k = 0; k < size; ++k) {
        if (got[k] == want[k]) continue;
        return ::testing::AssertionFailure()
               << "word " << k << " is " << Word(got[k]) << ", was " << Word(want[k])
               << "\n  now:    " << DumpWords(got, size) << "\n  before: " << DumpWords(want, size);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult GuardsWordsIntact(const std::uint32_t* before,
                                             const std::uint32_t* after, std::size_t n) {
    // The pattern index runs on from the front guard into the back one, hence n + i. Distances are
    // counted from the record: with n = 4, i = 3 is word 1 before it, while i = 0 is word 1 after
    // it.
    for (std::size_t i = 0; i < n; ++i) {
        if (before[i] != TGuarded<TBigNum>::GuardWord(i))
            return ::testing::AssertionFailure()
                   << "guard word " << (n - i) << " before the record was overwritten with "
                   << Word(before[i]);
        if (after[i] != TGuarded<TBigNum>::GuardWord(n + i))
            return ::testing::AssertionFailure()
                   << "guard word " << (i + 1) << " after the record was overwritten with "
                   << Word(after[i]) << " (a write past the record's last word)";
    }
    return ::testing::AssertionSuccess();
}

std::string Describe(const TOutcome& o) {
    switch (o.kind) {
        case TOutcome::TKind::Returned:
            return "returned normally";
        case TOutcome::TKind::Refused:
            return o.refusal == arifmetic::TRefusal::TooLarge ? "refused with EBigNum(TooLarge)"
                                                              : "refused with EBigNum(ZeroDivisor)";
        case TOutcome::TKind::OtherException:
            return "threw " + o.other;
    }
    return "?";
}

// ---- Seed and random operands --------------------------------------------------

std::uint64_t BaseSeed() {
    // The environment is read once, on the first call, so every stream in the process shares one
    // seed and the warning appears at most once.
    static const std::uint64_t seed = [] {
        const char* text = std::getenv("BIGCALC_SEED");
        if (text == nullptr || *text == '\0') return kDefaultSeed;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(text, &end, 10);
        // Text without digits leaves end at the start, and trailing characters leave it short of
        // the terminator; 12x is therefore rejected as a whole.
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
        // The cast makes the hash of a non-ASCII name the same whether plain char is signed or
        // not.
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ull;
    }
    const std::uint64_t seed = BaseSeed() ^ h;
    // The state must be initialized before it is seeded; the destructor releases it.
    gmp_randinit_mt(state_);
    mpz_class s(static_cast<unsigned long>(seed));
    gmp_randseed(state_, s.get_mpz_t());
}

TRandom::~TRandom() { gmp_randclear(state_); }

std::uint32_t TRandom::Word() { return static_cast<std::uint32_t>(gmp_urandomb_ui(state_, 32)); }

// Gives 0..n-1, so n must be at least 1.
int TRandom::Below(int n) {
    return static_cast<int>(gmp_urandomm_ui(state_, static_cast<unsigned long>(n)));
}

// Both ends are included: Between(1, 32) is 1 + Below(32), with 33 never reached.
int TRandom::Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

mpz_class TRandom::Uniform(unsigned long bits) {
    mpz_class v;
    mpz_urandomb(v.get_mpz_t(), state_, bits);
    return v;
}

// Unlike Uniform, whose leading bits may be zero, this sets the top bit, so the result is exactly
// bits long. Shaped depends on that for its limb count.
mpz_class TRandom::Runs(unsigned long bits) {
    mpz_class v;
    mpz_rrandomb(v.get_mpz_t(), state_, bits);
    return v;
}

// The result is below bound, which must be positive.
mpz_class TRandom::Below(const mpz_class& bound) {
    mpz_class v;
    mpz_urandomm(v.get_mpz_t(), state_, bound.get_mpz_t());
    return v;
}

// Every shape leaves the top limb non-zero, so the value has exactly count limbs; NonZeroLimbs
// depends on this. count must be at least 1. Here low is the number of bits under the top limb and
// base is that limb's weight, 2^low.
mpz_class Shaped(TRandom& rnd, int count, int shape) {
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
            // The added power sets a single bit in the top limb, and the uniform part stays below
            // it.
            return rnd.Uniform(low) + TwoTo(low + static_cast<unsigned long>(rnd.Below(32)));
        case 4:  // all ones
            return LimbPower(count) - 1;
        case 5:  // the top limb alone
            return base * topLimb();
        case 6:  // a power of two
            return TwoTo(low + static_cast<unsigned long>(rnd.Below(32)));
        case 7: {  // limbs of 0 and 2^32 - 1, top limb all ones
            // For count 2 this starts as 0xFFFFFFFF00000000; each lower limb is then either left
            // at zero or filled, with no carry between limbs.
            mpz_class v = LimbPower(count) - base;
            for (int k = 0; k < count - 1; ++k)
                if (rnd.OneIn(2)) v += LimbPower(k) * 0xFFFFFFFFu;
            return v;
        }
        default: {  // all ones but a few random limbs
            mpz_class v = LimbPower(count) - 1;
            // Each lower limb starts at 2^32 - 1 and loses at most that much, so no borrow reaches
            // its neighbour or the top limb.
            for (int k = 0; k < count - 1; ++k)
                if (rnd.OneIn(4)) v -= LimbPower(k) * rnd.Word();
            return v;
        }
    }
}

mpz_class TRandom::Limbs(int count) {
    // Zero is offered only for one limb, as a larger count could not be its normal form.
    if (count == 1 && OneIn(16)) return 0;
    // Half the draws are the two generators the other shapes vary on.
    const int pick = Below(2 * kShapes);
    return Shaped(*this, count, pick < kShapes ? pick : pick % 2);
}

mpz_class TRandom::NonZeroLimbs(int count) {
    const int pick = Below(2 * kShapes);
    return Shaped(*this, count, pick < kShapes ? pick : pick % 2);
}

// Returns whether the caller should go on. The failures recorded here do not leave the calling
// test, so its loop must stop on false. With left_ at 3, the third failing case returns false;
// passing cases cost nothing.
bool TFailureBudget::Check(const ::testing::AssertionResult& r) {
    if (r) return true;
    ADD_FAILURE() << r.message();
    if (--left_ <= 0) {
        ADD_FAILURE() << "stopping this test after too many failing cases";
        return false;
    }
    return true;
}

}  // namespace bigcalc::test
