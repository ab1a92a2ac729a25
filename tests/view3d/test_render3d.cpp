// The 3D picture renderer: the painting order by azimuth with its progress values, and whole
// pictures of a small synthetic map (a ridge across a plain) drawn into new and existing windows:
// nearer relief hides the ground behind it, colours come from the 2D map picture, a map picture a
// pixel short still colours every cell, Stop leaves the window's picture unmade, sizes that cannot
// be made change nothing, the picture does not depend on the threads.
#include <gtest/gtest.h>

#include <QImage>

#include <set>
#include <vector>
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
#include "toolkit/raster.h"
#include "ridgemap.h"
#include "view3d/render3d.h"
#include "view3d/view3d.h"
#include "stoppinghost.h"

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

// Off the grid the eye keeps the azimuth's order in every octant; over the grid the cells go out
// from the nadir: every cell once, each after the cells between it and the nadir's row and column.
TEST(PaintOrder, FromTheNadirWhenTheEyeStandsOverTheGrid) {
    const int W = 9, H = 7;
    ElevGrid.Resize(W + 1, H + 1);
    View3D = View3DParams{1, 60, 0, 3000, 1, 10, 150, 150, 300, 300, 0};
    for (float theta : {0.f, 44.9f, 45.f, 100.f, 135.f, 200.f, 250.f, 300.f, 350.f}) {
        SCOPED_TRACE(theta);
        View3D.theta = theta;
        Set3DParams(true);
        const PaintOrder table = PaintOrderFor(theta, W, H), eye = PaintOrderForEye(theta, Proj3D, W, H);
        EXPECT_FALSE(eye.fromNadir) << "3000 cells away: off the grid";
        EXPECT_EQ(eye.rowsOuter, table.rowsOuter);
        EXPECT_EQ(eye.outerFirst, table.outerFirst);
        EXPECT_EQ(eye.outerStep, table.outerStep);
        EXPECT_EQ(eye.innerFirst, table.innerFirst);
        EXPECT_EQ(eye.innerStep, table.innerStep);
    }
    // Straight down on the centre: the nadir is cell (4, 3) (midCol 4.5 rounds to 4, midRow 3.5 to 4).
    View3D = View3DParams{1, 0, 0, 200, 1, 10, 150, 150, 300, 300, 0};
    Set3DParams(true);
    const PaintOrder o = PaintOrderForEye(0, Proj3D, W, H);
    ASSERT_TRUE(o.fromNadir);
    EXPECT_EQ(o.nadirCol, 4);
    EXPECT_EQ(o.nadirRow, 4);
    std::vector<int> at(size_t(W) * H, -1);
    int n = 0;
    for (int step = 0; step < o.Steps(); ++step)
        for (int k = 0; k < o.InnerCount(); ++k) {
            const int j = o.Inner(k), i = o.Outer(step);
            ASSERT_TRUE(j >= 0 && j < W && i >= 0 && i < H);
            EXPECT_EQ(at[size_t(i) * W + j], -1) << "cell " << j << "," << i << " twice";
            at[size_t(i) * W + j] = n++;
        }
    EXPECT_EQ(n, W * H);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            const int towardCol = j < o.nadirCol ? j + 1 : j > o.nadirCol ? j - 1 : j;
            const int towardRow = i < o.nadirRow ? i + 1 : i > o.nadirRow ? i - 1 : i;
            if (towardCol != j) {
                EXPECT_LT(at[size_t(i) * W + j], at[size_t(i) * W + towardCol]) << j << "," << i;
            }
            if (towardRow != i) {
                EXPECT_LT(at[size_t(i) * W + j], at[size_t(towardRow) * W + j]) << j << "," << i;
            }
        }
    EXPECT_EQ(o.ProgressAfter(o.Steps() - 1, W, H), double(W) * H);
    ElevGrid.Resize(1, 1);
}

// The eye over the map (theta 0, phi 10, disto 200, relief 10) with a 1500 m pillar three rows
// south of its nadir, each cell coloured by its own address: the picture against a depth buffer of
// the projected cells (two triangles a cell, the nearest surface kept per pixel). Wherever the
// buffer's 3 x 3 pixels around a pixel show one cell, the picture shows that cell too.
TEST(Draw3DPicture, AnEyeOverTheMapSeesThePillarBehindItsNadirInFront) {
    constexpr int W = 100, H = 100;
    test::PictureEnv env;
    test::MapSpec spec;
    spec.width = W + 1;
    spec.height = H + 1;
    spec.sizeKm = 10;
    spec.programCorners = true;
    // Nadir row: midRow 50 - 200 sin 10 degrees = 15.3; the pillar's top on rows 11 .. 13.
    spec.altitude = [](int j, int i) { return (i >= 11 && i <= 13 && j >= 48 && j <= 52) ? 1500 : 100 + (j * 7 + i * 3) % 20; };
    test::BuildMap(spec);
    MapHeader.MapMeanElev = 100;
    frmPic* map = OpenPicture("", pictype::Map, false);
    map->Source = "pilar.map";
    map->lon1 = MapCorners.lon1, map->lat1 = MapCorners.lat1;
    map->lon2 = MapCorners.lon2, map->lat2 = MapCorners.lat2;
    map->lon3 = MapCorners.lon3, map->lat3 = MapCorners.lat3;
    map->lon4 = MapCorners.lon4, map->lat4 = MapCorners.lat4;
    map->Picture1->SetPictureSize(W + 1, H + 1);
    auto colourOf = [](int j, int i) { return qRgb(j, i, 77); };
    QImage& t = map->Picture1->image();
    for (int y = 0; y <= H; ++y)
        for (int x = 0; x <= W; ++x) t.setPixel(x, y, colourOf(x, H - y));  // pixel (j, H - i) is cell (j, i)
    map->PicSet();
    CurrentPicture = map;
    const int size = 600;
    View3D = View3DParams{10, 10, 0, 200, 1, 0, size / 2.f, size / 2.f, size, size, 0};
    New3DPicture = true;
    Draw3DPicture();
    EXPECT_EQ(StatusText(), L("Finalizado."));
    frmPic* pic = PictureWindows().back();
    ASSERT_EQ(pic->Pictype, pictype::View3D);
    const QImage shown = pic->Picture1->image();
    ASSERT_TRUE(shown.save(QString::fromStdString(test::ArtifactDir() + "/view3d_render3d_pillar.png")));

    // The depth buffer.
    const Projection3D& p = Proj3D;
    std::vector<double> nearest(size_t(size) * size, 0);  // 1 / depth, 0 for none
    std::vector<QRgb> ref(size_t(size) * size, 0);
    struct Corner {
        double x, y, invDepth;
    };
    auto project = [&](int j, int i, Corner& c) {
        const double e = j - p.midCol, sth = p.midRow - i, u = (ElevGrid.At(j, i) - p.baseHeight) * p.heightScale;
        const double depth = p.depthEast * e + p.depthSouth * sth - p.depthHeight * u + p.eyeDist;
        if (depth <= 1) return false;
        const double k = p.focal / depth;
        c = {(p.cosTheta * e + p.sinTheta * sth) * k + p.originX,
             p.originY - k * (p.upEast * e + p.upSouth * sth - p.upHeight * u), 1 / depth};
        return true;
    };
    // A cell covers what its polygon of rounded corners covers (the renderer's fill); its depth there
    // comes from the plane of the one of its two triangles (0 1 2, 0 2 3) nearer to holding the pixel.
    std::vector<RasterSpan> spans;
    auto weights = [](const Corner& a, const Corner& b, const Corner& c, double px, double py, double w[3]) {
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(area) < 1e-12) return -1e300;
        w[0] = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
        w[1] = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
        w[2] = 1 - w[0] - w[1];
        return std::min({w[0], w[1], w[2]});
    };
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            Corner c[4];
            if (!project(j, i, c[0]) || !project(j + 1, i, c[1]) || !project(j + 1, i + 1, c[2]) || !project(j, i + 1, c[3]))
                continue;
            QPoint pts[4];
            const int cj[4] = {j, j + 1, j + 1, j}, ci[4] = {i, i, i + 1, i + 1};
            for (int k = 0; k < 4; ++k) {
                Pixel3D q;
                Project3D(p, float(cj[k]), float(ci[k]), ElevGrid.At(cj[k], ci[k]), q);
                pts[k] = QPoint(q.x, q.y);
            }
            spans.clear();
            PolygonFillSpans(pts, 4, QRect(0, 0, size, size), colourOf(j, i), spans);
            for (const RasterSpan& sp : spans)
                for (int x = sp.x0; x <= sp.x1; ++x) {
                    double wa[3] = {}, wb[3] = {};
                    const double fa = weights(c[0], c[1], c[2], x, sp.y, wa), fb = weights(c[0], c[2], c[3], x, sp.y, wb);
                    const double inv = fa >= fb ? wa[0] * c[0].invDepth + wa[1] * c[1].invDepth + wa[2] * c[2].invDepth
                                                : wb[0] * c[0].invDepth + wb[1] * c[2].invDepth + wb[2] * c[3].invDepth;
                    if (inv > nearest[size_t(sp.y) * size + x]) {
                        nearest[size_t(sp.y) * size + x] = inv;
                        ref[size_t(sp.y) * size + x] = colourOf(j, i);
                    }
                }
        }
    int compared = 0, differ = 0, pillar = 0;
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x) {
            const QRgb r = ref[size_t(y) * size + x];
            bool uniform = r != 0;
            for (int dy = -1; dy <= 1 && uniform; ++dy)
                for (int dx = -1; dx <= 1 && uniform; ++dx) uniform = ref[size_t(y + dy) * size + x + dx] == r;
            if (!uniform) continue;
            ++compared;
            const bool other = (shown.pixel(x, y) & 0xFFFFFF) != (r & 0xFFFFFF);
            if (other && differ < 8)
                ADD_FAILURE() << "pixel " << x << "," << y << " shows cell " << qRed(shown.pixel(x, y)) << ","
                              << qGreen(shown.pixel(x, y)) << ", the nearest surface is cell " << qRed(r) << "," << qGreen(r);
            differ += other;
            pillar += qGreen(r) >= 10 && qGreen(r) <= 13 && qRed(r) >= 47 && qRed(r) <= 52;
        }
    EXPECT_GT(compared, size * size / 8);
    EXPECT_GT(pillar, 100) << "the pillar shows";
    EXPECT_EQ(differ, 0) << "of " << compared;
    // Straight down from the nearest eye the dialog allows: the nadir on the grid's centre.
    View3D.phi = 0;
    Draw3DPicture();
    EXPECT_EQ(StatusText(), L("Finalizado."));
    EXPECT_EQ(PictureWindows().back()->Picture1->image().pixel(CellCentre(W / 2, H / 2, ElevGrid.At(W / 2, H / 2))) & 0xFFFFFF,
              colourOf(W / 2, H / 2) & 0xFFFFFF);
    test::ClearMap();
    CurrentPicture = nullptr;
}

TEST(Draw3DPicture, TheSamePictureOnOneThreadAndOnMany) {
    RidgeMap m;
    View3D.theta = 130;
    View3D.phi = 45;
    SetWorkerSlots(1);
    Draw3DPicture();
    const QImage one = PictureWindows().back()->Picture1->image().copy();
    for (int threads : {3, 4, 8}) {
        SCOPED_TRACE(threads);
        SetWorkerSlots(threads);
        New3DPicture = true;
        Draw3DPicture();
        const QImage many = PictureWindows().back()->Picture1->image().copy();
        EXPECT_EQ(one, many);
    }
    SetWorkerSlots(0);
}

TEST(Draw3DPicture, RoughTerrainIsTheSameOnAnyNumberOfThreads) {
    // Many cells to a picture row and rows spread over several bands, from every side.
    RidgeMap m;
    ElevGrid.Resize(kW + 1, kH + 1);
    for (int i = 0; i <= kH; ++i)
        for (int j = 0; j <= kW; ++j) ElevGrid.At(j, i) = int16_t(100 + (j * 37 + i * 91) % 700 + 40 * (j % 5));
    View3D.width = 640;
    View3D.height = 480;
    View3D.ofx = 320;
    View3D.ofy = 240;
    View3D.amplx = 4;
    for (float theta : {10.0f, 100.0f, 200.0f, 290.0f}) {
        SCOPED_TRACE(theta);
        View3D.theta = theta;
        std::vector<QImage> pictures;
        for (int threads : {1, 3, 8}) {
            SetWorkerSlots(threads);
            Draw3DPicture();
            pictures.push_back(PictureWindows().back()->Picture1->image().copy());
            PictureWindows().back()->CloseWindow();
        }
        EXPECT_EQ(pictures[0], pictures[1]);
        EXPECT_EQ(pictures[0], pictures[2]);
    }
    SetWorkerSlots(0);
}

using test::StoppingHost;

// A map of many blocks (the next block's cells worked out while the last one's bands are painted):
// the whole picture and one stopped half way are the same on 1, 2 and 64 threads, and the stopped
// one holds the far blocks only.
TEST(Draw3DPicture, ManyBlocksWholeOrStoppedAreTheSameOnAnyNumberOfThreads) {
    constexpr int bigW = 400, bigH = 300;
    RidgeMap m(bigH + 1, true, bigW + 1);
    ElevGrid.Resize(bigW + 1, bigH + 1);
    for (int i = 0; i <= bigH; ++i)
        for (int j = 0; j <= bigW; ++j) ElevGrid.At(j, i) = int16_t(100 + (j * 37 + i * 91) % 300 + 40 * (j % 5));
    QImage& t = m.map->Picture1->image();
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    m.map->PicSet();
    View3D.width = 640;
    View3D.height = 480;
    View3D.ofx = 320;
    View3D.ofy = 240;
    for (float theta : {30.0f, 250.0f}) {
        SCOPED_TRACE(theta);
        View3D.theta = theta;
        QImage whole, stopped;
        for (int threads : {1, 2, 64}) {
            SCOPED_TRACE(threads);
            SetWorkerSlots(threads);
            Draw3DPicture();
            frmPic* drawn = PictureWindows().back();
            const QImage w = drawn->Picture1->image().copy();
            EXPECT_NE(drawn->dib, nullptr);
            drawn->CloseWindow();
            StoppingHost host(45);
            SetBusyHost(&host);
            Draw3DPicture();
            SetBusyHost(nullptr);
            EXPECT_EQ(BusyState, 0);
            drawn = PictureWindows().back();
            EXPECT_EQ(drawn->dib, nullptr);
            const QImage st = drawn->Picture1->image().copy();
            drawn->CloseWindow();
            if (threads == 1) {
                whole = w;
                stopped = st;
                EXPECT_NE(whole, stopped);
                int painted = 0;
                for (int y = 0; y < stopped.height(); y += 4)
                    for (int x = 0; x < stopped.width(); x += 4) painted += stopped.pixel(x, y) != kGrey;
                EXPECT_GT(painted, 100);  // the far block is there
                continue;
            }
            EXPECT_EQ(w, whole);
            EXPECT_EQ(st, stopped);
        }
    }
    SetWorkerSlots(0);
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

TEST(Draw3DPicture, AMapPictureAPixelShortStillGivesAWholePicture) {
    // The gate takes map pictures within a pixel of the grid's upper bounds; the cells beyond the
    // picture's last column or row take the colour of that column or row.
    struct Case {
        const char* what;
        int columns, rows;
    } cases[] = {
        {"a pixel per grid point", kW + 1, kH + 1},
        {"a pixel per cell", kW, kH},
        {"a column short", kW, kH + 1},
        {"a row short", kW + 1, kH},
        {"two columns and a row short", kW - 1, kH},
    };
    std::vector<QImage> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RidgeMap m(c.rows, true, c.columns);
        Draw3DPicture();
        EXPECT_EQ(BusyState, 0);
        EXPECT_TRUE(test::ScriptedUi().prompts.empty());
        EXPECT_EQ(StatusText(), L("Finalizado."));
        frmPic* pic = PictureWindows().back();
        ASSERT_NE(pic, m.map);
        EXPECT_NE(pic->dib, nullptr) << "the whole picture is the window's picture";
        const QImage shown = pic->Picture1->image();
        EXPECT_EQ(shown.pixel(CellCentre(20, 4)), kNear);
        EXPECT_EQ(shown.pixel(CellCentre(20, 0)), kNear);       // the southern row of cells
        EXPECT_EQ(shown.pixel(CellCentre(kW - 1, 1)), kNear);   // the eastern column
        EXPECT_EQ(shown.pixel(CellCentre(kW - 1, 35)), kFar);
        pictures.push_back(shown.copy());
    }
    // Only the unused last column and the first row differ, so the pictures are the same.
    for (size_t k = 1; k < pictures.size(); ++k) EXPECT_EQ(pictures[k], pictures[0]) << cases[k].what;
}

TEST(Draw3DPicture, APictureSizeThatCannotBeMadeChangesNothing) {
    RidgeMap m;
    const size_t before = PictureWindows().size();
    const int16_t count = Pic3DCount;
    View3D.width = 13000;
    Draw3DPicture();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(PictureWindows().size(), before);
    EXPECT_EQ(Pic3DCount, count);
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts.back().text.rfind(L("Memória insuficiente"), 0), 0u);

    // A redraw of a 3D picture at that size: the picture stays as it was.
    View3D.width = 300;
    Draw3DPicture();
    frmPic* pic = PictureWindows().back();
    const QImage was = pic->Picture1->image().copy();
    FIBITMAP* const dib = pic->dib;
    New3DPicture = false;
    View3D.height = 20000;
    Draw3DPicture(pic);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 2);
    EXPECT_EQ(pic->Picture1->image(), was);
    EXPECT_EQ(pic->dib, dib);
}

TEST(Draw3DPicture, TheSmallestAndLargestSizesOfTheDialogAreDrawn) {
    RidgeMap m;
    for (QSize size : {QSize(200, 200), QSize(10000, 200), QSize(200, 10000)}) {
        SCOPED_TRACE(size.width() * 100000 + size.height());
        View3D.width = int16_t(size.width());
        View3D.height = int16_t(size.height());
        View3D.ofx = size.width() / 2.0f;
        View3D.ofy = size.height() / 2.0f;
        Draw3DPicture();
        EXPECT_EQ(StatusText(), L("Finalizado."));
        frmPic* pic = PictureWindows().back();
        EXPECT_EQ(pic->Picture1->image().size(), size);
        EXPECT_NE(pic->dib, nullptr);
        pic->CloseWindow();
    }
}

TEST(Draw3DPicture, TinyGridsAndCellsBehindTheEye) {
    {
        // One grid point: no cell to draw, no picture made, never "Finalizado.".
        RidgeMap m;
        ElevGrid.Resize(1, 1);
        Draw3DPicture();
        EXPECT_EQ(BusyState, 0);
        EXPECT_NE(StatusText(), L("Finalizado."));
        EXPECT_EQ(PictureWindows().back()->dib, nullptr);
    }
    {
        // Two by two points: one cell, painted in the colour of its south-west point.
        RidgeMap m;
        ElevGrid.Resize(2, 2);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) ElevGrid.At(j, i) = 100;
        Draw3DPicture();
        EXPECT_EQ(StatusText(), L("Finalizado."));
        frmPic* pic = PictureWindows().back();
        EXPECT_NE(pic->dib, nullptr);
        std::set<QRgb> colours;
        const QImage shown = pic->Picture1->image();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) colours.insert(shown.pixel(x, y));
        EXPECT_EQ(colours.size(), 2u);
        EXPECT_TRUE(colours.count(kGrey));
    }
    {
        // Seen almost level from close by over a large map: the near part of the map lies behind
        // the eye; those cells are left out, the others drawn, the picture kept.
        RidgeMap m;
        ElevGrid.Resize(601, 601);
        for (int i = 0; i <= 600; ++i)
            for (int j = 0; j <= 600; ++j) ElevGrid.At(j, i) = 100;
        View3D.phi = 89;
        View3D.disto = 200;
        Draw3DPicture();
        EXPECT_EQ(StatusText(), L("Finalizado."));
        frmPic* pic = PictureWindows().back();
        EXPECT_NE(pic->dib, nullptr);
        Pixel3D p;
        EXPECT_FALSE(Project3D(300, 10, 100, p)) << "the southern edge lies behind the eye";
    }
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
