/*
 * Turns unit records into marks (icon, caption, label rectangle, colours) and, through an optional
 * painter, into pixels of the picture itself. DrawUnitsOnPicture asks UnitDrawnFlags which units
 * to show, converts their coordinates to pixels and has DrawOne lay out each one; DrawUnitAt does
 * the same for one unit at a known pixel. PaintUnitMarks later draws the stored marks without
 * reading the unit tables again, so marks must be laid out anew after a unit changes. Layout and
 * painting should get the same font and icon list, since label rectangles and icon indexes come
 * from them.
 */
#include "network/unitdraw.h"

#include <QColor>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

#include "core/helpers.h"
#include "core/text.h"
#include "network/nettables.h"

namespace vantrel {

namespace {

// The lowest byte is red, the reverse of Qt's packed RGB: 0x0000FF gives pure red.
QColor ProgramColour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The label fonts of one picture with their metrics, made once per drawing.
struct LabelFonts {
    // The fonts must stay declared before the metrics: members are initialised in declaration
    // order and the metrics are built from the fonts.
    QFont normal, bold;
    QFontMetrics normalMetrics, boldMetrics;
    explicit LabelFonts(const QFont& f)
        : normal(WithBold(f, false)), bold(WithBold(f, true)), normalMetrics(normal), boldMetrics(bold) {}
    static QFont WithBold(QFont f, bool on) {
        f.setBold(on);
        f.setItalic(false);
        return f;
    }
};

// Sets index to the element shown, or to -1 with a null result when there is no usable picture.
// Numbers past the end of the list show its last icon: with 5 icons, number 9 gives min(4, 8) = 4.
const QImage* IconOf(const UnitDrawContext& ctx, int16_t u, int& index) {
    index = -1;
    const int icon = GetUnitIcon(u);
    if (icon < 1 || !ctx.icons || ctx.icons->empty()) return nullptr;
    index = std::min(static_cast<int>(ctx.icons->size()) - 1, icon - 1);
    const QImage& img = (*ctx.icons)[static_cast<size_t>(index)];
    if (img.isNull()) {
        index = -1;
        return nullptr;
    }
    return &img;
}

// Computes the whole mark even when into is null, so layout alone costs no painting. A unit
// outside the table returns a mark with nothing shown.
UnitMark DrawOne(QPainter* into, const UnitDrawContext& ctx, const LabelFonts& fonts, int16_t u, float xf, float yf) {
    UnitMark m;
    if (u < 1 || u >= static_cast<int>(Units.size())) return m;
    const UnitRecord& r = Units[static_cast<size_t>(u)];
    const int x = static_cast<int>(std::lround(xf)), y = static_cast<int>(std::lround(yf));
    const bool paints = ctx.mode == unitmode::Paint || ctx.mode == unitmode::Repaint;
    const bool paintText = paints && !ctx.aprsQuiet;

    int iconIndex = -1;
    const QImage* icon = IconOf(ctx, u, iconIndex);
    int labelTop = y;
    if (!icon) {
        if (paintText && into) {
            // Cross of 5 pixels each way: x - 2 .. x + 2 and y - 2 .. y + 2.
            into->setPen(QPen(Qt::black, 1));
            into->drawLine(x - 2, y, x + 2, y);
            into->drawLine(x, y - 2, x, y + 2);
        }
    } else {
        // The label starts right under the icon: for height 15 at y = 100 the label top is 107 and
        // the icon covers rows 92 to 106.
        labelTop = y + icon->height() / 2;
    }

    m.bold = u < static_cast<int>(UnitCombFlags.size()) && (UnitCombFlags[static_cast<size_t>(u)] & 1) != 0;
    const QFontMetrics& fm = m.bold ? fonts.boldMetrics : fonts.normalMetrics;
    const bool named = (r.Style & 0x80) == 0;
    const QString name = named ? ToQ(TrimText(r.Name)) : QString();
    // The painted text carries a trailing blank, so its background is one blank wider than
    // labelRect, which is measured from the name alone.
    const QString print = named ? name + QLatin1Char(' ') : QString();
    const bool printShown = !name.isEmpty();
    m.caption = name;
    m.fore = static_cast<uint32_t>(r.ForeColor) & 0xFFFFFF;
    m.back = static_cast<uint32_t>(r.BackColor) & 0xFFFFFF;

    const int labelW = name.isEmpty() ? 0 : fm.horizontalAdvance(name);
    const int textH = fm.height();
    int left;
    // Style bits 1-3: 0 centres the label on x, 2 ends it at x, any other value starts it at x. A
    // Style of 4 gives 2.
    switch ((r.Style >> 1) & 7) {
    case 0: left = x - labelW / 2; break;
    case 2: left = x - labelW; break;
    default: left = x; break;
    }
    m.labelRect = QRect(left, labelTop, labelW, textH);
    m.opaque = printShown && (r.Style & 1) == 0;

    if (into) {
        if (m.opaque && paintText) into->fillRect(QRect(left, labelTop, fm.horizontalAdvance(print), textH), ProgramColour(m.back));
        // Tests only the mode, so the dot is painted even while aprsQuiet holds back cross,
        // background and name.
        if (ctx.mode == unitmode::Dot) {
            into->setPen(QPen(ProgramColour(m.fore), 1));
            into->setBrush(ProgramColour(m.back));
            into->drawEllipse(QPoint(x, y), 2, 2);
            into->setBrush(Qt::NoBrush);
        } else if (paintText && printShown) {
            into->setFont(m.bold ? fonts.bold : fonts.normal);
            into->setPen(ProgramColour(m.fore));
            // drawText takes the baseline, hence the ascent added to the top edge.
            into->drawText(left, labelTop + fm.ascent(), print);
        }
    }

    if (icon) {
        m.iconShown = true;
        m.iconIndex = iconIndex;
        m.iconTopLeft = QPoint(x - icon->width() / 2, labelTop - icon->height());
        if (paints && into) into->drawImage(m.iconTopLeft, *icon);
    }
    m.labelShown = printShown;
    return m;
}

}  // namespace

// With an empty table the range becomes 1..0, so loops over first..last do not run.
std::vector<uint8_t> UnitDrawnFlags(int16_t unit, bool showMemberOnly, int& first, int& last) {
    const int count = std::max(0, static_cast<int>(Units.size()) - 1);
    if (unit >= 1 && unit <= count) {
        first = last = unit;
    } else {
        first = 1;
        last = count;
    }
    std::vector<uint8_t> drawn(static_cast<size_t>(count) + 1, 0);
    // A range of one unit skips the membership test, so a unit asked for by number shows even
    // outside visible networks.
    const bool filter = showMemberOnly && last > first;
    const int nets = std::max(0, static_cast<int>(Nets.size()) - 1);
    for (int u = first; u <= last; ++u) {
        if ((Units[static_cast<size_t>(u)].Flags & 1) == 0) continue;
        if (filter) {
            bool member = false;
            // Flags above 255 means the visible bit is set: a visible star network has 256 + 1 =
            // 257. InRange comes first because NetRole throws outside its table.
            for (int n = 1; n <= nets && !member; ++n)
                member = Nets[static_cast<size_t>(n)].Flags > 255 && NetRole.InRange(n, u) && (NetRole(n, u) & 0x80) != 0;
            if (!member) continue;
        }
        drawn[static_cast<size_t>(u)] = 1;
    }
    return drawn;
}

UnitMark DrawUnitAt(QPainter* into, const UnitDrawContext& ctx, int16_t u, float x, float y) {
    const LabelFonts fonts(ctx.font);
    return DrawOne(into, ctx, fonts, u, x, y);
}

int DrawUnitsOnPicture(const PictureGeoref& geo, int16_t unit, bool showMemberOnly, const UnitDrawContext& ctx,
                       QPainter* into, std::vector<UnitMark>& marks) {
    int first = 1, last = 0;
    const std::vector<uint8_t> drawn = UnitDrawnFlags(unit, showMemberOnly, first, last);
    // Marks outside the range keep their earlier contents, so one unit can be redrawn alone.
    // Element 0 exists even when the table is empty.
    marks.resize(std::max<size_t>(Units.size(), 1));
    const LabelFonts fonts(ctx.font);
    if (into) into->setRenderHint(QPainter::Antialiasing, false);
    int placed = 0;
    for (int u = first; u <= last; ++u) {
        const UnitRecord& r = Units[static_cast<size_t>(u)];
        float x = 0, y = 0;
        if (!drawn[static_cast<size_t>(u)] || (r.Lon == 0 && r.Lat == 0) || !LatLonToPixel(geo, r.Lon, r.Lat, x, y)) {
            // Clears what an earlier drawing left, otherwise a disabled or moved unit would keep
            // floating at its old place.
            marks[static_cast<size_t>(u)] = UnitMark{};
            continue;
        }
        marks[static_cast<size_t>(u)] = DrawOne(into, ctx, fonts, static_cast<int16_t>(u), x, y);
        ++placed;
    }
    return placed;
}

void PaintUnitMarks(QPainter& p, const std::vector<UnitMark>& marks, const QFont& font, const std::vector<QImage>* icons) {
    QRect visible(-1000000, -1000000, 2000000, 2000000);
    // Maps the device's rectangle back into mark coordinates: at scale 2, an 800 x 600 device
    // shows marks within 400 x 300. Without a device the huge rectangle above stands in.
    if (p.device()) visible = p.transform().inverted().mapRect(QRect(0, 0, p.device()->width(), p.device()->height()));
    const int iconCount = icons ? static_cast<int>(icons->size()) : 0;
    // Icons get a pass of their own before the labels, so no unit's icon covers another's name.
    for (const UnitMark& m : marks) {
        if (!m.iconShown || m.iconIndex < 0 || m.iconIndex >= iconCount) continue;
        const QImage& img = (*icons)[static_cast<size_t>(m.iconIndex)];
        if (QRect(m.iconTopLeft, img.size()).intersects(visible)) p.drawImage(m.iconTopLeft, img);
    }
    const QFont normal = LabelFonts::WithBold(font, false), bold = LabelFonts::WithBold(font, true);
    const QFontMetrics nm(normal), bm(bold);
    int current = -1;  // font set on the painter: 0 normal, 1 bold
    for (const UnitMark& m : marks) {
        if (!m.labelShown || !m.labelRect.intersects(visible)) continue;
        if (m.opaque) p.fillRect(m.labelRect, ProgramColour(m.back));
        // The font is set only when boldness changes; the initial -1 matches neither value, so the
        // first label drawn sets it.
        if (current != int(m.bold)) {
            current = int(m.bold);
            p.setFont(m.bold ? bold : normal);
        }
        p.setPen(ProgramColour(m.fore));
        p.drawText(m.labelRect.left(), m.labelRect.top() + (m.bold ? bm : nm).ascent(), m.caption);
    }
}

}  // namespace vantrel
