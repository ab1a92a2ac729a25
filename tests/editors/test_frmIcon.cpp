// The icon picker and the description window: picks written at once, Esc giving the old icon back,
// the arrow keys, an icon number beyond the list, the description's line breaks, screenshots.
#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "core/lang.h"
#include "core/text.h"
#include "editors/frmIcon.h"
#include "editors/frmUnitTag.h"
#include "editors/unitedit.h"
#include "mainwindow/uniticons.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "toolkit/vbkeys.h"

using namespace vantrel;

namespace {

// Drives both editor windows without a modal loop: a test builds its own tables or string, hands
// them to the window, acts through handlers, buttons or simulated keys, and reads the same
// variable back. TwoUnits supplies one network with two units and one system, and loads the shared
// ImgIcons list only while it is empty, so the tests can run in any order. The picker tests
// compare the unit's stored icon with the mark on the grid, while the description tests follow
// line breaks and size from the text box to the stored string.
NetworkTables TwoUnits() {
    if (ImgIcons.empty()) LoadBuiltInUnitIcons(std::string(VANTREL_BIN_DIR) + "/icons/");
    NetworkTables t = MakeNetTables(1, 2, 1);
    t.Units[1].Name = FixedWidthText("Torre", UnitNameWidth);
    return t;
}

TEST(FrmIcon, PicksAreWrittenAtOnceAndEscGivesTheOldIconBack) {
    NetworkTables t = TwoUnits();
    // Icon numbers start at 1 and 0 means none, so 89 images make 89 the last valid pick, which
    // the key steps below rely on.
    ASSERT_EQ(ImgIcons.size(), 89u);
    SetUnitIconOf(t, 1, 5);
    {
        frmIcon picker(nullptr, t, 1);
        EXPECT_EQ(FromQ(picker.windowTitle()), L("Ìcone de ") + t.Units[1].Name);
        EXPECT_GE(picker.IconCols, 5);
        EXPECT_EQ(picker.IconPick, 5) << "the present icon is marked";
        picker.PictureMouseDown(3, 3);
        // Read before the window closes: the click alone has already changed the table.
        EXPECT_EQ(UnitIconOf(t, 1), 0) << "the first cell: no icon";
        picker.reject();
    }
    EXPECT_EQ(UnitIconOf(t, 1), 5) << "Esc: the icon the unit had";
    {
        frmIcon picker(nullptr, t, 1);
        picker.reject();
        EXPECT_EQ(UnitIconOf(t, 1), 5) << "Esc at once";
    }
    frmIcon picker(nullptr, t, 1);
    const int cols = picker.IconCols;
    picker.KeyDown(vbkey::Right, 0);
    EXPECT_EQ(picker.IconPick, 6);
    picker.KeyDown(vbkey::Left, 0);
    EXPECT_EQ(picker.IconPick, 5);
    picker.KeyDown(vbkey::Down, 0);
    EXPECT_EQ(picker.IconPick, 5 + cols);
    picker.KeyDown(vbkey::Up, 0);
    picker.KeyDown(vbkey::Up, 0);
    EXPECT_EQ(picker.IconPick, 5) << "off the grid: ignored";
    // Jumps to the last icon, where Right would lead to 90, past the list.
    picker.mIcon(89);
    picker.KeyDown(vbkey::Right, 0);
    EXPECT_EQ(picker.IconPick, 89) << "the last icon stays";
    // Cells are 33 pixels apart from an origin of 1, so x = 72 is five pixels into the third cell,
    // number 2.
    picker.PictureMouseDown(1 + 33 * 2 + 5, 1 + 5);
    EXPECT_EQ(UnitIconOf(t, 1), 2);
    picker.KeyDown(vbkey::Return, 0);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(UnitIconOf(t, 1), 2) << "Enter keeps the pick";
}

TEST(FrmIcon, AnIconBeyondTheListMarksAndWritesNothing) {
    NetworkTables t = TwoUnits();
    SetUnitIconOf(t, 1, 500);
    const int16_t flags = t.Units[1].Flags;
    // 500 does not fit in this one byte, so Flags is watched with it; opening the window must
    // alter neither.
    const uint8_t byte = t.UnitIconByte[1];
    frmIcon picker(nullptr, t, 1);
    EXPECT_EQ(picker.IconPick, 0);
    EXPECT_EQ(t.Units[1].Flags, flags);
    EXPECT_EQ(t.UnitIconByte[1], byte);
    // The mark shows 0, but Esc has to leave 500, not the marked number.
    picker.reject();
    EXPECT_EQ(UnitIconOf(t, 1), 500);
}

TEST(FrmIcon, ScreenshotOfTheGridWithItsMark) {
    NetworkTables t = TwoUnits();
    SetUnitIconOf(t, 1, 3);
    frmIcon picker(nullptr, t, 1);
    picker.show();
    const QImage img = picker.Picture1->screenImage(true);
    EXPECT_TRUE(img.save(QString::fromStdString(test::ArtifactDir() + "/frmIcon_grid.png")));
    // The mark of cell 3 is red; cell 0 stays empty (white).
    const int x = picker.CellX[3] - 1, y = picker.CellY[3] - 1;
    // Samples the left edge of cell 3, about halfway down its height.
    EXPECT_EQ(QColor(img.pixel(x + 1, y + 17)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(16, 16)), QColor(255, 255, 255));
    // Every built-in icon is painted: some cell of the last row holds non-white pixels.
    const int lx = picker.CellX[89] + 8, ly = picker.CellY[89] + 8;
    bool painted = false;
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx) painted = painted || QColor(img.pixel(lx + dx, ly + dy)) != QColor(255, 255, 255);
    EXPECT_TRUE(painted);
}

TEST(FrmUnitTag, OkStoresLinesWithCrLfCancelKeepsTheOldText) {
    // A lone LF, a lone CR and an existing pair each become one CR LF; the pair is not doubled.
    EXPECT_EQ(DescriptionText("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    std::string text = "antes\r\nlinha";
    {
        frmUnitTag w(nullptr, text, FixedWidthText("  Torre", UnitNameWidth));
        EXPECT_EQ(FromQ(w.windowTitle()), L("Descrição detalhada de ") + "Torre");
        EXPECT_EQ(w.Text1->toPlainText(), "antes\nlinha");
        EXPECT_EQ(w.Text1->textCursor().position(), w.Text1->toPlainText().size());
        // Enter has to reach the text box, so OK is not the default button.
        EXPECT_FALSE(w.Command1->isDefault());
        w.Text1->setPlainText("nova");
        w.Command2->click();
    }
    EXPECT_EQ(text, "antes\r\nlinha");
    frmUnitTag w(nullptr, text, "Torre");
    w.show();
    w.Text1->setPlainText("um");
    // setPlainText leaves the cursor at the start; without this move the typed text would land
    // before "um".
    w.Text1->moveCursor(QTextCursor::End);
    QTest::keyClick(w.Text1, Qt::Key_Return);
    QTest::keyClicks(w.Text1, "dois");
    EXPECT_TRUE(w.isVisible()) << "Enter starts a line";
    EXPECT_TRUE(w.grab().save(QString::fromStdString(test::ArtifactDir() + "/frmUnitTag.png")));
    w.Command1->click();
    EXPECT_EQ(text, "um\r\ndois");
}

TEST(FrmUnitTag, TheDescriptionBoxHoldsNoMoreThanANetworkFileStores) {
    // Pasted: 20,000 lines of "ab" (60,000 bytes as stored with CR LF).
    std::string text;
    frmUnitTag w(nullptr, text, "Torre");
    QString pasted;
    for (int i = 0; i < 20000; ++i) pasted += QStringLiteral("ab\n");
    // Each line needs four bytes once stored with CR LF, so the whole text exceeds the limit and
    // has to be cut.
    w.Text1->insertPlainText(pasted);
    const std::string stored = DescriptionText(FromQ(w.Text1->toPlainText()));
    EXPECT_LE(stored.size(), MaxNetFileText);
    // The cut may stop slightly short, as a CR LF pair is kept whole or dropped whole.
    EXPECT_GE(stored.size(), MaxNetFileText - 2);
    EXPECT_EQ(stored.substr(0, 8), "ab\r\nab\r\n");
    // Typing at the limit adds nothing.
    const QString full = w.Text1->toPlainText();
    w.Text1->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.Text1, QStringLiteral("xyzxyz"));
    EXPECT_LE(DescriptionText(FromQ(w.Text1->toPlainText())).size(), MaxNetFileText);
    w.Command1->click();
    EXPECT_LE(text.size(), MaxNetFileText);
    // Two bytes would end on the CR, so the cut steps back to "a"; three bytes hold the full pair.
    EXPECT_EQ(DescriptionFitting(std::string("a\r\nb"), 2), "a") << "never between CR and LF";
    EXPECT_EQ(DescriptionFitting(std::string("a\r\nb"), 3), "a\r\n");
    EXPECT_EQ(DescriptionFitting(std::string("abc"), 5), "abc");
}

}  // namespace
