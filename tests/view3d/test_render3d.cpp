// The 3D picture renderer: the painting order by azimuth with its progress values, and whole
// pictures of a small synthetic map (a ridge across a plain) drawn into new and existing windows:
// nearer relief hides the ground behind it, colours come from the 2D map picture, Stop and a
// short texture leave the window's picture unmade, the picture does not depend on the threads.
#include <gtest/gtest.h>

#include <QImage>

#include <set>
#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "geo/georef.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "ridgemap.h"
#include "view3d/render3d.h"
#include "view3d/view3d.h"

namespace vantrel {
namespace {

TEST(PaintOrder, FarSideFirstForEveryAzimuth) {
    const int W = 7, H = 5;
    struct Case {
        float theta;
        bool rows;
        int outerFirst, outerStep, innerFirst, innerStep;
    } cases[] = {
        {0, true, H - 1, -1, W - 1, -1},    {10, true, H - 1, -1, W - 1, -1},  {44.9f, true, H - 1, -1, W - 1, -1},
        {45, false, W - 1, -1, H - 1, -1},  {89, false, W - 1, -1, H - 1, -1}, {90, false, W - 1, -1, 0, 1},
        {135, true, 0, 1, W - 1, -1},       {180, true, 0, 1, 0, 1},           {225, false, 0, 1, 0, 1},
        {270, false, 0, 1, H - 1, -1},      {315, true, H - 1, -1, 0, 1},      {359, true, H - 1, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theta);
        const PaintOrder o = PaintOrderFor(c.theta, W, H);
        EXPECT_EQ(o.rowsOuter, c.rows);
        EXPECT_EQ(o.outerFirst, c.outerFirst);
        EXPECT_EQ(o.outerStep, c.outerStep);
        EXPECT_EQ(o.outerLast, c.outerStep < 0 ? 0 : (c.rows ? H : W) - 1);
        EXPECT_EQ(o.innerFirst, c.innerFirst);
        EXPECT_EQ(o.innerStep, c.innerStep);
        EXPECT_EQ(o.innerLast, c.innerStep < 0 ? 0 : (c.rows ? W : H) - 1);
    }
}

TEST(PaintOrder, ProgressReachesTheTotalOnlyWhenRunningDownToZero) {
    const int W = 400, H = 513;
    // The value reported at the last outer index that is a multiple of 10.
    auto last = [&](float theta) {
        const PaintOrder o = PaintOrderFor(theta, W, H);
        double v = -1;
        for (int i = o.outerFirst;; i += o.outerStep) {
            if (i % 10 == 0) v = o.Progress(i, W, H);
            if (i == o.outerLast) break;
        }
        return v;
    };
    EXPECT_EQ(last(10), double(W) * H);
    EXPECT_EQ(last(60), double(W) * H);
    EXPECT_EQ(last(320), double(W) * H);
    EXPECT_EQ(last(180), double(W) * 510);
    EXPECT_EQ(last(250), 390.0 * H);
}

// Where the centre of cell (j, i) on the ground lands with the parameters the picture was drawn with.
QPoint CellCentre(int j, int i, float alt = 100) {
    Pixel3D p;
    EXPECT_TRUE(Project3D(j + 0.5f, i + 0.5f, alt, p));
    return {p.x, p.y};
}

TEST(Draw3DPicture, NearRidgeHidesTheFarPlainColouredFromTheMapPicture) {
    RidgeMap m;
    ASSERT_TRUE(m.map->WithFreeImage);
    ASSERT_NE(m.map->dib, nullptr);
    const int before = int(PictureWindows().size());
    const int16_t count = Pic3DCount;
    Draw3DPicture();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Finalizado."));
    ASSERT_EQ(int(PictureWindows().size()), before + 1);
    frmPic* pic = PictureWindows().back();
    EXPECT_EQ(Pic3DCount, count + 1);
    EXPECT_EQ(pic->Pictype, pictype::View3D);
    EXPECT_EQ(pic->Source, L("Imagem 3D"));
    EXPECT_EQ(pic->filename, "Img3D" + std::to_string(count + 1) + "." + GetSettingValue("PicExt", "bmp"));
    EXPECT_EQ(pic->Caption(), pic->filename);
    // What it was drawn with: the map's size and mean altitude, the grid, the height scale.
    EXPECT_EQ(pic->PictureMembers::size, 10);
    EXPECT_EQ(pic->hmoy, 100);
    EXPECT_EQ(pic->w3, kW);
    EXPECT_EQ(pic->h3, kH);
    EXPECT_FLOAT_EQ(pic->q3, 1.0f / 10 * kH / 1000);
    EXPECT_EQ(pic->theta, 0);
    EXPECT_EQ(pic->phi, 60);
    EXPECT_EQ(pic->lon2, MapCorners.lon2);
    EXPECT_EQ(pic->lat4, MapCorners.lat4);
    ASSERT_NE(pic->dib, nullptr) << "the finished drawing is the window's picture";

    const QImage shown = pic->Picture1->image();
    ASSERT_EQ(shown.size(), QSize(300, 300));
    ASSERT_TRUE(shown.save(QString::fromStdString(test::ArtifactDir() + "/view3d_render3d.png")));
    // The sky above the far edge stays grey; the near plain, the ridge and the visible far plain
    // show their map colours.
    EXPECT_EQ(shown.pixel(2, 2), kGrey);
    EXPECT_EQ(shown.pixel(CellCentre(20, 4)), kNear);
    EXPECT_EQ(shown.pixel(CellCentre(20, 10, 2100)), kRidge);
    EXPECT_EQ(shown.pixel(CellCentre(20, 35)), kFar);
    // The plain just behind the ridge lies where the ridge's near slope stands (the cells of row
    // 8, coloured by their south-west point on the near plain): painted later, the slope hides it.
    for (int row : {13, 15, 17}) EXPECT_EQ(shown.pixel(CellCentre(20, row)), kNear) << row;
    std::set<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) colours.insert(shown.pixel(x, y));
    EXPECT_EQ(colours, (std::set<QRgb>{kGrey, kFar, kRidge, kNear}));

    // Drawn again with other parameters into the same window: its names stay.
    const std::string name = pic->filename;
    View3D.theta = 200;
    New3DPicture = false;
    Draw3DPicture();
    EXPECT_EQ(int(PictureWindows().size()), before + 1);
    EXPECT_EQ(Pic3DCount, count + 1);
    EXPECT_EQ(pic->filename, name);
    EXPECT_EQ(pic->Caption(), name);
    EXPECT_EQ(pic->theta, 200);
    EXPECT_NE(pic->Picture1->image(), shown);
}

TEST(Draw3DPicture, TheSamePictureOnOneThreadAndOnMany) {
    RidgeMap m;
    View3D.theta = 130;
    View3D.phi = 45;
    SetWorkerSlots(1);
    Draw3DPicture();
    const QImage one = PictureWindows().back()->Picture1->image().copy();
    SetWorkerSlots(4);
    New3DPicture = true;
    Draw3DPicture();
    const QImage many = PictureWindows().back()->Picture1->image().copy();
    SetWorkerSlots(0);
    EXPECT_EQ(one, many);
}

TEST(Draw3DPicture, StopLeavesWhatWasPaintedWithoutMakingItThePicture) {
    RidgeMap m;
    // Stop as soon as the task lets events through.
    test::ScriptedUi().yieldAction = [] {
        if (BusyState == 7) BusyState = 0;
    };
    Draw3DPicture();
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Cancelado pelo usuário"));
    frmPic* pic = PictureWindows().back();
    ASSERT_NE(pic, m.map);
    EXPECT_EQ(pic->Pictype, pictype::View3D);
    EXPECT_EQ(pic->w3, kW);
    EXPECT_EQ(pic->dib, nullptr) << "a cancelled drawing is not the window's picture";
    // Only the farthest row was painted.
    const QImage shown = pic->Picture1->image();
    EXPECT_EQ(shown.pixel(CellCentre(20, kH - 1)), kFar);
    EXPECT_EQ(shown.pixel(CellCentre(20, 35)), kGrey);
    EXPECT_EQ(shown.pixel(CellCentre(20, 4)), kGrey);
}

TEST(Draw3DPicture, ATextureShortOfARowStopsThePaintingSilently) {
    RidgeMap m(kH);
    New3DPicture = true;
    Draw3DPicture();
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(test::ScriptedUi().prompts.empty());
    frmPic* pic = PictureWindows().back();
    EXPECT_EQ(pic->dib, nullptr);
    const QImage shown = pic->Picture1->image();
    EXPECT_EQ(shown.pixel(CellCentre(20, 4)), kNear);        // rows 39 .. 1 were painted
    EXPECT_EQ(shown.pixel(CellCentre(20, 0)), kGrey);        // row 0 has no texture row
}

TEST(Draw3DPicture, WithoutTheMapsBitmapOnlyTheGreyPictureAndAStatus) {
    RidgeMap m(kH + 1, false);
    ASSERT_EQ(m.map->dib, nullptr);
    Draw3DPicture();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Nenhuma imagem 2D válida"));
    frmPic* pic = PictureWindows().back();
    EXPECT_EQ(pic->Pictype, pictype::View3D);
    const QImage shown = pic->Picture1->image();
    ASSERT_EQ(shown.size(), QSize(300, 300));
    for (QPoint p : {QPoint(0, 0), QPoint(299, 299), QPoint(150, 150)}) EXPECT_EQ(shown.pixel(p), kGrey);
}

TEST(Draw3DPicture, NewPictureNamesFollowThePictureExtension) {
    RidgeMap m;
    const std::string ext = GetSettingValue("PicExt", "bmp");
    SaveSettingValue("PicExt", "png");
    const int16_t count = Pic3DCount;
    Draw3DPicture();
    SaveSettingValue("PicExt", ext);
    EXPECT_EQ(PictureWindows().back()->filename, "Img3D" + std::to_string(count + 1) + ".png");
}

}  // namespace
}  // namespace vantrel
