// Shared helpers of the Longley-Rice ITM tests: the published reference cases and profiles.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vnwdlx32/itm/itm.h"

namespace vantrel::itm::testing {

struct RefCase {
  Inputs in;
  double expectedDb = 0;  // published, rounded to 0.01 dB
  int np = 0;
  double dxM = 0;
  std::vector<double> elev;
};

inline std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string f;
  while (std::getline(ss, f, ',')) out.push_back(f);
  return out;
}

// The five published cases (p2p.csv), each paired with the profile line of the same number.
inline std::vector<RefCase> LoadReferenceCases() {
  std::vector<RefCase> cases;
  std::ifstream p2p(std::string(VANTREL_TEST_DATA) + "/p2p.csv");
  std::ifstream pfl(std::string(VANTREL_TEST_DATA) + "/pfls.csv");
  std::string line, pline;
  std::getline(p2p, line);  // header
  while (std::getline(p2p, line) && std::getline(pfl, pline)) {
    const auto f = SplitCsv(line);
    const auto p = SplitCsv(pline);
    if (f.size() < 13 || p.size() < 3) break;
    RefCase c;
    c.in.heightTxM = std::stod(f[0]);
    c.in.heightRxM = std::stod(f[1]);
    c.in.epsilon = std::stod(f[2]);
    c.in.sigmaSPerM = std::stod(f[3]);
    c.in.refractivityN0 = std::stod(f[4]);
    c.in.freqMHz = std::stod(f[5]);
    c.in.polarization = std::stoi(f[6]);
    c.in.climate = std::stoi(f[7]);
    c.in.timePct = std::stod(f[8]);
    c.in.locationPct = std::stod(f[9]);
    c.in.situationPct = std::stod(f[10]);
    c.in.mdvar = std::stoi(f[11]);
    c.expectedDb = std::stod(f[12]);
    c.np = static_cast<int>(std::stod(p[0]));
    c.dxM = std::stod(p[1]);
    for (size_t k = 2; k < p.size(); ++k) c.elev.push_back(std::stod(p[k]));
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace vantrel::itm::testing
