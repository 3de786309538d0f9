// The floating-point environment the draws compute under, and the one place
// that sets it.
//
// The draws' roundings are defined for `long double` with a 64-bit
// significand, rounding to nearest, every exception masked (faults are
// detected explicitly, never trapped), and for double and float with no
// flush to zero: the environment a process starts with. A host may hold
// another (a library built with fast-math sets flush-to-zero when it loads;
// a Qt or Python plugin may lower the x87 precision), so every draw runs
// under DrawEnvironment, which sets ours and gives the host its own back.
#pragma once

#include <cstdint>

namespace kestrune::fpu {

// The x87 control word: exception masks in bits 0-5, precision control in
// bits 8-9, rounding control in bits 10-11; bit 6 reads as 1.
inline constexpr std::uint16_t kX87AllExceptionsMasked = 0x003F;
inline constexpr std::uint16_t kX87Reserved = 0x0040;
inline constexpr std::uint16_t kX87Precision64Bit = 0x0300;  // the 80-bit format's whole significand
inline constexpr std::uint16_t kX87RoundToNearest = 0x0000;
inline constexpr std::uint16_t kDrawX87 =
    kX87AllExceptionsMasked | kX87Reserved | kX87Precision64Bit | kX87RoundToNearest;  // 0x037F
static_assert(kDrawX87 == 0x037F);

// The SSE control and status register: exception masks in bits 7-12,
// rounding control in bits 13-14, flush-to-zero bit 15 and
// denormals-are-zero bit 6, both off.
inline constexpr std::uint32_t kMxcsrAllExceptionsMasked = 0x1F80;
inline constexpr std::uint32_t kMxcsrRoundToNearest = 0x0000;
inline constexpr std::uint32_t kMxcsrFlushToZero = 0x8000;
inline constexpr std::uint32_t kMxcsrDenormalsAreZero = 0x0040;
inline constexpr std::uint32_t kDrawMxcsr = kMxcsrAllExceptionsMasked | kMxcsrRoundToNearest;  // 0x1F80
static_assert(kDrawMxcsr == 0x1F80 && (kDrawMxcsr & (kMxcsrFlushToZero | kMxcsrDenormalsAreZero)) == 0);

struct ControlWords {
    std::uint16_t x87 = kDrawX87;
    std::uint32_t mxcsr = kDrawMxcsr;
};

// This thread's control words. (The MXCSR's status flags come along; loading
// them back is harmless, nothing reads them.)
inline ControlWords current() {
    ControlWords words;
    asm volatile("fnstcw %0" : "=m"(words.x87));
    asm volatile("stmxcsr %0" : "=m"(words.mxcsr));
    return words;
}

// Makes them this thread's.
inline void load(const ControlWords& words) {
    asm volatile("fldcw %0" : : "m"(words.x87));
    asm volatile("ldmxcsr %0" : : "m"(words.mxcsr));
}

// The draws' control words for the life of the object, the thread's own
// again after it, also when a draw leaves by an exception.
class DrawEnvironment {
public:
    DrawEnvironment() : saved_(current()) { load(ControlWords{}); }
    ~DrawEnvironment() { load(saved_); }
    DrawEnvironment(const DrawEnvironment&) = delete;
    DrawEnvironment& operator=(const DrawEnvironment&) = delete;

private:
    ControlWords saved_;
};

}  // namespace kestrune::fpu
