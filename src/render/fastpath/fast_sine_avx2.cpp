// The fast path's kernels on AVX2 with FMA, and their table (this file
// alone is compiled for them; fast_sine.cpp takes the table only where the
// CPU has both).
#include <sleef.h>

#include <cstdint>

#include "render/fastpath/fast_sine_kernels.h"

namespace kestrune::fastsine::avx2 {

namespace {

using V = double __attribute__((vector_size(32)));
using VI = long __attribute__((vector_size(32)));
constexpr int kLanes = 4;

inline V sineLanes(V y) { return Sleef_sind4_u35avx2(y); }
inline V logLanes(V v) { return Sleef_logd4_u10avx2(v); }
inline V atanLanes(V v) { return Sleef_atand4_u10avx2(v); }
inline V sqrtLanes(V v) { return __builtin_ia32_sqrtpd256(v); }
inline V reversed(V v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }
inline VI reversedCodes(VI v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }
// The low 16 bits of each lane, as a vector of kLanes.
using Narrow = std::int16_t __attribute__((vector_size(8)));
using Shorts = std::int16_t __attribute__((vector_size(sizeof(V))));
inline Narrow lowShorts(V v) {
    const Shorts s = __builtin_bit_cast(Shorts, v);
    return __builtin_shufflevector(s, s, 0, 4, 8, 12);
}
constexpr V kLaneIndex = {0, 1, 2, 3};

}  // namespace

#include "render/fastpath/fast_sine_kernel.inc"

}  // namespace kestrune::fastsine::avx2
