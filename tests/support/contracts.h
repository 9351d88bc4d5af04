// One check per routine of the module's header, without a test framework:
// each calls the routine on the records it is given and returns what differs
// from the routine's contract, empty when nothing does. The caller prepares
// the records (inputs stored, outputs guarded and junk-filled, records shared
// where a contract allows it) and supplies the expected value: GMP's in the
// differential suite and the fuzz targets, OpenSSL's data in the vector
// suite. GoogleTest turns the text into an assertion (record_checks.h), a
// fuzz target into a crash (fuzz_support.h).
//
// Every check requires, besides the result: the guards of every guarded
// record intact, every input word for word as before the call (unless the
// contract lets an output share its record), and the call's outcome.
#pragma once

#include <string>

#include "test_support.h"

namespace bigcalc::support {

// What SubMod's contract makes D's count: the larger of B's count and the
// minuend's (A when A > B, else A + C), capped at 65.
int SubModCount(const mpz_class& a, const mpz_class& b, const mpz_class& c);

// CompareBigNum(A, B) returns want (0 equal, 1 A < B, 2 A > B).
std::string CompareDiff(const TBigNum& a, const TBigNum& b, int want);

// AddMod(A, B, C, S): S holds want; a want of 2^2080 or more is refused with
// TooLarge, S left zero.
std::string AddModDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& s,
                       const mpz_class& want);

// SubMod(A, B, C, D): D holds want in `count` limbs (not shortened).
std::string SubModDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& d,
                       const mpz_class& want, int count);

// MulProduct(A, B, C, P): P holds want; C is ignored and comes back as it was.
std::string MulProductDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c,
                           TGuarded<TBigProduct>& p, const mpz_class& want);

// MulShort(A, B, C, P): P holds want; a want of 2^2080 or more is refused
// with TooLarge, P left zero.
std::string MulShortDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& p,
                         const mpz_class& want);

// DivMod(A, B, Q, R) with Q and R distinct, either possibly A's or B's
// record: Q holds q and R holds r; a record shared with no output comes back
// word for word; a zero B is refused with ZeroDivisor, Q and R unchanged.
std::string DivModDiff(TGuarded<TBigNum>& a, TGuarded<TBigNum>& b, TGuarded<TBigNum>& q,
                       TGuarded<TBigNum>& r, const mpz_class& wantQ, const mpz_class& wantR);

// ReduceProduct(U, V, s): U holds want, or is unchanged when it has fewer
// limbs than V; V comes back as it was.
std::string ReduceProductDiff(TGuarded<TBigProduct>& u, const TBigNum& v, int s,
                              const mpz_class& want);

// MulMod(A, B, C, Out): Out holds want; C = 0 is refused with ZeroDivisor,
// Out unchanged.
std::string MulModDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& out,
                       const mpz_class& want);

// PowMod(A, B, C, Out): Out holds want (1 for B = 0); C = 0 with B != 0 is
// refused with ZeroDivisor, Out unchanged.
std::string PowModDiff(const TBigNum& a, const TBigNum& b, const TBigNum& c, TGuarded<TBigNum>& out,
                       const mpz_class& want);

// ShiftLeftInPlace(s, N): N holds want with its count unchanged.
std::string ShiftLeftDiff(TGuarded<TBigNum>& n, int s, const mpz_class& want);

// HalveInPlace(N): N holds want in normal form.
std::string HalveDiff(TGuarded<TBigNum>& n, const mpz_class& want);

}  // namespace bigcalc::support
