// The rows of the table: full-size operands from fixed seeds.
// (Its two rows on the window's defaults, PowMod and CompareBigNum, are in
// bench_defaults.cpp.)
#include <algorithm>
#include <array>
#include <string>

#include "ops.h"

namespace bench {

namespace {

// Three random values of `bits` bits, ascending.
std::array<mpz_class, 3> SortedTriple(std::uint64_t seed, int bits) {
    Random rng(seed);
    std::array<mpz_class, 3> v = {rng.Bits(bits), rng.Bits(bits), rng.Bits(bits)};
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

void RegisterRows() {
    // PowMod: 2048-bit base, exponent and modulus; the base below the
    // modulus. The odd and the even row differ only in the modulus' low bit.
    {
        const auto v = SortedTriple(0x5001, 2048);
        Args odd;
        odd.a = v[0];
        odd.b = v[1];
        odd.c = v[2];
        mpz_setbit(odd.c.get_mpz_t(), 0);
        Family<PowModOp, Ours, Gmp, Openssl, BoostCppInt, BoostFixed>("BM_PowMod_odd2048", odd);

        Args even = odd;
        mpz_clrbit(even.c.get_mpz_t(), 0);
        Family<PowModOp, Ours, Gmp, Openssl, BoostCppInt, BoostFixed>("BM_PowMod_even2048", even);
    }
    // PowMod at the records' full width and at half of it: base, exponent
    // and odd modulus of 2080 bits (33 words) and of 1040 bits.
    for (const int bits : {2080, 1040}) {
        const auto v = SortedTriple(0x5008 + static_cast<std::uint64_t>(bits), bits);
        Args in;
        in.a = v[0];
        in.b = v[1];
        in.c = v[2];
        mpz_setbit(in.c.get_mpz_t(), 0);
        Family<PowModOp, Ours, Gmp, Openssl, BoostCppInt, BoostFixed>(
            "BM_PowMod_odd" + std::to_string(bits), in);
    }
    // MulMod: 2080 x 2080 bits mod 2080 bits, A and B below C.
    {
        const auto v = SortedTriple(0x5002, 2080);
        Args in;
        in.a = v[0];
        in.b = v[1];
        in.c = v[2];
        Family<MulModOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_MulMod_2080", in);
    }
    // DivMod: 2080-bit dividend, 1040-bit divisor.
    {
        Random rng(0x5003);
        Args in;
        in.a = rng.Bits(2080);
        in.b = rng.Bits(1040);
        Family<DivModOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_DivMod_2080_1040",
                                                                              in);
    }
    // Mul: the full product of two 2080-bit values (ours: MulProduct).
    {
        Random rng(0x5004);
        Args in;
        in.a = rng.Bits(2080);
        in.b = rng.Bits(2080);
        Family<MulOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_Mul_2080", in);
    }
    // The conversions on a 627-digit value (the most a record holds).
    {
        Random rng(0x5005);
        mpz_class low;
        mpz_ui_pow_ui(low.get_mpz_t(), 10, 626);
        const mpz_class limit = mpz_class(1) << 2080;
        Args in;
        in.a = low + rng.Bits(2080) % (limit - low);
        in.text = in.a.get_str(10);
        Family<ToStrOp, Ours, Gmp, Openssl, BoostCppInt, BoostFixed>("BM_BigNumToStr_627", in);
        Family<FromStrOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_StrToBigNum_627",
                                                                               in);
    }
    // AddMod and SubMod on 2079-bit values, A < B < C: the sum reaches C
    // (so C is subtracted) and A - B is negative (so C is added): the full
    // path of both.
    {
        const auto v = SortedTriple(0x5006, 2079);
        Args in;
        in.a = v[0];
        in.b = v[1];
        in.c = v[2];
        Family<AddModOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_AddMod_2079", in);
        Family<SubModOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_SubMod_2079", in);
    }
    // CompareBigNum of two equal 2080-bit values in separate records: every
    // limb is compared.
    {
        Random rng(0x5007);
        Args in;
        in.a = rng.Bits(2080);
        in.b = in.a;
        Family<CompareOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>(
            "BM_CompareBigNum_equal2080", in);
    }
}

}  // namespace bench
