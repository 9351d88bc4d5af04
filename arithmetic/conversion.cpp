// Decimal conversion both ways and the copy from a product to a number.
#include <algorithm>
#include <array>
#include <cstring>

#include "arifmetic.h"
#include "limbs.h"
#include "records.h"
#include "words.h"
#include "rtl.h"

namespace arifmetic {

namespace {

using detail::Word;

constexpr int kChunkDigits = 19;                  // decimal digits per word step
constexpr Word kChunk = 10000000000000000000ull;  // 10^19, which has its top bit set
constexpr int kMaxDigits = 627;                   // of 2^2080 - 1

constexpr Word kPowersOfTen[kChunkDigits + 1] = {1ull,
                                                 10ull,
                                                 100ull,
                                                 1000ull,
                                                 10000ull,
                                                 100000ull,
                                                 1000000ull,
                                                 10000000ull,
                                                 100000000ull,
                                                 1000000000ull,
                                                 10000000000ull,
                                                 100000000000ull,
                                                 1000000000000ull,
                                                 10000000000000ull,
                                                 100000000000000ull,
                                                 1000000000000000ull,
                                                 10000000000000000ull,
                                                 100000000000000000ull,
                                                 1000000000000000000ull,
                                                 kChunk};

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

// The value of the eight decimal digits at p, most significant first, all
// at once: digits are paired, then the pairs, then the quadruples.
Word EightDigits(const char* p) {
    Word v;
    std::memcpy(&v, p, sizeof v);
    v -= 0x3030303030303030ull;
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
}

// The value of the `count` <= 19 decimal digits at p.
Word DigitsValue(const char* p, std::size_t count) {
    Word v = 0;
    for (; count >= 8; count -= 8, p += 8) v = v * 100000000 + EightDigits(p);
    for (; count > 0; --count, ++p) v = v * 10 + static_cast<Word>(*p - '0');
    return v;
}

// w[0..n) <- w * 10^19 + digits; returns the word carried out. The Horner
// step of the conversion, in its own loop: one multiplication a word, no
// call.
inline Word MulChunkAdd(Word* w, int n, Word digits) {
    Word carry = digits;
    for (int j = 0; j < n; ++j) {
        const detail::DWord t = (detail::DWord)w[j] * kChunk + carry;
        w[j] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
    return carry;
}

// The value of the `count` decimal digits at p into w; returns the number
// of words, or 0 when the value is 2^2080 or more.
int ParseDigits(const char* p, std::size_t count, Word* w) {
    if (count > kMaxDigits) return 0;  // at least 10^627 > 2^2080
    // Horner's scheme in steps of 19 digits, after a first step that takes
    // what is left over.
    std::size_t step = count % kChunkDigits;
    if (step == 0) step = kChunkDigits;
    w[0] = DigitsValue(p, step);
    int n = 1;
    for (const char* const end = p + count; (p += step) < end; step = kChunkDigits) {
        const Word carry = MulChunkAdd(w, n, DigitsValue(p, kChunkDigits));
        if (carry != 0) {
            if (n == detail::kNumWords) return 0;
            w[n++] = carry;
        }
    }
    if (n == detail::kNumWords && (w[n - 1] >> 32) != 0) return 0;  // needs a 66th limb
    return n;
}

// The length of the run of decimal digits at the start of text[0..size):
// eight bytes at a time while all eight are digits (high nibble 3, and the
// low nibble plus 6 still below 16), then byte by byte.
std::size_t DigitRun(const char* text, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        Word v;
        std::memcpy(&v, text + i, sizeof v);
        const Word high = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
        if ((v & high) != threes || ((v + 0x0606060606060606ull) & high) != threes) break;
    }
    while (i < size && static_cast<unsigned char>(text[i] - '0') < 10) ++i;
    return i;
}

// "00", "01", ..., "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> t{};
    for (std::size_t i = 0; i < 100; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// The two digits of v < 100 into out.
void PutPair(std::uint32_t v, char* out) { std::memcpy(out, kDigitPairs.data() + 2 * v, 2); }

// The eight digits of x < 10^8, with leading zeros, into out.
void PutEight(std::uint32_t x, char* out) {
    const std::uint32_t high = x / 10000, low = x % 10000;
    PutPair(high / 100, out);
    PutPair(high % 100, out + 2);
    PutPair(low / 100, out + 4);
    PutPair(low % 100, out + 6);
}

// The 19 digits of v, with leading zeros, into out: 3 + 8 + 8 digits, each
// part on its own (no chain of nineteen divisions by 10).
void PutChunk(Word v, char* out) {
    constexpr Word kTen8 = 100000000ull, kTen16 = kTen8 * kTen8;
    const auto top = static_cast<std::uint32_t>(v / kTen16);
    const Word rest = v % kTen16;
    out[0] = static_cast<char>('0' + top / 100);
    PutPair(top % 100, out + 1);
    PutEight(static_cast<std::uint32_t>(rest / kTen8), out + 3);
    PutEight(static_cast<std::uint32_t>(rest % kTen8), out + 11);
}

}  // namespace

EBigNum::EBigNum(TRefusal kind)
    : std::runtime_error(kind == TRefusal::TooLarge ? "the value does not fit below 2^2080"
                                                    : "division by zero"),
      kind_(kind) {}

void StrToBigNum(const std::string& text, TBigNum& n) {
    const char* const p = text.data();
    const std::size_t end = DigitRun(p, text.size());  // the first bad character, if any
    std::size_t first = 0;                             // leading zeros change nothing
    while (first < end && p[first] == '0') ++first;

    Word w[detail::kNumWords];
    const int words = first < end ? ParseDigits(p + first, end - first, w) : (w[0] = 0, 1);
    if (words == 0) {
        detail::SetZero(n);
        throw EBigNum(TRefusal::TooLarge);
    }
    detail::StoreLimbs(w, detail::LimbCount(w, words), n);
    if (end != text.size()) throw rtl::EConvertError(CharacterAt(text, end));
}

void BigNumToStr(const TBigNum& n, std::string& text) {
    // Peel off 19 digits at a time by dividing a copy by 10^19; the chunks
    // come out least significant first. Each pass divides twice: the
    // second division takes the first one's quotient words as they come
    // (both run from the top down), so the two chains of remainders run
    // side by side. The last pass may leave a zero chunk on top.
    Word w[detail::kNumWords];
    int words = detail::LoadWords(n, w);
    constexpr detail::Reciprocal ten19(kChunk);  // computed at compile time
    Word chunks[(kMaxDigits + kChunkDigits - 1) / kChunkDigits + 1];
    int count = 0;
    do {
        Word low = 0, high = 0;  // the remainders of the first and the second division
        for (int i = words; i-- > 0;) {
            Word q;
            low = detail::Div2By1(low, w[i], ten19, q);
            high = detail::Div2By1(high, q, ten19, w[i]);
        }
        chunks[count++] = low;
        chunks[count++] = high;
        words = detail::Significant(w, words);
    } while (words > 1 || w[0] != 0);
    while (count > 1 && chunks[count - 1] == 0) --count;

    // Straight into the text, which is not read back here: the top chunk
    // without its leading zeros, then 19 digits for each of the others.
    Word top = chunks[count - 1];
    std::size_t length = 1;
    while (length < kChunkDigits && top >= kPowersOfTen[length]) ++length;
    text.resize(length + kChunkDigits * static_cast<std::size_t>(count - 1));
    char* out = text.data();
    for (std::size_t at = length; at > 0; at -= 2, top /= 100) {
        if (at == 1) {
            out[0] = static_cast<char>('0' + top);
            break;
        }
        PutPair(static_cast<std::uint32_t>(top % 100), out + at - 2);
    }
    out += length;
    for (int c = count - 1; c-- > 0; out += kChunkDigits) PutChunk(chunks[c], out);
}

void TruncateProduct(const TBigProduct& p, TBigNum& n) {
    std::copy_n(p.begin(), n.size(), n.begin());
    if (n[0] > kMaxLimbs) n[0] = kMaxLimbs;
}

}  // namespace arifmetic
