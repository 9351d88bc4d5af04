// MulMod, PowMod and the exponent helpers (IsOdd, HalveInPlace, IsZero)
// against GMP.
//
// MulMod: Out = (A * B) mod C; C = 0 is refused with EBigNum(ZeroDivisor),
// Out unchanged. PowMod: Out = A^E mod C, E = 0 giving 1 whatever C is;
// C = 0 with E != 0 is refused the same way. Neither changes its inputs.
//
// One exponentiation costs a squaring per bit of E, so most inputs draw an
// exponent of one or two limbs; one in kFullExponentOdds draws it from all
// counts up to 65. Two bits of the input pick the kernels: the IFMA ones
// (where the processor has them), or the 64-bit Montgomery kernels on
// mulx/adcx/adox (where it has those: the fused kernels of moduli up to
// eight words, which then take every size up to eight, and the rows of the
// longer ones) or in portable code. The number
// of full-size cases (a 65-limb exponent and a
// 65-limb modulus) run is printed at exit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"

using namespace bigcalc::fuzz;
namespace support = bigcalc::support;

namespace {

constexpr int kFullExponentOdds = 64;

unsigned long long fullSizeCases = 0;

void PrintFullSizeCases() { std::fprintf(stderr, "full-size PowMod cases: %llu\n", fullSizeCases); }

void CheckMulMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, const mpz_class& va,
                 const mpz_class& vb, const mpz_class& vc, std::uint8_t junk) {
    TCase t("MulMod");
    t.Operand("A", a);
    t.Operand("B", b);
    t.Operand("C", c);
    TGuarded<TBigNum> out;
    Junk(out, junk);
    t.Check(support::MulModDiff(a, b, c, out, vc == 0 ? mpz_class(0) : mpz_class(va * vb % vc)));
}

void CheckPowMod(const TBigNum& a, const TBigNum& e, const TBigNum& c, const mpz_class& va,
                 const mpz_class& ve, const mpz_class& vc, std::uint8_t junk) {
    TCase t("PowMod");
    t.Operand("A", a);
    t.Operand("B (the exponent)", e);
    t.Operand("C", c);
    TGuarded<TBigNum> out;
    Junk(out, junk);
    mpz_class want = 1;  // B = 0 gives 1 whatever C is
    if (ve != 0 && vc != 0)
        mpz_powm(want.get_mpz_t(), va.get_mpz_t(), ve.get_mpz_t(), vc.get_mpz_t());
    t.Check(support::PowModDiff(a, e, c, out, want));
}

void CheckExponentHelpers(const TBigNum& n, const mpz_class& vn) {
    TCase t("IsOdd/IsZero/HalveInPlace");
    t.Operand("N", n);
    int odd = -1;
    bool zero = false;
    t.ExpectOutcome(Run([&] {
                        odd = arifmetic::IsOdd(n);
                        zero = arifmetic::IsZero(n);
                    }),
                    Returned());
    if (odd != static_cast<int>(mpz_odd_p(vn.get_mpz_t())))
        t.Fail("IsOdd returned " + std::to_string(odd));
    if (zero != (vn == 0)) t.Fail(std::string("IsZero returned ") + (zero ? "true" : "false"));

    TGuarded<TBigNum> half;
    Junk(half, 0);
    half.rec = n;
    t.Check(support::HalveDiff(half, mpz_class(vn >> 1)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(PrintFullSizeCases);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The last byte's lowest bit places this input's records at an 8-byte
    // address or at 4 mod 8.
    PlaceRecords(size != 0 ? data[size - 1] : 0);
    TInput in(data, size);
    mpz_class v[4];
    v[0] = in.Value(kMaxLimbs);                   // A
    v[1] = in.Value(kMaxLimbs, std::span(v, 1));  // B
    v[2] = in.Value(kMaxLimbs, std::span(v, 2));  // C
    const std::uint8_t exponentSize = in.Byte();
    const bool full = exponentSize % kFullExponentOdds == 0;
    v[3] = in.Value(full ? kMaxLimbs : 1 + exponentSize % 2, std::span(v, 3));  // the exponent
    const std::uint8_t junk = in.Byte();

    const std::uint8_t flags = in.Byte();

    TGuarded<TBigNum> aRec;
    StoreInput(aRec, v[0]);
    const TBigNum& a = aRec.rec;
    TGuarded<TBigNum> bOwnRec;
    StoreInput(bOwnRec, v[1]);
    const TBigNum& bOwn = bOwnRec.rec;
    TGuarded<TBigNum> cOwnRec;
    StoreInput(cOwnRec, v[2]);
    const TBigNum& cOwn = cOwnRec.rec;
    TGuarded<TBigNum> eOwnRec;
    StoreInput(eOwnRec, v[3]);
    const TBigNum& eOwn = eOwnRec.rec;
    // Equal inputs may also be one record.
    const TBigNum& b = (flags & 1) && v[1] == v[0] ? a : bOwn;
    const TBigNum& c = (flags & 2) && v[2] == v[0] ? a : cOwn;
    const TBigNum& e = (flags & 4) && v[3] == v[0] ? a : (flags & 4) && v[3] == v[2] ? c : eOwn;

    const TKernelPath path(static_cast<std::uint8_t>(flags >> 3));
    CheckMulMod(a, b, c, v[0], v[1], v[2], junk);
    CheckPowMod(a, e, c, v[0], v[3], v[2], static_cast<std::uint8_t>(junk ^ 0x5A));
    if (e[0] == kMaxLimbs && c[0] == kMaxLimbs) ++fullSizeCases;
    CheckExponentHelpers(b, v[1]);
    return 0;
}
