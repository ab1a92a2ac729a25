// The declination library's entries, loaded by name from the program folder: the magnetic
// declination of the World Magnetic Model whose coefficients (WMM.COF) lie beside the library.
#include <dlfcn.h>

#include <cmath>
#include <ctime>
#include <mutex>
#include <string>

#include "wmm.h"

namespace {

using vantrel::geomag::MagneticModel;

constexpr double kUnknown = 1000;

std::mutex g_lock;
MagneticModel g_model;
bool g_tried = false;

// The folder of this library, ending in "/" ("" when it cannot be found).
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Loads WMM.COF from the library's folder on the first use.
const MagneticModel& Model() {
    if (!g_tried) {
        g_tried = true;
        vantrel::geomag::LoadCofFile(OwnFolder() + "WMM.COF", g_model);
    }
    return g_model;
}

double Answer(double d) { return std::isfinite(d) ? d : kUnknown; }

double TodayDecimalYear() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (!gmtime_r(&now, &utc)) return std::nan("");
    const double day = utc.tm_yday + (utc.tm_hour + utc.tm_min / 60.0) / 24.0;
    const int y = utc.tm_year + 1900;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return y + day / (leap ? 366.0 : 365.0);
}

}  // namespace

extern "C" {

// Declination in degrees east of true north at a latitude, a longitude (degrees, north and east
// positive) and an altitude (m) for today (UTC); 1000 when the model is missing or damaged, an
// input is no number, or today lies outside the model's validity.
__attribute__((visibility("default"))) double geoMagGetDecNow(double latDeg, double lonDeg, double altM) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Answer(vantrel::geomag::Declination(Model(), latDeg, lonDeg, altM, TodayDecimalYear()));
}

// The same for a decimal year (2025.5 is the middle of 2025).
__attribute__((visibility("default"))) double geoMagGetDec(double latDeg, double lonDeg, double altM,
                                                            double decimalYear) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Answer(vantrel::geomag::Declination(Model(), latDeg, lonDeg, altM, decimalYear));
}

// Replaces the model by the COF file at path (null or "": WMM.COF beside the library). Returns 1
// when it was read; otherwise 0 and no model is in use until a good file is loaded.
__attribute__((visibility("default"))) int geoMagLoadModel(const char* path) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_tried = true;
    MagneticModel fresh;
    const std::string file = path && *path ? std::string(path) : OwnFolder() + "WMM.COF";
    const bool ok = vantrel::geomag::LoadCofFile(file, fresh);
    g_model = ok ? fresh : MagneticModel{};
    return ok ? 1 : 0;
}

}  // extern "C"
