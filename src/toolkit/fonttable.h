#pragma once
// The fonts the program names ("MS Sans Serif", "Small Fonts", "Arial", ...) mapped to installed
// fonts of similar size and width, in one table.
#include <QFont>
#include <QString>
#include <string>

namespace vantrel {

// The installed family that stands in for a font name (language text or QString). Names not in
// the table are used as they are when installed, otherwise a sans-serif stand-in.
QString MappedFontFamily(const QString& name);
QString MappedFontFamily(const std::string& name);
// The Qt font for a name, size in points, bold and italic, sized in pixels for the screen's
// logical resolution (96 dpi: 8 points = 10.67 pixels, drawn at 11). Text is not smoothed, as on
// the old screens, so drawn text keeps the colours it was given; only the stand-in of the small
// bitmap fonts ("Small Fonts") is drawn larger and smoothed, to stay legible.
QFont MapFont(const std::string& name, double sizePt, bool bold, bool italic);

}  // namespace vantrel
