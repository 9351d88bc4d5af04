/*
 * Turns the fuzzer's bytes into GMP values and guarded records, selects the arithmetic kernels a
 * run uses, and ends the process with a full report when a result is wrong. Input is consumed
 * front to back, so the order of the reads is itself the input format: adding or moving one
 * changes what a saved input decodes to. Values pass from TInput through DecodeOperands to
 * StoreOperands, and TCase later reads the records through pointers. Process-wide state is
 * involved twice: the default placement must be set before records are created, and the kernel
 * switches are borrowed for one scope by TKernelPath.
 */
#include "fuzz_support.h"

#include "montgomery52.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace bigcalc::fuzz {

namespace {

// The raw words of a record and its value in hex and decimal.
std::string DumpWords(const std::uint32_t* words, std::size_t size) {
    return support::DumpWords(words, size) + "; value " + Show(ValueOf(words, size));
}

// The text as a C string literal, bytes outside printable ASCII escaped.
std::string Quoted(const std::string& text) {
    std::string s = "\"";
    for (const char c : text) {
        // Through a signed char, byte 0x80 would reach the format as a negative int and print as
        // ffffff80. The cast keeps every escape at two hex digits.
        const auto ch = static_cast<unsigned char>(c);
        if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\') {
            s += static_cast<char>(ch);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            s += buf;
        }
    }
    return s + "\" (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

// ---- Values -------------------------------------------------------------------

void StoreWords(const mpz_class& v, int count, std::uint32_t* words, std::size_t size) {
    // A non-empty reason means the target asked for an impossible record. That is a mistake in the
    // harness, so it gets a heading of its own instead of being reported as an arithmetic
    // mismatch.
    if (const std::string why = support::TryStoreWords(v, count, words, size); !why.empty()) {
        std::fprintf(stderr, "fuzz harness fault: %s\n", why.c_str());
        std::abort();
    }
}

void PlaceRecords(std::uint8_t choice) {
    support::SetDefaultPlacement((choice & 1) != 0 ? TPlacement::Offset4 : TPlacement::Aligned8);
}

std::string Show(const mpz_class& v) { return "0x" + v.get_str(16) + " = " + v.get_str(10); }

// ---- Decoding ---------------------------------------------------------------------

std::uint32_t TInput::Word() {
    std::uint32_t w = 0;
    // The byte is widened before the shift, because a promoted int could not hold 0x80 << 24. If
    // only bytes 01 02 are left, the word is 0x00000201.
    for (int i = 0; i < 4; ++i) w |= std::uint32_t{Byte()} << (8 * i);
    return w;
}

std::string TInput::Rest() {
    // Byte() never moves at_ past size_, so the length cannot wrap. After this call Left() is 0
    // and further bytes read as 0.
    std::string s(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return s;
}

mpz_class TInput::Value(int maxLimbs, std::span<const mpz_class> earlier) {
    // The upper bound is the size of the limb buffer below, and the lower one keeps the remainder
    // by maxLimbs from dividing by zero.
    if (maxLimbs < 1 || maxLimbs > kMaxProductLimbs) {
        std::fprintf(stderr, "fuzz harness fault: values of up to %d limbs asked for\n", maxLimbs);
        std::abort();
    }
    const int count = 1 + Byte() % maxLimbs;
    const std::uint8_t shape = Byte();
    // Shapes 3 and 6 write only some of the limbs or bits and rely on the rest being zero already.
    std::array<std::uint32_t, kMaxProductLimbs> buffer{};
    const std::span<std::uint32_t> limbs(buffer.data(), static_cast<std::size_t>(count));
    auto fromLimbs = [limbs] {
        mpz_class v;
        mpz_import(v.get_mpz_t(), limbs.size(), -1, sizeof(std::uint32_t), 0, 0, limbs.data());
        return v;
    };
    // A top limb that came out zero is replaced, so that the count holds.
    auto topNonZero = [this, limbs] {
        // The replacement lies in 1..256, so even exhausted input gives a non-zero top limb.
        if (limbs.back() == 0) limbs.back() = 1u + Byte();
    };
    auto small = [this] { return static_cast<std::int8_t>(Byte()); };

    mpz_class v;
    int kind = shape % 12;
    // Kinds 9 to 11 take an index modulo earlier.size(), which would divide by zero with no
    // earlier operand, so they fall back to random limbs.
    if (kind >= 9 && earlier.empty()) kind = 0;
    switch (kind) {
        case 0:  // random limbs
            for (auto& l : limbs) l = Word();
            topNonZero();
            v = fromLimbs();
            break;
        case 1:  // limbs of the values that carries and borrows turn on
            for (auto& l : limbs) {
                const std::uint8_t p = Byte();
                // The low three bits choose the pattern and the high five its parameter, 0..31.
                // For p = 13 that is case 5 with parameter 1, giving 0xFFFFFFFE; p = 254 is case 6
                // with 31, giving 0x80000000.
                switch (p % 8) {
                    case 0: l = 0; break;
                    case 1: l = 0xFFFFFFFFu; break;
                    case 2: l = 1; break;
                    case 3: l = 0x80000000u; break;
                    case 4: l = 0x7FFFFFFFu; break;
                    case 5: l = 0xFFFFFFFFu - (p >> 3); break;
                    case 6: l = 1u << (p >> 3); break;
                    default: l = Word(); break;
                }
            }
            topNonZero();
            v = fromLimbs();
            break;
        case 2:  // all ones
            v = LimbPower(count) - 1;
            break;
        case 3:  // the top limb alone
            limbs.back() = Word();
            topNonZero();
            v = fromLimbs();
            break;
        case 4:  // a power of two
            // The exponent stays within the top limb, so the power has exactly count limbs: count
            // 3 and byte 5 give 2^69.
            v = mpz_class(1) << (32u * static_cast<unsigned>(count - 1) + Byte() % 32u);
            break;
        case 5: v = 0; break;
        case 6: {  // runs of ones and zeros, from the top bit down
            int bit = 32 * count - 1;
            bool one = true;
            // Each run is at least one bit long, so the loop ends even on exhausted input, which
            // yields alternating bits. The first run is of ones, so the top limb needs no repair.
            while (bit >= 0) {
                const int run = 1 + Byte() % 64;
                for (int i = 0; i < run && bit >= 0; ++i, --bit)
                    if (one) limbs[static_cast<std::size_t>(bit / 32)] |= 1u << (bit % 32);
                one = !one;
            }
            v = fromLimbs();
            break;
        }
        case 7:  // small
            v = Byte();
            break;
        case 8: {  // next to a limb boundary
            const std::uint8_t b = Byte();
            const int d = b >> 2;
            // The low two bits pick the boundary and d, 0..63, the distance. With count 2, b = 6
            // gives case 2 and d = 1, hence 2^32 - 2. With count 1, case 2 yields -d, whose sign
            // is dropped at the end.
            switch (b & 3) {
                case 0: v = LimbPower(count) - 1 - d; break;
                case 1: v = LimbPower(count - 1) + d; break;
                case 2: v = LimbPower(count - 1) - 1 - d; break;
                default: v = LimbPower(count) / 2 + small(); break;
            }
            break;
        }
        case 9:  // equal to an earlier operand
            v = earlier[Byte() % earlier.size()];
            break;
        case 10: {  // an earlier operand a little above or below
            const mpz_class& e = earlier[Byte() % earlier.size()];
            const unsigned at = Byte() % 4u;
            // The shift puts the difference of -128..127 at one of the four lowest limbs, so a
            // comparison or borrow may be decided above limb 0.
            v = e + (mpz_class(small()) << (32 * at));
            break;
        }
        default: {  // a multiple of an earlier operand, a little above or below
            const mpz_class& e = earlier[Byte() % earlier.size()];
            mpz_class m;
            switch (Byte() % 4) {
                case 0: m = Word(); break;
                case 1: m = 0xFFFFFFFFu; break;
                case 2: m = Byte(); break;
                default: m = LimbPower(1 + Byte() % count) - 1; break;
            }
            v = e * m + small();
            break;
        }
    }
    // Differences and small offsets can be negative, and products can outgrow maxLimbs. The sign
    // goes first because GMP's % keeps the dividend's sign; the remainder then keeps the low
    // maxLimbs limbs.
    if (v < 0) v = -v;
    if (LimbCount(v) > maxLimbs) v %= LimbPower(maxLimbs);
    return v;
}

mpz_class TInput::NonZeroValue(int maxLimbs, std::span<const mpz_class> earlier) {
    mpz_class v = Value(maxLimbs, earlier);
    if (v == 0) v = 1;
    return v;
}

TOperands DecodeOperands(TInput& in) {
    mpz_class v[3];
    v[0] = in.Value(kMaxLimbs);
    // Each span covers only the values already decoded, so B can derive from A, and C from either.
    v[1] = in.Value(kMaxLimbs, std::span(v, 1));
    v[2] = in.Value(kMaxLimbs, std::span(v, 2));
    const std::uint8_t flags = in.Byte();
    const std::uint8_t junk = in.Byte();
    return {v[0], v[1], v[2], flags, junk};
}

// ---- Records --------------------------------------------------------------------------

const TBigNum& StoreOperands(const TOperands& v, TGuarded<TBigNum>& a, TGuarded<TBigNum>& bOwn,
                             TGuarded<TBigNum>& c) {
    StoreInput(a, v.a);
    StoreInput(bOwn, v.b);
    StoreInput(c, v.c);
    // The flag alone is not enough: passing A's record for a different B would make the oracle's
    // product wrong. The returned reference points into the caller's records, which must outlive
    // it.
    return (v.flags & 1) && v.a == v.b ? a.rec : bOwn.rec;
}

// ---- Reporting ------------------------------------------------------------------------

void TCase::Fail(const std::string& what) const {
    std::string s = "\n==== arifmetic mismatch in ";
    s += routine_;
    s += " ====\n";
    for (std::size_t i = 0; i < count_; ++i) {
        const TOperand& op = operands_[i];
        s += "  ";
        s += op.name;
        s += ": ";
        s += op.text ? Quoted(*op.text) : DumpWords(op.words, op.size);
        s += "\n";
    }
    for (const auto& n : notes_) s += "  " + n + "\n";
    s += "  " + what + "\n";
    std::fputs(s.c_str(), stderr);
    // abort() does not promise to flush streams, so the report is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void TCase::ExpectOutcome(const TOutcome& got, const TOutcome& want) const {
    if (!(got == want))
        Fail("expected the call to have " + Describe(want) + ", but it " + Describe(got));
}

void TCase::Expect(const std::string& differs, const std::string& what) const {
    if (!differs.empty()) Fail(what + " is wrong: " + differs);
}

// The current switches are saved in the initializers, before the body overwrites them. Combining
// with the saved flags means a kernel that was off is never turned on. The choices repeat every 12
// values of pick: 7 leaves ADX as it was, turns IFMA off, takes the widest stores (7 / 3 = 2,
// even) and the SSE2 compare (7 / 6 = 1).
TKernelPath::TKernelPath(std::uint8_t pick)
    : ifma_(arifmetic::detail::gUseIfma),
      adx_(arifmetic::detail::gUseAdx),
      stores_(arifmetic::detail::gRecordStores),
      compare_(arifmetic::detail::gWideCompare) {
    using arifmetic::detail::TRecordStores;
    using arifmetic::detail::TWideCompare;
    arifmetic::detail::gUseIfma = ifma_ && pick % 3 == 0;
    arifmetic::detail::gUseAdx = adx_ && pick % 3 != 2;
    arifmetic::detail::gRecordStores =
        pick / 3 % 2 == 0 ? arifmetic::detail::WidestRecordStores() : TRecordStores::Sse2;
    arifmetic::detail::gWideCompare =
        pick / 6 % 2 == 0 ? arifmetic::detail::WidestCompare() : TWideCompare::Sse2;
}

// Nested objects must end in reverse order of creation, as locals do, or an inner choice would be
// put back last.
TKernelPath::~TKernelPath() {
    arifmetic::detail::gUseIfma = ifma_;
    arifmetic::detail::gUseAdx = adx_;
    arifmetic::detail::gRecordStores = stores_;
    arifmetic::detail::gWideCompare = compare_;
}

}  // namespace bigcalc::fuzz
