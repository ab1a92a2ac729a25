#pragma once
// Placement checks against GDAL: the extraction readers fill ElevGrid from tiles holding a plane
// z = 5000 + (samples east of a reference sample) + (samples north of it), and every cell is
// compared with the value GDAL's gdallocationinfo (gdal-bin, in scripts/deps) reports at the
// cell's position. gdallocationinfo takes the sample whose area holds the position (no
// interpolation), so on this plane it differs from the exact value by at most 0.5 m per axis
// and from the extraction's bilinear value, rounded to whole metres, by at most 1 m; a tile
// placed a fraction of a cell off (a cell being several samples here) shows as more.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terrain/elevmap.h"

namespace gdalplane {

inline constexpr int kPlaneBase = 5000;

// The plane at a sample lying east and north of the reference sample by the given sample counts.
inline int PlaneValue(int samplesEast, int samplesNorth) { return kPlaneBase + samplesEast + samplesNorth; }

inline bool GdalPresent() { return !QStandardPaths::findExecutable(QStringLiteral("gdallocationinfo")).isEmpty(); }

// gdallocationinfo -valonly -geoloc at each position (longitude, latitude) of one file; no value
// where the position lies off the file.
inline std::vector<std::optional<int>> GdalValues(const std::string& file,
                                                   const std::vector<std::pair<double, double>>& points) {
    std::ostringstream in;
    for (const auto& [lon, lat] : points) {
        char b[80];
        std::snprintf(b, sizeof b, "%.12f %.12f\n", lon, lat);
        in << b;
    }
    QProcess gdal;
    gdal.start(QStringLiteral("gdallocationinfo"), {"-valonly", "-geoloc", QString::fromStdString(file)});
    std::vector<std::optional<int>> values;
    if (!gdal.waitForStarted(10000)) return values;
    gdal.write(QByteArray::fromStdString(in.str()));
    gdal.closeWriteChannel();
    if (!gdal.waitForFinished(120000)) return values;
    std::istringstream out(gdal.readAllStandardOutput().toStdString());
    std::string line;
    while (values.size() < points.size() && std::getline(out, line)) {
        if (line.find_first_not_of(" \r\t") == std::string::npos) values.emplace_back();
        else values.emplace_back(static_cast<int>(std::lround(std::atof(line.c_str()))));
    }
    return values;
}

struct Comparison {
    int cells = 0;      // cells compared
    int noGdal = 0;     // cells no file holds
    int worst = 0;      // largest |extracted - GDAL|, m
    int worstX = -1, worstY = -1;
};

// Every cell of ElevGrid (cell (x, y) at lon1 + x/(W-1)·(lon3 - lon1), lat3 + y/(H-1)·(lat1 -
// lat3) of MapCorners) against the first of files that holds its position.
inline Comparison CompareGridWithGdal(const std::vector<std::string>& files) {
    using vantrel::ElevGrid;
    using vantrel::MapCorners;
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    std::vector<std::pair<double, double>> points;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            points.emplace_back(MapCorners.lon1 + double(x) / (W - 1) * (double(MapCorners.lon3) - MapCorners.lon1),
                                MapCorners.lat3 + double(y) / (H - 1) * (double(MapCorners.lat1) - MapCorners.lat3));
    std::vector<std::optional<int>> reference(points.size());
    for (const std::string& f : files) {
        const std::vector<std::optional<int>> v = GdalValues(f, points);
        for (size_t k = 0; k < v.size(); ++k)
            if (!reference[k] && v[k]) reference[k] = v[k];
    }
    Comparison c;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::optional<int>& r = reference[static_cast<size_t>(y) * W + x];
            ++c.cells;
            if (!r) {
                ++c.noGdal;
                continue;
            }
            const int d = std::abs(ElevGrid.At(x, y) - *r);
            if (d > c.worst) {
                c.worst = d;
                c.worstX = x;
                c.worstY = y;
            }
        }
    return c;
}

// Every cell of ElevGrid compared, each within 1 m of GDAL's value, none outside the files.
inline void ExpectGridAgreesWithGdal(const std::vector<std::string>& files) {
    const Comparison c = CompareGridWithGdal(files);
    EXPECT_EQ(c.cells, vantrel::ElevGrid.Width() * vantrel::ElevGrid.Height());
    EXPECT_EQ(c.noGdal, 0);
    EXPECT_LE(c.worst, 1) << "at cell " << c.worstX << "," << c.worstY;
}

}  // namespace gdalplane
