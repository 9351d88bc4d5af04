// Operand sizes from 1 to 65 limbs of 32 bits, ours beside GMP (mpz, and
// mpn where it has the operation). Names: BM_Sweep_<routine>/<impl>/<limbs>.
//   Mul          A * B, both n limbs (ours: MulProduct)
//   MulMod       A * B mod C, all n limbs, A, B < C
//   DivMod       A div and mod B, A of n limbs, B of ceil(n/2)
//   PowMod       A^B mod C, all n limbs, C odd, A < C
//   BigNumToStr  the decimal image of an n-limb value
//   StrToBigNum  the value of that text
#include <algorithm>
#include <array>

#include "ops.h"

namespace bench {

namespace {

constexpr int kSizes[] = {1, 2, 4, 8, 16, 24, 32, 48, 65};

std::array<mpz_class, 3> SortedTriple(Random& rng, int bits) {
    std::array<mpz_class, 3> v = {rng.Bits(bits), rng.Bits(bits), rng.Bits(bits)};
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

void RegisterSweep() {
    for (const int n : kSizes) {
        const int bits = 32 * n;
        std::string suffix = "/";  // not "/" + ...: g++ 12 warns falsely there (-Wrestrict)
        suffix += std::to_string(n);
        const auto seed = static_cast<std::uint64_t>(0x5100 + n);
        {
            Random rng(seed);
            Args in;
            in.a = rng.Bits(bits);
            in.b = rng.Bits(bits);
            Family<MulOp, Ours, Gmp, GmpMpn>("BM_Sweep_Mul", in, suffix);
        }
        {
            Random rng(seed + 0x100);
            const auto v = SortedTriple(rng, bits);
            Args in;
            in.a = v[0];
            in.b = v[1];
            in.c = v[2];
            Family<MulModOp, Ours, Gmp, GmpMpn>("BM_Sweep_MulMod", in, suffix);
        }
        {
            Random rng(seed + 0x200);
            Args in;
            in.a = rng.Bits(bits);
            in.b = rng.Bits(32 * ((n + 1) / 2));
            Family<DivModOp, Ours, Gmp, GmpMpn>("BM_Sweep_DivMod", in, suffix);
        }
        {
            Random rng(seed + 0x300);
            const auto v = SortedTriple(rng, bits);
            Args in;
            in.a = v[0];
            in.b = v[1];
            in.c = v[2];
            mpz_setbit(in.c.get_mpz_t(), 0);
            Family<PowModOp, Ours, Gmp>("BM_Sweep_PowMod", in, suffix);
        }
        {
            Random rng(seed + 0x400);
            Args in;
            in.a = rng.Bits(bits);
            in.text = in.a.get_str(10);
            Family<ToStrOp, Ours, Gmp>("BM_Sweep_BigNumToStr", in, suffix);
            Family<FromStrOp, Ours, Gmp, GmpMpn>("BM_Sweep_StrToBigNum", in, suffix);
        }
    }
}

}  // namespace bench
