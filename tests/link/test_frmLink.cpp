// The radio link window: unit and network choice, the panels and their enabling, the height and
// frequency edits with their keys and undo, the S-meter bars, the profile cursor readout, closing
// during a task, the coordinates toggle and rendered windows (saved under test-artifacts).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cctype>
#include <cmath>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "link/frmLink.h"
#include "link/linkdetails.h"
#include "link/linklines.h"
#include "link/profiledraw.h"
#include "linkfixture.h"
#include "linkwindow.h"
#include "pictures/cursorreadout.h"
#include "pictures/netoverlays.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "toolkit/vbkeys.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Loss 90 dB + 0.1 dB per point; line of sight.
int32_t StubLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    PropagationRecord r = LinearPathLoss(profile, pathLoss, rec, 90, 0.1);
    r.FreeSpaceLoss = 80;
    PackInto(r, rec);
    return 0;
}

double g_declination(double, double, double) { return 1000; }

std::string Text(QLabel* l) { return l ? FromQ(l->text()) : std::string("<none>"); }
std::string Text(QLineEdit* e) { return e ? FromQ(e->text()) : std::string("<none>"); }
std::string Utf(const std::string& lang) { return LangToUtf8(lang); }

struct LinkWindowTest : LinkWindowFixture {
    void SetUp() override {
        StartLinkWorld(&StubLRnew, &g_declination);
        MakeMap(601, 60, [](int, int) { return 100; });
        InitNetTablesKeeping3();
        PlaceUnit(1, 100, 300);
        PlaceUnit(2, 300, 300);
        PlaceUnit(3, 200, 200);
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 1;
        SaveSettingValue("LinkLeft", "0");
        SaveSettingValue("LinkTop", "0");
        SaveSettingValue("ShwLnkCoor", "False");
        BusyState = 0;
    }
    // Three units; units 1 and 2 members of network 1 on system 1, unit 3 a member of nothing;
    // system 2 with 25 m masts.
    static void InitNetTablesKeeping3() {
        TwoUnitNetwork(450, 3, 2);
        Units[3].Name = FixedWidthText("Charlie", UnitNameWidth);
        Units[3].Flags = 1;
        NetRole(1, 3) = 0;
        NetSystem(1, 3) = 1;
        Systems[2] = Systems[1];
        Systems[2].AntHeightM = 25;
        Systems[2].Name = FixedWidthText("Sistema grande", SystemNameWidth);
        SystemAntenna[2] = "";
        SystemLossPerM[2] = 0;
    }
};

}  // namespace

TEST_F(LinkWindowTest, NetworkedLinkFillsPanelsAndPutsTheCursorOnB) {
    frmLink* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->TxUnit, 1);
    EXPECT_EQ(w->RxUnit, 2);
    ASSERT_EQ(w->Combo2->count(), 1);
    EXPECT_EQ(FromQ(w->Combo2->itemText(0)), "Rede VHF");
    EXPECT_EQ(LinkNet, 1);
    EXPECT_EQ(Utf(Text(w->Label5(2))), "10 W");
    EXPECT_EQ(Utf(Text(w->Label5(3))), "40 dBm");
    EXPECT_EQ(Utf(Text(w->Label5(4))), "0.5 dB");
    EXPECT_EQ(Utf(Text(w->Label5(17))), "-107 dBm");
    EXPECT_EQ(Text(w->Text1(0)), "10");
    EXPECT_EQ(Text(w->Text2(0)), "450");
    EXPECT_TRUE(w->Line1().visible);
    EXPECT_EQ(w->CursorX, 200);
    EXPECT_TRUE(w->Picture3->isVisible());
    EXPECT_TRUE(w->Combo3(0)->isEnabled());
    EXPECT_FALSE(w->Command1(0)->isEnabled());   // height as saved
    // At B: the azimuth, the worst Fresnel ratio and the received level.
    EXPECT_EQ(Utf(w->StripTexts[0][4]), "Distância=20.00km ");
    EXPECT_EQ(Utf(w->StripTexts[0][0]).rfind("Azimute=", 0), 0u);
    EXPECT_EQ(Utf(w->StripTexts[0][3]).rfind("Pior Fresnel=", 0), 0u);
    EXPECT_EQ(Utf(w->StripTexts[1][0]), "Atenuação=110.0dB");
    SaveShot(w, "linkwindow_networked.png");
    EXPECT_TRUE(LinkDetail1.find(L("Distância entre Alfa e Bravo")) != std::string::npos);
    // The status and the S-meters follow the relative level 150 - 110 = 40 dB.
    EXPECT_EQ(Utf(w->StripTexts[1][4]), "Rx relativo=40.0dB");
    EXPECT_EQ(Utf(Text(w->Label1(1))), "S9+20");
}

TEST_F(LinkWindowTest, SameUnitTwiceLocksEverything) {
    frmLink* w = Open();
    SetListIndex(w->Combo1(1), 0);
    EXPECT_EQ(w->TxUnit, 1);
    EXPECT_EQ(w->RxUnit, 1);
    EXPECT_EQ(w->Combo2->count(), 0);
    EXPECT_FALSE(w->Text1(0)->isEnabled());
    EXPECT_FALSE(w->Command3(0)->isEnabled());
    EXPECT_FALSE(w->Combo3(1)->isEnabled());
    EXPECT_FALSE(w->Command2(0)->isEnabled());
    EXPECT_EQ(Text(w->Label5(2)), "");
    EXPECT_EQ(Text(w->Label5(12)), "");
    EXPECT_EQ(CountColour(w->Picture1->image(), 0xC0C0C0) + CountColour(w->Picture1->image(), 0xBEBEBE),
              w->Picture1->PixelWidth() * w->Picture1->PixelHeight());
    // Keys other than Esc do nothing.
    const std::string before = Text(w->Text1(0));
    w->Form_KeyDown(vbkey::PageUp, 0);
    EXPECT_EQ(Text(w->Text1(0)), before);
    w->Form_KeyDown(vbkey::Escape, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LinkWindow(), nullptr);
}

TEST_F(LinkWindowTest, NoCommonNetworkEditsTheDefaultHeights) {
    frmLink* w = Open();
    SetListIndex(w->Combo1(1), 2);   // Charlie: a member of nothing
    ASSERT_EQ(w->Combo2->count(), 1);
    EXPECT_EQ(Utf(FromQ(w->Combo2->itemText(0))), "Sem rede comum");
    EXPECT_EQ(LinkNet, 0);
    EXPECT_EQ(Text(w->Text1(0)), "2");
    EXPECT_FALSE(w->Combo3(0)->isEnabled());
    EXPECT_FALSE(w->Text2(0)->isEnabled());
    EXPECT_TRUE(w->Text1(0)->isEnabled());
    EXPECT_EQ(Utf(LinkDetail1), " Impossível mostrar detalhes");
    SetText(w->Text1(0), std::string("7.5"));
    EXPECT_FLOAT_EQ(DefaultHeightA, 7.5f);
    EXPECT_DOUBLE_EQ(TipAltitudeA, Units[1].Elev + 7.5);
    SaveShot(w, "linkwindow_no_network.png");
    // A disabled unit: the same.
    Units[2].Flags = 0;
    SetListIndex(w->Combo1(1), 1);
    EXPECT_EQ(Utf(FromQ(w->Combo2->itemText(0))), "Sem rede comum");
}

TEST_F(LinkWindowTest, HeightButtonsKeysTypedHeightsAndUndo) {
    frmLink* w = Open();
    QLineEdit* box = w->Text1(0);
    const struct {
        const char* from;
        int button;   // 3 "-", 4 "+"
        const char* to;
    } presses[] = {{"0.5", 3, "0.5"}, {"99999", 4, "99999"}, {"10", 4, "10.5"},
                   {"10.25", 4, "11"}, {"10.25", 3, "10"},    {"10.3", 3, "10"}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.from);
        SetText(box, std::string(p.from));
        if (p.button == 3) w->Command3_Click(0);
        else w->Command4_Click(0);
        EXPECT_EQ(Text(box), p.to);
    }
    SetText(box, std::string("123"));
    w->Form_KeyDown(vbkey::PageUp, vbshift::Ctrl);
    EXPECT_EQ(Text(box), "130");
    SetText(box, std::string("2"));
    w->Form_KeyDown(vbkey::PageDown, vbshift::Shift);
    EXPECT_EQ(Text(box), "1.9");
    EXPECT_FLOAT_EQ(NetAntHeight(1, 1), 1.9f);
    EXPECT_TRUE(w->Command1(0)->isEnabled());
    // The system's own height is stored as 0: the member follows its system.
    SetText(box, std::string("10"));
    EXPECT_EQ(NetAntHeight(1, 1), 0.0f);
    // Hostile heights: red and clamped.
    for (const char* bad : {"abc", "-5", "1e9", ""}) {
        SCOPED_TRACE(bad);
        SetText(box, std::string(bad));
        EXPECT_GE(NetAntHeight(1, 1), 0.5f);
        EXPECT_LE(NetAntHeight(1, 1), 99999.0f);
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 0, 0));
    }
    w->Command1_Click(0);
    EXPECT_EQ(Text(box), "10");
    EXPECT_EQ(NetAntHeight(1, 1), 0.0f);
    EXPECT_FALSE(w->Command1(0)->isEnabled());
    // A frequency without a number in the minimum keeps the stored maximum.
    SetText(w->Text2(0), std::string("x"));
    EXPECT_FLOAT_EQ(Nets[1].MaxFx, 450.0f);
    EXPECT_FLOAT_EQ(Nets[1].MinFx, 0.1f);
    SetText(w->Text2(0), std::string("400"));
    SetText(w->Text2(1), std::string("300"));   // below the minimum: red, clamped to it
    EXPECT_FLOAT_EQ(Nets[1].MaxFx, 400.0f);
}

TEST_F(LinkWindowTest, SystemChoiceFollowsTheSystemsHeight) {
    frmLink* w = Open();
    SetListIndex(w->Combo3(1), 1);   // "Sistema grande", 25 m
    EXPECT_EQ(NetSystem(1, 2), 2);
    EXPECT_EQ(Text(w->Text1(1)), "25");
    EXPECT_EQ(NetAntHeight(1, 2), 0.0f);
    EXPECT_FALSE(w->Command1(1)->isEnabled());
    // A stored system outside the table leaves the list and the labels alone.
    NetSystem(1, 1) = 9;
    w->menu2_Click(1);
    EXPECT_EQ(w->Combo3(0)->currentIndex(), 0);
}

TEST_F(LinkWindowTest, SMeterBars) {
    frmLink* w = Open();
    const struct {
        float reading;
        const char* caption;
        int lit;      // light green segments
        int litRed;   // light red segments
    } cases[] = {{0, "S0", 0, 0}, {9, "S9", 9, 0}, {20, "S9+20", 9, 2}, {60, "S9+60", 9, 3}, {-100, "S-100", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        w->smeter(c.reading, 0);
        EXPECT_EQ(Text(w->Label1(0)), c.caption);
        EXPECT_EQ(w->Label1(0)->palette().color(QPalette::WindowText) == QColor(255, 0, 0), c.reading == 0);
        const QImage img = w->Picture2(0)->image();
        int lit = 0, litRed = 0;
        for (int k = 1; k <= 12; ++k) {
            const QRgb px = img.pixel(16 * k - 8, 5) & 0xFFFFFF;
            lit += px == 0x00FF00 ? 1 : 0;
            litRed += px == 0xFF0000 ? 1 : 0;
        }
        EXPECT_EQ(lit, c.lit);
        EXPECT_EQ(litRed, c.litRed);
    }
}

TEST_F(LinkWindowTest, CursorReadoutPointsAndTexts) {
    frmLink* w = Open();
    w->Picture1_MouseDown(1, 0, 2.5f, 0);
    EXPECT_EQ(w->CursorX, 2);
    w->Picture1_MouseDown(1, 0, 3.5f, 0);
    EXPECT_EQ(w->CursorX, 4);
    w->Picture1_MouseDown(1, vbshift::Shift, 50, 0);
    EXPECT_EQ(w->CursorX, 0);
    w->Picture1_MouseDown(2, vbshift::Shift, 50, 0);
    EXPECT_EQ(w->CursorX, 200);
    w->Picture1_MouseDown(1, vbshift::Shift | vbshift::Ctrl, 50, 0);
    EXPECT_EQ(w->CursorX, 50);
    w->Picture1_MouseDown(1, 0, -30, 0);
    EXPECT_EQ(w->CursorX, 0);
    w->Picture1_MouseDown(1, 0, 1e9f, 0);
    EXPECT_EQ(w->CursorX, 200);

    // Clearances at point 100 set through the curved terrain under the beam.
    const double beam = (TipAltitudeA + TipAltitudeB) / 2;
    const struct {
        double clearanceM;
        const char* text;
    } cases[] = {{-1234, "Obstrução=1.23km"}, {999.999, "Espaço livre=1000.00m"}, {1000, "Espaço livre=1.00km"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PathCurved[3 + 100] = beam - c.clearanceM;
        w->Picture1_MouseDown(1, 0, 100, 0);
        EXPECT_EQ(Utf(w->StripTexts[0][2]), c.text);
    }
    // -27 dBm: 10^4 µV in the exponent picture; a negative relative level in red.
    PathLoss[3 + 100] = 150 - 80;   // threshold -107 + 150 - 70 = -27 dBm
    w->Picture1_MouseDown(1, 0, 100, 0);
    EXPECT_EQ(Utf(w->StripTexts[1][3]), "Nível Rx=1.00E+4" + Utf(MicrovoltSign));
    EXPECT_EQ(w->StripColours[1][4], 0u);
    PathLoss[3 + 100] = 151;
    w->Picture1_MouseDown(1, 0, 100, 0);
    EXPECT_EQ(Utf(w->StripTexts[1][4]), "Rx relativo=-1.0dB");
    EXPECT_EQ(w->StripColours[1][4], 0x0000FFu);
    SaveShot(w, "linkwindow_strip_inner.png");
    // A point without a loss shows only the distance.
    PathLoss[3 + 100] = 0;
    w->Picture1_MouseDown(1, 0, 100, 0);
    EXPECT_EQ(Utf(w->StripTexts[0][4]), "Distância=10.00km ");
    EXPECT_TRUE(w->StripTexts[0][0].empty());
    // A press while the readout runs is ignored.
    w->ReadoutBusy = true;
    w->Picture1_MouseDown(1, 0, 7, 0);
    EXPECT_EQ(w->CursorX, 100);
    w->ReadoutBusy = false;
}

TEST_F(LinkWindowTest, LandCoverAddsTheLossRowAtB) {
    LandcoverOn = true;
    frmLink* w = Open();
    w->Picture1_MouseDown(2, vbshift::Shift, 0, 0);
    EXPECT_EQ(Utf(w->StripTexts[1][0]), "Espaço Livre=80.0 dB");
    EXPECT_EQ(Utf(w->StripTexts[2][0]), "Atenuação=110.0dB");
    SaveShot(w, "linkwindow_strip_at_b.png");
    w->Picture1_MouseDown(1, 0, 60, 0);
    EXPECT_TRUE(w->StripTexts[1][0].empty());
    EXPECT_EQ(Utf(w->StripTexts[0][0]).rfind("Altitude=", 0), 0u);
}

TEST_F(LinkWindowTest, AcrossTheAntimeridianTheCursorTakesTheEasternLongitude) {
    frmLink* w = Open();
    MapCorners.lon2 = 181;
    Units[1].Lon = 179;
    Units[2].Lon = -179;
    w->Picture1_MouseDown(1, 0, 100, 0);
    EXPECT_NEAR(CurrentCursorState().lon, 180, 1e-3);
}

TEST_F(LinkWindowTest, EditingKeepsTheCursorOtherRecomputesGoToB) {
    frmLink* w = Open();
    w->Picture1_MouseDown(1, 0, 40, 0);
    SetText(w->Text1(1), std::string("30"));
    EXPECT_EQ(w->CursorX, 40);
    EXPECT_EQ(w->Line1X, 40);
    w->menu2_Click(1);
    EXPECT_EQ(w->CursorX, 200);
}

TEST_F(LinkWindowTest, ClosingDuringATaskOnlyStopsItAndLinesGoAfterwards) {
    frmPic* pic = OpenPicture("", pictype::Map, false);
    pic->Pictype = pictype::Map;
    pic->Picture1->SetPictureSize(300, 300);
    pic->lon1 = pic->lon4 = MapCorners.lon1, pic->lon2 = pic->lon3 = MapCorners.lon2;
    pic->lat1 = pic->lat2 = MapCorners.lat1, pic->lat3 = pic->lat4 = MapCorners.lat3;
    frmLink* w = Open();
    EXPECT_TRUE(pic->Line4(0).visible);
    BusyState = 5;
    w->SetBusyMode(true);
    EXPECT_TRUE(w->menu[4]->isVisible());
    EXPECT_FALSE(w->menu[2]->isEnabled());
    w->Form_KeyDown(vbkey::PageUp, 0);   // keys during a task do nothing
    EXPECT_EQ(Text(w->Text1(0)), "10");
    EXPECT_FALSE(w->close());
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(LinkWindow(), w);
    w->SetBusyMode(false);
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LinkWindow(), nullptr);
    EXPECT_FALSE(pic->Line4(0).visible);
}

TEST_F(LinkWindowTest, CoordinatesTwiceGivesPlainCaptions) {
    frmLink* w = Open();
    int16_t index = 12;
    w->menu2_Click(index);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(w->ShowCoordinates);
    EXPECT_NE(Utf(FromQ(w->Frame2->title())), "Transmissor ");
    EXPECT_TRUE(w->Label2->isVisibleTo(w));
    index = 12;
    w->menu2_Click(index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Utf(FromQ(w->Frame2->title())), "Transmissor ");
    EXPECT_EQ(Utf(FromQ(w->Frame3->title())), "Receptor ");
    EXPECT_FALSE(w->Label2->isVisibleTo(w));
}

TEST_F(LinkWindowTest, HostileStartValues) {
    LinkUnitA = 40;   // beyond the units: neither list takes it
    LinkUnitB = 50;
    SaveSettingValue("LinkLeft", "abc");
    SaveSettingValue("LinkTop", "99999999");
    SaveSettingValue("LinkAntDraw", "zz");
    frmLink* w = Open();
    ASSERT_TRUE(w);
    EXPECT_GE(w->x(), 0);
    EXPECT_GE(w->y(), 0);
    EXPECT_EQ(w->AntDrawBits, 0);
    EXPECT_EQ(Text(w->Label5(2)), "-");
    EXPECT_EQ(w->TxUnit, 0);
    EXPECT_EQ(LinkUnitA, 40);   // nothing computed, nothing stored
    w->Form_KeyDown(vbkey::Left, 0);
    w->Form_KeyDown(vbkey::Up, 0);
    // A unit chosen later: the link of unit 2 alone is no link.
    SetListIndex(w->Combo1(1), 1);
    EXPECT_EQ(w->RxUnit, 2);
    EXPECT_EQ(Text(w->Label5(2)), "");
}

// The readout strip: every cell's text within its cell at the strip's font (made smaller than the
// profile's only when a text needs it), and the first row drawn from the strip's top edge down, so
// the accents of "Ângulo de elevação=" are inside the strip.
TEST_F(LinkWindowTest, TheReadoutStripKeepsEachTextInItsCell) {
    frmLink* w = Open();
    ASSERT_TRUE(w);
    w->Picture1_MouseDown(1, 0, 37, 0);   // an inner point: all five cells of row 0 filled
    ASSERT_TRUE(w->Picture3->isVisible());
    EXPECT_EQ(Utf(w->StripTexts[0][1]).rfind("Ângulo de elevação=", 0), 0u);
    const int cellPx = w->Picture3->PixelWidth() / 5;
    EXPECT_LE(w->Picture3->FontSize(), w->Picture1->FontSize());
    for (const auto& row : w->StripTexts)
        for (const std::string& t : row) {
            SCOPED_TRACE(Utf(t));
            EXPECT_LE(w->Picture3->TextWidthPixels(ToQ(t)) + 3, cellPx);
        }
    // Row 0's text: dark pixels in the strip's first rows under the cell's text, none cut off at
    // the top (the row above the strip is the profile, the strip starts at y 0).
    EXPECT_EQ(w->Picture3->y(), 0);
    const QImage strip = w->Picture3->image();
    int inkTop = strip.height();
    for (int y = 0; y < strip.height() && inkTop == strip.height(); ++y)
        for (int x = cellPx + 3; x < 2 * cellPx - 1; ++x)
            if (qGray(strip.pixel(x, y)) < 80) {
                inkTop = y;
                break;
            }
    EXPECT_GE(inkTop, 1);   // the circumflex of "Â" lies below the top edge, not on it
    EXPECT_LT(inkTop, strip.height() / 2);
    SaveShot(w, "linkwindow_strip.png");
}

// A network whose map file is missing (none in memory): the window opens, names the map, and shows
// no figure that only a profile gives; nothing anywhere reads "inf" or "nan".
TEST_F(LinkWindowTest, WithoutAMapTheWindowNamesItAndShowsNoInfinity) {
    ElevGrid.Resize(1, 1);
    MapFileName = test::TempDir() + "/Área de Trabalho/sumido.map";
    Propagation.Frequency = 0;
    PathProfile[1] = 0;
    frmLink* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(Utf(w->MissingProfileText), "Mapa não encontrado: " + Utf(PathShown(MapFileName)));
    std::vector<std::string> shown;
    for (QLabel* l : w->findChildren<QLabel*>()) shown.push_back(Utf(FromQ(l->text())));
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) shown.push_back(Utf(FromQ(e->text())));
    for (const auto& row : w->StripTexts)
        for (const std::string& t : row) shown.push_back(Utf(t));
    for (const std::string& t : shown) {
        std::string lower = t;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lower.find("inf"), std::string::npos) << t;
        EXPECT_EQ(lower.find("nan"), std::string::npos) << t;
    }
    EXPECT_EQ(Utf(Text(w->Label5(12))), "") << "the field at the threshold needs the profile's frequency";
    // The picture shows the reason: dark text pixels on the profile box.
    const QImage pic = w->Picture1->image();
    int dark = 0;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) dark += qGray(pic.pixel(x, y)) < 80;
    EXPECT_GT(dark, 20);
    SaveShot(w, "linkwindow_no_map.png");
}
