#include "toolkit/fonttable.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "toolkit/screenunits.h"

namespace vantrel {

namespace {

struct FontEntry {
    const char* name;        // as the program names it (compared without regard to case)
    const char* families[3]; // installed stand-ins, first available wins
    double scale;            // size factor so that the stand-in's text has the old width
    bool smooth = false;     // antialiased: a stand-in drawn smaller than it reads well unsmoothed
};

// Liberation Sans has Arial's metrics; DejaVu Sans is wider, its condensed cut close to the small
// screen fonts. Those were bitmap fonts drawn for their few pixels; an outline font at that size
// (7 points, 9 pixels) blurs "0" into "D" and "(" into "|", so their stand-in is drawn a little
// larger (7 points become 11 pixels, as narrow as the old text thanks to the condensed cut) and
// antialiased.
constexpr FontEntry kFonts[] = {
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans", "Sans Serif"}, 1.0},
    {"Microsoft Sans Serif", {"Liberation Sans", "DejaVu Sans", "Sans Serif"}, 1.0},
    {"MS Shell Dlg", {"Liberation Sans", "DejaVu Sans", "Sans Serif"}, 1.0},
    {"Small Fonts", {"DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans"}, 1.18, true},
    {"Arial", {"Liberation Sans", "DejaVu Sans", "Sans Serif"}, 1.0},
    {"Arial Narrow", {"DejaVu Sans Condensed", "Liberation Sans", "Sans Serif"}, 1.0},
    {"Helvetica", {"Liberation Sans", "DejaVu Sans", "Sans Serif"}, 1.0},
    {"Tahoma", {"DejaVu Sans Condensed", "Liberation Sans", "Sans Serif"}, 1.0},
    {"Verdana", {"DejaVu Sans", "Liberation Sans", "Sans Serif"}, 1.0},
    {"Segoe UI", {"Liberation Sans", "DejaVu Sans", "Sans Serif"}, 1.0},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono", "Monospace"}, 1.0},
    {"Courier", {"Liberation Mono", "DejaVu Sans Mono", "Monospace"}, 1.0},
    {"Fixedsys", {"Liberation Mono", "DejaVu Sans Mono", "Monospace"}, 1.0},
    {"Terminal", {"Liberation Mono", "DejaVu Sans Mono", "Monospace"}, 1.0},
    {"Lucida Console", {"DejaVu Sans Mono", "Liberation Mono", "Monospace"}, 1.0},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif", "Serif"}, 1.0},
    {"Times", {"Liberation Serif", "DejaVu Serif", "Serif"}, 1.0},
    {"MS Serif", {"Liberation Serif", "DejaVu Serif", "Serif"}, 1.0},
    {"Georgia", {"DejaVu Serif", "Liberation Serif", "Serif"}, 1.0},
};

const FontEntry* FindEntry(const QString& name) {
    const QString n = name.trimmed();
    for (const FontEntry& e : kFonts)
        if (n.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

bool Installed(const QString& family) {
    static const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
                       [&](const QString& f) { return f.compare(family, Qt::CaseInsensitive) == 0; });
}

QString FirstInstalled(const FontEntry& e) {
    for (const char* f : e.families)
        if (Installed(QLatin1String(f))) return QLatin1String(f);
    return QLatin1String(e.families[0]);
}

}  // namespace

QString MappedFontFamily(const QString& name) {
    if (const FontEntry* e = FindEntry(name)) return FirstInstalled(*e);
    if (!name.trimmed().isEmpty() && Installed(name.trimmed())) return name.trimmed();
    return FirstInstalled(kFonts[0]);
}

QString MappedFontFamily(const std::string& name) { return MappedFontFamily(ToQ(name)); }

QFont MapFont(const std::string& name, double sizePt, bool bold, bool italic) {
    const QString qname = ToQ(name);
    const FontEntry* e = FindEntry(qname);
    const double scale = e ? e->scale : 1.0;
    if (!(sizePt > 0)) sizePt = 8;
    sizePt = std::min(sizePt, 2048.0);
    const double dpi = 1440.0 / TwipsPerPixelY();
    QFont f(MappedFontFamily(qname));
    f.setPixelSize(std::max(1, int(std::lround(sizePt * dpi / 72.0 * scale))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(e && e->smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    f.setKerning(false);
    return f;
}

}  // namespace vantrel
