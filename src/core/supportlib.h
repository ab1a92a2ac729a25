#pragma once
// Binding of our shared libraries by name at run time, from the program folder: the support
// library vnwdlx32 (bound at start-up) and the magnetic declination library geomag (bound at its
// first use).
#include <QLibrary>
#include <string>

#include "core/paths.h"

namespace vantrel {

class SupportLibrary {
public:
    // A library named "lib" + baseName + ".so".
    explicit SupportLibrary(std::string baseName = "vnwdlx32") : baseName_(std::move(baseName)) {}
    // Loads the library from the given folder (the program folder by default); false when missing.
    bool Load(const std::string& folder = ProgramFolder());
    // Loads it from the program folder on the first call only (a later call tells how that went,
    // or whether Load has bound it since).
    bool LoadOnce();
    bool IsLoaded() const { return lib_.isLoaded(); }
    // The address of an entry, or null.
    QFunctionPointer Entry(const char* name);
    // callback(0): the interface version, or -1 when the library or the entry is missing.
    int InterfaceVersion();
    void Unload();
    const std::string& BaseName() const { return baseName_; }

private:
    std::string baseName_;
    QLibrary lib_;
    bool tried_ = false;
};

// The one support library of the program.
SupportLibrary& Support();
// The magnetic declination library (support/geomag), bound at its first use.
SupportLibrary& GeoMagLibrary();

// Magnetic declination in degrees, east positive, at a latitude and longitude (degrees) and an
// altitude (m) for today's date, through the declination library's entry geoMagGetDecNow; 1000
// when the library, its entry or its model is missing, or the position or date lies outside the
// model.
double GeoMagDeclinationNow(double latDeg, double lonDeg, double altM);

}  // namespace vantrel
