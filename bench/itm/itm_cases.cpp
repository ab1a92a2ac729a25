// Command-line driver of the Longley-Rice ITM 1.2.2 point-to-point model.
//
//   itm_cases [--per-point | --per-point-reference] [--repeat N] cases.csv
//
// One case a line:
//   id,h_tx_m,h_rx_m,epsilon,sigma,N0,f_MHz,pol,climate,time_pct,location_pct,situation_pct,
//   mdvar,np,dx_m,e0,e1,...,e_np
// Output, one line a case: id,A_db,mode,warnings (A_db with 4 decimals, "nan" when the model
// rejects the input); with --per-point or --per-point-reference: id,L1,...,L_np.
// Empty lines and lines starting with '#' are skipped, as is a first line whose first field
// is "id".
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "vnwdlx32/itm/itm.h"

namespace {

using vantrel::itm::Inputs;

enum class Output { kSingle, kPerPoint, kPerPointReference };

constexpr int kMaxIntervals = 1000000;

bool ParseDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  return *end == '\0';
}

bool ParseInt(const std::string& s, long& v) {
  double d = 0;
  if (!ParseDouble(s, d) || !(std::fabs(d) < 2e9) || d != std::floor(d)) return false;
  v = static_cast<long>(d);
  return true;
}

void Split(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    fields.emplace_back(line.substr(start, comma == std::string::npos ? std::string::npos
                                                                     : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

struct Case {
  std::string id;
  Inputs in;
  int np = 0;
  double dxM = 0;
  std::vector<double> elev;
};

// Parses one case line; on failure returns false with a message.
bool ParseCase(const std::vector<std::string>& f, Case& c, std::string& err) {
  static const char* const kNames[] = {"h_tx_m", "h_rx_m", "epsilon", "sigma", "N0", "f_MHz",
                                       "pol", "climate", "time_pct", "location_pct",
                                       "situation_pct", "mdvar", "np", "dx_m"};
  if (f.size() < 17) {
    err = "expected at least 17 fields (id, 13 parameters, dx_m and np + 1 elevations), got " +
          std::to_string(f.size());
    return false;
  }
  c.id = f[0];
  double v[14];
  for (int j = 0; j < 14; ++j) {
    bool ok;
    if (j == 6 || j == 7 || j == 11 || j == 12) {
      long iv = 0;
      ok = ParseInt(f[j + 1], iv);
      v[j] = static_cast<double>(iv);
    } else {
      ok = ParseDouble(f[j + 1], v[j]);
    }
    if (!ok) {
      err = std::string("field ") + kNames[j] + " is not a valid number: '" + f[j + 1] + "'";
      return false;
    }
  }
  c.in.heightTxM = v[0];
  c.in.heightRxM = v[1];
  c.in.epsilon = v[2];
  c.in.sigmaSPerM = v[3];
  c.in.refractivityN0 = v[4];
  c.in.freqMHz = v[5];
  c.in.polarization = static_cast<int>(v[6]);
  c.in.climate = static_cast<int>(v[7]);
  c.in.timePct = v[8];
  c.in.locationPct = v[9];
  c.in.situationPct = v[10];
  c.in.mdvar = static_cast<int>(v[11]);
  if (v[12] < 1 || v[12] > kMaxIntervals) {
    err = "np must be a whole number from 1 to " + std::to_string(kMaxIntervals);
    return false;
  }
  c.np = static_cast<int>(v[12]);
  c.dxM = v[13];
  if (f.size() != static_cast<size_t>(c.np) + 16) {
    err = "np = " + std::to_string(c.np) + " needs " + std::to_string(c.np + 1) +
          " elevations, got " + std::to_string(static_cast<long>(f.size()) - 15);
    return false;
  }
  c.elev.resize(c.np + 1);
  for (int k = 0; k <= c.np; ++k) {
    if (!ParseDouble(f[15 + k], c.elev[k]) || !std::isfinite(c.elev[k])) {
      err = "elevation e" + std::to_string(k) + " is not a valid number: '" + f[15 + k] + "'";
      return false;
    }
  }
  if (!(c.dxM > 0.0) || !std::isfinite(c.dxM)) {
    err = "dx_m must be a positive number";
    return false;
  }
  return true;
}

void PrintLoss(std::string& line, double v) {
  char buf[64];
  if (std::isfinite(v)) std::snprintf(buf, sizeof buf, ",%.4f", v);
  else std::snprintf(buf, sizeof buf, ",nan");
  line += buf;
}

int Usage() {
  std::cerr << "usage: itm_cases [--per-point | --per-point-reference] [--repeat N] cases.csv\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Output mode = Output::kSingle;
  long repeat = 1;
  std::string path;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--per-point") {
      mode = Output::kPerPoint;
    } else if (arg == "--per-point-reference") {
      mode = Output::kPerPointReference;
    } else if (arg == "--repeat") {
      if (a + 1 >= argc || !ParseInt(argv[a + 1], repeat) || repeat < 1) {
        std::cerr << "itm_cases: --repeat needs a whole number of at least 1\n";
        return 2;
      }
      ++a;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "itm_cases: unknown option " << arg << "\n";
      return Usage();
    } else if (path.empty()) {
      path = arg;
    } else {
      return Usage();
    }
  }
  if (path.empty()) return Usage();
  std::ifstream file(path);
  if (!file) {
    std::cerr << "itm_cases: cannot open " << path << "\n";
    return 2;
  }

  vantrel::itm::PointsWorkspace ws;
  std::vector<std::string> fields;
  std::vector<double> loss;
  std::string line, outLine, err;
  Case c;
  long lineNo = 0;
  while (std::getline(file, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Split(line, fields);
    if (lineNo == 1 && fields[0] == "id") continue;
    if (!ParseCase(fields, c, err)) {
      std::cout.flush();
      std::cerr << "itm_cases: " << path << ":" << lineNo << ": " << err << "\n";
      return 1;
    }
    outLine = c.id;
    if (mode == Output::kSingle) {
      vantrel::itm::Result r;
      for (long n = 0; n < repeat; ++n) vantrel::itm::ItmP2P(c.in, c.elev.data(), c.np, c.dxM, r);
      if (vantrel::itm::Succeeded(r.code)) PrintLoss(outLine, r.lossDb);
      else outLine += ",nan";
      char buf[64];
      std::snprintf(buf, sizeof buf, ",%d,0x%04x", r.mode, static_cast<unsigned>(r.warnings));
      outLine += buf;
    } else {
      loss.assign(c.np + 1, 0.0);
      std::vector<int> codes(c.np + 1, 0);
      vantrel::itm::PointsOutput out{loss.data(), codes.data(), nullptr, nullptr};
      for (long n = 0; n < repeat; ++n) {
        if (mode == Output::kPerPoint)
          vantrel::itm::ItmP2PPoints(c.in, c.elev.data(), c.np, c.dxM, ws, out);
        else
          vantrel::itm::ItmP2PPointsReference(c.in, c.elev.data(), c.np, c.dxM, out);
      }
      for (int i = 1; i <= c.np; ++i) {
        if (vantrel::itm::Succeeded(codes[i])) PrintLoss(outLine, loss[i]);
        else outLine += ",nan";
      }
    }
    outLine += '\n';
    std::cout << outLine;
  }
  return 0;
}
