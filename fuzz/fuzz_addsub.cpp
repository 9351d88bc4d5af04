// CompareBigNum, AddMod and SubMod against GMP.
//
// AddMod: S = A + B, less C once when A + B >= C; a result of 2^2080 or more
// is refused with EBigNum(TooLarge) and S left zero.
// SubMod: D = A - B when A > B, otherwise A + C - B, wrapping to
// 2^(32n) - (B - A - C) when A + C < B; D has n limbs, n the larger of B's
// count and the minuend's (A, or A + C) capped at 65, and may keep zero top
// limbs. It never refuses.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

using namespace bigcalc::fuzz;
namespace support = bigcalc::support;

namespace {

int CompareCode(const mpz_class& a, const mpz_class& b) { return a == b ? 0 : a < b ? 1 : 2; }

void CheckCompare(const char* what, const TBigNum& a, const TBigNum& b, const mpz_class& va,
                  const mpz_class& vb) {
    TCase c("CompareBigNum");
    c.Operand("A", a);
    c.Operand("B", b);
    c.Note(what);
    c.Check(support::CompareDiff(a, b, CompareCode(va, vb)));
}

void CheckSubMod(const char* what, const TBigNum& a, const TBigNum& b, const TBigNum& c,
                 const mpz_class& va, const mpz_class& vb, const mpz_class& vc, std::uint8_t junk) {
    TCase t("SubMod");
    t.Operand("A", a);
    t.Operand("B", b);
    t.Operand("C", c);
    t.Note(what);
    TGuarded<TBigNum> d;
    Junk(d, junk);
    const mpz_class minuend = va > vb ? va : mpz_class(va + vc);
    const int n = support::SubModCount(va, vb, vc);
    mpz_class want = minuend - vb;
    if (want < 0) want += LimbPower(n);
    t.Check(support::SubModDiff(a, b, c, d, want, n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The last byte's lowest bit places this input's records at an 8-byte
    // address or at 4 mod 8.
    PlaceRecords(size != 0 ? data[size - 1] : 0);
    TInput in(data, size);
    const TOperands v = DecodeOperands(in);
    const mpz_class &va = v.a, &vb = v.b, &vc = v.c;
    // The flags above the lowest pick the record stores, the wide compare
    // and the adcx/adox kernels or the passes of AddMod and of SubMod's
    // A + C - B (TKernelPath).
    const TKernelPath path(static_cast<std::uint8_t>(v.flags >> 1));

    // Equal operands may also be one record: the inputs are only read.
    TGuarded<TBigNum> aRec, bOwnRec, cRec;
    const TBigNum& b = StoreOperands(v, aRec, bOwnRec, cRec);
    const TBigNum &a = aRec.rec, &c = cRec.rec;

    CheckCompare("A against B", a, b, va, vb);
    CheckCompare("B against A", b, a, vb, va);
    CheckCompare("A against itself", a, a, va, va);

    {
        TCase t("AddMod");
        t.Operand("A", a);
        t.Operand("B", b);
        t.Operand("C", c);
        TGuarded<TBigNum> s;
        Junk(s, v.junk);
        const mpz_class sum = va + vb;
        const mpz_class want = sum >= vc ? mpz_class(sum - vc) : sum;
        t.Check(support::AddModDiff(a, b, c, s, want));
    }
    CheckSubMod("C as given", a, b, c, va, vb, vc, static_cast<std::uint8_t>(v.junk ^ 0x5A));
    if (va <= vb) {
        // A + C - B with A + C at 2^(32k) - 2 .. 2^(32k) + 2 (the junk byte
        // picks where), k the larger of A's and C's counts: whether A + C
        // carries into limb k + 1 decides D's count, a case random values
        // rarely reach.
        const mpz_class power = LimbPower(std::max(LimbCount(va), LimbCount(vc)));
        const mpz_class near = power - va + (v.junk % 5) - 2;
        if (near >= 0 && near < power) {
            TGuarded<TBigNum> nearRec;
            StoreInput(nearRec, near);
            CheckSubMod("C taking A + C to a limb boundary", a, b, nearRec.rec, va, vb, near,
                        static_cast<std::uint8_t>(v.junk ^ 0xA5));
        }
    }
    return 0;
}
