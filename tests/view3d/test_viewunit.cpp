// The view from a unit toward another: the library call's arguments (radians, colours, altitudes,
// stereo eye positions), the target mark, the silent ends; the view drawn by the support library
// into a new window over the sample map (normal and stereo); flights recorded into the frames
// folder (count, names, overwrite question, a key stopping them) and played back; the options
// window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/supportoverride.h"
#include "core/text.h"
#include "geo/georef.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "samplemap.h"
#include "smalldisk.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "view3d/flight.h"
#include "view3d/frmObs.h"
#include "view3d/view3d.h"
#include "view3d/viewunit.h"
#include "vnwdlx32/draw.h"
#include "vnwdlx32/viewunit.h"

namespace vantrel {
namespace {

// What one drawpic3D call received.
struct DrawCall {
    int gridWidth, gridHeight, textureWidth, textureHeight, outputWidth, outputHeight;
    float mapSize, angle, constant, ox, oy, oh, tx, ty, th;
    int32_t c1, c2, c3;
};
std::vector<DrawCall> g_calls;
int32_t g_row = 0;                        // what the recorder returns
std::function<void(int call)> g_during;   // run inside the call (call number from 1)

int32_t RecordDraw(const int16_t*, int32_t gw, int32_t gh, const uint32_t*, int32_t tw, int32_t th, uint32_t* out,
                   int32_t ow, int32_t oh, float size, float angle, float constant, float ox, float oy, float oalt,
                   float tx, float ty, float talt, int32_t c1, int32_t c2, int32_t c3) {
    g_calls.push_back({gw, gh, tw, th, ow, oh, size, angle, constant, ox, oy, oalt, tx, ty, talt, c1, c2, c3});
    for (int64_t i = 0; i < int64_t(ow) * oh; ++i) out[i] = 0xFFFFFF;
    if (g_during) g_during(static_cast<int>(g_calls.size()));
    return g_row;
}

// A 121 x 81 grid of 12 km with its white map picture of 121 x 81 pixels (one a grid point, as the
// program makes it; the active window), two units due east of each other at pixels (30, 40) and
// (90, 40), ground 100 and 200 m; no network.
struct ViewMap {
    test::PictureEnv env;
    frmPic* map = nullptr;
    std::vector<UnitRecord> savedUnits = Units;
    ViewMap() {
        g_calls.clear();
        g_row = 0;
        g_during = nullptr;
        OverrideSupportEntry(Support(), "drawpic3D", reinterpret_cast<QFunctionPointer>(&RecordDraw));
        ElevGrid.Resize(121, 81);
        for (int y = 0; y < 81; ++y)
            for (int x = 0; x < 121; ++x) ElevGrid.At(x, y) = 150;
        MapHeader = MapHeaderRecord();
        MapHeader.MapCenterLon = -43;
        MapHeader.MapCenterLat = -22;
        MapHeader.MapSizeKm = 12;
        ComputeMapCorners(MapHeader);
        map = OpenPicture("", 1, false);
        map->Pictype = 1;
        map->lon1 = MapCorners.lon1, map->lat1 = MapCorners.lat1;
        map->lon2 = MapCorners.lon2, map->lat2 = MapCorners.lat2;
        map->lon3 = MapCorners.lon3, map->lat3 = MapCorners.lat3;
        map->lon4 = MapCorners.lon4, map->lat4 = MapCorners.lat4;
        map->Source = "plano.map";
        map->Picture1->SetPictureSize(121, 81);
        map->Picture1->image().fill(0xFFFFFFFF);
        map->PicSet();
        env.host.area.setActiveSubWindow(map->SubWindow());
        Units.assign(3, UnitRecord());
        Place(1, 30, 40, 100, "Alfa");
        Place(2, 90, 40, 200, "Beta");
        DefaultHeightA = 2;
        DefaultHeightB = 3;
        FixedElevThreshold = 0;
        SetViewDefaults();
        DrawToNewPicture = false;
    }
    void Place(int unit, float x, float y, float ground, const std::string& name) {
        float lon = 0, lat = 0;
        PixelToLatLon(map->Georef(), x, y, lon, lat);
        Units[static_cast<size_t>(unit)].Lon = lon;
        Units[static_cast<size_t>(unit)].Lat = lat;
        Units[static_cast<size_t>(unit)].Elev = ground;
        Units[static_cast<size_t>(unit)].Name = name;
    }
    ~ViewMap() {
        ClearSupportEntryOverrides();
        g_during = nullptr;
        test::ScriptedUi().yieldAction = nullptr;
        test::ScriptedUi().msgAnswers.clear();
        Units = savedUnits;
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
        DrawToNewPicture = false;
        FixedElevThreshold = 0;
    }
};

// A view that cannot be drawn begins no task and ends none: the status line keeps what it said,
// or tells why (never "Cancelado pelo usuário", nothing was cancelled).
TEST(ViewFromUnit, AViewThatDrawsNothingEndsNoTask) {
    const struct Case {
        const char* what;
        int16_t a, b;
        bool offThePicture;
        std::string status;
    } cases[] = {
        {"the same unit twice", 1, 1, false, "x"},
        {"the observer off the picture", 1, 2, true, "Unidade fora do mapa: Alfa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewMap m;
        if (c.offThePicture) m.Place(1, -500, 40, 100, "Alfa");
        PictureBox box;
        box.SetPictureSize(100, 60);
        PictureBox* pic = &box;
        SetStatusText("x");
        const int serial = TopLevelTaskSerial();
        ViewFromUnit(pic, 0, c.a, c.b, 40, false, 0);
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(TopLevelTaskSerial(), serial) << "a task began";
        EXPECT_EQ(LangToUtf8(StatusText()), c.status);
        EXPECT_EQ(BusyState, 0);
    }
}

TEST(ViewFromUnit, PassesRadiansColoursAndAltitudes) {
    ViewMap m;
    PictureBox box;
    box.SetPictureSize(200, 100);
    PictureBox* pic = &box;
    ViewFromUnit(pic, 0, 1, 2, 40, false, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    const DrawCall& c = g_calls[0];
    EXPECT_EQ(c.angle, static_cast<float>(40 * 0.017453292519943278));
    EXPECT_EQ(c.constant, 0.5f);
    EXPECT_EQ(c.mapSize, 12.0f);
    EXPECT_EQ(c.gridWidth, 121);
    EXPECT_EQ(c.gridHeight, 81);
    EXPECT_EQ(c.textureWidth, 121);
    EXPECT_EQ(c.textureHeight, 81);
    EXPECT_EQ(c.outputWidth, 200);
    EXPECT_EQ(c.outputHeight, 100);
    EXPECT_NEAR(c.ox, 30, 1);
    EXPECT_NEAR(c.oy, 40, 1);
    EXPECT_NEAR(c.tx, 90, 1);
    EXPECT_FLOAT_EQ(c.oh, 102);  // no network: default heights above the ground
    EXPECT_FLOAT_EQ(c.th, 203);
    EXPECT_EQ(c.c1, 166 + 256 * 202 + 65536 * 240);
    EXPECT_EQ(c.c2, 20 + 256 * 100 + 65536 * 20);
    EXPECT_EQ(c.c3, 0);
    EXPECT_EQ(StatusText(), L("Finalizado."));

    // A height at or above a non-zero threshold is an altitude.
    g_calls.clear();
    FixedElevThreshold = 3;
    ViewFromUnit(pic, 0, 1, 2, 40, false, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_FLOAT_EQ(g_calls[0].oh, 102);  // 2 < 3: above ground
    EXPECT_FLOAT_EQ(g_calls[0].th, 3);    // 3 >= 3: an altitude
}

TEST(ViewFromUnit, StereoPutsTheRedEyeNorthAndTheCyanEyeSouthOfAnEastwardView) {
    ViewMap m;
    PictureBox box;
    box.SetPictureSize(200, 100);
    PictureBox* pic = &box;
    ViewFromUnit(pic, 0, 1, 2, 20, true, 0);
    ASSERT_EQ(g_calls.size(), 2u);
    const float e = 20.0f * 80 / 12000;
    const float y = g_calls[0].ty;  // the target's row, the same as the observer's
    EXPECT_NEAR(g_calls[0].oy, y - e, 1e-4);
    EXPECT_NEAR(g_calls[1].oy, y + e, 1e-4);
    EXPECT_FLOAT_EQ(g_calls[0].ox, g_calls[1].ox);
    EXPECT_EQ(g_calls[0].c1, 200);
    EXPECT_EQ(g_calls[0].c2, 50);
    EXPECT_EQ(g_calls[0].c3, 255);
    EXPECT_EQ(g_calls[1].c1, 200 * 256 + 200 * 65536);
    EXPECT_EQ(g_calls[1].c2, 50 * 256 + 50 * 65536);
    EXPECT_EQ(g_calls[1].c3, 255 * 256 + 255 * 65536);
}

// With the real library, the map climbing 10 % to the north (15 m a row of 150 m) and its picture
// coded by pixel address (green the row, blue the column): a 2 m antenna at pixel (100, 60) looking
// uphill toward (30, 40) sees sky at the top, and at the bottom centre the ground at its feet, from
// picture pixels next to (100, 60).
TEST(ViewFromUnit, AnAntennaOnASlopeSeesTheSkyAndTheGroundAtItsFeet) {
    ViewMap m;
    ClearSupportEntryOverrides();
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 121; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(100 + 15 * y);
    QImage& t = m.map->Picture1->image();
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) t.setPixel(x, y, qRgb(0, y, x));
    m.map->PicSet();
    m.Place(1, 100, 60, 100 + 15 * 20, "Alfa");
    m.Place(2, 30, 40, 100 + 15 * 40, "Beta");
    PictureBox box;
    box.SetPictureSize(200, 100);
    PictureBox* pic = &box;
    ViewFromUnit(pic, 0, 1, 2, 40, false, 0);
    EXPECT_EQ(StatusText(), L("Finalizado."));
    const QImage& view = box.image();
    test::GrabAndSave(box, "view3d_unitview_slope.png");
    EXPECT_EQ(view.pixel(100, 1) & 0xFFFFFF, 0xA6CAF0u) << "sky above";
    for (int x : {95, 100, 105}) {
        SCOPED_TRACE(x);
        const QRgb feet = view.pixel(x, 98);
        EXPECT_EQ(qRed(feet), 0);
        EXPECT_NEAR(qBlue(feet), 100, 2) << "column of the picture pixel seen";
        EXPECT_NEAR(qGreen(feet), 60, 2) << "row of the picture pixel seen";
    }
}

TEST(ViewFromUnit, TheTargetMarkStandsOnTheRoundedCentreOnlyWhenTheRowIsBelowIt) {
    ViewMap m;
    PictureBox box;
    box.SetPictureSize(321, 101);  // cx = 160 (160.5 to even), cy = 50 (50.5 to even)
    PictureBox* pic = &box;
    struct Case {
        int32_t row;
        bool line;
    } cases[] = {{80, true}, {50, true}, {40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        g_row = c.row;
        ViewFromUnit(pic, 0, 1, 2, 40, false, 0);
        const QImage& img = box.image();
        EXPECT_EQ(qRed(img.pixel(160, 70)) < 64, c.row == 80);
        EXPECT_EQ(qRed(img.pixel(160, 47)) < 64, c.line);  // the black circle of radius 3
        EXPECT_GT(qRed(img.pixel(161, 70)), 200);
        EXPECT_GT(qRed(img.pixel(170, 20)), 200);
    }
}

TEST(ViewFromUnit, UnitsOffTheMapOrWithoutAMapPictureEndSilently) {
    ViewMap m;
    PictureBox box;
    box.SetPictureSize(50, 50);
    PictureBox* pic = &box;
    m.Place(2, 500, 40, 0, "Longe");
    ViewFromUnit(pic, 0, 1, 2, 40, false, 0);
    EXPECT_TRUE(g_calls.empty());
    m.Place(2, 90, 40, 0, "Beta");
    ViewFromUnit(pic, 0, 1, 7, 40, false, 0);  // no such unit
    EXPECT_TRUE(g_calls.empty());
    // No map picture and No to composing one.
    m.map->Pictype = 0;
    test::ScriptedUi().prompts.clear();
    test::ScriptedUi().msgAnswers = {mb::No};
    ViewFromUnit(pic, 0, 1, 2, 40, false, 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(test::ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(test::ScriptedUi().prompts.size() == 1 &&
                test::ScriptedUi().prompts[0].text.find(L("Nenhuma imagem 2D válida")) == 0);
}

TEST(Flight, FrameCountsRoundHalvesToEvenAndCountSlowSpeedsAsOne) {
    struct Case {
        double length, speed, fps;
        int32_t frames;
    } cases[] = {{10000, 500, 3, 60}, {2.5, 1, 1, 2}, {3.5, 1, 1, 4}, {3, 0.5, 1, 3},
                 {1000, 0.1, 10, 10000}, {40000, 1, 1, -1}, {0, 500, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(FlightFrameCount(c.length, c.speed, c.fps), c.frames);
    }
    EXPECT_EQ(FlightFrameName(7), "flig0007.bmp");
    EXPECT_DOUBLE_EQ(FlightPeriod(50), 0.1);
    EXPECT_DOUBLE_EQ(FlightPeriod(0.01), 10);
    EXPECT_DOUBLE_EQ(FlightPeriod(3), 1.0 / 3);
}

// A program folder with an accent in its path, for the frames.
struct AccentedProgramFolder {
    std::string folder = test::TempDir() + "/Área de Trabalho/";
    AccentedProgramFolder() {
        QDir(PathToQ(folder)).removeRecursively();
        QDir().mkpath(PathToQ(folder));
        SetProgramFolder(folder);
    }
    ~AccentedProgramFolder() { SetProgramFolder(""); }
    std::string Frames() const { return ProgramWriteFolder() + "frames/"; }
    QStringList Names() const {
        return QDir(PathToQ(Frames())).entryList(QDir::Files, QDir::Name);
    }
    // Frames 1 .. count written by hand, frame i all red i.
    void WriteRedFrames(int count) const {
        QDir().mkpath(PathToQ(Frames()));
        for (int i = 1; i <= count; ++i)
            test::WriteFileBytes(Frames() + FlightFrameName(i),
                                 test::Bmp24(320, 200, [i](int, int) { return static_cast<uint32_t>(i) << 16; }));
    }
};

TEST(Flight, RecordsNumberedFramesAsksBeforeOverwritingAndStopsOnAKey) {
    ViewMap m;
    AccentedProgramFolder here;
    PathProfile[1] = 200;
    PathProfile[2] = 50;
    AnimateViewFromUnit(40, 1, 2, 0, false);
    EXPECT_DOUBLE_EQ(PathDistanceKm, 10);
    ASSERT_EQ(g_calls.size(), 60u);
    QStringList names = here.Names();
    ASSERT_EQ(names.size(), 60);
    EXPECT_EQ(names.front(), "flig0001.bmp");
    EXPECT_EQ(names.back(), "flig0060.bmp");
    EXPECT_EQ(g_calls[0].outputWidth, 320);
    EXPECT_EQ(g_calls[0].outputHeight, 200);
    // The observer moves a sixtieth of the way each frame; the target stays.
    EXPECT_NEAR(g_calls[1].ox - g_calls[0].ox, (g_calls[0].tx - g_calls[0].ox) / 60, 1e-3);
    EXPECT_NEAR(g_calls[1].oh - g_calls[0].oh, (203.0 - 102.0) / 60, 1e-3);
    EXPECT_EQ(g_calls[59].tx, g_calls[0].tx);
    {
        PixelBuffer frame;
        ASSERT_TRUE(LoadImagePixels(here.Frames() + "flig0001.bmp", frame));
        EXPECT_EQ(frame.Width(), 320);
        EXPECT_EQ(frame.Height(), 200);
    }
    ASSERT_NE(AnimateWindow(), nullptr);
    CloseAnimateWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Old frames and No: nothing recorded, the old frames stay.
    test::WriteFileBytes(here.Frames() + "FLIG9999.BMP", "x");
    test::WriteFileBytes(here.Frames() + "other.bmp", "x");
    QDir().mkpath(PathToQ(here.Frames() + "flig_dir.bmp"));
    test::ScriptedUi().prompts.clear();
    test::ScriptedUi().msgAnswers = {mb::No};
    g_calls.clear();
    FlightSpeed = 2000;  // 10 km at 2000 m/s, 3 frames a second: 15 frames
    AnimateViewFromUnit(40, 1, 2, 0, false);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(test::ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(test::ScriptedUi().prompts[0].text, L("Sobrescrever flig arquivos BMP ?"));
    EXPECT_EQ(here.Names().size(), 62);

    // Yes: only the regular flig*.bmp files go; a key at the third frame stops before it is saved.
    test::ScriptedUi().msgAnswers = {mb::Yes};
    g_during = [](int call) {
        if (call != 3) return;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(AnimateWindow(), &key);
    };
    AnimateViewFromUnit(40, 1, 2, 0, false);
    EXPECT_EQ(g_calls.size(), 3u);
    names = here.Names();
    EXPECT_EQ(names, (QStringList{"flig0001.bmp", "flig0002.bmp", "other.bmp"}));
    EXPECT_TRUE(QFileInfo(PathToQ(here.Frames() + "flig_dir.bmp")).isDir());
    ASSERT_NE(AnimateWindow(), nullptr) << "the window stays open until its caller closes it";
    CloseAnimateWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BusyState, 0);
}

TEST(Flight, ZeroFramesOrAnUnwritableFolderRecordNothing) {
    ViewMap m;
    AccentedProgramFolder here;
    PathProfile[1] = 0;
    PathProfile[2] = 50;
    AnimateViewFromUnit(40, 1, 2, 0, false);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(QFileInfo::exists(PathToQ(here.Frames()))) << "no folder made";
    PathProfile[1] = 2000;  // 40000 frames do not fit
    FlightSpeed = 1;
    FlightFps = 1;
    AnimateViewFromUnit(40, 1, 2, 0, false);
    EXPECT_TRUE(g_calls.empty());
    // A file where the folder belongs.
    PathProfile[1] = 10;
    test::WriteFileBytes(here.Frames().substr(0, here.Frames().size() - 1), "x");
    AnimateViewFromUnit(40, 1, 2, 0, false);
    EXPECT_TRUE(g_calls.empty());
    CloseAnimateWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A frame count that no flight can record (none, negative, beyond 32767) is said with the count
// in a message and in the status line, never as a cancel; nothing is drawn and no folder made.
TEST(Flight, AFrameCountOutsideItsRangeIsNamedNeverCancelled) {
    ViewMap m;
    AccentedProgramFolder here;
    struct Case {
        const char* what;
        double intervals, speed, fps;
        const char* count;
    };
    const Case cases[] = {
        {"no profile", 0, 500, 3, "0"},
        {"40000 frames", 800, 1, 1, "40000"},
        {"one beyond 16 bits", 32768, 50, 1, "32768"},
        {"frames a second below 0", 200, 500, -3, "-60"},
        {"a count far beyond 32 bits", 1e9, 1, 1000, "50000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedUi().Clear();
        g_calls.clear();
        PathProfile[1] = static_cast<float>(c.intervals);
        PathProfile[2] = 50;
        FlightSpeed = static_cast<float>(c.speed);
        FlightFps = static_cast<float>(c.fps);
        AnimateViewFromUnit(40, 1, 2, 0, false);
        EXPECT_TRUE(g_calls.empty());
        EXPECT_FALSE(QFileInfo::exists(PathToQ(here.Frames()))) << "no folder made";
        const std::string named = L("Vôo não gravado: ") + c.count + L(" quadros");
        ASSERT_EQ(test::ScriptedUi().prompts.size(), 1u);
        EXPECT_EQ(test::ScriptedUi().prompts[0].text.find(named), 0u) << test::ScriptedUi().prompts[0].text;
        EXPECT_EQ(StatusText().find(named), 0u) << StatusText();
        EXPECT_NE(StatusText(), L("Cancelado pelo usuário"));
        EXPECT_EQ(BusyState, 0);
    }
    SetViewDefaults();
    CloseAnimateWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A flight that cannot be written says which path refused and why, the status names it, and it
// never ends in "Finalizado.": a folder named like frame 4, a read-only frames folder, a file where
// the folder belongs, an old frame that will not go (the flight stops before frame 1). Old frames
// that are symbolic links are replaced by frames, what they point to stays.
TEST(Flight, RefusedWritesNameThePathAndOldLinksGoWithoutTheirTargets) {
    ViewMap m;
    AccentedProgramFolder here;
    PathProfile[1] = 20;  // 1 km at 500 m/s, 3 frames a second: 6 frames
    PathProfile[2] = 50;
    const std::string frames = here.Frames();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string named;  // the path the message and the status name
        size_t views;       // frames drawn before the refusal
        bool readOnly = false;
    } cases[] = {
        {"a folder named like frame 4", [&] { QDir().mkpath(PathToQ(frames + "flig0004.bmp")); }, frames + "flig0004.bmp", 4},
        {"a read-only frames folder", [&] { QDir().mkpath(PathToQ(frames)); }, frames + "flig0001.bmp", 1, true},
        {"a file where the folder belongs",
         [&] { test::WriteFileBytes(frames.substr(0, frames.size() - 1), "x"); }, frames, 0},
        {"an old frame that will not go",
         [&] {
             QDir().mkpath(PathToQ(frames));
             test::WriteFileBytes(frames + "flig0001.bmp", "old");
         },
         frames + "flig0001.bmp", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(PathToQ(frames)).removeRecursively();
        QFile::remove(PathToQ(frames.substr(0, frames.size() - 1)));
        c.prepare();
        std::unique_ptr<test::ReadOnlyFolder> locked;
        if (c.readOnly) {
            locked = std::make_unique<test::ReadOnlyFolder>(frames);
            if (!locked->Binds()) {
                ADD_FAILURE() << "the mode bits do not bind this process";
                continue;
            }
        }
        test::ScriptedUi().prompts.clear();
        test::ScriptedUi().msgAnswers = {mb::Yes};
        g_calls.clear();
        AnimateViewFromUnit(40, 1, 2, 0, false);
        locked.reset();
        EXPECT_EQ(g_calls.size(), c.views);
        const std::string said = test::ScriptedUi().prompts.empty() ? "" : test::ScriptedUi().prompts.back().text;
        EXPECT_EQ(said.find(L("Impossível gravar ") + PathShown(c.named)), 0u) << said;
        const size_t lineEnd = said.find_first_of("\r\n");
        EXPECT_NE(lineEnd, std::string::npos) << "with the system's reason: " << said;
        if (lineEnd != std::string::npos) {
            EXPECT_LT(said.find_first_not_of("\r\n", lineEnd), said.size()) << said;
        }
        EXPECT_EQ(StatusText(), L("Impossível gravar ") + PathShown(c.named));
        EXPECT_EQ(BusyState, 0);
        CloseAnimateWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QDir(PathToQ(frames)).removeRecursively();

    // A frames folder that fills up after the first frame (a small file system of the test's own).
    {
        test::SmallDisk disk(frames.substr(0, frames.size() - 1), 1024 * 1024);
        if (disk.ok() && disk.LeaveFree(250 * 1024)) {
            test::ScriptedUi().prompts.clear();
            g_calls.clear();
            AnimateViewFromUnit(40, 1, 2, 0, false);
            EXPECT_EQ(g_calls.size(), 2u);
            const std::string said = test::ScriptedUi().prompts.empty() ? "" : test::ScriptedUi().prompts.back().text;
            EXPECT_EQ(said.find(L("Impossível gravar ") + PathShown(frames + "flig0002.bmp")), 0u) << said;
            EXPECT_EQ(StatusText(), L("Impossível gravar ") + PathShown(frames + "flig0002.bmp"));
            EXPECT_FALSE(QFileInfo::exists(PathToQ(frames + "flig0002.bmp")));
            CloseAnimateWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            std::printf("full frames folder not tried: %s\n", disk.why().c_str());
        }
    }
    QDir(PathToQ(frames)).removeRecursively();

    // Old frames that are links: the links go, frames take their names, the targets stay.
    const std::string target = here.folder + "keep.bmp";
    ASSERT_TRUE(test::WriteFileBytes(target, "keep"));
    QDir().mkpath(PathToQ(frames));
    ASSERT_TRUE(QFile::link(PathToQ(target), PathToQ(frames + "flig0001.bmp")));
    ASSERT_TRUE(QFile::link(PathToQ(target), PathToQ(frames + "flig0099.bmp")));
    test::ScriptedUi().prompts.clear();
    test::ScriptedUi().msgAnswers = {mb::Yes};
    g_calls.clear();
    AnimateViewFromUnit(40, 1, 2, 0, false);
    EXPECT_EQ(g_calls.size(), 6u);
    EXPECT_EQ(StatusText(), L("Finalizado."));
    EXPECT_FALSE(QFileInfo(PathToQ(frames + "flig0001.bmp")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(PathToQ(frames + "flig0099.bmp")));
    EXPECT_EQ(test::ReadFileBytes(target), "keep");
    CloseAnimateWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A key stops the playback with the window left open: the button reads "Reproduzir" and no task
// seems to run; pressed, it plays on from where it stood (from frame 1 at the end); closing the
// window leaves BusyState 0.
TEST(Flight, AfterAKeyStopTheButtonPlaysAgain) {
    AccentedProgramFolder here;
    here.WriteRedFrames(5);
    double now = 0;
    SetFlightClock([&now] { return now += 0.05; });
    int step = 0, shownAfterRestart = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmAnimate* w = AnimateWindow();
        if (!w) return;
        if (step == 0 && BusyState == 1 && w->HScroll1->value() == 3) {
            step = 1;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(w, &key);
        } else if (step == 2 && BusyState == 2) {
            shownAfterRestart = qRed(w->Picture1->image().pixel(5, 5));
            step = 3;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &esc);
        }
    });
    watch.start();
    PlayFlight(50);
    ASSERT_EQ(step, 1);
    frmAnimate* w = AnimateWindow();
    ASSERT_NE(w, nullptr) << "a key other than Esc leaves the window open";
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(w->Playing);
    EXPECT_EQ(w->Command1->text(), ToQ(L("Reproduzir")));
    const int stoppedAt = w->HScroll1->value();
    step = 2;
    w->Command1_Click();
    EXPECT_EQ(BusyState, 0) << "the playback starts once the click has returned";
    EXPECT_EQ(w->HScroll1->value(), stoppedAt) << "from where it stood";
    for (int i = 0; i < 20000 && step < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    watch.stop();
    SetFlightClock(nullptr);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(shownAfterRestart, 5) << "played on to the last frame";
    EXPECT_EQ(BusyState, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AnimateWindow(), nullptr);
}

TEST(Flight, PlaybackPausesAfterTheLastFrameAndTheButtonRestartsIt) {
    AccentedProgramFolder here;
    // 150 frames written by hand: the scroll bar's maximum grows past 100.
    here.WriteRedFrames(150);
    double now = 0;
    SetFlightClock([&now] { return now += 0.05; });
    std::vector<int> shown;
    int restarts = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmAnimate* w = AnimateWindow();
        if (!w) return;
        if (BusyState == 2 && restarts == 0) {
            EXPECT_EQ(w->HScroll1->value(), 151);
            EXPECT_EQ(w->HScroll1->maximum(), 151);
            EXPECT_EQ(w->Command1->text(), ToQ(L("Reproduzir")));
            EXPECT_EQ(qRed(w->Picture1->image().pixel(5, 5)), 150) << "the last frame stays";
            test::GrabAndSave(*w, "view3d_frmAnimate.png");
            ++restarts;
            w->Command1_Click();
            EXPECT_EQ(w->HScroll1->value(), 1);
            EXPECT_EQ(BusyState, 1);
            EXPECT_EQ(w->Command1->text(), ToQ(L("Pausar")));
        } else if (BusyState == 2 && restarts == 1) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &esc);
        }
    });
    watch.start();
    PlayFlight(50);
    watch.stop();
    SetFlightClock(nullptr);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(BusyState, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AnimateWindow(), nullptr) << "Esc closes the window";
}

TEST(ObserveOptions, BoxesClampAndStoreAtOnceAndCancelRestoresAll) {
    SetViewDefaults();
    {
        frmObs d;
        d.show();
        EXPECT_EQ(d.Text1->text(), "20");
        EXPECT_EQ(d.Text2->text(), "3");
        EXPECT_EQ(d.Text3->text(), "500");
        d.Text1->setText("0");
        EXPECT_FLOAT_EQ(StereoEyeDist, 0.01f);
        EXPECT_EQ(d.Text1->palette().color(QPalette::Text), QColor(255, 0, 0));
        d.Text3->setText("");
        EXPECT_FLOAT_EQ(FlightSpeed, 0.1f);
        d.Text2->setText("20");
        EXPECT_FLOAT_EQ(FlightFps, 10);
        d.Text2->setText("5");
        EXPECT_FLOAT_EQ(FlightFps, 5);
        EXPECT_NE(d.Text2->palette().color(QPalette::Text), QColor(255, 0, 0));
        test::GrabAndSave(d, "view3d_frmObs.png");
        d.Command2_Click();
        EXPECT_FLOAT_EQ(StereoEyeDist, 20);
        EXPECT_FLOAT_EQ(FlightFps, 3);
        EXPECT_FLOAT_EQ(FlightSpeed, 500);
    }
    {
        frmObs d;
        d.show();
        d.Text1->setText("35");
        d.close();  // the close box keeps the edits
        EXPECT_FLOAT_EQ(StereoEyeDist, 35);
    }
    SetViewDefaults();
}

// The library's view over the sample map against a brute-force line of sight (steps of a fiftieth
// of a cell, the same bulge at k 4/3), the map picture coded by pixel address: unit 2 toward 1 at
// 20 degrees and toward 4 at 40 degrees. In every column the terrain's skyline lies within a pixel
// of the brute force's, and every pixel of ground shows the picture pixel the line of sight meets
// within 1.5 pixels, but where it grazes the ground (the point seen jumps between the pixel's top
// and bottom edges).
TEST(ViewFromUnit, TheLibrarySeesWhatALineOfSightSeesOverTheSampleMap) {
    test::SampleMapScope sample(true);
    ASSERT_EQ(sample.failed, "");
    ASSERT_GE(Units.size(), 5u);
    const auto draw = reinterpret_cast<vnwdlx32::DrawPic3DFn>(Support().Entry("drawpic3D"));
    const auto curvature = reinterpret_cast<vnwdlx32::DrawCurvatureFn>(Support().Entry("drawcurvature"));
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(curvature, nullptr);
    const double k = 4.0 / 3.0;
    curvature(k);
    const int gw = ElevGrid.Width(), gh = ElevGrid.Height();
    const int tw = RoundHalfEven(sample.pic->Picture1->ScaleWidth()), th = RoundHalfEven(sample.pic->Picture1->ScaleHeight());
    std::vector<uint32_t> texture(size_t(tw) * th);  // rows bottom-up; the colour names the pixel
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) texture[size_t(th - 1 - y) * tw + x] = uint32_t(y) << 12 | uint32_t(x);
    auto altitude = [&](int16_t u) {
        float h = MemberAntennaHeight(1, u);
        if (FixedElevThreshold == 0 || h < FixedElevThreshold) h += Units[size_t(u)].Elev;
        return h;
    };
    const double cellM = MapHeader.MapSizeKm * 1000.0 / (gh - 1), R = 6375000.0;
    auto ground = [&](double x, double y) {
        const int x0 = std::clamp(int(std::floor(x)), 0, gw - 1), y0 = std::clamp(int(std::floor(y)), 0, gh - 1);
        const int x1 = std::min(x0 + 1, gw - 1), y1 = std::min(y0 + 1, gh - 1);
        const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
        auto at = [&](int cx, int cy) { return ElevGrid.At(cx, cy) <= -32000 ? 0.0 : double(ElevGrid.At(cx, cy)); };
        const double s = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx, n = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        return s + (n - s) * fy;
    };
    struct Case {
        int16_t from, to;
        float fovDeg;
    } cases[] = {{2, 1, 20}, {2, 4, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        float xA, yA, xB, yB;
        ASSERT_TRUE(LatLonToPixel(sample.pic->Georef(), Units[size_t(c.from)].Lon, Units[size_t(c.from)].Lat, xA, yA));
        ASSERT_TRUE(LatLonToPixel(sample.pic->Georef(), Units[size_t(c.to)].Lon, Units[size_t(c.to)].Lat, xB, yB));
        const float hA = altitude(c.from), hB = altitude(c.to);
        const int w = 320, h = 200;
        std::vector<uint32_t> out(size_t(w) * h);
        const float fov = static_cast<float>(c.fovDeg * 0.017453292519943278);
        BusyState = 9;  // the progress calls see the view's task running
        const int32_t result = draw(ElevGrid.Data(), gw, gh, texture.data(), tw, th, out.data(), w, h,
                                    MapHeader.MapSizeKm, fov, 0.5f, xA, yA, hA, xB, yB, hB,
                                    166 + 256 * 202 + 65536 * 240, 20 + 256 * 100 + 65536 * 20, 0);
        BusyState = 0;
        ASSERT_NE(result, vnwdlx32::kDrawStopped) << "drawn to the end";
        // The line of sight, worked out apart.
        auto col = [&](double x) { return x * (gw - 1) / (tw - 1); };
        auto row = [&](double y) { return (th - 1 - y) * (gh - 1) / (th - 1); };
        const double ox = col(xA), oy = row(yA), dist = std::hypot(col(xB) - ox, row(yB) - oy);
        const double dx = (col(xB) - ox) / dist, dy = (row(yB) - oy) / dist;
        const double focal = w / 2.0 / std::tan(fov / 2.0);
        auto drop = [&](double sCells) { return sCells * cellM * sCells * cellM / (2 * k * R); };
        const double horizon = h / 2.0 + focal * (hB - drop(dist) - hA) / (dist * cellM);
        int skylines = 0, badSkylines = 0, seen = 0, off = 0, grazing = 0;
        for (int column = 0; column < w; ++column) {
            const double u = (column + 0.5 - w / 2.0) / focal;
            const double rx = dx + u * dy, ry = dy - u * dx, sPerZ = std::sqrt(1 + u * u);
            // For each row edge the first point of the ray whose ground reaches it (texture pixels).
            std::vector<QPointF> hit(size_t(2 * h + 1), QPointF(-1e9, -1e9));
            double lowest = h, top = h;
            for (double z = 0.02; ; z += 0.02) {
                const double x = ox + z * rx, y = oy + z * ry;
                if (x < 0 || y < 0 || x > gw - 1 || y > gh - 1) break;
                const double r = horizon - focal * (ground(x, y) - drop(z * sPerZ) - hA) / (z * cellM);
                top = std::min(top, r);
                while (lowest - 0.5 >= r && lowest > 0) {
                    lowest -= 0.5;
                    hit[size_t(std::lround(2 * lowest))] = QPointF(x * (tw - 1) / (gw - 1), th - 1 - y * (th - 1) / (gh - 1));
                }
            }
            int first = 0;
            while (first < h && out[size_t(first) * w + column] == 0xA6CAF0u) ++first;
            if (first < h && out[size_t(first) * w + column] != 0x146414u && top > 1) {
                ++skylines;
                badSkylines += std::fabs(first - std::ceil(top)) > 1;
            }
            for (int r = std::max(first, 1); r < h - 1; ++r) {
                const uint32_t p = out[size_t(r) * w + column];
                if (p == 0x146414u || p == 0xA6CAF0u) continue;
                const QPointF shown(p & 0xFFF, p >> 12);
                const QPointF above = hit[size_t(2 * r - 1)], at = hit[size_t(2 * r)], below = hit[size_t(2 * r + 1)];
                if (at.x() < -1e8 || std::hypot(above.x() - below.x(), above.y() - below.y()) > 3) {
                    ++grazing;
                    continue;
                }
                ++seen;
                const bool far = std::hypot(shown.x() - at.x(), shown.y() - at.y()) > 1.5;
                if (far && off < 5)
                    ADD_FAILURE() << "column " << column << " row " << r << " shows " << shown.x() << "," << shown.y()
                                  << " sight meets " << at.x() << "," << at.y() << " tw " << tw << " th " << th
                                  << " gw " << gw << " gh " << gh;
                off += far;
            }
        }
        EXPECT_GT(skylines, w / 2);
        EXPECT_EQ(badSkylines, 0) << "of " << skylines;
        EXPECT_GT(seen, w * h / 4);
        EXPECT_EQ(off, 0) << "of " << seen << " (" << grazing << " grazing aside)";
    }
}

// The view drawn by the support library over the sample map, normal and stereo, each into a new
// picture window kept as its picture.
TEST(ViewFromUnit, TheLibraryDrawsTheViewOverTheSampleMapIntoANewWindow) {
    test::SampleMapScope sample(true);
    ASSERT_EQ(sample.failed, "");
    ASSERT_GE(Units.size(), 3u);
    SetViewDefaults();
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo);
        DrawToNewPicture = true;
        PictureBox* pic = nullptr;
        const int16_t before = ViewCount;
        ViewFromUnit(pic, 1, 1, 2, 40, stereo, 0);
        DrawToNewPicture = false;
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(ViewCount, before + 1);
        frmPic* view = nullptr;
        for (frmPic* p : PictureWindows())
            if (p->Picture1 == pic) view = p;
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Pictype, pictype::UnitView);
        EXPECT_EQ(view->filename, L("Visualizar") + std::to_string(ViewCount) + ".bmp");
        EXPECT_EQ(view->Source, L("Observação de ") + TrimText(Units[1].Name) + L(" até ") + TrimText(Units[2].Name));
        EXPECT_EQ(view->lon1, Units[1].Lon);
        EXPECT_EQ(view->lat2, Units[2].Lat);
        EXPECT_NE(view->dib, nullptr) << "committed as the window's picture";
        EXPECT_EQ(StatusText(), L("Finalizado."));
        const QImage img = test::GrabAndSave(*view, stereo ? "view3d_unitview_stereo.png" : "view3d_unitview.png");
        ASSERT_FALSE(img.isNull());
        const QImage& drawn = pic->image();
        const QRgb sky = drawn.pixel(2, 2);
        if (!stereo) {
            EXPECT_EQ(sky & 0xFFFFFF, 0xA6CAF0u);
        } else {
            EXPECT_EQ(sky & 0xFFFFFF, 0xC8C8C8u) << "the red and cyan skies OR-combined";
        }
        // Ground below the centre: not sky, and in stereo the two eyes differ somewhere.
        int ground = 0, apart = 0;
        for (int x = 0; x < drawn.width(); x += 7) {
            const QRgb p = drawn.pixel(x, drawn.height() - 3);
            ground += (p & 0xFFFFFF) != (sky & 0xFFFFFF);
            apart += qRed(p) != qGreen(p);
        }
        EXPECT_GT(ground, drawn.width() / 14);
        if (stereo) {
            EXPECT_GT(apart, 0);
        }
    }
}

}  // namespace
}  // namespace vantrel
