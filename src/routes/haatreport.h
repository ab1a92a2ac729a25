#pragma once
// The height-above-average-terrain report: the terrain sampled along radials around a centre,
// each radial's average and HAAT and the overall figures, written as "Haat.txt" beside the
// program and opened in the desktop's text viewer.
#include <QDateTime>

#include <cstdint>
#include <string>

namespace vantrel {

// What a report samples. Values outside the dialog's ranges (or no number at all) are taken at the
// nearest bound, so a report always ends: azimuth step 1..360°, distance step 0.1..100 km, start
// distance 0.1..500 km, 1..500 points per radial.
struct HaatRequest {
    float latitude = 0, longitude = 0;  // centre, degrees
    float groundAltitude = 0;           // centre's ground altitude, m
    float antennaHeight = 0;            // antenna above the ground, m
    float azimuthStep = 45;             // degrees
    float distanceStep = 3.218688f;     // km
    int16_t points = 5;                 // samples per radial
    float startDistance = 3.218688f;    // km
};

// The report's bytes (language text, lines ending in CR LF) as of the time `when`: the head, one
// line per sample ("?" where no altitude is known: off the map, no database data, or a sample
// position that is no position), each radial's "Média" and "HAAT", and the foot. Numbers use
// the regional decimal separator (the default QLocale). Terrain comes from the elevation database
// when ElevDataMode is not 0, else from the map in memory between its cells.
std::string HaatReportText(const HaatRequest& request, const QDateTime& when);

// Number of radials the azimuth step gives (0, step, 2 step ... up to 359.9°, in 32-bit steps).
int HaatRadialCount(float azimuthStep);

// Writes the report now, in UTF-8, to ProgramWriteFile("Haat.txt") whole, names its path in the
// status line and opens it with the desktop; a failed write shows "Impossível criar relatório
// HAAT" (the previous report stays whole), a viewer that did not start one message with the path.
// True when the file was written and opened.
bool HaatReport(float latitude, float longitude, float groundAltitude, float antennaHeight, float azimuthStep,
                float distanceStep, int16_t points, float startDistance);

}  // namespace vantrel
