// The members and systems pages of the network properties window: the member panel (membership,
// role, system, antenna height and pointing, the pattern button) and the radio systems with their
// converted pairs and the radio system library. Every handler writes into the window's working
// copy (Edit.Tables); the library files change at once and stay when the window is cancelled.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "editors/frmNet.h"
#include "editors/radiosys.h"
#include "link/linkbudget.h"
#include "network/antenna.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "toolkit/controls.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

// The reference level of the microvolt conversion: 1 µV across 50 ohms is -107 dBm.
constexpr double kDbmAtOneMicrovolt = -107;
// Gain of the half-wave dipole over the isotropic antenna, dB (dBi = dBd + 2.15).
constexpr double kDipoleGainDb = 2.15;

// Works on a copy of the box's palette and replaces just the Text role, so its other colours stay
// as they were. The converted pairs use it to give the partner box the text colour of the box that
// was range-checked.
void SetTextColour(QLineEdit* box, const QColor& colour) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, colour);
    box->setPalette(pal);
}
QColor TextColour(const QLineEdit* box) { return box->palette().color(QPalette::Text); }

// The number a box shows (regional format); nothing when the text is no number.
bool BoxNumber(const QLineEdit* box, double& value) {
    // value is overwritten even when the text is no number, so a caller that gets false must set
    // its own fallback, as Option5_Click and Command9_Click do with 0.
    bool ok = false;
    value = ParseLocaleNumber(FromQ(box->text()), &ok);
    return ok;
}

// A caption with its first "radiosys.dat" (any case) replaced by file.
std::string WithLibraryName(const std::string& caption, const std::string& file, std::string* tail = nullptr) {
    // The search runs on a lowered copy but the position is applied to the original, so LowerAscii
    // must keep the length. The 12 is the length of "radiosys.dat": "Inserir em radiosys.dat" with
    // file "Radiosys05.dat" gives "Inserir em Radiosys05.dat" and an empty tail.
    const size_t at = LowerAscii(caption).find("radiosys.dat");
    if (at == std::string::npos) {
        if (tail) tail->clear();
        return caption;
    }
    if (tail) *tail = caption.substr(at + 12);
    return caption.substr(0, at) + file + caption.substr(at + 12);
}

}  // namespace

// ---- Connections ---------------------------------------------------------------------------------

void frmNet::ConnectPageHandlers() {
    // itemChanged fires for a change of text or other item data too, not just for a tick, which is
    // why List2_ItemCheck compares the check state with the one it saw last.
    connect(List2, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { List2_ItemCheck(List2->row(item)); });
    // currentIndexChanged also fires when code sets the index, so the handlers of these three
    // boxes run while the panel is being filled; they return early while BusyState is set.
    connect(Combo2, &QComboBox::currentIndexChanged, this, [this] { Combo2_Click(); });
    connect(Combo3, &QComboBox::currentIndexChanged, this, [this] { Combo3_Click(); });
    connect(Combo5, &QComboBox::currentIndexChanged, this, [this] { Combo5_Click(); });
    // clicked is not emitted by setChecked, so clearing both options in updateheight does not run
    // Option5_Click and cannot overwrite the stored height.
    Option5.Connect(&QRadioButton::clicked, [this](int i) { Option5_Click(i); });
    OnChange(Text17, [this] { Text17_Change(); });
    OnChange(Text24, [this] { Text24_Change(); });
    OnChange(Text25, [this] { Text25_Change(); });
    OnClick(Command10, [this] { Command10_Click(); });
    EnableConversionClick(Text17, 1);

    connect(List5, &QListWidget::currentRowChanged, this, [this] { List5_Click(); });
    OnChange(Text10, [this] { Text10_Change(); });
    OnChange(Text12, [this] { Text12_Change(); });
    OnChange(Text21, [this] { Text21_Change(); });
    OnChange(Text13, [this] { Text13_Change(); });
    OnChange(Text22, [this] { Text22_Change(); });
    OnChange(Text14, [this] { Text14_Change(); });
    OnChange(Text15, [this] { Text15_Change(); });
    OnChange(Text23, [this] { Text23_Change(); });
    OnChange(Text16, [this] { Text16_Change(); });
    OnChange(Text19, [this] { Text19_Change(); });
    EnableConversionClick(Text16, 1);
    EnableConversionClick(Text19, 3);
    connect(Combo4, &QComboBox::currentIndexChanged, this, [this] { Combo4_Click(); });
    OnClick(Command9, [this] { Command9_Click(); });
    // Index changes made before SetRadioSysDat has run once are ignored. Afterwards SetRadioSysDat
    // may itself move Combo6 and come back through here; the nested call finds the index already
    // equal and goes no deeper.
    connect(Combo6, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (libraryShown_) SetRadioSysDat(int16_t(std::clamp(i, 0, 99)));
    });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    OnClick(Command7, [this] { Command7_Click(); });
    OnClick(Command8, [this] { Command8_Click(); });
    // Before the first station is shown the pointing is hidden and the direction boxes disabled.
    for (QWidget* w : {static_cast<QWidget*>(Combo5), static_cast<QWidget*>(Text24), static_cast<QWidget*>(Text25),
                       static_cast<QWidget*>(Label30), static_cast<QWidget*>(Label34)})
        w->setVisible(false);
    Text24->setEnabled(false);
    Text25->setEnabled(false);
}

// List rows count from 0 and units from 1, so row 4 is unit 5. No current row (-1) and a row
// beyond the unit table both give 0, which callers must test before indexing a table.
int frmNet::SelectedUnit() const {
    const int u = List2->currentRow() + 1;
    return u >= 1 && u <= Edit.Tables.UnitCount() ? u : 0;
}

int frmNet::SelectedSystem() const {
    const int s = List5->currentRow() + 1;
    return s >= 1 && s <= Edit.Tables.SystemCount() ? s : 0;
}

// The pointer leads into the working copy, so writing through it is the store. Fetch it anew in
// each handler: the selection decides which record it is, and it is null when no system is
// selected.
SystemRecord* frmNet::CurrentSystem() {
    const int s = SelectedSystem();
    return s ? &Edit.Tables.Systems[size_t(s)] : nullptr;
}

// ---- Members page ------------------------------------------------------------------------------

void frmNet::List2_ItemCheck(int entry) {
    if (entry < 0 || entry >= List2->count()) return;
    const int state = List2->item(entry)->checkState();
    // A line not seen before counts as unchecked, so its first tick is recognised as a change.
    if (size_t(entry) >= shownChecks_.size()) shownChecks_.resize(size_t(entry) + 1, Qt::Unchecked);
    const bool changed = shownChecks_[size_t(entry)] != state;
    // The state is recorded before BusyState is tested, so ticks set by code while the window is
    // busy become the baseline and are not taken for a user's change later.
    shownChecks_[size_t(entry)] = state;
    if (!changed || BusyState != 0) return;
    // Ticking a line's box makes it the selected line.
    if (List2->currentRow() != entry)
        List2->setCurrentRow(entry);
    else
        ShowMemberPanel(entry);
}

// Shows one unit's membership and stores it. A NetRole byte holds the role in its low seven bits
// and membership in bit 128: 130 is a member with role 2, while 2 is a non-member that keeps role
// 2 for when it is ticked again.
void frmNet::ShowMemberPanel(int entry) {
    const int u = entry + 1;
    NetworkTables& t = Edit.Tables;
    const int n = CurrentNet;
    if (BusyState != 0 || u < 1 || u > t.UnitCount() || !t.NetRole.InRange(n, u)) return;
    int r = t.NetRole(n, u) & 127;
    // A stored role the list does not have is shown as 0, and for a ticked unit also stored as 0
    // below.
    if (r > Combo2->count() - 1) r = 0;
    // If this changes the index, Combo2_Click runs and stores the role with the member bit set.
    // The check-box branch below then settles that bit, so the combo must be filled before it; the
    // other way round an unticked unit would end up a member.
    Combo2->setCurrentIndex(r);
    // NetSystem counts from 1 and the combo from 0. A stored value without a combo entry leaves
    // the combo's selection as it was, and updateheight then stores that selection for this unit.
    const int s = t.NetSystem(n, u) - 1;
    if (s >= 0 && s < Combo3->count()) Combo3->setCurrentIndex(s);
    if (auto* title = Frame1->findChild<QLabel*>(QStringLiteral("Label16")))
        title->setText(ToQ(L("Função de ") + TrimText(t.Units[size_t(u)].Name)));
    QPalette pal = Frame1->palette();
    // The tick in the list decides membership, not the bit stored so far; the bit is rewritten to
    // match it each time the panel is shown.
    if (entry < List2->count() && List2->item(entry)->checkState() == Qt::Checked) {
        t.NetRole(n, u) = uint8_t(r | 128);
        SetCtlCaption(Frame1, L("Membro de ") + TrimText(t.Nets[size_t(n)].Name));
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
        Frame1->setEnabled(true);
    } else {
        t.NetRole(n, u) = uint8_t(t.NetRole(n, u) & 127);
        SetCtlCaption(Frame1, L("Não é membro"));
        pal.setColor(QPalette::WindowText, QColor(200, 0, 0));
        Frame1->setEnabled(false);
    }
    Frame1->setPalette(pal);
    // Called directly because Combo3 emits nothing when the new unit has the same system as the
    // one shown before, and the height and pointing would then still be the previous unit's.
    updateheight();
}

// Takes the system from Combo3, stores it for the selected unit, and refreshes the height and
// pointing controls from the tables. With no unit or no system chosen it stores nothing and just
// hides the pointing controls.
void frmNet::updateheight() {
    NetworkTables& t = Edit.Tables;
    const int u = SelectedUnit(), n = CurrentNet, s = Combo3->currentIndex();
    bool pointing = false;
    if (s >= 0 && u >= 1 && t.NetSystem.InRange(n, u)) {
        t.NetSystem(n, u) = int16_t(std::max(1, s + 1));
        const int sys = t.NetSystem(n, u);
        if (sys <= t.SystemCount()) Label20->setText(ToQ(SingleTextExact(t.Systems[size_t(sys)].AntHeightM)));
        // Neither height option is chosen while the box is filled, so its handler stores nothing.
        for (int i = 0; i < 2; ++i) Option5(i)->setAutoExclusive(false);
        // Qt does not let setChecked(false) clear the checked button of an auto-exclusive group,
        // so exclusivity is lifted for this step and restored right after.
        for (int i = 0; i < 2; ++i) Option5(i)->setChecked(false);
        for (int i = 0; i < 2; ++i) Option5(i)->setAutoExclusive(true);
        // A stored height of 0 means the unit uses its system's height. The box then shows 0.5,
        // the lowest value allowed, while the table keeps its 0; a stored 12 is shown as 12.
        SelectAllSingle(std::max(0.5f, t.NetAntHeight(n, u)), Text17);
        CheckNumericBox(0.5, 99999, Text17);
        // Chosen last, once the box is filled: Text17_Change stores only while option 1 is
        // checked, so an earlier choice could turn a stored 0 into a real height of 0.5.
        SetOptionValue(Option5(t.NetAntHeight(n, u) != 0 ? 1 : 0), true);
        const bool member = List2->item(u - 1) && List2->item(u - 1)->checkState() == Qt::Checked;
        // The antenna names may cover fewer systems than the system table; a system beyond their
        // end counts as having no pattern, and then there is nothing to point.
        const std::string antenna = size_t(s + 1) < t.SystemAntenna.size() ? t.SystemAntenna[size_t(s + 1)] : "";
        if (!antenna.empty() && member) {
            const int aim = t.NetAntAzt(n, u);
            // NetAntAzt holds two kinds of value. Below 10000 it is a fixed azimuth in tenths of a
            // degree, so 1234 selects entry 0 and shows 123.4; from 10000 on it is an aim at a
            // unit, so 10005 selects entry 5.
            const int c = aim >= 10000 ? aim - 10000 : 0;
            {
                const QSignalBlocker block(Combo5);
                Combo5->setCurrentIndex(c >= 0 && c < Combo5->count() ? c : -1);
            }
            // The index was set with signals blocked, so this runs the handler exactly once,
            // whether or not the index changed. For an aim the list lacks, the index is -1 and the
            // handler leaves the stored value alone.
            Combo5_Click();
            pointing = true;
        } else {
            const QSignalBlocker block(Combo5);
            Combo5->setCurrentIndex(-1);
        }
    }
    for (QWidget* w : {static_cast<QWidget*>(Combo5), static_cast<QWidget*>(Text24), static_cast<QWidget*>(Text25),
                       static_cast<QWidget*>(Label30), static_cast<QWidget*>(Label34)})
        w->setVisible(pointing);
}

void frmNet::Combo2_Click() {
    NetworkTables& t = Edit.Tables;
    const int u = SelectedUnit(), r = Combo2->currentIndex(), n = CurrentNet;
    if (BusyState != 0 || u < 1 || r < 0 || !t.NetRole.InRange(n, u)) return;
    // Choosing a role also sets the member bit; the role combo lies in the member panel, which is
    // disabled for non-members.
    t.NetRole(n, u) = uint8_t(128 | r);
    // With bit 0 of the network's flags set and Check2 ticked, role 0 can belong to one unit:
    // giving it to this unit sets the others to role 1. Their member bit survives, so 130 becomes
    // 129 and a non-member's 2 becomes 1.
    if (r == 0 && (t.Nets[size_t(n)].Flags & 1) && CheckValue(Check2) == 1)
        for (int i = 1; i <= t.UnitCount(); ++i)
            if (i != u) t.NetRole(n, i) = uint8_t((t.NetRole(n, i) & 128) | 1);
}

void frmNet::Combo3_Click() {
    if (BusyState != 0) return;
    // The new system is stored inside updateheight, which reads it from Combo3.
    updateheight();
}

void frmNet::Option5_Click(int index) {
    NetworkTables& t = Edit.Tables;
    const int u = SelectedUnit(), n = CurrentNet;
    if (BusyState != 0 || u < 1 || !t.NetAntHeight.InRange(n, u)) return;
    if (index == 1) {
        Text17->setEnabled(true);
        double v = 0;
        if (!BoxNumber(Text17, v)) v = 0;
        // The clamp keeps an own height at 0.5 or more, so it cannot be mistaken for the 0 that
        // means "use the system's height". Text that is no number is stored as 0.5.
        t.NetAntHeight(n, u) = float(std::clamp(v, 0.5, 99999.0));
    } else {
        t.NetAntHeight(n, u) = 0;
        Text17->setEnabled(false);
    }
}

void frmNet::Text17_Change() {
    NetworkTables& t = Edit.Tables;
    const int u = SelectedUnit(), n = CurrentNet;
    // The test of option 1 keeps the text that updateheight fills in, while neither option is
    // checked, from being stored as the unit's own height.
    if (BusyState != 0 || u < 1 || !t.NetAntHeight.InRange(n, u) || !Option5(1)->isChecked()) return;
    t.NetAntHeight(n, u) = float(CheckNumericBox(0.5, 99999, Text17));
}

void frmNet::Combo5_Click() {
    NetworkTables& t = Edit.Tables;
    const int u = SelectedUnit(), n = CurrentNet, c = Combo5->currentIndex();
    if (BusyState != 0 || u < 1 || !t.NetAntAzt.InRange(n, u) || c < 0) return;
    // The angles can be typed for a fixed direction; when aimed at a unit they are computed below
    // and merely displayed.
    Text24->setEnabled(c == 0);
    Text25->setEnabled(c == 0);
    if (c == 0) {
        const int v = t.NetAntAzt(n, u);
        // 3600 and above is no fixed azimuth, typically an aim code left from the previous choice,
        // so switching to fixed starts at 0 for both angles.
        if (v >= 3600) {
            SelectAllText(std::string("0"), Text24);
            SelectAllText(std::string("0"), Text25);
        } else {
            SelectAllText(v / 10.0, Text24);
            SelectAllText(t.NetAntElv(n, u) / 10.0, Text25);
        }
        // The boxes store what they show even when the text was already there.
        Text24_Change();
        Text25_Change();
    } else {
        // Stored before the boxes are filled. Text24_Change and Text25_Change ignore changes while
        // the combo is not on entry 0, so the computed angles do not overwrite this code. The
        // table is 16 bits wide, which limits c to 22767.
        t.NetAntAzt(n, u) = int16_t(10000 + c);
        double az = -1, back = -1;
        UnitAzimuths(int16_t(u), int16_t(c), az, back);
        // A negative azimuth, such as the starting -1, is shown as 0.
        if (az < 0) az = 0;
        SelectAllText(FormatNumberLocale(az, "0.0"), Text24);
        SelectAllText(FormatNumberLocale(UnitElevationAngle(t, int16_t(n), int16_t(u), int16_t(c)), "0.000000"), Text25);
    }
}

void frmNet::Text24_Change() {
    NetworkTables& t = Edit.Tables;
    const int u = SelectedUnit(), n = CurrentNet;
    if (BusyState != 0 || u < 1 || !t.NetAntAzt.InRange(n, u) || Combo5->currentIndex() != 0) return;
    // Stored in tenths of a degree: 123.4 becomes 1234. The upper limit 359.9 gives 3599, which
    // stays below the 3600 that Combo5_Click treats as not fixed.
    t.NetAntAzt(n, u) = int16_t(RoundHalfEven(CheckNumericBox(0, 359.9, Text24) * 10));
}

void frmNet::Text25_Change() {
    NetworkTables& t = Edit.Tables;
    const int u = SelectedUnit(), n = CurrentNet;
    if (BusyState != 0 || u < 1 || !t.NetAntElv.InRange(n, u) || Combo5->currentIndex() != 0) return;
    // Tenths of a degree again, with sign: -2.5 becomes -25, and the range is -900 to 900.
    t.NetAntElv(n, u) = int16_t(RoundHalfEven(CheckNumericBox(-90, 90, Text25) * 10));
}

void frmNet::Command10_Click() {
    NetworkTables& t = Edit.Tables;
    const int u = SelectedUnit(), n = CurrentNet;
    if (u < 1 || !t.NetSystem.InRange(n, u)) return;
    const int s = t.NetSystem(n, u);
    if (s < 1 || s > t.SystemCount()) return;
    // The viewer takes its input from these shared variables, so all of them must be set before
    // ShowAntennaViewer. The pattern comes from the system stored for this unit, not from the
    // systems page.
    AntennaFile = size_t(s) < t.SystemAntenna.size() ? t.SystemAntenna[size_t(s)] : "";
    AntennaGainA = t.Systems[size_t(s)].AntGainDbi;
    const int v = t.NetAntAzt(n, u);
    double az = 0;
    // An aimed antenna gets its angles computed from the two units, while a fixed one has its
    // stored tenths turned back into degrees: 1234 gives 123.4.
    if (v > 10000) {
        const int target = v - 10000;
        double back = -1;
        UnitAzimuths(int16_t(u), int16_t(target), az, back);
        if (az < 0) az = 0;
        PlotAntElv = float(UnitElevationAngle(t, int16_t(n), int16_t(u), int16_t(target)));
        AntennaAzt = float(az);
        AntennaElv = PlotAntElv;
    } else {
        az = v / 10.0;
        PlotAntElv = float(t.NetAntElv(n, u) / 10.0);
        // The same value Command9_Click passes when it shows a pattern with no unit to aim at.
        AntennaAzt = -2;
    }
    Plot.AntAzt = float(Round(az, 1));
    ShowAntennaViewer(this);
}

// ---- Systems page ------------------------------------------------------------------------------

void frmNet::List5_Click() {
    const int s = SelectedSystem();
    if (s < 1) return;
    NetworkTables& t = Edit.Tables;
    // The boxes' rules store as they are filled: take the values first.
    const SystemRecord shown = t.Systems[size_t(s)];
    // The per-system side tables can be shorter than the system table; a missing entry reads as no
    // cable loss, or below as no antenna.
    const float lossPerM = size_t(s) < t.SystemLossPerM.size() ? t.SystemLossPerM[size_t(s)] : 0.0f;
    const std::string antenna = size_t(s) < t.SystemAntenna.size() ? TrimText(t.SystemAntenna[size_t(s)]) : "";
    SelectAllText(TrimText(shown.Name), Text10);
    SelectAllSingle(shown.TxPowerW, Text12);
    // The threshold is stored in dBm and shown in microvolts: -107 dBm gives 1 and -87 dBm gives
    // 10, since 20 dB is a factor of ten in voltage.
    SelectAllText(Round(std::pow(10.0, (shown.RxThresholdDbm - kDbmAtOneMicrovolt) / 20), 4), Text13);
    SelectAllSingle(shown.LineLossDb, Text14);
    SelectAllSingle(shown.AntGainDbi, Text15);
    SelectAllSingle(shown.AntHeightM, Text16);
    SelectAllSingle(lossPerM, Text19);
    // A box whose text was already there ran no rule: every value is stored as its box reads it.
    Text12_Change();
    Text13_Change();
    Text14_Change();
    Text15_Change();
    Text16_Change();
    Text19_Change();
    // Moving to entry 0 can run Combo4_Click, which clears the system's stored antenna. The name
    // was copied above for this reason, and selecting the found entry below stores it again.
    Combo4->setCurrentIndex(0);
    // The search does not stop at a match, so of several entries differing only in case the last
    // one is taken.
    int found = -1;
    const QString wanted = ToQ(antenna);
    for (int i = 0; i < Combo4->count(); ++i)
        if (Combo4->itemText(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) found = i;
    // A stored pattern the antenna folder lacks stays the system's: it is listed and selected.
    if (found < 0 && !antenna.empty()) {
        ListAdd(Combo4, antenna);
        found = Combo4->count() - 1;
    }
    if (found >= 0) Combo4->setCurrentIndex(found);
    NetEditorSystem = int16_t(s);
}

void frmNet::Text10_Change() {
    const int s = SelectedSystem();
    if (s < 1) return;
    const std::string text = FromQ(Text10->text());
    // The name is cut to SystemNameWidth before it is stored at fixed width; the lists below then
    // get the trimmed stored form, so they show what was kept rather than what was typed.
    Edit.Tables.Systems[size_t(s)].Name = FixedWidthText(text.substr(0, SystemNameWidth), SystemNameWidth);
    const std::string name = TrimText(Edit.Tables.Systems[size_t(s)].Name);
    // Both lists hold the systems in table order, so entry s - 1 is system s in each and they must
    // be renamed together.
    ListSet(List5, s - 1, name);
    ListSet(Combo3, s - 1, name);
}

void frmNet::Text12_Change() {
    SystemRecord* sys = CurrentSystem();
    if (Converting || !sys) return;
    // Writing Text21 below would run Text21_Change, which would convert back and rewrite the box
    // being typed in. The flag makes the partner's handler return at once; it has to be cleared on
    // the way out, or all converted pairs stop responding.
    Converting = true;
    sys->TxPowerW = float(CheckNumericBox(0, 1e6, Text12));
    // dBm is 10 times the logarithm of the watts, plus 30: 1 W gives 30 and 0.1 W gives 20. The
    // floor of 1e-12 W keeps the logarithm finite, so 0 W is shown as -90.
    SelectAllText(Round(10 * std::log10(std::max(double(sys->TxPowerW), 1e-12)) + 30, 1), Text21);
    SetTextColour(Text21, TextColour(Text12));
    Converting = false;
}

void frmNet::Text21_Change() {
    SystemRecord* sys = CurrentSystem();
    if (Converting || !sys) return;
    Converting = true;
    double d = 0;
    // Text that is no number, or a level below -90 dBm, means no power, the counterpart of the
    // floor in Text12_Change. Otherwise 30 dBm gives 1 W; twelve decimals are kept so that -90 dBm
    // still gives 1e-12 rather than 0.
    if (!BoxNumber(Text21, d) || d < -90)
        SelectAllText(std::string("0"), Text12);
    else
        SelectAllText(Round(std::pow(10.0, (d - 30) / 10), 12), Text12);
    // The stored power is read back from the watt box, so a value typed in dBm passes the same
    // range check as one typed in watts. Text21 gets a colour but no new text, which leaves the
    // user's typing undisturbed.
    sys->TxPowerW = float(CheckNumericBox(0, 1e6, Text12));
    SetTextColour(Text21, TextColour(Text12));
    Converting = false;
}

void frmNet::Text13_Change() {
    SystemRecord* sys = CurrentSystem();
    if (Converting || !sys) return;
    Converting = true;
    // The lower limit of 0.0001 keeps the logarithm finite; it corresponds to -187 dBm, and the
    // upper limit of 2000 to about -41 dBm.
    const double uv = CheckNumericBox(0.0001, 2000, Text13);
    sys->RxThresholdDbm = float(20 * std::log10(uv) + kDbmAtOneMicrovolt);
    // The record keeps the unrounded level; the one decimal is for display.
    SelectAllText(Round(sys->RxThresholdDbm, 1), Text22);
    SetTextColour(Text22, TextColour(Text13));
    Converting = false;
}

void frmNet::Text22_Change() {
    SystemRecord* sys = CurrentSystem();
    if (Converting || !sys) return;
    Converting = true;
    double d = 0;
    // Text that is no number leaves the microvolt box alone, and the threshold is then taken from
    // what that box still shows. A number goes through the microvolt box and its four decimals:
    // -90 dBm becomes 7.0795.
    if (BoxNumber(Text22, d)) SelectAllText(Round(std::pow(10.0, (d - kDbmAtOneMicrovolt) / 20), 4), Text13);
    const double uv = CheckNumericBox(0.0001, 2000, Text13);
    sys->RxThresholdDbm = float(20 * std::log10(uv) + kDbmAtOneMicrovolt);
    SetTextColour(Text22, TextColour(Text13));
    Converting = false;
}

void frmNet::Text14_Change() {
    if (SystemRecord* sys = CurrentSystem()) sys->LineLossDb = float(CheckNumericBox(0, 500, Text14));
}

void frmNet::Text15_Change() {
    SystemRecord* sys = CurrentSystem();
    if (Converting || !sys) return;
    Converting = true;
    sys->AntGainDbi = float(CheckNumericBox(-50, 100, Text15));
    // 10 dBi is shown as 7.85 dBd; Text23_Change adds the same 2.15 back.
    SelectAllText(Round(sys->AntGainDbi - kDipoleGainDb, 2), Text23);
    SetTextColour(Text23, TextColour(Text15));
    Converting = false;
}

void frmNet::Text23_Change() {
    SystemRecord* sys = CurrentSystem();
    if (Converting || !sys) return;
    Converting = true;
    double d = 0;
    if (BoxNumber(Text23, d)) SelectAllText(Round(d + kDipoleGainDb, 2), Text15);
    sys->AntGainDbi = float(CheckNumericBox(-50, 100, Text15));
    SetTextColour(Text23, TextColour(Text15));
    Converting = false;
}

void frmNet::Text16_Change() {
    SystemRecord* sys = CurrentSystem();
    if (!sys) return;
    sys->AntHeightM = float(CheckNumericBox(0.5, 99999, Text16));
    // The member panel shows the height of the selected unit's system, which may be the one just
    // edited.
    updateheight();
}

void frmNet::Text19_Change() {
    const int s = SelectedSystem();
    if (s < 1) return;
    // Grows the side table up to this system; entries added on the way get a loss of 0.
    if (Edit.Tables.SystemLossPerM.size() <= size_t(s)) Edit.Tables.SystemLossPerM.resize(size_t(s) + 1, 0);
    Edit.Tables.SystemLossPerM[size_t(s)] = float(CheckNumericBox(0, 1000, Text19));
    updateheight();
}

void frmNet::Combo4_Click() {
    const int s = SelectedSystem();
    if (s < 1) return;
    if (Edit.Tables.SystemAntenna.size() <= size_t(s)) Edit.Tables.SystemAntenna.resize(size_t(s) + 1);
    const int i = Combo4->currentIndex();
    // Entry 0, or no entry, stands for no antenna and is stored as an empty name, which
    // updateheight takes as nothing to point.
    const std::string name = i <= 0 ? std::string() : FromQ(Combo4->itemText(i));
    // A name the network file could not store is not taken: the system keeps its antenna.
    if (name.size() <= MaxNetFileText) Edit.Tables.SystemAntenna[size_t(s)] = name;
}

void frmNet::Command9_Click() {
    // The viewer compares names without regard to case; the name keeps its case so it still opens.
    AntennaFile = FromQ(Combo4->currentText());
    double gain = 0;
    if (!BoxNumber(Text15, gain)) gain = 0;
    // The gain comes from the box rather than the stored record and is rounded to one decimal.
    AntennaGainA = Round(gain, 1);
    AntennaAzt = -2;
    Plot.AntAzt = 0;
    PlotAntElv = 0;
    ShowAntennaViewer(this);
}

void frmNet::SetRadioSysDat(int16_t library) {
    // Set before Combo6 is touched below, since its handler ignores changes until this is true.
    libraryShown_ = true;
    // The captions are taken once, before they are first rewritten. A button that already reads
    // "Radiosys05.dat" no longer contains "radiosys.dat", so a later library name could not be put
    // in its place.
    if (RadioSysCaptions[0].empty() && RadioSysCaptions[1].empty())
        RadioSysCaptions = {GetCtlCaption(Command7), GetCtlCaption(Command8)};
    const int n = std::clamp<int>(library, 0, 99);
    RadioSysLib = int16_t(n);
    if (Combo6->currentIndex() != n && n < Combo6->count()) Combo6->setCurrentIndex(n);
    RadioSysFile = RadioSysFileName(n);
    SetCtlCaption(Command7, WithLibraryName(RadioSysCaptions[0], RadioSysFile));
    SetCtlCaption(Command8, WithLibraryName(RadioSysCaptions[1], RadioSysFile));
    const std::string hint = L("Selecionar de radiosys.dat");
    std::string hintTail;
    const std::string hintText = WithLibraryName(hint, RadioSysFile, &hintTail);
    // The part of the hint before the file name. With systems A and B in the library, entry 0
    // later becomes "Selecionar de A ... B ... " followed by any words that came after the name.
    const std::string hintHead = hintText.substr(0, hintText.size() - hintTail.size() - RadioSysFile.size());

    // Clearing and refilling the combo changes its index, which would run Combo1_Click in the
    // middle of the rebuild. The block lasts to the end of the method and so covers the final
    // selection of entry 0 too.
    const QSignalBlocker block(Combo1);
    Combo1->clear();
    ListAdd(Combo1, hintText);
    std::vector<std::string> lines;
    std::string message;
    const std::string path = RadioSysPath(RadioSysFile);
    // A read error is reported but does not stop the method: the combo still gets its hint and
    // whatever names the lines yield.
    if (!ReadRadioSysLines(path, lines, message)) LangMsgBox(message, mb::Exclamation);
    for (const std::string& name : RadioSysNames(lines)) ListAdd(Combo1, name);
    if (Combo1->count() > 1) {
        std::string entry = hintHead + ListGet(Combo1, 1) + " ... ";
        if (Combo1->count() > 2) entry += ListGet(Combo1, 2) + " ... ";
        ListSet(Combo1, 0, entry + hintTail);
    }
    Combo1->setCurrentIndex(0);
}

void frmNet::Combo1_Click() {
    const int chosen = Combo1->currentIndex();
    // Entry 0 is the hint, not a system.
    if (chosen <= 0) return;
    const std::string name = TrimText(ListGet(Combo1, chosen));
    std::vector<std::string> lines;
    std::string message;
    if (!ReadRadioSysLines(RadioSysPath(RadioSysFile), lines, message)) LangMsgBox(message, mb::Exclamation);
    // The library is read again here, and each record of that name is applied in turn, so a later
    // duplicate overwrites an earlier one. The values go into the boxes, and storing them in the
    // selected system is left to the boxes' change handlers.
    for (const RadioSysRecord& r : FindRadioSysRecords(lines, name)) {
        SetText(Text10, r.name);
        QLineEdit* const boxes[3] = {Text12, Text13, Text14};
        // A short record fills as many boxes as it has fields; the others keep their text.
        for (size_t k = 0; k < 3 && k < r.fields.size(); ++k) SetText(boxes[k], r.fields[k]);
        if (r.fields.size() < 4) break;
        const auto [gain, antenna] = SplitTabPair(r.fields[3]);
        SetText(Text15, gain);
        // Without an antenna name the record selects entry 0, meaning none. A given name must
        // match a list entry exactly, including case, unlike the search in List5_Click.
        int entry = 0;
        if (!antenna.empty()) {
            entry = -1;
            for (int i = 0; i < Combo4->count(); ++i)
                if (Combo4->itemText(i) == ToQ(antenna)) entry = i;
        }
        if (entry < 0) break;  // a pattern the list lacks ends the walk
        Combo4->setCurrentIndex(entry);
        if (r.fields.size() < 5) break;
        const auto [height, lossPerM] = SplitTabPair(r.fields[4]);
        SetText(Text16, height);
        SetText(Text19, lossPerM);
    }
    const QSignalBlocker block(Combo1);
    // Back to the hint, so that choosing the same system again is a change of index and loads it
    // once more.
    Combo1->setCurrentIndex(0);
}

void frmNet::Command7_Click() {
    auto trimmed = [](const QLineEdit* box) { return TrimText(FromQ(box->text())); };
    // The order and the tab-joined pairs are what Combo1_Click takes apart: name, watts,
    // microvolts, line loss, gain with antenna, height with cable loss. A change here has to be
    // matched there.
    const RadioSysLines record = {trimmed(Text10),
                                  trimmed(Text12),
                                  trimmed(Text13),
                                  trimmed(Text14),
                                  trimmed(Text15) + "\t" + FromQ(Combo4->currentText()),
                                  trimmed(Text16) + "\t" + trimmed(Text19)};
    std::string message;
    const RadioSysChange change = InsertRadioSys(RadioSysPath(RadioSysFile), record, message);
    if (change == RadioSysChange::Refused || change == RadioSysChange::Failed) LangMsgBox(message, mb::Exclamation);
    // Lists the library again from the file, so Combo1 shows the inserted system.
    SetRadioSysDat(RadioSysLib);
}

void frmNet::Command8_Click() {
    std::string message;
    // The system to remove is the one named in Text10, not the choice in Combo1, which is back on
    // its hint after each load.
    const RadioSysChange change = RemoveRadioSys(RadioSysPath(RadioSysFile), FromQ(Text10->text()), message);
    if (change == RadioSysChange::Failed) LangMsgBox(message, mb::Exclamation);
    SetRadioSysDat(RadioSysLib);
}

}  // namespace vantrel
