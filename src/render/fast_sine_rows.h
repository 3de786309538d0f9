// The arguments of a column's sines as the fast path's kernels read them.
// No C++ library header here: the AVX2 kernels include it.
#pragma once

namespace kestrune::fastsine {

// Row i's argument is x = T + n × θ[i], its radial term T given exactly as
// termHi[i] + termLo[i] (NaN where no sine is asked). Each array holds a
// whole number of vectors.
struct ArgumentRows {
    const double* termHi;
    const double* termLo;
    const double* theta;
    double n;
};

}  // namespace kestrune::fastsine
