/*
 * Moves values between GMP integers and fixed-size arrays of 32-bit words, and explains in text
 * how an array or a call's outcome differs from what was expected. Word 0 of a record is its limb
 * count and the limbs follow, least significant first. An expected value is first laid out as a
 * complete record, then compared word by word; the dump and hex helpers supply the text for a
 * mismatch. The Diff functions return at the first difference, so an empty string means that the
 * whole comparison passed. The only state that changes between calls is the per-thread default
 * placement.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace bigcalc::support {

mpz_class TwoTo(unsigned long bits) {
    mpz_class v;
    mpz_ui_pow_ui(v.get_mpz_t(), 2, bits);
    return v;
}

mpz_class LimbPower(int limbs) { return TwoTo(32ul * static_cast<unsigned long>(limbs)); }

const mpz_class& Capacity() {
    static const mpz_class capacity = LimbPower(kMaxLimbs);
    return capacity;
}

int LimbCount(const mpz_class& v) {
    if (v == 0) return 1;
    // Rounds the bit length up to whole limbs: 2^32 - 1 has 32 bits and gives 63 / 32 = 1, while
    // 2^32 has 33 bits and gives 64 / 32 = 2.
    return static_cast<int>((mpz_sizeinbase(v.get_mpz_t(), 2) + 31) / 32);
}

std::string Hex(const mpz_class& v) {
    // Negating first keeps the minus sign ahead of the 0x prefix; get_str on a negative value
    // would put it after.
    if (v < 0) return "-0x" + mpz_class(-v).get_str(16);
    return "0x" + v.get_str(16);
}

std::string HexWord(std::uint32_t w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(w));
    return buf;
}

mpz_class ValueOf(const std::uint32_t* words, std::size_t size) {
    const std::size_t count = std::min<std::size_t>(words[0], size - 1);
    mpz_class v;
    // Order -1 takes the least significant limb first, and endian 0 reads each word in the
    // machine's own byte order. A count of 0 skips the import and leaves v at zero.
    if (count > 0) mpz_import(v.get_mpz_t(), count, -1, sizeof(std::uint32_t), 0, 0, words + 1);
    return v;
}

std::string TryStoreWords(const mpz_class& v, int count, std::uint32_t* words, std::size_t size) {
    const int needed = LimbCount(v);
    if (count == 0) count = needed;
    // Checked before anything is written. Word 0 holds the count, so count must stay below size.
    // Negative values are turned away here because mpz_export ignores the sign.
    if (v < 0 || count < needed || static_cast<std::size_t>(count) >= size)
        return "a record of " + std::to_string(size - 1) + " limbs cannot hold " + Hex(v) + " in " +
               std::to_string(count) + " limbs";
    // The export writes only the limbs v needs, and none for zero, so the words above them must be
    // cleared first.
    std::fill(words, words + size, 0u);
    words[0] = static_cast<std::uint32_t>(count);
    mpz_export(words + 1, nullptr, -1, sizeof(std::uint32_t), 0, 0, v.get_mpz_t());
    return {};
}

std::string DumpWords(const std::uint32_t* words, std::size_t size) {
    std::ostringstream out;
    const std::size_t count = words[0];
    out << "count word " << count;
    if (count > size - 1) out << " (beyond the record)";
    out << ", limbs from the top:";
    const std::size_t shown = count < size ? count : size - 1;
    // k is unsigned, so the loop ends at 1 rather than testing for a value below zero; this also
    // leaves out the count word.
    for (std::size_t k = shown; k >= 1; --k) out << " " << HexWord(words[k]);
    bool first = true;
    for (std::size_t k = shown + 1; k < size; ++k) {
        if (words[k] == 0) continue;
        if (first) out << "; non-zero words above the count:";
        first = false;
        out << " [" << k << "]=" << HexWord(words[k]);
    }
    return out.str();
}

std::string HoldsDiff(const std::uint32_t* words, std::size_t size, const mpz_class& v, int count) {
    std::vector<std::uint32_t> want(size);
    if (std::string why = TryStoreWords(v, count, want.data(), size); !why.empty())
        return "test fault: " + why;
    for (std::size_t k = 0; k < size; ++k) {
        if (words[k] == want[k]) continue;
        std::string s;
        // Words are classed by the expected count, not the one found, so a wrong count word is
        // reported first and cannot change how later words are judged.
        if (k == 0)
            s = "count word is " + std::to_string(words[0]) + ", expected " +
                std::to_string(want[0]);
        else if (k > want[0])
            s = "word " + std::to_string(k) + " above the count is " + HexWord(words[k]) +
                ", expected 0";
        else
            s = "limb " + std::to_string(k) + " is " + HexWord(words[k]) + ", expected " +
                HexWord(want[k]);
        return s + "\n  got:      " + Hex(ValueOf(words, size)) + "\n            " +
               DumpWords(words, size) + "\n  expected: " + Hex(v) + " in " +
               std::to_string(want[0]) + " limb(s)";
    }
    return {};
}

std::string NormalFormDiff(const std::uint32_t* words, std::size_t size) {
    const std::size_t count = words[0];
    if (count < 1 || count > size - 1)
        return "count word " + std::to_string(count) + " is out of range; " +
               DumpWords(words, size);
    // A single zero limb is allowed, since that is how zero is stored.
    if (count > 1 && words[count] == 0)
        return "top limb is zero (not in normal form); " + DumpWords(words, size);
    for (std::size_t k = count + 1; k < size; ++k)
        if (words[k] != 0)
            return "word " + std::to_string(k) + " above the count is " + HexWord(words[k]) + "; " +
                   DumpWords(words, size);
    return {};
}

std::string SameWordsDiff(const std::uint32_t* now, const std::uint32_t* before, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k) {
        if (now[k] == before[k]) continue;
        return "word " + std::to_string(k) + " is " + HexWord(now[k]) + ", was " +
               HexWord(before[k]) + "\n  now:    " + DumpWords(now, size) +
               "\n  before: " + DumpWords(before, size);
    }
    return {};
}

const char* PlacementName(TPlacement where) {
    return where == TPlacement::Offset4 ? "records at 4 mod 8" : "records at 8-byte addresses";
}

namespace {
thread_local TPlacement defaultPlacement = TPlacement::Aligned8;
}  // namespace

TPlacement DefaultPlacement() { return defaultPlacement; }
// Affects only guarded records made later on the same thread, because the default argument is
// evaluated at each construction.
void SetDefaultPlacement(TPlacement where) { defaultPlacement = where; }

std::string GuardsDiffWords(const std::uint32_t* before, const std::uint32_t* after,
                            std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (before[i] != GuardWord(i))
            return "guard word " + std::to_string(n - i) +
                   " before the record was overwritten with " + HexWord(before[i]);
        if (after[i] != GuardWord(n + i))
            return "guard word " + std::to_string(i + 1) +
                   " after the record was overwritten with " + HexWord(after[i]) +
                   " (a write past the record's last word)";
    }
    return {};
}

std::string Describe(const TOutcome& o) {
    switch (o.kind) {
        case TOutcome::TKind::Returned: return "returned normally";
        case TOutcome::TKind::Refused:
            return o.refusal == TRefusal::TooLarge ? "refused with EBigNum(TooLarge)"
                                                   : "refused with EBigNum(ZeroDivisor)";
        case TOutcome::TKind::ConvertError:
            return "raised rtl::EConvertError \"" + o.message + "\"";
        case TOutcome::TKind::OtherException: return "threw " + o.message;
    }
    return "?";
}

TOutcome Returned() { return {}; }

TOutcome Refused(TRefusal kind) {
    TOutcome o;
    o.kind = TOutcome::TKind::Refused;
    o.refusal = kind;
    return o;
}

bool operator==(const TOutcome& x, const TOutcome& y) {
    if (x.kind != y.kind) return false;
    switch (x.kind) {
        case TOutcome::TKind::Returned: return true;
        // The message is left out because Refused() builds an outcome without one, while Run()
        // fills it from the exception.
        case TOutcome::TKind::Refused: return x.refusal == y.refusal;
        default: return x.message == y.message;
    }
}

std::string OutcomeDiff(const TOutcome& got, const TOutcome& want) {
    if (got == want) return {};
    return Describe(got) + ", expected " +
           (want.kind == TOutcome::TKind::Returned ? std::string("a result")
                                                   : "to be " + Describe(want));
}

}  // namespace bigcalc::support
