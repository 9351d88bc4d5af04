// Kernels on runs of limbs (least significant first), shared by the routines
// of the module. Runs are spans, so that library assertions check every
// index in the test builds at no cost in the others.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "arifmetic.h"
#include "words.h"

namespace arifmetic::detail {

using Limbs = std::span<std::uint32_t>;

// Limbs 1..count of a number or product record.
template <std::size_t N>
Limbs LimbsOf(std::array<std::uint32_t, N>& r) {
    return std::span(r).subspan(1, r[0]);
}

// Sets a record to zero: count 1, every limb cleared (word 0 with limb 1,
// then the tail by ClearRecordWords' fixed rows).
template <std::size_t N>
void SetZero(std::array<std::uint32_t, N>& r) {
    const Word one = 1;
    std::memcpy(r.data(), &one, sizeof one);
    ClearRecordWords(r, 1);
}

// x <- x * 2^s in place, 0 <= s <= 31; returns the bits shifted out of the
// top limb.
std::uint32_t ShiftLeft(Limbs x, int s);

// x <- x div 2^s in place, 0 <= s <= 31.
void ShiftRight(Limbs x, int s);

}  // namespace arifmetic::detail
