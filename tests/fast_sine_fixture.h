// What the fast path's tests share: numbers to 256 bits (MPFR), the paths
// this CPU runs, SLEEF's functions one lane at a time as each path calls
// them, their distance from MPFR's in units of the last place, and guards
// that set the path or the margin for a scope and put it back at its end,
// also where an ASSERT leaves the test early.
#pragma once

#include <mpfr.h>
#include <sleef.h>

#include <cmath>
#include <vector>

#include "render/fastpath/fast_sine.h"

// sleef.h declares the AVX2 functions only to code compiled for AVX.
extern "C" __m256d Sleef_sind4_u35avx2(__m256d);
extern "C" __m256d Sleef_logd4_u10avx2(__m256d);
extern "C" __m256d Sleef_atand4_u10avx2(__m256d);

namespace kestrune {

// An MPFR number of 256 bits, freed with its scope.
class Big {
public:
    Big() { mpfr_init2(v_, 256); }
    ~Big() { mpfr_clear(v_); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
    mpfr_ptr operator*() { return v_; }

private:
    mpfr_t v_;
};

inline std::vector<fastsine::Path> fastPaths() {
    std::vector<fastsine::Path> paths{fastsine::Path::Baseline};
    if (fastsine::bestPath() == fastsine::Path::Avx2) paths.push_back(fastsine::Path::Avx2);
    return paths;
}

inline const char* nameOf(fastsine::Path path) { return path == fastsine::Path::Avx2 ? "AVX2" : "baseline"; }

// The path the draws take, for the guard's scope.
class UsePath {
public:
    explicit UsePath(fastsine::Path path) : before_(fastsine::path()) { fastsine::usePath(path); }
    ~UsePath() { fastsine::usePath(before_); }
    UsePath(const UsePath&) = delete;
    UsePath& operator=(const UsePath&) = delete;

private:
    fastsine::Path before_;
};

// The margin the draws take, for the guard's scope.
class UseMargin {
public:
    explicit UseMargin(double margin) : before_(fastsine::margin()) { fastsine::testing::setMargin(margin); }
    ~UseMargin() { fastsine::testing::setMargin(before_); }
    UseMargin(const UseMargin&) = delete;
    UseMargin& operator=(const UseMargin&) = delete;

private:
    double before_;
};

// SLEEF's functions as the kernels of each path take them (the sine its
// 3.5-ULP version, the logarithm and the arctangent their 1-ULP ones), on
// one value.
__attribute__((target("avx2,fma"))) inline double sleefSineAvx2(double y) {
    return _mm256_cvtsd_f64(Sleef_sind4_u35avx2(_mm256_set1_pd(y)));
}
__attribute__((target("avx2,fma"))) inline double sleefLogAvx2(double v) {
    return _mm256_cvtsd_f64(Sleef_logd4_u10avx2(_mm256_set1_pd(v)));
}
__attribute__((target("avx2,fma"))) inline double sleefAtanAvx2(double v) {
    return _mm256_cvtsd_f64(Sleef_atand4_u10avx2(_mm256_set1_pd(v)));
}
inline double sleefSine(fastsine::Path path, double y) {
    return path == fastsine::Path::Avx2 ? sleefSineAvx2(y)
                                        : _mm_cvtsd_f64(Sleef_sind2_u35sse2(_mm_set1_pd(y)));
}
inline double sleefLog(fastsine::Path path, double v) {
    return path == fastsine::Path::Avx2 ? sleefLogAvx2(v)
                                        : _mm_cvtsd_f64(Sleef_logd2_u10sse2(_mm_set1_pd(v)));
}
inline double sleefAtan(fastsine::Path path, double v) {
    return path == fastsine::Path::Avx2 ? sleefAtanAvx2(v)
                                        : _mm_cvtsd_f64(Sleef_atand2_u10sse2(_mm_set1_pd(v)));
}

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// f(v) to 256 bits, rounded to a double.
inline double exactly(MpfrFunction f, double v) {
    Big exact;
    mpfr_set_d(*exact, v, MPFR_RNDN);
    f(*exact, *exact, MPFR_RNDN);
    return mpfr_get_d(*exact, MPFR_RNDN);
}

// How far got lies from f(v), in units of the last place of f(v) as a
// double (f(v) not 0).
inline double ulpsFrom(MpfrFunction f, double v, double got) {
    Big exact;
    mpfr_set_d(*exact, v, MPFR_RNDN);
    f(*exact, *exact, MPFR_RNDN);
    const double ulp = std::ldexp(1.0, std::ilogb(mpfr_get_d(*exact, MPFR_RNDN)) - 52);
    mpfr_sub_d(*exact, *exact, got, MPFR_RNDN);
    return std::fabs(mpfr_get_d(*exact, MPFR_RNDN)) / ulp;
}

}  // namespace kestrune
