// DivMod, ReduceProduct and the normalising helpers against GMP.
//
// DivMod: Q = A div B, R = A mod B, B given back word for word (unless an
// output is in its record); a zero B is refused with EBigNum(ZeroDivisor)
// before anything is written.
// ReduceProduct: U = U mod C in place, for V = C shifted left by
// s = LeadingZeroBits(C's top limb); U is left alone when it has fewer limbs
// than V, and V is not changed.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "words.h"

using namespace bigcalc::fuzz;
namespace support = bigcalc::support;

namespace {

// Where DivMod's outputs go: records of their own, or Q or R in A's or B's
// record (the contract asks only that Q and R be distinct from each other).
enum class TDivAlias { None, QinA, RinA, QinB, RinB };

// BIGCALC_FUZZ_SKIP=divmod-q-in-a leaves out the quotient in A's record, so
// that a campaign can go on past that known fault while its fix is pending.
bool skipQuotientInA = false;

// Whether the division runs its kernels, for one input; the start-up
// choice put back after it.
class TDivisionPath {
public:
    explicit TDivisionPath(bool kernels) : saved_(arifmetic::detail::gUseDivisionKernels) {
        arifmetic::detail::gUseDivisionKernels = saved_ && kernels;
    }
    ~TDivisionPath() { arifmetic::detail::gUseDivisionKernels = saved_; }
    TDivisionPath(const TDivisionPath&) = delete;
    TDivisionPath& operator=(const TDivisionPath&) = delete;

private:
    bool saved_;
};

void CheckDivMod(const mpz_class& va, const mpz_class& vb, std::uint8_t junk, TDivAlias alias) {
    TGuarded<TBigNum> a;
    Junk(a, 0);
    TGuarded<TBigNum> b;
    Junk(b, 0);
    Store(va, a.rec);
    Store(vb, b.rec);
    const TBigNum savedA = a.rec, savedB = b.rec;
    TGuarded<TBigNum> q;
    Junk(q, junk);
    TGuarded<TBigNum> r;
    Junk(r, static_cast<std::uint8_t>(junk ^ 0x5A));
    TGuarded<TBigNum>& gq = alias == TDivAlias::QinA ? a : alias == TDivAlias::QinB ? b : q;
    TGuarded<TBigNum>& gr = alias == TDivAlias::RinA ? a : alias == TDivAlias::RinB ? b : r;

    static const char* const kAliasNames[] = {"Q and R in records of their own", "Q in A's record",
                                              "R in A's record", "Q in B's record",
                                              "R in B's record"};
    TCase t("DivMod");
    t.Operand("A (before the call)", savedA);
    t.Operand("B (before the call)", savedB);
    t.Note(kAliasNames[static_cast<int>(alias)]);
    const mpz_class wantQ = vb == 0 ? mpz_class(0) : mpz_class(va / vb);  // no result when refused
    const mpz_class wantR = vb == 0 ? mpz_class(0) : mpz_class(va % vb);
    t.Check(support::DivModDiff(a, b, gq, gr, wantQ, wantR));
}

void CheckReduceProduct(const mpz_class& vu, const mpz_class& vc) {
    TGuarded<TBigNum> cRec;
    StoreInput(cRec, vc);
    const TBigNum& c = cRec.rec;
    const int s = std::countl_zero((c)[(c)[0]]);
    const auto shift = static_cast<unsigned>(s);
    TGuarded<TBigNum> vRec;
    StoreInput(vRec, vc << shift, LimbCount(vc));
    const TBigNum& v = vRec.rec;
    TGuarded<TBigProduct> u;
    Junk(u, 0);  // only the guards matter here
    Store(vu, u.rec);
    const TBigProduct savedU = u.rec;

    TCase t("ReduceProduct");
    t.Operand("U (before the call)", savedU);
    t.Operand("V", v);
    t.Operand("C (V shifted back)", c);
    t.Note("s = " + std::to_string(s));
    t.Check(support::ReduceProductDiff(u, v, s, mpz_class(vu % vc)));
}

void CheckHelpers(const mpz_class& vn, std::uint32_t word, int s) {
    TCase t("LeadingZeroBits");
    t.Note("x = " + std::to_string(word));
    int zeros = -1;
    t.ExpectOutcome(Run([&] { zeros = arifmetic::LeadingZeroBits(word); }), Returned());
    if (zeros != std::countl_zero(word))
        t.Fail("returned " + std::to_string(zeros) + ", expected " +
               std::to_string(std::countl_zero(word)));

    // Limbs shifted left by s bits, the bits leaving the top limb lost, the
    // count unchanged.
    TCase h("ShiftLeftInPlace");
    TGuarded<TBigNum> n;
    Junk(n, 0);
    Store(vn, n.rec);
    const TBigNum saved = n.rec;
    h.Operand("N (before the call)", saved);
    h.Note("s = " + std::to_string(s));
    const int count = LimbCount(vn);
    h.Check(support::ShiftLeftDiff(n, s,
                                   mpz_class((vn << static_cast<unsigned>(s)) % LimbPower(count))));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* skip = std::getenv("BIGCALC_FUZZ_SKIP");
    skipQuotientInA = skip != nullptr && std::strstr(skip, "divmod-q-in-a") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The last byte's lowest bit places this input's records at an 8-byte
    // address or at 4 mod 8.
    PlaceRecords(size != 0 ? data[size - 1] : 0);
    TInput in(data, size);
    // The divisor first, so that the dividend can be drawn as a multiple of
    // it plus or minus a little (where the trial digits go wrong).
    mpz_class v[3];
    v[0] = in.Value(kMaxLimbs);                          // B
    v[1] = in.Value(kMaxLimbs, std::span(v, 1));         // A
    v[2] = in.NonZeroValue(kMaxLimbs, std::span(v, 2));  // C, the modulus
    const std::uint8_t flags = in.Byte();
    const std::uint8_t junk = in.Byte();
    // Its top bit runs the division on the schoolbook loop instead of its
    // kernels.
    const TDivisionPath path((flags & 0x80) == 0);
    // The next byte picks the kernels (TKernelPath): among them the shared
    // rows that the general loops subtract with, on mulx/adcx/adox or
    // portable, and the stores that clear the results' tails.
    const TKernelPath rows(in.Byte());

    auto alias = static_cast<TDivAlias>((flags >> 1) % 5);
    if (alias == TDivAlias::QinA && skipQuotientInA) alias = TDivAlias::None;
    CheckDivMod(v[1], v[0], junk, alias);

    // The product to reduce: A * B as the modular routines form it, or any
    // value of up to 130 limbs.
    mpz_class u = v[0] * v[1];
    if (flags & 1) u = in.Value(2 * kMaxLimbs, std::span(v, 3));
    CheckReduceProduct(u, v[2]);

    CheckHelpers(v[1], in.Word(), in.Byte() % 32);
    return 0;
}
