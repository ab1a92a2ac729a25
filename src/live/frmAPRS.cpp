/*
 * Builds the modal APRS options dialog, fills it from the feed's global settings and writes them
 * back. The constructor connects the signals before Form_Load runs, because the first check that
 * update() sets in List2 relies on List2_Changed. Edits wait in the controls, and the chosen first
 * unit in FirstUnitChoice, until Command1_Click stores them and reconnects; giving a station to a
 * unit, clearing and replaying a log act at once. Throughout, row r of List2 stands for unit r +
 * 1.
 */
#include "live/frmAPRS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/uiservices.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "live/aprs.h"
#include "live/liveforms.h"
#include "network/nettables.h"
#include "pictures/netoverlays.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

using liveforms::Button;
using liveforms::Caption;
using liveforms::Check;

QLineEdit* Box(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

std::string Trimmed(const QString& text) { return TrimText(FromQ(text)); }

// A heard-station text for a label: its CR LF line ends as plain line ends.
QString ShownInfo(const std::string& info) {
    QString text = ToQ(info);
    // The pairs go first: with the lone CRs replaced before them, each CR LF would end as two line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The same with a break opportunity (zero-width space) after every 24 characters without a blank,
// so that a long path or comment wraps inside the label instead of widening the dialog.
QString WrappableInfo(const QString& text) {
    // A run of 50 letters gets a break after its 24th and its 48th character; a blank starts the
    // count again. The text gains at most one character in 24, which is what the reserve allows
    // for.
    constexpr int kRun = 24;
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run == kRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

}  // namespace

// ---- the heard list ----

void HeardStationsModel::SetCalls(std::vector<std::string> calls) {
    // Sorts by byte value, so capitals come before small letters. The model reset makes the view
    // drop its indexes, so the current row and the selection are gone afterwards and callers must
    // not count on them.
    std::sort(calls.begin(), calls.end());
    beginResetModel();
    calls_ = std::move(calls);
    endResetModel();
}

const std::string& HeardStationsModel::Call(int row) const {
    // A row out of range, -1 included, yields this static empty string, so the returned reference
    // is valid even then. A reference to a real call lasts until the next SetCalls.
    static const std::string none;
    return row >= 0 && static_cast<size_t>(row) < calls_.size() ? calls_[static_cast<size_t>(row)] : none;
}

int HeardStationsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(calls_.size());
}

QVariant HeardStationsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return ToQ(Call(index.row()));
}

HeardStationsList::HeardStationsList(QWidget* parent) : QListView(parent), model_(new HeardStationsModel(this)) {
    // setModel also creates the selection model that frmAPRS connects to; setting another model
    // later would leave that connection on the old one.
    setModel(model_);
    setUniformItemSizes(true);  // the view measures one row, not every call
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int HeardStationsList::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void HeardStationsList::setCurrentRow(int row) {
    // A row out of range clears the current row instead of leaving the old one.
    setCurrentIndex(row >= 0 && row < count() ? model_->index(row) : QModelIndex());
}

std::string HeardStationsList::text(int row) const { return model_->Call(row); }
std::string HeardStationsList::currentText() const { return text(currentRow()); }

bool HeardStationsList::currentSelected() const {
    // Qt keeps the current row and the selection apart, so a row can be current without being
    // selected; Command2_Click asks for both before it gives a station away.
    return currentIndex().isValid() && selectionModel()->isSelected(currentIndex());
}

// ---- the dialog ----

frmAPRS::frmAPRS(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAPRS"));
    setWindowTitle(ToQ(L("Opções APRS")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // The connection.
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Check1 = Check(Frame1, "Check1", "Habilitar APRS");
    Label1 = Caption(Frame1, "Label1", "Servidor APRS ou Servidor AGW");
    combo1 = new QComboBox(Frame1);
    combo1->setObjectName(QStringLiteral("combo1"));
    combo1->setEditable(true);
    combo1->setInsertPolicy(QComboBox::NoInsert);
    combo1->setMinimumWidth(200);
    Label2 = Caption(Frame1, "Label2", "Porta");
    Text2 = Box(Frame1, "Text2");
    Text2->setAlignment(Qt::AlignRight);
    Text2->setMaximumWidth(80);
    Label7 = Caption(Frame1, "Label7", "Tipo");
    Combo2 = new QComboBox(Frame1);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    // The order matters: the index of an item is stored as AprsServerKind, 0 to 2, and read back
    // as such in Form_Load.
    for (const char* kind : {"Automático", "Servidor APRS-IS", "Motor AGW"}) Combo2->addItem(ToQ(L(kind)));
    Check3 = Check(Frame1, "Check3", "Gravar tudo");
    Check4 = Check(Frame1, "Check4", "o-o-o");
    Command6 = Button(Frame1, "Command6", "Ler");
    Label8 = Caption(Frame1, "Label8", "-");
    Label8->setWordWrap(true);
    // The label's own width is ignored, so a long link or error text wraps within the frame
    // instead of widening the dialog.
    Label8->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label8->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* connection = new QGridLayout(Frame1);
    connection->addWidget(Check1, 0, 0, 1, 3);
    connection->addWidget(Label1, 1, 0);
    connection->addWidget(Label2, 1, 1);
    connection->addWidget(combo1, 2, 0);
    connection->addWidget(Text2, 2, 1);
    connection->addWidget(Label7, 1, 2);
    connection->addWidget(Combo2, 2, 2);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(Check3);
    logRow->addWidget(Check4);
    logRow->addStretch(1);
    logRow->addWidget(Command6);
    connection->addLayout(logRow, 3, 0, 1, 3);
    connection->addWidget(Label8, 4, 0, 1, 3);
    connection->setColumnStretch(0, 1);

    // The stations and their tools.
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Command3 = Button(Frame2, "Command3", "Estações APRS contactadas");
    Command4 = Button(Frame2, "Command4", "Limpar");
    Label3 = Caption(Frame2, "Label3", "Lista de Estações");
    Label4 = Caption(Frame2, "Label4", "(Verificar primeira unidade na seqüência a utilizar)");
    Label4->setWordWrap(true);
    List1 = new HeardStationsList(Frame2);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMinimumSize(150, 180);
    Command2 = Button(Frame2, "Command2", "->");
    QFont arrowFont = Command2->font();
    arrowFont.setPointSize(12);
    arrowFont.setBold(true);
    Command2->setFont(arrowFont);
    List2 = new QListWidget(Frame2);
    List2->setObjectName(QStringLiteral("List2"));
    // Wide enough for a unit name of 20 wide letters beside its check box.
    List2->setMinimumSize(List2->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('W'))) + 56, 180);
    Label5 = Caption(Frame2, "Label5", "-");
    Label5->setWordWrap(true);
    // The frame's width comes from the other controls; the text wraps within it.
    Label5->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        QPalette p = Label5->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 192));
        Label5->setPalette(p);
        const int lineHeight = Label5->fontMetrics().lineSpacing();
        // Six lines and 4 pixels, whatever the text, so the dialog keeps its height as stations
        // are picked; the tooltip holds a longer text in full.
        Label5->setFixedHeight(lineHeight * 6 + 4);
    }
    Text1 = Box(Frame2, "Text1");
    Command7 = Button(Frame2, "Command7", "R");
    Command8 = Button(Frame2, "Command8", "Filtrar unidades de acordo com o mapa em memória");
    Label6 = Caption(Frame2, "Label6", "Aceitar indicativos");
    Text3 = Box(Frame2, "Text3");

    auto* tools = new QHBoxLayout;
    tools->addWidget(Command3);
    tools->addStretch(1);
    tools->addWidget(Command4);
    auto* lists = new QGridLayout;
    lists->addWidget(Label3, 0, 0, Qt::AlignBottom);
    lists->addWidget(Label4, 0, 2, Qt::AlignBottom);
    lists->addWidget(List1, 1, 0);
    lists->addWidget(Command2, 1, 1, Qt::AlignVCenter);
    lists->addWidget(List2, 1, 2);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(Text1, 1);
    filterRow->addWidget(Command7);
    auto* acceptRow = new QHBoxLayout;
    acceptRow->addWidget(Label6);
    acceptRow->addWidget(Text3, 1);
    auto* stations = new QVBoxLayout(Frame2);
    stations->addLayout(tools);
    stations->addLayout(lists);
    stations->addWidget(Label5);
    stations->addLayout(filterRow);
    stations->addWidget(Command8);
    stations->addLayout(acceptRow);

    Command1 = Button(this, "Command1", "Aplicar");
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    Command5 = Button(this, "Command5", "Cancelar");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command5);
    buttons->addStretch(1);

    auto* frames = new QVBoxLayout;
    frames->addWidget(Frame1);
    frames->addWidget(Frame2);
    auto* top = new QHBoxLayout(this);
    top->addLayout(frames, 1);
    top->addLayout(buttons);
    // Keeps the dialog at the size its layout asks for, so the user cannot resize it and it
    // follows when Label8 needs more lines.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Initial states.
    Command3->setEnabled(false);
    List1->setEnabled(false);
    Command2->setEnabled(false);

    OnClick(Check1, [this] { Check1_Click(); });
    connect(combo1, &QComboBox::activated, this, [this](int) { combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    // Covers the keyboard as well as the mouse. A click on the row that is already current changes
    // no row, so the clicked signal below is needed to bring the station's text back after
    // update() has put the count in Label5.
    connect(List1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { List1_Click(); });
    connect(List1, &QListView::clicked, this, [this](const QModelIndex&) { List1_Click(); });
    linkTimer_ = new QTimer(this);
    linkTimer_->setInterval(1000);
    connect(linkTimer_, &QTimer::timeout, this, [this] { ShowLinkState(); });
    linkTimer_->start();
    // itemChanged reports new texts as well as new checks; List2_Changed tells them apart.
    connect(List2, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { List2_Changed(List2->row(item)); });
    Form_Load();
}

void frmAPRS::Form_Load() {
    TranslateForm(this);
    settingNotice_ = TakeSettingNotice("AprsHeardLimit");
    LoadRecentServers();
    combo1->setEditText(ToQ(TrimText(AprsHost)));
    SelectAllText(std::to_string(AprsPort), Text2);
    // AprsMode holds two flags: bit 0 is the feed (Check1), bit 1 the path display (Check4). A
    // value of 3 ticks both boxes, 2 just Check4.
    SetCheckValue(Check1, AprsMode & 1);
    SetCheckValue(Check3, AprsLog != 0 ? 1 : 0);
    SetCheckValue(Check4, (AprsMode >> 1) & 1);
    // A stored kind outside 0 to 2 is shown as the first entry.
    Combo2->setCurrentIndex(AprsServerKind >= 0 && AprsServerKind <= 2 ? AprsServerKind : 0);
    Text1->setText(ToQ(AprsServerFilter));
    Text3->setText(ToQ(AprsAcceptCalls));
    // The first unit stays as it is when the list has no unit of that number to check.
    FirstUnitChoice = AprsMinUnit;
    update();
}

void frmAPRS::LoadRecentServers() {
    combo1->clear();
    comboEntry_.clear();
    recent_ = ReadRecentAprsServers();
    for (int n = 0; n < kRecentAprsServers; ++n) {
        const RecentAprsServer& e = recent_[static_cast<size_t>(n)];
        // Empty entries are skipped, so list positions and entries can differ. With entries 0 and
        // 2 filled, comboEntry_ is {0, 2} and the second item leads to recent_[2].
        if (e.host.empty()) continue;
        ListAdd(combo1, e.host);
        comboEntry_.push_back(n);
    }
    // Clearing and filling the box also touches its edit text, so the host in force is put back
    // last.
    combo1->setEditText(ToQ(AprsHost));
}

void frmAPRS::ShowLinkState() {
    std::string text = AprsLinkText();
    if (!AprsLastError().empty()) text += "\n" + L("Último erro: ") + AprsLastError();
    if (!AprsNoUnitText().empty()) text += "\n" + AprsNoUnitText();
    if (!settingNotice_.empty()) text += "\n" + settingNotice_;
    const QString shown = ToQ(text);
    // The timer comes here each second; leaving an unchanged text alone keeps a selection the user
    // is making to copy it.
    if (Label8->text() != shown) Label8->setText(shown);
}

// Hides QWidget::update(), which would merely schedule a repaint: within this class the plain name
// means this one.
void frmAPRS::update() {
    List2->clear();
    checked_.clear();
    // Unit 0 is left out, which gives row = unit - 1. The limit of 32767 keeps unit numbers within
    // the int16_t of CurrentUnit and FirstUnitChoice.
    for (size_t i = 1; i < Units.size() && i <= 32767; ++i) {
        auto* item = new QListWidgetItem(ToQ(FixedWidthText(Units[i].Name, PlotAntNameWidth)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        List2->addItem(item);
        // One entry for each row, unchecked like the item, so that List2_Changed can compare the
        // two.
        checked_.push_back(false);
    }
    std::vector<std::string> calls;
    calls.reserve(AprsHeardNames.size());
    for (const std::string& name : AprsHeardNames)
        if (!name.empty()) calls.push_back(name);
    List1->Model()->SetCalls(std::move(calls));
    std::string count = " " + std::to_string(List1->count()) + L(" entradas");
    // A full list takes new stations in place of the least recently heard ones.
    if (AprsHeardLimit >= 1 && AprsHeardNames.size() >= static_cast<size_t>(AprsHeardLimit))
        count += L(" (limite: as mais antigas dão lugar às novas)");
    Label5->setText(ToQ(count));
    Label5->setToolTip(QString());
    const int first = AprsMinUnit - 1;
    // This one check runs through List2_Changed into List2_ItemCheck, which checks the rest of the
    // block. With AprsMinUnit 5 and units 1 to 8, row 4 is checked here, rows 4 to 7 end up
    // checked and FirstUnitChoice becomes 5. A choice not yet applied is thus lost on a refresh.
    // With AprsMinUnit outside the list nothing is checked and FirstUnitChoice stays.
    if (first >= 0 && first < List2->count()) List2->item(first)->setCheckState(Qt::Checked);
    if (List2->count() > 0) List2->setCurrentRow(0);
    ShowLinkState();
    DrawUnits(0, 1);
}

void frmAPRS::Check1_Click() {
    const bool on = CheckValue(Check1) == 1;
    // Text1 and Check4 are not in this list: they stay usable with the feed off, and
    // Command1_Click stores them in either case.
    for (QWidget* w : std::initializer_list<QWidget*>{List1, Command2, Command3, combo1, Text2, Combo2, Check3, Text3})
        w->setEnabled(on);
}

void frmAPRS::combo1_Click() {
    const int i = combo1->currentIndex();
    // The port follows the picked server through comboEntry_; the combo box itself puts the host
    // in its edit field. activated comes from the user's choice, so LoadRecentServers does not
    // overwrite the port.
    if (i < 0 || static_cast<size_t>(i) >= comboEntry_.size()) return;
    const RecentAprsServer& e = recent_[static_cast<size_t>(comboEntry_[static_cast<size_t>(i)])];
    Text2->setText(QString::number(e.port));
}

void frmAPRS::TakeFirstUnitChoice() {
    // New stations take the feed's block (its empty units and those it filled) from the new first
    // unit on, passing over the units someone else filled.
    if (FirstUnitChoice == AprsMinUnit) return;
    MoveAprsFirstUnit(FirstUnitChoice);
}

void frmAPRS::Command1_Click() {
    // Each box gives its own bit: both ticked make 1 + 2 = 3, Check4 alone makes 2.
    AprsMode = static_cast<int16_t>((CheckValue(Check1) & 1) + 2 * (CheckValue(Check4) & 1));
    AprsLog = static_cast<int16_t>(CheckValue(Check3));
    // With the feed off, server, port, kind, first unit and accepted calls keep their old values,
    // whatever the controls show.
    if (AprsMode & 1) {
        AprsHost = Trimmed(combo1->currentText());
        AprsPort = AprsPortFromText(FromQ(Text2->text()));
        AprsServerKind = static_cast<int16_t>(std::max(0, Combo2->currentIndex()));
        // Has to come before update() below, which sets the checks from AprsMinUnit and would
        // otherwise discard the new choice.
        TakeFirstUnitChoice();
        AprsAcceptCalls = Trimmed(Text3->text());
        if (RememberAprsServer(recent_, AprsHost, AprsPort)) LoadRecentServers();
    }
    AprsServerFilter = Trimmed(Text1->text());
    ConnectAprs();
    update();
}

void frmAPRS::Command2_Click() {
    // Only into a unit of the checked block: the units before it are not the feed's.
    const int row = List2->currentRow();
    // Measured against the choice in the dialog, applied or not: with FirstUnitChoice 5, row 3
    // (unit 4) is refused and row 4 (unit 5) accepted. No current row gives -1 and is refused too.
    if (row < 0 || row + 1 < FirstUnitChoice) return;
    if (!List1->currentSelected()) return;
    const std::string call = List1->currentText();
    // CurrentUnit moves to the target row even when GiveHeardStation then refuses the station.
    CurrentUnit = static_cast<int16_t>(row + 1);
    if (!GiveHeardStation(CurrentUnit, call)) return;
    checking_ = true;  // a new text is no check
    ListSet(List2, row, call);
    checking_ = false;
}

void frmAPRS::Command3_Click() { update(); }

void frmAPRS::Command4_Click() {
    // Units the user filled in the range are emptied only when the user says so: Sim empties them
    // too, Não only the feed's units, Cancelar nothing.
    const int mine = AprsUserUnitsInRange();
    // Stays true when the range holds no unit of the user: there is nothing to ask about then, and
    // the range is emptied straight away.
    bool usersToo = true;
    if (mine > 0) {
        // Runs from the first unit, taken as 1 at the least, to the last one: AprsMinUnit 5 and
        // units up to 32 read "(5 a 32)".
        const std::string range = "(" + std::to_string(std::max<int>(1, AprsMinUnit)) + L(" a ") +
                                  std::to_string(Units.empty() ? 0 : Units.size() - 1) + ")";
        const std::string question =
            mine == 1 ? L("1 unidade preenchida por você está entre as unidades do APRS ") + range +
                            L(". Esvaziá-la também? (Não: só as unidades do APRS são esvaziadas)")
                      : std::to_string(mine) + L(" unidades preenchidas por você estão entre as unidades do APRS ") +
                            range + L(". Esvaziá-las também? (Não: só as unidades do APRS são esvaziadas)");
        const int answer = LangMsgBox(question, mb::YesNoCancel | mb::Question | mb::DefaultButton2);
        // Any other answer leaves before something has changed. The question's default button is
        // the second one, Não, which spares the user's units.
        if (answer != mb::Yes && answer != mb::No) return;
        usersToo = answer == mb::Yes;
    }
    ClearAprsUnits(usersToo);
    update();
}

// Just closes the dialog: what Command1_Click has already stored stays in force.
void frmAPRS::Command5_Click() { reject(); }

void frmAPRS::Command6_Click() {
    const std::string path =
        PickOpenFile(ProgramWriteFile("APRS_log.txt"), L("Arquivo texto (TXT)"), "*.txt", AppTitle, "txt");
    if (path.empty()) return;
    // The replay puts stations into units as the live feed does, so a first unit chosen but not
    // yet applied is taken over here. It happens after the file is picked, so cancelling the file
    // choice changes nothing.
    TakeFirstUnitChoice();
    // Closes the dialog before the replay starts; from here on the handler uses its locals and no
    // controls.
    reject();
    const AprsReplayOutcome out = ReplayAprsLog(path);
    if (!out.started) return;
    if (!out.opened) {
        // Tells a file that exists but cannot be read from one that is not there.
        LangMsgBox(IsFile(path) ? PathShown(path) + " " + L("não pôde ser lido")
                                : L("Arquivo não encontrado: ") + PathShown(path),
                   mb::Exclamation);
        return;
    }
    if (out.passed > 0)
        liveforms::TellIgnoredLines(out.passed, path,
                                    L(": cada uma deve ter indicativo, hora, latitude e longitude separados por TAB."));
}

// Like Command8_Click, changes just the text box; the filter reaches AprsServerFilter with
// Command1_Click.
void frmAPRS::Command7_Click() { Text1->setText(QStringLiteral("t/p")); }

void frmAPRS::Command8_Click() { Text1->setText(ToQ(AprsMapRangeFilter())); }

void frmAPRS::List1_Click() {
    if (List1->currentRow() < 0) return;
    // The unit comes from the current row of List2, not from the station; without a current row,
    // -1 + 1 gives 0.
    CurrentUnit = static_cast<int16_t>(List2->currentRow() + 1);
    const QString info = ShownInfo(AprsHeardInfoOf(List1->currentText()));
    // The label gets the text with break opportunities, the tooltip the text without them.
    Label5->setText(WrappableInfo(info));
    Label5->setToolTip(info);
}

void frmAPRS::List2_Changed(int row) {
    if (checking_ || row < 0 || static_cast<size_t>(row) >= checked_.size()) return;
    const bool now = List2->item(row)->checkState() == Qt::Checked;
    // checked_ holds the last known check, so an equal state means that something else about the
    // item changed.
    if (now == checked_[static_cast<size_t>(row)]) return;  // its text changed, not its check
    List2_ItemCheck(row);
}

void frmAPRS::List2_ItemCheck(int i) {
    if (checking_ || i < 0 || i >= List2->count()) return;
    // Each setCheckState below emits itemChanged and would come back here for every row; the flag
    // makes List2_Changed return at once.
    checking_ = true;
    for (int k = 0; k < List2->count(); ++k) {
        // A click sets the start of the block, whether it checked or unchecked the row. With rows
        // 4 to 7 checked, unchecking row 6 checks it again, clears rows 4 and 5 and makes unit 7
        // the first.
        const bool on = k >= i;
        List2->item(k)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        // Kept in step by hand, since List2_Changed does nothing while checking_ is set.
        if (static_cast<size_t>(k) < checked_.size()) checked_[static_cast<size_t>(k)] = on;
    }
    checking_ = false;
    FirstUnitChoice = static_cast<int16_t>(i + 1);
}

void ShowAprsOptions(QWidget* owner) {
    frmAPRS dialog(owner);
    RunModal(dialog);
}

}  // namespace vantrel
