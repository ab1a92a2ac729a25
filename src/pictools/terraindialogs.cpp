/*
 * Builds three modal tool windows and hands their values to the caller. Each constructor creates
 * the controls, translates them, and only then sizes the captions and loads the stored values. The
 * run button checks the input, saves the settings, fills the public result fields and sets
 * RunRequested before accepting. The Show functions at the end run a dialog held on the stack and
 * copy its results out while it still exists; RunRequested tells a run from a plain close. The
 * colour lives in a ColourSwatch, which paints the frame it is given.
 */
#include "pictools/terraindialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/uiservices.h"
#include "core/text.h"
#include "network/nettables.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"
#include "vnwdlx32/contours.h"

namespace vantrel {

namespace {

// Converts position and size separately, each cut to whole pixels.
QRect Twips(int left, int top, int width, int height) {
    return QRect(static_cast<int>(TwipsToPixelsX(left)), static_cast<int>(TwipsToPixelsY(top)),
                 static_cast<int>(TwipsToPixelsX(width)), static_cast<int>(TwipsToPixelsY(height)));
}

// The tool-window frame shared by the three dialogs: fixed size, centred on the owner. The
// altitude boxes sit a little right of (frmContour's: below) their captions, which need more room
// at the program's font than the old places gave them.
void SetUpToolWindow(QDialog* d, const char* name, const std::string& caption, int widthTw, int heightTw) {
    d->setObjectName(QString::fromLatin1(name));
    d->setWindowTitle(ToQ(L(caption)));
    d->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                      Qt::MSWindowsFixedSizeDialogHint);
    d->setModal(true);
    d->setFixedSize(static_cast<int>(TwipsToPixelsX(widthTw)), static_cast<int>(TwipsToPixelsY(heightTw)));
}

// Without an owner the window is left where Qt puts it.
void Centre(QDialog* d) {
    if (QWidget* o = d->parentWidget()) PlaceOverOwner(*d, *o);
}

template <class W>
W* Make(QWidget* parent, const char* name, const std::string& caption, const QRect& place) {
    W* w = new W(ToQ(L(caption)), parent);
    w->setObjectName(QString::fromLatin1(name));
    // A width of 0 means the final size is not known yet: the widget is only moved, and the
    // constructor calls adjustSize once the caption is translated.
    if (place.width() > 0) w->setGeometry(place);
    else w->move(place.topLeft());
    return w;
}

QLineEdit* Box(QWidget* parent, const char* name, const QRect& place) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(place);
    EnableConversionClick(t, 1);
    return t;
}

QFrame* SwatchFrame(QWidget* parent, const QRect& place) {
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("Shape1"));
    f->setGeometry(place);
    f->setFrameShape(QFrame::Box);
    // Without this the frame would draw its border only, and the palette colour set by
    // ColourSwatch would not show.
    f->setAutoFillBackground(true);
    return f;
}

// Reads a colour saved as decimal text, with red in the low byte: 10532040 is red 200, green 180,
// blue 160. Text that is no number, a negative value or one above 0xFFFFFF gives `def`.
uint32_t StoredColour(const char* key, uint32_t def) {
    bool ok = false;
    const double v = ParseLocaleNumber(GetSettingValue(key, std::to_string(def)), &ok);
    return ok && v >= 0 && v <= 0xFFFFFF ? static_cast<uint32_t>(v) : def;
}

// A box's text as a finite number; false after telling the user when it is none.
bool NumberOf(QLineEdit* box, float& value) {
    bool ok = false;
    const std::string text = TrimText(FromQ(box->text()));
    const double v = ParseLocaleNumber(text, &ok);
    // The limit of 1e9 either way applies to each box read here. On refusal `value` keeps what it
    // had, and the focus returns to the box to be corrected.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e9) {
        LangMsgBox(L("Digite números: ") + text, mb::Exclamation);
        box->setFocus();
        return false;
    }
    value = static_cast<float>(v);
    return true;
}

void PickInto(QWidget* window, ColourSwatch* swatch) {
    (void)window;
    // The mask keeps the 24 colour bits, the range StoredColour accepts when the saved value is
    // read again.
    swatch->SetColour(static_cast<uint32_t>(PickColor(static_cast<int32_t>(swatch->Colour()))) & 0xFFFFFFu);
}

}  // namespace

void ColourSwatch::SetColour(uint32_t colour) {
    colour_ = colour;
    QPalette pal = frame_->palette();
    // QColor takes red first, so the low byte goes in front: 0xFF0000 shows as blue.
    pal.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    frame_->setPalette(pal);
}

uint32_t StoredContourColour() { return StoredColour("ContourCol", kDefaultContourColour); }

// ---- frmStrat ----

frmStrat::frmStrat(QWidget* owner) : QDialog(owner) {
    SetUpToolWindow(this, "frmStrat", "Estratificação da imagem", 4230, 1590);
    Label1 = Make<QLabel>(this, "Label1", "Altitude mínima (m)", Twips(120, 120, 0, 0));
    Text1 = Box(this, "Text1", Twips(2040, 120, 855, 285));
    Label2 = Make<QLabel>(this, "Label2", "Altitude máxima (m)", Twips(120, 600, 0, 0));
    Text2 = Box(this, "Text2", Twips(2040, 600, 855, 285));
    Command2 = Make<QPushButton>(this, "Command2", "Mostrar", Twips(3000, 120, 1095, 495));
    // Enter runs the dialog from the text boxes. The colour button gives up autoDefault below, or
    // it would take Enter over while it has the focus.
    Command2->setDefault(true);
    Command1 = Make<QPushButton>(this, "Command1", "Cor", Twips(3000, 720, 1095, 375));
    Command1->setAutoDefault(false);
    Shape1 = SwatchFrame(this, Twips(3000, 1200, 1095, 255));
    swatch_ = new ColourSwatch(Shape1);
    Check1 = Make<QCheckBox>(this, "Check1", "Sólido", Twips(120, 1200, 2655, 195));
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Check1, [this] { Check1_Click(); });

    // Comes after all controls exist and before the labels are sized, because a translated caption
    // can be longer or shorter than the one given above.
    TranslateForm(this);
    Label1->adjustSize();
    Label2->adjustSize();
    SelectAllText(GetSettingValue("Strath1", "1"), Text1);
    SelectAllText(GetSettingValue("Strath2", "1"), Text2);
    swatch_->SetColour(StoredColour("Stratcol", 0));
    Check1->setChecked((Plot.Area & 2) != 0);
    Centre(this);
}

// The swatch is no QObject, so Qt's parent ownership does not free it; the frame it points to is a
// child of the dialog and goes with it.
frmStrat::~frmStrat() { delete swatch_; }

uint32_t frmStrat::Colour() const { return swatch_->Colour(); }

void frmStrat::Command1_Click() { PickInto(this, swatch_); }

// Acts on Plot.Area at the click, not at the run button, so closing the window does not take the
// change back. The mask 253 clears the bit of value 2: 7 becomes 5.
void frmStrat::Check1_Click() {
    if (Check1->isChecked()) Plot.Area = static_cast<int16_t>(Plot.Area | 2);
    else Plot.Area = static_cast<int16_t>(Plot.Area & 253);
}

void frmStrat::Command2_Click() {
    float lo = 0, hi = 0;
    // Both boxes are checked before anything is saved, so a bad second number leaves the settings
    // and the result fields as they were.
    if (!NumberOf(Text1, lo) || !NumberOf(Text2, hi)) return;
    SaveSettingValue("Strath1", FromQ(Text1->text()));
    SaveSettingValue("Strath2", FromQ(Text2->text()));
    SaveSettingValue("Stratcol", std::to_string(Colour()));
    hide();
    MinAltitude = lo;
    MaxAltitude = hi;
    // Set only after both altitudes are stored; ShowStratDialog reads them on the strength of this
    // flag.
    RunRequested = true;
    accept();
}

// ---- frmFlood ----

frmFlood::frmFlood(QWidget* owner) : QDialog(owner) {
    SetUpToolWindow(this, "frmFlood", "Inundar imagem", 5430, 3300);
    Label1 = Make<QLabel>(this, "Label1", "Altura acima (m)", Twips(120, 285, 0, 0));
    Text1 = Box(this, "Text1", Twips(2760, 285, 975, 285));
    Check1 = Make<QCheckBox>(this, "Check1", "Nivelado no cursor", Twips(120, 720, 2535, 255));
    Shape1 = SwatchFrame(this, Twips(2760, 885, 975, 285));
    swatch_ = new ColourSwatch(Shape1);
    Command1 = Make<QPushButton>(this, "Command1", "Cor", Twips(4080, 840, 1215, 375));
    Command1->setAutoDefault(false);
    Command2 = Make<QPushButton>(this, "Command2", "Desenhar", Twips(4080, 120, 1215, 495));
    Command2->setDefault(true);
    Frame1 = Make<QGroupBox>(this, "Frame1", "Operação ", Twips(2760, 1320, 2535, 1815));
    const char* modes[3] = {"Copiar", "Adicionar", "Multiplicar"};
    for (int i = 0; i < 3; ++i) {
        // The index is the mode handed to the caller, so the order of `modes` matters: 0 copies, 1
        // adds, 2 multiplies. Having Frame1 as their parent makes the buttons exclude one another,
        // and each gets its own object name in place of the shared one.
        Mode[i] = Make<QRadioButton>(Frame1, "Mode", modes[i], Twips(360, 360 + 480 * i, 1935, 375));
        Mode[i]->setObjectName(QStringLiteral("Mode_%1").arg(i));
        OnClick(Mode[i], [this, i] { ModeIndex = static_cast<int16_t>(i); });
    }
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Check1, [this] { Check1_Click(); });

    TranslateForm(this);
    Label1->adjustSize();
    SelectAllText(GetSettingValue("FloodHeight", "1"), Text1);
    bool ok = false;
    const double h = ParseLocaleNumber(FromQ(Text1->text()), &ok);
    Check1->setChecked(ok && h < 0);
    // Called directly so that the text box is enabled or disabled to match from the start, even
    // when setChecked changes nothing.
    Check1_Click();
    swatch_->SetColour(StoredColour("FloodCol", 0xFF0000u));
    const double m = ParseLocaleNumber(GetSettingValue("FloodMod", "0"), &ok);
    // Text that is not a finite number selects 0 and other values are held to 0..2, so a stored 7
    // selects the last button and the index below stays inside Mode.
    ModeIndex = static_cast<int16_t>(ok && std::isfinite(m) ? std::clamp(static_cast<int>(m), 0, 2) : 0);
    Mode[ModeIndex]->setChecked(true);
    Centre(this);
}

frmFlood::~frmFlood() { delete swatch_; }

uint32_t frmFlood::Colour() const { return swatch_->Colour(); }

void frmFlood::Command1_Click() { PickInto(this, swatch_); }

// A ticked box makes the typed height irrelevant, so the text box is locked.
void frmFlood::Check1_Click() { Text1->setEnabled(!Check1->isChecked()); }

void frmFlood::Command2_Click() {
    // With the box ticked the text is not parsed and h stays -1, the value the caller receives as
    // the height.
    float h = -1;
    if (!Check1->isChecked() && !NumberOf(Text1, h)) return;
    // The text is saved as typed, ahead of the line that may replace it with -1.
    SaveSettingValue("FloodHeight", FromQ(Text1->text()));
    SaveSettingValue("FloodCol", std::to_string(Colour()));
    SaveSettingValue("FloodMod", std::to_string(ModeIndex));
    if (Check1->isChecked()) Text1->setText(QStringLiteral("-1"));
    hide();
    Height = h;
    RunRequested = true;
    accept();
}

// ---- frmContour ----

frmContour::frmContour(QWidget* owner) : QDialog(owner) {
    SetUpToolWindow(this, "frmContour", "Curva de nível personalizada", 5445, 2070);
    Label1 = Make<QLabel>(this, "Label1", "Intervalo de curvas de nível (m)", Twips(240, 120, 0, 0));
    Text1 = Box(this, "Text1", Twips(240, 420, 1095, 285));
    Command4 = Make<QPushButton>(this, "Command4", "B", Twips(1400, 412, 300, 300));
    Command4->setAutoDefault(false);
    // The button shows the weight a click would switch to, so it starts bold.
    QFont f = Command4->font();
    f.setBold(true);
    Command4->setFont(f);
    Shape1 = SwatchFrame(this, Twips(240, 900, 3375, 255));
    swatch_ = new ColourSwatch(Shape1);
    Option1[0] = Make<QRadioButton>(this, "Option1_0", "Adicionar", Twips(240, 1440, 1575, 375));
    Option1[1] = Make<QRadioButton>(this, "Option1_1", "Multiplicar", Twips(2160, 1440, 1575, 375));
    // Multiplying is the starting choice; a stored ContourMod of 1 moves the mark to the other
    // button further down, which clears this one as both share a parent.
    Option1[1]->setChecked(true);
    Command1 = Make<QPushButton>(this, "Command1", "Mostrar", Twips(3840, 120, 1455, 495));
    Command1->setDefault(true);
    Command2 = Make<QPushButton>(this, "Command2", "Cor", Twips(3840, 840, 1455, 375));
    Command3 = Make<QPushButton>(this, "Command3", "Padrão", Twips(3840, 1440, 1455, 375));
    for (QPushButton* b : {Command2, Command3}) b->setAutoDefault(false);
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });

    TranslateForm(this);
    Label1->adjustSize();
    SelectAllText(GetSettingValue("Contour", "50"), Text1);
    swatch_->SetColour(StoredContourColour());
    if (TrimText(GetSettingValue("ContourMod", "0")) == "1") Option1[0]->setChecked(true);
    Centre(this);
}

frmContour::~frmContour() { delete swatch_; }

uint32_t frmContour::Colour() const { return swatch_->Colour(); }

void frmContour::Command2_Click() { PickInto(this, swatch_); }

// Resets what the window shows: interval 50, the default colour and multiplying. The settings
// change only when the run button is used, and the bold choice is left alone.
void frmContour::Command3_Click() {
    SelectAllText(std::string("50"), Text1);
    swatch_->SetColour(kDefaultContourColour);
    Option1[1]->setChecked(true);
}

// Swaps the weights of label and button. The label's font is the only place where the choice is
// held, and the run button reads it from there; changing that font elsewhere would change the
// lines drawn. The label is sized again since bold text needs more width.
void frmContour::Command4_Click() {
    const bool labelBold = Label1->font().bold();
    QFont b = Command4->font();
    b.setBold(labelBold);
    Command4->setFont(b);
    QFont l = Label1->font();
    l.setBold(!labelBold);
    Label1->setFont(l);
    Label1->adjustSize();
}

void frmContour::Command1_Click() {
    float interval = 0;
    if (!NumberOf(Text1, interval)) return;
    // A second check after NumberOf, which accepts any number up to 1e9, zero and negatives
    // included. A refused interval keeps the dialog open with nothing saved.
    if (!contour::IntervalAllowed(interval)) {
        LangMsgBox(L("Intervalo de 0,5 m a menos de 100000 m: ") + TrimText(FromQ(Text1->text())), mb::Exclamation);
        return;
    }
    SaveSettingValue("Contour", TrimText(FromQ(Text1->text())));
    SaveSettingValue("ContourCol", std::to_string(Colour()));
    // The same coding the constructor reads back: 1 for adding, 0 for multiplying. The bold choice
    // is not among the saved settings.
    SaveSettingValue("ContourMod", Option1[0]->isChecked() ? "1" : "0");
    hide();
    Interval = interval;
    Add = Option1[0]->isChecked();
    Bold = Label1->font().bold();
    RunRequested = true;
    accept();
}

// ---- the modal runs ----

bool ShowStratDialog(QWidget* owner, float& minAltitude, float& maxAltitude, uint32_t& colour) {
    frmStrat dialog(owner);
    RunModal(dialog);
    // On a plain close the caller's variables are left untouched, so they may be used only after a
    // true result.
    if (!dialog.RunRequested) return false;
    minAltitude = dialog.MinAltitude;
    maxAltitude = dialog.MaxAltitude;
    colour = dialog.Colour();
    return true;
}

bool ShowFloodDialog(QWidget* owner, uint32_t& colour, float& height, int16_t& mode) {
    frmFlood dialog(owner);
    RunModal(dialog);
    if (!dialog.RunRequested) return false;
    colour = dialog.Colour();
    height = dialog.Height;
    // The index of the chosen operation, within 0..2.
    mode = dialog.ModeIndex;
    return true;
}

bool ShowContourDialog(QWidget* owner, float& interval, uint32_t& colour, bool& add, bool& bold) {
    frmContour dialog(owner);
    RunModal(dialog);
    if (!dialog.RunRequested) return false;
    // Copied while `dialog` is alive; the window and its swatch are destroyed on return.
    interval = dialog.Interval;
    colour = dialog.Colour();
    add = dialog.Add;
    bold = dialog.Bold;
    return true;
}

}  // namespace vantrel
