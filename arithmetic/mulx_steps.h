// The steps of a multiply row on mulx, adcx and adox, as assembler text for
// the inline assembly of the rows (words.cpp) and of Montgomery's reduction
// (modpow.cpp). A row multiplies the words at %[a] by rdx into the words at
// %[r]; r9 (and r11) are scratch. Products' low halves are added to the old
// words on the carry flag's chain (adcx), high halves into the next word on
// the overflow flag's (adox), so that the two chains run side by side.
#pragma once

// The assembler text is aligned by hand.
// clang-format off
// One step: the word at byte `off` of the row, the previous product's high
// half in `in`, this product's high half into `out`.
#define BIGCALC_MUL1_STEP(off, in, out)                                    \
    "mulx " off "(%[a]), %%r9, " out "\n\t"                                \
    "adox " in ", %%r9\n\t"                                                \
    "mov %%r9, " off "(%[r])\n\t"
#define BIGCALC_ADDMUL1_STEP(off, in, out)                                 \
    "mulx " off "(%[a]), %%r9, " out "\n\t"                                \
    "adcx " off "(%[r]), %%r9\n\t"                                         \
    "adox " in ", %%r9\n\t"                                                \
    "mov %%r9, " off "(%[r])\n\t"
// Subtraction runs as an addition on complemented words: for n-word R and
// X = a * b + borrow, ~R + X = 2^(64n) * B + ~((R - X) mod 2^(64n)), where
// B is the borrow word of R - X.
#define BIGCALC_SUBMUL1_STEP(off, in, out)                                 \
    "mulx " off "(%[a]), %%r9, " out "\n\t"                                \
    "mov " off "(%[r]), %%r11\n\t"                                         \
    "not %%r11\n\t"                                                        \
    "adcx %%r11, %%r9\n\t"                                                 \
    "adox " in ", %%r9\n\t"                                                \
    "not %%r9\n\t"                                                         \
    "mov %%r9, " off "(%[r])\n\t"
// clang-format on
