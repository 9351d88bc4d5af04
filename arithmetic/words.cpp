#include "words.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace arifmetic::detail {

Word AddN(Word* r, const Word* a, const Word* b, int n) {
#if defined(__x86_64__)
    unsigned char c = 0;
    for (int i = 0; i < n; ++i) {
        unsigned long long s;
        c = _addcarry_u64(c, a[i], b[i], &s);
        r[i] = s;
    }
    return c;
#else
    Word c = 0;
    for (int i = 0; i < n; ++i) {
        const DWord t = (DWord)a[i] + b[i] + c;
        r[i] = static_cast<Word>(t);
        c = static_cast<Word>(t >> 64);
    }
    return c;
#endif
}

Word SubN(Word* r, const Word* a, const Word* b, int n) {
#if defined(__x86_64__)
    unsigned char c = 0;
    for (int i = 0; i < n; ++i) {
        unsigned long long s;
        c = _subborrow_u64(c, a[i], b[i], &s);
        r[i] = s;
    }
    return c;
#else
    Word c = 0;
    for (int i = 0; i < n; ++i) {
        const DWord t = (DWord)a[i] - b[i] - c;
        r[i] = static_cast<Word>(t);
        c = static_cast<Word>(t >> 64) & 1;
    }
    return c;
#endif
}

int CompareN(const Word* a, const Word* b, int n) {
    for (int i = n; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

Word ShiftLeftN(Word* r, const Word* a, int n, int s) {
    if (s == 0) {
        std::memmove(r, a, static_cast<std::size_t>(n) * sizeof(Word));
        return 0;
    }
    const Word out = a[n - 1] >> (64 - s);
    for (int i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
    r[0] = a[0] << s;
    return out;
}

void ShiftRightN(Word* r, const Word* a, int n, int s) {
    if (s == 0) {
        std::memmove(r, a, static_cast<std::size_t>(n) * sizeof(Word));
        return;
    }
    for (int i = 0; i + 1 < n; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
    r[n - 1] = a[n - 1] >> s;
}

Word AddMul1(Word* r, const Word* a, int n, Word b) {
    Word carry = 0;
    for (int j = 0; j < n; ++j) {
        const DWord t = (DWord)a[j] * b + r[j] + carry;  // < 2^128: no overflow
        r[j] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
    return carry;
}

Word SubMul1(Word* r, const Word* a, int n, Word b) {
    Word borrow = 0;
    for (int j = 0; j < n; ++j) {
        const DWord p = (DWord)a[j] * b + borrow;
        const auto low = static_cast<Word>(p);
        borrow = static_cast<Word>(p >> 64) + (r[j] < low);
        r[j] -= low;
    }
    return borrow;
}

namespace {

// r[0..n) <- a[0..n) * b; returns the carry word.
Word Mul1(Word* r, const Word* a, int n, Word b) {
    Word carry = 0;
    for (int j = 0; j < n; ++j) {
        const DWord t = (DWord)a[j] * b + carry;
        r[j] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
    return carry;
}

}  // namespace

void MulN(Word* p, const Word* a, int an, const Word* b, int bn) {
    if (an < bn) {  // the longer operand in the inner loop
        std::swap(a, b);
        std::swap(an, bn);
    }
    p[an] = Mul1(p, a, an, b[0]);
    for (int i = 1; i < bn; ++i) p[i + an] = AddMul1(p + i, a, an, b[i]);
}

void SqrN(Word* p, const Word* a, int n) {
    // The products a[i] a[j] with i < j once, then doubled, then the squares
    // a[i]^2 on the diagonal.
    std::memset(p, 0, 2 * static_cast<std::size_t>(n) * sizeof(Word));
    for (int i = 0; i + 1 < n; ++i) p[i + n] = AddMul1(p + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    ShiftLeftN(p, p, 2 * n, 1);  // the top bit is zero: p < a^2 / 2 here
    Word carry = 0;
    for (int i = 0; i < n; ++i) {
        const DWord sq = (DWord)a[i] * a[i];
        DWord t = (DWord)p[2 * i] + static_cast<Word>(sq) + carry;
        p[2 * i] = static_cast<Word>(t);
        t = (DWord)p[2 * i + 1] + static_cast<Word>(sq >> 64) + static_cast<Word>(t >> 64);
        p[2 * i + 1] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
}

void DivRemN(Word* q, Word* r, const Word* a, int an, const Word* b, int bn) {
    assert(an >= bn && bn >= 1 && b[bn - 1] != 0);
    assert(an <= kProductWords + 1 && bn <= kNumWords);
    const int s = std::countl_zero(b[bn - 1]);

    // Normalise: the divisor's top word gets its highest bit set, and the
    // dividend gains a top word for the bits shifted out.
    Word v[kNumWords];
    Word u[kProductWords + 2];
    ShiftLeftN(v, b, bn, s);
    u[an] = ShiftLeftN(u, a, an, s);
    const Reciprocal rec(v[bn - 1]);

    if (bn == 1) {
        Word rem = u[an];
        for (int j = an; j-- > 0;) {
            Word digit;
            rem = Div2By1(rem, u[j], rec, digit);
            if (q) q[j] = digit;
        }
        r[0] = rem >> s;
        return;
    }

    const Word vt = v[bn - 1];
    const Word vn = v[bn - 2];
    for (int j = an - bn; j >= 0; --j) {
        // Trial digit from the top words (Knuth, TAOCP vol. 2, 4.3.1, D3): at
        // most one too large after the refinement. When ut = vt (the top bn
        // words stay below v, so ut <= vt), the exact digit is 2^64 - 1 or
        // 2^64 - 2, since vt >= 2^63.
        const Word ut = u[j + bn];
        Word qhat = ~Word{0};
        if (ut < vt) {
            Word rhat = Div2By1(ut, u[j + bn - 1], rec, qhat);
            while ((DWord)qhat * vn > (((DWord)rhat << 64) | u[j + bn - 2])) {
                --qhat;
                rhat += vt;
                if (rhat < vt) break;  // rhat passed 2^64: the test holds no more
            }
        }
        const Word borrow = SubMul1(u + j, v, bn, qhat);
        const bool negative = ut < borrow;
        u[j + bn] = ut - borrow;
        if (negative) {  // one too large: add v back
            --qhat;
            u[j + bn] += AddN(u + j, u + j, v, bn);
        }
        if (q) q[j] = qhat;
    }
    ShiftRightN(r, u, bn, s);
}

}  // namespace arifmetic::detail
