#include "records.h"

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

TWideCompare WidestCompare() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return TWideCompare::Avx2;
#endif
    return TWideCompare::Sse2;
}

TWideCompare gWideCompare = WidestCompare();

}  // namespace arifmetic::detail
