// Longley-Rice ITM 1.2.2: the horizon scan's vector and portable paths give the plain loop's bits
// (angles, distances, the clear flag) on every kind of profile and spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_horizon.h"

namespace vantrel::itm {
namespace {

using detail::Horizons;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSame(const Horizons& got, const Horizons& want, const std::string& what) {
  EXPECT_TRUE(SameBits(got.theta1, want.theta1)) << what << ": " << got.theta1 << " " << want.theta1;
  EXPECT_TRUE(SameBits(got.theta2, want.theta2)) << what << ": " << got.theta2 << " " << want.theta2;
  EXPECT_TRUE(SameBits(got.dL1, want.dL1)) << what << ": " << got.dL1 << " " << want.dL1;
  EXPECT_TRUE(SameBits(got.dL2, want.dL2)) << what << ": " << got.dL2 << " " << want.dL2;
  EXPECT_EQ(got.clear, want.clear) << what;
}

enum class Shape { Hills, Flat, Plateaus, Valley, Spike, Ramp, Rough, Bowl };

std::vector<double> Profile(Shape shape, int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> noise(-30.0, 30.0);
  std::vector<double> e(n + 1);
  for (int k = 0; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    switch (shape) {
      case Shape::Hills: e[k] = 300.0 + 150.0 * std::sin(9.0 * t) + noise(rng); break;
      case Shape::Flat: e[k] = 100.0; break;
      // Repeated heights: many points tie on one angle only by chance, and equal rises at
      // equal distances give equal angles.
      case Shape::Plateaus: e[k] = 200.0 + 50.0 * std::floor(4.0 * t); break;
      case Shape::Valley: e[k] = 500.0 - 400.0 * std::sin(3.14159265358979 * t); break;
      case Shape::Spike: e[k] = k == n / 3 ? 900.0 : 100.0; break;
      // Ground rising toward B (a new highest angle from A at nearly every point) and falling
      // toward it, rough ground whose best points sit anywhere in a group of points, and a bowl
      // below both antennas (every point below the direct path).
      case Shape::Ramp: e[k] = 50.0 + 0.5 * k * (k % 3 == 0 ? 1.0 : 0.999); break;
      case Shape::Rough: e[k] = 200.0 + 10.0 * noise(rng) * (k % 16 == 15 ? 3.0 : 1.0); break;
      case Shape::Bowl: e[k] = 100.0 - 80.0 * std::sin(3.14159265358979 * t); break;
    }
  }
  return e;
}

TEST(ItmHorizon, EveryPathGivesThePlainLoopsBits) {
  const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 255, 256, 257, 258, 259, 260, 1000, 2001, 10000};
  // Whole metres (sums exact), an odd fraction, a spacing of a real profile (distance / n) and
  // one so large that k * dx loses bits.
  const double spacings[] = {100.0, 30.0, 100.0 + 1.0 / 3.0, 12345.678 / 1000.0, 0.1, 9007199254740.0};
  const Shape shapes[] = {Shape::Hills, Shape::Flat,  Shape::Plateaus, Shape::Valley,
                          Shape::Spike, Shape::Ramp,  Shape::Rough,    Shape::Bowl};
  // The model's earth radius, a small one (a strong bulge) and ones with no bound on the angles.
  for (const double twoAe : {2.0 * 8.5e6, 2.0 * 4.1e5, -2.0e6, 0.0})
  for (const int n : sizes)
    for (const double dx : spacings)
      for (const Shape shape : shapes)
        for (const double h : {10.0, 300.0}) {
          const auto e = Profile(shape, n, static_cast<unsigned>(n * 7 + static_cast<int>(shape)));
          const double d = static_cast<double>(n) * dx;
          const double z1 = e[0] + h, z2 = e[n] + 10.0;
          const std::string what = "n " + std::to_string(n) + " dx " + std::to_string(dx) + " shape " +
                                   std::to_string(static_cast<int>(shape)) + " h " + std::to_string(h) +
                                   " 2ae " + std::to_string(twoAe);
          const Horizons want = detail::HorizonScanScalar(e.data(), n, dx, d, z1, z2, twoAe);
          ExpectSame(detail::HorizonScan(e.data(), n, dx, d, z1, z2, twoAe), want, what + " (chosen)");
          ExpectSame(detail::HorizonScanLanes(e.data(), n, dx, d, z1, z2, twoAe), want, what + " (lanes)");
        }
}

// A hill seen from both ends: the horizon is the hill's top at its distance from each end, and a
// bare flat path is clear.
TEST(ItmHorizon, HillTopIsTheHorizonOfBothEnds) {
  const int n = 100;
  std::vector<double> e(n + 1, 0.0);
  e[30] = 500.0;
  const double dx = 90.0, d = n * dx, twoAe = 2.0 * 8.5e6;
  const Horizons h = detail::HorizonScan(e.data(), n, dx, d, 10.0, 10.0, twoAe);
  EXPECT_FALSE(h.clear);
  EXPECT_DOUBLE_EQ(h.dL1, 30 * dx);
  EXPECT_DOUBLE_EQ(h.dL2, 70 * dx);
  EXPECT_NEAR(h.theta1, 490.0 / (30 * dx) - 30 * dx / twoAe, 1e-15);
  EXPECT_NEAR(h.theta2, 490.0 / (70 * dx) - 70 * dx / twoAe, 1e-15);
  std::vector<double> flat(n + 1, 0.0);
  const Horizons f = detail::HorizonScan(flat.data(), n, dx, d, 1000.0, 1000.0, twoAe);
  EXPECT_TRUE(f.clear);
  EXPECT_EQ(f.dL1, d);
  EXPECT_EQ(f.dL2, d);
}

// Two points at exactly the same angle: the first one in the scan (the lower index) is the
// horizon, on every path, from both ends, wherever the two fall among the lanes and groups.
TEST(ItmHorizon, OnAnExactTieTheFirstPointWins) {
  const int n = 1000;
  const double dx = 100.0, d = n * dx;
  const double twoAe = 1e300;  // no bulge worth a bit: equal rises over distance tie exactly
  const int pairs[][2] = {{2, 7}, {1, 2}, {3, 19}, {4, 8}, {5, 300}, {17, 33}, {250, 257}, {600, 998}};
  for (const auto& p : pairs) {
    const std::string what = std::to_string(p[0]) + " and " + std::to_string(p[1]);
    // From A: rise / distance 0.1 at both points.
    std::vector<double> a(n + 1, 0.0);
    for (const int k : p) a[k] = 10.0 * k;
    ASSERT_EQ(a[p[0]] / (p[0] * dx), a[p[1]] / (p[1] * dx)) << what;
    // From B: the same at both points' distances from B.
    std::vector<double> b(n + 1, 0.0);
    for (const int k : p) b[k] = 10.0 * (n - k);
    for (const auto scan : {&detail::HorizonScan, &detail::HorizonScanLanes, &detail::HorizonScanScalar}) {
      const Horizons fromA = scan(a.data(), n, dx, d, 0.0, 0.0, twoAe);
      EXPECT_EQ(fromA.dL1, p[0] * dx) << what;
      EXPECT_FALSE(fromA.clear) << what;
      const Horizons fromB = scan(b.data(), n, dx, d, 0.0, 0.0, twoAe);
      EXPECT_EQ(fromB.dL2, (n - p[0]) * dx) << what;
    }
  }
}

}  // namespace
}  // namespace vantrel::itm
