// Every routine of the module on the window's defaults A, B, C (A and C of
// 90 digits, B of 70; C is even), with each peer that has the operation.
#include "ops.h"

namespace bench {

// main calls this before RunSpecifiedBenchmarks, because Google Benchmark runs only what is
// registered by then. The shared BM_Defaults_ prefix lets one --benchmark_filter pattern select
// the whole group.
void RegisterDefaults() {
    Args in;
    // mpz_class infers the base from the prefix, so these strings need a nonzero first digit to be
    // read as decimal; a malformed string throws std::invalid_argument.
    in.a = mpz_class(kDefaultA);
    in.b = mpz_class(kDefaultB);
    // A exceeds C (999654... against 998877...), so a is not reduced modulo c: a mod c is a - c.
    // B, 20 digits shorter, already is.
    in.c = mpz_class(kDefaultC);
    // Same digits as in.a, so text and number must change together.
    in.text = kDefaultA;

    Family<FromStrOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>(
        "BM_Defaults_StrToBigNum", in);
    Family<ToStrOp, Ours, Gmp, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_BigNumToStr", in);
    Family<CompareOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>(
        "BM_Defaults_CompareBigNum", in);
    Family<AddModOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_AddMod", in);
    Family<SubModOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_SubMod", in);
    Family<MulOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_MulProduct",
                                                                       in);
    Family<MulShortOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_MulShort",
                                                                            in);
    Family<TruncateOp, Ours, Gmp, GmpMpn>("BM_Defaults_TruncateProduct", in);
    Family<DivModOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_DivMod", in);
    Family<ReduceOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>(
        "BM_Defaults_ReduceProduct", in);
    Family<MulModOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_MulMod", in);
    Family<PowModOp, Ours, Gmp, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_PowMod", in);
    Family<LeadingZeroBitsOp, Ours>("BM_Defaults_LeadingZeroBits", in);
    Family<ShiftLeftOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>(
        "BM_Defaults_ShiftLeftInPlace", in);
    // A and B end in 0 and C in 2, so halving any of them leaves no remainder.
    Family<HalveOp, Ours, Gmp, GmpMpn, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_HalveInPlace",
                                                                         in);
    // For the same reason, the parity of all three inputs is even.
    Family<IsOddOp, Ours, Gmp, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_IsOdd", in);
    Family<IsZeroOp, Ours, Gmp, Openssl, BoostCppInt, BoostFixed>("BM_Defaults_IsZero", in);
}

}  // namespace bench
