// The coverage settings file (".cov") as the cartesian coverage window reads it. A refused file
// carries its reason and nothing to install; an accepted one saves, and that file reads back to
// the same content and the same bytes when saved again.
#include "fuzz.h"

#include <cmath>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "coverage/covsettings.h"

using namespace vantrel;

namespace {

float Angle(std::string text) {
    CommaToDot(text);
    return static_cast<float>(Val(text));
}

// The content a parsed file saves: its fixed units taken from the unit lines as the load reads
// them (a line of two fields or fewer is passed over).
CovSettingsContent Saved(const ParsedCovSettings& p) {
    CovSettingsContent c = p.content;
    c.fixed.clear();
    for (const std::vector<std::string>& f : p.unitFields) {
        if (f.size() <= 2) continue;
        CovFixedUnit u;
        u.name = f[0];
        u.drawPattern = f[1].find('1') != std::string::npos;
        u.azimuthDeg = Angle(f[2]);
        if (f.size() > 3) u.pattern = f[3];
        if (f.size() > 4) u.tiltDeg = Angle(f[4]);
        c.fixed.push_back(std::move(u));
    }
    return c;
}

}  // namespace

VANTREL_FUZZ_TARGET(coverage_settings) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const ParsedCovSettings p = ParseCovSettings(bytes);
    if (p.notCovFile) {
        fuzz::Check(p.refusal.empty(), "a file without the marker was given a reason");
        return;
    }
    if (!p.refusal.empty()) {
        fuzz::Trace("refused: " + p.refusal);
        return;
    }
    for (float b : p.content.bounds) fuzz::Check(std::isfinite(b), "an accepted file holds a bound that is no number");
    fuzz::Check(p.content.unitCode >= 0 && p.content.unitCode <= 3, "an accepted unit code outside 0..3");
    fuzz::Check(p.content.cellSize >= 1 && p.content.cellSize <= 50, "an accepted cell size outside 1..50");
    fuzz::Check(p.count >= 0 && static_cast<size_t>(p.count) == p.unitFields.size(), "unit lines and count differ");
    const std::string first = CovSettingsText(p.content);
    const ParsedCovSettings again = ParseCovSettings(first);
    fuzz::Check(!again.notCovFile && again.refusal.empty(), "a saved coverage settings file is refused");
    if (!again.refusal.empty()) fuzz::Trace("saved file refused: " + again.refusal);
    const std::string second = CovSettingsText(again.content);
    if (second != first) fuzz::Trace("saved first:\n" + first + "saved again:\n" + second);
    fuzz::Check(second == first, "a saved coverage settings file reads back equal");
    fuzz::Check(again.content.unitCode == p.content.unitCode && again.content.cellSize == p.content.cellSize &&
                    again.content.linkDir == p.content.linkDir && again.content.colour == p.content.colour,
                "a saved coverage settings file reads back other whole numbers");
    // With its unit lines too.
    const std::string withUnits = CovSettingsText(Saved(p));
    const ParsedCovSettings units = ParseCovSettings(withUnits);
    fuzz::Check(units.refusal.empty() && !units.notCovFile, "a saved file with its units is refused");
    fuzz::Check(CovSettingsText(Saved(units)) == withUnits, "a saved file with its units reads back equal");
}
