/*
 * Feeds presses, moves, releases and double clicks to the picture window's mouse handlers and
 * checks what they leave behind. The fixture swaps the cursor readout and stereo mark hooks for
 * recorders, so an effect shows up as a vector entry, as window state such as LastClick, SelFromX
 * and Shape2, or as status text. Pictures get simple corner coordinates, which lets the expected
 * positions be worked out by hand. A press comes before a move because the drag measures from the
 * point the press stored. The closing test sends real Qt clicks to show that the widget is wired
 * to the same handlers.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "core/busy.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/postext.h"
#include "network/nettables.h"
#include "pichost.h"
#include "pictures/frmPic.h"
#include "pictures/picmouse.h"
#include "pictures/picopen.h"
#include "terrain/frmMapPro.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// One call of the cursorReadout hook. Keeping the calls in a list lets a test check the position
// and also that a press caused exactly one.
struct ReadoutCall {
    float lon, lat;
    bool scroll;
};

// The pixel position handed to moveStereoMarks; the hook's last two arguments are not recorded.
struct StereoCall {
    float x, y;
};

// A map picture of w x h pixels with the given corners (upper-left lon1/lat1 .. lower-left).
frmPic* MapPicture(int w, int h, float lonW, float lonE, float latN, float latS, int16_t kind = pictype::Map) {
    frmPic* win = OpenPicture("", kind, false);
    win->Picture1->SetPictureSize(w, h);
    win->Picture1->SetAutoRedraw(true);
    win->Picture1->Cls();
    win->PicSet();
    win->Pictype = kind;
    // Corners run clockwise from the upper left. The last pixel lies on the far corner, so a
    // column x stands for lonW + (lonE - lonW) * x / (w - 1): column 50 of 101 between -48 and -47
    // is -47.5.
    win->lon1 = lonW, win->lat1 = latN;
    win->lon2 = lonE, win->lat2 = latN;
    win->lon3 = lonE, win->lat3 = latS;
    win->lon4 = lonW, win->lat4 = latS;
    return win;
}

class PicMouse : public ::testing::Test {
protected:
    // Constructed before SetUp runs. PictureEnv's constructor resets PicHooks, so hooks set any
    // earlier would be lost.
    PictureEnv env{true};
    std::vector<ReadoutCall> readouts;
    std::vector<StereoCall> stereo;
    // CursLabel is a global that some tests overwrite; the value from before the test goes back in
    // TearDown.
    int16_t savedFields = CursLabel;

    void SetUp() override {
        PicHooks().cursorReadout = [this](float lon, float lat, bool scroll) { readouts.push_back({lon, lat, scroll}); };
        PicHooks().moveStereoMarks = [this](frmPic&, float x, float y, float, bool) { stereo.push_back({x, y}); };
        // A Shift press measures from this unit, so a number left by an earlier test would change
        // the result; 0 means no sole selection.
        SoleSelectedUnit = 0;
        SetStatusText("");
    }
    void TearDown() override {
        // The double click tests leave a modeless window open. No event loop runs here, so its
        // deferred deletion is carried out by hand before the next test asks for
        // MapPropertiesWindow().
        CloseMapProperties();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CursLabel = savedFields;
        SoleSelectedUnit = 0;
    }
    // A press and a drag with the left button, as the user makes them.
    static void Drag(frmPic& w, float x0, float y0, float x1, float y1) {
        // No release follows, so callers see the window as it is while the button is still held.
        PicMouseDown(w, 1, 0, x0, y0);
        PicMouseMove(w, 1, 0, x1, y1);
    }
};

TEST_F(PicMouse, PressMovesTheCursorToThePixelsPosition) {
    frmPic* w = MapPicture(101, 51, -48, -47, -15, -16);
    w->Shape2().visible = true;
    w->SelectionText = "x";
    SetStatusText("antes");
    // Column 50 of 0..100 is half way from -48 to -47, and row 25 of 0..50 is half way from -15 to
    // -16.
    PicMouseDown(*w, 1, 0, 50, 25);
    ASSERT_EQ(readouts.size(), 1u);
    EXPECT_FLOAT_EQ(readouts[0].lon, -47.5f);
    EXPECT_FLOAT_EQ(readouts[0].lat, -15.5f);
    EXPECT_FALSE(readouts[0].scroll);
    EXPECT_TRUE(w->inFocus);
    EXPECT_FALSE(w->Shape2().visible);
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(w->SelFromX, 50);
    EXPECT_EQ(w->SelToY, 25);
    ASSERT_EQ(stereo.size(), 1u);
    // LastClick is ten times the button plus the modifier bits (Shift 1, Ctrl 2, Alt 4). Left
    // alone gives 10; the middle button, 4, with Shift and Alt, 5, gives 45.
    EXPECT_EQ(w->LastClick, 10);
    PicMouseDown(*w, 4, 5, 10, 10);   // middle button with Shift and Alt
    EXPECT_EQ(w->LastClick, 45);
}

TEST_F(PicMouse, PressOffTheGeoreferenceOnlyPlacesTheStereoMarks) {
    // The corners are filled in here too, so it is the Plain kind that denies the picture a
    // position, not missing numbers.
    frmPic* w = MapPicture(50, 40, 0, 1, 1, 0, pictype::Plain);
    w->Shape2().visible = true;
    PicMouseDown(*w, 2, 0, 10, 10);   // right press inside no georeference: no question either
    EXPECT_TRUE(readouts.empty());
    EXPECT_TRUE(ScriptedUi().prompts.empty());
    EXPECT_EQ(stereo.size(), 1u);
    EXPECT_EQ(w->LastClick, 20);
    // The box is still shown, unlike after a press on a map picture: without a position the press
    // does not get as far as hiding it.
    EXPECT_TRUE(w->Shape2().visible);
}

TEST_F(PicMouse, CtrlPressOnlyArmsTheDrag) {
    frmPic* w = MapPicture(50, 40, 0, 1, 1, 0);
    // Preset so that a recorded press would be noticed: left with Ctrl would have made it 12.
    w->LastClick = 10;
    PicMouseDown(*w, 1, 2, 10, 10);
    EXPECT_TRUE(readouts.empty());
    EXPECT_TRUE(stereo.empty());
    EXPECT_EQ(w->LastClick, 10);
    EXPECT_EQ(w->Picture1->cursor().shape(), Qt::SizeAllCursor);
    PicMouseUp(*w, 1, 2, 10, 10);
    EXPECT_NE(w->Picture1->cursor().shape(), Qt::SizeAllCursor);
}

TEST_F(PicMouse, DuringATaskNoStereoMarksAndNoSelection) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    // The same drag, 50 across and 30 down, is far over the size at which a box appears, so a
    // missing box can only come from the busy state.
    BusyState = 1;
    Drag(*w, 10, 10, 60, 40);
    BusyState = 0;
    EXPECT_TRUE(stereo.empty());
    EXPECT_FALSE(w->Shape2().visible);
    EXPECT_TRUE(w->SelectionText.empty());
}

TEST_F(PicMouse, SmallDragsShowNoBoxAndTheBoxStopsAtTheEdges) {
    struct Case {
        float x1, y1;
        bool box;
        int left, top, width, height;
    };
    // The drags start at (50, 20). A box needs 4 pixels across or 6 down, and one of the two is
    // enough. Ends outside the picture are pulled to its edge: 500 becomes 101, which leaves a
    // width of 101 - 50 = 51, and -40 becomes 0, which leaves 50.
    const Case cases[] = {
        {53, 25, false, 0, 0, 0, 0},       // 3 across, 5 down
        {50, 25, false, 0, 0, 0, 0},
        {54, 20, true, 50, 20, 4, 0},      // 4 across
        {50, 26, true, 50, 20, 0, 6},      // 6 down
        {500, 300, true, 50, 20, 51, 51}, // beyond the right and bottom edges: to 101, 71
        {-40, -9, true, 0, 0, 50, 20},     // beyond the left and top edges: 0
    };
    for (const Case& c : cases) {
        // A new window for each case, so a box shown by the case before cannot pass for this
        // one's.
        frmPic* w = MapPicture(101, 71, 0, 1, 1, -1);
        Drag(*w, 50, 20, c.x1, c.y1);
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1);
        EXPECT_EQ(w->Shape2().visible, c.box);
        EXPECT_EQ(w->Line3().visible, c.box);
        EXPECT_EQ(w->Line5().visible, c.box);
        if (c.box) {
            const ShapeControl& s = w->Shape2();
            EXPECT_EQ(s.left, c.left);
            EXPECT_EQ(s.top, c.top);
            EXPECT_EQ(s.width, c.width);
            EXPECT_EQ(s.height, c.height);
            // Line3 starts at the pressed column, not at the box's left side. In the last case the
            // box begins at 0 while the line still starts at 50.
            EXPECT_EQ(w->Line3().x1, 50);
            EXPECT_EQ(w->Line3().x2, w->SelToX);
        } else {
            EXPECT_TRUE(w->SelectionText.empty());
        }
        w->CloseWindow();
    }
}

TEST_F(PicMouse, SelectionTextGivesSizeDistanceAndAzimuth) {
    // Distances on a sphere of 6367 km; azimuths from the usual initial-bearing formula
    // atan2(sin dlon cos lat2, cos lat1 sin lat2 - sin lat1 cos lat2 cos dlon).
    struct Case {
        float lonW, lonE, latN, latS;
        int w, h, x0, y0, x1, y1;
        const char* text;
    };
    // One degree on this sphere is 6367 * pi / 180 = 111.125 km. In the first case row 25 is the
    // equator and columns 0 to 100 span one degree, hence 111.125 km due east. In the second, rows
    // 50 to 0 climb from 1 S to 1 N, two degrees, hence 222.250 km due north.
    const Case cases[] = {
        {0, 1, 1, -1, 101, 51, 0, 25, 100, 25, " Seleção Largura=100 Altura=0 Distância=111.125km Az=90.0°"},
        {0, 1, 1, -1, 101, 51, 50, 50, 50, 0, " Seleção Largura=0 Altura=50 Distância=222.250km Az=0.0°"},
        {0, 1, 1, -1, 101, 51, 0, 0, 100, 50, " Seleção Largura=100 Altura=50 Distância=248.481km Az=153.4°"},
        {-48, -47, -15, -16, 101, 101, 0, 0, 100, 100,
         " Seleção Largura=100 Altura=100 Distância=154.322km Az=136.2°"},
    };
    for (const Case& c : cases) {
        frmPic* w = MapPicture(c.w, c.h, c.lonW, c.lonE, c.latN, c.latS);
        EXPECT_EQ(LangToUtf8(SelectionMeasure(*w, c.x0, c.y0, c.x1, c.y1)), c.text);
        w->CloseWindow();
    }
    // A plain picture gives the size only.
    frmPic* plain = MapPicture(50, 40, 0, 1, 1, 0, pictype::Plain);
    // The end lies left of and above the start, yet the sizes are positive: 30 - 10 = 20 and 20 -
    // 5 = 15.
    EXPECT_EQ(LangToUtf8(SelectionMeasure(*plain, 30, 20, 10, 5)), " Seleção Largura=20 Altura=15");
}

TEST_F(PicMouse, DragShowsTheSelectionInTheStatusText) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    CursLabel = 32;   // no readout fields
    Drag(*w, 0, 25, 100, 25);
    // The status line trims its text.
    EXPECT_EQ(LangToUtf8(StatusText()), "Seleção Largura=100 Altura=0 Distância=111.125km Az=90.0°");
    EXPECT_EQ(LangToUtf8(w->SelectionText), " Seleção Largura=100 Altura=0 Distância=111.125km Az=90.0°");
}

TEST_F(PicMouse, MovingMouseReadoutFollowsTheFields) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    // CursLabel is a set of bits: 1 adds the degree text, 4 the pixel position, and 2, used
    // further down, the grid text.
    CursLabel = 1 | 4;
    PicMouseMove(*w, 0, 0, 50, 10);
    // Column 50 gives 0.5 E and row 10 gives 1 - 2 * 10 / 50 = 0.6 N. Y is counted from the
    // bottom, so row 10 of 51 reads as 50 - 10 = 40.
    const std::string dms = LatToDms(0.6f) + " " + LonToDms(0.5f);
    EXPECT_EQ(StatusText(), dms + "  X=50 Y=40");
    SetStatusText("outro");
    PicMouseMove(*w, 0, 0, 50, 10);   // same position: nothing written
    EXPECT_EQ(StatusText(), "outro");
    CursLabel = 2;
    // Moves to another pixel, because a repeat of the last position is skipped and would hide the
    // new choice of fields. Pixel (0, 0) is the upper-left corner, 0 E and 1 N.
    PicMouseMove(*w, 0, 0, 0, 0);
    EXPECT_EQ(StatusText(), PositionText(0, 1));   // "  " and the grid text, trimmed

    bool on = false;
    // Until now no such hook was installed and the readout ran; once there is one, its answer
    // decides.
    PicHooks().mouseCoordinatesOn = [&on] { return on; };
    PicMouseMove(*w, 0, 0, 20, 20);
    EXPECT_EQ(StatusText(), PositionText(0, 1));   // readout off: unchanged
    on = true;
    // Same pixel as the move refused just before. It is written now, so a move made while the
    // readout is off must not be remembered as the last position.
    PicMouseMove(*w, 0, 0, 20, 20);
    EXPECT_NE(StatusText(), PositionText(0, 1));
}

TEST(PicMousePan, CtrlDragScrollsThePicture) {
    // No host and no document area: the picture opens as a window of its own.
    PictureEnv bare(false);
    frmPic* w = OpenPicture("", 1, false);
    // Smaller than the 600 x 500 picture, so that PicSet has to show the scroll bars; without them
    // there is nothing to pan.
    w->resize(300, 200);
    w->Picture1->SetPictureSize(600, 500);
    w->PicSet();
    ASSERT_FALSE(w->HScroll1->isHidden());
    w->HScroll1->setValue(100);
    w->VScroll1->setValue(100);
    // The first Ctrl move only notes where the pan starts, so the bars stay put.
    PicMouseMove(*w, 1, 2, 200, 150);
    EXPECT_TRUE(w->Panning);
    EXPECT_EQ(w->HScroll1->value(), 100);
    PicMouseMove(*w, 1, 2, 190, 145);
    // The picture follows the pointer, so the bars go the other way: 10 pixels left adds 10 to
    // 100, and 5 pixels up adds 5.
    EXPECT_EQ(w->HScroll1->value(), 110);
    EXPECT_EQ(w->VScroll1->value(), 105);
    // The new value would be far below zero. The move is dropped, not cut to 0.
    PicMouseMove(*w, 1, 2, 5000, 145);   // beyond the bar's range: the bar keeps its value
    EXPECT_EQ(w->HScroll1->value(), 110);
    // Panning ends in two ways: a move without Ctrl, as here, or a release, as below.
    PicMouseMove(*w, 1, 0, 190, 145);
    EXPECT_FALSE(w->Panning);
    PicMouseMove(*w, 1, 2, 190, 145);
    PicMouseUp(*w, 1, 2, 190, 145);
    EXPECT_FALSE(w->Panning);
}

TEST_F(PicMouse, RightPressInsideTheSelectionOffersTheZoom) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    w->filename = "/dados/serra.bmp";
    Drag(*w, 10, 10, 50, 30);
    ASSERT_TRUE(w->Shape2().visible);
    // The drag's own press has already recorded a readout.
    readouts.clear();

    // Outside the box: nothing at all.
    w->LastClick = 10;
    // With a box on show, a right press outside it is dropped before LastClick is set; otherwise
    // 20 would stand there.
    PicMouseDown(*w, 2, 0, 80, 40);
    EXPECT_TRUE(ScriptedUi().prompts.empty());
    EXPECT_TRUE(readouts.empty());
    EXPECT_EQ(w->LastClick, 10);
    EXPECT_TRUE(w->Shape2().visible);

    // Inside, answered No: the selection stays.
    ScriptedUi().msgAnswers.push_back(mb::No);
    PicMouseDown(*w, 2, 0, 20, 20);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Criar um \"zoom\" a partir da seleção ?");
    EXPECT_TRUE(readouts.empty());
    EXPECT_TRUE(w->Shape2().visible);

    // Yes: a new picture of the selection, and the press goes on to place the cursor.
    const size_t before = PictureWindows().size();
    ScriptedUi().msgAnswers.push_back(mb::Yes);
    PicMouseDown(*w, 2, 0, 20, 20);
    ASSERT_EQ(PictureWindows().size(), before + 1);
    frmPic* z = PictureWindows().back();
    EXPECT_EQ(z->Pictype, pictype::FourCorners);
    // The title takes the file name without its folder.
    EXPECT_EQ(LangToUtf8(z->Source), "Zoom de serra.bmp");
    EXPECT_FALSE(w->Shape2().visible);
    EXPECT_EQ(readouts.size(), 1u);
    EXPECT_EQ(w->LastClick, 20);
    // The box 40 x 20 takes the new picture's proportions (101 x 51) about its centre.
    const int nw = z->Picture1->PixelWidth(), nh = z->Picture1->PixelHeight();
    EXPECT_EQ(nw, 101);
    EXPECT_EQ(nh, 51);
    // 101 * 20 / 51 = 39.6 < 40: the box is made taller, 51 * 40 / 101 = 20.2 -> 20 rows from 10.
    EXPECT_NEAR(z->lon1, 10.0 / 100, 1e-5);
    // The corners belong to the first and last pixel taken, not to the box's outer edge. Forty
    // columns from 10 end at 49, so the east side is 49 / 100; twenty rows from 10 end at 29, so
    // the south side is 1 - 2 * 29 / 50 = -0.16.
    EXPECT_NEAR(z->lon2, 49.0 / 100, 1e-5);
    EXPECT_NEAR(z->lat1, 1 - 2 * 10.0 / 50, 1e-5);
    EXPECT_NEAR(z->lat4, 1 - 2 * 29.0 / 50, 1e-5);
}

TEST_F(PicMouse, ZoomOfAWideSelectionIntoASquarePictureTakesTwiceItsHeight) {
    frmPic* w = MapPicture(200, 200, 0, 1, 1, 0);
    w->Shape2() = ShapeControl{};
    ShapeControl& box = w->Shape2();
    // Set by hand, without a drag, because ZoomSelection takes its area from Shape2.
    box.left = 40, box.top = 80, box.width = 80, box.height = 40, box.visible = true;
    // The lines and the red frame serve the saved image; no check below reads them.
    for (int i = 0; i < 200; i += 10) w->Picture1->Line(i, 0, 199 - i, 199, uint32_t(0x0000FF00 + i));
    w->Picture1->Line(40, 80, 119, 119, 0x000000FF, lineflag::Box);
    frmPic* z = ZoomSelection(*w);
    ASSERT_TRUE(z);
    ASSERT_EQ(z->Picture1->PixelWidth(), z->Picture1->PixelHeight());
    // Height 80 centred on row 100: rows 60 .. 139, columns 40 .. 119.
    EXPECT_NEAR(z->lat1, 1 - 60.0 / 199, 1e-5);
    EXPECT_NEAR(z->lat4, 1 - 139.0 / 199, 1e-5);
    EXPECT_NEAR(z->lon3, 119.0 / 199, 1e-5);
    z->Picture1->screenImage().save(QString::fromStdString(ArtifactDir() + "/picmouse_zoom.png"));
}

TEST_F(PicMouse, ShiftPressMeasuresFromTheSoleSelectedUnit) {
    // The unit tables are global and must have their size before Units[1] is written. Index 0 is
    // not a unit, so two units need more than two entries.
    InitNetTables(1, 2, 1);
    ASSERT_GE(Units.size(), 2u);
    Units[1].Lon = 0;
    Units[1].Lat = 0;
    SoleSelectedUnit = 1;
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    w->inFocus = true;
    w->LastClick = 10;
    // The unit at 0 E, 0 N lies at column 0, row 25, so the selection runs 100 columns along the
    // equator. The cursor and LastClick stay as they were.
    PicMouseDown(*w, 1, 1, 100, 25);
    EXPECT_TRUE(w->Shape2().visible);
    EXPECT_EQ(w->SelFromX, 0);
    EXPECT_EQ(w->SelFromY, 25);
    EXPECT_EQ(LangToUtf8(w->SelectionText), " Seleção Largura=100 Altura=0 Distância=111.125km Az=90.0°");
    EXPECT_TRUE(readouts.empty());
    EXPECT_EQ(w->LastClick, 10);
}

TEST_F(PicMouse, DoubleClickAfterAPlainPressOpensTheMapPropertiesAtTheCursor) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    // PicDblClick gets no coordinates; the position it shows comes from this hook.
    PicHooks().cursorState = [] { return CursorState{-46.5f, -23.25f, 0, 0, 0}; };
    w->LastClick = 11;   // a Shift-press began the double click
    PicDblClick(*w);
    EXPECT_EQ(MapPropertiesWindow(), nullptr);
    w->LastClick = 10;
    bool picking = true;
    // A second bar to opening the window: LastClick is right now, but picking objects has
    // precedence.
    PicHooks().objectPickMode = [&picking] { return picking; };
    PicDblClick(*w);
    EXPECT_EQ(MapPropertiesWindow(), nullptr);
    picking = false;
    PicDblClick(*w);
    frmMapPro* dlg = MapPropertiesWindow();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(FromQ(dlg->Text1->text()), BoxNumberText(-46.5));
    EXPECT_EQ(FromQ(dlg->Text2->text()), BoxNumberText(-23.25));
    EXPECT_EQ(dlg->Text1->selectedText(), dlg->Text1->text());
}

}  // namespace

namespace {

class PicMouseUnits : public PicMouse {
protected:
    void SetUp() override {
        // The base version installs the recorders, and skipping it would lose them.
        PicMouse::SetUp();
        InitNetTables(1, 3, 1);
        // The names carry trailing blanks like fixed-width fields. Messages show them trimmed,
        // while the first line of the information label keeps the blanks.
        for (int u = 1; u <= 3; ++u) Units[size_t(u)].Name = "Posto " + std::to_string(u) + "            ";
    }
};

TEST_F(PicMouseUnits, CtrlClicksArmThenOpenTheLinkWindow) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    std::vector<std::pair<int, int>> opened;
    PicHooks().showLinkWindow = [&opened](int16_t a, int16_t b) { opened.emplace_back(a, b); };
    LinkUnitA = LinkUnitB = 0;
    // The arguments after the window are unit, button and modifiers. A left click with Ctrl sets
    // the first end of the link, a right click with Ctrl the second.
    UnitLabelMouseDown(*w, 1, 1, 2, 0, 0);   // arms only
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(w->PickPairArmed);
    UnitLabelMouseDown(*w, 2, 2, 2, 0, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(1, 2));
    EXPECT_FALSE(w->PickPairArmed);
    EXPECT_EQ(CurrentUnit, 2);
    // Unlike a Ctrl press on the picture itself, one on a label is recorded: right 2, Ctrl 2.
    EXPECT_EQ(w->LastClick, 22);
    // Left and right on the same unit: both ends would be that unit.
    UnitLabelMouseDown(*w, 3, 1, 2, 0, 0);
    UnitLabelMouseDown(*w, 3, 2, 2, 0, 0);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(PicMouseUnits, ShiftClicksKeepTheSoleSelectedUnit) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    UnitLabelMouseDown(*w, 1, 1, 1, 0, 0);
    EXPECT_EQ(SoleSelectedUnit, 1);
    EXPECT_EQ(LangToUtf8(StatusText()), "Posto 1 selecionado");
    // Shift clicks toggle units. With 1 and 2 both selected there is no sole unit, hence 0; taking
    // 1 away again leaves 2 as the sole one.
    UnitLabelMouseDown(*w, 2, 1, 1, 0, 0);
    EXPECT_EQ(SoleSelectedUnit, 0);
    UnitLabelMouseDown(*w, 1, 1, 1, 0, 0);
    EXPECT_EQ(LangToUtf8(StatusText()), "Posto 1 não selecionado");
    EXPECT_EQ(SoleSelectedUnit, 2);
}

TEST_F(PicMouseUnits, RightClickMovesOnlyUnlockedUnits) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    PicHooks().cursorState = [] { return CursorState{0.25f, 0.5f, 0, 0, 0}; };
    Units[1].Locked = 1;
    // A locked unit gives a notice and no question, so no answer is queued for it.
    UnitLabelMouseDown(*w, 1, 2, 0, 0, 0);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), " Posto 1  posição travada");
    EXPECT_FLOAT_EQ(Units[1].Lon, 0);
    ScriptedUi().msgAnswers.push_back(mb::No);
    UnitLabelMouseDown(*w, 2, 2, 0, 0, 0);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Mover Posto 2 para cursor ?");
    EXPECT_FLOAT_EQ(Units[2].Lon, 0);
    ScriptedUi().msgAnswers.push_back(mb::Yes);
    UnitLabelMouseDown(*w, 2, 2, 0, 0, 0);
    EXPECT_FLOAT_EQ(Units[2].Lon, 0.25f);
    EXPECT_FLOAT_EQ(Units[2].Lat, 0.5f);
    EXPECT_EQ(w->LastClick, 20);
}

TEST_F(PicMouseUnits, InformationLabelShowsTheDescriptionOrWhatAprsHeard) {
    frmPic* w = MapPicture(101, 51, 0, 1, 1, -1);
    UnitText[1] = "Repetidora do morro";
    UnitLabelMouseDown(*w, 1, 1, 0, 0, 0);
    EXPECT_FALSE(w->Label1->isHidden());
    EXPECT_EQ(FromQ(w->Label1->text()), "Repetidora do morro");
    PicHooks().aprsFeedOn = [] { return true; };
    PicHooks().aprsHeard = [] {
        // The heard name differs in case and outer blanks from the unit's, and still matches.
        return std::vector<std::pair<std::string, std::string>>{{" posto 2 ", "12:00 145.500"}};
    };
    UnitLabelMouseDown(*w, 1, 4, 0, 0, 0);
    EXPECT_EQ(LangToUtf8(FromQ(w->Label1->text())), "Posto 1            \r\nAinda não recebido");
    UnitLabelMouseDown(*w, 2, 1, 0, 0, 0);
    EXPECT_EQ(FromQ(w->Label1->text()), "Posto 2            \r\n12:00 145.500");
    UnitText[3].clear();
    // An empty hook counts as a feed that is off. Unit 3 then has neither report nor description,
    // so the label is hidden.
    PicHooks().aprsFeedOn = {};
    UnitLabelMouseDown(*w, 3, 1, 0, 0, 0);
    EXPECT_TRUE(w->Label1->isHidden());
}

}  // namespace

namespace {

TEST_F(PicMouse, RealClicksReachTheHandlers) {
    frmPic* w = MapPicture(101, 51, -48, -47, -15, -16);
    w->ShowWindow();
    ASSERT_FALSE(w->Picture1->isHidden());
    PicHooks().cursorState = [] { return CursorState{-47.5f, -15.5f, 0, 0, 0}; };
    QTest::mouseClick(w->Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(50, 25));
    ASSERT_EQ(readouts.size(), 1u);
    EXPECT_FLOAT_EQ(readouts[0].lon, -47.5f);
    EXPECT_EQ(w->LastClick, 10);
    // The window opens only after a plain left press, and the 10 checked above is what such a
    // press leaves.
    QTest::mouseDClick(w->Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(50, 25));
    EXPECT_TRUE(MapPropertiesWindow());
}

}  // namespace
