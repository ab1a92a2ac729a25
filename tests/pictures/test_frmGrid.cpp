// The elevation matrix window: filled by the cursor readout, cells beyond the grid, arrows that
// stop at the edges, clicks on cells, "+", the enlarged view (one redraw a quarter second), the
// close box against Esc, and a map without extent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <string>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "pichost.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmGrid.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/vbkeys.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// 11 x 11 cells over 10..11 E, 5..6 N (0.1 degree a cell); cell (x, y) lies 100 x + y m high.
struct MatrixEnv {
    PictureEnv pics;
    int userClosed = 0;
    int zooms = 0;
    // Seconds of a clock the test moves by hand, so the redraw limit can be tested without
    // waiting.
    double now = 50;
    MatrixEnv() {
        ElevGrid.Resize(11, 11);
        // Row 0 is the south edge and y grows northward. The height spells out the cell: 505 is
        // column 5, row 5.
        for (int y = 0; y <= 10; ++y)
            for (int x = 0; x <= 10; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(100 * x + y);
        MapCorners = MapCornersRecord{};
        MapCorners.lon1 = MapCorners.lon4 = 10;
        MapCorners.lon2 = MapCorners.lon3 = 11;
        MapCorners.lat1 = MapCorners.lat2 = 6;
        MapCorners.lat3 = MapCorners.lat4 = 5;
        MapHeader.MapCenterLon = 10.5f;
        MapHeader.MapCenterLat = 5.5f;
        // PositionText follows the selected grid system, so it is fixed here.
        SelectGridSystem("UTM");
        CursLabel = 0;
        ElevDataMode = 0;
        ElevMatrixZoom = false;
        // Window place, zoom and label mode outlive a test; each one starts from the same state.
        ResetElevationMatrixPlace();
        ReadoutHooks() = CursorReadoutHooks{};
        ReadoutHooks().elevationMatrixOn = [] { return true; };
        ReadoutHooks().elevationMatrixZoom = [] { return ElevMatrixZoom; };
        ReadoutHooks().showElevationMatrix = [this](const ElevationMatrixTexts& t) {
            ShowElevationMatrix(t, nullptr, [this] { ++userClosed; });
        };
        // A null image is passed on but not counted, so zooms counts real redraws only.
        ReadoutHooks().setElevationMatrixPicture = [this](const QImage& i) {
            if (!i.isNull()) ++zooms;
            SetElevationMatrixPicture(i);
        };
        // This function and two of the hooks hold this, so the destructor must remove them before
        // the object is gone.
        SetBusyClock([this] { return now; });
        ResetCursorReadout();
        InstallCursorReadout();
    }
    ~MatrixEnv() {
        // The window is closed and its deletion run while hooks and clock are still in place; only
        // then are they taken out.
        CloseElevationMatrix();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReadoutHooks() = CursorReadoutHooks{};
        SetBusyClock(nullptr);
        ResetCursorReadout();
        ElevMatrixZoom = false;
        ElevGrid.Resize(1, 1);
        MapCorners = MapCornersRecord{};
    }
    static float Lon(int column) { return 10 + column / 10.0f; }
    static float Lat(int row) { return 5 + row / 10.0f; }
};

// The 25 labels run row by row from the north-west, with 12 in the middle. Label i lies i % 5 - 2
// columns east and 2 - i / 5 rows north of the cursor. The window must be open.
std::string Cell(int i) { return FromQ(ElevationMatrixWindow()->Label1(i)->text()); }

}  // namespace

TEST(FrmGrid, ReadoutFillsTheCellsAndMinusBeyondTheGrid) {
    MatrixEnv env;
    CursorReadout(MatrixEnv::Lon(5), MatrixEnv::Lat(5), false);
    frmGrid* w = ElevationMatrixWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Matriz de altitudes (m)"));
    EXPECT_EQ(Cell(12), "505");
    EXPECT_EQ(Cell(0), "307") << "two west, two north";
    // Two east, two south of (5, 5): column 7, row 3.
    EXPECT_EQ(Cell(24), "703");
    EXPECT_EQ(FromQ(w->Label2->text()), LatToDms(MatrixEnv::Lat(5)) + "  " + LonToDms(MatrixEnv::Lon(5)));
    EXPECT_EQ(FromQ(w->Label4->text()), PositionText(MatrixEnv::Lon(5), MatrixEnv::Lat(5)));

    // The north-west corner: the northern rows and western columns lie outside.
    CursorReadout(MatrixEnv::Lon(0), MatrixEnv::Lat(10), false);
    EXPECT_EQ(Cell(12), "10");
    // With the cursor at column 0, row 10, labels 0 to 9 fall north of the grid, and those in the
    // first two columns west of it.
    for (int i : {0, 1, 2, 3, 4, 5, 10, 15, 20}) EXPECT_EQ(Cell(i), "-") << i;
    // One east is column 1, row 10, hence 110; label 22, two south, is column 0, row 8, hence 8.
    EXPECT_EQ(Cell(13), "110");
    EXPECT_EQ(Cell(22), "8");
}

TEST(FrmGrid, ArrowsStopAtTheEdgesCellsAndPlusMoveTheCursor) {
    MatrixEnv env;
    CursorReadout(MatrixEnv::Lon(1), MatrixEnv::Lat(9), false);
    frmGrid* w = ElevationMatrixWindow();
    ASSERT_NE(w, nullptr);
    // Each key with the grid position expected after it. Left and Up are repeated to show that the
    // second press at an edge changes nothing.
    struct Step {
        int key;
        int gridX, gridY;
    } steps[] = {{vbkey::Left, 0, 9}, {vbkey::Left, 0, 9}, {vbkey::Up, 0, 10}, {vbkey::Up, 0, 10},
                 {vbkey::Right, 1, 10}, {vbkey::Down, 1, 9}};
    for (const Step& s : steps) {
        ElevationMatrixWindow()->Form_KeyDown(s.key, 0);
        EXPECT_EQ(CursorGridX, s.gridX);
        EXPECT_EQ(CursorGridY, s.gridY);
    }
    EXPECT_EQ(Cell(12), "109");
    // A click on the cell one east and two south; then the south-east corner cell, clamped.
    ElevationMatrixWindow()->Label1_Click(23);
    EXPECT_EQ(CursorGridX, 2);
    EXPECT_EQ(CursorGridY, 7);
    CursorReadout(MatrixEnv::Lon(10), MatrixEnv::Lat(0), false);
    // Label 24 would lead to (12, -2); both values are held at the corner (10, 0).
    ElevationMatrixWindow()->Label1_Click(24);
    EXPECT_EQ(CursorGridX, 10);
    EXPECT_EQ(CursorGridY, 0);
    // "+": the map centre.
    ElevationMatrixWindow()->Command2->click();
    EXPECT_FLOAT_EQ(CursorLon, 10.5f);
    EXPECT_FLOAT_EQ(CursorLat, 5.5f);
    EXPECT_EQ(Cell(12), "505");
}

TEST(FrmGrid, WithoutAMapTheKeysDoNothing) {
    MatrixEnv env;
    CursorReadout(10.5f, 5.5f, false);
    ASSERT_NE(ElevationMatrixWindow(), nullptr);
    // The grid shrinks to a single point while the window stays open, so a step has no cell width
    // to be measured by.
    ElevGrid.Resize(1, 1);
    const float lon = CursorLon, lat = CursorLat;
    for (int key : {vbkey::Left, vbkey::Right, vbkey::Up, vbkey::Down}) ElevationMatrixWindow()->Form_KeyDown(key, 0);
    for (int i = 0; i < 25; ++i) ElevationMatrixWindow()->Label1_Click(i);
    // Compared exactly: the position must not be recomputed at all, not even to nearly the same
    // value.
    EXPECT_EQ(CursorLon, lon);
    EXPECT_EQ(CursorLat, lat);
}

TEST(FrmGrid, CloseBoxSwitchesOffEscDoesNotAndThePlaceIsKept) {
    MatrixEnv env;
    CursorReadout(10.5f, 5.5f, false);
    frmGrid* w = ElevationMatrixWindow();
    ASSERT_NE(w, nullptr);
    w->move(123, 77);
    QTest::keyClick(w, Qt::Key_Escape);
    // The window has to count as gone as soon as it closes, before the posted deletion is run.
    EXPECT_EQ(ElevationMatrixWindow(), nullptr);
    EXPECT_EQ(env.userClosed, 0) << "Esc leaves View > Matriz de altitude checked";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The readout still has the matrix switched on, so the next cursor move opens a new window, at
    // the place the old one was moved to.
    CursorReadout(10.6f, 5.5f, false);
    w = ElevationMatrixWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pos(), QPoint(123, 77)) << "the remembered place";
    CloseElevationMatrix();
    EXPECT_EQ(env.userClosed, 0) << "closed by the program";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    CursorReadout(10.5f, 5.5f, false);
    ASSERT_NE(ElevationMatrixWindow(), nullptr);
    ElevationMatrixWindow()->close();   // the close box
    // Of the three ways to close, only this one runs the callback; the count was still 0 after Esc
    // and CloseElevationMatrix.
    EXPECT_EQ(env.userClosed, 1);
}

TEST(FrmGrid, EnlargedViewRedrawsOnceAQuarterSecondAndIsSeen) {
    MatrixEnv env;
    // A map picture with a colour ramp, active in the document area.
    frmPic* pic = OpenPicture("", 1, false);
    pic->Picture1->SetPictureSize(110, 110);
    pic->Picture1->SetAutoRedraw(true);
    pic->Picture1->Cls();
    QImage& img = pic->Picture1->image();
    // Red follows x and blue follows y, at most 218, so no channel overflows. Green is 60
    // everywhere, which lets the check below ignore the exact position and scaling.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(2 * x, 60, 2 * y));
    pic->PicSet();
    pic->Pictype = pictype::Map;
    pic->lon1 = pic->lon4 = 10;
    pic->lon2 = pic->lon3 = 11;
    pic->lat1 = pic->lat2 = 6;
    pic->lat3 = pic->lat4 = 5;
    // The enlarged view takes its pixels from the active picture, so the ramp must be the active
    // one.
    env.pics.host.area.setActiveSubWindow(pic->SubWindow());

    CursorReadout(10.5f, 5.5f, false);
    frmGrid* w = ElevationMatrixWindow();
    ASSERT_NE(w, nullptr);
    const int narrow = w->width();
    EXPECT_EQ(w->Command1->text(), QStringLiteral(">"));
    w->Command1->click();
    EXPECT_TRUE(ElevMatrixZoom);
    EXPECT_EQ(w->Command1->text(), QStringLiteral("<"));
    EXPECT_GT(w->width(), narrow + 150);
    // Opening the enlarged view draws it at once, without waiting for a cursor move.
    EXPECT_EQ(env.zooms, 1);
    // Four moves 0.05 s apart end 0.2 s after the first drawing, still inside the quarter second.
    // The extra 0.3 s then makes it 0.5 s and allows one redraw.
    for (int i = 0; i < 4; ++i) {
        env.now += 0.05;
        CursorReadout(10.5f + 0.01f * i, 5.5f, false);
    }
    EXPECT_EQ(env.zooms, 1) << "moves within 0.25 s";
    env.now += 0.3;
    CursorReadout(10.5f, 5.5f, false);
    EXPECT_EQ(env.zooms, 2);

    w->show();
    const QImage shot = w->grab().toImage();
    shot.save(QString::fromStdString(ArtifactDir() + "/frmGrid.png"));
    // The grab covers the whole window, so points in the view need its offset added.
    const QPoint view = w->Picture1->geometry().topLeft();
    // The cross hair is red; beside it the picture's own colours, three times enlarged.
    int red = 0;
    // Counts the red pixels down column 76. The line is dotted, so only part of the 150 can be red
    // and the limit is set well below that.
    for (int y = 0; y < 150; ++y) red += shot.pixelColor(view + QPoint(76, y)) == QColor(255, 0, 0);
    EXPECT_GT(red, 30) << "a dotted line";
    // A few pixels away from the cross hair, so the picture shows and not the line.
    const QColor near = shot.pixelColor(view + QPoint(70, 70));
    EXPECT_EQ(near.green(), 60);
    EXPECT_EQ(FromQ(w->Label1(12)->text()), "505");

    w->Command1->click();
    EXPECT_FALSE(ElevMatrixZoom);
    // The second click must restore the exact width measured before the first.
    EXPECT_EQ(w->width(), narrow);
}
