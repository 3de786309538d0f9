// The fast path's kernels of one instruction set, as one table: each
// kernel is written once (fast_sine_kernel.inc) and compiled once per set,
// each set's table filled by one line per kernel; fast_sine.cpp takes the
// table of the CPU's path and calls through it, the AVX2 one only where the
// CPU has AVX2 and FMA. What each kernel answers: fast_sine.h.
#pragma once

#include "render/fastpath/fast_sine_budget.h"
#include "render/fastpath/fast_sine_rows.h"

namespace kestrune::fastsine {

struct Kernels {
    void (*levels)(const ArgumentRows& rows, int count, double halfScale, bool mirrored, double margin,
                   std::int16_t* out, double* values);
    void (*lights)(const ArgumentRows& rows, int count, double margin, std::int16_t* out);
    void (*terms)(const ArgumentRows& rows, int count, double* hi, double* slack);
    void (*sampleTerms)(const SampleRows& rows, int count, double* hi, double* slack);
    void (*angles)(double t, const double* us, int count, double* alpha);
    void (*quadrantLevels)(const QuadrantRows& rows, int from, int to, double halfScale, bool mirrored,
                           double margin, std::int16_t* out, double* values);
    void (*quadrantLights)(const QuadrantRows& rows, int from, int to, double margin, std::int16_t* out);
    void (*quadrantBands)(const QuadrantRows& rows, int from, int to, const LevelBands& bands,
                          double halfScale, double margin, std::int16_t* out, double* values);
    void (*quadrantCodes)(const QuadrantRows& first, const QuadrantRows& second, int from, int to,
                          double margin, std::uint8_t* out);
    void (*quadrantCodesMirrored)(const QuadrantRows& first, const QuadrantRows& second, int from, int to,
                                  double margin, std::uint8_t* out, std::uint8_t* mirrored, int reflect);
    void (*sampledCodes)(const SampledColumn& column, const SampledTerm& first, const SampledTerm& second,
                         int from, int to, double margin, std::uint8_t* out);
    void (*sampledAnswers)(const SampledColumn& column, const SampledTerm& term, const SampledAsk& ask,
                           int from, int to, double margin, std::int16_t* out, double* thetas);
};

namespace sse2 {
extern const Kernels kKernels;
}
namespace avx2 {
extern const Kernels kKernels;
}

}  // namespace kestrune::fastsine
