// Longley-Rice ITM 1.2.2: terrain irregularity delta h for the loss at every point, where each
// prefix of the profile needs its own delta h. Internal to the model library.
#pragma once

namespace vantrel::itm::detail {

// Doubles of scratch space DeltaHPoints needs (at most 245 samples and two windows).
constexpr int kDeltaHScratch = 3 * 256;

// Number of residuals the windows aim to hold: a window holding more is narrowed, fewer widened.
constexpr int kDeltaHHeldMin = 4, kDeltaHHeldMax = 16;
// Extra passes over the residuals, with wider windows, before a quantile is selected among all.
constexpr int kDeltaHRetries = 3;

// State of delta h carried from prefix to prefix: the last quantiles and the half-widths of the
// windows around them in which the next quantiles are looked for first.
struct DeltaHState {
  bool valid = false;
  double qHi = 0, qLo = 0, wHi = 0, wLo = 0;
};

// Processor features of the vector paths (false off x86-64): what the processor runs, whichever
// path the process chose (tests and benches list the paths by them).
bool CpuHasAvx2();
bool CpuHasAvx512();

// Delta h of the range [saM, sbM] of a profile with n intervals: the published model's
// resampling, line fit and exact m-th largest / m-th smallest residual, with the previous
// prefix's quantiles in st as a starting guess (the result does not depend on st). buf holds
// kDeltaHScratch doubles. e must hold n + 1 values; the samples read e[0..n] as passed (a
// caller may swap e[n] per prefix). simd / simd512: the AVX2 / AVX-512 paths may be used
// (simd512 only with simd; every path gives the same bits). Without previous quantiles in st
// (one call of the model, the first prefix), the vector paths select the two quantiles by
// vector partitions of the residuals instead of two full selections (the same values).
double DeltaHPoints(const double* e, int n, double dxM, double saM, double sbM, DeltaHState& st,
                    double* buf, bool simd, bool simd512);

// The samples and fit line DeltaHPoints forms for [saM, sbM], by the same code path (for
// tests): s[0..ns) gets the samples (s holds at least 256 values); returns ns, or 0 when delta h
// is 0. mm is the quantile rank; the residuals are s[j] - (c0 + j bs).
int DeltaHPointsFit(const double* e, int n, double dxM, double saM, double sbM, double* s,
                    int& mm, double& c0, double& bs, bool simd, bool simd512);

}  // namespace vantrel::itm::detail
