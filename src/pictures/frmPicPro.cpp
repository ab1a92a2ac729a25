/*
 * Builds and runs the modal dialog that edits how the map is drawn. The constructor lays out the
 * controls, connects the handlers, translates the captions and calls updatefields, which copies
 * the live map blocks and, where they apply, the active picture's own values into the working
 * copies. The handlers of the draw modes and numeric boxes write to those copies as the user
 * works, while check boxes, interval and folder are mostly read in CommitDrawingSettings. The live
 * blocks change only when Command2_Click or Command6_Click assigns the copies back after that
 * commit. Every cancelling path runs through reject, which leaves the live blocks alone.
 */
#include "pictures/frmPicPro.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/paths.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "pictures/picsave.h"
#include "terrain/elevmap.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// A 32-bit float as the user types numbers: regional separator, at most 7 significant digits.
// "-" for a negative number, then its absolute value with the pattern in the regional format.
std::string SignedText(double v, const std::string& pattern) { return FormatSignedLocale(v, pattern); }

// The numeric boxes Text1..Text5: range of each.
struct BoxRange {
    double minimum, maximum;
};
// Entry 0 is a filler, so a box number from 1 to 5 indexes the table directly; the order must
// match the box list in TextBox_Change.
constexpr BoxRange kRanges[6] = {{0, 0}, {-999, 9999}, {-999, 99999}, {0, 100}, {0, 100}, {0, 360}};

// Only the WindowText role of the label's own palette is changed, so the background and other
// colours stay inherited.
QLabel* ColouredLabel(const std::string& text, QColor colour, QWidget* parent) {
    auto* l = new QLabel(ToQ(text), parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

}  // namespace

// The hooks live in a function-local static, made at the first call, so they can be installed
// before any dialog exists. Command6 reads its hook while a dialog is being built, so a stereo
// hook installed later shows up only in the next dialog.
PicProHooks& PicProHook() {
    static PicProHooks hooks;
    return hooks;
}

// The order matters: all controls must exist before the handlers are connected, and the handlers
// before updatefields, whose writes to the boxes count on the change rules. The size is settled
// before the dialog is placed over its owner.
frmPicPro::frmPicPro(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPicPro"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // ---- left frame: draw modes, colour button, check boxes; numeric fields on its right half
    Frame2 = new QGroupBox(ToQ(L("Modo de desenho")), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* modes = new QVBoxLayout;
    // The position of a caption is the draw mode number: Option1_Click stores the button index as
    // MapDrawMode. Reordering the list would give existing pictures another mode.
    static const char* const modeCaptions[7] = {"Escala de cinza", "Escala de cores (absoluta)",
                                                "Escala de cores (relativa)", "Raio-X", "Raio-X invertido",
                                                "Arco-íris", "Branco"};
    for (int i = 0; i < 7; ++i) {
        auto* b = new QRadioButton(ToQ(L(modeCaptions[i])), Frame2);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        modes->addWidget(b);
        Option1.Add(i, b);
    }
    Command7 = new QPushButton(ToQ(L("Cores...")), Frame2);
    Command7->setObjectName(QStringLiteral("Command7"));
    // A push button in a QDialog is auto-default unless told otherwise and would take over the
    // Enter key when focused. Turning this off here and on the other buttons keeps Enter on
    // Command2.
    Command7->setAutoDefault(false);
    modes->addWidget(Command7);
    Check6 = new QCheckBox(ToQ(L("Mostrar objetos")), Frame2);
    Check6->setObjectName(QStringLiteral("Check6"));
    Check3 = new QCheckBox(ToQ(L("Mostrar cidades")), Frame2);
    Check3->setObjectName(QStringLiteral("Check3"));
    Command4 = new QPushButton(ToQ(L("Font")), Frame2);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    Check5 = new QCheckBox(ToQ(L("Transparente")), Frame2);
    Check5->setObjectName(QStringLiteral("Check5"));
    modes->addSpacing(6);
    modes->addWidget(Check6);
    modes->addWidget(Check3);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(Command4);
    fontRow->addWidget(Check5);
    fontRow->addStretch(1);
    modes->addLayout(fontRow);
    modes->addStretch(1);

    // The numeric fields share one parent widget so that Option1_Click can hide them all with a
    // single call.
    Frame1 = new QWidget(Frame2);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* fields = new QGridLayout(Frame1);
    fields->setContentsMargins(0, 0, 0, 0);
    auto box = [this](const char* name) {
        auto* t = new QLineEdit(Frame1);
        t->setObjectName(QString::fromLatin1(name));
        t->setMaximumWidth(80);
        return t;
    };
    Text1 = box("Text1");
    Text2 = box("Text2");
    Text3 = box("Text3");
    Text4 = box("Text4");
    Text5 = box("Text5");
    Label6 = new QLabel(ToQ(L("Azimute da iluminação")), Frame1);
    Label6->setObjectName(QStringLiteral("Label6"));
    const char* const labelCaptions[4] = {"Altitude mínima (m)", "Altitude máxima (m)", "Contraste (%)", "Brilho (%)"};
    QLineEdit* const boxes[5] = {Text1, Text2, Text3, Text4, Text5};
    for (int i = 0; i < 5; ++i) {
        // The first four labels are made here and named Label2 to Label5; the fifth row uses
        // Label6, made beforehand because its caption is extended after translation.
        QLabel* label = i < 4 ? new QLabel(ToQ(L(labelCaptions[i])), Frame1) : Label6;
        if (i < 4) label->setObjectName(QStringLiteral("Label%1").arg(i + 2));
        label->setBuddy(boxes[i]);
        fields->addWidget(label, i, 0);
        fields->addWidget(boxes[i], i, 1);
    }
    static const char* const contourCaptions[4] = {"Curvas de nível de 10 m", "Curvas de nível de 100 m",
                                                   "Curvas de nível de 500 m", "Outro (m)"};
    for (int i = 0; i < 4; ++i) {
        auto* c = new QCheckBox(ToQ(L(contourCaptions[i])), Frame1);
        c->setObjectName(QStringLiteral("Check1_%1").arg(i));
        Check1.Add(i, c);
        // The contour boxes take rows 5 to 8. The first three span both columns; the fourth keeps
        // to column 0, which leaves row 8, column 1 free for its interval box Text8.
        fields->addWidget(c, 5 + i, 0, 1, i < 3 ? 2 : 1);
    }
    Text8 = box("Text8");
    fields->addWidget(Text8, 8, 1);
    fields->setRowStretch(9, 1);

    auto* frameRow = new QHBoxLayout(Frame2);
    frameRow->addLayout(modes);
    frameRow->addSpacing(8);
    frameRow->addWidget(Frame1, 0, Qt::AlignTop);

    // ---- right column: object folder and the command buttons
    Label8 = ColouredLabel(L("Disco/caminho do objeto"), QColor(0, 0, 255), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Text7 = new QLineEdit(this);
    Text7->setObjectName(QStringLiteral("Text7"));
    Text7->setMinimumWidth(150);
    Label8->setBuddy(Text7);
    Command10 = new QPushButton(ToQ(L("Procurar...")), this);
    Command10->setObjectName(QStringLiteral("Command10"));
    Command10->setAutoDefault(false);
    Command2 = new QPushButton(ToQ(L("Mostrar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setDefault(true);
    Command2->setAutoDefault(true);
    Command5 = new QPushButton(ToQ(L("Cancelar")), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setAutoDefault(false);
    Command3 = new QPushButton(ToQ(L("Imagem 3D")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);
    Command6 = new QPushButton(ToQ(L("Estéreo")), this);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command6->setAutoDefault(false);
    // The stereo pair is made by the picture tools; until they install it the button is greyed.
    Command6->setEnabled(bool(PicProHook().stereoPicture));
    auto* right = new QVBoxLayout;
    right->addWidget(Command2);
    right->addWidget(Command5);
    right->addSpacing(8);
    right->addWidget(Command3);
    right->addWidget(Command6);
    right->addSpacing(12);
    right->addWidget(Label8);
    right->addWidget(Text7);
    right->addWidget(Command10, 0, Qt::AlignRight);
    right->addStretch(1);

    Label1 = ColouredLabel("-", QColor(0, 128, 0), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);

    auto* upper = new QHBoxLayout;
    upper->addWidget(Frame2, 1);
    upper->addLayout(right);
    auto* top = new QVBoxLayout(this);
    top->addLayout(upper);
    top->addWidget(Label1);
    // With this constraint the dialog always has the size its layout asks for: it shrinks when
    // Frame1 is hidden, and the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // ---- handlers
    Option1.Connect(&QRadioButton::clicked, [this](int index) { Option1_Click(index); });
    // The list counts from 0 and the box numbers from 1, hence i - 1. Text7 and Text8 have no
    // change handler here; their contents are read at the commit.
    for (int i = 1; i <= 5; ++i) OnChange(boxes[i - 1], [this, i] { TextBox_Change(i); });
    OnClick(Check3, [this] { Check3_Click(); });
    OnClick(Check5, [this] { Check5_Click(); });
    OnClick(Check6, [this] { Check6_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command5, [this] { Command5_Click(); });
    OnClick(Command6, [this] { Command6_Click(); });
    OnClick(Command7, [this] { Command7_Click(); });
    OnClick(Command10, [this] { Command10_Click(); });
    // Shift-release over an altitude box: the conversion tool for heights in feet and metres.
    for (QLineEdit* t : {Text1, Text2, Text8}) EnableConversionClick(t, 1);

    // ---- load
    TranslateForm(this);
    // The degree sign is added after the translation, so the translation meets the plain caption.
    Label6->setText(ToQ(FromQ(Label6->text()) + " (" + DegreeSign + ")"));
    updatefields();

    // Centred on the owner.
    adjustSize();
    if (owner) PlaceOverOwner(*this, *owner);
}

// Gives null both when the target window has been destroyed, since target_ is a QPointer, and when
// the active window is not a picture. Callers must test the result.
frmPic* frmPicPro::TargetPicture() const { return qobject_cast<frmPic*>(target_.data()); }

// Starts again from the live blocks, so edits not yet committed are lost. The target window is
// also chosen anew, and the copies must be complete before the controls are filled from them.
void frmPicPro::updatefields() {
    MapHeaderCopy = MapHeader;
    MapCornersCopy = MapCorners;

    target_ = nullptr;
    if (PictureHost* host = GetPictureHost(); host && host->MdiArea()) {
        if (QMdiSubWindow* sub = host->MdiArea()->activeSubWindow()) target_ = sub->widget();
    }
    frmPic* pic = TargetPicture();

    std::string name = L("Nova imagem");
    std::string source = PathText(MapFileName);
    if (!DrawToNewPicture && pic) {
        name = pic->filename;
        source = pic->Source;
        // A picture's own settings replace those of the map blocks only when it has a real
        // altitude range and DrawsMap accepts it. With equal hmin and hmax the copies keep the
        // live values.
        if (pic->hmin != pic->hmax && DrawsMap(*pic)) {
            MapHeaderCopy.MapDrawMode = pic->Mapmode;
            MapHeaderCopy.MapColorMinElev = pic->minx;
            MapHeaderCopy.MapColorMaxElev = pic->maxx;
            MapHeaderCopy.MapLight = pic->light;
            MapHeaderCopy.MapContrast = pic->con;
            MapHeaderCopy.MapBrightness = pic->bri;
            MapHeaderCopy.MapContours = pic->c1;
            MapHeaderCopy.MapOptions = pic->adjust;
            // The flag is kept as -1 for on and 0 for off, so any non-zero city value becomes -1.
            // CommitDrawingSettings writes the same two values.
            MapCornersCopy.MapShowCities = pic->city != 0 ? -1 : 0;
            MapHeaderCopy.MapMinElev = pic->hmin;
            MapHeaderCopy.MapMaxElev = pic->hmax;
            MapHeaderCopy.MapMeanElev = pic->hmoy;
        }
    }
    SetCtlCaption(this, "..\\" + PathShown(GetPathFileName(name)) + L(" propriedades"));

    if (pic) {
        const PictureBox& box = *pic->Picture1;
        const double w = box.ScaleWidth(), h = box.ScaleHeight();
        const std::string src6 = LowerAscii(pic->Source.substr(0, 6));
        // Decides only the wording in the label. Corners 1 and 3 must agree within 0.0001, and the
        // box size must lie less than 2 from the grid's upper bounds: with an upper bound of 1200,
        // a width of 1201 passes and 1202 does not.
        const bool matches = pic->Pictype == pictype::Map && std::fabs(pic->lon1 - MapCorners.lon1) < 0.0001 &&
                             std::fabs(pic->lon3 - MapCorners.lon3) < 0.0001 &&
                             std::fabs(pic->lat1 - MapCorners.lat1) < 0.0001 &&
                             std::fabs(pic->lat3 - MapCorners.lat3) < 0.0001 && src6 != "stereo" &&
                             pic->Source != WorldMapTitle() && std::fabs(w - ElevGrid.UBoundX()) < 2 &&
                             std::fabs(h - ElevGrid.UBoundY()) < 2;
        const std::string match = matches ? L("Corresponde a ") : L("Não corresponde a");
        const std::string crlf = "\r\n";
        const std::string text =
            L("Fonte de dados de altitude: ") + source + crlf + L("Estatísticas do mapa: ") + L("Mínimo ") +
            SignedText(MapHeaderCopy.MapMinElev, "0.0 m") + L(" - Máximo ") +
            SignedText(MapHeaderCopy.MapMaxElev, "0.0 m") + L(" - Média ") +
            SignedText(MapHeaderCopy.MapMeanElev, "0.0 m") + crlf + match + L(" dados de altitude em memória") + crlf +
            L("Largura=") + std::to_string(static_cast<long long>(std::lround(w))) + L(" Pixels") + L("  Altura=") +
            std::to_string(static_cast<long long>(std::lround(h))) + L(" Pixels") + crlf + L("Caminho: ") +
            PathShown(GetPathFolder(name));
        // The label shows line breaks as LF.
        QString shown = ToQ(text);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Label1->setText(shown);
    }
    adjustSize();

    const int mode = MapHeaderCopy.MapDrawMode;
    // When SetOptionValue reports false the click handler is called directly, so the enabling and
    // hiding rules for the mode are applied in that case too. A mode without a button selects
    // nothing.
    if (QRadioButton* b = Option1(mode)) {
        if (!SetOptionValue(b, true)) Option1_Click(mode);
    }
    // Bit i stands for check box i: a value of 5 (binary 0101) ticks the 10 m and 500 m lines.
    for (int i = 0; i < 4; ++i) Check1(i)->setChecked((MapHeaderCopy.MapContours >> i) & 1);
    Check3->setChecked(MapCornersCopy.MapShowCities != 0);
    Check6->setChecked(DrawObjects);
    Command4->setEnabled(Check3->isChecked() || Check6->isChecked());
    Check5->setEnabled(Check3->isChecked());
    Check5->setChecked(DrawTransparent);

    // These texts are read back into the copies by TextBox_Change, so after loading the copies
    // follow what the boxes show, with altitudes at two decimals.
    SelectAllText(SignedText(MapHeaderCopy.MapColorMinElev, "0.00"), Text1);
    SelectAllText(SignedText(MapHeaderCopy.MapColorMaxElev, "0.00"), Text2);
    SelectAllText(SingleText(MapHeaderCopy.MapContrast), Text3);
    SelectAllText(SingleText(MapHeaderCopy.MapBrightness), Text4);
    SelectAllText(SingleText(MapHeaderCopy.MapLight), Text5);
    // The folder as the user gave it: paths keep their case here.
    SetText(Text7, PathToQ(TrimText(ObjectFolder)));
    Text7->selectAll();
    // The fourth interval comes from the saved setting, 50 if there is none, and not from the map
    // blocks or the picture.
    SelectAllText(GetSettingValue("Contour", "50"), Text8);
    // Filling runs the change rules also where the text came out as it was.
    for (int i = 1; i <= 5; ++i) TextBox_Change(i);
}

// Modes 3 and 4, the two X-ray modes, switch off contrast, brightness and light; mode 5 alone
// opens the colour button. Hiding Frame1 in mode 6 clears nothing, so its values are still
// committed.
void frmPicPro::Option1_Click(int index) {
    if (index < 0 || index > 6) return;
    MapHeaderCopy.MapDrawMode = static_cast<int16_t>(index);
    const bool shading = index != 3 && index != 4;
    Text3->setEnabled(shading);
    Text4->setEnabled(shading);
    Text5->setEnabled(shading);
    Command7->setEnabled(index == 5);
    Frame1->setVisible(index != 6);
}

// One index picks the range, the box and the field of the copy, so the three must stay in step.
// The table holds pointers to members, which lets a single static table serve every dialog
// instance.
void frmPicPro::TextBox_Change(int index) {
    static QLineEdit* frmPicPro::* const boxes[6] = {nullptr, &frmPicPro::Text1, &frmPicPro::Text2,
                                                     &frmPicPro::Text3, &frmPicPro::Text4, &frmPicPro::Text5};
    if (index < 1 || index > 5) return;
    const float v = static_cast<float>(CheckNumericBox(kRanges[index].minimum, kRanges[index].maximum, this->*boxes[index]));
    switch (index) {
    case 1: MapHeaderCopy.MapColorMinElev = v; break;
    case 2: MapHeaderCopy.MapColorMaxElev = v; break;
    case 3: MapHeaderCopy.MapContrast = v; break;
    case 4: MapHeaderCopy.MapBrightness = v; break;
    default: MapHeaderCopy.MapLight = v; break;
    }
}

// The font button stays usable while cities or objects are ticked, whereas Check5 depends on
// cities alone. Check6_Click therefore leaves Check5 untouched.
void frmPicPro::Check3_Click() {
    Command4->setEnabled(Check3->isChecked() || Check6->isChecked());
    Check5->setEnabled(Check3->isChecked());
}

void frmPicPro::Check5_Click() { DrawTransparent = Check5->isChecked(); }

void frmPicPro::Check6_Click() { Command4->setEnabled(Check3->isChecked() || Check6->isChecked()); }

// Contour bits and the city flag go only into the working copies, so the caller must still assign
// these to MapHeader and MapCorners. The interval, its setting, DrawObjects and ObjectFolder are
// live as soon as this returns.
void frmPicPro::CommitDrawingSettings() {
    int contours = 0;
    for (int i = 0; i < 4; ++i)
        if (Check1(i)->isChecked()) contours += 1 << i;
    MapHeaderCopy.MapContours = static_cast<uint8_t>(contours);

    bool ok = false;
    const double interval = ParseLocaleNumber(TrimText(FromQ(Text8->text())), &ok);
    // Text that is no number, or is too large for a float, leaves ContourInterval as it was. The
    // next line saves the variable and not the typed text, so the setting then receives the former
    // interval.
    if (ok && std::isfinite(interval) && std::fabs(interval) <= 3.4e38) ContourInterval = static_cast<float>(interval);
    SaveSettingValue("Contour", PlainNumber(ContourInterval));

    MapCornersCopy.MapShowCities = Check3->isChecked() ? -1 : 0;
    DrawObjects = Check6->isChecked();
    ObjectFolder = TrimText(PathFromQ(Text7->text()));
}

void frmPicPro::Command2_Click() {
    CommitDrawingSettings();
    // Spreads eleven levels evenly over the colour range: 0 to 1000 gives 0, 100, 200 up to 1000.
    // Each conversion has its own try block, so one overflow does not stop the rest. With 0 to
    // 50000, level 6 becomes 30000, while levels 7 to 10, from 35000 on, exceed 32767 and are
    // skipped.
    if (MapColorScale == 0 && MapHeaderCopy.MapDrawMode == 5) {
        const double lo = MapHeaderCopy.MapColorMinElev, hi = MapHeaderCopy.MapColorMaxElev;
        for (int i = 0; i <= 10; ++i) {
            try {
                MapColorLevels[static_cast<size_t>(i)] = CInt(lo + (hi - lo) * i / 10.0);
            } catch (const OverflowError&) {
                // a level beyond 16 bits keeps its former value
            }
        }
    }
    // The target may have closed since the dialog was loaded; then the folder is kept in
    // ObjectFolder alone.
    if (frmPic* pic = TargetPicture()) pic->ObjDrive = ObjectFolder;
    // accept() does not run through reject(), so this 1 is still set when the dialog has closed.
    BusyState = 1;
    MapHeader = MapHeaderCopy;
    MapCorners = MapCornersCopy;
    accept();
}

// The blocks are assigned and the dialog is closed before the hook runs, so the stereo picture is
// made from the new settings with no modal dialog in front. BusyState is not touched here.
void frmPicPro::Command6_Click() {
    CommitDrawingSettings();
    MapHeader = MapHeaderCopy;
    MapCorners = MapCornersCopy;
    accept();
    if (PicProHook().stereoPicture) PicProHook().stereoPicture();
}

// Closing through reject() drops the copies and sets BusyState to 0, so the 3D path works with the
// settings that were live before. The 3D flag is set before the map picture is looked for, and the
// 3D dialog opens only if that search reports success.
void frmPicPro::Command3_Click() {
    reject();
    if (PicProHook().setNew3DPicture) PicProHook().setNew3DPicture(true);
    if (PicProHook().findMapPicture && PicProHook().findMapPicture() && PicProHook().show3DPictureDialog)
        PicProHook().show3DPictureDialog();
}

void frmPicPro::Command4_Click() { PickDrawFont(); }

void frmPicPro::Command5_Click() { reject(); }

// QDialog sends Esc and the window's close button here as well, and Command5 and Command3 call it.
// BusyState is cleared first, so it is already 0 when the modal call returns.
void frmPicPro::reject() {
    BusyState = 0;
    QDialog::reject();
}

void frmPicPro::Command7_Click() {
    // Set before the colour scale dialog opens, since that dialog works on the scale this value
    // selects; it stays 0 afterwards.
    CovColorStyle = 0;
    if (PicProHook().showColorScale) PicProHook().showColorScale(this);
}

void frmPicPro::Command10_Click() {
    const std::string folder = PickFolder(L("Digite caimho para o diretório de objetos"), 0, PathFromQ(Text7->text()));
    // An empty result leaves the field as it was. A chosen folder only fills the text box and
    // reaches ObjectFolder at the commit.
    if (!folder.empty()) SetText(Text7, PathToQ(folder));
}

}  // namespace vantrel
