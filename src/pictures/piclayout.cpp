/*
 * Arranges the inside of a picture window and makes new windows: clones, transparent overlays and
 * the world map. LayoutPictureWindow works from the sizes it finds, so it has to run again after
 * the box changes size, as ClonePicture does once the clone has its own. NewOverlayPicture builds
 * on ClonePicture, which builds on OpenPicture, and a null from the inner step is passed outwards.
 * WorldMapWindow chooses between the map file and the built-in picture through WorldMapMode and
 * WorldMapFile.
 */
#include "pictures/piclayout.h"

#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/uiservices.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/translateform.h"

namespace vantrel {

int16_t PictureWindowState = 0;
int16_t WorldMapMode = 1;

// Climbs the Qt parent chain from the box's parent, so the box itself is not tested and a null box
// gives null.
frmPic* PictureWindowOfBox(QObject* box) {
    for (QObject* o = box ? box->parent() : nullptr; o; o = o->parent())
        if (auto* w = qobject_cast<frmPic*>(o)) return w;
    return nullptr;
}

void LayoutPictureWindow(frmPic& win) {
    if (win.IsMinimised()) return;
    PictureWindowState = win.IsMaximised() ? 2 : 0;
    PictureBox& box = *win.Picture1;
    if (box.ScaleMode() != scalemode::Pixels) box.ScalePixels();

    const int innerW = win.InnerWidth(), innerH = win.InnerHeight();
    int W = innerW, H = innerH;
    const int boxW = box.width(), boxH = box.height();
    int P = boxW, Q = boxH;
    bool hbar = false, vbar = false;
    // Each bar takes 17 pixels from the other direction, so one bar can force the other and the
    // test repeats until both fit. A 600 x 390 picture in a 500 x 400 window: P becomes 500 and
    // the horizontal bar leaves H = 383; 390 no longer fits, so Q = 383 and the vertical bar
    // leaves W = 483; the second pass cuts P to 483. The flags let each bar take its strip just
    // once, which ends the loop.
    while (W < P || H < Q) {
        if (W < P) {
            P = W;
            if (!hbar) {
                hbar = true;
                H -= kScrollBarThickness;
            }
        }
        if (H < Q) {
            Q = H;
            if (!vbar) {
                vbar = true;
                W -= kScrollBarThickness;
            }
        }
    }

    int left = box.x(), top = box.y();
    if (hbar) {
        // A box that was centred before may still stand at a positive offset, which would leave a
        // gap beside the picture while it scrolls.
        if (left > 0) left = 0;
    } else {
        // Centred in what the other bar leaves free: W = 500 and P = 301 give 99.5, rounded to the
        // even 100.
        left = int(RoundHalfEven((W - P) / 2.0));
    }
    if (vbar) {
        if (top > 0) top = 0;
    } else {
        top = int(RoundHalfEven((H - Q) / 2.0));
    }
    box.move(left, top);

    const bool hasBitmap = win.dib != nullptr || (win.BoxIsBitmap && !box.isHidden());
    if (vbar) {
        win.VScroll1->setGeometry(innerW - kScrollBarThickness, 0, kScrollBarThickness, Q);
        win.VScroll1->setPageStep(10);
        // The range is the number of hidden rows, 390 - 383 = 7 in the example above.
        win.VScroll1->setRange(0, boxH - Q);
        if (hasBitmap) {
            win.VScroll1->show();
            win.VScroll1->raise();
        }
    } else {
        win.VScroll1->hide();
    }
    if (hbar) {
        win.HScroll1->setGeometry(0, innerH - kScrollBarThickness, P, kScrollBarThickness);
        win.HScroll1->setPageStep(10);
        win.HScroll1->setRange(0, boxW - P);
        if (hasBitmap) {
            win.HScroll1->show();
            win.HScroll1->raise();
        }
    } else {
        win.HScroll1->hide();
    }
    if (hbar && vbar) {
        win.Picture2->setGeometry(P, Q, kScrollBarThickness, kScrollBarThickness);
        win.GripDrawn = !win.IsMaximised();
        if (hasBitmap) {
            win.Picture2->show();
            win.Picture2->raise();
        }
        win.Picture2->update();
    } else {
        win.Picture2->hide();
    }
    if (!box.isHidden()) box.setFocus();

    if (UnicodeMode) {
        if (PictureHost* host = GetPictureHost()) {
            std::string caption = "..\\" + PathShown(GetPathFileName(host->NetFileName())) + " - " + AppTitle;
            if (win.IsMaximised()) caption += win.Caption();
            host->SetMainCaption(caption);
        }
    }
}

namespace {

// Disables the main window while pending events run, so that input to it cannot start something
// else meanwhile. The flag only chooses whether the events run before or after the pause.
void HoldMainWindow(bool yieldFirst) {
    QWidget* main = GetPictureHost() ? GetPictureHost()->MainWindow() : nullptr;
    if (main) main->setEnabled(false);
    if (yieldFirst) DoEvents();
    Ui().Sleep(100);
    if (!yieldFirst) DoEvents();
    if (main) main->setEnabled(true);
}

}  // namespace

frmPic* ClonePicture(frmPic& source) {
    HoldMainWindow(true);
    frmPic* win = OpenPicture("", -1, false);
    if (!win) return nullptr;
    // Set before the second hold, so that events handled there already find the clone as the
    // current picture.
    CurrentPicture = win;
    HoldMainWindow(false);
    win->Source = source.Source;
    win->Pictype = source.Pictype;
    win->lon1 = source.lon1;
    win->lat1 = source.lat1;
    win->lon2 = source.lon2;
    win->lat2 = source.lat2;
    win->lon3 = source.lon3;
    win->lat3 = source.lat3;
    win->lon4 = source.lon4;
    win->lat4 = source.lat4;
    // How the source's map was drawn: the clone's side file recomposes the same map.
    CarryMapDrawing(source, *win);
    UnloadBitmap(win->dib);
    const int w = source.Picture1->width(), h = source.Picture1->height();
    win->Picture1->SetPictureSize(w, h);
    win->dib = AllocBitmap(w, h);
    // The clone stands on the source's ground (the map alone, or the source's own picture when it
    // is its own ground), whatever is drawn over the source or kept in the clone.
    UnloadBitmap(win->MapLayer);
    // A ground whose size differs from the new bitmap is left out, so a layer set here matches dib
    // pixel for pixel.
    if (FIBITMAP* ground = MapGround(source); ground && win->dib &&
        BitmapWidth(ground) == BitmapWidth(win->dib) && BitmapHeight(ground) == BitmapHeight(win->dib))
        win->MapLayer = ConvertTo24(ground);
    win->PicCls();
    LayoutPictureWindow(*win);
    win->PicCentre();
    win->PicIsNew = true;
    return win;
}

std::string OverlayName(const std::string& sourceFileName) {
    std::string name = "W_" + sourceFileName;
    // The cut is at the first dot, not the last: area.v2.bmp gives W_area.png. A name without a
    // dot just gets the extension added.
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot + 1) + "png";
    else
        name += ".png";
    return name;
}

frmPic* NewOverlayPicture(frmPic& source) {
    if (source.Pictype >= 3 || source.Pictype < 0) return nullptr;
    const std::string name = OverlayName(GetPathFileName(source.filename));
    frmPic* win = ClonePicture(source);
    if (!win) return nullptr;
    win->filename = name;
    win->SetCaption(name);
    // These settings are not part of the window, so they change only once the clone exists; a
    // failed clone leaves them alone.
    PngWhiteTransparent = true;
    PngOpacity = 255;
    PngOptimizePalette = false;
    ShowPngOptions();
    return win;
}

std::string BuiltInWorldPicturePath() { return ProgramFolder() + "worldmap/worldmap.png"; }

namespace {

QImage WorldPictureFile() {
    QImage img(PathToQ(BuiltInWorldPicturePath()));
    if (img.isNull() || img.width() != kWorldWidth || img.height() != kWorldHeight) return QImage();
    return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

std::string BuiltInWorldPictureWarning() {
    // The header's size is enough here: the start-up need not decode the picture.
    QImageReader reader(PathToQ(BuiltInWorldPicturePath()));
    if (reader.canRead() && reader.size() == QSize(kWorldWidth, kWorldHeight)) return {};
    return L("O mapa mundi interno não foi encontrado ou não tem 721 x 361 pixels; o Mapa Mundi mostrará só o mar:") +
           "\r\n" + BuiltInWorldPicturePath();
}

QImage BuiltInWorldPicture() {
    QImage img = WorldPictureFile();
    if (!img.isNull()) return img;
    // Without the picture file: sea blue with a graticule every 15 degrees.
    img = QImage(kWorldWidth, kWorldHeight, QImage::Format_RGB32);
    img.fill(QColor(70, 120, 190));
    QPainter p(&img);
    p.setPen(QColor(140, 175, 220));
    // Two pixels a degree: longitude -180 falls on column 0 and 180 on column 720, the last of
    // 721; latitude 90 falls on row 0 and -90 on row 360.
    for (int lon = -180; lon <= 180; lon += 15) p.drawLine((lon + 180) * 2, 0, (lon + 180) * 2, kWorldHeight - 1);
    for (int lat = -90; lat <= 90; lat += 15) p.drawLine(0, (90 - lat) * 2, kWorldWidth - 1, (90 - lat) * 2);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(0, 180, kWorldWidth - 1, 180);
    return img;
}

std::string WorldMapFile() {
    for (const char* name : {"wmap.bmp", "wmap.jpg"}) {
        const std::string found = FindFileNoCase(ProgramFolder() + name);
        if (!found.empty()) return found;
    }
    return {};
}

void WorldMapWindow(bool swap) {
    std::vector<frmPic*> wins = PictureWindows();
    for (frmPic* w : wins) {
        // The window is known by its title alone, so both modes below must set this caption, or
        // the next call would open a second map window.
        if (w->Caption() != WorldMapTitle()) continue;
        if (!swap) {
            if (w->IsMinimised()) w->Frame()->showNormal();
            if (QMdiSubWindow* sub = w->SubWindow(); sub && sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
            w->Frame()->activateWindow();
            w->setFocus();
            return;
        }
        // The swap closes it as the program's own close would; a running task keeps it.
        frmPic::SetOwnerClosing(true);
        w->CloseWindow();
        frmPic::SetOwnerClosing(false);
        break;
    }
    if (swap) WorldMapMode = WorldMapMode == 2 ? 1 : 2;
    const std::string file = WorldMapFile();
    if (GetPictureHost()) GetPictureHost()->SetSwapWorldMapEnabled(!file.empty());
    // Without the file a swap to mode 2 is undone here, so OpenPicture below is not asked for a
    // map file with an empty name.
    if (file.empty()) WorldMapMode = 1;

    if (WorldMapMode == 1) {
        frmPic* win = OpenPicture("", -1, false);
        if (win) {
            win->filename = WorldMapTitle();
            win->SetCaption(WorldMapTitle());
            win->Source = WorldMapTitle();
            // The corners run clockwise from the top left: 1 top left, 2 top right, 3 bottom
            // right, 4 bottom left.
            win->lon1 = -180;
            win->lat1 = 90;
            win->lon2 = 180;
            win->lat2 = 90;
            win->lon3 = 180;
            win->lat3 = -90;
            win->lon4 = -180;
            win->lat4 = -90;
            win->Pictype = 1;
            win->Picture1->SetAutoSize(true);
            win->Picture1->SetPicture(BuiltInWorldPicture());
            win->Picture1->SetAutoSize(false);
            // PicSet has to run while the box still holds the world image; the box is emptied only
            // after it.
            win->PicSet();
            win->Picture1->SetPicture(QImage());
            win->PicCls();
        }
    } else {
        frmPic* win = OpenPicture(file, 0, false);
        if (win) win->SetCaption(WorldMapTitle());
    }
    // Both hooks are needed, one to supply the cursor position and one to show it. Merely bringing
    // an open window forward returns earlier and does not get here.
    if (PicHooks().cursorReadout && PicHooks().cursorState) {
        const CursorState c = PicHooks().cursorState();
        PicHooks().cursorReadout(c.lon, c.lat, false);
    }
}

}  // namespace vantrel
