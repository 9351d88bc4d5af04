// The implementations the suite times side by side: our module and each peer
// library, behind one small interface per library ("an adaptor"), so that
// every benchmark is written once and instantiated for each of them.
//
// An adaptor P has
//   kName                     the last part of the benchmark name
//   Num, Wide, Text           its number, double-width product and text types
//   Import(mpz) / ImportWide  a value into Num / Wide (outside the timed loop)
//   Export(x)                 a Num or Wide back to an mpz (for the checks)
//   TextOf(text)              a Text as a std::string (for the checks)
// and the operations it has (only those that a benchmark instantiates need
// to exist). Operations run inside the timed loop, so they do nothing but the
// work a user of that library would write for it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmp.h>
#include <gmpxx.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <boost/multiprecision/cpp_int.hpp>

#include "arifmetic.h"

namespace bench {

namespace mp = boost::multiprecision;

// A fixed-width Boost integer of our records' capacity, and its double width
// for full products (a 2080-bit type cannot hold a 2080 x 2080 product).
using Fixed2080 =
    mp::number<mp::cpp_int_backend<2080, 2080, mp::unsigned_magnitude, mp::unchecked, void>>;
using Fixed4160 =
    mp::number<mp::cpp_int_backend<4160, 4160, mp::unsigned_magnitude, mp::unchecked, void>>;

// The number of 32-bit limbs of x (1 for zero), as a TBigNum would hold it.
int Limbs32(const mpz_class& x);

// The top 32-bit limb of x.
std::uint32_t TopLimb32(const mpz_class& x);

// ---- Our module -------------------------------------------------------------

struct Ours {
    static constexpr const char* kName = "ours";
    using Num = arifmetic::TBigNum;
    using Wide = arifmetic::TBigProduct;
    using Text = std::string;

    static Num Import(const mpz_class& x);
    static Wide ImportWide(const mpz_class& x);
    static mpz_class Export(const Num& n);
    static mpz_class Export(const Wide& p);
    static std::string TextOf(const Text& t) { return t; }
    // CompareBigNum's code (0 equal, 1 less, 2 greater) as -1, 0, 1.
    static int Sign(int code) { return code == 0 ? 0 : code == 1 ? -1 : 1; }

    void PowMod(const Num& a, const Num& b, const Num& c, Num& out) {
        arifmetic::PowMod(a, b, c, out);
    }
    void MulMod(const Num& a, const Num& b, const Num& c, Num& out) {
        arifmetic::MulMod(a, b, c, out);
    }
    void DivMod(const Num& a, Num& b, Num& q, Num& r) { arifmetic::DivMod(a, b, q, r); }
    void Mul(const Num& a, const Num& b, Wide& p) { arifmetic::MulProduct(a, b, a, p); }
    void MulShort(const Num& a, const Num& b, Num& p) { arifmetic::MulShort(a, b, a, p); }
    void Truncate(const Wide& p, Num& out) { arifmetic::TruncateProduct(p, out); }
    void AddMod(const Num& a, const Num& b, const Num& c, Num& out) {
        arifmetic::AddMod(a, b, c, out);
    }
    void SubMod(const Num& a, const Num& b, const Num& c, Num& out) {
        arifmetic::SubMod(a, b, c, out);
    }
    int Compare(const Num& a, const Num& b) { return arifmetic::CompareBigNum(a, b); }
    void ToStr(const Num& a, Text& t) { arifmetic::BigNumToStr(a, t); }
    void FromStr(const std::string& t, Num& out) { arifmetic::StrToBigNum(t, out); }
    int IsOdd(const Num& a) { return arifmetic::IsOdd(a); }
    int IsZero(const Num& a) { return arifmetic::IsZero(a) ? 1 : 0; }
    int LeadingZeroBits(std::uint32_t x) { return arifmetic::LeadingZeroBits(x); }
};

// ---- GMP, mpz ---------------------------------------------------------------

struct Gmp {
    static constexpr const char* kName = "gmp";
    using Num = mpz_class;
    using Wide = mpz_class;
    // A buffer that mpz_get_str writes into, sized once outside the loop.
    struct Text {
        std::vector<char> buf;
    };

    static Num Import(const mpz_class& x) { return x; }
    static Wide ImportWide(const mpz_class& x) { return x; }
    static mpz_class Export(const mpz_class& x) { return x; }
    static std::string TextOf(const Text& t) { return std::string(t.buf.data()); }
    static int Sign(int r) { return (r > 0) - (r < 0); }

    void PowMod(const Num& a, const Num& b, const Num& c, Num& out) {
        mpz_powm(out.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t(), c.get_mpz_t());
    }
    void MulMod(const Num& a, const Num& b, const Num& c, Num& out) {
        mpz_mul(t_.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        mpz_tdiv_r(out.get_mpz_t(), t_.get_mpz_t(), c.get_mpz_t());
    }
    void DivMod(const Num& a, const Num& b, Num& q, Num& r) {
        mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    }
    void Mul(const Num& a, const Num& b, Wide& p) {
        mpz_mul(p.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    }
    void MulShort(const Num& a, const Num& b, Num& p) { Mul(a, b, p); }
    void Truncate(const Wide& p, Num& out) {
        mpz_tdiv_r_2exp(out.get_mpz_t(), p.get_mpz_t(), 32 * arifmetic::kMaxLimbs);
    }
    void Reduce(const Wide& u, const Num& c, Num& out) {
        mpz_tdiv_r(out.get_mpz_t(), u.get_mpz_t(), c.get_mpz_t());
    }
    void AddMod(const Num& a, const Num& b, const Num& c, Num& out) {
        mpz_add(out.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        if (mpz_sgn(c.get_mpz_t()) != 0 && mpz_cmp(out.get_mpz_t(), c.get_mpz_t()) >= 0)
            mpz_sub(out.get_mpz_t(), out.get_mpz_t(), c.get_mpz_t());
    }
    void SubMod(const Num& a, const Num& b, const Num& c, Num& out) {
        if (mpz_cmp(a.get_mpz_t(), b.get_mpz_t()) > 0) {
            mpz_sub(out.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        } else {
            mpz_add(out.get_mpz_t(), a.get_mpz_t(), c.get_mpz_t());
            mpz_sub(out.get_mpz_t(), out.get_mpz_t(), b.get_mpz_t());
        }
    }
    int Compare(const Num& a, const Num& b) { return mpz_cmp(a.get_mpz_t(), b.get_mpz_t()); }
    void ToStr(const Num& a, Text& t) {
        if (t.buf.empty()) t.buf.resize(mpz_sizeinbase(a.get_mpz_t(), 10) + 2);
        mpz_get_str(t.buf.data(), 10, a.get_mpz_t());
    }
    void FromStr(const std::string& t, Num& out) {
        if (mpz_set_str(out.get_mpz_t(), t.c_str(), 10) != 0)
            throw std::invalid_argument("mpz_set_str refused the text");
    }
    void ShiftLeft(int s, const Num& b, Num& out) {
        mpz_mul_2exp(out.get_mpz_t(), b.get_mpz_t(), static_cast<mp_bitcnt_t>(s));
    }
    void Halve(const Num& a, Num& out) { mpz_tdiv_q_2exp(out.get_mpz_t(), a.get_mpz_t(), 1); }
    int IsOdd(const Num& a) { return mpz_odd_p(a.get_mpz_t()) ? 1 : 0; }
    int IsZero(const Num& a) { return mpz_sgn(a.get_mpz_t()) == 0 ? 1 : 0; }
    // A reference only (GMP has no public routine for it).
    int LeadingZeroBits(std::uint32_t x) { return std::countl_zero(x); }

private:
    mpz_class t_;
};

// ---- GMP, mpn (the low-level layer, faster on small operands) ---------------

// A number as mpn functions take it: limbs (64-bit on this platform) least
// significant first, n of them in use, normalised (n = 0 for zero).
template <int N>
struct MpnNumber {
    std::array<mp_limb_t, N> d{};
    mp_size_t n = 0;
};

struct GmpMpn {
    static constexpr const char* kName = "gmp_mpn";
    using Num = MpnNumber<72>;
    using Wide = MpnNumber<144>;

    template <int N>
    static MpnNumber<N> ImportAs(const mpz_class& x) {
        MpnNumber<N> r;
        const std::size_t n = mpz_size(x.get_mpz_t());
        if (n > static_cast<std::size_t>(N))
            throw std::length_error("too many limbs for mpn record");
        for (std::size_t i = 0; i < n; ++i)
            r.d[i] = mpz_getlimbn(x.get_mpz_t(), static_cast<mp_size_t>(i));
        r.n = static_cast<mp_size_t>(n);
        return r;
    }
    static Num Import(const mpz_class& x) { return ImportAs<72>(x); }
    static Wide ImportWide(const mpz_class& x) { return ImportAs<144>(x); }
    template <int N>
    static mpz_class Export(const MpnNumber<N>& x) {
        mpz_class r;
        mpz_import(r.get_mpz_t(), static_cast<std::size_t>(x.n), -1, sizeof(mp_limb_t), 0, 0,
                   x.d.data());
        return r;
    }

    static void Normalize(const mp_limb_t* d, mp_size_t& n) {
        while (n > 0 && d[n - 1] == 0) --n;
    }
    template <int A, int B>
    static int Cmp(const MpnNumber<A>& a, const MpnNumber<B>& b) {
        if (a.n != b.n) return a.n < b.n ? -1 : 1;
        return mpn_cmp(a.d.data(), b.d.data(), a.n);
    }
    static int Sign(int r) { return (r > 0) - (r < 0); }

    // r <- a * b, r with room for a.n + b.n limbs. Operands non-zero.
    template <int R>
    static void MulInto(const Num& a, const Num& b, MpnNumber<R>& r) {
        if (a.n == b.n)
            mpn_mul_n(r.d.data(), a.d.data(), b.d.data(), a.n);
        else if (a.n > b.n)
            mpn_mul(r.d.data(), a.d.data(), a.n, b.d.data(), b.n);
        else
            mpn_mul(r.d.data(), b.d.data(), b.n, a.d.data(), a.n);
        r.n = a.n + b.n;
        Normalize(r.d.data(), r.n);
    }
    // r <- u mod c, c non-zero.
    template <int U>
    void ModInto(const MpnNumber<U>& u, const Num& c, Num& r) {
        if (u.n < c.n) {
            std::memcpy(r.d.data(), u.d.data(), static_cast<std::size_t>(u.n) * sizeof(mp_limb_t));
            r.n = u.n;
            return;
        }
        mpn_tdiv_qr(q_.d.data(), r.d.data(), 0, u.d.data(), u.n, c.d.data(), c.n);
        r.n = c.n;
        Normalize(r.d.data(), r.n);
    }
    // r <- a + b (r may be a).
    static void Add(const Num& a, const Num& b, Num& r) {
        const Num& x = a.n >= b.n ? a : b;
        const Num& y = a.n >= b.n ? b : a;
        mp_limb_t cy = 0;
        if (y.n > 0)
            cy = mpn_add(r.d.data(), x.d.data(), x.n, y.d.data(), y.n);
        else if (&r != &x)
            std::memcpy(r.d.data(), x.d.data(), static_cast<std::size_t>(x.n) * sizeof(mp_limb_t));
        r.d[static_cast<std::size_t>(x.n)] = cy;
        r.n = x.n + static_cast<mp_size_t>(cy);
    }
    // r <- a - b for a >= b (r may be a).
    static void Sub(const Num& a, const Num& b, Num& r) {
        if (b.n > 0)
            mpn_sub(r.d.data(), a.d.data(), a.n, b.d.data(), b.n);
        else if (&r != &a)
            std::memcpy(r.d.data(), a.d.data(), static_cast<std::size_t>(a.n) * sizeof(mp_limb_t));
        r.n = a.n;
        Normalize(r.d.data(), r.n);
    }

    void MulMod(const Num& a, const Num& b, const Num& c, Num& out) {
        MulInto(a, b, t_);
        ModInto(t_, c, out);
    }
    void DivMod(const Num& a, const Num& b, Num& q, Num& r) {
        if (a.n < b.n) {
            q.n = 0;
            r = a;
            return;
        }
        mpn_tdiv_qr(q.d.data(), r.d.data(), 0, a.d.data(), a.n, b.d.data(), b.n);
        q.n = a.n - b.n + 1;
        Normalize(q.d.data(), q.n);
        r.n = b.n;
        Normalize(r.d.data(), r.n);
    }
    void Mul(const Num& a, const Num& b, Wide& p) { MulInto(a, b, p); }
    void MulShort(const Num& a, const Num& b, Num& p) { MulInto(a, b, p); }
    void Truncate(const Wide& p, Num& out) {
        // 2080 bits = 32 limbs of 64 bits and the low half of a 33rd.
        mp_size_t n = p.n < 33 ? p.n : 33;
        std::memcpy(out.d.data(), p.d.data(), static_cast<std::size_t>(n) * sizeof(mp_limb_t));
        if (n == 33) out.d[32] &= 0xffffffffu;
        out.n = n;
        Normalize(out.d.data(), out.n);
    }
    void Reduce(const Wide& u, const Num& c, Num& out) { ModInto(u, c, out); }
    void AddMod(const Num& a, const Num& b, const Num& c, Num& out) {
        Add(a, b, out);
        if (c.n > 0 && Cmp(out, c) >= 0) Sub(out, c, out);
    }
    void SubMod(const Num& a, const Num& b, const Num& c, Num& out) {
        if (Cmp(a, b) > 0) {
            Sub(a, b, out);
        } else {
            Add(a, c, out);
            Sub(out, b, out);
        }
    }
    int Compare(const Num& a, const Num& b) { return Cmp(a, b); }
    // mpn_set_str takes digit values, not characters: the conversion and the
    // check of each character are part of the timed work, as in ours.
    void FromStr(const std::string& t, Num& out) {
        if (digits_.size() < t.size()) digits_.resize(t.size());
        unsigned bad = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const unsigned v = static_cast<unsigned char>(t[i]) - unsigned{'0'};
            bad |= static_cast<unsigned>(v > 9);
            digits_[i] = static_cast<unsigned char>(v);
        }
        if (bad != 0) throw std::invalid_argument("not a decimal text");
        if (t.empty()) {
            out.n = 0;
            return;
        }
        out.n = mpn_set_str(out.d.data(), digits_.data(), t.size(), 10);
        Normalize(out.d.data(), out.n);
    }
    void ShiftLeft(int s, const Num& b, Num& out) {
        if (s == 0) {
            out = b;
            return;
        }
        const mp_limb_t cy = mpn_lshift(out.d.data(), b.d.data(), b.n, static_cast<unsigned>(s));
        out.d[static_cast<std::size_t>(b.n)] = cy;
        out.n = b.n + (cy != 0 ? 1 : 0);
    }
    void Halve(const Num& a, Num& out) {
        mpn_rshift(out.d.data(), a.d.data(), a.n, 1);
        out.n = a.n;
        Normalize(out.d.data(), out.n);
    }

private:
    Wide t_, q_;
    std::vector<unsigned char> digits_;
};

// ---- OpenSSL BIGNUM -----------------------------------------------------------

// An owned BIGNUM.
class Bn {
public:
    Bn() : p_(BN_new()) {
        if (p_ == nullptr) throw std::bad_alloc();
    }
    ~Bn() { BN_free(p_); }
    Bn(const Bn&) = delete;
    Bn& operator=(const Bn&) = delete;
    Bn(Bn&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Bn& operator=(Bn&& o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    BIGNUM* get() const { return p_; }
    BIGNUM** addr() { return &p_; }

private:
    BIGNUM* p_;
};

struct Openssl {
    static constexpr const char* kName = "openssl";
    using Num = Bn;
    using Wide = Bn;
    // The text BN_bn2dec allocates; the previous one is freed on the next call,
    // as a user of BN_bn2dec frees each text.
    class Text {
    public:
        Text() = default;
        ~Text() { OPENSSL_free(s_); }
        Text(const Text&) = delete;
        Text& operator=(const Text&) = delete;
        void reset(char* s) {
            OPENSSL_free(s_);
            s_ = s;
        }
        const char* get() const { return s_; }

    private:
        char* s_ = nullptr;
    };

    Openssl();
    ~Openssl();
    Openssl(const Openssl&) = delete;
    Openssl& operator=(const Openssl&) = delete;

    static Bn Import(const mpz_class& x);
    static Bn ImportWide(const mpz_class& x) { return Import(x); }
    static mpz_class Export(const Bn& x);
    static std::string TextOf(const Text& t) { return t.get() ? t.get() : ""; }
    static int Sign(int r) { return (r > 0) - (r < 0); }

    static void Ok(int ok) {
        if (ok == 0) throw std::runtime_error("an OpenSSL BN call failed");
    }

    // Plain BN_mod_exp with a reused BN_CTX: what a user of BN_mod_exp gets
    // (Montgomery set up inside each call for an odd modulus, the reciprocal
    // method for an even one).
    void PowMod(const Bn& a, const Bn& b, const Bn& c, Bn& out) {
        Ok(BN_mod_exp(out.get(), a.get(), b.get(), c.get(), ctx_));
    }
    void MulMod(const Bn& a, const Bn& b, const Bn& c, Bn& out) {
        Ok(BN_mod_mul(out.get(), a.get(), b.get(), c.get(), ctx_));
    }
    void DivMod(const Bn& a, const Bn& b, Bn& q, Bn& r) {
        Ok(BN_div(q.get(), r.get(), a.get(), b.get(), ctx_));
    }
    void Mul(const Bn& a, const Bn& b, Bn& p) { Ok(BN_mul(p.get(), a.get(), b.get(), ctx_)); }
    void MulShort(const Bn& a, const Bn& b, Bn& p) { Mul(a, b, p); }
    void Reduce(const Bn& u, const Bn& c, Bn& out) {
        Ok(BN_div(nullptr, out.get(), u.get(), c.get(), ctx_));
    }
    // The sum less C once, as our AddMod; for A, B < C this is what
    // BN_mod_add_quick computes, and unlike it also defined for A >= C.
    void AddMod(const Bn& a, const Bn& b, const Bn& c, Bn& out) {
        Ok(BN_uadd(out.get(), a.get(), b.get()));
        if (!BN_is_zero(c.get()) && BN_ucmp(out.get(), c.get()) >= 0)
            Ok(BN_usub(out.get(), out.get(), c.get()));
    }
    void SubMod(const Bn& a, const Bn& b, const Bn& c, Bn& out) {
        if (BN_ucmp(a.get(), b.get()) > 0) {
            Ok(BN_usub(out.get(), a.get(), b.get()));
        } else {
            Ok(BN_uadd(out.get(), a.get(), c.get()));
            Ok(BN_usub(out.get(), out.get(), b.get()));
        }
    }
    int Compare(const Bn& a, const Bn& b) { return BN_cmp(a.get(), b.get()); }
    void ToStr(const Bn& a, Text& t) {
        t.reset(BN_bn2dec(a.get()));
        if (t.get() == nullptr) throw std::bad_alloc();
    }
    void FromStr(const std::string& t, Bn& out) {
        // BN_dec2bn reuses the BIGNUM it is given.
        if (BN_dec2bn(out.addr(), t.c_str()) != static_cast<int>(t.size()))
            throw std::invalid_argument("BN_dec2bn refused the text");
    }
    void ShiftLeft(int s, const Bn& b, Bn& out) { Ok(BN_lshift(out.get(), b.get(), s)); }
    void Halve(const Bn& a, Bn& out) { Ok(BN_rshift1(out.get(), a.get())); }
    int IsOdd(const Bn& a) { return BN_is_odd(a.get()); }
    int IsZero(const Bn& a) { return BN_is_zero(a.get()); }

private:
    BN_CTX* ctx_;
};

// ---- Boost.Multiprecision -------------------------------------------------------

mpz_class FromLimbs32(const std::vector<std::uint32_t>& limbs);
std::vector<std::uint32_t> ToLimbs32(const mpz_class& x);

// N for numbers, W for full products: cpp_int for both, or the fixed
// 2080-bit type with its 4160-bit double.
template <class N, class W, const char* Name>
struct BoostPeer {
    static constexpr const char* kName = Name;
    using Num = N;
    using Wide = W;
    using Text = std::string;

    template <class T>
    static T ImportAs(const mpz_class& x) {
        const std::vector<std::uint32_t> limbs = ToLimbs32(x);
        T r;
        mp::import_bits(r, limbs.begin(), limbs.end(), 32, false);
        return r;
    }
    static Num Import(const mpz_class& x) { return ImportAs<Num>(x); }
    static Wide ImportWide(const mpz_class& x) { return ImportAs<Wide>(x); }
    template <class T>
    static mpz_class Export(const T& x) {
        std::vector<std::uint32_t> limbs;
        mp::export_bits(x, std::back_inserter(limbs), 32, false);
        return FromLimbs32(limbs);
    }
    static std::string TextOf(const Text& t) { return t; }
    static int Sign(int r) { return (r > 0) - (r < 0); }

    void PowMod(const Num& a, const Num& b, const Num& c, Num& out) { out = mp::powm(a, b, c); }
    void MulMod(const Num& a, const Num& b, const Num& c, Num& out) {
        if constexpr (std::is_same_v<Num, Wide>) {
            out = (a * b) % c;
        } else {
            out = static_cast<Num>((static_cast<Wide>(a) * static_cast<Wide>(b)) %
                                   static_cast<Wide>(c));
        }
    }
    void DivMod(const Num& a, const Num& b, Num& q, Num& r) { mp::divide_qr(a, b, q, r); }
    void Mul(const Num& a, const Num& b, Wide& p) {
        if constexpr (std::is_same_v<Num, Wide>)
            p = a * b;
        else
            p = static_cast<Wide>(a) * static_cast<Wide>(b);
    }
    void MulShort(const Num& a, const Num& b, Num& p) { p = a * b; }
    void Reduce(const Wide& u, const Num& c, Num& out) {
        if constexpr (std::is_same_v<Num, Wide>)
            out = u % c;
        else
            out = static_cast<Num>(u % static_cast<Wide>(c));
    }
    void AddMod(const Num& a, const Num& b, const Num& c, Num& out) {
        out = a + b;
        if (!c.is_zero() && out >= c) out -= c;
    }
    void SubMod(const Num& a, const Num& b, const Num& c, Num& out) {
        if (a > b)
            out = a - b;
        else
            out = a + c - b;
    }
    int Compare(const Num& a, const Num& b) { return a.compare(b); }
    void ToStr(const Num& a, Text& t) { t = a.str(); }
    void FromStr(const std::string& t, Num& out) { out = Num(t); }
    void ShiftLeft(int s, const Num& b, Num& out) { out = b << static_cast<unsigned>(s); }
    void Halve(const Num& a, Num& out) { out = a >> 1; }
    int IsOdd(const Num& a) { return mp::bit_test(a, 0) ? 1 : 0; }
    int IsZero(const Num& a) { return a.is_zero() ? 1 : 0; }
};

inline constexpr char kBoostCppIntName[] = "boost_cpp_int";
inline constexpr char kBoostFixedName[] = "boost_fixed2080";
using BoostCppInt = BoostPeer<mp::cpp_int, mp::cpp_int, kBoostCppIntName>;
using BoostFixed = BoostPeer<Fixed2080, Fixed4160, kBoostFixedName>;

}  // namespace bench
