#!/usr/bin/env bash
# Plants deliberate faults, one at a time, and shows whether the test
# suites catch each. A fault in the arithmetic is run against the families
# `ctest -L 'arithmetic|frontend'` (the known answers, the differential tests
# against GMP, the OpenSSL vectors, the word-level paths, the regression tests
# and the commands' tests) in the test preset's build; a fault marked tsan (a
# data race in the window's code) against `ctest -L 'frontend|window'` in the
# tsan preset's build, where ThreadSanitizer must report it.
#
#   scripts/planted-faults.sh [--worktree] [--sanitize] [--keep] [FAULT...]
#
# Everything happens in a copy of the tree under a temporary folder: the
# committed tree (HEAD) by default, or with --worktree the working tree as it
# is (tracked and untracked files, ignored ones left out). The repository
# itself is never written. Each fault is applied to the copy by an exact
# text patch that must match exactly once (else it is reported as "could not
# plant": the code has moved on and the patch needs updating), the copy is
# rebuilt and the suites run; the file is then put back byte for byte from
# the pristine copy and checked with cmp before the next fault.
#
# --sanitize builds with ASan + UBSan and the library's assertions (the
# sanitize preset; slower); the default is the test preset's RelWithDebInfo
# build, where a fault must show as a wrong value. Either is made without the
# window, with warnings allowed (a planted fault may leave a value unused).
# --keep keeps the temporary folder. FAULT names pick faults
# (see --list). Exits non-zero when a fault survives, cannot be planted, or
# the unmodified suites do not pass.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

# ---- The faults: name, file, text to find, text to put in its place, and
# optionally the build it is caught in (tsan; default the arithmetic's). ----
# Fields are separated by tabs; the texts are JSON strings. Rows of the same
# name are alternatives for versions of the code: the first that matches
# exactly once is planted; when none does, the fault is reported as "could
# not plant" and the script fails.
read -r -d '' FAULTS <<'TABLE' || true
carry-lost	arithmetic/addsub.cpp	"if (carry != 0 && n < detail::kNumWords) {"	"if (false && carry != 0 && n < detail::kNumWords) { /* planted: the carry out of the top word is lost */"
no-add-back	arithmetic/words.cpp	"if (negative) {"	"if (false && negative) { /* planted: no add-back */"
addmod-no-subtraction	arithmetic/addsub.cpp	"carry -= detail::SubRecords(s, s, c, n, &top);"	"(void)0; /* planted: C is never subtracted */"
addmod-top-word-stale	arithmetic/addsub.cpp	"        top = carry;\n"	"        /* planted: the top word not moved to the carry word */\n"
addmod-count-low-half	arithmetic/addsub.cpp	"((top >> 32) != 0 ? 1 : 0)"	"((top & 0xFFFFFFFFu) != 0 ? 1 : 0) /* planted: the top limb looked for in the word's low half */"
submod-borrow-lost	arithmetic/addsub.cpp	"    detail::SubRecords(d, d, b, n);\n"	"    for (int k = 0; k < n; ++k) detail::SetRecordWord(d, k, detail::RecordWord(d, k) - detail::RecordWord(b, k)); /* planted: no borrow between words */\n"
digit-627-lost	arithmetic/conversion.cpp	"    for (int c = count - 1; c-- > 0; out += kChunkDigits) PutChunk(chunks[c], out);\n"	"    for (int c = count - 1; c-- > 0; out += kChunkDigits) PutChunk(chunks[c], out);\n    if (text.size() == 627) text.pop_back(); /* planted: the 627th digit is not printed */\n"
mulproduct-count	arithmetic/multiply.cpp	"detail::StoreWords(w, Multiply(a, b, w), p);"	"detail::StoreWords(w, Multiply(a, b, w), p);\n    if (p[0] + 1 == a[0] + b[0]) p[0] += 1; /* planted: the count one too large */"
mulproduct-count	arithmetic/multiply.cpp	"detail::StoreLimbs(w, detail::LimbCount(w, words), p);"	"detail::StoreLimbs(w, detail::LimbCount(w, words), p);\n    if (p[0] + 1 == a[0] + b[0]) p[0] += 1; /* planted: the count one too large */"
submod-not-cleared	arithmetic/addsub.cpp	"    const std::uint32_t count = a[0];\n    if constexpr (kWords != 0) n = kWords;\n    detail::ClearRecordWords<kAcross>(d, n);"	"    const std::uint32_t count = a[0];\n    if constexpr (kWords != 0) n = kWords; /* planted: D is not cleared above its count */"
trial-digit-unrefined	arithmetic/words.cpp	"while ((DWord)qhat * vn >"	"while (false && (DWord)qhat * vn > /* planted: no refinement */"
montgomery-carry-lost	arithmetic/modpow.cpp	"if (carry || detail::CompareN(r, m, n) >= 0)"	"if ((void)carry, detail::CompareN(r, m, n) >= 0) /* planted: the carry is ignored */"
crt-carry-lost	arithmetic/modpow.cpp	"for (int i = mn; carry != 0; ++i) carry = ++r[i] == 0;"	"(void)carry; /* planted: the carry into the high words is lost */"
capacity-unchecked	arithmetic/conversion.cpp	"if (n == detail::kNumWords && (w[n - 1] >> 32) != 0) return 0;"	"/* planted: a 66th limb is not refused */"
ifma-carry-lost	arithmetic/montgomery52.cpp	"const Word carry = (low >> 52) + ((low & kMask52) != 0);"	"const Word carry = low >> 52; /* planted: the carry of the vanishing low limb is lost */"
ifma-ripple-lost	arithmetic/montgomery52.cpp	"const Lanes carried = ((generate << 1) + propagate) ^ propagate;"	"const Lanes carried = (generate << 1) | (0 & propagate); /* planted: carries do not ripple through full lanes */"
ifma-wrong-kernel	arithmetic/montgomery52.cpp	"kernel = kKernels[lanes / 8 - 1];"	"kernel = kKernels[lanes > 8 ? lanes / 8 - 2 : 0]; /* planted: one vector too few */"
record-carry-dropped	arithmetic/records.h	"        \"mov 8(%[a]), %%rax\\n\\t\"                                           \\\n"	"        \"clc\\n\\t\" /* planted: the carry dropped inside a block */       \\\n        \"mov 8(%[a]), %%rax\\n\\t\"                                           \\\n"
record-partial-block	arithmetic/records.h	"    long blocks = n / 4;"	"    long blocks = (n + 3) / 4; /* planted: the block loop runs over a partial block */"
record-tail-class	arithmetic/words.h	"    };\n    if (length > 128) {"	"    };\n    if (length > 144) { /* planted: tails of 129..144 bytes cleared as if of 128 */"
store-tail-short-avx	arithmetic/words.h	"                WideZeroRows<4>(r, p, end);"	"                WideZeroRows<2>(r, p, end); /* planted: 32-byte rows a class short for tails of 129..256 bytes */"
store-long-tail-dropped	arithmetic/words.h	"                WideZeroRows<8>(r, p, end);\n                if (length > 512) std::memset(p + 256, 0, 16);  // up to 520 bytes\n"	"                WideZeroRows<8>(r, p, end); /* planted: the last 8 bytes of a 520-byte tail left */\n"
store-path-not-chosen	arithmetic/records.cpp	"TRecordStores gRecordStores = WidestRecordStores();"	"TRecordStores gRecordStores = TRecordStores::Sse2; /* planted: the wide stores never chosen */"
page-split-upper-dropped	arithmetic/words.h	"        ClearWithinPage<32>(boundary, static_cast<std::size_t>(end - boundary));"	"        (void)boundary; /* planted: a tail across a page boundary not cleared above it */"
page-split-upper-dropped-sse2	arithmetic/words.h	"        ClearWithinPage<16>(boundary, static_cast<std::size_t>(end - boundary));"	"        (void)boundary; /* planted: a tail across a page boundary not cleared above it */"
page-split-size-class	arithmetic/words.h	"    } else if (length >= 8) {"	"    } else if (length >= 12) { /* planted: runs of 8 bytes beside a page boundary taken as of 4 */"
page-split-avx-end-row	arithmetic/words.h	"                \"vmovdqu %%ymm0, (%[p], %[left])\\n\\t\""	"                /* planted: the row ending at the run's end dropped */"
page-split-tail-untested	arithmetic/words.h	"        if (AcrossPages(p, end)) return ClearAcrossPages(p, end);"	"        if (true) return ClearAcrossPages(p, end); /* planted: every tail of a record across pages split, over the boundary or not */"
page-split-fixed-tail-short	arithmetic/words.h	"                    return ClearAcrossPages(p, end);"	"                    return ClearAcrossPages(p + 8, end); /* planted: a fixed tail across a page boundary cleared from a word too late */"
page-split-word-half-dropped	arithmetic/words.cpp	"            std::memcpy(q + sizeof low, &high, sizeof high);"	"            (void)high; /* planted: the high half of a product word over a page boundary not stored */"
addmod-onepass-carry-dropped	arithmetic/records.h	"        BIGCALC_ADD_SUB_WORD(\"16\")\n"	"        \"clc\\n\\t\" /* planted: the sum's carry into the block's second word dropped */\n        BIGCALC_ADD_SUB_WORD(\"16\")\n"
addmod-onepass-longer-modulus	arithmetic/addsub.cpp	"if (detail::gUseAdx && !zeroModulus && detail::RecordWords(c[0]) <= n) {"	"if (detail::gUseAdx && !zeroModulus && detail::RecordWords(c[0]) <= n + 1) { /* planted: a modulus one word longer than the sum on the one-pass path */"
addmod-fixed-carry-dropped	arithmetic/records.h	"        \"adcx .Lbigcalc_w(%[b]), %%rax\\n\\t\"\n"	"        \"clc\\n\\t\" /* planted: the sum's carry between words dropped */\n        \"adcx .Lbigcalc_w(%[b]), %%rax\\n\\t\"\n"
addmod-fixed-wrong-count	arithmetic/addsub.cpp	"case 6: return AddModInOnePass<6, kAcross>(a, b, c, s, n);"	"case 6: return AddModInOnePass<5, kAcross>(a, b, c, s, n); /* planted: 6 words on the 5-word pass */"
submod-fixed-borrow-dropped	arithmetic/records.h	"        \"sbb .Lbigcalc_w(%[b]), %%rax\\n\\t\"\n"	"        \"sub .Lbigcalc_w(%[b]), %%rax\\n\\t\" /* planted: the borrow between words dropped */\n"
submod-fixed-wrong-count	arithmetic/addsub.cpp	"case 6: return SubAbove<6, kAcross>(a, b, d, n);"	"case 6: return SubAbove<5, kAcross>(a, b, d, n); /* planted: 6 words on the 5-word difference */"
compare-stride	arithmetic/records.h	"for (; k >= 5; k -= 4) {"	"for (; k >= 5; k -= 5) { /* planted: the wide compare steps past a word */"
compare-avx2-half-block	arithmetic/records.h	"\"vpor %%ymm1, %%ymm0, %%ymm0\\n\\t\""	"\"vmovdqa %%ymm1, %%ymm0\\n\\t\" /* planted: the low half of each 64-byte block not compared */"
compare-avx2-short-step	arithmetic/records.h	"\"cmp $4, %[k]\\n\\t\""	"\"cmp $8, %[k]\\n\\t\" /* planted: 5 to 8 words left to the step over words 0..3 */"
compare-path-not-chosen	arithmetic/records.cpp	"TWideCompare gWideCompare = WidestCompare();"	"TWideCompare gWideCompare = TWideCompare::Sse2; /* planted: the AVX2 compare never chosen */"
horner-carry-dropped	arithmetic/conversion.cpp	"        carry = static_cast<Word>(t >> 64);\n"	"        carry = j + 1 < n ? 0 : static_cast<Word>(t >> 64); /* planted: the carry between words dropped */\n"
second-chain-remainder	arithmetic/conversion.cpp	"high = detail::Div2By1(high, q, ten19, w[i]);"	"high = detail::Div2By1(0, q, ten19, w[i]); /* planted: the second division drops its remainder */"
top-chunk-length	arithmetic/conversion.cpp	"while (length < kChunkDigits && top >= kPowersOfTen[length]) ++length;"	"while (length < kChunkDigits - 1 && top >= kPowersOfTen[length]) ++length; /* planted: a 19-digit top chunk written as 18 */"
ifma-product-carry-lost	arithmetic/montgomery52.cpp	"t[V - 1] = _mm512_add_epi64(_mm512_alignr_epi64(zero, t[V - 1], 1), hi[V - 1]);"	"t[V - 1] = _mm512_alignr_epi64(zero, t[V - 1], 1); /* planted: the top vector's high halves are lost */"
ifma-product-wrong-kernel	arithmetic/montgomery52.cpp	"kProductKernels[lanes / 8 - 1](cols, x, y, rows);"	"kProductKernels[lanes > 8 ? lanes / 8 - 2 : 0](cols, x, y, rows); /* planted: one vector too few */"
basecase-carry-dropped	arithmetic/words.cpp	"    \"adox %[lo], %[\" hi \"]\""	"    \"nop\" /* planted: the overflow chain's last carry dropped */"
basecase-wrong-length	arithmetic/words.cpp	"case 6: return BasecaseLoop<6, kOver>(p, x, y, bn);"	"case 6: return BasecaseLoop<5, kOver>(p, x, y, bn); /* planted: 6 words on the 5-word rows */"
basecase-pieces-carry-dropped	arithmetic/words.cpp	"    \"adox %[old], %[w0]\\n\\t\""	"    \"add %[old], %[w0]\\n\\t\" /* planted: the carry of the lower product's word onto the carry chain, its own carry dropped */"
basecase-pieces-written-over	arithmetic/words.cpp	"case 3: return BasecaseLoop<3, kOver>(p, x, y, bn);"	"case 3: return BasecaseLoop<3, false>(p, x, y, bn); /* planted: a 3-word high piece written over the product below */"
basecase-pieces-wrong-length	arithmetic/words.cpp	"if (an <= kBasecaseRowWords) return BasecaseRows(p, x, an, y, bn);"	"if (an <= kBasecaseRowWords + 1) return BasecaseRows(p, x, an, y, bn); /* planted: 9 words on the rows of 8 */"
basecase-rows-of-b-wrong-size	arithmetic/words.cpp	"if (bn <= kBasecaseRowWords && an - kBasecaseRowWords <= kTailRowWords)"	"if (bn <= kBasecaseRowWords + 1 && an - kBasecaseRowWords <= kTailRowWords) /* planted: a 9-word b on the rows of 8 */"
karatsuba-carry-dropped	arithmetic/words.cpp	"    AddSignedCarry(p, 3 * h, 2 * n, above);\n"	"    (void)above; /* planted: the carry into the top quarter lost */\n"
karatsuba-unequal-lengths	arithmetic/words.cpp	"if (an == bn && OnKaratsuba(an)) return MulKaratsuba(p, a, b, an);"	"if (an <= bn + 1 && OnKaratsuba(an)) return MulKaratsuba(p, a, b, an); /* planted: a product one word longer than b on Karatsuba's step */"
karatsuba-sign-ignored	arithmetic/words.cpp	"    if (aLess == bLess)\n"	"    if ((void)aLess, (void)bLess, true) /* planted: the middle product always taken away */\n"
pieces-rows-carry-dropped	arithmetic/words.cpp	"p[k + bn] = AddMul1(p + k, b, bn, a[k]);"	"p[k + bn] = 0 * AddMul1(p + k, b, bn, a[k]); /* planted: the carry words of the rows after the pieces lost */"
carry-loop-block-carry-dropped	arithmetic/words.cpp	"        BIGCALC_CARRY_WORD(op, \"16\", \"%%r10\")                              \\\n"	"        \"clc\\n\\t\" /* planted: the carry into a block's third word dropped */  \\\n        BIGCALC_CARRY_WORD(op, \"16\", \"%%r10\")                              \\\n"
carry-loop-word-left	arithmetic/words.cpp	"    long head = n % 4;                                                     \\\n"	"    long head = n % 4 == 0 ? 0 : n % 4 - 1; /* planted: a single word left out */ \\\n"
mont-adx-carry-lost	arithmetic/modpow.cpp	"    \"mov %[top], %[hi]\\n\\t\"                                               \\\n    \"mov $0, %[lo]\\n\\t\"                                                   \\\n    \"adox %[lo], %[hi]\\n\\t\"                                               \\\n"	"    \"mov %[top], %[hi]\\n\\t\"                                               \\\n    \"mov $0, %[lo]\\n\\t\"                                                   \\\n    /* planted: the overflow flag's carry into the top word is lost */ \\\n"
mont-adx-wrong-kernel	arithmetic/modpow.cpp	"MontgomeryMulAdx<N>(r, a, b, modulus)"	"MontgomeryMulAdx<(N == 7 ? 6 : N)>(r, a, b, modulus) /* planted: seven words on the six-word kernel */"
redc-adx-carry-lost	arithmetic/modpow.cpp	"        \"adox %%r9, %[hi]\\n\\t\" /* the row's carry word */                  \\\n"	"        /* planted: the overflow flag's last carry of each row lost */       \\\n"
redc-adx-wrong-length	arithmetic/modpow.cpp	"const long singles = kLeadingFour ? n % 4 : n % 8;"	"const long singles = kLeadingFour ? n % 4 : n % 8 == 7 ? 6 : n % 8; /* planted: rows of 8k + 7 words from 16 words run a word short */"
redc-adx-four-lost	arithmetic/modpow.cpp	"fours = kLeadingFour ? n / 4 % 2 : 0;"	"fours = 0; /* planted: below 16 words the block of four of 8k + 4..7 words skipped */"
square-rows-carry-lost	arithmetic/words.cpp	"        \"adox %%r9, %[hi]\\n\\t\" /* the row's carry word */\n"	"        /* planted: the overflow flag's last carry of each row of the square lost */\n"
square-rows-wrong-length	arithmetic/words.cpp	"        \"and $3, %[singles]\\n\\t\"\n"	"        \"and $1, %[singles]\\n\\t\" /* planted: rows of 4k + 2 and 4k + 3 words run short */\n"
diagonal-carry-lost	arithmetic/words.cpp	"        \"mov %[w], (%[p])\\n\\t\"\n"	"        \"mov %[w], (%[p])\\n\\t\"\n        \"clc\\n\\t\" /* planted: the doubling's carry out of each even word lost */\n"
diagonal-word-short	arithmetic/words.cpp	"return DoubleAddDiagonalAdx(p, a, n);"	"return DoubleAddDiagonalAdx(p, a, n - 1); /* planted: the top square and its words not doubled */"
mont2-carry-lost	arithmetic/modpow.cpp	"    above = above || last < sum;\n"	"    /* planted: the carry of the vanishing low halves lost past 2^128 */\n"
mont2-wrong-kernel	arithmetic/modpow.cpp	"if constexpr (N == 2) {\n            return MontgomeryMul2("	"if constexpr (N == 2 || N == 3) { /* planted: three words on the two-word kernel */\n            return MontgomeryMul2("
three-by-two-no-add-back	arithmetic/words.cpp	"if (overdrawn) {  // one too large: add v back"	"if (false) { /* planted: no add-back */"
three-by-two-borrow-dropped	arithmetic/words.cpp	"    const bool overdrawn = r1 < (r0 < borrow);\n    SubPair(r1, r0, 0, borrow);"	"    const bool overdrawn = false; /* planted: the borrow of the short row into the top two words dropped */"
short-submul-borrow-dropped	arithmetic/words.cpp	"        borrow = high + (low < borrow) + (r[j] < low);"	"        borrow = high + (low < borrow) + (j + 1 < K && r[j] < low); /* planted: the top word's borrow dropped */"
short-add-back-carry-dropped	arithmetic/words.cpp	"        carry = (t < carry) + (r[j] < t);"	"        carry = j + 1 < K ? 0 : (t < carry) + (r[j] < t); /* planted: the carry between words dropped */"
three-by-two-unadjusted	arithmetic/words.h	"    if (h > rec.d1 || (h == rec.d1 && l >= rec.d0)) {  // one too small (rare)"	"    if (false) { /* planted: the digit one too small left so */"
three-by-two-early-product-low-dropped	arithmetic/words.h	"        SubPair(h, l, rec.d1, rec.d0);\n        SubPair(h, l, t1, t0);"	"        SubPair(h, l, rec.d1, rec.d0);\n        SubPair(h, l, t1, 0); /* planted: the low word of q d0 not taken off */"
reciprocal2-uncorrected	arithmetic/words.h	"            if (p > d1 || (p == d1 && t0 >= d0)) --v;"	"            /* planted: the second correction dropped */"
division-wrong-kernel	arithmetic/words.cpp	"case 5: return DivideSchoolbook3By2<5>(q, u, an, v, n, inverse);"	"case 5: return DivideSchoolbook3By2<4>(q, u, an, v, n, inverse); /* planted: a five-word divisor in the four-word loop */"
by8-row-carry-dropped	arithmetic/words.cpp	"        \"adox %%r11, %[hi]\" /* the row's borrow word */"	"        \"nop\" /* planted: the overflow chain's last carry of the eight-word loop's row dropped */"
by8-row-short	arithmetic/words.cpp	"borrow = SubMulTopAdx<n - 2>(w, v, digit, top);"	"borrow = SubMulTopAdx<n - 4>(w, v, digit, top); /* planted: the row two words short */"
by8-wrong-size	arithmetic/words.cpp	"if (n == 8) return DivideSchoolbookBy8(q, u, an, v, inverse);"	"if (n == 8 || n == 7) return DivideSchoolbookBy8(q, u, an, v, inverse); /* planted: seven-word divisors on the eight-word loop */"
by8-digits-not-stored	arithmetic/words.cpp	"    for (int j = an - n; j >= 0; --j) StoreDigit(q, j, digits[j]);"	"    for (int j = an - n; j > 0; --j) StoreDigit(q, j, digits[j]); /* planted: the low digit not stored */"
by8-add-back-carry-dropped	arithmetic/words.cpp	"AddPair(r1, r0, 0, up);"	"(void)up; /* planted: the add-back's carry into the top two words dropped */"
by8-full-row-stale	arithmetic/words.cpp	"            r0 = w[n - 2];\n            third = w[n - 3];\n"	"            r0 = w[n - 2]; /* planted: the third word kept from before the full row */\n"
hardware-division-wide-divisor	arithmetic/words.cpp	"if (bn == 1 && gUseDivisionKernels && an <= kHardwareDivisionWords) {"	"if (bn <= 2 && gUseDivisionKernels && an <= kHardwareDivisionWords) { /* planted: two-word divisors sent to the one-word division */"
add-back-top-carry-dropped	arithmetic/words.cpp	"        AddPair(r1, r0, 0, carry);"	"        /* planted: the add-back's carry into the top two words dropped */"
two-word-division-carry-dropped	arithmetic/words.cpp	"const Word digit = Div3By2(r1, r0, (a[j] << s) | CarriedUp(a[j - 1], s), rec, r1, r0);"	"const Word digit = Div3By2(r1, r0, a[j] << s, rec, r1, r0); /* planted: the bits shifted in from the word below dropped */"
two-word-division-wrong-size	arithmetic/words.cpp	"if (bn == 2 && gUseDivisionKernels) return DivideByTwoWords(q, r, a, an, b);"	"if ((bn == 2 || bn == 3) && gUseDivisionKernels) return DivideByTwoWords(q, r, a, an, b); /* planted: three-word divisors on the two-word kernel */"
shifted-load-carry-dropped	arithmetic/words.h	"        w[i] = (high << s) | CarriedUp(low, s);"	"        w[i] = high << s; /* planted: the bits shifted in from the word below dropped */"
shifted-store-carry-dropped	arithmetic/words.h	"const Word w = (u[i] >> s) | CarriedDown(u[i + 1], s);"	"const Word w = u[i] >> s; /* planted: the bits shifted back from the word above dropped */"
normalised-two-word-remainder-dropped	arithmetic/words.h	"StoreDigit(q, j, Step(r1, r0, u[j], rec, r1, r0));"	"StoreDigit(q, j, Step(0, r0, u[j], rec, r1, r0)); /* planted: the remainder's top word dropped between digits */"
divmod-two-word-wrong-size	arithmetic/divide.cpp	"const bool twoWords = yn == 2 && detail::gUseDivisionKernels;"	"const bool twoWords = (yn == 2 || yn == 3) && detail::gUseDivisionKernels; /* planted: three-word divisors on the two-word loop */"
divmod-short-wrong-size	arithmetic/divide.cpp	"if (xn == 3) return DivideShort<3, 2>(a, b, q, r);"	"if (xn == 3) return DivideShort<2, 2>(a, b, q, r); /* planted: three-word dividends on the two-word one's straight code */"
divmod-short-carry-dropped	arithmetic/divide.cpp	"u[kXn] = detail::LoadShiftedWords(a, kXn, s, u);"	"u[kXn] = 0 * detail::LoadShiftedWords(a, kXn, s, u); /* planted: the bits shifted out of A's top word dropped */"
normalised-dispatch-wrong-size	arithmetic/words.cpp	"if (n == 2) return DivideNormalisedByTwoWords(q, u, an, Reciprocal2(v[1], v[0], inverse));"	"if (n == 2 || n == 3) return DivideNormalisedByTwoWords(q, u, an, Reciprocal2(v[1], v[0], inverse)); /* planted: three-word divisors on the two-word loop */"
short-product-count	arithmetic/words.h	"while (top == 0 && words > 1) {"	"while (false && top == 0 && words > 1) { /* planted: the product's top word taken for non-zero */"
short-fixed-first-carry-dropped	arithmetic/words.cpp	"    \"adc $0, %[\" hi \"]\""	"    \"add $0, %[\" hi \"]\" /* planted: the first row's top word misses the carry chain's last carry */"
short-fixed-wrong-size	arithmetic/multiply.cpp	"fixed[row][column](a.data() + 1, b.data() + 1, r);"	"fixed[row][column - (an == 5 && bn == 4)](a.data() + 1, b.data() + 1, r); /* planted: 5 x 4 words on the kernel for 5 x 3 */"
record-tail-row-dropped	arithmetic/words.h	"constexpr int kAligned = (kLength - 32) / 32;"	"constexpr int kAligned = (kLength - 32) / 32 - 1; /* planted: one aligned row fewer */"
short-fixed-tail-short	arithmetic/words.cpp	"ClearRecordTail<n + bn, kAcross>(r);"	"ClearRecordTail<n + bn + (n == 5 && bn == 4), kAcross>(r); /* planted: the 5 x 4 product's tail cleared from one word too far up */"
tiny-product-carry-dropped	arithmetic/multiply.cpp	"const DWord top = (mid >> 64) + (cross0 >> 64)"	"const DWord top = (cross0 >> 64) /* planted: the carry out of the middle word dropped */"
tiny-product-wrong-length	arithmetic/multiply.cpp	"constexpr std::uint32_t kTinyLimbs = 4;"	"constexpr std::uint32_t kTinyLimbs = 5; /* planted: 5-limb operands on the two-word product */"
submod-onepass-carry-dropped	arithmetic/addsub.cpp	"detail::RecordWord(c, n - 1) + carry;"	"detail::RecordWord(c, n - 1); /* planted: the kernel's carry into the last word dropped */"
submod-onepass-wrong-count	arithmetic/addsub.cpp	"if (words == detail::kNumWords)"	"if (words >= detail::kNumWords - 1) /* planted: 32 words sent to the 33-word pass */"
rows8-carry-dropped	arithmetic/words.cpp	"\"adc 0(%[t]), %%r8\\n\\t\""	"\"add 0(%[t]), %%r8\\n\\t\" /* planted: the carry between chunks dropped */"
rows8-fold-carry-lost	arithmetic/words.cpp	"        for (int k = i + n + 8; carry != 0 && k < 2 * n; ++k) carry = ++t[k] == 0;\n"	"        /* planted: the carry out of a block's window not taken up the words above */\n"
rows8-wrong-length	arithmetic/words.h	"return n % 8 == 0 && n >= 16;"	"return n % 4 == 0 && n >= 16; /* planted: 20 and 28 words on the blocks of eight */"
triangle8-carry-lost	arithmetic/words.cpp	"\"adcx %[zero], %%r8\\n\\t\" /* word 8 */"	"\"nop\\n\\t\" /* planted: the carry flag's last carry of the triangle's first row lost */"
timing-flag-race	frontend/timingrun.cpp	"std::atomic<bool> finished{false};"	"struct { bool v = false; bool load() const { return v; } void store(bool x) { v = x; } } finished; /* planted: a plain flag shared by the worker and the window's thread */"	tsan
TABLE

describe() {
    case $1 in
        carry-lost) echo "AddMod: the carry out of the top word of A + B is lost" ;;
        no-add-back) echo "division: the add-back step after a too-large trial digit removed" ;;
        addmod-no-subtraction) echo "AddMod: the final subtraction of C dropped" ;;
        addmod-top-word-stale) echo "AddMod: a carry into a new word leaves the count on the old top word" ;;
        addmod-count-low-half) echo "AddMod: the count of an unreduced sum taken from the top word's low half" ;;
        submod-borrow-lost) echo "SubMod: the borrow between words is lost" ;;
        digit-627-lost) echo "BigNumToStr: the 627th digit not printed" ;;
        mulproduct-count) echo "MulProduct: the count one too large when the top limb is zero" ;;
        submod-not-cleared) echo "SubMod: the result record not cleared above its count" ;;
        trial-digit-unrefined) echo "division: the trial digit not refined with the next word" ;;
        montgomery-carry-lost) echo "PowMod: Montgomery reduction ignores the carry of its last addition" ;;
        crt-carry-lost) echo "PowMod: the CRT join drops the carry into the high words" ;;
        capacity-unchecked) echo "StrToBigNum: a value needing a 66th limb is not refused" ;;
        ifma-carry-lost) echo "PowMod, IFMA kernel: the carry out of the low limb that vanishes is lost" ;;
        ifma-ripple-lost) echo "PowMod, IFMA kernel: a carry does not ripple through limbs of 2^52 - 1" ;;
        ifma-wrong-kernel) echo "PowMod, IFMA kernel: a modulus gets the kernel of one vector fewer" ;;
        record-carry-dropped) echo "record words: the add/subtract loop drops the carry inside a block of four" ;;
        record-partial-block) echo "record words: a partial block sent to the four-word loop" ;;
        record-tail-class) echo "record words: a tail cleared by the SSE2 stores of a shorter length class" ;;
        store-tail-short-avx) echo "record stores, AVX: a tail of 129..256 bytes cleared by the rows of a shorter class" ;;
        store-long-tail-dropped) echo "record stores, AVX: the last 8 bytes of a product record's longest tail left" ;;
        store-path-not-chosen) echo "record stores: the start-up choice stays on the SSE2 rows" ;;
        page-split-upper-dropped) echo "record stores: a tail across a page boundary not cleared above it (AVX rows)" ;;
        page-split-upper-dropped-sse2) echo "record stores: a tail across a page boundary not cleared above it (SSE2 rows)" ;;
        page-split-size-class) echo "record stores: an 8 to 15-byte run beside a page boundary cleared as a 4-byte one" ;;
        page-split-avx-end-row) echo "record stores: the 32-byte row ending a run beside a page boundary dropped (AVX rows)" ;;
        page-split-fixed-tail-short) echo "short products: a fixed tail across a page boundary cleared from one word too late" ;;
        page-split-word-half-dropped) echo "short products: the high half of a product word over a page boundary not stored" ;;
        page-split-tail-untested) echo "record stores: a record across pages has its tail split at a boundary outside it" ;;
        addmod-onepass-carry-dropped) echo "AddMod, one pass on adcx/adox: the sum's carry into a block's second word dropped" ;;
        addmod-onepass-longer-modulus) echo "AddMod, one pass on adcx/adox: a modulus one word longer than the sum sent to it" ;;
        addmod-fixed-carry-dropped) echo "AddMod, one pass of a fixed word count: the sum's carry between words dropped" ;;
        addmod-fixed-wrong-count) echo "AddMod, one pass of a fixed word count: 6 words sent to the 5-word pass" ;;
        submod-fixed-borrow-dropped) echo "SubMod, A > B on a fixed word count: the borrow between words dropped" ;;
        submod-fixed-wrong-count) echo "SubMod, A > B on a fixed word count: 6 words sent to the 5-word difference" ;;
        compare-stride) echo "CompareBigNum, SSE2: the wide compare steps past a word" ;;
        compare-avx2-half-block) echo "CompareBigNum, AVX2: the low half of each 64-byte block not compared" ;;
        compare-avx2-short-step) echo "CompareBigNum, AVX2: 5 to 8 words left sent to the step over words 0..3" ;;
        compare-path-not-chosen) echo "CompareBigNum: the start-up choice stays on the SSE2 compare" ;;
        horner-carry-dropped) echo "StrToBigNum: the Horner row drops the carry between words" ;;
        second-chain-remainder) echo "BigNumToStr: the second division of a pass drops its remainder" ;;
        top-chunk-length) echo "BigNumToStr: a 19-digit top chunk written as 18 digits" ;;
        ifma-product-carry-lost) echo "long products, IFMA: the high halves of the top vector's products are lost" ;;
        ifma-product-wrong-kernel) echo "long products, IFMA: an operand gets the kernel of one vector fewer" ;;
        basecase-carry-dropped) echo "short products, mulx basecase: a row's top word misses the overflow chain's carry" ;;
        basecase-wrong-length) echo "short products, mulx basecase: a 6-word operand gets the rows of 5 words" ;;
        basecase-pieces-carry-dropped) echo "short products, basecase in two pieces: a high piece's row adds the lower product's word with a plain add, which drops one of its two carries" ;;
        basecase-pieces-written-over) echo "short products, basecase in two pieces: a high piece of 3 words written over the lower product rather than added to it" ;;
        basecase-pieces-wrong-length) echo "short products, basecase in two pieces: a 9-word operand gets the rows of 8 words" ;;
        basecase-rows-of-b-wrong-size) echo "short products, basecase on the rows of b: a 9-word b taken as if it fitted the rows of 8 words" ;;
        karatsuba-carry-dropped) echo "MulN, Karatsuba's step: the carry into the product's top quarter lost" ;;
        karatsuba-unequal-lengths) echo "MulN, Karatsuba's step: a product with one operand a word shorter sent to the step for equal lengths" ;;
        karatsuba-sign-ignored) echo "MulN, Karatsuba's step: the middle product taken away when the differences' signs differ" ;;
        pieces-rows-carry-dropped) echo "MulN past the basecase: the carry words of the rows after a's pieces lost" ;;
        carry-loop-block-carry-dropped) echo "AddN and SubN: the carry into the third word of a block of four dropped" ;;
        carry-loop-word-left) echo "AddN and SubN: one of the single words before the blocks left out" ;;
        mont-adx-carry-lost) echo "PowMod, small moduli on mulx/adcx/adox: the overflow flag's carry into the top word is lost" ;;
        mont-adx-wrong-kernel) echo "PowMod, small moduli on mulx/adcx/adox: a seven-word modulus gets the six-word kernel" ;;
        three-by-two-no-add-back) echo "division kernels: no add-back after a three-by-two digit one too large" ;;
        three-by-two-borrow-dropped) echo "division kernels: the borrow of the short row into the top two words dropped" ;;
        short-submul-borrow-dropped) echo "division kernels: the unrolled row drops the borrow out of its top word" ;;
        short-add-back-carry-dropped) echo "division kernels: the unrolled add-back drops the carry between words" ;;
        three-by-two-unadjusted) echo "division kernels: the three-by-two division leaves a digit one too small" ;;
        three-by-two-early-product-low-dropped) echo "DivMod's two-word loop: the low word of the digit times the divisor's low word not subtracted" ;;
        reciprocal2-uncorrected) echo "division kernels: the two-word reciprocal misses its last correction" ;;
        division-wrong-kernel) echo "division kernels: a five-word divisor gets the loop unrolled for four" ;;
        by8-row-carry-dropped) echo "division, eight-word loop: its row drops the overflow chain's last carry" ;;
        by8-row-short) echo "division, eight-word loop: its row runs two words short" ;;
        by8-wrong-size) echo "division kernels: a seven-word divisor on the eight-word loop" ;;
        by8-digits-not-stored) echo "division, eight-word loop: the quotient's low digit not stored" ;;
        by8-full-row-stale) echo "division, eight-word loop: after a digit of 2^64 - 1 the third word taken from before its row" ;;
        by8-add-back-carry-dropped) echo "division, eight-word loop: the add-back's carry into the top two words dropped" ;;
        hardware-division-wide-divisor) echo "division kernels: a two-word divisor sent to the one-word hardware division" ;;
        divmod-short-wrong-size) echo "DivMod, two to four words by two: a three-word dividend divided by the straight code for two words" ;;
        divmod-short-carry-dropped) echo "DivMod, two to four words by two: the bits the normalising shift carries out of the dividend's top word dropped" ;;
        two-word-division-carry-dropped) echo "division kernels, two-word divisor: the bits shifted into a dividend word from the one below dropped" ;;
        two-word-division-wrong-size) echo "division kernels: a three-word divisor sent to the two-word kernel" ;;
        add-back-top-carry-dropped) echo "division kernels: the add-back loses the carry into the top two words" ;;
        short-fixed-first-carry-dropped) echo "short products, mulx rows (fixed kernels and loops): the first row's top word misses the carry chain's last carry" ;;
        short-fixed-wrong-size) echo "short products, fixed kernels: 5 x 4 words sent to the kernel built for 5 x 3" ;;
        record-tail-row-dropped) echo "record stores, AVX, fixed-length tails: one aligned 32-byte row fewer" ;;
        short-fixed-tail-short) echo "short products, fixed kernels: the 5 x 4 product's tail cleared from one word too far up" ;;
        shifted-load-carry-dropped) echo "division, operands loaded shifted: the bits shifted into a word from the one below dropped" ;;
        shifted-store-carry-dropped) echo "division, remainder stored shifted back: the bits shifted into a word from the one above dropped" ;;
        normalised-two-word-remainder-dropped) echo "division, two-word loop on shifted words: the remainder's top word dropped between digits" ;;
        divmod-two-word-wrong-size) echo "DivMod: a three-word divisor sent to the two-word loop" ;;
        normalised-dispatch-wrong-size) echo "division on shifted words (MulMod): a three-word divisor sent to the two-word loop" ;;
        short-product-count) echo "MulProduct, MulShort on short operands: the count taken from the top word even when it is zero" ;;
        tiny-product-carry-dropped) echo "MulProduct, MulShort on operands of up to 4 limbs: the carry out of the middle product word dropped" ;;
        tiny-product-wrong-length) echo "MulProduct, MulShort on operands of up to 4 limbs: a 5-limb operand taken as two words" ;;
        submod-onepass-carry-dropped) echo "SubMod, A + C - B in one pass on adcx/adox: the kernel's carry into the last word dropped" ;;
        submod-onepass-wrong-count) echo "SubMod, A + C - B in one pass on adcx/adox: 32 words sent to the 33-word pass" ;;
        rows8-carry-dropped) echo "SqrN and REDC, eight rows at once: the carry between a window's chunks of words dropped" ;;
        rows8-fold-carry-lost) echo "REDC, eight rows at once: the carry out of a block's last window not taken up the words above" ;;
        rows8-wrong-length) echo "SqrN and REDC, eight rows at once: 20 and 28 words sent to the blocks of eight" ;;
        triangle8-carry-lost) echo "SqrN, eight rows at once: the carry into the top word of the block triangle's first row lost" ;;
        redc-adx-carry-lost) echo "PowMod, REDC rows on adcx/adox: the overflow chain's last carry of each row lost" ;;
        redc-adx-wrong-length) echo "PowMod, REDC rows on adcx/adox: rows of 8k + 7 words from 16 words run a word short" ;;
        redc-adx-four-lost) echo "PowMod, REDC rows on adcx/adox: below 16 words the block of four skipped" ;;
        square-rows-carry-lost) echo "SqrN, halved rows on adcx/adox: the overflow chain's last carry of each row lost" ;;
        square-rows-wrong-length) echo "SqrN, halved rows on adcx/adox: rows of 4k + 2 and 4k + 3 words run short" ;;
        diagonal-carry-lost) echo "SqrN, doubling and diagonal on adcx/adox: the doubling's carry out of each even word lost" ;;
        diagonal-word-short) echo "SqrN, doubling and diagonal on adcx/adox: the top square and its words not doubled" ;;
        mont2-carry-lost) echo "PowMod, two-word Montgomery product: the carry of the vanishing low halves lost past 2^128" ;;
        mont2-wrong-kernel) echo "PowMod, two-word Montgomery product: three-word moduli on the two-word kernel" ;;
        timing-flag-race) echo "timing run: the end-of-run flag a plain bool, read by the window while the worker writes it" ;;
        *) echo "?" ;;
    esac
}

# The processor feature (a flag of /proc/cpuinfo) a fault's path needs; a
# fault on a path this processor cannot run is reported as not reachable
# here, and counts neither as caught nor as survived.
needs() {
    case $1 in
        ifma-*) echo avx512ifma ;;
        basecase-* | short-product-count | short-fixed-*) echo adx ;;
        record-tail-row-dropped) echo avx ;;
        mont-adx-* | addmod-onepass-* | addmod-fixed-* | submod-onepass-*) echo adx ;;
        karatsuba-* | pieces-rows-* | redc-adx-* | square-rows-* | diagonal-*) echo adx ;;
        rows8-* | triangle8-* | by8-row-*) echo adx ;;
        store-tail-short-avx|store-long-tail-dropped|store-path-not-chosen) echo avx ;;
        page-split-upper-dropped|page-split-avx-end-row|page-split-fixed-tail-short) echo avx ;;
        page-split-word-half-dropped) echo adx ;;
        compare-avx2-* | compare-path-not-chosen) echo avx2 ;;
    esac
}
cpu_flags=" $(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null | cut -d: -f2) "

all_faults=()
while IFS=$'\t' read -r name _; do
    [ -n "$name" ] && [[ " ${all_faults[*]} " != *" $name "* ]] && all_faults+=("$name")
done <<<"$FAULTS"

source_mode=head
preset=test
keep=0
chosen=()
for arg in "$@"; do
    case $arg in
        --worktree) source_mode=worktree ;;
        --sanitize) preset=sanitize ;;
        --keep) keep=1 ;;
        --list)
            for f in "${all_faults[@]}"; do printf '%-26s %s\n' "$f" "$(describe "$f")"; done
            exit 0 ;;
        -*) echo "unknown option $arg" >&2; exit 2 ;;
        *)
            if [[ " ${all_faults[*]} " != *" $arg "* ]]; then
                echo "unknown fault $arg (see --list)" >&2
                exit 2
            fi
            chosen+=("$arg") ;;
    esac
done
[ ${#chosen[@]} -eq 0 ] && chosen=("${all_faults[@]}")

# The build a fault is caught in: its row's fifth field, else the arithmetic's.
build_of() {
    local name file old new kind
    while IFS=$'\t' read -r name file old new kind; do
        [ "$name" = "$1" ] && { echo "${kind:-arithmetic}"; return; }
    done <<<"$FAULTS"
}

# ---- The copy ----
tmp=$(mktemp -d "${TMPDIR:-/tmp}/bigcalc-faults.XXXXXX")
src=$tmp/src
pristine=$tmp/pristine
mkdir -p "$src"

# The real tree's sources, to show at the end that they were never touched.
sums() { (cd "$repo" && git ls-files -z arithmetic frontend | xargs -0 sha256sum 2>/dev/null); }
real_sums=$(sums)

cleanup() {
    # Only the copy was ever patched; put its files back anyway, so that a
    # kept folder holds the tree as it was.
    if [ -d "$pristine" ]; then
        cp -rp "$pristine"/. "$src"/ 2>/dev/null || true
    fi
    if [ "$keep" = 1 ]; then
        echo "temporary folder kept: $tmp"
    else
        rm -rf "$tmp"
    fi
}
trap cleanup EXIT
trap 'echo "interrupted" >&2; exit 130' INT TERM

if [ "$source_mode" = head ]; then
    git -C "$repo" archive HEAD | tar -x -C "$src"
    echo "tree: HEAD $(git -C "$repo" rev-parse --short HEAD)"
else
    (cd "$repo" && git ls-files -z -c -o --exclude-standard | xargs -0 -r cp --parents -t "$src" 2>/dev/null) || true
    echo "tree: the working tree of $repo (uncommitted changes included)"
fi
cp -rp "$src" "$pristine"
[ -f "$pristine/CMakePresets.json" ] || { echo "no CMakePresets.json in the copy" >&2; exit 2; }

vectors=${BIGCALC_VECTORS_DIR:-$(cd "$repo/.." && pwd)/shared/vectors/openssl-bn}

# One build per kind of fault, configured and checked on the unmodified tree
# the first time a fault of its kind comes up:
#   arithmetic  the test (or sanitize) preset without the window; the suites
#               labelled arithmetic or frontend
#   tsan        the tsan preset; the suites labelled frontend or window
declare -A configured=()
build_dir() { echo "$tmp/build-$1"; }
labels_of() { [ "$1" = tsan ] && echo 'frontend|window' || echo 'arithmetic|frontend'; }

build_suites() {
    cmake --build "$(build_dir "$1")" -j 2 >"$tmp/build-$1.log" 2>&1
}
# Runs the kind's suites; prints the names of the tests that failed (empty:
# all passed), at most five and how many more.
run_suites() {
    local dir
    dir=$(build_dir "$1")
    rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
    # A test case takes seconds (under a sanitizer a minute or two); one
    # that runs far longer loops on a wrong value, and fails at the timeout.
    local limit=120
    # A planted run stops at its first failing test: one shows the fault.
    local stop=--stop-on-failure
    [ "${configured[$1]:-}" ] || stop=
    [ "$preset" = sanitize ] && limit=600
    [ "$1" = tsan ] && limit=300
    if (cd "$dir" && timeout 3600 ctest -L "$(labels_of "$1")" -j 2 --timeout "$limit" $stop \
            >"$tmp/ctest-$1.log" 2>&1); then
        return
    fi
    local failed=()
    [ -f "$dir/Testing/Temporary/LastTestsFailed.log" ] &&
        mapfile -t failed < <(cut -d: -f2- "$dir/Testing/Temporary/LastTestsFailed.log")
    [ ${#failed[@]} -eq 0 ] && failed=("ctest (see $tmp/ctest-$1.log)")
    local shown=("${failed[@]:0:5}")
    local more=$(( ${#failed[@]} - ${#shown[@]} ))
    echo "${shown[*]}$([ "$more" -gt 0 ] && echo " and $more more")"
}

prepare() {
    local kind=$1 dir args
    [ -n "${configured[$kind]:-}" ] && return 0
    dir=$(build_dir "$kind")
    if [ "$kind" = tsan ]; then
        args=(--preset tsan)
    else
        args=(--preset "$preset" -DBIGCALC_GUI=OFF -DBIGCALC_BENCH=OFF)
    fi
    args+=(-B "$dir" -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF)
    [ -d "$vectors" ] && args+=(-DBIGCALC_VECTORS_DIR="$vectors")
    echo "configuring and building the $kind suites in $dir"
    (cd "$src" && cmake "${args[@]}") >"$tmp/configure-$kind.log" 2>&1 ||
        { cat "$tmp/configure-$kind.log"; exit 2; }
    if ! build_suites "$kind"; then
        tail -30 "$tmp/build-$kind.log"
        echo "the unmodified tree does not build ($kind)" >&2
        exit 2
    fi
    local baseline
    baseline=$(run_suites "$kind")
    if [ -n "$baseline" ]; then
        echo "the unmodified tree fails ($kind): $baseline (logs in $tmp, kept)" >&2
        keep=1
        exit 2
    fi
    echo "unmodified tree: every suite labelled $(labels_of "$kind") passes"
    configured[$kind]=1
}

# Applies fault $1 to the copy; prints the patched file's path, or fails.
plant() {
    FAULTS="$FAULTS" python3 - "$src" "$1" <<'PY'
import json, os, sys
src, want = sys.argv[1], sys.argv[2]
tried = []
for line in os.environ["FAULTS"].splitlines():
    if not line.strip():
        continue
    name, path, old, new = line.split("\t")[:4]
    if name != want:
        continue
    old, new = json.loads(old), json.loads(new)
    with open(f"{src}/{path}") as f:
        text = f.read()
    n = text.count(old)
    if n != 1:
        tried.append(f"{old!r} occurs {n} times in {path}")
        continue
    with open(f"{src}/{path}", "w") as f:
        f.write(text.replace(old, new))
    print(path)
    sys.exit(0)
print(f"could not plant {want}: " + ("; ".join(tried) or "no such fault"), file=sys.stderr)
sys.exit(1)
PY
}

restore() {
    local path=$1
    # A fresh time stamp, so that the build takes the restored file again.
    cp "$pristine/$path" "$src/$path"
    touch "$src/$path"
    if ! cmp -s "$pristine/$path" "$src/$path"; then
        echo "could not restore $path in the copy" >&2
        exit 3
    fi
}

caught=0
survived=0
unplanted=0
unreachable=0
results=()
for fault in "${chosen[@]}"; do
    printf '%-26s %s\n' "$fault" "$(describe "$fault")"
    need=$(needs "$fault")
    if [ -n "$need" ] && [[ "$cpu_flags" != *" $need "* ]]; then
        results+=("$(printf '%-26s not reachable here (needs %s)' "$fault" "$need")")
        unreachable=$((unreachable + 1))
        echo "    not reachable here: this processor has no $need"
        continue
    fi
    kind=$(build_of "$fault")
    prepare "$kind"
    if ! path=$(plant "$fault"); then
        results+=("$(printf '%-26s COULD NOT PLANT' "$fault")")
        unplanted=$((unplanted + 1))
        echo "    could not plant"
        continue
    fi
    if ! build_suites "$kind"; then
        restore "$path"
        results+=("$(printf '%-26s COULD NOT PLANT (does not build)' "$fault")")
        unplanted=$((unplanted + 1))
        echo "    does not build; see the patch"
        continue
    fi
    failed=$(run_suites "$kind")
    restore "$path"
    if [ -n "$failed" ]; then
        caught=$((caught + 1))
        results+=("$(printf '%-26s caught by %s' "$fault" "$failed")")
        echo "    caught by $failed"
    else
        survived=$((survived + 1))
        results+=("$(printf '%-26s SURVIVED' "$fault")")
        echo "    SURVIVED: no suite failed"
    fi
done

# Rebuild the restored copy, so that a kept folder is consistent.
for kind in "${!configured[@]}"; do build_suites "$kind" || true; done

echo
echo "== planted faults (preset $preset; races in preset tsan)"
printf '%s\n' "${results[@]}"
planted=$((caught + survived))
echo "caught $caught of $planted planted; $survived survived; $unplanted could not be planted; $unreachable not reachable here"

if [ "$(sums)" != "$real_sums" ]; then
    echo "note: sources in $repo changed while this ran (not by this script, which works on a copy)"
fi
[ "$survived" -eq 0 ] && [ "$unplanted" -eq 0 ]
