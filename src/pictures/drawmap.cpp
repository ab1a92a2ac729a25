#include "pictures/drawmap.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <cmath>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/netoverlays.h"
#include "pictures/objects.h"
#include "pictures/piclayout.h"
#include "pictures/picsave.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/raster.h"

namespace vantrel {

bool DrawToNewPicture = false;

namespace {

// Records how the map was drawn in the window's members (corner 1 upper-left, 2 upper-right,
// 3 lower-right, 4 lower-left).
void StampMapPicture(frmPic& win) {
    win.lon1 = MapCorners.lon1;
    win.lon2 = MapCorners.lon2;
    win.lon3 = MapCorners.lon3;
    win.lon4 = MapCorners.lon4;
    win.lat1 = MapCorners.lat1;
    win.lat2 = MapCorners.lat2;
    win.lat3 = MapCorners.lat3;
    win.lat4 = MapCorners.lat4;
    win.Pictype = pictype::Map;
    win.Source = PathText(MapFileName);
    win.Mapmode = MapHeader.MapDrawMode;
    win.minx = MapHeader.MapColorMinElev;
    win.maxx = MapHeader.MapColorMaxElev;
    win.light = MapHeader.MapLight;
    win.con = MapHeader.MapContrast;
    win.bri = MapHeader.MapBrightness;
    win.c1 = MapHeader.MapContours;
    win.adjust = MapHeader.MapOptions;
    win.city = MapCorners.MapShowCities != 0 ? 1 : 0;
    win.hmin = MapHeader.MapMinElev;
    win.hmax = MapHeader.MapMaxElev;
    win.hmoy = MapHeader.MapMeanElev;
    // The scale the composition read, kept with the picture (and its side file).
    win.mapScale = CurrentMapScale();
    win.mapScaleKept = true;
    win.PicIsNew = true;
}

// The composition proper, inside busy mode; returns early when the window went away.
void ComposeInto(QPointer<frmPic>& target) {
    frmPic& win = *target;
    CurrentPicture = &win;
    PictureBox& box = *win.Picture1;
    box.setEnabled(false);
    win.Line1().visible = false;
    win.Line2().visible = false;
    win.Line3().visible = false;
    win.Line5().visible = false;
    win.Shape2().visible = false;
    win.PicLoad("");
    box.SetDrawMode(draw::CopyPen);
    box.SetDrawStyle(draw::Solid);
    box.SetFillStyle(draw::FillSolid);

    LayoutPictureWindow(win);
    // Stopped meanwhile: no second start of the composition (from idle it would lose the Stop).
    if (BusyState == 0) return;
    BeginTask(1);   // nested: the status and total of the composition
    if (!target) return;

    win.DimSig(0, 0, 0);
    DoEvents();
    if (!target) return;
    if (PicHooks().clearNetOverlays) PicHooks().clearNetOverlays();
    if (!target) return;

    // The white picture of draw mode 6 or the library's bitmap (the temporary file is loaded and
    // deleted there); null when the library left no file, which also stops the task.
    // A white map on a window whose box is its bitmap is painted into the box straight away (the
    // same pixels as showing a white bitmap, without one the picture's size).
    const bool whiteInBox = win.BoxIsBitmap && MapDrawnWhite();
    if (whiteInBox) {
        if (!WhitePicture(box, ElevGrid.Width(), ElevGrid.Height())) BusyState = 0;
        win.PicCls();
    }
    FIBITMAP* dib = whiteInBox ? nullptr : ComposeMapBitmap();
    if (!target) {
        UnloadBitmap(dib);
        return;
    }
    if (dib != nullptr) {
        UnloadBitmap(win.dib);
        UnloadBitmap(win.MapLayer);
        // The map alone, kept for the 3D views (not for a window whose box is its bitmap, which
        // holds its picture once).
        if (!win.BoxIsBitmap) win.MapLayer = ConvertTo24(dib);
        win.dib = dib;
        win.PicCls();
    }

    LayoutPictureWindow(win);
    if (DrawToNewPicture) win.PicCentre();
    StampMapPicture(win);

    QPointer<frmPic> guard = target;
    const PictureGeoref geo = win.Georef();
    if (DrawMapOverlays(box, geo, ObjectFolder, win.bri) && guard) {
        CommitPicture(box, [guard] {
            if (guard) guard->PicSet();
        });
    }
}

// True when the composed map has the picture's own colour on at least half of its pixels: what is
// drawn over a map (legend, labels, objects, a kept result) covers less, a map drawn with other
// colours or levels differs nearly everywhere.
bool MostlyThePicture(FIBITMAP* layer, FIBITMAP* picture) {
    const QImage a = BitmapToImage(layer).convertToFormat(QImage::Format_RGB32);
    const QImage b = BitmapToImage(picture).convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || a.size() != b.size()) return false;
    int64_t same = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) same += (pa[x] & 0xFFFFFF) == (pb[x] & 0xFFFFFF);
    }
    return same * 2 >= int64_t(a.width()) * a.height();
}

// Gives a picture window the focus (its subwindow made the active one).
void FocusPicture(frmPic& win) {
    PictureHost* host = GetPictureHost();
    QMdiSubWindow* sub = win.SubWindow();
    if (host && host->MdiArea() && sub) host->MdiArea()->setActiveSubWindow(sub);
    win.setFocus();
}

}  // namespace

bool DrawMapPicture(QWidget* window) {
    // Refused (a second task started from inside the running one's event rounds): nothing happens.
    const TaskBegin begun = BeginTask(1);
    if (begun.refused()) return false;

    QPointer<frmPic> target = qobject_cast<frmPic*>(window);
    if (!target || DrawToNewPicture) {
        target = OpenPicture("", -1, false);
        DrawToNewPicture = true;
    }
    if (target) ComposeInto(target);

    const bool result = BusyState > 0 && target;
    // A map picture composed anew shows the map alone: what was drawn over the old one is gone,
    // unless a command holding the drawing composed it as a step (it gives the drawing back).
    if (result) CompositionReplacesNetDrawing(*target);
    if (target) target->Picture1->setEnabled(true);
    // A step of a running task (the map extraction) leaves the end to that task.
    if (begun.started()) EndTask();
    return result;
}

bool ComposesCurrentMap(const frmPic& win) {
    constexpr double kCornerToleranceDeg = 0.0001;
    if (win.Pictype != pictype::Map || !win.dib || MapFileName.empty()) return false;
    if (ElevGrid.Width() < 1 || ElevGrid.Height() < 1) return false;
    if (BitmapWidth(win.dib) != ElevGrid.Width() || BitmapHeight(win.dib) != ElevGrid.Height()) return false;
    const std::string named = LowerAscii(GetPathFileName(win.Source));
    if (named.empty() || named != LowerAscii(GetPathFileName(PathText(MapFileName)))) return false;
    const double lons[4] = {win.lon1 - MapCorners.lon1, win.lon2 - MapCorners.lon2, win.lon3 - MapCorners.lon3,
                            win.lon4 - MapCorners.lon4};
    const double lats[4] = {win.lat1 - MapCorners.lat1, win.lat2 - MapCorners.lat2, win.lat3 - MapCorners.lat3,
                            win.lat4 - MapCorners.lat4};
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(lons[i]) < kCornerToleranceDeg) || !(std::fabs(lats[i]) < kCornerToleranceDeg)) return false;
    return true;
}

void CarryMapDrawing(const PictureMembers& from, PictureMembers& to) {
    to.Mapmode = from.Mapmode;
    to.minx = from.minx;
    to.maxx = from.maxx;
    to.light = from.light;
    to.con = from.con;
    to.bri = from.bri;
    to.c1 = from.c1;
    to.adjust = from.adjust;
    to.city = from.city;
    to.hmin = from.hmin;
    to.hmax = from.hmax;
    to.hmoy = from.hmoy;
    to.mapScaleKept = from.mapScaleKept;
    to.mapScale = from.mapScale;
}

bool DrawsMap(const PictureMembers& p) { return !(p.minx == 0 && p.maxx == 0); }

FIBITMAP* MapGround(frmPic& win) {
    if (!win.dib) return nullptr;
    const auto fits = [&win](FIBITMAP* layer) {
        return layer && BitmapWidth(layer) == BitmapWidth(win.dib) && BitmapHeight(layer) == BitmapHeight(win.dib);
    };
    if (fits(win.MapLayer)) return win.MapLayer;
    // A window whose box is its bitmap holds its picture once: no layer beside it.
    if (win.BoxIsBitmap || !ComposesCurrentMap(win) || !DrawsMap(win)) return win.dib;
    // The map composed again with the picture's own drawing values, the current ones given back
    // afterwards. Outside a task the library's progress calls answer "go on"; inside one a Stop
    // still stops it, and a failed or stopped composition leaves the picture its own ground.
    const MapHeaderRecord header = MapHeader;
    MapHeader.MapDrawMode = win.Mapmode;
    MapHeader.MapColorMinElev = win.minx;
    MapHeader.MapColorMaxElev = win.maxx;
    MapHeader.MapLight = win.light;
    MapHeader.MapContrast = win.con;
    MapHeader.MapBrightness = win.bri;
    MapHeader.MapContours = win.c1;
    MapHeader.MapOptions = win.adjust;
    // The scale the picture was drawn with; a picture that does not know it (a side file of an
    // earlier version) is drawn with today's, levels spread over its own colour range.
    const MapScaleValues scale = CurrentMapScale();
    if (win.mapScaleKept) UseMapScale(win.mapScale);
    else PrepareMapColors();
    FIBITMAP* composed = nullptr;
    {
        const LibraryCallOutsideTask call;
        composed = DrawMapBitmap();
    }
    UseMapScale(scale);
    MapHeader = header;
    FIBITMAP* layer = composed ? ConvertTo24(composed) : nullptr;
    UnloadBitmap(composed);
    // Today's scale may not be the picture's: the map is its ground only where it is the picture
    // itself outside what was drawn over it (legend, labels, a kept result), which is most of it.
    if (!fits(layer) || (!win.mapScaleKept && !MostlyThePicture(layer, win.dib))) {
        UnloadBitmap(layer);
        return win.dib;
    }
    UnloadBitmap(win.MapLayer);
    win.MapLayer = layer;
    return layer;
}

void ShowMapPicture(const std::string& pictureFileName) {
    const std::string wanted = LowerAscii(GetPathFileName(pictureFileName));
    for (frmPic* w : PictureWindows()) {
        if (LowerAscii(GetPathFileName(w->Caption())) != wanted) continue;
        FocusPicture(*w);
        // Composed into this very window, so not as a new picture.
        DrawToNewPicture = false;
        DrawMapPicture(w);
        return;
    }
    QPointer<frmPic> win = OpenPicture(pictureFileName, -1, false);
    if (!win) return;
    CurrentPicture = win.data();
    DrawToNewPicture = false;
    DrawMapPicture(win);
    if (win) win->PicCentre();
}

}  // namespace vantrel
