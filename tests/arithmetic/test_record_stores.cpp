// The stores every routine's result goes through: the tail clearing of a
// record after the words a routine writes (ClearRecordWords), the store of
// word arrays into records (StoreLimbs, StoreWords) and SetZero, on each
// store path the processor can run (16-byte SSE2 rows, 32-byte AVX rows,
// 64-byte AVX-512 rows) and with the records at 8-byte and 4-mod-8
// addresses (and, for the tails, across a page boundary at every 4-byte
// lead). Every tail length of both record types; the words before the
// tail untouched, every tail word zero, nothing past the record written.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "gmp_oracle.h"
#include "record_checks.h"
#include "limbs.h"
#include "words.h"

namespace {

using namespace bigcalc::test;
using arifmetic::TBigNum;
using arifmetic::TBigProduct;
using arifmetic::detail::TRecordStores;
using arifmetic::detail::Word;

const char* StoresName(TRecordStores s) {
    switch (s) {
        case TRecordStores::Sse2: return "SSE2 rows";
        case TRecordStores::Avx: return "AVX rows";
    }
    return "?";
}

// The store paths this processor runs: the SSE2 fallback always, and the
// AVX rows where it has AVX.
std::vector<TRecordStores> StoreChoices() {
    std::vector<TRecordStores> choices = {TRecordStores::Sse2};
    const TRecordStores widest = arifmetic::detail::WidestRecordStores();
    if (widest >= TRecordStores::Avx) choices.push_back(TRecordStores::Avx);
    return choices;
}

TEST(RecordStores, StartUpChoiceIsTheWidestPath) {
    EXPECT_EQ(arifmetic::detail::gRecordStores, arifmetic::detail::WidestRecordStores());
}

// ClearRecordWords(r, from) on a junk-filled guarded record, for every
// `from` of the record type: limbs 0..2 from - 1 as they were, the rest
// zero, the guards intact.
template <class TRecord>
void ExpectEveryTailCleared(TRandom& rnd) {
    constexpr int kWords = static_cast<int>(std::tuple_size_v<TRecord>) / 2;
    for (const TRecordStores stores : StoreChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gRecordStores, stores);
        for (const TPlacement where : bigcalc::support::kPlacements)
            for (int from = 1; from <= kWords; ++from) {
                SCOPED_TRACE(std::string(StoresName(stores)) + ", " + PlacementName(where) +
                             ", record words from " + std::to_string(from) + " of " +
                             std::to_string(kWords));
                TGuarded<TRecord> g(where);
                rnd.FillJunk(g.rec);
                TRecord want = g.rec;
                std::fill(want.begin() + 2 * from, want.end(), 0u);
                arifmetic::detail::ClearRecordWords(g.rec, from);
                ASSERT_TRUE(SameWords(g.rec, want));
                ASSERT_TRUE(GuardsIntact(g));
            }
    }
}

TEST(RecordStores, ClearRecordWordsClearsEveryTailOfANumber) {
    TRandom rnd("clear number tails");
    ExpectEveryTailCleared<TBigNum>(rnd);
}

TEST(RecordStores, ClearRecordWordsClearsEveryTailOfAProduct) {
    TRandom rnd("clear product tails");
    ExpectEveryTailCleared<TBigProduct>(rnd);
}

// ClearRecordTail<from> (the fixed-length tails of the short products, in
// 32-byte rows aligned from the tail's next 32-byte boundary) for every
// `from` of the record type, with the record at each 4-byte offset from a
// 32-byte boundary: limbs 0..2 from - 1 as they were, the rest zero, the 8
// limbs on either side of the record untouched.
template <class TRecord, int from>
void ExpectFixedTailCleared(TRandom& rnd, const std::string& path) {
    constexpr std::size_t kLimbs = std::tuple_size_v<TRecord>;
    for (std::size_t offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(path + ", record at " + std::to_string(4 * offset) +
                     " bytes past a 32-byte boundary, record words from " + std::to_string(from));
        alignas(32) std::array<std::uint32_t, kLimbs + 24> buffer;
        for (std::uint32_t& x : buffer) x = rnd.Word() | 1;
        auto* const rec = new (buffer.data() + 8 + offset) TRecord;
        for (std::size_t k = 0; k < kLimbs; ++k) (*rec)[k] = buffer[8 + offset + k];
        auto want = buffer;
        std::fill(want.begin() + static_cast<std::ptrdiff_t>(8 + offset + 2 * from),
                  want.begin() + static_cast<std::ptrdiff_t>(8 + offset + kLimbs), 0u);
        arifmetic::detail::ClearRecordTail<from>(*rec);
        std::array<std::uint32_t, kLimbs + 24> got = buffer;
        for (std::size_t k = 0; k < kLimbs; ++k) got[8 + offset + k] = (*rec)[k];
        ASSERT_EQ(got, want);
    }
}

template <class TRecord>
void ExpectEveryFixedTailCleared(TRandom& rnd) {
    constexpr int kWords = static_cast<int>(std::tuple_size_v<TRecord>) / 2;
    for (const TRecordStores stores : StoreChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gRecordStores, stores);
        [&]<int... k>(std::integer_sequence<int, k...>) {
            (ExpectFixedTailCleared<TRecord, k + 1>(rnd, StoresName(stores)), ...);
        }
        (std::make_integer_sequence<int, kWords>{});
    }
}

TEST(RecordStores, ClearRecordTailClearsEveryTailOfANumber) {
    TRandom rnd("fixed number tails");
    ExpectEveryFixedTailCleared<TBigNum>(rnd);
}

TEST(RecordStores, ClearRecordTailClearsEveryTailOfAProduct) {
    TRandom rnd("fixed product tails");
    ExpectEveryFixedTailCleared<TBigProduct>(rnd);
}

// ClearRecordWords (both as the common case runs it and as the routines'
// copies for a record across a page boundary do, which clear a tail over
// the boundary on each side of it) and ClearRecordTail<from> (the same
// two ways) with the record across a 4 KB page boundary at every 4-byte lead, for every
// `from`, on each store path: limbs 0..2 from - 1 as they were, the rest
// zero, the guards intact.
template <class TRecord, int from>
void ExpectClearedAcrossPage(TRandom& rnd, std::size_t lead, const std::string& path) {
    SCOPED_TRACE(path + ", " + std::to_string(lead) + " bytes of the record below a page boundary" +
                 ", record words from " + std::to_string(from));
    TAcrossPage<TRecord> g(lead);
    rnd.FillJunk(g.rec);
    TRecord want = g.rec;
    std::fill(want.begin() + 2 * from, want.end(), 0u);
    arifmetic::detail::ClearRecordWords(g.rec, from);
    ASSERT_TRUE(SameWords(g.rec, want)) << "ClearRecordWords";
    ASSERT_TRUE(GuardsIntact(g)) << "ClearRecordWords";
    rnd.FillJunk(g.rec);
    want = g.rec;
    std::fill(want.begin() + 2 * from, want.end(), 0u);
    arifmetic::detail::ClearRecordWords<true>(g.rec, from);
    ASSERT_TRUE(SameWords(g.rec, want)) << "ClearRecordWords<true>";
    ASSERT_TRUE(GuardsIntact(g)) << "ClearRecordWords<true>";
    rnd.FillJunk(g.rec);
    want = g.rec;
    std::fill(want.begin() + 2 * from, want.end(), 0u);
    arifmetic::detail::ClearRecordTail<from>(g.rec);
    ASSERT_TRUE(SameWords(g.rec, want)) << "ClearRecordTail";
    ASSERT_TRUE(GuardsIntact(g)) << "ClearRecordTail";
    rnd.FillJunk(g.rec);
    want = g.rec;
    std::fill(want.begin() + 2 * from, want.end(), 0u);
    arifmetic::detail::ClearRecordTail<from, true>(g.rec);
    ASSERT_TRUE(SameWords(g.rec, want)) << "ClearRecordTail<true>";
    ASSERT_TRUE(GuardsIntact(g)) << "ClearRecordTail<true>";
}

template <class TRecord>
void ExpectEveryTailClearedAcrossPages(TRandom& rnd) {
    constexpr std::size_t kLimbs = std::tuple_size_v<TRecord>;
    constexpr int kWords = static_cast<int>(kLimbs) / 2;
    for (const TRecordStores stores : StoreChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gRecordStores, stores);
        for (std::size_t lead = 4; lead < 4 * kLimbs; lead += 4)
            [&]<int... k>(std::integer_sequence<int, k...>) {
                (ExpectClearedAcrossPage<TRecord, k + 1>(rnd, lead, StoresName(stores)), ...);
            }
        (std::make_integer_sequence<int, kWords>{});
    }
}

TEST(RecordStores, TailsOfANumberAcrossAPageBoundary) {
    TRandom rnd("number tails across pages");
    ExpectEveryTailClearedAcrossPages<TBigNum>(rnd);
}

TEST(RecordStores, TailsOfAProductAcrossAPageBoundary) {
    TRandom rnd("product tails across pages");
    ExpectEveryTailClearedAcrossPages<TBigProduct>(rnd);
}

// StoreLimbs for every count of the record type (odd counts end on a lone
// limb), StoreWords for every word count with zero top words, SetZero:
// the whole record as it should be, guards intact.
template <class TRecord>
void ExpectStores(TRandom& rnd) {
    constexpr int kLimbs = static_cast<int>(std::tuple_size_v<TRecord>) - 1;
    Word w[(kLimbs + 1) / 2];
    for (Word& x : w) x = (Word{rnd.Word()} << 32 | rnd.Word()) | (Word{1} << 63) | 1;
    for (const TRecordStores stores : StoreChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gRecordStores, stores);
        for (const TPlacement where : bigcalc::support::kPlacements) {
            const std::string path = std::string(StoresName(stores)) + ", " + PlacementName(where);
            for (int count = 1; count <= kLimbs; ++count) {
                SCOPED_TRACE(path + ", StoreLimbs of " + std::to_string(count) + " limbs");
                TGuarded<TRecord> g(where);
                rnd.FillJunk(g.rec);
                arifmetic::detail::StoreLimbs(w, static_cast<std::uint32_t>(count), g.rec);
                TRecord want{};
                want[0] = static_cast<std::uint32_t>(count);
                for (int k = 0; k < count; ++k)
                    want[static_cast<std::size_t>(k + 1)] =
                        static_cast<std::uint32_t>(w[k / 2] >> (32 * (k % 2)));
                ASSERT_TRUE(SameWords(g.rec, want));
                ASSERT_TRUE(GuardsIntact(g));
            }
            for (int words = 1; words <= (kLimbs + 1) / 2; ++words)
                for (int zeros = 0; zeros <= 2 && zeros < words; ++zeros) {
                    SCOPED_TRACE(path + ", StoreWords of " + std::to_string(words) +
                                 " words, top " + std::to_string(zeros) + " zero");
                    Word v[(kLimbs + 1) / 2] = {};
                    std::copy(w, w + words - zeros, v);
                    if (2 * words > kLimbs) v[words - 1] &= 0xFFFFFFFFu;  // fits the record
                    TGuarded<TRecord> g(where);
                    rnd.FillJunk(g.rec);
                    arifmetic::detail::StoreWords(v, words, g.rec);
                    mpz_class value;
                    mpz_import(value.get_mpz_t(), static_cast<std::size_t>(words), -1, sizeof(Word),
                               0, 0, v);
                    ASSERT_TRUE(Holds(g.rec, value));
                    ASSERT_TRUE(GuardsIntact(g));
                }
            SCOPED_TRACE(path + ", SetZero");
            TGuarded<TRecord> g(where);
            rnd.FillJunk(g.rec);
            arifmetic::detail::SetZero(g.rec);
            TRecord zero{};
            zero[0] = 1;
            ASSERT_TRUE(SameWords(g.rec, zero));
            ASSERT_TRUE(GuardsIntact(g));
        }
    }
}

TEST(RecordStores, StoresOfANumber) {
    TRandom rnd("number stores");
    ExpectStores<TBigNum>(rnd);
}

TEST(RecordStores, StoresOfAProduct) {
    TRandom rnd("product stores");
    ExpectStores<TBigProduct>(rnd);
}

// The routines whose results go through the stores, on each path: every
// result word checked by the record checks (junk-filled, guarded outputs),
// at operand sizes that give every tail length class.
TEST(RecordStores, RoutinesOnEveryStorePath) {
    TRandom rnd("routines on store paths");
    const int counts[] = {1, 2, 3, 5, 8, 9, 16, 17, 24, 33, 40, 48, 57, 64, 65};
    for (const TRecordStores stores : StoreChoices()) {
        const bigcalc::support::TScopedChoice choice(arifmetic::detail::gRecordStores, stores);
        for (const TPlacement where : bigcalc::support::kPlacements) {
            SetDefaultPlacement(where);
            for (const int ca : counts)
                for (const int cb : {1, 4, ca}) {
                    SCOPED_TRACE(std::string(StoresName(stores)) + ", " + PlacementName(where) +
                                 ", counts " + std::to_string(ca) + " and " + std::to_string(cb));
                    const mpz_class a = rnd.Limbs(ca), b = rnd.Limbs(cb), c = rnd.Limbs(ca);
                    const mpz_class sum = a + b;
                    const mpz_class reduced = c != 0 && sum >= c ? mpz_class(sum - c) : sum;
                    EXPECT_TRUE(CheckAddMod(a, b, c, reduced, rnd));
                    const mpz_class minuend = a > b ? a : mpz_class(a + c);
                    const int n = SubModCount(a, b, c);
                    mpz_class diff = minuend - b;
                    if (diff < 0) diff += mpz_class(1) << (32 * n);
                    EXPECT_TRUE(CheckSubMod(a, b, c, diff, n, rnd));
                    EXPECT_TRUE(CheckMulProduct(a, b, false, a * b, rnd));
                }
        }
        SetDefaultPlacement(TPlacement::Aligned8);
    }
}

}  // namespace
