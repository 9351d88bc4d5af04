// MulProduct and MulShort against GMP. C is ignored by both and must come
// back unchanged; A and B may be one record. MulShort refuses a product of
// 2^2080 or more with EBigNum(TooLarge), P left zero, and only such a
// product. Bits of the input pick the kernels (TKernelPath).
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

using namespace bigcalc::fuzz;
namespace support = bigcalc::support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The last byte's lowest bit places this input's records at an 8-byte
    // address or at 4 mod 8.
    PlaceRecords(size != 0 ? data[size - 1] : 0);
    TInput in(data, size);
    const TOperands v = DecodeOperands(in);
    const mpz_class &va = v.a, &vb = v.b;
    const TKernelPath path(static_cast<std::uint8_t>(v.flags >> 1));

    // B may be A's record: squaring passes one.
    TGuarded<TBigNum> aRec, bOwnRec, cRec;
    const TBigNum& b = StoreOperands(v, aRec, bOwnRec, cRec);
    const TBigNum &a = aRec.rec, &c = cRec.rec;
    const mpz_class product = va * vb;

    {
        TCase t("MulProduct");
        t.Operand("A", a);
        t.Operand("B", b);
        t.Operand("C", c);
        TGuarded<TBigProduct> p;
        Junk(p, v.junk);
        t.Check(support::MulProductDiff(a, b, c, p, product));
    }
    {
        TCase t("MulShort");
        t.Operand("A", a);
        t.Operand("B", b);
        t.Operand("C", c);
        TGuarded<TBigNum> p;
        Junk(p, static_cast<std::uint8_t>(v.junk ^ 0x5A));
        t.Check(support::MulShortDiff(a, b, c, p, product));
    }
    return 0;
}
