// Schoolbook multiplication into a product or a number record.
#include <algorithm>

#include "arifmetic.h"
#include "limbs.h"

namespace arifmetic {

void detail::MultiplyLimbs(ConstLimbs a, ConstLimbs b, Limbs p) {
    // Row by row over b's limbs; each row adds a * b[i] into p[i...] with one
    // carry chain. (2^32 - 1)^2 + 2 (2^32 - 1) < 2^64, so a step never
    // overflows.
    for (std::size_t i = 0; i < b.size(); ++i) {
        const std::uint64_t bi = b[i];
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < a.size(); ++j) {
            const std::uint64_t t = a[j] * bi + p[i + j] + carry;
            p[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        p[i + a.size()] = static_cast<std::uint32_t>(carry);
    }
}

void MulProduct(const TBigNum& a, const TBigNum& b, const TBigNum&, TBigProduct& p) {
    p.fill(0);
    p[0] = a[0] + b[0];
    detail::MultiplyLimbs(detail::LimbsOf(a), detail::LimbsOf(b), detail::LimbsOf(p));
    detail::Shorten(p);
}

void MulShort(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& p) {
    if (a[0] + b[0] <= kMaxLimbs) {
        p.fill(0);
        p[0] = a[0] + b[0];
        detail::MultiplyLimbs(detail::LimbsOf(a), detail::LimbsOf(b), detail::LimbsOf(p));
        detail::Shorten(p);
        return;
    }
    // The counts alone do not tell whether the product fits: form it whole.
    TBigProduct full;
    MulProduct(a, b, c, full);
    detail::SetZero(p);
    if (full[0] > kMaxLimbs) throw EBigNum(TRefusal::TooLarge);
    std::copy_n(full.begin(), full[0] + 1, p.begin());
}

}  // namespace arifmetic
