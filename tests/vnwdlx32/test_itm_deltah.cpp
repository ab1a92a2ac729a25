// Longley-Rice ITM 1.2.2: delta h of every prefix (DeltaHPoints). Every code path (portable,
// AVX2, AVX-512) must give the same bits; the samples must be those of the earlier per-prefix
// implementation (kept below as the oracle), the result the exact m-th largest minus m-th
// smallest residual about the line the function fits, and equal to the single-path DeltaH (the
// same samples and fit, its quantiles selected without a previous prefix).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_deltah.h"

namespace vantrel::itm {
namespace oracle {

// The earlier implementation's samples: position ua + j step (not a running offset), the segment
// and the interpolation of the published model. Returns ns (0: delta h is 0) and mm.
int Samples(const double* e, int n, double dxM, double saM, double sbM, double* s, int& mm) {
  const double ua = saM / dxM, ub = sbM / dxM;
  int ns = 0;
  if (!detail::DeltaHGrid(ua, ub, n, ns, mm)) return 0;
  const double step = (ub - ua) / (ns - 1);
  const int kaLo = static_cast<int>(ua);
  for (int j = 0; j < ns; ++j) s[j] = detail::DeltaHSample(e, n, kaLo, ua + j * step);
  return ns;
}

// Delta h from samples and a line by the rule itself: residuals s_j - (c0 + j bs), the mm-th
// largest and mm-th smallest of them (sorted, duplicates counted), the asymptotic conversion.
double FromLine(const double* s, int ns, int mm, double c0, double bs, double saM, double sbM) {
  std::vector<double> r(s, s + ns);
  for (int j = 0; j < ns; ++j) r[j] = s[j] - (c0 + j * bs);
  std::sort(r.begin(), r.end());
  return (r[ns - mm] - r[mm - 1]) / (1.0 - 0.8 * std::exp(-(sbM - saM) / 50000.0));
}

}  // namespace oracle

namespace {

unsigned long long Bits(double x) { return std::bit_cast<unsigned long long>(x); }

struct PathCase {
  const char* name;
  bool simd, simd512;
};

// The paths this processor can run.
std::vector<PathCase> Paths() {
  std::vector<PathCase> p = {{"portable", false, false}};
  if (detail::CpuHasAvx2()) p.push_back({"avx2", true, false});
  if (detail::CpuHasAvx2() && detail::CpuHasAvx512()) p.push_back({"avx512", true, true});
  return p;
}

enum class Terrain { kHills, kTerraces, kFlat, kZero, kHighNoise, kSpikes, kSignedZeros };

const char* Name(Terrain t) {
  switch (t) {
    case Terrain::kHills: return "hills";
    case Terrain::kTerraces: return "terraces";
    case Terrain::kFlat: return "flat";
    case Terrain::kZero: return "zero";
    case Terrain::kHighNoise: return "high noise";
    case Terrain::kSpikes: return "spikes";
    case Terrain::kSignedZeros: return "signed zeros";
  }
  return "?";
}

// Profiles that stress the samples (steep noise), the ties of the order statistics (terraces of
// whole metres, flat and zero ground: many equal residuals) and cancellation (a high plateau
// with centimetre noise; ground of +0 and -0, whose residuals are equal zeros of either sign).
std::vector<double> MakeProfile(Terrain t, int np, std::mt19937_64& rng) {
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  std::vector<double> e(np + 1);
  for (int k = 0; k <= np; ++k) {
    const double x = static_cast<double>(k) / np;
    switch (t) {
      case Terrain::kHills:
        e[k] = 300.0 + 150.0 * std::sin(9.0 * x) + 40.0 * std::sin(37.0 * x) + 5.0 * noise(rng);
        break;
      case Terrain::kTerraces:
        e[k] = std::floor(20.0 * std::sin(5.0 * x) + 3.0 * u01(rng)) * 10.0;
        break;
      case Terrain::kFlat: e[k] = 127.5; break;
      case Terrain::kZero: e[k] = 0.0; break;
      case Terrain::kHighNoise: e[k] = 8000.0 + 0.01 * noise(rng); break;
      case Terrain::kSpikes: e[k] = u01(rng) < 0.05 ? 900.0 * u01(rng) : 50.0; break;
      case Terrain::kSignedZeros: e[k] = u01(rng) < 0.5 ? -0.0 : 0.0; break;
    }
  }
  return e;
}

// One call of every path on the same range; the states are carried by the caller (one per
// path) so that the windows see the same histories as in the loss at every point.
struct Runner {
  std::vector<PathCase> paths = Paths();
  std::vector<detail::DeltaHState> states = std::vector<detail::DeltaHState>(paths.size());
  std::vector<double> buf = std::vector<double>(detail::kDeltaHScratch);
  std::vector<double> want = std::vector<double>(256), got = std::vector<double>(256);
  int calls = 0;

  void Check(const double* e, int n, double dx, double sa, double sb) {
    SCOPED_TRACE("n " + std::to_string(n) + " sa " + std::to_string(sa) + " sb " +
                 std::to_string(sb));
    int mm = 0;
    const int ns = oracle::Samples(e, n, dx, sa, sb, want.data(), mm);
    const double single = detail::DeltaH(e, n, dx, sa, sb);
    for (const PathCase& path : paths) {  // the single delta h takes the same value on every path
      detail::SetPointsSimdAllowed(path.simd);
      detail::SetPointsAvx512Allowed(path.simd512);
      const double other = detail::DeltaH(e, n, dx, sa, sb);
      detail::SetPointsSimdAllowed(true);
      detail::SetPointsAvx512Allowed(true);
      ASSERT_EQ(other, single) << path.name;
    }
    double first = 0.0, c0First = 0.0, bsFirst = 0.0;
    for (size_t p = 0; p < paths.size(); ++p) {
      SCOPED_TRACE(paths[p].name);
      int gotMm = -1;
      double c0 = 0.0, bs = 0.0;
      const int gotNs = detail::DeltaHPointsFit(e, n, dx, sa, sb, got.data(), gotMm, c0, bs,
                                                paths[p].simd, paths[p].simd512);
      ASSERT_EQ(gotNs, ns);
      const double dh = detail::DeltaHPoints(e, n, dx, sa, sb, states[p], buf.data(),
                                             paths[p].simd, paths[p].simd512);
      if (ns == 0) {
        ASSERT_EQ(dh, 0.0);
        continue;
      }
      ASSERT_EQ(gotMm, mm);
      for (int j = 0; j < ns; ++j)
        ASSERT_EQ(Bits(got[j]), Bits(want[j])) << "sample " << j << ": " << got[j] << " vs " << want[j];
      // The exact order statistics of the residuals about the line the function fits (equal
      // values; a zero may carry either sign).
      ASSERT_EQ(dh, oracle::FromLine(want.data(), ns, mm, c0, bs, sa, sb));
      ASSERT_EQ(dh, single);
      if (p == 0) {
        first = dh;
        c0First = c0;
        bsFirst = bs;
      } else {
        ASSERT_EQ(Bits(c0), Bits(c0First));
        ASSERT_EQ(Bits(bs), Bits(bsFirst));
        ASSERT_EQ(Bits(dh), Bits(first)) << dh << " vs " << first;
      }
    }
    ++calls;
  }
};

// The loss at every point: prefixes 1..np with fit ranges from the 15 h / 10 % rule and
// horizons that wander; then random ranges (stale windows, sample grids of every size, ranges
// starting on a whole node, ending past the last node).
TEST(ItmDeltaH, EveryPathExactAndIdentical) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  for (Terrain t : {Terrain::kHills, Terrain::kTerraces, Terrain::kFlat, Terrain::kZero,
                    Terrain::kHighNoise, Terrain::kSpikes, Terrain::kSignedZeros}) {
    for (const double dx : {100.0, 30.0, 0.7}) {
      SCOPED_TRACE(std::string(Name(t)) + " dx " + std::to_string(dx));
      const int np = dx == 100.0 ? 1500 : 400;
      const auto e = MakeProfile(t, np, rng);
      Runner run;
      double dl1 = 0.0, dl2 = 0.0;
      for (int i = 1; i <= np; ++i) {
        const double d = i * dx;
        if (u01(rng) < 0.1 || dl1 > d) dl1 = d * u01(rng);
        if (u01(rng) < 0.1 || dl2 > d) dl2 = d * u01(rng);
        const double sa = std::min(15.0 * 10.0, 0.1 * dl1);
        const double sb = d - std::min(15.0 * 3.0, 0.1 * dl2);
        run.Check(e.data(), i, dx, sa, sb);
        if (HasFatalFailure()) return;
      }
      for (int r = 0; r < 400; ++r) {
        const int n = 1 + static_cast<int>(u01(rng) * np);
        double ua = u01(rng) * n, ub = u01(rng) * (n + 1.0);
        if (ua > ub) std::swap(ua, ub);
        switch (r % 5) {
          case 0: ua = std::floor(ua); break;                  // first sample on a node
          case 1: ub = n + u01(rng) * 0.999; break;            // last samples past node n
          case 2: ub = std::min(ua + 2.0 + 30.0 * u01(rng), n + 1.0); break;  // few intervals
          case 3: ua = 0.0, ub = n; break;                     // the whole profile
          default: break;
        }
        run.Check(e.data(), n, dx, ua * dx, ub * dx);
        if (HasFatalFailure()) return;
      }
      EXPECT_GT(run.calls, np);
    }
  }
}

// With a separate ground under terminal B, the caller swaps the last point of the prefix in a
// copy of the profile: the last segment's samples must use it.
TEST(ItmDeltaH, LastPointSwappedPerPrefix) {
  std::mt19937_64 rng(77);
  const int np = 600;
  const double dx = 90.0;
  const auto e = MakeProfile(Terrain::kHills, np, rng);
  std::vector<double> ground(np + 1), work(e);
  for (int k = 0; k <= np; ++k) ground[k] = e[k] - 25.0 - 10.0 * std::sin(0.1 * k);
  Runner run;
  std::vector<double> prefix;
  for (int i = 2; i <= np; ++i) {
    work[i] = ground[i];
    const double sa = std::min(150.0, 0.01 * i * dx), sb = i * dx;  // last segment sampled
    run.Check(work.data(), i, dx, sa, sb);
    prefix.assign(e.begin(), e.begin() + i + 1);
    prefix[i] = ground[i];
    const double single = detail::DeltaH(prefix.data(), i, dx, sa, sb);
    for (size_t p = 0; p < run.paths.size(); ++p) {
      detail::DeltaHState fresh;
      const double got = detail::DeltaHPoints(work.data(), i, dx, sa, sb, fresh, run.buf.data(),
                                              run.paths[p].simd, run.paths[p].simd512);
      ASSERT_EQ(got, single) << i;
    }
    work[i] = e[i];
    if (HasFatalFailure()) return;
  }
}

// The carried state only speeds the selection up: any state, however wrong, gives the value of
// a fresh one; ranges too short or outside the profile give 0.
TEST(ItmDeltaH, StateAndDegenerateRanges) {
  std::mt19937_64 rng(9);
  const int n = 800;
  const double dx = 50.0;
  const auto e = MakeProfile(Terrain::kSpikes, n, rng);
  const double inf = std::numeric_limits<double>::infinity();
  struct StateCase {
    double qHi, qLo, wHi, wLo;
  };
  const StateCase states[] = {
      {0, 0, 1e-9, 1e-9},    {1e6, -1e6, 1, 1},  {-5, 5, 0.5, 0.5},  {0, 0, inf, inf},
      {30, -30, 1e3, 1e-3},  {0, 0, 0, 0},       {200, 199, 1, 1},   {-1e300, 1e300, 1, 1},
  };
  std::vector<double> buf(detail::kDeltaHScratch);
  for (const auto& range : {std::pair{1000.0, 39000.0}, std::pair{0.0, 40000.0},
                            std::pair{12345.0, 12345.0 + 2 * dx}, std::pair{333.0, 9999.0}}) {
    for (const auto& path : Paths()) {
      detail::DeltaHState fresh;
      const double want = detail::DeltaHPoints(e.data(), n, dx, range.first, range.second, fresh,
                                               buf.data(), path.simd, path.simd512);
      EXPECT_EQ(want, detail::DeltaH(e.data(), n, dx, range.first, range.second));
      for (const auto& sc : states) {
        detail::DeltaHState st{true, sc.qHi, sc.qLo, sc.wHi, sc.wLo};
        EXPECT_EQ(detail::DeltaHPoints(e.data(), n, dx, range.first, range.second, st, buf.data(),
                                       path.simd, path.simd512),
                  want)
            << path.name << " state " << sc.qHi << " " << sc.qLo << " " << sc.wHi;
      }
    }
  }
  struct Degenerate {
    double sa, sb;
  };
  const Degenerate bad[] = {
      {1000.0, 1000.0 + 1.99 * dx}, {5000.0, 4000.0}, {-1.0, 20000.0}, {0.0, (n + 1.01) * dx},
      {0.0, std::nan("")},
  };
  for (const auto& b : bad)
    for (const auto& path : Paths()) {
      detail::DeltaHState st;
      EXPECT_EQ(detail::DeltaHPoints(e.data(), n, dx, b.sa, b.sb, st, buf.data(), path.simd,
                                     path.simd512),
                0.0)
          << path.name << " " << b.sa << " " << b.sb;
    }
}

}  // namespace
}  // namespace vantrel::itm
