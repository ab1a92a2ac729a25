// Setting controls from code, control arrays, key codes, mouse events and screen units.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include "toolkit/controls.h"
#include "toolkit/picturebox.h"
#include "toolkit/screenunits.h"
#include "toolkit/vbkeys.h"

namespace vantrel {
namespace {

// Sets Qt widgets from code through the toolkit's helpers, then checks both the resulting state
// and how often the connected handlers ran. The handlers capture local counters by reference and
// run inside the setter or click call, so an expectation can read the counters straight afterwards
// without an event loop. The later tests check the stacking of line overlays by pixel, index-based
// dispatch in control arrays, and the translation of Qt keys, buttons and modifiers into program
// codes. The last one sends simulated input to a shown picture box, tying those codes to its user
// scale and its callbacks.
TEST(SetControl, TextChangeFiresOnlyWhenTheTextDiffers) {
    QLineEdit box;
    int changes = 0;
    bool filling = false;
    int guardedChanges = 0;
    OnChange(&box, [&] {
        ++changes;
        // Only the first change counts here: the second arrives while filling is true, so the
        // totals end at 2 and 1.
        if (!filling) ++guardedChanges;
    });
    EXPECT_TRUE(SetText(&box, QString("12.5")));
    EXPECT_FALSE(SetText(&box, QString("12.5")));
    EXPECT_EQ(changes, 1);
    filling = true;  // a form's guard flag keeps working: the handler runs inside the setter
    EXPECT_TRUE(SetText(&box, std::string("7")));
    filling = false;
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(guardedChanges, 1);
    EXPECT_EQ(box.text(), QString("7"));
    EXPECT_FALSE(SetText(static_cast<QLineEdit*>(nullptr), QString("x")));
}

TEST(SetControl, OptionButtonClickFiresWhenItBecomesChosen) {
    QWidget frame;
    // Qt makes radio buttons with the same parent exclusive, so choosing b clears a with no group
    // set up.
    auto* a = new QRadioButton("a", &frame);
    auto* b = new QRadioButton("b", &frame);
    int clicksA = 0, clicksB = 0;
    OnClick(a, [&] { ++clicksA; });
    OnClick(b, [&] { ++clicksB; });
    EXPECT_TRUE(SetOptionValue(a, true));
    EXPECT_EQ(clicksA, 1);
    EXPECT_FALSE(SetOptionValue(a, true));  // already chosen
    EXPECT_EQ(clicksA, 1);
    EXPECT_TRUE(SetOptionValue(b, true));
    EXPECT_EQ(clicksB, 1);
    EXPECT_FALSE(a->isChecked());  // the others drop out
    // The result is false although the button does go from chosen to cleared; no click is counted
    // either.
    EXPECT_FALSE(SetOptionValue(b, false));
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(clicksB, 1);
    // Also inside an exclusive button group.
    QButtonGroup group;
    group.addButton(a);
    group.addButton(b);
    SetOptionValue(a, true);
    // An exclusive QButtonGroup does not let its checked button be unchecked directly. The setter
    // must still clear it and leave the group exclusive, which the last two checks confirm.
    SetOptionValue(a, false);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(group.exclusive());
}

TEST(SetControl, CheckBoxClickFiresOnValueChange) {
    QCheckBox box;
    int clicks = 0;
    OnClick(&box, [&] { ++clicks; });
    EXPECT_TRUE(SetCheckValue(&box, 1));
    EXPECT_FALSE(SetCheckValue(&box, 1));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(CheckValue(&box), 1);
    EXPECT_TRUE(SetCheckValue(&box, 2));
    EXPECT_EQ(CheckValue(&box), 2);
    EXPECT_TRUE(SetCheckValue(&box, 0));
    // The three clicks are 0 to 1, 1 to 2 and 2 to 0; the repeated 1 added none.
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(SetCheckValue(&box, 5));  // refused
    EXPECT_EQ(CheckValue(&box), 0);
}

TEST(SetControl, ListIndexClicksAtOnceAlsoWhenUnchanged) {
    QComboBox list;
    list.addItems({"a", "b", "c"});
    std::vector<int> seen;
    // Connected after addItems, because filling an empty combo box already makes its first item
    // current. Reading the index inside the handler also proves that it is set before the handler
    // runs.
    OnClick(&list, [&] { seen.push_back(list.currentIndex()); });
    EXPECT_TRUE(SetListIndex(&list, 1));
    EXPECT_TRUE(SetListIndex(&list, 1));
    // -1 means no current item in Qt. It is a valid target and counts as a click, unlike -2.
    EXPECT_TRUE(SetListIndex(&list, -1));
    EXPECT_FALSE(SetListIndex(&list, 3));   // beyond the list: nothing changes, nothing runs
    EXPECT_FALSE(SetListIndex(&list, -2));
    EXPECT_FALSE(SetListIndex(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<int>{1, 1, -1}));
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST(PictureBoxOverlays, LineBroughtToFrontPaintsAboveLaterIndexes) {
    PictureBox box;
    box.resize(40, 20);
    box.SetBackColor(0xFFFFFF);
    LineControl& thin = box.LineCtl(0);
    // Program colours keep red in the low byte, so 0x0000FF here reads back as 0xFF0000 from the
    // QImage.
    thin = LineControl{2, 10, 37, 10, 0x0000FF, 2, 0, 13, true};
    LineControl& wide = box.LineCtl(1);
    wide = LineControl{2, 10, 37, 10, 0x000000, 4, 0, 13, true};
    // In index order the wide black outline hides the thin red stroke.
    EXPECT_EQ(box.screenImage(true).pixel(20, 10) & 0xFFFFFF, 0x000000u);
    box.BringLineToFront(0);
    EXPECT_EQ(box.screenImage(true).pixel(20, 10) & 0xFFFFFF, 0xFF0000u);
    // Two rows above the centre only the wider line reaches, so black here shows that it is still
    // painted underneath.
    EXPECT_EQ(box.screenImage(true).pixel(20, 8) & 0xFFFFFF, 0x000000u);
    box.BringLineToFront(1);
    EXPECT_EQ(box.screenImage(true).pixel(20, 10) & 0xFFFFFF, 0x000000u);
    box.BringLineToFront(-1);   // no such control: nothing happens
}

TEST(ControlArrayTest, OneHandlerReceivesTheIndex) {
    QWidget form;
    ControlArray<QPushButton> Command1;
    Command1.Add(0, new QPushButton("0", &form));
    Command1.Add(3, new QPushButton("3", &form));
    std::vector<int> seen;
    // The handler gets the control's index first and may leave out the signal's own arguments,
    // here the checked flag of clicked.
    Command1.Connect(&QPushButton::clicked, [&](int index) { seen.push_back(index); });
    ControlArray<QLineEdit> Text1;
    Text1.Add(2, new QLineEdit(&form));
    std::vector<std::pair<int, QString>> edits;
    // Signal arguments that are wanted follow the index.
    Text1.Connect(&QLineEdit::textChanged, [&](int index, const QString& t) { edits.push_back({index, t}); });
    Command1(3)->click();
    // Connect has to apply to controls added afterwards as well, or the 5 would be missing from
    // seen.
    Command1.Add(5, new QPushButton("5", &form));  // loaded later: connected too
    Command1(5)->click();
    Command1(0)->click();
    EXPECT_EQ(seen, (std::vector<int>{3, 5, 0}));
    SetText(Text1(2), QString("abc"));
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first, 2);
    EXPECT_EQ(edits[0].second, QString("abc"));
    EXPECT_EQ(Command1(1), nullptr);
    // Count gives the controls present, not the span: 0, 3 and 5 make 3, while the bounds run from
    // 0 to 5. A loop over the bounds must expect null in the gaps.
    EXPECT_EQ(Command1.Count(), 3);
    EXPECT_EQ(Command1.LBound(), 0);
    EXPECT_EQ(Command1.UBound(), 5);
    delete Command1(3);  // a deleted control reads as absent
    EXPECT_EQ(Command1(3), nullptr);
    EXPECT_EQ(Command1.Indexes(), (std::vector<int>{0, 5}));
}

TEST(KeyCodes, QtKeysToProgramKeyCodes) {
    struct Case { int key; Qt::KeyboardModifiers mods; int code; };
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, 37}, {Qt::Key_Up, Qt::NoModifier, 38},
        {Qt::Key_Right, Qt::NoModifier, 39}, {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Escape, Qt::NoModifier, 27}, {Qt::Key_Space, Qt::NoModifier, 32},
        {Qt::Key_Return, Qt::NoModifier, 13}, {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Delete, Qt::NoModifier, 46}, {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_F12, Qt::NoModifier, 123}, {Qt::Key_A, Qt::NoModifier, 65},
        {Qt::Key_S, Qt::ShiftModifier, 83}, {Qt::Key_Z, Qt::NoModifier, 90},
        {Qt::Key_0, Qt::NoModifier, 48}, {Qt::Key_9, Qt::NoModifier, 57},
        {Qt::Key_PageUp, Qt::NoModifier, 33}, {Qt::Key_PageDown, Qt::NoModifier, 34},
        {Qt::Key_Home, Qt::NoModifier, 36}, {Qt::Key_End, Qt::NoModifier, 35},
        {Qt::Key_Plus, Qt::KeypadModifier, 107}, {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_5, Qt::KeypadModifier, 101}, {Qt::Key_Plus, Qt::ShiftModifier, 187},
        {Qt::Key_Minus, Qt::NoModifier, 189}, {Qt::Key_Insert, Qt::NoModifier, 45},
        {Qt::Key_Backspace, Qt::NoModifier, 8}, {Qt::Key_Tab, Qt::NoModifier, 9},
        {Qt::Key_Shift, Qt::ShiftModifier, 16}, {Qt::Key_Control, Qt::ControlModifier, 17},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        // The modifiers matter to the code: plus gives 107 with the keypad flag but 187 with
        // Shift, while S stays 83 with Shift held.
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(VbKeyCode(e), c.code) << "Qt key " << c.key;
    }
    EXPECT_EQ(VbShift(Qt::ShiftModifier), 1);
    // The mask adds up: Control is 2 and Alt is 4, giving 6.
    EXPECT_EQ(VbShift(Qt::ControlModifier | Qt::AltModifier), 6);
    EXPECT_EQ(VbShift(Qt::KeypadModifier), 0);
    EXPECT_EQ(VbButton(Qt::LeftButton), 1);
    EXPECT_EQ(VbButton(Qt::RightButton), 2);
    EXPECT_EQ(VbButton(Qt::MiddleButton), 4);
    EXPECT_EQ(VbButtons(Qt::LeftButton | Qt::MiddleButton), 5);
    QKeyEvent s(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
    EXPECT_EQ(VbKeyAscii(s), 's');
    // The key is 0, so the result can only come from the text. It is the single-byte code 0xE7,
    // not the two UTF-8 bytes.
    QKeyEvent cedil(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("ç"));
    EXPECT_EQ(VbKeyAscii(cedil), 0xE7);
    // This event carries no text, so 27 has to come from the key itself.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(VbKeyAscii(esc), 27);
}

TEST(ScreenUnits, FifteenTwipsAPixelAt96Dpi) {
    // An inch has 1440 twips, and 1440 / 96 = 15; so 240 twips make 16 pixels and 73 pixels make
    // 1095 twips.
    EXPECT_DOUBLE_EQ(TwipsPerPixelX(), 15.0);
    EXPECT_DOUBLE_EQ(TwipsPerPixelY(), 15.0);
    EXPECT_DOUBLE_EQ(TwipsToPixelsX(240), 16);
    EXPECT_DOUBLE_EQ(PixelsToTwipsY(73), 1095);
}

TEST(PictureBoxEvents, MouseAndKeysReachTheHandlersInScaleUnits) {
    PictureBox box;
    box.SetPictureSize(100, 100);
    // Over 100 x 100 pixels this gives 10 units a pixel across and 1 unit a pixel upward, so the
    // click at pixel (30, 40) arrives as x = 300 and y = 100 - 40 = 60.
    box.Scale(0, 100, 1000, 0);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Starting at -1 tells a handler that never ran from one that received 0.
    int button = -1, shift = -1, clicks = 0;
    double x = 0, y = 0;
    box.onMouseDown = [&](int b, int s, double mx, double my) { button = b; shift = s; x = mx; y = my; };
    box.onClick = [&] { ++clicks; };
    QTest::mouseClick(&box, Qt::RightButton, Qt::ControlModifier, QPoint(30, 40));
    EXPECT_EQ(button, 2);
    EXPECT_EQ(shift, 2);
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_DOUBLE_EQ(y, 60);
    EXPECT_EQ(clicks, 1);
    int code = 0, keyShift = -1, ascii = 0;
    // The key code is passed by reference so that a handler can change it; this one leaves it
    // alone, and the key press for S still follows.
    box.onKeyDown = [&](int& k, int s) { code = k; keyShift = s; };
    box.onKeyPress = [&](int& a) { ascii = a; };
    QTest::keyClick(&box, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(code, 37);
    EXPECT_EQ(keyShift, 1);
    QTest::keyClick(&box, Qt::Key_S);
    EXPECT_EQ(ascii, 's');
    // A key-down handler that clears the code swallows the key press.
    ascii = 0;
    box.onKeyDown = [&](int& k, int) { k = 0; };
    QTest::keyClick(&box, Qt::Key_S);
    EXPECT_EQ(ascii, 0);
    // Painting a shown box works with layers and overlays.
    box.SetAutoRedraw(false);
    box.Line(0, 0, 1000, 100, 0xFF);
    box.LineCtl(0) = LineControl{0, 50, 99, 50, 0xFF00, 1, draw::Dot, draw::CopyPen, true};
    box.UpdateOverlays();
    // repaint paints at once instead of queuing an update, so the paint code runs before the grab.
    box.repaint();
    const QImage grabbed = box.grab().toImage();
    EXPECT_EQ(grabbed.size(), QSize(100, 100));
}

}  // namespace
}  // namespace vantrel
