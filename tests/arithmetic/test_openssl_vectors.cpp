// The arithmetic against OpenSSL's big-number test vectors (bnsum, bnmul,
// bnmod, bnexp, bnshift), read where they lie (BIGCALC_VECTORS_DIR). The
// values are signed hex; each vector is mapped to the unsigned operations of
// the module on magnitudes below 2^2080:
//   Sum = A + B       negative terms move to the other side, leaving x + y = z:
//                     AddMod(x, y, 0) = z (refused when z >= 2^2080),
//                     AddMod(x, y, z) = 0, SubMod(z, x, 0) = y and the wrap
//                     SubMod(x, z, 0) = 2^(32n) - y
//   Product, Square   MulProduct, MulShort (refused when the product >= 2^2080),
//                     and DivMod of the product by each factor
//   Quotient          DivMod of the magnitudes (OpenSSL truncates toward zero)
//   ModMul, ModSqr    MulMod; a negative product gives M - ModMul (0 stays 0)
//   ModExp, Exp       PowMod (Exp with modulus 2^2080 - 1 and Exp + 1); a
//                     negative base with an odd exponent gives M - ModExp;
//                     exponent 0 gives 1 whatever M is (OpenSSL: 0 for M = 1)
//   ModSqrt           MulMod(r, r, P), MulMod(P - r, P - r, P) and PowMod(r, 2, P)
//                     give A mod P
//   LShift1, LShift   AddMod(A, A, 0) for N = 1, MulShort and MulProduct by 2^N,
//                     ShiftLeftInPlace for N <= 31 (bits past the top limb
//                     lost), and N halvings back to A
//   RShift            HalveInPlace N times
// What cannot be mapped (an operand of 2^2080 or more, a negative modulus or
// exponent, ...) is skipped and counted; every test prints how many vectors
// of its file ran and why the others were skipped. A vector that runs must
// pass.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gmp_oracle.h"
#include "record_checks.h"

#ifndef BIGCALC_VECTORS_DIR
#error "BIGCALC_VECTORS_DIR must name the folder of OpenSSL's bn*.txt files"
#endif
// 1 when the folder was named on the CMake command line: then its absence
// fails the tests, as it does whenever the environment variable CI is set.
#ifndef BIGCALC_VECTORS_REQUIRED
#define BIGCALC_VECTORS_REQUIRED 0
#endif

namespace {

using namespace arifmetic;
using namespace bigcalc::test;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// ---- Reading the files ----------------------------------------------------------

struct TField {
    std::string text;
    int line = 0;
};

// One blank-line separated group of "Key = value" lines; keys in lower case
// (the files spell one of them "Rshift").
struct TStanza {
    std::string file;
    int line = 0;
    std::map<std::string, TField> fields;

    bool Has(const std::string& key) const { return fields.count(key) != 0; }
    std::string Where() const { return file + ":" + std::to_string(line); }
};

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

std::string VectorPath(const std::string& name) {
    return std::string(BIGCALC_VECTORS_DIR) + "/" + name;
}

// The stanzas of a file; an unreadable file or a malformed line is reported
// in `error`.
std::vector<TStanza> ReadStanzas(const std::string& name, std::string& error) {
    std::vector<TStanza> stanzas;
    std::ifstream in(VectorPath(name));
    if (!in) {
        error = "cannot open " + VectorPath(name) +
                " (OpenSSL's test vectors are expected in ../shared/vectors/openssl-bn beside "
                "the repository, or where -DBIGCALC_VECTORS_DIR=... points)";
        return stanzas;
    }
    TStanza current;
    current.file = name;
    std::string raw;
    int line = 0;
    auto flush = [&] {
        if (!current.fields.empty()) stanzas.push_back(current);
        current.fields.clear();
    };
    while (std::getline(in, raw)) {
        ++line;
        const std::string text = Trim(raw);
        if (text.empty()) {
            flush();
            continue;
        }
        if (text[0] == '#') continue;
        const auto eq = text.find('=');
        if (eq == std::string::npos) {
            error = name + ":" + std::to_string(line) + ": no '=' in \"" + text + "\"";
            return stanzas;
        }
        if (current.fields.empty()) current.line = line;
        const std::string key = Lower(Trim(text.substr(0, eq)));
        if (current.fields.count(key) != 0) {
            error = name + ":" + std::to_string(line) + ": " + key + " given twice";
            return stanzas;
        }
        current.fields[key] = TField{Trim(text.substr(eq + 1)), line};
    }
    flush();
    return stanzas;
}

// A signed hexadecimal value of the files.
struct TSigned {
    mpz_class magnitude;
    bool negative = false;
};

bool ParseHex(const std::string& text, TSigned& out) {
    std::string digits = text;
    out.negative = !digits.empty() && digits[0] == '-';
    if (out.negative) digits.erase(0, 1);
    if (digits.empty()) return false;
    for (char ch : digits)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    out.magnitude.set_str(digits, 16);
    if (out.magnitude == 0) out.negative = false;
    return true;
}

// ---- Counting -------------------------------------------------------------------

class TTally {
public:
    explicit TTally(std::string file) : file_(std::move(file)) {}
    void Ran(const char* kind, bool asRefusal = false) {
        ++ran_;
        ++kinds_[kind];
        if (asRefusal) ++refusals_;
    }
    void Skip(const std::string& why) { ++skipped_[why]; }
    int ran() const { return ran_; }
    int skipped() const {
        int n = 0;
        for (const auto& [why, count] : skipped_) n += count;
        return n;
    }
    std::string Report() const {
        std::ostringstream out;
        out << file_ << ": " << ran_ + skipped() << " vectors, " << ran_ << " ran";
        const char* sep = " (";
        for (const auto& [kind, count] : kinds_) {
            out << sep << count << " " << kind;
            sep = ", ";
        }
        if (ran_ > 0) out << ")";
        if (refusals_ > 0)
            out << ", " << refusals_
                << " of them with a result of 2^2080 or more, checked as refusals";
        out << "; " << skipped() << " skipped";
        for (const auto& [why, count] : skipped_) out << "\n    " << count << " skipped: " << why;
        return out.str();
    }

private:
    std::string file_;
    int ran_ = 0;
    int refusals_ = 0;
    std::map<std::string, int> kinds_;
    std::map<std::string, int> skipped_;
};

// Prints the tally and records it with the test's result.
void Publish(const TTally& tally) {
    std::cout << tally.Report() << std::endl;
    ::testing::Test::RecordProperty("vectors_ran", tally.ran());
    ::testing::Test::RecordProperty("vectors_skipped", tally.skipped());
}

const char* const kTooLarge = "an operand of 2^2080 or more";

// Values of a stanza by key; false (with `why` set) when one is missing or
// not hex.
class TValues {
public:
    explicit TValues(const TStanza& s) : stanza_(s) {}
    bool Get(const std::string& key, TSigned& out) {
        const auto it = stanza_.fields.find(key);
        if (it == stanza_.fields.end()) {
            error_ = stanza_.Where() + ": no " + key;
            return false;
        }
        if (!ParseHex(it->second.text, out)) {
            error_ = stanza_.file + ":" + std::to_string(it->second.line) + ": " + key +
                     " is not hex: " + it->second.text;
            return false;
        }
        return true;
    }
    const std::string& error() const { return error_; }

private:
    const TStanza& stanza_;
    std::string error_;
};

bool Fits(const mpz_class& v) { return v < Capacity(); }

// A check's failure, prefixed with the vector's place in its file.
class TVectorChecks {
public:
    TVectorChecks(const TStanza& s, TFailureBudget& budget) : stanza_(s), budget_(budget) {}
    // False when the test should stop (too many failures).
    bool operator()(const AssertionResult& r) {
        if (r) return true;
        return budget_.Check(AssertionFailure() << "vector at " << stanza_.Where() << ":\n"
                                                << r.message());
    }

private:
    const TStanza& stanza_;
    TFailureBudget& budget_;
};

// ---- Sums -----------------------------------------------------------------------

// Sum = A + B as x + y = z with non-negative terms.
bool RunSum(const TStanza& s, TTally& tally, TRandom& rnd, TFailureBudget& budget,
            std::string& error) {
    TValues v(s);
    TSigned sum, a, b;
    if (!v.Get("sum", sum) || !v.Get("a", a) || !v.Get("b", b)) {
        error = v.error();
        return false;
    }
    // Sum - A - B = 0: the positive terms of one side equal those of the other.
    std::vector<mpz_class> left, right;
    (sum.negative ? right : left).push_back(sum.magnitude);
    (a.negative ? left : right).push_back(a.magnitude);
    (b.negative ? left : right).push_back(b.magnitude);
    if (left.size() + right.size() != 3 || left.empty() || right.empty()) {
        tally.Skip("all three terms on one side");
        return true;
    }
    const std::vector<mpz_class>& pair = left.size() == 2 ? left : right;
    const mpz_class& z = left.size() == 2 ? right[0] : left[0];
    const mpz_class &x = pair[0], &y = pair[1];
    if (!Fits(x) || !Fits(y)) {
        tally.Skip(kTooLarge);
        return true;
    }
    TVectorChecks check(s, budget);
    if (!Fits(z)) {  // the sum of two records that does not fit one
        check(CheckAddMod(x, y, 0, z, rnd));
        tally.Ran("Sum", true);
        return true;
    }
    check(CheckAddMod(x, y, 0, z, rnd));
    check(CheckAddMod(y, x, 0, z, rnd));
    check(CheckAddMod(x, y, z, 0, rnd));
    check(CheckSubMod(z, x, 0, y, SubModCount(z, x, 0), rnd));
    check(CheckSubMod(z, y, 0, x, SubModCount(z, y, 0), rnd));
    check(CheckCompare(z, x, y == 0 ? 0 : 2));
    if (x < z) {  // x - z wraps: 2^(32n) - y with n = z's count
        const int n = SubModCount(x, z, 0);
        check(CheckSubMod(x, z, 0, LimbPower(n) - y, n, rnd));
    }
    tally.Ran("Sum");
    return true;
}

// ---- Products and quotients -------------------------------------------------------

bool RunProduct(const TStanza& s, const mpz_class& a, const mpz_class& b, const mpz_class& z,
                bool square, TTally& tally, TRandom& rnd, TFailureBudget& budget) {
    if (!Fits(a) || !Fits(b)) {
        tally.Skip(kTooLarge);
        return true;
    }
    TVectorChecks check(s, budget);
    check(CheckMulProduct(a, b, square, z, rnd));
    check(CheckMulShort(a, b, square, z, rnd));
    if (!square) check(CheckMulProduct(b, a, false, z, rnd));
    if (Fits(z)) {
        if (a != 0) check(CheckDivMod(z, a, b, 0, rnd));
        if (b != 0 && !square) check(CheckDivMod(z, b, a, 0, rnd));
    }
    tally.Ran(square ? "Square" : "Product", !Fits(z));
    return true;
}

bool RunMul(const TStanza& s, TTally& tally, TRandom& rnd, TFailureBudget& budget,
            std::string& error) {
    TValues v(s);
    if (s.Has("square")) {
        TSigned sq, a;
        if (!v.Get("square", sq) || !v.Get("a", a)) {
            error = v.error();
            return false;
        }
        return RunProduct(s, a.magnitude, a.magnitude, sq.magnitude, true, tally, rnd, budget);
    }
    if (s.Has("product")) {
        TSigned p, a, b;
        if (!v.Get("product", p) || !v.Get("a", a) || !v.Get("b", b)) {
            error = v.error();
            return false;
        }
        return RunProduct(s, a.magnitude, b.magnitude, p.magnitude, false, tally, rnd, budget);
    }
    if (s.Has("quotient")) {
        TSigned q, r, a, b;
        if (!v.Get("quotient", q) || !v.Get("remainder", r) || !v.Get("a", a) || !v.Get("b", b)) {
            error = v.error();
            return false;
        }
        // Truncated division: |A| = |Q| |B| + |R| with |R| < |B|.
        if (!Fits(a.magnitude) || !Fits(b.magnitude)) {
            tally.Skip(kTooLarge);
            return true;
        }
        if (b.magnitude == 0) {
            tally.Skip("division by zero");
            return true;
        }
        TVectorChecks check(s, budget);
        check(CheckDivMod(a.magnitude, b.magnitude, q.magnitude, r.magnitude, rnd));
        tally.Ran("Quotient");
        return true;
    }
    return false;
}

// ---- Modular operations ------------------------------------------------------------

// (-x) mod m from x mod m.
mpz_class Negated(const mpz_class& residue, const mpz_class& m) {
    return residue == 0 ? mpz_class(0) : mpz_class(m - residue);
}

bool RunMod(const TStanza& s, TTally& tally, TRandom& rnd, TFailureBudget& budget,
            std::string& error) {
    TValues v(s);
    TVectorChecks check(s, budget);
    auto fail = [&] {
        error = v.error();
        return false;
    };
    if (s.Has("modmul") || s.Has("modsqr")) {
        const bool sqr = s.Has("modsqr");
        TSigned r, a, b, m;
        if (!v.Get(sqr ? "modsqr" : "modmul", r) || !v.Get("a", a) || !v.Get("m", m)) return fail();
        if (sqr)
            b = a;
        else if (!v.Get("b", b))
            return fail();
        if (m.negative || m.magnitude == 0) {
            tally.Skip("a negative or zero modulus");
            return true;
        }
        if (!Fits(a.magnitude) || !Fits(b.magnitude) || !Fits(m.magnitude)) {
            tally.Skip(kTooLarge);
            return true;
        }
        const bool negativeProduct = a.negative != b.negative;
        const mpz_class want = negativeProduct ? Negated(r.magnitude, m.magnitude) : r.magnitude;
        check(CheckMulMod(a.magnitude, b.magnitude, m.magnitude, sqr ? TAlias::AB : TAlias::None,
                          want, rnd));
        tally.Ran(sqr ? "ModSqr" : "ModMul");
        return true;
    }
    if (s.Has("modexp")) {
        TSigned r, a, e, m;
        if (!v.Get("modexp", r) || !v.Get("a", a) || !v.Get("e", e) || !v.Get("m", m))
            return fail();
        if (m.negative || m.magnitude == 0) {
            tally.Skip("a negative or zero modulus");
            return true;
        }
        if (e.negative) {
            tally.Skip("a negative exponent");
            return true;
        }
        if (!Fits(a.magnitude) || !Fits(e.magnitude) || !Fits(m.magnitude)) {
            tally.Skip(kTooLarge);
            return true;
        }
        mpz_class want = r.magnitude;
        if (a.negative && mpz_odd_p(e.magnitude.get_mpz_t())) want = Negated(want, m.magnitude);
        if (e.magnitude == 0) want = 1;  // whatever M is, M = 1 included
        check(CheckPowMod(a.magnitude, e.magnitude, m.magnitude, TAlias::None, want, rnd));
        tally.Ran("ModExp");
        return true;
    }
    if (s.Has("modsqrt")) {
        TSigned r, a, p;
        if (!v.Get("modsqrt", r) || !v.Get("a", a) || !v.Get("p", p)) return fail();
        if (p.negative || p.magnitude == 0) {
            tally.Skip("a negative or zero modulus");
            return true;
        }
        if (r.negative) {  // OpenSSL's own negative tests: no root exists
            tally.Skip("ModSqrt = -1: a value with no square root");
            return true;
        }
        if (!Fits(r.magnitude) || !Fits(p.magnitude)) {
            tally.Skip(kTooLarge);
            return true;
        }
        if (r.magnitude >= p.magnitude) {
            tally.Skip("ModSqrt: the root not below P");
            return true;
        }
        // The root squared is A modulo P (A itself may be larger than P; GMP
        // reduces it).
        const mpz_class residue = a.magnitude % p.magnitude;
        const mpz_class want = a.negative ? Negated(residue, p.magnitude) : residue;
        const mpz_class other = Negated(r.magnitude, p.magnitude);  // the other root
        check(CheckMulMod(r.magnitude, r.magnitude, p.magnitude, TAlias::AB, want, rnd));
        check(CheckMulMod(other, other, p.magnitude, TAlias::None, want, rnd));
        check(CheckPowMod(r.magnitude, 2, p.magnitude, TAlias::None, want, rnd));
        tally.Ran("ModSqrt");
        return true;
    }
    return false;
}

bool RunExp(const TStanza& s, TTally& tally, TRandom& rnd, TFailureBudget& budget,
            std::string& error) {
    TValues v(s);
    TSigned r, a, e;
    if (!v.Get("exp", r) || !v.Get("a", a) || !v.Get("e", e)) {
        error = v.error();
        return false;
    }
    if (e.negative) {
        tally.Skip("a negative exponent");
        return true;
    }
    // |A|^E = |Exp|: modulo any C above it, PowMod gives it back.
    const mpz_class top = Capacity() - 1;
    if (!Fits(a.magnitude) || !Fits(e.magnitude) || r.magnitude >= top) {
        tally.Skip(kTooLarge);
        return true;
    }
    TVectorChecks check(s, budget);
    check(CheckPowMod(a.magnitude, e.magnitude, top, TAlias::None, r.magnitude, rnd));
    check(CheckPowMod(a.magnitude, e.magnitude, r.magnitude + 1, TAlias::None, r.magnitude, rnd));
    tally.Ran("Exp");
    return true;
}

// ---- Shifts ---------------------------------------------------------------------

// HalveInPlace applied n times to a guarded record holding a.
AssertionResult HalveRepeatedly(const mpz_class& a, long n, const mpz_class& want) {
    TCall call("HalveInPlace(N) " + std::to_string(n) + " times");
    call.Arg("N", a);
    TGuarded<TBigNum> rec(BigNum(a));
    for (long i = 0; i < n; ++i) {
        const TOutcome o = Run([&] { HalveInPlace(rec.rec); });
        RETURN_IF_FAILED(call, "halving " + std::to_string(i + 1), ReturnedNormally(o));
        RETURN_IF_FAILED(call, "guards around N", GuardsIntact(rec));
        RETURN_IF_FAILED(call, "after halving " + std::to_string(i + 1), InNormalForm(rec.rec));
    }
    RETURN_IF_FAILED(call, "N", Holds(rec.rec, want));
    return AssertionSuccess();
}

bool RunShift(const TStanza& s, TTally& tally, TRandom& rnd, TFailureBudget& budget,
              std::string& error) {
    TValues v(s);
    TVectorChecks check(s, budget);
    TSigned a, r, n;
    const bool lshift1 = s.Has("lshift1");
    const std::string key = lshift1 ? "lshift1" : (s.Has("lshift") ? "lshift" : "rshift");
    if (!v.Get(key, r) || !v.Get("a", a)) {
        error = v.error();
        return false;
    }
    if (lshift1) {
        n.magnitude = 1;
    } else if (!v.Get("n", n)) {
        error = v.error();
        return false;
    }
    if (n.negative || n.magnitude > 4160) {
        tally.Skip("a shift count below 0 or above 4160");
        return true;
    }
    const long bits = n.magnitude.get_si();
    if (!Fits(a.magnitude)) {
        tally.Skip(kTooLarge);
        return true;
    }
    if (key == "rshift") {
        check(HalveRepeatedly(a.magnitude, bits, r.magnitude));
        tally.Ran("RShift");
        return true;
    }
    // A << N = A * 2^N.
    if (bits >= 2080) {
        tally.Skip("a left shift of 2080 bits or more");
        return true;
    }
    const mpz_class power = TwoTo(static_cast<unsigned long>(bits));
    const mpz_class& z = r.magnitude;
    check(CheckMulShort(a.magnitude, power, false, z, rnd));
    check(CheckMulProduct(power, a.magnitude, false, z, rnd));
    if (bits == 1) check(CheckAddMod(a.magnitude, a.magnitude, 0, z, rnd));
    if (bits <= 31)  // in place: bits beyond the top limb are lost
        check(CheckShiftLeft(a.magnitude, static_cast<int>(bits),
                             z % LimbPower(LimbCount(a.magnitude))));
    if (Fits(z)) check(HalveRepeatedly(z, bits, a.magnitude));
    tally.Ran(lshift1 ? "LShift1" : "LShift", !Fits(z));
    return true;
}

// ---- The files --------------------------------------------------------------------

using TRunner = bool (*)(const TStanza&, TTally&, TRandom&, TFailureBudget&, std::string& problem);

// Runs every vector of a file; returns the tally. A runner returns false for
// a kind of vector it does not know (counted as skipped) and sets `problem`
// for a malformed one; "Title" lines are not vectors.
TTally RunFile(const std::string& name, TRunner runner) {
    TTally tally(name);
    std::string error;
    const std::vector<TStanza> stanzas = ReadStanzas(name, error);
    if (!error.empty()) {
        ADD_FAILURE() << error;
        return tally;
    }
    TRandom rnd("OpenSslVectors." + name);
    TFailureBudget budget;
    for (const TStanza& s : stanzas) {
        if (s.fields.size() == 1 && s.Has("title")) continue;
        std::string problem;
        const bool known = runner(s, tally, rnd, budget, problem);
        if (!problem.empty()) {
            ADD_FAILURE() << problem;
        } else if (!known) {
            std::string kind;
            for (const auto& [key, field] : s.fields) kind += (kind.empty() ? "" : ", ") + key;
            tally.Skip("a kind of test not mapped here (" + kind + ")");
        }
        if (budget.Spent()) break;
    }
    return tally;
}

// Empty when the vectors' folder is there or must be; otherwise why the tests
// are skipped and where the files go. A clone with nothing beside it skips
// them; CI (the environment variable CI set) and a folder named on the
// CMake command line fail instead, through RunFile's unreadable file.
std::string WhyVectorsSkipped() {
    if (BIGCALC_VECTORS_REQUIRED || std::getenv("CI") != nullptr) return "";
    std::error_code ec;
    if (std::filesystem::is_directory(BIGCALC_VECTORS_DIR, ec)) return "";
    return std::string("OpenSSL's test vectors are not at ") + BIGCALC_VECTORS_DIR +
           ": put OpenSSL's bnsum.txt, bnmul.txt, bnmod.txt, bnexp.txt and bnshift.txt "
           "(test/recipes/10-test_bn_data/ in OpenSSL's source) in ../shared/vectors/openssl-bn "
           "beside the repository, or configure with -DBIGCALC_VECTORS_DIR=<folder>; with the "
           "environment variable CI set, their absence fails";
}

class OpenSslVectors : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = WhyVectorsSkipped(); !why.empty()) GTEST_SKIP() << why;
    }
};

// At least this many vectors of each file must run: the files are fixed
// copies, and every vector of them that fits runs today, so a reader that
// starts skipping must not pass.
void ExpectAtLeast(const TTally& tally, int floor) {
    EXPECT_GE(tally.ran(), floor) << tally.Report();
}

TEST_F(OpenSslVectors, Sums) {
    SCOPED_TRACE(SeedNote());
    const TTally tally = RunFile("bnsum.txt", RunSum);
    Publish(tally);
    ExpectAtLeast(tally, 654);
}

TEST_F(OpenSslVectors, ProductsSquaresAndQuotients) {
    SCOPED_TRACE(SeedNote());
    const TTally tally = RunFile("bnmul.txt", RunMul);
    Publish(tally);
    ExpectAtLeast(tally, 603);
}

TEST_F(OpenSslVectors, ModularProductsPowersAndRoots) {
    SCOPED_TRACE(SeedNote());
    const TTally tally = RunFile("bnmod.txt", RunMod);
    Publish(tally);
    ExpectAtLeast(tally, 579);
}

TEST_F(OpenSslVectors, Powers) {
    SCOPED_TRACE(SeedNote());
    const TTally tally = RunFile("bnexp.txt", RunExp);
    Publish(tally);
    ExpectAtLeast(tally, 5);
}

TEST_F(OpenSslVectors, Shifts) {
    SCOPED_TRACE(SeedNote());
    const TTally tally = RunFile("bnshift.txt", RunShift);
    Publish(tally);
    ExpectAtLeast(tally, 702);
}

}  // namespace
