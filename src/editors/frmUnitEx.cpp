// The unit import window: its lists, the file reading through the import readers, laying entries
// over slots, OK into the unit window's copy.
#include "editors/frmUnitEx.h"

#include <QAction>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "editors/unitexport.h"
#include "toolkit/fonttable.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"
#include "network/unitnames.h"

namespace vantrel {

namespace {
int PxX(double twips) { return int(std::lround(TwipsToPixelsX(twips))); }
int PxY(double twips) { return int(std::lround(TwipsToPixelsY(twips))); }
double TwX(int px) { return PixelsToTwipsX(px); }
double TwY(int px) { return PixelsToTwipsY(px); }

// A name as the entry list shows it: whole up to 255 characters, longer ones cut there with "..."
// (a list line of a million characters takes seconds to lay out).
std::string ListedName(const std::string& name) {
    // The cut touches the shown line alone: a name of 300 characters is listed as its first 255
    // plus the dots, while the entry's record keeps what the reader gave it.
    constexpr size_t kShown = 255;
    return name.size() <= kShown ? name : name.substr(0, kShown) + "...";
}

// The last three characters decide, whatever their case, so "Sites.KML" gives "kml". The size test
// matters for paths shorter than three characters, where the subtraction would wrap round and
// substr would throw.
bool IsKmlPath(const std::string& path) {
    return LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path) == "kml";
}
}  // namespace

// The signals are connected before the lists are filled, so List1_Click and List2_Click can
// already run during the construction. Every control they touch (both lists, Label3, Label4,
// Command2) has to exist by then.
frmUnitEx::frmUnitEx(QWidget* owner, NetworkTables& target) : QDialog(owner), target_(target) {
    setObjectName(QStringLiteral("frmUnitEx"));
    setWindowTitle(ToQ(L("Importar estações")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(MapFont("MS Sans Serif", 8, false, false));
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = bar->addMenu(ToQ(L("&Arquivo")));
    file->setObjectName(QStringLiteral("mnufile"));
    mnuLoad = file->addAction(ToQ(L("&Carregar")));
    mnuLoad->setObjectName(QStringLiteral("mnuLoad"));
    mnuExit = file->addAction(ToQ(L("&Sair")));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuCancel = bar->addAction(ToQ(L("&Cancelar")));
    mnuCancel->setObjectName(QStringLiteral("mnuCancel"));
    mnuApply = bar->addAction(ToQ(L("&OK")));
    mnuApply->setObjectName(QStringLiteral("mnuApply"));
    connect(mnuLoad, &QAction::triggered, this, [this] { mnuLoad_Click(); });
    connect(mnuExit, &QAction::triggered, this, [this] { reject(); });
    connect(mnuCancel, &QAction::triggered, this, [this] { reject(); });
    connect(mnuApply, &QAction::triggered, this, [this] { mnuApply_Click(); });

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->resize(PxX(2600), PxY(3000));
    Label4 = new QLabel(Frame1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label4->setWordWrap(true);
    Label4->setGeometry(PxX(60), PxY(120), PxX(2480), PxY(1000));
    Command2 = new QPushButton(QStringLiteral("<-"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    QFont bold = Command2->font();
    bold.setBold(true);
    Command2->setFont(bold);
    Command2->setGeometry(PxX(800), PxY(1200), PxX(1000), PxY(450));
    Command2->setEnabled(false);
    Command2->setAutoDefault(false);
    Label3 = new QLabel(Frame1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setGeometry(PxX(60), PxY(1800), PxX(2480), PxY(1000));
    connect(List1, &QListWidget::currentRowChanged, this, [this](int) { List1_Click(); });
    connect(List2, &QListWidget::itemSelectionChanged, this, [this] { List2_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // The menu bar is a child lying inside the client area, so its height is added here and taken
    // off again in Relayout.
    resize(PxX(9990), PxY(5925) + bar->sizeHint().height());

    TranslateForm(this);
    const int units = target_.UnitCount();
    // The three tables are parallel, indexed by the same unit number. "<-" changes these copies
    // alone, and target_ stays untouched until mnuApply_Click.
    WorkUnits = target_.Units;
    WorkIconByte = target_.UnitIconByte;
    WorkText = target_.UnitText;
    // Units count from 1 and list rows from 0: row 0 shows unit 1, and row r stands for unit r + 1
    // everywhere in this window.
    for (int u = 1; u <= units; ++u) ListAdd(List1, WorkUnits[size_t(u)].Name);
    if (units >= 1) List1->setCurrentRow(0);
    // Without units no row becomes current and no signal comes, so the labels and the button get
    // their first state from this direct call.
    List1_Click();
    Label1->setText(ToQ(L("Lista de estações de ") + AppTitle));
    // The window opens with the file last picked, or with the translated default name when the
    // setting is absent.
    ImportPath = PathFromFileText(GetSettingValue("UnitFile", L("Estações")));
    LoadFile(ImportPath);
}

void frmUnitEx::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Relayout();
}

// Reckons in twips below the menu bar and turns to pixels at each placing. The frame stands in the
// middle and the lists share the rest, with 120 twips at the window's edge and 120 beside the
// frame. For an inner width of 9990 and a frame of 2600, the frame starts at 3695, both lists are
// 3455 wide and List2 starts at 6415.
void frmUnitEx::Relayout() {
    const QMenuBar* bar = findChild<QMenuBar*>();
    const int barH = bar ? bar->sizeHint().height() : 0;
    const double innerW = TwX(width()), innerH = TwY(height() - barH);
    const double listH = innerH - 360 - 240;
    const double frameL = (innerW - TwX(Frame1->width())) / 2, frameT = (innerH - TwY(Frame1->height())) / 2;
    Frame1->move(PxX(frameL), barH + PxY(frameT));
    const double list1W = frameL - 240;
    Label1->setGeometry(PxX(120), barH + PxY(60), PxX(list1W), PxY(240));
    List1->setGeometry(PxX(120), barH + PxY(360), PxX(list1W), PxY(listH));
    const double list2W = innerW - (frameL + TwX(Frame1->width())) - 240;
    const double list2L = innerW - list2W - 120;
    // The file's label wraps when it says what was left out; the list starts below it.
    const int label2H = std::max(PxY(240), Label2->heightForWidth(PxX(list2W)));
    Label2->setGeometry(PxX(list2L), barH + PxY(60), PxX(list2W), label2H);
    // With a label of one line, 60 + 240 + 60 gives 360, level with List1; a taller label pushes
    // the list down.
    const int list2Top = std::max(barH + PxY(360), barH + PxY(60) + label2H + PxY(60));
    // The height shrinks by as much as the top moved down, so both lists end at the same lower
    // edge. The limit at 0 covers a label taller than the whole column.
    List2->setGeometry(PxX(list2L), list2Top, PxX(list2W), std::max(0, barH + PxY(360) + PxY(listH) - list2Top));
}

void frmUnitEx::LoadFile(const std::string& path) {
    ImportRead r = IsKmlPath(path) ? LoadUnitKml(path) : LoadUnit(path);
    Label2->setText(ToQ(r.Label));
    if (r.Missing) return;  // the entries stay as they were
    // Row k of List2 must stay Entries[k], since Command2_Click finds the entry by its row;
    // entries and rows are therefore always replaced together.
    Entries = std::move(r.Entries);
    List2->clear();
    for (const ImportEntry& e : Entries) ListAdd(List2, ListedName(e.ShownName));
    // A refused file has already replaced the list with whatever entries the reader returned; the
    // message only adds the reason, if there is one.
    if (r.Refused) {
        std::string text = L("Arquivo de estações inválido") + "\r\n" + PathShown(GetPathFileName(path));
        if (!r.Reason.empty()) text += " (" + r.Reason + ")";
        LangMsgBox(text, mb::Exclamation);
    }
    // The new label text may wrap to another number of lines, which moves the top of List2 without
    // any resize event.
    Relayout();
}

void frmUnitEx::mnuLoad_Click() {
    // The proposal is worked out from the present path and replaces it before the picker opens, so
    // it stays in ImportPath even when the user cancels.
    const UnitExportProposal p = UnitExportProposalFor(ImportPath);
    ImportPath = p.name;
    const auto [first, rest] = p.PickerFilters();
    const std::string path = PickOpenFile(ImportPath, first, rest, L("Importar estações"), p.extension);
    if (path.empty()) return;
    ImportPath = path;
    // The choice is remembered before the file is read, whether or not the reader accepts it. A
    // path that has no stored form is still loaded, just not remembered.
    if (const std::optional<std::string> stored = PathToFileText(path)) SaveSettingValue("UnitFile", *stored);
    LoadFile(path);
}

void frmUnitEx::List1_Click() {
    Label3->setText(ToQ(L("Começar a sobrescrever a partir de") + "\n" + ListGet(List1, List1->currentRow())));
    // The room for the import depends on the current row, so the count and the button are worked
    // out again.
    List2_Click();
}

void frmUnitEx::List2_Click() {
    const int selected = int(List2->selectedItems().size());
    std::string text = std::to_string(selected) + L(" estações selecionadas para importação");
    // The room runs from the current slot to the last one: with 10 units and row 7 current, units
    // 8, 9 and 10 can be overwritten, so three entries fit and a fourth disables the button. No
    // current row counts as row 0.
    const int room = List1->count() - std::max(0, List1->currentRow());
    const bool fits = selected <= room;
    Command2->setEnabled(fits);
    if (!fits) text += "\n" + L("** Seleção de estações deemasiadamente grande ! **");
    Label4->setText(ToQ(text));
}

// Lays the selected entries in file order on consecutive slots, closing the gaps between them:
// with rows 2 and 5 selected and row 3 current, they go to units 4 and 5. No slots are added, and
// the current row stays where it was, so another press starts at the same slot.
void frmUnitEx::Command2_Click() {
    int slot = List1->currentRow();
    if (slot < 0) return;
    for (int k = 0; k < List2->count() && size_t(k) < Entries.size(); ++k) {
        if (!List2->item(k)->isSelected() || slot >= List1->count()) continue;
        const ImportEntry& e = Entries[size_t(k)];
        const size_t u = size_t(slot) + 1;
        // Each table is checked against its own length, because the icon bytes or texts may be
        // shorter than the unit table.
        if (u < WorkUnits.size()) WorkUnits[u] = e.Record;
        if (u < WorkIconByte.size()) WorkIconByte[u] = e.IconByte;
        if (u < WorkText.size()) WorkText[u] = e.Text;
        ListSet(List1, slot, FromQ(List2->item(k)->text()));
        ++slot;
    }
}

void frmUnitEx::mnuApply_Click() {
    // All three tables are handed over in one go; installing only some of them would pair a unit
    // with the icon byte or text of the one it replaced.
    target_.Units = WorkUnits;
    UnitTableReplaced();
    target_.UnitIconByte = WorkIconByte;
    target_.UnitText = WorkText;
    accept();
}

}  // namespace vantrel
