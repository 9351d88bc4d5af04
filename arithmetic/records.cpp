#include "records.h"

namespace arifmetic::detail {

int CompareRecordsWide(const TBigNum& a, const TBigNum& b, int n) {
    int k = n;  // words [k, n) compared equal
#if defined(__x86_64__)
    // Four words at a time from the top, as two 16-byte compares; the first
    // differing word is found again one by one below.
    const std::uint32_t* ap = a.data();
    const std::uint32_t* bp = b.data();
    for (; k >= 5; k -= 4) {
        const __m128i hi =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ap + 2 * k - 4)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp + 2 * k - 4)));
        const __m128i lo =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ap + 2 * k - 8)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp + 2 * k - 8)));
        if (_mm_movemask_epi8(_mm_and_si128(hi, lo)) != 0xFFFF) break;
    }
#endif
    return CompareRecords(a, b, k);
}

}  // namespace arifmetic::detail

namespace arifmetic::detail {

// __builtin_cpu_supports asks cpuid and, for the wide registers, xgetbv:
// a feature counts only when the operating system saves its registers.
TRecordStores WidestRecordStores() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx")) return TRecordStores::Avx;
#endif
    return TRecordStores::Sse2;
}

TRecordStores gRecordStores = WidestRecordStores();

}  // namespace arifmetic::detail
