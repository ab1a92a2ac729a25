#pragma once
// The World Magnetic Model: spherical-harmonic main field of degree and order up to 12 with a
// linear secular variation, evaluated at a geodetic position for a decimal year. Coefficients are
// read from NOAA's COF text layout (header line: epoch, model name, release date mm/dd/yyyy; one
// line per degree n and order m: n, m, g, h, g-dot, h-dot in nT and nT/year; closed by a line of
// nines). Method: the WMM technical report (Chulliat et al., NOAA/BGS): WGS-84 geodetic to
// geocentric spherical coordinates, Schmidt semi-normalised associated Legendre functions,
// geomagnetic reference radius 6371.2 km, the field rotated back to the geodetic frame.
#include <array>
#include <string>
#include <string_view>

namespace vantrel::geomag {

constexpr int kMaxDegree = 12;

struct MagneticModel {
    bool loaded = false;
    std::string name;
    double epoch = 0;       // decimal year of the main-field coefficients
    double validFrom = 0;   // decimal years: the epoch ...
    double validTo = 0;     // ... plus five years, both included
    int degree = 0;         // 1..12
    // Coefficients by [n][m], nT and nT/year.
    std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1> g{}, h{}, gDot{}, hDot{};
};

// Parses a COF text. false, model untouched, for a damaged text: no header epoch (or one outside
// 1900..2100), a field that is no number, a degree outside 1..12 or an order outside 0..n, a pair
// given twice or missing below the highest degree, no closing line of nines.
bool ParseCof(std::string_view text, MagneticModel& model);
// Reads and parses a COF file; false (model untouched) when it cannot be read or is damaged.
bool LoadCofFile(const std::string& path, MagneticModel& model);

// Decimal year of a calendar date (day 1 = the year's start).
double DecimalYear(int year, int month, int day);

// Declination, degrees east of true north, -180..180, at geodetic latitude and longitude
// (degrees; latitude -90..90) and height above the WGS-84 ellipsoid (m) at a decimal year; NaN
// when the model is not loaded, an input is no finite number, the latitude is outside -90..90, or
// the year lies outside the model's validity.
double Declination(const MagneticModel& model, double latDeg, double lonDeg, double heightM, double year);

}  // namespace vantrel::geomag
