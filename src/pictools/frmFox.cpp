/*
 * Draws up to six wedges on the current picture, each starting at a unit's position with a
 * bearing, a width and a greatest distance. The Fox arrays hold the rows between openings: the
 * constructor fills the controls from them, and Command1_Click writes them back while it draws.
 * "Mostrar" leaves the dialog open, so it can be pressed repeatedly. ShowFoxHunt sets
 * CurrentPicture before the dialog opens, owns the drawing hold, and asks afterwards what becomes
 * of the drawing.
 */
#include "pictools/frmFox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "network/nettables.h"
#include "pictools/foxgeom.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

// Rows 1 to 6; slot 0 is unused. The value is the unit's number, with 10000 added when the row is
// not ticked: 3 is unit 3 active, 10003 the same unit switched off. 0 and 10000 both mean no unit.
std::array<int16_t, 7> FoxUnit{};
std::array<float, 7> FoxBearing{};
std::array<float, 7> FoxWidth{};
std::array<float, 7> FoxDistance{};
bool FoxDrawn = false;

// Gives white for a row outside 1 to 6. Red is the lowest byte, so row 1 is 0xC0FFFF, a pale
// yellow.
uint32_t FoxRowColour(int row) {
    static const uint32_t rgb[7][3] = {{255, 255, 255}, {255, 255, 192}, {192, 255, 255}, {192, 255, 192},
                                       {255, 224, 192}, {255, 192, 192}, {208, 208, 255}};
    const auto& c = rgb[row >= 1 && row <= 6 ? row : 0];
    return c[0] | (c[1] << 8) | (c[2] << 16);
}

namespace {

// Entry 0 of Units is not counted. An empty table gives -1, and loops from 1 to this count then do
// not run.
int UnitCount() { return static_cast<int>(Units.size()) - 1; }

// A box as a number clamped to low..high; the stored value when it holds no number.
float BoxValue(QLineEdit* box, float stored, double low, double high) {
    bool ok = false;
    const double v = ParseLocaleNumber(FromQ(box->text()), &ok);
    // Tested before the clamp, which cannot bring a NaN into range. A bearing typed as 400 passes
    // and becomes 360.
    if (!ok || !std::isfinite(v)) return stored;
    return static_cast<float>(std::clamp(v, low, high));
}

}  // namespace

// hold points to an optional owned by the caller, so what Command1_Click puts there outlives the
// dialog. It may be null.
frmFox::frmFox(QWidget* owner, std::optional<NetDrawingHold>* hold) : QDialog(owner), hold_(hold) {
    setObjectName(QStringLiteral("frmFox"));
    setWindowTitle(ToQ(L("Fox Hunt")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(ToQ(L("De:")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(ToQ(L("Orientação")), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = new QLabel(ToQ(L("Largura")), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label3 = new QLabel(ToQ(L("Distância máxima (km)")), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Label4, 0, 2);
    grid->addWidget(Label3, 0, 3);
    for (int i = 1; i <= 6; ++i) {
        Combo1[i] = new QComboBox(this);
        Combo1[i]->setObjectName(QStringLiteral("Combo1_%1").arg(i));
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text2[i] = new QLineEdit(this);
        Text2[i]->setObjectName(QStringLiteral("Text2_%1").arg(i));
        Text3[i] = new QLineEdit(this);
        Text3[i]->setObjectName(QStringLiteral("Text3_%1").arg(i));
        Check1[i] = new QCheckBox(ToQ(L("Ativado")), this);
        Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        const uint32_t c = FoxRowColour(i);
        // The boxes get the fill colour of their wedge, which tells the user which row drew which
        // wedge.
        for (QWidget* w : {static_cast<QWidget*>(Text1[i]), static_cast<QWidget*>(Text2[i]),
                           static_cast<QWidget*>(Text3[i])}) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Base, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
            w->setPalette(pal);
        }
        grid->addWidget(Combo1[i], i, 0);
        grid->addWidget(Text1[i], i, 1);
        grid->addWidget(Text2[i], i, 2);
        grid->addWidget(Text3[i], i, 3);
        grid->addWidget(Check1[i], i, 4);
        // The connections capture plain pointer copies, because variables of this loop are gone
        // when a signal arrives.
        QComboBox* combo = Combo1[i];
        QCheckBox* check = Check1[i];
        // activated is sent for a choice by the user, not for setCurrentIndex, so restoring the
        // rows below does not tick them. Choosing "Nenhum" leaves the tick as it is.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [combo, check] {
            if (combo->currentIndex() > 0) check->setChecked(true);
        });
        QLineEdit* t1 = Text1[i];
        QLineEdit* t2 = Text2[i];
        QLineEdit* t3 = Text3[i];
        connect(t1, &QLineEdit::textChanged, this, [t1] { CheckNumericBox(0, 360, t1); });
        connect(t2, &QLineEdit::textChanged, this, [t2] { CheckNumericBox(0.01, 150, t2); });
        connect(t3, &QLineEdit::textChanged, this, [t3] { CheckNumericBox(0.01, 20000, t3); });
        EnableConversionClick(t1, 2);
        EnableConversionClick(t2, 2);
        EnableConversionClick(t3, 1);
    }
    Command1 = new QPushButton(ToQ(L("Mostrar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    grid->addWidget(Command1, 7, 3);
    grid->addWidget(Command2, 7, 4);
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });

    TranslateForm(this);
    // Added after TranslateForm, which therefore meets the captions without the degree suffix.
    Label2->setText(Label2->text() + QStringLiteral(" (") + ToQ(DegreeSign) + QStringLiteral(")"));
    Label4->setText(Label4->text() + QStringLiteral(" (") + ToQ(DegreeSign) + QStringLiteral(")"));
    for (int i = 1; i <= 6; ++i) {
        // "Nenhum" takes entry 0, so entry k is unit k and the combo index can be stored as the
        // unit number.
        Combo1[i]->addItem(ToQ(L("Nenhum")));
        for (int k = 1; k <= UnitCount(); ++k) Combo1[i]->addItem(ToQ(TrimText(Units[static_cast<size_t>(k)].Name)));
        // Strips the mark of an unticked row: 10003 gives 3. A unit beyond the present list, such
        // as 12 when 8 exist, falls to the defaults below.
        const int unit = FoxUnit[i] % 10000;
        if (unit >= 1 && unit <= UnitCount()) {
            Combo1[i]->setCurrentIndex(unit);
            SelectAllText(FoxBearing[i], Text1[i]);
            SelectAllText(FoxWidth[i], Text2[i]);
            SelectAllText(FoxDistance[i], Text3[i]);
            Check1[i]->setChecked(FoxUnit[i] <= 9999);
        } else {
            Combo1[i]->setCurrentIndex(0);
            Text1[i]->setText(QStringLiteral("0"));
            Text2[i]->setText(QStringLiteral("5"));
            Text3[i]->setText(QStringLiteral("100"));
            Check1[i]->setChecked(false);
        }
    }
    adjustSize();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

void frmFox::Command1_Click() {
    if (BusyState != 0) return;
    // Created at the first "Mostrar" and kept for later ones, so repeated drawing does not start a
    // second hold.
    if (hold_ && !*hold_) hold_->emplace();
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    frmPic* pic = CurrentPicture.data();
    if (pic && pic->Picture1) {
        pic->PicCls();  // each "Mostrar" shows the rows as they are now
        PictureBox& box = *pic->Picture1;
        const PictureGeoref geo = pic->Georef();
        box.SetDrawWidth(1);
        const double step = FoxStepKm(geo);
        bool white = true;
        for (int i = 1; i <= 6; ++i) {
            // The boxes are stored for unticked rows as well, so their values return at the next
            // opening.
            FoxUnit[i] = static_cast<int16_t>(std::max(0, Combo1[i]->currentIndex()));
            FoxBearing[i] = BoxValue(Text1[i], FoxBearing[i], 0, 360);
            FoxWidth[i] = BoxValue(Text2[i], FoxWidth[i], 0, 150);
            FoxDistance[i] = BoxValue(Text3[i], FoxDistance[i], 0.01, 20000);
            const uint32_t fill = FoxRowColour(i);
            if (!Check1[i]->isChecked()) {
                // Marks the row as off while keeping its unit, so unit 3 is stored as 10003.
                FoxUnit[i] = static_cast<int16_t>(FoxUnit[i] % 10000 + 10000);
                continue;
            }
            // A checked row without an observer has no position to start from.
            const int unit = FoxUnit[i];
            if (unit < 1 || unit > UnitCount()) continue;
            const UnitRecord& u = Units[static_cast<size_t>(unit)];
            const FoxWedge wedge = TraceFoxWedge(geo, u.Lat, u.Lon, FoxBearing[i], FoxWidth[i], FoxDistance[i], step);
            for (const FoxQuad& q : wedge.quads) {
                // Skipped pieces draw no side lines either and do not advance the alternation of
                // colours.
                if (!q.fill) continue;
                // The mask mode combines the fill with the picture by AND: white ground takes the
                // row colour and black lines stay black, so the map remains readable under the
                // wedge.
                box.SetDrawMode(draw::MaskPen);
                box.SetDrawStyle(5);
                box.SetFillStyle(draw::FillSolid);
                box.SetFillColor(fill);
                box.GdiPolygon({q.p0, q.p1, q.p2, q.p3});
                // Back to plain copying, or the side lines would be masked too and the white ones
                // would vanish.
                box.SetDrawMode(draw::CopyPen);
                box.SetDrawStyle(0);
                // Alternates from piece to piece and carries on across rows, so the sides are
                // dashed black and white and stand out on light and dark ground.
                const uint32_t sideColour = white ? 0xFFFFFF : 0;
                white = !white;
                box.Line(q.p0.x(), q.p0.y(), q.p1.x(), q.p1.y(), sideColour);
                box.Line(q.p2.x(), q.p2.y(), q.p3.x(), q.p3.y(), sideColour);
            }
            if (wedge.farEdge) {
                // Inverting makes the closing edge visible on almost any ground; the mode is set
                // back at once for the drawing that follows.
                box.SetDrawMode(draw::Invert);
                box.Line(wedge.far1.x(), wedge.far1.y(), wedge.far2.x(), wedge.far2.y());
                box.SetDrawMode(draw::CopyPen);
            }
            // Comes after the row's own wedge, whose fill would otherwise be laid over it.
            DrawUnits(static_cast<int16_t>(unit), 2);
        }
        // Leaves the box without a solid fill, so shapes drawn later are not filled by accident.
        box.SetFillStyle(draw::FillTransparent);
        box.Refresh();
    }
    FoxDrawn = true;
    drewNow_ = true;
    if (task) EndTask();
}

// Closes the dialog without removing what was drawn; ShowFoxHunt deals with that.
void frmFox::Command2_Click() { reject(); }

void ShowFoxHunt(QWidget* owner, frmPic* active) {
    // Other kinds of picture are turned away before CurrentPicture is changed.
    if (!active || (active->Pictype != pictype::Map && active->Pictype != pictype::FourCorners)) return;
    CurrentPicture = active;
    // Becomes null if the picture is destroyed while the dialog runs, hence the tests before each
    // later use.
    QPointer<frmPic> alive(active);
    // Declared outside the dialog's block, so the hold lasts until the question about the result
    // has been settled.
    std::optional<NetDrawingHold> hold;
    bool drew = false;
    {
        frmFox dialog(owner, &hold);
        RunModal(dialog);
        drew = dialog.DrewThisOpening();
    }
    // Nothing drawn in this opening: nothing to keep, and no question (a drawing of an earlier
    // opening was settled by its own question).
    if (!drew || !alive || !alive->Picture1) return;
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    // The picture is tested once more after BeginTask, and the overlays are cleared only when
    // KeepResult returns true.
    if (alive && KeepResult(*alive->Picture1, L("orientações"))) ClearNetOverlays();
    if (task) EndTask();
}

}  // namespace vantrel
