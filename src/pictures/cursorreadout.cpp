/*
 * Moves the one geographic cursor that all tools share and shows it everywhere at once.
 * CursorReadout finds the grid cell, composes the status text, stores the position, feeds the
 * elevation matrix window and then moves the crosshair of each open picture. The order matters:
 * the 3D crosshair needs the altitude stored at the start, and the status text is written only
 * after the crosshairs because the active picture adds its signal to it. Hooks carry the results
 * to the main window, and InstallCursorReadout connects the picture windows to these functions.
 */
#include "pictures/cursorreadout.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/georef.h"
#include "geo/postext.h"
#include "pictures/picsave.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"

namespace vantrel {

float CursorLon = 0;
float CursorLat = 0;
// Off the map the cell and altitude keep their last values while CursorLon and CursorLat move on,
// so the two can describe different places.
int32_t CursorGridX = 0;
int32_t CursorGridY = 0;
float CursorElevation = 0;

namespace {

// CursLabel bits.
constexpr int kFieldDms = 1;
constexpr int kFieldGrid = 2;
constexpr int kFieldCell = 4;
// Governs both the map altitude and the database altitude. The bits add up: 9 (1 + 8) shows
// degrees-minutes-seconds and altitudes.
constexpr int kFieldAltitude = 8;
constexpr int kFieldLandCover = 16;

// Seconds between two redraws of the elevation matrix window's enlarged view.
constexpr double kZoomIntervalSeconds = 0.25;
// The enlarged view: a square of 50 pixels around the cursor shown at 150 pixels.
constexpr int kZoomSource = 50;
// Three times kZoomSource, so each picture pixel becomes a 3 x 3 block.
constexpr int kZoomTarget = 150;

// An empty optional means never written, so even an empty first text goes out. The entries decide
// only while no getField hook is installed.
std::array<std::optional<std::string>, readoutfield::Count> g_written;
// Earliest time, on the clock of Now(), for the next enlarged view; 0 imposes no wait.
double g_nextZoom = 0;

double Now() { return SteadySeconds(); }

// Writes a status-bar field when its text differs from what it shows.
void WriteField(int field, const std::string& text) {
    CursorReadoutHooks& h = ReadoutHooks();
    if (!h.setField) return;
    auto& last = g_written[static_cast<size_t>(field)];
    const bool same = h.getField ? h.getField(field) == text : (last && *last == text);
    if (same) return;
    h.setField(field, text);
    last = text;
}

// The picture kind's name of an elevation database layer's source type.
std::string SourceTypeName(int layer) {
    if (layer < 0 || layer > 4) return {};
    switch (SourceTypes[static_cast<size_t>(layer)]) {
        case 1: return "SRTM";
        case 2: return "DTED";
        case 3: return "GTOPO30";
        default: return {};
    }
}

// A grid coordinate known to lie on the grid as a whole number.
int32_t WholeCell(float v) {
    // Converting NaN or an out-of-range value to an integer is undefined, hence the 0 and the
    // clamp. The clamp works in double because a float cannot hold 2147483647 exactly.
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(std::clamp(RoundHalfEven(v), -2147483648.0, 2147483647.0));
}

// The limit of 1e9 leaves room in an int for the small offsets added later, such as half the zoom
// square.
int ToPixel(double v) { return static_cast<int>(std::clamp(RoundHalfEven(v), -1.0e9, 1.0e9)); }

// The 5 x 5 altitudes around the cell (column, row), northern row first.
ElevationMatrixTexts MatrixTexts(float column, float row, float lon, float lat) {
    ElevationMatrixTexts t;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            std::string text = "-";
            // Grid rows count from the south, so j is subtracted: j = -2 reads row + 2, the
            // northernmost of the five.
            const double cx = RoundHalfEven(double(column) + i), cy = RoundHalfEven(double(row) - j);
            // A cell without data shows "s/d", never the placeholder it holds.
            float elev = 0;
            // The limits keep the conversions to int defined; a cell failing them keeps the "-".
            if (std::isfinite(cx) && std::isfinite(cy) && std::fabs(cx) < 1e9 && std::fabs(cy) < 1e9) {
                const Ground g = MapCellGround(static_cast<int>(cx), static_cast<int>(cy), elev);
                // The altitude is cut, not rounded, to whole metres: 123.9 shows as 123.
                if (g == Ground::Terrain) text = std::to_string(static_cast<int>(elev));
                else if (g == Ground::NoData) text = L("s/d");
            }
            // The 12 shifts the centre cell to the middle of the array: j = -2, i = -2 gives 0, j
            // = 0, i = 0 gives 12 and j = 2, i = 2 gives 24.
            t.cells[static_cast<size_t>(5 * j + i + 12)] = text;
        }
    }
    t.dms = LatToDms(lat) + "  " + LonToDms(lon);
    t.grid = PositionText(lon, lat);
    return t;
}

// The enlarged view of the active picture around the cursor (null image off the picture).
QImage ZoomImage(frmPic& pic, float lon, float lat) {
    float x = 0, y = 0;
    if (!LatLonToPixel(pic.Georef(), lon, lat, x, y)) return QImage();
    const QImage shown = pic.Picture1->screenImage(false);
    QImage square(kZoomSource, kZoomSource, QImage::Format_RGB32);
    // Near an edge the source square reaches past the picture and that part stays white: with the
    // cursor at x = 10 it starts at -15, leaving 15 white columns on the left.
    square.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read for scaling.
        QPainter p(&square);
        p.drawImage(QPoint(0, 0), shown, QRect(ToPixel(x) - kZoomSource / 2, ToPixel(y) - kZoomSource / 2,
                                               kZoomSource, kZoomSource));
    }
    return square.scaled(kZoomTarget, kZoomTarget, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Changes only the visible flags; the repaint comes from CursorReadout once it sees the overlays
// differ.
void HideCross(frmPic& pic) {
    pic.Line1().visible = false;
    pic.Line2().visible = false;
    pic.Line3().visible = false;
    pic.Line5().visible = false;
    pic.Shape2().visible = false;
}

// Copies of the overlay controls taken before and after a move, so that a picture is repainted
// only when a line's pixel ends or a visibility changed. Other properties of the controls are not
// compared.
struct OverlayState {
    LineControl l1, l2, l3, l5;
    bool shape2 = false;
    bool operator==(const OverlayState& o) const {
        auto same = [](const LineControl& a, const LineControl& b) {
            return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.visible == b.visible;
        };
        return same(l1, o.l1) && same(l2, o.l2) && same(l3, o.l3) && same(l5, o.l5) && shape2 == o.shape2;
    }
};

OverlayState Overlays(frmPic& pic) {
    return OverlayState{pic.Line1(), pic.Line2(), pic.Line3(), pic.Line5(), pic.Shape2().visible};
}

// Moves one picture's crosshair to the position; returns the signal text under it for the active
// picture ("" otherwise).
std::string MoveCross(frmPic& pic, float lon, float lat, bool active) {
    std::string signal;
    PictureBox& box = *pic.Picture1;
    const double left = box.ScaleLeft(), top = box.ScaleTop();
    const double width = box.ScaleWidth(), height = box.ScaleHeight();
    float x = 0, y = 0;
    // A 3D view gets a single vertical line, from the top edge down to the ground point at
    // CursorElevation, and no signal text. Without the projection hook its cross is hidden.
    if (pic.Pictype == pictype::View3D) {
        const auto& to3d = ReadoutHooks().latLonToPixel3D;
        if (to3d && to3d(pic, lon, lat, CursorElevation, x, y)) {
            LineControl& l1 = pic.Line1();
            l1.x1 = l1.x2 = ToPixel(x);
            l1.y1 = ToPixel(top);
            l1.y2 = ToPixel(y);
            l1.visible = true;
            pic.Line2().visible = false;
        } else {
            HideCross(pic);
        }
    } else if (LatLonToPixel(pic.Georef(), lon, lat, x, y)) {
        LineControl& l1 = pic.Line1();
        l1.x1 = l1.x2 = ToPixel(x);
        l1.y1 = ToPixel(top);
        l1.y2 = ToPixel(top + height);
        LineControl& l2 = pic.Line2();
        l2.y1 = l2.y2 = ToPixel(y);
        l2.x1 = ToPixel(left);
        l2.x2 = ToPixel(left + width);
        // A prefix test that ignores case: a Source starting with "Stereo" gets neither crosshair
        // nor signal, while one with the word further in is treated normally.
        const bool stereo = LowerAscii(pic.Source).rfind("stereo", 0) == 0;
        l1.visible = l2.visible = !stereo;
        if (!stereo && active) {
            // The clamp keeps the conversion to 16 bits defined. The conversion cuts while the
            // crosshair rounds, so x = 99.7 reads the signal at 99 but draws the line at 100.
            const float cx = std::clamp(x, -32768.0f, 32767.0f), cy = std::clamp(y, -32768.0f, 32767.0f);
            signal = pic.CurSig(static_cast<int16_t>(cx), static_cast<int16_t>(cy));
        }
    } else {
        HideCross(pic);
    }
    return signal;
}

}  // namespace

Ground CursorGround(float& elev) {
    const Ground g = MapGroundAt(CursorLon, CursorLat, 1, elev);
    // The altitude MapGroundAt delivered is replaced, so a tool works with the same value the
    // cursor holds.
    elev = g == Ground::NoData ? static_cast<float>(MapNoData) : CursorElevation;
    return g;
}

CursorReadoutHooks& ReadoutHooks() {
    // Built on the first call, so hooks can be installed at any point of the start-up.
    static CursorReadoutHooks hooks;
    return hooks;
}

std::string LocaleFloatText(float v) {
    std::string s = PlainNumber(v);
    const std::string dp = FromQ(QLocale::system().decimalPoint());
    const size_t at = s.find('.');
    if (at != std::string::npos && dp != ".") s.replace(at, 1, dp);
    return s;
}

void CursorReadout(float lon, float lat, bool scroll) {
    if (BusyState >= 1) return;
    CursorReadoutHooks& hooks = ReadoutHooks();
    const int fields = CursLabel;

    // Grid cell, map altitude and the readout's grid part.
    float column = 0, row = 0, mapElev = 0;
    uint8_t cellClass = 0;
    // Looked up first: the land-cover class and the 3D crosshair below use the cell and altitude
    // stored from it.
    const bool onMap = LatLonToGridCell(lon, lat, column, row, mapElev, 1, cellClass);
    std::string text;
    if (onMap) {
        CursorGridX = WholeCell(column);
        CursorGridY = WholeCell(row);
        CursorElevation = mapElev;
        if (fields & kFieldCell) text += " x=" + PlainNumber(column) + " y=" + PlainNumber(row);
        // A cell without data (a void of the source, a missing tile) has no altitude to show.
        float ground = 0;
        if (fields & kFieldAltitude)
            text += " Mapa= " + (MapGroundAt(lon, lat, 1, ground) == Ground::NoData ? NoGroundText()
                                                                                     : PlainNumber(mapElev) + "m");
    } else {
        text = L("<Fora das fronteiras do mapa>");
    }

    // Altitude straight from the elevation database.
    if ((fields & kFieldAltitude) && ElevDataMode > 0) {
        float dbElev = 0;
        // Takes latitude before longitude, unlike the map calls around it. It does not depend on
        // onMap, so a database altitude can follow the off-map message.
        const int16_t layer = GetDatabaseElevation(lat, lon, dbElev);
        if (layer >= 0 && layer <= 4) text += " Direto=" + FormatNumber(dbElev, "0.00") + "m " + SourceTypeName(layer);
    }

    // Land-cover class: the map's land grid, or the land-cover data with the database.
    if ((fields & kFieldLandCover) && LandcoverOn) {
        int cls = -1;
        if (ElevDataMode == 0) {
            // The onMap test is needed besides the bounds: off the map CursorGridX and CursorGridY
            // still name the last cell, whose class would otherwise be shown.
            if (onMap && CursorGridX <= LandGrid.UBoundX() && CursorGridY <= LandGrid.UBoundY() && CursorGridX >= 0 &&
                CursorGridY >= 0)
                cls = LandGrid.At(CursorGridX, CursorGridY);
        } else {
            cls = GetLandCoverClass(lat, lon);
        }
        if (cls >= 0 && cls < static_cast<int>(LandCoverNames.size()))
            text += " " + LandCoverNames[static_cast<size_t>(cls)];
    }

    // Each part is put in front of the text so far, so the final order is degrees-minutes-seconds,
    // grid text, then the rest, also when the cursor is off the map.
    if (fields & kFieldGrid) text = PositionText(lon, lat) + "  " + text;
    if (fields & kFieldDms) text = LatToDms(lat) + "  " + LonToDms(lon) + "  " + text;

    WriteField(readoutfield::DecLat, LocaleFloatText(lat));
    WriteField(readoutfield::DecLon, LocaleFloatText(lon));

    CursorLat = lat;
    CursorLon = lon;
    if (std::isfinite(CursorLon)) {
        // Whole turns go first, because taking 360 from a huge float may leave it unchanged and
        // the loops would not end. 550 becomes 190, then -170; 180 and -180 both stay.
        CursorLon = static_cast<float>(std::fmod(double(CursorLon), 360.0));
        while (CursorLon > 180) CursorLon -= 360;
        while (CursorLon < -180) CursorLon += 360;
    }

    // Elevation matrix window.
    if (hooks.elevationMatrixOn && hooks.elevationMatrixOn()) {
        const ElevationMatrixTexts matrix = MatrixTexts(column, row, lon, lat);
        if (hooks.elevationMatrixZoom && hooks.elevationMatrixZoom() && Now() > g_nextZoom) {
            // Only the enlarged view is held back by the interval; the matrix texts are refreshed
            // on each readout.
            g_nextZoom = Now() + kZoomIntervalSeconds;
            frmPic* active = ActivePicture();
            if (active && hooks.setElevationMatrixPicture) {
                // Cleared beforehand, so a cursor off the picture leaves the view empty instead of
                // showing the previous place.
                hooks.setElevationMatrixPicture(QImage());
                const QImage zoom = ZoomImage(*active, lon, lat);
                if (!zoom.isNull()) hooks.setElevationMatrixPicture(zoom);
            }
        }
        if (hooks.showElevationMatrix) hooks.showElevationMatrix(matrix);
    }

    // Crosshairs; the active picture adds its signal level.
    frmPic* active = ActivePicture();
    for (frmPic* pic : PictureWindows()) {
        if (!pic || !pic->Picture1) continue;
        // Must be taken before MoveCross, which changes the controls in place.
        const OverlayState before = Overlays(*pic);
        const std::string signal = MoveCross(*pic, lon, lat, pic == active);
        if (!signal.empty()) text += " S=" + signal;
        if (!(Overlays(*pic) == before)) pic->Picture1->UpdateOverlays();
    }
    WriteField(readoutfield::Label1, text);

    // Comes last because the hook scrolls to CursorLon and CursorLat, which must already hold the
    // new position.
    if (scroll && hooks.scrollPicturesToCursor) hooks.scrollPicturesToCursor(std::string());
}

CursorState CurrentCursorState() {
    return CursorState{CursorLon, CursorLat, CursorGridX, CursorGridY, CursorElevation};
}

void InstallCursorReadout() {
    // The lambdas hold no state, so installing again merely replaces them with equal ones.
    PicHooks().cursorReadout = [](float lon, float lat, bool scroll) { CursorReadout(lon, lat, scroll); };
    PicHooks().cursorState = [] { return CurrentCursorState(); };
}

void ResetCursorReadout() {
    // Only the readout's own memory is cleared; the cursor's position, cell and altitude stay.
    g_written = {};
    g_nextZoom = 0;
}

}  // namespace vantrel
