/*
 * Shifts limb runs in place, each limb taking in bits from its neighbour.
 */
#include "limbs.h"

namespace arifmetic::detail {

std::uint32_t ShiftLeft(Limbs x, int s) {
    // With s = 0, back would be 32, an undefined shift.
    if (s == 0 || x.empty()) return 0;
    const int back = 32 - s;
    const std::uint32_t out = x.back() >> back;
    for (std::size_t k = x.size() - 1; k > 0; --k) x[k] = (x[k] << s) | (x[k - 1] >> back);
    x[0] <<= s;
    return out;
}

void ShiftRight(Limbs x, int s) {
    if (s == 0 || x.empty()) return;
    const int back = 32 - s;
    // Goes upwards so x[k + 1] is still unshifted when read; ShiftLeft goes downwards likewise.
    for (std::size_t k = 0; k + 1 < x.size(); ++k) x[k] = (x[k] >> s) | (x[k + 1] << back);
    x.back() >>= s;
}

}  // namespace arifmetic::detail
