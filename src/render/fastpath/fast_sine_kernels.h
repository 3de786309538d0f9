// The fast path's kernels per instruction set (fast_sine_kernel.inc); only
// fast_sine.cpp calls them, the AVX2 ones only where the CPU has AVX2 and FMA.
#pragma once

#include <cstdint>

#include "render/fastpath/fast_sine_rows.h"

namespace kestrune::fastsine {

#define KESTRUNE_FAST_SINE_KERNELS                                                                          \
    void levelsKernel(const ArgumentRows& rows, int count, double halfScale, bool mirrored, double margin,  \
                      std::int16_t* out, double* values);                                                   \
    void lightnessKernel(const ArgumentRows& rows, int count, double margin, std::int16_t* out);            \
    void termsKernel(const ArgumentRows& rows, int count, double* hi, double* slack);                       \
    void sampleTermsKernel(const SampleRows& rows, int count, double* hi, double* slack);                   \
    void anglesKernel(double t, const double* us, int count, double* alpha);                                \
    void quadrantLevelsKernel(const QuadrantRows& rows, int from, int to, double halfScale, bool mirrored,  \
                              double margin, std::int16_t* out, double* values);                            \
    void quadrantLightnessKernel(const QuadrantRows& rows, int from, int to, double margin,                 \
                                 std::int16_t* out);                                                        \
    void quadrantBandsKernel(const QuadrantRows& rows, int from, int to, const LevelBands& bands,           \
                             double halfScale, double margin, std::int16_t* out, double* values);           \
    void quadrantCellsKernel(const QuadrantRows& first, const QuadrantRows& second, int from, int to,       \
                             double margin, std::uint8_t* out);                                             \
    void sampledCellsKernel(const SampledColumn& column, const SampledTerm& first,                          \
                            const SampledTerm& second, int from, int to, double margin, std::uint8_t* out); \
    void quadrantCellsMirroredKernel(const QuadrantRows& first, const QuadrantRows& second, int from,       \
                                     int to, double margin, std::uint8_t* out, std::uint8_t* mirrored,      \
                                     int reflect);                                                          \
    void sampledAnswersKernel(const SampledColumn& column, const SampledTerm& term, const SampledAsk& ask,  \
                              int from, int to, double margin, std::int16_t* out, double* thetas);

namespace sse2 {
KESTRUNE_FAST_SINE_KERNELS
}
namespace avx2 {
KESTRUNE_FAST_SINE_KERNELS
}

#undef KESTRUNE_FAST_SINE_KERNELS

}  // namespace kestrune::fastsine
