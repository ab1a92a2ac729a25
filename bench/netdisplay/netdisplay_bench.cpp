// Unit drawing on a 1600 x 1200 map picture with 2000 units: laying out and painting icons, crosses
// and labels into the picture (DrawUnits mode 0), and one repaint of the overlay of marks.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <vector>

#include "network/nettables.h"
#include "network/unitdraw.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/picopen.h"

using namespace vantrel;

namespace {

constexpr int kUnits = 2000;
constexpr int kW = 1600, kH = 1200;

// Corners run clockwise from the north-west: 10 to 14 degrees east, 51 down to 48 north. That
// gives 400 pixels a degree both ways (1600 / 4 and 1200 / 3).
PictureGeoref Picture() {
    PictureGeoref g;
    g.Pictype = pictype::Map;
    g.ScaleWidth = kW;
    g.ScaleHeight = kH;
    g.lon1 = 10, g.lat1 = 51, g.lon2 = 14, g.lat2 = 51, g.lon3 = 14, g.lat3 = 48, g.lon4 = 10, g.lat4 = 48;
    return g;
}

// Built on the first call and kept for the whole run, so the pointers handed to the draw context
// and to NetOverlays() stay valid. Hues step by 4 and end at 88 * 4 = 352, inside the 0 to 359
// that fromHsv accepts.
std::vector<QImage>& Icons() {
    static std::vector<QImage> icons;
    if (icons.empty())
        for (int i = 0; i < 89; ++i) {
            QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
            img.fill(QColor::fromHsv(i * 4, 200, 220));
            icons.push_back(img);
        }
    return icons;
}

void MakeUnits() {
    InitNetTables(1, kUnits, 1);
    // A fixed seed puts the units in the same places on every call, so the benchmarks all draw one
    // scene and runs can be compared.
    std::srand(7);
    for (int u = 1; u <= kUnits; ++u) {
        UnitRecord& r = Units[static_cast<size_t>(u)];
        // Positions span 10.01 to 13.99 east and 48.01 to 50.99 north, a hundredth of a degree
        // inside the corners in Picture(). If those corners move, these ranges must follow or
        // units fall off the picture.
        r.Lon = 10.01f + 3.98f * float(std::rand()) / float(RAND_MAX);
        r.Lat = 48.01f + 2.98f * float(std::rand()) / float(RAND_MAX);
        // The shift binds before the or: u % 3 fills the bits above bit 0, and bit 0 is set on
        // every fifth unit. Unit 5 gives 2 << 1 | 1 = 5, unit 6 gives 0.
        r.Style = static_cast<uint8_t>((u % 3) << 1 | (u % 5 == 0));
        r.ForeColor = 0x000000;
        r.BackColor = 0xC0FFFF;
        // Only odd units get an icon. Numbers run from 1 (u = 89) to 89 (u = 177), as many as
        // Icons() holds.
        if (u % 2) SetUnitIcon(static_cast<int16_t>(u), static_cast<int16_t>(1 + u % 89));
    }
}

UnitDrawContext Context() {
    UnitDrawContext ctx;
    ctx.font = QFont(QStringLiteral("DejaVu Sans"));
    ctx.font.setPointSizeF(7);
    ctx.icons = &Icons();
    return ctx;
}

void BM_DrawUnitsMode0(benchmark::State& state) {
    MakeUnits();
    const UnitDrawContext ctx = Context();
    QImage picture(kW, kH, QImage::Format_RGB32);
    std::vector<UnitMark> marks;
    for (auto _ : state) {
        // Clearing the picture is part of the measured time; without it each pass would paint over
        // the last one's units.
        picture.fill(Qt::white);
        QPainter p(&picture);
        benchmark::DoNotOptimize(DrawUnitsOnPicture(Picture(), 0, false, ctx, &p, marks));
    }
    // Saved after the timed loop, so the file costs nothing in the result and shows the last pass
    // for checking by eye.
    picture.save(QStringLiteral("netdisplay_bench.png"));
}
BENCHMARK(BM_DrawUnitsMode0)->Unit(benchmark::kMillisecond);

void BM_PaintOverlay(benchmark::State& state) {
    MakeUnits();
    const UnitDrawContext ctx = Context();
    std::vector<UnitMark> marks;
    // With no painter, this call serves only to fill the marks, once and untimed; the loop then
    // measures their painting alone.
    DrawUnitsOnPicture(Picture(), 0, false, ctx, nullptr, marks);
    QImage screen(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&screen);
        PaintUnitMarks(p, marks, ctx.font, ctx.icons);
    }
}
BENCHMARK(BM_PaintOverlay)->Unit(benchmark::kMillisecond);

// The whole DrawUnits(0, 0) on a picture window: PicCls is not part of it, so the units are painted
// over the last run's; the overlay repaint of the shown picture box is included.
void BM_DrawUnitsWindow(benchmark::State& state) {
    MakeUnits();
    NetOverlays().icons = &Icons();
    InstallNetOverlays();
    frmPic* win = OpenPicture("", pictype::Map, true);
    const PictureGeoref g = Picture();
    win->Pictype = pictype::Map;
    // The window keeps its own corner fields, so they are copied from Picture() to match the
    // ground MakeUnits() scattered the units over.
    win->lon1 = g.lon1, win->lat1 = g.lat1, win->lon2 = g.lon2, win->lat2 = g.lat2;
    win->lon3 = g.lon3, win->lat3 = g.lat3, win->lon4 = g.lon4, win->lat4 = g.lat4;
    win->Picture1->SetPictureSize(kW, kH);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->SetBackColor(0xFFFFFF);
    win->Picture1->Cls();
    win->PicSet();
    for (auto _ : state) {
        DrawUnits(0, 0);
        benchmark::DoNotOptimize(win->Picture1->screenImage(true));
    }
    win->Picture1->screenImage(true).save(QStringLiteral("netdisplay_window.png"));
}
BENCHMARK(BM_DrawUnitsWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
