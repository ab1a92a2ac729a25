// The route coverage window: loading its settings and lists (bad stored values included), a run
// from "Mostrar" over a route file in an accented folder with the results, the level graph and
// the route on the map, the point inspection and its strip, the profile and the link window
// leaving every network value as it was, and the closing sequence.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QAction>
#include <QPalette>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "link/frmLink.h"
#include "link/linkdetails.h"
#include "network/antenna.h"
#include "network/unitgeom.h"
#include "routes/frmRoute.h"
#include "routes/routedraw.h"
#include "routes/routefiles.h"
#include "babeltracks.h"
#include "routescope.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/vbkeys.h"

namespace vantrel {
namespace {

using test::Num;

// A tab text route through picture pixels, at 120 m.
std::string Route(const test::RouteScope& s, std::initializer_list<std::pair<float, float>> pixels,
                  const std::string& name = "rota.txt") {
    std::string text;
    for (const auto& [x, y] : pixels) {
        float lon = 0, lat = 0;
        s.At(x, y, lon, lat);
        text += Num(lat) + "\t" + Num(lon) + "\t120\r\n";
    }
    test::WriteFileBytes(s.folder + name, text);
    return s.folder + name;
}

// True when a pixel within radius of (x, y) of the image has the program colour.
bool ColourNear(const QImage& img, int x, int y, uint32_t colour, int radius = 1) {
    const QRgb want = VbColorToQRgb(colour) | 0xFF000000u;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < img.width() && py < img.height() && (img.pixel(px, py) | 0xFF000000u) == want)
                return true;
        }
    return false;
}

// The strip: no text runs into the next cell; the graph: the labels' first and last rows clear
// (text is black; the boxes and the graph are not).
void ExpectTextsInside(frmRoute& w) {
    const QImage strip = w.Picture2->image();
    const int cellW = w.Picture2->PixelWidth() / 4;
    for (int c = 1; c < 4; ++c)
        for (int y = 0; y < strip.height(); ++y)
            EXPECT_NE(strip.pixel(c * cellW - 1, y) & 0xFFFFFF, 0u) << "cell " << c - 1 << " row " << y;
    const QImage graph = w.Picture1->image();
    const int labelRight = w.Picture1->ToDevice(0, 0).x();
    for (int x = 0; x < labelRight; ++x)
        for (int y : {0, graph.height() - 1}) EXPECT_NE(graph.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

// A fresh settings store and the window's globals as at start.
struct WindowScope : test::RouteScope {
    WindowScope() {
        LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
        AntennaFile = "omni.ant";
        Plot.AntAzt = 0, PlotAntElv = 0;
        CovOptions = 0;
        CovReverse = 0;
        const std::pair<const char*, const char*> defaults[] = {
            {"CovDir", "2"},         {"CovAntDraw", "0"},   {"CovIndex", "0"},       {"RouteFile", ""},
            {"RouteStep", "100"},    {"RouteHeight", "0"},  {"Routeoutline", "1"},   {"RouteWaypoints", "0"},
            {"RouteElevation", "0"}, {"RouteDataFile", "RouteData.txt"}};
        for (const auto& [key, value] : defaults) SaveSettingValue(key, value);
        NetStyle[0] = 175, NetStyle[1] = 181;
    }
    ~WindowScope() { RouteWindowOpen = false; }
};

// Dark pixels of shot inside r (window coordinates) that were not dark in before, and the first
// and last rows that hold one.
struct Ink {
    int count = 0, top = 1 << 30, bottom = -(1 << 30);
};
Ink NewInk(const QImage& before, const QImage& shot, const QRect& r) {
    Ink ink;
    const double scale = shot.devicePixelRatio();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QPoint p(static_cast<int>(x * scale), static_cast<int>(y * scale));
            if (!shot.valid(p) || !before.valid(p)) continue;
            if (qGray(shot.pixel(p)) < 110 && qGray(before.pixel(p)) >= 110) {
                ++ink.count;
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

// Shows the window, grabs it (saved as beforeName), runs route in it and lets the events through;
// the grab before the run.
QImage RunShown(frmRoute& w, const std::string& route, const char* beforeName) {
    w.show();
    QApplication::processEvents();
    const QImage before = test::GrabAndSave(w, beforeName);
    SetText(w.Text1, PathToQ(route));
    w.Command1_Click();
    QApplication::processEvents();
    return before;
}

}  // namespace

TEST(RouteDraw, LevelClassesAndThresholdCrossingsOfTheCurve) {
    struct Case {
        double margin;
        uint32_t colour;
    } cases[] = {{3.0, routecolour::Green}, {2.9, routecolour::Yellow}, {-2.9, routecolour::Yellow}, {-3.0, routecolour::Red}};
    for (const Case& c : cases) EXPECT_EQ(RouteLevelColour(c.margin, -3, 3), c.colour) << c.margin;

    // +10 to -10 dB between points 1 and 2: green down to (1.5, 3), yellow to (1.5, -3), red to (2, -10).
    test::RouteScope s;
    RouteArrays a;
    auto put = [&](float x, float y, float m, uint8_t start) {
        float lon = 0, lat = 0;
        s.At(x, y, lon, lat);
        a.RouteLon.push_back(lon), a.RouteLat.push_back(lat), a.RouteMargin.push_back(m);
        a.RouteSegmentStart.push_back(start), a.RouteAltitude.push_back(120), a.RouteLineOfSight.push_back(1);
        a.RouteFileAlt.push_back(0);
        a.RoutePath.push_back(1);
    };
    put(0, 0, 0, 0);  // element 0, unused
    put(20, 180, 10, 1);
    put(90, 180, -10, 0);
    PictureBox graph;
    graph.SetAutoRedraw(true);
    graph.SetBackColor(routecolour::GraphBack);
    graph.SetPictureSize(600, 400);
    RouteDrawOptions o;
    o.altitude = true;
    o.pattern = true;
    o.patternFile = "omni.ant";
    o.centralUnit = 1;
    DrawRouteResult(graph, s.pic, a, o);
    const QImage g = graph.image();
    auto dev = [&](double x, double y) { return graph.ToDevice(x, y); };
    const QPoint green = dev(1.25, 6.5), yellow = dev(1.5, 1.5), red = dev(1.75, -6.5);
    EXPECT_TRUE(ColourNear(g, green.x(), green.y(), routecolour::Green));
    EXPECT_TRUE(ColourNear(g, yellow.x(), yellow.y(), routecolour::Yellow));
    EXPECT_TRUE(ColourNear(g, red.x(), red.y(), routecolour::Red));
    // The scale is back on the route's: x the point index, 72 dB at the top.
    EXPECT_DOUBLE_EQ(graph.ScaleTop(), 72);
    EXPECT_DOUBLE_EQ(graph.ScaleLeft() + graph.ScaleWidth(), 3);
    EXPECT_LE(graph.ScaleLeft(), 0);
    // One altitude of 120 m: its scale runs from 180 m down to 110 m.
    const int altY = static_cast<int>((180.0 - 120.0) / 70.0 * graph.PixelHeight());
    EXPECT_TRUE(ColourNear(g, dev(1.5, 0).x(), altY, routecolour::AltitudeLos, 2));
    // A new piece starts with a blue line across the graph at its first point.
    EXPECT_TRUE(ColourNear(g, dev(1, 60).x(), dev(1, 60).y(), routecolour::PieceStart));
    EXPECT_TRUE(test::SaveArtifact(g, "route_graph_crossings.png"));

    // The map: the isotropic pattern a yellow circle of radius 60 on the grey disc's edge.
    const QImage m = s.pic->Picture1->image();
    EXPECT_TRUE(ColourNear(m, 100, 100 - 60, routecolour::Yellow, 1));
    EXPECT_TRUE(ColourNear(m, 100 + 60, 100, routecolour::Yellow, 1));
    EXPECT_EQ(m.pixel(100, 100 - 30) & 0xFFFFFF, 0x808080u);  // white under the disc, darkened
    EXPECT_EQ(m.pixel(100, 100 - 75) & 0xFFFFFF, 0xFFFFFFu);
    // The track in the colour of its end point, over the black outline.
    EXPECT_TRUE(ColourNear(m, 55, 180, routecolour::Red, 0));
    EXPECT_TRUE(ColourNear(m, 55, 180, 0, 3));
    EXPECT_FALSE(ColourNear(m, 55, 186, 0, 1));
}

TEST(RouteWindow, LoadTakesTheSettingsAndSurvivesBadStoredValues) {
    WindowScope s;
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void(frmRoute&)> check;
    } cases[] = {
        {"defaults", [] {},
         [](frmRoute& w) {
             EXPECT_TRUE(w.Option2(2)->isChecked());
             EXPECT_EQ(w.MaxStep, 100);
             EXPECT_EQ(w.Combo3->count(), 1);
             EXPECT_EQ(w.NetChoices[0], 1);
             EXPECT_EQ(FromQ(w.Combo1->currentText()), "omni.ant");
             EXPECT_FALSE(w.Text4->isVisibleTo(&w));  // the isotropic antenna has no pointing
             EXPECT_EQ(CheckValue(w.Check2), 1);
         }},
        {"CovDir 7 selects no direction", [] { SaveSettingValue("CovDir", "7"); },
         [](frmRoute& w) {
             for (int i = 0; i < 3; ++i) EXPECT_FALSE(w.Option2(i)->isChecked());
         }},
        {"RouteStep abc", [] { SaveSettingValue("RouteStep", "abc"); },
         [](frmRoute& w) {
             SetText(w.Text2, QStringLiteral("abc"));
             EXPECT_EQ(w.MaxStep, 1);
             EXPECT_EQ(w.Text2->palette().color(QPalette::Text), QColor(255, 0, 0));
             SetText(w.Text2, QStringLiteral("20000"));
             EXPECT_EQ(w.MaxStep, 10000);
         }},
        {"a stored pattern not in the list", [] { AntennaFile = "nenhum.ant"; },
         [](frmRoute& w) {
             EXPECT_EQ(w.Combo1->currentIndex(), 0);
             EXPECT_EQ(AntennaFile, "omni.ant");
         }},
        {"LinkUnitA beyond the table", [] { LinkUnitA = 9; },
         [](frmRoute& w) { EXPECT_EQ(w.Combo3->count(), 0); }},
        {"one unit in both lists", [] { LinkUnitA = 2; },
         [](frmRoute& w) {
             EXPECT_EQ(w.CentralUnit, 2);
             EXPECT_EQ(w.Combo3->count(), 0);
         }},
        {"no common network", [] { NetRole(1, 2) = 0; },
         [](frmRoute& w) {
             ASSERT_EQ(w.Combo3->count(), 1);
             EXPECT_EQ(FromQ(w.Combo3->itemText(0)), L("Sem rede comum"));
             EXPECT_EQ(w.NetChoices[0], 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowScope fresh;
        c.set();
        {
            frmRoute w;
            EXPECT_TRUE(RouteWindowOpen);
            c.check(w);
            w.Command1_Click();  // a run over no route file ends without result
            EXPECT_NE(w.LastOutcome.end, RouteRunEnd::Completed);
            EXPECT_FALSE(w.Frame1->isHidden());
            w.reject();
        }
        EXPECT_FALSE(RouteWindowOpen);
        EXPECT_EQ(BusyState, 0);
        EXPECT_EQ(Units[2].Lon, fresh.pic ? Units[2].Lon : 0);
    }
}

TEST(RouteWindow, NetworkAntennaAimedAtAUnitTakesItsAzimuthToATenth) {
    WindowScope s;
    InitNetTables(1, 3, 1);
    for (int16_t u = 1; u <= 3; ++u) NetRole(1, u) = 0x80, NetSystem(1, u) = 1;
    Units[1].Lon = -43.0f, Units[1].Lat = -22.0f, Units[3].Lon = -42.9f, Units[3].Lat = -21.93f;
    SystemAntenna[1] = "omni.ant";
    NetAntAzt(1, 1) = 10003;
    frmRoute w;
    SetCheckValue(w.Check8, 1);
    double ab = 0, ba = 0;
    UnitAzimuths(1, 3, ab, ba);
    EXPECT_FLOAT_EQ(Plot.AntAzt, static_cast<float>(RoundHalfEven(ab * 10) / 10));
    EXPECT_FALSE(w.Combo1->isEnabled());
    EXPECT_TRUE(CovOptions & covopt::NetworkAntennas);
    SetCheckValue(w.Check8, 0);
    EXPECT_FALSE(CovOptions & covopt::NetworkAntennas);
    w.reject();
}

// Loss 140 dB + 0.15 dB per profile interval: levels from about +4 dB near the centre down
// through the classes, none on the 0 dB line's colour by chance alone.
int32_t SlopedLossLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const double loss = 140 + 0.15 * profile[1];
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

TEST(RouteWindow, MostrarRunsInspectsThePointsAndDrawsTheRouteOnTheMap) {
    WindowScope s;
    SetLRnewOverride(&SlopedLossLRnew);
    const std::string route = Route(s, {{20, 30}, {180, 60}, {120, 180}, {30, 150}});
    frmRoute w;
    const QImage options = test::GrabAndSave(w, "route_window_options.png");
    ASSERT_FALSE(options.isNull());
    EXPECT_FALSE(w.Frame1->isHidden());
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("250"));
    SetCheckValue(w.Check3, 1);
    SetCheckValue(w.Check5, 1);
    SetCheckValue(w.Check4, 1);
    const QImage before = s.pic->Picture1->image();
    w.Command1_Click();
    ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
    const int32_t n = w.Route.Count();
    ASSERT_GT(n, 20);
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(w.Frame1->isHidden());
    EXPECT_FALSE(w.Picture1->isHidden());
    EXPECT_TRUE(w.mnuSwap->isEnabled() && w.mnuLink->isEnabled() && w.mnuCopy->isEnabled());
    EXPECT_FALSE(w.mnuStop->isEnabled());
    // The first point is inspected.
    ASSERT_EQ(w.StripTexts.size(), 8u);
    EXPECT_EQ(w.StripTexts[0], L("Percurso: índice=") + "1");
    EXPECT_EQ(w.CursorIndex(), 1);
    EXPECT_EQ(w.StripTexts[4].substr(0, 2), "Tx");
    EXPECT_EQ(w.Picture1->width(), std::max(w.Body->width(), static_cast<int>(RoundHalfEven(1.1 * n))));

    // A point of -2.5 dB: red in the strip and the status text; 0 dB black.
    w.Route.RouteMargin[5] = -2.5f;
    w.Picture1_MouseDown(1, 0, 4.5, 0);  // halves to even: point 4
    EXPECT_EQ(w.StripTexts[0], L("Percurso: índice=") + "4");
    w.Picture1_MouseDown(1, 0, 5.4, 0);
    EXPECT_EQ(w.StripTexts[7], L("Rx relativo=") + "-2.5dB");
    EXPECT_EQ(StatusText(), L("Rx relativo=") + "-2.5dB");
    const QImage strip = w.Picture2->image();
    const int cellX = w.Picture2->PixelWidth() * 3 / 4, cellY = w.Picture2->PixelHeight() / 2;
    bool red = false;
    for (int y = cellY; y < strip.height(); ++y)
        for (int x = cellX; x < strip.width(); ++x) red |= (strip.pixel(x, y) & 0xFFFFFF) == 0xFF0000u;
    EXPECT_TRUE(red);
    // Clicks beside the graph clamp to its ends; Shift jumps to an end.
    w.Picture1_MouseDown(1, 0, -50, 0);
    EXPECT_EQ(w.CursorIndex(), 1);
    w.Picture1_MouseDown(1, 0, 1e9, 0);
    EXPECT_EQ(w.CursorIndex(), n);
    w.Picture1_MouseDown(1, vbshift::Shift, 7, 0);
    EXPECT_EQ(w.CursorIndex(), 1);
    w.Picture1_MouseDown(2, vbshift::Shift, 7, 0);
    EXPECT_EQ(w.CursorIndex(), n);
    w.Form_KeyDown(vbkey::Left, 0);
    EXPECT_EQ(w.CursorIndex(), n - 1);
    w.Picture1_MouseDown(1, 0, 3, 0);

    // What the user sees: the window with strip, graph (with altitude) and profile; the map.
    const QImage shown = test::GrabAndSave(w, "route_window_results.png");
    ASSERT_FALSE(shown.isNull());
    ExpectTextsInside(w);
    const QPoint stripAt = w.Picture2->mapTo(&w, QPoint(3, 3));
    EXPECT_EQ(shown.pixel(stripAt) & 0xFFFFFF, 0xA0FFA0u);  // RGB(160, 255, 160)
    const QImage graph = w.Picture1->image();
    bool grey = false, altitude = false;
    for (int y = 0; y < graph.height(); ++y)
        for (int x = 0; x < graph.width(); ++x) {
            const uint32_t p = graph.pixel(x, y) & 0xFFFFFF;
            grey |= p == 0xC0C0C0u;
            altitude |= p == 0x3CA0FAu || p == 0xA08264u;
        }
    EXPECT_TRUE(grey && altitude);
    // Each point's level on the curve and on the map in its class colour (point 5 was changed
    // after the drawing), in more than one class, away from the 0 dB line.
    const QImage map = s.pic->Picture1->image();
    std::set<uint32_t> classes;
    for (int32_t i = 1; i <= n; ++i) {
        if (i == 5) continue;
        classes.insert(RouteLevelColour(w.Route.RouteMargin[static_cast<size_t>(i)], LastRouteRun.yellow, LastRouteRun.green));
        if (std::fabs(w.Route.RouteMargin[static_cast<size_t>(i)]) < 1) continue;
        const size_t u = static_cast<size_t>(i);
        const uint32_t c = RouteLevelColour(w.Route.RouteMargin[u], LastRouteRun.yellow, LastRouteRun.green);
        const QPoint g = w.Picture1->ToDevice(i, w.Route.RouteMargin[u]);
        EXPECT_TRUE(ColourNear(graph, g.x(), g.y(), c, 1)) << i;
        float px = 0, py = 0;
        ASSERT_TRUE(LatLonToPixel(s.pic->Georef(), w.Route.RouteLon[u], w.Route.RouteLat[u], px, py));
        EXPECT_TRUE(ColourNear(map, static_cast<int>(px), static_cast<int>(py), c, 0)) << i;
    }
    EXPECT_GE(classes.size(), 2u);
    EXPECT_TRUE(test::SaveArtifact(map, "route_on_map.png"));
    // The map's bitmap itself is unchanged until the keep question.
    s.pic->PicCls();
    EXPECT_EQ(s.pic->Picture1->image(), before);

    // "&Opções" goes back to the options; closing from there clears the overlays, BusyState 0.
    w.mnuOptions_Click();
    EXPECT_FALSE(w.Frame1->isHidden());
    EXPECT_TRUE(w.Picture1->isHidden());
    w.reject();
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(RouteWindowOpen);
}

TEST(RouteWindow, ProfileAndLinkWindowPutEveryNetworkValueBack) {
    for (int systems : {1, 2}) {
        SCOPED_TRACE(systems);
        WindowScope s;
        if (systems == 2) {
            test::TwoSystemNetwork();
            test::NameUnits({"Central", "Movel"});
            test::PlaceAtPixel(*s.pic, 1, 100, 100);
            test::PlaceAtPixel(*s.pic, 2, 10, 10);
            for (int16_t u = 1; u <= 2; ++u) Units[static_cast<size_t>(u)].Elev = 100;
        } else {
            NetSystem(1, 1) = 1, NetSystem(1, 2) = 1;
        }
        SystemAntenna[1] = "yagi.ant";
        SystemAntenna[static_cast<size_t>(systems)] = systems == 2 ? "dipolo.ant" : "yagi.ant";
        NetAntAzt(1, 1) = 455, NetAntElv(1, 1) = -15;
        const std::string route = Route(s, {{20, 30}, {180, 60}, {120, 180}});
        frmRoute w;
        SetText(w.Text1, PathToQ(route));
        SetOptionValue(w.Option2(1), true);  // the centre receives
        w.Command1_Click();
        ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
        EXPECT_EQ(CovReverse, 1);
        EXPECT_EQ(w.StripTexts[4].substr(0, 2), "Rx");
        Plot.AntAzt = 12.25f, PlotAntElv = -2.5f;
        AntennaFile = "omni.ant";

        const std::vector<UnitRecord> units = Units;
        const std::vector<std::string> antennas = SystemAntenna;
        const int16_t azt = NetAntAzt(1, 1), elv = NetAntElv(1, 1);
        auto same = [&] {
            for (size_t u = 1; u < Units.size(); ++u) {
                EXPECT_EQ(std::memcmp(&Units[u].Lon, &units[u].Lon, sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(&Units[u].Lat, &units[u].Lat, sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(&Units[u].Elev, &units[u].Elev, sizeof(float)), 0);
            }
            EXPECT_EQ(SystemAntenna, antennas);
            EXPECT_EQ(NetAntAzt(1, 1), azt);
            EXPECT_EQ(NetAntElv(1, 1), elv);
        };
        w.Picture1_MouseDown(1, 0, 2, 0);
        w.DrawP();
        same();
        int opened = 0;
        SetModalRunner([&](QDialog& d) {
            ++opened;
            EXPECT_EQ(d.parentWidget(), &w);
            EXPECT_NE(d.findChild<frmLink*>(), nullptr);
            // The mobile at the point is the link's first unit; the centre's antenna as chosen.
            EXPECT_EQ(LinkUnitA, 2);
            EXPECT_EQ(Units[2].Lon, w.Route.RouteLon[2]);
            EXPECT_EQ(Units[2].Elev, w.Route.RouteAltitude[2]);
            EXPECT_EQ(SystemAntenna[1], "omni.ant");
            if (systems == 2) {
                EXPECT_EQ(SystemAntenna[2], "");
            }
            EXPECT_EQ(NetAntAzt(1, 1), 122);  // 10 x 12.25 = 122.5, halves to even
            EXPECT_EQ(NetAntElv(1, 1), -25);
            EXPECT_TRUE(RouteWindowOpen);
            if (systems == 1) {
                const QImage shown = test::GrabAndSave(d, "route_link_at_point.png");
                EXPECT_EQ(shown.size(), d.size());
                EXPECT_EQ(d.findChild<frmLink*>()->pos(), QPoint(0, 0));
            }
            return int(QDialog::Rejected);
        });
        w.mnuLink_Click();
        SetModalRunner(nullptr);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(LinkUnitA, 1);
        EXPECT_EQ(LinkUnitB, 2);
        same();

        // "&Inverter" reruns the other way and comes back to the same point.
        w.mnuSwap_Click();
        EXPECT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
        EXPECT_EQ(CovReverse, 0);
        EXPECT_TRUE(w.Option2(0)->isChecked());
        EXPECT_EQ(w.CursorIndex(), 2);
        same();
        // Closing with results leaves BusyState 1 for the keep question.
        w.reject();
        EXPECT_EQ(BusyState, 1);
        BusyState = 0;
    }
}

TEST(RouteWindow, CloseDuringATaskStopsItAndStaysOpenAndTheSettingsComeBack) {
    WindowScope s;
    {
        frmRoute w;
        SetCheckValue(w.Check2, 0);
        SetText(w.Text2, QStringLiteral("333"));
        w.Command1_Click();  // takes the check boxes into the members
        BusyState = 1;        // a task runs
        w.reject();
        EXPECT_EQ(BusyState, 0);
        EXPECT_EQ(w.RouteWindowState, 2);
        EXPECT_TRUE(RouteWindowOpen);
        // While closing nothing else starts.
        w.ProcessJob("");
        EXPECT_EQ(w.LastOutcome.end, RouteRunEnd::NoResult);
        w.reject();
        EXPECT_FALSE(RouteWindowOpen);
    }
    EXPECT_EQ(GetSettingValue("Routeoutline", ""), "0");
    EXPECT_EQ(GetSettingValue("RouteStep", ""), "333");
    frmRoute again;
    EXPECT_EQ(CheckValue(again.Check2), 0);
    EXPECT_EQ(again.MaxStep, 333);
    again.reject();
}

TEST(RouteWindow, SaveWritesTheRouteDataInTheNetworkFolder) {
    WindowScope s;
    const std::string route = Route(s, {{20, 30}, {180, 60}, {120, 180}});
    NetFileName = s.folder + "rede.net";
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    w.DataFilePath = "/outra/pasta/x.kml";
    test::ScriptedUi().Clear();
    test::ScriptedUi().fileAnswers = {s.folder + "dados.kml"};
    w.mnuSave_Click();
    ASSERT_FALSE(test::ScriptedUi().prompts.empty());
    const auto& asked = test::ScriptedUi().prompts.back();
    EXPECT_EQ(asked.kind, "save");
    EXPECT_EQ(asked.text, s.folder + "RouteData");
    // The kml type first, then the txt type; kml the default extension.
    ASSERT_GE(asked.args.size(), 4u);
    EXPECT_EQ(asked.args[1], L("Dados de percurso (kml)") + std::string(1, '\0') + "*.kml");
    EXPECT_EQ(asked.args[2], L("Dados de percurso (txt)") + std::string(1, '\0') + "*.txt");
    EXPECT_EQ(asked.args[3], "kml");
    EXPECT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
    const std::string kml = test::ReadFileBytes(s.folder + "dados.kml");
    EXPECT_NE(kml.find("<kml"), std::string::npos);
    EXPECT_EQ(w.DataFilePath, s.folder + "dados.kml");
    w.reject();
    BusyState = 0;
    NetFileName.clear();
}

}  // namespace vantrel

namespace vantrel {

TEST(RouteWindow, EscDuringARunStopsItAndTheWindowStaysOpen) {
    WindowScope s;
    const std::string route = Route(s, {{20, 30}, {180, 60}, {120, 180}, {30, 150}});
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("5"));
    const UnitRecord mobile = Units[2];
    int pressed = 0;
    test::ScriptedUi().yieldAction = [&] {
        if (BusyState == 1 && pressed++ == 0) w.reject();  // what Esc and the close box do
    };
    w.Command1_Click();
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(pressed > 0, true);
    EXPECT_EQ(w.LastOutcome.end, RouteRunEnd::Stopped);
    EXPECT_EQ(w.RouteWindowState, 2);
    EXPECT_TRUE(RouteWindowOpen);
    EXPECT_FALSE(w.Frame1->isHidden());
    EXPECT_TRUE(w.Picture1->isHidden());
    EXPECT_EQ(std::memcmp(&Units[2].Lon, &mobile.Lon, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&Units[2].Lat, &mobile.Lat, sizeof(float)), 0);
    w.reject();
    EXPECT_FALSE(RouteWindowOpen);
    EXPECT_EQ(BusyState, 0);
}

TEST(RouteWindow, ProcurarOffersTheNetworkFolderAndThePatternListShowsThePointing) {
    WindowScope s;
    const std::string patterns = s.folder + "antenas/";
    std::string cut;
    for (int i = 0; i < 720; ++i) cut += (i < 360 ? std::to_string(-std::min(i, 360 - i) / 10) : "0") + "\r\n";
    ASSERT_TRUE(test::WriteFileBytes(patterns + "Yagi.ant", cut));
    const std::string savedFolder = AntennaFolder;
    AntennaFolder = patterns;
    AntennaFile = "yagi.ant";
    Plot.AntAzt = 45;
    NetFileName = s.folder + "rede.net";
    {
        frmRoute w;
        ASSERT_EQ(w.Combo1->count(), 2);
        EXPECT_EQ(FromQ(w.Combo1->currentText()), "Yagi.ant");
        EXPECT_FALSE(w.Text4->isHidden());
        EXPECT_EQ(FromQ(w.Text4->text()), "45");
        SetListIndex(w.Combo1, 0);
        EXPECT_TRUE(w.Text4->isHidden() && w.Label1->isHidden() && w.Text3->isHidden() && w.Label7->isHidden());
        EXPECT_EQ(AntennaFile, "omni.ant");

        SetText(w.Text1, QStringLiteral("/nao/existe/trilha.plt"));
        test::ScriptedUi().Clear();
        const std::string chosen = s.folder + "trilha.plt";
        test::ScriptedUi().fileAnswers = {chosen};
        w.Command2_Click();
        ASSERT_FALSE(test::ScriptedUi().prompts.empty());
        const auto& asked = test::ScriptedUi().prompts.back();
        EXPECT_EQ(asked.kind, "open");
        EXPECT_EQ(asked.text, s.folder);  // the network's folder, the typed file's name
        EXPECT_EQ(w.RouteFilePath, chosen);
        EXPECT_EQ(PathFromQ(w.Text1->text()), chosen);
        // A cancelled picker changes nothing.
        w.Command2_Click();
        EXPECT_EQ(w.RouteFilePath, chosen);

        // The pattern viewer: fixed antenna without target, the boxes' pointing, the system's gain.
        SetListIndex(w.Combo1, 1);
        SetText(w.Text4, QStringLiteral("400"));
        SetText(w.Text3, QStringLiteral("x"));
        PlotAntElv = -4;
        Systems[1].AntGainDbi = 7.5f;
        QWidget* owner = nullptr;
        float azt = 0;
        SetAntennaViewer([&](QWidget* o) {
            owner = o;
            azt = AntennaAzt;
        });
        w.Command5_Click();
        SetAntennaViewer(nullptr);
        EXPECT_EQ(owner, &w);
        EXPECT_EQ(azt, -2);
        EXPECT_EQ(Plot.AntAzt, 360);   // clamped
        EXPECT_EQ(PlotAntElv, -4);     // no number: left as it was
        EXPECT_EQ(AntennaFile, "yagi.ant");
        EXPECT_DOUBLE_EQ(AntennaGainA, 7.5);
        w.reject();
    }
    AntennaFolder = savedFolder;
    NetFileName.clear();
}

TEST(RouteWindow, AWideGraphScrollsAndTheStripCentresTheCursor) {
    WindowScope s;
    const std::string route = Route(s, {{10, 100}, {190, 100}, {10, 110}, {190, 110}});
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("20"));
    w.Command1_Click();
    ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
    ASSERT_GT(w.Picture1->width(), w.Body->width());
    ASSERT_FALSE(w.HScroll1->isHidden());
    EXPECT_EQ(w.HScroll1->maximum(), w.Picture1->width() - w.Body->width());
    const int32_t n = w.Route.Count();
    w.Picture1_MouseDown(1, 0, n / 2, 0);
    w.Picture2_MouseDown();
    const int cursorInWindow = w.Picture1->x() + w.Line1().x1;
    EXPECT_NEAR(cursorInWindow, w.Body->width() / 2, 2);
    // Shift with the right button: the last point, scrolled to the end.
    w.Picture1_MouseDown(2, vbshift::Shift, 3, 0);
    EXPECT_EQ(w.HScroll1->value(), w.HScroll1->maximum());
    EXPECT_EQ(w.Picture1->x(), -w.HScroll1->maximum());
    // The copy keeps the graph's scale.
    const double top = w.Picture1->ScaleTop(), left = w.Picture1->ScaleLeft();
    w.mnuCopy_Click();
    EXPECT_EQ(w.Picture1->ScaleTop(), top);
    EXPECT_EQ(w.Picture1->ScaleLeft(), left);
    w.reject();
    BusyState = 0;
}

}  // namespace vantrel

namespace vantrel {
namespace {

// A model that is plainly not reciprocal: the loss grows with the transmitter's ground altitude
// (the profile's first sample), the same at every point of the profile.
int32_t TransmitterGroundLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* record) {
    const int n = static_cast<int>(profile[1]);
    const double loss = 120 + 0.1 * profile[3];
    for (int i = 0; i <= n && pathLoss; ++i) pathLoss[3 + i] = loss;
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

// A model whose loss at every point (a run asking for every point) lies 6 dB above its answer for
// the whole link alone, which grows with the transmitter's ground altitude: a link window taking
// its receiver's level from its own curve shows another level than the route.
constexpr double kCurveAboveEndDb = 6;
double EndLossOfTransmitterGround(double ground) { return 120 + 0.1 * ground; }
int32_t CurveAboveEndLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* record) {
    int32_t pointMode = 0;
    std::memcpy(&pointMode, record + 88, 4);
    const int n = static_cast<int>(profile[1]);
    const double end = EndLossOfTransmitterGround(profile[3]);
    if (pointMode == 0)
        for (int i = 0; i <= n; ++i) pathLoss[3 + i] = end + kCurveAboveEndDb;
    const double loss = pointMode == 0 ? end + kCurveAboveEndDb : end;
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

// Two systems of different power and threshold on a map with a ridge and a slope, the real model.
struct TwoSystemsScope : WindowScope {
    bool model = false;
    TwoSystemsScope() {
        test::TwoSystemNetwork();
        Systems[1].TxPowerW = 50, Systems[1].RxThresholdDbm = -110;
        Systems[2].TxPowerW = 5, Systems[2].RxThresholdDbm = -105;
        Nets[1].Name = FixedWidthText("Rede A", NetNameWidth);
        NetAntHeight(1, 1) = 30, NetAntHeight(1, 2) = 2;
        TwoRayMode = 0;
        test::NameUnits({"Central", "Movel"});
        for (int y = 0; y <= ElevGrid.UBoundY(); ++y)
            for (int x = 0; x <= ElevGrid.UBoundX(); ++x)
                ElevGrid.At(x, y) = static_cast<int16_t>(x >= 60 && x <= 64 ? 420 : 100 + x / 2);
        test::PlaceAtPixel(*pic, 1, 100, 100);
        test::PlaceAtPixel(*pic, 2, 10, 10);
        Units[1].Elev = 150, Units[2].Elev = 105;  // the ground at their pixels
        SetLRnewOverride(nullptr);
        model = Support().Load(std::string(VANTREL_BIN_DIR) + "/");
    }
};

}  // namespace

// "Centro Tx", "Centro Rx" and "Pior caso" at a line-of-sight point and a point behind a ridge:
// the route arrays, the strip, the text record, the KML placemark and the link window opened at
// the point give one level.
TEST(RouteWindow, EveryOutputAndTheLinkWindowGiveOneLevelPerPoint) {
  for (const bool real : {true, false}) {
    SCOPED_TRACE(real ? "real model" : "transmitter ground model");
    TwoSystemsScope s;
    ASSERT_TRUE(s.model) << "support library";
    if (!real) SetLRnewOverride(&TransmitterGroundLRnew);
    const std::string route = Route(s, {{140, 100}, {50, 100}});
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("10000"));
    const double thresholdCentre = -110, thresholdMobile = -105;
    std::vector<double> seen[3];
    for (int dir = 0; dir <= 2; ++dir) {
        SCOPED_TRACE(dir);
        SetOptionValue(w.Option2(dir), true);
        const std::string txt = s.folder + "dados" + std::to_string(dir) + ".txt";
        const std::string kml = s.folder + "dados" + std::to_string(dir) + ".kml";
        w.ProcessJob(txt);
        ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
        w.ProcessJob(kml);
        ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
        ASSERT_EQ(w.Route.Count(), 2);
        // The mobile's 5 W against the centre's 50 W: the worst case is the centre receiving.
        EXPECT_EQ(CovReverse, dir == 0 ? 0 : 1);
        const double threshold = CovReverse != 0 ? thresholdCentre : thresholdMobile;
        EXPECT_EQ(LastRouteRun.rxThreshold, threshold);
        if (real) {
            EXPECT_EQ(w.Route.RouteLineOfSight[1], 1);
            EXPECT_EQ(w.Route.RouteLineOfSight[2], 0);
        }

        const auto records = test::TrackRecords(test::ReadFileBytes(txt));
        ASSERT_EQ(records.size(), 2u);
        const std::string kmlText = test::ReadFileBytes(kml);
        std::vector<double> placemarks;
        for (size_t at = 0; (at = kmlText.find("<Placemark>\r\n<name>", at)) != std::string::npos; ++at)
            placemarks.push_back(std::strtod(kmlText.c_str() + at + 19, nullptr));
        ASSERT_EQ(placemarks.size(), 2u);
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE(k);
            const double margin = w.Route.RouteMargin[static_cast<size_t>(k)];
            seen[dir].push_back(margin);
            w.Picture1_MouseDown(1, 0, static_cast<float>(k), 0);
            EXPECT_NEAR(test::NumberAfterEquals(w.StripTexts[7]), margin, 0.05);
            EXPECT_NEAR(test::NumberAfterEquals(w.StripTexts[6]), margin + threshold, 0.05);
            const std::vector<std::string>& f = records[static_cast<size_t>(k - 1)];
            EXPECT_NEAR(test::NumberAfterEquals(f[6]), margin, 0.05);
            EXPECT_NEAR(test::NumberAfterEquals(f[7]), margin + threshold, 0.05);
            EXPECT_NEAR(placemarks[static_cast<size_t>(k - 1)], margin + threshold, 0.05);
            std::string linkStatus;
            SetModalRunner([&](QDialog&) {
                linkStatus = StatusText();
                return int(QDialog::Rejected);
            });
            w.mnuLink_Click();
            SetModalRunner(nullptr);
            EXPECT_NE(linkStatus.find(L("Rx relativo=")), std::string::npos) << linkStatus;
            EXPECT_NEAR(test::NumberAfterEquals(linkStatus), margin, 0.05) << linkStatus;
        }
    }
    // The two directions differ by the power and threshold and by the model's direction; the worst
    // case is the centre receiving.
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_GT(std::fabs(seen[0][k] - seen[1][k]), 1) << k;
        EXPECT_EQ(seen[2][k], seen[1][k]) << k;
    }
    w.reject();
    BusyState = 0;
  }
}

}  // namespace vantrel

namespace vantrel {

// "&Enlace" at a route point takes its receiver's level from the route's own evaluation of the
// point, in each direction: with a model whose every-point curve lies above its end-to-end loss,
// the window's "Rx relativo", level and details follow the route, while an inner point of its
// graph keeps the curve.
TEST(RouteWindow, TheLinkWindowShowsTheRoutesEvaluationAtTheReceiver) {
    TwoSystemsScope s;
    SetLRnewOverride(&CurveAboveEndLRnew);
    const std::string route = Route(s, {{140, 100}, {50, 100}});
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("10000"));
    // The text of the window's strip that starts with label, "" when none does.
    auto stripText = [](const frmLink& link, const std::string& label) {
        for (const auto& row : link.StripTexts)
            for (const std::string& t : row)
                if (t.rfind(label, 0) == 0) return t;
        return std::string();
    };
    for (int dir = 0; dir <= 2; ++dir) {
        SCOPED_TRACE(dir);
        SetOptionValue(w.Option2(dir), true);
        w.Command1_Click();
        ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
        ASSERT_EQ(w.Route.Count(), 2);
        const double threshold = CovReverse != 0 ? -110 : -105;
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE(k);
            const size_t u = static_cast<size_t>(k);
            ASSERT_TRUE(w.Route.HasPath(u));
            const double margin = w.Route.RouteMargin[u];
            // The transmitter stands at profile point 0: the centre, or the mobile at the point.
            const double endLoss = EndLossOfTransmitterGround(CovReverse != 0 ? w.Route.RouteAltitude[u] : Units[1].Elev);
            w.Picture1_MouseDown(1, 0, static_cast<float>(k), 0);
            std::string status, relative, level, endLossText, innerLossText, details;
            SetModalRunner([&](QDialog&) {
                status = StatusText();
                if (frmLink* link = LinkWindow()) {
                    relative = stripText(*link, L("Rx relativo="));
                    level = stripText(*link, L("Nível Rx="));
                    endLossText = stripText(*link, L("Atenuação="));
                    details = LinkDetail4;
                    link->Picture1_MouseDown(0, 0, static_cast<float>(PathProfile[1] / 2), 0);
                    innerLossText = stripText(*link, L("Atenuação="));
                }
                return int(QDialog::Rejected);
            });
            w.mnuLink_Click();
            SetModalRunner(nullptr);
            EXPECT_NEAR(test::NumberAfterEquals(status), margin, 0.05) << status;
            EXPECT_NEAR(test::NumberAfterEquals(relative), margin, 0.05) << relative;
            EXPECT_NEAR(test::NumberAfterEquals(level), margin + threshold, 0.05) << level;
            EXPECT_NEAR(test::NumberAfterEquals(endLossText), endLoss, 0.05) << endLossText;
            EXPECT_NEAR(test::NumberAfterEquals(innerLossText), endLoss + kCurveAboveEndDb, 0.05) << innerLossText;
            const std::string total = L("Perda total de propagação é ");
            const size_t at = details.find(total);
            ASSERT_NE(at, std::string::npos) << details;
            EXPECT_NEAR(test::NumberAfterEquals(details.substr(at + total.size(), 12)), endLoss, 0.05) << details;
        }
    }
    w.reject();
    BusyState = 0;
}

// A route through the centre with the marks and the pattern on: every point with a path shows its
// class colour on the map (disc, outline and marks lie under the track); the points beside the
// centre break the curve and read "sem trajeto"; the strip's texts and the graph's labels stay
// inside their boxes.
TEST(RouteWindow, TheDrawingShowsEveryLevelAndNothingWithoutAPath) {
    WindowScope s;
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    const std::string route = Route(s, {{40, 60}, {100, 100}, {160, 140}});
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("100"));
    SetCheckValue(w.Check3, 1);  // marks
    SetCheckValue(w.Check4, 1);  // pattern
    SetCheckValue(w.Check5, 1);  // altitude
    w.Command1_Click();
    ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
    const RouteArrays& A = w.Route;
    const int32_t n = A.Count();
    ASSERT_GT(n, 50);
    const QImage map = s.pic->Picture1->image();
    EXPECT_TRUE(test::SaveArtifact(map, "route_marks_pattern_on_map.png"));
    const QImage graph = w.Picture1->image();
    int none = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const size_t u = static_cast<size_t>(i);
        if (!A.HasPath(u)) {
            ++none;
            w.Picture1_MouseDown(1, 0, static_cast<float>(i), 0);
            EXPECT_NE(w.StripTexts[6].find(L("sem trajeto")), std::string::npos) << w.StripTexts[6];
            EXPECT_NE(w.StripTexts[7].find(L("sem trajeto")), std::string::npos) << w.StripTexts[7];
            // No curve in the point's column (away from the 0 dB line).
            const int x = w.Picture1->ToDevice(i, 0).x(), zero = w.Picture1->ToDevice(i, 0).y();
            for (int y = 0; y < graph.height(); ++y) {
                if (std::abs(y - zero) <= 1) continue;
                const uint32_t p = graph.pixel(x, y) & 0xFFFFFF;
                EXPECT_TRUE(p != 0x00FF00u && p != 0xFFFF00u && p != 0xFF0000u) << i << " " << y;
            }
            continue;
        }
        float px = 0, py = 0;
        ASSERT_TRUE(LatLonToPixel(s.pic->Georef(), A.RouteLon[u], A.RouteLat[u], px, py));
        const uint32_t c = RouteLevelColour(A.RouteMargin[u], LastRouteRun.yellow, LastRouteRun.green);
        EXPECT_TRUE(ColourNear(map, static_cast<int>(px), static_cast<int>(py), c, 0)) << i << " at " << px << "," << py;
    }
    EXPECT_GE(none, 2);

    w.Picture1_MouseDown(1, 0, 1, 0);
    ExpectTextsInside(w);
    // The altitude's range is labelled at the graph's right end (in the colour the curve has only
    // where a point has no line of sight, none of which lies there).
    int altitudeText = 0;
    for (int x = std::max(0, graph.width() - 40); x < graph.width(); ++x)
        for (int y = 0; y < graph.height(); ++y) altitudeText += (graph.pixel(x, y) & 0xFFFFFF) == 0xA08264u;
    EXPECT_GT(altitudeText, 10);
    EXPECT_FALSE(test::GrabAndSave(w, "route_window_results_centre.png").isNull());
    w.reject();
    BusyState = 0;
    SetProgramFolder("");
}

}  // namespace vantrel

namespace vantrel {

// With the window's own directional pattern ("Utilizar configuração de antena da rede" off, the
// network's central antenna another pattern pointed elsewhere), the strip's "ganho de antena" is
// the gain that entered the level, at every point and in both directions; a point without a path
// reads "sem trajeto" in every cell of the path, with no azimuth or gain made up.
TEST(RouteWindow, TheStripShowsTheGainThatEnteredTheLevel) {
    WindowScope s;
    test::TwoSystemNetwork();
    test::NameUnits({"Central", "Movel"});
    test::PlaceAtPixel(*s.pic, 1, 100, 100);
    test::PlaceAtPixel(*s.pic, 2, 10, 10);
    for (int16_t u = 1; u <= 2; ++u) Units[static_cast<size_t>(u)].Elev = 100;
    Systems[1].AntGainDbi = 6, Systems[2].AntGainDbi = 2;
    const std::string patterns = s.folder + "antenas/";
    std::string yagi, panel;
    for (int i = 0; i < 720; ++i) {
        yagi += (i < 360 ? std::to_string(-std::min(i, 360 - i) / 10) : "0") + "\r\n";
        panel += (i < 360 ? std::to_string(-std::min(i, 360 - i) / 20) : "0") + "\r\n";
    }
    // Names no other test loads (the pattern slots keep what they loaded by name).
    ASSERT_TRUE(test::WriteFileBytes(patterns + "Diretiva.ant", yagi));
    ASSERT_TRUE(test::WriteFileBytes(patterns + "PainelLargo.ant", panel));
    const std::string savedFolder = AntennaFolder;
    AntennaFolder = patterns;
    SystemAntenna[1] = "painellargo.ant";
    NetAntAzt(1, 1) = 2700, NetAntElv(1, 1) = 0;
    // Around the centre and through it: points beside it have no path.
    const std::string route = Route(s, {{20, 30}, {180, 60}, {100, 100}, {120, 180}, {30, 150}});
    frmRoute w;
    ASSERT_FALSE(w.Check8->isChecked());
    ASSERT_GE(w.Combo1->findText(QStringLiteral("Diretiva.ant")), 0);
    SetListIndex(w.Combo1, w.Combo1->findText(QStringLiteral("Diretiva.ant")));
    SetText(w.Text4, QStringLiteral("90"));
    SetText(w.Text3, QStringLiteral("0"));
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("250"));
    for (int dir : {0, 1}) {
        SCOPED_TRACE(dir);
        SetOptionValue(w.Option2(dir), true);
        w.Command1_Click();
        ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
        EXPECT_EQ(CovReverse, dir);
        const double base = dir == 0 ? NominalSystemGainAB : NominalSystemGainBA;
        int paths = 0, backward = 0, none = 0;
        for (int32_t i = 1; i <= w.Route.Count(); ++i) {
            SCOPED_TRACE(i);
            const size_t k = static_cast<size_t>(i);
            w.Picture1_MouseDown(1, 0, i, 0);
            ASSERT_EQ(w.StripTexts.size(), 8u);
            if (w.Route.HasPath(k)) {
                ++paths;
                // The scripted model loses 150 dB: the level is base + pattern gain - 150.
                const double pattern = w.Route.RouteMargin[k] - (base - 150);
                EXPECT_NEAR(test::NumberAfterEquals(w.StripTexts[5]), Systems[1].AntGainDbi + pattern, 0.051)
                    << w.StripTexts[5];
                if (pattern < -6) ++backward;
            } else {
                ++none;
                for (int c = 3; c <= 7; ++c)
                    EXPECT_NE(w.StripTexts[static_cast<size_t>(c)].find(L("sem trajeto")), std::string::npos)
                        << w.StripTexts[static_cast<size_t>(c)];
                EXPECT_EQ(w.StripTexts[4].find("0.00"), std::string::npos) << w.StripTexts[4];
                EXPECT_EQ(w.StripTexts[5].find("dBi"), std::string::npos) << w.StripTexts[5];
            }
        }
        EXPECT_GT(paths, 20);
        EXPECT_GT(backward, 5);  // where the window's yagi and the network's panel differ most
        EXPECT_GT(none, 0);
        w.mnuOptions_Click();
    }
    AntennaFolder = savedFolder;
    w.reject();
    BusyState = 0;
}

// A route file written with decimal commas, its points far off the picture, in the window at its
// default size: the run gives nothing and the window says why in its own status line, where the
// grab shows it; the two-ray option of the network is named in the options.
TEST(RouteWindow, TheRunsNoticeShowsInsideTheWindowAtItsDefaultSize) {
    WindowScope s;
    TwoRayMode = 1;
    std::string text = "10,0\t10,0\t120\r\n10,1\t10,1\t120\r\n";
    ASSERT_TRUE(test::WriteFileBytes(s.folder + "virgulas.txt", text));
    frmRoute w;
    const QSize size = w.size();
    const QImage before = RunShown(w, s.folder + "virgulas.txt", "route_window_before_notice.png");
    EXPECT_EQ(FromQ(w.Label8->text()), TwoRayModeText(1));
    EXPECT_TRUE(w.Label8->isVisible());
    ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::NoResult);
    const std::string notice = w.LastOutcome.notice;
    EXPECT_EQ(notice, L("Menos de 2 pontos do percurso dentro da imagem")) << notice;
    const QImage shot = test::GrabAndSave(w, "route_window_notice.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(w.size(), size);
    EXPECT_TRUE(w.StatusLine->isVisible());
    EXPECT_EQ(FromQ(w.StatusLine->text()), notice);
    const QRect r(w.StatusLine->mapTo(&w, QPoint(0, 0)), w.StatusLine->size());
    EXPECT_TRUE(w.rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    // Text appeared there: dark pixels in the status line that were not there before the run.
    EXPECT_GT(NewInk(before, shot, r).count, 50);
    // The options are back for the next try, the notice still in view.
    EXPECT_FALSE(w.Frame1->isHidden());
    TwoRayMode = 0;
    w.reject();
    BusyState = 0;
}

}  // namespace vantrel

namespace vantrel {

// A notice of several parts, counts included, shows whole in the status line at the window's
// default size: it wraps over the line's three rows (a smaller font when it needs one).
TEST(RouteWindow, ANoticeOfSeveralPartsShowsWhole) {
    WindowScope s;
    const std::string body = "GPRMC,120001,A,2231.000,S,04316.000,W,0,0,010120,,";
    const std::string log = "$" + body + "*00\r\n" + test::NmeaSentence("GPRMC,120002,V,2231.000,S,04316.000,W,0,0,010120,,") +
                            "\r\n" + test::NmeaSentence("GPRMC,120003,A,2261.000,S,04316.000,W,0,0,010120,,") + "\r\n";
    ASSERT_TRUE(test::WriteFileBytes(s.folder + "tres_partes.txt", log));
    frmRoute w;
    const QSize size = w.size();
    const QImage before = RunShown(w, s.folder + "tres_partes.txt", "route_window_before_long_notice.png");
    ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::NoResult);
    const std::string notice = w.LastOutcome.notice;
    EXPECT_EQ(notice, L("Nenhuma posição válida no arquivo de percurso: ") + "tres_partes.txt; " +
                          L("Sentenças NMEA com soma de verificação errada: ") + "1; " +
                          L("Posições inválidas ignoradas: ") + "1; " + L("Sentenças NMEA sem posição válida: ") + "1");
    const QImage shot = test::GrabAndSave(w, "route_window_long_notice.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(w.size(), size);
    EXPECT_EQ(FromQ(w.StatusLine->text()), notice);
    // The text as the line draws it fits its room: nothing is cut, the last count included.
    const QRect room = w.StatusLine->contentsRect();
    const QRect need = QFontMetrics(w.StatusLine->font())
                           .boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, w.StatusLine->text());
    EXPECT_LE(need.height(), room.height());
    EXPECT_LE(need.width(), room.width());
    const QRect r(w.StatusLine->mapTo(&w, QPoint(0, 0)), w.StatusLine->size());
    EXPECT_TRUE(w.rect().contains(r));
    // Text appeared over more than one line's height: it wrapped.
    const Ink ink = NewInk(before, shot, r);
    EXPECT_GT(ink.count, 100);
    EXPECT_GT(ink.bottom - ink.top, QFontMetrics(w.StatusLine->font()).height());
}

namespace {

// A loss that follows the profile (its length and its middle), counting the profiles handed over
// with a sample below 150 m: near the sample route only a void's stand-in lies so low.
int gVoidStandIns = 0;
int32_t ProfileLossLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const int n = static_cast<int>(profile[1]);
    for (int i = 0; i <= n; ++i)
        if (profile[3 + i] < 150) {
            ++gVoidStandIns;
            break;
        }
    const double loss = 110 + 0.013 * n + 0.011 * profile[3 + n / 2];
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

// Red pixels of an image (the texts the link window writes in red).
int RedPixels(const QImage& img) {
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++red;
        }
    return red;
}

}  // namespace

// A map route whose profiles cross a block of map cells without data gives those points no level,
// as a database route does: the run's notice counts them, the strip of such a point says "sem
// dados" and the count in place of a level, a point whose profile stays clear of the block keeps
// its level and says nothing of the kind.
TEST(RouteWindow, MapCellsWithoutDataGiveNoLevelAndAreCounted) {
    WindowScope s;
    ElevDataMode = 0;
    // Units at (100, 100) and (10, 10) in picture pixels (grid y upward); the block east of the centre.
    for (int y = 95; y <= 105; ++y)
        for (int x = 120; x <= 125; ++x) ElevGrid.MarkVoid(x, y);
    const std::string route = Route(s, {{160, 100}, {160, 40}});
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("200"));
    w.Command1_Click();
    ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
    const RouteArrays& A = w.Route;
    int over = 0, clear = 0;
    for (int32_t i = 1; i <= A.Count(); ++i) {
        const size_t k = static_cast<size_t>(i);
        w.Picture1_MouseDown(1, 0, static_cast<float>(i), 0);
        if (A.VoidSamples(k) > 0) {
            ++over;
            EXPECT_FALSE(A.HasPath(k)) << i;
            EXPECT_TRUE(A.NoData(k)) << i;
            EXPECT_EQ(w.StripTexts[7], L("Rx relativo=") + L("sem dados"));
            EXPECT_EQ(StatusText(), L("Rx relativo=") + NoDataLevelText(A.VoidSamples(k)));
            if (over == 1) {
                // The strip at the window's default size: every text fits its cell at the strip's
                // own font, and "sem dados" stands in red as tall as the other texts.
                const int cellW = w.Picture2->PixelWidth() / 4, cellH = w.Picture2->PixelHeight() / 2;
                for (const std::string& t : w.StripTexts)
                    EXPECT_LE(w.Picture2->TextWidthPixels(ToQ(t)), cellW - 4) << t;
                const QImage strip = w.Picture2->image();
                ASSERT_TRUE(test::SaveArtifact(strip, "route_strip_sem_dados.png"));
                auto inkRows = [&](int c, int row, bool red) {
                    int rows = 0;
                    for (int y = row * cellH; y < (row + 1) * cellH && y < strip.height(); ++y) {
                        bool ink = false;
                        for (int x = c * cellW; x < (c + 1) * cellW && x < strip.width(); ++x) {
                            const QRgb p = strip.pixel(x, y);
                            ink |= red ? (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80)
                                       : (qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80);
                        }
                        rows += ink;
                    }
                    return rows;
                };
                const int redRows = inkRows(3, 1, true), blackRows = inkRows(0, 0, false);
                EXPECT_GE(redRows, 6);
                EXPECT_GE(redRows + 1, blackRows) << "the cell's text is as tall as the index's";
            }
        } else {
            ++clear;
            EXPECT_TRUE(A.HasPath(k)) << i;
            EXPECT_EQ(w.StripTexts[7].find(L("sem dados")), std::string::npos) << w.StripTexts[7];
        }
    }
    EXPECT_GT(over, 0);
    EXPECT_GT(clear, 0);
    EXPECT_NE(w.LastOutcome.notice.find(L("Pontos sem dados de elevação no perfil (sem nível): ") + std::to_string(over)),
              std::string::npos)
        << w.LastOutcome.notice;
    w.reject();
    BusyState = 0;
}

// A database route over the sample tile, through its void block and on over the missing tile
// east of it: "&Enlace" at a point the route gave "sem dados" opens the link window on the same
// profile with "sem dados" and its count in place of a level, no attenuation, empty S-meters and
// the mobile on the terrain under the point (never a made-up 0 m); the model never sees a void's
// stand-in; at a clean point the window's loss gives the route's level to 0.01 dB.
TEST(RouteWindow, TheLinkWindowAtARoutePointWithoutDataShowsNoLevel) {
    WindowScope s;
    const test::SampleTileScope tile;
    ASSERT_TRUE(tile.ok);
    // A map picture over the route (its grid is not read: the profiles come from the database).
    test::MapSpec spec;
    spec.width = 201;
    spec.sizeKm = 90;
    spec.centreLon = -42.3f, spec.centreLat = -22.5f;
    test::BuildMap(spec);
    test::SetMapCorners(*s.pic);
    s.pic->PicSet();
    CurrentPicture = s.pic;
    ElevDataMode = 1;
    SetLRnewOverride(&ProfileLossLRnew);
    gVoidStandIns = 0;
    // West to east along 22.5 S: clean points, the void block at 42.5 W, the missing tile past 42 W.
    const std::string route = test::SampleTileScope::RouteAcrossTheVoid(s.folder);
    ASSERT_FALSE(route.empty());
    frmRoute w;
    SetText(w.Text1, PathToQ(route));
    SetText(w.Text2, QStringLiteral("1000"));
    SetOptionValue(w.Option2(0), true);  // the centre transmits, as the link window's first unit
    w.Command1_Click();
    ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed);
    const RouteArrays& A = w.Route;
    EXPECT_EQ(gVoidStandIns, 0);
    int clean = 0, inVoid = 0, pastTile = 0;
    for (int32_t i = 1; i <= A.Count(); ++i) {
        const size_t k = static_cast<size_t>(i);
        const float lon = A.RouteLon[k];
        const bool voidPoint = lon > -42.507f && lon < -42.493f;
        const bool missing = lon > -41.99f;
        const bool wanted = (A.HasPath(k) && clean < 2) || (voidPoint && inVoid < 1) || (missing && pastTile < 1);
        if (!wanted) continue;
        SCOPED_TRACE(lon);
        if (A.HasPath(k)) ++clean;
        else if (voidPoint) ++inVoid;
        else ++pastTile;
        EXPECT_EQ(A.HasPath(k), !(voidPoint || missing));
        EXPECT_EQ(A.NoData(k), voidPoint || missing);
        w.Picture1_MouseDown(1, 0, static_cast<float>(i), 0);
        // The route's strip says "sem dados", the status line states the count.
        if (A.NoData(k)) {
            EXPECT_EQ(w.StripTexts[7], L("Rx relativo=") + L("sem dados"));
            EXPECT_EQ(StatusText(), L("Rx relativo=") + NoDataLevelText(A.VoidSamples(k)));
        }
        std::vector<std::string> texts;
        std::string notice;
        float mobileGround = -1;
        double loss = 0, nominal = 0;
        bool path = false;
        QImage grab;
        int redInProfile = 0;
        std::array<float, 2> meters{-1, -1};
        SetModalRunner([&](QDialog&) {
            if (frmLink* link = LinkWindow()) {
                for (const auto& row : link->StripTexts)
                    for (const std::string& t : row)
                        if (!t.empty()) texts.push_back(t);
                notice = link->VoidProfileNotice;
                path = link->LinkEnd.path;
                loss = link->LinkEnd.loss;
                nominal = NominalSystemGainAB;
                meters = link->SmeterShown;
                grab = link->grab().toImage();
                redInProfile = RedPixels(link->Picture1->image());
            }
            mobileGround = Units[2].Elev;
            return int(QDialog::Rejected);
        });
        w.mnuLink_Click();
        SetModalRunner(nullptr);
        ASSERT_FALSE(grab.isNull());
        const std::string name = "route_link_" + std::string(A.NoData(k) ? (voidPoint ? "void" : "missing") : "clean") +
                                 std::to_string(i) + ".png";
        EXPECT_TRUE(test::SaveArtifact(grab, name));
        // The mobile stood on the terrain under the point, where the database has it.
        float terrain = 0;
        if (GetDatabaseElevation(A.RouteLat[k], A.RouteLon[k], terrain) >= 0) {
            EXPECT_NEAR(mobileGround, terrain, 0.01);
        }
        // Inside the void or past the tile: the nearest terrain of the profile.
        EXPECT_GT(mobileGround, 150);
        auto hasText = [&](const std::string& head) {
            for (const std::string& t : texts)
                if (t.rfind(head, 0) == 0) return true;
            return false;
        };
        if (A.NoData(k)) {
            const std::string said = L("Rx relativo=") + NoDataLevelText(A.VoidSamples(k));
            EXPECT_EQ(notice, said);
            for (const std::string& t : {L("Rx relativo=") + L("sem dados"), VoidProfileText(A.VoidSamples(k))})
                EXPECT_TRUE(std::find(texts.begin(), texts.end(), t) != texts.end()) << t;
            EXPECT_FALSE(hasText(L("Atenuação=")));
            EXPECT_FALSE(hasText(L("Nível Rx=")));
            EXPECT_FALSE(path);
            EXPECT_EQ(meters[0], 0);
            EXPECT_EQ(meters[1], 0);
            EXPECT_GT(redInProfile, 20);  // the notice in red on the profile
        } else {
            EXPECT_TRUE(notice.empty()) << notice;
            EXPECT_TRUE(hasText(L("Atenuação=")));
            ASSERT_TRUE(path);
            EXPECT_NEAR(nominal - loss + A.RouteAntGain[k], A.RouteMargin[k], 0.01);
            EXPECT_EQ(redInProfile, 0);
        }
    }
    EXPECT_EQ(clean, 2);
    EXPECT_EQ(inVoid, 1);
    EXPECT_EQ(pastTile, 1);
    EXPECT_EQ(gVoidStandIns, 0);
    w.reject();
    BusyState = 0;
}

}  // namespace vantrel

namespace vantrel {

// gpsbabel's tracks with some elevations missing, chosen in the window, box "Utilizar altitude do
// arquivo" off and on: a route every time, the same odometer in both, no higher than the full
// track's, the missing points named in the status line (an NMEA log names none: it has none).
TEST(RouteWindow, GpsbabelTracksWithMissingElevationsInTheWindow) {
    WindowScope s;
    const auto track = test::TrackAcross(*s.pic, 30, 20, 180, 40, 160);
    if (test::Babel(s.folder, track, test::Ele::All, test::Form::Ozi).empty()) GTEST_SKIP() << "gpsbabel is not installed";
    for (const test::Form f : {test::Form::Ozi, test::Form::NmeaGn, test::Form::Tab}) {
        const std::string all = test::Babel(s.folder, track, test::Ele::All, f);
        const std::string some = test::Babel(s.folder, track, test::Ele::Some, f);
        ASSERT_FALSE(all.empty());
        ASSERT_FALSE(some.empty());
        double odometers[3] = {0, 0, 0};
        int k = 0;
        for (const auto& [route, box] : {std::pair{all, 0}, std::pair{some, 0}, std::pair{some, 1}}) {
            SCOPED_TRACE(std::string(test::FormName(f)) + " " + route + (box ? " box on" : " box off"));
            frmRoute w;
            w.show();
            QApplication::processEvents();
            SetCheckValue(w.Check1, box);
            RunShown(w, route, "route_window_before_gpsbabel.png");
            EXPECT_EQ(w.UseFileAltitude, box);
            // With the box, the file's altitudes (1000 m and up) where it has them.
            const float highest = *std::max_element(w.Route.RouteAltitude.begin(), w.Route.RouteAltitude.end());
            EXPECT_EQ(highest >= 1000, box == 1 && f != test::Form::NmeaGn) << highest;
            ASSERT_EQ(w.LastOutcome.end, RouteRunEnd::Completed) << w.LastOutcome.notice;
            odometers[k++] = w.Route.RouteOdometer.back();
            const bool named = FromQ(w.StatusLine->text()).find(MissingAltitudesNotice(10, 30)) != std::string::npos;
            EXPECT_EQ(named, route == some && f != test::Form::NmeaGn) << FromQ(w.StatusLine->text());
            // Where a level was computed without a file altitude, the mobile stood on the terrain.
            for (int32_t i = 1; i <= w.Route.Count(); ++i) {
                const size_t p = static_cast<size_t>(i);
                if (w.Route.HasPath(p) && (!w.Route.HasFileAltitude(p) || !box)) {
                    ASSERT_EQ(w.Route.RouteAltitude[p], 100) << i;
                }
            }
            if (route == some && box == 1) test::GrabAndSave(w, std::string("route_window_gpsbabel_") + std::to_string(static_cast<int>(f)) + ".png");
            w.reject();
            BusyState = 0;
        }
        EXPECT_NEAR(odometers[1], odometers[2], 1e-6);
        EXPECT_LE(odometers[1], odometers[0] + 1e-4);
        EXPECT_NEAR(odometers[1], odometers[0], 0.01);
    }
}

}  // namespace vantrel
