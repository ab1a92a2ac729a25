/*
 * Keeps a drawing surface in memory and gives the widget drawing calls in a coordinate scale the
 * caller chooses. The scaled drawing methods map their coordinates with ToDevice, paint on the
 * surface from Target() and end with Changed(), which asks for a repaint. Target() is the lasting
 * bitmap_ when autoRedraw_ is on, otherwise a volatile layer whose mask says which of its pixels
 * show. paintEvent puts bitmap, volatile pixels and overlay controls together, so overlays never
 * become part of bitmap_. Sync() fits bitmap_ to the widget size and has to run before the bitmap
 * is used.
 */
#include "toolkit/picturebox.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/parallel.h"
#include "core/text.h"
#include "toolkit/fonttable.h"
#include "toolkit/screenunits.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {

// Nearest whole pixel, halves to even, for coordinates that may be far out or not finite.
int DevRound(double v) {
    // Infinite values become plus or minus 100000000, and NaN, which fails both comparisons,
    // becomes 0. The clamp keeps the conversion to int in range. 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(v)) return v > 0 ? 100000000 : (v < 0 ? -100000000 : 0);
    return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e8, 1.0e8)));
}

QStringList SplitLines(const QString& text) {
    QString t = text;
    // The pair goes first, or CR LF would count as two breaks. An empty text gives one empty line,
    // so Print still moves down for it.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

constexpr int kMaxOverlayControls = 4096;

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole exposed area, so Qt need not erase it first; mouse tracking
    // brings move events with no button held.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    Sync();
}

PictureBox::~PictureBox() = default;

// ---- bitmap and layers ----

void PictureBox::Sync() const {
    // Const, yet it rebuilds the mutable bitmap when the widget size differs. The overlapping
    // top-left part is kept and new area gets the back colour: growing from 100 to 150 pixels wide
    // keeps 100 columns.
    const QSize want(std::max(0, width()), std::max(0, height()));
    if (bitmap_.size() == want && (!bitmap_.isNull() || want.isEmpty())) return;
    QImage next;
    if (!want.isEmpty()) next = QImage(want, QImage::Format_RGB32);
    if (!next.isNull()) {
        next.fill(VbColorToQRgb(backColor_));
        if (!bitmap_.isNull()) {
            const int w = std::min(bitmap_.width(), next.width()), h = std::min(bitmap_.height(), next.height());
            for (int y = 0; y < h; ++y)
                std::memcpy(next.scanLine(y), bitmap_.constScanLine(y), size_t(w) * 4);
        }
    }
    bitmap_ = next;
    // The mask is indexed by bitmap width, so it cannot outlive a change of size.
    volatile_ = QImage();
    volatileMask_.clear();
    volatileActive_ = false;
}

QImage& PictureBox::image() {
    Sync();
    return bitmap_;
}

int PictureBox::PixelWidth() const {
    Sync();
    return bitmap_.width();
}

int PictureBox::PixelHeight() const {
    Sync();
    return bitmap_.height();
}

void PictureBox::SetPictureSize(int w, int h) {
    // A hidden widget gets its resize event when it is shown, so Sync is called here directly.
    resize(std::clamp(w, 0, 32767), std::clamp(h, 0, 32767));
    Sync();
    Changed();
}

RasterSurface PictureBox::Target() {
    Sync();
    if (autoRedraw_ || bitmap_.isNull()) return RasterSurface(bitmap_);
    // The layer and its mask are made on first use and after a resize. Being asked for a surface
    // already counts as active, even when nothing lands inside it.
    if (volatile_.size() != bitmap_.size() || volatile_.isNull()) {
        volatile_ = QImage(bitmap_.size(), QImage::Format_RGB32);
        volatileMask_.assign(volatile_.isNull() ? 0 : size_t(bitmap_.width()) * size_t(bitmap_.height()), 0);
        volatileActive_ = false;
    }
    if (volatile_.isNull()) return RasterSurface(volatile_);
    volatileActive_ = true;
    return RasterSurface(volatile_, bitmap_, volatileMask_);
}

void PictureBox::ClearVolatile() {
    if (!volatileActive_) return;
    // Compose and Point skip pixels whose mask is 0, so clearing the mask hides the layer without
    // touching its image.
    std::fill(volatileMask_.begin(), volatileMask_.end(), uint8_t(0));
    volatileActive_ = false;
    Changed();
}

// r must lie inside the bitmap, because the mask and the layer rows are indexed with it unchecked;
// both callers see to that.
QImage PictureBox::Compose(const QRect& r, bool overlays) const {
    QImage out = bitmap_.copy(r);
    if (out.isNull()) return out;
    if (volatileActive_ && volatile_.size() == bitmap_.size()) {
        const size_t w = size_t(bitmap_.width());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uint8_t* m = volatileMask_.data() + size_t(y) * w;
            const uint32_t* v = reinterpret_cast<const uint32_t*>(volatile_.constScanLine(y));
            // Shifted back by r.left() so that one x serves both rows: with left = 10, o[10] is
            // the first pixel of the copy.
            uint32_t* o = reinterpret_cast<uint32_t*>(out.scanLine(y - r.top())) - r.left();
            for (int x = r.left(); x <= r.right(); ++x)
                if (m[x]) o[x] = v[x];
        }
    }
    if (overlays) DrawOverlays(out, r.topLeft());
    return out;
}

// Lines come first, by zOrder and by index within a level (hence the stable sort), then shapes by
// index, then the overlay painter on top. Hidden controls are left out. origin is the picture
// position of img's first pixel.
void PictureBox::DrawOverlays(QImage& img, QPoint origin) const {
    RasterSurface s(img, origin);
    std::vector<const LineControl*> order;
    order.reserve(lines_.size());
    for (const LineControl& l : lines_)
        if (l.visible) order.push_back(&l);
    std::stable_sort(order.begin(), order.end(),
                     [](const LineControl* a, const LineControl* b) { return a->zOrder < b->zOrder; });
    for (const LineControl* lp : order) {
        const LineControl& l = *lp;
        RasterPen pen{VbColorToQRgb(l.colour), l.drawMode, std::max(1, l.width), l.drawStyle};
        RasterLine(s, l.x1, l.y1, l.x2, l.y2, pen, true);
    }
    for (const ShapeControl& sh : shapes_) {
        if (!sh.visible || sh.width <= 0 || sh.height <= 0) continue;
        RasterPen pen{VbColorToQRgb(sh.borderColour), sh.drawMode, std::max(1, sh.borderWidth), sh.borderStyle};
        RasterBrush brush{VbColorToQRgb(sh.fillColour), sh.fillStyle};
        if (sh.oval) {
            // A width of 11 gives a centre 5 pixels in and a radius of 5, so the ellipse reaches
            // from left to left + 10.
            RasterEllipse(s, sh.left + (sh.width - 1) / 2, sh.top + (sh.height - 1) / 2, (sh.width - 1) / 2.0,
                          (sh.height - 1) / 2.0, pen, brush);
        } else {
            RasterBox(s, sh.left, sh.top, sh.left + sh.width - 1, sh.top + sh.height - 1, pen, brush);
        }
    }
    if (overlayPainter_) {
        QPainter p(&img);
        p.translate(-origin);
        overlayPainter_(p);
    }
}

QImage PictureBox::screenImage(bool withOverlays) const {
    Sync();
    if (bitmap_.isNull()) return QImage();
    return Compose(bitmap_.rect(), withOverlays);
}

void PictureBox::PaintBackground(QImage& img) const {
    if (img.isNull()) return;
    img.fill(VbColorToQRgb(backColor_));
    if (!picture_.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, picture_);
    }
}

// Resized before painting, since a new size rebuilds the bitmap. Earlier drawing is lost; a null
// picture leaves the plain back colour and the size as it was.
void PictureBox::SetPicture(const QImage& picture) {
    picture_ = picture;
    if (autoSize_ && !picture.isNull()) resize(std::min(picture.width(), 32767), std::min(picture.height(), 32767));
    Sync();
    PaintBackground(bitmap_);
    ClearVolatile();
    Changed();
}

void PictureBox::Changed() {
    // Many drawing calls share one update until paintEvent clears the flag. A hidden widget needs
    // no request, as showing it paints it anyway.
    if (!updatePending_ && isVisible()) {
        updatePending_ = true;
        update();
    }
}

// ---- state ----

void PictureBox::SetDrawMode(int mode) {
    // Values out of range leave the setting as it was; SetDrawWidth differs in cutting large
    // widths to 32767.
    if (mode >= 1 && mode <= 16) drawMode_ = mode;
}

void PictureBox::SetDrawStyle(int style) {
    if (style >= 0 && style <= 6) drawStyle_ = style;
}

void PictureBox::SetDrawWidth(int w) {
    if (w >= 1) drawWidth_ = std::min(w, 32767);
}

void PictureBox::SetFillStyle(int style) {
    if (style >= 0 && style <= 7) fillStyle_ = style;
}

// Repaints the bitmap from scratch, so what was drawn before is lost.
void PictureBox::SetBackColor(uint32_t c) {
    backColor_ = c;
    Sync();
    PaintBackground(bitmap_);
    ClearVolatile();
    Changed();
}

void PictureBox::FontChanged() { fontDirty_ = true; }
void PictureBox::SetFontName(const std::string& name) { fontName_ = name; FontChanged(); }
void PictureBox::SetFontSize(double points) {
    if (points > 0 && points <= 2048) fontSize_ = points;
    FontChanged();
}
void PictureBox::SetFontBold(bool on) { fontBold_ = on; FontChanged(); }
void PictureBox::SetFontItalic(bool on) { fontItalic_ = on; FontChanged(); }
void PictureBox::SetFont(const std::string& name, double points, bool bold, bool italic) {
    fontName_ = name;
    if (points > 0 && points <= 2048) fontSize_ = points;
    fontBold_ = bold;
    fontItalic_ = italic;
    FontChanged();
}

const QFont& PictureBox::DrawFont() const {
    // Mapped on first use after a change, so several font setters in a row cost one MapFont call.
    if (fontDirty_) {
        font_ = MapFont(fontName_, fontSize_, fontBold_, fontItalic_);
        fontDirty_ = false;
    }
    return font_;
}

RasterPen PictureBox::Pen(std::optional<uint32_t> colour) const {
    return RasterPen{VbColorToQRgb(colour.value_or(foreColor_)), drawMode_, drawWidth_, drawStyle_};
}

RasterBrush PictureBox::Brush() const { return RasterBrush{VbColorToQRgb(fillColor_), fillStyle_}; }

// ---- scale ----

double PictureBox::UnitsPerPixelX(int mode) const {
    if (mode == scalemode::Pixels) return 1.0;
    const double tpp = mode == scalemode::User ? 0.0 : TwipsPerPixelX();
    // With 15 twips to the pixel this gives 0.75 points or 15 / 1440 inch per pixel. In user mode
    // 200 units over 400 pixels give 0.5; the result is negative for a reversed axis, and the
    // width of at least 1 prevents a division by zero.
    switch (mode) {
    case scalemode::User: {
        const int w = std::max(1, PixelWidth());
        return userWidth_ / w;
    }
    case scalemode::Twips: return tpp;
    case scalemode::Points: return tpp / 20.0;
    case scalemode::Characters: return tpp / 120.0;
    case scalemode::Inches: return tpp / 1440.0;
    case scalemode::Millimeters: return tpp * 25.4 / 1440.0;
    case scalemode::Centimeters: return tpp * 2.54 / 1440.0;
    case scalemode::Himetric: return tpp * 2540.0 / 1440.0;
    default: return 1.0;
    }
}

double PictureBox::UnitsPerPixelY(int mode) const {
    if (mode == scalemode::Pixels) return 1.0;
    const double tpp = mode == scalemode::User ? 0.0 : TwipsPerPixelY();
    switch (mode) {
    case scalemode::User: {
        const int h = std::max(1, PixelHeight());
        return userHeight_ / h;
    }
    case scalemode::Characters: return tpp / 240.0;
    case scalemode::Twips:
    case scalemode::Points:
    case scalemode::Inches:
    case scalemode::Millimeters:
    case scalemode::Centimeters:
    // These units are equally long both ways, so the X factor is reused with its twips per pixel
    // exchanged for the vertical ones: 0.75 / 15 x 15 = 0.75. Characters differ, being 120 twips
    // wide and 240 high.
    case scalemode::Himetric: return UnitsPerPixelX(mode) / TwipsPerPixelX() * tpp;
    default: return 1.0;
    }
}

double PictureBox::PixelsPerUnitX() const {
    const double u = UnitsPerPixelX(scaleMode_);
    return u != 0 ? 1.0 / u : 1.0;
}

double PictureBox::PixelsPerUnitY() const {
    const double u = UnitsPerPixelY(scaleMode_);
    return u != 0 ? 1.0 / u : 1.0;
}

double PictureBox::ScaleWidth() const {
    return scaleMode_ == scalemode::User ? userWidth_ : PixelWidth() * UnitsPerPixelX(scaleMode_);
}

double PictureBox::ScaleHeight() const {
    return scaleMode_ == scalemode::User ? userHeight_ : PixelHeight() * UnitsPerPixelY(scaleMode_);
}

// A second corner smaller than the first turns the axis round. With y1 = 100, y2 = 0 and 200
// pixels of height, a pixel is -0.5 units, so y = 100 maps to 0 and y = 0 to 200, the lower edge.
// Equal corners are refused because the unit size would be 0.
void PictureBox::Scale(double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || x1 == x2 ||
        y1 == y2)
        return;
    scaleMode_ = scalemode::User;
    scaleLeft_ = x1;
    scaleTop_ = y1;
    userWidth_ = x2 - x1;
    userHeight_ = y2 - y1;
}

void PictureBox::ScalePixels() { SetScaleMode(scalemode::Pixels); }

void PictureBox::SetScaleMode(int mode) {
    if (mode < scalemode::User || mode > scalemode::Centimeters) return;
    if (mode == scalemode::User) {
        // Taken while the old mode is still set, so the scale keeps its size: 300 pixels at 15
        // twips become 4500 user units. Setters that replace one value, such as SetScaleLeft, rely
        // on the others staying put.
        const double w = ScaleWidth(), h = ScaleHeight();
        userWidth_ = w != 0 ? w : 1;
        userHeight_ = h != 0 ? h : 1;
    } else {
        scaleLeft_ = 0;
        scaleTop_ = 0;
    }
    scaleMode_ = mode;
}

void PictureBox::SetScaleLeft(double v) {
    if (!std::isfinite(v)) return;
    SetScaleMode(scalemode::User);
    scaleLeft_ = v;
}

void PictureBox::SetScaleTop(double v) {
    if (!std::isfinite(v)) return;
    SetScaleMode(scalemode::User);
    scaleTop_ = v;
}

void PictureBox::SetScaleWidth(double v) {
    // Zero is refused because the size is later a divisor; a negative one is a reversed axis.
    if (!std::isfinite(v) || v == 0) return;
    SetScaleMode(scalemode::User);
    userWidth_ = v;
}

void PictureBox::SetScaleHeight(double v) {
    if (!std::isfinite(v) || v == 0) return;
    SetScaleMode(scalemode::User);
    userHeight_ = v;
}

double PictureBox::ScaleX(double value, int fromMode, int toMode) const {
    // User stands for the scale now in force, whatever its mode. The value goes through pixels and
    // is a length, so the scale origin plays no part: 30 twips / 15 x 0.75 = 1.5 points.
    auto upp = [&](int m) { return m == scalemode::User ? UnitsPerPixelX(scaleMode_) : UnitsPerPixelX(m); };
    const double from = upp(fromMode), to = upp(toMode);
    return from != 0 ? value / from * to : 0;
}

double PictureBox::ScaleY(double value, int fromMode, int toMode) const {
    auto upp = [&](int m) { return m == scalemode::User ? UnitsPerPixelY(scaleMode_) : UnitsPerPixelY(m); };
    const double from = upp(fromMode), to = upp(toMode);
    return from != 0 ? value / from * to : 0;
}

QPoint PictureBox::DeviceMapping::operator()(double x, double y) const {
    return QPoint(DevRound((x - left) * ppx), DevRound((y - top) * ppy));
}

PictureBox::DeviceMapping PictureBox::DeviceMap() const {
    // A snapshot: it has to be taken again after a resize or a change of scale.
    return DeviceMapping{scaleLeft_, scaleTop_, PixelsPerUnitX(), PixelsPerUnitY()};
}

QPoint PictureBox::ToDevice(double x, double y) const { return DeviceMap()(x, y); }

double PictureBox::ToScaleX(double px) const { return scaleLeft_ + px * UnitsPerPixelX(scaleMode_); }
double PictureBox::ToScaleY(double py) const { return scaleTop_ + py * UnitsPerPixelY(scaleMode_); }

// ---- drawing ----

void PictureBox::Line(double x1, double y1, double x2, double y2, std::optional<uint32_t> colour, int flags) {
    const QPoint a = ToDevice(x1, y1), b = ToDevice(x2, y2);
    RasterSurface s = Target();
    const RasterPen pen = Pen(colour);
    // Filled is tested first and wins when both bits are set; it fills with the line colour
    // instead of the brush.
    if (flags & lineflag::Filled) RasterFilledBox(s, a.x(), a.y(), b.x(), b.y(), pen, pen.colour);
    else if (flags & lineflag::Box) RasterBox(s, a.x(), a.y(), b.x(), b.y(), pen, Brush());
    else RasterLine(s, a.x(), a.y(), b.x(), b.y(), pen, false);
    // A value that is not finite must not become the start of the next LineFromCurrent.
    if (std::isfinite(x2) && std::isfinite(y2)) {
        currentX_ = x2;
        currentY_ = y2;
    }
    Changed();
}

void PictureBox::LineFromCurrent(double x2, double y2, std::optional<uint32_t> colour, int flags) {
    Line(currentX_, currentY_, x2, y2, colour, flags);
}

void PictureBox::Circle(double x, double y, double radius, std::optional<uint32_t> colour, double start,
                        double end, double aspect) {
    if (!std::isfinite(radius)) return;
    const QPoint c = ToDevice(x, y);
    // The horizontal scale sets the radius, so the shape stays round when the axes have different
    // scales.
    const double r = std::fabs(radius * PixelsPerUnitX());
    if (!std::isfinite(aspect)) aspect = 1.0;
    aspect = std::fabs(aspect);
    double rx = r, ry = r;
    // The longer axis keeps the radius: with r = 100, aspect 0.5 gives 100 x 50 and aspect 2 gives
    // 50 x 100.
    if (aspect < 1) ry = r * aspect;
    else if (aspect > 1) rx = r / aspect;
    ArcSpec arc;
    // A start or end that is not finite counts as not given and becomes 0 or a full turn. A
    // negative angle asks for a radius line at that end, and its absolute value is used.
    const bool hasStart = std::isfinite(start), hasEnd = std::isfinite(end);
    if (hasStart || hasEnd) {
        arc.hasArc = true;
        arc.start = hasStart ? start : 0.0;
        arc.end = hasEnd ? end : 2 * std::numbers::pi;
        if (arc.start < 0) { arc.radiusAtStart = true; arc.start = -arc.start; }
        if (arc.end < 0) { arc.radiusAtEnd = true; arc.end = -arc.end; }
    }
    RasterSurface s = Target();
    RasterEllipse(s, c.x(), c.y(), rx, ry, Pen(colour), Brush(), arc);
    if (std::isfinite(x) && std::isfinite(y)) {
        currentX_ = x;
        currentY_ = y;
    }
    Changed();
}

void PictureBox::PSet(double x, double y, std::optional<uint32_t> colour) {
    const QPoint p = ToDevice(x, y);
    RasterSurface s = Target();
    RasterPen pen = Pen(colour);
    if (pen.width <= 1) {
        s.Pixel(p.x(), p.y(), pen.colour, pen.mode);
    } else {
        // The draw style has no say in a wide point, just as it has none in the single pixel
        // above.
        pen.style = draw::Solid;
        RasterLine(s, p.x(), p.y(), p.x(), p.y(), pen, true);
    }
    if (std::isfinite(x) && std::isfinite(y)) {
        currentX_ = x;
        currentY_ = y;
    }
    Changed();
}

int32_t PictureBox::Point(double x, double y) const {
    Sync();
    const QPoint p = ToDevice(x, y);
    if (bitmap_.isNull() || !bitmap_.rect().contains(p)) return -1;
    // With autoRedraw_ off, a volatile pixel that shows wins over the bitmap below it.
    QRgb v = reinterpret_cast<const uint32_t*>(bitmap_.constScanLine(p.y()))[p.x()];
    if (!autoRedraw_ && volatileActive_ && volatile_.size() == bitmap_.size() &&
        volatileMask_[size_t(p.y()) * size_t(bitmap_.width()) + size_t(p.x())])
        v = reinterpret_cast<const uint32_t*>(volatile_.constScanLine(p.y()))[p.x()];
    return static_cast<int32_t>(QRgbToVbColor(v));
}

int PictureBox::TextWidthPixels(const QString& text) const {
    const QFontMetrics fm(DrawFont());
    int w = 0;
    for (const QString& line : SplitLines(text)) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

int PictureBox::TextHeightPixels(const QString& text) const {
    const QFontMetrics fm(DrawFont());
    return fm.height() * int(SplitLines(text).size());
}

double PictureBox::TextWidth(const QString& text) const { return TextWidthPixels(text) * UnitsPerPixelX(scaleMode_); }
double PictureBox::TextHeight(const QString& text) const {
    return TextHeightPixels(text) * UnitsPerPixelY(scaleMode_);
}
double PictureBox::TextWidth(const std::string& text) const { return TextWidth(ToQ(text)); }
double PictureBox::TextHeight(const std::string& text) const { return TextHeight(ToQ(text)); }

void PictureBox::Print(const std::string& text, bool stayOnLine) { Print(ToQ(text), stayOnLine); }

void PictureBox::Print(const QString& text, bool stayOnLine) {
    const QFont& font = DrawFont();
    const QFontMetrics fm(font);
    const int lineH = fm.height();
    const QStringList lines = SplitLines(text);
    const QPoint p0 = ToDevice(currentX_, currentY_);
    RasterSurface s = Target();
    const QRgb fore = VbColorToQRgb(foreColor_), back = VbColorToQRgb(backColor_);
    const bool smooth = (font.styleStrategy() & QFont::NoAntialias) == 0;  // a smoothed font blends its edges
    const int pad = lineH;  // room for italic overhang and side bearings
    int lastWidth = 0;
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        const int w = fm.horizontalAdvance(line);
        lastWidth = w;
        const int top = p0.y() + k * lineH;
        if (!fontTransparent_)
            for (int y = top; y < top + lineH; ++y) s.Span(y, p0.x(), p0.x() + w - 1, back, draw::CopyPen);
        if (line.isEmpty()) continue;
        // Skip lines wholly outside the box.
        const QRect cell(p0.x() - pad, top, w + 2 * pad, lineH);
        if (!cell.intersects(s.Clip())) continue;
        // The text is first drawn white on a clear image, which then serves as the coverage mask
        // for the text colour. The cell starts pad pixels to the left, so drawing at pad puts the
        // text back at p0.x.
        QImage cover(cell.size(), QImage::Format_ARGB32_Premultiplied);
        if (cover.isNull()) continue;
        cover.fill(Qt::transparent);
        {
            QPainter p(&cover);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(pad, fm.ascent(), line);
        }
        RasterCoverage(s, cover, cell.topLeft(), fore, smooth);
    }
    const double n = double(lines.size());
    // A single line adds its width to the exact position; after breaks the end is worked out from
    // the starting pixel. Two lines of 13 pixels move down 13 when staying on the line and 26
    // otherwise.
    if (stayOnLine) {
        currentX_ += lastWidth * UnitsPerPixelX(scaleMode_);
        if (lines.size() > 1) {
            currentX_ = scaleLeft_ + (p0.x() + lastWidth) * UnitsPerPixelX(scaleMode_);
            currentY_ += (n - 1) * lineH * UnitsPerPixelY(scaleMode_);
        }
    } else {
        currentX_ = scaleLeft_;
        currentY_ += n * lineH * UnitsPerPixelY(scaleMode_);
    }
    Changed();
}

void PictureBox::Cls() {
    Sync();
    PaintBackground(bitmap_);
    if (volatileActive_) {
        std::fill(volatileMask_.begin(), volatileMask_.end(), uint8_t(0));
        volatileActive_ = false;
    }
    // Back to 0, 0 in scale units, which need not be the top left corner after Scale.
    currentX_ = 0;
    currentY_ = 0;
    Changed();
}

void PictureBox::PaintPicture(const QImage& picture, double x, double y, double w, double h, int sx, int sy,
                              int sw, int sh, uint32_t rop) {
    if (picture.isNull()) return;
    if (sx < 0 || sy < 0 || sx >= picture.width() || sy >= picture.height()) return;
    // A negative source size means up to the picture's edge, and NaN for w or h below means one
    // screen pixel per source pixel.
    if (sw < 0) sw = picture.width() - sx;
    if (sh < 0) sh = picture.height() - sy;
    const QRect src = QRect(sx, sy, sw, sh).intersected(picture.rect());
    if (src.isEmpty()) return;
    const QPoint at = ToDevice(x, y);
    const int wpx = std::isnan(w) ? src.width() : DevRound(w * PixelsPerUnitX());
    const int hpx = std::isnan(h) ? src.height() : DevRound(h * PixelsPerUnitY());
    if (rop == 0) rop = draw::SrcCopy;
    RasterSurface s = Target();
    RasterStretch(s, at.x(), at.y(), wpx, hpx, picture, src, rop, VbColorToQRgb(fillColor_));
    Changed();
}

void PictureBox::Refresh() {
    if (autoRedraw_) ClearVolatile();
    // repaint() paints at once, while Changed() leaves it to the event loop.
    if (isVisible()) repaint();
}

// ---- device-context drawing ----

void PictureBox::GdiMoveTo(int x, int y) { gdiPos_ = QPoint(x, y); }

// Takes pixels, not scale units, and keeps its own position apart from currentX_ and currentY_.
void PictureBox::GdiLineTo(int x, int y) {
    RasterSurface s = Target();
    RasterLine(s, gdiPos_.x(), gdiPos_.y(), x, y, Pen(std::nullopt), false);
    gdiPos_ = QPoint(x, y);
    Changed();
}

void PictureBox::GdiPolygon(const std::vector<QPoint>& points) {
    if (points.empty()) return;
    RasterSurface s = Target();
    RasterPolygon(s, points.data(), int(points.size()), Pen(std::nullopt), Brush());
    Changed();
}

void PictureBox::GdiPaintSpans(const RasterSpan* spans, size_t n, int mode) {
    if (n == 0) return;
    RasterSurface s = Target();
    PaintRasterSpans(s, spans, n, mode);
    Changed();
}

// Large sets of runs are painted on all cores the process may use: the picture is cut into
// horizontal bands and each band applies, in the order given, only the spans of its rows, which
// gives the pixels of painting every span one after another.
void PictureBox::GdiPaintSpanRuns(const std::vector<SpanRun>& runs) {
    if (runs.empty()) return;
    RasterSurface s = Target();
    size_t spans = 0;
    for (const SpanRun& run : runs) spans += run.count;
    const QRect clip = s.Clip();
    const int threads = WorkerSlots();
    // Below a few thousand spans the hand-out costs more than it saves.
    constexpr size_t kBandedSpans = 4096;
    if (threads <= 1 || spans < kBandedSpans || clip.height() < 2 * threads) {
        for (const SpanRun& run : runs) PaintRasterSpans(s, run.spans, run.count, run.mode);
        Changed();
        return;
    }
    const size_t rows = static_cast<size_t>(clip.height());
    // Rounded up: 100 rows on 8 threads give bands of 13, the last one with 9.
    const size_t band = (rows + static_cast<size_t>(threads) - 1) / static_cast<size_t>(threads);
    RunChunks(rows, band, [&](size_t from, size_t to) {
        // Bands share no row and the mask holds one byte a pixel, so the threads write to separate
        // memory without a lock.
        RasterSurface own = s;
        const int y0 = clip.top() + static_cast<int>(from), y1 = clip.top() + static_cast<int>(to);
        for (const SpanRun& run : runs)
            for (size_t k = 0; k < run.count; ++k) {
                const RasterSpan& span = run.spans[k];
                if (span.y >= y0 && span.y < y1) own.Span(span.y, span.x0, span.x1, span.colour, run.mode);
            }
    });
    Changed();
}

QRect PictureBox::DrawingRect() const {
    Sync();
    return bitmap_.rect();
}

void PictureBox::GdiPolyline(const std::vector<QPoint>& points) {
    if (points.size() < 2) return;
    RasterSurface s = Target();
    RasterPolyline(s, points.data(), int(points.size()), Pen(std::nullopt), false);
    Changed();
}

// ---- overlays ----

LineControl& PictureBox::LineCtl(int index) {
    // Asking for an index creates it: 5 on an empty list makes controls 0 to 5. That may move the
    // list, so a reference taken earlier must not be kept. An index out of range gets a scratch
    // control that is reset on the next such call and not drawn.
    if (index < 0 || index >= kMaxOverlayControls) {
        scratchLine_ = LineControl{};
        return scratchLine_;
    }
    if (size_t(index) >= lines_.size()) lines_.resize(size_t(index) + 1);
    return lines_[size_t(index)];
}

ShapeControl& PictureBox::ShapeCtl(int index) {
    if (index < 0 || index >= kMaxOverlayControls) {
        scratchShape_ = ShapeControl{};
        return scratchShape_;
    }
    if (size_t(index) >= shapes_.size()) shapes_.resize(size_t(index) + 1);
    return shapes_[size_t(index)];
}

void PictureBox::BringLineToFront(int index) {
    if (index < 0 || index >= kMaxOverlayControls) return;
    int top = 0;
    // Levels 0, 2, 2: raising one of the two gives it 3, and a second call changes nothing as it
    // now stands alone on top, so the numbers do not grow without need.
    for (const LineControl& l : lines_) top = std::max(top, l.zOrder);
    LineControl& l = LineCtl(index);
    if (l.zOrder == top && top > 0) {
        // Already on top unless another control shares its level.
        int shared = 0;
        for (const LineControl& o : lines_) shared += o.zOrder == top ? 1 : 0;
        if (shared == 1) return;
    }
    l.zOrder = top + 1;
}

void PictureBox::SetOverlayPainter(std::function<void(QPainter&)> painter) {
    overlayPainter_ = std::move(painter);
    UpdateOverlays();
}

void PictureBox::UpdateOverlays() {
    // Changing a control through LineCtl or ShapeCtl asks for no repaint, so this call has to
    // follow.
    if (isVisible()) update();
}

// ---- events ----

void PictureBox::paintEvent(QPaintEvent* e) {
    // Cleared first, so that drawing done during the paint can ask for another one.
    updatePending_ = false;
    Sync();
    QPainter p(this);
    const QRect r = e->rect().intersected(bitmap_.rect());
    if (!r.isEmpty()) {
        const bool overlays = overlayPainter_ ||
                              std::any_of(lines_.begin(), lines_.end(), [](const LineControl& l) { return l.visible; }) ||
                              std::any_of(shapes_.begin(), shapes_.end(), [](const ShapeControl& s) { return s.visible; });
        if (!volatileActive_ && !overlays) p.drawImage(r.topLeft(), bitmap_, r);
        else p.drawImage(r.topLeft(), Compose(r, overlays));
    }
    // The widget is marked opaque, so area outside the bitmap has to be filled here.
    const QRegion rest = QRegion(e->rect()).subtracted(QRegion(bitmap_.rect()));
    for (const QRect& q : rest) p.fillRect(q, QColor::fromRgb(VbColorToQRgb(backColor_)));
}

void PictureBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Before onResize, so the handler finds a bitmap of the new size.
    Sync();
    if (onResize) onResize();
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    doubleClicked_ = false;
    // Cut to the whole pixel before scaling: 10.7 at 15 twips to the pixel gives 150.
    if (onMouseDown)
        onMouseDown(VbButton(e->button()), VbShift(e->modifiers()), ToScaleX(std::floor(e->position().x())),
                    ToScaleY(std::floor(e->position().y())));
    e->accept();
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    if (onMouseMove)
        onMouseMove(VbButtons(e->buttons()), VbShift(e->modifiers()), ToScaleX(std::floor(e->position().x())),
                    ToScaleY(std::floor(e->position().y())));
    e->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    if (onMouseUp)
        onMouseUp(VbButton(e->button()), VbShift(e->modifiers()), ToScaleX(std::floor(e->position().x())),
                  ToScaleY(std::floor(e->position().y())));
    // Qt sends press, release, double-click, release; the flag keeps the last release from
    // counting as a second click.
    if (!doubleClicked_ && rect().contains(e->position().toPoint()) && onClick) onClick();
    doubleClicked_ = false;
    e->accept();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
    doubleClicked_ = true;
    if (onDblClick) onDblClick();
    e->accept();
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
    if (!onKeyDown && !onKeyPress) {
        QWidget::keyPressEvent(e);
        return;
    }
    // A key without a code skips onKeyDown but can still give a character, hence the separate test
    // of original below.
    const int original = VbKeyCode(*e);
    int code = original;
    if (onKeyDown && code) onKeyDown(code, VbShift(e->modifiers()));
    // A key-down handler that sets the code to 0 swallows the key.
    if (original == 0 || code != 0) {
        int ascii = VbKeyAscii(*e);
        if (ascii && onKeyPress) onKeyPress(ascii);
    }
    e->accept();
}

void PictureBox::keyReleaseEvent(QKeyEvent* e) {
    if (!onKeyUp) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    int code = VbKeyCode(*e);
    if (code) onKeyUp(code, VbShift(e->modifiers()));
    e->accept();
}

}  // namespace vantrel
