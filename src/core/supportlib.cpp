#include "core/supportlib.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "core/supportoverride.h"

namespace vantrel {

bool SupportLibrary::Load(const std::string& folder) {
    // Set before the attempt, so a failed load counts too and LoadOnce does not try again.
    tried_ = true;
    if (lib_.isLoaded()) lib_.unload();
    lib_.setFileName(PathToQ(folder + "lib" + baseName_ + ".so"));
    return lib_.load();
}

bool SupportLibrary::LoadOnce() {
    if (!tried_) Load();
    return lib_.isLoaded();
}

namespace {
// Entries stood in for (see supportoverride.h), by library and name.
std::map<std::pair<const SupportLibrary*, std::string>, QFunctionPointer>& Overrides() {
    static std::map<std::pair<const SupportLibrary*, std::string>, QFunctionPointer> overrides;
    return overrides;
}
}  // namespace

QFunctionPointer SupportLibrary::Entry(const char* name) {
    if (!Overrides().empty())
        if (auto it = Overrides().find({this, name ? name : ""}); it != Overrides().end()) return it->second;
    return lib_.isLoaded() ? lib_.resolve(name) : nullptr;
}

void OverrideSupportEntry(SupportLibrary& library, const std::string& name, QFunctionPointer fn) {
    Overrides()[{&library, name}] = fn;
}

void ClearSupportEntryOverrides() { Overrides().clear(); }

int SupportLibrary::InterfaceVersion() {
    using Fn = int (*)(void*);
    auto fn = reinterpret_cast<Fn>(Entry("callback"));
    return fn ? fn(nullptr) : -1;
}

void SupportLibrary::Unload() {
    if (lib_.isLoaded()) lib_.unload();
}

SupportLibrary& Support() {
    static SupportLibrary s("vnwdlx32");
    return s;
}

SupportLibrary& GeoMagLibrary() {
    static SupportLibrary s("geomag");
    return s;
}

double GeoMagDeclinationNow(double latDeg, double lonDeg, double altM) {
    constexpr double kUnknown = 1000;
    if (!GeoMagLibrary().LoadOnce()) return kUnknown;
    using Fn = double (*)(double, double, double);
    auto fn = reinterpret_cast<Fn>(GeoMagLibrary().Entry("geoMagGetDecNow"));
    if (!fn) return kUnknown;
    const double d = fn(latDeg, lonDeg, altM);
    // NaN and infinity also become 1000, which lies outside any real declination.
    return std::isfinite(d) ? d : kUnknown;
}

}  // namespace vantrel
