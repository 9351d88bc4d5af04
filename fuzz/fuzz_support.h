// What the fuzz targets share: decoding the fuzzer's bytes into operands,
// GMP as the oracle, records with guard words, and the report of a mismatch.
//
// A target decodes its input into values with TInput::Value, stores them in
// records, calls a routine on output records filled with junk and
// wrapped in guard words, and compares every word of every record with what
// the header's contract says. A mismatch prints the routine, every operand in
// full and what was expected and got, then aborts, which libFuzzer records
// as a crash with its input.
//
// Records are locals: AddressSanitizer puts a red zone around each, so a
// read or write past an input or an output (beyond its guards) is seen.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arifmetic.h"
#include "contracts.h"
#include "records.h"
#include "test_support.h"
#include "words.h"
#include "rtl.h"

namespace bigcalc::fuzz {

using arifmetic::TBigNum;
using arifmetic::TBigProduct;
using arifmetic::TRefusal;

constexpr int kMaxLimbs = arifmetic::kMaxLimbs;
constexpr int kMaxProductLimbs = arifmetic::kMaxProductLimbs;

// Values, records, guards and outcomes: the test-support library's.
using support::Capacity;
using support::Describe;
using support::LimbCount;
using support::LimbPower;
using support::Refused;
using support::Returned;
using support::Run;
using support::TGuarded;
using support::TOutcome;
using support::TPlacement;
using support::ValueOf;

// ---- Values -----------------------------------------------------------------

// v in hex and decimal, for a report.
std::string Show(const mpz_class& v);

// Writes every word of a record: count `count` (v's normal-form count when
// 0), the limbs of v, zeros above. v must fit in `count` limbs.
void StoreWords(const mpz_class& v, int count, std::uint32_t* words, std::size_t size);
template <std::size_t W>
void Store(const mpz_class& v, std::array<std::uint32_t, W>& rec, int count = 0) {
    StoreWords(v, count, rec.data(), W);
}

// ---- Decoding the fuzzer's bytes ----------------------------------------------

// Reads the input front to back; once it is used up every byte reads as 0,
// so that any input, the empty one included, decodes to operands.
class TInput {
public:
    TInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t Word();  // four bytes, least significant first
    std::size_t Left() const { return size_ - at_; }
    std::string Rest();  // every byte not read yet

    // A value of 1..maxLimbs limbs (below 2^(32 * maxLimbs)) in one of the
    // shapes below, chosen by the input: random limbs, limbs of 0, 1, 2^31,
    // 2^31 - 1 and 2^32 - 1, all ones, the top limb alone above zero limbs,
    // a power of two, zero, runs of ones and zeros, a small value, values
    // next to a limb boundary, and values derived from the operands decoded
    // before it (`earlier`): an equal one, one a little above or below, and
    // a multiple plus or minus a little. The count is drawn from all of
    // 1..maxLimbs; maxLimbs is at most 131.
    mpz_class Value(int maxLimbs, std::span<const mpz_class> earlier = {});

    // The same, never zero (a zero becomes 1).
    mpz_class NonZeroValue(int maxLimbs, std::span<const mpz_class> earlier = {});

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The operands of a target of A, B and C, in the order an input holds them:
// the three values, each decoded by TInput::Value (B and C may derive from
// those before them), then a byte of flags and a byte that picks the style
// of the outputs' junk.
struct TOperands {
    mpz_class a, b, c;
    std::uint8_t flags;
    std::uint8_t junk;
};
TOperands DecodeOperands(TInput& in);

// ---- Records ----------------------------------------------------------------------

// Every word of a guarded output record junk (support::FillJunk in the
// style the input byte chooses). Records are placed where the input chose
// (support::SetDefaultPlacement at the start of every input).
template <class TRecord>
void Junk(TGuarded<TRecord>& g, std::uint8_t style) {
    support::FillJunk(g.rec, style);
}

// Reads the placement of this input's guarded records from one input byte.
void PlaceRecords(std::uint8_t choice);

// An input record holding v in normal form (or in `count` limbs), between
// guards like the outputs.
template <class TRecord>
void StoreInput(TGuarded<TRecord>& g, const mpz_class& v, int count = 0) {
    Store(v, g.rec, count);
}

// Stores the operands' values in normal form in the records, the caller's
// locals (so that each keeps its red zones), and returns the record to pass
// as B: A's where the flags' lowest bit asks for one record and A = B, the
// record of its own otherwise.
const TBigNum& StoreOperands(const TOperands& v, TGuarded<TBigNum>& a, TGuarded<TBigNum>& bOwn,
                             TGuarded<TBigNum>& c);

// Empty when every word of the record is what a record holding v in `count`
// limbs (its normal-form count when 0) must be; otherwise what differs.
template <std::size_t W>
std::string Differs(const std::array<std::uint32_t, W>& rec, const mpz_class& v, int count = 0) {
    return support::HoldsDiff(rec, v, count);
}

// ---- Reporting -----------------------------------------------------------------------

// One call under test: its routine and the records it was given, for the
// report. The records are named, not copied; a target keeps them alive and
// unchanged (it checks its inputs against copies of its own).
class TCase {
public:
    explicit TCase(const char* routine) : routine_(routine) {}

    template <std::size_t W>
    void Operand(const char* name, const std::array<std::uint32_t, W>& rec) {
        Add({name, rec.data(), W, nullptr});
    }
    void Operand(const char* name, const std::string& text) { Add({name, nullptr, 0, &text}); }
    void Note(std::string note) { notes_.push_back(std::move(note)); }

    // Prints the routine, every operand in full and `what`, then aborts.
    [[noreturn]] void Fail(const std::string& what) const;

    // Fails unless the outcome is the expected one.
    void ExpectOutcome(const TOutcome& got, const TOutcome& want) const;
    // Fails with `what` when `differs` is not empty.
    void Expect(const std::string& differs, const std::string& what) const;
    // Fails with what a contract check of contracts.h found, if anything.
    void Check(const std::string& differs) const {
        if (!differs.empty()) Fail(differs);
    }

private:
    struct TOperand {
        const char* name;
        const std::uint32_t* words;
        std::size_t size;
        const std::string* text;
    };
    void Add(const TOperand& op) {
        if (count_ < operands_.size()) operands_[count_++] = op;
    }
    const char* routine_;
    std::array<TOperand, 4> operands_{};  // no allocation on the way of every call
    std::size_t count_ = 0;
    std::vector<std::string> notes_;
};

// Checks that a guarded output kept its guards and holds v (in `count`
// limbs, normal form when 0).
template <class TRecord>
void ExpectHolds(const TCase& c, const char* name, const TGuarded<TRecord>& g, const mpz_class& v,
                 int count = 0) {
    if (const std::string guards = support::GuardsDiff(g); !guards.empty())
        c.Fail(std::string("next to ") + name + ": " + guards);
    c.Expect(Differs(g.rec, v, count), name);
}

// Checks that a record is word for word what it was (an input, or an output
// that a refusal must leave alone).
template <std::size_t W>
void ExpectUnchanged(const TCase& c, const char* name, const std::array<std::uint32_t, W>& rec,
                     const std::array<std::uint32_t, W>& before) {
    if (const std::string d = support::SameWordsDiff(rec, before); !d.empty())
        c.Fail(std::string(name) + " was changed: " + d);
}

// Whether both guards of g hold their pattern.
template <class TRecord>
bool Intact(const TGuarded<TRecord>& g) {
    return support::GuardsDiff(g).empty();
}

// The kernels one input runs on, picked by `pick` % 3: the start-up choice
// (IFMA where the processor has it), the 64-bit kernels on mulx/adcx/adox
// rows (where it has those), or the 64-bit kernels on portable rows; and
// the record stores by `pick` / 3 % 2: the widest the processor has, or
// the SSE2 rows; the wide compare by `pick` / 6 % 2 likewise. The start-up
// choice comes back at the end of the scope.
class TKernelPath {
public:
    explicit TKernelPath(std::uint8_t pick);
    ~TKernelPath();
    TKernelPath(const TKernelPath&) = delete;
    TKernelPath& operator=(const TKernelPath&) = delete;

private:
    bool ifma_, adx_;
    arifmetic::detail::TRecordStores stores_;
    arifmetic::detail::TWideCompare compare_;
};

}  // namespace bigcalc::fuzz
