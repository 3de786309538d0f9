// The numeric rules every draw computes under.
//
// Extended precision is the x87 80-bit format (long double on x86-64 Linux);
// the transcendental operations are the x87 instructions themselves, so a
// figure's every rounding is that of the FPU the figures were defined on.
// Faults are detected by explicit tests, never by traps: the FPU keeps its
// default masked state, and a draw that faults leaves nothing pending.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "render/numeric/faults.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "Kestrune computes with the x87 FPU; build it for x86."
#endif

namespace kestrune {

using Ext = long double;
static_assert(std::numeric_limits<Ext>::digits == 64, "long double must be the x87 80-bit format");

// π to extended precision (significand 0xC90FDAA22168C235).
inline constexpr Ext kPi = 3.14159265358979323846264338327950288L;

namespace x87 {

inline Ext fsin(Ext v) {
    Ext r;
    asm("fsin" : "=t"(r) : "0"(v));
    return r;
}

inline Ext ln(Ext v) {  // ln 2 × log2 v
    Ext r;
    asm("fldln2\n\tfxch %%st(1)\n\tfyl2x" : "=t"(r) : "0"(v) : "st(1)");
    return r;
}

inline Ext atan(Ext v) {
    Ext r;
    asm("fld1\n\tfpatan" : "=t"(r) : "0"(v) : "st(1)");
    return r;
}

inline Ext tan(Ext v) {
    Ext r;
    asm("fptan\n\tfstp %%st(0)" : "=t"(r) : "0"(v) : "st(1)");
    return r;
}

inline Ext log2e() {
    Ext r;
    asm("fldl2e" : "=t"(r));
    return r;
}

inline Ext f2xm1(Ext v) {  // 2^v − 1, for |v| ≤ 1
    Ext r;
    asm("f2xm1" : "=t"(r) : "0"(v));
    return r;
}

// FRNDINT in the control word's rounding (to nearest, ties to even): what
// nearbyintl does too, without its costly save and restore of the FPU
// environment around it.
inline Ext frndint(Ext v) {
    Ext r;
    asm("frndint" : "=t"(r) : "0"(v));
    return r;
}

// An integral value within the 64-bit range, stored as an integer.
inline std::int64_t fistp(Ext integral) {
    std::int64_t r;
    asm("fistpll %0" : "=m"(r) : "t"(integral) : "st");
    return r;
}

}  // namespace x87

inline bool isOverflowed(Ext v) { return std::isinf(v); }

// v / w, with the division faults.
inline Ext Div(Ext v, Ext w) {
    if (w == 0) {
        if (v == 0) throw EInvalidOp();
        throw EZeroDivide();
    }
    const Ext q = v / w;
    if (isOverflowed(q)) throw EOverflow();
    return q;
}

inline Ext Sqrt(Ext v) { return std::sqrt(v); }

inline Ext Ln(Ext v) {
    if (v == 0) throw EZeroDivide();
    if (v < 0) throw EInvalidOp();
    return x87::ln(v);
}

// e^v as 2^(v × log2 e): split into integer and fraction, F2XM1, scale.
inline Ext Exp(Ext v) {
    const Ext t = v * x87::log2e();
    if (isOverflowed(t)) throw EOverflow();
    const Ext i = std::nearbyint(t);
    const Ext f = t - i;
    const Ext m = x87::f2xm1(f) + 1;
    const Ext clamped = std::fmax(std::fmin(i, 40000.0L), -40000.0L);
    const Ext r = std::scalbn(m, static_cast<int>(clamped));
    if (isOverflowed(r)) throw EOverflow();
    return r;
}

// Sine; 0 where the FPU cannot reduce the argument (|v| ≥ 2^63).
inline Ext Sin(Ext v) {
    if (std::fabs(v) >= 0x1p63L) return 0;
    return x87::fsin(v);
}

inline Ext Tan(Ext v) {
    if (std::fabs(v) >= 0x1p63L) return v;  // out of reach; unreachable for degrees of a 32-bit φ
    return x87::tan(v);
}

inline Ext ArcTan(Ext v) { return x87::atan(v); }

// Products and sums that could leave the extended range.
inline Ext Mul(Ext v, Ext w) {
    const Ext p = v * w;
    if (isOverflowed(p)) throw EOverflow();
    return p;
}

// Nearest integer, ties to even, as a 64-bit integer.
// An integral value as Round gives it: the invalid-operation fault outside
// the 64-bit range.
inline std::int64_t integerOf(Ext r) {
    if (!(r >= -0x1p63L && r < 0x1p63L)) throw EInvalidOp();
    return x87::fistp(r);
}

inline std::int64_t Round(Ext v) { return integerOf(x87::frndint(v)); }

// The low 32 bits, read as a signed number.
inline std::int32_t low32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Storing into a double variable.
inline double toDouble(Ext v) {
    const double d = static_cast<double>(v);
    if (std::isinf(d)) throw EOverflow();
    return d;
}

// 32-bit integer arithmetic, modulo 2^32.
inline std::int32_t add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t mul32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// 64-bit integer product (low 64 bits) and truncating remainder.
inline std::int64_t mul64(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
inline std::int64_t mod64(std::int64_t a, std::int64_t b) {
    if (b == 0) throw EDivByZero();
    if (b == -1) return 0;  // INT64_MIN % -1 is undefined in C++, 0 in truth
    return a % b;
}

}  // namespace kestrune
