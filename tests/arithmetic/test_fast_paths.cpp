// The inner paths of the word-level routines, each reached on purpose: the
// even-modulus split of the exponentiation at every kind of power of two,
// every window size, squaring against multiplication, one-word and longer
// divisors, and the row kernels on their portable and mulx/adcx/adox paths.
// GMP is the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "gmp_oracle.h"
#include "record_checks.h"
#include "words.h"

namespace {

using namespace bigcalc::test;
using arifmetic::TBigNum;

// A random value below 2^bits with long runs of ones and zeros, from the
// file's own stream of the test seed.
mpz_class RandomBits(unsigned long bits) {
    static TRandom rnd("fast paths");
    return rnd.Runs(bits);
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
    const unsigned long exponentBits[] = {1,  2,   3,   23,  24,  25,  79,  80,
                                          81, 239, 240, 241, 671, 672, 673, 2079};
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
    const mpz_class ms[] = {1,
                            2,
                            3,
                            4,
                            5,
                            7,
                            8,
                            mpz_class("18446744073709551615"),
                            mpz_class("18446744073709551616"),
                            mpz_class("18446744073709551617"),
                            (mpz_class(1) << 2080) - 1,
                            (mpz_class(1) << 2079) + 1};
    for (const mpz_class& c : ms)
        for (int i = 0; i < 4; ++i) ExpectPowMod(RandomBits(2079), RandomBits(1 + 200 * i), c);
}

// Two-word odd moduli, which have a kernel of their own (q found for both
// words at once): moduli near 2^128, where the sums of the reduction pass
// 2^128, near 2^64 and in between, bases at and about the ends of the range.
TEST(PowModPaths, TwoWordModuliAtTheirEdges) {
    const mpz_class two64 = mpz_class(1) << 64, two128 = mpz_class(1) << 128;
    std::vector<mpz_class> ms = {two128 - 1, two128 - 3,    two128 - two64 + 1,   (two128 >> 1) + 1,
                                 two64 + 1,  two64 * 3 - 1, two64 * two64 / 3 | 1};
    for (int i = 0; i < 6; ++i) ms.push_back((RandomBits(128) | two64) | 1);
    for (const mpz_class& m : ms) {
        const mpz_class bases[] = {0, 1, 2, m - 1, m - 2, RandomBits(128) % m, RandomBits(2079)};
        const mpz_class exponents[] = {1, 2, 3, two64 - 1, two128 - 1, RandomBits(128)};
        for (const mpz_class& a : bases)
            for (const mpz_class& e : exponents) ExpectPowMod(a, e, m);
    }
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

// DivMod's straight path for dividends of two to four words by two-word
// divisors (3 to 8 limbs by 3 or 4), and the same cases with the kernels
// off: every pair of counts, divisors normalised already, shifted by up to
// 63 bits and all ones; dividends below the divisor, with the divisor's top
// limbs at their top (digits of 2^64 - 1), multiples of it one above and
// below, all ones. Through the record checks (junk-filled guarded outputs,
// B given back) and with each output in an input's record.
TEST(DividePaths, ShortDividendsByTwoWordDivisors) {
    TRandom rnd("short by two words");
    for (const bool kernels : {true, false}) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseDivisionKernels,
                                                     kernels);
        SCOPED_TRACE(kernels ? "division kernels" : "schoolbook loop");
        for (int bl = 3; bl <= 4; ++bl)
            for (int al = bl; al <= 8; ++al)
                for (int kind = 0; kind < 12; ++kind) {
                    SCOPED_TRACE(testing::Message()
                                 << al << " by " << bl << " limbs, kind " << kind);
                    const mpz_class top = mpz_class(1) << (32 * bl - 1);
                    mpz_class b;
                    switch (kind % 4) {
                        case 0: b = (mpz_class(1) << (32 * bl)) - 1; break;  // all ones
                        case 1: b = top | rnd.Limbs(bl - 1); break;          // normalised already
                        case 2: b = (mpz_class(1) << (32 * (bl - 1))) | rnd.Limbs(bl - 1); break;
                        default: b = rnd.Limbs(bl) | (mpz_class(1) << (32 * (bl - 1))); break;
                    }
                    const mpz_class low = mpz_class(1) << (32 * (al - 1));  // al limbs from here
                    const mpz_class high = mpz_class(1) << (32 * al);
                    mpz_class a;
                    switch (kind / 4) {
                        case 0:  // random, or all ones
                            a = kind % 2 ? mpz_class(high - 1) : mpz_class(rnd.Limbs(al) | low);
                            break;
                        case 1:  // the divisor's limbs at the top
                            a = b << (32 * (al - bl));
                            if (al > bl) a |= rnd.Limbs(al - bl);
                            if (a >= high) a = high - 1;
                            break;
                        default: {  // a multiple of B, one above or below
                            a = (high - 1) / b * b + (kind % 2 ? -1 : 1);
                            if (a >= high) a -= b;
                            break;
                        }
                    }
                    if (a < low) a += low;  // A of al limbs
                    if (a >= high) a = high - 1;
                    EXPECT_TRUE(CheckDivMod(a, b, a / b, a % b, rnd)) << Hex(a) << " / " << Hex(b);
                    for (int i = 0; i < 4; ++i)
                        EXPECT_TRUE(
                            CheckDivModAliased(a, b, a / b, a % b, static_cast<TDivAlias>(i), rnd))
                            << Hex(a) << " / " << Hex(b) << ", alias " << i;
                }
    }
}

mpz_class FromWords(const arifmetic::detail::Word* w, int n) {
    mpz_class r;
    mpz_import(r.get_mpz_t(), static_cast<std::size_t>(n), -1, sizeof(*w), 0, 0, w);
    return r;
}
mpz_class FromWord(arifmetic::detail::Word w) { return FromWords(&w, 1); }

// The word reciprocals and the three-by-two division, exactly, against GMP:
// divisors at the ends of their range (2^63, 2^64 - 1, low words 0 and all
// ones) and dividends whose top words equal the divisor's or sit just below.
TEST(DividePaths, ReciprocalsAndThreeByTwoDivisionAreExact) {
    using arifmetic::detail::Word;
    constexpr Word kTop = Word{1} << 63, kOnes = ~Word{0};
    // At compile time the reciprocal is computed in C++; at run time by the
    // processor's division: the two must agree.
    constexpr arifmetic::detail::Reciprocal kAtCompileTime(kTop + 12345);
    volatile Word d = kTop + 12345;
    EXPECT_EQ(kAtCompileTime.v, arifmetic::detail::ReciprocalWord(d));

    std::mt19937_64 rng(20800627);
    const mpz_class b = mpz_class(1) << 64;
    std::vector<Word> highs = {kTop, kTop + 1, kOnes, kOnes - 1}, lows = {0, 1, kOnes, kOnes - 1};
    for (int i = 0; i < 200; ++i) {
        highs.push_back(rng() | kTop);
        lows.push_back(rng());
    }
    for (const Word d1 : highs) {
        const mpz_class want1 = (b * b - 1) / FromWord(d1) - b;
        EXPECT_TRUE(want1 == FromWord(arifmetic::detail::Reciprocal(d1).v)) << d1;
        for (int k = 0; k < 8; ++k) {
            const Word d0 = lows[(static_cast<std::size_t>(k) * 29 + d1) % lows.size()];
            const Word dw[2] = {d0, d1};
            const mpz_class dv = FromWords(dw, 2);
            const arifmetic::detail::Reciprocal2 rec(d1, d0);
            EXPECT_TRUE((b * b * b - 1) / dv - b == FromWord(rec.v)) << d1 << " " << d0;
            // (u2, u1) < (d1, d0): at the top of the range and anywhere.
            const Word tops[][2] = {{d1, d0 == 0 ? 0 : d0 - 1},
                                    {d1 - 1, kOnes},
                                    {d0 == 0 ? d1 - 1 : d1, d0 == 0 ? kOnes : rng() % d0},
                                    {rng() % d1, rng()},
                                    {0, 0}};
            for (const auto& top : tops) {
                if (top[0] == d1 && top[1] >= d0) continue;
                for (const Word u0 : {Word{0}, kOnes, rng()}) {
                    const Word uw[3] = {u0, top[1], top[0]};
                    Word r1 = 0, r0 = 0;
                    const Word qw = arifmetic::detail::Div3By2(top[0], top[1], u0, rec, r1, r0);
                    const Word rw[2] = {r0, r1};
                    const mpz_class u = FromWords(uw, 3);
                    EXPECT_TRUE(u / dv == FromWord(qw) && u % dv == FromWords(rw, 2))
                        << Hex(u) << " / " << Hex(dv);
                }
            }
        }
    }
}

// The paths of the row kernels to check: the portable one, and the
// mulx/adcx/adox one where the processor has it.
std::vector<bool> KernelChoices() {
    std::vector<bool> choices = {false};
    if (arifmetic::detail::gUseAdx) choices.push_back(true);
    return choices;
}

// DivRemN on every loop it has, against GMP's mpn_tdiv_qr: divisors of 1
// to 12 words (hardware division, the reciprocal row, the two-word loop,
// the loops unrolled per length, the eight-word loop, the general loop),
// normalised already or not, and the schoolbook loop with two-by-one
// digits that every divisor can take when the kernels are off; each on
// the shared rows' portable kernels and on their mulx/adcx/adox ones where
// the processor has them.
// Dividends that make the digits go wrong: top words equal to the
// divisor's (a digit of 2^64 - 1), multiples of the divisor just below and
// above (add-backs), all ones.
TEST(DividePaths, EveryDivisorLengthOnEveryLoop) {
    using arifmetic::detail::Word;
    constexpr Word kOnes = ~Word{0};
    std::mt19937_64 rng(20800627);
    std::vector<std::pair<bool, bool>> paths;  // (division kernels, adx rows)
    for (const bool kernels : {true, false})
        for (const bool adx : KernelChoices()) paths.emplace_back(kernels, adx);
    for (const auto& [kernels, adx] : paths) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseDivisionKernels,
                                                     kernels);
        const bigcalc::support::TScopedChoice rows(arifmetic::detail::gUseAdx, adx);
        SCOPED_TRACE(kernels ? "division kernels" : "schoolbook loop");
        SCOPED_TRACE(adx ? "adx rows" : "portable rows");
        for (int bn = 1; bn <= 12; ++bn)
            for (const int an : {bn, bn + 1, bn + 2, bn + 3, bn + 5, bn + 8, 2 * bn + 20}) {
                for (int kind = 0; kind < 12; ++kind) {
                    SCOPED_TRACE(testing::Message()
                                 << an << " by " << bn << " words, kind " << kind);
                    std::vector<Word> b(bn), a(an);
                    for (Word& w : b) w = kind % 3 == 0 ? kOnes : rng();
                    if (kind % 4 == 1) b[bn - 1] >>= rng() % 64;    // not normalised
                    if (kind % 4 == 2) b[bn - 1] |= Word{1} << 63;  // normalised already
                    if (b[bn - 1] == 0) b[bn - 1] = 1;
                    const mpz_class bv = FromWords(b.data(), bn);
                    mpz_class av;
                    switch (kind / 3) {
                        case 0:  // random, all ones at times
                            for (Word& w : a) w = rng() % 5 == 0 ? kOnes : rng();
                            av = FromWords(a.data(), an);
                            break;
                        case 1:  // the divisor's top words at the dividend's top
                            for (Word& w : a) w = rng();
                            for (int k = 0; k < std::min(2, bn); ++k) a[an - 1 - k] = b[bn - 1 - k];
                            av = FromWords(a.data(), an);
                            break;
                        default: {  // a multiple of B, one above or below
                            std::vector<Word> m(an - bn + 1);
                            for (Word& w : m) w = kind % 2 ? kOnes : rng();
                            av = FromWords(m.data(), an - bn + 1) * bv;
                            av += kind % 2 ? -1 : 1;
                            av %= mpz_class(1) << (64 * an);
                            if (av < 0) av += mpz_class(1) << (64 * an);
                            std::fill(a.begin(), a.end(), 0);
                            mpz_export(a.data(), nullptr, -1, sizeof(Word), 0, 0, av.get_mpz_t());
                            break;
                        }
                    }
                    std::vector<Word> q(an - bn + 2, 0x5A5A5A5A), r(bn + 1, 0x5A5A5A5A);
                    arifmetic::detail::DivRemN(q.data(), r.data(), a.data(), an, b.data(), bn);
                    EXPECT_TRUE(FromWords(q.data(), an - bn + 1) == av / bv)
                        << Hex(av) << " / " << Hex(bv);
                    EXPECT_TRUE(FromWords(r.data(), bn) == av % bv) << Hex(av) << " % " << Hex(bv);
                    EXPECT_EQ(q[an - bn + 1], 0x5A5A5A5Au);
                    EXPECT_EQ(r[bn], 0x5A5A5A5Au);
                    std::vector<Word> r2(bn);  // the remainder alone
                    arifmetic::detail::DivRemN(nullptr, r2.data(), a.data(), an, b.data(), bn);
                    EXPECT_TRUE(FromWords(r2.data(), bn) == av % bv);
                }
            }
    }
}

// The routines that divide give the same results with the kernels and
// without.
TEST(DividePaths, RoutinesAgreeWithAndWithoutTheKernels) {
    for (const bool kernels : {true, false}) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseDivisionKernels,
                                                     kernels);
        SCOPED_TRACE(kernels ? "division kernels" : "schoolbook loop");
        for (unsigned long bits = 1; bits < 2080; bits += 61) {
            const mpz_class a = RandomBits(2079), b = RandomBits(bits) + 1;
            TBigNum divisor = BigNum(b), q, r;
            arifmetic::DivMod(BigNum(a), divisor, q, r);
            EXPECT_TRUE(Holds(q, a / b)) << Hex(a) << " / " << Hex(b);
            EXPECT_TRUE(Holds(r, a % b)) << Hex(a) << " % " << Hex(b);

            const mpz_class x = RandomBits(bits) % b, y = RandomBits(bits) % b;
            TBigNum product;
            arifmetic::MulMod(BigNum(x), BigNum(y), BigNum(b), product);
            EXPECT_TRUE(Holds(product, x * y % b)) << Hex(x) << " * " << Hex(y) << " % " << Hex(b);
        }
        ExpectPowMod(RandomBits(2079), RandomBits(100), RandomBits(300) | 1);
        ExpectPowMod(RandomBits(2079), RandomBits(100), RandomBits(64) << 3);
    }
}

// The kernels that add a row into r or take it away, with GMP's twins.
struct TAccumulatingRow {
    const char* name;
    arifmetic::detail::Word (*ours)(arifmetic::detail::Word*, const arifmetic::detail::Word*, int,
                                    arifmetic::detail::Word);
    mp_limb_t (*gmp)(mp_limb_t*, const mp_limb_t*, mp_size_t, mp_limb_t);
};
const TAccumulatingRow kAccumulatingRows[] = {
    {"AddMul1", arifmetic::detail::AddMul1, mpn_addmul_1},
    {"SubMul1", arifmetic::detail::SubMul1, mpn_submul_1},
};

// Each row kernel, on both paths, for every length the records give and
// words that make the carry chains longest (all ones) or shortest (zeros),
// against GMP's mpn routines; the words past the row must stay as they are.
TEST(KernelPaths, RowKernelsMatchGmpAtEveryLength) {
    using arifmetic::detail::Word;
    static_assert(sizeof(mp_limb_t) == sizeof(Word), "GMP's limbs are 64-bit words here");
    constexpr Word kOnes = ~Word{0};
    constexpr Word kGuard = 0x0123456789ABCDEFull;
    std::mt19937_64 rng(20800627);
    enum class Fill { Random, Ones, Zeros };
    const auto fill = [&](std::vector<Word>& w, Fill f) {
        for (Word& x : w) x = f == Fill::Random ? rng() : f == Fill::Ones ? kOnes : 0;
    };
    for (const bool adx : KernelChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "adx kernels" : "portable kernels");
        for (int n = 0; n <= arifmetic::detail::kProductWords; ++n)
            for (const Fill fa : {Fill::Random, Fill::Ones})
                for (const Fill fr : {Fill::Random, Fill::Ones, Fill::Zeros})
                    for (const Word b : {rng(), kOnes, Word{1}, Word{0}}) {
                        SCOPED_TRACE(testing::Message() << "n = " << n << ", b = " << b);
                        std::vector<Word> a(n), r(n + 1);
                        fill(a, fa);
                        fill(r, fr);
                        r[n] = kGuard;
                        const Word carryIn = fr == Fill::Random ? rng()
                                             : fr == Fill::Ones ? kOnes
                                                                : 0;

                        std::vector<Word> got = r, want = r;
                        Word top = arifmetic::detail::Mul1(got.data(), a.data(), n, b, carryIn);
                        Word wantTop = carryIn;
                        if (n > 0) {
                            wantTop = mpn_mul_1(want.data(), a.data(), n, b);
                            wantTop += mpn_add_1(want.data(), want.data(), n, carryIn);
                        }
                        EXPECT_EQ(got, want) << "Mul1";
                        EXPECT_EQ(top, wantTop) << "Mul1";

                        got = a;  // in place
                        got.push_back(kGuard);
                        top = arifmetic::detail::Mul1(got.data(), got.data(), n, b, carryIn);
                        EXPECT_EQ(got, want) << "Mul1 in place";
                        EXPECT_EQ(top, wantTop) << "Mul1 in place";

                        for (const TAccumulatingRow& row : kAccumulatingRows) {
                            got = r;
                            want = r;
                            top = row.ours(got.data(), a.data(), n, b);
                            wantTop = n > 0 ? row.gmp(want.data(), a.data(), n, b) : 0;
                            EXPECT_EQ(got, want) << row.name;
                            EXPECT_EQ(top, wantTop) << row.name;
                        }
                    }
    }
}

// AddN and SubN at every length up to a product's, each of the lengths mod
// 4 of their loops (single words, then blocks of four), with words that
// carry or borrow through every word (all ones plus one, one minus all ones)
// and random ones, apart and in place, against mpn_add_n and mpn_sub_n;
// the word past the result untouched.
TEST(KernelPaths, CarryLoopsMatchGmpAtEveryLength) {
    using arifmetic::detail::Word;
    constexpr Word kOnes = ~Word{0};
    constexpr Word kGuard = 0x0123456789ABCDEFull;
    std::mt19937_64 rng(20800404);
    struct TCase {
        Word a, b;  // the words of a and b (0 for random ones)
    };
    const TCase kCases[] = {{0, 0}, {kOnes, 1}, {0, kOnes}, {kOnes, kOnes}};
    for (int n = 0; n <= arifmetic::detail::kProductWords + 1; ++n)
        for (const TCase& c : kCases) {
            SCOPED_TRACE(testing::Message() << n << " words, a " << c.a << ", b " << c.b);
            std::vector<Word> a(n + 1, kGuard), b(n + 1, kGuard);
            for (int k = 0; k < n; ++k) {
                a[k] = c.a != 0 ? c.a : rng();
                b[k] = c.b != 0 ? (k == 0 ? c.b : (c.b == 1 ? 0 : c.b)) : rng();
            }
            std::vector<Word> sum(n + 1, kGuard), want(n + 1, kGuard);
            Word wantCarry = n > 0 ? mpn_add_n(want.data(), a.data(), b.data(), n) : 0;
            EXPECT_EQ(arifmetic::detail::AddN(sum.data(), a.data(), b.data(), n), wantCarry);
            EXPECT_EQ(sum, want) << "AddN";
            std::vector<Word> inPlace = a;
            EXPECT_EQ(arifmetic::detail::AddN(inPlace.data(), inPlace.data(), b.data(), n),
                      wantCarry);
            EXPECT_EQ(inPlace, want) << "AddN in place";

            std::vector<Word> difference(n + 1, kGuard);
            want.assign(n + 1, kGuard);
            wantCarry = n > 0 ? mpn_sub_n(want.data(), b.data(), a.data(), n) : 0;
            EXPECT_EQ(arifmetic::detail::SubN(difference.data(), b.data(), a.data(), n), wantCarry);
            EXPECT_EQ(difference, want) << "SubN";
            inPlace = b;
            EXPECT_EQ(arifmetic::detail::SubN(inPlace.data(), inPlace.data(), a.data(), n),
                      wantCarry);
            EXPECT_EQ(inPlace, want) << "SubN in place";
        }
}

// The short products on both paths: MulN (on the mulx basecase for operands
// up to kBasecaseWords words, the rows otherwise) and SqrN for every pair
// of lengths up to one word past the basecase, random and all-ones words
// (the longest carry chains), against mpn_mul; the word past the product
// untouched. The basecase also reads its operands at 4 mod 8, as it reads
// records' limbs.
TEST(KernelPaths, ShortProductsMatchGmpAtEveryLengthPair) {
    using arifmetic::detail::Word;
    constexpr int kLongest = arifmetic::detail::kBasecaseWords + 1;
    constexpr Word kOnes = ~Word{0};
    constexpr Word kGuard = 0x0123456789ABCDEFull;
    std::mt19937_64 rng(20801040);
    for (const bool adx : KernelChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "adx kernels" : "portable kernels");
        for (int an = 1; an <= kLongest; ++an)
            for (int bn = 1; bn <= kLongest; ++bn)
                for (const bool ones : {false, true}) {
                    SCOPED_TRACE(testing::Message() << an << " x " << bn << " words"
                                                    << (ones ? ", all ones" : ", random"));
                    std::vector<Word> a(an), b(bn);
                    for (Word& x : a) x = ones ? kOnes : rng();
                    for (Word& x : b) x = ones ? kOnes : rng();
                    std::vector<Word> want(an + bn + 1, kGuard);
                    if (an >= bn)
                        mpn_mul(want.data(), a.data(), an, b.data(), bn);
                    else
                        mpn_mul(want.data(), b.data(), bn, a.data(), an);

                    std::vector<Word> got(an + bn + 1, kGuard);
                    arifmetic::detail::MulN(got.data(), a.data(), an, b.data(), bn);
                    EXPECT_EQ(got, want) << "MulN";

                    if (an == bn) {
                        std::vector<Word> square(2 * an + 1, kGuard),
                            wantSquare(2 * an + 1, kGuard);
                        mpn_sqr(wantSquare.data(), a.data(), an);
                        arifmetic::detail::SqrN(square.data(), a.data(), an);
                        EXPECT_EQ(square, wantSquare) << "SqrN";
                    }

                    if (!adx || an < bn || an > arifmetic::detail::kBasecaseWords) continue;
                    // The operands' words at a 4-mod-8 address.
                    std::vector<std::uint32_t> la(2 * an + 1), lb(2 * bn + 1);
                    std::memcpy(la.data() + 1, a.data(), sizeof(Word) * a.size());
                    std::memcpy(lb.data() + 1, b.data(), sizeof(Word) * b.size());
                    std::fill(got.begin(), got.end(), kGuard);
                    arifmetic::detail::MulBasecase(got.data(), la.data() + 1, an, lb.data() + 1,
                                                   bn);
                    EXPECT_EQ(got, want) << "MulBasecase at 4 mod 8";
                }
    }
}

// The long products on both paths: MulN for every pair of lengths past the
// basecase (the pieces, the rows of b after them, Karatsuba's step for
// equal lengths from kKaratsubaWords) and SqrN (the halved rows), against mpn_mul and
// mpn_sqr. Equal lengths take operands shaped for Karatsuba's step, as
// halves x0 (the low h = ceil(n / 2) words) and x1: equal halves (a zero
// difference), x0 below x1 and above it (the differences' signs in every
// combination, so both ways of combining), x0's top word zero (for odd n,
// where x1 has one word less), all ones, single bits. Each operand lies in
// a buffer filled with all ones past its end, so that a kernel reading past
// an operand gives a wrong product; the word past the product untouched.
TEST(KernelPaths, LongProductsMatchGmpAtEveryLengthPair) {
    using arifmetic::detail::Word;
    constexpr Word kOnes = ~Word{0};
    constexpr Word kGuard = 0x0123456789ABCDEFull;
    constexpr int kShortest = arifmetic::detail::kBasecaseWords + 1;
    constexpr int kLongest = arifmetic::detail::kNumWords;
    enum class Shape { Random, Ones, EqualHalves, LowBelowHigh, LowAboveHigh, LowTopZero, Bit };
    constexpr Shape kShapes[] = {Shape::Random,       Shape::Ones,         Shape::EqualHalves,
                                 Shape::LowBelowHigh, Shape::LowAboveHigh, Shape::LowTopZero,
                                 Shape::Bit};
    std::mt19937_64 rng(20802600);
    // n words of the shape into w[0..n), all ones from w[n] up.
    const auto make = [&](std::vector<Word>& w, int n, Shape shape) {
        const int h = n - n / 2, l = n / 2;
        w.assign(static_cast<std::size_t>(n) + 4, kOnes);
        for (int k = 0; k < n; ++k) w[k] = rng();
        switch (shape) {
            case Shape::Random: break;
            case Shape::Ones: std::fill_n(w.begin(), n, kOnes); break;
            case Shape::EqualHalves:
                std::copy_n(w.begin() + h, l, w.begin());
                if (h > l) w[h - 1] = 0;
                break;
            case Shape::LowBelowHigh:
                std::fill_n(w.begin(), h, 0);
                w[0] = rng() >> 1;
                break;
            case Shape::LowAboveHigh: std::fill_n(w.begin() + h, l, 0); break;
            case Shape::LowTopZero:  // x0's top two words zero
                w[h - 1] = 0;
                w[h - 2] = 0;
                break;
            case Shape::Bit:
                std::fill_n(w.begin(), n, 0);
                w[static_cast<std::size_t>(rng() % static_cast<unsigned>(n))] = Word{1}
                                                                                << (rng() % 64);
                break;
        }
    };
    const auto expectProduct = [&](const std::vector<Word>& a, int an, const std::vector<Word>& b,
                                   int bn, const char* what) {
        std::vector<Word> want(an + bn + 1, kGuard), got(an + bn + 1, kGuard);
        if (an >= bn)
            mpn_mul(want.data(), a.data(), an, b.data(), bn);
        else
            mpn_mul(want.data(), b.data(), bn, a.data(), an);
        arifmetic::detail::MulN(got.data(), a.data(), an, b.data(), bn);
        EXPECT_EQ(got, want) << what;
    };
    std::vector<Word> a, b;
    for (const bool adx : KernelChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "adx kernels" : "portable kernels");
        for (int an = kShortest; an <= kLongest; ++an) {
            for (int bn = 1; bn < an; ++bn)
                for (const Shape shape : {Shape::Random, Shape::Ones}) {
                    SCOPED_TRACE(testing::Message() << an << " x " << bn << " words");
                    make(a, an, shape);
                    make(b, bn, shape);
                    expectProduct(a, an, b, bn, "MulN, longer first");
                    expectProduct(b, bn, a, an, "MulN, shorter first");
                }
            for (const Shape sa : kShapes) {
                make(a, an, sa);
                SCOPED_TRACE(testing::Message() << an << " words, shape " << static_cast<int>(sa));
                for (const Shape sb : kShapes) {
                    SCOPED_TRACE(testing::Message() << "times shape " << static_cast<int>(sb));
                    make(b, an, sb);
                    expectProduct(a, an, b, an, "MulN");
                }
                std::vector<Word> want(2 * an + 1, kGuard), got(2 * an + 1, kGuard);
                mpn_sqr(want.data(), a.data(), an);
                arifmetic::detail::SqrN(got.data(), a.data(), an);
                EXPECT_EQ(got, want) << "SqrN";
            }
        }
    }
}

// MulProduct and MulShort for every pair of counts up to one word past the
// basecase, on both paths: the values of those counts in every shape
// TRandom::Limbs draws (all-ones limbs among them), and squaring through one
// record, into junk-filled results.
TEST(KernelPaths, ShortRecordProductsAtEveryCountPair) {
    TRandom rnd("fast paths: short record products");
    constexpr int kLongest = 2 * (arifmetic::detail::kBasecaseWords + 1);
    for (const bool adx : KernelChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "adx kernels" : "portable kernels");
        for (int ac = 1; ac <= kLongest; ++ac)
            for (int bc = 1; bc <= kLongest; ++bc)
                for (int k = 0; k < 3; ++k) {
                    const mpz_class a = rnd.Limbs(ac), b = rnd.Limbs(bc);
                    const TBigNum ra = BigNum(a), rb = BigNum(b);
                    arifmetic::TBigProduct product;
                    rnd.FillJunk(product);
                    arifmetic::MulProduct(ra, rb, ra, product);
                    EXPECT_TRUE(Holds(product, a * b)) << Hex(a) << " * " << Hex(b);
                    TBigNum shortProduct;
                    rnd.FillJunk(shortProduct);
                    if (a * b >= Capacity()) {  // past the basecase's lengths only
                        EXPECT_THROW(arifmetic::MulShort(ra, rb, ra, shortProduct),
                                     arifmetic::EBigNum);
                    } else {
                        arifmetic::MulShort(ra, rb, ra, shortProduct);
                        EXPECT_TRUE(Holds(shortProduct, a * b)) << Hex(a) << " * " << Hex(b);
                    }
                    if (ac == bc) {
                        rnd.FillJunk(product);
                        arifmetic::MulProduct(ra, ra, rb, product);
                        EXPECT_TRUE(Holds(product, a * a)) << Hex(a) << " squared";
                    }
                }
    }
}

// The routines built on the row kernels give the same results on both paths.
TEST(KernelPaths, RoutinesAgreeOnBothKernels) {
    for (const bool adx : KernelChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "adx kernels" : "portable kernels");
        for (unsigned long bits = 1; bits < 2080; bits += 97) {
            const mpz_class a = RandomBits(bits), b = RandomBits(2080 - bits);
            arifmetic::TBigProduct p;
            arifmetic::MulProduct(BigNum(a), BigNum(b), BigNum(1), p);
            EXPECT_TRUE(Holds(p, a * b)) << Hex(a) << " * " << Hex(b);

            const mpz_class d = RandomBits(1 + bits / 2) + 1, big = RandomBits(2079);
            TBigNum divisor = BigNum(d), q, r;
            arifmetic::DivMod(BigNum(big), divisor, q, r);
            EXPECT_TRUE(Holds(q, big / d)) << Hex(big) << " / " << Hex(d);
            EXPECT_TRUE(Holds(r, big % d)) << Hex(big) << " % " << Hex(d);

            TBigNum parsed;
            arifmetic::StrToBigNum(big.get_str(), parsed);
            EXPECT_TRUE(Holds(parsed, big)) << big.get_str();
        }
        ExpectPowMod(RandomBits(2079), RandomBits(300), RandomBits(2048) | 1);
        ExpectPowMod(RandomBits(2079), RandomBits(300), RandomBits(1024) << 5);
    }
}

// The general Montgomery reduction (moduli of more than eight words) at
// every length it takes, on its rows' portable kernels and on its mulx/adx
// rows where the processor has them (blocks of four words and the single
// words after them; at multiples of eight, eight rows at once): moduli of
// all ones, whose rows carry the most, with the top half all ones (a
// block's carry runs on up the words above it), with only the top and
// bottom bits set, with a small top word, at half a top word and at
// random; bases at the top of the range and above C.
TEST(PowModPaths, ReductionRowsAtEveryLength) {
    for (const bool adx : KernelChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "adx rows" : "portable rows");
        for (unsigned long words = 9; words <= 33; ++words) {
            const unsigned long bits = 64 * words - (words == 33 ? 32 : 0);  // below 2^2080
            const mpz_class top = mpz_class(1) << (bits - 1);
            const mpz_class ms[] = {(top << 1) - 1,
                                    ((top << 1) - 1 - RandomBits(bits / 2)) | 1,
                                    top + 1,
                                    top * 3 / 2 + 1,
                                    ((mpz_class(1) << (bits - 63)) + 1) | RandomBits(bits - 64),
                                    RandomBits(bits - 32) | (mpz_class(1) << (bits - 33)) | 1,
                                    RandomBits(bits) | top | 1};
            for (const mpz_class& m : ms) {
                SCOPED_TRACE("modulus of " + std::to_string(words) + " words");
                ExpectPowMod(m - 1, RandomBits(70), m);
                ExpectPowMod(RandomBits(2079), (mpz_class(1) << 130) - 1, m);
                ExpectPowMod(RandomBits(bits) % m, RandomBits(40), m);
            }
        }
    }
}

// SqrN at every length a record gives, on both paths (past the basecase,
// the halved rows: on the adx path all in one block of assembly, each row's
// blocks of four words and single words, or at multiples of eight eight
// rows at once), random words, all ones (the longest carry chains), a top
// word of all ones over zeros and blocks of eight words of all ones and of
// zeros in turn, against mpn_sqr; the word past the square untouched.
TEST(KernelPaths, SquaresMatchGmpAtEveryLength) {
    using arifmetic::detail::Word;
    constexpr Word kOnes = ~Word{0};
    constexpr Word kGuard = 0x0123456789ABCDEFull;
    std::mt19937_64 rng(20802079);
    for (const bool adx : KernelChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gUseAdx, adx);
        SCOPED_TRACE(adx ? "adx kernels" : "portable kernels");
        for (int n = 1; n <= arifmetic::detail::kNumWords; ++n)
            for (int shape = 0; shape < 4; ++shape) {
                SCOPED_TRACE(testing::Message() << n << " words, shape " << shape);
                std::vector<Word> a(n);
                for (Word& x : a) x = shape == 0 ? rng() : shape == 1 ? kOnes : 0;
                if (shape == 2) a[n - 1] = kOnes;
                for (int i = 0; shape == 3 && i < n; ++i) a[i] = i / 8 % 2 == 0 ? kOnes : 0;
                std::vector<Word> got(2 * n + 1, kGuard), want(2 * n + 1, kGuard);
                mpn_sqr(want.data(), a.data(), n);
                arifmetic::detail::SqrN(got.data(), a.data(), n);
                EXPECT_EQ(got, want);
            }
    }
}

}  // namespace
