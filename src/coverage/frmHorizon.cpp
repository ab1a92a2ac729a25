/*
 * Computes and plots the horizon seen from a listed unit or from the map cursor, then reads single
 * azimuths off the plot and exports the result. Command1_Click does the work: it fixes the
 * observer, fills Horizon and TheoAngle and draws them. PlotLeft tells the other methods whether
 * there is a plot to use: it is 0 until a run has finished, and both the export and the readout
 * test it first. Mouse clicks and arrow keys both end in Picture1_MouseDown, which moves Line1 and
 * writes Label5. The two scale texts go to the settings when the window closes and come back in
 * Form_Load.
 */
#include "coverage/frmHorizon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/waitcursor.h"
#include "coverage/covdialog.h"
#include "coverage/covrun.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "pictures/cursorreadout.h"
#include "pictures/netoverlays.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {

constexpr uint32_t kPaleGreen = 192 + 255 * 256 + 192 * 65536;  // RGB(192, 255, 192)
// Colours here keep red in the lowest byte, so a plain 255 is full red without green or blue.
constexpr uint32_t kRed = 255;
constexpr int kPlotWidthPx = 536, kPlotHeightPx = 267;
constexpr int kLine1 = 1;

// The number typed in a box, nullopt when the text is no number.
std::optional<double> TypedNumber(const QLineEdit* box) {
    double v = 0;
    if (!BoxValue(box, v)) return std::nullopt;
    return v;
}

// A typed height brought within 0.5 .. 99999 m; a text that is no number leaves value.
void ReadHeight(const QLineEdit* box, float& value) {
    // A typed 0 becomes 0.5 and 150000 becomes 99999, so a number taken from the box is always
    // above ground level.
    if (const std::optional<double> v = TypedNumber(box))
        value = static_cast<float>(std::max(0.5, std::min(*v, 99999.0)));
}

// Entry 0 of Units does not count as a unit: five entries give 4. An empty table gives 0 and not
// -1, because callers clamp to 1 .. result + 1 and that range must not turn over.
int HighestUnit() { return std::max(0, static_cast<int>(Units.size()) - 1); }

}  // namespace

frmHorizon::frmHorizon(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmHorizon"));
    setWindowTitle(ToQ(L("Horizonte visível")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Frame1 = new QGroupBox(ToQ(L("Estação observada a partir de")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Combo1 = new QComboBox(Frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumWidth(170);
    Label2 = new QLabel(ToQ(L("Altitude")), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(Frame1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Without this the label would not paint the Window colour set in its palette just below.
    Label3->setAutoFillBackground(true);
    {
        QPalette pal = Label3->palette();
        pal.setColor(QPalette::Window, QColor(192, 255, 192));
        Label3->setPalette(pal);
    }
    Label3->setMinimumWidth(60);
    Label4 = new QLabel(ToQ(L("Altura (m)")), Frame1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFixedWidth(60);
    auto* g1 = new QGridLayout(Frame1);
    g1->addWidget(Combo1, 0, 0, 1, 4);
    g1->addWidget(Label2, 1, 0);
    g1->addWidget(Label3, 1, 1);
    g1->addWidget(Label4, 1, 2);
    g1->addWidget(Text1, 1, 3);

    Frame2 = new QGroupBox(ToQ(L("Escala de ângulo de elevação")), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Check1 = new QCheckBox(ToQ(L("Automático")), Frame2);
    Check1->setObjectName(QStringLiteral("Check1"));
    Label6 = new QLabel(ToQ(L("Mínimo")), Frame2);
    Label6->setObjectName(QStringLiteral("Label6"));
    Text2 = new QLineEdit(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setFixedWidth(60);
    Label7 = new QLabel(ToQ(L("Máximo")), Frame2);
    Label7->setObjectName(QStringLiteral("Label7"));
    Text3 = new QLineEdit(Frame2);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setFixedWidth(60);
    auto* g2 = new QGridLayout(Frame2);
    g2->addWidget(Check1, 0, 0, 1, 4);
    g2->addWidget(Label6, 1, 0);
    g2->addWidget(Text2, 1, 1);
    g2->addWidget(Label7, 1, 2);
    g2->addWidget(Text3, 1, 3);

    Frame3 = new QGroupBox(ToQ(L("Objetivo (m)")), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Text4 = new QLineEdit(Frame3);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text4->setFixedWidth(60);
    auto* g3 = new QVBoxLayout(Frame3);
    g3->addWidget(Text4);

    Command1 = new QPushButton(ToQ(L("Mostrar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Enter in one of the text boxes presses this button; the other two give up autoDefault so
    // that they do not take Enter over when focused.
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Copiar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Command3 = new QPushButton(ToQ(L("Exportar")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // Widget and picture have the same size, so a mouse x can be used as a plot x without scaling.
    Picture1->setFixedSize(kPlotWidthPx, kPlotHeightPx);
    Picture1->SetPictureSize(kPlotWidthPx, kPlotHeightPx);
    Picture1->SetAutoRedraw(true);
    Picture1->SetBackColor(kPaleGreen);
    // The plot must be able to take the focus, or the arrow keys would not reach Picture1_KeyDown.
    Picture1->setFocusPolicy(Qt::StrongFocus);
    LineControl& line = Line1();
    line.colour = kRed;
    line.drawStyle = draw::Dot;
    line.visible = false;

    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The width is fixed to that of the plot, so a long readout cannot widen the window.
    Label5->setFixedWidth(kPlotWidthPx);

    auto* top = new QHBoxLayout;
    top->addWidget(Frame1);
    top->addWidget(Frame2);
    top->addWidget(Frame3);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch();
    top->addLayout(buttons);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(Picture1, 0, Qt::AlignHCenter);
    all->addWidget(Label5, 0, Qt::AlignHCenter);
    all->setSizeConstraint(QLayout::SetFixedSize);

    OnClick(Combo1, [this] { Combo1_Click(); });
    OnClick(Check1, [this] { Check1_Click(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    Picture1->onMouseDown = [this](int, int, double x, double) { Picture1_MouseDown(x); };
    // The window sees the plot's keys first: Esc closes it from there too.
    Picture1->onKeyDown = [this](int& keyCode, int) {
        if (keyCode == vbkey::Escape) {
            // The key is used up here and the handler returns, so a closing window does not go on
            // to move the azimuth line.
            keyCode = 0;
            reject();
            return;
        }
        Picture1_KeyDown(keyCode);
    };
    EnableConversionClick(Text1, 1);
    EnableConversionClick(Text4, 1);
    EnableConversionClick(Text2, 2);
    EnableConversionClick(Text3, 2);

    // Comes last because it fills the controls made above and relies on their handlers being
    // connected.
    Form_Load();
}

LineControl& frmHorizon::Line1() { return Picture1->LineCtl(kLine1); }

// Judges by CurrentUnit, not by the entry now listed in Combo1, so it speaks of the observer of
// the last run even after the list has moved. With four units, 1 to 4 are units and 5 stands for
// "Cursor".
bool frmHorizon::ObserverIsUnit() const { return CurrentUnit >= 1 && CurrentUnit <= HighestUnit(); }

void frmHorizon::Form_Load() {
    TranslateForm(this);
    const int highest = HighestUnit();
    for (int u = 1; u <= highest; ++u) ListAdd(Combo1, TrimText(Units[static_cast<size_t>(u)].Name));
    ListAdd(Combo1, "Cursor");
    // A number left from elsewhere is brought into the list: 0 becomes 1, and one beyond the units
    // becomes the "Cursor" entry. With no units the only valid value is 1, which is then "Cursor".
    CurrentUnit = static_cast<int16_t>(std::clamp<int>(CurrentUnit, 1, highest + 1));
    SetListIndex(Combo1, CurrentUnit - 1);
    SelectAllSingle(Plot.SensorH, Text1);
    SelectAllText(GetSettingValue("AngleMin", "-10"), Text2);
    SelectAllText(GetSettingValue("AngleMax", "10"), Text3);
    SelectAllSingle(Plot.TargetH, Text4);
    SetCheckValue(Check1, 1);  // its click disables the manual bounds
    // Written after TranslateForm, so the captions end up with the degree sign whatever was done
    // to them there.
    const std::string degrees = " (" + DegreeSign + ")";
    Label6->setText(ToQ(L("Mínimo") + degrees));
    Label7->setText(ToQ(L("Máximo") + degrees));
    PlotLeft = 0;
}

// Only shows the altitude of the listed observer. CurrentUnit and the stored observer stay as they
// are until Command1_Click, so an existing plot keeps its own data.
void frmHorizon::Combo1_Click() {
    const int unit = Combo1->currentIndex() + 1;
    float groundM = CursorElevation;
    if (unit >= 1 && unit <= HighestUnit()) {
        groundM = Units[static_cast<size_t>(unit)].Elev;
        if (UnitWithoutGround(static_cast<int16_t>(unit))) {
            Label3->setText(ToQ(NoGroundText()));
            return;
        }
    } else if (CursorGround(groundM) == Ground::NoData) {
        Label3->setText(ToQ(NoGroundText()));
        return;
    }
    Label3->setText(ToQ(SingleText(groundM)));
}

// The bounds can be typed only while the automatic scale is off; their texts stay in the disabled
// boxes and are still saved on closing.
void frmHorizon::Check1_Click() {
    const bool manual = CheckValue(Check1) == 0;
    Text2->setEnabled(manual);
    Text3->setEnabled(manual);
}

void frmHorizon::Command1_Click() {
    // The former plot goes first.
    Picture1->SetPicture(QImage());
    Picture1->Cls();
    Line1().visible = false;
    Picture1->UpdateOverlays();
    // Cleared before the checks below, so each early return leaves the window in its "no plot"
    // state and the export has nothing stale to write.
    PlotLeft = 0;
    // Lets the emptied picture appear before the computation holds up the window.
    DoEvents();

    // A list without a selection gives index -1, hence 0, which the clamp raises to 1.
    CurrentUnit = static_cast<int16_t>(std::clamp(Combo1->currentIndex() + 1, 1, HighestUnit() + 1));
    if (ObserverIsUnit()) {
        if (RefuseUnitWithoutGround(CurrentUnit)) return;
        const UnitRecord& u = Units[static_cast<size_t>(CurrentUnit)];
        ObsLon = u.Lon;
        ObsLat = u.Lat;
        ObsAlt = u.Elev;
    } else {
        ObsLon = CursorLon;
        ObsLat = CursorLat;
        ObsAlt = CursorElevation;
        // No eye over a cell without data: said once, no plot.
        if (CursorGround(ObsAlt) == Ground::NoData) {
            LangMsgBox(NoGroundMessage(), mb::Exclamation | mb::OKOnly);
            return;
        }
    }
    float gx = 0, gy = 0, elevM = 0;
    uint8_t landClass = 0;
    // Ends without a message when there is no usable elevation grid or map size; nothing could be
    // computed from it.
    if (ElevGrid.UBoundX() < 1 || ElevGrid.UBoundY() < 1 || !(MapHeader.MapSizeKm > 0)) return;
    if (!LatLonToGridCell(ObsLon, ObsLat, gx, gy, elevM, 1, landClass)) return;

    WaitCursor wait;
    // Read only after all refusals, so a run that is turned away leaves the heights in Plot
    // unchanged. A text that is no number keeps the former height.
    ReadHeight(Text1, Plot.SensorH);
    ReadHeight(Text4, Plot.TargetH);
    // Both curves start from this one eye altitude, for example 800 m of ground plus 10 m of
    // height gives 810 m; otherwise they could not be compared in one plot.
    const float eyeM = ObsAlt + Plot.SensorH;
    HorizonExtremes ext = ComputeHorizon(static_cast<int>(gx), static_cast<int>(gy), eyeM, Plot.TargetH, Horizon);
    TheoreticalHorizon(eyeM, TheoAngle);
    // Azimuths whose ray rests on cells without data have no horizon: counted on the status line.
    TellCoverageVoids(ext.voids);
    // Crossed extremes mean there is no terrain range to scale by; both take the theoretical
    // angle, so the scale is built from an ordered pair.
    if (ext.lowest > ext.highest) ext.lowest = ext.highest = TheoAngle;
    const AngleScale scale = CheckValue(Check1) != 0
                                 ? AutomaticAngleScale(ext.lowest, ext.highest, TheoAngle)
                                 : ManualAngleScale(TypedNumber(Text2), TypedNumber(Text3), ext.lowest, ext.highest);
    // From here on the results count as valid for the readout and the export, so this must stay
    // behind the computation.
    PlotLeft = kHorizonPlotLeft;
    PlotTop = kHorizonPlotTop;
    Picture1->SetForeColor(0);
    DrawHorizonPlot(*Picture1, Horizon, TheoAngle, scale);
    Picture1->Refresh();
    // With the focus on the plot the arrow keys work at once, without a click first.
    Picture1->setFocus();
}

void frmHorizon::Command2_Click() { CopyPictureToClipboard(*Picture1, 0, 0, 0, 0); }

void frmHorizon::Command3_Click() {
    if (PlotLeft == 0) return;
    const std::string path = PickSaveFile(ProgramFolder() + "horizonte", L("Arquivo texto (TXT)"), "*.txt",
                                          L("Exportar horizonte para arquivo"), "txt");
    // An empty path means that no file was chosen.
    if (path.empty()) return;
    HorizonObserver obs;
    obs.name = TrimText(FromQ(Combo1->currentText()));
    obs.lon = ObsLon;
    obs.lat = ObsLat;
    obs.altM = ObsAlt;
    obs.sensorM = Plot.SensorH;
    obs.targetM = Plot.TargetH;
    std::string error;
    // The file is opened on the desktop only after it has been written.
    if (!WriteFileWhole(path, HorizonExportText(obs, Horizon, TheoAngle), error)) return;
    OpenOnDesktop(path);
}

// The DoEvents at the end can bring in another click or key while this one is still at work;
// MouseBusy drops it. The method has no return between setting and clearing the flag, and a new
// one would lock the readout.
void frmHorizon::Picture1_MouseDown(double x) {
    if (MouseBusy) return;
    MouseBusy = true;
    const bool unit = ObserverIsUnit();
    if (PlotLeft == 0) {
        Line1().visible = false;
        if (unit) ClearNetOverlays();
        Label5->clear();
    } else {
        // One pixel is one degree: 90.4 pixels right of the frame's edge gives azimuth 90. The
        // limits are applied before the cast, so clicks left or right of the frame read 0 or 360,
        // and the arrays must hold 361 entries.
        const double at = RoundHalfEven(std::isfinite(x) ? x - PlotLeft : 0);
        const int a = static_cast<int>(std::clamp(at, 0.0, 360.0));
        const size_t i = static_cast<size_t>(a);
        const bool none = std::isnan(Horizon.HorAngle[i]);  // its ray rests on cells without data
        // Terrain lower than the theoretical horizon does not count: with -0.8 from the terrain
        // and -0.2 in theory, -0.2 is shown. The value is not used when the ray has no data.
        const double angle = std::max(static_cast<double>(Horizon.HorAngle[i]), TheoAngle);
        LineControl& line = Line1();
        line.x1 = line.x2 = PlotLeft + a;
        line.y1 = PlotTop;
        line.y2 = PlotTop + 200;
        line.visible = true;
        // Left out for a cursor observer, because there the map cursor is itself the place
        // observed from.
        if (unit && !none) CursorReadout(Horizon.HorLon[i], Horizon.HorLat[i], false);
        if (none)
            Label5->setText(ToQ(L(" Azimute = ") + AzimuthText(a) + L("  Ângulo de elevação no horizonte = ") +
                                NoGroundText()));
        else
            Label5->setText(ToQ(L(" Azimute = ") + AzimuthText(a) + L("  Ângulo de elevação no horizonte = ") +
                                FormatSigned(angle, "0.0") + DegreeSign + L("  Distância = ") +
                                FormatNumber(Horizon.HorDist[i] / 1000.0, "0.00") + " km"));
    }
    Picture1->UpdateOverlays();
    if (unit) DrawUnits(CurrentUnit, 0);
    DoEvents();
    MouseBusy = false;
}

// Steps the line by one pixel, which is one degree; the limits in Picture1_MouseDown hold it at 0
// and 360. Hiding the line does not reset its x, so after a new run the keys go on from the former
// azimuth.
void frmHorizon::Picture1_KeyDown(int keyCode) {
    if (MouseBusy) return;
    if (keyCode == vbkey::Left) Picture1_MouseDown(Line1().x1 - 1);
    else if (keyCode == vbkey::Right) Picture1_MouseDown(Line1().x1 + 1);
}

void frmHorizon::done(int result) {
    // The texts are stored as typed, without a check; whether they are numbers is settled only
    // when a manual scale is built.
    SaveSettingValue("AngleMin", FromQ(Text2->text()));
    SaveSettingValue("AngleMax", FromQ(Text3->text()));
    QDialog::done(result);
}

void ShowHorizon(QWidget* owner) {
    frmHorizon dlg(owner);
    RunModal(dlg);
}

}  // namespace vantrel
