// arifmetic: unsigned integers below 2^2080 in fixed records, with no heap use.
//
// A number is a TBigNum: word 0 is the limb count n (1 <= n <= 65), words
// 1..n the limbs, least significant first, base 2^32. Zero is count 1 with
// limb 1 = 0. The words of an operand above its count must be zero; every
// routine clears the words of its result record that it does not write. A number is in normal form
// when its top limb is non-zero or it is zero; unless a contract says otherwise, operands must be
// in normal form (StrToBigNum and every result here except SubMod's are) and results are.
//
// Parameter order everywhere: inputs (A, B, C), then outputs. A result
// record must be distinct from every input record, unless a contract says
// it may alias.
//
// Inputs beyond the records' capacity are refused with EBigNum, never by
// writing past a record; each refusal names its kind.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace arifmetic {

constexpr int kMaxLimbs = 65;          // limbs of a TBigNum
constexpr int kMaxProductLimbs = 131;  // limbs of a TBigProduct

using TBigNum = std::array<std::uint32_t, kMaxLimbs + 1>;
using TBigProduct = std::array<std::uint32_t, kMaxProductLimbs + 1>;

// Why a routine refused its operands.
enum class TRefusal {
    TooLarge,    // the value or result would be 2^2080 or more
    ZeroDivisor  // a zero divisor or modulus
};

// The one error type of the module (besides the conversion error of the
// runtime layer that StrToBigNum lets through).
class EBigNum : public std::runtime_error {
public:
    explicit EBigNum(TRefusal kind);
    TRefusal kind() const noexcept { return kind_; }

private:
    TRefusal kind_;
};

// ---- Conversion -----------------------------------------------------------

// N <- the value of the decimal text. Leading zeros are allowed; the empty
// text is zero. Writes all 66 words of N.
// A character other than "0".."9" raises rtl::EConvertError for that one
// character ("'x' is not a valid integer value"; a multi-byte UTF-8
// character is quoted whole), with N holding the value of the digits before
// it. A value of 2^2080 or more (reached before any bad character) raises
// EBigNum(TooLarge), with N zero.
void StrToBigNum(const std::string& text, TBigNum& n);

// text <- the decimal image of N, without leading zeros ("0" for zero).
// Prints every value below 2^2080 (up to 627 digits). N may carry zero limbs
// above its top non-zero limb (as SubMod's results do).
void BigNumToStr(const TBigNum& n, std::string& text);

// N <- P modulo 2^2080: words 0..65 of P, the count capped at 65. Limbs above
// 65 are dropped; with a count above 65 the result may have a zero top limb.
// P may have any count up to 131; P's words above its count must be zero.
// No command calls it; it belongs to the module's interface.
void TruncateProduct(const TBigProduct& p, TBigNum& n);

// ---- Comparison, addition, subtraction --------------------------------------

namespace detail {
// CompareBigNum for two records of the same count.
int CompareSameCount(const TBigNum& a, const TBigNum& b);
}  // namespace detail

// 0 when A = B, 1 when A < B, 2 when A > B. Decides on the counts first,
// then on the top limbs (here, inline, as most comparisons end there).
inline int CompareBigNum(const TBigNum& a, const TBigNum& b) {
    const std::uint32_t n = a[0];
    if (n != b[0]) return n > b[0] ? 2 : 1;
    if (a[n] != b[n]) return a[n] > b[n] ? 2 : 1;
    return detail::CompareSameCount(a, b);
}

// S <- A + B, less C once when A + B >= C: (A + B) mod C when A, B < C; the
// plain sum when C = 0; a sum of 2C or more stays at or above C.
// A + B may exceed 2^2080 when the result does not; a result of 2^2080 or
// more is refused with EBigNum(TooLarge), S left zero.
void AddMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& s);

// D <- A - B when A > B; otherwise A + C - B (so A = B gives C). When
// A + C < B the difference wraps: D = 2^(32n) - (B - A - C). D's count n is
// the larger of B's count and the minuend's (A, or A + C), capped at 65; it
// is not shortened, so D may have zero top limbs. Never refuses: the result
// always fits.
void SubMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& d);

// ---- Multiplication ---------------------------------------------------------

// P <- A * B, the full product (up to 130 limbs). C is ignored (it stands in
// the place of the modulus of the other operations). A and B may be the same
// record.
void MulProduct(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigProduct& p);

// P <- A * B as a TBigNum. C is ignored; A and B may be the same record.
// A product of 2^2080 or more is refused with EBigNum(TooLarge), P left zero
// (operands whose counts add up to more than 65 are fine when their product
// fits).
void MulShort(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& p);

// ---- Division and reduction -------------------------------------------------

// The number of leading zero bits of x, 0..32 (32 for x = 0). With
// ShiftLeftInPlace and ReduceProduct it belongs to the module's interface
// for reducing products step by step; no command calls these three.
int LeadingZeroBits(std::uint32_t x);

// N's limbs 1..count shifted left by s bits in place, 0 <= s <= 31; bits
// leaving the top limb are lost and the count does not change. Callers pass
// s = LeadingZeroBits of the top limb, so that nothing is lost.
void ShiftLeftInPlace(int s, TBigNum& n);

// Q <- A div B, R <- A mod B (Knuth, TAOCP vol. 2, 4.3.1, Algorithm D).
// Every dividend up to 65 limbs. B comes back word for word (it is taken by
// reference, but the normalising shift is applied to a private copy). Q and R
// must be distinct from each other. A zero B is refused with
// EBigNum(ZeroDivisor) before anything is written; B, Q and R are then
// unchanged.
void DivMod(const TBigNum& a, TBigNum& b, TBigNum& q, TBigNum& r);

// U <- U mod (V >> s), in place. V is the modulus already shifted left by s
// bits so that its top limb has its highest bit set (s = LeadingZeroBits of
// the unshifted top limb); it is read, not changed. Requires V non-zero and
// U.count <= 130. U is left unchanged when it has fewer limbs than V.
void ReduceProduct(TBigProduct& u, const TBigNum& v, int s);

// ---- Modular multiplication and exponentiation -----------------------------

// Out <- (A * B) mod C. A, B and C are read through private copies and never
// changed. C = 0 is refused with EBigNum(ZeroDivisor), Out unchanged.
void MulMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& out);

// Out <- A^B mod C; B = 0 gives 1 whatever C is (C = 0 and C = 1 included).
// A need not be below C. A, B and C are read through private copies.
// C = 0 with B != 0 is refused with EBigNum(ZeroDivisor), Out unchanged.
void PowMod(const TBigNum& a, const TBigNum& b, const TBigNum& c, TBigNum& out);

// The lowest bit of N (0 or 1). No command calls it; it belongs to the
// module's interface, beside HalveInPlace, for walking an exponent bit by
// bit.
inline int IsOdd(const TBigNum& n) { return static_cast<int>(n[1] & 1); }

// N <- N div 2 in place; the count drops by one when the top limb becomes
// zero (never below 1). No command calls it; it belongs to the module's
// interface.
void HalveInPlace(TBigNum& n);

// True when limbs 1..count of N are all zero. Limb 1 first (no wait for the
// count), then from the top: a non-zero number answers at once.
inline bool IsZero(const TBigNum& n) {
    if (n[1] != 0) return false;
    for (std::uint32_t k = n[0]; k >= 2; --k)
        if (n[k] != 0) return false;
    return true;
}

}  // namespace arifmetic
