// The unit properties window: controls and places, the load, the selection with its two display
// states, the search, showing a unit, the edits of name, altitude, flags, style, colours and icon
// on the working copy, the preview, the undo, the position panel, the keys, OK and closing.
#include "editors/frmUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "editors/frmIcon.h"
#include "editors/frmUnitEx.h"
#include "editors/frmUnitTag.h"
#include "editors/unitarrange.h"
#include "terrain/coordentry.h"
#include "editors/unitexport.h"
#include "editors/unitpos.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "mainwindow/toolwindows.h"
#include "mainwindow/uniticons.h"
#include "network/moveunit.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"
#include "terrain/voidcells.h"
#include "toolkit/fonttable.h"
#include "toolkit/keypreview.h"
#include "toolkit/modalrunner.h"
#include "toolkit/raster.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

// A buffer for one unit: Selection fills it when another unit is selected alone, and
// Command7_Click copies it back. It takes no copy per edit, so one undo takes back all the edits
// since. UndoUnit 0 means that nothing is held.
int16_t UndoUnit = 0;
UnitRecord UndoRecord;
uint8_t UndoIconByte = 0;
std::string UndoText;
// Caption of the style frame without a unit name. Selection appends the name to this text each
// time, so names do not pile up.
std::string StyleCaption;

namespace {

// The layout is in twips, 15 to a pixel at 96 dpi, so the window is 584 by 444 pixels there.
constexpr int kWindowWidthTw = 8760, kWindowHeightTw = 6660;
// Clipboard texts longer than this are not read.
constexpr qsizetype kMaxPasteChars = 64 * 1024;

int PxX(int twips) { return int(std::lround(TwipsToPixelsX(twips))); }
int PxY(int twips) { return int(std::lround(TwipsToPixelsY(twips))); }

// Left and top count from the parent's corner, so a control in a frame is placed relative to that
// frame. Returning the widget in its own type lets creation, placing and assignment stand in one
// expression.
template <class W>
W* Place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(PxX(left), PxY(top), PxX(width), PxY(height));
    return w;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h = 360) {
    auto* b = Place(new QPushButton(ToQ(L(caption)), parent), name, l, t, w, h);
    // Otherwise a focused button would take over as the default one; this keeps Enter with
    // Command2, the OK button.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, int l, int t, int w) {
    return Place(new QCheckBox(ToQ(L(caption)), parent), name, l, t, w, 285);
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h = 240) {
    return Place(new QLabel(ToQ(L(caption)), parent), name, l, t, w, h);
}

QGroupBox* Frame(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h) {
    return Place(new QGroupBox(ToQ(L(caption)), parent), name, l, t, w, h);
}

void SetTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

// The name as stored: trimmed, characters below code 32 left out, 20 characters blank-padded.
std::string StoredName(const std::string& typed) {
    std::string clean;
    // The cast matters where char is signed: accented letters have codes above 127, would compare
    // as negative and be dropped with the control characters.
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 32) clean += c;
    // Control characters are gone before the trim, so blanks next to them are trimmed too: " ", a
    // tab (code 9) and "Ana" give "Ana" and then 17 blanks. The cut comes before the padding,
    // which keeps the width at 20.
    return FixedWidthText(TrimText(clean).substr(0, UnitNameWidth), UnitNameWidth);
}

}  // namespace

// Edit is the copy that the window changes; taken_ keeps the state at opening and is handed over
// with it at OK. The order is fixed: the handlers need the controls, and Load fills controls whose
// handlers are already connected, which is why it works under Filling.
frmUnit::frmUnit(QWidget* owner) : QDialog(owner) {
    Edit = TakeUnitEdit();
    taken_ = Edit;
    BuildWindow();
    ConnectHandlers();
    Load();
}

// Units count from 1, so index 0 is no unit. The result is null when the tables are empty or the
// current unit is out of range; callers test it before writing.
UnitRecord* frmUnit::Unit() {
    const int u = Edit.CurrentUnit;
    if (u < 1 || u > Edit.Tables.UnitCount()) return nullptr;
    return &Edit.Tables.Units[size_t(u)];
}

// ---- The window ---------------------------------------------------------------------------------

void frmUnit::BuildWindow() {
    setObjectName(QStringLiteral("frmUnit"));
    setWindowTitle(ToQ(L("Propriedades das estações")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(MapFont("MS Sans Serif", 8, false, false));
    setFixedSize(PxX(kWindowWidthTw), PxY(kWindowHeightTw));

    List1 = Place(new QListWidget(this), "List1", 120, 120, 2400, 5950);
    // Several units can be selected for clearing, exporting and applying a style; the panels that
    // edit one unit show only for a single selection.
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    Frame3 = Frame(this, "Frame3", "", 2640, 60, 4300, 680);
    Label(Frame3, "Label3", "Nome", 100, 80, 1800);
    Text1 = Place(new QLineEdit(Frame3), "Text1", 100, 320, 2300, 285);
    Command19 = Button(Frame3, "Command19", "+", 2430, 320, 330, 285);
    QLabel* altitude = Label(Frame3, "Label5", "Altitude (m)", 2850, 80, 1350);
    altitude->setToolTip(ToQ(L("-999 a 9999m")));
    Text2 = Place(new QLineEdit(Frame3), "Text2", 2850, 320, 1350, 285);
    Text2->setToolTip(altitude->toolTip());
    EnableConversionClick(Text2, 1);

    // Lies on the same rectangle as Frame3, so only one of the two may be visible at a time.
    // SetSingleState and ShowSearchRow keep to that.
    Frame5 = Frame(this, "Frame5", "", 2640, 60, 4300, 680);
    Text3 = Place(new QLineEdit(Frame5), "Text3", 100, 260, 3400, 285);
    Command1 = Button(Frame5, "Command1", "?", 3600, 230, 550, 340);
    Frame5->hide();

    Frame1 = Frame(this, "Frame1", "Posição", 2640, 800, 4300, 2320);
    Label2 = Label(Frame1, "Label2", "", 120, 260, 4060);
    SetTextColour(Label2, QColor(0, 128, 0));
    Label1 = Label(Frame1, "Label1", "", 120, 520, 4060);
    SetTextColour(Label1, QColor(0, 0, 255));
    Command10 = Button(Frame1, "Command10", "Copiar", 120, 840, 1000);
    Command11 = Button(Frame1, "Command11", "Colar", 1200, 840, 1000);
    Check4 = Check(Frame1, "Check4", "Travada", 2400, 880, 1700);
    Command4 = Button(Frame1, "Command4", "", 120, 1260, 4060, 320);
    Command5 = Button(Frame1, "Command5", "Colocar estação na posição do cursor", 120, 1600, 4060, 320);
    Command6 = Button(Frame1, "Command6", "Colocar cursor na posição da estação", 120, 1940, 4060, 320);

    Frame2 = Frame(this, "Frame2", "Estilo", 2640, 3180, 4300, 2800);
    Check1 = Check(Frame2, "Check1", "Habilitada", 120, 260, 1800);
    // The index is the code stored in the unit's style, not the place on screen: 2 left, 0 centre,
    // 1 right. Changing an index would change the meaning of stored units.
    Option1.Add(2, Place(new QRadioButton(ToQ(L("Esquerda")), Frame2), "Option1_2", 120, 600, 1300, 285));
    Option1.Add(0, Place(new QRadioButton(ToQ(L("Centro")), Frame2), "Option1_0", 1450, 600, 1250, 285));
    Option1.Add(1, Place(new QRadioButton(ToQ(L("Direita")), Frame2), "Option1_1", 2750, 600, 1350, 285));
    Check2 = Check(Frame2, "Check2", "Transparente", 120, 960, 1850);
    Check5 = Check(Frame2, "Check5", "Sem rótulo", 2050, 960, 1850);
    Command8 = Button(Frame2, "Command8", "Cor de fundo", 120, 1330, 1900);
    Command9 = Button(Frame2, "Command9", "Cor", 2100, 1330, 1300);
    Label6 = Label(Frame2, "Label6", "", 120, 1830, 3900);
    HScroll1 = Place(new QScrollBar(Qt::Horizontal, Frame2), "HScroll1", 120, 2130, 3500, 270);
    HScroll1->setPageStep(5);
    Command20 = Button(Frame2, "Command20", "+", 3700, 2110, 400, 310);

    Check3 = Check(this, "Check3", "Mostrar somente estações que pertençam a uma rede visível", 120, 6180, 8400);

    constexpr int right = 7100, width = 1540;
    Command2 = Button(this, "Command2", "OK", right, 60, width);
    Command2->setDefault(true);
    Command12 = Button(this, "Command12", "Limpar", right, 470, width);
    // A plain container, so that the buttons for a single unit are shown and hidden together with
    // one call.
    Frame4 = Place(new QWidget(this), "Frame4", right, 880, width, 2040);
    Command7 = Button(Frame4, "Command7", "Desfazer estação", 0, 0, width);
    Command18 = Button(Frame4, "Command18", "Mover acima", 0, 410, width);
    Command17 = Button(Frame4, "Command17", "Mover abaixo", 0, 820, width);
    Command13 = Button(Frame4, "Command13", "Importar", 0, 1230, width);
    Command15 = Button(Frame4, "Command15", "Ordenar", 0, 1640, width);
    Command7->setEnabled(false);
    Command14 = Button(this, "Command14", "Exportar", right, 2980, width);
    Command16 = Button(this, "Command16", "Aplicar estilo", right, 3390, width);
    Check6 = Check(this, "Check6", "Pequeno", right, 3850, width);
    Image1 = Place(new QLabel(this), "Image1", right, 4300, 480, 480);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4 = Place(new QLabel(ToQ(L("Exemplo")), this), "Label4", right, 4800, 900, 240);

    // Export, import, the description and the icon picker come with their own windows; until then
    // their buttons are greyed.

    new KeyPreview(this, [this](int keyCode, int shift) { KeyDown(keyCode, shift); });
}

void frmUnit::ConnectHandlers() {
    // Refilling the list changes the selection several times; Filling holds those signals back,
    // and Load then calls Selection once itself.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!Filling) Selection();
    });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command7, [this] { Command7_Click(); });
    OnClick(Command8, [this] { Command8_Click(); });
    OnClick(Command9, [this] { Command9_Click(); });
    OnClick(Command10, [this] { Command10_Click(); });
    OnClick(Command11, [this] { Command11_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command12, [this] { Command12_Click(); });
    OnClick(Command13, [this] { Command13_Click(); });
    OnClick(Command14, [this] { Command14_Click(); });
    OnClick(Command19, [this] { Command19_Click(); });
    OnClick(Command20, [this] { Command20_Click(); });
    OnClick(Command15, [this] {
        if (LangMsgBox(L("Ordenar estações alfabeticamente ?"), mb::YesNo | mb::Question) == mb::Yes) ArrangeUnits(1);
    });
    OnClick(Command16, [this] { Command16_Click(); });
    OnClick(Command17, [this] { ArrangeUnits(2); });
    OnClick(Command18, [this] { ArrangeUnits(3); });
    OnClick(Command5, [this] { Command5_Click(); });
    OnClick(Command6, [this] { Command6_Click(); });

    OnChange(Text1, [this] {
        if (Filling) return;
        UnitRecord* r = Unit();
        if (!r) return;
        r->Name = StoredName(FromQ(Text1->text()));
        // List rows count from 0 and units from 1, hence the minus one. The row shows the name as
        // stored, so characters dropped by StoredName vanish from the list too.
        ListSet(List1, Edit.CurrentUnit - 1, TrimText(r->Name));
        Edited();
    });
    OnChange(Text2, [this] {
        if (Filling) return;
        const double elevM = CheckNumericBox(-999, 9999, Text2);
        if (UnitRecord* r = Unit()) r->Elev = float(elevM), r->NoGround = false;  // the typed altitude holds
        Edited();
    });
    // Common frame of the style handlers: nothing while the window fills itself, else change the
    // record, mark it edited and redraw the preview. The handlers capture it by value because this
    // local is gone when ConnectHandlers returns.
    auto styleEdit = [this](auto change) {
        if (Filling) return;
        if (UnitRecord* r = Unit()) change(*r);
        Edited();
        drawlabel();
    };
    OnClick(Check1, [this, styleEdit] {
        styleEdit([this](UnitRecord& r) {
            // Bit 0 of Flags is "Habilitada"; the other bits pass through unchanged.
            r.Flags = int16_t(CheckValue(Check1) == 1 ? (r.Flags | 1) : (r.Flags & ~1));
        });
    });
    OnClick(Check2, [this, styleEdit] {
        // Style packs three things: bit 0 transparent, the bits from 1 up the alignment, bit 7 no
        // label. Each handler must mask out its own part only.
        styleEdit([this](UnitRecord& r) { r.Style = uint8_t((r.Style & ~1) | (CheckValue(Check2) == 1 ? 1 : 0)); });
    });
    OnClick(Check5, [this, styleEdit] {
        styleEdit([this](UnitRecord& r) { r.Style = uint8_t((r.Style & 0x7F) | (CheckValue(Check5) == 1 ? 0x80 : 0)); });
    });
    Option1.Connect(&QRadioButton::clicked, [styleEdit](int k) {
        // Keeps bits 0 and 7 and puts the alignment between them. With style 0x81 and k = 2 the
        // result is 0x81 + 4 = 0x85, which reads back as (0x85 >> 1) & 7 = 2.
        styleEdit([k](UnitRecord& r) { r.Style = uint8_t((r.Style & 0x81) + 2 * k); });
    });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int value) {
        if (Filling) return;
        // Value 0 stands for no icon; icon numbers start at 1.
        SetUnitIconOf(Edit.Tables, Edit.CurrentUnit, int16_t(value));
        Edited();
        drawlabel();
    });
    OnClick(Check4, [this] { Check4_Click(); });
    OnClick(Check6, [this] {
        if (Filling) return;
        // The box says "small" and the field says "large", so the value is inverted: ticked stores
        // 0.
        Edit.UnitFontLarge = CheckValue(Check6) == 1 ? 0 : 1;
        drawlabel();
    });
}

// ---- Load, selection, search --------------------------------------------------------------------

void frmUnit::Load() {
    // Load runs at opening and again after arranging, importing and clearing, so each step here
    // has to bear repeating.
    TranslateForm(this);
    Filling = true;
    // Every picture repainted from its bitmap, through the drawing's owner: what was drawn on
    // them comes back when the window closes.
    if (!netDrawing_) netDrawing_.emplace();
    const int units = Edit.Tables.UnitCount();
    // The number of units may have shrunk since the last load. The inner max keeps the upper bound
    // at 1 or more, as std::clamp needs a bound not below the lower one; with no units the result
    // is 1 and Unit() returns null.
    Edit.CurrentUnit = int16_t(std::clamp<int>(Edit.CurrentUnit, 1, std::max(1, units)));
    Label4->setFrameShape(QFrame::NoFrame);
    List1->clear();
    for (int u = 1; u <= units; ++u) ListAdd(List1, TrimText(Edit.Tables.Units[size_t(u)].Name));
    if (units >= 1) {
        List1->setCurrentRow(Edit.CurrentUnit - 1, QItemSelectionModel::ClearAndSelect);
    }
    // Must be off before Selection, which is called by hand because its signal was held back
    // during the fill.
    Filling = false;
    Selection();
    UnitChanged = false;
    Command7->setEnabled(false);
    SetCtlCaption(Command4, L("Digitar LAT LON ou ") + GridName);
    HScroll1->setMinimum(0);
    // Position 0 is no icon and positions 1 to N are the icons, so the maximum is the count itself
    // and not the count less one.
    HScroll1->setMaximum(int(ImgIcons.size()));
    // Fills the fields a second time on purpose: at the first load Selection ran while the scroll
    // bar still had Qt's default maximum of 99, which would cut a higher icon number.
    updatefields();
    if (Edit.ShowMemberUnitsOnly == 1) SetCheckValue(Check3, 1);
    if (Edit.UnitFontLarge == 0) SetCheckValue(Check6, 1);
}

void frmUnit::Selection() {
    if (StyleCaption.empty()) StyleCaption = GetCtlCaption(Frame2);
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    Command12->setEnabled(!selected.isEmpty());
    // The one selected row must also be the current one. Ctrl+click that takes one of two rows out
    // leaves the other selected but the clicked one current, and this does not count as single.
    const bool single = selected.size() == 1 && selected.front() == List1->currentItem();
    if (single) {
        const int u = List1->currentRow() + 1;
        if (u >= 1 && u <= Edit.Tables.UnitCount()) {
            // Coming back to the same unit, for instance after a multiple selection, keeps the
            // earlier snapshot, so its edits can still be undone.
            if (u != UndoUnit) {
                UndoRecord = Edit.Tables.Units[size_t(u)];
                UndoIconByte = Edit.Tables.UnitIconByte[size_t(u)];
                UndoText = Edit.Tables.UnitText[size_t(u)];
                UnitChanged = false;
                SetCtlCaption(Frame2, StyleCaption + " - " + TrimText(Edit.Tables.Units[size_t(u)].Name));
            }
            UndoUnit = int16_t(u);
            Edit.CurrentUnit = int16_t(u);
            updatefields();
        }
    }
    // isHidden tells whether the frame itself was hidden. isVisible would be false for every
    // control during the first load, when the window is not shown yet.
    if (single != !Frame1->isHidden()) SetSingleState(single);
}

void frmUnit::SetSingleState(bool single) {
    Frame3->setVisible(single);
    Frame1->setVisible(single);
    Frame4->setVisible(single);
    Frame5->setVisible(!single);
}

// Shows the search row without touching the selection. Selection compares with Frame1's real
// state, so the next single selection brings the panels back.
void frmUnit::ShowSearchRow() {
    Frame3->hide();
    Frame1->hide();
    Frame4->hide();
    Frame5->show();
}

void frmUnit::Command1_Click() {
    const QString wanted = Text3->text().toLower();
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem* item = List1->item(i);
        // An empty search text is contained in every name and so selects the named units; the
        // second condition leaves out those with a blank name.
        item->setSelected(item->text().toLower().contains(wanted) && !(wanted.isEmpty() && item->text().isEmpty()));
    }
}

// ---- Showing a unit and the preview -------------------------------------------------------------

void frmUnit::updatefields() {
    UnitRecord* r = Unit();
    if (!r) return;
    // The setters below fire the same handlers as the user's input. Without this flag, showing a
    // unit would write it back and mark it as edited.
    Filling = true;
    SelectAllText(TrimText(r->Name), Text1);
    if (r->NoGround) SelectAllText(NoGroundText(), Text2);
    else SelectAllSingle(r->Elev, Text2);
    // The position panel.
    MapHeaderCopy.MapCenterLon = r->Lon;
    MapHeaderCopy.MapCenterLat = r->Lat;
    Label1->setText(ToQ(PositionText(r->Lon, r->Lat)));
    // Both conversions must run before the label is set, since it reads the texts LatDmsTenths and
    // LonDmsTenths.
    LonToDms(r->Lon);
    LatToDms(r->Lat);
    Label2->setText(ToQ(LatDmsTenths + " " + LonDmsTenths));
    SetCheckValue(Check1, (r->Flags & 1) ? 1 : 0);
    SetCheckValue(Check4, r->Locked != 0 ? 1 : 0);
    SetCheckValue(Check2, (r->Style & 1) ? 1 : 0);
    SetCheckValue(Check5, (r->Style & 0x80) ? 1 : 0);
    HScroll1->setValue(UnitIconOf(Edit.Tables, Edit.CurrentUnit));
    // The alignment field has three bits but only three codes have a button, so values 3 to 7 are
    // shown as 2.
    SetOptionValue(Option1(std::clamp((r->Style >> 1) & 7, 0, 2)), true);
    // Comes after the boxes are set, because the preview reads their state. The undo button is set
    // just below, as drawlabel leaves it alone while Filling is on.
    drawlabel();
    Command7->setEnabled(UnitChanged);
    Filling = false;
}

// Draws the sample around the centre line of Check6. Visibility and transparency come from the
// boxes, while alignment, colours and icon come from the working copy, so both must be up to date
// before the call.
void frmUnit::drawlabel() {
    UnitRecord* r = Unit();
    if (!r) return;
    const int p = std::clamp((r->Style >> 1) & 7, 0, 2);
    Label4->setFont(Edit.UnitFontLarge == 0 ? MapFont(UiFontName, UiFontSize, false, false)
                                            : MapFont(FromQ(font().family()), UiFontSize + 3, false, false));
    // The label must take the size of the new font before its width is read for the alignment.
    Label4->adjustSize();
    const int m = Check6->x() + Check6->width() / 2, w = Label4->width();
    // m is where the icon is centred. With m = 500 and a label 60 wide, centre starts at 470,
    // right at 500 and left at 440, where it ends at m.
    const int left = p == 0 ? m - w / 2 : p == 1 ? m : m - w;
    Label4->setVisible(CheckValue(Check1) == 1 && CheckValue(Check5) == 0);
    const bool transparent = CheckValue(Check2) == 1;
    QPalette pal = Label4->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgb(VbColorToQRgb(uint32_t(r->ForeColor))));
    pal.setColor(QPalette::Window, QColor::fromRgb(VbColorToQRgb(uint32_t(r->BackColor))));
    Label4->setPalette(pal);
    Label4->setAutoFillBackground(!transparent);

    const int icon = UnitIconOf(Edit.Tables, Edit.CurrentUnit);
    int top = 0;
    if (icon < 1 || ImgIcons.empty()) {
        Image1->clear();
        Image1->resize(0, 0);
        Label6->setText(ToQ(L("Sem ícone")));
        top = Check6->y() + 2 * Check6->height();
    } else {
        // Icon numbers start at 1 and the list at 0. A number beyond the list shows the last icon:
        // with 30 icons, number 35 takes index 29.
        const QImage& img = ImgIcons[size_t(std::min<int>(icon - 1, int(ImgIcons.size()) - 1))];
        Image1->setPixmap(QPixmap::fromImage(img));
        Image1->resize(img.size());
        Image1->move(Check6->x() + (Check6->width() - img.width()) / 2, Check6->y() + int(1.2 * Check6->height()));
        Label6->setText(ToQ(L("Ícone ") + std::to_string(img.width()) + "x" + std::to_string(img.height()) +
                            L(" pixels")));
        // The label goes right below the icon, whose height varies, so the image has to be sized
        // and moved first.
        top = Image1->y() + Image1->height();
    }
    Label4->move(left, top);
    Image1->setVisible(CheckValue(Check1) == 1);
    if (!Filling) Command7->setEnabled(UnitChanged);
}

// Marks the shown unit as different from the undo buffer. Handlers call it even when the record
// ends up with the same value.
void frmUnit::Edited() {
    UnitChanged = true;
    Command7->setEnabled(true);
}

// ---- Colours, undo ------------------------------------------------------------------------------

void frmUnit::Command9_Click() {
    if (UnitRecord* r = Unit()) r->ForeColor = PickColor(r->ForeColor);
    Edited();
    drawlabel();
}

void frmUnit::Command8_Click() {
    if (UnitRecord* r = Unit()) r->BackColor = PickColor(r->BackColor);
    Edited();
    drawlabel();
}

void frmUnit::Command7_Click() {
    const int u = Edit.CurrentUnit;
    // The buffer may belong to another unit than the current one; restoring it here would
    // overwrite the wrong record.
    if (u != UndoUnit || u < 1 || u > Edit.Tables.UnitCount()) return;
    Edit.Tables.Units[size_t(u)] = UndoRecord;
    Edit.Tables.UnitIconByte[size_t(u)] = UndoIconByte;
    Edit.Tables.UnitText[size_t(u)] = UndoText;
    // Cleared before updatefields, which sets the undo button from this flag.
    UnitChanged = false;
    ListSet(List1, u - 1, TrimText(UndoRecord.Name));
    updatefields();
}

// ---- Position panel -----------------------------------------------------------------------------

void frmUnit::Check4_Click() {
    const bool locked = CheckValue(Check4) == 1;
    for (QWidget* w : {static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command5),
                       static_cast<QWidget*>(Command11), static_cast<QWidget*>(Text2)})
        w->setEnabled(!locked);
    // The greying above also has to happen when a unit is merely shown, so the test for Filling
    // comes only after it; the record is written for a real click alone.
    if (Filling) return;
    Edited();
    // Written as 255, but updatefields takes any value other than 0 as locked.
    if (UnitRecord* r = Unit()) r->Locked = locked ? 255 : 0;
}

// Changes the record only. The callers set UnitChanged and call updatefields afterwards, or the
// panel and the exchange fields would keep the old position.
void frmUnit::MoveTo(float lon, float lat) {
    UnitRecord* r = Unit();
    if (!r) return;
    r->Lon = lon;
    r->Lat = lat;
    TakeGround(*r);  // none over cells without data: the altitude field says so
    // Remembered until OK, which runs the effects of the move for each marked unit; cancelling
    // drops the marks with the copy.
    Edit.Moved[size_t(Edit.CurrentUnit)] = 1;
}

void frmUnit::Command10_Click() {
    UnitRecord* r = Unit();
    if (!r) return;
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    // The position comes from the exchange fields, which updatefields filled from the shown unit,
    // and the altitude from the record itself.
    clip->setText(ToQ(PositionClipboardText(MapHeaderCopy.MapCenterLat, MapHeaderCopy.MapCenterLon, r->Elev)));
}

void frmUnit::Command11_Click() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || text.size() > kMaxPasteChars) return;
    PasteText(FromQ(text));
}

void frmUnit::PasteText(const std::string& text) {
    const PastedPosition p = ParsePositionText(text);
    // Kind 0 means that no position text was recognised, and the unit then stays untouched.
    if (p.kind == 0 || !Unit()) return;
    float lat = 0, lon = 0;
    if (PastedLatLon(p, lat, lon)) MoveTo(lon, lat);
    bool takeAltitude = true;
    if (!p.name.empty()) {
        SetText(Text1, p.name);  // its handler stores the name as a typed one
        // When the text carries a name, its altitude counts only if the unit has none so far. A
        // unit standing at 340 m after the move ignores a pasted 352; one at 0 takes it. Without a
        // name the text's altitude is preferred.
        takeAltitude = Unit()->Elev == 0;
    }
    // A text without an altitude leaves a unit it placed over cells without data without ground.
    if (takeAltitude && !(TrimText(p.alt).empty() && Unit()->NoGround)) {
        SelectAllText(TrimText(p.alt), Text2);
        Unit()->Elev = float(CheckNumericBox(-999, 9999, Text2));
        Unit()->NoGround = false;
    }
    DoEvents();
    UnitChanged = true;
    updatefields();
}

void frmUnit::Command4_Click() {
    // The dialog starts from the exchange fields, which hold the shown unit's position; on OK it
    // writes the entered position back there and reports it through BusyState.
    if (!Unit()) return;
    // Kept and put back below, because the dialog uses BusyState for its own answer and a caller's
    // state must not get lost.
    const int16_t found = BusyState;
    if (EditMapCopyCentre(this)) {
        MoveTo(MapHeaderCopy.MapCenterLon, MapHeaderCopy.MapCenterLat);
        UnitChanged = true;
    }
    BusyState = found;
    // Runs after a cancel too, which sets the exchange fields back to the unit's position.
    updatefields();
}

void frmUnit::Command5_Click() {
    MoveTo(CursorLon, CursorLat);
    UnitChanged = true;
    updatefields();
}

void frmUnit::Command6_Click() {
    UnitRecord* r = Unit();
    if (!r) return;
    CursorReadout(MapHeaderCopy.MapCenterLon, MapHeaderCopy.MapCenterLat, true);
}

// ---- Keys, OK, closing --------------------------------------------------------------------------

void frmUnit::KeyDown(int keyCode, int shift) {
    // F1 + 2 is F3, as the function keys have consecutive codes. The shift state must equal Ctrl
    // exactly, so Ctrl+Shift+F does nothing.
    if (keyCode == vbkey::F1 + 2 || (keyCode == 'F' && shift == vbshift::Ctrl)) {
        ShowSearchRow();
    } else if (keyCode == 'O' && shift == vbshift::Ctrl) {
        Command10_Click();
    } else if (keyCode == 'P' && shift == vbshift::Ctrl) {
        // A locked unit has its paste button greyed; the key has to respect that too, since it
        // does not go through the button.
        if (Command11->isEnabled()) Command11_Click();
    }
}

void frmUnit::Command2_Click() {
    // "Check3" has no handler, so its state is taken into the copy here, before the copy is
    // installed.
    Edit.ShowMemberUnitsOnly = CheckValue(Check3) == 1 ? 1 : 0;
    if (InstallUnitEdit(Edit, taken_)) NetModified = true;
    if (renumbered_) {
        // Link statuses were computed for the old numbering.
        ClearNetOverlays();
        // Sized from TheNetwork, so this must follow the installation of the edited tables.
        LinkStatus.Create(TheNetwork.Tables.NetCount(), TheNetwork.Tables.UnitCount());
        // The interference dialog takes its interferer from the setting at every opening.
        const std::string stored = GetSettingValue("IntfUnit", "3");
        const double old = Val(stored);
        // Only a whole number in the range of a unit number is translated; a setting such as "2.5"
        // or "40000" stays as it is.
        if (old >= 1 && old <= 32767 && old == std::floor(old)) {
            // Follows the unit and not the number: if unit 3 now stands at place 5, the setting
            // becomes "5".
            const int now = RenumberedUnit(Edit, int(old));
            if (now != int(old)) SaveSettingValue("IntfUnit", std::to_string(now));
        }
        // Windows that hold unit numbers in lists of their own close, as when the tables change size.
        for (ToolWindow w : {ToolWindow::RadioLink, ToolWindow::ElevationMatrix}) CloseToolWindow(w);
    }
    // After the installation, so that the effects find the new positions in the open network.
    // Index 0 is no unit and is skipped.
    for (int u = 1; u < int(Edit.Moved.size()); ++u)
        if (Edit.Moved[size_t(u)]) UnitMovedEffects(int16_t(u));
    // Must be set before Closing, which would otherwise turn the current unit back into the old
    // numbering.
    accepted_ = true;
    Closing();
    accept();
}

void frmUnit::Closing() {
    // Reached more than once on some ways out, as QDialog's closeEvent calls reject(). A second
    // pass would translate the unit numbers twice.
    if (closing_) return;
    closing_ = true;
    // The unit last selected alone stays the current unit, also when the copy is dropped (then in
    // the open network's numbering, as the undo buffer's unit); the load cleared the pictures'
    // overlays, so every unit is drawn again.
    if (!accepted_) {
        auto old = [this](int16_t u) {
            // Order gives for each place in the copy the number the unit had before: with Order[5]
            // = 2, unit 5 of the dropped copy is unit 2 of the network. Places without an entry
            // keep their number.
            return u >= 1 && size_t(u) < Edit.Order.size() && Edit.Order[size_t(u)] > 0 ? int16_t(Edit.Order[size_t(u)]) : u;
        };
        CurrentUnit = old(Edit.CurrentUnit);
        UndoUnit = old(UndoUnit);
    }
    DrawUnits(0, 1);
    // The network drawing taken off at the load comes back on the pictures that had it, evaluated
    // anew with the units as they now are.
    netDrawing_.reset();
}

// ---- List operations ----------------------------------------------------------------------------

void frmUnit::ArrangeUnits(int mode) {
    ClearNetOverlays();
    // Only ever set, never cleared: a later arrangement that changes nothing does not undo an
    // earlier renumbering.
    if (ArrangeUnitEdit(Edit, mode)) renumbered_ = true;
    Load();
}

// Indexed by unit number, with entry 0 left at 0. With four units and rows 0 and 2 selected the
// result is 0, 1, 0, 1, 0.
std::vector<uint8_t> frmUnit::SelectedUnits() const {
    std::vector<uint8_t> selected(size_t(Edit.Tables.UnitCount()) + 1, 0);
    for (int i = 0; i < List1->count() && i + 1 < int(selected.size()); ++i)
        selected[size_t(i) + 1] = List1->item(i)->isSelected() ? 1 : 0;
    return selected;
}

void frmUnit::Command13_Click() {
    {
        // The import works on the window's own copy, so cancelling the unit window drops imported
        // units as well. The block ends the dialog's life before the list is refilled.
        frmUnitEx import(this, Edit.Tables);
        RunModal(import);
    }
    Load();
}

void frmUnit::Command14_Click() {
    const UnitExportProposal p = UnitExportProposalFor(PathFromFileText(GetSettingValue("UnitFile", L("Estações"))));
    const auto [first, rest] = p.PickerFilters();
    const std::string path = PickSaveFile(p.name, first, rest, L("Exportar estações"), p.extension);
    if (path.empty()) return;
    // A path that cannot be turned into file text is just not remembered; the export goes on with
    // it.
    if (const std::optional<std::string> stored = PathToFileText(path)) SaveSettingValue("UnitFile", *stored);
    std::string error;
    // Exports from the working copy, so edits not yet confirmed with OK are in the file.
    switch (ExportUnitFile(path, Edit.Tables, ExportedUnits(Edit.Tables, SelectedUnits()), error)) {
    case ExportResult::InvalidFile: LangMsgBox(L("Arquivo de estações inválido"), mb::Exclamation); break;
    case ExportResult::Failed: LangMsgBox(error, mb::Exclamation); break;
    case ExportResult::Written: break;
    }
}

void frmUnit::Command19_Click() {
    UnitRecord* r = Unit();
    if (!r) return;
    std::string& text = Edit.Tables.UnitText[size_t(Edit.CurrentUnit)];
    // The dialog gets a reference to the stored text, so a comparison with this copy is the only
    // sign that something changed.
    const std::string before = text;
    frmUnitTag tag(this, text, r->Name);
    RunModal(tag);
    if (text != before) Edited();
}

void frmUnit::Command20_Click() {
    if (!Unit()) return;
    // The picker writes straight into the tables; the icon before it tells whether undo must be
    // offered. updatefields then sets the button and moves the scroll bar without firing an edit.
    const int16_t before = UnitIconOf(Edit.Tables, Edit.CurrentUnit);
    {
        frmIcon picker(this, Edit.Tables, Edit.CurrentUnit);
        picker.setWindowIcon(windowIcon());
        RunModal(picker);
    }
    if (UnitIconOf(Edit.Tables, Edit.CurrentUnit) != before) UnitChanged = true;
    updatefields();
    drawlabel();
}

void frmUnit::Command12_Click() {
    const std::vector<uint8_t> selected = SelectedUnits();
    std::string prompt = GetCtlCaption(Command12) + "\r\n";
    std::vector<int> units;
    // Starts at 1, in step with the numbering of SelectedUnits. The names go into the question, so
    // the user sees what will be cleared before the tables are touched.
    for (int u = 1; u < int(selected.size()); ++u) {
        if (!selected[size_t(u)]) continue;
        prompt += TrimText(Edit.Tables.Units[size_t(u)].Name) + "\t";
        units.push_back(u);
    }
    if (LangMsgBox(prompt, mb::YesNo | mb::Question) != mb::Yes) return;
    ClearUnitEntries(Edit.Tables, units);
    // Clearing changes list texts and the shown unit, so the whole window is loaded again.
    Load();
}

void frmUnit::Command16_Click() {
    const int c = Edit.CurrentUnit;
    if (c < 1 || c > Edit.Tables.UnitCount()) return;
    const std::string prompt =
        L("Aplicar ") + TrimText(Edit.Tables.Units[size_t(c)].Name) + L(" estilo a todas as estações ?");
    if (LangMsgBox(prompt, mb::YesNo) != mb::Yes) return;
    // The undo buffer holds a single unit, so "Desfazer estação" cannot bring back the styles of
    // several others; only cancelling the window does, by dropping the copy.
    ApplyUnitStyle(Edit.Tables, c, StyleTargets(Edit.Tables.UnitCount(), c, SelectedUnits()));
}

// "Esc" arrives here without a close event, so Closing has to be called here as well as in
// closeEvent.
void frmUnit::reject() {
    Closing();
    QDialog::reject();
}

void frmUnit::closeEvent(QCloseEvent* e) {
    Closing();
    QDialog::closeEvent(e);
}

void ShowUnitProperties(QWidget* owner) {
    frmUnit window(owner);
    RunModal(window);
}

}  // namespace vantrel
