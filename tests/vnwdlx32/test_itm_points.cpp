// Longley-Rice ITM 1.2.2: loss at every point of a profile (terminal B moved to each point).
// The incremental method must agree with the full model run on every prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "test_itm_support.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_core.h"

namespace vantrel::itm {
namespace {

using testing::LoadReferenceCases;

struct PointArrays {
  std::vector<double> loss;
  std::vector<int> codes, warnings, modes;
  explicit PointArrays(int np) : loss(np + 1, -1), codes(np + 1, -1), warnings(np + 1, -1), modes(np + 1, -1) {}
  PointsOutput Out() { return {loss.data(), codes.data(), warnings.data(), modes.data()}; }
};

// Published per-prefix values of cases 4 and 2.
TEST(ItmPoints, PublishedPrefixValues) {
  const auto cases = LoadReferenceCases();
  ASSERT_EQ(cases.size(), 5u);
  struct Row {
    int caseIndex, i;
    double lossDb;
    int mode, warnings;
  };
  const Row rows[] = {
      {3, 1, 96.8030, 1, 0x40},   {3, 2, 102.8104, 1, 0x40},  {3, 3, 106.3193, 1, 0x40},
      {3, 5, 110.7312, 1, 0x40},  {3, 10, 116.6940, 1, 0},    {3, 20, 123.8548, 1, 0},
      {3, 50, 136.5164, 1, 0},    {3, 100, 147.4162, 1, 0},   {3, 150, 151.6628, 1, 0},
      {3, 200, 159.2462, 1, 0},   {3, 250, 201.7435, 1, 0x400}, {3, 286, 183.2556, 2, 0},
      {1, 1, 64.1451, 1, 0x40},   {1, 2, 71.2784, 1, 0x40},   {1, 3, 75.2369, 1, 0x40},
      {1, 5, 102.6235, 1, 0x640}, {1, 10, 88.2794, 1, 0x40},  {1, 20, 101.6492, 1, 0x400},
      {1, 50, 162.8970, 1, 0x400}, {1, 78, 157.1037, 1, 0x400},
  };
  PointsWorkspace ws;
  for (int c : {3, 1}) {
    const auto& rc = cases[c];
    PointArrays fast(rc.np), ref(rc.np);
    ASSERT_EQ(ItmP2PPoints(rc.in, rc.elev.data(), rc.np, rc.dxM, ws, fast.Out()), 0);
    ASSERT_EQ(ItmP2PPointsReference(rc.in, rc.elev.data(), rc.np, rc.dxM, ref.Out()), 0);
    for (const auto& row : rows) {
      if (row.caseIndex != c) continue;
      SCOPED_TRACE("case " + std::to_string(c + 1) + " point " + std::to_string(row.i));
      for (PointArrays* a : {&fast, &ref}) {
        EXPECT_NEAR(a->loss[row.i], row.lossDb, 0.00006);
        EXPECT_EQ(a->modes[row.i], row.mode);
        EXPECT_EQ(a->warnings[row.i], row.warnings);
        EXPECT_EQ(a->codes[row.i], row.warnings ? 1 : 0);
      }
    }
  }
}

// The five published profiles: every point, fast against per-prefix.
TEST(ItmPoints, ReferenceProfilesAgreeEverywhere) {
  PointsWorkspace ws(100);  // smaller than the longest profile: grows once
  for (const auto& rc : LoadReferenceCases()) {
    PointArrays fast(rc.np), ref(rc.np);
    ItmP2PPoints(rc.in, rc.elev.data(), rc.np, rc.dxM, ws, fast.Out());
    ItmP2PPointsReference(rc.in, rc.elev.data(), rc.np, rc.dxM, ref.Out());
    for (int i = 1; i <= rc.np; ++i) {
      ASSERT_EQ(fast.codes[i], ref.codes[i]) << "np " << rc.np << " i " << i;
      ASSERT_EQ(fast.warnings[i], ref.warnings[i]) << "np " << rc.np << " i " << i;
      ASSERT_EQ(fast.modes[i], ref.modes[i]) << "np " << rc.np << " i " << i;
      ASSERT_NEAR(fast.loss[i], ref.loss[i], 1e-4) << "np " << rc.np << " i " << i;
    }
    EXPECT_EQ(fast.loss[0], 0.0);
  }
}

// Generated profiles: terrain kind x frequency decade x polarisation x climate.
enum class Terrain { kFlatSea, kSmoothHills, kSingleRidge, kRough, kTwoRidgesFalling };

const char* Name(Terrain t) {
  switch (t) {
    case Terrain::kFlatSea: return "FlatSea";
    case Terrain::kSmoothHills: return "SmoothHills";
    case Terrain::kSingleRidge: return "SingleRidge";
    case Terrain::kRough: return "Rough";
    default: return "TwoRidgesFalling";
  }
}

std::vector<double> MakeProfile(Terrain kind, int np, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> n01(0.0, 1.0);
  std::vector<double> e(np + 1);
  const double base = 2000.0 * u(rng);
  const double ph = 6.28 * u(rng), amp = 30 + 300 * u(rng), waves = 1 + 6 * u(rng);
  const double ridgeAt = 0.2 + 0.6 * u(rng), ridgeH = 50 + 600 * u(rng), ridgeW = 0.01 + 0.08 * u(rng);
  double walk = 0;
  for (int k = 0; k <= np; ++k) {
    const double t = static_cast<double>(k) / np;
    switch (kind) {
      case Terrain::kFlatSea: e[k] = 0.0; break;
      case Terrain::kSmoothHills: e[k] = base + amp * std::sin(6.283 * waves * t + ph); break;
      case Terrain::kSingleRidge:
        e[k] = base * 0.2 + ridgeH * std::exp(-std::pow((t - ridgeAt) / ridgeW, 2));
        break;
      case Terrain::kRough:
        walk += 25.0 * n01(rng);
        e[k] = std::max(0.0, base + walk + 15.0 * n01(rng));
        break;
      default:  // terminal A on high ground, two near-equal ridges, terrain falling away
        e[k] = 1500.0 - 1400.0 * t + 300.0 * std::exp(-std::pow((t - 0.25) / 0.03, 2)) +
               (300.0 - 355.0 * 0.1) * std::exp(-std::pow((t - 0.35) / 0.03, 2)) + 2.0 * n01(rng);
        break;
    }
  }
  return e;
}

struct GenCase {
  Terrain terrain;
  double freqMHz;
  int pol;
  int climate;
};

std::string GenName(const ::testing::TestParamInfo<GenCase>& info) {
  const auto& g = info.param;
  return std::string(Name(g.terrain)) + "_f" + std::to_string(static_cast<int>(g.freqMHz)) +
         (g.pol ? "_V" : "_H") + "_c" + std::to_string(g.climate);
}

std::vector<GenCase> AllGenCases() {
  std::vector<GenCase> v;
  for (Terrain t : {Terrain::kFlatSea, Terrain::kSmoothHills, Terrain::kSingleRidge,
                    Terrain::kRough, Terrain::kTwoRidgesFalling})
    for (double f : {20.0, 200.0, 2000.0, 20000.0})
      for (int pol : {0, 1})
        for (int climate = 1; climate <= 7; ++climate) v.push_back({t, f, pol, climate});
  return v;
}

class ItmPointsGenerated : public ::testing::TestWithParam<GenCase> {};

TEST_P(ItmPointsGenerated, FastEqualsPerPrefixRun) {
  const GenCase g = GetParam();
  std::mt19937_64 rng(1000003ull * static_cast<unsigned>(g.terrain) + 7919ull * g.climate +
                      31ull * g.pol + static_cast<unsigned long long>(g.freqMHz));
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int np = 40 + static_cast<int>(160 * u(rng));
  const double dx = std::exp(std::log(20.0) + u(rng) * std::log(1500.0 / 20.0));
  const auto e = MakeProfile(g.terrain, np, rng);
  Inputs in;
  in.heightTxM = std::exp(std::log(0.5) + u(rng) * std::log(400.0 / 0.5));
  in.heightRxM = std::exp(std::log(0.5) + u(rng) * std::log(100.0 / 0.5));
  in.climate = g.climate;
  in.refractivityN0 = 250 + 150 * u(rng);
  in.freqMHz = g.freqMHz;
  in.polarization = g.pol;
  in.epsilon = g.terrain == Terrain::kFlatSea ? 80.0 : 4 + 20 * u(rng);
  in.sigmaSPerM = g.terrain == Terrain::kFlatSea ? 5.0 : 0.001 + 0.03 * u(rng);
  const int mdvars[] = {0, 1, 2, 3, 12, 13, 23, 33};
  in.mdvar = mdvars[static_cast<int>(8 * u(rng)) % 8];
  in.timePct = 1 + 98 * u(rng);
  in.locationPct = 1 + 98 * u(rng);
  in.situationPct = 1 + 98 * u(rng);

  PointsWorkspace ws;
  PointArrays fast(np), ref(np);
  ASSERT_EQ(ItmP2PPoints(in, e.data(), np, dx, ws, fast.Out()), 0);
  ASSERT_EQ(ItmP2PPointsReference(in, e.data(), np, dx, ref.Out()), 0);
  for (int i = 1; i <= np; ++i) {
    ASSERT_EQ(fast.codes[i], ref.codes[i]) << "point " << i;
    ASSERT_EQ(fast.warnings[i], ref.warnings[i]) << "point " << i;
    ASSERT_EQ(fast.modes[i], ref.modes[i]) << "point " << i;
    ASSERT_TRUE(std::isfinite(fast.loss[i])) << "point " << i;
    ASSERT_NEAR(fast.loss[i], ref.loss[i], 0.01) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ItmPointsGenerated, ::testing::ValuesIn(AllGenCases()), GenName);

// Long profiles (2000 intervals) of every terrain kind, and a second call on the same
// workspace giving the same losses.
TEST(ItmPoints, LongProfilesAndWorkspaceReuse) {
  std::mt19937_64 rng(42);
  PointsWorkspace ws;
  for (Terrain t : {Terrain::kSmoothHills, Terrain::kSingleRidge, Terrain::kRough,
                    Terrain::kTwoRidgesFalling}) {
    SCOPED_TRACE(Name(t));
    const int np = 2000;
    const auto e = MakeProfile(t, np, rng);
    Inputs in;
    in.heightTxM = 30;
    in.heightRxM = 2;
    in.freqMHz = 450;
    PointArrays fast(np), again(np), ref(np);
    ItmP2PPoints(in, e.data(), np, 75.0, ws, fast.Out());
    ItmP2PPoints(in, e.data(), np, 75.0, ws, again.Out());
    ItmP2PPointsReference(in, e.data(), np, 75.0, ref.Out());
    for (int i = 1; i <= np; ++i) {
      ASSERT_EQ(fast.loss[i], again.loss[i]);
      ASSERT_EQ(fast.modes[i], ref.modes[i]) << i;
      ASSERT_EQ(fast.warnings[i], ref.warnings[i]) << i;
      ASSERT_NEAR(fast.loss[i], ref.loss[i], 0.01) << i;
    }
  }
}

// A separate ground under terminal B (obstacles on the points, the receiver on the ground):
// every prefix agrees with the model run on the prefix whose last point is that ground.
TEST(ItmPoints, SeparateGroundUnderReceiver) {
  std::mt19937_64 rng(7);
  PointsWorkspace ws;
  for (Terrain t : {Terrain::kSmoothHills, Terrain::kRough, Terrain::kFlatSea}) {
    SCOPED_TRACE(Name(t));
    const int np = 600;
    const auto ground = MakeProfile(t, np, rng);
    std::vector<double> raised = ground;
    for (int k = 0; k <= np; ++k) raised[k] += (k % 7) * 4.0;  // 0..24 m of obstacles
    Inputs in;
    in.heightTxM = 25;
    in.heightRxM = 3;
    in.freqMHz = 900;
    PointArrays fast(np), ref(np);
    ASSERT_EQ(ItmP2PPoints(in, raised.data(), np, 60.0, ws, fast.Out(), ground.data()), 0);
    ASSERT_EQ(ItmP2PPointsReference(in, raised.data(), np, 60.0, ref.Out(), ground.data()), 0);
    std::vector<double> prefix(raised);
    for (int i = 1; i <= np; ++i) {
      ASSERT_EQ(fast.codes[i], ref.codes[i]) << i;
      ASSERT_EQ(fast.modes[i], ref.modes[i]) << i;
      ASSERT_NEAR(fast.loss[i], ref.loss[i], 0.01) << i;
    }
    for (int i : {1, 9, 10, 11, 333, np}) {  // the reference itself: last point on the ground
      prefix[i] = ground[i];
      Result r;
      ItmP2P(in, prefix.data(), i, 60.0, r);
      prefix[i] = raised[i];
      EXPECT_EQ(ref.loss[i], r.lossDb) << i;
    }
  }
}

// Exact ties of terminal B's horizon: a ramp of whole metres rising 1 m a step toward B, with B's
// antenna on the ramp's line at every prefix (its ground 10 m under it) and A below that line, so
// every interior point is seen from B at exactly -1 / dx. With dx = 2^-20 m the bulge term y / 2 a_e
// stays below half an ulp of that angle, so the angles are equal bit for bit and the point
// farthest from B must win, as in the single run: dL2 = d - dx at every prefix, on every path.
TEST(ItmPoints, HorizonTiesOfTerminalBKeepTheFarthestPoint) {
  const int np = 200;
  const double dx = 0x1p-20;
  std::vector<double> e(np + 1), ground(np + 1);
  e[0] = ground[0] = 250;  // A's antenna 40 m under the ramp's line
  for (int k = 1; k <= np; ++k) {
    e[k] = 300 + k;
    ground[k] = e[k] - 10;
  }
  Inputs in;
  in.heightTxM = 10;
  in.heightRxM = 10;
  in.freqMHz = 300;
  std::vector<Result> ref(np + 1);
  std::vector<double> refLoss(np + 1);
  ASSERT_LE(ItmP2PPointsReference(in, e.data(), np, dx, {refLoss.data(), nullptr, nullptr, nullptr, ref.data()},
                                  ground.data()),
            0);
  for (int i = 3; i <= np; ++i)  // exact: d and dx are small integers times a power of two
    ASSERT_EQ(ref[i].horizonDistM[1], (i - 1) * dx) << "the single run keeps the farthest tied point, " << i;
  PointsWorkspace ws;
  for (int path = 0; path < 3; ++path) {
    SCOPED_TRACE("path " + std::to_string(path));
    detail::SetPointsSimdAllowed(path > 0);
    detail::SetPointsAvx512Allowed(path > 1);
    std::vector<Result> fast(np + 1);
    std::vector<double> loss(np + 1);
    const int code =
        ItmP2PPoints(in, e.data(), np, dx, ws, {loss.data(), nullptr, nullptr, nullptr, fast.data()}, ground.data());
    detail::SetPointsSimdAllowed(true);
    detail::SetPointsAvx512Allowed(true);
    ASSERT_EQ(code, 0);
    for (int i = 1; i <= np; ++i) {
      for (int j = 0; j < 2; ++j) ASSERT_EQ(fast[i].horizonDistM[j], ref[i].horizonDistM[j]) << i << " terminal " << j;
      ASSERT_EQ(fast[i].mode, ref[i].mode) << i;
      ASSERT_NEAR(loss[i], refLoss[i], 1e-9) << i;
    }
  }
}

// The distance chain from terminal B in linear pieces equals repeated subtraction bit for bit,
// also where dx lies exactly halfway between two multiples of the ulp (1 + 2^-40 in the binade
// [8192, 16384), whose ulp is 2^-39) and for spacings that are not representable.
TEST(ItmPoints, DistanceChainPiecesAreExact) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  struct Chain {
    double dx;
    int n;
  };
  std::vector<Chain> chains = {{100.0, 2000}, {75.0, 2000}, {0.1, 3000}, {1.0 / 3.0, 500},
                               {1.0 + 0x1p-40, 12000}, {99.97805, 3679}, {1e-3, 7}, {30.0, 1}};
  for (int r = 0; r < 40; ++r)
    chains.push_back({std::exp(std::log(1.0) + u(rng) * std::log(5000.0)),
                      1 + static_cast<int>(5000 * u(rng))});
  for (const Chain& c : chains) {
    SCOPED_TRACE("dx " + std::to_string(c.dx) + " n " + std::to_string(c.n));
    const double d = c.n * c.dx;
    const int kMax = c.n - 1;
    std::vector<int> segK(c.n + 2);
    std::vector<double> segY(c.n + 2), segD(c.n + 2);
    const int pieces = detail::BuildChain(d, c.dx, kMax, segK.data(), segY.data(), segD.data());
    ASSERT_GE(pieces, 1);
    ASSERT_EQ(segK[pieces], kMax + 1);
    if (c.n > 100) {
      EXPECT_LT(pieces, c.dx == 1.0 + 0x1p-40 ? c.n : 200);
    }
    double y = d;
    int s = 0;
    for (int k = 0; k <= kMax; ++k) {
      while (segK[s + 1] <= k) ++s;
      ASSERT_EQ(segY[s] - (k - segK[s]) * segD[s], y) << "k " << k;
      y -= c.dx;
    }
  }
}

// The portable code path gives the same losses as the vectorised one, bit for bit, and both
// agree with the per-prefix run.
TEST(ItmPoints, PortablePathEqualsVectorPath) {
  std::mt19937_64 rng(5);
  PointsWorkspace ws;
  for (Terrain t : {Terrain::kRough, Terrain::kTwoRidgesFalling, Terrain::kFlatSea}) {
    SCOPED_TRACE(Name(t));
    const int np = 900;
    const auto e = MakeProfile(t, np, rng);
    Inputs in;
    in.heightTxM = 12;
    in.heightRxM = 4;
    in.freqMHz = 1800;
    PointArrays vec(np), avx2(np), portable(np), ref(np);
    ItmP2PPoints(in, e.data(), np, 37.5, ws, vec.Out());
    detail::SetPointsAvx512Allowed(false);
    ItmP2PPoints(in, e.data(), np, 37.5, ws, avx2.Out());
    detail::SetPointsAvx512Allowed(true);
    detail::SetPointsSimdAllowed(false);
    ItmP2PPoints(in, e.data(), np, 37.5, ws, portable.Out());
    detail::SetPointsSimdAllowed(true);
    ItmP2PPointsReference(in, e.data(), np, 37.5, ref.Out());
    for (int i = 1; i <= np; ++i) {
      ASSERT_EQ(vec.loss[i], portable.loss[i]) << i;
      ASSERT_EQ(avx2.loss[i], portable.loss[i]) << i;
      ASSERT_EQ(portable.modes[i], ref.modes[i]) << i;
      ASSERT_NEAR(portable.loss[i], ref.loss[i], 0.01) << i;
    }
  }
}

// The horizons of every prefix are the full scan's: the same points, hence the same distances
// bit for bit (terminal B's come from its distance chain, which is carried from prefix to
// prefix or rebuilt), on spacings that are and are not exactly representable, and with the
// terminals low over rough ground so that most horizons are interior points.
TEST(ItmPoints, HorizonsAreTheFullScans) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  PointsWorkspace ws;
  std::vector<double> spacings = {100.0, 30.0, 92.6, 1.0 / 3.0, 99.97805};
  for (int r = 0; r < 6; ++r) spacings.push_back(std::exp(std::log(5.0) + u(rng) * std::log(400.0)));
  for (const double dx : spacings) {
    for (Terrain t : {Terrain::kRough, Terrain::kSmoothHills, Terrain::kTwoRidgesFalling}) {
      SCOPED_TRACE("dx " + std::to_string(dx) + " " + Name(t));
      const int np = 300 + static_cast<int>(500 * u(rng));
      const auto e = MakeProfile(t, np, rng);
      Inputs in;
      in.heightTxM = 3 + 20 * u(rng);
      in.heightRxM = 1 + 5 * u(rng);
      in.freqMHz = 400;
      std::vector<double> loss(np + 1), refLoss(np + 1);
      std::vector<Result> fast(np + 1), ref(np + 1);
      ASSERT_EQ(ItmP2PPoints(in, e.data(), np, dx, ws, {loss.data(), nullptr, nullptr, nullptr, fast.data()}), 0);
      ASSERT_EQ(ItmP2PPointsReference(in, e.data(), np, dx, {refLoss.data(), nullptr, nullptr, nullptr, ref.data()}), 0);
      // Where the horizons are the searched points (not the smoothed horizons of a path well
      // within line of sight), dL1 is a distance from A by repeated addition and dL2 one from
      // B by repeated subtraction.
      std::vector<double> fromA(np + 1, 0.0);
      for (int k = 1; k <= np; ++k) fromA[k] = fromA[k - 1] + dx;
      int exact = 0;
      for (int i = 1; i <= np; ++i) {
        const double d = i * dx;
        std::vector<double> fromB = {d};
        for (int k = 1; k < i; ++k) fromB.push_back(fromB.back() - dx);
        const auto isIn = [](const std::vector<double>& v, double y, size_t n) {
          return std::find(v.begin(), v.begin() + n, y) != v.begin() + n;
        };
        const bool searched = (isIn(fromA, ref[i].horizonDistM[0], i) || ref[i].horizonDistM[0] == d) &&
                              isIn(fromB, ref[i].horizonDistM[1], fromB.size());
        for (int j = 0; j < 2; ++j) {
          if (searched) {
            ASSERT_EQ(fast[i].horizonDistM[j], ref[i].horizonDistM[j]) << "point " << i << " terminal " << j;
          } else {
            ASSERT_NEAR(fast[i].horizonDistM[j], ref[i].horizonDistM[j], 1e-6 * ref[i].horizonDistM[j]);
          }
          ASSERT_NEAR(fast[i].horizonAngleRad[j], ref[i].horizonAngleRad[j],
                      1e-9 * (1e-3 + std::fabs(ref[i].horizonAngleRad[j])))
              << "point " << i << " terminal " << j;
        }
        exact += searched && ref[i].horizonDistM[1] < d;
      }
      EXPECT_GT(exact, np / 4);
    }
  }
}

// Profile lengths around the sizes where terminal B's search tree gains a level or a leaf
// (leaves of 8 points, 8 children a node), on every code path: the same horizons as the full
// scan and the same bits on every path.
TEST(ItmPoints, HorizonsAtTreeSizeBoundaries) {
  std::mt19937_64 rng(23);
  PointsWorkspace ws;
  for (const int np : {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 71, 72, 73, 511, 512, 513, 520}) {
    SCOPED_TRACE("np " + std::to_string(np));
    const auto e = MakeProfile(Terrain::kRough, np, rng);
    Inputs in;
    in.heightTxM = 4;
    in.heightRxM = 1.5;
    in.freqMHz = 150;
    std::vector<Result> ref(np + 1), portable(np + 1);
    std::vector<double> loss(np + 1);
    ASSERT_EQ(ItmP2PPointsReference(in, e.data(), np, 61.3, {loss.data(), nullptr, nullptr, nullptr, ref.data()}), 0);
    for (int path = 0; path < 3; ++path) {
      SCOPED_TRACE("path " + std::to_string(path));
      detail::SetPointsSimdAllowed(path > 0);
      detail::SetPointsAvx512Allowed(path > 1);
      std::vector<Result> fast(np + 1);
      const int code = ItmP2PPoints(in, e.data(), np, 61.3, ws, {loss.data(), nullptr, nullptr, nullptr, fast.data()});
      detail::SetPointsSimdAllowed(true);
      detail::SetPointsAvx512Allowed(true);
      ASSERT_EQ(code, 0);
      if (path == 0) portable = fast;
      for (int i = 1; i <= np; ++i) {
        ASSERT_EQ(fast[i].lossDb, portable[i].lossDb) << i;
        ASSERT_EQ(fast[i].mode, ref[i].mode) << i;
        ASSERT_NEAR(fast[i].lossDb, ref[i].lossDb, 0.01) << i;
        for (int j = 0; j < 2; ++j)
          ASSERT_NEAR(fast[i].horizonDistM[j], ref[i].horizonDistM[j], 1e-6 * ref[i].horizonDistM[j])
              << "point " << i << " terminal " << j;
      }
    }
  }
}

// Inputs the model rejects: the code comes back and no point carries a loss.
TEST(ItmPoints, RejectedInputs) {
  const std::vector<double> e(21, 100.0);
  PointsWorkspace ws;
  Inputs in;
  in.freqMHz = 10;
  PointArrays a(20);
  EXPECT_EQ(ItmP2PPoints(in, e.data(), 20, 100, ws, a.Out()), kErrFrequency);
  for (int i = 0; i <= 20; ++i) {
    EXPECT_EQ(a.loss[i], kNoLossDb);
    EXPECT_EQ(a.codes[i], kErrFrequency);
  }
  in.freqMHz = 100;
  EXPECT_EQ(ItmP2PPoints(in, e.data(), 20, -5, ws, a.Out()), kErrProfile);
  EXPECT_EQ(ItmP2PPointsReference(in, e.data(), 20, -5, a.Out()), kErrProfile);
  // Prefix-dependent errors: high ground lowers Ns below 150 only where the mean is high.
  std::vector<double> m(41, 0.0);
  for (int k = 0; k <= 40; ++k) m[k] = k < 20 ? 0.0 : 12000.0;
  in.refractivityN0 = 250;
  PointArrays fast(40), ref(40);
  EXPECT_EQ(ItmP2PPoints(in, m.data(), 40, 100, ws, fast.Out()), 0);
  EXPECT_EQ(ItmP2PPointsReference(in, m.data(), 40, 100, ref.Out()), 0);
  EXPECT_EQ(fast.codes, ref.codes);
  EXPECT_EQ(fast.codes[40], kErrSurfaceRefrLow);
  EXPECT_EQ(fast.loss[40], kNoLossDb);
  EXPECT_TRUE(Succeeded(fast.codes[5]));
}

// The attenuation stage of the loss at every point runs four prefixes at once with exponentials
// and logarithms of its own: every loss within 1e-9 dB of the single call on the same prefix,
// with the same code, warnings and mode, on every prefix of the published profiles and of 400
// random profiles of 2 to 2000 intervals (every terrain kind, random inputs), on the vector and
// the portable code paths.
// modes: when given, counts the prefixes of each mode (indexed by the mode's value, 0..3).
void ExpectPrefixesMatchSingleCalls(const Inputs& in, const std::vector<double>& e, int np, double dx,
                                    PointsWorkspace& ws, int* modes = nullptr) {
  PointArrays fast(np);
  ASSERT_EQ(ItmP2PPoints(in, e.data(), np, dx, ws, fast.Out()), 0);
  for (int i = 1; i <= np; ++i) {
    Result r;
    const int code = ItmP2P(in, e.data(), i, dx, r);
    ASSERT_EQ(fast.codes[i], code) << "point " << i;
    ASSERT_EQ(fast.warnings[i], r.warnings) << "point " << i;
    if (!Succeeded(code)) {
      ASSERT_EQ(fast.loss[i], kNoLossDb) << "point " << i;
      continue;
    }
    ASSERT_EQ(fast.modes[i], r.mode) << "point " << i;
    ASSERT_NEAR(fast.loss[i], r.lossDb, 1e-9) << "point " << i;
    if (modes && r.mode >= 0 && r.mode <= 3) ++modes[r.mode];
  }
}

TEST(ItmPoints, EveryPrefixWithinANanodecibelOfTheSingleCall) {
  PointsWorkspace ws;
  for (const bool simd : {true, false}) {
    SCOPED_TRACE(simd ? "vector path" : "portable path");
    detail::SetPointsSimdAllowed(simd);
    for (const auto& rc : LoadReferenceCases()) {
      SCOPED_TRACE("published profile of " + std::to_string(rc.np) + " intervals");
      ExpectPrefixesMatchSingleCalls(rc.in, rc.elev, rc.np, rc.dxM, ws);
    }
    detail::SetPointsSimdAllowed(true);
  }
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const Terrain kinds[] = {Terrain::kFlatSea, Terrain::kSmoothHills, Terrain::kSingleRidge,
                           Terrain::kRough, Terrain::kTwoRidgesFalling};
  int vectorModes[4] = {0, 0, 0, 0};  // prefixes of each mode on the vector path
  for (int c = 0; c < 400; ++c) {
    // Mostly short and middling profiles, every tenth one up to 2000 intervals.
    const int np = c % 10 == 0 ? 2 + static_cast<int>(1998 * u(rng))
                               : 2 + static_cast<int>(std::exp(u(rng) * std::log(400.0)));
    const Terrain t = kinds[c % 5];
    const double dx = std::exp(std::log(10.0) + u(rng) * std::log(1000.0 / 10.0));
    const auto e = MakeProfile(t, np, rng);
    Inputs in;
    in.heightTxM = std::exp(std::log(0.5) + u(rng) * std::log(500.0 / 0.5));
    in.heightRxM = std::exp(std::log(0.5) + u(rng) * std::log(100.0 / 0.5));
    in.climate = 1 + c % 7;
    in.refractivityN0 = 250 + 150 * u(rng);
    in.freqMHz = std::exp(std::log(20.0) + u(rng) * std::log(20000.0 / 20.0));
    in.polarization = c & 1;
    in.epsilon = t == Terrain::kFlatSea ? 80.0 : 4 + 20 * u(rng);
    in.sigmaSPerM = t == Terrain::kFlatSea ? 5.0 : 0.001 + 0.03 * u(rng);
    const int mdvars[] = {0, 1, 2, 3, 12, 13, 23, 33};
    in.mdvar = mdvars[c % 8];
    in.timePct = 1 + 98 * u(rng);
    in.locationPct = 1 + 98 * u(rng);
    in.situationPct = 1 + 98 * u(rng);
    SCOPED_TRACE("random profile " + std::to_string(c) + ", " + Name(t) + ", " + std::to_string(np) +
                 " intervals");
    detail::SetPointsSimdAllowed(c % 4 != 3);  // every fourth on the portable path
    ExpectPrefixesMatchSingleCalls(in, e, np, dx, ws, c % 4 != 3 ? vectorModes : nullptr);
    detail::SetPointsSimdAllowed(true);
    if (HasFatalFailure()) return;
  }
  // The lanes' line of sight, diffraction and troposcatter were each met many times.
  EXPECT_GT(vectorModes[kModeLineOfSight], 1000);
  EXPECT_GT(vectorModes[kModeDiffraction], 1000);
  EXPECT_GT(vectorModes[kModeTroposcatter], 1000);
}

}  // namespace
}  // namespace vantrel::itm
