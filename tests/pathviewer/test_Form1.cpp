// The viewer window: start-up (size, centre, check marks, an empty grey picture), the command
// line taken as it is, the cursor by keys and presses, the scroll layout of small windows, the
// menu commands (open, copy, invert, colours, about, land cover) and the question before quitting.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "core/dialogs.h"
#include "core/text.h"
#include "viewerfixture.h"

namespace vantrel {
namespace {

using namespace pathview;
using test::EvenRecords;
using test::PathFileText;
using test::Rec;
using test::ScriptedUi;
using test::Viewer;
using test::WritePathFile;

std::string Sample() { return std::string(VANTREL_TEST_DATA) + "/sample_path.txt"; }

TEST(PathWindow, StartsEmptyCentredWithItsCheckMarks) {
    ScriptedUi().Clear();
    Form1 w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("VNpath"));
    EXPECT_EQ(w.size(), QSize(600, 400));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w.x(), screen.x() + (screen.width() - 600) / 2);
    EXPECT_EQ(w.y(), screen.y() + (screen.height() - 400) / 2);
    for (QAction* a : {w.menu31[1], w.menu31[4], w.menu32[1], w.menu33[1], w.menu35[1], w.menu35[2], w.menu35[3], w.mnuhorz[1]})
        EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
    for (QAction* a : {w.menu31[2], w.menu31[3], w.menu32[2], w.menu33[2], w.mnuhorz[2], w.menu3[8]})
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
    EXPECT_TRUE(w.menu3[8]->isEnabled());
    EXPECT_EQ(w.menu34[4]->text(), QString::fromUtf8("&Escala vertical"));
    EXPECT_EQ(w.menu35[3]->text(), QString::fromUtf8("&Escala vertical"));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    w.show();
    QApplication::processEvents();
    const QImage img = w.Picture1->image();
    EXPECT_GE(img.width(), 400);
    EXPECT_GE(img.height(), 200);
    EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF, 0x808080u);
    // Menus work on the empty picture.
    w.menu33[3]->trigger();
    w.menu2[3]->trigger();
    EXPECT_EQ(w.Picture1->image().pixel(10, 10) & 0xFFFFFF, 0x808080u);
    EXPECT_TRUE(w.menu33[3]->isChecked());
    EXPECT_FALSE(w.menu33[1]->isChecked());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    w.hide();
}

TEST(PathWindow, TheCommandLineIsThePathAsItIs) {
    {
        Viewer v(600, 360, Sample());
        EXPECT_EQ(ScriptedUi().MessageCount(), 0);
        EXPECT_TRUE(v.w->Label2->isVisible());
        EXPECT_EQ(LastPathFile, Sample());
        const QImage shown = test::GrabAndSave(*v.w, "pathviewer/window_sample.png");
        EXPECT_FALSE(shown.isNull());
        EXPECT_TRUE(v.w->Label1[1]->text().startsWith(QStringLiteral("Morro Azul\n")));
        EXPECT_TRUE(v.w->Label1[2]->text().startsWith(QString::fromUtf8("Vila São José\n")));
    }
    Viewer quoted(600, 360, "\"" + Sample() + "\"");
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Erro no arquivo !");
    EXPECT_FALSE(quoted.w->Label2->isVisible());
}

TEST(PathWindow, CursorByKeysAndPresses) {
    Viewer v(600, 360);
    LoadPathFile(WritePathFile("cursor.txt", PathFileText(EvenRecords(10, 10.0, [](int i) { return 100 + 7 * (i % 4); }))));
    ASSERT_GT(PlotXMax, 0);
    ASSERT_GE(CursorIndex, 2);
    // Right arrow to the last point, and once more: it stays.
    for (int i = 0; i < 15; ++i) QTest::keyClick(v.w->Picture1, Qt::Key_Right);
    EXPECT_EQ(CursorIndex, 11);
    EXPECT_TRUE(v.w->Label3->text().startsWith(QStringLiteral("10.0 km\n"))) << v.w->Label3->text().toStdString();
    EXPECT_TRUE(v.w->Label3->text().endsWith(QStringLiteral("\n0.0F1")));
    // Right half: right-aligned, ending at the cursor line, or before the altitude labels when
    // the line runs through them (at the last point).
    const LineControl& line = v.Pic().LineCtl(1);
    EXPECT_TRUE(line.visible);
    EXPECT_EQ(v.w->Label3->x() + v.w->Label3->width(), std::min(line.x1, AltitudeLabels.rightStartPx));
    EXPECT_TRUE(v.w->Label3->alignment() & Qt::AlignRight);
    for (int i = 0; i < 15; ++i) QTest::keyClick(v.w.get(), Qt::Key_Left);
    EXPECT_EQ(CursorIndex, 1);
    EXPECT_EQ(v.w->Label3->x(), std::max(line.x1, AltitudeLabels.leftEndPx));
    // A press between points 4 (3 km) and 5 (4 km), nearer to 5: the cursor takes point 4.
    const int between = static_cast<int>(PathX(3.8f));
    QTest::mousePress(v.w->Picture1, Qt::LeftButton, {}, QPoint(between, 100));
    EXPECT_EQ(CursorIndex, 4);
    EXPECT_EQ(line.x1, static_cast<int>(std::lround(PathX(3))));
    EXPECT_EQ(v.w->Label3->x(), line.x1) << "clear of the labels, the readout starts at the line";
    EXPECT_EQ(line.y2 - line.y1, v.Pic().PixelHeight());
    // Left of the first inner point: point 1 with clearance 0.
    QTest::mousePress(v.w->Picture1, Qt::RightButton, {}, QPoint(5, 100));
    EXPECT_EQ(CursorIndex, 1);
    EXPECT_TRUE(v.w->Label3->text().endsWith(QStringLiteral("0.0F1")));
    // Land cover on: the readout's altitude includes the clutter.
    LoadPathFile(WritePathFile("clutter.txt", PathFileText({Rec("0", "100"), Rec("1", "100", "2", "15"), Rec("2", "100")})));
    v.w->menu3[8]->trigger();
    PathCursor(1, 2);
    EXPECT_EQ(CursorIndex, 2);
    EXPECT_TRUE(v.w->Label3->text().contains(QStringLiteral("\n115.0 m\n"))) << v.w->Label3->text().toStdString();
}

TEST(PathWindow, SmallWindowsScroll) {
    Viewer v(300, 300, Sample());
    EXPECT_EQ(v.w->Client->size(), QSize(300, 300));
    EXPECT_EQ(v.Pic().size(), QSize(400, 300));
    EXPECT_EQ(v.Pic().PixelWidth(), 400);
    EXPECT_TRUE(v.w->HScroll1->isVisible());
    EXPECT_TRUE(v.w->VScroll1->isVisible()) << "the horizontal bar takes height the picture then lacks";
    EXPECT_TRUE(v.w->Picture2->isVisible());
    const int barH = v.w->HScroll1->height(), barW = v.w->VScroll1->width();
    EXPECT_EQ(v.w->HScroll1->geometry(), QRect(0, 300 - barH, 300 - barW, barH));
    EXPECT_EQ(v.w->HScroll1->maximum(), 400 - (300 - barW));
    EXPECT_EQ(v.w->VScroll1->maximum(), barH);
    EXPECT_EQ(v.w->HScroll1->pageStep(), 10);
    v.w->HScroll1->setValue(50);
    EXPECT_EQ(v.Pic().x(), -50);
    v.w->VScroll1->setValue(v.w->VScroll1->maximum());
    EXPECT_EQ(v.Pic().y(), -barH);
    // What the window shows scrolled: the picture under the menu bar, both bars beside it.
    QApplication::processEvents();
    const QImage screen = v.w->grab().toImage();
    ASSERT_FALSE(screen.isNull());
    test::SaveArtifact(screen, "pathviewer/window_small.png");
    const int menuBottom = v.w->Client->y();
    EXPECT_NE(screen.pixel(150, menuBottom / 2) & 0xFFFFFF, VbColorToQRgb(PathColors[2]) & 0xFFFFFF);
    EXPECT_EQ(screen.pixel(150, menuBottom + 2) & 0xFFFFFF, VbColorToQRgb(PathColors[2]) & 0xFFFFFF);
    // Each bar's pixels are its own, not the picture's: the bar as drawn alone is what the window shows there.
    for (QWidget* bar : {static_cast<QWidget*>(v.w->HScroll1), static_cast<QWidget*>(v.w->VScroll1)}) {
        const QImage alone = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = bar->mapTo(v.w.get(), QPoint(0, 0));
        const QImage there = screen.copy(QRect(at, bar->size())).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(there, alone) << bar->objectName().toStdString();
        const QImage picture = v.Image().convertToFormat(QImage::Format_RGB32);
        const QPoint inPicture = v.w->Picture1->mapFrom(v.w.get(), at);
        EXPECT_NE(there, picture.copy(QRect(inPicture, bar->size()))) << "the bar covers the picture there";
    }
    // Wide and low: both bars again; large: none.
    v.Resize(500, 150);
    EXPECT_EQ(v.Pic().size(), QSize(500, 200));
    EXPECT_TRUE(v.w->HScroll1->isVisible());
    EXPECT_TRUE(v.w->VScroll1->isVisible());
    v.Resize(640, 380);
    EXPECT_EQ(v.Pic().size(), QSize(640, 380));
    EXPECT_FALSE(v.w->HScroll1->isVisible());
    EXPECT_FALSE(v.w->VScroll1->isVisible());
    EXPECT_FALSE(v.w->Picture2->isVisible());
    EXPECT_EQ(v.Pic().pos(), QPoint(0, 0));
}

TEST(PathWindow, QuitQuestion) {
    Viewer v(600, 360, Sample());
    const QImage before = v.Image();
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No};
    v.w->menu1[4]->trigger();
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Sair do programa...\rTem certeza ?");
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::YesNo + mb::Question);
    EXPECT_TRUE(v.w->isVisible());
    EXPECT_EQ(v.Image(), before);
    ScriptedUi().msgAnswers = {mb::Yes};
    v.w->close();
    EXPECT_FALSE(v.w->isVisible());
}

TEST(PathWindow, MenuCommands) {
    Viewer v(600, 360);
    // Open through the picker; its first offer is the last file.
    ScriptedUi().fileAnswers = {Sample()};
    v.w->menu1[1]->trigger();
    ASSERT_EQ(ScriptedUi().prompts.back().kind, "open");
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts.back().title), "Abrir uma trajetória");
    EXPECT_EQ(LastPathFile, Sample());
    EXPECT_TRUE(v.w->Label2->isVisible());
    // Copy: the persistent picture, without labels and cursor line.
    v.w->menu2[1]->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), v.Image().convertToFormat(QImage::Format_RGB32));
    // Invert: the names change sides and back.
    v.w->menu2[3]->trigger();
    EXPECT_TRUE(v.w->Label1[1]->text().startsWith(QString::fromUtf8("Vila São José\n")));
    v.w->menu2[3]->trigger();
    EXPECT_TRUE(v.w->Label1[1]->text().startsWith(QStringLiteral("Morro Azul\n")));
    // Colours: the grey ramp offered; a choice redraws in it, a cancel keeps the colour.
    ScriptedUi().Clear();
    ScriptedUi().colorAnswers = {VbRgb(0, 0, 200)};
    v.w->menu34[3]->trigger();
    ASSERT_EQ(ScriptedUi().prompts.back().kind, "color");
    EXPECT_EQ(ScriptedUi().prompts.back().args.front(), std::to_string(VbRgb(15, 15, 15)));
    EXPECT_EQ(ScriptedUi().prompts.back().args.back(), std::to_string(VbRgb(255, 255, 255)));
    EXPECT_EQ(PathColors[2], VbRgb(0, 0, 200));
    EXPECT_EQ(v.Image().pixel(300, 4) & 0xFFFFFF, 0x0000C8u) << "the sky";
    CustomColors.fill(VbRgb(1, 2, 3));
    v.w->menu34[1]->trigger();
    EXPECT_EQ(ScriptedUi().prompts.back().args.front(), std::to_string(VbRgb(15, 15, 15)));
    EXPECT_EQ(PathColors[0], VbRgb(100, 50, 20));
    // About.
    v.w->menu4[1]->trigger();
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Visualizador de trajetórias do Vantrel\rVersão 11.6\rVantrel");
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::OKOnly);
    // A file without clutter greys "Cobertura terrestre", one with clutter enables it.
    LoadPathFile(WritePathFile("flat.txt", PathFileText(EvenRecords(4, 4.0, [](int) { return 50; }))));
    EXPECT_FALSE(v.w->menu3[8]->isEnabled());
    LoadPathFile(Sample());
    EXPECT_TRUE(v.w->menu3[8]->isEnabled());
}

}  // namespace
}  // namespace vantrel
