/*
 * Shows an antenna's gain pattern in a fixed-size dialog, either as a polar cut or as a shaded 3D
 * surface, both drawn into the same picture box. The constructor builds the controls and loads
 * them with ViewBusy set, which holds back drawing until the last step. Later changes to a box,
 * check or list entry redraw the flat plot from the View values. Both drawings store their result
 * in CleanPicture without a readout, so a click or arrow key can restore that copy and draw a new
 * readout over it. Closing saves the three colours and frees the copy.
 */
#include "editors/frmAntenna.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/waitcursor.h"
#include "editors/antennaview.h"
#include "geo/postext.h"
#include "link/linkbudget.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/imagefile.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/controls.h"
#include "toolkit/fonttable.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {

// The window's own font, and the size of the readout and pattern-name texts in points.
constexpr const char* kWindowFont = "MS Sans Serif";
constexpr double kWindowFontPt = 8.25;
constexpr double kReadoutFontPt = 9;

// Colour settings and their defaults.
constexpr uint32_t kDefaultGrid = VbRgb(100, 100, 100);
constexpr uint32_t kDefaultPlot = VbRgb(220, 220, 100);
constexpr uint32_t kDefaultBack = VbRgb(128, 175, 128);

// Side of the square view in pixels.
constexpr int kViewPx = 440;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
    auto* b = new QPushButton(ToQ(L(caption)), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box would
    // then press one of them.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, int x, int y) {
    auto* c = new QCheckBox(ToQ(L(caption)), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, 160, 20);
    return c;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, int x, int y, int w) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(x, y, w, 20);
    t->setAlignment(Qt::AlignRight);
    return t;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
    auto* l = new QLabel(ToQ(L(caption)), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, 16);
    return l;
}

// A number as the load writes it into a box: rounded to the given decimals, 0 for no number.
double BoxValue(double v, int decimals) { return std::isfinite(v) ? Round(v, decimals) : 0.0; }

}  // namespace

frmAntenna::frmAntenna(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAntenna"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(ToQ(L("Diagrama de irradiação")));
    setFont(MapFont(kWindowFont, kWindowFontPt, false, false));
    // The control column starts at 440 + 16 = 456, which makes the window 456 + 170 + 8 = 634
    // pixels wide.
    const int col = kViewPx + 16, colW = 170;
    setFixedSize(col + colW + 8, kViewPx + 16);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(8, 8, kViewPx, kViewPx);
    Picture1->SetAutoRedraw(true);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(col, 8, colW, 22);
    Frame1 = new QGroupBox(ToQ(L("Antena")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(col, 36, colW, 136);
    Label2 = MakeLabel(Frame1, "Label2", "Azimute ", 8, 16, 154);
    Text1 = MakeBox(Frame1, "Text1", 8, 32, 80);
    Label5 = MakeLabel(Frame1, "Label5", "Ângulo de elevação", 8, 56, 154);
    Text4 = MakeBox(Frame1, "Text4", 8, 72, 80);
    Label3 = MakeLabel(Frame1, "Label3", "Ganho", 8, 96, 154);
    Text2 = MakeBox(Frame1, "Text2", 8, 112, 80);
    Label4 = MakeLabel(this, "Label4", "Escala (dB)", col, 180, colW);
    Text3 = MakeBox(this, "Text3", col + 8, 196, 80);
    Check3 = MakeCheck(this, "Check3", "Vertical", col, 224);
    Check1 = MakeCheck(this, "Check1", "Mostrar grade", col, 246);
    Check2 = MakeCheck(this, "Check2", "Mostrar rótulos", col, 268);
    Command2 = MakeButton(this, "Command2", "Copiar para Área de Transf.", col, 296, colW, 25);
    Command3 = MakeButton(this, "Command3", "Cor do objeto", col, 326, colW, 25);
    Command4 = MakeButton(this, "Command4", "Cor da grade", col, 356, colW, 25);
    Command5 = MakeButton(this, "Command5", "Cor de fundo", col, 386, colW, 25);
    Command1 = MakeButton(this, "Command1", "3D", col, 416, colW, 25);
    Check1->setChecked(true);
    Check2->setChecked(true);
    EnableConversionClick(Text1, 2);
    EnableConversionClick(Text4, 2);

    // The four change handlers store their value even while ViewBusy is set; only the drawing is
    // skipped then. The load relies on this when it fills the boxes.
    OnChange(Text1, [this] {
        ViewAzt = static_cast<float>(CheckNumericBox(0, 360, Text1));
        DrawPatternPlot();
    });
    OnChange(Text4, [this] {
        ViewTilt = static_cast<float>(CheckNumericBox(-90, 90, Text4));
        DrawPatternPlot();
    });
    OnChange(Text2, [this] {
        ViewGain = static_cast<float>(CheckNumericBox(-1000, 1000, Text2));
        DrawPatternPlot();
    });
    OnChange(Text3, [this] {
        ViewScale = ScaleFromBox(CheckNumericBox(10, 100, Text3));
        DrawPatternPlot();
    });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { DrawPatternPlot(); });
    for (QCheckBox* c : {Check1, Check2, Check3}) OnClick(c, [this] { DrawPatternPlot(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command5, [this] { Command5_Click(); });
    Picture1->onMouseDown = [this](int, int, double x, double y) { Picture1_MouseDown(x, y); };
    // The window sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    if (owner) {
        const QRect area = owner->frameGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    // Load.
    TranslateForm(this);
    // Filling the list and the boxes below can run the handlers connected above. With this flag
    // set their DrawPatternPlot calls return at once, so nothing is drawn from half-loaded values.
    ViewBusy = true;
    // AntennaAzt also carries the mode: -1 lets the user choose antenna and direction, 0 or more
    // is a direction whose gain is shown at once, and another negative value such as -2 gives a
    // locked view without a readout. A direction that is not finite falls into the last case.
    if (!std::isfinite(AntennaAzt) || !std::isfinite(AntennaElv)) AntennaAzt = -2;
    for (const std::string& name : AntennaListNames()) ListAdd(Combo1, name);
    // The first entry stays selected when AntennaFile is empty or matches no name. The search runs
    // backwards and stops at its first hit, so among names differing only in case the last one
    // wins.
    Combo1->setCurrentIndex(0);
    const QString wanted = ToQ(AntennaFile);
    if (!wanted.isEmpty())
        for (int i = Combo1->count() - 1; i >= 0; --i)
            if (Combo1->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) {
                Combo1->setCurrentIndex(i);
                break;
            }

    GridColor = ColourFromSetting(GetSettingValue("AntGridColor", std::to_string(kDefaultGrid)), kDefaultGrid);
    PlotColor = ColourFromSetting(GetSettingValue("AntPlotColor", std::to_string(kDefaultPlot)), kDefaultPlot);
    Picture1->SetBackColor(
        ColourFromSetting(GetSettingValue("AntBackColor", std::to_string(kDefaultBack)), kDefaultBack));

    // Taken before the block below overwrites AntennaAzt with 0. From then on the mode survives
    // only in the enabled state of Combo1, which the mouse and arrow-key code test.
    const bool free = AntennaAzt == -1;
    for (QWidget* w : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text4),
                       static_cast<QWidget*>(Text2)})
        w->setEnabled(free);

    if (free) {
        // With both angles at 0 the drawing finds AntennaAzt >= 0 and starts with a readout at
        // azimuth 0, elevation 0.
        AntennaElv = 0;
        AntennaAzt = 0;
        ViewTilt = 0;
        ViewAzt = 0;
    } else if (Combo1->currentIndex() == 0) {
        ViewAzt = 0;
        ViewTilt = 0;
    } else {
        ViewAzt = Plot.AntAzt;
        ViewTilt = PlotAntElv;
    }

    // Writing the boxes also sets the gain and the scale: the load assigns neither ViewGain nor
    // ViewScale directly, but leaves them to the change handlers of Text2 and Text3.
    SelectAllText(BoxValue(ViewAzt, 2), Text1);
    SelectAllText(BoxValue(ViewTilt, 5), Text4);
    SelectAllText(BoxValue(AntennaGainA, 2), Text2);
    SelectAllText(20.0, Text3);

    // The units are added after TranslateForm has run, so it meets the captions without them.
    Label2->setText(Label2->text() + ToQ(" (" + DegreeSign + ")"));
    Label5->setText(Label5->text() + ToQ(" (" + DegreeSign + ")"));
    Label3->setText(Label3->text() + QStringLiteral(" (dBi)"));

    // Must be cleared first, as DrawPatternPlot does nothing while it is set.
    ViewBusy = false;
    DrawPatternPlot();
}

frmAntenna::~frmAntenna() { FreeCleanPicture(); }

uint32_t frmAntenna::BackgroundColor() const { return Picture1->BackColor(); }

// Asks for the pattern by its list name on each call, so the drawing methods fetch the slot once
// before their loops.
int16_t frmAntenna::CurrentSlot() const { return LoadAntennaPattern(FromQ(Combo1->currentText())); }

void frmAntenna::ApplyPlotScale() {
    // Left, top, right, bottom: the top is the larger value, so y grows upward as PolarPoint and
    // PointerDirection expect.
    Picture1->Scale(-kAntennaPlotExtent, kAntennaPlotExtent, kAntennaPlotExtent, -kAntennaPlotExtent);
}

// Prints text centred on (x, y) in the scale now in force and records the area it covers, so that
// DrawGainReadout can keep clear of it. The signed height puts the start on the upper edge even
// where y grows upward and h is negative; the rectangle needs absolute sizes.
void frmAntenna::PrintCentred(double x, double y, const std::string& text) {
    const double w = Picture1->TextWidth(text), h = Picture1->TextHeight(text);
    Picture1->SetCurrentX(x - w / 2);
    Picture1->SetCurrentY(y - h / 2);
    Picture1->Print(text);
    LabelRects.push_back(QRectF(x - std::fabs(w) / 2, y - std::fabs(h) / 2, std::fabs(w), std::fabs(h)));
}

// Clearing the pointer makes repeated calls harmless: done() and the destructor both come here.
void frmAntenna::FreeCleanPicture() {
    if (CleanPicture) UnloadBitmap(CleanPicture);
    CleanPicture = nullptr;
}

// Removes an earlier readout by putting back the stored drawing, flat or 3D. The scale is set
// again afterwards so that the next readout is placed in plot units.
void frmAntenna::RestoreCleanPicture() {
    if (CleanPicture) BitmapToPicture(*Picture1, CleanPicture);
    ApplyPlotScale();
}

// Redraws the flat plot from scratch: grid and labels, a reference curve, the pattern curve, then
// the stored copy and, if a direction is given, its readout. Setting the button to "3D" also tells
// Command1_Click that the flat plot is showing.
void frmAntenna::DrawPatternPlot() {
    if (ViewBusy) return;
    PictureBox& v = *Picture1;
    SetCtlCaption(Command1, std::string("3D"));
    v.SetAutoRedraw(true);
    ApplyPlotScale();
    v.Cls();
    LabelRects.clear();
    v.SetDrawMode(draw::CopyPen);
    v.SetDrawStyle(draw::Solid);
    v.SetFillStyle(draw::FillTransparent);
    v.SetDrawWidth(1);
    v.SetFont(UiFontName, UiFontSize, false, false);
    // Opaque text blanks the grid lines under a label; this works because each label is printed
    // after its own radial or ring.
    v.SetFontTransparent(false);
    v.SetForeColor(GridColor);

    const int k = OuterRingLevel(ViewGain);
    const bool vertical = Check3->isChecked();
    const int first = vertical ? -180 : 0, last = vertical ? 180 : 360;
    // Elevation runs the other way round from the plot angle: 0 lands at 90 (right), 90 at 0 (top)
    // and -90 at 180 (bottom).
    auto plotAngle = [vertical](int i) { return vertical ? 90.0 - i : double(i); };
    // The cut passes through the given direction when there is one; otherwise it goes through the
    // antenna's own azimuth at elevation 0.
    float cutAzimuth = ViewAzt, cutElevation = 0;
    if (AntennaAzt >= 0) {
        cutAzimuth = AntennaAzt;
        cutElevation = AntennaElv;
    }
    const bool grid = Check1->isChecked(), labels = Check2->isChecked();

    // Stops one step short of the end, because 360 falls on 0 and 180 on -180 and the label would
    // be printed twice.
    for (int i = first; i <= last - 10; i += 10) {
        const double p = plotAngle(i);
        if (grid) {
            const PlotXY a = PolarPoint(p, 0.08), b = PolarPoint(p, 1.02);
            v.Line(a.x, a.y, b.x, b.y);
        }
        if (labels) {
            const PlotXY at = PolarPoint(p, 1.05);
            PrintCentred(at.x, at.y, AngleLabel(i));
        }
    }

    // Adding 0.1f repeatedly does not land exactly on 1, so the limit of 1.01 makes sure the outer
    // ring is drawn. The loop gives eleven values, the first being the centre itself.
    for (float r = 0; r <= 1.01f; r += 0.1f) {
        if (grid) {
            v.SetCurrentX(0);
            v.SetCurrentY(r);
            // Each ring is 360 chords of one degree, starting from the top point set above.
            for (int a = 1; a <= 360; ++a) {
                const PlotXY q = PolarPoint(a, r);
                v.LineFromCurrent(q.x, q.y);
            }
        } else {
            v.SetCurrentX(0);
            v.SetCurrentY(r);
        }
        if (labels) PrintCentred(0, r, RingLabel(k, r, ViewScale));
    }

    v.SetForeColor(PlotColor);
    v.SetDrawWidth(3);
    const int16_t slot = CurrentSlot();
    // Draws one closed curve from a function giving the gain at degree i. The end value is
    // included, so the last segment returns to the starting point.
    auto drawCut = [&](auto gainAt) {
        for (int i = first; i <= last; ++i) {
            const PlotXY q = PolarPoint(plotAngle(i), PatternRadius(k, ViewGain, gainAt(i), ViewScale));
            if (i == first) {
                v.SetCurrentX(q.x);
                v.SetCurrentY(q.y);
            } else {
                v.LineFromCurrent(q.x, q.y);
            }
        }
    };
    // The first curve is a reference in the grid colour: the horizontal cut without tilt, or the
    // vertical cut with the azimuth at 0. The real cut is drawn over it, so the reference shows
    // only where the two differ.
    v.SetForeColor(GridColor);
    if (!vertical)
        drawCut([&](int i) { return AntennaGain(float(i), 0, ViewAzt, 0, slot); });
    else
        drawCut([&](int i) { return AntennaGain(0, float(i), 0, ViewTilt, slot); });
    v.SetForeColor(PlotColor);
    if (!vertical) {
        drawCut([&](int i) { return AntennaGain(float(i), cutElevation, ViewAzt, ViewTilt, slot); });
    } else {
        const float a = cutAzimuth > 360 ? cutAzimuth - 360 : cutAzimuth;
        drawCut([&](int i) { return AntennaGain(a, float(i), ViewAzt, ViewTilt, slot); });
    }

    if (labels && !vertical) {
        v.SetFont(kWindowFont, kReadoutFontPt, false, false);
        v.SetForeColor(GridColor);
        v.SetCurrentX(-1);
        v.SetCurrentY(1.08);
        v.Print(FromQ(Combo1->currentText()));
    }

    // Copied before the readout is drawn; otherwise RestoreCleanPicture would bring back the old
    // readout under each new one.
    CleanPicture = PictureToBitmap(v, CleanPicture, 0, 0, 0, 0);
    ApplyPlotScale();
    if (AntennaAzt >= 0) DrawGainReadout(AntennaAzt, AntennaElv);
    v.SetFontTransparent(true);
}

// Draws the direction line and the four text lines over the current picture without erasing
// anything, so callers that replace a readout must call RestoreCleanPicture first. Expects the
// plot scale to be in force.
void frmAntenna::DrawGainReadout(float azimuth, float elevation) {
    if (ViewBusy) return;
    PictureBox& v = *Picture1;
    v.SetFont(kWindowFont, kReadoutFontPt, false, false);
    // The inverse of the background keeps the readout apart from it: the default (128, 175, 128)
    // gives (127, 80, 127).
    const uint32_t inverted = (BackgroundColor() & 0xFFFFFFu) ^ 0xFFFFFFu;
    v.SetForeColor(inverted);
    double q = 0;
    if (!Check3->isChecked()) {
        q = RoundHalfEven(azimuth);
        // CursorAngle remembers the angle shown, so the next arrow key steps on from it. The clamp
        // keeps the conversion to 16 bits in range.
        CursorAngle = static_cast<int16_t>(std::clamp(q, -32768.0, 32767.0));
    } else {
        CursorAngle = static_cast<int16_t>(std::clamp(RoundHalfEven(elevation), -32768.0, 32767.0));
        // The same turn from elevation to plot angle as in DrawPatternPlot, which puts the line on
        // the matching radial.
        q = RoundHalfEven(90.0 - elevation);
    }
    const PlotXY end = PolarPoint(q, 1);
    v.Line(0, 0, end.x, end.y);

    // Four lines with their top-left corner at (-1, -0.8); where that block would meet an angle
    // or ring label it moves to the first free place inside the lower half of the rings.
    const std::vector<std::string> lines = ReadoutLines(azimuth, elevation);
    double widest = 0, tall = 0;
    for (const std::string& line : lines) {
        widest = std::max(widest, std::fabs(v.TextWidth(line)));
        tall += std::fabs(v.TextHeight(line));
    }
    const PlotXY places[] = {{-1, -0.8}, {-0.55, -0.2}, {-0.5, -0.12}, {-0.45, -0.3}, {-0.05, -0.2}};
    // This first place stays in use if all five candidates meet a label.
    ReadoutRect = QRectF(-1, -0.8 - tall, widest, tall);
    for (const PlotXY& at : places) {
        const QRectF r(at.x, at.y - tall, widest, tall);
        const bool free = std::none_of(LabelRects.begin(), LabelRects.end(), [&](const QRectF& l) { return l.intersects(r); });
        if (free) {
            ReadoutRect = r;
            break;
        }
    }
    // QRectF counts y downward, so its bottom() is the larger y, which is the upper edge on this
    // plot. For the first place with a height of 0.25 the rectangle spans -1.05 to -0.8 and the
    // text starts at -0.8.
    v.SetCurrentY(ReadoutRect.bottom());
    for (const std::string& line : lines) {
        // Only x is set again for each line; y is left to the advance that Print makes.
        v.SetCurrentX(ReadoutRect.left());
        v.Print(line);
    }
}

std::vector<std::string> frmAntenna::ReadoutLines(float azimuth, float elevation) const {
    // The pattern gives the gain relative to the antenna's maximum setting, so ViewGain is added
    // to get dBi.
    const double gain = ViewGain + AntennaGain(azimuth, elevation, ViewAzt, ViewTilt, CurrentSlot());
    return {
        L("Cursor:"),
        L("Azt ") + FormatNumber(azimuth, "0.0") + DegreeSign,
        L("Ângulo de elevação") + " " + FormatSigned(elevation, "0.0") + DegreeSign,
        L("Ganho ") + FormatSigned(gain, "0.0 dBi"),
    };
}

// Ignored in the locked modes, where Combo1 is disabled. The old readout goes before the position
// is tested, so a click outside the plot simply clears it.
void frmAntenna::Picture1_MouseDown(double x, double y) {
    if (ViewBusy || !Combo1->isEnabled()) return;
    if (CleanPicture) RestoreCleanPicture();
    float azimuth = 0, elevation = 0;
    if (!PointerDirection(x, y, Check3->isChecked(), azimuth, elevation)) return;
    DrawGainReadout(azimuth, elevation);
}

// Steps the readout by one degree, but only with Shift, Ctrl or Alt held. False hands the key
// back, so that a plain arrow still moves the caret in a text box; true means the key is used up,
// as it also is while a drawing is running.
bool frmAntenna::ArrowKey(int step, int shift) {
    if ((shift & (vbshift::Shift | vbshift::Ctrl | vbshift::Alt)) == 0 || !Combo1->isEnabled()) return false;
    if (ViewBusy) return true;
    if (CleanPicture) RestoreCleanPicture();
    const bool vertical = Check3->isChecked();
    CursorAngle = StepCursorAngle(CursorAngle, step, vertical);
    if (!vertical)
        DrawGainReadout(CursorAngle, 0);
    else
        DrawGainReadout(0, CursorAngle);
    return true;
}

// Installed on the child controls, so Escape and the modified arrows act here before a focused box
// or list can take them.
bool frmAntenna::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (k->key() == Qt::Key_Right || k->key() == Qt::Key_Left)
            if (ArrowKey(k->key() == Qt::Key_Right ? 1 : -1, VbShift(k->modifiers()))) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The filter sits on the children only; arrow keys delivered to the dialog itself are handled here
// by the same rule.
void frmAntenna::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) &&
        ArrowKey(event->key() == Qt::Key_Right ? 1 : -1, VbShift(event->modifiers())))
        return;
    QDialog::keyPressEvent(event);
}

// The caption names the view the button leads to and serves as the only record of which one is
// showing: "3D" means the flat plot is on screen.
void frmAntenna::Command1_Click() {
    if (ViewBusy) return;
    if (GetCtlCaption(Command1) == "3D")
        DrawPattern3D();
    else
        DrawPatternPlot();
    ViewBusy = false;
}

void frmAntenna::Command2_Click() {
    if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
    CopyPictureToClipboard(*Picture1, 0, 0, 0, 0);
    ApplyPlotScale();  // clicks keep reading plot positions
}

// Redraws the flat plot, as the other two colour buttons do, so picking a colour in the 3D view
// leads back to 2D.
void frmAntenna::Command3_Click() {
    PlotColor = static_cast<uint32_t>(PickColor(static_cast<int32_t>(PlotColor)));
    DrawPatternPlot();
}

void frmAntenna::Command4_Click() {
    GridColor = static_cast<uint32_t>(PickColor(static_cast<int32_t>(GridColor)));
    DrawPatternPlot();
}

// The background is set before the redraw because Cls fills with it, and the readout derives its
// own colour from it.
void frmAntenna::Command5_Click() {
    Picture1->SetBackColor(static_cast<uint32_t>(PickColor(static_cast<int32_t>(BackgroundColor()))));
    DrawPatternPlot();
}

// Draws rings, radials and the four direction labels in the plane of elevation 0, in pixels.
// Relies on the pixel scale and PatternViewSize set by DrawPattern3D, which calls it halfway
// through the surface.
void frmAntenna::DrawGrid3D(bool vertical) {
    PictureBox& v = *Picture1;
    v.SetDrawStyle(draw::Solid);
    v.SetForeColor(GridColor);
    QPoint p;
    if (Check1->isChecked()) {
        for (float r = 0; r <= 1.01f; r += 0.1f) {
            ProjectPatternPoint(0, 0, r, PatternViewSize, p);
            v.GdiMoveTo(p.x(), p.y());
            for (int a = 1; a <= 360; ++a) {
                ProjectPatternPoint(float(a), 0, r, PatternViewSize, p);
                v.GdiLineTo(p.x(), p.y());
            }
        }
        QPoint centre;
        ProjectPatternPoint(0, 0, 0, PatternViewSize, centre);
        for (int a = 0; a <= 350; a += 10) {
            ProjectPatternPoint(float(a), 0, 1.02f, PatternViewSize, p);
            v.GdiMoveTo(centre.x(), centre.y());
            v.GdiLineTo(p.x(), p.y());
        }
    }
    if (Check2->isChecked()) {
        const std::string texts[4] = {
            vertical ? "90" + DegreeSign : NorthLetter,
            vertical ? "0" + DegreeSign : EastLetter,
            vertical ? "-90" + DegreeSign : SouthLetter,
            vertical ? "180" + DegreeSign : WestLetter,
        };
        v.SetFontTransparent(true);
        for (int i = 0; i < 4; ++i) {
            // The labels go clockwise from the top in steps of 90 degrees. At radius 1.04 the
            // right one is centred at 220 + 220 x 1.04 x 0.91, about pixel 428 of 440.
            ProjectPatternPoint(float(i * 90), 0, 1.04f, PatternViewSize, p);
            PrintCentred(p.x(), p.y(), texts[i]);
        }
    }
    // Back to the pen without outline, as the facets of the upper half are still to come.
    v.SetDrawStyle(draw::TransparentPen);
}

// Draws the pattern as a surface of small filled facets, from the lowest elevation up. Heights
// toward the viewer grow with elevation, so later facets cover earlier ones and no depth sorting
// is needed. ViewBusy keeps other redraws out meanwhile.
void frmAntenna::DrawPattern3D() {
    PictureBox& v = *Picture1;
    LabelRects.clear();
    ViewBusy = true;
    SetCtlCaption(Command1, std::string("2D"));
    v.SetAutoRedraw(true);
    v.Cls();
    WaitCursor wait;

    v.ScalePixels();
    PatternViewSize = static_cast<float>(v.PixelWidth());
    v.SetDrawWidth(1);
    v.SetDrawMode(draw::CopyPen);
    v.SetFillStyle(draw::FillSolid);
    v.SetDrawStyle(draw::TransparentPen);

    const int16_t slot = CurrentSlot();
    const bool vertical = Check3->isChecked();
    const int k = OuterRingLevel(ViewGain);
    float w = ViewAzt;
    if (AntennaAzt >= 0) {
        // Used by the side view only: the azimuth difference is folded into -180 to 180, so 350
        // against 10 gives 340 and then -20.
        w = AntennaAzt - ViewAzt;
        if (w > 180) w -= 360;
        if (w < -180) w += 360;
    }

    // Holds the projected corners of the elevation row below, one for each azimuth from 0 to 360,
    // so each direction is computed only once.
    std::array<QPoint, 361> previous{};
    std::vector<QPoint> quad(4);
    for (int e = -90; e <= 90; ++e) {
        for (int a = 0; a <= 360; ++a) {
            quad[2] = previous[static_cast<size_t>(a)];
            double g = 0;
            if (!vertical) {
                g = AntennaGain(float(a), float(e), ViewAzt, ViewTilt, slot);
            } else {
                float a2 = 0, e2 = 0;
                SideViewDirection(float(a), float(e), a2, e2);
                g = AntennaGain(a2, e2, w, ViewTilt, slot);
            }
            const float r = static_cast<float>(PatternRadius(k, ViewGain, g, ViewScale));
            const float z = ProjectPatternPoint(float(a), float(e), r, PatternViewSize, quad[3]);
            // The first row and the first column only supply corners. The remaining steps give 180
            // x 360 = 64800 facets.
            if (a > 0 && e > -90) {
                v.SetFillColor(FacetColour(PlotColor, ShadeLevel(z, PatternViewSize)));
                v.GdiPolygon(quad);
            }
            // The newest two corners become the left edge of the next facet. The old previous[a]
            // is already in quad[2], so it can be overwritten now. The order of the four corners
            // runs round the facet, which keeps its sides from crossing.
            quad[0] = quad[3];
            quad[1] = quad[2];
            previous[static_cast<size_t>(a)] = quad[3];
        }
        // The grid goes in after the lower half, so the upper half of the pattern hides the parts
        // of it that lie behind.
        if (e == 0) DrawGrid3D(vertical);
    }

    // The direction line of a later readout needs a visible pen, so the facet settings are undone
    // before the copy and the change back to plot units.
    v.SetDrawStyle(draw::Solid);
    v.SetFillStyle(draw::FillTransparent);
    CleanPicture = PictureToBitmap(v, CleanPicture, 0, 0, 0, 0);
    ApplyPlotScale();
    ViewBusy = false;
}

// Escape arrives here through reject(). The flag makes a second call skip the saving, and the
// colours are stored as decimal text, the form ColourFromSetting reads at the next load.
void frmAntenna::done(int result) {
    if (!closed_) {
        closed_ = true;
        SaveSettingValue("AntGridColor", std::to_string(GridColor));
        SaveSettingValue("AntPlotColor", std::to_string(PlotColor));
        SaveSettingValue("AntBackColor", std::to_string(BackgroundColor()));
        FreeCleanPicture();
    }
    QDialog::done(result);
}

}  // namespace vantrel
