// The benchmark case of the Longley-Rice timings: a hilly profile and the inputs all three
// benchmarks of this folder use.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "vnwdlx32/itm/itm.h"

namespace vantrel::itm::bench {

constexpr double kDxM = 100.0;  // profile spacing, m

// Rolling hills with a ridge and noise, about 100 m spacing (seeded, reproducible).
inline std::vector<double> MakeProfile(int np) {
  std::mt19937_64 rng(12345 + np);
  std::normal_distribution<double> noise(0.0, 4.0);
  std::vector<double> e(np + 1);
  for (int k = 0; k <= np; ++k) {
    const double t = static_cast<double>(k) / np;
    e[k] = 250.0 + 120.0 * std::sin(7.0 * t) + 60.0 * std::sin(23.0 * t + 1.0) +
           180.0 * std::exp(-std::pow((t - 0.45) / 0.04, 2)) + noise(rng);
  }
  return e;
}

// 900 MHz, 30 m and 10 m antennas, continental temperate climate.
inline Inputs MakeInputs() {
  Inputs in;
  in.heightTxM = 30.0;
  in.heightRxM = 10.0;
  in.climate = 5;
  in.refractivityN0 = 301.0;
  in.freqMHz = 900.0;
  in.polarization = 1;
  in.epsilon = 15.0;
  in.sigmaSPerM = 0.005;
  in.mdvar = 12;
  in.timePct = 50.0;
  in.locationPct = 50.0;
  in.situationPct = 90.0;
  return in;
}

}  // namespace vantrel::itm::bench
