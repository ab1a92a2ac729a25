#include "mainwindow/toolbar.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <memory>

#include "core/text.h"
#include "mainwindow/frmMenu.h"
#include "mainwindow/toolbartable.h"
#include "mainwindowtest.h"
#include "terrain/elevmap.h"
#include "toolkit/modalrunner.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

std::array<bool, 65> Visible(const char* actBut) {
    ApplyActBut(actBut);
    return ToolbarVisible;
}

int SeparatorsBetween(int a, int b) {  // separators before buttons a+1 .. b
    int n = 0;
    for (int k = a + 1; k <= b; ++k) n += ToolbarSeparatorBefore(k);
    return n;
}

TEST(ToolbarGeometry, TheDefaultSetInOneRow) {
    ToolbarGeometry g;
    const auto vis = Visible(DefaultActBut);
    LayOutToolbar(g, 3000, vis, false, QSize(110, 17));
    EXPECT_EQ(g.height, 26);
    EXPECT_EQ(g.left[0], 4);
    EXPECT_EQ(g.top[0], 5);
    int previous = 0;
    for (int k = 1; k < 63; ++k) {
        if (!vis[static_cast<size_t>(k)]) continue;
        SCOPED_TRACE(k);
        EXPECT_EQ(g.top[static_cast<size_t>(k)], 5);
        EXPECT_EQ(g.left[static_cast<size_t>(k)] - g.left[static_cast<size_t>(previous)],
                  23 + 7 * SeparatorsBetween(previous, k));
        previous = k;
    }
    EXPECT_EQ(g.left[1], 27);
    EXPECT_EQ(g.left[8], 126) << "two hidden map buttons after a separator";
    EXPECT_EQ(g.separators.size(), 8u);
    EXPECT_FALSE(g.shown[63]) << "Stop shows only during a task";
    EXPECT_TRUE(g.labelShown);
    EXPECT_EQ(g.label.y(), 5) << "centred on the row";
    // A task: Stop where the layout put it, behind its separator; nothing else.
    ToolbarGeometry busy;
    LayOutToolbar(busy, 3000, vis, true, QSize(110, 17));
    for (int k = 0; k < 63; ++k) EXPECT_FALSE(busy.shown[static_cast<size_t>(k)]);
    EXPECT_TRUE(busy.shown[63]);
    EXPECT_EQ(busy.left[63], busy.separators.back().x() + 5 + 1);
    EXPECT_FALSE(busy.labelShown);
}

TEST(ToolbarGeometry, NarrowWindowsWrapAndTheLabelTakesARowOfItsOwn) {
    const auto vis = Visible(DefaultActBut);
    for (int width : {200, 400, 650}) {
        SCOPED_TRACE(width);
        ToolbarGeometry g;
        LayOutToolbar(g, width, vis, false, QSize(110, 17));
        int lastTop = 5;
        for (int k = 0; k < 63; ++k)
            if (vis[static_cast<size_t>(k)]) {
                EXPECT_LE(g.left[static_cast<size_t>(k)] + 13, width);
                lastTop = std::max(lastTop, g.top[static_cast<size_t>(k)]);
            }
        EXPECT_GT(lastTop, 5);
        EXPECT_EQ((g.height - 26) % 21, 0);
        EXPECT_GE(g.height, lastTop - 1 + 22);
        EXPECT_LE(g.label.x() + 110, width) << "the label fits in its row";
    }
    // The label alone on a new row: one more row than the buttons need.
    ToolbarGeometry g;
    LayOutToolbar(g, 3000, vis, false, QSize(110, 17));
    int right = 0;
    for (int k = 0; k < 63; ++k)
        if (vis[static_cast<size_t>(k)]) right = std::max(right, g.left[static_cast<size_t>(k)] + 22);
    ToolbarGeometry tight;
    // Wide enough for every button (the wrap test needs x + 14 within the width) but not the label.
    LayOutToolbar(tight, right + 30, vis, false, QSize(110, 17));
    EXPECT_EQ(tight.label.x(), 1);
    EXPECT_EQ(tight.height, 26 + 21);
}

TEST(ToolbarGeometry, TheReactionAreaSplitsTheGapFourToThree) {
    const auto vis = Visible(DefaultActBut);
    ToolbarGeometry g;
    LayOutToolbar(g, 3000, vis, false, QSize(110, 17));
    std::array<bool, 64> shown = g.shown;
    // Button 0 at 4..19, button 1 at 27..42, row 5..20.
    struct Case {
        int x, y, hit;
    };
    const Case cases[] = {
        {0, 10, -1}, {1, 10, 0},  {19, 10, 0},  {23, 10, 0},  {24, 10, 1}, {26, 10, 1},
        {42, 10, 1}, {10, 2, -1}, {10, 3, 0},   {10, 23, 0},  {10, 24, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(ToolbarHitTest(g, shown, QPoint(c.x, c.y)), c.hit);
    }
    // Where the hidden Stop button stands while no task runs: nothing.
    EXPECT_EQ(ToolbarHitTest(g, shown, QPoint(g.left[63] + 8, g.top[63] + 8)), -1);
    // A button hidden since the layout: nothing where it stood.
    shown[4] = false;
    EXPECT_EQ(ToolbarHitTest(g, shown, QPoint(g.left[4] + 8, 10)), -1);
}

TEST(ToolbarGeometry, EveryButtonRunsAnItemAndHasATip) {
    for (int k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(std::string(kToolbarCommands[static_cast<size_t>(k)]), "");
        EXPECT_NE(std::string(kToolbarTips[static_cast<size_t>(k)]), "");
    }
    EXPECT_EQ(std::string(kToolbarTips[17]), kToolbarTips[18]);
    EXPECT_EQ(ToolbarGroup(0), 1);
    EXPECT_EQ(ToolbarGroup(15), 4);
    EXPECT_EQ(ToolbarGroup(62), 8);
    EXPECT_EQ(ToolbarGroup(63), 9);
}

// The toolbar in a main window, laid out through the layout hook as the application does.
class ToolbarWidget : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ApplyActBut(DefaultActBut);
        w_ = std::make_unique<frmMain>();
        frmMain* w = w_.get();
        MainHooks().layoutToolbar = [w] { return w->toolbar->Layout(); };
        w->resize(1400, 500);
        w->setEnabled(true);  // as the start-up leaves it
        w->show();
        w->LayoutToolbar();
    }
    void TearDown() override {
        w_.reset();
        MainHooks() = MainWindowHooks{};
        SetModalRunner({});
        ApplyActBut(DefaultActBut);
        BusyState = 0;
        MainWindowTest::TearDown();
    }
    // Renders the strip: some coloured button pictures must be on it.
    void Save(const char* name) {
        const QPixmap strip = w_->Picture1->grab();
        EXPECT_GT(Coloured(strip), 20) << name;
        EXPECT_TRUE(strip.save(QString::fromStdString(ArtifactDir() + "/" + name)));
    }
    // Share of coloured pixels in a button's picture.
    static int Coloured(const QPixmap& pix) {
        const QImage img = pix.toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.alpha() > 0 && c.saturation() > 60;
            }
        return n;
    }
    std::unique_ptr<frmMain> w_;
};

TEST_F(ToolbarWidget, AButtonRunsItsItemAndAGreyedOneNothing) {
    Toolbar& tb = *w_->toolbar;
    int opened = 0;
    w_->Commands.Bind("mnuFileOpenNet", [&opened] { ++opened; });
    tb.RefreshButtons();
    EXPECT_EQ(w_->Picture1->height(), 26);
    QLabel* open = tb.Image1(1);
    ASSERT_TRUE(open->isVisible());
    EXPECT_EQ(open->pos(), QPoint(27, 5));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Abrir rede"));
    QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(tb.HoverIndex(), -1);
    // The right button runs it too.
    QTest::mouseClick(open, Qt::RightButton, {}, QPoint(8, 8));
    EXPECT_EQ(opened, 2);
    // Released more than 2 pixels outside: nothing, no frame.
    tb.ButtonDown(1);
    EXPECT_TRUE(tb.Line2(0)->isVisible());
    EXPECT_EQ(open->pos(), QPoint(28, 6)) << "pressed: the picture shifts";
    tb.ButtonUp(1, QPoint(19, 8));
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(tb.Line2(0)->isVisible());
    EXPECT_EQ(open->pos(), QPoint(27, 5));
    // Released 2 pixels outside still counts.
    tb.ButtonDown(1);
    tb.ButtonUp(1, QPoint(17, -2));
    EXPECT_EQ(opened, 3);
    // A click in the gap runs the nearer button; the box handles it.
    tb.BoxDown(false, QPoint(24, 10));
    tb.BoxUp(QPoint(24, 10));
    EXPECT_EQ(opened, 4);

    // "&Nova rede" has no handler here: greyed, and nothing runs.
    EXPECT_TRUE(tb.ButtonGreyed(0));
    EXPECT_EQ(Coloured(tb.Image1(0)->pixmap()), 0);
    EXPECT_GT(Coloured(tb.Image1(1)->pixmap()), 0);
    QTest::mouseClick(tb.Image1(0), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(w_->Commands.Run("mnuFileNewNet"));
    Save("toolbar_wide_greyed.png");
}

TEST_F(ToolbarWidget, ButtonThirtyThreeTurnsTheElevationMatrixOn) {
    int readouts = 0;
    MainHooks().elevationMatrixToggled = [&readouts] { ++readouts; };
    w_->mnuViewGrid->setChecked(false);
    w_->toolbar->RunButton(33);
    EXPECT_TRUE(w_->mnuViewGrid->isChecked());
    EXPECT_EQ(readouts, 1);
    w_->toolbar->RunButton(33);
    EXPECT_TRUE(w_->mnuViewGrid->isChecked()) << "it does not toggle";
}

TEST_F(ToolbarWidget, NarrowingWrapsTheStrip) {
    w_->resize(300, 400);
    w_->LayoutToolbar();
    EXPECT_GT(w_->Picture1->height(), 26);
    EXPECT_EQ((w_->Picture1->height() - 26) % 21, 0);
    Save("toolbar_wrapped.png");
}

TEST_F(ToolbarWidget, DuringATaskOnlyStopShowsAndWorks) {
    Toolbar& tb = *w_->toolbar;
    int opened = 0;
    w_->Commands.Bind("mnuFileOpenNet", [&opened] { ++opened; });
    BusyState = 1;
    w_->LockUi(true);
    tb.SetBusy(true);
    for (int k = 0; k < 63; ++k) EXPECT_FALSE(tb.Image1(k)->isVisible()) << k;
    EXPECT_TRUE(tb.Image1(63)->isVisible());
    EXPECT_FALSE(tb.Label4->isVisible());
    tb.ButtonDown(1);
    tb.ButtonUp(1, QPoint(8, 8));
    EXPECT_EQ(opened, 0);
    Save("toolbar_busy.png");
    QTest::mouseClick(tb.Image1(63), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(BusyState, 0);
    w_->LockUi(false);
    tb.SetBusy(false);
    EXPECT_TRUE(tb.Image1(1)->isVisible());
    EXPECT_FALSE(tb.Image1(63)->isVisible());
}

TEST_F(ToolbarWidget, TheLandCoverLabelShowsItsStateAndItsClickInvertsIt) {
    Toolbar& tb = *w_->toolbar;
    const bool was = LandcoverOn;
    LandcoverOn = false;
    w_->LayoutToolbar();
    ASSERT_TRUE(tb.Label4->isVisible());
    EXPECT_EQ(tb.Label4->text(), QString::fromUtf8("Cobertura terrestre"));
    EXPECT_TRUE(tb.Label4->styleSheet().contains(QColor(255, 160, 140).name()));
    tb.LandCoverClick();
    EXPECT_TRUE(LandcoverOn);
    EXPECT_TRUE(tb.Label4->styleSheet().contains(QColor(160, 255, 160).name()));
    LandcoverOn = was;
}

TEST_F(ToolbarWidget, TheCustomisationWindowAppliesOnEveryClose) {
    Toolbar& tb = *w_->toolbar;
    ASSERT_TRUE(ToolbarVisible[0]);
    ASSERT_FALSE(ToolbarVisible[3]);
    bool rendered = false;
    SetModalRunner([&](QDialog& d) {
        auto* menu = qobject_cast<frmMenu*>(&d);
        EXPECT_NE(menu, nullptr);
        if (!menu) return int(QDialog::Rejected);
        EXPECT_EQ(menu->Check1(17)->text(), QStringLiteral("Colar como nova imagem"));
        EXPECT_EQ(menu->Check1(63)->text(), QString::fromUtf8("Cobertura terrestre"));
        EXPECT_EQ(menu->Check1(63)->isChecked(), ToolbarVisible[kLandCoverEntry]);
        menu->Check1(0)->setChecked(false);
        menu->Check1(3)->setChecked(true);
        menu->show();
        const QImage img = menu->grab().toImage();
        // The group colours behind the check boxes: the network group, the view group, the label.
        int network = 0, view = 0, land = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                network += c == (qRgb(255, 220, 220) & 0xFFFFFF);
                view += c == (qRgb(200, 225, 255) & 0xFFFFFF);
                land += c == (qRgb(200, 255, 200) & 0xFFFFFF);
            }
        EXPECT_GT(network, 6 * 500);
        EXPECT_GT(view, 9 * 500);
        EXPECT_GT(land, 500);
        rendered = img.save(QString::fromStdString(ArtifactDir() + "/frmMenu.png"));
        // Esc keeps the changes.
        QTest::keyClick(menu, Qt::Key_Escape);
        return menu->result();
    });
    tb.Customise();
    EXPECT_TRUE(rendered);
    EXPECT_FALSE(ToolbarVisible[0]);
    EXPECT_TRUE(ToolbarVisible[3]);
    EXPECT_TRUE(ToolbarVisible[63]);
    EXPECT_FALSE(tb.Image1(0)->isVisible()) << "the layout ran after the close";
    EXPECT_TRUE(tb.Image1(3)->isVisible());
    EXPECT_EQ(BuildActBut().substr(0, 4), "0111");
}

}  // namespace
