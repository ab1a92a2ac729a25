// Longley-Rice ITM 1.2.2 point-to-point: published reference cases, intermediate values,
// return codes and warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_itm_support.h"
#include "vnwdlx32/itm/itm.h"

namespace vantrel::itm {
namespace {

using testing::LoadReferenceCases;

TEST(ItmP2P, ReferenceFilesLoad) {
  const auto cases = LoadReferenceCases();
  ASSERT_EQ(cases.size(), 5u);
  const int np[5] = {3679, 78, 280, 286, 255};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(cases[c].np, np[c]);
    EXPECT_EQ(static_cast<int>(cases[c].elev.size()), np[c] + 1);
  }
}

// The five published cases: loss to 0.01 dB (and the library's own value to 1e-5 dB), return
// code, warnings, mode and the reported intermediate values.
TEST(ItmP2P, PublishedCases) {
  struct Expected {
    double lossDb;  // library value, more digits than the published 0.01 dB
    int code, warnings, mode;
    double ns, theta1, theta2, dL1, dL2, he1, he2, dh, aref, afs;
  };
  const Expected ex[5] = {
      {207.654789, 0, 0x0000, 3, 298.859624, -4.47876496e-3, -4.86248061e-4, 54288.081150,
       4099.100050, 43.750430, 1.000000, 96.969711, 82.141636, 130.997246},
      {157.103735, 1, 0x0400, 1, 277.330622, 0.112569225, 0.0637213564, 2991.269760, 598.253952,
       23.121079, 15.578091, 815.222654, 59.261078, 103.891403},
      {178.529293, 0, 0x0000, 1, 295.690738, 0.0203134787, 0.0145195450, 15393.888048,
       9696.150264, 37.736171, 12.531573, 379.994464, 58.325898, 121.302417},
      {183.255581, 0, 0x0000, 2, 299.196436, 2.89758299e-3, -1.30698910e-3, 23705.265429,
       4901.088633, 9.925859, 14.434656, 33.324733, 35.659035, 136.543011},
      {218.907670, 1, 0x0600, 2, 298.599127, 0.0227547161, 0.113837998, 99.865242, 99.865242,
       1.500000, 10.000000, 109.279788, 85.926625, 139.458744},
  };
  const auto cases = LoadReferenceCases();
  ASSERT_EQ(cases.size(), 5u);
  auto rel = [](double a, double b) { return std::fabs(a - b) <= 2e-6 * std::fabs(b) + 1e-6; };
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE("case " + std::to_string(c + 1));
    const auto& rc = cases[c];
    Result r;
    const int code = ItmP2P(rc.in, rc.elev.data(), rc.np, rc.dxM, r);
    EXPECT_EQ(code, ex[c].code);
    EXPECT_EQ(r.code, ex[c].code);
    EXPECT_EQ(r.warnings, ex[c].warnings);
    EXPECT_EQ(r.mode, ex[c].mode);
    EXPECT_NEAR(r.lossDb, rc.expectedDb, 0.005 + 1e-9);
    EXPECT_NEAR(r.lossDb, ex[c].lossDb, 1e-5);
    EXPECT_PRED2(rel, r.surfaceRefrN, ex[c].ns);
    EXPECT_PRED2(rel, r.horizonAngleRad[0], ex[c].theta1);
    EXPECT_PRED2(rel, r.horizonAngleRad[1], ex[c].theta2);
    EXPECT_PRED2(rel, r.horizonDistM[0], ex[c].dL1);
    EXPECT_PRED2(rel, r.horizonDistM[1], ex[c].dL2);
    EXPECT_PRED2(rel, r.effHeightM[0], ex[c].he1);
    EXPECT_PRED2(rel, r.effHeightM[1], ex[c].he2);
    EXPECT_PRED2(rel, r.deltaHM, ex[c].dh);
    EXPECT_PRED2(rel, r.refAttenuationDb, ex[c].aref);
    EXPECT_PRED2(rel, r.freeSpaceLossDb, ex[c].afs);
    EXPECT_NEAR(r.distKm, rc.np * rc.dxM / 1000.0, 1e-12);
  }
}

// The five cases' losses as this library gave them before its delta h, horizon scan and fits were
// vectorised (all digits): a faster path may move a loss by rounding only.
TEST(ItmP2P, PublishedCasesKeepTheirLossesToRounding) {
  const double before[5] = {207.65478878914726, 157.10373515002377, 178.52929329705751,
                            183.25558085765567, 218.90767034154058};
  const auto cases = LoadReferenceCases();
  ASSERT_EQ(cases.size(), 5u);
  for (int c = 0; c < 5; ++c) {
    Result r;
    ItmP2P(cases[c].in, cases[c].elev.data(), cases[c].np, cases[c].dxM, r);
    EXPECT_NEAR(r.lossDb, before[c], 1e-9) << "case " << c + 1;
  }
}

// Branch (i) (well within line of sight), the clamp of A_ref at 0 and the soft clamp of the
// variability: a short unobstructed path on high ground, the inputs of the published
// command-line example (142 intervals of 25.6 m).
TEST(ItmP2P, WellWithinLineOfSightAndSoftClamp) {
  const int np = 142;
  const double dx = 25.6;
  std::vector<double> e(np + 1);
  for (int k = 0; k <= np; ++k) {
    const double t = static_cast<double>(k) / np;
    e[k] = 1700.0 + 2.0 * t * (1.0 - t) + 0.5 * std::sin(2.0 * 3.141592653589793 * 7.0 * t);  // low rippled rise
  }
  Inputs in;
  in.heightTxM = 15;
  in.heightRxM = 3;
  in.climate = 5;
  in.refractivityN0 = 301;
  in.freqMHz = 3500;
  in.polarization = 1;
  in.epsilon = 15;
  in.sigmaSPerM = 0.005;
  in.mdvar = 1;
  in.timePct = in.locationPct = in.situationPct = 50;
  Result r;
  ASSERT_EQ(ItmP2P(in, e.data(), np, dx, r), kOk);
  EXPECT_EQ(r.warnings, 0);
  EXPECT_EQ(r.mode, kModeLineOfSight);
  EXPECT_GT(r.surfaceRefrN, 250.0);  // no 0x4000 warning
  // Branch (i): horizons replaced by the smoothed-earth values, well beyond the path.
  const double d = np * dx, ae = r.effEarthRadiusM, dh = r.deltaHM;
  EXPECT_GT(r.horizonDistM[0] + r.horizonDistM[1], d);
  for (int j = 0; j < 2; ++j) {
    const double he = r.effHeightM[j];
    const double dj = std::sqrt(2 * he * ae);
    EXPECT_NEAR(r.horizonDistM[j], dj * std::exp(-0.07 * std::sqrt(dh / std::max(he, 5.0))),
                1e-6 * dj);
    EXPECT_NEAR(r.horizonAngleRad[j], (0.65 * dh * (dj / r.horizonDistM[j] - 1) - 2 * he) / dj,
                1e-12);
  }
  // The ends lie below the fitted line: effective heights equal the structural ones, as in the
  // published example, so d0 = 0.04 f he1 he2 = 6300 m.
  EXPECT_EQ(r.effHeightM[0], 15.0);
  EXPECT_EQ(r.effHeightM[1], 3.0);
  // A_ref clamps at 0. With he, d, f and the (near-zero) deviates of the published example, the
  // variability term is the published one: X = -0.0058614 soft-clamped to -0.0058507, so
  // A = 114.5361 over A_fs = 114.5419 (the location spread, the only profile-dependent part,
  // is multiplied by a deviate of 2.4e-7).
  EXPECT_EQ(r.refAttenuationDb, 0.0);
  EXPECT_NEAR(r.freeSpaceLossDb, 114.5419, 0.00006);
  EXPECT_NEAR(r.lossDb - r.freeSpaceLossDb, -0.0058507, 2e-6);
  EXPECT_NEAR(r.lossDb, 114.5361, 0.00006);
  EXPECT_NEAR(r.freeSpaceLossDb, 32.45 + 20 * std::log10(3500.0) + 20 * std::log10(d / 1000), 1e-9);
}

// Input checks, in the model's order, with the warning bits set before the error.
TEST(ItmP2P, ReturnCodesAndWarnings) {
  const auto cases = LoadReferenceCases();
  ASSERT_EQ(cases.size(), 5u);
  const auto& base = cases[3];
  struct Row {
    const char* what;
    void (*edit)(Inputs&);
    int code, warnings;
  };
  const Row rows[] = {
      {"h1 0.4", [](Inputs& i) { i.heightTxM = 0.4; }, 1000, 0x0001},
      {"h1 3001", [](Inputs& i) { i.heightTxM = 3001; }, 1000, 0x0001},
      {"h1 0.7 warns", [](Inputs& i) { i.heightTxM = 0.7; }, 1, 0x0001},
      {"h1 1500 warns", [](Inputs& i) { i.heightTxM = 1500; }, 1, -1},
      {"h2 0.3 with h1 warning", [](Inputs& i) { i.heightTxM = 0.8; i.heightRxM = 0.3; }, 1001, 0x0003},
      {"climate 0", [](Inputs& i) { i.climate = 0; }, 1002, 0},
      {"climate 8", [](Inputs& i) { i.climate = 8; }, 1002, 0},
      {"N0 249", [](Inputs& i) { i.refractivityN0 = 249; }, 1008, 0},
      {"N0 401", [](Inputs& i) { i.refractivityN0 = 401; }, 1008, 0},
      {"f 19", [](Inputs& i) { i.freqMHz = 19; }, 1009, 0x0004},
      {"f 20001", [](Inputs& i) { i.freqMHz = 20001; }, 1009, 0x0004},
      {"f 30 warns", [](Inputs& i) { i.freqMHz = 30; }, 1, -1},
      {"pol 2", [](Inputs& i) { i.polarization = 2; }, 1010, 0},
      {"epsilon 0.9", [](Inputs& i) { i.epsilon = 0.9; }, 1011, 0},
      {"sigma 0", [](Inputs& i) { i.sigmaSPerM = 0; }, 1012, 0},
      {"mdvar 4", [](Inputs& i) { i.mdvar = 4; }, 1014, 0},
      {"mdvar 34", [](Inputs& i) { i.mdvar = 34; }, 1014, 0},
      {"mdvar -1", [](Inputs& i) { i.mdvar = -1; }, 1014, 0},
      {"situation 0", [](Inputs& i) { i.situationPct = 0; }, 1005, 0},
      {"situation before time", [](Inputs& i) { i.situationPct = 100; i.timePct = 100; }, 1005, 0},
      {"time 100", [](Inputs& i) { i.timePct = 100; }, 1003, 0},
      {"location 0", [](Inputs& i) { i.locationPct = 0; }, 1004, 0},
      {"epsilon 1 horizontal", [](Inputs& i) { i.epsilon = 1; i.polarization = 0; }, 1013, 0},
      {"epsilon 1 vertical", [](Inputs& i) { i.epsilon = 1; i.polarization = 1; }, 0, 0},
      {"extreme deviate", [](Inputs& i) { i.timePct = 0.05; }, 1, 0x2000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Inputs in = base.in;
    row.edit(in);
    Result r;
    const int code = ItmP2P(in, base.elev.data(), base.np, base.dxM, r);
    EXPECT_EQ(code, row.code);
    if (row.warnings >= 0) EXPECT_EQ(r.warnings, row.warnings);
    else EXPECT_NE(r.warnings, 0);
    if (Succeeded(code)) {
      EXPECT_TRUE(std::isfinite(r.lossDb));
      EXPECT_NE(r.mode, kModeNone);
    }
  }
  // mdvar: every valid value runs.
  for (int mv : {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}) {
    Inputs in = base.in;
    in.mdvar = mv;
    Result r;
    EXPECT_TRUE(Succeeded(ItmP2P(in, base.elev.data(), base.np, base.dxM, r))) << mv;
  }
}

// Errors and warnings that depend on the profile: surface refractivity, path length, and
// profiles the model cannot be evaluated on.
TEST(ItmP2P, ProfileDependentCodes) {
  Inputs in;
  in.freqMHz = 900;
  auto run = [&](const std::vector<double>& e, double dx, Result& r) {
    return ItmP2P(in, e.data(), static_cast<int>(e.size()) - 1, dx, r);
  };
  Result r;
  in.refractivityN0 = 250;
  EXPECT_EQ(run(std::vector<double>(51, 6000.0), 100, r), kErrSurfaceRefrLow);
  in.refractivityN0 = 400;
  EXPECT_EQ(run(std::vector<double>(51, -200.0), 100, r), kErrSurfaceRefrHigh);
  in.refractivityN0 = 301;
  EXPECT_EQ(run(std::vector<double>(51, 2000.0), 100, r), kOkWithWarnings);
  EXPECT_TRUE(r.warnings & kWarnSurfaceRefr);
  EXPECT_EQ(run(std::vector<double>(51, 0.0), 10, r), kOkWithWarnings);  // 500 m
  EXPECT_TRUE(r.warnings & kWarnDistShort);
  EXPECT_EQ(run(std::vector<double>(1201, 0.0), 1000, r), kOkWithWarnings);  // 1200 km
  EXPECT_EQ(r.warnings & (kWarnDist1000Km | kWarnDist2000Km), kWarnDist1000Km);
  EXPECT_EQ(run(std::vector<double>(1, 0.0), 100, r), kErrProfile);  // no interval
  EXPECT_EQ(run(std::vector<double>(11, 0.0), 0.0, r), kErrProfile);
  std::vector<double> bad(11, 0.0);
  bad[4] = std::nan("");
  EXPECT_EQ(run(bad, 100, r), kErrProfile);
  EXPECT_EQ(ItmP2P(in, nullptr, 10, 100, r), kErrProfile);
  EXPECT_EQ(run(std::vector<double>(2, 5.0), 100, r), kOkWithWarnings);  // one interval runs
  EXPECT_TRUE(std::isfinite(r.lossDb));
}

// Degenerate but valid geometry (cliffs, deep valleys, spikes, extreme heights and
// frequencies) never lets a NaN or an infinity out as a loss.
TEST(ItmP2P, NoNaNOnDegenerateGeometry) {
  std::vector<std::vector<double>> profiles;
  profiles.push_back({0, 3000, 3000, 0});
  profiles.push_back({0, -400, 8800, -400, 0});
  std::vector<double> spikes(301, 0.0);
  for (int k = 0; k <= 300; k += 7) spikes[k] = 4000.0;
  profiles.push_back(spikes);
  std::vector<double> wall(101, 0.0);
  for (int k = 1; k < 100; ++k) wall[k] = 8000.0;
  profiles.push_back(wall);
  profiles.push_back(std::vector<double>(3, 1000.0));
  for (const auto& e : profiles)
    for (double dx : {1.0, 90.0, 5000.0})
      for (double h : {0.5, 30.0, 3000.0})
        for (double f : {20.0, 20000.0})
          for (int pol : {0, 1}) {
            Inputs in;
            in.heightTxM = h;
            in.heightRxM = 3000.5 - h;
            in.freqMHz = f;
            in.polarization = pol;
            in.mdvar = 3;
            Result r;
            const int code = ItmP2P(in, e.data(), static_cast<int>(e.size()) - 1, dx, r);
            if (Succeeded(code)) {
              EXPECT_TRUE(std::isfinite(r.lossDb))
                  << "np " << e.size() - 1 << " dx " << dx << " h " << h << " f " << f;
            }
          }
}

}  // namespace
}  // namespace vantrel::itm
