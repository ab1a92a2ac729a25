#pragma once
// GDAL's command-line programs (gdal-bin, in scripts/deps) run by the merge tests as an
// independent producer and reference: gdal_translate writes inputs (GeoTIFF, ADRG), gdalwarp
// resamples the same source onto the same target, gdallocationinfo places a position on a file.
// Tests skip, with the reason, where the programs are missing.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

namespace vantrel::test::gdal {

inline bool Present() {
    for (const char* p : {"gdal_translate", "gdalwarp", "gdallocationinfo"})
        if (QStandardPaths::findExecutable(QString::fromUtf8(p)).isEmpty()) return false;
    return true;
}

// Runs program with args (at most two minutes); its standard output, or "" with ok false when
// it could not run or failed.
inline std::string Run(const std::string& program, const std::vector<std::string>& args, bool* ok = nullptr) {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    QProcess p;
    p.start(QString::fromStdString(program), list);
    const bool done = p.waitForStarted(10000) && p.waitForFinished(120000);
    const bool good = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = good;
    if (!good) std::fprintf(stderr, "%s failed: %s\n", program.c_str(), p.readAllStandardError().constData());
    return p.readAllStandardOutput().toStdString();
}

inline std::string Num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.12g", v);
    return b;
}

// A GDAL raster read back as an image: translated to PNG beside it first.
inline QImage ReadRaster(const std::string& path) {
    const std::string png = path + ".png";
    bool ok = false;
    Run("gdal_translate", {"-q", "-of", "PNG", path, png}, &ok);
    return ok ? QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32) : QImage();
}

}  // namespace vantrel::test::gdal
