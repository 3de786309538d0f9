// The fast path's kernels on SSE2, which every x86-64 CPU has, and their
// table.
#include <sleef.h>

#include <cstdint>

#include "render/fastpath/fast_sine_kernels.h"

namespace kestrune::fastsine::sse2 {

namespace {

using V = double __attribute__((vector_size(16)));
using VI = long __attribute__((vector_size(16)));
constexpr int kLanes = 2;

inline V sineLanes(V y) { return Sleef_sind2_u35sse2(y); }
inline V logLanes(V v) { return Sleef_logd2_u10sse2(v); }
inline V atanLanes(V v) { return Sleef_atand2_u10sse2(v); }
inline V sqrtLanes(V v) { return __builtin_ia32_sqrtpd(v); }
inline V reversed(V v) { return __builtin_shufflevector(v, v, 1, 0); }
inline VI reversedCodes(VI v) { return __builtin_shufflevector(v, v, 1, 0); }
// The low 16 bits of each lane, as a vector of kLanes.
using Narrow = std::int16_t __attribute__((vector_size(4)));
using Shorts = std::int16_t __attribute__((vector_size(sizeof(V))));
inline Narrow lowShorts(V v) {
    const Shorts s = __builtin_bit_cast(Shorts, v);
    return __builtin_shufflevector(s, s, 0, 4);
}
constexpr V kLaneIndex = {0, 1};

}  // namespace

#include "render/fastpath/fast_sine_kernel.inc"

}  // namespace kestrune::fastsine::sse2
