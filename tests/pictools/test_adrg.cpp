// ADRG raster maps: the headers read from bytes written by hand, hostile headers refused with a
// reason, the support library's tile entry drawing inside its buffer only, and the merge into a
// picture (tile numbering, empty positions, a picture reaching north of the image, two
// distributions, nothing found, Stop, and the sample picture).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "mapworld.h"
#include "adrg_fixture.h"
#include "gdaltools.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "pictools/adrg.h"
#include "pictools/mergetarget.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "scriptedkeep.h"

using namespace vantrel;
using namespace vantrel::test;
using vantrel::test::adrg::Distribution;

namespace {

std::string NewFolder(const std::string& what) {
    static int run = 0;
    const std::string f = TempDir() + "/Área de Trabalho/adrg" + std::to_string(++run) + what;
    QDir().mkpath(PathToQ(f));
    return f;
}

vnwdlx32::GetAdrgFn Entry() {
    if (!Support().IsLoaded()) Support().Load(std::string(VANTREL_BIN_DIR) + "/");
    return reinterpret_cast<vnwdlx32::GetAdrgFn>(Support().Entry("getadrg"));
}

struct AdrgEnv {
    PictureEnv pics;
    ScriptedKeep keep;
    std::string saved = AdrgFolder;
    AdrgEnv() {
        MergeContrast = MergeBrightness = 1;
        SetGetAdrgEntry(Entry());
    }
    ~AdrgEnv() {
        AdrgFolder = saved;
        ScriptedUi().yieldAction = nullptr;
        SetGetAdrgEntry(nullptr);
    }
};

frmPic* Picture(int w, int h, float lonW, float lonE, float latS, float latN) {
    frmPic* win = BoxPicture(lonW, lonE, latS, latN, w, h, pictype::FourCorners, 0x808080);
    win->Source = "Mapa";
    return win;
}

uint32_t At(frmPic* w, int x, int y) { return w->Picture1->screenImage(false).pixel(x, y) & 0xFFFFFF; }

}  // namespace

TEST(AdrgHeader, ReadFromHandWrittenBytes) {
    const std::string folder = NewFolder("");
    Distribution d;
    d.tif = 'Y';
    d.lso = "-0463000.00";
    d.pso = "+051530.00";
    d.arv = "00046080";
    d.index = {"00004", "00000", "00001", "99999"};
    ASSERT_TRUE(d.Write(folder));
    std::string problem;
    const std::string image = ReadAdrgHeader(folder, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(image, folder + "/ABCD0101/ABCD0101.IMG") << "names are found without regard to case";
    EXPECT_FLOAT_EQ(AdrgHeader.originLon, -46.5f);
    EXPECT_FLOAT_EQ(AdrgHeader.originLat, 5.0f + 15.5f / 60.0f);
    EXPECT_DOUBLE_EQ(AdrgHeader.pixelsPerDegLon, 128.0);
    EXPECT_DOUBLE_EQ(AdrgHeader.pixelsPerDegLat, 256.0);
    EXPECT_EQ(AdrgHeader.tileRows, 2);
    EXPECT_EQ(AdrgHeader.tileColumns, 2);
    EXPECT_EQ(TileIndex.At(0, 0), 4);
    EXPECT_EQ(TileIndex.At(0, 1), 0);
    EXPECT_EQ(TileIndex.At(1, 0), 1);
    EXPECT_EQ(TileIndex.At(1, 1), 99999) << "tile numbers are not cut to 16 bits";

    // Numbered consecutively without an index; the name with blanks finds its folder without them.
    Distribution n;
    n.name = "XY01    ";
    n.bad = "XY01.IMG";
    n.nfl = "003";
    ASSERT_TRUE(n.Write(folder + "/b"));
    ASSERT_NE(ReadAdrgHeader(folder + "/b"), "");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(TileIndex.At(r, c), r * 2 + c + 1);
    EXPECT_EQ(ReadAdrgHeader(folder + "/none", &problem), "");
    EXPECT_EQ(problem, "") << "a folder without transmittal header is no distribution, not a damaged one";
}

TEST(AdrgHeader, HostileHeadersAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::function<void(Distribution&)> spoil;
    } cases[] = {
        {"letters in ARV", [](Distribution& d) { d.arv = "0009Z160"; }},
        {"zero BRV", [](Distribution& d) { d.brv = "00000000"; }},
        {"letters in LSO", [](Distribution& d) { d.lso = "-04700A0.00"; }},
        {"minutes 75", [](Distribution& d) { d.lso = "-0477500.00"; }},
        // One past each field's range: minutes 61, seconds 60.01 (60.00 is GDAL's), in either origin.
        {"longitude minutes 61", [](Distribution& d) { d.lso = "-0476100.00"; }},
        {"longitude seconds 60.01", [](Distribution& d) { d.lso = "-0470060.01"; }},
        {"longitude seconds 99.99", [](Distribution& d) { d.lso = "-0470099.99"; }},
        {"latitude minutes 61", [](Distribution& d) { d.pso = "-226100.00"; }},
        {"latitude seconds 60.01", [](Distribution& d) { d.pso = "-220060.01"; }},
        {"latitude 95", [](Distribution& d) { d.pso = "+950000.00"; }},
        {"longitude 200", [](Distribution& d) { d.lso = "+2000000.00"; }},
        {"longitude 181", [](Distribution& d) { d.lso = "+1810000.00"; }},
        {"longitude -180 0 0.01", [](Distribution& d) { d.lso = "-1800000.01"; }},
        {"latitude 91", [](Distribution& d) { d.pso = "+910000.00"; }},
        {"latitude -90 0 0.01", [](Distribution& d) { d.pso = "-900000.01"; }},
        // One past each field's range: seconds 60.00 are written by GDAL, more are none.
        {"LSO seconds 60.01", [](Distribution& d) { d.lso = "-0470060.01"; }},
        {"LSO seconds 99.99", [](Distribution& d) { d.lso = "-0470099.99"; }},
        {"PSO seconds 60.01", [](Distribution& d) { d.pso = "-220060.01"; }},
        {"PSO minutes 61", [](Distribution& d) { d.pso = "-226100.00"; }},
        {"NFL text", [](Distribution& d) { d.nfl = "x2 "; }},
        {"BAD ../x", [](Distribution& d) { d.bad = "../x"; }},
        {"BAD with separator", [](Distribution& d) { d.bad = "a/b.img"; }},
        {"BAD with a control character", [](Distribution& d) { d.bad = std::string("AB\x01.IMG"); }},
        {"name ..", [](Distribution& d) { d.name = "..      "; d.folderName = "x"; }},
        {"name with NUL", [](Distribution& d) { d.name = std::string("AB\0D0101", 8); d.folderName = "AB"; }},
        {"index shorter than NFL x NFC",
         [](Distribution& d) {
             d.tif = 'Y';
             d.nfl = d.nfc = "999";
             d.index = {"00001", "00002"};
         }},
        {"index text", [](Distribution& d) { d.tif = 'Y'; d.index = {"00001", "0A002", "00003", "00004"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = NewFolder("");
        Distribution d;
        c.spoil(d);
        ASSERT_TRUE(d.Write(folder));
        std::string problem;
        EXPECT_EQ(ReadAdrgHeader(folder, &problem), "");
        EXPECT_NE(problem, "");
    }
}

TEST(AdrgHeader, EveryCutOfEitherHeaderIsSafe) {
    const std::string folder = NewFolder("");
    Distribution d;
    d.tif = 'Y';
    d.index = {"00001", "00002", "00003", "00004"};
    ASSERT_TRUE(d.Write(folder));
    const std::string thf = d.Thf(), gen = d.Gen();
    for (size_t n = 0; n < gen.size(); ++n) {
        ASSERT_TRUE(WriteFileBytes(folder + "/ABCD0101/ABCD0101.GEN", gen.substr(0, n)));
        const std::string got = ReadAdrgHeader(folder);
        // The last field terminator is the only byte the index can lose.
        if (n + 1 < gen.size()) {
            EXPECT_EQ(got, "") << n;
        }
    }
    ASSERT_TRUE(WriteFileBytes(folder + "/ABCD0101/ABCD0101.GEN", gen));
    const size_t anchor = thf.find(std::string(1, adrg::FT) + "VTH01") + 1;
    for (size_t n = 0; n < thf.size(); ++n) {
        ASSERT_TRUE(WriteFileBytes(folder + "/TRANSH01.THF", thf.substr(0, n)));
        const std::string got = ReadAdrgHeader(folder);
        if (n < anchor + 253) {
            EXPECT_EQ(got, "") << n;
        } else {
            EXPECT_NE(got, "") << n;
        }
    }
}

TEST(AdrgTileEntry, DrawsScaledTilesInsideTheBufferOnly) {
    const vnwdlx32::GetAdrgFn getadrg = Entry();
    ASSERT_NE(getadrg, nullptr);
    const std::string folder = NewFolder("");
    Distribution d;
    d.tiles = 3;
    d.colour = [](int k, int r, int c) { return uint32_t(c) << 16 | uint32_t(r) << 8 | uint32_t(k); };
    ASSERT_TRUE(d.Write(folder));
    const std::string img = folder + "/ABCD0101/ABCD0101.IMG";
    constexpr int W = 50, H = 40, guard = 64;
    constexpr uint32_t mark = 0xA5A5A5A5;
    std::vector<uint32_t> memory(W * H + 2 * guard, mark);
    uint32_t* buffer = memory.data() + guard;
    auto px = [&](int x, int y) { return buffer[y * W + x]; };
    auto guardsIntact = [&] {
        for (int i = 0; i < guard; ++i)
            if (memory[i] != mark || memory[memory.size() - 1 - i] != mark) return false;
        return true;
    };
    // Scale 1 at a negative position: pixel (0, 0) is tile pixel row 20, column 10.
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 2, -10, -20, 1, 1), W * H);
    EXPECT_EQ(px(0, 0), 0x0A1402u);
    EXPECT_EQ(px(49, 39), uint32_t(59) << 16 | uint32_t(59) << 8 | 2u);
    // Two image pixels a column, half a pixel a row: 64 columns and 256 rows.
    std::fill(buffer, buffer + W * H, 0u);
    // Each buffer pixel takes the mean of the image pixels inside it, magnified the one under its
    // centre: buffer column 23 is image columns 6 and 7 (6.5 rounds up), row 9 (4.5 rows in)
    // image row 2.
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 1, 20, 5, 0.5f, 2), 30 * 35);
    EXPECT_EQ(px(19, 10), 0u);
    EXPECT_EQ(px(20, 5), uint32_t(1) << 16 | 1u);
    EXPECT_EQ(px(23, 9), uint32_t(7) << 16 | uint32_t(2) << 8 | 1u);
    // Four image pixels a buffer pixel each way: the mean of 4 x 4 (columns and rows 4..7 give 5.5,
    // rounded up).
    std::fill(buffer, buffer + W * H, 0u);
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 1, 0, 0, 4, 4), 32 * 32);
    EXPECT_EQ(px(1, 1), uint32_t(6) << 16 | uint32_t(6) << 8 | 1u);
    EXPECT_EQ(px(32, 0), 0u);
    // Past the buffer, a tile the file does not hold, arguments that cannot be used: nothing.
    std::fill(buffer, buffer + W * H, 0u);
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 0, W, 0, 1, 1), 0);
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 0, -128, 0, 1, 1), 0);
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 3, 0, 0, 1, 1), vnwdlx32::kAdrgNoTile);
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 0x7FFFFFFF, 0, 0, 1, 1), vnwdlx32::kAdrgNoTile);
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 0, 0, 0, 0, 1), vnwdlx32::kAdrgBadArguments);
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 0, 0, 0, 1, std::nanf("")), vnwdlx32::kAdrgBadArguments);
    EXPECT_EQ(getadrg(nullptr, buffer, W, H, 0, 0, 0, 1, 1), vnwdlx32::kAdrgBadArguments);
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(buffer[i], 0u);
    // The image file cut at every length in its header and around the tiles.
    const std::string bytes = d.Img();
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 400; ++n) cuts.push_back(n);
    const size_t tilesEnd = bytes.size() - 1;  // the image field's terminator follows the tiles
    for (size_t n : {tilesEnd - 1, tilesEnd - 49152}) cuts.push_back(n);
    for (size_t n : cuts) {
        ASSERT_TRUE(WriteFileBytes(img, bytes.substr(0, n)));
        const int32_t got = getadrg(img.c_str(), buffer, W, H, 2, 0, 0, 1, 1);
        EXPECT_EQ(got, vnwdlx32::kAdrgNoTile) << n;
    }
    // A record after the image field (the file goes on past the field's own length): the tile
    // numbered the field's tile count is still none, the last one is drawn.
    std::string more = bytes + std::string("0100000000D     00000000") + std::string(2 * 49152, '\x55');
    ASSERT_TRUE(WriteFileBytes(img, more));
    std::fill(buffer, buffer + W * H, 0u);
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 3, 0, 0, 1, 1), vnwdlx32::kAdrgNoTile);
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(buffer[i], 0u) << "nothing drawn from past the field";
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 2, -10, -20, 1, 1), W * H);
    // Tiny scales reach far but stay in the buffer.
    ASSERT_TRUE(WriteFileBytes(img, bytes));
    EXPECT_EQ(getadrg(img.c_str(), buffer, W, H, 0, -5, -5, 1e-6f, 1e-6f), W * H);
    EXPECT_TRUE(guardsIntact());
}

TEST(AdrgMerge, TilesByNumberEmptyPositionsWhiteNorthOfTheImageSkipped) {
    AdrgEnv env;
    // Numbered tiles: the quadrants show tiles 0 1 / 2 3.
    {
        const std::string folder = NewFolder("");
        ASSERT_TRUE(Distribution{}.Write(folder));
        AdrgFolder = folder;
        frmPic* w = Picture(64, 64, -47, -46, -23, -22);
        MergeAdrg(0, w);
        EXPECT_EQ(At(w, 10, 10), Distribution::TileColour(0));
        EXPECT_EQ(At(w, 54, 10), Distribution::TileColour(1));
        EXPECT_EQ(At(w, 10, 54), Distribution::TileColour(2));
        EXPECT_EQ(At(w, 54, 54), Distribution::TileColour(3));
        ASSERT_EQ(env.keep.questions.size(), 1u);
        EXPECT_EQ(LangToUtf8(env.keep.questions[0]), "Manter ADRG na imagem ?");
        EXPECT_EQ(MergeTargetBox.data(), w->Picture1);
        EXPECT_EQ(BusyState, 0);
        EXPECT_EQ(TileIndex.Rows() * TileIndex.Columns(), 1);
    }
    // An index with an empty position; the picture's north edge half a degree north of the origin.
    {
        const std::string folder = NewFolder("");
        Distribution d;
        d.tif = 'Y';
        d.index = {"00004", "00000", "00001", "00002"};
        ASSERT_TRUE(d.Write(folder));
        AdrgFolder = folder;
        frmPic* w = Picture(64, 96, -47, -46, -23, -21.5f);
        MergeAdrg(0, w);
        EXPECT_EQ(At(w, 10, 10), 0x808080u) << "north of the image the picture stays as it was";
        EXPECT_EQ(At(w, 10, 45), Distribution::TileColour(3));
        EXPECT_EQ(At(w, 54, 45), 0x808080u) << "index 0: no tile, the picture as it was";
        EXPECT_EQ(At(w, 10, 85), Distribution::TileColour(0));
        EXPECT_EQ(At(w, 54, 85), Distribution::TileColour(1));
    }
}

TEST(AdrgMerge, TwoDistributionsTheLaterOnTop) {
    AdrgEnv env;
    const std::string folder = NewFolder("");
    Distribution a, b;
    a.name = b.name = "ABCD0101";
    b.tif = 'Y';
    b.index = {"00000", "00002", "00003", "00004"};
    b.colour = [](int k, int, int) { return Distribution::TileColour(k + 5); };
    ASSERT_TRUE(a.Write(folder + "/d1"));
    ASSERT_TRUE(b.Write(folder + "/d2"));
    ASSERT_TRUE(WriteFileBytes(folder + "/leiame.txt", "texto"));
    AdrgFolder = folder;
    frmPic* w = Picture(64, 64, -47, -46, -23, -22);
    MergeAdrg(0, w);
    EXPECT_EQ(At(w, 10, 10), Distribution::TileColour(0)) << "the earlier one where the later has no tile";
    EXPECT_EQ(At(w, 54, 10), Distribution::TileColour(6));
    EXPECT_EQ(At(w, 54, 54), Distribution::TileColour(8));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST(AdrgMerge, NothingFoundDamagedNamedStopLeavesThePicture) {
    AdrgEnv env;
    // "c": the root of the file tree, and the message shows the text alone.
    AdrgFolder = "c";
    frmPic* w = Picture(32, 32, -47, -46, -23, -22);
    MergeAdrg(0, w);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Nenhum arquivo ADRG encontrado em\r\nc");
    EXPECT_EQ(At(w, 10, 10), 0x808080u);
    EXPECT_TRUE(env.keep.questions.empty());

    // A damaged distribution beside a good one: drawn, then named in one message.
    const std::string folder = NewFolder("");
    ASSERT_TRUE(Distribution{}.Write(folder + "/boa"));
    Distribution bad;
    bad.bad = "../x";
    ASSERT_TRUE(bad.Write(folder + "/ruim"));
    AdrgFolder = folder;
    ScriptedUi().Clear();
    MergeAdrg(0, w);
    EXPECT_EQ(At(w, 5, 5), Distribution::TileColour(0));
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("ruim"), std::string::npos);

    // Tiles the image file does not hold draw nothing: no warp, no question.
    const std::string empty = NewFolder("");
    Distribution none;
    none.tif = 'Y';
    none.index = {"99999", "00000", "00000", "32768"};
    ASSERT_TRUE(none.Write(empty));
    AdrgFolder = empty;
    frmPic* g = Picture(32, 32, -47, -46, -23, -22);
    env.keep.questions.clear();
    MergeAdrg(0, g);
    EXPECT_EQ(At(g, 10, 10), 0x808080u);
    EXPECT_TRUE(env.keep.questions.empty());

    // Stop while tiles are drawn.
    AdrgFolder = folder + "/boa";
    ScriptedUi().Clear();
    ScriptedUi().yieldAction = [] {
        if (BusyState > 0) BusyState = 0;
    };
    MergeAdrg(0, g);
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(At(g, 10, 10), 0x808080u);
    EXPECT_TRUE(env.keep.questions.empty());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // Corners enclosing no area: the picture as it was.
    frmPic* flat = Picture(32, 32, -47, -47, -23, -22);
    MergeAdrg(0, flat);
    EXPECT_EQ(At(flat, 10, 10), 0x808080u);
    EXPECT_EQ(BusyState, 0);
}

TEST(AdrgMerge, OverTheSampleMapPicture) {
    AdrgEnv env;
    frmPic* w = OpenPicture(std::string(VANTREL_BIN_DIR) + "/samples/sample.bmp", pictype::FourCorners, false);
    ASSERT_NE(w, nullptr);
    w->Pictype = pictype::FourCorners;
    w->lon1 = w->lon4 = -47.2f;
    w->lon2 = w->lon3 = -46.6f;
    w->lat1 = w->lat2 = -22.6f;
    w->lat3 = w->lat4 = -23.1f;
    const std::string folder = NewFolder("");
    Distribution d;
    d.lso = adrg::Angle(-47.25, 3);
    d.pso = adrg::Angle(-22.55, 2);
    d.arv = d.brv = "00138240";  // 384 pixels a degree: 3 x 3 tiles reach 1 degree
    d.nfl = d.nfc = "003";
    d.tiles = 9;
    d.colour = [](int k, int r, int c) {
        return ((r / 16 + c / 16) % 2) ? Distribution::TileColour(k) : 0xFFFFFFu;
    };
    ASSERT_TRUE(d.Write(folder));
    // The same distribution kept beside the screenshot, for a look with other readers.
    ASSERT_TRUE(d.Write(ArtifactDir() + "/adrg-distribution"));
    AdrgFolder = folder;
    const QImage before = w->Picture1->screenImage(false).copy();
    MergeAdrg(2, w);
    const QImage after = w->Picture1->screenImage(false);
    int changed = 0;
    for (int y = 0; y < after.height(); y += 4)
        for (int x = 0; x < after.width(); x += 4) changed += (after.pixel(x, y) != before.pixel(x, y));
    EXPECT_GT(changed, after.width() * after.height() / 16 / 4);
    ASSERT_FALSE(GrabAndSave(*w->Picture1, "adrg_merge_sample.png").isNull());
}

// ---------------------------------------------------------------------------------------------
// A distribution as gdal_translate -of ADRG writes it (everything beside TRANSH01.THF, the image
// padded to whole tiles with black, the corners of what it shows in the general information
// record), from a white picture with 7 x 7 black marks of 3 x 3 pixels. 300 image pixels a degree.

namespace {

constexpr int kImgW = 280, kImgH = 196;
constexpr double kWest = -47, kNorth = -22, kPpd = 300;

int MarkX(int k) { return 20 + 40 * k; }
int MarkY(int k) { return 14 + 28 * k; }
double MarkLon(int k) { return kWest + (MarkX(k) + 0.5) / kPpd; }
double MarkLat(int k) { return kNorth - (MarkY(k) + 0.5) / kPpd; }

// img as a distribution gdal_translate writes in folder (TRANSH01.THF, name.GEN and .IMG beside
// it), its north-west corner at (west, north), ppd image pixels a degree; false (the reason
// printed) when GDAL fails.
bool WriteGdalAdrg(const QImage& img, double west, double north, double ppd, const std::string& folder,
                   const std::string& name) {
    using namespace vantrel::test::gdal;
    QDir().mkpath(PathToQ(folder));
    const std::string work = folder + ".src";
    QDir().mkpath(PathToQ(work));
    if (!img.save(PathToQ(work + "/image.png"))) return false;
    bool ok = false;
    Run("gdal_translate", {"-q", "-of", "ADRG", "-a_srs", "EPSG:4326", "-a_ullr", Num(west), Num(north),
                           Num(west + img.width() / ppd), Num(north - img.height() / ppd), work + "/image.png",
                           folder + "/" + name + ".GEN"},
        &ok);
    return ok;
}

// Writes the distribution into folder; false (with the reason printed) when GDAL fails.
bool GdalDistribution(const std::string& folder) {
    QImage img(kImgW, kImgH, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int a = 0; a < 7; ++a)
        for (int b = 0; b < 7; ++b)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) img.setPixel(MarkX(a) + dx, MarkY(b) + dy, qRgb(0, 0, 0));
    return WriteGdalAdrg(img, kWest, kNorth, kPpd, folder, "ABCDEF01");
}

// Darkness-weighted centre of the picture's pixels within r of (x, y).
bool DarkCentre(const QImage& img, double x, double y, int r, double& cx, double& cy) {
    double sw = 0, sx = 0, sy = 0;
    for (int j = int(std::floor(y)) - r; j <= int(std::ceil(y)) + r; ++j)
        for (int i = int(std::floor(x)) - r; i <= int(std::ceil(x)) + r; ++i) {
            if (i < 0 || j < 0 || i >= img.width() || j >= img.height()) return false;
            const double d = 255 - qGray(img.pixel(i, j));
            sw += d, sx += d * i, sy += d * j;
        }
    if (sw <= 0) return false;
    cx = sx / sw, cy = sy / sw;
    return true;
}

}  // namespace

TEST(AdrgMergeGdal, ADistributionGdalWroteFlatOrInItsSubfolderAtItsTruePlace) {
    if (!vantrel::test::gdal::Present()) GTEST_SKIP() << "gdal_translate, gdallocationinfo (gdal-bin) are not installed";
    struct Case {
        const char* what;
        bool subfolder;  // the general information and image files in "abcdef01"
    } cases[] = {{"flat", false}, {"in a lower-cased subfolder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdrgEnv env;
        const std::string folder = NewFolder(c.subfolder ? "sub" : "flat");
        ASSERT_TRUE(GdalDistribution(folder));
        // GDAL finds each mark where it was drawn.
        for (int a = 0; a < 7; a += 3) {
            const std::string v = vantrel::test::gdal::Run(
                "gdallocationinfo", {"-valonly", "-wgs84", folder + "/TRANSH01.THF", vantrel::test::gdal::Num(MarkLon(a)), vantrel::test::gdal::Num(MarkLat(a))});
            EXPECT_EQ(v, "0\n0\n0\n") << "mark " << a;
        }
        if (c.subfolder) {
            QDir().mkpath(PathToQ(folder + "/abcdef01"));
            for (const char* f : {"ABCDEF01.GEN", "ABCDEF01.IMG"})
                ASSERT_TRUE(QFile::rename(PathToQ(folder + "/" + f), PathToQ(folder + "/abcdef01/" + f)));
        }
        AdrgFolder = folder;
        // About 1.4 picture pixels an image pixel, reaching east past the distribution (-46.0667).
        constexpr double ppd = 420, w = -46.98, e = -45.9, n = -22.02, s = -22.64;
        const int pw = int(std::lround((e - w) * ppd)) + 1, ph = int(std::lround((n - s) * ppd)) + 1;
        frmPic* pic = Picture(pw, ph, float(w), float(e), float(s), float(n));
        MergeAdrg(0, pic);
        ASSERT_EQ(env.keep.questions.size(), 1u);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        const QImage merged = pic->Picture1->screenImage(false).copy();
        GrabAndSave(*pic->Picture1, std::string("adrg_gdal_") + (c.subfolder ? "sub" : "flat") + ".png");
        const PictureGeoref g = pic->Georef();
        double worst = 0;
        int marks = 0;
        for (int a = 0; a < 7; ++a)
            for (int b = 0; b < 7; ++b) {
                float x = 0, y = 0;
                if (!LatLonToPixelExact(g, float(MarkLon(a)), float(MarkLat(b)), x, y)) continue;
                double cx = 0, cy = 0;
                if (!DarkCentre(merged, x, y, 4, cx, cy)) continue;
                ++marks;
                worst = std::max({worst, std::fabs(cx - x), std::fabs(cy - y)});
            }
        EXPECT_GE(marks, 40);
        EXPECT_LE(worst, 0.5);
        // East of what the distribution shows (its black padding included) the picture is as it was.
        const double east = kWest + kImgW / kPpd;
        int kept = 0, checked = 0;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                if (w + x / ppd < east + 1.5 / ppd) continue;
                ++checked;
                kept += (merged.pixel(x, y) & 0xFFFFFF) == 0x808080u;
            }
        EXPECT_GT(checked, ph * 20);
        EXPECT_EQ(kept, checked);
        EXPECT_EQ(merged.pixel(int((MarkLon(3) + 20.0 / kPpd - w) * ppd), int((n - MarkLat(3)) * ppd)) & 0xFFFFFF,
                  0xFFFFFFu)
            << "between marks: the map's white";
    }
}

TEST(AdrgMergeGdal, AnImageCutToNoTileIsNamedOnceWithoutAPrompt) {
    if (!vantrel::test::gdal::Present()) GTEST_SKIP() << "gdal_translate (gdal-bin) is not installed";
    AdrgEnv env;
    const std::string folder = NewFolder("cut");
    ASSERT_TRUE(GdalDistribution(folder));
    const std::string img = folder + "/ABCDEF01.IMG";
    const std::string bytes = ReadFileBytes(img);
    ASSERT_GT(bytes.size(), 2048u + 49152u);
    ASSERT_TRUE(WriteFileBytes(img, bytes.substr(0, 2048 + 1000)));
    AdrgFolder = folder;
    frmPic* pic = Picture(200, 120, -46.9f, -46.3f, -22.5f, -22.1f);
    const QImage before = pic->Picture1->screenImage(false).copy();
    ScriptedUi().Clear();
    MergeAdrg(0, pic);
    EXPECT_TRUE(env.keep.questions.empty());
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string text = ScriptedUi().LastMessageUtf8();
    EXPECT_NE(text.find("ABCDEF01.GEN"), std::string::npos) << text;
    EXPECT_EQ(text.find("ABCDEF01.GEN"), text.rfind("ABCDEF01.GEN")) << "named once: " << text;
    EXPECT_TRUE(pic->Picture1->screenImage(false) == before);
}

TEST(AdrgHeader, HostileListsOfFilesAreRefusedOnceEach) {
    struct Case {
        const char* what;
        std::vector<std::string> listed;
        size_t found;     // distributions listed
        size_t refusals;  // lines about the list
    } cases[] = {
        {"the list as written", {"TRANSH01.THF", "ABCD0101.GEN", "ABCD0101.IMG"}, 1, 0},
        {"../x", {"../x.GEN", "ABCD0101.GEN"}, 1, 1},
        {"a/b", {"a/b.GEN", "ABCD0101.GEN"}, 1, 1},
        {"a NUL", {std::string("AB\0D.GEN", 8), "ABCD0101.GEN"}, 1, 1},
        {"a missing GEN", {"NONE0101.GEN", "ABCD0101.GEN"}, 1, 1},
        {"a doubled GEN", {"ABCD0101.GEN", "abcd0101.gen"}, 1, 1},
        {"no GEN listed: the header record's name", {"TRANSH01.THF"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = NewFolder("");
        Distribution d;
        d.listed = c.listed;
        ASSERT_TRUE(d.Write(folder));
        std::vector<std::string> problems;
        const std::vector<std::string> gens = ListAdrgDistributions(folder, &problems);
        EXPECT_EQ(gens.size(), c.found);
        EXPECT_EQ(problems.size(), c.refusals);
        for (const std::string& p : problems) EXPECT_EQ(p.find('\0'), std::string::npos);
    }
    // An image without SCN, or short of its tiles: the entry draws nothing from it.
    const std::string folder = NewFolder("");
    Distribution d;
    ASSERT_TRUE(d.Write(folder));
    const std::string img = folder + "/ABCD0101/ABCD0101.IMG";
    std::string bytes = ReadFileBytes(img);
    const size_t tag = bytes.find("SCN", 200);
    ASSERT_NE(tag, std::string::npos);
    bytes.replace(tag, 3, "XYZ");
    ASSERT_TRUE(WriteFileBytes(img, bytes));
    std::vector<uint32_t> buffer(64 * 64, 7u);
    EXPECT_EQ(Entry()(img.c_str(), buffer.data(), 64, 64, 0, 0, 0, 1, 1), vnwdlx32::kAdrgNoTile);
    Distribution few;
    few.tiles = 2;  // NFL x NFC = 4
    ASSERT_TRUE(few.Write(folder));
    EXPECT_GT(Entry()(img.c_str(), buffer.data(), 64, 64, 1, 0, 0, 1, 1), 0);
    EXPECT_EQ(Entry()(img.c_str(), buffer.data(), 64, 64, 2, 0, 0, 1, 1), vnwdlx32::kAdrgNoTile);
}

// ---------------------------------------------------------------------------------------------
// Distributions gdal_translate writes at test time, merged over one box at many picture sizes: two
// distributions side by side (the second at a fractional image pixel offset, each in its own
// subfolder). The picture keeps every pixel outside the images' own cover (their tiles' black
// padding is never drawn), and every mark lands within half a picture pixel of where GDAL puts it.

namespace {

struct GdalImage {
    double west, north;   // degrees, the image's north-west corner
    int w, h;             // image pixels, 300 a degree
    double Lon(double col) const { return west + col / kPpd; }
    double Lat(double row) const { return north - row / kPpd; }
    // Marks of 3 x 3 pixels every 40 columns and 30 rows, from (17, 13), at least 10 pixels from
    // the far edges (so that the picture's grey past them stays out of a mark's neighbourhood).
    int Marks(bool across) const { return ((across ? w : h) - (across ? 17 : 13) - 10) / (across ? 40 : 30) + 1; }
    int MarkCol(int k) const { return 17 + 40 * k; }
    int MarkRow(int k) const { return 13 + 30 * k; }
    bool Covers(double lon, double lat, double margin) const {
        return lon > west - margin && lon < Lon(w) + margin && lat < north + margin && lat > Lat(h) - margin;
    }
};

// The image as a distribution in folder (TRANSH01.THF, the .GEN and .IMG beside it).
bool WriteGdalImage(const GdalImage& g, const std::string& folder, const std::string& name) {
    QImage img(g.w, g.h, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int a = 0; a < g.Marks(true); ++a)
        for (int b = 0; b < g.Marks(false); ++b)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) img.setPixel(g.MarkCol(a) + dx, g.MarkRow(b) + dy, qRgb(0, 0, 0));
    return WriteGdalAdrg(img, g.west, g.north, kPpd, folder, name);
}

// Where GDAL finds black: the mark's centre position of the distribution reads 0 0 0.
bool GdalSeesMark(const std::string& folder, double lon, double lat) {
    using namespace vantrel::test::gdal;
    return Run("gdallocationinfo", {"-valonly", "-wgs84", folder + "/TRANSH01.THF", Num(lon), Num(lat)}) == "0\n0\n0\n";
}

}  // namespace

TEST(AdrgMergeGdal, TwoDistributionsAtFortyPictureSizesLandWhereGdalPutsThem) {
    if (!vantrel::test::gdal::Present()) GTEST_SKIP() << "gdal_translate, gdallocationinfo (gdal-bin) are not installed";
    AdrgEnv env;
    // 300 rows and 420 columns (tiles padded by 84 rows and 92 columns), and east of it a second
    // image 7.3 image pixels past it and 3.7 below its top.
    const GdalImage images[2] = {{-47, -22, 420, 300}, {-47 + 427.3 / kPpd, -22 - 3.7 / kPpd, 150, 130}};
    const std::string root = NewFolder("sweep");
    const std::string folders[2] = {root + "/oeste", root + "/leste"};
    for (int d = 0; d < 2; ++d) {
        ASSERT_TRUE(WriteGdalImage(images[d], folders[d], d == 0 ? "OESTEA01" : "LESTEA01"));
        for (int a = 0; a < images[d].Marks(true); a += 3)
            EXPECT_TRUE(GdalSeesMark(folders[d], images[d].Lon(images[d].MarkCol(a) + 0.5),
                                     images[d].Lat(images[d].MarkRow(a % images[d].Marks(false)) + 0.5)))
                << "distribution " << d << " mark " << a;
    }
    AdrgFolder = root;
    // The box reaches past both images' padding on every side.
    const double w = -47.05, e = -45.0, n = -21.95, s = -23.35;
    std::vector<int> widths = {781, 952, 1299};
    for (int pw = 300; pw <= 1800; pw += 37) widths.push_back(pw);
    ASSERT_GE(widths.size(), 40u);
    for (int pw : widths) {
        SCOPED_TRACE("width " + std::to_string(pw));
        const int ph = int(std::lround(pw * (n - s) / (e - w)));
        frmPic* pic = Picture(pw, ph, float(w), float(e), float(s), float(n));
        env.keep.questions.clear();
        ScriptedUi().Clear();
        MergeAdrg(0, pic);
        ASSERT_EQ(env.keep.questions.size(), 1u);
        ASSERT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        const QImage merged = pic->Picture1->screenImage(false).copy();
        if (pw == 781) GrabAndSave(*pic->Picture1, "adrg_gdal_two_781.png");
        const PictureGeoref g = pic->Georef();
        const double lonPx = (e - w) / (pw - 1), latPx = (n - s) / (ph - 1);
        // Nothing outside the covers (by more than half a picture pixel) changes.
        int outside = 0, changed = 0;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const double lon = w + x * lonPx, lat = n - y * latPx;
                if (images[0].Covers(lon, lat, lonPx / 2 + latPx / 2) || images[1].Covers(lon, lat, lonPx / 2 + latPx / 2))
                    continue;
                ++outside;
                changed += (merged.pixel(x, y) & 0xFFFFFF) != 0x808080u;
            }
        EXPECT_GT(outside, pw * ph / 4);
        EXPECT_EQ(changed, 0) << "of " << outside;
        // Every mark at its place.
        const double imgPerPx = lonPx * kPpd;
        const int r = std::max(2, int(std::ceil(2.5 / imgPerPx)) + 1);
        for (int d = 0; d < 2; ++d) {
            double worst = 0;
            int marks = 0;
            for (int a = 0; a < images[d].Marks(true); ++a)
                for (int b = 0; b < images[d].Marks(false); ++b) {
                    float x = 0, y = 0;
                    ASSERT_TRUE(LatLonToPixelExact(g, float(images[d].Lon(images[d].MarkCol(a) + 0.5)),
                                                   float(images[d].Lat(images[d].MarkRow(b) + 0.5)), x, y));
                    double cx = 0, cy = 0;
                    ASSERT_TRUE(DarkCentre(merged, x, y, r, cx, cy)) << "distribution " << d << " mark " << a << "," << b;
                    ++marks;
                    worst = std::max({worst, std::fabs(cx - x), std::fabs(cy - y)});
                }
            EXPECT_EQ(marks, images[d].Marks(true) * images[d].Marks(false));
            EXPECT_LE(worst, 0.5) << "distribution " << d;
        }
    }
}

// One merge of three distributions: one whole, one whose image was cut half way through its
// tiles, one with a general information file and no image. The damaged two are named once each
// in the one message (the cut one with its count of tiles it lacks), what the cut image lacks stays
// as it was, and the keep question follows.
TEST(AdrgMergeGdal, ACutImageAndAMissingOneAreNamedInTheOneMessage) {
    if (!vantrel::test::gdal::Present()) GTEST_SKIP() << "gdal_translate (gdal-bin) is not installed";
    AdrgEnv env;
    const GdalImage whole{-47, -22, 420, 300}, cut{-45.5, -22, 420, 300}, none{-47, -23.2, 100, 100};
    const std::string root = NewFolder("damaged");
    ASSERT_TRUE(WriteGdalImage(whole, root + "/a", "AAAAAA01"));
    ASSERT_TRUE(WriteGdalImage(cut, root + "/b", "BBBBBB01"));
    ASSERT_TRUE(WriteGdalImage(none, root + "/c", "CCCCCC01"));
    // 12 tiles (4 x 3): the cut keeps the first 6 and half of the 7th.
    const std::string img = root + "/b/BBBBBB01.IMG";
    const std::string bytes = ReadFileBytes(img);
    const size_t tile = 128 * 128 * 3, head = bytes.size() - 12 * tile;
    ASSERT_GT(bytes.size(), 12 * tile);
    ASSERT_TRUE(WriteFileBytes(img, bytes.substr(0, head + 6 * tile + tile / 2)));
    ASSERT_TRUE(QFile::remove(PathToQ(root + "/c/CCCCCC01.IMG")));
    AdrgFolder = root;
    const double w = -47.05, e = -44.0, n = -21.95, s = -23.35;
    const int pw = 900, ph = int(std::lround(pw * (n - s) / (e - w)));
    frmPic* pic = Picture(pw, ph, float(w), float(e), float(s), float(n));
    ScriptedUi().Clear();
    MergeAdrg(0, pic);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string text = ScriptedUi().LastMessageUtf8();
    for (const char* name : {"BBBBBB01.GEN", "CCCCCC01.GEN"}) {
        EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_EQ(text.find(name), text.rfind(name)) << "named once: " << text;
    }
    EXPECT_EQ(text.find("AAAAAA01"), std::string::npos) << text;
    EXPECT_NE(text.find("6 de 12 blocos ilegíveis"), std::string::npos) << text;
    EXPECT_NE(text.find("desenhadas em parte:"), std::string::npos) << "the cut one was drawn in part: " << text;
    EXPECT_EQ(env.keep.questions.size(), 1u);
    const QImage merged = pic->Picture1->screenImage(false).copy();
    GrabAndSave(*pic->Picture1, "adrg_gdal_cut.png");
    // The cut image's last tile row (rows 256..299) is a hole: the picture's grey; its first row
    // of tiles is drawn (white between marks).
    const PictureGeoref g = pic->Georef();
    float x = 0, y = 0;
    ASSERT_TRUE(LatLonToPixelExact(g, float(cut.Lon(60)), float(cut.Lat(280)), x, y));
    EXPECT_EQ(merged.pixel(int(std::lround(x)), int(std::lround(y))) & 0xFFFFFF, 0x808080u);
    ASSERT_TRUE(LatLonToPixelExact(g, float(cut.Lon(60)), float(cut.Lat(60)), x, y));
    EXPECT_EQ(merged.pixel(int(std::lround(x)), int(std::lround(y))) & 0xFFFFFF, 0xFFFFFFu);
}

// ---------------------------------------------------------------------------------------------
// GDAL's distributions at many origins, several overlapping in every merge mode, and pictures
// coarser than the images.

namespace {

// Runs the programs' argument lists, eight at a time; false when any failed.
bool RunAll(const std::string& program, const std::vector<std::vector<std::string>>& runs) {
    const QString exe = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (exe.isEmpty()) return false;
    bool good = true;
    for (size_t first = 0; first < runs.size(); first += 8) {
        std::vector<std::unique_ptr<QProcess>> procs;
        for (size_t k = first; k < std::min(runs.size(), first + 8); ++k) {
            QStringList args;
            for (const std::string& a : runs[k]) args << QString::fromStdString(a);
            procs.push_back(std::make_unique<QProcess>());
            procs.back()->start(exe, args);
        }
        for (auto& p : procs) {
            const bool ok = p->waitForFinished(120000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
            if (!ok) std::fprintf(stderr, "%s failed: %s\n", program.c_str(), p->readAllStandardError().constData());
            good = good && ok;
        }
    }
    return good;
}

}  // namespace

// A hundred origins at tenths of a degree in both hemispheres, at 300, 1000 and 3600 pixels a
// degree: GDAL writes many of them with seconds of 60.00 (22.2 degrees as 22 11' 60.00"). Each
// distribution reads, and its image's corners (the whole tiles) fall within half an image pixel
// of where GDAL's own reading of the file puts them (gdaltindex: the footprint of its geotransform).
TEST(AdrgHeaderGdal, AHundredOriginsReadWhereGdalPutsThem) {
    if (!vantrel::test::gdal::Present() || QStandardPaths::findExecutable(QStringLiteral("gdaltindex")).isEmpty())
        GTEST_SKIP() << "gdal_translate, gdaltindex (gdal-bin) are not installed";
    using vantrel::test::gdal::Num;
    const std::string root = NewFolder("origens");
    QImage img(150, 140, QImage::Format_RGB32);
    img.fill(Qt::white);
    const std::string png = root + "/branca.png";
    ASSERT_TRUE(img.save(PathToQ(png)));
    struct Origin {
        double west, north, ppd;
        std::string folder;
    };
    std::vector<Origin> origins;
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> gens;
    const double ppds[3] = {300, 1000, 3600};
    for (int k = 0; k < 100; ++k) {
        Origin o;
        o.west = double((k * 337) % 3500 - 1750) / 10;   // -175.0 .. 174.9
        o.north = double((k * 53) % 1580 - 790) / 10;    // -79.0 .. 78.9
        o.ppd = ppds[k % 3];
        o.folder = root + "/d" + std::to_string(k);
        QDir().mkpath(PathToQ(o.folder));
        gens.push_back(o.folder + "/ORIGEM01.GEN");
        runs.push_back({"-q", "-of", "ADRG", "-a_srs", "EPSG:4326", "-a_ullr", Num(o.west), Num(o.north),
                        Num(o.west + img.width() / o.ppd), Num(o.north - img.height() / o.ppd), png, gens.back()});
        origins.push_back(o);
    }
    ASSERT_TRUE(RunAll("gdal_translate", runs));
    // GDAL's own reading of every file, in one run.
    const std::string index = root + "/indice.geojson";
    std::vector<std::string> args = {"-f", "GeoJSON", index};
    args.insert(args.end(), gens.begin(), gens.end());
    ASSERT_TRUE(RunAll("gdaltindex", {args}));
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFileBytes(index)));
    const QJsonArray features = doc.object().value(QStringLiteral("features")).toArray();
    ASSERT_EQ(features.size(), 100);
    int seconds60 = 0;
    for (int k = 0; k < 100; ++k) {
        const Origin& o = origins[size_t(k)];
        SCOPED_TRACE(Num(o.west) + " " + Num(o.north) + " at " + Num(o.ppd));
        const QJsonObject f = features[k].toObject();
        ASSERT_EQ(PathFromQ(f.value(QStringLiteral("properties")).toObject().value(QStringLiteral("location")).toString()),
                  gens[size_t(k)]);
        const QJsonArray ring = f.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("coordinates")).toArray()[0].toArray();
        double w = 1e9, e = -1e9, s = 1e9, n = -1e9;
        for (const QJsonValue& v : ring) {
            const double lon = v.toArray()[0].toDouble(), lat = v.toArray()[1].toDouble();
            w = std::min(w, lon), e = std::max(e, lon), s = std::min(s, lat), n = std::max(n, lat);
        }
        seconds60 += ReadFileBytes(gens[size_t(k)]).find("60.00") != std::string::npos;
        std::vector<std::string> problems;
        const std::vector<std::string> found = ListAdrgDistributions(o.folder, &problems);
        ASSERT_EQ(found.size(), 1u);
        std::string problem;
        ASSERT_FALSE(ReadAdrgGen(found[0], &problem).empty()) << problem;
        const AdrgHeaderRecord h = AdrgHeader;
        const double cols = h.tileColumns * 128.0, rows = h.tileRows * 128.0;
        // GDAL's corners as image columns and rows of the header read here.
        EXPECT_NEAR((w - h.originLon) * h.pixelsPerDegLon, 0, 0.5);
        EXPECT_NEAR((e - h.originLon) * h.pixelsPerDegLon, cols, 0.5);
        EXPECT_NEAR((h.originLat - n) * h.pixelsPerDegLat, 0, 0.5);
        EXPECT_NEAR((h.originLat - s) * h.pixelsPerDegLat, rows, 0.5);
    }
    EXPECT_GT(seconds60, 10) << "the origins GDAL writes with seconds of 60";
}

// Three overlapping distributions of one colour each, the later over the earlier, in every merge
// mode: each part of the picture is what the one on top there alone gives (no earlier sheet shows
// through a later one, no overlap combined twice), the picture as it was outside all three.
TEST(AdrgMergeGdal, OverlappingDistributionsBlendOnceTheLaterOnTop) {
    if (!vantrel::test::gdal::Present()) GTEST_SKIP() << "gdal_translate (gdal-bin) is not installed";
    AdrgEnv env;
    struct Sheet {
        const char* name;
        double west, north;
        QRgb colour;
    } sheets[3] = {{"AAAAAA01", -47, -22, qRgb(200, 40, 90)},
                   {"BBBBBB01", -46.5, -22.3, qRgb(30, 180, 220)},
                   {"CCCCCC01", -46.3, -22.6, qRgb(250, 250, 10)}};
    const std::string root = NewFolder("tres");
    std::string alone[3];
    for (int k = 0; k < 3; ++k) {
        QImage img(300, 300, QImage::Format_RGB32);
        img.fill(sheets[k].colour);
        const std::string folder = root + "/" + std::string(1, char('a' + k));
        ASSERT_TRUE(WriteGdalAdrg(img, sheets[k].west, sheets[k].north, kPpd, folder, sheets[k].name));
        alone[k] = folder;
    }
    const double w = -47.2, e = -44.8, n = -21.8, s = -23.8;
    const int pw = 600, ph = 500;
    auto topAt = [&](double lon, double lat, double margin) {
        int top = -1;
        for (int k = 0; k < 3; ++k) {
            const bool in = lon > sheets[k].west + margin && lon < sheets[k].west + 1 - margin &&
                            lat < sheets[k].north - margin && lat > sheets[k].north - 1 + margin;
            const bool near = lon > sheets[k].west - margin && lon < sheets[k].west + 1 + margin &&
                              lat < sheets[k].north + margin && lat > sheets[k].north - 1 - margin;
            if (in) top = k;
            else if (near) return -2;   // on an edge: not judged
        }
        return top;
    };
    for (int16_t mode : {int16_t(0), int16_t(1), int16_t(2), int16_t(3)}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        QImage single[3];
        for (int k = 0; k < 3; ++k) {
            AdrgFolder = alone[k];
            frmPic* pic = Picture(pw, ph, float(w), float(e), float(s), float(n));
            MergeAdrg(mode, pic);
            single[k] = pic->Picture1->screenImage(false).copy();
        }
        AdrgFolder = root;
        env.keep.questions.clear();
        ScriptedUi().Clear();
        frmPic* pic = Picture(pw, ph, float(w), float(e), float(s), float(n));
        MergeAdrg(mode, pic);
        EXPECT_EQ(env.keep.questions.size(), 1u);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        const QImage merged = pic->Picture1->screenImage(false).copy();
        if (mode == 1) GrabAndSave(*pic->Picture1, "adrg_tres_adicionar.png");
        const double lonPx = (e - w) / (pw - 1), latPx = (n - s) / (ph - 1);
        int judged[4] = {0, 0, 0, 0}, wrong = 0;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const int top = topAt(w + x * lonPx, n - y * latPx, 3 * lonPx);
                if (top == -2) continue;
                const QRgb want = top < 0 ? qRgb(0x80, 0x80, 0x80) : single[top].pixel(x, y);
                ++judged[top + 1];
                wrong += (merged.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF);
            }
        for (int k = 0; k < 4; ++k) EXPECT_GT(judged[k], 5000) << k;
        EXPECT_EQ(wrong, 0);
        // The blend itself: the sheet on top over the picture's grey, once.
        if (mode == 1) {
            EXPECT_NE(single[1].pixel(pw / 2, ph / 2) & 0xFFFFFF, 0x808080u);
        }
    }
}

// A picture 2 to 10 times coarser than the image: one-pixel lines of the image (columns and rows
// at every remainder of four) stay faint lines, unbroken, neither gone nor black.
TEST(AdrgMergeGdal, ACoarsePictureKeepsAOnePixelLineFaint) {
    if (!vantrel::test::gdal::Present()) GTEST_SKIP() << "gdal_translate (gdal-bin) is not installed";
    AdrgEnv env;
    QImage img(1200, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    const std::vector<int> lineCols = {301, 502, 703, 904}, lineRows = {201, 402, 603};
    for (int c : lineCols)
        for (int y = 0; y < img.height(); ++y) img.setPixel(c, y, qRgb(0, 0, 0));
    for (int r : lineRows)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, r, qRgb(0, 0, 0));
    const std::string folder = NewFolder("linhas");
    ASSERT_TRUE(WriteGdalAdrg(img, kWest, kNorth, kPpd, folder, "LINHAS01"));
    AdrgFolder = folder;
    // The picture over image columns 100 .. 1100 and rows 100 .. 700.
    const double w = kWest + 100 / kPpd, e = kWest + 1100 / kPpd, n = kNorth - 100 / kPpd, s = kNorth - 700 / kPpd;
    for (int ratio = 2; ratio <= 10; ++ratio) {
        SCOPED_TRACE("image pixels a picture pixel: " + std::to_string(ratio));
        const int pw = 1000 / ratio + 1, ph = 600 / ratio + 1;
        frmPic* pic = Picture(pw, ph, float(w), float(e), float(s), float(n));
        MergeAdrg(0, pic);
        const QImage merged = pic->Picture1->screenImage(false).copy();
        if (ratio == 4) GrabAndSave(*pic->Picture1, "adrg_linhas_4.png");
        // Along each line, the darkest picture pixel across it within 2 pixels.
        auto check = [&](bool column, int line) {
            const double at = (line + 0.5 - 100) / ratio;   // picture position of the line's centre
            const int across = int(std::lround(at));
            int gaps = 0, black = 0, along = 0;
            const int length = column ? ph : pw;
            for (int t = 2; t < length - 2; ++t) {
                bool nearOther = false;
                for (int o : column ? lineRows : lineCols)
                    nearOther = nearOther || std::fabs(t - (o + 0.5 - 100) / ratio) < 3;
                if (nearOther) continue;
                int darkest = 255;
                for (int d = -2; d <= 2; ++d) {
                    const QRgb p = column ? merged.pixel(across + d, t) : merged.pixel(t, across + d);
                    darkest = std::min(darkest, qGray(p));
                }
                ++along;
                gaps += darkest >= 250;
                black += darkest == 0;
            }
            EXPECT_GT(along, length / 2);
            EXPECT_EQ(gaps, 0) << (column ? "column " : "row ") << line;
            EXPECT_EQ(black, 0) << (column ? "column " : "row ") << line << ": one image pixel is not the picture pixel";
        };
        for (int c : lineCols) check(true, c);
        for (int r : lineRows) check(false, r);
    }
}
