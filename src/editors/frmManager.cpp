// The network manager window.
#include "editors/frmManager.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "mainwindow/toolwindows.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "toolkit/fonttable.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "network/unitnames.h"

namespace vantrel {

namespace {

// Shows the open network's tables from three sides and enlarges them on request. Choosing a view
// fills the main list, its current row rebuilds Lists and the two association lists, and a
// selection in one of those is mirrored into the other by SyncLists, with dArrow showing the
// direction. ViewBy must match the main list's contents, because the click handlers use it to read
// Lists and to remember the row. Enlarging closes the dependent windows, replaces the tables and
// then refills the view through the same path.
int PxX(double twips) { return int(std::lround(TwipsToPixelsX(twips))); }
int PxY(double twips) { return int(std::lround(TwipsToPixelsY(twips))); }
double TwY(int pixels) { return PixelsToTwipsY(pixels); }

void Place(QWidget* w, int leftTw, int topTw, int widthTw, int heightTw) {
    w->setGeometry(PxX(leftTw), PxY(topTw), PxX(widthTw), PxY(heightTw));
}

// Draws a frame's line controls (blue, 2 pixels wide) above its other controls.
class FrameLines : public QWidget {
public:
    // Keeps pointers to the dialog's FrameLine values, not copies, so a change to a line shows at
    // the next repaint; whoever changes one must call update().
    FrameLines(QWidget* frame, std::vector<const FrameLine*> lines) : QWidget(frame), lines_(std::move(lines)) {
        // The overlay covers the whole frame, so without this it would take the mouse presses
        // meant for the lists below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        frame->installEventFilter(this);
        setGeometry(frame->rect());
        raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // The frame must still handle the event itself; the filter only watches for its size.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(QColor(0, 0, 255), 2));
        for (const FrameLine* l : lines_)
            if (l->Visible) p.drawLine(PxX(l->X1), PxY(l->Y1), PxX(l->X2), PxY(l->Y2));
    }

private:
    std::vector<const FrameLine*> lines_;
};

// Size limits of the three boxes: networks, units, systems.
constexpr int kLimits[3] = {50, 2000, 2000};

// box counts from 1, as in Text_Change, while kLimits is indexed from 0.
int CurrentCount(int box) {
    const NetworkTables& t = TheNetwork.Tables;
    return box == 1 ? t.NetCount() : box == 2 ? t.UnitCount() : t.SystemCount();
}

}  // namespace

frmManager::frmManager(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmManager"));
    setWindowTitle(ToQ(L("Gerenciador de rede")));
    setModal(true);
    setFont(MapFont("MS Sans Serif", 8, false, false));

    Frame1 = new QGroupBox(ToQ(L("Ordenar por")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Place(Frame1, 120, 60, 4800, 1215);
    const char* views[3] = {"Rede", "Estação", "Sistema"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(ToQ(L(views[i])), Frame1);
        r->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Place(r, 240 + 1500 * i, 480, 1400, 300);
        Option1.Add(i, r);
    }
    Option1.Connect(&QRadioButton::clicked, [this](int index) { Option1_Click(index); });

    Frame4 = new QGroupBox(ToQ(L("Aumenta tamanho e preserva dados")), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Place(Frame4, 5040, 60, 4935, 1215);
    const char* sizes[3] = {"Redes", "Estações", "Sistemas"};
    QLineEdit* boxes[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(ToQ(L(sizes[i])), Frame4);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 3));
        Place(label, 120 + 1140 * i, 300, 1020, 255);
        boxes[i] = new QLineEdit(Frame4);
        boxes[i]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        Place(boxes[i], 120 + 1140 * i, 600, 1020, 300);
        connect(boxes[i], &QLineEdit::textChanged, this, [this, i] { Text_Change(i + 1); });
    }
    Text1 = boxes[0];
    Text2 = boxes[1];
    Text3 = boxes[2];
    Command1 = new QPushButton(ToQ(L("Aplicar")), Frame4);
    Command1->setObjectName(QStringLiteral("Command1"));
    Place(Command1, 3600, 510, 1215, 420);
    Command1->setDefault(true);
    Command1->setEnabled(false);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Place(Frame2, 120, 1335, 3375, 4000);
    List3 = new QListWidget(Frame2);
    List3->setObjectName(QStringLiteral("List3"));
    Place(List3, 120, 300, 2940, 3600);
    connect(List3, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no current entry and must not reach List3_Click, which would store it as a
        // pick.
        if (row >= 0) List3_Click();
    });
    // The fixed arrow at the main list's top right, pointing at the association lists.
    Line4 = {3120, 450, 3300, 450, true};
    Line5 = {3180, 390, 3300, 450, true};
    Line6 = {3180, 510, 3300, 450, true};
    new FrameLines(Frame2, {&Line4, &Line5, &Line6});

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Place(Frame3, 3600, 1335, 6375, 4000);
    Label1 = new QLabel(Frame3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Place(Label1, 120, 270, 2880, 255);
    Label2 = new QLabel(Frame3);
    Label2->setObjectName(QStringLiteral("Label2"));
    Place(Label2, 3360, 270, 2880, 255);
    List1 = new QListWidget(Frame3);
    List1->setObjectName(QStringLiteral("List1"));
    Place(List1, 120, 570, 2880, 3300);
    List2 = new QListWidget(Frame3);
    List2->setObjectName(QStringLiteral("List2"));
    Place(List2, 3360, 570, 2880, 3300);
    // One entry can have several partners, and SyncLists marks them all, which a single-selection
    // list could not hold.
    for (QListWidget* l : {List1, List2}) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] { List1_Click(); });
    connect(List2, &QListWidget::itemSelectionChanged, this, [this] { List2_Click(); });
    Line1 = {3060, 390, 3300, 390, false};
    Line2 = {3180, 330, 3300, 390, false};
    Line3 = {3180, 450, 3300, 390, false};
    arrow_ = new FrameLines(Frame3, {&Line1, &Line2, &Line3});

    // Load.
    TranslateForm(this);
    const int widthPx = PxX(10110);
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const int heightPx = std::max(PxY(4000), area.height() - PxY(500));
    setGeometry(area.left() + (area.width() - widthPx) / 2, area.top(), widthPx, heightPx);
    // A hidden window gets its resize event only when shown, so the first layout is made here.
    LayoutFrames();
    SetOptionValue(Option1(0), true);
}

void frmManager::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    LayoutFrames();
}

void frmManager::LayoutFrames() {
    // A resize event can arrive before the frames are built.
    if (!Frame3 || !Frame2) return;
    const double clientTw = TwY(height());
    const double frameTopTw = TwY(Frame3->y());
    // At 15 twips a pixel, a window 600 pixels high is 9000 twips; with the frames at 1335 they
    // become 9000 - 1335 - 100 = 7565 high, and List1, at 570 inside its frame, 7565 - 570 - 100 =
    // 6895. The floors of 600 twips and one pixel keep the sizes positive in a very low window.
    const double frameTw = std::max(600.0, clientTw - frameTopTw - 100);
    Frame3->resize(Frame3->width(), PxY(frameTw));
    Frame2->resize(Frame2->width(), PxY(frameTw));
    for (QListWidget* l : {List1, List2}) l->resize(l->width(), std::max(1, PxY(frameTw - TwY(l->y()) - 100)));
    List3->resize(List3->width(), std::max(1, PxY(frameTw - TwY(List3->y()) - 100)));
}

void frmManager::Option1_Click(int view) {
    if (view < 0 || view > 2) return;
    Command1->setEnabled(false);
    SelectAllText(static_cast<double>(CurrentCount(1)), Text1);
    SelectAllText(static_cast<double>(CurrentCount(2)), Text2);
    SelectAllText(static_cast<double>(CurrentCount(3)), Text3);
    SetCtlCaption(Frame2, GetCtlCaption(Option1(view)));
    {
        // Emptying the main list is no choice of an entry.
        const QSignalBlocker quiet(List3);
        List3->clear();
    }
    // Set before the row is chosen below, since List3_Click reads it to store the pick and to
    // build the associations.
    ViewBy = static_cast<int16_t>(view);
    const NetworkTables& t = TheNetwork.Tables;
    if (view == ByNetwork)
        for (int n = 1; n <= t.NetCount(); ++n) ListAdd(List3, TrimText(t.Nets[static_cast<size_t>(n)].Name));
    else if (view == ByUnit)
        for (int u = 1; u <= t.UnitCount(); ++u) ListAdd(List3, TrimText(t.Units[static_cast<size_t>(u)].Name));
    else
        for (int s = 1; s <= t.SystemCount(); ++s) ListAdd(List3, TrimText(t.Systems[static_cast<size_t>(s)].Name));
    // Per view, the options whose captions head List1 and List2. The order must agree with what
    // BuildManagerLists puts in each list: for view 2, units on the left and networks on the
    // right.
    static constexpr int kOthers[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    Label1->setText(ToQ(GetCtlCaption(Option1(kOthers[view][0]))));
    Label2->setText(ToQ(GetCtlCaption(Option1(kOthers[view][1]))));
    int k = LastPick[static_cast<size_t>(view)];
    if (view == ByNetwork && k == 0) k = CurrentNet;
    // Picks count from 1 and rows from 0. With no earlier pick k - 1 is -1 and becomes row 0; a
    // pick of 7 in a list of 5 becomes row 4. Changing the row runs List3_Click, which fills the
    // right-hand side.
    List3->setCurrentRow(std::max(0, std::min(k - 1, List3->count() - 1)));
}

void frmManager::List3_Click() {
    // The main list is filled in table order from entry 1, so row + 1 is the table number.
    const int k = List3->currentRow() + 1;
    LastPick[static_cast<size_t>(ViewBy)] = static_cast<int16_t>(k);
    SetCtlCaption(Frame3, L("Associações de [") + ListGet(List3, k - 1) + "]");
    {
        // Otherwise clearing a selection would run SyncLists halfway through, with Lists still
        // describing the previous entry.
        const QSignalBlocker quiet1(List1), quiet2(List2);
        List1->clear();
        List2->clear();
    }
    // The blocked signals cannot hide the arrow, so it is hidden here.
    dArrow(0);
    Lists = BuildManagerLists(TheNetwork.Tables, static_cast<ManagerView>(ViewBy), k);
    for (const std::string& name : Lists.list1) ListAdd(List1, name);
    for (const std::string& name : Lists.list2) ListAdd(List2, name);
}

void frmManager::SyncLists(QListWidget* from, QListWidget* to, bool fromIsList1) {
    // Selecting partners in the other list fires that list's own handler, which would come back
    // here and change the selection the user just made.
    if (Syncing) return;
    Syncing = true;
    const QList<QListWidgetItem*> chosen = from->selectedItems();
    // Partners are shown for a single chosen entry only; with none or several chosen, the other
    // list is cleared and the arrow hidden.
    const bool one = chosen.size() == 1;
    const int c = one ? from->row(chosen.front()) : from->currentRow();
    const auto view = static_cast<ManagerView>(ViewBy);
    for (int i = 0; i < to->count(); ++i) {
        // ManagerAssociated takes the List1 row before the List2 row, so the arguments change
        // places with the list that was clicked.
        const bool partner = one && (fromIsList1 ? ManagerAssociated(Lists, view, c, i) : ManagerAssociated(Lists, view, i, c));
        to->item(i)->setSelected(partner);
    }
    dArrow(one ? (fromIsList1 ? 1 : 2) : 0);
    Syncing = false;
}

void frmManager::List1_Click() { SyncLists(List1, List2, true); }
void frmManager::List2_Click() { SyncLists(List2, List1, false); }

void frmManager::dArrow(int mode) {
    // Only the X values change, as both strokes meet the shaft at its own height. Mode 1 runs them
    // from 3180 to the right end at 3300, mode 2 from 3180 to the left end at 3060.
    for (FrameLine* head : {&Line2, &Line3}) {
        if (mode == 1) {
            head->X1 = Line1.X2 - 120;
            head->X2 = Line1.X2;
        } else if (mode > 0) {
            head->X1 = Line1.X1 + 120;
            head->X2 = Line1.X1;
        }
    }
    Line1.Visible = Line2.Visible = Line3.Visible = mode > 0;
    if (arrow_) arrow_->update();
}

void frmManager::Text_Change(int box) {
    QLineEdit* edit = box == 1 ? Text1 : box == 2 ? Text2 : Text3;
    if (!edit) return;
    // A size below the current one reads as the current one: nothing can shrink. Every value
    // lies within 1 .. 32767 after the clamp (the minimum wins when a table is above its limit).
    const double v = RoundHalfEven(CheckNumericBox(CurrentCount(box), kLimits[box - 1], edit));
    (box == 1 ? NewNets : box == 2 ? NewUnits : NewSystems) = static_cast<int16_t>(v);
    // One larger size is enough: with 12 networks, typing 20 enables the button even if the other
    // two boxes are unchanged.
    Command1->setEnabled(NewNets > CurrentCount(1) || NewUnits > CurrentCount(2) || NewSystems > CurrentCount(3));
}

void frmManager::Command1_Click() {
    if (LangMsgBox(L("Todas as imagens serão eliminadas - Continuar ?"), mb::Critical | mb::YesNo) != mb::Yes) return;
    if (NewNets <= CurrentCount(1) && NewUnits <= CurrentCount(2) && NewSystems <= CurrentCount(3)) return;
    // Built as a separate object, so the old tables stay in place while the windows showing them
    // close.
    NetworkTables enlarged = EnlargeNetTables(TheNetwork.Tables, NewNets, NewUnits, NewSystems);
    // The windows that show the old tables close first, without asking anything.
    for (ToolWindow w : {ToolWindow::ElevationMatrix, ToolWindow::RadioLink, ToolWindow::MapProperties,
                         ToolWindow::CustomGeoref, ToolWindow::MulticastMonitor, ToolWindow::ObjectEditor})
        CloseToolWindow(w);
    frmPic::SetOwnerClosing(true);
    for (frmPic* p : PictureWindows()) p->CloseWindow();
    frmPic::SetOwnerClosing(false);
    // In place of the old tables, as InitNetTables installs new ones.
    TheNetwork.Tables = std::move(enlarged);
    UnitTableReplaced();
    // Sized from the new counts, so this has to follow the replacement of the tables.
    LinkStatus.Create(TheNetwork.Tables.NetCount(), TheNetwork.Tables.UnitCount());
    CurrentUnit = 1;
    // The enlarged tables are a change of the network: offered for saving like any other.
    NetModified = true;
    // Refills the boxes and lists from the new tables. LastPick still names a valid entry because
    // the tables only grow, so the same row is chosen again.
    Option1_Click(ViewBy);
}

void ShowNetworkManager(QWidget* owner) {
    // A new window each time, so the remembered picks last only while the manager is open.
    frmManager w(owner);
    RunModal(w);
}

}  // namespace vantrel
