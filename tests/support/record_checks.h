// One checked call of each arifmetic routine, against an expected result the
// caller supplies (from GMP in the differential suite, from OpenSSL's data
// in the vector suite).
//
// Every check fills the output record with junk and fences it with guard
// words before the call; afterwards it requires every word of the result to
// be right (the count, the limbs, zeros above the count), the guards intact
// and the inputs unchanged word for word. A failure message names the call
// and prints its operands in full.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gmp_oracle.h"

namespace bigcalc::test {

// The call under test and its operands, printed in full when a check fails
// (formatted only then: most calls pass).
class TCall {
public:
    explicit TCall(std::string routine) : routine_(std::move(routine)) {}

    TCall& Arg(const char* name, const mpz_class& v) {
        args_.push_back({name, v});
        return *this;
    }
    template <std::size_t W>
    TCall& Record(const char* name, const std::array<std::uint32_t, W>& rec) {
        return Note(std::string(name) + " = " + Hex(ToMpz(rec)) + "; " + Dump(rec));
    }
    TCall& Note(std::string note) {
        notes_.push_back(std::move(note));
        return *this;
    }

    ::testing::AssertionResult Fail() const;

private:
    struct TArg {
        const char* name;
        mpz_class value;
    };
    std::string routine_;
    std::vector<TArg> args_;
    std::vector<std::string> notes_;
};

// Returns the call's failure, with what was checked, when expr fails.
#define RETURN_IF_FAILED(call, what, expr)                               \
    do {                                                                 \
        const ::testing::AssertionResult r_ = (expr);                    \
        if (!r_) return (call).Fail() << (what) << ": " << r_.message(); \
    } while (0)

::testing::AssertionResult ReturnedNormally(const TOutcome& o);
::testing::AssertionResult RefusedWith(const TOutcome& o, arifmetic::TRefusal kind);

// Which inputs of MulMod and PowMod share one record: none, A and B, or all
// three (the values passed must then be equal).
enum class TAlias { None, AB, All };

// D's count by SubMod's contract: the larger of B's count and the
// minuend's (A when A > B, else A + C), capped at 65.
int SubModCount(const mpz_class& a, const mpz_class& b, const mpz_class& c);

// A result of 2^2080 or more (want >= Capacity()) must be refused with
// TooLarge, leaving S zero.
::testing::AssertionResult CheckAddMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                       const mpz_class& want, TRandom& rnd);
// D must hold want in `count` limbs (not shortened).
::testing::AssertionResult CheckSubMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                       const mpz_class& want, int count, TRandom& rnd);
::testing::AssertionResult CheckCompare(const mpz_class& a, const mpz_class& b, int want);
// sameRecord: A passed as both operands (then b must equal a).
::testing::AssertionResult CheckMulProduct(const mpz_class& a, const mpz_class& b, bool sameRecord,
                                           const mpz_class& want, TRandom& rnd);
// A product of 2^2080 or more must be refused with TooLarge, leaving P zero.
::testing::AssertionResult CheckMulShort(const mpz_class& a, const mpz_class& b, bool sameRecord,
                                         const mpz_class& want, TRandom& rnd);
// b = 0 must be refused with ZeroDivisor, Q and R unchanged.
::testing::AssertionResult CheckDivMod(const mpz_class& a, const mpz_class& b, const mpz_class& q,
                                       const mpz_class& r, TRandom& rnd);
// DivMod with an output passed in the record of an input (Q and R need only
// be distinct from each other): the quotient into A's or B's record, or the
// remainder into A's or B's record. The shared record must end up holding
// that output.
enum class TDivAlias { QuotientInA, RemainderInA, QuotientInB, RemainderInB };
::testing::AssertionResult CheckDivModAliased(const mpz_class& a, const mpz_class& b,
                                              const mpz_class& q, const mpz_class& r,
                                              TDivAlias alias, TRandom& rnd);
// V = C << s with s the leading zero bits of C's top limb; U with fewer limbs
// than V must be left unchanged, otherwise hold want.
::testing::AssertionResult CheckReduceProduct(const mpz_class& u, const mpz_class& c,
                                              const mpz_class& want);
// c = 0 must be refused with ZeroDivisor, Out unchanged.
::testing::AssertionResult CheckMulMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                       TAlias alias, const mpz_class& want, TRandom& rnd);
// b != 0 with c = 0 must be refused with ZeroDivisor, Out unchanged.
::testing::AssertionResult CheckPowMod(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                       TAlias alias, const mpz_class& want, TRandom& rnd);
// N must hold want with its count unchanged.
::testing::AssertionResult CheckShiftLeft(const mpz_class& v, int s, const mpz_class& want);
// N must hold want in normal form.
::testing::AssertionResult CheckHalve(const mpz_class& v, const mpz_class& want);

}  // namespace bigcalc::test
