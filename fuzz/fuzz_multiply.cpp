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
    mpz_class v[3];
    v[0] = in.Value(kMaxLimbs);
    v[1] = in.Value(kMaxLimbs, std::span(v, 1));
    v[2] = in.Value(kMaxLimbs, std::span(v, 2));
    const mpz_class &va = v[0], &vb = v[1], &vc = v[2];
    const std::uint8_t flags = in.Byte();
    const std::uint8_t junk = in.Byte();
    const TKernelPath path(static_cast<std::uint8_t>(flags >> 1));

    TGuarded<TBigNum> aRec;
    StoreInput(aRec, va);
    const TBigNum& a = aRec.rec;
    TGuarded<TBigNum> bOwnRec;
    StoreInput(bOwnRec, vb);
    const TBigNum& bOwn = bOwnRec.rec;
    const TBigNum& b = (flags & 1) && va == vb ? a : bOwn;  // squaring passes one record
    TGuarded<TBigNum> cRec;
    StoreInput(cRec, vc);
    const TBigNum& c = cRec.rec;
    const mpz_class product = va * vb;

    {
        TCase t("MulProduct");
        t.Operand("A", a);
        t.Operand("B", b);
        t.Operand("C", c);
        TGuarded<TBigProduct> p;
        Junk(p, junk);
        t.Check(support::MulProductDiff(a, b, c, p, product));
    }
    {
        TCase t("MulShort");
        t.Operand("A", a);
        t.Operand("B", b);
        t.Operand("C", c);
        TGuarded<TBigNum> p;
        Junk(p, static_cast<std::uint8_t>(junk ^ 0x5A));
        t.Check(support::MulShortDiff(a, b, c, p, product));
    }
    return 0;
}
