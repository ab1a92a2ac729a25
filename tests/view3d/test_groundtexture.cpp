// The ground of the 3D views is the map alone: over the composed sample map, whose altitude legend
// lies over a unit in one corner or another, the view from that unit and a 3D picture show no
// pixel of the legend and are the very views of a map picture composed without one (the map
// coded by pixel address); a picture opened from a file colours the ground as it stands.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/startsettings.h"
#include "link/propagation.h"
#include "geo/georef.h"
#include "network/nettables.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "pictures/picsave.h"
#include "samplemap.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "view3d/mappicture.h"
#include "view3d/stereo.h"
#include "pictools/keepresult.h"
#include "core/busy.h"
#include "pictures/piclayout.h"
#include "pictures/pixelbuffer.h"
#include "view3d/render3d.h"
#include "view3d/view3d.h"
#include "view3d/viewunit.h"
#include "view3d/flight.h"
#include "core/paths.h"
#include "core/uiservices.h"

namespace vantrel {
namespace {

// The map picture's pixel (x, y from the top) as its colour 0xRRGGBB.
uint32_t Code(int x, int yTop) { return uint32_t(yTop) << 12 | uint32_t(x); }
bool IsCode(uint32_t p, int w, int h) { return int(p & 0xFFF) < w && int((p >> 12) & 0xFFF) < h; }

// The library's map bitmap with each pixel coded by its address.
int32_t CodedFastDraw(uint8_t*, const int16_t*, int32_t w, int32_t h, const char* path, int32_t, int32_t, int16_t,
                      int16_t, const int16_t*, const int16_t*, const int16_t*, const int16_t*, int16_t, float) {
    test::WriteFileBytes(path, test::Bmp24(w, h, [h](int x, int row) { return Code(x, h - 1 - row); }));
    return 0;
}

// Composes the map picture into a new window with the legend in a corner (0: none).
frmPic* Compose(int16_t legendCorner) {
    MapLegendPos = legendCorner;
    DrawToNewPicture = true;
    EXPECT_TRUE(DrawMapPicture(nullptr));
    DrawToNewPicture = false;
    return CurrentPicture.data();
}

void Close(frmPic* w) {
    if (w) w->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The view from unit a toward unit b drawn into a 320 x 200 box.
QImage ViewFrom(int16_t a, int16_t b) {
    PictureBox box;
    box.SetPictureSize(320, 200);
    PictureBox* pic = &box;
    ViewFromUnit(pic, 1, a, b, 40, false, 0);
    return box.image().convertToFormat(QImage::Format_RGB32);
}

// A new 300 x 300 3D picture of the map picture found, closed again.
QImage Picture3D() {
    View3D = View3DParams{2, 55, 200, 600, 1, 0, 150, 150, 300, 300, 0};
    New3DPicture = true;
    if (!FindMapPicture()) return {};
    Draw3DPicture();
    frmPic* pic = PictureWindows().back();
    if (!pic || pic->Pictype != 3) return {};
    const QImage img = pic->Picture1->image().convertToFormat(QImage::Format_RGB32);
    Close(pic);
    return img;
}

// Pixels that are neither the sky, the ground beyond the map, the 3D picture's grey nor a code of
// the map picture, away from the target mark at the middle of a view.
int Foreign(const QImage& img, int w, int h, bool view) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (view && std::abs(x - img.width() / 2) <= 6 && y >= img.height() / 2 - 6) continue;
            const uint32_t p = img.pixel(x, y) & 0xFFFFFF;
            if (p == 0xA6CAF0u || p == 0x146414u || p == 0x808080u) continue;
            n += !IsCode(p, w, h);
        }
    return n;
}

// Puts unit 1 on the ground under the map picture's pixel at: false when the pixel is off the map.
bool StandUnitAt(frmPic& map, QPoint at) {
    float lon = 0, lat = 0;
    if (!PixelToLatLon(map.Georef(), float(at.x()), float(at.y()), lon, lat)) return false;
    Units[1].Lon = lon;
    Units[1].Lat = lat;
    Units[1].Elev = float(ElevGrid.At(at.x(), ElevGrid.Height() - 1 - at.y()));
    return true;
}

// The sample network over its map, the map drawn coded by pixel address in the rainbow mode (the
// one that carries the legend, its levels over the map's altitudes), without objects or city
// names, the sample picture closed; what it changes is given back at its end.
struct CodedSampleMap {
    test::SampleMapScope sample{true};
    const bool objects = DrawObjects;
    const int16_t legend = MapLegendPos;
    UnitRecord unit;
    CodedSampleMap() {
        if (!sample.failed.empty()) return;
        SetFastDrawEntry(&CodedFastDraw);
        DrawObjects = false;
        MapCorners.MapShowCities = 0;
        MapHeader.MapDrawMode = 5;
        PrepareMapColors();
        SetViewDefaults();
        Close(sample.pic);
        test::ScriptedUi().Clear();
        if (Units.size() > 1) unit = Units[1];
    }
    ~CodedSampleMap() {
        if (Units.size() > 1 && sample.failed.empty()) Units[1] = unit;
        SetFastDrawEntry(nullptr);
        DrawObjects = objects;
        MapLegendPos = legend;
        MapCorners.MapShowCities = 0;
    }
    CodedSampleMap(const CodedSampleMap&) = delete;
    CodedSampleMap& operator=(const CodedSampleMap&) = delete;
};

TEST(GroundTexture, NoLegendOnTheGroundOfTheViewsOverTheComposedSampleMap) {
    CodedSampleMap coded;
    ASSERT_EQ(coded.sample.failed, "");
    ASSERT_GE(Units.size(), 3u);
    const int W = ElevGrid.Width(), H = ElevGrid.Height();

    for (int16_t corner = 1; corner <= 4; ++corner) {
        SCOPED_TRACE(::testing::Message() << "legend in corner " << corner);
        // Where the legend lies: the pixels of the picture that are not the map's.
        frmPic* map = Compose(corner);
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->MapLayer, nullptr);
        const QImage shown = BitmapToImage(map->dib);
        test::SaveArtifact(shown, "view3d_ground_legend_" + std::to_string(corner) + ".png");
        QRect legendBox;
        int legendPixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) != Code(x, y)) {
                    ++legendPixels;
                    legendBox |= QRect(x, y, 1, 1);
                }
        EXPECT_GT(legendPixels, 1000) << "the legend is on the map picture";
        // The observer stands under the middle of the legend.
        ASSERT_TRUE(StandUnitAt(*map, legendBox.center()));
        Close(map);

        // The views of the map alone, then those of the picture with its legend.
        frmPic* clean = Compose(0);
        ASSERT_NE(clean, nullptr);
        const QImage cleanView = ViewFrom(1, 2), clean3D = Picture3D();
        ASSERT_FALSE(cleanView.isNull());
        ASSERT_FALSE(clean3D.isNull());
        EXPECT_EQ(Foreign(cleanView, W, H, true), 0);
        EXPECT_EQ(Foreign(clean3D, W, H, false), 0);
        Close(clean);

        map = Compose(corner);
        ASSERT_NE(map, nullptr);
        const QImage view = ViewFrom(1, 2);
        test::SaveArtifact(view, "view3d_ground_view_" + std::to_string(corner) + ".png");
        EXPECT_EQ(Foreign(view, W, H, true), 0);
        EXPECT_TRUE(view == cleanView) << "the view of the map alone";
        const QImage pic3D = Picture3D();
        test::SaveArtifact(pic3D, "view3d_ground_3d_" + std::to_string(corner) + ".png");
        EXPECT_EQ(Foreign(pic3D, W, H, false), 0);
        EXPECT_TRUE(pic3D == clean3D) << "the 3D picture of the map alone";
        Close(map);
    }
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << "no compose question";
}

// A picture that is no composition of the current map (another map's, a plain image) is its own
// ground; every load lets a kept layer go, and a layer of another size is not taken.
TEST(GroundTexture, APictureOfNoCompositionOfTheMapIsItsOwnGround) {
    test::SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    EXPECT_EQ(sample.pic->MapLayer, nullptr);
    const std::string source = sample.pic->Source;
    // Corners a little off the map's: just outside the tolerance of 0.0001 degree, and well
    // inside half a degree. Each corner value moved alone, either way.
    ASSERT_TRUE(ComposesCurrentMap(*sample.pic)) << "the sample's map picture is the map's composition";
    float* corners[8] = {&sample.pic->lon1, &sample.pic->lat1, &sample.pic->lon2, &sample.pic->lat2,
                         &sample.pic->lon3, &sample.pic->lat3, &sample.pic->lon4, &sample.pic->lat4};
    for (int k = 0; k < 8; ++k) {
        for (const double off : {0.0002, -0.0002, 0.4, -0.4}) {
            SCOPED_TRACE("corner value " + std::to_string(k) + " moved by " + std::to_string(off));
            const float kept = *corners[k];
            *corners[k] = static_cast<float>(kept + off);
            EXPECT_FALSE(ComposesCurrentMap(*sample.pic));
            EXPECT_EQ(GroundTexture(*sample.pic), sample.pic->dib);
            *corners[k] = kept;
        }
    }
    // Within the tolerance it still is.
    const float lon1 = sample.pic->lon1;
    sample.pic->lon1 = static_cast<float>(lon1 + 0.00003);
    EXPECT_TRUE(ComposesCurrentMap(*sample.pic));
    sample.pic->lon1 = lon1;
    sample.pic->Source = "outro.map";
    EXPECT_FALSE(ComposesCurrentMap(*sample.pic));
    EXPECT_EQ(GroundTexture(*sample.pic), sample.pic->dib);
    sample.pic->Source = source;
    sample.pic->MapLayer = AllocBitmap(10, 10);
    sample.pic->Pictype = 0;
    EXPECT_EQ(GroundTexture(*sample.pic), sample.pic->dib);
    sample.pic->PicLoad("");
    EXPECT_EQ(sample.pic->MapLayer, nullptr) << "every load lets the layer go";
}

// The corners of the map's composition are the map's to 0.0001 degree: a picture whose corner
// lies just inside that is still the composition; one just outside it (or a little or half a
// degree off) is a picture of its own and its own ground.
TEST(GroundTexture, APictureJustOutsideTheCornerToleranceIsItsOwnGround) {
    test::SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    frmPic& pic = *sample.pic;
    ASSERT_TRUE(ComposesCurrentMap(pic));
    struct Case {
        double off;
        bool composition;
    } cases[] = {{0.00005, true}, {0.00015, false}, {0.001, false}, {0.01, false}, {0.4, false}, {0.5, false}};
    for (const Case& c : cases) {
        for (int corner = 0; corner < 8; ++corner) {
            SCOPED_TRACE(std::to_string(c.off) + " on corner value " + std::to_string(corner));
            float* v[8] = {&pic.lon1, &pic.lat1, &pic.lon2, &pic.lat2, &pic.lon3, &pic.lat3, &pic.lon4, &pic.lat4};
            const float before = *v[corner];
            *v[corner] = static_cast<float>(double(before) + c.off);
            EXPECT_EQ(ComposesCurrentMap(pic), c.composition);
            if (!c.composition) {
                EXPECT_EQ(GroundTexture(pic), pic.dib) << "its own ground";
            }
            *v[corner] = before;
        }
    }
    EXPECT_TRUE(ComposesCurrentMap(pic));
}

// The stereo picture of the map picture found, closed again.
QImage StereoOfMap() {
    const size_t before = PictureWindows().size();
    StereoPicture();
    if (PictureWindows().size() != before + 1) return {};
    frmPic* stereo = PictureWindows().back();
    if (!stereo || !IsStereoPicture(*stereo)) return {};
    const QImage img = stereo->Picture1->image().convertToFormat(QImage::Format_RGB32);
    Close(stereo);
    return img;
}

// Pixels of a that differ from b (b the same size).
int Differ(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

// Whatever the map picture's history, its ground is the map alone: composed with its legend and
// city names, saved as BMP and PNG into an accented folder and opened again, cloned, kept in a new
// picture with a coverage drawn on it, the view from a unit under the legend, the 3D picture and
// the stereo picture are those of the map alone, pixel for pixel.
TEST(GroundTexture, TheMapIsTheGroundWhateverThePicturesHistory) {
    CodedSampleMap coded;
    test::SampleMapScope& sample = coded.sample;
    ASSERT_EQ(sample.failed, "");
    ASSERT_GE(Units.size(), 3u);
    const int W = ElevGrid.Width(), H = ElevGrid.Height();

    // The observer under the legend of corner 1.
    MapCorners.MapShowCities = 1;
    frmPic* map = Compose(1);
    ASSERT_NE(map, nullptr);
    const QImage shown = BitmapToImage(map->dib);
    QRect legendBox;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) != Code(x, y) && x < W / 2 && y < H / 2) legendBox |= QRect(x, y, 1, 1);
    ASSERT_FALSE(legendBox.isEmpty()) << "the legend is on the map picture";
    ASSERT_TRUE(StandUnitAt(*map, legendBox.center()));
    Close(map);

    // The views of the map alone.
    MapCorners.MapShowCities = 0;
    frmPic* clean = Compose(0);
    ASSERT_NE(clean, nullptr);
    const QImage cleanView = ViewFrom(1, 2), clean3D = Picture3D(), cleanStereo = StereoOfMap();
    ASSERT_FALSE(cleanView.isNull());
    ASSERT_FALSE(clean3D.isNull());
    ASSERT_FALSE(cleanStereo.isNull());
    EXPECT_EQ(Foreign(cleanView, W, H, true), 0);
    Close(clean);

    const auto expectTheMapAlone = [&](const char* what) {
        SCOPED_TRACE(what);
        test::ScriptedUi().Clear();
        const QImage view = ViewFrom(1, 2), pic3D = Picture3D(), stereo = StereoOfMap();
        test::SaveArtifact(view, std::string("view3d_history_view_") + what + ".png");
        test::SaveArtifact(stereo, std::string("view3d_history_stereo_") + what + ".png");
        EXPECT_EQ(Differ(view, cleanView), 0) << "the view from the unit";
        EXPECT_EQ(Differ(pic3D, clean3D), 0) << "the 3D picture";
        EXPECT_EQ(Differ(stereo, cleanStereo), 0) << "the stereo picture";
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << "no compose question";
    };

    // Saved and opened again, in both formats.
    MapCorners.MapShowCities = 1;
    const std::string folder = test::TempDir() + "/Área de Trabalho/história/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    for (const char* name : {"mapa.bmp", "mapa.png"}) {
        map = Compose(1);
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(SavePicture(*map, folder + name, true));
        Close(map);
        frmPic* again = OpenPicture(folder + name, 1, false);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->MapLayer, nullptr);
        EXPECT_TRUE(ComposesCurrentMap(*again)) << again->Pictype << " " << again->Source << " " << again->lon1 - MapCorners.lon1 << " " << again->lat3 - MapCorners.lat3 << " " << (again->dib ? BitmapWidth(again->dib) : -1) << "x" << ElevGrid.Width() << " " << MapFileName;
        expectTheMapAlone(name);
        Close(again);
    }

    // Cloned: the clone alone open.
    map = Compose(1);
    ASSERT_NE(map, nullptr);
    frmPic* clone = ClonePicture(*map);
    ASSERT_NE(clone, nullptr);
    clone->dib = PictureToBitmap(*map->Picture1, clone->dib, 0, 0, 0, 0);
    clone->PicCls();
    Close(map);
    expectTheMapAlone("clone");
    Close(clone);

    // A coverage drawn over the picture and kept in a new one: the new picture alone open.
    map = Compose(1);
    ASSERT_NE(map, nullptr);
    {
        sample.keep.answer = 1;  // "Manter em uma nova imagem"
        const TaskBegin begun = BeginTask(5);
        ASSERT_TRUE(begun.started());
        PictureBox& box = *map->Picture1;
        QImage& img = box.image();
        for (int y = H / 4; y < H / 2; ++y)
            for (int x = W / 4; x < W / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
        KeepResult(box, "a cobertura");
        EndTask();
        sample.keep.answer = 0;
    }
    ASSERT_GE(PictureWindows().size(), 2u);
    frmPic* kept = PictureWindows().back();
    ASSERT_NE(kept, map);
    Close(map);
    expectTheMapAlone("kept");
    Close(kept);

}

// The map drawing values of the real composition: set into the current map and its colour scale.
struct DrawingValues {
    int16_t mode;
    float lo, hi, light, contrast, brightness;
    uint8_t contours;
    void Apply() const {
        MapHeader.MapDrawMode = mode;
        MapHeader.MapColorMinElev = lo;
        MapHeader.MapColorMaxElev = hi;
        MapHeader.MapLight = light;
        MapHeader.MapContrast = contrast;
        MapHeader.MapBrightness = brightness;
        MapHeader.MapContours = contours;
        MapHeader.MapOptions = 0;
        PrepareMapColors();
    }
};

// The first frame of a short flight from unit 1 toward unit 2, recorded into a fresh frames folder.
QImage FlightFrame(const std::string& programFolder) {
    SetProgramFolder(programFolder);
    QDir(PathToQ(ProgramWriteFolder() + "frames/")).removeRecursively();
    FlightSpeed = 5000;
    FlightFps = 1;
    // A path of 10 km (10 intervals of 1000 m), as the link window leaves it: two frames.
    const auto profile = PathProfile;
    PathProfile[1] = 10;
    PathProfile[2] = 1000;
    AnimateViewFromUnit(40, 1, 2, 0, false);
    PathProfile = profile;
    CloseAnimateWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QImage frame(PathToQ(ProgramWriteFolder() + "frames/" + FlightFrameName(1)));
    return frame.convertToFormat(QImage::Format_RGB32);
}

// The views over the map picture the views find: from unit 1 toward unit 2, a 3D picture, a
// stereo picture and a flight frame (recorded under programFolder).
struct Views {
    QImage view, pic3D, stereo, flight;
    static Views Now(const std::string& programFolder) {
        Views v;
        v.view = ViewFrom(1, 2);
        v.pic3D = Picture3D();
        v.stereo = StereoOfMap();
        v.flight = FlightFrame(programFolder);
        return v;
    }
    bool Drawn() const { return !view.isNull() && !pic3D.isNull() && !stereo.isNull() && !flight.isNull(); }
    // Every view the same as want's, pixel for pixel.
    void ExpectAs(const Views& want) const {
        EXPECT_EQ(Differ(view, want.view), 0) << "the view from the unit";
        EXPECT_EQ(Differ(pic3D, want.pic3D), 0) << "the 3D picture";
        EXPECT_EQ(Differ(stereo, want.stereo), 0) << "the stereo picture";
        EXPECT_EQ(Differ(flight, want.flight), 0) << "the flight";
    }
};

// The lines of a side file (LF-split, each keeping its CR) edited and written back.
void EditLines(const std::string& path, const std::function<void(QList<QByteArray>&)>& edit) {
    QFile f(PathToQ(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    edit(lines);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
}

// The sample network over its map with the support library's own composition, no objects or city
// names, the sample picture closed, and a fresh folder under "Área de Trabalho" for the pictures
// saved and the flight frames; what it changes is given back at its end.
struct RealSampleMap {
    test::SampleMapScope sample{true};
    const bool objects = DrawObjects;
    const int16_t legend = MapLegendPos;
    const float speed = FlightSpeed, fps = FlightFps;
    UnitRecord unit;
    std::string here;
    explicit RealSampleMap(const std::string& folder) {
        if (!sample.failed.empty()) return;
        if (Units.size() < 3) {
            sample.failed = "the sample's units";
            return;
        }
        unit = Units[1];
        SetFastDrawEntry(nullptr);
        DrawObjects = false;
        MapCorners.MapShowCities = 0;
        SetViewDefaults();
        Close(sample.pic);
        test::ScriptedUi().Clear();
        here = test::TempDir() + "/Área de Trabalho/" + folder + "/";
        QDir(PathToQ(here)).removeRecursively();
        if (!QDir().mkpath(PathToQ(here + "frames/"))) sample.failed = "the folder " + here;
    }
    ~RealSampleMap() {
        SetProgramFolder("");
        if (Units.size() > 1 && !here.empty()) Units[1] = unit;
        DrawObjects = objects;
        MapLegendPos = legend;
        FlightSpeed = speed;
        FlightFps = fps;
    }
    RealSampleMap(const RealSampleMap&) = delete;
    RealSampleMap& operator=(const RealSampleMap&) = delete;
};

// A grid and a coverage kept in new pictures over the sample map drawn by the real composition
// (with its legend), saved as BMP and PNG into an accented folder, the drawing values of the
// current map changed, opened again: the view from a unit, the 3D picture, the stereo picture and
// a flight stand on the map alone as it was drawn for them, every pixel, and so does the ground
// asked for outside a task and inside one. A side file of an earlier version (range 0..0) reads as
// a picture that is its own ground.
TEST(GroundTexture, KeptResultsSavedAndReopenedStandOnTheMapTheyWereDrawnOn) {
    RealSampleMap real("mantidos");
    ASSERT_EQ(real.sample.failed, "");
    test::SampleMapScope& sample = real.sample;
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    const std::string& here = real.here;

    // Drawn: rainbow over the grid's altitudes with 100 m contours. Then: absolute colours over
    // another range, light from the east, no contours.
    const DrawingValues drawn{5, MapHeader.MapMinElev, MapHeader.MapMaxElev, 335, 30, 70, 2};
    const DrawingValues later{1, 0, 2500, 90, 60, 40, 0};
    drawn.Apply();

    // The map alone as drawn, and the picture the results are drawn over (legend in corner 1,
    // the observer under it).
    frmPic* clean = Compose(0);
    ASSERT_NE(clean, nullptr);
    ASSERT_NE(clean->MapLayer, nullptr);
    const QImage cleanLayer = BitmapToImage(clean->MapLayer).convertToFormat(QImage::Format_RGB32);
    frmPic* map = Compose(1);
    ASSERT_NE(map, nullptr);
    const QImage withLegend = BitmapToImage(map->dib).convertToFormat(QImage::Format_RGB32);
    QRect legendBox;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (withLegend.pixel(x, y) != cleanLayer.pixel(x, y)) legendBox |= QRect(x, y, 1, 1);
    ASSERT_FALSE(legendBox.isEmpty()) << "the legend is on the map picture";
    ASSERT_TRUE(StandUnitAt(*map, legendBox.center()));

    // A grid and a coverage drawn over it, each kept in a new picture and saved.
    struct Kept {
        const char* what;
        bool grid;
    };
    std::vector<std::string> saved;
    for (const Kept k : {Kept{"grade", true}, Kept{"cobertura", false}}) {
        sample.keep.answer = 1;  // "Manter em uma nova imagem"
        const size_t before = PictureWindows().size();
        {
            const TaskBegin begun = BeginTask(5);
            ASSERT_TRUE(begun.started());
            QImage& img = map->Picture1->image();
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const bool on = k.grid ? (x % 20 == 0 || y % 20 == 0) : (x > W / 4 && x < W / 2 && y > H / 4);
                    if (on) img.setPixel(x, y, k.grid ? qRgb(0, 0, 0) : qRgb(255, 0, 0));
                }
            KeepResult(*map->Picture1, std::string("a ") + k.what);
            EndTask();
        }
        sample.keep.answer = 0;
        ASSERT_EQ(PictureWindows().size(), before + 1);
        frmPic* kept = PictureWindows().back();
        EXPECT_EQ(kept->Mapmode, drawn.mode);
        EXPECT_EQ(kept->c1, drawn.contours);
        for (const char* ext : {".bmp", ".png"}) {
            const std::string path = here + k.what + ext;
            ASSERT_TRUE(SavePicture(*kept, path, true));
            saved.push_back(path);
        }
        Close(kept);
    }
    Close(map);

    // The current values changed: the views of the map alone (the layer it was drawn with).
    later.Apply();
    test::ScriptedUi().Clear();
    const Views drawnViews = Views::Now(here);
    ASSERT_TRUE(drawnViews.Drawn());
    Close(clean);
    {
        // The real drawing: the changed values draw another ground.
        frmPic* other = Compose(0);
        ASSERT_NE(other, nullptr);
        EXPECT_GT(Differ(BitmapToImage(other->MapLayer).convertToFormat(QImage::Format_RGB32), cleanLayer), W * H / 2);
        EXPECT_GT(Differ(ViewFrom(1, 2), drawnViews.view), 1000);
        Close(other);
    }

    for (const std::string& path : saved) {
        SCOPED_TRACE(path);
        frmPic* again = OpenPicture(path, 1, false);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Mapmode, drawn.mode);
        EXPECT_EQ(again->minx, drawn.lo);
        EXPECT_EQ(again->maxx, drawn.hi);
        EXPECT_EQ(again->c1, drawn.contours);
        EXPECT_TRUE(ComposesCurrentMap(*again));
        // Asked outside a task, then inside one: the same map alone.
        ASSERT_EQ(BusyState, 0);
        FIBITMAP* ground = GroundTexture(*again);
        ASSERT_NE(ground, nullptr);
        ASSERT_NE(ground, again->dib);
        EXPECT_EQ(Differ(BitmapToImage(ground).convertToFormat(QImage::Format_RGB32), cleanLayer), 0) << "outside a task";
        UnloadBitmap(again->MapLayer);
        {
            const TaskBegin begun = BeginTask(7);
            ASSERT_TRUE(begun.started());
            ground = GroundTexture(*again);
            ASSERT_NE(ground, nullptr);
            EXPECT_EQ(Differ(BitmapToImage(ground).convertToFormat(QImage::Format_RGB32), cleanLayer), 0) << "in a task";
            EndTask();
        }
        UnloadBitmap(again->MapLayer);
        test::ScriptedUi().Clear();
        const Views views = Views::Now(here);
        test::SaveArtifact(views.view, "view3d_kept_view_" + GetPathFileName(path) + ".png");
        test::SaveArtifact(views.stereo, "view3d_kept_stereo_" + GetPathFileName(path) + ".png");
        views.ExpectAs(drawnViews);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
        Close(again);
    }

    // A side file of an earlier version: draw mode 0 and range 0..0. The picture is its own ground.
    {
        EditLines(here + "cobertura.dat", [](QList<QByteArray>& lines) {
            ASSERT_GE(lines.size(), 10);
            lines[6] = "0\r", lines[7] = "0\r", lines[8] = "0\r";
        });
        frmPic* old = OpenPicture(here + "cobertura.bmp", 1, false);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->maxx, 0.f);
        EXPECT_TRUE(ComposesCurrentMap(*old));
        EXPECT_EQ(GroundTexture(*old), old->dib) << "its own ground, no flat grey";
        EXPECT_EQ(old->MapLayer, nullptr);
        Close(old);
    }
}

// The ground table: a coverage kept in a new picture over the sample map drawn by the real
// composition with its own altitude scale (absolute levels, banded palette, custom contours every
// 25 m), saved into an accented folder; each row changes drawing values between the save and the
// reopening (one at a time, all of them, or a restart, which starts the scale and the contour
// interval from nothing). The ground, the view from a unit, the 3D picture, the stereo picture and
// a flight of the reopened picture are those of the map drawn with the picture's own values, every
// pixel. A side file of an earlier version (no scale in it) is checked against the picture: with
// today's scale the same, the map is its ground; with another palette, its own pixels are.
TEST(GroundTexture, EveryDrawingValueChangedBetweenSaveAndReopenLeavesThePicturesGround) {
    RealSampleMap real("escala");
    ASSERT_EQ(real.sample.failed, "");
    test::SampleMapScope& sample = real.sample;
    const MapScaleValues startScale = CurrentMapScale();
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    const std::string& here = real.here;

    // Drawn: rainbow with 100 m and custom contours, an absolute scale over the grid's altitudes,
    // the built-in palette in bands.
    const DrawingValues drawn{5, MapHeader.MapMinElev, MapHeader.MapMaxElev, 335, 30, 70, 2 | 8};
    MapScaleValues drawnScale;
    drawnScale.colors = BuiltinMapColors();
    drawnScale.scale = 1;
    drawnScale.bands = 1;
    for (int i = 0; i <= 10; ++i)
        drawnScale.levels[size_t(i)] = int16_t(std::lround(drawn.lo + (drawn.hi - drawn.lo) * i / 10.0));
    drawnScale.contourInterval = 25;
    const auto drawValues = [&] {
        drawn.Apply();
        UseMapScale(drawnScale);
    };

    // The map alone as drawn, and the views over it.
    drawValues();
    frmPic* clean = Compose(0);
    ASSERT_NE(clean, nullptr);
    ASSERT_NE(clean->MapLayer, nullptr);
    EXPECT_TRUE(clean->mapScaleKept);
    EXPECT_TRUE(clean->mapScale == drawnScale);
    const QImage cleanLayer = BitmapToImage(clean->MapLayer).convertToFormat(QImage::Format_RGB32);
    test::SaveArtifact(cleanLayer, "view3d_scale_drawn.png");
    ASSERT_TRUE(StandUnitAt(*clean, QPoint(W / 3, H / 3)));
    test::ScriptedUi().Clear();
    const Views drawnViews = Views::Now(here);
    ASSERT_TRUE(drawnViews.Drawn());

    // A coverage kept in a new picture over the picture with its legend, saved.
    frmPic* map = Compose(1);
    ASSERT_NE(map, nullptr);
    Close(clean);
    const std::string saved = here + "cobertura.bmp";
    {
        sample.keep.answer = 1;  // "Manter em uma nova imagem"
        const TaskBegin begun = BeginTask(5);
        ASSERT_TRUE(begun.started());
        QImage& img = map->Picture1->image();
        for (int y = H / 4; y < H / 2; ++y)
            for (int x = W / 4; x < W / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
        KeepResult(*map->Picture1, "a cobertura");
        EndTask();
        sample.keep.answer = 0;
        frmPic* kept = PictureWindows().back();
        ASSERT_NE(kept, map);
        EXPECT_TRUE(kept->mapScale == drawnScale) << "the kept picture carries the scale";
        ASSERT_TRUE(SavePicture(*kept, saved, true));
        Close(kept);
    }
    Close(map);

    MapScaleValues reversed = drawnScale;
    std::reverse(reversed.colors.begin(), reversed.colors.end());
    const struct Row {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"palette reversed", [&] { std::reverse(MapColors.begin(), MapColors.end()); }},
        {"banding off", [] { MapColorBands = 0; }},
        {"levels moved 200 m", [] {
             for (int16_t& level : MapColorLevels) level = int16_t(level + 200);
         }},
        {"contour interval 60 m", [] { ContourInterval = 60; }},
        {"another colour file", [&] {
             std::string file = "Color File\r\n1\r\n0\r\n";
             for (int i = 0; i <= 10; ++i) file += std::to_string(i * 150) + "\r\n";
             for (int i = 0; i < 12; ++i) {
                 char hex[16];
                 std::snprintf(hex, sizeof hex, "%02X%02X%02X", 20 * i, 255 - 20 * i, 128);
                 file += std::string(hex) + "\r\n";
             }
             ASSERT_TRUE(test::WriteFileBytes(here + "outras cores.dat", file));
             ASSERT_TRUE(LoadColorFile(here + "outras cores.dat", 0));
         }},
        {"all of them and the header", [&] {
             UseMapScale(reversed);
             MapColorBands = 0;
             ContourInterval = 60;
             DrawingValues{1, 0, 2500, 90, 60, 40, 0}.Apply();
         }},
        {"a restart", [] {
             // What a start gives: nothing kept of the scale, then the colour file or the built-in
             // palette over the map's range.
             UseMapScale(MapScaleValues{});
             PrepareMapColors();
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        drawValues();
        r.change();
        frmPic* again = OpenPicture(saved, 1, false);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->mapScaleKept);
        EXPECT_TRUE(again->mapScale == drawnScale) << "the side file's scale";
        EXPECT_TRUE(ComposesCurrentMap(*again));
        {
            // The real drawing with today's values is another map.
            const MapScaleValues today = CurrentMapScale();
            const MapHeaderRecord header = MapHeader;
            FIBITMAP* other = nullptr;
            {
                const LibraryCallOutsideTask call;
                other = DrawMapBitmap();
            }
            ASSERT_NE(other, nullptr);
            EXPECT_GT(Differ(BitmapToImage(other).convertToFormat(QImage::Format_RGB32), cleanLayer), 100)
                << "the change changes the map";
            UnloadBitmap(other);
            UseMapScale(today);
            MapHeader = header;
        }
        FIBITMAP* ground = GroundTexture(*again);
        ASSERT_NE(ground, nullptr);
        const QImage groundImage = BitmapToImage(ground).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Differ(groundImage, cleanLayer), 0) << "the ground";
        test::ScriptedUi().Clear();
        const Views views = Views::Now(here);
        views.ExpectAs(drawnViews);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
        if (::testing::Test::HasFailure()) {
            test::SaveArtifact(groundImage, std::string("view3d_scale_ground_") + std::to_string(&r - rows) + ".png");
            test::SaveArtifact(views.stereo, std::string("view3d_scale_stereo_") + std::to_string(&r - rows) + ".png");
        }
        Close(again);
    }

    // The side file of an earlier version: the first 19 lines alone.
    {
        EditLines(here + "cobertura.dat", [](QList<QByteArray>& lines) {
            ASSERT_GE(lines.size(), 46) << "19 lines and the scale";
            EXPECT_EQ(lines[19].trimmed(), "Color File");
            while (lines.size() > 20) lines.removeLast();
            lines[19] = "";
        });
        for (const bool sameScale : {true, false}) {
            SCOPED_TRACE(sameScale ? "drawn with today's scale" : "today's palette reversed");
            drawValues();
            if (!sameScale) std::reverse(MapColors.begin(), MapColors.end());
            frmPic* old = OpenPicture(saved, 1, false);
            ASSERT_NE(old, nullptr);
            EXPECT_FALSE(old->mapScaleKept);
            FIBITMAP* ground = GroundTexture(*old);
            ASSERT_NE(ground, nullptr);
            const QImage groundImage = BitmapToImage(ground).convertToFormat(QImage::Format_RGB32);
            if (sameScale) {
                EXPECT_EQ(Differ(groundImage, cleanLayer), 0) << "the map is its ground";
            } else {
                EXPECT_EQ(ground, old->dib) << "its own pixels are its ground";
            }
            Close(old);
        }
    }

    UseMapScale(startScale);
}

// The shipped sample picture is a map picture of the sample map, also once saved (bmp and png)
// into an accented folder and opened again: the gate takes it without asking, and its own pixels
// (the BMP's the same as the original's) are the ground.
TEST(GroundTexture, TheSamplePictureSavedAndReopenedIsStillTheMapsPicture) {
    test::SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    test::ScriptedUi().Clear();
    ASSERT_TRUE(FindMapPicture());
    EXPECT_EQ(CurrentPicture.data(), sample.pic);
    EXPECT_EQ(sample.pic->Pictype, 1);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    const std::string folder = test::TempDir() + "/Área de Trabalho/amostra/";
    QDir(QString::fromStdString(folder)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    for (const char* name : {"cópia.bmp", "cópia.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(SavePicture(*sample.pic, folder + name, true));
        frmPic* again = OpenPicture(folder + name, 1, false);
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again, sample.pic);
        EXPECT_EQ(again->Pictype, 1);
        // Only the reopened copy is open: the gate takes it, no question.
        const QImage own = BitmapToImage(sample.pic->dib);
        sample.pic->Pictype = 0;
        test::ScriptedUi().Clear();
        ASSERT_TRUE(FindMapPicture());
        EXPECT_EQ(CurrentPicture.data(), again);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
        const QImage copy = BitmapToImage(again->dib);
        ASSERT_EQ(copy.size(), own.size());
        int differ = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) differ += (copy.pixel(x, y) & 0xFFFFFF) != (own.pixel(x, y) & 0xFFFFFF);
        // (The PNG is written with the picture save's PNG options, which may reduce its colours.)
        if (std::string(name).find(".bmp") != std::string::npos) {
            EXPECT_EQ(differ, 0) << "the same pixels";
        }
        sample.pic->Pictype = 1;
        Close(again);
    }
}

}  // namespace
}  // namespace vantrel
