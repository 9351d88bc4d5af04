// Long division with a normalising shift (Knuth, TAOCP vol. 2, 4.3.1,
// Algorithm D), as quotient and remainder of two numbers and as the in-place
// reduction of a product.
#include <algorithm>
#include <bit>
#include <cassert>

#include "arifmetic.h"
#include "limbs.h"

namespace arifmetic {

std::uint32_t detail::ShiftLeft(Limbs x, int s) {
    if (s == 0 || x.empty()) return 0;
    const int back = 32 - s;
    const std::uint32_t out = x.back() >> back;
    for (std::size_t k = x.size() - 1; k > 0; --k) x[k] = (x[k] << s) | (x[k - 1] >> back);
    x[0] <<= s;
    return out;
}

void detail::ShiftRight(Limbs x, int s) {
    if (s == 0 || x.empty()) return;
    const int back = 32 - s;
    for (std::size_t k = 0; k + 1 < x.size(); ++k) x[k] = (x[k] >> s) | (x[k + 1] << back);
    x.back() >>= s;
}

void detail::DivideLimbs(Limbs u, ConstLimbs v, Limbs q) {
    const std::size_t n = v.size();
    const std::size_t m = u.size() - 1;
    assert(n >= 1 && n <= m && (v[n - 1] >> 31) == 1);
    const std::uint64_t vt = v[n - 1];
    const std::uint64_t vn = n >= 2 ? v[n - 2] : 0;

    for (std::size_t j = m - n + 1; j-- > 0;) {
        // Trial digit from the top two limbs of the current remainder. When
        // ut < vt, refining with the next limbs leaves it at most one too
        // large. Otherwise ut = vt (the remainder's top n limbs stay below
        // v), and since vt >= 2^31 the exact digit is 2^32 - 1 or 2^32 - 2.
        const std::uint64_t ut = u[j + n];
        std::uint64_t qhat = 0xFFFFFFFF;
        if (ut < vt) {
            const std::uint64_t top = (ut << 32) | u[j + n - 1];
            qhat = top / vt;
            std::uint64_t rhat = top % vt;
            if (n >= 2) {
                while (qhat * vn > ((rhat << 32) | u[j + n - 2])) {
                    --qhat;
                    rhat += vt;
                    if (rhat >> 32) break;
                }
            }
        }

        // u[j..j+n] -= qhat * v.
        std::uint64_t borrow = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint64_t p = qhat * v[k] + borrow;
            const auto low = static_cast<std::uint32_t>(p);
            borrow = (p >> 32) + (u[j + k] < low);
            u[j + k] -= low;
        }
        const bool negative = u[j + n] < borrow;
        u[j + n] = static_cast<std::uint32_t>(u[j + n] - borrow);

        // The digit was one too large: add v back once.
        if (negative) {
            std::uint64_t carry = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint64_t t = std::uint64_t{u[j + k]} + v[k] + carry;
                u[j + k] = static_cast<std::uint32_t>(t);
                carry = t >> 32;
            }
            u[j + n] = static_cast<std::uint32_t>(u[j + n] + carry);
            --qhat;
        }
        if (!q.empty()) q[j] = static_cast<std::uint32_t>(qhat);
    }
}

int LeadingZeroBits(std::uint32_t x) { return std::countl_zero(x); }

void ShiftLeftInPlace(int s, TBigNum& n) {
    assert(s >= 0 && s <= 31);
    detail::ShiftLeft(detail::LimbsOf(n), s);
}

void DivMod(const TBigNum& a, TBigNum& b, TBigNum& q, TBigNum& r) {
    if (IsZero(b)) throw EBigNum(TRefusal::ZeroDivisor);
    assert(b[b[0]] != 0);
    const std::uint32_t m = a[0];
    const std::uint32_t n = b[0];
    detail::SetZero(q);
    r.fill(0);
    std::copy_n(a.begin(), m + 1, r.begin());
    if (m < n) return;

    // The remainder needs one limb more than the dividend while it is
    // divided, which a 65-limb dividend would not have in r.
    std::array<std::uint32_t, kMaxLimbs + 1> u{};
    std::copy_n(a.begin() + 1, m, u.begin());
    const detail::Limbs work = std::span(u).first(m + 1);

    const int s = LeadingZeroBits(b[n]);
    work[m] = detail::ShiftLeft(work.first(m), s);
    ShiftLeftInPlace(s, b);

    q[0] = m - n + 1;
    detail::DivideLimbs(work, detail::LimbsOf(b), std::span(q).subspan(1, q[0]));

    detail::ShiftRight(work.first(n), s);
    std::copy_n(work.begin(), n, r.begin() + 1);
    std::fill(r.begin() + n + 1, r.end(), 0u);
    r[0] = n;
    detail::Shorten(r);
    detail::ShiftRight(detail::LimbsOf(b), s);  // gives the divisor back
    detail::Shorten(q);
}

void ReduceProduct(TBigProduct& u, const TBigNum& v, int s) {
    const std::uint32_t n = v[0];
    const std::uint32_t m = u[0];
    assert(!IsZero(v) && (v[n] >> 31) == 1 && m <= 2 * kMaxLimbs);
    if (m < n) return;

    u[m + 1] = detail::ShiftLeft(detail::LimbsOf(u), s);
    u[0] = m + 1;
    detail::DivideLimbs(detail::LimbsOf(u), detail::LimbsOf(v), {});
    detail::Shorten(u);
    detail::ShiftRight(detail::LimbsOf(u), s);
    detail::Shorten(u);
}

}  // namespace arifmetic
