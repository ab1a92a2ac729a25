/*
 * Collects a centre, an antenna height and a radial sampling in a modal window and hands them to
 * HaatReport. The constructor builds the controls, lays them out again once the captions are
 * translated, and fills the boxes from Plot and the settings. From then on a change in a box puts
 * its value, taken into range, into the matching member, and Command1_Click reads those members,
 * not the texts. Command3_Click and Command4_Click only replace texts and rely on the same change
 * handlers. The chosen centre is kept in the shared CurrentUnit, where one past the last unit
 * stands for the map cursor.
 */
#include "routes/frmHaat.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "network/moveunit.h"
#include "network/nettables.h"
#include "pictures/cursorreadout.h"
#include "routes/haatreport.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

int Px(double twips) { return static_cast<int>(TwipsToPixelsX(twips)); }
int Py(double twips) { return static_cast<int>(TwipsToPixelsY(twips)); }

QRect Twips(int left, int top, int width, int height) { return QRect(Px(left), Py(top), Px(width), Py(height)); }

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(ToQ(L(text)), parent);
    label->setObjectName(QString::fromLatin1(name));
    // Only the corner is taken from the rectangle; the size follows the text, so it must be
    // measured again whenever the text changes, as the constructor does after translating.
    label->move(Twips(left, top, 0, 0).topLeft());
    label->adjustSize();
    return label;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, int left, int top) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(Twips(left, top, 1455, 285));
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect place) {
    auto* button = new QPushButton(ToQ(L(text)), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // In a QDialog an auto-default button takes over the Enter key once it has the focus; switched
    // off here, Enter stays with the button made default, Command1.
    button->setAutoDefault(false);
    return button;
}

// A box's value within low..high. A text that is no number (also one too large for a number,
// "1e999") reads as 0 taken into the range, and shows red like a number out of range.
float BoxValue(double low, double high, QLineEdit* box) {
    // In the box for 1 to 90, "abc" gives 1 just as a typed 1 does. The second parse below tells
    // the two apart, so that only the first turns red.
    const double v = CheckNumericBox(low, high, box);
    bool ok = false;
    const double typed = ParseLocaleNumber(FromQ(box->text()), &ok);
    if (!ok || !std::isfinite(typed)) {
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, QColor(255, 0, 0));
        box->setPalette(pal);
    }
    // Falling back to low keeps a NaN or an infinity out of the members; Points is cast to
    // int16_t, which has no defined result for either.
    return static_cast<float>(std::isfinite(v) ? v : low);
}

// Moves the second column of a frame (left at `second`) right of the first column's controls
// when their texts at the program's font reach into it.
void KeepColumnsApart(QWidget* frame, int second) {
    int firstRight = 0, shift = 0;
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->x() < second) firstRight = std::max(firstRight, w->geometry().right());
    // Keeps a gap of 12 pixels. With the first column ending at 250 and second at 240 the shift is
    // 22; ending at 200 it would be -28, which becomes 0, so columns are never pulled together.
    shift = std::max(0, firstRight + 12 - second);
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->x() >= second) w->move(w->x() + shift, w->y());
}

// Widens a frame to hold its children.
void HoldChildren(QGroupBox* frame) {
    // Starting from the present width means a frame can only grow. The children must already be at
    // their final places, so this runs after KeepColumnsApart.
    int right = frame->width();
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        right = std::max(right, w->geometry().right() + Px(240));
    frame->resize(right, frame->height());
}

}  // namespace

frmHaat::frmHaat(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmHaat"));
    setWindowTitle(ToQ(L("Altura acima de média do terreno")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(Twips(120, 120, 6375, 1095));
    Label1 = MakeLabel(Frame2, "Label1", "Centro", 240, 240);
    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(Twips(240, 480, 2655, 315));
    Label3 = MakeLabel(Frame2, "Label3", "Altura da antena acima do terreno (m)", 3240, 240);
    Text1 = MakeBox(Frame2, "Text1", 3240, 480);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips(120, 1320, 6375, 1695));
    Label2 = MakeLabel(Frame1, "Label2", "Passo de azimute", 240, 240);
    Text2 = MakeBox(Frame1, "Text2", 240, 480);
    Label6 = MakeLabel(Frame1, "Label6", "Começe na distância (km)", 2520, 240);
    Text5 = MakeBox(Frame1, "Text5", 2520, 480);
    Label5 = MakeLabel(Frame1, "Label5", "Número de pontos por radial", 240, 960);
    Text4 = MakeBox(Frame1, "Text4", 240, 1200);
    Label4 = MakeLabel(Frame1, "Label4", "Passo de distância (km)", 2520, 960);
    Text3 = MakeBox(Frame1, "Text3", 2520, 1200);
    Command3 = MakeButton(Frame1, "Command3", "USA default", Twips(4800, 360, 1335, 375));
    Command4 = MakeButton(Frame1, "Command4", "Euro default", Twips(4800, 960, 1335, 375));

    Command1 = MakeButton(this, "Command1", "Calcular", Twips(6600, 240, 1335, 495));
    Command1->setDefault(true);
    Command2 = MakeButton(this, "Command2", "Cancelar", Twips(6600, 960, 1335, 375));

    // The handlers have names because they are used twice: connected to the boxes here, and run
    // once by hand when the boxes are filled.
    const auto takeText1 = [this] { AntennaHeight = BoxValue(0, 100000, Text1); };
    const auto takeText2 = [this] { AzimuthStep = BoxValue(1, 90, Text2); };
    const auto takeText5 = [this] { StartDistance = BoxValue(0.1, 500, Text5); };
    // Rounding goes to the even neighbour at a half, so 2.5 gives 2 and 3.5 gives 4. The range up
    // to 500 fits int16_t.
    const auto takeText4 = [this] { Points = static_cast<int16_t>(RoundHalfEven(BoxValue(1, 500, Text4))); };
    const auto takeText3 = [this] { DistanceStep = BoxValue(0.1, 100, Text3); };
    OnChange(Text1, takeText1);
    OnChange(Text2, takeText2);
    OnChange(Text5, takeText5);
    OnChange(Text4, takeText4);
    OnChange(Text3, takeText3);
    EnableConversionClick(Text1, 1);
    EnableConversionClick(Text2, 2);
    EnableConversionClick(Text5, 0);
    EnableConversionClick(Text3, 0);
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });

    // Loading: the captions in the user's language, the centres, the boxes from the settings.
    TranslateForm(this);
    // Added after TranslateForm, so the translation meets the caption without the unit; the labels
    // are then measured again with their final texts.
    Label2->setText(Label2->text() + QStringLiteral(" (") + ToQ(DegreeSign) + QStringLiteral(")"));
    for (QLabel* label : {Label1, Label2, Label3, Label4, Label5, Label6}) label->adjustSize();

    // The texts at the program's font may be wider than the old places: columns and frames
    // make room, and the buttons beside the frames move with them.
    // The centre list holds unit names of up to 20 characters.
    const int nameWidth = Combo1->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('W'))) + Px(600);
    Combo1->resize(std::max(Combo1->width(), nameWidth), Combo1->height());
    KeepColumnsApart(Frame2, Px(3240));
    KeepColumnsApart(Frame1, Px(2520));
    // Frame1 has a third column, the two default buttons. Its left edge is read only now because
    // the call before may have moved it along with the second column.
    KeepColumnsApart(Frame1, Command3->x());
    HoldChildren(Frame2);
    HoldChildren(Frame1);
    // Both frames start at the same left edge and get the same width, so the right edge of Frame1
    // serves to place the buttons beside either of them.
    const int frameWidth = std::max(Frame1->width(), Frame2->width());
    Frame1->resize(frameWidth, Frame1->height());
    Frame2->resize(frameWidth, Frame2->height());
    const int buttonsLeft = Frame1->geometry().right() + Px(105);
    Command1->move(buttonsLeft, Command1->y());
    Command2->move(buttonsLeft, Command2->y());
    setFixedSize(std::max(Px(8055), Command1->geometry().right() + Px(120)), Py(3135));

    const int units = static_cast<int>(Units.size()) - 1;
    for (int i = 1; i <= units; ++i) Combo1->addItem(ToQ(Units[static_cast<size_t>(i)].Name).trimmed());
    Combo1->addItem(QStringLiteral("Cursor"));
    // The list position is the unit number less one, and "Cursor" comes after the units: with
    // three units it has position 3 and number 4. A stored number outside the units, or an empty
    // table, therefore selects the cursor.
    if (CurrentUnit < 1 || CurrentUnit > units) CurrentUnit = static_cast<int16_t>(std::max(0, units) + 1);
    Combo1->setCurrentIndex(CurrentUnit - 1);

    SelectAllSingle(std::isfinite(Plot.SensorH) ? Plot.SensorH : 0.0f, Text1);
    SelectAllText(GetSettingValue("HaatAzt", "45"), Text2);
    SelectAllText(GetSettingValue("HaatDis", SingleText(3.218688f)), Text3);
    SelectAllText(GetSettingValue("HaatNbr", "5"), Text4);
    SelectAllText(GetSettingValue("HaatMin", SingleText(3.218688f)), Text5);
    tselect();
    // A box filled with the text it already held ran no change: every value comes from its box.
    takeText1(), takeText2(), takeText3(), takeText4(), takeText5();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

void frmHaat::tselect() {
    for (QLineEdit* box : {Text2, Text3, Text4, Text5}) SelectAllText(FromQ(box->text()), box);
}

void frmHaat::Command3_Click() {
    // Each setText runs the box's change handler, which updates the member. Counted from a first
    // point at the start distance, 51 points 0.26 km apart end at 3 + 50 x 0.26 = 16 km.
    Text2->setText(QStringLiteral("45"));
    Text3->setText(ToQ(SingleText(0.26f)));
    Text4->setText(QStringLiteral("51"));
    Text5->setText(QStringLiteral("3"));
    tselect();
}

void frmHaat::Command4_Click() {
    Text2->setText(QStringLiteral("10"));
    Text3->setText(QStringLiteral("3"));
    Text4->setText(QStringLiteral("5"));
    // The start distance equals the step, 3 km; five points counted from there end at 3 + 4 x 3 =
    // 15 km.
    Text5->setText(Text3->text());
    tselect();
}

void frmHaat::Command1_Click() {
    CurrentUnit = static_cast<int16_t>(Combo1->currentIndex() + 1);
    const int units = static_cast<int>(Units.size()) - 1;
    // The cursor's values are the starting point; a chosen unit replaces all three. Either case
    // can return before anything is saved, and the window then stays open for another choice.
    float lat = CursorLat, lon = CursorLon, ground = CursorElevation;
    if (CurrentUnit >= 1 && CurrentUnit <= units) {
        if (RefuseUnitWithoutGround(CurrentUnit)) return;
        const UnitRecord& u = Units[static_cast<size_t>(CurrentUnit)];
        lat = u.Lat, lon = u.Lon, ground = u.Elev;
    } else if (CursorGround(ground) == Ground::NoData) {
        // No antenna altitude over a cell without data: said once, nothing written.
        LangMsgBox(NoGroundMessage(), mb::Exclamation | mb::OKOnly);
        return;
    }
    SaveSettingValue("HaatAzt", SingleText(AzimuthStep));
    SaveSettingValue("HaatDis", SingleText(DistanceStep));
    SaveSettingValue("HaatNbr", std::to_string(Points));
    SaveSettingValue("HaatMin", SingleText(StartDistance));
    // Copies taken before the window closes, so the report works with the values as they stood at
    // the click.
    const float height = AntennaHeight, azimuth = AzimuthStep, step = DistanceStep, start = StartDistance;
    const int16_t points = Points;
    // Closing comes first, so the window is gone while the report is made. The dialog object
    // itself still exists, because ShowHaatDialog holds it until this handler has returned.
    accept();
    HaatReport(lat, lon, ground, height, azimuth, step, points, start);
}

void frmHaat::Command2_Click() { reject(); }

void ShowHaatDialog(QWidget* owner) {
    frmHaat dialog(owner);
    RunModal(dialog);
}

}  // namespace vantrel
