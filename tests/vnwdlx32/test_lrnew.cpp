// LRnew through the loaded support library: the record and path arrays as the main program
// packs them, compared with the Longley-Rice model called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "link/propagation.h"
#include "test_entries_support.h"
#include "test_itm_support.h"
#include "vnwdlx32/entries.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/lrnew_inputs.h"

namespace vantrel {
namespace {

using vnwdlx32::LRnewFn;
using vnwdlx32::testing::Entry;

constexpr int kGuard = 8;           // sentinel elements after the 2006 of PathLoss
constexpr double kSentinel = -777.0;

// The path arrays and tables of one call, sized as the main program's.
struct Call {
  std::vector<double> profile = std::vector<double>(kPathArraySize, 0.0);
  std::vector<double> loss = std::vector<double>(kPathArraySize + kGuard, kSentinel);
  std::vector<double> clutterH = std::vector<double>(16, 0.0);
  std::vector<double> clutterD = std::vector<double>(16, 0.0);
  std::vector<uint8_t> land = std::vector<uint8_t>(kPathArraySize, 0);
  PropagationRecord rec;
  int code = -1;

  Call() {
    rec.Frequency = 450;
    rec.Refractivity = 301;
    rec.Permittivity = 15;
    rec.Conductivity = 0.005;
    rec.Polarization = 1;
    rec.Climate = 5;
    rec.StatMode = 2;
    rec.HeightA = 30;
    rec.HeightB = 10;
    rec.TimePct = 50;
    rec.LocationPct = 50;
    rec.SituationPct = 90;
    rec.TwoRayMode = 2;
    rec.PointMode = 0;
  }
  int N() const { return static_cast<int>(profile[1]); }
  const double* Elev() const { return profile.data() + 3; }
  void SetProfile(const std::vector<double>& e, double dxM) {
    profile[1] = static_cast<double>(e.size() - 1);
    profile[2] = dxM;
    for (size_t k = 0; k < e.size(); ++k) profile[3 + k] = e[k];
  }
  void Run() {
    auto fn = Entry<LRnewFn>("LRnew");
    ASSERT_NE(fn, nullptr);
    auto block = PackPropagation(rec);
    code = fn(profile.data(), loss.data(), clutterH.data(), clutterD.data(), land.data(), block.data());
    rec = UnpackPropagation(block.data());
  }
  // The model inputs the record stands for (heights above ground).
  itm::Inputs ModelInputs() const {
    itm::Inputs in;
    in.heightTxM = rec.HeightA;
    in.heightRxM = rec.HeightB;
    in.climate = rec.Climate;
    in.refractivityN0 = rec.Refractivity;
    in.freqMHz = rec.Frequency;
    in.polarization = rec.Polarization;
    in.epsilon = rec.Permittivity;
    in.sigmaSPerM = rec.Conductivity;
    in.mdvar = rec.StatMode % 100;
    in.timePct = rec.TimePct;
    in.locationPct = rec.LocationPct;
    in.situationPct = rec.SituationPct;
    return in;
  }
  void ExpectGuardsUntouched() const {
    for (int k = kPathArraySize; k < kPathArraySize + kGuard; ++k) EXPECT_EQ(loss[k], kSentinel) << k;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(loss[k], kSentinel) << k;
  }
};

std::vector<double> Hills(int np, double base = 300.0) {
  std::vector<double> e(np + 1);
  for (int k = 0; k <= np; ++k) {
    const double t = static_cast<double>(k) / np;
    e[k] = base + 120.0 * std::sin(7.0 * t) + 60.0 * std::sin(23.0 * t + 1.0) +
           150.0 * std::exp(-std::pow((t - 0.45) / 0.05, 2));
  }
  return e;
}

TEST(LRnew, EntryIsExported) {
  ASSERT_TRUE(vnwdlx32::testing::SupportLib().isLoaded()) << vnwdlx32::testing::SupportLib().errorString().toStdString();
  EXPECT_NE(Entry<LRnewFn>("LRnew"), nullptr);
  EXPECT_NE(Entry<vnwdlx32::GetMapStatFn>("getmapstat"), nullptr);
}

// Options off: end to end and at every point exactly the model on the same terrain.
TEST(LRnew, OptionsOffEqualsModelDirectly) {
  struct Case {
    int np;
    double dxM, freq;
    int pol, climate, statMode;
    double hA, hB, flatAt;  // flatAt: NaN = hills, else a flat profile at that altitude
  };
  const Case cases[] = {
      {300, 100.0, 450, 1, 5, 2, 30, 10, NAN},   {1000, 50.0, 150, 0, 2, 0, 60, 3, NAN},
      {2002, 30.0, 2400, 1, 6, 3, 20, 2, NAN},   {150, 200.0, 900, 0, 7, 1, 40, 40, 5.0},
      {1, 500.0, 100, 1, 1, 3, 10, 10, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("np " + std::to_string(c.np));
    Call call;
    std::vector<double> e = std::isnan(c.flatAt) ? Hills(c.np) : std::vector<double>(c.np + 1, c.flatAt);
    call.SetProfile(e, c.dxM);
    call.rec.Frequency = c.freq;
    call.rec.Polarization = c.pol;
    call.rec.Climate = c.climate;
    call.rec.StatMode = c.statMode;
    call.rec.HeightA = c.hA;
    call.rec.HeightB = c.hB;
    for (int k = 0; k < 16; ++k) call.clutterH[k] = 10.0 + k;  // class 0 everywhere: no clutter below
    call.clutterH[0] = 0.0;
    call.Run();

    itm::Result r;
    const int code = itm::ItmP2P(call.ModelInputs(), e.data(), c.np, c.dxM, r);
    ASSERT_TRUE(itm::Succeeded(code));
    EXPECT_EQ(call.code, code);
    EXPECT_EQ(call.rec.Loss, r.lossDb);
    EXPECT_EQ(call.rec.FreeSpaceLoss, r.freeSpaceLossDb);
    EXPECT_EQ(call.rec.ObstructionLoss, r.refAttenuationDb);
    EXPECT_EQ(call.rec.HorizonDistA, r.horizonDistM[0]);
    EXPECT_EQ(call.rec.HorizonDistB, r.horizonDistM[1]);
    EXPECT_EQ(call.rec.HorizonAngleA, r.horizonAngleRad[0]);
    EXPECT_EQ(call.rec.HorizonAngleB, r.horizonAngleRad[1]);
    EXPECT_DOUBLE_EQ(call.rec.EffCurvature, 1.0 / r.effEarthRadiusM);
    EXPECT_EQ(call.rec.Warning, r.warnings);
    EXPECT_EQ(call.rec.Scatter, r.mode == itm::kModeTroposcatter ? 1 : 0);
    EXPECT_EQ(call.rec.LineOfSight, r.terrainLineOfSight ? 1 : 0);
    EXPECT_EQ(call.rec.UrbanLoss, 0.0);
    EXPECT_EQ(call.rec.ForestLoss, 0.0);
    EXPECT_EQ(call.rec.Reserved208, code);

    std::vector<double> fast(c.np + 1), ref(c.np + 1);
    itm::PointsWorkspace ws;
    ASSERT_EQ(itm::ItmP2PPoints(call.ModelInputs(), e.data(), c.np, c.dxM, ws, {fast.data()}), 0);
    ASSERT_EQ(itm::ItmP2PPointsReference(call.ModelInputs(), e.data(), c.np, c.dxM, {ref.data()}), 0);
    EXPECT_EQ(call.loss[3], 0.0);
    for (int i = 1; i <= c.np; ++i) {
      ASSERT_EQ(call.loss[3 + i], fast[i]) << i;
      ASSERT_NEAR(call.loss[3 + i], ref[i], 0.01) << i;
    }
    EXPECT_NEAR(call.loss[3 + c.np], call.rec.Loss, 1e-4);
    for (int k = 3 + c.np + 1; k < kPathArraySize; ++k) ASSERT_EQ(call.loss[k], kSentinel) << k;
    call.ExpectGuardsUntouched();
  }
}

// PointMode n: only the end-to-end loss; PathLoss is not touched.
TEST(LRnew, PointModeEndToEndOnly) {
  Call call;
  call.SetProfile(Hills(400), 80.0);
  call.rec.PointMode = 400;
  call.Run();
  itm::Result r;
  itm::ItmP2P(call.ModelInputs(), call.Elev(), 400, 80.0, r);
  EXPECT_EQ(call.rec.Loss, r.lossDb);
  for (int k = 0; k < kPathArraySize + kGuard; ++k) ASSERT_EQ(call.loss[k], kSentinel) << k;
}

// Heights above 99999 are altitudes above sea level plus 100000.
TEST(LRnew, AltitudeAboveSeaLevelHeights) {
  std::vector<double> e = Hills(300, 500.0);
  e[0] = 700.0;
  e[300] = 420.0;
  Call call;
  call.SetProfile(e, 100.0);
  call.rec.HeightA = 100000.0 + 750.0;  // 50 m above the ground of A
  call.rec.HeightB = 100000.0 + 432.5;  // 12.5 m above the ground of B
  call.Run();
  EXPECT_EQ(call.rec.HeightA, 100750.0);  // in fields are not changed
  Call direct;
  direct.SetProfile(e, 100.0);
  direct.rec.HeightA = 50.0;
  direct.rec.HeightB = 12.5;
  direct.Run();
  EXPECT_EQ(call.rec.Loss, direct.rec.Loss);
  for (int i = 0; i <= 300; ++i) ASSERT_EQ(call.loss[3 + i], direct.loss[3 + i]) << i;
  itm::Result r;
  itm::Inputs in = direct.ModelInputs();
  itm::ItmP2P(in, e.data(), 300, 100.0, r);
  EXPECT_EQ(call.rec.Loss, r.lossDb);

  // An altitude below the ground puts the antenna 0.5 m above it; 99999 itself is a height.
  call.rec.HeightA = 100000.0 + 600.0;
  call.rec.HeightB = 10;
  call.Run();
  in.heightTxM = 0.5;
  in.heightRxM = 10;
  itm::ItmP2P(in, e.data(), 300, 100.0, r);
  EXPECT_EQ(call.rec.Loss, r.lossDb);
  call.rec.HeightA = 99999.0;  // a height above ground: outside the model's range
  call.Run();
  EXPECT_EQ(call.rec.Loss, 1000.0);
  EXPECT_EQ(call.rec.Reserved208, itm::kErrHeightTx);
  EXPECT_EQ(call.rec.Warning, itm::kWarnHeightTx);  // the warning bits stay apart from the code
}

// Bad records fail with Loss 1000, the code in the code field and the model's warning bits (only
// those found before it stopped) in Warning; nothing is written past index 2005.
TEST(LRnew, BadRecordsFailCleanly) {
  struct Bad {
    const char* what;
    double n, dx;
    int badPoint;  // altitude set to NaN, -1 none
    double freq;
    int climate, statMode, pol;
    int code;
    int filled;  // PathLoss[3..3+filled] = 1000, -1 none
  };
  const Bad bad[] = {
      {"n 0", 0, 100, -1, 450, 5, 2, 1, itm::kErrProfile, 0},
      {"n 5000", 5000, 100, -1, 450, 5, 2, 1, itm::kErrProfile, 2002},
      {"n 2003", 2003, 100, -1, 450, 5, 2, 1, itm::kErrProfile, 2002},
      {"n -4", -4, 100, -1, 450, 5, 2, 1, itm::kErrProfile, -1},
      {"n 2.5", 2.5, 100, -1, 450, 5, 2, 1, itm::kErrProfile, 2},
      {"n NaN", NAN, 100, -1, 450, 5, 2, 1, itm::kErrProfile, -1},
      {"n inf", INFINITY, 100, -1, 450, 5, 2, 1, itm::kErrProfile, -1},
      {"dx 0", 200, 0, -1, 450, 5, 2, 1, itm::kErrProfile, 200},
      {"dx NaN", 200, NAN, -1, 450, 5, 2, 1, itm::kErrProfile, 200},
      {"altitude NaN", 200, 100, 57, 450, 5, 2, 1, itm::kErrProfile, 200},
      {"frequency NaN", 200, 100, -1, NAN, 5, 2, 1, itm::kErrFrequency, 200},
      {"frequency 5", 200, 100, -1, 5, 5, 2, 1, itm::kErrFrequency, 200},
      {"climate 9", 200, 100, -1, 450, 9, 2, 1, itm::kErrClimate, 200},
      {"stat mode 7", 200, 100, -1, 450, 5, 7, 1, itm::kErrMdvar, 200},
      {"stat mode -1", 200, 100, -1, 450, 5, -1, 1, itm::kErrMdvar, 200},
      {"polarisation 3", 200, 100, -1, 450, 5, 2, 3, itm::kErrPolarization, 200},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    Call call;
    call.SetProfile(Hills(200), 100.0);
    for (int k = 3 + 201; k < kPathArraySize; ++k) call.profile[k] = 100.0;
    call.profile[1] = b.n;
    call.profile[2] = b.dx;
    if (b.badPoint >= 0) call.profile[3 + b.badPoint] = NAN;
    call.rec.Frequency = b.freq;
    call.rec.Climate = b.climate;
    call.rec.StatMode = b.statMode;
    call.rec.Polarization = b.pol;
    call.rec.HorizonDistA = 123;  // out fields are reset, not left from before
    call.rec.LineOfSight = 1;
    call.Run();
    EXPECT_EQ(call.code, b.code);
    EXPECT_EQ(call.rec.Loss, 1000.0);
    EXPECT_EQ(call.rec.Reserved208, b.code);
    // Of these inputs only a frequency below 40 MHz raises a warning bit before the refusal.
    EXPECT_EQ(call.rec.Warning, b.freq == 5 ? itm::kWarnFrequency : 0);
    EXPECT_EQ(call.rec.HorizonDistA, 0.0);
    EXPECT_EQ(call.rec.LineOfSight, 0);
    EXPECT_EQ(call.rec.FreeSpaceLoss, 0.0);
    for (int i = 0; 3 + i < kPathArraySize; ++i)
      ASSERT_EQ(call.loss[3 + i], i <= b.filled ? 1000.0 : kSentinel) << i;
    call.ExpectGuardsUntouched();
  }
}

// A profile that is not finite is refused wherever the bad altitude stands: a terminal, the
// first block of the profile's copy, its four-wide and one-at-a-time ends; with one clutter
// height for the whole path and with a class that changes along it.
TEST(LRnew, NonFiniteAltitudeRefusedAtEveryPlaceOfTheCopy) {
  const double bads[] = {NAN, INFINITY, -INFINITY};
  for (const int n : {2, 3, 7, 37, 200}) {
    std::vector<int> places = {0, n, 1, n - 1};
    if (n > 17) places.insert(places.end(), {5, n - 5, n - 3, n - 2});
    for (const int mixed : {0, 1}) {
      for (const int at : places) {
        for (const double bad : bads) {
          SCOPED_TRACE(testing::Message() << n << " intervals, point " << at << " = " << bad
                                          << (mixed ? ", classes changing" : ", one class"));
          Call call;
          call.SetProfile(Hills(n), 100.0);
          call.clutterH[1] = 12.0;
          call.clutterH[2] = 5.0;
          for (int i = 0; i <= n; ++i) call.land[3 + i] = mixed && i % 3 == 0 ? 2 : 1;
          call.profile[3 + at] = bad;
          call.Run();
          EXPECT_EQ(call.code, itm::kErrProfile);
          EXPECT_EQ(call.rec.Loss, 1000.0);
        }
        // The same place finite: a loss.
        Call ok;
        ok.SetProfile(Hills(n), 100.0);
        ok.clutterH[1] = 12.0;
        for (int i = 0; i <= n; ++i) ok.land[3 + i] = mixed && i % 3 == 0 ? 2 : 1;
        ok.Run();
        EXPECT_TRUE(itm::Succeeded(ok.code)) << ok.code;
        EXPECT_LT(ok.rec.Loss, 1000.0);
      }
    }
  }
}

TEST(LRnew, NullArgumentsDoNotCrash) {
  auto fn = Entry<LRnewFn>("LRnew");
  ASSERT_NE(fn, nullptr);
  Call call;
  call.SetProfile(Hills(100), 100.0);
  auto block = PackPropagation(call.rec);
  EXPECT_EQ(fn(call.profile.data(), nullptr, nullptr, nullptr, nullptr, nullptr), itm::kErrProfile);
  EXPECT_EQ(fn(nullptr, call.loss.data(), nullptr, nullptr, nullptr, block.data()), itm::kErrProfile);
  EXPECT_EQ(UnpackPropagation(block.data()).Loss, 1000.0);
  // No tables and no land cover: no clutter; no PathLoss: only the end-to-end loss.
  EXPECT_EQ(fn(call.profile.data(), nullptr, nullptr, nullptr, nullptr, block.data()), 0);
  itm::Result r;
  itm::ItmP2P(call.ModelInputs(), call.Elev(), 100, 100.0, r);
  EXPECT_EQ(UnpackPropagation(block.data()).Loss, r.lossDb);
}

// Clutter heights raise the inner points; each receiver point stands on the bare ground.
TEST(LRnew, ClutterOnInnerPoints) {
  const int np = 240;
  std::vector<double> e = Hills(np, 200.0);
  Call call;
  call.SetProfile(e, 100.0);
  call.clutterH = {0, 15, 25, 15, 15, 15, 10, 5, 1, 1, 1, 1, 0, 10, 30, 99};
  call.clutterD = {0, 1, 0.6, 1, 0.6, 0.7, 0.7, 0.1, 0.1, 0.1, 0.05, 0, 0, 1, 2, 9};
  std::vector<double> withClutter = e;
  for (int i = 0; i <= np; ++i) {
    const uint8_t c = static_cast<uint8_t>(i % 17);  // 15 and 16: no clutter
    call.land[3 + i] = c;
    if (i > 0 && i < np && c < 15) withClutter[i] += call.clutterH[c];
  }
  call.Run();
  itm::Result r;
  const itm::Inputs in = call.ModelInputs();
  itm::ItmP2P(in, withClutter.data(), np, 100.0, r);
  EXPECT_EQ(call.rec.Loss, r.lossDb);
  std::vector<double> ref(np + 1);
  itm::ItmP2PPointsReference(in, withClutter.data(), np, 100.0, {ref.data()}, e.data());
  for (int i = 1; i <= np; ++i) ASSERT_NEAR(call.loss[3 + i], ref[i], 0.01) << i;
  // The bare-ground receiver matters: a prefix ending on 30 m of clutter differs from one with
  // the receiver on top of it.
  itm::Result onTop;
  itm::ItmP2P(in, withClutter.data(), 14, 100.0, onTop);
  EXPECT_GT(std::fabs(onTop.lossDb - call.loss[3 + 14]), 0.1);
}

// The class table clamps each class's height to 0..200 m and density to 0..10 as Clamp does, bit
// for bit (a NaN to 0, -0 kept), reads classes 0..14 alone (15 is no data) and is all zero without
// the land cover or a table.
TEST(LRnew, ClutterTableClampsEveryClassAsOneAtATime) {
  const double inf = HUGE_VAL, nan = std::nan("");
  const std::vector<std::vector<double>> tables = {
      {0, 15, 25, 15, 15, 15, 10, 5, 1, 1, 1, 1, 0, 10, 30, 99},
      {nan, -inf, inf, -0.0, -1, 200, 200.5, 1e300, 4.9e-324, -4.9e-324, 0.25, 7, 9.999, 10, 10.5, 99},
      {-5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, 42},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 42},  // only the last known class
  };
  const std::vector<uint8_t> land(64, 1);
  auto bits = [](double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
  };
  for (size_t t = 0; t < tables.size(); ++t) {
    const std::vector<double>& h = tables[t];
    const std::vector<double>& d = tables[(t + 1) % tables.size()];
    const vnwdlx32::lrnew::ClutterTable cl(h.data(), d.data(), land.data());
    bool any = false;
    for (int c = 0; c < 16; ++c) {
      const double wantH = c < 15 ? vnwdlx32::lrnew::Clamp(h[c], 0.0, 200.0) : 0.0;
      const double wantD = c < 15 ? vnwdlx32::lrnew::Clamp(d[c], 0.0, 10.0) : 0.0;
      any = any || wantH > 0.0;
      EXPECT_EQ(bits(cl.height[c]), bits(wantH)) << "table " << t << ", class " << c;
      EXPECT_EQ(bits(cl.density[c]), bits(wantD)) << "table " << t << ", class " << c;
    }
    EXPECT_EQ(cl.anyHeight, any) << "table " << t;
    EXPECT_EQ(cl.classes, land.data());
    // Without the land cover, or without one of the tables, the classes carry nothing.
    const vnwdlx32::lrnew::ClutterTable none(h.data(), d.data(), nullptr);
    const vnwdlx32::lrnew::ClutterTable noHeights(nullptr, d.data(), land.data());
    for (int c = 0; c < 16; ++c) {
      EXPECT_EQ(bits(none.height[c]), 0u);
      EXPECT_EQ(bits(none.density[c]), 0u);
      EXPECT_EQ(bits(noHeights.height[c]), 0u);
      EXPECT_EQ(bits(noHeights.density[c]), bits(cl.density[c]));
    }
    EXPECT_FALSE(none.anyHeight);
    EXPECT_FALSE(noHeights.anyHeight);
  }
}

// LandCoverM: a terminal below the clutter of its point gets M x density x (excess height) dB.
TEST(LRnew, TerminalClutterLoss) {
  const int np = 200;
  Call base;
  base.SetProfile(Hills(np), 100.0);
  base.clutterH[5] = 15.0;
  base.clutterD[5] = 0.7;
  base.land[3 + 0] = 5;  // unit A (30 m) stands above the 15 m forest
  base.land[3 + np] = 5;  // unit B (10 m) inside it
  Call withM = base;
  withM.rec.LandCoverM = 0.8;
  base.Run();
  withM.Run();
  const double expected = 0.8 * 0.7 * (15.0 - 10.0);
  EXPECT_NEAR(withM.rec.Loss - base.rec.Loss, expected, 1e-9);
  EXPECT_NEAR(withM.rec.ObstructionLoss - base.rec.ObstructionLoss, expected, 1e-9);
  EXPECT_NEAR(withM.loss[3 + np] - base.loss[3 + np], expected, 1e-9);
  EXPECT_EQ(withM.loss[3 + 100], base.loss[3 + 100]);  // class 0 under the receiver there
  withM.rec.LandCoverM = 5;
  withM.clutterD[5] = 10;
  withM.Run();
  EXPECT_NEAR(withM.rec.Loss - base.rec.Loss, 30.0, 1e-9);  // capped
}

// City and forest percentages become losses in dB, added end to end and at every point.
TEST(LRnew, CityAndForestLoss) {
  struct Extra {
    int statMode;
    double freq, urbanPct, forestPct, urbanDb, forestDb;
  };
  const double hata100 = 4.78 * 4.0 - 18.33 * 2.0 + 40.94;  // 23.40 dB at 100 MHz
  const Extra cases[] = {
      {102, 100.0, 50.0, 0.0, 0.5 * hata100, 0.0},
      {202, 1000.0, 0.0, 100.0, 0.0, 1.33 * std::pow(100.0, 0.588)},  // 19.95 dB
      {2, 100.0, 50.0, 50.0, 0.0, 0.0},                                // no extra kind
      {103, 100.0, 250.0, 0.0, hata100, 0.0},                          // clamped to 100 %
      {201, 1000.0, 0.0, -20.0, 0.0, 0.0},
  };
  for (const Extra& x : cases) {
    SCOPED_TRACE(x.statMode);
    Call plain, extra;
    for (Call* c : {&plain, &extra}) {
      c->SetProfile(Hills(300), 100.0);
      c->rec.Frequency = x.freq;
      c->rec.StatMode = x.statMode % 100;
    }
    extra.rec.StatMode = x.statMode;
    extra.rec.UrbanLoss = x.urbanPct;
    extra.rec.ForestLoss = x.forestPct;
    plain.Run();
    extra.Run();
    EXPECT_NEAR(extra.rec.UrbanLoss, x.urbanDb, 1e-9);
    EXPECT_NEAR(extra.rec.ForestLoss, x.forestDb, 1e-9);
    EXPECT_NEAR(extra.rec.Loss - plain.rec.Loss, x.urbanDb + x.forestDb, 1e-9);
    for (int i : {1, 150, 300}) EXPECT_NEAR(extra.loss[3 + i] - plain.loss[3 + i], x.urbanDb + x.forestDb, 1e-9);
    EXPECT_EQ(extra.rec.ObstructionLoss, plain.rec.ObstructionLoss);
  }
  EXPECT_NEAR(1.33 * std::pow(100.0, 0.588), 19.95, 0.01);
}

// Two-ray over a flat line-of-sight path: direct plus ground-reflected ray.
TEST(LRnew, TwoRayOnLineOfSight) {
  const int np = 200;
  const double dx = 100.0;  // 20 km over flat ground at 0 m
  Call off, normal, optimistic;
  for (Call* c : {&off, &normal, &optimistic}) {
    c->SetProfile(std::vector<double>(np + 1, 0.0), dx);
    c->rec.Polarization = 0;
    c->rec.Frequency = 150;
  }
  off.rec.TwoRayMode = 2;
  normal.rec.TwoRayMode = 0;
  optimistic.rec.TwoRayMode = 1;
  off.Run();
  normal.Run();
  optimistic.Run();
  ASSERT_EQ(normal.rec.LineOfSight, 1);
  // Plane earth at grazing incidence: R is close to -1, so |1 + R e^{-j phi}| ~ 2 sin(phi / 2)
  // with phi = 2 k h1 h2 / d (heights above the flat ground).
  const double k = 150.0 / 47.7, d = np * dx;
  const double phi = 2.0 * k * 30.0 * 10.0 / d;
  const double planeEarth = -20.0 * std::log10(2.0 * std::sin(phi / 2.0));
  EXPECT_NEAR(normal.rec.ObstructionLoss, planeEarth, 0.5);
  EXPECT_NEAR(normal.rec.Loss - off.rec.Loss, normal.rec.ObstructionLoss - off.rec.ObstructionLoss, 1e-9);
  // Optimistic: rays in phase, at most 6 dB below free space, and below the normal form.
  EXPECT_LT(optimistic.rec.ObstructionLoss, 0.0);
  EXPECT_GT(optimistic.rec.ObstructionLoss, -6.03);
  EXPECT_LT(optimistic.rec.Loss, normal.rec.Loss);
  // Every point of a flat path is line of sight: the same replacement at the points.
  for (int i : {50, 120, 200}) {
    EXPECT_NE(normal.loss[3 + i], off.loss[3 + i]) << i;
    EXPECT_LT(optimistic.loss[3 + i], normal.loss[3 + i] + 1e-9) << i;
  }
  EXPECT_NEAR(normal.loss[3 + np], normal.rec.Loss, 1e-4);

  // An obstructed path is left to the model.
  Call hillsOff, hillsTwoRay;
  for (Call* c : {&hillsOff, &hillsTwoRay}) c->SetProfile(Hills(300), 100.0);
  hillsTwoRay.rec.TwoRayMode = 0;
  hillsOff.Run();
  hillsTwoRay.Run();
  EXPECT_EQ(hillsTwoRay.rec.LineOfSight, 0);
  EXPECT_EQ(hillsTwoRay.rec.Loss, hillsOff.rec.Loss);
}


// Two-ray across the radio horizon on flat ground (200 m, 150 MHz, 30 m and 2 m): the receiver
// moved 10 m at a time from well inside the horizon to beyond it. The two-ray loss meets the
// model's at the last line-of-sight point, so no neighbouring step is more than 0.5 dB larger
// than the model's own step there; well inside the horizon the two-ray attenuation is whole.
TEST(LRnew, TwoRayMeetsTheModelAtTheRadioHorizon) {
  struct Step {
    double lossDb[3];  // TwoRayMode 0, 1, 2
    int los;
  };
  auto run = [](double distM, int mode) {
    Call c;
    c.SetProfile(std::vector<double>(2001, 200.0), distM / 2000);
    c.rec.Frequency = 150;
    c.rec.HeightA = 30;
    c.rec.HeightB = 2;
    c.rec.TwoRayMode = mode;
    c.rec.PointMode = 1;  // end to end only
    c.Run();
    EXPECT_EQ(c.code, 0) << distM;
    return c.rec;
  };
  std::vector<Step> steps;
  for (double d = 26000; d <= 30000; d += 10) {
    Step st{};
    for (int mode = 0; mode <= 2; ++mode) {
      const PropagationRecord rec = run(d, mode);
      st.lossDb[mode] = rec.Loss;
      st.los = rec.LineOfSight;
    }
    steps.push_back(st);
  }
  ASSERT_EQ(steps.front().los, 1);
  ASSERT_EQ(steps.back().los, 0);
  int crossings = 0;
  for (size_t k = 1; k < steps.size(); ++k) {
    if (steps[k].los != steps[k - 1].los) ++crossings;
    const double modelStep = std::fabs(steps[k].lossDb[2] - steps[k - 1].lossDb[2]);
    for (int mode : {0, 1}) {
      const double step = std::fabs(steps[k].lossDb[mode] - steps[k - 1].lossDb[mode]);
      EXPECT_LE(step, modelStep + 0.5) << "mode " << mode << " at " << 26000 + 10.0 * k << " m";
    }
    if (!steps[k].los) {
      EXPECT_EQ(steps[k].lossDb[0], steps[k].lossDb[2]) << "beyond the horizon the model's own loss";
    }
  }
  EXPECT_EQ(crossings, 1);

  // The same at every point of one profile 15 m a step, 30 km long.
  Call normal, model;
  for (Call* c : {&normal, &model}) {
    c->SetProfile(std::vector<double>(2001, 200.0), 15.0);
    c->rec.Frequency = 150;
    c->rec.HeightA = 30;
    c->rec.HeightB = 2;
  }
  normal.rec.TwoRayMode = 0;
  model.rec.TwoRayMode = 2;
  normal.Run();
  model.Run();
  for (int i = 1000; i < 2000; ++i) {
    const double step = std::fabs(normal.loss[4 + i] - normal.loss[3 + i]);
    const double modelStep = std::fabs(model.loss[4 + i] - model.loss[3 + i]);
    EXPECT_LE(step, modelStep + 0.5) << "point " << i;
  }
  // Well inside the horizon (10 km) the ray clears the ground by the receiver's whole height:
  // the whole two-ray attenuation, plane earth at grazing incidence (see TwoRayOnLineOfSight).
  Call inside;
  inside.SetProfile(std::vector<double>(667, 200.0), 15.0);
  inside.rec.Frequency = 150;
  inside.rec.Polarization = 0;
  inside.rec.HeightA = 30;
  inside.rec.HeightB = 2;
  inside.rec.TwoRayMode = 0;
  inside.Run();
  ASSERT_EQ(inside.rec.LineOfSight, 1);
  const double k = 150.0 / 47.7, d = 666 * 15.0;
  const double planeEarthDb = -20.0 * std::log10(2.0 * std::sin(k * 30.0 * 2.0 / d));
  EXPECT_NEAR(inside.rec.ObstructionLoss, planeEarthDb, 0.5);
}

// TwoRayMode 2 is the published model: the reference cases that fit LRnew's 2002 intervals give
// the published losses and exactly the model's own.
TEST(LRnew, TwoRayOffGivesThePublishedCases) {
  const auto cases = itm::testing::LoadReferenceCases();
  ASSERT_EQ(cases.size(), 5u);
  int run = 0;
  for (size_t n = 0; n < cases.size(); ++n) {
    const auto& rc = cases[n];
    if (rc.np > 2002) continue;
    SCOPED_TRACE("case " + std::to_string(n + 1));
    Call c;
    c.SetProfile(rc.elev, rc.dxM);
    c.rec.HeightA = rc.in.heightTxM;
    c.rec.HeightB = rc.in.heightRxM;
    c.rec.Permittivity = rc.in.epsilon;
    c.rec.Conductivity = rc.in.sigmaSPerM;
    c.rec.Refractivity = rc.in.refractivityN0;
    c.rec.Frequency = rc.in.freqMHz;
    c.rec.Polarization = rc.in.polarization;
    c.rec.Climate = rc.in.climate;
    c.rec.TimePct = rc.in.timePct;
    c.rec.LocationPct = rc.in.locationPct;
    c.rec.SituationPct = rc.in.situationPct;
    c.rec.StatMode = rc.in.mdvar;
    c.rec.TwoRayMode = 2;
    c.Run();
    itm::Result direct;
    itm::ItmP2P(rc.in, rc.elev.data(), rc.np, rc.dxM, direct);
    EXPECT_NEAR(c.rec.Loss, rc.expectedDb, 0.005 + 1e-9);
    EXPECT_EQ(c.rec.Loss, direct.lossDb);
    ++run;
  }
  EXPECT_EQ(run, 4);
}

}  // namespace
}  // namespace vantrel
