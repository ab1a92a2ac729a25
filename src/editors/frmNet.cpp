// The network properties window: its controls and places, the load step, updatefields, page
// switching, OK over the working copy, Cancel, default parameters, copy and paste of a network,
// Ctrl+A on the members page, and the handlers of the parameter, topology and style fields.
#include "editors/frmNet.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"
#include "toolkit/fonttable.h"
#include "toolkit/keypreview.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {

// Notes, for each key press, whether the control that receives it first is a text box.
class TextBoxKeys : public QObject {
public:
    // The verdict goes into a flag owned by the window, so KeyDown can read it without knowing
    // about this filter.
    TextBoxKeys(QObject* parent, bool& inTextBox) : QObject(parent), inTextBox_(inTextBox) {}

protected:
    // Qt offers an unaccepted key press to the parent widgets with the same event object.
    // Comparing with last_ keeps the answer given for the first receiver; otherwise a press
    // passing from a text box up to its page would overwrite true with false.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A later press may be allocated at the address of an earlier one, so the remembered
        // pointer is dropped on release. It is only compared, not dereferenced.
        if (e->type() == QEvent::KeyRelease) last_ = nullptr;
        if (e->type() == QEvent::KeyPress && e != last_) {
            last_ = e;
            const auto* combo = qobject_cast<QComboBox*>(watched);
            // A combo box counts as a text box only when it is editable; a plain drop-down leaves
            // the flag false, so Ctrl+A still reaches the members list from there.
            inTextBox_ = qobject_cast<QLineEdit*>(watched) || qobject_cast<QAbstractSpinBox*>(watched) ||
                         qobject_cast<QPlainTextEdit*>(watched) || qobject_cast<QTextEdit*>(watched) ||
                         (combo && combo->isEditable());
        }
        // The event is only observed: the base class returns false, so the key goes on to the
        // control as usual.
        return QObject::eventFilter(watched, e);
    }

private:
    bool& inTextBox_;
    const QEvent* last_ = nullptr;
};

}  // namespace

// Page shown last, 0 to 4 in the order of the top buttons. Command4_Click keeps it up to date and
// Load opens the window on it again.
int16_t NetEditorPage = 0;
// Selected row of List2 plus one, stored when the window closes; 0 means no row was selected, and
// Load then starts on the first unit.
int16_t NetEditorUnit = 0;
// Counts from one like the unit above; Load treats 0 as the first system.
int16_t NetEditorSystem = 0;

namespace {

// Window and page sizes, twips.
constexpr int kWindowWidthTw = 9375, kWindowHeightTw = 6525;
// The page is narrower than the frame around it, so it is centred: (6855 - 6570) / 2 gives 142
// twips on each side.
constexpr int kPageWidthTw = 6570, kPageHeightTw = 5055, kPageTopTw = 1260;
constexpr int kShapeLeftTw = 2400, kShapeTopTw = 600, kShapeWidthTw = 6855, kShapeHeightTw = 5820;

const QColor kWhite(255, 255, 255), kLightYellow(255, 255, 128);

// Rounds to the nearest pixel instead of cutting off. At 15 twips per pixel 9375 twips give 625
// pixels, and 1000 twips give 67, not 66.
int PxX(int twips) { return int(std::lround(TwipsToPixelsX(twips))); }
int PxY(int twips) { return int(std::lround(TwipsToPixelsY(twips))); }

// Places a control at left, top with width, height, all in twips of its parent.
template <class W>
W* Place(W* w, int left, int top, int width, int height) {
    // Position and size are rounded separately, so a right edge may lie a pixel away from the
    // rounded sum. At 15 twips per pixel, left 1900 and width 1000 give 127 + 67 = 194, while 2900
    // twips alone give 193.
    w->setGeometry(PxX(left), PxY(top), PxX(width), PxY(height));
    return w;
}

// Returns the widget with its own type, so that creating, naming and placing can be chained in one
// expression.
template <class W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Labels of 225 twips (15 pixels) end above the box placed 230 twips below their top.
QLabel* MakeLabel(QWidget* parent, const QString& name, const char* caption, int l, int t, int w, int h = 225) {
    return Place(Named(new QLabel(ToQ(L(caption)), parent), name), l, t, w, h);
}

QLineEdit* MakeBox(QWidget* parent, const QString& name, int l, int t, int w, int h = 285) {
    return Place(Named(new QLineEdit(parent), name), l, t, w, h);
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const char* caption, int l, int t, int w, int h) {
    auto* b = Place(Named(new QPushButton(ToQ(L(caption)), parent), name), l, t, w, h);
    // Qt makes buttons in a dialog auto-default, so Enter would press whichever of them has the
    // focus. Switching that off leaves Enter to the one default button, OK.
    b->setAutoDefault(false);
    return b;
}

QRadioButton* MakeOption(QWidget* parent, const QString& name, const char* caption, int l, int t, int w,
                         int h = 280) {
    return Place(Named(new QRadioButton(ToQ(L(caption)), parent), name), l, t, w, h);
}

// Unlike the other makers this one takes a caption that has already gone through L, because one
// caption on the style page is joined from several pieces.
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const std::string& caption, int l, int t, int w,
                     int h = 300) {
    return Place(Named(new QCheckBox(ToQ(caption), parent), name), l, t, w, h);
}

QGroupBox* MakeFrame(QWidget* parent, const QString& name, const char* caption, int l, int t, int w, int h) {
    return Place(Named(new QGroupBox(ToQ(L(caption)), parent), name), l, t, w, h);
}

QComboBox* MakeCombo(QWidget* parent, const QString& name, int l, int t, int w) {
    return Place(Named(new QComboBox(parent), name), l, t, w, 315);
}

void SetTip(QWidget* w, const char* tip) {
    // A null widget is accepted and skipped.
    if (w) w->setToolTip(ToQ(L(tip)));
}

// A label and the box it names share the tool tip.
void SetTips(QWidget* label, QWidget* box, const char* tip) {
    SetTip(label, tip);
    SetTip(box, tip);
}

// Both roles are set because a control may paint its ground with either, and autoFillBackground is
// needed for the colour to show instead of the parent's ground.
void SetBackColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Button, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A line edit paints its field with the Base role, so the Window and Button roles used for other
// controls would not colour it.
void SetBoxBackColour(QLineEdit* box, const QColor& colour) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, colour);
    box->setPalette(pal);
}

void SetBold(QPushButton* b, bool bold) {
    // Starts from the button's present font, so that family and size stay and only the weight
    // changes.
    QFont f = b->font();
    f.setBold(bold);
    b->setFont(f);
}

// The list's current entry (-1 none); a number outside the entries leaves none.
void SetListIndex(QListWidget* list, int index) {
    list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace

// The order matters. Everything after the first step works on Edit, the working copy, and the
// handlers are connected before Load so that the values it sets already run through them. Only OK
// hands Edit back, through InstallNetEdit; any other way out drops it.
frmNet::frmNet(QWidget* owner) : QDialog(owner) {
    Edit = TakeNetEdit();
    BuildWindow();
    ConnectHandlers();
    ConnectPageHandlers();
    Load();
}

// ---- The window ---------------------------------------------------------------------------------

void frmNet::BuildWindow() {
    setObjectName(QStringLiteral("frmNet"));
    setWindowTitle(ToQ(L("Propriedades de rede")));
    // With CustomizeWindowHint the title bar has just what is named here: a title and a close
    // button, without minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(MapFont("MS Sans Serif", 8, false, false));
    setFixedSize(PxX(kWindowWidthTw), PxY(kWindowHeightTw));

    Command2 = MakeButton(this, "Command2", "Parâmetros padrão", 2400, 40, 1695, 500);
    Command5 = MakeButton(this, "Command5", "Copiar rede", 4320, 40, 1095, 500);
    Command6 = MakeButton(this, "Command6", "Colar rede", 5520, 40, 1095, 500);
    Command3 = MakeButton(this, "Command3", "Cancelar", 6720, 40, 1095, 500);
    Command1 = MakeButton(this, "Command1", "OK", 8040, 40, 1215, 500);
    Command1->setDefault(true);
    // Nothing can be pasted until Command5_Click has filled slot0_ and enabled this button.
    Command6->setEnabled(false);

    Label13 = MakeLabel(this, "Label13", "Lista de todas as redes", 120, 360, 2175);
    List1 = Place(Named(new QListWidget(this), "List1"), 120, 600, 2175, 5715);
    // The systems list takes exactly the place of the networks list. Command4_Click decides which
    // of the two is visible, so both must keep the same geometry.
    Label12 = MakeLabel(this, "Label12", "Lista de todos os sistemas", 120, 360, 2175);
    List5 = Place(Named(new QListWidget(this), "List5"), 120, 600, 2175, 5715);
    Label12->hide();
    List5->hide();

    // Created before the page buttons and the pages because later siblings lie on top; made after
    // them, the frame would cover them and take their clicks.
    Shape1 = Place(Named(new QFrame(this), "Shape1"), kShapeLeftTw, kShapeTopTw, kShapeWidthTw, kShapeHeightTw);
    Shape1->setFrameShape(QFrame::Box);
    QPalette shadow = Shape1->palette();
    // A plain box frame is drawn in the WindowText colour, so the line is softened by giving that
    // role the palette's dark shade.
    shadow.setColor(QPalette::WindowText, shadow.color(QPalette::Dark));
    Shape1->setPalette(shadow);

    static const char* const pageCaptions[5] = {"Parâmetros", "Topologia", "Membros", "Sistemas", "Estilo"};
    // The steps of 1350 equal the button width, so the five buttons touch each other. Their index
    // is the page number used by tabframe, Command4_Click and NetEditorPage.
    static const int pageLefts[5] = {2450, 3800, 5150, 6500, 7850};
    for (int i = 0; i < 5; ++i) {
        Command4.Add(i, MakeButton(this, QStringLiteral("Command4_%1").arg(i), pageCaptions[i], pageLefts[i], 715,
                                   1350, 445));
        auto* page = Place(Named(new QWidget(this), QStringLiteral("tabframe_%1").arg(i)),
                           kShapeLeftTw + (kShapeWidthTw - kPageWidthTw) / 2, kPageTopTw, kPageWidthTw, kPageHeightTw);
        tabframe.Add(i, page);
    }
    BuildParameterPage(tabframe(0));
    BuildTopologyPage(tabframe(1));
    BuildMemberPage(tabframe(2));
    BuildSystemPage(tabframe(3));
    BuildStylePage(tabframe(4));

    // Keys reach the window before its controls; the preview is told whether a text box has the
    // key (this filter, installed later, sees each press first).
    new KeyPreview(this, [this](int keyCode, int shift) { KeyDown(keyCode, shift); });
    auto* boxes = new TextBoxKeys(this, keyInTextBox_);
    // findChildren goes through the whole tree as it stands now, so this has to follow the
    // building of the pages. A control created later would not be watched, and its key presses
    // would leave the flag unchanged.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(boxes);
}

void frmNet::BuildParameterPage(QWidget* p) {
    QLabel* label = MakeLabel(p, "Label1", "Nome da rede", 120, 60, 3000);
    Text1 = MakeBox(p, "Text1", 120, 290, 3000);
    SetTips(label, Text1, "Até 30 caracteres");

    // One table row describes a label and its box; box points at the window's member that receives
    // the new control, so the loop can fill Text2, Text3 and Text7 to Text9.
    struct Field {
        const char* labelName;
        const char* caption;
        QLineEdit** box;
        const char* boxName;
        const char* tip;
    };
    const Field fields[5] = {
        {"Label2", "Freqüência mínima (MHz)", &Text2, "Text2", "20 a 20 000 MHz"},
        {"Label3", "Máxima freqüência (MHz)", &Text3, "Text3", "20 a 20 000 MHz"},
        {"Label7", "Refratividade da superfície (N-Units)", &Text7, "Text7", "250 a 400 N-Units"},
        {"Label8", "Condutividade do solo (S/m)", &Text8, "Text8", "0.005 para solo médio"},
        {"Label9", "Permissividade média do solo", &Text9, "Text9", "15 para solo médio"},
    };
    for (int i = 0; i < 5; ++i) {
        // Rows are 580 twips apart: the fifth starts at 640 + 4 * 580 = 2960, its box at 3190 ends
        // at 3475, just above Frame2 at 3560.
        const int top = 640 + i * 580;
        QLabel* l = MakeLabel(p, fields[i].labelName, fields[i].caption, 120, top, 3150);
        *fields[i].box = MakeBox(p, fields[i].boxName, 120, top + 230, 1200);
        SetTips(l, *fields[i].box, fields[i].tip);
    }

    Frame2 = MakeFrame(p, "Frame2", "Polarização", 120, 3560, 3150, 640);
    // The index of each option is the number stored in Polarization, 1 for vertical and 0 for
    // horizontal, though vertical stands first. The captions given here are replaced at the end by
    // those of NetPolarizationName.
    Option1.Add(1, MakeOption(Frame2, "Option1_1", "Vertical", 120, 280, 1400));
    Option1.Add(0, MakeOption(Frame2, "Option1_0", "Horizontal", 1600, 280, 1400));

    Frame7 = MakeFrame(p, "Frame7", "Perda adicional", 120, 4280, 3150, 700);
    // The indexes 1 and 2 are the hundreds of StatMode, which is why there is no option 0: a
    // hundreds digit of 0 means that neither has been chosen.
    Option7.Add(1, MakeOption(Frame7, "Option7_1", "Cidade", 120, 300, 1000));
    Option7.Add(2, MakeOption(Frame7, "Option7_2", "Floresta", 1120, 300, 1000));
    Text20 = MakeBox(Frame7, "Text20", 2150, 270, 600);
    QLabel* percent = MakeLabel(Frame7, "Label10", "%", 2800, 300, 250);
    SetTips(percent, Text20, "0 a 100%");

    Frame3 = MakeFrame(p, "Frame3", "Modo estatístico", 3420, 60, 3030, 2050);
    // The first row of options stands clear of the frame's top edge.
    static const int modeLefts[4] = {120, 1500, 120, 1500}, modeTops[4] = {300, 300, 590, 590};
    for (int m = 0; m < 4; ++m)
        Option2.Add(m, MakeOption(Frame3, QStringLiteral("Option2_%1").arg(m), "", modeLefts[m], modeTops[m], 1350));
    // The option number is the statistical mode itself, kept in the lower two digits of StatMode,
    // so its name can be looked up by the same number.
    for (int m = 0; m < 4; ++m) Option2(m)->setText(ToQ(NetStatModeName(m)));
    const char* const pctCaptions[3] = {"% de tempo", "% de locais", "% de situações"};
    const char* const pctTips[3] = {"0.001 a 99.999%", "0.001 a 99.999% ", "0.001 a 99.999%"};
    // Same pattern as the field table above: the addresses of the members let one loop create
    // Text4, Text5 and Text6.
    QLineEdit** pctBoxes[3] = {&Text4, &Text5, &Text6};
    for (int i = 0; i < 3; ++i) {
        QLabel* l = MakeLabel(Frame3, QStringLiteral("Label%1").arg(4 + i), pctCaptions[i], 120, 930 + i * 360, 1600);
        *pctBoxes[i] = MakeBox(Frame3, QStringLiteral("Text%1").arg(4 + i), 1800, 900 + i * 360, 1000);
        SetTips(l, *pctBoxes[i], pctTips[i]);
    }

    Frame4 = MakeFrame(p, "Frame4", "Clima", 3420, 2180, 3030, 2800);
    // Climates count from 1 to 7, and the option index is the number stored in the record. The
    // last row starts at 310 + 6 * 335 = 2320 and still fits the frame's 2800 twips.
    for (int c = 1; c <= 7; ++c) {
        auto* o = MakeOption(Frame4, QStringLiteral("Option3_%1").arg(c), "", 120, 310 + (c - 1) * 335, 2850);
        o->setText(ToQ(NetClimateName(c)));
        Option3.Add(c, o);
    }
    Option1(0)->setText(ToQ(NetPolarizationName(0)));
    Option1(1)->setText(ToQ(NetPolarizationName(1)));
}

void frmNet::BuildTopologyPage(QWidget* p) {
    Check1 = MakeCheck(p, "Check1", L("Visível"), 240, 240, 2000);
    const char* const topologies[3] = {"Rede de voz (Controle/Subordinado/Repetidor)",
                                       "Rede de dados, topologia estrela (Mestre/Escravo)",
                                       "Rede de dados, cluster (Nó/Terminal)"};
    for (int t = 0; t < 3; ++t)
        Option4.Add(t, MakeOption(p, QStringLiteral("Option4_%1").arg(t), topologies[t], 240, 720 + t * 360, 6000, 300));
    Label14 = MakeLabel(p, "Label14", "Número máximo permitido de repetições ", 240, 1920, 3600);
    Text11 = MakeBox(p, "Text11", 3900, 1890, 800);
    SetTips(Label14, Text11, "0 a 20");
    Check2 = MakeCheck(p, "Check2", L("se uma estação é mestre, todas as outras são escravas"), 240, 2400, 6000);
    Check6 = MakeCheck(p, "Check6", L("Slave unidade deve ter uma antena direcional apontando para um mestre"), 240,
                       2760, 6000);
    // These two belong to topology 1 only; Option4_Click shows them when that topology is chosen.
    Check2->hide();
    Check6->hide();
}

void frmNet::BuildMemberPage(QWidget* p) {
    Label15 = MakeLabel(p, "Label15", "Lista de estações", 120, 60, 2600);
    List2 = Place(Named(new QListWidget(p), "List2"), 120, 300, 2700, 4650);
    Frame1 = MakeFrame(p, "Frame1", "", 2940, 60, 3510, 4890);
    MakeLabel(Frame1, "Label16", "Função", 120, 260, 3200);
    Combo2 = MakeCombo(Frame1, "Combo2", 120, 500, 3250);
    MakeLabel(Frame1, "Label17", "Sistema", 120, 900, 3200);
    Combo3 = MakeCombo(Frame1, "Combo3", 120, 1140, 3250);
    Frame5 = MakeFrame(Frame1, "Frame5", "Altura da antena (m)", 120, 1560, 3270, 1200);
    Option5.Add(0, MakeOption(Frame5, "Option5_0", "Sistema", 120, 260, 1400));
    Option5.Add(1, MakeOption(Frame5, "Option5_1", "Outro", 120, 620, 1000));
    SetTip(Option5(1), "0.5 a 2999m");
    Text17 = MakeBox(Frame5, "Text17", 1200, 590, 900);
    Label20 = MakeLabel(Frame5, "Label20", "", 1560, 260, 1600);
    Frame6 = MakeFrame(Frame1, "Frame6", "Direção da antena", 120, 2880, 3270, 1900);
    Combo5 = MakeCombo(Frame6, "Combo5", 120, 260, 3000);
    // Hidden at the start, though Load fills it: entry 0 is the fixed direction and entry u is
    // unit u.
    Combo5->hide();
    Label30 = MakeLabel(Frame6, "Label30", "Azimute ", 120, 690, 1750);
    Text24 = MakeBox(Frame6, "Text24", 1900, 660, 1000);
    SetTips(Label30, Text24, "0 to 359.9");
    Label34 = MakeLabel(Frame6, "Label34", "Ângulo de elevação", 120, 1040, 1750);
    Text25 = MakeBox(Frame6, "Text25", 1900, 1010, 1000);
    SetTips(Label34, Text25, "-90 to 90");
    Command10 = MakeButton(Frame6, "Command10", "Visualizar diagrama", 120, 1400, 2200, 400);
}

void frmNet::BuildSystemPage(QWidget* p) {
    Combo1 = MakeCombo(p, "Combo1", 120, 60, 4500);
    Combo6 = MakeCombo(p, "Combo6", 4800, 60, 800);
    QLabel* l = MakeLabel(p, "Label11", "Nome do sistema", 120, 500, 3000);
    Text10 = MakeBox(p, "Text10", 120, 740, 4000);
    SetTips(l, Text10, "Até 30 caracteres");

    // Shared columns of the page: value box, second box in another unit, and the unit's label.
    // Labels start at 120 and are kBoxL - 180 wide, so they end at 2990, 60 twips before the box.
    constexpr int kBoxL = 3050, kBoxW = 950, kBox2L = 4100, kBox2W = 900, kUnitL = 5050;
    l = MakeLabel(p, "Label19", "Potência de transmissão (Watt)", 120, 1130, kBoxL - 180);
    Text12 = MakeBox(p, "Text12", kBoxL, 1100, kBoxW);
    SetTips(l, Text12, "1.0E-12 a 1.0E+6 Watts");
    Text21 = MakeBox(p, "Text21", kBox2L, 1100, kBox2W);
    // The same power range as in the tip of Text12: 1.0E+6 W is 10 * log10(1.0E+9 mW) = 90 dBm,
    // and 1.0E-12 W is -90 dBm. A change to one tip needs the other changed too.
    SetTip(Text21, "-90 a 90 dBm");
    MakeLabel(p, "Label27", "(dBm)", kUnitL, 1130, 700);

    Label18 = MakeLabel(p, "Label18", "Limiar do receptor", 120, 1500, kBoxL - 180);
    Text13 = MakeBox(p, "Text13", kBoxL, 1470, kBoxW);
    SetTips(Label18, Text13, "0.01 a 2000 microVolt");
    Text22 = MakeBox(p, "Text22", kBox2L, 1470, kBox2W);
    MakeLabel(p, "Label28", "(dBm)", kUnitL, 1500, 700);

    l = MakeLabel(p, "Label22", "Perda de linha (dB)", 120, 1870, kBoxL - 180);
    Text14 = MakeBox(p, "Text14", kBoxL, 1840, kBoxW);
    SetTips(l, Text14, "0 a 500 dB");
    MakeLabel(p, "Label31", "( Cabo+cavidades+conectores )", kBox2L, 1870, 2450);

    MakeLabel(p, "Label23", "Tipo de antena", 120, 2240, kBoxL - 180);
    Combo4 = MakeCombo(p, "Combo4", kBoxL, 2210, 1950);
    Command9 = MakeButton(p, "Command9", "Visualizar", kUnitL, 2190, 1000, 360);

    l = MakeLabel(p, "Label24", "Ganho da antena (dBi)", 120, 2650, kBoxL - 180);
    Text15 = MakeBox(p, "Text15", kBoxL, 2620, kBoxW);
    SetTips(l, Text15, "-50 a 100dBi");
    Text23 = MakeBox(p, "Text23", kBox2L, 2620, kBox2W);
    // dBd is dBi less about 2.15, so the -50 to 100 dBi of Text15 become roughly -52 to 97 here.
    SetTip(Text23, "-52 a 97dBd");
    MakeLabel(p, "Label29", "(dBd)", kUnitL, 2650, 700);

    l = MakeLabel(p, "Label25", "Altura da antena (m)", 120, 3020, kBoxL - 180);
    Text16 = MakeBox(p, "Text16", kBoxL, 2990, kBoxW);
    SetTips(l, Text16, "0.5 a 2999m");
    MakeLabel(p, "Label32", "( Acima do solo )", kBox2L, 3020, 2450);

    l = MakeLabel(p, "Label26", "Perda de cabo adicional (dB/m)", 120, 3390, kBoxL - 180);
    Text19 = MakeBox(p, "Text19", kBoxL, 3360, kBoxW);
    SetTips(l, Text19, "0 a 1000 dB/m");
    MakeLabel(p, "Label33", "( se a altura da antena difere )", kBoxL, 3680, 3200);

    Command7 = MakeButton(p, "Command7", "Inserir em radiosys.dat", 120, 4300, 3000, 450);
    Command8 = MakeButton(p, "Command8", "Remover de radiosys.dat", 3300, 4300, 3000, 450);
}

void frmNet::BuildStylePage(QWidget* p) {
    Frame8 = MakeFrame(p, "Frame8", "Modo de propagação", 120, 60, 6330, 1100);
    // The quoted term stays outside L, so it reads the same in every language while the parts
    // around it are translated.
    Check5 = MakeCheck(Frame8, "Check5", L("Utilizar ") + "\"Two Rays\"" + L(" para linha de visada"), 120, 300, 6000);
    Option6.Add(0, MakeOption(Frame8, "Option6_0", "Normal", 360, 660, 1600, 300));
    Option6.Add(1, MakeOption(Frame8, "Option6_1", "Interferência", 2100, 660, 2000, 300));
    // The choice between the two means something only while Check5 is ticked; Check5_Click enables
    // them.
    Option6(0)->setEnabled(false);
    Option6(1)->setEnabled(false);

    struct Row {
        int index;
        const char* caption;
        QColor colour;
        int top;
    };
    // The index is the number of the tick box: 3 green, 2 yellow, 1 red. The rows run from the
    // strongest signal to the weakest, so the indexes count down.
    const Row rows[3] = {{3, "Mostre uma linha verde se o sinal RX relativo for >=", QColor(128, 255, 128), 1350},
                         {2, "ou mostre uma linha amarela se o sinal RX relativo for >=", QColor(255, 255, 128), 1770},
                         {1, "ou mostre uma linha vermelha", QColor(255, 128, 128), 2190}};
    for (const Row& r : rows) {
        auto* c = MakeCheck(p, QStringLiteral("Check3_%1").arg(r.index), L(r.caption), 120, r.top, 5000);
        SetBackColour(c, r.colour);
        Check3.Add(r.index, c);
        // The limit boxes are numbered one below their colour: Text18(2) is the green limit and
        // Text18(1) the yellow one. Red takes what is left and has no limit.
        if (r.index > 1) Text18.Add(r.index - 1, MakeBox(p, QStringLiteral("Text18_%1").arg(r.index - 1), 5250, r.top, 700));
    }
    Check4 = MakeCheck(p, "Check4", L("Mostre linhas com fundo escuro"), 120, 2700, 5000);
    Label21 = MakeLabel(p, "Label21", "", 120, 3200, 6300, 900);
    // The label's long text is set in Load; without wrapping it would run past the page's right
    // edge.
    Label21->setWordWrap(true);
    Label21->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// ---- Handlers -----------------------------------------------------------------------------------

NetRecord* frmNet::Current() {
    // Networks count from 1, so slot 0 of Nets is not a network. Handlers must test for null,
    // which is what they get when there are no networks: CurrentNet is then 1 and NetCount 0.
    if (CurrentNet < 1 || CurrentNet > Edit.Tables.NetCount()) return nullptr;
    return &Edit.Tables.Nets[size_t(CurrentNet)];
}

// True on the three pages that show the networks list, with a valid network selected. It guards
// the default, copy and paste buttons, which stay visible on the systems and style pages but do
// nothing there.
bool frmNet::NetListActive() const {
    return NetEditorPage >= 0 && NetEditorPage <= 2 && CurrentNet >= 1 && CurrentNet <= Edit.Tables.NetCount();
}

void frmNet::ConnectHandlers() {
    connect(List1, &QListWidget::currentRowChanged, this, [this](int) { List1_Click(); });
    connect(List2, &QListWidget::currentRowChanged, this, [this](int row) {
        // While updatefields refills the page it clears and restores the current row with
        // BusyState at 1. Ignoring those two changes avoids needless refreshes; updatefields calls
        // ShowMemberPanel itself afterwards.
        if (BusyState == 0) ShowMemberPanel(row);
    });
    Command4.Connect(&QPushButton::clicked, [this](int i) { Command4_Click(i); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command5, [this] { Command5_Click(); });
    OnClick(Command6, [this] { Command6_Click(); });

    OnChange(Text1, [this] {
        NetRecord* r = Current();
        if (!r) return;
        // The box may hold more text than the record. The name is trimmed first and then cut, so
        // leading blanks do not use up the width.
        const std::string name = TrimText(FromQ(Text1->text())).substr(0, NetNameWidth);
        r->Name = FixedWidthText(name, NetNameWidth);
        // The list shows the short name, the record the fixed-width one. Network k stands in row k
        // - 1, hence the minus one.
        ListSet(List1, CurrentNet - 1, name);
    });
    OnChange(Text2, [this] { FrequencyChange(Text2, &NetRecord::MinFx); });
    OnChange(Text3, [this] { FrequencyChange(Text3, &NetRecord::MaxFx); });
    OnChange(Text4, [this] { NumberChange(Text4, &NetRecord::PctTime, 0.001, 99.999); });
    OnChange(Text5, [this] { NumberChange(Text5, &NetRecord::PctLocations, 0.001, 99.999); });
    OnChange(Text6, [this] { NumberChange(Text6, &NetRecord::PctSituations, 0.001, 99.999); });
    OnChange(Text7, [this] { NumberChange(Text7, &NetRecord::Refractivity, 250, 400); });
    OnChange(Text8, [this] { NumberChange(Text8, &NetRecord::Conductivity, 0.0001, 10000); });
    OnChange(Text9, [this] { NumberChange(Text9, &NetRecord::Permittivity, 0.0001, 10000); });
    OnChange(Text11, [this] {
        // The box is checked even when there is no current network; only the storing depends on
        // one.
        const double hops = CheckNumericBox(0, 20, Text11);
        if (NetRecord* r = Current()) r->MaxHops = CInt(hops);
    });
    OnChange(Text20, [this] { Text20_Change(); });
    // Nothing is stored here: OK reads both limits. Their range suits the style bytes, where a
    // limit is held with 50 added in seven bits, so -49 to 49 become 1 to 99.
    Text18.Connect(&QLineEdit::textChanged, [this](int i) { CheckNumericBox(-49, 49, Text18(i)); });

    // The clicked signal comes from the chosen button alone, whereas toggled would also run for
    // the button that loses the mark and could store the wrong index.
    Option1.Connect(&QRadioButton::clicked, [this](int i) {
        if (NetRecord* r = Current()) r->Polarization = int16_t(i);
    });
    Option2.Connect(&QRadioButton::clicked, [this](int m) { Option2_Click(m); });
    Option3.Connect(&QRadioButton::clicked, [this](int c) {
        if (NetRecord* r = Current()) r->Climate = int16_t(c);
    });
    Option4.Connect(&QRadioButton::clicked, [this](int t) { Option4_Click(t); });
    Option7.Connect(&QRadioButton::clicked, [this](int k) { Option7_Click(k); });
    OnClick(Check1, [this] { Check1_Click(); });
    OnClick(Check5, [this] { Check5_Click(); });
    // Belongs to the whole working copy, not to one network, so no current record is needed.
    OnClick(Check6, [this] { Edit.SlaveAimsAtMaster = CheckValue(Check6) == 1; });
}

// The pointer to member lets one method serve both the minimum and the maximum frequency. The two
// are stored independently and not compared with each other.
void frmNet::FrequencyChange(QLineEdit* box, float NetRecord::*field) {
    const double value = CheckNumericBox(0.1, 100000, box);
    NetRecord* r = Current();
    if (!r) return;
    r->*field = float(value);
    // The box accepts what lies outside the range the tip names, on a light yellow ground.
    const float stored = r->*field;
    // The bounds themselves count as inside. An entry of 20000 stays white; 30000 is stored all
    // the same but turns the box yellow.
    SetBoxBackColour(box, stored >= 20 && stored <= 20000 ? kWhite : kLightYellow);
}

// Shared by the plain numeric fields; the caller gives the limits, which for conductivity and
// permittivity are wider than the typical values their tips suggest.
void frmNet::NumberChange(QLineEdit* box, float NetRecord::*field, double minimum, double maximum) {
    const double value = CheckNumericBox(minimum, maximum, box);
    if (NetRecord* r = Current()) r->*field = float(value);
}

void frmNet::Text20_Change() {
    const double lossPct = CheckNumericBox(0, 100, Text20);
    // The loss percentages lie in an array of their own beside Nets, so its size is checked
    // separately from the number of networks.
    if (CurrentNet < 1 || size_t(CurrentNet) >= Edit.Tables.NetUrbanTree.size()) return;
    Edit.Tables.NetUrbanTree[size_t(CurrentNet)] = lossPct;
    NetRecord* r = Current();
    if (!r) return;
    if (lossPct > 0) {
        // The hundreds of StatMode say which option was chosen before: 203 gives 2 and selects
        // Option7(2), while 3 gives 0 and falls through to the default below.
        const int kind = r->StatMode / 100;
        if (kind >= 1 && Option7.Exists(kind)) SetOptionValue(Option7(kind), true);
        // A loss above zero needs a kind, so option 1 is taken when neither is marked.
        if (!Option7(1)->isChecked() && !Option7(2)->isChecked()) SetOptionValue(Option7(1), true);
    } else {
        // A zero loss clears the marks only. This method does not touch StatMode, and
        // Option7_Click ignores an unmarked option, so the hundreds survive and the same kind
        // returns when a loss is entered again.
        SetOptionValue(Option7(1), false);
        SetOptionValue(Option7(2), false);
    }
}

void frmNet::Option2_Click(int m) {
    // Replaces the lower two digits and keeps the hundreds: 203 with m = 1 becomes 201.
    if (NetRecord* r = Current()) r->StatMode = int16_t((r->StatMode / 100) * 100 + m);
    // The modes use different percentages: time from mode 1 up, locations only in mode 3,
    // situations in every mode. This also runs without a current network, so the boxes follow the
    // option in any case.
    Text4->setEnabled(m > 0);
    Text5->setEnabled(m == 3);
    Text6->setEnabled(true);
}

void frmNet::Option7_Click(int k) {
    NetRecord* r = Current();
    // An option being cleared must not write its number, hence the test that it is still marked.
    if (!r || !Option7(k) || !Option7(k)->isChecked()) return;
    // The counterpart of Option2_Click: it keeps the lower two digits and replaces the hundreds,
    // so 203 with k = 1 becomes 103.
    r->StatMode = int16_t(r->StatMode % 100 + 100 * k);
}

void frmNet::Option4_Click(int t) {
    NetRecord* r = Current();
    if (r) {
        // Flags holds the topology in its low byte and the visible flag above it. The old topology
        // has to be masked out first; or-ing 2 onto an existing 1 would give 3.
        r->Flags = int16_t((r->Flags & NetVisibleFlag) | t);
        // The hop count is shown from the record because the box may still hold the number of
        // another network.
        if (t == 2) SelectAllText(std::to_string(r->MaxHops), Text11);
    }
    // The hop limit applies to topology 2 and the two master and slave ticks to topology 1;
    // topology 0 hides both groups.
    Label14->setVisible(t == 2);
    Text11->setVisible(t == 2);
    Check2->setVisible(t == 1);
    Check6->setVisible(t == 1);
}

void frmNet::Check1_Click() {
    NetRecord* r = Current();
    if (!r) return;
    if (CheckValue(Check1) == 1)
        r->Flags = int16_t(r->Flags | NetVisibleFlag);
    else
        r->Flags = int16_t(r->Flags & 255);
}

void frmNet::Check5_Click() {
    const bool on = CheckValue(Check5) == 1;
    Option6(0)->setEnabled(on);
    Option6(1)->setEnabled(on);
}

// ---- Load ---------------------------------------------------------------------------------------

void frmNet::Load() {
    // Comes first, so that the three labels below end up with the text built here, unit sign
    // included.
    TranslateForm(this);
    Label30->setText(ToQ(L("Azimute ") + " (" + DegreeSign + ")"));
    Label34->setText(ToQ(L("Ângulo de elevação") + " (" + DegreeSign + ")"));
    Label18->setText(ToQ(L("Limiar do receptor") + " (" + MicrovoltSign + ")"));
    bool setMaster = false;
    // The tick needs both a setting that can be parsed and the value true; a missing setting reads
    // as False. Closing writes it back.
    if (ParseFlag(GetSettingValue("SetMaster", "False"), setMaster) && setMaster) SetCheckValue(Check2, 1);
    if (Edit.SlaveAimsAtMaster) SetCheckValue(Check6, 1);
    // Every picture repainted from its bitmap, through the drawing's owner.
    if (!netDrawing_) netDrawing_.emplace();
    const int16_t nets = int16_t(Edit.Tables.NetCount());
    // The upper bound is applied before the lower one, so an empty table gives 1 rather than 0.
    // Current then returns null, as 1 is above NetCount.
    CurrentNet = std::max<int16_t>(std::min<int16_t>(CurrentNet, nets), 1);

    for (const std::string& name : AntennaListNames()) ListAdd(Combo4, name);
    Combo4->setCurrentIndex(Combo4->count() > 0 ? 0 : -1);

    // Both lists are filled in table order, so row s - 1 is system s in each of them.
    for (int s = 1; s <= Edit.Tables.SystemCount(); ++s) {
        const std::string name = TrimText(Edit.Tables.Systems[size_t(s)].Name);
        ListAdd(Combo3, name);
        ListAdd(List5, name);
    }
    SetListIndex(List5, std::max<int>(1, NetEditorSystem) - 1);

    // Filled before a row is selected below, because SetListIndex accepts only rows that exist.
    for (int k = 1; k <= nets; ++k) ListAdd(List1, TrimText(Edit.Tables.Nets[size_t(k)].Name));

    // The fixed direction comes first, which makes the entry number equal to the unit number for
    // everything after it.
    ListAdd(Combo5, L("Fixo") + " (" + DegreeSign + ")");
    for (int u = 1; u <= Edit.Tables.UnitCount(); ++u) {
        const UnitRecord& unit = Edit.Tables.Units[size_t(u)];
        ListAdd(Combo5, unit.Name);
        // Passing List2 as parent appends the item, so unit u stands in row u - 1. Bit 0 of the
        // unit's flags marks it as enabled; without it the name gets a suffix.
        auto* item = new QListWidgetItem(ToQ(unit.Name + ((unit.Flags & 1) ? "" : L(" (Desabilitado)"))), List2);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a tick box only once an item has a check state. The real membership is set per
        // network by updatefields.
        item->setCheckState(Qt::Unchecked);
    }

    // Each of the first two bytes holds a limit in its low seven bits, with 50 added, and a tick
    // in its top bit: 178 is 128 + 50, so ticked with a limit of 0 dB. The pairs are crossed: byte
    // 0 has the yellow limit and the red tick, byte 1 the green limit and the yellow tick, byte 2
    // the green tick and, in bit 0, the dark ground.
    const std::array<uint8_t, 3>& style = Edit.NetStyle;
    SelectAllText(std::to_string((style[0] & 127) - 50), Text18(1));
    SelectAllText(std::to_string((style[1] & 127) - 50), Text18(2));
    for (int i = 1; i <= 3; ++i) SetCheckValue(Check3(i), style[size_t(i - 1)] >= 128 ? 1 : 0);
    SetCheckValue(Check4, (style[2] & 1) ? 1 : 0);

    // Values 0 and 1 mean that the mode is on and name its option; from 2 up it is off, and option
    // 0 is only preselected for when Check5 is ticked.
    if (Edit.TwoRayMode >= 2) {
        SetOptionValue(Option6(0), true);
    } else {
        SetCheckValue(Check5, 1);
        SetOptionValue(Option6(std::clamp<int32_t>(Edit.TwoRayMode, 0, 1)), true);
    }

    // Selecting a row that is already current sends no signal, so the fields would stay empty; in
    // that case the handler is called directly.
    if (List1->currentRow() == CurrentNet - 1)
        List1_Click();
    else
        SetListIndex(List1, CurrentNet - 1);
    Label21->setText(ToQ(L("Perceba que se a topologia de rede é cluster e o número de saltos é >0 ") +
                         L("então a cor amarela não é utilizada e o limiar passa a ser 0 para verde e vermelho")));
    // Selected after the network, since updatefields restores whatever row it finds in this list.
    SetListIndex(List2, std::max<int>(1, NetEditorUnit) - 1);
    Frame7->setVisible(!LandcoverOn);
    // The stored page is limited to 0 to 4 because Command4_Click, given another index, would hide
    // every page.
    Command4_Click(std::clamp<int>(NetEditorPage, 0, 4));
    for (int i = 0; i <= 99; ++i) ListAdd(Combo6, FormatNumber(i, "00"));
    SetRadioSysDat(RadioSysLib);
}

void frmNet::List1_Click() {
    const int k = List1->currentRow() + 1;
    // A cleared selection arrives as row -1, hence k = 0, and leaves CurrentNet and the fields as
    // they were.
    if (k < 1 || k > Edit.Tables.NetCount()) return;
    CurrentNet = int16_t(k);
    updatefields();
}

// Shows the current network on the first three pages. Setting a box runs its handler, which writes
// to the record of CurrentNet, so callers must set CurrentNet before they call; otherwise values
// of one network would land in another.
void frmNet::updatefields() {
    const int nets = Edit.Tables.NetCount();
    if (nets < 1) return;
    const int n = std::clamp<int>(CurrentNet, 1, nets);
    const NetRecord& r = Edit.Tables.Nets[size_t(n)];
    // The boxes' handlers store what they read back, so take the values before the first is set.
    const NetRecord shown = r;
    // Read ahead for the same reason: the handler of Text20 writes to this very entry. A network
    // beyond the array's end shows 0.
    const double urbanTree = size_t(n) < Edit.Tables.NetUrbanTree.size() ? Edit.Tables.NetUrbanTree[size_t(n)] : 0;
    SelectAllText(TrimText(shown.Name), Text1);
    SelectAllSingle(shown.MinFx, Text2);
    SelectAllSingle(shown.MaxFx, Text3);
    SelectAllSingle(shown.PctTime, Text4);
    SelectAllSingle(shown.PctLocations, Text5);
    SelectAllSingle(shown.PctSituations, Text6);
    SelectAllSingle(shown.Refractivity, Text7);
    SelectAllSingle(shown.Conductivity, Text8);
    SelectAllSingle(shown.Permittivity, Text9);
    SelectAllText(urbanTree, Text20);
    for (QLineEdit* box : {Text21, Text22, Text23}) SelectAllText(TrimText(FromQ(box->text())), box);

    // From here on the live record counts, not the copy, because the handlers of the boxes may
    // have changed it in the meantime.
    const NetRecord& now = Edit.Tables.Nets[size_t(n)];
    // The record's numbers are limited to options that exist, so an odd value still marks one: a
    // climate of 0 shows as 1, a StatMode of 203 shows mode 3.
    SetOptionValue(Option1(std::clamp<int>(now.Polarization, 0, 1)), true);
    SetOptionValue(Option3(std::clamp<int>(now.Climate, 1, 7)), true);
    SetOptionValue(Option2(std::clamp<int>(now.StatMode % 100, 0, 3)), true);

    // Tells the handler of List2 to ignore the row changes made until this is 0 again.
    BusyState = 1;
    const int remembered = List2->currentRow();
    Combo2->clear();
    // Set before NetTopologyNames, which takes no argument, and before RoleNames is read for the
    // new list of roles.
    CurrentTopology = int16_t(now.Flags & 255);
    NetTopologyNames();
    for (const std::string& role : RoleNames)
        if (!role.empty()) ListAdd(Combo2, role);
    // Limited by the table and by the list, because item returns null for a row that does not
    // exist.
    for (int u = 1; u <= Edit.Tables.UnitCount() && u <= List2->count(); ++u) {
        // Bit 0x80 of the role marks a unit as a member of the network. The range is tested first,
        // so a pair outside the table counts as no member.
        const bool member = Edit.Tables.NetRole.InRange(n, u) && (Edit.Tables.NetRole(n, u) & 0x80);
        List2->item(u - 1)->setCheckState(member ? Qt::Checked : Qt::Unchecked);
    }
    List2->setCurrentRow(-1);
    SetListIndex(List2, remembered);
    BusyState = 0;
    // The one refresh of the member panel, made after the ticks and roles are complete. It may
    // receive -1 when no unit was selected.
    ShowMemberPanel(remembered);

    // Any bit above the low byte makes Flags greater than 255, so this reads the visible flag
    // without regard to the topology.
    SetCheckValue(Check1, Edit.Tables.Nets[size_t(n)].Flags > 255 ? 1 : 0);
    const int topology = Edit.Tables.Nets[size_t(n)].Flags & 255;
    if (Option4.Exists(topology)) {
        SetOptionValue(Option4(topology), true);
        // A topology chosen already runs no click: the relay box still shows this network.
        if (topology == 2) SelectAllText(std::to_string(Edit.Tables.Nets[size_t(n)].MaxHops), Text11);
    } else {
        // A topology number without an option, such as 5, is not replaced by a default: the marks
        // are cleared and the record keeps its number.
        for (int t = 0; t < 3; ++t) SetOptionValue(Option4(t), false);
    }
}

void frmNet::Command4_Click(int index) {
    for (int i = 0; i < 5; ++i) {
        QWidget* page = tabframe(i);
        if (i == index) {
            SetBold(Command4(i), true);
            // The fields are refreshed before the page appears. NetEditorPage still holds the
            // previous page during this call, as it is set at the end of the branch.
            updatefields();
            // Centred again in pixels from the real widths, which evens out the rounding of the
            // twips.
            page->move(Shape1->x() + (Shape1->width() - page->width()) / 2, page->y());
            page->setEnabled(true);
            page->show();
            page->raise();
            // Pages 0 to 2 work on a network and page 3 on a system, so each gets its list; the
            // style page shows neither.
            const bool systems = i == 3, lists = i <= 2;
            Label12->setVisible(systems);
            List5->setVisible(systems);
            Label13->setVisible(lists);
            List1->setVisible(lists);
            NetEditorPage = int16_t(i);
        } else {
            SetBold(Command4(i), false);
            page->hide();
            // Hidden pages are disabled as well, so their controls cannot act while another page
            // is in use.
            page->setEnabled(false);
        }
    }
}

// ---- OK, Cancel, the top row --------------------------------------------------------------------

void frmNet::Command1_Click() {
    // Starts with the defaults of NetStylePage; a limit that cannot be parsed as a number keeps
    // its default instead of stopping OK.
    NetStylePage page;
    bool ok = false;
    double v = ParseLocaleNumber(FromQ(Text18(1)->text()), &ok);
    if (ok) page.yellowDb = v;
    v = ParseLocaleNumber(FromQ(Text18(2)->text()), &ok);
    if (ok) page.greenDb = v;
    page.red = CheckValue(Check3(1)) == 1;
    page.yellow = CheckValue(Check3(2)) == 1;
    page.green = CheckValue(Check3(3)) == 1;
    page.darkBackground = CheckValue(Check4) == 1;
    // The style and the two-ray mode are collected only here, while the other pages have written
    // to Edit as they were changed. Both must be in Edit before it is installed below.
    Edit.NetStyle = StyleFromPage(Edit.NetStyle, page);
    Edit.TwoRayMode = TwoRayFromPage(CheckValue(Check5) == 1, Option6(1)->isChecked());
    // NetModified is only ever raised here; an OK without effect must not clear a mark left by an
    // earlier change.
    if (InstallNetEdit(Edit)) NetModified = true;
    accepted_ = true;
    Closing();
    accept();
}

// Goes through the overridden reject, the same path as the Esc key, so that Closing runs for both.
void frmNet::Command3_Click() { reject(); }

void frmNet::reject() {
    Closing();
    QDialog::reject();
}

// The dialog's own close handling may call reject, which calls Closing again; the flag in Closing
// makes the second call harmless.
void frmNet::closeEvent(QCloseEvent* e) {
    Closing();
    QDialog::closeEvent(e);
}

void frmNet::Closing() {
    // Runs its body once per window, whichever of OK, Cancel, Esc or the close button comes first.
    if (closing_) return;
    closing_ = true;
    // This tick and the selected unit are remembered even after Cancel, since they belong to the
    // window and not to the working copy.
    SaveSettingValue("SetMaster", CheckValue(Check2) == 1 ? "True" : "False");
    NetEditorUnit = int16_t(List2->currentRow() + 1);
}

void frmNet::Command2_Click() {
    if (!NetListActive()) return;
    // Changes the working copy only, so Cancel still undoes it. The refresh must follow, or the
    // boxes would go on showing the old values.
    SetNetDefaults(Edit.Tables, CurrentNet);
    updatefields();
}

void frmNet::Command5_Click() {
    if (!NetListActive()) return;
    // The copy lives in the window and is gone when it closes. Each new copy replaces the one
    // before, and it can be pasted several times.
    slot0_ = CopyNetSlot(Edit.Tables, CurrentNet);
    Command6->setEnabled(true);
}

void frmNet::Command6_Click() {
    // The test of slot0_ protects the dereference below.
    if (!NetListActive() || !slot0_) return;
    PasteNetSlot(Edit.Tables, CurrentNet, *slot0_);
    updatefields();
}

// ---- Keys ---------------------------------------------------------------------------------------

void frmNet::KeyDown(int keyCode, int shift) {
    // Ctrl must be the only modifier: Ctrl+Shift+A does nothing here, and neither does the key on
    // a page other than the members.
    if (keyCode != vbkey::A || shift != vbshift::Ctrl || NetEditorPage != 2) return;
    // In a text box Ctrl+A selects the box's text (its own key), nothing else.
    if (keyInTextBox_) return;
    const int remembered = List2->currentRow();
    int checked = 0;
    for (int i = 0; i < List2->count(); ++i) checked += List2->item(i)->checkState() == Qt::Checked ? 1 : 0;
    // Works as a switch: with 3 of 5 units ticked all 5 become ticked, and with 5 of 5 all are
    // cleared. An empty list counts 0 of 0, and the loop below has nothing to do.
    const Qt::CheckState mark = checked == List2->count() ? Qt::Unchecked : Qt::Checked;
    for (int i = 0; i < List2->count(); ++i) List2->item(i)->setCheckState(mark);
    // The ticks are changed for the whole list, but the unit whose details are shown stays the one
    // selected before.
    SetListIndex(List2, remembered);
}

// ---- Hooks of the members and systems pages ----------------------------------------------------

// ShowMemberPanel, updateheight, SetRadioSysDat and the other handlers of the members and systems
// pages are in frmNetPages.cpp.

// ---- The menu command ---------------------------------------------------------------------------

void ShowNetworkProperties(QWidget* owner, bool autoRedraw) {
    // Held over the window and what follows it: the network drawn anew takes the drawing's place;
    // otherwise each picture that had the drawing gets it back at the end, evaluated anew (with
    // what the window changed), and the others stay clear.
    const NetDrawingHold netDrawing;
    {
        // The inner block destroys the window, and with it the drawing it holds, before the
        // network is redrawn or cleared below.
        frmNet window(owner);
        RunModal(window);
    }
    if (autoRedraw)
        ShowNetwork(0);
    else
        ClearNetOverlays();
}

}  // namespace vantrel
