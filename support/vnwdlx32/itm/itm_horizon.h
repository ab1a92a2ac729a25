// Longley-Rice ITM 1.2.2: the horizon scan of the single-path run, the highest elevation angle
// seen from each terminal over the direct path and the interior points. Internal to the model
// library.
#pragma once

namespace vantrel::itm::detail {

struct Horizons {
  double theta1 = 0, theta2 = 0;  // horizon elevation angles seen from terminals 1 and 2, rad
  double dL1 = 0, dL2 = 0;        // distances to those horizons, m
  bool clear = true;              // no interior point stands above the direct path
};

// The scan of a profile of n intervals of dxM (distance d = n * dxM), the terminals' antenna
// tips at z1 and z2, twice the effective earth radius twoAe. Both forms give the same bits: the
// distances to the points are the running sums of dxM the model defines, every angle is
// (rise / distance - distance / twoAe), and the first point of the highest angle wins.
// HorizonScan chooses its vector path at run time (AVX2, else HorizonScanLanes, the portable
// lanes); HorizonScanScalar is the plain loop, kept as the reference of the tests and the
// benchmark.
Horizons HorizonScan(const double* e, int n, double dxM, double d, double z1, double z2,
                     double twoAe);
Horizons HorizonScanLanes(const double* e, int n, double dxM, double d, double z1, double z2,
                          double twoAe);
Horizons HorizonScanScalar(const double* e, int n, double dxM, double d, double z1, double z2,
                           double twoAe);

// Makes HorizonScan take the plain loop (true) or its vector path (false, the default), for the
// benchmark's reference of a whole call. Process-wide.
void TimeWithScalarHorizonScan(bool scalar);

}  // namespace vantrel::itm::detail
