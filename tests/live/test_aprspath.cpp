// The digipeater path of a heard APRS station on the map pictures: the path read from the header
// (units, heard stations, "*", the gaps, hostile headers), the rings and lines checked by pixel on
// a white map picture, the pictures never drawn on, the switches that stop it, a station served by
// a loopback server of the test, and a path over the sample map saved for a reviewer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

#include <cmath>
#include <cstdio>
#include <memory>

#include "../pictures/pichost.h"
#include "core/lang.h"
#include "core/paths.h"
#include "geo/georef.h"
#include "live/aprs.h"
#include "live/aprspath.h"
#include "livetest.h"
#include "mapworld.h"
#include "pictures/netoverlays.h"
#include "network/netopen.h"
#include "terrain/mapfile.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr QRgb kWhite = 0xFFFFFF, kBlackRgb = 0x000000, kGreen = 0x80FF80, kYellow = 0xFFFF80;


// The position text of a pixel of a picture.
std::string PosOfPixel(const frmPic& pic, int x, int y) {
    float lon = 0, lat = 0;
    PixelToLatLon(pic.Georef(), static_cast<float>(x), static_cast<float>(y), lon, lat);
    return test::AprsPosText(lon, lat);
}

QPoint PixelOf(const frmPic& pic, float lon, float lat) {
    float x = 0, y = 0;
    LatLonToPixel(pic.Georef(), lon, lat, x, y);
    return {static_cast<int>(x), static_cast<int>(y)};
}

QRgb Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

// Pixels of one colour whose distance from c lies in rMin..rMax.
int CountAround(const QImage& img, QPoint c, double rMin, double rMax, QRgb colour) {
    int n = 0;
    const int r = static_cast<int>(std::ceil(rMax));
    for (int y = c.y() - r; y <= c.y() + r; ++y)
        for (int x = c.x() - r; x <= c.x() + r; ++x) {
            if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
            const double d = std::hypot(x - c.x(), y - c.y());
            if (d >= rMin && d <= rMax && Rgb(img, x, y) == colour) ++n;
        }
    return n;
}
int Ring(const QImage& img, QPoint c, QRgb colour) { return CountAround(img, c, 23.5, 26.5, colour); }

int CountColour(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Rgb(img, x, y) == colour) ++n;
    return n;
}

// Black and light-yellow pixels near the middle of the segment a-b (the joining line).
struct LineLook {
    int black = 0, yellow = 0;
};
LineLook LineAt(const QImage& img, QPoint a, QPoint b) {
    const QPoint m((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    return {CountAround(img, m, 0, 4, kBlackRgb), CountAround(img, m, 0, 4, kYellow)};
}

// A line as the feed delivers it: through the line assembler, ended by CR LF.
void Feed(const std::string& line) { TakeAprsBytes(line + "\r\n"); }

// A map of 40 km around 46.5 W 23.5 S, a white 400 x 400 map picture of it, units 1 and 2 the
// digipeaters DIGI1 and DIGI2 below the APRS range (3..6), paths drawn.
struct AprsPathTest : ::testing::Test, LiveEnv {
    PictureEnv pictures;
    frmPic* pic = nullptr;
    const QPoint station{100, 300}, digi1{200, 300}, digi2{300, 150}, gate{300, 320};
    AprsPathTest() {
        InstallNetOverlays();
        ClearAprsHeard();
        CloseAprs();
        AprsLineBuffer = AprsLineBufferRecord{};
        AprsMinUnit = 3;
        AprsServerFilter.clear();
        AprsAcceptCalls.clear();
        AprsLog = 0;
        AprsMode = 2;
        InitNetTables(1, 6, 1);
        for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
        MapSpec map;
        map.centreLon = -46.5f;
        map.centreLat = -23.5f;
        map.sizeKm = 40;
        BuildMap(map);
        pic = OpenMapPicture(400, 400);
        Units[1].Name = FixedWidthText("DIGI1", 20);
        Units[2].Name = FixedWidthText("DIGI2", 20);
        PlaceAtPixel(*pic, 1, digi1.x(), digi1.y());
        PlaceAtPixel(*pic, 2, digi2.x(), digi2.y());
        AprsFirstFree = 0;
        ComputeAprsFirstFree();
    }
    ~AprsPathTest() override {
        CloseAprs();
        ClearMap();
        AprsMode = 0;
        AprsLog = 0;
        AprsServerFilter.clear();
    }
    // The gateway GATE heard (its entry in the heard lists) but on no unit: it was heard while a
    // long task ran.
    void HearGate() {
        BusyState = 1;
        Feed("GATE>APRS:" + PosOfPixel(*pic, gate.x(), gate.y()));
        BusyState = 0;
        ASSERT_EQ(AprsHeardIndex("GATE"), 0);
        ASSERT_EQ(FindUnitByName("GATE"), -1);
    }
    // The station ST heard at its pixel through path (elements after the destination).
    void HearStation(const std::string& path) {
        Feed("ST>APRS" + path + ":" + PosOfPixel(*pic, station.x(), station.y()) + "car");
    }
    const QImage& Shown() const { return pic->Picture1->image(); }
};

}  // namespace

TEST(AprsPathParse, NodesOfHeaders) {
    InitNetTables(1, 4, 1);
    Units[1].Name = FixedWidthText("DIGI1", 20);
    Units[1].Lon = -46.1f;
    Units[1].Lat = -23.1f;
    Units[2].Name = FixedWidthText("GATE", 20);   // also heard: the unit wins
    Units[2].Lon = -46.2f;
    Units[2].Lat = -23.2f;
    ClearAprsHeard();
    AprsHeardNames = {"HEARD", "GATE", "Heard2"};
    AprsHeardInfo = {"", "", ""};
    AprsHeardLon = {-46.3f, -40, -46.4f};
    AprsHeardLat = {-23.3f, -20, -23.4f};
    AprsHeardIcon = {0, 0, 0};

    AprsPathNodes nodes;
    // The AGW monitor header: the path ends at "<"; a unit is found without regard to case.
    ASSERT_TRUE(ParseAprsPath("1:Fm ST To APRS Via digi1*,HEARD <UI pid=F0 Len=9 >[12:00:00] GATE", 5, -46, -23, nodes));
    EXPECT_EQ(nodes[0].unit, 5);
    EXPECT_FLOAT_EQ(nodes[0].longitude, -46);
    EXPECT_FALSE(nodes[0].used);
    EXPECT_EQ(nodes[1].unit, 1);
    EXPECT_FLOAT_EQ(nodes[1].latitude, -23.1f);
    EXPECT_TRUE(nodes[1].name.empty());
    EXPECT_TRUE(nodes[1].used);
    EXPECT_EQ(nodes[2].unit, 0);
    EXPECT_EQ(nodes[2].name, "HEARD");
    EXPECT_FLOAT_EQ(nodes[2].longitude, -46.3f);
    EXPECT_FALSE(nodes[2].used);
    EXPECT_FLOAT_EQ(nodes[3].longitude, 0);   // after "<" nothing is read

    // The TNC2 header: aliases, q-constructs and unknown calls stay at 0, 0; heard names match
    // exactly; a heard station that is a unit comes from the unit without a name.
    ASSERT_TRUE(ParseAprsPath("VN:ST a APRS Via WIDE1-1,qAR,heard2,Heard2,GATE", 5, -46, -23, nodes));
    EXPECT_TRUE(nodes[0].used);
    for (int k : {1, 2, 3}) {
        EXPECT_FLOAT_EQ(nodes[static_cast<size_t>(k)].longitude, 0) << k;
        EXPECT_FLOAT_EQ(nodes[static_cast<size_t>(k)].latitude, 0) << k;
        EXPECT_FALSE(nodes[static_cast<size_t>(k)].used) << k;
    }
    EXPECT_EQ(nodes[4].name, "Heard2");
    EXPECT_EQ(nodes[5].unit, 2);
    EXPECT_FLOAT_EQ(nodes[5].longitude, -46.2f);
    EXPECT_TRUE(nodes[5].name.empty());

    // Elements 7 and up are not looked up at their ","; the last one counts when it is node 8.
    ASSERT_TRUE(ParseAprsPath("Via W1,W2,W3,W4,W5,W6,DIGI1,GATE", 5, -46, -23, nodes));
    EXPECT_EQ(nodes[7].unit, 0);
    EXPECT_EQ(nodes[8].unit, 2);
    ASSERT_TRUE(ParseAprsPath("Via W1,W2,W3,W4,W5,DIGI1,W7,W8,GATE", 5, -46, -23, nodes));
    EXPECT_EQ(nodes[6].unit, 1);
    for (size_t k = 7; k < nodes.size(); ++k) EXPECT_EQ(nodes[k].unit, 0) << k;

    // No "Via " (or another case of it): no path, the nodes untouched.
    nodes[3].unit = 77;
    EXPECT_FALSE(ParseAprsPath("1:Fm ST To APRS <UI pid=F0 Len=9 >", 5, -46, -23, nodes));
    EXPECT_FALSE(ParseAprsPath("VN:ST a APRS via DIGI1", 5, -46, -23, nodes));
    EXPECT_EQ(nodes[3].unit, 77);
    // An empty element names no unit, even where blank-named units exist.
    Units[3].Lon = -46.5f;
    ASSERT_TRUE(ParseAprsPath("VN:ST a APRS Via ,,", 5, -46, -23, nodes));
    for (size_t k = 1; k < nodes.size(); ++k) EXPECT_EQ(nodes[k].unit, 0) << k;
    ClearAprsHeard();
}

TEST(AprsPathParse, HostileHeaders) {
    InitNetTables(1, 3, 1);
    Units[1].Name = FixedWidthText("DIGI1", 20);
    Units[1].Lon = -46.1f;
    Units[1].Lat = -23.1f;
    ClearAprsHeard();
    AprsPathNodes nodes;
    // Thirty elements, "*" on every one: every node 1..8 used, the station not, nothing written
    // past node 8; the last call, node 30, is dropped.
    std::string path;
    for (int i = 1; i <= 30; ++i) path += (i > 1 ? "," : "") + std::string("DIGI1*");
    ASSERT_TRUE(ParseAprsPath("VN:ST a APRS Via " + path, 3, -46, -23, nodes));
    EXPECT_FALSE(nodes[0].used);
    for (size_t k = 1; k < nodes.size(); ++k) {
        EXPECT_TRUE(nodes[k].used) << k;
        EXPECT_EQ(nodes[k].unit, k < 7 ? 1 : 0) << k;
    }
    // "*" alone, many times, and "*" after the last node.
    ASSERT_TRUE(ParseAprsPath("Via " + std::string(300, '*'), 3, -46, -23, nodes));
    EXPECT_FALSE(nodes[0].used);
    EXPECT_TRUE(nodes[1].used);
    EXPECT_FALSE(nodes[2].used);
    ASSERT_TRUE(ParseAprsPath("Via " + std::string(20, ',') + "X*", 3, -46, -23, nodes));
    EXPECT_FALSE(nodes[0].used);
    for (size_t k = 1; k < nodes.size(); ++k) EXPECT_FALSE(nodes[k].used) << k;
    // Calls of 200 characters, commas by the thousand, control bytes: nothing found, no crash.
    const std::string longCall(200, 'D');
    ASSERT_TRUE(ParseAprsPath("Via " + longCall + "," + longCall + "*," + longCall, 3, -46, -23, nodes));
    for (size_t k = 1; k < nodes.size(); ++k) EXPECT_EQ(nodes[k].unit, 0) << k;
    EXPECT_TRUE(nodes[2].used);
    std::string noise = "Via ";
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>(i % 256);
    ASSERT_TRUE(ParseAprsPath(noise, 3, -46, -23, nodes));
    ASSERT_TRUE(ParseAprsPath("Via " + std::string(70000, ','), 3, -46, -23, nodes));
}

TEST_F(AprsPathTest, StationAloneDrawsOneRingOnPicturesHoldingIt) {
    // A second map picture far away from the station.
    frmPic* far = OpenMapPicture(200, 200);
    far->lon1 = far->lon4 = -40;
    far->lon2 = far->lon3 = -39;
    const QImage farBefore = far->Picture1->image().copy();

    HearStation(",WIDE1-1,qAR,NOWHERE");
    ASSERT_EQ(FindUnitByName("ST"), 3);
    EXPECT_EQ(PixelOf(*pic, Units[3].Lon, Units[3].Lat), station);
    const QImage& img = Shown();
    EXPECT_GT(Ring(img, station, kGreen), 60);   // no "*": the station heard straight
    EXPECT_GT(Ring(img, station, kBlackRgb), 60);
    EXPECT_EQ(CountColour(img, kYellow), 0);     // no other ring, no line
    // The station's unit drawn again over the restored map, inside its ring.
    int drawn = 0;
    for (int y = station.y() - 8; y <= station.y() + 8; ++y)
        for (int x = station.x() - 8; x <= station.x() + 8; ++x) drawn += Rgb(img, x, y) != kWhite;
    EXPECT_GT(drawn, 10);
    EXPECT_EQ(far->Picture1->image(), farBefore);
}

TEST_F(AprsPathTest, RingsLinesAndGaps) {
    HearGate();
    struct Case {
        std::string path;
        QRgb stationRing, digi1Ring, digi2Ring;   // kWhite: no ring there
        bool line01, line12, line2g;
    };
    const Case cases[] = {
        // Without "*": the station light green, the others light yellow; one chain.
        {",DIGI1,DIGI2,GATE", kGreen, kYellow, kYellow, true, true, true},
        // "*" after the second digipeater: it is light green, the station light yellow.
        {",DIGI1,DIGI2*,qAR,GATE", kYellow, kYellow, kGreen, true, true, false},
        // A node without position between two located ones breaks the chain.
        {",DIGI1,WIDE2-1,DIGI2,GATE", kGreen, kYellow, kYellow, true, false, true},
        {",NOWHERE,DIGI2", kGreen, kWhite, kYellow, false, false, false},
    };
    for (const Case& c : cases) {
        HearStation(c.path);
        const QImage& img = Shown();
        EXPECT_GT(Ring(img, station, c.stationRing), 60) << c.path;
        for (auto [at, want] : {std::pair{digi1, c.digi1Ring}, std::pair{digi2, c.digi2Ring}}) {
            if (want == kWhite) {
                EXPECT_EQ(Ring(img, at, kBlackRgb), 0) << c.path;
                continue;
            }
            // A digipeater: a black ring three pixels wide under a dotted coloured one.
            EXPECT_GT(Ring(img, at, want), 20) << c.path;
            EXPECT_GT(Ring(img, at, kBlackRgb), 80) << c.path;
            // The other colour: none, or only where a joining line crosses the ring.
            if (want == kYellow) {
                EXPECT_EQ(Ring(img, at, kGreen), 0) << c.path;
            } else {
                EXPECT_LT(Ring(img, at, kYellow), 10) << c.path;
            }
        }
        const std::pair<QPoint, QPoint> segments[] = {{station, digi1}, {digi1, digi2}, {digi2, gate}};
        const bool lines[] = {c.line01, c.line12, c.line2g};
        for (int i = 0; i < 3; ++i) {
            const LineLook look = LineAt(img, segments[i].first, segments[i].second);
            if (lines[i]) {
                EXPECT_GT(look.black, 4) << c.path << " line " << i;
                EXPECT_GT(look.yellow, 0) << c.path << " line " << i;
            } else {
                EXPECT_EQ(look.black + look.yellow, 0) << c.path << " line " << i;
            }
        }
        // The path of the line before is gone: the picture was restored first.
        if (!c.line01) {
            EXPECT_EQ(LineAt(img, station, digi1).black, 0) << c.path;
        }
    }
}

TEST_F(AprsPathTest, HeardOnlyNodeHasANameBoxUnitsDoNot) {
    HearGate();
    HearStation(",DIGI1,GATE");
    const QImage& img = Shown();
    // GATE: a ring and a black box from its pixel, the call's size.
    EXPECT_GT(Ring(img, gate, kYellow), 20);
    const int w = static_cast<int>(pic->Picture1->TextWidth(std::string("GATE")));
    const int h = static_cast<int>(pic->Picture1->TextHeight(std::string("GATE")));
    ASSERT_GT(w, 10);
    for (int x = gate.x() + 3; x < gate.x() + std::min(w, 20); ++x) {
        EXPECT_EQ(Rgb(img, x, gate.y()), kBlackRgb) << x;
        EXPECT_EQ(Rgb(img, x, gate.y() + h), kBlackRgb) << x;
    }
    // The call written inside it (its first letters, left of where the ring crosses the box).
    int ink = 0;
    for (int y = gate.y() + 1; y < gate.y() + h; ++y)
        for (int x = gate.x() + 1; x < gate.x() + 16; ++x) ink += Rgb(img, x, y) != kWhite;
    EXPECT_GT(ink, 5);
}

TEST_F(AprsPathTest, LockedStationPathStartsAtTheUnit) {
    Units[3].Name = FixedWidthText("ST", 20);
    Units[3].Locked = 255;
    PlaceAtPixel(*pic, 3, 100, 100);
    HearStation(",DIGI1");
    EXPECT_EQ(PixelOf(*pic, Units[3].Lon, Units[3].Lat), QPoint(100, 100));
    const QImage& img = Shown();
    EXPECT_GT(Ring(img, QPoint(100, 100), kGreen), 60);
    EXPECT_EQ(Ring(img, station, kGreen), 0);
    EXPECT_GT(LineAt(img, QPoint(100, 100), digi1).yellow, 0);
}

TEST_F(AprsPathTest, NeverOnStereo3DOrPlainPictures) {
    // Every other kind of picture, all covering the same ground as the map picture.
    std::vector<frmPic*> others;
    for (int kind : {0, 3, 4, 1}) {
        frmPic* p = OpenMapPicture(400, 400);
        p->Pictype = static_cast<int16_t>(kind);
        others.push_back(p);
    }
    others.back()->Source = "Stereo (vermelho/azul)";
    std::vector<QImage> before;
    for (frmPic* p : others) before.push_back(p->Picture1->image().copy());
    HearStation(",DIGI1,DIGI2");
    EXPECT_GT(Ring(Shown(), station, kGreen), 60);
    for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(others[i]->Picture1->image(), before[i]) << i;
}

TEST_F(AprsPathTest, SwitchesThatStopIt) {
    // Bit 1 of AprsMode off: the station moves, no path.
    AprsMode = 1;
    HearStation(",DIGI1");
    EXPECT_EQ(FindUnitByName("ST"), 3);
    EXPECT_EQ(Ring(Shown(), station, kGreen) + Ring(Shown(), digi1, kYellow), 0);
    // Everything logged: no path either (the log goes to the program folder).
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    SetProgramFolder(folder);
    AprsMode = 2;
    AprsLog = 1;
    HearStation(",DIGI1");
    EXPECT_EQ(Ring(Shown(), station, kGreen) + Ring(Shown(), digi1, kYellow), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "APRS_log.txt")));
    SetProgramFolder("");
    // A header without "Via " (an AGW frame of a station heard straight) draws nothing.
    AprsLog = 0;
    std::string data = " 1:Fm ST To APRS <UI pid=F0 Len=20 >[12:00:00]\r" + PosOfPixel(*pic, 100, 300) + "\r";
    std::string frame(36, '\0');
    frame[4] = 'U';
    frame.replace(8, 2, "ST");
    frame.replace(18, 4, "APRS");
    const auto len = static_cast<uint32_t>(data.size() + 1);
    for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(28 + i)] = static_cast<char>((len >> (8 * i)) & 0xFF);
    TakeAprsBytes("\r\n" + frame + data + std::string(1, '\0'));
    EXPECT_NE(StatusText().find("[ST]"), std::string::npos);
    EXPECT_EQ(Ring(Shown(), station, kGreen), 0);
    // The information label, shown, is brought in front of anything else on the picture.
    pic->Label1->show();
    auto* later = new QWidget(pic->Picture1);
    later->show();
    HearStation(",DIGI1");
    EXPECT_GT(Ring(Shown(), station, kGreen), 60);
    const QObjectList children = pic->Picture1->children();
    EXPECT_EQ(children.isEmpty() ? nullptr : children.last(), pic->Label1);
    delete later;
}

TEST_F(AprsPathTest, StationFromALoopbackServer) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    AprsPort = server.serverPort();
    AprsHost = "127.0.0.1";
    AprsMode = 3;
    ConnectAprs();
    ASSERT_TRUE(AprsConnected());
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    const std::string line = "ST>APRS,DIGI1*,DIGI2,qAR,IGATE:" + PosOfPixel(*pic, station.x(), station.y()) + "car\r\n";
    peer->write(line.data(), static_cast<qint64>(line.size()));
    peer->flush();
    ASSERT_TRUE(PumpUntil([&] {
        while (PollAprs()) {
        }
        return AprsHeardIndex("ST") >= 0;
    }));
    const QImage& img = Shown();
    EXPECT_GT(Ring(img, station, kYellow), 60);
    EXPECT_GT(Ring(img, digi1, kGreen), 20);
    EXPECT_GT(Ring(img, digi2, kYellow), 20);
    EXPECT_GT(LineAt(img, digi1, digi2).yellow, 0);
    CloseAprs();
}

TEST(AprsPathSample, ThreeKnownNodesOverTheSampleMap) {
    PictureEnv pictures;
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    SetProgramFolder(bin);
    ASSERT_TRUE(OpenNetFile(bin + "samples/sample.net"));
    ASSERT_TRUE(OpenMapFile(bin + "samples/sample.map"));
    frmPic* samplePic = OpenPicture(bin + "samples/sample.bmp", 2, false);
    ASSERT_NE(samplePic, nullptr);
    SetMapCorners(*samplePic);
    InstallNetOverlays();
    ClearAprsHeard();
    AprsLineBuffer = AprsLineBufferRecord{};
    AprsServerFilter.clear();
    AprsAcceptCalls.clear();
    AprsLog = 0;
    AprsMode = 2;
    BusyState = 0;
    frmPic& pic = *samplePic;
    ASSERT_GE(Units.size(), 6u);
    // The hill's repeater is the digipeater; unit 5 was taken over by the feed for the mobile.
    Units[1].Name = FixedWidthText("PY2RPT-1", 20);
    Units[5].Name = FixedWidthText("PY2MOV-9", 20);
    AprsMinUnit = 5;
    AprsFirstFree = 0;
    const QPoint rpt = PixelOf(pic, Units[1].Lon, Units[1].Lat);
    // The gateway heard while a task ran: a heard station on no unit.
    const QPoint gw(190, 125);
    Feed("# server banner");   // what an APRS-IS server sends first
    BusyState = 1;
    Feed("PY2GAT>APRS,TCPIP*:" + PosOfPixel(pic, gw.x(), gw.y()) + "gate");
    BusyState = 0;
    ASSERT_EQ(AprsHeardIndex("PY2GAT"), 0) << StatusText();
    // The mobile heard through the repeater and the gateway.
    const QPoint mobile(40, 155);
    Feed("PY2MOV-9>APRS,PY2RPT-1*,PY2GAT:" + PosOfPixel(pic, mobile.x(), mobile.y()) + "car");
    ASSERT_EQ(PixelOf(pic, Units[5].Lon, Units[5].Lat), mobile);
    const QImage img = pic.Picture1->image().copy();
    EXPECT_GT(Ring(img, mobile, kYellow), 40);
    EXPECT_GT(Ring(img, rpt, kGreen), 20);
    EXPECT_GT(Ring(img, gw, kYellow), 20);
    EXPECT_GT(LineAt(img, mobile, rpt).yellow, 0);
    EXPECT_GT(LineAt(img, rpt, gw).yellow, 0);
    pic.ShowWindow();
    const QImage shot = GrabAndSave(*pic.Picture1, "live_aprs_path_sample.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(CountColour(shot, kGreen), 20);
    ClearAprsHeard();
    AprsMode = 0;
    ClearMap();
    SetProgramFolder("");
}
