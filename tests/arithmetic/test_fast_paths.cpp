// The inner paths of the word-level routines, each reached on purpose: the
// even-modulus split of the exponentiation at every kind of power of two,
// every window size, squaring against multiplication, one-word and longer
// divisors. GMP is the oracle.
#include <gtest/gtest.h>

#include "gmp_oracle.h"
#include "words.h"

namespace {

using namespace bigcalc::test;
using arifmetic::TBigNum;

// A random value below 2^bits with long runs of ones and zeros, from a
// fixed seed.
mpz_class RandomBits(unsigned long bits) {
    static gmp_randstate_t state;
    static const bool seeded = [] {
        gmp_randinit_default(state);
        gmp_randseed_ui(state, 20800627);
        return true;
    }();
    (void)seeded;
    mpz_class v;
    mpz_rrandomb(v.get_mpz_t(), state, bits);
    return v;
}

mpz_class Expected(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
    mpz_class r;
    mpz_powm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t(), c.get_mpz_t());
    return r;
}

void ExpectPowMod(const mpz_class& a, const mpz_class& b, const mpz_class& c) {
    TBigNum out;
    out.fill(0xDEADBEEF);
    arifmetic::PowMod(BigNum(a), BigNum(b), BigNum(c), out);
    EXPECT_TRUE(Holds(out, Expected(a, b, c)))
        << "A = " << Hex(a) << "\nB = " << Hex(b) << "\nC = " << Hex(c);
}

TEST(PowModPaths, EvenModuliAtEveryKindOfPowerOfTwo) {
    // C = 2^k m: k at and around word and limb borders, m odd of many sizes,
    // and m = 1 (a power of two alone).
    const unsigned long ks[] = {1, 2, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000, 2047, 2078};
    const unsigned long oddBits[] = {0, 1, 2, 33, 64, 65, 500, 1023};
    for (unsigned long k : ks)
        for (unsigned long bits : oddBits) {
            if (k + bits >= 2080) continue;
            const mpz_class m = bits == 0 ? mpz_class(1) : RandomBits(bits) | 1;
            const mpz_class c = m << k;
            ExpectPowMod(RandomBits(2079), RandomBits(70), c);
            ExpectPowMod(RandomBits(40) | 1, RandomBits(300), c);
            ExpectPowMod(RandomBits(40) << 3, RandomBits(10), c);  // an even base
        }
    ExpectPowMod(RandomBits(2079), RandomBits(2079), mpz_class(1) << 2079);
}

TEST(PowModPaths, EveryWindowSize) {
    const unsigned long exponentBits[] = {1, 2, 3, 23, 24, 25, 79, 80, 81, 239, 240, 241, 671, 672, 673, 2079};
    const mpz_class odd = RandomBits(2048) | 1;
    const mpz_class even = RandomBits(1500) << 7 | mpz_class(1) << 7;
    for (unsigned long bits : exponentBits) {
        mpz_class e = RandomBits(bits);
        mpz_setbit(e.get_mpz_t(), bits - 1);
        ExpectPowMod(RandomBits(2079), e, odd);
        ExpectPowMod(RandomBits(1000), e, even);
        ExpectPowMod(RandomBits(100), (mpz_class(1) << (bits - 1)), odd);  // a lone top bit
    }
}

TEST(PowModPaths, SmallAndEdgeModuli) {
    const mpz_class ms[] = {1, 2, 3, 4, 5, 7, 8, mpz_class("18446744073709551615"),
                            mpz_class("18446744073709551616"), mpz_class("18446744073709551617"),
                            (mpz_class(1) << 2080) - 1, (mpz_class(1) << 2079) + 1};
    for (const mpz_class& c : ms)
        for (int i = 0; i < 4; ++i) ExpectPowMod(RandomBits(2079), RandomBits(1 + 200 * i), c);
}

TEST(MultiplyPaths, SquaringMatchesMultiplication) {
    for (unsigned long bits = 1; bits < 2080; bits += 37) {
        const TBigNum a = BigNum(RandomBits(bits));
        const TBigNum copy = a;
        arifmetic::TBigProduct square, product;
        arifmetic::MulProduct(a, a, a, square);  // the same record: squaring
        arifmetic::MulProduct(a, copy, a, product);
        EXPECT_EQ(square, product) << Hex(ToMpz(a));
        EXPECT_TRUE(Holds(square, ToMpz(a) * ToMpz(a)));
    }
}

TEST(DividePaths, OneWordAndLongerDivisors) {
    const unsigned long divisorBits[] = {1, 2, 32, 33, 63, 64, 65, 127, 128, 129, 1040, 2079};
    for (unsigned long db : divisorBits)
        for (int i = 0; i < 20; ++i) {
            const mpz_class a = RandomBits(1 + (i * 131) % 2079);
            mpz_class b = RandomBits(db);
            if (b == 0) b = 1;
            TBigNum bn = BigNum(b), q, r;
            arifmetic::DivMod(BigNum(a), bn, q, r);
            EXPECT_TRUE(Holds(q, a / b)) << Hex(a) << " / " << Hex(b);
            EXPECT_TRUE(Holds(r, a % b)) << Hex(a) << " % " << Hex(b);
        }
}

// Where the processor has mulx, adcx and adox, multiply-add runs on a kernel
// of its own; the portable one must give the same words.
TEST(KernelPaths, PortableAndAdxMultiplyAddAgree) {
    const bool adx = arifmetic::detail::gUseAdx;
    for (const bool use : {false, true}) {
        arifmetic::detail::gUseAdx = use;
        SCOPED_TRACE(use ? "adx kernel" : "portable kernel");
        for (unsigned long bits = 1; bits < 2080; bits += 97) {
            const mpz_class a = RandomBits(bits), b = RandomBits(2080 - bits);
            arifmetic::TBigProduct p;
            arifmetic::MulProduct(BigNum(a), BigNum(b), BigNum(1), p);
            EXPECT_TRUE(Holds(p, a * b)) << Hex(a) << " * " << Hex(b);
        }
        ExpectPowMod(RandomBits(2079), RandomBits(300), RandomBits(2048) | 1);
        ExpectPowMod(RandomBits(2079), RandomBits(300), RandomBits(1024) << 5);
    }
    arifmetic::detail::gUseAdx = adx;
}

}  // namespace
