// What the tests and the fuzz targets share of the module's records, with no
// test framework: values between records and mpz_class, records fenced by
// guard words and placed at either alignment, what a call did, and the
// description of how a record differs from what it must hold.
//
// Every function that checks something returns what differs as text, empty
// when all is right; GoogleTest turns that into an assertion (gmp_oracle.h),
// a fuzz target into a crash with the text (fuzz_support.h).
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <tuple>

#include "arifmetic.h"
#include "rtl.h"

namespace bigcalc::support {

using arifmetic::kMaxLimbs;
using arifmetic::kMaxProductLimbs;
using arifmetic::TBigNum;
using arifmetic::TBigProduct;
using arifmetic::TRefusal;

// ---- Values and records ------------------------------------------------------

// 2^bits.
mpz_class TwoTo(unsigned long bits);
// 2^(32 * limbs).
mpz_class LimbPower(int limbs);
// 2^2080, the first value a TBigNum cannot hold.
const mpz_class& Capacity();
// The limb count of v in normal form (1 for zero).
int LimbCount(const mpz_class& v);
// "0x..." in lower-case hex ("0x0" for zero, "-0x..." below zero).
std::string Hex(const mpz_class& v);
// A word as eight hex digits.
std::string HexWord(std::uint32_t w);

// The value of limbs 1..count of a record; a count beyond the record is
// clamped, so that a junk count cannot make the read run past it.
mpz_class ValueOf(const std::uint32_t* words, std::size_t size);
template <std::size_t W>
mpz_class ValueOf(const std::array<std::uint32_t, W>& rec) {
    return ValueOf(rec.data(), W);
}

// Writes every word of a record: count `count` (v's normal-form count when
// 0), the limbs of v, zeros above. A value that does not fit is a fault of
// the caller: the empty string when it fits, else why not (the record then
// left as it was).
std::string TryStoreWords(const mpz_class& v, int count, std::uint32_t* words, std::size_t size);

// The raw words of a record: the count word, the limbs up to the count, most
// significant first, and every non-zero word above the count.
std::string DumpWords(const std::uint32_t* words, std::size_t size);
template <std::size_t W>
std::string Dump(const std::array<std::uint32_t, W>& rec) {
    return DumpWords(rec.data(), W);
}

// ---- What differs ------------------------------------------------------------------

// Every word of the record against what a record holding v in `count` limbs
// (its normal-form count when 0) must be: the count, the limbs, zeros above.
std::string HoldsDiff(const std::uint32_t* words, std::size_t size, const mpz_class& v, int count);
template <std::size_t W>
std::string HoldsDiff(const std::array<std::uint32_t, W>& rec, const mpz_class& v, int count = 0) {
    return HoldsDiff(rec.data(), W, v, count);
}

// Normal form: 1 <= count <= capacity, top limb non-zero unless the value is
// zero, words above the count zero.
std::string NormalFormDiff(const std::uint32_t* words, std::size_t size);

// Two records word for word (a record against its copy from before a call).
std::string SameWordsDiff(const std::uint32_t* now, const std::uint32_t* before, std::size_t size);
template <std::size_t W>
std::string SameWordsDiff(const std::array<std::uint32_t, W>& now,
                          const std::array<std::uint32_t, W>& before) {
    return SameWordsDiff(now.data(), before.data(), W);
}

// ---- Guarded records ------------------------------------------------------------

// Where a guarded record lies: at an 8-byte address, or at 4 mod 8. The
// module must be right at any 4-byte alignment, and a routine that reads
// records as 64-bit words meets both.
enum class TPlacement { Aligned8, Offset4 };
constexpr TPlacement kPlacements[] = {TPlacement::Aligned8, TPlacement::Offset4};
const char* PlacementName(TPlacement where);
// Where a TGuarded goes when not told (per thread; Aligned8 at start): a
// check runs once per placement by setting it, and so does a fuzz input.
TPlacement DefaultPlacement();
void SetDefaultPlacement(TPlacement where);

// The word a guard holds at position i (the same pattern before and after).
constexpr std::uint32_t GuardWord(std::size_t i) {
    return 0x6B1D5EA7u ^ static_cast<std::uint32_t>(i * 0x01000193u);
}

// A record with guard words before and after it, so that a write past either
// end of the record lands in a guard instead of in a neighbour; placed as
// asked. It stays where it was made (no copies): `rec` is the record.
template <class TRecord>
class TGuarded {
public:
    static constexpr std::size_t kGuardWords = 8;
    static constexpr std::size_t kRecordWords = std::tuple_size_v<TRecord>;

    explicit TGuarded(TPlacement where = DefaultPlacement())
        : offset_(where == TPlacement::Offset4 ? 1 : 0),
          rec(*::new (static_cast<void*>(words_ + kGuardWords + offset_)) TRecord{}) {
        for (std::size_t i = 0; i < kGuardWords; ++i) {
            Before()[i] = GuardWord(i);
            After()[i] = GuardWord(kGuardWords + i);
        }
        // The placement is what the checks rely on: make sure it holds.
        if (reinterpret_cast<std::uintptr_t>(&rec) % 8 != (offset_ != 0 ? 4u : 0u)) std::abort();
    }
    explicit TGuarded(const TRecord& r, TPlacement where = DefaultPlacement()) : TGuarded(where) {
        rec = r;
    }
    TGuarded(const TGuarded&) = delete;
    TGuarded& operator=(const TGuarded&) = delete;

    std::uint32_t* Before() { return words_ + offset_; }
    const std::uint32_t* Before() const { return words_ + offset_; }
    std::uint32_t* After() { return words_ + offset_ + kGuardWords + kRecordWords; }
    const std::uint32_t* After() const { return words_ + offset_ + kGuardWords + kRecordWords; }

private:
    alignas(8) std::uint32_t words_[2 * kGuardWords + kRecordWords + 1];
    std::size_t offset_;

public:
    TRecord& rec;
};

// Empty when both guards hold their pattern; otherwise which word was hit.
std::string GuardsDiffWords(const std::uint32_t* before, const std::uint32_t* after, std::size_t n);
template <class TRecord>
std::string GuardsDiff(const TGuarded<TRecord>& g) {
    return GuardsDiffWords(g.Before(), g.After(), TGuarded<TRecord>::kGuardWords);
}

// A record across a 4 KB page boundary, its first `lead` bytes (4 to
// 4 W - 4, a multiple of 4) below it, with guard words on either side as
// TGuarded has: the placement whose runs the record stores split at the
// boundary. One buffer per record type: one such record at a time.
template <class TRecord>
class TAcrossPage {
public:
    static constexpr std::size_t kGuardWords = 8;
    static constexpr std::size_t kRecordWords = std::tuple_size_v<TRecord>;
    static constexpr std::size_t kPageWords = 1024;

    explicit TAcrossPage(std::size_t lead)
        : start_(kPageWords - lead / 4),
          rec(*::new (static_cast<void*>(Pages() + start_)) TRecord{}) {
        if (lead % 4 != 0 || lead < 4 || lead >= 4 * kRecordWords) std::abort();
        for (std::size_t i = 0; i < kGuardWords; ++i) {
            Pages()[start_ - kGuardWords + i] = GuardWord(i);
            Pages()[start_ + kRecordWords + i] = GuardWord(kGuardWords + i);
        }
    }
    TAcrossPage(const TAcrossPage&) = delete;
    TAcrossPage& operator=(const TAcrossPage&) = delete;

    const std::uint32_t* Before() const { return Pages() + start_ - kGuardWords; }
    const std::uint32_t* After() const { return Pages() + start_ + kRecordWords; }

private:
    static std::uint32_t* Pages() {
        alignas(4096) static std::uint32_t pages[2 * kPageWords];
        return pages;
    }
    std::size_t start_;

public:
    TRecord& rec;
};

template <class TRecord>
std::string GuardsDiff(const TAcrossPage<TRecord>& g) {
    return GuardsDiffWords(g.Before(), g.After(), TAcrossPage<TRecord>::kGuardWords);
}

// Every word of an output record junk before a call, in a pattern chosen by
// `style`: all ones, or scattered words with bits set, sometimes with a
// plausible count in word 0, so that a routine that leaves a word unwritten,
// or trusts the count it finds in its output, is seen.
template <std::size_t W>
void FillJunk(std::array<std::uint32_t, W>& rec, std::uint32_t style) {
    std::uint32_t x = 0x9E3779B9u * (style | 1u);
    for (auto& w : rec) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        w = (style & 3) == 0 ? 0xFFFFFFFFu : x | 0x10000001u;
    }
    if (style & 4) rec[0] = 1 + (style >> 3) % static_cast<std::uint32_t>(W - 1);
}

// ---- What a call did ---------------------------------------------------------------

struct TOutcome {
    enum class TKind { Returned, Refused, ConvertError, OtherException } kind = TKind::Returned;
    TRefusal refusal = TRefusal::TooLarge;  // for Refused
    std::string message;                    // what() of any exception
};

template <class F>
TOutcome Run(F&& call) {
    TOutcome out;
    try {
        call();
    } catch (const arifmetic::EBigNum& e) {
        out.kind = TOutcome::TKind::Refused;
        out.refusal = e.kind();
        out.message = e.what();
    } catch (const rtl::EConvertError& e) {
        out.kind = TOutcome::TKind::ConvertError;
        out.message = e.what();
    } catch (const std::exception& e) {
        out.kind = TOutcome::TKind::OtherException;
        out.message = std::string("std::exception: ") + e.what();
    } catch (...) {
        out.kind = TOutcome::TKind::OtherException;
        out.message = "an exception not derived from std::exception";
    }
    return out;
}

std::string Describe(const TOutcome& o);
TOutcome Returned();
TOutcome Refused(TRefusal kind);
// Same kind (and refusal; the message for the other exceptions).
bool operator==(const TOutcome& x, const TOutcome& y);
// Empty when the outcome is the expected one.
std::string OutcomeDiff(const TOutcome& got, const TOutcome& want);

// Sets a run-time choice of the module (which kernels or stores run) for
// one scope, and puts the value it had back after it. Only while no other
// thread runs arithmetic.
template <class T>
class TScopedChoice {
public:
    TScopedChoice(T& setting, T value) : setting_(setting), saved_(setting) { setting = value; }
    ~TScopedChoice() { setting_ = saved_; }
    TScopedChoice(const TScopedChoice&) = delete;
    TScopedChoice& operator=(const TScopedChoice&) = delete;

private:
    T& setting_;
    T saved_;
};

}  // namespace bigcalc::support
