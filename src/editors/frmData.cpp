/*
 * Lets the user edit how terrain heights and land cover are fetched, on two pages of one modal
 * dialog. The constructor builds the widgets, connects them and then runs Form_Load, which fills
 * the boxes from the program's globals and stored settings. Change handlers keep typed values in
 * members, and Command1_Click (OK) carries members and boxes back to the globals and settings
 * before it closes the dialog. The land cover table is drawn by updatelh, which is run again
 * whenever its values are replaced. A speed test of the propagation model and the text of the
 * heights file are free functions that need no dialog.
 */
#include "editors/frmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/waitcursor.h"
#include "link/propagation.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

// Page shown last: 0 altitudes, 1 land cover. Command5_Click writes it and Form_Load reads it, so
// a dialog opened later in the same run starts on the page where the previous one was left.
int16_t DataOptionsPage = 0;

namespace {

// Number of height sources that can be stacked. Layer 0 is the lowest and layer 4 the top one, and
// the layer number is also the index of its controls and the suffix of its setting names.
constexpr int kLayers = 5;
// Number of classes the heights file holds, 0 to 14. The loops over the on-screen table run to 16
// instead and skip the classes that have no row.
constexpr int kClasses = 15;
// The position in this list is the source type kept in SourceTypes and in the DATASOURCE settings,
// so reordering the names would change the meaning of stored settings. Only the first entry is
// passed through the language table.
const char* const kSourceNames[6] = {"Nenhum", "SRTM", "DTED", "GTOPO30", "GLOBE", "BIL"};

// A number as the heights file writes it: "." as separator, a leading blank when not negative,
// up to 15 significant digits.
std::string StrNumber(double v, bool blank = true) {
    // NaN and infinity become 0, so the file holds a plain number in every field.
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    return (blank && v >= 0 ? " " : "") + s;
}

// A typed number of a box (regional format); false when the text is no number.
bool BoxNumber(const QLineEdit* box, double& out) {
    // out is written only on success. Callers use this to preset a fallback value and keep it when
    // the box holds no number.
    bool ok = false;
    const double v = ParseLocaleNumber(FromQ(box->text()), &ok);
    if (!ok || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Sets two palette roles because it serves both a line edit, which draws with Text, and a combo
// box, which may draw with ButtonText.
void SetTextColour(QWidget* w, bool red) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    pal.setColor(QPalette::ButtonText, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    w->setPalette(pal);
}

}  // namespace

// Times the model on a fixed link with 100, 200, ... 2000 intervals and returns one entry per size
// measured, or none when entry is null. It works on the global Propagation record and path arrays
// themselves, so they hold test values afterwards. The clock is a parameter and needs to return
// seconds; only differences between its readings are used.
std::vector<SpeedTestSize> RunModelSpeedTest(LRnewFunction entry, const std::function<double()>& clock,
                                             double budgetSeconds) {
    std::vector<SpeedTestSize> sizes;
    if (!entry) return sizes;
    ClearPathArrays();
    PropagationRecord& p = Propagation;
    p.Frequency = 300;
    p.Refractivity = 301;
    p.Permittivity = 15;
    p.Conductivity = 0.005;
    p.Climate = 5;
    p.StatMode = 3;
    p.HeightA = 2;
    p.HeightB = 2;
    p.TimePct = 50;
    p.LocationPct = 50;
    p.SituationPct = 50;
    p.TwoRayMode = 0;
    p.PointMode = 0;
    p.UrbanLoss = 0;
    p.ForestLoss = 0;
    const double start = clock();
    for (int k = 1; k <= 20; ++k) {
        const int intervals = k * 100;
        PathProfile[1] = intervals;
        // The step shrinks as the count grows, so the path length stays the same: 100 x 2000 for k
        // = 1 and 2000 x 100 for k = 20 both give 200000. Only the number of points differs
        // between the sizes.
        PathProfile[2] = 2000.0 / k;
        NotePathArrayUse(static_cast<size_t>(intervals) + 4);
        const double t0 = clock();
        // The time noted for a size covers five calls together, including the packing and
        // unpacking around each of them.
        for (int call = 0; call < 5; ++call) {
            auto block = PackPropagation(Propagation);
            // The model gets copies of the clutter tables, made anew for each call, so nothing it
            // writes there can reach the tables the dialog edits.
            std::array<double, 16> heights = ClutterHeight, densities = ClutterDensity;
            entry(PathProfile.data(), PathLoss.data(), heights.data(), densities.data(), PathLandCover.data(),
                  block.data());
            // The record is replaced by what the model hands back, and the next call packs that
            // result rather than the initial values.
            Propagation = UnpackPropagation(block.data());
        }
        // The floor of one microsecond keeps the time above zero even on a coarse clock, since
        // SpeedTestMessage divides by the last entry's time.
        sizes.push_back({intervals, std::max(1e-6, clock() - t0)});
        // Checked after the size has been stored, so a slow computer still gets at least one
        // result. The budget can be overrun by the size in progress, because a running measurement
        // is not interrupted.
        if (clock() - start > budgetSeconds) break;
    }
    return sizes;
}

// Lists the time of each size relative to the last one measured, which is the largest. With 0.01 s
// for 100 points and 0.2 s for 2000 points the rows read 0.050 and 1.000. An empty list gives the
// headings alone.
std::string SpeedTestMessage(const std::vector<SpeedTestSize>& sizes) {
    std::string text = L("Desempenho do computador") + "\r\n" + L("Número de pontos") + "\t" +
                       L("Tempo relativo de cálculo") + "\r\n";
    if (sizes.empty()) return text;
    const double reference = sizes.back().seconds;
    for (const SpeedTestSize& s : sizes)
        if (s.seconds > 0)
            text += std::to_string(s.points) + "\t\t" + FormatNumber(s.seconds / reference, "0.000") + "\r\n";
    return text;
}

// Builds 15 lines of height and density followed by one line with k, m, x and y. A class of 12.5 m
// and 80 % becomes " 12.5, 80", with the blank that StrNumber puts before numbers that are not
// negative. Densities are expected in percent, not as the fractions held in ClutterDensity, and
// are rounded to whole numbers. k is an integer and goes out without the blank.
std::string LandHeightsFileText(const std::array<double, 15>& heightsM, const std::array<double, 15>& densityPct,
                                int32_t k, double m, double x, double y) {
    std::string text;
    for (int c = 0; c < kClasses; ++c)
        text += StrNumber(heightsM[static_cast<size_t>(c)]) + "," +
                StrNumber(RoundHalfEven(densityPct[static_cast<size_t>(c)])) + "\r\n";
    text += std::to_string(k) + "," + StrNumber(m) + "," + StrNumber(x) + "," + StrNumber(y) + "\r\n";
    return text;
}

// Builds both pages as siblings in one layout; Command5_Click later hides one of them. The object
// names carry the control's index, as in "Text7_3", and the same index is used in the control
// arrays.
frmData::frmData(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmData"));
    setWindowTitle(ToQ(L("Opções de dados")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* pageButtons = new QHBoxLayout;
    const char* pageCaptions[2] = {"Dados de altitude", "Cobertura terrestre"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(ToQ(L(pageCaptions[i])), this);
        b->setObjectName(QStringLiteral("Command5_%1").arg(i));
        b->setAutoDefault(false);
        // Wide enough for its caption in bold (the chosen page's button).
        QFont bold = b->font();
        bold.setBold(true);
        b->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(b->text()) + 24);
        Command5.Add(i, b);
        pageButtons->addWidget(b);
    }
    pageButtons->addStretch(1);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Command1 = new QPushButton(ToQ(L("OK")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // OK is the default button and the other push buttons have autoDefault switched off, so Enter
    // goes to OK and not to whichever button has the focus.
    Command1->setDefault(true);
    pageButtons->addWidget(Command2);
    pageButtons->addWidget(Command1);

    // ---- Page 0: altitudes ----
    auto* elev = new QGroupBox(this);
    elev->setObjectName(QStringLiteral("Frame4_0"));
    Frame4.Add(0, elev);
    auto* ev = new QVBoxLayout(elev);
    auto* method = new QGroupBox(ToQ(L("Método de extração de dados de altitude para enlace e performance de rede")), elev);
    method->setObjectName(QStringLiteral("Frame1"));
    auto* mv = new QVBoxLayout(method);
    // Index 0 takes heights from memory and index 1 from the database. Form_Load and
    // Command1_Click map these indexes to ElevDataMode, so the order matters.
    const char* methods[2] = {"Utilizar dados de altitude em memória gerado pelas propriedades do mapa",
                              "Extrair dados de altitude diretamente do banco de dados"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(ToQ(L(methods[i])), method);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Option1.Add(i, b);
        mv->addWidget(b);
    }
    ev->addWidget(method);
    Frame2 = new QGroupBox(ToQ(L("Regras de extração do banco de dados (somente SRTM-DED-GTOPO30)")), elev);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* g = new QGridLayout(Frame2);
    g->addWidget(new QLabel(ToQ(L("Disco ou caminho")), Frame2), 0, 2);
    // Runs from the top layer down so that the best source stands first on screen: layer 4 goes to
    // grid row 1 and layer 0 to row 5, below the heading in row 0. The controls are still indexed
    // by layer, not by row.
    for (int layer = kLayers - 1; layer >= 0; --layer) {
        const int row = kLayers - layer;
        QString side;
        if (layer == kLayers - 1) side = ToQ(L("Camada superior")) + "\n" + ToQ(L("Alta qualidade"));
        if (layer == 0) side = ToQ(L("Camada inferior")) + "\n" + ToQ(L("Baixa qualidade"));
        auto* sideLabel = new QLabel(side, Frame2);
        sideLabel->setObjectName(QStringLiteral("Label3_%1").arg(layer));
        g->addWidget(sideLabel, row, 0);
        auto* c = new QComboBox(Frame2);
        c->setObjectName(QStringLiteral("Combo1_%1").arg(layer));
        Combo1.Add(layer, c);
        g->addWidget(c, row, 1);
        auto* t = new QLineEdit(Frame2);
        t->setObjectName(QStringLiteral("Text7_%1").arg(layer));
        Text7.Add(layer, t);
        g->addWidget(t, row, 2);
        auto* b = new QPushButton(ToQ(L("Procurar...")), Frame2);
        b->setObjectName(QStringLiteral("Command7_%1").arg(layer));
        b->setAutoDefault(false);
        Command7.Add(layer, b);
        g->addWidget(b, row, 3);
    }
    g->setColumnStretch(2, 1);
    Check1 = new QCheckBox(ToQ(L("Não calcule enlaces sem dados")), Frame2);
    Check1->setObjectName(QStringLiteral("Check1"));
    g->addWidget(Check1, kLayers + 1, 0, 1, 4);
    Text8 = new QLineEdit(Frame2);
    Text8->setObjectName(QStringLiteral("Text8"));
    Text8->setFixedWidth(70);
    Text8->setAlignment(Qt::AlignRight);
    auto* noData = new QHBoxLayout;
    noData->addWidget(new QLabel(ToQ(L("Altitude, se nenhuma altitude encontrada (m)")), Frame2));
    noData->addWidget(Text8);
    noData->addStretch(1);
    g->addLayout(noData, kLayers + 2, 0, 1, 4);
    ev->addWidget(Frame2);
    auto* profile = new QGroupBox(ToQ(L("Extração de perfil ")), elev);
    profile->setObjectName(QStringLiteral("Frame3"));
    auto* ph = new QHBoxLayout(profile);
    ph->addWidget(new QLabel(ToQ(L("Número máximo de registros a utilizar com o modelo de propagação")), profile), 1);
    Text3 = new QLineEdit(profile);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setFixedWidth(60);
    Text3->setAlignment(Qt::AlignRight);
    ph->addWidget(Text3);
    Command3 = new QPushButton(ToQ(L("Teste de desempenho")), profile);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);
    ph->addWidget(Command3);
    ev->addWidget(profile);
    ev->addStretch(1);

    // ---- Page 1: land cover ----
    auto* land = new QGroupBox(this);
    land->setObjectName(QStringLiteral("Frame4_1"));
    Frame4.Add(1, land);
    auto* lv = new QVBoxLayout(land);
    Check2 = new QCheckBox(ToQ(L("Incluir altura de cobertura terrestre")), land);
    Check2->setObjectName(QStringLiteral("Check2"));
    lv->addWidget(Check2);
    auto* tableRow = new QHBoxLayout;
    // Only the two headings are placed here, in row 0. The class rows are made by updatelh when it
    // first meets a class with a name, with class c in row c + 1.
    classTable_ = new QWidget(land);
    classTable_->setObjectName(QStringLiteral("ClassTable"));
    auto* tg = new QGridLayout(classTable_);
    tg->setVerticalSpacing(1);
    tg->setContentsMargins(0, 0, 0, 0);
    tg->addWidget(new QLabel(ToQ(L("Altura (m)")), classTable_), 0, 1);
    tg->addWidget(new QLabel(ToQ(L("Densidade (%)")), classTable_), 0, 2);
    tableRow->addWidget(classTable_, 1);
    auto* side = new QVBoxLayout;
    Command6 = new QPushButton(ToQ(L("Padrão")), land);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command8 = new QPushButton(ToQ(L("Carregar")), land);
    Command8->setObjectName(QStringLiteral("Command8"));
    Command9 = new QPushButton(ToQ(L("Gravar")), land);
    Command9->setObjectName(QStringLiteral("Command9"));
    for (QPushButton* b : {Command6, Command8, Command9}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    Label4 = new QLabel(land);
    Label4->setObjectName(QStringLiteral("Label4"));
    {
        QPalette pal = Label4->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
        Label4->setPalette(pal);
    }
    side->addWidget(Label4);
    Check3 = new QCheckBox(ToQ(L("Ícone")), land);
    Check3->setObjectName(QStringLiteral("Check3"));
    side->addWidget(Check3);
    side->addStretch(1);
    tableRow->addLayout(side);
    lv->addLayout(tableRow);
    auto* fileFrame = new QGroupBox(land);
    fileFrame->setObjectName(QStringLiteral("Frame5"));
    auto* fg = new QGridLayout(fileFrame);
    // Index 0 stands for a folder of LCV files and index 1 for a single IMG file. Form_Load,
    // ShowFile, Text24_Change and Command4_Click rely on this order.
    const char* kinds[2] = {"LCV", "IMG"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(kinds[i]), fileFrame);
        b->setObjectName(QStringLiteral("Option2_%1").arg(i));
        Option2.Add(i, b);
        fg->addWidget(b, 0, i);
    }
    fg->addWidget(new QLabel(ToQ(L("Arquivo de cobertura terrestre")), fileFrame), 0, 2);
    Text24 = new QLineEdit(fileFrame);
    Text24->setObjectName(QStringLiteral("Text24"));
    fg->addWidget(Text24, 1, 0, 1, 3);
    Command4 = new QPushButton(ToQ(L("Procurar...")), fileFrame);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    fg->addWidget(Command4, 1, 3);
    fg->setColumnStretch(2, 1);
    lv->addWidget(fileFrame);

    auto* top = new QVBoxLayout(this);
    top->addLayout(pageButtons);
    top->addWidget(Frame4(0), 1);
    top->addWidget(Frame4(1), 1);
    // The size is fixed for both pages, so switching between them does not resize the window.
    setFixedSize(720, 600);

    // The handlers are connected before Form_Load runs, so that changes made while loading can
    // reach them as well as those made by the user.
    Command5.Connect(&QPushButton::clicked, [this](int i) { Command5_Click(i); });
    Option1.Connect(&QRadioButton::clicked, [this](int i) { Option1_Click(i); });
    for (int layer = 0; layer < kLayers; ++layer) {
        OnClick(Combo1(layer), [this, layer] { Combo1_Click(layer); });
        OnClick(Command7(layer), [this, layer] { Command7_Click(layer); });
    }
    OnChange(Text8, [this] { Text8_Change(); });
    OnChange(Text3, [this] { Text3_Change(); });
    EnableConversionClick(Text8, 1);
    OnClick(Command6, [this] { Command6_Click(); });
    OnClick(Command8, [this] { Command8_Click(); });
    OnClick(Command9, [this] { Command9_Click(); });
    Option2.Connect(&QRadioButton::clicked, [this](int i) { Option2_Click(i); });
    OnChange(Text24, [this] { Text24_Change(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });

    // Has to come after the widgets and connections above, because it writes to controls on both
    // pages and depends on their handlers.
    Form_Load();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// Fills the dialog from the globals and settings. SourceTypes and SourceFolders are read again
// from the settings here, so they are assigned on opening and not only on OK.
void frmData::Form_Load() {
    TranslateForm(this);
    // ElevDataMode packs two controls into one number: 0 is memory, 1 is database, 2 is database
    // with Check1 ticked. Mode 2 is therefore clamped to option 1 and the tick is set separately
    // below.
    const int method = std::clamp<int>(ElevDataMode, 0, 1);
    // When SetOptionValue returns false the handler is called directly, so the visibility of
    // Frame2 gets set in that case too. The two Option2 choices further down follow the same
    // pattern.
    if (!SetOptionValue(Option1(method), true)) Option1_Click(method);
    SetCheckValue(Check1, ElevDataMode > 1 ? 1 : 0);
    for (int layer = 0; layer < kLayers; ++layer) {
        const size_t i = static_cast<size_t>(layer);
        const std::string n = std::to_string(layer);
        QComboBox* c = Combo1(layer);
        for (int k = 0; k < 6; ++k) ListAdd(c, k == 0 ? L(kSourceNames[k]) : std::string(kSourceNames[k]));
        // The start-up's default: the lowest layer is SRTM, the others none.
        const double stored = Val(GetSettingValue("DATASOURCE" + n, layer == 0 ? "1" : "0"));
        // Rounded and limited to 0..5 so that it is a valid index of the six list entries; a
        // stored 7 becomes 5 and a value that is not finite becomes 0.
        SourceTypes[i] = static_cast<int16_t>(std::clamp(RoundHalfEven(std::isfinite(stored) ? stored : 0), 0.0, 5.0));
        // The type has to be known first, because DataFolderSetting is told whether the layer is
        // SRTM (type 1).
        SourceFolders[i] = DataFolderSetting(GetSettingPath("DRV" + n, ""), SourceTypes[i] == 1);
        SetText(Text7(layer), PathToQ(SourceFolders[i]));
        SetListIndex(c, SourceTypes[i]);
    }
    updatelh();
    SelectAllText(static_cast<double>(MapNoData), Text8);
    // The box counts records, which is one more than the stored MaxProfilePoints: 499 is shown as
    // 500. Command1_Click subtracts the one again.
    SelectAllText(static_cast<double>(MaxProfilePoints) + 1, Text3);
    SetCheckValue(Check2, LandcoverOn ? 1 : 0);
    Command5_Click(std::clamp<int>(DataOptionsPage, 0, 1));
    const std::string folder = GetPathFolder(LandCoverPath);
    // The kind is told by the last three letters of the path, in either case. A path shorter than
    // that, or with another ending, is treated as LCV.
    const std::string ext = LandCoverPath.size() >= 3 ? LowerAscii(LandCoverPath.substr(LandCoverPath.size() - 3)) : "";
    if (ext == "img") {
        // The path in use goes to the member of its kind and the other member comes from its own
        // setting, with a default in the same folder. Both are filled before the option is chosen,
        // because Option2_Click copies one of them into Text24.
        imgFile_ = LandCoverPath;
        lcvPattern_ = GetSettingPath("LandcoverLCV", folder + "*.lcv");
        if (!SetOptionValue(Option2(1), true)) Option2_Click(1);
    } else {
        lcvPattern_ = LandCoverPath;
        imgFile_ = GetSettingPath("LandcoverIMG", folder + "UMD1km_L.img");
        if (!SetOptionValue(Option2(0), true)) Option2_Click(0);
    }
    SetCheckValue(Check3, ShowLandCoverIcon ? 1 : 0);
}

// Brings the class table in line with the clutter tables. Rows are created on the first call that
// finds a name for the class and reused later, so it can be called repeatedly. Text typed in the
// boxes is overwritten.
void frmData::updatelh() {
    Frame4(1)->setTitle(PathToQ(GetPathFileName(LandHeightPath)));
    auto* grid = static_cast<QGridLayout*>(classTable_->layout());
    for (int c = 0; c < 16; ++c) {
        // A class without a name gets no row, so code that uses Label1, Text1 or Text2 by class
        // has to test for a missing control.
        if (LandCoverNames[static_cast<size_t>(c)].empty()) continue;
        if (!Label1(c)) {
            auto* l = new QLabel(classTable_);
            l->setObjectName(QStringLiteral("Label1_%1").arg(c));
            l->setAutoFillBackground(true);
            Label1.Add(c, l);
            auto* h = new QLineEdit(classTable_);
            h->setObjectName(QStringLiteral("Text1_%1").arg(c));
            h->setAlignment(Qt::AlignRight);
            h->setFixedWidth(60);
            EnableConversionClick(h, 1);
            Text1.Add(c, h);
            auto* d = new QLineEdit(classTable_);
            d->setObjectName(QStringLiteral("Text2_%1").arg(c));
            d->setAlignment(Qt::AlignRight);
            d->setFixedWidth(60);
            Text2.Add(c, d);
            grid->addWidget(l, c + 1, 0);
            grid->addWidget(h, c + 1, 1);
            grid->addWidget(d, c + 1, 2);
        }
        const uint32_t colour = GetLandCoverColor(c);
        // The colour is packed with red in the lowest byte, then green, then blue.
        const int r = colour & 0xFF, gr = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
        QPalette pal = Label1(c)->palette();
        pal.setColor(QPalette::Window, QColor(r, gr, b));
        // White text is used only when all three components are below 161: (160, 160, 160) gets
        // white, while (161, 0, 0) gets black.
        pal.setColor(QPalette::WindowText, r < 161 && gr < 161 && b < 161 ? QColor(255, 255, 255) : QColor(0, 0, 0));
        Label1(c)->setPalette(pal);
        Label1(c)->setText(ToQ(" " + FormatNumber(c, "00") + "   " + LandCoverNames[static_cast<size_t>(c)]));
        SetText(Text1(c), RegionalNumberText(Round(GetClutterHeight(c), 1)));
        // Densities are held as fractions and shown in percent, so 0.8 appears as 80.
        SetText(Text2(c), RegionalNumberText(RoundHalfEven(ClutterDensity[static_cast<size_t>(c)] * 100)));
        // Qt does not show a child by itself when it is created under a parent that is already
        // visible, so a row added after the dialog has opened needs these calls.
        Label1(c)->show();
        Text1(c)->show();
        Text2(c)->show();
        // Class 0 is listed for information only; its boxes cannot be edited.
        Text1(c)->setEnabled(c > 0);
        Text2(c)->setEnabled(c > 0);
    }
    // The parameter label stays empty unless LandCoverK is at least 1.
    if (LandCoverK < 1) {
        Label4->clear();
    } else {
        Label4->setText(QStringLiteral("M=%1\nK=%2\nX=%3\nY=%4")
                            .arg(LandCoverK)
                            .arg(QString::fromStdString(FormatNumber(LandCoverM, "0.000")))
                            .arg(QString::fromStdString(FormatNumber(LandCoverX, "0.000")))
                            .arg(QString::fromStdString(FormatNumber(LandCoverY, "0.000"))));
    }
}

// Shows one page, hides the other and sets the chosen button in bold. A number other than 0 or 1
// is ignored and leaves the remembered page as it was.
void frmData::Command5_Click(int page) {
    if (page < 0 || page > 1) return;
    DataOptionsPage = static_cast<int16_t>(page);
    for (int i = 0; i < 2; ++i) {
        Frame4(i)->setVisible(i == page);
        QFont f = Command5(i)->font();
        f.setBold(i == page);
        Command5(i)->setFont(f);
    }
}

// The layer rules matter only when heights come from the database, so their frame is hidden for
// the memory option.
void frmData::Option1_Click(int index) { Frame2->setVisible(index == 1); }

void frmData::Combo1_Click(int layer) {
    const int item = Combo1(layer)->currentIndex();
    // Items 4 and 5 are GLOBE and BIL, which the frame's title does not list among the sources its
    // rules apply to; red marks such a layer's source and folder.
    const bool red = item == 4 || item == 5;
    SetTextColour(Combo1(layer), red);
    SetTextColour(Text7(layer), red);
}

void frmData::Command7_Click(int layer) {
    const std::string chosen = PickFolder(L("Entre o caminho para o diretório ") + FromQ(Combo1(layer)->currentText()),
                                          0, PathFromQ(Text7(layer)->text()));
    // An empty result from the folder dialog leaves the typed path alone.
    if (!chosen.empty()) SetText(Text7(layer), PathToQ(chosen));
}

void frmData::Text8_Change() {
    // The limits passed are those of int16_t, matching the type of the member. The value waits in
    // noDataAlt_ and reaches MapNoData only on OK.
    noDataAlt_ = static_cast<int16_t>(RoundHalfEven(CheckNumericBox(-32768, 32767, Text8)));
}

void frmData::Text3_Change() { maxRecords_ = static_cast<int32_t>(RoundHalfEven(CheckNumericBox(50, 2000, Text3))); }

// Shows the default heights and densities without putting them into effect. GetClutterHeight(-1)
// changes the tables, updatelh copies them into the boxes, and the saved tables are then put back.
// The defaults take effect when OK reads the boxes, so the restore has to stay after updatelh.
void frmData::Command6_Click() {
    const std::array<double, 16> heights = ClutterHeight, densities = ClutterDensity;
    GetClutterHeight(-1);
    updatelh();
    ClutterHeight = heights;
    ClutterDensity = densities;
}

void frmData::Command8_Click() {
    const std::string path =
        PickOpenFile(LandHeightPath, L("Arquivo de altura de cobertura terrestre (DAT)"), "*.dat",
                     L("Abrir um arquivo de altura de cobertura terrestre"), "dat");
    if (path.empty() || !IsFile(path)) return;
    // Set before the call below, which receives no path of its own.
    LandHeightPath = path;
    GetClutterHeight(-2);
    updatelh();
}

// Saves what the boxes show, not what the tables hold, so edits can be written to a file before OK
// is pressed.
void frmData::Command9_Click() {
    const std::string path =
        PickSaveFile(LandHeightPath, L("Arquivo de altura de cobertura terrestre (DAT)"), "*.dat",
                     L("Gravar um arquivo de altura de cobertura terrestre"), "dat");
    if (path.empty()) return;
    // The limits OK keeps (0..200 m, 0..1000 %), so a saved file reloads the table it shows.
    std::array<double, 15> heights{}, densities{};
    for (int c = 0; c < kClasses; ++c) {
        const size_t i = static_cast<size_t>(c);
        // The table's values are the fallback for a class without a row or a box without a number;
        // density is converted to percent to match the box. A typed height of 250 is then saved as
        // 200.
        double h = ClutterHeight[i], d = ClutterDensity[i] * 100;
        if (Text1(c)) BoxNumber(Text1(c), h);
        if (Text2(c)) BoxNumber(Text2(c), d);
        heights[i] = std::clamp(h, 0.0, 200.0);
        densities[i] = RoundHalfEven(std::clamp(d, 0.0, 1000.0));
    }
    const std::string text = LandHeightsFileText(heights, densities, LandCoverK, LandCoverM, LandCoverX, LandCoverY);
    // LandHeightPath and the page title change only after the file has been written, so a failed
    // save keeps the earlier file as the current one.
    if (!SaveFileWholeOrSay(path, text, mb::Exclamation)) return;
    LandHeightPath = path;
    Frame4(1)->setTitle(PathToQ(GetPathFileName(LandHeightPath)));
}

void frmData::ShowFile() {
    // The flag makes Text24_Change ignore the text set here, so only other changes of the box are
    // stored as a path.
    showing_ = true;
    SetText(Text24, PathToQ(Option2(1)->isChecked() ? imgFile_ : lcvPattern_));
    showing_ = false;
}

void frmData::Option2_Click(int) { ShowFile(); }

// Stores the text under the kind chosen at the moment. The two kinds have separate members, so
// switching between LCV and IMG does not lose what was typed for the other.
void frmData::Text24_Change() {
    if (showing_) return;
    (Option2(1)->isChecked() ? imgFile_ : lcvPattern_) = PathFromQ(Text24->text());
}

// LCV asks for a folder and IMG for one file, as the LCV kind is kept as a search pattern.
void frmData::Command4_Click() {
    if (Option2(0)->isChecked()) {
        const std::string folder =
            PickFolder(L("Abrir um arquivo de cobertura terrestre"), BIF_NEWDIALOGSTYLE, GetPathFolder(lcvPattern_));
        if (folder.empty()) return;
        lcvPattern_ = folder + (folder.back() == '/' ? "" : "/") + "*.lcv";
    } else {
        const std::string file = PickOpenFile(GetPathFolder(imgFile_), L("Arquivo de cobertura terrestre (IMG)"), "*.img",
                                              L("Abrir um arquivo de cobertura terrestre"), "img");
        if (file.empty()) return;
        imgFile_ = file;
    }
    ShowFile();
}

void frmData::Command3_Click() {
    // Does nothing while another task has the busy state, which is then held until the test and
    // its message box are finished. The catch below lets execution reach the reset even when an
    // exception is thrown.
    if (BusyState > 0) return;
    WaitCursor wait;
    BusyState = 1;
    try {
        const auto t0 = std::chrono::steady_clock::now();
        const auto sizes = RunModelSpeedTest(LRnewEntry(), [t0] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        });
        if (!sizes.empty()) LangMsgBox(SpeedTestMessage(sizes), mb::OKOnly);
    } catch (...) {
        // A failing model ends the test without a message.
    }
    BusyState = 0;
}

// Takes over the dialog's values, writes them to the settings and closes. Numbers outside their
// limits are brought within them and unreadable table entries are skipped, so no input keeps the
// dialog open.
void frmData::Command1_Click() {
    ElevDataMode = Option1(0)->isChecked() ? 0 : CheckValue(Check1) == 1 ? 2 : 1;
    SaveSettingValue("SRTMuse", std::to_string(ElevDataMode));
    ShowLandCoverIcon = CheckValue(Check3) == 1;
    SaveSettingValue("LandCoverIcon", ShowLandCoverIcon ? "True" : "False");
    // The no-data height and the five layers are taken over only with the database option. With
    // the memory option their frame is hidden and edits made in it are dropped.
    if (Option1(1)->isChecked()) {
        MapNoData = noDataAlt_;
        SaveSettingValue("mapNoData", std::to_string(MapNoData));
        for (int layer = 0; layer < kLayers; ++layer) {
            const size_t i = static_cast<size_t>(layer);
            const std::string n = std::to_string(layer);
            // Kept as typed (blanks trimmed, case kept): a lower-cased folder no longer opens.
            std::string folder = PathFromQ(Text7(layer)->text().trimmed());
            SourceFolders[i] = folder;
            SaveSettingPath("DRV" + n, folder);
            // A combo box without a selection reports -1, which is stored as 0, no source.
            SourceTypes[i] = static_cast<int16_t>(std::max(0, Combo1(layer)->currentIndex()));
            SaveSettingValue("DATASOURCE" + n, std::to_string(SourceTypes[i]));
        }
    }
    MaxProfilePoints = maxRecords_ - 1;
    SaveSettingValue("MaxPflPts", std::to_string(MaxProfilePoints));
    SaveSettingPath("LandcoverLCV", lcvPattern_);
    SaveSettingPath("LandcoverIMG", imgFile_);
    // Text24 shows the path of the chosen kind, so this also decides the kind: the next Form_Load
    // recognises it by the ending.
    LandCoverPath = PathFromQ(Text24->text());
    LandcoverOn = CheckValue(Check2) == 1;
    SaveSettingPath("LandCoverFile", LandCoverPath);
    SaveSettingPath("LandHeightFile", LandHeightPath);
    for (int c = 0; c < 16; ++c) {
        if (!Text1(c)) continue;
        const size_t i = static_cast<size_t>(c);
        double h = 0, d = 0;
        // A box without a valid number leaves the table's entry as it was.
        if (BoxNumber(Text1(c), h)) ClutterHeight[i] = std::clamp(h, 0.0, 200.0);
        // Rounded to whole percent and then stored as a fraction: 86.5 rounds half to even to 86
        // and is kept as 0.86.
        if (BoxNumber(Text2(c), d)) ClutterDensity[i] = RoundHalfEven(std::clamp(d, 0.0, 1000.0)) / 100.0;
    }
    // Called once the path, the on/off switch and the clutter tables have their new values.
    InitLandCoverClasses();
    accept();
}

// Reads none of the boxes, so values that were only typed are dropped with the dialog.
void frmData::Command2_Click() { reject(); }

}  // namespace vantrel
