// The exponentiation's Montgomery arithmetic on its IFMA kernels (52-bit
// limbs, where the processor has AVX-512 IFMA) and on the 64-bit kernels
// they fall back to, each reached on purpose; GMP is the oracle. The IFMA
// cases are skipped, saying so, on a processor without IFMA.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gmp_oracle.h"
#include "montgomery52.h"

namespace {

using namespace bigcalc::test;
using arifmetic::detail::kMask52;
using arifmetic::detail::kMaxLanes52;
using arifmetic::detail::Word;

// A random value below 2^bits with long runs of ones and zeros.
mpz_class RandomBits(unsigned long bits) {
    static TRandom rnd("montgomery52");
    return rnd.Runs(bits);
}

// Sets which Montgomery kernels and row kernels run for one scope, and puts
// the start-up choice back after it.
class PathChoice {
public:
    PathChoice(bool ifma, bool adx)
        : ifma_(arifmetic::detail::gUseIfma), adx_(arifmetic::detail::gUseAdx) {
        arifmetic::detail::gUseIfma = ifma;
        arifmetic::detail::gUseAdx = adx;
    }
    ~PathChoice() {
        arifmetic::detail::gUseIfma = ifma_;
        arifmetic::detail::gUseAdx = adx_;
    }
    PathChoice(const PathChoice&) = delete;
    PathChoice& operator=(const PathChoice&) = delete;

private:
    bool ifma_, adx_;
};

struct TPath {
    bool ifma, adx;
    const char* name;
};

// Every path this processor can run: IFMA (when present), and below it the
// 64-bit kernels on mulx/adcx/adox (when present) and in portable code.
std::vector<TPath> Paths() {
    const bool ifma = arifmetic::detail::gUseIfma, adx = arifmetic::detail::gUseAdx;
    std::vector<TPath> paths = {{false, false, "64-bit Montgomery, portable rows"}};
    if (adx) paths.push_back({false, true, "64-bit Montgomery, adx rows"});
    if (ifma) paths.push_back({true, adx, "IFMA"});
    return paths;
}

std::vector<Word> Words(const mpz_class& v, std::size_t n) {
    std::vector<Word> w(n, 0);
    mpz_export(w.data(), nullptr, -1, sizeof(Word), 0, 0, v.get_mpz_t());
    return w;
}

mpz_class FromLimbs52(const std::vector<Word>& limbs) {
    mpz_class v;
    for (std::size_t j = limbs.size(); j-- > 0;)
        v = (v << 52) + mpz_class(static_cast<unsigned long>(limbs[j]));
    return v;
}

void ExpectPowMod(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
    mpz_class want;
    mpz_powm(want.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t(), c.get_mpz_t());
    TBigNum out;
    out.fill(0xDEADBEEF);
    arifmetic::PowMod(BigNum(a), BigNum(b), BigNum(c), out);
    EXPECT_TRUE(Holds(out, want)) << "A = " << Hex(a) << "\nB = " << Hex(b) << "\nC = " << Hex(c);
}

// Odd moduli of every size in bits around the borders where the number of
// 52-bit limbs (4m <= 2^(52 n)) or of vectors changes, and of every word
// count, with bases at and above the modulus, on every path.
TEST(Montgomery52, PowModOnEveryPathAtEverySize) {
    std::vector<unsigned long> sizes;
    for (unsigned long j = 1; 52 * j <= 2080 + 52; ++j)
        for (unsigned long d : {3ul, 2ul, 1ul})
            if (52 * j - d <= 2080) sizes.push_back(52 * j - d);
    for (unsigned long w = 1; w <= 33; ++w) sizes.push_back(std::min(64 * w, 2080ul));
    for (const TPath& path : Paths()) {
        const PathChoice choice(path.ifma, path.adx);
        SCOPED_TRACE(path.name);
        for (unsigned long bits : sizes) {
            SCOPED_TRACE(testing::Message() << bits << "-bit modulus");
            mpz_class m = RandomBits(bits) | 1;
            mpz_setbit(m.get_mpz_t(), bits - 1);
            const mpz_class ones = TwoTo(bits) - 1;  // every limb full
            ExpectPowMod(RandomBits(2080), RandomBits(64), m);
            ExpectPowMod(m - 1, RandomBits(200) | 1, m);  // -1: the result is m - 1 or 1
            ExpectPowMod(m, RandomBits(30) | 1, m);       // a multiple of m: 0
            ExpectPowMod(RandomBits(bits), RandomBits(40), ones);
            ExpectPowMod(ones - 2, RandomBits(2080), ones);
        }
    }
}

// The kernels for moduli of one to eight words, on every path (with IFMA
// off they take every size up to eight): moduli of all ones, just below
// 2^(64 n) (the final subtraction taken most often), with a top word of one,
// and random; exponents of one bit, of two, of a full word and long ones;
// each odd modulus also under even ones 2^k m.
TEST(Montgomery52, SmallModuliOnEveryPath) {
    for (const TPath& path : Paths()) {
        const PathChoice choice(path.ifma, path.adx);
        SCOPED_TRACE(path.name);
        for (unsigned long words = 1; words <= 8; ++words) {
            SCOPED_TRACE(testing::Message() << words << "-word modulus");
            const unsigned long bits = 64 * words;
            mpz_class top = RandomBits(bits) | 1;
            mpz_setbit(top.get_mpz_t(), bits - 1);
            const mpz_class moduli[] = {
                TwoTo(bits) - 1, TwoTo(bits) - 1 - 2 * RandomBits(20),
                words == 1 ? mpz_class(3) : TwoTo(bits - 64) + (RandomBits(bits - 64) | 1), top};
            const mpz_class exponents[] = {1, 2, 3, TwoTo(64) - 1, RandomBits(2080)};
            for (const mpz_class& m : moduli)
                for (const mpz_class& e : exponents) {
                    ExpectPowMod(RandomBits(2080), e, m);
                    ExpectPowMod(m - 1, e, m);
                    ExpectPowMod(RandomBits(bits) % m, e, m);
                    for (unsigned long k : {1ul, 63ul, 64ul, 65ul})
                        if (bits + k < 2080) ExpectPowMod(RandomBits(2080), e, m << k);
                }
        }
    }
}

// The product itself, on operands anywhere below 2m (not only below m): the
// result is below 2m and congruent to a b / R, with R = 2^(52 n).
TEST(Montgomery52, ProductStaysBelowTwiceTheModulus) {
    if (!arifmetic::detail::gUseIfma) GTEST_SKIP() << "this processor has no AVX-512 IFMA";
    for (int words = 1; words <= 33; ++words)
        for (int i = 0; i < 12; ++i) {
            mpz_class m = RandomBits(64 * static_cast<unsigned long>(words) -
                                     (i % 3 == 0 ? 0 : 37 * i % 63)) |
                          1;
            if (m == 1) m = 3;
            const auto mw = Words(m, 33);
            const arifmetic::detail::TModulus52 mod(mw.data(), words);
            ASSERT_EQ(mod.lanes % 8, 0);
            ASSERT_LE(4 * m, TwoTo(52ul * static_cast<unsigned long>(mod.n)));
            // Operands near 2m exercise the bound; random ones the rest.
            const mpz_class a = i % 2 ? mpz_class(2 * m - 1 - RandomBits(30) % m)
                                      : mpz_class(RandomBits(4000) % (2 * m));
            const mpz_class b =
                i % 4 < 2 ? mpz_class(2 * m - 1) : mpz_class(RandomBits(4000) % (2 * m));
            std::vector<Word> a52(kMaxLanes52), b52(kMaxLanes52), r52(kMaxLanes52, ~Word{0});
            arifmetic::detail::ToLimbs52(Words(a, 34).data(), 34, a52.data(), mod.lanes);
            arifmetic::detail::ToLimbs52(Words(b, 34).data(), 34, b52.data(), mod.lanes);
            arifmetic::detail::MulMont52(r52.data(), a52.data(), b52.data(), mod);
            r52.resize(static_cast<std::size_t>(mod.lanes));
            for (Word limb : r52) EXPECT_LE(limb, kMask52);
            const mpz_class r = FromLimbs52(r52);
            EXPECT_LT(r, 2 * m);
            const mpz_class R = TwoTo(52ul * static_cast<unsigned long>(mod.n));
            EXPECT_EQ(mpz_class(r * R % m), mpz_class(a * b % m))
                << "m = " << Hex(m) << "\na = " << Hex(a) << "\nb = " << Hex(b);
        }
}

// The carries between lanes: long runs of lanes at exactly 2^52 - 1 that a
// carry must ripple through, lanes above 2^52 that carry one, and lanes with
// many bits above 52.
TEST(Montgomery52, CarriesRippleThroughFullLanes) {
    if (!arifmetic::detail::gUseIfma) GTEST_SKIP() << "this processor has no AVX-512 IFMA";
    std::mt19937_64 rng(52);
    for (int lanes = 8; lanes <= 96; lanes += 8)
        for (int round = 0; round < 200; ++round) {
            std::vector<Word> t(static_cast<std::size_t>(lanes));
            for (int j = 0; j < lanes; ++j) {
                switch ((rng() >> 7) % 5) {
                    case 0: t[j] = kMask52; break;
                    case 1: t[j] = kMask52 + 1 + rng() % 4096; break;
                    case 2: t[j] = rng() >> 4; break;
                    default: t[j] = round % 2 ? kMask52 : rng() & kMask52;
                }
            }
            t[lanes - 1] &= kMask52 >> 2;  // room at the top for every carry
            mpz_class want;
            for (int j = lanes; j-- > 0;)
                want = (want << 52) + mpz_class(static_cast<unsigned long>(t[j]));
            std::vector<Word> got = t;
            arifmetic::detail::CarryLimbs52(got.data(), lanes);
            for (Word limb : got) EXPECT_LE(limb, kMask52);
            EXPECT_EQ(FromLimbs52(got), want) << lanes << " lanes, round " << round;
        }
}

// MulN and SqrN at every pair of word counts, on every path, against GMP:
// random words, and all ones (the largest columns and the longest carries).
TEST(Montgomery52, ProductsOnEveryPathAtEverySize) {
    std::mt19937_64 rng(5252);
    for (const TPath& path : Paths()) {
        const PathChoice choice(path.ifma, path.adx);
        SCOPED_TRACE(path.name);
        for (int an = 1; an <= 33; ++an)
            for (int bn = 1; bn <= 33; ++bn)
                for (const bool ones : {false, true}) {
                    std::vector<Word> a(static_cast<std::size_t>(an)),
                        b(static_cast<std::size_t>(bn));
                    for (Word& w : a)
                        w = ones ? ~Word{0} : rng() >> (rng() % 3 == 0 ? rng() % 64 : 0);
                    for (Word& w : b) w = ones ? ~Word{0} : rng();
                    if (an == 33) a[32] &= 0xFFFFFFFF;  // a record's 33rd word is half full
                    if (bn == 33) b[32] &= 0xFFFFFFFF;
                    std::vector<Word> got(static_cast<std::size_t>(an + bn) + 1,
                                          0x5A5A5A5A5A5A5A5A);
                    std::vector<Word> want = got;
                    arifmetic::detail::MulN(got.data(), a.data(), an, b.data(), bn);
                    if (an >= bn)
                        mpn_mul(want.data(), a.data(), an, b.data(), bn);
                    else
                        mpn_mul(want.data(), b.data(), bn, a.data(), an);
                    EXPECT_EQ(got, want)
                        << an << " x " << bn << (ones ? " words, all ones" : " words");
                    if (an == bn) {
                        std::fill(got.begin(), got.end(), 0x5A5A5A5A5A5A5A5A);
                        std::fill(want.begin(), want.end(), 0x5A5A5A5A5A5A5A5A);
                        arifmetic::detail::SqrN(got.data(), a.data(), an);
                        mpn_sqr(want.data(), a.data(), an);
                        EXPECT_EQ(got, want)
                            << an << " words squared" << (ones ? ", all ones" : "");
                    }
                }
    }
}

// The conversions to and from 52-bit limbs, at every word count.
TEST(Montgomery52, LimbConversionsRoundTrip) {
    for (int words = 1; words <= 33; ++words) {
        const mpz_class v = RandomBits(64 * static_cast<unsigned long>(words));
        const auto w = Words(v, static_cast<std::size_t>(words));
        const int lanes = (64 * words + 51) / 52 / 8 * 8 + 8;
        std::vector<Word> limbs(static_cast<std::size_t>(lanes), ~Word{0});
        arifmetic::detail::ToLimbs52(w.data(), words, limbs.data(), lanes);
        EXPECT_EQ(FromLimbs52(limbs), v);
        std::vector<Word> back(static_cast<std::size_t>(words), ~Word{0});
        arifmetic::detail::FromLimbs52(limbs.data(), lanes, back.data(), words);
        EXPECT_EQ(back, w);
    }
}

}  // namespace
