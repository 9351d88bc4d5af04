// Decimal conversion both ways and the copy from a product to a number.
#include <algorithm>
#include <cstring>

#include "arifmetic.h"
#include "limbs.h"
#include "rtl.h"

namespace arifmetic {

namespace {

constexpr std::uint32_t kChunk = 1000000000;  // 10^9, nine digits per step
constexpr int kChunkDigits = 9;
constexpr int kMaxDigits = 627;  // of 2^2080 - 1

constexpr std::uint32_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000, kChunk};

// The whole UTF-8 character that starts at text[at] (one byte when the byte
// does not start a well-formed sequence).
std::string CharacterAt(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            length = 1;
            break;
        }
    }
    return text.substr(at, length);
}

// n <- n * scale + add, scale <= 10^9, add < scale. Returns false, leaving
// n's limbs changed, when the value would need a 66th limb.
bool MultiplyAdd(TBigNum& n, std::uint32_t scale, std::uint32_t add) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : detail::LimbsOf(n)) {
        const std::uint64_t t = std::uint64_t{limb} * scale + carry;
        limb = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry == 0) return true;
    if (n[0] == kMaxLimbs) return false;
    n[0] += 1;
    n[n[0]] = static_cast<std::uint32_t>(carry);
    return true;
}

}  // namespace

EBigNum::EBigNum(TRefusal kind)
    : std::runtime_error(kind == TRefusal::TooLarge ? "the value does not fit below 2^2080"
                                                    : "division by zero"),
      kind_(kind) {}

void StrToBigNum(const std::string& text, TBigNum& n) {
    detail::SetZero(n);
    const std::size_t bad = text.find_first_not_of("0123456789");
    const std::size_t end = bad == std::string::npos ? text.size() : bad;

    // Horner's scheme in steps of up to nine digits; the first step takes
    // what is left over so that every later one takes nine.
    std::size_t at = 0;
    std::size_t step = end % kChunkDigits;
    if (step == 0) step = kChunkDigits;
    while (at < end) {
        std::uint32_t chunk = 0;
        for (std::size_t i = at; i < at + step; ++i)
            chunk = chunk * 10 + static_cast<std::uint32_t>(text[i] - '0');
        if (!MultiplyAdd(n, kPowersOfTen[step], chunk)) {
            detail::SetZero(n);
            throw EBigNum(TRefusal::TooLarge);
        }
        at += step;
        step = kChunkDigits;
    }
    if (bad != std::string::npos) throw rtl::EConvertError(CharacterAt(text, bad));
}

void BigNumToStr(const TBigNum& n, std::string& text) {
    // Peel off nine digits at a time by dividing a copy by 10^9; the chunks
    // come out least significant first.
    std::array<std::uint32_t, kMaxLimbs> x{};
    const detail::ConstLimbs limbs = detail::LimbsOf(n);
    std::copy(limbs.begin(), limbs.end(), x.begin());
    std::size_t count = detail::SignificantCount(limbs);

    std::array<std::uint32_t, (kMaxDigits + kChunkDigits - 1) / kChunkDigits> chunks{};
    std::size_t chunkCount = 0;
    while (count > 1 || x[0] != 0) {
        std::uint64_t rem = 0;
        for (std::size_t k = count; k-- > 0;) {
            const std::uint64_t cur = (rem << 32) | x[k];
            x[k] = static_cast<std::uint32_t>(cur / kChunk);
            rem = cur % kChunk;
        }
        chunks[chunkCount++] = static_cast<std::uint32_t>(rem);
        while (count > 1 && x[count - 1] == 0) --count;
    }

    std::array<char, kMaxDigits + 1> buffer{};
    std::size_t length = 0;
    if (chunkCount == 0) buffer[length++] = '0';
    for (std::size_t c = chunkCount; c-- > 0;) {
        char digits[kChunkDigits];
        std::uint32_t v = chunks[c];
        for (int i = kChunkDigits; i-- > 0;) {
            digits[i] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        int first = 0;
        if (c + 1 == chunkCount)  // the leading chunk has no leading zeros
            while (first < kChunkDigits - 1 && digits[first] == '0') ++first;
        std::memcpy(&buffer[length], digits + first, static_cast<std::size_t>(kChunkDigits - first));
        length += static_cast<std::size_t>(kChunkDigits - first);
    }
    text.assign(buffer.data(), length);
}

void TruncateProduct(const TBigProduct& p, TBigNum& n) {
    std::copy_n(p.begin(), n.size(), n.begin());
    if (n[0] > kMaxLimbs) n[0] = kMaxLimbs;
}

}  // namespace arifmetic
