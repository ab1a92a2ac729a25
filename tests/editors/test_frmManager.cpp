// The network manager window: its place, the three views with their association lists and the
// selections between them, the size boxes, and "Aplicar" (tables enlarged keeping every value,
// the tool and picture windows closed, the enlargement counted as a change).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "core/helpers.h"
#include "core/text.h"
#include "editors/frmManager.h"
#include "editors/netmanager.h"
#include "mainwindow/toolwindows.h"
#include "netmanager_fixture.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Checks the manager window against the global network, which ManagerScope fills before a test and
// cleans up after it. Choosing a view fills List3, the row chosen there fills List1 and List2, and
// a single entry selected in one of these selects its partners in the other and draws the arrow
// between them. The size boxes feed NewNets, NewUnits and NewSystems, and Command1_Click asks for
// confirmation before it replaces the tables with larger ones. The scope has to be declared before
// the window, so that the window is destroyed while the network is still in place.
struct ManagerScope {
    ManagerScope() {
        ScriptedUi().Clear();
        TheNetwork.Tables = FilledTables();
        // Same three networks and six units as the filled tables; the current network and unit set
        // below also lie within them.
        LinkStatus.Create(3, 6);
        CurrentNet = 2;
        CurrentUnit = 4;
        NetModified = false;
    }
    ~ManagerScope() {
        // The closers may refer to a vector local to the test, which is already destroyed when
        // this runs, so they go before any window is closed.
        ClearToolWindowClosers();
        frmPic::SetOwnerClosing(true);
        for (frmPic* p : PictureWindows()) p->CloseWindow();
        // The flag is static and would carry over into the next test if it stayed set.
        frmPic::SetOwnerClosing(false);
        // No event loop runs here, so windows waiting for deferred deletion are destroyed only
        // when these events are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NetModified = false;
        ScriptedUi().Clear();
    }
};

// Keeps row order and repeated entries, so a comparison also reveals a unit listed twice.
std::vector<std::string> Texts(const QListWidget* list) {
    std::vector<std::string> v;
    for (int i = 0; i < list->count(); ++i) v.push_back(FromQ(list->item(i)->text()));
    return v;
}

// Returns rows counted from 0 in ascending order, whatever the order of the clicks; they are
// positions in the list, not unit or system numbers.
std::vector<int> Selected(const QListWidget* list) {
    std::vector<int> v;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) v.push_back(i);
    return v;
}

// Selects exactly the given entries of a list, as the user's clicks would.
void Select(QListWidget* list, std::vector<int> rows) {
    list->clearSelection();
    for (int r : rows) {
        // NoUpdate moves the current row without touching the selection; otherwise the second row
        // of {0, 1} could replace the first instead of joining it.
        list->setCurrentRow(r, QItemSelectionModel::NoUpdate);
        list->item(r)->setSelected(true);
    }
}

bool Red(const QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// Saves the window's picture and counts its pure blue pixels inside a frame.
int BluePixels(frmManager& w, QWidget* frame, const std::string& file) {
    w.show();
    const QImage shot = w.grab().toImage();
    shot.save(QString::fromStdString(ArtifactDir() + "/" + file));
    // The picture is of the whole window, so the frame's corner is converted to window coordinates
    // before pixels are read.
    const QRect r(frame->mapTo(&w, QPoint(0, 0)), frame->size());
    int n = 0;
    // QRect's bottom and right are the last pixels inside the rectangle, hence the inclusive
    // comparisons.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (shot.pixelColor(x, y) == QColor(0, 0, 255)) ++n;
    return n;
}

}  // namespace

TEST(FrmManager, OpensInTheNetworkViewAtTheCurrentNetwork) {
    ManagerScope scope;
    frmManager w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Gerenciador de rede"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w.y(), screen.top());
    // Halving the width in integers can shift the centre by a pixel, so two pixels of difference
    // are accepted.
    EXPECT_NEAR(w.x() + w.width() / 2, screen.center().x(), 2);
    EXPECT_TRUE(w.Option1(0)->isChecked());
    EXPECT_EQ(w.ViewBy, 0);
    EXPECT_EQ(w.Frame2->title(), QStringLiteral("Rede"));
    EXPECT_EQ(Texts(w.List3), (std::vector<std::string>{"Rede A", "Rede B", "Rede C"}));
    EXPECT_EQ(w.List3->currentRow(), 1) << "CurrentNet";
    EXPECT_EQ(w.Frame3->title(), QStringLiteral("Associações de [Rede B]"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Estação"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Sistema"));
    // Only the members of network B appear: two of the six units and one of the four systems.
    EXPECT_EQ(Texts(w.List1), (std::vector<std::string>{"Unidade 2", "Unidade 4"}));
    EXPECT_EQ(Texts(w.List2), (std::vector<std::string>{"Sistema UHF 3"}));
    EXPECT_EQ(w.Text1->text(), QStringLiteral("3"));
    EXPECT_EQ(w.Text2->text(), QStringLiteral("6"));
    EXPECT_EQ(w.Text3->text(), QStringLiteral("4"));
    // The boxes open with the present counts 3, 6 and 4, so there is nothing to apply yet.
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_TRUE(w.Command1->isDefault());
    EXPECT_FALSE(w.Line1.Visible || w.Line2.Visible || w.Line3.Visible);
    // The lists fill their frames down to the window's bottom.
    EXPECT_GT(w.List1->height(), w.height() / 2);
    EXPECT_EQ(w.Frame2->height(), w.Frame3->height());
    EXPECT_GT(BluePixels(w, w.Frame2, "frmManager_rede.png"), 0) << "the fixed arrow by the main list";
    EXPECT_EQ(BluePixels(w, w.Frame3, "frmManager_rede.png"), 0) << "no arrow between the lists yet";
}

TEST(FrmManager, SelectingOneSideSelectsItsPartners) {
    ManagerScope scope;
    frmManager w;
    // Network A: units 1, 2 and 5; systems 1 and 3.
    w.List3->setCurrentRow(0);
    ASSERT_EQ(Texts(w.List1), (std::vector<std::string>{"Unidade 1", "Unidade 2", "Unidade 5"}));
    // Row 1 is unit 2. List2 holds systems 1 and 3, so its partner, system 3, is also in row 1.
    Select(w.List1, {1});
    EXPECT_EQ(Selected(w.List2), (std::vector<int>{1})) << "unit 2 uses system 3";
    EXPECT_TRUE(w.Line1.Visible && w.Line2.Visible && w.Line3.Visible);
    EXPECT_EQ(w.Line2.X2, w.Line1.X2) << "the arrow points at List2";
    // Line1 is the shaft; the head's strokes start 120 units back from the end they point at, here
    // X2 and in the opposite direction X1.
    EXPECT_EQ(w.Line2.X1, w.Line1.X2 - 120);
    EXPECT_GT(BluePixels(w, w.Frame3, "frmManager_arrow.png"), 0);

    Select(w.List1, {0, 1});
    EXPECT_TRUE(Selected(w.List2).empty()) << "two entries select nothing opposite";
    EXPECT_FALSE(w.Line1.Visible || w.Line2.Visible || w.Line3.Visible);

    // Selecting on the other side replaces the two entries still selected in List1 and turns the
    // arrow round.
    Select(w.List2, {0});
    EXPECT_EQ(Selected(w.List1), (std::vector<int>{0})) << "system 1 is used by unit 1 only";
    EXPECT_EQ(w.Line2.X2, w.Line1.X1) << "the arrow points at List1";
    EXPECT_EQ(w.Line3.X1, w.Line1.X1 + 120);
    // Selecting the partners changes the other list's selection in turn, so the flag has to be
    // down again once both lists have settled.
    EXPECT_FALSE(w.Syncing);

    // The unit view: unit 4's networks and its system in each.
    SetOptionValue(w.Option1(1), true);
    EXPECT_EQ(w.Frame2->title(), QStringLiteral("Estação"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Rede"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Sistema"));
    // CurrentUnit is 4, yet it does not choose the row here, unlike CurrentNet in the network
    // view.
    EXPECT_EQ(w.List3->currentRow(), 0) << "the unit view starts at its first entry";
    w.List3->setCurrentRow(3);
    EXPECT_EQ(Texts(w.List1), (std::vector<std::string>{"Rede B", "Rede C"}));
    Select(w.List2, {1});
    // Row 1 of List2 is system 3, which unit 4 uses in network B, the first of its two networks.
    EXPECT_EQ(Selected(w.List1), (std::vector<int>{0})) << "system 3 in network B";
    EXPECT_GT(BluePixels(w, w.Frame3, "frmManager_estacao.png"), 0);
}

TEST(FrmManager, TheSystemViewListsAUnitOnceAndEachViewKeepsItsLastEntry) {
    ManagerScope scope;
    frmManager w;
    SetOptionValue(w.Option1(2), true);
    EXPECT_EQ(w.Frame2->title(), QStringLiteral("Sistema"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Estação"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Rede"));
    EXPECT_EQ(w.List3->currentRow(), 0);
    w.List3->setCurrentRow(2);
    EXPECT_EQ(w.Frame3->title(), QStringLiteral("Associações de [Sistema UHF 3]"));
    // Unit 2 uses system 3 in three networks, so going through the associations meets it three
    // times; the list must merge them.
    EXPECT_EQ(Texts(w.List1), (std::vector<std::string>{"Unidade 2", "Unidade 4"})) << "unit 2 once";
    Select(w.List1, {0});
    EXPECT_EQ(Selected(w.List2), (std::vector<int>{0, 1, 2})) << "the three networks of unit 2";
    // The reverse direction narrows the result: row 2 is network C, which leaves one of the two
    // units.
    Select(w.List2, {2});
    EXPECT_EQ(Selected(w.List1), (std::vector<int>{0})) << "in network C only unit 2 uses system 3";
    EXPECT_GT(BluePixels(w, w.Frame3, "frmManager_sistema.png"), 0);

    // Back and forth: each view reselects its last entry.
    SetOptionValue(w.Option1(1), true);
    // Leaves row 4 as the unit view's last entry; the checks below return to it after both other
    // views have been shown.
    w.List3->setCurrentRow(4);
    SetOptionValue(w.Option1(0), true);
    EXPECT_EQ(w.List3->currentRow(), 1) << "the entry chosen at load";
    w.List3->setCurrentRow(2);
    SetOptionValue(w.Option1(2), true);
    EXPECT_EQ(w.List3->currentRow(), 2);
    SetOptionValue(w.Option1(1), true);
    EXPECT_EQ(w.List3->currentRow(), 4);
    SetOptionValue(w.Option1(0), true);
    EXPECT_EQ(w.List3->currentRow(), 2);
    // Stored by view as numbers from 1: network row 2 gives 3, unit row 4 gives 5 and system row 2
    // gives 3.
    EXPECT_EQ(w.LastPick, (std::array<int16_t, 3>{3, 5, 3}));
}

TEST(FrmManager, SizeBoxes) {
    ManagerScope scope;
    frmManager w;
    w.Text2->setText(QStringLiteral("4"));
    EXPECT_TRUE(Red(w.Text2)) << "below the current count";
    // Sizes can only grow: 4 is below the present 6 units, so the count stays and the button has
    // nothing to apply.
    EXPECT_EQ(w.NewUnits, 6);
    EXPECT_FALSE(w.Command1->isEnabled());
    w.Text3->setText(QStringLiteral("abc"));
    EXPECT_TRUE(Red(w.Text3));
    // Text that is not a number also falls back to the present count.
    EXPECT_EQ(w.NewSystems, 4);
    w.Text3->setText(QStringLiteral("2001"));
    EXPECT_TRUE(Red(w.Text3));
    EXPECT_EQ(w.NewSystems, 2000);
    // 2001 is held at 2000. The red text does not block the button, since 2000 still enlarges the
    // four systems.
    EXPECT_TRUE(w.Command1->isEnabled());
    w.Text3->setText(QStringLiteral("8.5"));  // halves to even
    EXPECT_EQ(w.NewSystems, 8);
    EXPECT_FALSE(Red(w.Text3));
    // A view chosen again shows the current counts and disables "Aplicar".
    SetOptionValue(w.Option1(1), true);
    EXPECT_EQ(w.Text3->text(), QStringLiteral("4"));
    EXPECT_FALSE(w.Command1->isEnabled());

    // A table above its box's limit keeps its size; the others can still grow.
    TheNetwork.Tables = MakeNetTables(60, 10, 10);
    // The tables were replaced without the manager, so the current network is set to one that
    // exists in them.
    CurrentNet = 1;
    frmManager big;
    EXPECT_TRUE(Red(big.Text1));
    EXPECT_EQ(big.NewNets, 60);
    big.Text1->setText(QStringLiteral("70"));
    // 70 is held at the box's limit, which lies below the 60 networks present, so the result is 60
    // and no growth.
    EXPECT_EQ(big.NewNets, 60);
    EXPECT_FALSE(big.Command1->isEnabled());
    big.Text2->setText(QStringLiteral("12"));
    // Units grow from 10 to 12, which is enough to enable the button although Text1 is still red.
    EXPECT_TRUE(big.Command1->isEnabled());
}

TEST(FrmManager, ApplyEnlargesKeepingEveryValueAndClosesTheViews) {
    ManagerScope scope;
    std::vector<std::string> closed;
    // Each closer only logs a name, which lets the test check both that all six ran and in what
    // order.
    SetToolWindowCloser(ToolWindow::ElevationMatrix, [&] { closed.push_back("frmGrid"); });
    SetToolWindowCloser(ToolWindow::RadioLink, [&] { closed.push_back("frmLink"); });
    SetToolWindowCloser(ToolWindow::MapProperties, [&] { closed.push_back("frmMapPro"); });
    SetToolWindowCloser(ToolWindow::CustomGeoref, [&] { closed.push_back("frmCustom"); });
    SetToolWindowCloser(ToolWindow::MulticastMonitor, [&] { closed.push_back("frmDebug"); });
    SetToolWindowCloser(ToolWindow::ObjectEditor, [&] { closed.push_back("frmObject"); }, [] { return false; });
    for (int i = 0; i < 2; ++i) {
        frmPic* p = OpenPicture("", 1, false);
        ASSERT_NE(p, nullptr);
        p->PicIsNew = true;  // closed without asking all the same
    }
    // A value other than zero, so that the emptying after "Aplicar" can be seen.
    LinkStatus.Set(2, 2, 4, 3);
    // A copy by value, taken before the window opens; it serves as the reference for No and as the
    // input for the expected enlargement.
    const NetworkTables before = TheNetwork.Tables;

    frmManager w;
    w.Text3->setText(QStringLiteral("9"));
    ASSERT_TRUE(w.Command1->isEnabled());

    // No: nothing happens.
    ScriptedUi().msgAnswers = {mb::No};
    w.Command1_Click();
    // The question must really have been asked; unchanged tables alone would not prove it.
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].text), "Todas as imagens serão eliminadas - Continuar ?");
    EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::Critical | mb::YesNo);
    EXPECT_EQ(TheNetwork.Tables, before);
    EXPECT_EQ(PictureWindows().size(), 2u);
    EXPECT_TRUE(closed.empty());

    ScriptedUi().msgAnswers = {mb::Yes};
    w.Command1_Click();
    // Networks and units keep their counts and systems go from 4 to 9, so old values must match
    // the copy and the new rows must match what EnlargeNetTables adds.
    EXPECT_EQ(TheNetwork.Tables, EnlargeNetTables(before, 3, 6, 9));
    EXPECT_EQ(TheNetwork.Tables.SystemCount(), 9);
    // Both names are trimmed so that padding does not decide the comparison.
    EXPECT_EQ(TrimText(Systems[9].Name), TrimText(DefaultSystemName(9)));
    EXPECT_EQ(closed, (std::vector<std::string>{"frmGrid", "frmLink", "frmMapPro", "frmCustom", "frmDebug", "frmObject"}));
    EXPECT_TRUE(PictureWindows().empty());
    // Goes back from 4 to the first unit, a number valid in tables of any size.
    EXPECT_EQ(CurrentUnit, 1);
    EXPECT_TRUE(NetModified) << "the enlargement is offered for saving";
    EXPECT_EQ(LinkStatus.Get(2, 2, 4), 0) << "the link status is emptied";
    // The link status is also sized for the six units, so later look-ups by unit number stay
    // within it.
    EXPECT_EQ(LinkStatus.Units(), 6);
    // The window stays open on the enlarged tables.
    EXPECT_EQ(w.Text3->text(), QStringLiteral("9"));
    EXPECT_FALSE(w.Command1->isEnabled());
    // The lists are filled again, yet network B stays chosen with the same members.
    EXPECT_EQ(w.List3->currentRow(), 1);
    EXPECT_EQ(Texts(w.List1), (std::vector<std::string>{"Unidade 2", "Unidade 4"}));

    // With every size at its count "Aplicar" asks and does nothing.
    const NetworkTables now = TheNetwork.Tables;
    // Cleared so that the flag can only come from the second press.
    NetModified = false;
    ScriptedUi().msgAnswers = {mb::Yes};
    // Called directly because the button is disabled; the handler itself has to leave the tables
    // alone when no size has grown.
    w.Command1_Click();
    EXPECT_EQ(TheNetwork.Tables, now);
    EXPECT_FALSE(NetModified);
}
