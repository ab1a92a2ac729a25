// A map extracted end to end from two database layers written byte by byte in the test from
// their published layouts, composed through the support library and saved with its side files:
// - layer 0, SRTM ".hgt" (3 arc seconds): 1201 x 1201 big-endian two's-complement 16-bit samples,
//   rows from the north edge southward, samples from the west edge eastward, -32768 a void;
// - layer 1, DTED level 0 (MIL-PRF-89020B): an 80-byte UHL, a 648-byte DSI and a 2700-byte ACC
//   record, then one data record per longitude line from west to east (sentinel 0xAA, 3-byte
//   block count, 2-byte longitude and latitude counts, 121 posts from south to north as big-endian
//   sign-and-magnitude 16-bit values, -32767 a void, and a 4-byte sum of the record's bytes).
// Both fixtures are planes in their sample indices, so the bilinear value of any cell is the
// plane's value at the cell centre: the extracted grid can be checked cell by cell.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>

#include <cmath>
#include <string>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/uiservices.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "pictures/picsave.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "terrain/extractmap.h"
#include "terrain/maphistory.h"
#include "testsupport.h"

namespace vantrel {
namespace {

// SRTM tile N45E012: sample (col, row) = 100 + col + 2 (1200 - row); voids east of column 800
// and in the north-west corner (columns below 300, rows below 500).
bool SrtmVoid(int col, int row) { return col > 800 || (col < 300 && row < 500); }
double SrtmPlane(double col, double row) { return 100 + col + 2 * (1200 - row); }
// True when the four samples around a fractional sample position are all valid.
bool SrtmSamplesValid(double col, double row) {
    const int c = static_cast<int>(std::floor(col)), r = static_cast<int>(std::floor(row));
    return !SrtmVoid(c, r) && !SrtmVoid(c + 1, r) && !SrtmVoid(c, r + 1) && !SrtmVoid(c + 1, r + 1);
}

// DTED cell E012/N45 level 0 (30" posts, 121 x 121): post (line i, post j) = 3000 + 2 i + 3 j;
// lines west of line 40 void.
bool DtedVoid(int line) { return line < 40; }
double DtedPlane(double line, double post) { return 3000 + 2 * line + 3 * post; }

std::string BE16(int v) {
    const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    return {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
}
std::string SM16(int v) {
    const uint16_t u = static_cast<uint16_t>(((v < 0 ? -v : v) & 0x7FFF) | (v < 0 ? 0x8000 : 0));
    return {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
}
std::string Padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string SrtmTile() {
    std::string s;
    s.reserve(1201 * 1201 * 2);
    for (int row = 0; row < 1201; ++row)
        for (int col = 0; col < 1201; ++col)
            s += BE16(SrtmVoid(col, row) ? -32768 : static_cast<int>(SrtmPlane(col, row)));
    return s;
}

std::string DtedCell() {
    // UHL: origin longitude at 4 and latitude at 12 (DDDMMSSH), intervals at 20 and 24 (tenths of
    // a second), accuracy at 28, security code at 32, reference at 35, counts at 47 and 51.
    std::string uhl = "UHL1" + std::string("0120000E") + "0450000N" + "0300" + "0300" + "NA  " + "U  " +
                      Padded("", 12) + "0121" + "0121" + "0";
    std::string out = Padded(uhl, 80) + Padded("DSIU", 648) + Padded("ACC", 2700);
    for (int i = 0; i < 121; ++i) {
        std::string rec;
        rec += static_cast<char>(0xAA);
        rec += std::string{0, static_cast<char>(i >> 8), static_cast<char>(i & 0xFF)};
        rec += std::string{static_cast<char>(i >> 8), static_cast<char>(i & 0xFF)};
        rec += std::string{0, 0};
        for (int j = 0; j < 121; ++j) rec += SM16(DtedVoid(i) ? -32767 : static_cast<int>(DtedPlane(i, j)));
        uint32_t sum = 0;
        for (unsigned char c : rec) sum += c;
        rec += std::string{static_cast<char>(sum >> 24), static_cast<char>((sum >> 16) & 0xFF),
                           static_cast<char>((sum >> 8) & 0xFF), static_cast<char>(sum & 0xFF)};
        out += rec;
    }
    return out;
}

class Host : public PictureHost {
public:
    QMdiArea area;
    QMdiArea* MdiArea() override { return &area; }
};

TEST(ExtractEndToEnd, SrtmAndDtedLayeredIntoOneMapPicture) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    test::ScriptedUi().Clear();
    const std::string root = test::TempDir() + "/e2e";
    ASSERT_TRUE(test::WriteFileBytes(root + "/srtm/N45E012.hgt", SrtmTile()));
    ASSERT_TRUE(test::WriteFileBytes(root + "/dted/E012/N45.DT0", DtedCell()));

    Host host;
    host.area.resize(800, 600);
    SetPictureHost(&host);
    const std::string out = test::ArtifactDir();
    std::string pictureName;
    frmPic* window = nullptr;
    ExtractMapHooks hooks;
    hooks.prepareMapColors = [] { PrepareMapColors(); };
    // What the application's hook does: a map picture window for the name, the map composed into it.
    hooks.drawMapPicture = [&](const std::string& name) {
        pictureName = name;
        window = OpenPicture(name, -1, false);
        ASSERT_NE(window, nullptr);
        CurrentPicture = window;
        FIBITMAP* dib = ComposeMapBitmap();
        ASSERT_NE(dib, nullptr);
        window->Picture1->SetAutoRedraw(true);
        ASSERT_TRUE(BitmapToPicture(*window->Picture1, dib));
        UnloadBitmap(dib);
        PictureMembers& m = *window;
        m.Pictype = 1;
        m.lon1 = MapCorners.lon1, m.lat1 = MapCorners.lat1, m.lon2 = MapCorners.lon2, m.lat2 = MapCorners.lat2;
        m.lon3 = MapCorners.lon3, m.lat3 = MapCorners.lat3, m.lon4 = MapCorners.lon4, m.lat4 = MapCorners.lat4;
        m.Source = MapFileName;
        m.Mapmode = MapHeader.MapDrawMode;
        m.hmin = MapHeader.MapMinElev, m.hmax = MapHeader.MapMaxElev, m.hmoy = MapHeader.MapMeanElev;
        m.minx = MapHeader.MapColorMinElev, m.maxx = MapHeader.MapColorMaxElev;
        window->PicSet();
        window->PicCentre();
    };
    ExtractHooks() = hooks;

    ClearMapHistory();
    MapFileName = out + "/extract_srtm_dted.map";
    MapColors = {};
    TerrainColorFile = std::string(VANTREL_BIN_DIR) + "/colors.dat";
    SrtmInternetMode = 2;
    MapNoData = -100;
    MapHeaderCopy = MapHeaderRecord{};
    MapHeaderCopy.MapCenterLon = 12.5f;
    MapHeaderCopy.MapCenterLat = 45.5f;
    MapHeaderCopy.MapSizeKm = 35;
    MapHeaderCopy.MapDrawMode = 5;
    ExtractRequest r;
    r.types = {1, 2, 0, 0, 0};
    r.folders = {root + "/", root + "/", "", "", ""};
    r.width = 120;
    r.height = 90;
    r.ignoreMissingFiles = true;
    ASSERT_TRUE(ExtractMap(r)) << test::ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(BusyState, 0);
    ASSERT_EQ(ElevGrid.Width(), 120);
    ASSERT_EQ(ElevGrid.Height(), 90);

    // Cell by cell: the DTED value where its four posts are valid, else the SRTM value where its
    // four samples are, else the fill. Each reader places its file with the file's west and north
    // (SRTM) or south (DTED) edge where it falls between grid lines, and steps from there. Cells
    // within a hundredth of a sample of a void edge are left out (either answer is right there).
    const double lon1 = MapCorners.lon1, lon3 = MapCorners.lon3, lat1 = MapCorners.lat1, lat3 = MapCorners.lat3;
    const double dLon = lon3 - lon1, dLat = lat1 - lat3;
    const double srtmX0 = static_cast<float>((12 - lon1) / dLon * 119);
    const double srtmY0 = static_cast<float>((lat1 - 46) / dLat * 89);
    const double srtmStepX = static_cast<float>(dLon * 1200 / 119), srtmStepY = static_cast<float>(dLat * 1200 / 89);
    const double dtedX0 = (12 - lon1) / dLon * 119, dtedY0 = (45 - lat3) / dLat * 89;
    const double dtedStepX = static_cast<float>(dLon) * 1200.0f / 119.0f / 10;  // level-0 posts: every 10th
    const double dtedStepY = static_cast<float>(dLat) * 1200.0f / 89.0f / 10;
    int dted = 0, srtm = 0, fill = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const double line = (x - dtedX0) * dtedStepX, post = (y - dtedY0) * dtedStepY;
            const double col = (x - srtmX0) * srtmStepX, row = (89 - y - srtmY0) * srtmStepY;
            auto nearEdge = [](double p, double edge) { return std::fabs(p - edge) < 0.01; };
            if (nearEdge(line, 40) || nearEdge(col, 800) || nearEdge(col, 299) || nearEdge(row, 499)) continue;
            const int got = ElevGrid.At(x, y);
            if (!DtedVoid(static_cast<int>(std::floor(line)))) {
                EXPECT_NEAR(got, DtedPlane(line, post), 0.51) << "DTED " << x << "," << y;
                ++dted;
            } else if (SrtmSamplesValid(col, row)) {
                EXPECT_NEAR(got, SrtmPlane(col, row), 0.51) << "SRTM " << x << "," << y;
                ++srtm;
            } else {
                EXPECT_EQ(got, -100) << "fill " << x << "," << y;
                ++fill;
            }
        }
    // All three kinds of cell are there, and the layers overlap (SRTM data under the DTED cells).
    EXPECT_GT(dted, 1000);
    EXPECT_GT(srtm, 1000);
    EXPECT_GT(fill, 20);
    EXPECT_LT((lon1 - 12) * 120, 40);  // SRTM data under the west edge of the DTED data
    EXPECT_GT((lon3 - 12) * 1200, 800);

    // Statistics and colour limits from the library (fill cells skipped).
    EXPECT_GT(MapHeader.MapMinElev, 1000);
    EXPECT_GT(MapHeader.MapMaxElev, 3000);
    EXPECT_EQ(MapHeader.MapColorMinElev, MapHeader.MapMinElev);
    EXPECT_EQ(MapHeader.MapColorMaxElev, MapHeader.MapMaxElev);
    ASSERT_EQ(MapHistoryList.size(), 2u);

    // The picture: named after the new map (a name no file has yet), saved with its side files.
    EXPECT_EQ(MapFileName.rfind(out + "/Novo", 0), 0u) << MapFileName;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(MapFileName)));
    EXPECT_EQ(pictureName, MapFileName.substr(0, MapFileName.size() - 3) + "bmp");
    ASSERT_NE(window, nullptr);
    const std::string png = out + "/extract_srtm_dted.png";
    for (const char* ext : {"png", "dat", "inf", "kml"}) QFile::remove(QString::fromStdString(out + "/extract_srtm_dted." + ext));
    SavePicture(*window, png, true);
    const QImage saved(QString::fromStdString(png));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.width(), 120);
    EXPECT_EQ(saved.height(), 90);
    // The DTED part (east) is higher than the SRTM part (west): brighter colours differ.
    EXPECT_NE(saved.pixel(110, 45), saved.pixel(10, 45));
    for (const char* ext : {"dat", "inf", "kml"})
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out + "/extract_srtm_dted." + ext))) << ext;

    frmPic::SetOwnerClosing(true);
    for (frmPic* w : PictureWindows()) w->CloseWindow();
    frmPic::SetOwnerClosing(false);
    SetPictureHost(nullptr);
    ExtractHooks() = {};
    SetProgramFolder("");
    MapNoData = 0;
}

// The sample tiles of the program folder (zipped, as the mirrors serve them) give a full map
// around the README's centre: every cell read, sea at 0 m, the range above 1000 m.
TEST(ExtractEndToEnd, SampleSrtmTilesOfTheProgramFolder) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    test::ScriptedUi().Clear();
    ExtractHooks() = {};
    ClearMapHistory();
    SrtmInternetMode = 2;
    MapNoData = -100;
    MapHeaderCopy = MapHeaderRecord{};
    MapHeaderCopy.MapCenterLon = -43.1f;
    MapHeaderCopy.MapCenterLat = -22.7f;
    MapHeaderCopy.MapSizeKm = 60;
    ExtractRequest r;
    r.types = {1, 0, 0, 0, 0};
    r.folders[0] = std::string(VANTREL_BIN_DIR) + "/samples/srtm/";
    r.width = 400;
    r.height = 400;
    ASSERT_TRUE(ExtractMap(r));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
    int filled = 0;
    for (size_t k = 0; k < ElevGrid.Size(); ++k) filled += ElevGrid.Data()[k] == -100;
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(MapHeader.MapMinElev, 0);
    EXPECT_GT(MapHeader.MapMaxElev, 1000);
    MapNoData = 0;
}

}  // namespace
}  // namespace vantrel
