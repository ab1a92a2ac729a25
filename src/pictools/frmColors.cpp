/*
 * Edits the colour scales held in global tables through one dialog whose mode is fixed at
 * construction. ShowScale copies the tables of that mode into swatches and boxes, the handlers for
 * colours, scale kind and colour count change just the dialog, and Command2_Click copies the
 * result back. Command4_Click goes the other way round: it loads a file into the tables and runs
 * ShowScale again. Command7_Click writes the controls to a file through FileText and leaves the
 * tables alone. The colours themselves live in swatch_; the palettes of the frames merely display
 * them.
 */
#include "pictools/frmColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/dialogs.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "network/nettables.h"
#include "pictures/mapcolors.h"
#include "terrain/elevmap.h"
#include "toolkit/modalrunner.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// One level fewer than colours, because each level sits between two neighbours. The global tables,
// ColourTables and swatch_ are indexed by these counts without further checks, so the sizes must
// change together.
constexpr int kColours = 12, kLevels = 11;

QLabel* NamedLabel(const QString& name, const std::string& caption, QWidget* parent) {
    auto* l = new QLabel(ToQ(caption), parent);
    l->setObjectName(name);
    return l;
}

// Auto-default is off so that Enter does not press whichever button has the focus; Command2 is
// made the default separately.
QPushButton* NamedButton(const QString& name, const std::string& caption, QWidget* parent) {
    auto* b = new QPushButton(ToQ(caption), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

void SetLabel(QLabel* label, const std::string& text) { label->setText(ToQ(text)); }

// A whole number as text.
std::string WholeText(double v) { return std::to_string(static_cast<long long>(v)); }

// Everything a colour file load may change, kept to put back when the file is refused.
struct ColourTables {
    // The initialisers copy the globals at the moment an object is built, so it has to be built
    // before LoadColorFile runs.
    std::array<int32_t, 12> mapColors = MapColors, rainbow = RainbowColors;
    std::array<int16_t, 11> levels = MapColorLevels;
    int16_t scale = MapColorScale, bands = MapColorBands;
    void Restore() const {
        MapColors = mapColors;
        RainbowColors = rainbow;
        MapColorLevels = levels;
        MapColorScale = scale;
        MapColorBands = bands;
    }
};

}  // namespace

// Widgets come first, then the connections, then ShowScale, which needs every control to exist.
// The object names matter too: ShowScale decides by name what stays visible in mode 3.
frmColors::frmColors(QWidget* owner, const std::string& caption) : QDialog(owner) {
    setObjectName(QStringLiteral("frmColors"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // Taken once and clamped, so the dialog keeps to one scale even if CovColorStyle changes while
    // it is open.
    mode_ = std::clamp<int>(CovColorStyle, 0, 3);
    setWindowTitle(ToQ(mode_ == 3 && !caption.empty() ? caption : L("Arco-íris")));

    // The scale: swatch i beside its button, each level box half-way between two swatches.
    auto* scale = new QGridLayout;
    // The half-row offset between swatches and level boxes works only when the grid rows touch.
    scale->setVerticalSpacing(0);
    Label7 = NamedLabel(QStringLiteral("Label7"), L("Cor"), this);
    Label1 = NamedLabel(QStringLiteral("Label1"), L("Altitude (m)"), this);
    Label8 = NamedLabel(QStringLiteral("Label8"), "< ", this);
    scale->addWidget(Label7, 0, 0, 1, 2);
    scale->addWidget(Label1, 0, 2);
    // Button and swatch i cover grid rows 1 + 2i and 2 + 2i, while level box i covers 2 + 2i and 3
    // + 2i. So swatch 0 is on rows 1-2, swatch 1 on rows 3-4 and box 0 on rows 2-3, across their
    // border.
    for (int i = 0; i < kColours; ++i) {
        auto* button = NamedButton(QStringLiteral("Command1_%1").arg(i), std::to_string(i + 1), this);
        button->setFixedWidth(32);
        Command1.Add(i, button);
        auto* swatch = new QFrame(this);
        swatch->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        swatch->setFrameShape(QFrame::Box);
        swatch->setFixedSize(44, 22);
        // Without this the frame would not paint the palette colour that SetSwatchColour gives it.
        swatch->setAutoFillBackground(true);
        Shape1.Add(i, swatch);
        scale->addWidget(button, 1 + 2 * i, 0, 2, 1);
        scale->addWidget(swatch, 1 + 2 * i, 1, 2, 1);
    }
    // Beside the first swatch, right of the level boxes: the first box sits half-way down it.
    scale->addWidget(Label8, 1, 3, 2, 1);
    for (int i = 0; i < kLevels; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        box->setFixedWidth(80);
        Text1.Add(i, box);
        scale->addWidget(box, 2 + 2 * i, 2, 2, 1);
        EnableConversionClick(box, 1);
    }

    // The options beside it.
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Frame2 = new QGroupBox(ToQ(L("Escala ")), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* scaleKind = new QVBoxLayout(Frame2);
    // The order is the stored value: index 0 and 1 go straight into ScaleChoice.
    const char* kinds[2] = {"Relativa", "Absoluta"};
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(ToQ(L(kinds[i])), Frame2);
        o->setObjectName(QStringLiteral("Option2_%1").arg(i));
        Option2.Add(i, o);
        scaleKind->addWidget(o);
    }
    Check4 = new QCheckBox(ToQ(L("Cores estratificadas")), this);
    Check4->setObjectName(QStringLiteral("Check4"));
    Check1 = new QCheckBox(ToQ(L("Mostrar legenda")), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Frame1 = new QGroupBox(ToQ(L("Posição")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // The four corners, placed where the legend goes.
    auto* corners = new QGridLayout(Frame1);
    // Numbered from 1 because 0 means no legend. Index 3 gives row (3 - 1) / 2 = 1 and column (3 -
    // 1) % 2 = 0, the bottom left.
    for (int i = 1; i <= 4; ++i) {
        auto* o = new QRadioButton(Frame1);
        o->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Option1.Add(i, o);
        corners->addWidget(o, (i - 1) / 2, (i - 1) % 2, (i - 1) / 2 ? Qt::AlignBottom : Qt::AlignTop);
    }
    corners->setRowMinimumHeight(0, 28);
    corners->setRowMinimumHeight(1, 28);
    corners->setColumnMinimumWidth(0, 50);
    corners->setColumnMinimumWidth(1, 50);
    Label2 = NamedLabel(QStringLiteral("Label2"), std::string(), this);
    Command4 = NamedButton(QStringLiteral("Command4"), L("Carregar"), this);
    Command7 = NamedButton(QStringLiteral("Command7"), L("Gravar"), this);
    Command2 = NamedButton(QStringLiteral("Command2"), L("OK"), this);
    Command2->setDefault(true);
    Command3 = NamedButton(QStringLiteral("Command3"), L("Cancelar"), this);

    auto* side = new QVBoxLayout;
    side->addWidget(Combo1);
    side->addWidget(Frame2);
    side->addWidget(Check4);
    side->addWidget(Check1);
    side->addWidget(Frame1);
    side->addStretch(1);
    side->addWidget(Label2);
    auto* file = new QHBoxLayout;
    file->addWidget(Command4);
    file->addWidget(Command7);
    side->addLayout(file);
    auto* close = new QHBoxLayout;
    close->addWidget(Command2);
    close->addWidget(Command3);
    side->addLayout(close);
    auto* top = new QHBoxLayout(this);
    top->addLayout(scale);
    top->addSpacing(12);
    top->addLayout(side);

    Command1.Connect(&QPushButton::clicked, [this](int i) { Command1_Click(i); });
    Option2.Connect(&QRadioButton::clicked, [this](int i) { Option2_Click(i); });
    OnClick(Combo1, [this] { Combo1_Click(); });
    OnClick(Check1, [this] { Check1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command7, [this] { Command7_Click(); });
    // Nothing else in the class puts the level into Label8, so this is connected before ShowScale
    // fills the boxes.
    OnChange(Text1(0), [this] { Label8->setText(QStringLiteral("< ") + Text1(0)->text()); });

    TranslateForm(this);
    Check1_Click();
    ShowScale();
    // Sized only after ShowScale has hidden what the mode does not use, and placed only once the
    // size is known.
    adjustSize();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// An index outside 0..11 reads as 0, which is black, rather than running past the array.
int32_t frmColors::SwatchColour(int i) const { return i >= 0 && i < kColours ? swatch_[static_cast<size_t>(i)] : 0; }

// Stores the number and repaints the frame from it; an index out of range is ignored. Red is the
// lowest byte: 0xC08040 splits into red 64, green 128 and blue 192.
void frmColors::SetSwatchColour(int i, int32_t colour) {
    if (i < 0 || i >= kColours) return;
    swatch_[static_cast<size_t>(i)] = colour;
    QPalette pal = Shape1(i)->palette();
    pal.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    Shape1(i)->setPalette(pal);
}

// The dialog shows the stored scale of its mode (also again after a colour file was loaded).
void frmColors::ShowScale() {
    // Read in every mode, because Command2_Click writes it back in every mode. Where the scale
    // options are hidden, OK thus returns the same value.
    ScaleChoice = MapColorScale;
    const bool coverage = mode_ == 1 || mode_ == 2;
    if (mode_ == 0) {
        // A stored value other than 0 or 1 leaves both options off instead of indexing a button
        // that does not exist.
        if (ScaleChoice == 0 || ScaleChoice == 1) {
            SetOptionValue(Option2(ScaleChoice), true);
        } else {
            for (int i = 0; i < 2; ++i) SetOptionValue(Option2(i), false);
        }
        for (int i = 0; i < kColours; ++i) SetSwatchColour(i, MapColors[static_cast<size_t>(i)]);
        SetLabel(Label1, L("Altitude (m)"));
        for (int i = 0; i < kLevels; ++i) SetText(Text1(i), WholeText(MapColorLevels[static_cast<size_t>(i)]));
        SetLabel(Label2, GetPathFileName(TerrainColorFile));
    }
    if (mode_ == 3) {
        // Only the legend corner: everything else goes out of sight.
        for (QWidget* w : findChildren<QWidget*>()) {
            // A widget that is to remain visible in mode 3 must be named in this test. Frame1 is
            // not, so it is hidden here although its buttons are spared; the Check1_Click at the
            // end of ShowScale brings it back when the legend is on.
            const QString name = w->objectName();
            if (name.isEmpty() || name == QLatin1String("Command2") || name == QLatin1String("Command3") ||
                name == QLatin1String("Check1") || name.startsWith(QLatin1String("Option1_")))
                continue;
            w->hide();
        }
    }
    if (coverage) {
        for (int i = 0; i < kColours; ++i) SetSwatchColour(i, RainbowColors[static_cast<size_t>(i)]);
        SetLabel(Label1, mode_ == 1 ? L("Sinal") : std::string("%"));
        // Threshold mode 2 shows three decimals, the others one. This rounding touches the text
        // alone, not RainbowLevels.
        const int decimals = Plot.ThresholdMode == 2 ? 3 : 1;
        for (int i = 0; i < kLevels; ++i) {
            SetText(Text1(i), RegionalNumberText(Round(RainbowLevels[static_cast<size_t>(i)], decimals)));
            // Coverage levels are for reading only: Command2_Click does not store them in these
            // modes.
            Text1(i)->setEnabled(false);
        }
        Check4->hide();
        Frame2->hide();
        SetLabel(Label2, GetPathFileName(CoverageColorFile));
    }
    Combo1->setVisible(mode_ == 1);
    if (mode_ == 1) {
        Combo1->clear();
        for (int k = 3; k <= kColours; ++k) ListAdd(Combo1, std::to_string(k));
        // Entry 0 is "3", so the index is the count minus 3: 8 colours select entry 5. A stored
        // count outside 3..12 is clamped first, so 0 selects "3".
        SetListIndex(Combo1, std::clamp<int>(RainbowColorCount, 3, kColours) - 3);
    }
    SetCheckValue(Check4, MapColorBands != 0 ? 1 : 0);
    // Modes 1, 2 and 3 share the one coverage legend position.
    const int corner = mode_ == 0 ? MapLegendPos : CovLegendPos;
    if (corner > 0) SetCheckValue(Check1, 1);
    // Corner 0, no legend, still selects button 1, so that a corner is ready when the user turns
    // the legend on.
    SetOptionValue(Option1(std::min(4, std::max(1, corner))), true);
    Check1_Click();
}

// The new colour stays in the dialog until OK copies it to the tables.
void frmColors::Command1_Click(int index) { SetSwatchColour(index, PickColor(SwatchColour(index))); }

// The scale options (altitude scale): relative levels spread over the map's colour range in ten
// equal steps, absolute ones at 1, 100, 200 .. 1000 m.
void frmColors::Option2_Click(int index) {
    // Replaces whatever the level boxes held. For a map from 200 to 1250 m the step is 105, giving
    // 200, 305 and so on to 1250. Halves round to the even number: from 0 to 25 m, 2.5 becomes 2
    // and 7.5 becomes 8.
    if (index == 0) {
        const double lo = MapHeaderCopy.MapColorMinElev, hi = MapHeaderCopy.MapColorMaxElev;
        for (int i = 0; i < kLevels; ++i) SetText(Text1(i), WholeText(RoundHalfEven(lo + (hi - lo) * i / 10)));
    } else {
        SetText(Text1(0), std::string("1"));
        for (int i = 1; i < kLevels; ++i) SetText(Text1(i), WholeText(100.0 * i));
    }
    ScaleChoice = static_cast<int16_t>(index);
}

// The number of coverage colours: k colours between k - 1 levels spread from the first to the
// last coverage level.
void frmColors::Combo1_Click() {
    const int index = Combo1->currentIndex();
    // A combo box without a selection has index -1, as it does right after ShowScale clears it.
    if (index < 0) return;
    // Entry 2 means k = 5 colours and n = 4 levels. With end levels -100 and -70 the boxes read
    // -100, -90, -80 and -70, and the rest are hidden. Hidden boxes keep their old text, which
    // FileText still needs, since it writes all 11 levels whatever the count.
    const int k = index + 3, n = k - 1;
    const double L0 = RainbowLevels[0], L10 = RainbowLevels[10];
    for (int i = 0; i < kLevels; ++i) {
        if (i < n) SetText(Text1(i), RegionalNumberText(Round(L0 + (L10 - L0) * i / std::max(n - 1, 1), 3)));
        Text1(i)->setVisible(i < n);
    }
    // Hidden swatches keep their colours, and OK stores all twelve, so raising the count later
    // shows them again.
    for (int i = 0; i < kColours; ++i) {
        Shape1(i)->setVisible(i < k);
        Command1(i)->setVisible(i < k);
    }
}

// Hiding the frame does not clear the chosen corner, so switching the legend off and on again
// keeps it.
void frmColors::Check1_Click() { Frame1->setVisible(CheckValue(Check1) == 1); }

// Looks only at the buttons, not at whether the legend is on. Callers therefore test Check1 first
// and use 0 when it is off.
int frmColors::LegendCorner() const {
    for (int i = 1; i <= 4; ++i)
        if (Option1(i)->isChecked()) return i;
    return 0;
}

// Copies the dialog into the global tables and closes it. Scale kind, stratified flag and legend
// corner are stored in each mode, the colours in modes 0 to 2, and the levels in mode 0 alone.
void frmColors::Command2_Click() {
    MapColorScale = ScaleChoice;
    MapColorBands = static_cast<int16_t>(CheckValue(Check4));
    const int16_t corner = static_cast<int16_t>(CheckValue(Check1) == 1 ? LegendCorner() : 0);
    (mode_ == 0 ? MapLegendPos : CovLegendPos) = corner;
    if (mode_ == 0) {
        for (int i = 0; i < kColours; ++i) MapColors[static_cast<size_t>(i)] = SwatchColour(i);
        std::vector<std::string> refused;
        for (int i = 0; i < kLevels; ++i) {
            const std::string text = FromQ(Text1(i)->text());
            bool ok = false;
            const double v = ParseLocaleNumber(text, &ok);
            try {
                // Text that is no number takes the same path as a number too large for 16 bits, so
                // "abc" and "40000" both end up in the refused list while the other levels are
                // stored.
                if (!ok) throw OverflowError("no number");
                MapColorLevels[static_cast<size_t>(i)] = CInt(v);
            } catch (const OverflowError&) {
                refused.push_back(TrimText(text));  // that level stays as it was
            }
        }
        if (!refused.empty()) {
            std::string list;
            // The comma goes before each entry but the first, giving "abc", "40000" with the
            // quotes.
            for (const std::string& t : refused) list += (list.empty() ? "" : ", ") + ("\"" + t + "\"");
            LangMsgBox(L("Níveis que não são números de -32768 a 32767 ficaram como estavam: ") + list,
                       mb::Exclamation);
        }
    } else if (mode_ == 1 || mode_ == 2) {
        // Reverses the mapping in ShowScale, entry 5 giving 8 colours. The maximum turns an index
        // of -1 into the smallest count, 3.
        if (mode_ == 1) RainbowColorCount = static_cast<int16_t>(std::max(0, Combo1->currentIndex()) + 3);
        for (int i = 0; i < kColours; ++i) RainbowColors[static_cast<size_t>(i)] = SwatchColour(i);
    }
    accept();
}

void frmColors::Command3_Click() { reject(); }

void frmColors::Command4_Click() {
    std::string proposed = mode_ == 0 ? TerrainColorFile : CoverageColorFile;
    // When the remembered file is gone, the picker starts from a pattern in the program folder
    // instead of a dead name.
    if (!FileExists(proposed)) proposed = ProgramFolder() + "*.dat";
    const std::string path = PickOpenFile(proposed, L("Arquivo de cores (DAT)"), "*.dat", AppTitle, "dat");
    if (path.empty()) return;
    // A refused or short file leaves the tables as they were (the reader keeps what it read).
    const ColourTables before;
    // The reader writes straight into the global tables, which is why a failure has to restore
    // them and not merely report.
    if (!LoadColorFile(path, static_cast<int16_t>(mode_))) {
        before.Restore();
        LangMsgBox(L("Arquivo de cores inválido: ") + PathShown(path), mb::Exclamation);
        return;
    }
    // Refills the controls from the tables, so colours and levels edited but not yet stored are
    // replaced by those of the file.
    ShowScale();
}

// Builds the text from the controls, not the tables, so unsaved edits are included. Stops at the
// first bad level and puts its index in badLevel; text is then incomplete and must not be used. A
// complete file has 27 lines: 3 leading ones, 11 levels, 12 colours and the corner.
bool frmColors::FileText(std::string& text, int& badLevel) const {
    text = "Color File\r\n" + std::to_string(ScaleChoice) + "\r\n" + std::to_string(CheckValue(Check4)) + "\r\n";
    for (int i = 0; i < kLevels; ++i) {
        bool ok = false;
        const double v = ParseLocaleNumber(FromQ(Text1(i)->text()), &ok);
        if (!ok || !std::isfinite(v)) {
            badLevel = i;
            return false;
        }
        text += FormatNumber(v, "0.##########") + "\r\n";
    }
    for (int i = 0; i < kColours; ++i) {
        char hex[16];
        // Six digits with leading zeros: pure blue, 255 x 65536, is written as "FF0000". The
        // buffer would also hold the eight digits of a full 32-bit value.
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(SwatchColour(i)));
        text += std::string(hex) + "\r\n";
    }
    text += std::to_string(CheckValue(Check1) == 1 ? LegendCorner() : 0) + "\r\n";
    return true;
}

void frmColors::Command7_Click() {
    // A reference, so that the assignment at the end updates the global name belonging to this
    // mode.
    std::string& file = mode_ == 0 ? TerrainColorFile : CoverageColorFile;
    const std::string path = PickSaveFile(file, L("Arquivo de cores (DAT)"), "*.dat", AppTitle, "dat");
    if (path.empty()) return;
    // The whole file is made first and replaces an older one only once written whole.
    std::string text;
    int bad = -1;
    if (!FileText(text, bad)) {
        // FileText has set bad whenever it returns false, so it is a valid box index here.
        LangMsgBox(L("Nível que não é um número: \"") + TrimText(FromQ(Text1(bad)->text())) + L("\". Nada foi gravado."),
                   mb::Exclamation);
        return;
    }
    std::string error;
    if (!WriteFileWhole(path, text, error)) {
        LangMsgBox(L("Não foi possível gravar o arquivo ") + PathShown(path) + (error.empty() ? "" : "\n" + error),
                   mb::Exclamation);
        return;
    }
    // Remembered and shown only after the write succeeded; a failure leaves the earlier name in
    // place.
    file = path;
    SetLabel(Label2, GetPathFileName(path));
}

// The way the dialog was closed is not looked at, because its results are already in the global
// tables.
void ShowColorScaleDialog(QWidget* owner, const std::string& caption) {
    frmColors dialog(owner, caption);
    RunModal(dialog);
}

}  // namespace vantrel
