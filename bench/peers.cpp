/*
 * Carries values between mpz_class and the number types of the adaptors, outside the timed work.
 * Records and limb vectors are filled least significant limb first, with Limbs32 fixing their
 * length; OpenSSL values travel as hexadecimal text. Failed conversions throw.
 */
#include "peers.h"

namespace bench {

int Limbs32(const mpz_class& x) {
    // Rounds up to whole limbs: 33 bits give (33 + 31) / 32 = 2. Zero counts as one bit, hence one
    // limb.
    const std::size_t bits = mpz_sgn(x.get_mpz_t()) == 0 ? 1 : mpz_sizeinbase(x.get_mpz_t(), 2);
    return static_cast<int>((bits + 31) / 32);
}

std::uint32_t TopLimb32(const mpz_class& x) {
    const mpz_class top = x >> static_cast<mp_bitcnt_t>(32 * (Limbs32(x) - 1));
    return static_cast<std::uint32_t>(top.get_ui());
}

std::vector<std::uint32_t> ToLimbs32(const mpz_class& x) {
    // mpz_export writes nothing for zero, so the prefilled limb stands as its value.
    std::vector<std::uint32_t> limbs(static_cast<std::size_t>(Limbs32(x)), 0);
    std::size_t count = 0;
    mpz_export(limbs.data(), &count, -1, sizeof(std::uint32_t), 0, 0, x.get_mpz_t());
    return limbs;
}

mpz_class FromLimbs32(const std::vector<std::uint32_t>& limbs) {
    mpz_class r;
    mpz_import(r.get_mpz_t(), limbs.size(), -1, sizeof(std::uint32_t), 0, 0, limbs.data());
    return r;
}

namespace {

template <class Record>
Record ImportRecord(const mpz_class& x, int capacity) {
    if (mpz_sgn(x.get_mpz_t()) < 0) throw std::domain_error("negative value for a record");
    const int n = Limbs32(x);
    // mpz_export takes no buffer size, so this must come before it.
    if (n > capacity) throw std::length_error("value too large for the record");
    Record r{};
    std::size_t count = 0;
    mpz_export(&r[1], &count, -1, sizeof(std::uint32_t), 0, 0, x.get_mpz_t());
    // The length is n, not count, which is 0 for zero.
    r[0] = static_cast<std::uint32_t>(n);
    return r;
}

template <class Record>
mpz_class ExportRecord(const Record& r) {
    const std::size_t capacity = r.size() - 1;
    // Clamped so that a corrupt length word cannot make the import read past the record.
    const std::size_t n = r[0] < capacity ? r[0] : capacity;
    mpz_class x;
    mpz_import(x.get_mpz_t(), n, -1, sizeof(std::uint32_t), 0, 0, &r[1]);
    return x;
}

}  // namespace

Ours::Num Ours::Import(const mpz_class& x) { return ImportRecord<Num>(x, arifmetic::kMaxLimbs); }
Ours::Wide Ours::ImportWide(const mpz_class& x) {
    return ImportRecord<Wide>(x, arifmetic::kMaxProductLimbs);
}
mpz_class Ours::Export(const Num& n) { return ExportRecord(n); }
mpz_class Ours::Export(const Wide& p) { return ExportRecord(p); }

Openssl::Openssl() : ctx_(BN_CTX_new()) {
    if (ctx_ == nullptr) throw std::bad_alloc();
}
Openssl::~Openssl() { BN_CTX_free(ctx_); }

Bn Openssl::Import(const mpz_class& x) {
    Bn r;
    const std::string hex = x.get_str(16);
    // BN_hex2bn fills the BIGNUM that p already points to, so r keeps ownership.
    BIGNUM* p = r.get();
    if (BN_hex2bn(&p, hex.c_str()) != static_cast<int>(hex.size()))
        throw std::runtime_error("BN_hex2bn failed");
    return r;
}

mpz_class Openssl::Export(const Bn& x) {
    char* hex = BN_bn2hex(x.get());
    if (hex == nullptr) throw std::bad_alloc();
    mpz_class r;
    const int rc = mpz_set_str(r.get_mpz_t(), hex, 16);
    // Freed before rc is tested, so the throw leaks nothing.
    OPENSSL_free(hex);
    if (rc != 0) throw std::runtime_error("BN_bn2hex gave an unreadable text");
    return r;
}

}  // namespace bench
