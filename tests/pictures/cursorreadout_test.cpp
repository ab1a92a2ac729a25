/*
 * Checks what a cursor move does to the global cursor position, the readout fields and the open
 * picture windows. CursorReadout takes a longitude and latitude, and its results are seen in the
 * Cursor globals, in the texts passed to the ReadoutHooks and in the lines of the windows.
 * ReadoutEnv comes first in each test, because it builds the map in the global grids, sets the
 * settings and puts recording hooks in place of the real ones. MapPicture then adds windows over
 * the same area where a test needs them. As this state is global, a test that changes something
 * ReadoutEnv does not reset, such as BusyState or the busy clock, puts it back itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiSubWindow>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The map of the tests: 201 x 101 cells over 50..48 W, 21..20 S (1/100 degree a cell). Cell
// (120, 45) is at 48.8 W, 20.55 S and lies 812 m high, land-cover class 3.
constexpr float kCellLon = -48.8f, kCellLat = -20.55f;
// One degree east of the map's eastern edge but within its latitudes, so the longitude alone puts
// the point outside.
constexpr float kOffLon = -47.0f, kOffLat = -20.5f;

// Columns count from the west and rows from the south: (-48.8 + 50) * 100 = 120 and (-20.55 + 21)
// * 100 = 45. The neighbours get values of their own so that a swapped axis or a flipped row order
// shows up in the elevation matrix.
void MakeMap() {
    ElevGrid.Resize(201, 101);
    ElevGrid.Fill(500);
    ElevGrid.At(120, 45) = 812;
    ElevGrid.At(121, 45) = 813;    // east neighbour
    ElevGrid.At(120, 47) = 900;    // two rows north
    LandGrid.Resize(201, 101);
    LandGrid.At(120, 45) = 3;
    MapCorners = MapCornersRecord{};
    // Corners run clockwise from the north-west: 1 north-west, 2 north-east, 3 south-east, 4
    // south-west.
    MapCorners.lon1 = MapCorners.lon4 = -50;
    MapCorners.lon2 = MapCorners.lon3 = -48;
    MapCorners.lat1 = MapCorners.lat2 = -20;
    MapCorners.lat3 = MapCorners.lat4 = -21;
}

// An SRTM tile of 1201 x 1201 posts with all zero but the given ones (column from the west, row
// from the north, value), big-endian as the format stores them.
void WriteSrtm(const std::string& path, const std::vector<std::array<int, 3>>& posts) {
    QFile f(QString::fromStdString(path));
    // A failed ASSERT leaves only this helper; the calling test carries on without the tile.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Growing the file fills it with zero bytes, so only the listed posts need writing.
    ASSERT_TRUE(f.resize(2LL * 1201 * 1201));
    for (const auto& p : posts) {
        // Two bytes a post, row by row: column 600 of row 601 starts at (601 * 1201 + 600) * 2 =
        // 1444802.
        f.seek((int64_t(p[1]) * 1201 + p[0]) * 2);
        // High byte first: 812 is 0x032C and is written as 03 2C.
        const char be[2] = {char((p[2] >> 8) & 0xFF), char(p[2] & 0xFF)};
        f.write(be, 2);
    }
}

// Fixture for one test. The setField hook holds a pointer to this object, so the destructor takes
// the hooks out before the members they write to go away.
struct ReadoutEnv {
    PictureEnv pics;
    std::map<int, std::string> fields;
    std::vector<std::pair<int, std::string>> writes;
    ReadoutEnv() {
        MakeMap();
        InitLandCoverClasses();
        SelectGridSystem("UTM");
        CursLabel = 0;
        ElevDataMode = 0;
        LandcoverOn = false;
        MapNoData = -9999;
        SourceTypes = {};
        SourceFolders = {};
        ResetDatabaseReaders();
        CursorLon = CursorLat = CursorElevation = 0;
        CursorGridX = CursorGridY = 0;
        ReadoutHooks() = CursorReadoutHooks{};
        // Recorded twice: the map keeps the latest text of each field, the list keeps every write
        // in order so that tests can count them.
        ReadoutHooks().setField = [this](int field, const std::string& t) {
            fields[field] = t;
            writes.emplace_back(field, t);
        };
        ResetCursorReadout();
        InstallCursorReadout();
    }
    ~ReadoutEnv() {
        ReadoutHooks() = CursorReadoutHooks{};
        ResetCursorReadout();
        SourceTypes = {};
        ResetDatabaseReaders();
        ElevDataMode = 0;
        LandcoverOn = false;
    }
    // A field never written reads as an empty text, because operator[] adds it.
    std::string Readout() { return fields[readoutfield::Label1]; }
};

// A map picture of 200 x 100 pixels over the test map, with a little drawing on it.
frmPic* MapPicture(const std::string& source = "Mapa") {
    frmPic* w = OpenPicture("", 1, false);
    // 200 x 100 pixels over 2 x 1 degrees make one pixel 1/100 degree, the same scale as the map's
    // cells.
    w->Picture1->SetPictureSize(200, 100);
    w->Picture1->SetAutoRedraw(true);
    w->Picture1->Cls();
    QImage& img = w->Picture1->image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(40 + x / 2, 120 + y, 60));
    w->PicSet();
    w->Pictype = pictype::Map;
    w->lon1 = w->lon4 = -50;
    w->lon2 = w->lon3 = -48;
    w->lat1 = w->lat2 = -20;
    w->lat3 = w->lat4 = -21;
    w->Source = source;
    return w;
}

}  // namespace

TEST(CursorReadout, ReadoutTextsByField) {
    ReadoutEnv env;
    const std::string outside = L("<Fora das fronteiras do mapa>");
    // The field mask adds up parts of the text: 1 degrees, 2 grid position, 4 cell numbers, 8
    // altitude, 16 land cover. Land cover also needs its layer switched on, which is why mask 31
    // without it ends at the altitude.
    struct Case {
        int fields;
        int16_t dataMode;
        bool landOn;
        float lon, lat;
        std::string want;
    };
    // The expected texts come from the same formatting functions the program uses, so the cases
    // check which parts appear and in what order, not the formats themselves.
    const std::string dms = LatToDms(kCellLat) + "  " + LonToDms(kCellLon) + "  ";
    const std::string dmsOff = LatToDms(kOffLat) + "  " + LonToDms(kOffLon) + "  ";
    // ReadoutEnv has selected UTM, so this text starts with the zone: (180 - 48.8) / 6 = 21.87,
    // which lies in zone 22.
    const std::string grid = PositionText(kCellLon, kCellLat) + "  ";
    const Case cases[] = {
        {4, 0, false, kCellLon, kCellLat, " x=120 y=45"},
        {8, 0, false, kCellLon, kCellLat, " Mapa= 812m"},
        {0, 0, false, kCellLon, kCellLat, ""},
        {1 | 8, 0, false, kOffLon, kOffLat, dmsOff + outside},
        {2 | 4 | 8 | 16, 0, true, kCellLon, kCellLat, grid + " x=120 y=45 Mapa= 812m " + LandCoverNames[3]},
        {1 | 2 | 4 | 8 | 16, 0, false, kCellLon, kCellLat, dms + grid + " x=120 y=45 Mapa= 812m"},
        // Off the map the map's land grid is not read.
        {16, 0, true, kOffLon, kOffLat, outside},
        // Bit 8 with the database: no layer answers here.
        {8, 1, false, kCellLon, kCellLat, " Mapa= 812m"},
    };
    for (const Case& c : cases) {
        // One environment serves all cases, so each case sets all three settings. The case with
        // mask 0 follows one that left an altitude in the label, so the label has to be emptied.
        CursLabel = int16_t(c.fields);
        ElevDataMode = c.dataMode;
        LandcoverOn = c.landOn;
        CursorReadout(c.lon, c.lat, false);
        EXPECT_EQ(LangToUtf8(env.Readout()), LangToUtf8(c.want)) << "fields " << c.fields << " at " << c.lon;
    }
    // A cell the extraction left without data shows no altitude.
    ElevGrid.MarkVoid(120, 45);
    // The settings are given again because the last case left the database mode on.
    CursLabel = 8;
    ElevDataMode = 0;
    LandcoverOn = false;
    CursorReadout(kCellLon, kCellLat, false);
    EXPECT_EQ(LangToUtf8(env.Readout()), LangToUtf8(" Mapa= " + L("sem dados")));
    ElevGrid.ClearVoids();
    // The grid text is the UTM text; the position texts carry the language's hemisphere letters.
    EXPECT_EQ(PositionText(kCellLon, kCellLat).substr(0, 3), "22 ");
    EXPECT_EQ(LatToDms(kCellLat).back(), 'S');
}

TEST(CursorReadout, GridGlobalsOnlyOnTheMap) {
    ReadoutEnv env;
    CursLabel = 4;
    CursorReadout(kCellLon, kCellLat, false);
    EXPECT_EQ(CursorGridX, 120);
    EXPECT_EQ(CursorGridY, 45);
    EXPECT_FLOAT_EQ(CursorElevation, 812);
    // Off the map the position follows the cursor, but cell and altitude keep their values from
    // the last point on the map.
    CursorReadout(kOffLon, kOffLat, false);
    EXPECT_EQ(CursorGridX, 120);
    EXPECT_EQ(CursorGridY, 45);
    EXPECT_FLOAT_EQ(CursorElevation, 812);
    EXPECT_FLOAT_EQ(CursorLon, kOffLon);
    EXPECT_FLOAT_EQ(CursorLat, kOffLat);
    // The picture windows' hook reports the same mixture: the new longitude with the old cell.
    const CursorState s = PicHooks().cursorState();
    EXPECT_FLOAT_EQ(s.lon, kOffLon);
    EXPECT_EQ(s.gridX, 120);
    EXPECT_FLOAT_EQ(s.elevation, 812);
}

TEST(CursorReadout, DatabaseAltitudeWithItsSource) {
    ReadoutEnv env;
    // Posts at columns 600 and 601 of rows 600 and 601 of tile N00E000: 812 west, 813 east.
    const std::string folder = TempPath("crsrtm");
    QDir().mkpath(QString::fromStdString(folder));
    WriteSrtm(folder + "/N00E000.hgt", {{600, 600, 812}, {601, 600, 813}, {600, 601, 812}, {601, 601, 813}});
    SourceTypes[2] = 1;
    SourceFolders[2] = folder;
    ElevDataMode = 1;
    CursLabel = 8;
    // 0.346 of the way from column 600 to 601 (longitude 0.5 + 0.346 / 1200), on row 600.5:
    // 812.346, shown with two decimals.
    const float lon = float(0.5 + 0.346 / 1200), lat = float(1 - 600.5 / 1200);
    // Both rows hold the same pair of heights, so only the column fraction counts: 812 + 0.346 *
    // 1. The point is in the Gulf of Guinea, so the off-map notice stands before the database
    // altitude.
    CursorReadout(lon, lat, false);
    EXPECT_EQ(LangToUtf8(env.Readout()), "<Fora das fronteiras do mapa> Direto=812.35m SRTM");
    // A DTED layer naming no file leaves the SRTM one to answer; the name follows the layer used.
    SourceTypes[4] = 2;
    SourceFolders[4] = TempPath("nodted");
    CursorReadout(lon, lat + 0.0f, false);
    EXPECT_NE(env.Readout().find("SRTM"), std::string::npos);
}

TEST(CursorReadout, DecimalFieldsAndLongitudeWrap) {
    ReadoutEnv env;
    struct Case {
        float lon;
        float stored;
    };
    // Full turns are taken off or added until the value lies in -180..180, both ends included: 900
    // - 720 = 180, and 540 stops at 180 without becoming -180.
    for (const Case c : {Case{190, -170}, Case{-190, 170}, Case{540, 180}, Case{180, 180}, Case{-180, -180},
                         Case{-48.8f, -48.8f}, Case{-900, -180}, Case{900, 180}}) {
        CursorReadout(c.lon, 10.25f, false);
        EXPECT_FLOAT_EQ(CursorLon, c.stored) << c.lon;
        // The readout texts use the longitude as passed.
        EXPECT_EQ(env.fields[readoutfield::DecLon], LocaleFloatText(c.lon));
    }
    EXPECT_EQ(LocaleFloatText(190), "190");
    EXPECT_EQ(LocaleFloatText(0), "0");
    // The separator comes from the system's locale, so the test also holds on a machine that
    // writes a decimal comma.
    const std::string dp = FromQ(QLocale::system().decimalPoint());
    EXPECT_EQ(LocaleFloatText(-20.55f), "-20" + dp + "55");
    EXPECT_EQ(LocaleFloatText(1.0f / 3), "0" + dp + "3333333");
    EXPECT_EQ(env.fields[readoutfield::DecLat], "10" + dp + "25");
}

TEST(CursorReadout, NothingWhileATaskRuns) {
    ReadoutEnv env;
    frmPic* pic = MapPicture();
    CursLabel = 4;
    CursorReadout(kCellLon, kCellLat, false);
    const auto writes = env.writes.size();
    // Copied by value, so it still holds the old position if the line moves.
    const LineControl cross = pic->Line1();
    int scrolled = 0;
    ReadoutHooks().scrollPicturesToCursor = [&](const std::string&) { ++scrolled; };
    BusyState = 3;
    // Every argument differs from the call before, so any work done would show: longitude 190
    // would be stored as -170.
    CursorReadout(190, 5, true);
    BusyState = 0;
    EXPECT_EQ(env.writes.size(), writes);
    EXPECT_FLOAT_EQ(CursorLon, kCellLon);
    EXPECT_FLOAT_EQ(CursorLat, kCellLat);
    EXPECT_EQ(pic->Line1().x1, cross.x1);
    EXPECT_EQ(scrolled, 0);
    // The same request when idle does scroll, which shows that the zero above came from the
    // running task.
    CursorReadout(kCellLon, kCellLat, true);
    EXPECT_EQ(scrolled, 1);
}

TEST(CursorReadout, FieldsWrittenOnlyWhenTheyChange) {
    ReadoutEnv env;
    CursLabel = 4;
    CursorReadout(kCellLon, kCellLat, false);
    // The label, the decimal longitude and the decimal latitude.
    EXPECT_EQ(env.writes.size(), 3u);
    CursorReadout(kCellLon, kCellLat, false);
    EXPECT_EQ(env.writes.size(), 3u) << "same position: nothing written";
    // A move within the same cell changes the decimal longitude only.
    CursorReadout(kCellLon + 0.001f, kCellLat, false);
    ASSERT_EQ(env.writes.size(), 4u);
    EXPECT_EQ(env.writes.back().first, readoutfield::DecLon);

    // With the field's own text to compare with, a text changed elsewhere is written again.
    std::map<int, std::string> shown = env.fields;
    // Writes do not update shown, so it stays as copied and only the label altered below differs
    // from the new text.
    ReadoutHooks().getField = [&](int f) { return shown[f]; };
    shown[readoutfield::Label1] = "37%";
    CursorReadout(kCellLon + 0.001f, kCellLat, false);
    ASSERT_EQ(env.writes.size(), 5u);
    EXPECT_EQ(env.writes.back(), std::make_pair(readoutfield::Label1, std::string(" x=120 y=45")));
}

TEST(CursorReadout, CrosshairsAndSignal) {
    ReadoutEnv env;
    frmPic* map = MapPicture();
    // Only the Source text sets this window apart from the first map picture.
    frmPic* stereo = MapPicture("Stereo par 3");
    frmPic* plain = MapPicture();
    plain->Pictype = pictype::Plain;
    frmPic* view = MapPicture();
    view->Pictype = pictype::View3D;
    std::vector<float> elevations3d;
    // Answers with a fixed pixel, so the expected line in the 3D view is known: x = 30, from the
    // top down to y = 40.
    ReadoutHooks().latLonToPixel3D = [&](frmPic& p, float, float, float elev, float& x, float& y) {
        EXPECT_EQ(&p, view);
        elevations3d.push_back(elev);
        x = 30;
        y = 40;
        return true;
    };
    // Signal layer of the map picture: -85.0 dBm everywhere.
    map->DimSig(200, 100, 1);
    map->Sig.SigHeader.SigUnit = 1;
    // Signal is stored in tenths without its sign, so 850 reads as -85.0 dBm.
    map->Sig.SigGrid.Cells().assign(map->Sig.SigGrid.Cells().size(), 850);
    stereo->DimSig(200, 100, 1);
    stereo->Sig.SigHeader.SigUnit = 1;
    // Made visible everywhere first, so that a window hiding it can be told from one that never
    // showed it.
    for (frmPic* p : {map, stereo, plain, view}) p->Shape2().visible = true;
    env.pics.host.area.setActiveSubWindow(map->SubWindow());
    ASSERT_EQ(ActivePicture(), map);

    CursLabel = 4;
    CursorReadout(kCellLon, kCellLat, false);
    float x = 0, y = 0;
    ASSERT_TRUE(LatLonToPixel(map->Georef(), kCellLon, kCellLat, x, y));
    EXPECT_TRUE(map->Line1().visible);
    EXPECT_TRUE(map->Line2().visible);
    EXPECT_EQ(map->Line1().x1, int(x));
    EXPECT_EQ(map->Line1().x2, int(x));
    EXPECT_EQ(map->Line1().y1, 0);
    EXPECT_EQ(map->Line1().y2, 100);
    EXPECT_EQ(map->Line2().y1, int(y));
    EXPECT_EQ(map->Line2().x1, 0);
    EXPECT_EQ(map->Line2().x2, 200);
    EXPECT_TRUE(map->Shape2().visible) << "on the picture the selection stays";
    EXPECT_EQ(LangToUtf8(env.Readout()), " x=120 y=45 S=-85.0dBm");

    EXPECT_FALSE(stereo->Line1().visible);
    EXPECT_FALSE(stereo->Line2().visible);
    EXPECT_EQ(stereo->Line1().x1, int(x)) << "placed but hidden";

    EXPECT_FALSE(plain->Line1().visible);
    EXPECT_FALSE(plain->Shape2().visible);

    EXPECT_TRUE(view->Line1().visible);
    EXPECT_FALSE(view->Line2().visible);
    EXPECT_EQ(view->Line1().x1, 30);
    EXPECT_EQ(view->Line1().y1, 0);
    EXPECT_EQ(view->Line1().y2, 40);
    ASSERT_EQ(elevations3d.size(), 1u);
    EXPECT_FLOAT_EQ(elevations3d[0], 812) << "the 3D view is asked at the cursor's map altitude";

    // The stereo picture active: no signal asked.
    env.pics.host.area.setActiveSubWindow(stereo->SubWindow());
    // The position is unchanged; only the active window differs, and the signal part leaves the
    // text.
    CursorReadout(kCellLon, kCellLat, false);
    EXPECT_EQ(LangToUtf8(env.Readout()), " x=120 y=45");

    // The artefact: the map picture with its crosshair.
    env.pics.host.area.setActiveSubWindow(map->SubWindow());
    CursorReadout(-49.5f, -20.3f, false);
    // With the selection hidden, a difference between the two images below can only come from the
    // cross lines.
    map->Shape2().visible = false;
    map->Picture1->UpdateOverlays();
    const QImage shot = map->Picture1->screenImage(true);
    // One differing pixel out of the two rows is enough.
    EXPECT_EQ(shot.pixel(map->Line1().x1, 5) != map->Picture1->screenImage(false).pixel(map->Line1().x1, 5) ||
                  shot.pixel(map->Line1().x1, 6) != map->Picture1->screenImage(false).pixel(map->Line1().x1, 6),
              true)
        << "the cross line is drawn over the bitmap";
    EXPECT_TRUE(shot.save(QString::fromStdString(ArtifactDir() + "/cursorreadout_crosshair.png")));

    // Off every picture: the crosses and the selection are hidden.
    CursorReadout(10, 10, false);
    EXPECT_FALSE(map->Line1().visible);
    EXPECT_FALSE(map->Line2().visible);
    EXPECT_FALSE(map->Shape2().visible);
    EXPECT_EQ(LangToUtf8(env.Readout()), "<Fora das fronteiras do mapa>");
}

TEST(CursorReadout, ElevationMatrix) {
    ReadoutEnv env;
    frmPic* map = MapPicture();
    env.pics.host.area.setActiveSubWindow(map->SubWindow());
    bool on = false, zoomOn = true;
    double now = 100;
    std::vector<ElevationMatrixTexts> shown;
    std::vector<QImage> zooms;
    ReadoutHooks().elevationMatrixOn = [&] { return on; };
    ReadoutHooks().elevationMatrixZoom = [&] { return zoomOn; };
    ReadoutHooks().showElevationMatrix = [&](const ElevationMatrixTexts& t) { shown.push_back(t); };
    ReadoutHooks().setElevationMatrixPicture = [&](const QImage& i) { zooms.push_back(i); };
    // A clock moved by hand tests the 0.25 s limit without waiting.
    SetBusyClock([&] { return now; });

    CursorReadout(kCellLon, kCellLat, false);
    EXPECT_TRUE(shown.empty()) << "menu item without its check mark";
    on = true;
    CursorReadout(kCellLon, kCellLat, false);
    ASSERT_EQ(shown.size(), 1u);
    // Refers into the list, so it must not be used after another call has added to it.
    const ElevationMatrixTexts& t = shown.back();
    // Five cells a row, northern row first: index = row * 5 + column, so 12 is the centre (row 2,
    // column 2) and 2 is two rows north of it.
    EXPECT_EQ(t.cells[12], "812");
    EXPECT_EQ(t.cells[13], "813");   // east
    EXPECT_EQ(t.cells[2], "900");    // two rows north, top row
    EXPECT_EQ(t.cells[0], "500");
    EXPECT_EQ(t.dms, LatToDms(kCellLat) + "  " + LonToDms(kCellLon));
    EXPECT_EQ(t.grid, PositionText(kCellLon, kCellLat));
    // Cleared, then the enlarged square.
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_TRUE(zooms[0].isNull());
    EXPECT_EQ(zooms[1].size(), QSize(150, 150));

    // Within 0.25 s the enlarged view is left alone; the labels follow every move.
    now += 0.1;
    CursorReadout(kCellLon, kCellLat, false);
    EXPECT_EQ(zooms.size(), 2u);
    EXPECT_EQ(shown.size(), 2u);
    now += 0.2;
    // The limit counts from the last drawing, not the last move: 0.3 s have passed since the
    // drawing at 100, though only 0.2 s since the previous call.
    CursorReadout(kCellLon, kCellLat, false);
    EXPECT_EQ(zooms.size(), 4u);

    // At the west edge the two western columns lie outside the grid.
    CursorReadout(-50, kCellLat, false);
    // Longitude -50 is column 0, so these two stand for columns -2 and -1.
    EXPECT_EQ(shown.back().cells[10], "-");
    EXPECT_EQ(shown.back().cells[11], "-");
    EXPECT_EQ(shown.back().cells[12], "500");
    // The clock reads the local variable now, so it has to be removed before the test returns.
    SetBusyClock(nullptr);
}
