// Kernels on 64-bit words, the working form of the heavy routines.
//
// A record's 32-bit limbs, least significant first, are on a little-endian
// machine the same bytes as 64-bit words over pairs of limbs, so a routine
// loads its operands into local word arrays, computes there, and stores the
// result back. Kernels take raw pointers and sizes in the style of GMP's mpn
// layer: results first, then inputs, then sizes; sizes are at least 1 unless
// a contract says otherwise.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "arifmetic.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace arifmetic::detail {

static_assert(std::endian::native == std::endian::little,
              "records are read as 64-bit words over pairs of limbs");

using Word = std::uint64_t;
__extension__ typedef unsigned __int128 DWord;  // a GCC and Clang extension
__extension__ typedef __int128 SDWord;          // signed, for carries that may be -1

constexpr int kNumWords = (kMaxLimbs + 1) / 2;             // 33: a TBigNum
constexpr int kProductWords = (kMaxProductLimbs + 1) / 2;  // 66: a TBigProduct

// The bits of x that a shift left by s, 0 <= s <= 63, moves into the word
// above (none for s = 0): x shifted right twice, by 1 and by 63 - s, so
// that no shift is by 64.
constexpr Word CarriedUp(Word x, int s) { return (x >> 1) >> (63 - s); }
// The bits of x that a shift right by s moves into the word below.
constexpr Word CarriedDown(Word x, int s) { return (x << 1) << (63 - s); }

// Number of significant words of w[0..n), at least 1.
inline int Significant(const Word* w, int n) {
    while (n > 1 && w[n - 1] == 0) --n;
    return n;
}

// w[0..(count + 1) / 2) <- limbs 1..count of a record; returns the number of
// significant words, at least 1. Words of w above those are not written.
// Word by word (8-byte loads through memcpy), with a lone top limb on its
// own: no call of memcpy for a few words.
template <std::size_t N>
int LoadWords(const std::array<std::uint32_t, N>& r, Word* w) {
    const std::uint32_t count = r[0];
    assert(count >= 1 && count < N);
    // A record's count is 1..N-1: said to the optimizer as well, which else
    // takes w[0] for unwritten after a count of 0 (g++ -O3 warned so).
    if (count < 1 || count >= N) __builtin_unreachable();
    const std::uint32_t* p = r.data() + 1;
    const int whole = static_cast<int>(count / 2);
    for (int i = 0; i < whole; ++i, p += 2) {
#if defined(__GNUC__)
        __asm__("" : "+r"(p));  // keeps g++ from making the loop a memcpy call
#endif
        std::memcpy(w + i, p, sizeof(Word));
    }
    int words = whole;
    if (count & 1) w[words++] = *p;  // a lone top limb, as one whole word
    while (words > 1 && w[words - 1] == 0) --words;
    return words;
}

// The top word of a record's value: limbs count - 1 and count, or the lone
// limb count when the count is odd.
template <std::size_t N>
inline Word TopWord(const std::array<std::uint32_t, N>& r) {
    const std::uint32_t count = r[0];
    assert(count >= 1 && count < N);
    if (count & 1) return r[count];
    Word w;
    std::memcpy(&w, r.data() + count - 1, sizeof w);
    return w;
}

// w[0..n) <- limbs 1..count of r shifted left by s bits, 0 <= s <= 63,
// n = (count + 1) / 2; returns the bits shifted out of the top word. The
// load and the normalising shift of a division in one pass from the top
// down, each word read once from the record (8-byte loads through memcpy, a
// lone top limb on its own).
template <std::size_t N>
Word LoadShiftedWords(const std::array<std::uint32_t, N>& r, int n, int s, Word* w);
template <std::size_t N>
Word LoadShiftedWords(const std::array<std::uint32_t, N>& r, int s, Word* w) {
    return LoadShiftedWords(r, static_cast<int>((r[0] + 1) / 2), s, w);
}

// The same for a record of n = (count + 1) / 2 words that the caller knows
// (with n known when compiled, straight code).
template <std::size_t N>
inline Word LoadShiftedWords(const std::array<std::uint32_t, N>& r, int n, int s, Word* w) {
    assert(n == static_cast<int>((r[0] + 1) / 2));
    const auto* const p = reinterpret_cast<const unsigned char*>(r.data() + 1);
    Word high = TopWord(r);
    const Word out = CarriedUp(high, s);
    for (int i = n - 1; i > 0; --i) {
        Word low;
        std::memcpy(&low, p + 8 * (i - 1), sizeof low);
        w[i] = (high << s) | CarriedUp(low, s);
        high = low;
    }
    w[0] = high << s;
    return out;
}

// w[from..to) <- 0.
inline void ClearWords(Word* w, int from, int to) {
    if (to > from) std::memset(w + from, 0, static_cast<std::size_t>(to - from) * sizeof(Word));
}

// The count in 32-bit limbs of w[0..words), at least 1.
inline std::uint32_t LimbCount(const Word* w, int words) {
    while (words > 1 && w[words - 1] == 0) --words;
    return static_cast<std::uint32_t>(2 * words - ((w[words - 1] >> 32) == 0 ? 1 : 0));
}

// How ClearRecordWords covers a tail of more than 32 bytes: rows of 16-byte
// SSE2 stores (every x86-64 processor) or of 32-byte AVX stores. Chosen at
// start-up from the processor's features (and the operating system's
// keeping of the wide registers); tests set it to reach each path. (Rows
// of 64-byte AVX-512 stores measured slower than the 32-byte ones on Zen
// 5, and at times twice as slow in a routine: not used.)
enum class TRecordStores : int { Sse2, Avx };
extern TRecordStores gRecordStores;
// The widest stores this processor and system can run.
TRecordStores WidestRecordStores();

#if defined(__x86_64__) && defined(__GNUC__)
// kWide stores of 32 zero bytes from p and as many ending at end, all
// inside r, in one block of assembly. Registers: p and end as named; ymm0
// zero. Ends with vzeroupper: only for code that holds no values in wide
// registers.
template <int kWide, std::size_t N>
inline void WideZeroRows(std::array<std::uint32_t, N>& r, unsigned char* p, unsigned char* end) {
    // clang-format off
    __asm__ volatile(
        "vpxor %%xmm0, %%xmm0, %%xmm0\n\t"
        ".set .Lbigcalc_r, 0\n\t"
        ".rept %c[wide]\n\t"
        "vmovdqu %%ymm0, 32 * .Lbigcalc_r(%[p])\n\t"
        "vmovdqu %%ymm0, -32 - 32 * .Lbigcalc_r(%[end])\n\t"
        ".set .Lbigcalc_r, .Lbigcalc_r + 1\n\t"
        ".endr\n\t"
        "vzeroupper"
        : "+m"(r)
        : [p] "r"(p), [end] "r"(end), [wide] "i"(kWide)
        : "xmm0");
    // clang-format on
}
#endif

// ---- Records across a page boundary ----
//
// A store over a 4 KB page boundary costs some 6.5 ns on Zen 5 (two stores,
// one on each side of it, nothing extra), and the rows of a tail's clear
// cross one wherever it falls in the tail. The short routines check their
// result's place on entry (one compare of its address) and run a copy of
// their code whose clears split a run at the boundary; the common case
// keeps its code as it was. (A test and a call inside ClearRecordWords
// made SubMod save registers on every call, 0.45 ns.)

constexpr std::uintptr_t kPageBytes = 4096;

// Whether the bytes [p, end), p < end, lie on two pages.
inline bool AcrossPages(const unsigned char* p, const unsigned char* end) {
    return ((reinterpret_cast<std::uintptr_t>(p) ^ (reinterpret_cast<std::uintptr_t>(end) - 1)) >>
            12) != 0;
}

// Whether record r lies on two pages.
template <std::size_t N>
inline bool AcrossPages(const std::array<std::uint32_t, N>& r) {
    static_assert(4 * N <= kPageBytes);
    return (reinterpret_cast<std::uintptr_t>(r.data()) & (kPageBytes - 1)) > kPageBytes - 4 * N;
}

// [p, p + length) <- 0 for a run within one page, its length a multiple of
// 4: rows of kRow bytes (32: AVX, ending with vzeroupper; 16: SSE2) from p
// and one ending at the run's end; shorter runs by two 16 or 8-byte stores
// or one of 4.
template <int kRow>
inline void ClearWithinPage(unsigned char* p, std::size_t length) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (kRow == 32) {
        if (length >= 32) {
            // Registers: p the next row; left the bytes from p to the last
            // row's start (stored first); ymm0 zero.
            std::size_t left = length - 32;
            // clang-format off
            __asm__ volatile(
                "vpxor %%xmm0, %%xmm0, %%xmm0\n\t"
                "vmovdqu %%ymm0, (%[p], %[left])\n\t"
                "jmp 2f\n\t"
                "1:\n\t"
                "vmovdqu %%ymm0, (%[p])\n\t"
                "add $32, %[p]\n\t"
                "sub $32, %[left]\n\t"
                "2:\n\t"
                "cmp $32, %[left]\n\t"
                "jae 1b\n\t"
                "test %[left], %[left]\n\t"
                "jz 3f\n\t"
                "vmovdqu %%ymm0, (%[p])\n\t"
                "3:\n\t"
                "vzeroupper"
                : [p] "+r"(p), [left] "+r"(left)
                :
                : "xmm0", "cc", "memory");
            // clang-format on
            return;
        }
    }
#endif
    if (length >= 16) {
#if defined(__x86_64__)
        const __m128i zero = _mm_setzero_si128();
        for (std::size_t i = 0; i + 16 < length; i += 16) {
#if defined(__GNUC__)
            __asm__("" : "+r"(i));  // a loop of stores, not a call of memset
#endif
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), zero);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + length - 16), zero);
#else
        std::memset(p, 0, length);
#endif
    } else if (length >= 8) {
        const Word none = 0;
        std::memcpy(p, &none, sizeof none);
        std::memcpy(p + length - 8, &none, sizeof none);
    } else if (length == 4) {
        const std::uint32_t none = 0;
        std::memcpy(p, &none, sizeof none);
    }
}

// [p, end) <- 0 for a run across one page boundary, its length a multiple
// of 4, on each side of the boundary (the page start of the run's last
// byte): rows of 32 bytes on the AVX path (gRecordStores), of 16 on SSE2.
inline void ClearAcrossPages(unsigned char* p, unsigned char* end) {
    auto* const boundary =
        end - 1 - ((reinterpret_cast<std::uintptr_t>(end) - 1) & (kPageBytes - 1));
    if (gRecordStores == TRecordStores::Avx) {
        ClearWithinPage<32>(p, static_cast<std::size_t>(boundary - p));
        ClearWithinPage<32>(boundary, static_cast<std::size_t>(end - boundary));
    } else {
        ClearWithinPage<16>(p, static_cast<std::size_t>(boundary - p));
        ClearWithinPage<16>(boundary, static_cast<std::size_t>(end - boundary));
    }
}

// Words [from, N / 2) of r <- 0, taking r as 64-bit words (word k holds
// limbs 2k and 2k + 1), 1 <= from <= N / 2: the tail that a routine leaves
// after the words it writes. The tail (up to 4N - 8 bytes) is covered as
// memset covers a short run: a fixed row of stores from its start and
// another ending at the record's end, overlapping in the middle, picked by
// the tail's length class (the overlap covers the ragged ends). No loop,
// no call: the wide stores are inline assembly behind a test of
// gRecordStores, as the shipped build targets generic x86-64.
//
// kAcross (for a record that may lie across a page boundary) tests the tail
// first and clears a tail across one on each side of it (ClearAcrossPages).
template <bool kAcross = false, std::size_t N>
inline void ClearRecordWords(std::array<std::uint32_t, N>& r, int from) {
    static_assert(N % 2 == 0 && N <= 132);
    assert(from >= 1 && 2 * static_cast<std::size_t>(from) <= N);
    auto* const p = reinterpret_cast<unsigned char*>(r.data() + 2 * from);
    auto* const end = reinterpret_cast<unsigned char*>(r.data() + N);
    const std::size_t length = static_cast<std::size_t>(end - p);
    if (length == 0) return;
    if constexpr (kAcross)
        if (AcrossPages(p, end)) return ClearAcrossPages(p, end);
    if (length <= 32) {  // one or two pairs of narrow stores on every path
        if (length > 16) {
#if defined(__x86_64__)
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), zero);
#else
            std::memset(p, 0, 32);
            std::memset(end - 32, 0, 32);
#endif
        } else {
            const Word none = 0;
            std::memcpy(p, &none, sizeof none);
            std::memcpy(end - 8, &none, sizeof none);
        }
        return;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (gRecordStores == TRecordStores::Avx) {
        if (length > 128) {
            if (length > 256) {  // only a product record's tails are this long
                WideZeroRows<8>(r, p, end);
                if (length > 512) std::memset(p + 256, 0, 16);  // up to 520 bytes
            } else {
                WideZeroRows<4>(r, p, end);
            }
        } else if (length > 64) {
            WideZeroRows<2>(r, p, end);
        } else {
            WideZeroRows<1>(r, p, end);
        }
        return;
    }
#endif
    // Stores of `count` x 16 bytes at p and ending at `end`.
    const auto both = [p, end](auto count) {
        constexpr int kCount = decltype(count)::value;
#if defined(__x86_64__)
        const __m128i zero = _mm_setzero_si128();
        for (int i = 0; i < kCount; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * i), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16 * (i + 1)), zero);
        }
#else
        const unsigned char zero[16] = {};
        for (int i = 0; i < kCount; ++i) {
            std::memcpy(p + 16 * i, zero, 16);
            std::memcpy(end - 16 * (i + 1), zero, 16);
        }
#endif
    };
    if (length > 128) {
        if (length > 256) {  // only a product record's tails are this long
            both(std::integral_constant<int, 16>{});
            if (length > 512) std::memset(p + 256, 0, 16);  // up to 520 bytes
        } else {
            both(std::integral_constant<int, 8>{});
        }
    } else if (length > 64) {
        both(std::integral_constant<int, 4>{});
    } else {
        both(std::integral_constant<int, 2>{});
    }
}

// Words [from, N / 2) of r <- 0 as ClearRecordWords does, for a tail of
// at least 128 bytes known when compiled, on the AVX path in 32-byte stores
// that stay inside a cache line where they can: one at the tail's start,
// aligned ones from the next 32-byte boundary, two ending at the record's
// end. Registers: p the tail's start, q its next 32-byte boundary, end the
// record's end; ymm0 zero. Other tails and paths on ClearRecordWords.
// kAcross (for a record that may lie across a page boundary) clears a tail
// whose end rows would cross one on each side of it (ClearAcrossPages);
// the aligned rows between never cross.
template <int from, bool kAcross = false, std::size_t N>
inline void ClearRecordTail(std::array<std::uint32_t, N>& r) {
    constexpr int kLength = static_cast<int>(4 * N) - 8 * from;
    if constexpr (kLength >= 128) {
        if (gRecordStores == TRecordStores::Avx) {
            auto* const p = reinterpret_cast<unsigned char*>(r.data() + 2 * from);
            auto* const end = reinterpret_cast<unsigned char*>(r.data() + N);
            if constexpr (kAcross)
                if (AcrossPages(p, p + 32) || AcrossPages(end - 64, end))
                    return ClearAcrossPages(p, end);
            auto* const q = p + (32 - (reinterpret_cast<std::uintptr_t>(p) & 31));
            // q + 32 kAligned <= p + 32 + 32 kAligned <= end, and
            // q + 32 kAligned >= p + 1 + 32 kAligned > end - 64.
            constexpr int kAligned = (kLength - 32) / 32;
            // clang-format off
            __asm__ volatile(
                "vpxor %%xmm0, %%xmm0, %%xmm0\n\t"
                "vmovdqu %%ymm0, (%[p])\n\t"
                ".set .Lbigcalc_t, 0\n\t"
                ".rept %c[aligned]\n\t"
                "vmovdqa %%ymm0, 32 * .Lbigcalc_t(%[q])\n\t"
                ".set .Lbigcalc_t, .Lbigcalc_t + 1\n\t"
                ".endr\n\t"
                "vmovdqu %%ymm0, -64(%[end])\n\t"
                "vmovdqu %%ymm0, -32(%[end])\n\t"
                "vzeroupper"
                : "+m"(r)
                : [p] "r"(p), [q] "r"(q), [end] "r"(end), [aligned] "i"(kAligned)
                : "xmm0");
            // clang-format on
            return;
        }
    }
    ClearRecordWords<kAcross>(r, from);
}

// The count in limbs of a product of `words` words whose top word is `top`,
// its words in r from limb 1 (the top word read back only when zero).
template <std::size_t N>
inline std::uint32_t ProductCount(const std::array<std::uint32_t, N>& r, int words, Word top) {
    while (top == 0 && words > 1) {
        --words;
        std::memcpy(&top, r.data() + 2 * words - 1, sizeof top);
    }
    return static_cast<std::uint32_t>(2 * words - ((top >> 32) == 0 ? 1 : 0));
}

// r <- the first `count` limbs of w, with that count (kept as it is, zero
// top limbs and all), the rest of r cleared. Words of 8 bytes, and a lone
// top limb on its own (with count = N - 1 a whole top word would pass the
// record's end); the tail cleared first, by fixed rows of stores.
template <std::size_t N>
void StoreLimbs(const Word* w, std::uint32_t count, std::array<std::uint32_t, N>& r) {
    assert(count >= 1 && count < N);
    ClearRecordWords(r, std::max<int>(1, static_cast<int>(count / 2)));  // from limb count - 1 up
    std::uint32_t* p = r.data() + 1;
    const Word* const end = w + count / 2;
    for (; w < end; ++w, p += 2) {
#if defined(__GNUC__)
        __asm__("" : "+r"(p));  // a loop of stores, not a call of memcpy
#endif
        std::memcpy(p, w, sizeof(Word));
    }
    if (count & 1) *p = static_cast<std::uint32_t>(*w);
    r[0] = count;
}

// r <- w[0..words) in normal form, the rest of r cleared. The value must fit
// the record.
template <std::size_t N>
void StoreWords(const Word* w, int words, std::array<std::uint32_t, N>& r) {
    words = Significant(w, words);
    StoreLimbs(w, LimbCount(w, words), r);
}

// The same in two steps for a result known in advance to fit `words`
// words, 1 <= words <= N / 2: ClearAboveWords(r, words) clears r's limbs
// above those words, which does not wait for the value (the stores can run
// while it is computed; r's old contents must be read by then), and
// FinishWords(w, words, r) writes the words, zero top words and all, and
// the count of the value.
template <std::size_t N>
inline void ClearAboveWords(std::array<std::uint32_t, N>& r, int words) {
    ClearRecordWords(r, words);  // limbs 2 words and up; limb 2 words is written again
}

template <std::size_t N>
void FinishWords(const Word* w, int words, std::array<std::uint32_t, N>& r) {
    assert(words >= 1 && 2 * static_cast<std::size_t>(words) <= N);
    // Whole 8-byte words up to limb N - 2; a word reaching limb N (with
    // words = N / 2) is stored as its low limb, its high one being zero.
    const int whole = std::min(words, static_cast<int>(N / 2) - 1);
    std::uint32_t* p = r.data() + 1;
    for (int i = 0; i < whole; ++i, p += 2) {
#if defined(__GNUC__)
        __asm__("" : "+r"(p));  // a loop of stores, not a call of memcpy
#endif
        std::memcpy(p, w + i, sizeof(Word));
    }
    if (words > whole) {
        assert((w[whole] >> 32) == 0);
        *p = static_cast<std::uint32_t>(w[whole]);
    }
    r[0] = LimbCount(w, words);
}

// r <- u[0..words) div 2^s, 0 <= s <= 63, and the count of that value: the
// denormalising shift of a division's remainder and its store in one pass.
// The value must fit `words` words, 1 <= words <= N / 2 (a word reaching
// limb N is stored as its low limb, as FinishWords does); r's limbs above
// are left to ClearAboveWords.
template <std::size_t N>
void FinishShiftedWords(const Word* u, int words, int s, std::array<std::uint32_t, N>& r) {
    assert(words >= 1 && 2 * static_cast<std::size_t>(words) <= N);
    auto* const p = reinterpret_cast<unsigned char*>(r.data() + 1);
    int top = 0;  // the highest non-zero word so far, and its value
    Word topWord = 0;
    for (int i = 0; i + 1 < words; ++i) {
        const Word w = (u[i] >> s) | CarriedDown(u[i + 1], s);
        std::memcpy(p + 8 * i, &w, sizeof w);
        if (w != 0) {
            top = i;
            topWord = w;
        }
    }
    const Word last = u[words - 1] >> s;
    if (2 * static_cast<std::size_t>(words) < N) {
        std::memcpy(p + 8 * (words - 1), &last, sizeof last);
    } else {
        assert((last >> 32) == 0);
        r[N - 1] = static_cast<std::uint32_t>(last);
    }
    if (last != 0) {
        top = words - 1;
        topWord = last;
    }
    r[0] = static_cast<std::uint32_t>(2 * top + 2 - ((topWord >> 32) == 0 ? 1 : 0));
}

// ---- Linear kernels ----

// r <- a + b over n words (n may be 0); returns the carry.
Word AddN(Word* r, const Word* a, const Word* b, int n);
// r <- a - b over n words (n may be 0); returns the borrow.
Word SubN(Word* r, const Word* a, const Word* b, int n);
// -1, 0, 1 as a < b, a = b, a > b, over n words each.
int CompareN(const Word* a, const Word* b, int n);
// r <- a * 2^s over n words, 0 <= s <= 63; returns the bits shifted out.
Word ShiftLeftN(Word* r, const Word* a, int n, int s);
// r <- a div 2^s over n words, 0 <= s <= 63.
void ShiftRightN(Word* r, const Word* a, int n, int s);

// ---- Multiplication ----

// p[0..an+bn) <- a * b. p must not overlap a or b.
void MulN(Word* p, const Word* a, int an, const Word* b, int bn);
// p[0..2n) <- a * a, cheaper than MulN(a, a). p must not overlap a.
void SqrN(Word* p, const Word* a, int n);
// Whether SqrN and Montgomery's REDC of n words run on the mulx/adx rows
// taken eight at once over m (or a) in chunks of eight words, where gUseAdx
// is set: multiples of eight from 16 words (SqrN takes the basecase up to
// kBasecaseWords first).
constexpr bool OnBlocksOfEight(int n) { return n % 8 == 0 && n >= 16; }
// REDC's rows for n words (OnBlocksOfEight(n)) on those blocks: with q the
// multiple of m that clears t[0..n), t[n..2n) + (the result) 2^(128n) <-
// (t + q m) / R, R = 2^(64n); t[0..n) is left undefined. -1/m mod 2^64 given.
// mulx/adcx/adox, so only where gUseAdx is set.
Word ReduceInBlocksOfEight(Word* t, const Word* m, int n, Word minusInverse);
// p[0..w) <- A * B, w the returned word count (their words added; A and B
// may be one record, which is squared). p has room for kProductWords.
int MultiplyRecords(const TBigNum& a, const TBigNum& b, Word* p);
// r[0..n) <- a[0..n) * b + carry; returns the carry word. n may be 0, and
// r may be a.
Word Mul1(Word* r, const Word* a, int n, Word b, Word carry);
// r[0..n) += a[0..n) * b; returns the carry word. n may be 0.
Word AddMul1(Word* r, const Word* a, int n, Word b);
// r[0..n) -= a[0..n) * b; returns the borrow word. n may be 0.
Word SubMul1(Word* r, const Word* a, int n, Word b);

// Whether Mul1, AddMul1 and SubMul1 run on mulx/adcx/adox kernels, and
// short products on MulBasecase: set at start-up from the processor's
// features; tests clear it to reach the portable kernels.
extern bool gUseAdx;

// The longest operand, in words, that MulBasecase takes, and the longest
// that its rows take in one piece.
constexpr int kBasecaseWords = 16;
constexpr int kBasecaseRowWords = 8;
// From this many words of both operands up to kNumWords, MulN takes one
// Karatsuba step on the mulx path, the products of the halves on the
// basecase (in pieces past kBasecaseWords).
constexpr int kKaratsubaWords = 26;
// p[0..an+bn) <- a * b for 1 <= bn <= an <= kBasecaseWords; returns the
// product's top word p[an + bn - 1]. Rows unrolled for the length an and no
// call per row, with the product's pending words in registers; an operand
// longer than kBasecaseRowWords words in two pieces, the second's rows
// adding its product over the first's in place (or, b that short and a's
// second piece of at most 4 words, on the rows of b, one per word of a).
// mulx/adcx/adox, so only where gUseAdx could be
// set. p, a and b are the addresses of their low words at any alignment (a
// record's limb 1 will do): the kernel reads and writes them as 8-byte
// loads and stores. p must not overlap a or b.
Word MulBasecase(void* p, const void* a, int an, const void* b, int bn);

// The short products' fixed kernels: R <- A * B for A of n words and B of
// bn <= n words, n <= kShortProductWords, one kernel per pair (a and b the
// addresses of their limb 1; R distinct from both), both lengths unrolled:
// R's tail cleared by fixed rows of stores, the product's words, the count.
// mulx/adcx/adox, so only where gUseAdx is set. Tables [n - 1][bn - 1],
// null where bn > n.
constexpr int kShortProductWords = kBasecaseRowWords;
template <std::size_t N>
using ShortProductKernel = void (*)(const void* a, const void* b, std::array<std::uint32_t, N>& r);
template <std::size_t N>
using ShortProductTable =
    std::array<std::array<ShortProductKernel<N>, kShortProductWords>, kShortProductWords>;
extern const ShortProductTable<kMaxProductLimbs + 1> kShortProducts;  // into a TBigProduct
extern const ShortProductTable<kMaxLimbs + 1> kShortNumProducts;      // into a TBigNum
// The same for a result across a page boundary (ClearRecordTail<.., true>).
extern const ShortProductTable<kMaxProductLimbs + 1> kShortProductsAcross;
extern const ShortProductTable<kMaxLimbs + 1> kShortNumProductsAcross;

// 1/x mod 2^64 for odd x, by Newton's iteration: each step doubles the
// number of correct low bits, from the 3 that x itself has.
inline Word InverseOfOdd(Word x) {
    Word y = x;
    for (int i = 0; i < 5; ++i) y *= 2 - x * y;
    return y;
}

// ---- Division ----

// floor((2^128 - 1) / d) - 2^64 for d with its highest bit set: the 128-bit
// quotient of (~d, 2^64 - 1) by d, which fits a word since ~d < d. On
// x86-64 at run time one divq (the compilers make a call of a 128-bit
// division routine of it); at compile time, and elsewhere, in C++.
constexpr Word ReciprocalWord(Word d) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!std::is_constant_evaluated()) {
        Word q, r;
        // rdx:rax = (~d, 2^64 - 1), divided by d: q in rax, r in rdx.
        __asm__("divq %[d]" : "=a"(q), "=d"(r) : "a"(~Word{0}), "d"(~d), [d] "r"(d) : "cc");
        return q;
    }
#endif
    return static_cast<Word>((((DWord)~d) << 64 | ~Word{0}) / d);
}

// The divisor d (highest bit set) with its reciprocal floor((2^128 - 1) / d)
// - 2^64, for dividing two words by d with multiplications only (Möller and
// Granlund, "Improved division by invariant integers", 2011).
struct Reciprocal {
    Word d;
    Word v;
    constexpr explicit Reciprocal(Word divisor) : d(divisor), v(ReciprocalWord(divisor)) {}
    // The same from ReciprocalWord(divisor), found beforehand.
    constexpr Reciprocal(Word divisor, Word inverse) : d(divisor), v(inverse) {}
};

// q <- (u1, u0) div d, returns (u1, u0) mod d; requires u1 < d.
inline Word Div2By1(Word u1, Word u0, const Reciprocal& rec, Word& q) {
    DWord p = (DWord)rec.v * u1 + (((DWord)u1 << 64) | u0);
    Word q1 = static_cast<Word>(p >> 64) + 1;
    const Word q0 = static_cast<Word>(p);
    Word r = u0 - q1 * rec.d;
    if (r > q0) {
        --q1;
        r += rec.d;
    }
    if (r >= rec.d) {
        ++q1;
        r -= rec.d;
    }
    q = q1;
    return r;
}

// A two-word divisor (d1, d0), d1's highest bit set, with its reciprocal
// floor((2^192 - 1) / (d1, d0)) - 2^64, for dividing three words by it (the
// same paper, algorithms 5 and 6): the word reciprocal of d1 corrected by
// the contribution of d0.
struct Reciprocal2 {
    Word d1, d0, v;
    Reciprocal2(Word high, Word low) : Reciprocal2(high, low, ReciprocalWord(high)) {}
    // The same from ReciprocalWord(high), found beforehand.
    Reciprocal2(Word high, Word low, Word inverse) : d1(high), d0(low), v(inverse) {
        Word p = d1 * v + d0;  // the low word of (d1, 0) (2^64 + v) + d0, and so on
        if (p < d0) {          // d0 carried out of p: v one (or two) too large
            --v;
            if (p >= d1) {
                --v;
                p -= d1;
            }
            p -= d1;
        }
        const DWord t = (DWord)v * d0;
        const auto t1 = static_cast<Word>(t >> 64), t0 = static_cast<Word>(t);
        p += t1;
        if (p < t1) {
            --v;
            if (p > d1 || (p == d1 && t0 >= d0)) --v;
        }
    }
};

// a * b: returns the low word, the high one into hi. On x86-64 one mul in
// inline assembly, so that the product is two words to g++ (as a DWord,
// the unrolled division loops moved its halves through the stack).
inline Word MulWords(Word a, Word b, Word& hi) {
#if defined(__x86_64__) && defined(__GNUC__)
    Word lo;
    // rax = a, then rdx:rax = a * b.
    __asm__("mulq %[b]" : "=a"(lo), "=d"(hi) : "%a"(a), [b] "rm"(b) : "cc");
    return lo;
#else
    const DWord p = (DWord)a * b;
    hi = static_cast<Word>(p >> 64);
    return static_cast<Word>(p);
#endif
}

// (h, l) <- (h, l) + (bh, bl) and (h, l) - (bh, bl), modulo 2^128: pairs of
// words kept as words. (Built into one DWord, with the other values of an
// unrolled division loop live, pairs went through the stack in g++'s code,
// a store and a load on the digits' chain.)
inline void AddPair(Word& h, Word& l, Word bh, Word bl) {
    l += bl;
    h += bh + (l < bl);
}
inline void SubPair(Word& h, Word& l, Word bh, Word bl) {
    const Word borrow = l < bl;
    l -= bl;
    h -= bh + borrow;
}

// q <- (u2, u1, u0) div (d1, d0), (r1, r0) <- the remainder; requires
// (u2, u1) < (d1, d0). kPairFirst takes the constant pair (d1, d0) off
// before q d0, so that its subtraction runs beside that product on the
// digits' chain: for DivMod's two-word loop (8 limbs by 4 some 27 -> 25
// ns); MulMod's two-word loop and the longer loops measured slower so.
template <bool kPairFirst = false>
inline Word Div3By2(Word u2, Word u1, Word u0, const Reciprocal2& rec, Word& r1, Word& r0) {
    Word q;
    Word q0 = MulWords(rec.v, u2, q);
    AddPair(q, q0, u2, u1);
    // (r1, r0) <- (u1 - q d1, u0) - q d0 - (d1, d0), modulo 2^128.
    Word t1;
    const Word t0 = MulWords(q, rec.d0, t1);
    Word h = u1 - q * rec.d1, l = u0;
    if constexpr (kPairFirst) {
        SubPair(h, l, rec.d1, rec.d0);
        SubPair(h, l, t1, t0);
    } else {
        SubPair(h, l, t1, t0);
        SubPair(h, l, rec.d1, rec.d0);
    }
    ++q;
    if (h >= q0) {  // one too large
        --q;
        AddPair(h, l, rec.d1, rec.d0);
    }
    if (h > rec.d1 || (h == rec.d1 && l >= rec.d0)) {  // one too small (rare)
        ++q;
        SubPair(h, l, rec.d1, rec.d0);
    }
    r1 = h;
    r0 = l;
    return q;
}

// w held in a register of its own here: to g++, which else may load two
// neighbouring words as one 16-byte vector, a load that the two 8-byte
// stores just made of them (the division's operands, loaded shifted) do not
// forward to, a stall on the way to the first digit.
inline void InRegister(Word& w) {
#if defined(__GNUC__)
    __asm__("" : "+r"(w));
#else
    (void)w;
#endif
}

// Digit j of a quotient whose low word is at q (at any alignment, a
// record's limb 1 will do), unless q is null.
inline void StoreDigit(unsigned char* q, int j, Word digit) {
    if (q) std::memcpy(q + 8 * j, &digit, sizeof digit);
}

// r[0..n) <- a * 2^s mod 2^(64n), returns the bits shifted out, 0 <= s <=
// 63, as one loop for every s (no copy call when s = 0: CarriedUp is zero
// then). r may be a (the words are taken from the top down).
inline Word NormaliseInto(Word* r, const Word* a, int n, int s) {
    const Word out = CarriedUp(a[n - 1], s);
    for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | CarriedUp(a[i - 1], s);
    r[0] = a[0] << s;
    return out;
}

// The longest dividend, in words, that a one-word divisor divides word by
// word with the processor's division: below it, cheaper than normalising
// and forming a reciprocal.
constexpr int kHardwareDivisionWords = 2;

// The quotient's an words of a div d to q (StoreDigit), returns a mod d,
// for any d != 0: one division of the processor per word.
inline Word DivideByWordHardware(unsigned char* q, const Word* a, int an, Word d) {
    Word rem = 0;
    for (int j = an; j-- > 0;) {
#if defined(__x86_64__) && defined(__GNUC__)
        Word digit;
        // rdx:rax = (rem, a[j]), rem < d: the quotient fits rax.
        __asm__("divq %[d]" : "=a"(digit), "+d"(rem) : "a"(a[j]), [d] "r"(d) : "cc");
#else
        const DWord x = ((DWord)rem << 64) | a[j];
        const auto digit = static_cast<Word>(x / d);
        rem = static_cast<Word>(x % d);
#endif
        StoreDigit(q, j, digit);
    }
    return rem;
}

// The schoolbook division by a two-word divisor v on u (an + 1 words, an
// >= 2), both normalised already (rec holds v and its reciprocal), one
// three-by-two division a digit, the remainder in two registers: the
// quotient's an - 1 words to q (StoreDigit), u[0..2) <- the remainder,
// still shifted. Inline, for DivMod's short divisions. Step makes each
// digit: Div3By2, or Div3By2<true> in DivMod.
using ThreeByTwo = Word (*)(Word, Word, Word, const Reciprocal2&, Word&, Word&);
template <ThreeByTwo Step = Div3By2<>>
inline void DivideNormalisedByTwoWords(unsigned char* q, Word* u, int an, const Reciprocal2& rec) {
    Word r1 = u[an], r0 = u[an - 1];
    // Each word in a register of its own, before the loop and after it:
    // else g++ may load the pair as one vector, to match the stores below.
    InRegister(r1);
    InRegister(r0);
    for (int j = an - 2; j >= 0; --j) StoreDigit(q, j, Step(r1, r0, u[j], rec, r1, r0));
    InRegister(r1);
    InRegister(r0);
    u[0] = r0;
    u[1] = r1;
}

// q[0..an-bn+1) <- a div b, r[0..bn) <- a mod b, for an >= bn and b's top
// word non-zero; an <= kProductWords + 1, bn <= kNumWords. q may be null
// when only the remainder is wanted. No output may overlap an input.
void DivRemN(Word* q, Word* r, const Word* a, int an, const Word* b, int bn);

// The division loops of DivRemN on operands normalised already: the
// quotient's an - n + 1 words to q (the address of its low word at any
// alignment, a record's limb 1 will do; or null), u[0..n) <- the remainder,
// still shifted, for u of an + 1 words whose top n words are below v, and
// v of n >= 2 words with its highest bit set; an <= kProductWords + 1;
// inverse is ReciprocalWord(v[n - 1]), found beforehand so that its
// division runs while u is made (not read when gUseDivisionKernels is
// off). For callers that load and store their operands shifted (DivMod,
// MulMod), so that no pass copies them.
void DivideNormalised(unsigned char* q, Word* u, int an, const Word* v, int n, Word inverse);

// Whether DivRemN runs its division kernels (hardware division for short
// one-word cases, three-by-two trial digits, loops unrolled per divisor
// length): on from the start; tests clear it to reach the schoolbook loop
// with two-by-one trial digits that every divisor can take.
extern bool gUseDivisionKernels;

}  // namespace arifmetic::detail
