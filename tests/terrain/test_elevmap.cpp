/*
 * Checks the elevation map through its global state: a test sizes ElevGrid, sets the header,
 * corners or switches that go with it, calls the function and compares cells, positions or bytes.
 * Grid x runs from the west and y from the south, so the north edge is the highest row. Because
 * the globals outlive a test, several tests put back the no-data value, the corners or a one-cell
 * grid at the end. The grid has to be sized before corners are computed or positions looked up,
 * since both depend on its shape.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/busy.h"
#include "terrain/elevmap.h"
#include "testsupport.h"

using namespace vantrel;

namespace {
constexpr double kDeg = 3.14159265358979 / 180.0;

// Resizes first because the corners are derived from the grid's proportions. ComputeMapCorners may
// also change the header it is given: a size of 0.2 km comes back as 0.5.
void MakeMap(int w, int h, float lon, float lat, float sizeKm) {
    ElevGrid.Resize(w, h);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = lon;
    MapHeader.MapCenterLat = lat;
    MapHeader.MapSizeKm = sizeKm;
    ComputeMapCorners(MapHeader);
}
}  // namespace

TEST(ElevMap, SmallMapIsRaisedToHalfAKilometre) {
    MakeMap(101, 101, 10, 45, 0.2f);
    EXPECT_FLOAT_EQ(MapHeader.MapSizeKm, 0.5f);
    // Degrees of latitude times kDeg times a radius of 6367 km give the north-south length in
    // kilometres.
    EXPECT_NEAR((MapCorners.lat1 - MapCorners.lat3) * kDeg * 6367.0, 0.5, 1e-3);
}

TEST(ElevMap, CornersFollowTheGridShape) {
    MakeMap(401, 401, 0, 60, 100);
    const double ns = MapCorners.lat1 - MapCorners.lat3;
    const double ew = MapCorners.lon2 - MapCorners.lon1;
    // A degree of longitude at 60N is cos 60 = 0.5 times as long as one of latitude, so a square
    // map spans twice as many degrees east-west.
    EXPECT_NEAR(ew / ns, 2.0, 1e-5);
    // Corners run clockwise from the north-west: 1 and 4 share the west edge, 2 and 3 the east, 1
    // and 2 the north, 3 and 4 the south.
    EXPECT_EQ(MapCorners.lon1, MapCorners.lon4);
    EXPECT_EQ(MapCorners.lon2, MapCorners.lon3);
    EXPECT_EQ(MapCorners.lat1, MapCorners.lat2);
    EXPECT_EQ(MapCorners.lat3, MapCorners.lat4);
    // 801 x 401 at the equator spans twice the north-south size east-west (upper bounds 800, 400).
    MakeMap(801, 401, 0, 0, 50);
    const double ewKm = (MapCorners.lon2 - MapCorners.lon1) * kDeg * 6367.0;
    EXPECT_NEAR(ewKm, 100.0, 1e-3);
}

TEST(ElevMap, GridElevationInterpolatesAndRoundsToEvenTenth) {
    ElevGrid.Resize(10, 10);
    MapNoData = -5;
    ElevGrid.At(3, 2) = 100;
    ElevGrid.At(4, 2) = 101;
    float e = 0;
    // Starts at a nonzero value so that the 0 expected below proves the call wrote the class.
    uint8_t c = 9;
    EXPECT_TRUE(GridElevation(3.5f, 2.0f, e, c));
    EXPECT_FLOAT_EQ(e, 100.5f);
    EXPECT_EQ(c, 0);
    EXPECT_TRUE(GridElevation(3.25f, 2.0f, e, c));
    EXPECT_FLOAT_EQ(e, 100.2f);  // 100.25 -> even tenth
    EXPECT_TRUE(GridElevation(3.75f, 2.0f, e, c));
    EXPECT_FLOAT_EQ(e, 100.8f);  // 100.75 -> even tenth
    EXPECT_FALSE(GridElevation(-0.01f, 2.0f, e, c));
    // A position off the map still sets the elevation, to MapNoData, so callers must go by the
    // return value.
    EXPECT_FLOAT_EQ(e, -5.f);
    ElevGrid.At(9, 9) = 77;
    EXPECT_TRUE(GridElevation(9.0f, 9.0f, e, c));  // last row and column are inside
    EXPECT_FLOAT_EQ(e, 77.f);
    // Past the last column or row by a fraction of a cell: off the map.
    EXPECT_FALSE(GridElevation(9.5f, 9.0f, e, c));
    EXPECT_FLOAT_EQ(e, -5.f);
    EXPECT_FALSE(GridElevation(9.0f, 9.01f, e, c));
    EXPECT_FALSE(GridElevation(10.0f, 9.0f, e, c));
    EXPECT_FALSE(GridElevation(NAN, 1.0f, e, c));
    MapNoData = 0;
}

TEST(ElevMap, LandClassOnlyWithMatchingLandGrid) {
    ElevGrid.Resize(10, 10);
    LandGrid.Resize(10, 10);
    LandGrid.At(2, 3) = 7;
    float e;
    uint8_t c;
    LandcoverOn = true;
    // The land class is not interpolated or rounded: 2.9, 3.9 takes cell 2, 3, where the nearest
    // cell would be 3, 4.
    GridElevation(2.9f, 3.9f, e, c);
    EXPECT_EQ(c, 7);
    // One row fewer than the elevation grid is enough to turn the class to 0.
    LandGrid.Resize(10, 9);
    GridElevation(2.9f, 3.9f, e, c);
    EXPECT_EQ(c, 0);
    LandcoverOn = false;
    LandGrid.Resize(10, 10);
    // Set again so that the sizes match and the class is present, leaving the switch as the only
    // reason for 0.
    LandGrid.At(2, 3) = 7;
    GridElevation(2.9f, 3.9f, e, c);
    EXPECT_EQ(c, 0);
    LandGrid.Resize(1, 1);
}

TEST(ElevMap, LatLonToGridCellAcrossTheAntimeridian) {
    ElevGrid.Resize(101, 101);
    // West edge at -181: 179.5 is the same meridian as -180.5, half a degree in. With 100 steps
    // over 2 degrees that is column 25.
    MapCorners = {-181, -179, -179, -181, 1, 1, -1, -1, 0};
    float x, y, e;
    uint8_t c;
    EXPECT_TRUE(LatLonToGridCell(179.5f, 0, x, y, e, 0, c));
    EXPECT_NEAR(x, 25.0, 1e-3);
    EXPECT_NEAR(y, 50.0, 1e-3);
    // Now the east edge passes 180: -179.75 counts as 180.25, which is 0.75 of the one-degree
    // width, column 75.
    MapCorners = {179.5f, 180.5f, 180.5f, 179.5f, 1, 1, -1, -1, 0};
    EXPECT_TRUE(LatLonToGridCell(-179.75f, 0, x, y, e, 0, c));
    EXPECT_NEAR(x, 75.0, 1e-3);
}

TEST(ElevMap, LatLonToGridCellRoundsHalvesToEvenAndReportsOutside) {
    ElevGrid.Resize(101, 101);
    MapNoData = 12;
    MapCorners = {0, 100, 100, 0, 100, 100, 0, 0, 0};
    float x, y, e;
    uint8_t c;
    // One cell per degree here, and the 1 asks for whole cells: 10.5 goes down to 10 and 11.5 up
    // to 12. Calls passing 0 keep the fraction.
    LatLonToGridCell(10.5f, 11.5f, x, y, e, 1, c);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(y, 12.f);
    EXPECT_FALSE(LatLonToGridCell(50, 120, x, y, e, 0, c));
    // The row is not clamped to the grid even though the position is reported as outside.
    EXPECT_GT(y, 100.f);
    EXPECT_EQ(e, 12.f);
    EXPECT_EQ(c, 0);
    MapNoData = 0;
}

TEST(ElevMap, LibraryBlockLayout) {
    MapHeaderRecord h;
    h.MapCenterLon = 1.5f;
    h.MapDrawMode = -2;
    h.MapLight = 335;
    h.MapContours = 5;
    h.MapOptions = 3;
    h.MapMeanElev = 250.25f;
    h.MapSpareByte = 0xAB;
    h.MapSpareChar = 'Q';
    const auto b = ToLibraryBlock(h);
    ASSERT_EQ(b.size(), 56u);
    EXPECT_EQ(b[0], 0x00); EXPECT_EQ(b[1], 0x00); EXPECT_EQ(b[2], 0xC0); EXPECT_EQ(b[3], 0x3F);  // 1.5f
    // The draw mode takes two bytes, low byte first; a 32-bit -2 would also put FF in bytes 14 and
    // 15.
    EXPECT_EQ(b[12], 0xFE); EXPECT_EQ(b[13], 0xFF);
    EXPECT_EQ(b[14], 0); EXPECT_EQ(b[15], 0);
    // MapLight is stored as a float, so 335 shows its two high bytes here, not an integer pattern.
    EXPECT_EQ(b[34], 0xA7); EXPECT_EQ(b[35], 0x43);  // 335.0f = 0x43A78000
    EXPECT_EQ(b[36], 5); EXPECT_EQ(b[37], 3);
    EXPECT_EQ(b[52], 0xAB); EXPECT_EQ(b[53], 'Q');
    const MapHeaderRecord r = FromLibraryBlock(b.data());
    EXPECT_EQ(r.MapCenterLon, 1.5f);
    EXPECT_EQ(r.MapDrawMode, -2);
    EXPECT_EQ(r.MapMeanElev, 250.25f);
    EXPECT_EQ(r.MapSpareChar, 'Q');
}

TEST(ElevMap, FillElevationGridCancelKeepsFilledColumns) {
    ElevGrid.Resize(40, 5);
    auto& ui = test::ScriptedUi();
    ui.Clear();
    int yields = 0;
    // Cancel at the second progress step after the first column was filled.
    ui.yieldAction = [&] {
        // The && keeps yields from counting until the first column holds 42; the second count then
        // clears BusyState, which is the cancel signal.
        if (ElevGrid.At(0, 0) == 42 && ++yields == 2) BusyState = 0;
    };
    EXPECT_FALSE(FillElevationGrid(42));
    EXPECT_EQ(ElevGrid.At(0, 4), 42);
    EXPECT_EQ(ElevGrid.At(8, 0), 42);
    // The fill goes column by column from the west, so the last column still has its value from
    // Resize.
    EXPECT_EQ(ElevGrid.At(39, 0), 0);
    ui.Clear();
    EXPECT_TRUE(FillElevationGrid(7));
    EXPECT_EQ(ElevGrid.At(39, 4), 7);
    EXPECT_EQ(BusyState, 0);
}

TEST(ElevMap, FillElevationGridEveryCellOfOddSizes) {
    auto& ui = test::ScriptedUi();
    ui.Clear();
    // Only the first element names its type; the bare braces after it take the pair type from
    // there.
    for (const auto& [w, h] : {std::pair{1, 1}, {2, 7}, {9, 3}, {43, 5}, {17, 1}}) {
        ElevGrid.Resize(w, h);
        ASSERT_TRUE(FillElevationGrid(-9)) << w << " x " << h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(ElevGrid.At(x, y), -9) << w << " x " << h << " at " << x << "," << y;
    }
}

namespace vantrel {

// The grid's cells without data: marked one by one or taken as a whole mask of the grid's size,
// forgotten by a resize; a position rests on one when a cell it weighs above 0 is one.
TEST(ElevMap, VoidMaskAndThePositionsThatRestOnIt) {
    ElevationGrid g;
    g.Resize(4, 3);
    EXPECT_FALSE(g.HasVoids());
    EXPECT_FALSE(g.SetVoidMask(std::vector<uint8_t>(11, 1)));  // not the grid's size
    EXPECT_FALSE(g.HasVoids());
    g.MarkVoid(2, 1);
    // Marking a cell twice must not raise the count.
    g.MarkVoid(2, 1);
    g.MarkVoid(9, 9);  // off the grid: nothing
    EXPECT_EQ(g.VoidCount(), 1);
    EXPECT_TRUE(g.IsVoid(2, 1));
    std::vector<uint8_t> mask(12, 0);
    // Any nonzero byte means void and is stored as 1. The mask replaces earlier marks, so cell 2,
    // 1 is clear afterwards.
    mask[0] = 7;
    ASSERT_TRUE(g.SetVoidMask(mask));
    EXPECT_EQ(g.VoidCount(), 1);
    EXPECT_EQ(g.VoidMask()[0], 1);
    EXPECT_FALSE(g.IsVoid(2, 1));
    // Even a resize to the same dimensions drops the marks.
    g.Resize(4, 3);
    EXPECT_FALSE(g.HasVoids());

    ElevGrid.Resize(4, 3);
    ElevGrid.MarkVoid(2, 1);
    const struct {
        float x, y;
        bool onVoid;
    } cases[] = {
        {2, 1, true},      {1.5f, 1, true},  {1, 1, false},   {1.5f, 0.5f, true}, {1.5f, 1.5f, true},
        {3, 1, false},     {2.5f, 2, false}, {1, 0.9f, false}, {1.9f, 0, false},  {-1, 1, false},
        {1.99f, 0.01f, true},
    };
    // At 1.99, 0.01 the void cell weighs only 0.99 x 0.01, yet that counts. At 1, 0.9 column 2
    // weighs exactly 0, so the position is clear.
    for (const auto& c : cases) EXPECT_EQ(GridVoidAt(c.x, c.y), c.onVoid) << c.x << "," << c.y;
    EXPECT_EQ(GridVoidsOnLine(0, 1, 0.5f, 0, 6), 3);  // x = 1.5, 2 and 2.5 along y = 1
    // A unit's ground: terrain off the void only (positions in degrees on a map of 1-degree cells).
    const MapCornersRecord corners = MapCorners;
    // Three degrees over 3 column steps and two over 2 row steps: 12, 21 falls on cell 2, 1, the
    // void.
    MapCorners.lon1 = MapCorners.lon4 = 10, MapCorners.lon2 = MapCorners.lon3 = 13;
    MapCorners.lat1 = MapCorners.lat2 = 22, MapCorners.lat3 = MapCorners.lat4 = 20;
    // Filling sets elevations but leaves the void marks, which the checks below rely on.
    ElevGrid.Fill(500);
    float elev = 0;
    EXPECT_TRUE(MapTerrainAt(11, 21, elev));
    EXPECT_EQ(elev, 500);
    EXPECT_FALSE(MapTerrainAt(12, 21, elev));    // on the void cell
    EXPECT_FALSE(MapTerrainAt(11.5f, 21, elev)); // half on it
    EXPECT_FALSE(MapTerrainAt(14, 21, elev));    // off the map
    MapCorners = corners;
    ElevGrid.Resize(1, 1);
}

}  // namespace vantrel
