// Decimal conversion both ways and TruncateProduct against GMP. StrToBigNum
// also takes arbitrary bytes: the first character that is not a digit must
// raise rtl::EConvertError quoting exactly that character, the record
// holding the digits before it, unless those digits already make 2^2080 or
// more, which is refused with EBigNum(TooLarge) and a zero record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

using namespace bigcalc::fuzz;

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at text[at] (Unicode,
// table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF); 0
// when the bytes there are not one.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
    auto byte = [&](std::size_t i) -> unsigned {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0x100u;
    };
    const unsigned b0 = byte(0);
    auto inRange = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    if (b0 < 0x80) return 1;
    if (inRange(b0, 0xC2, 0xDF)) return inRange(byte(1), 0x80, 0xBF) ? 2 : 0;
    if (inRange(b0, 0xE0, 0xEF)) {
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        return inRange(byte(1), lo, hi) && inRange(byte(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (inRange(b0, 0xF0, 0xF4)) {
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return inRange(byte(1), lo, hi) && inRange(byte(2), 0x80, 0xBF) &&
                       inRange(byte(3), 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// Whether `message` is the conversion error for the character at text[bad].
// A well-formed UTF-8 character must be quoted whole. Of bytes that are not
// well-formed UTF-8 the contract says nothing more; the quote must then be
// the bad byte, possibly with continuation bytes after it (at most four
// bytes), never swallowing a following character.
// A NUL byte is quoted as U+2400, since what() is a C string.
bool IsConversionMessage(const std::string& message, const std::string& text, std::size_t bad) {
    if (text[bad] == '\0') return message == "'\u2400' is not a valid integer value";
    const std::string tail = "' is not a valid integer value";
    if (message.size() < 2 + tail.size() || message[0] != '\'' ||
        message.compare(message.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string quoted = message.substr(1, message.size() - 1 - tail.size());
    if (const std::size_t length = Utf8Length(text, bad); length != 0)
        return quoted == text.substr(bad, length);
    if (quoted.empty() || quoted.size() > 4 || text.compare(bad, quoted.size(), quoted) != 0)
        return false;
    for (std::size_t i = 1; i < quoted.size(); ++i)
        if (!IsContinuation(static_cast<unsigned char>(quoted[i]))) return false;
    return true;
}

void CheckStrToBigNum(const std::string& text, std::uint8_t junk) {
    TCase c("StrToBigNum");
    c.Operand("text", text);
    const std::size_t bad = text.find_first_not_of("0123456789");
    const std::size_t digits = bad == std::string::npos ? text.size() : bad;
    mpz_class before;  // the value of the digits before the bad character
    if (digits > 0) before.set_str(text.substr(0, digits), 10);

    TGuarded<TBigNum> n;
    Junk(n, junk);
    const TOutcome got = Run([&] { arifmetic::StrToBigNum(text, n.rec); });

    if (before >= Capacity()) {
        c.Note("the digits before any bad character are " + Show(before));
        c.ExpectOutcome(got, Refused(TRefusal::TooLarge));
        ExpectHolds(c, "N (left zero)", n, 0);
        return;
    }
    if (bad == std::string::npos) {
        c.ExpectOutcome(got, Returned());
    } else if (got.kind != TOutcome::TKind::ConvertError ||
               !IsConversionMessage(got.message, text, bad)) {
        c.Fail("expected rtl::EConvertError for the character at byte " + std::to_string(bad) +
               ", but the call " + Describe(got));
    }
    ExpectHolds(c, "N", n, before);
}

// N -> text -> N, with a record that may carry zero limbs above its top
// non-zero limb (as SubMod's results do) and leading zeros on the way back.
void CheckRoundTrip(TInput& in) {
    const mpz_class v = in.Value(kMaxLimbs);
    const std::uint8_t pad = in.Byte();
    int count = LimbCount(v);
    if (pad & 1) count = std::min(kMaxLimbs, count + 1 + (pad >> 1) % kMaxLimbs);
    TGuarded<TBigNum> nRec;
    StoreInput(nRec, v, count);
    const TBigNum& n = nRec.rec;
    const TBigNum saved = n;

    TCase c("BigNumToStr");
    c.Operand("N", n);
    std::string text(in.Byte(), '#');
    const TOutcome got = Run([&] { arifmetic::BigNumToStr(n, text); });
    c.ExpectOutcome(got, Returned());
    ExpectUnchanged(c, "N", n, saved);
    if (text != v.get_str(10)) c.Fail("printed \"" + text + "\", expected " + Show(v));

    const std::uint8_t zeros = in.Byte();
    CheckStrToBigNum(std::string(zeros & 0x80 ? 700u + zeros : zeros % 4u, '0') + text, in.Byte());
}

// Texts whose digits come close to 2^2080, with leading zeros and whatever
// bytes follow.
void CheckNearCapacity(TInput& in) {
    const std::uint8_t how = in.Byte();
    mpz_class v;
    switch (how % 4) {
        case 0: v = Capacity() + static_cast<std::int8_t>(in.Byte()); break;
        case 1: v = Capacity() - 1 - in.Byte(); break;
        case 2: {  // 10^k - 1 - d: runs of nines, 625..629 digits
            mpz_ui_pow_ui(v.get_mpz_t(), 10, 625 + in.Byte() % 5);
            v -= 1 + in.Byte();
            break;
        }
        default: v = in.Value(kMaxLimbs) + (mpz_class(in.Byte() % 2) << 2080); break;
    }
    const std::string zeros(in.Byte() % 3 == 0 ? in.Byte() : 0, '0');
    const std::uint8_t junk = in.Byte();
    CheckStrToBigNum(zeros + v.get_str(10) + in.Rest(), junk);
}

// N <- words 0..65 of P, the count capped at 65.
void CheckTruncateProduct(TInput& in) {
    const mpz_class v = in.Value(kMaxProductLimbs);
    const std::uint8_t pad = in.Byte();
    int count = LimbCount(v);
    if (pad & 1) count = std::min(kMaxProductLimbs, count + 1 + (pad >> 1) % 8);
    TGuarded<TBigProduct> pRec;
    StoreInput(pRec, v, count);
    const TBigProduct& p = pRec.rec;
    const TBigProduct saved = p;

    TCase c("TruncateProduct");
    c.Operand("P", p);
    TGuarded<TBigNum> n;
    Junk(n, in.Byte());
    const TOutcome got = Run([&] { arifmetic::TruncateProduct(p, n.rec); });
    c.ExpectOutcome(got, Returned());
    ExpectUnchanged(c, "P", p, saved);
    ExpectHolds(c, "N", n, v % Capacity(), std::min(count, kMaxLimbs));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The last byte's lowest bit places this input's records at an 8-byte
    // address or at 4 mod 8.
    PlaceRecords(size != 0 ? data[size - 1] : 0);
    TInput in(data, size);
    switch (in.Byte() % 4) {
        case 0: CheckRoundTrip(in); break;
        case 1: {
            const std::uint8_t junk = in.Byte();
            CheckStrToBigNum(in.Rest(), junk);
            break;
        }
        case 2: CheckNearCapacity(in); break;
        default: CheckTruncateProduct(in); break;
    }
    return 0;
}
