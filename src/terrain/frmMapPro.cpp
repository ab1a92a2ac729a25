/*
 * Builds and runs the dialog in which a map's centre, size, elevation layers and options are
 * chosen, then passes them to the extraction. Whatever sets a value, be it typing, a list, a hook
 * or an opener, ends in the text boxes; their change handlers write MapHeaderCopy or a member, and
 * updatesize derives the labels and preview corners from those. Handlers must be connected before
 * Form_Load fills the boxes. A single window exists at a time, tracked by g_window, and the
 * functions at the end open, fill, hide or close it. Only Command5_Click passes the choices on,
 * through BuildRequest and ExtractMap.
 */
#include "terrain/frmMapPro.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "terrain/elevmap.h"
#include "terrain/frmCity.h"
#include "terrain/maphistory.h"
#include "toolkit/modalrunner.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// Goes back to null by itself when the window is deleted. Since the window has WA_DeleteOnClose,
// closing leads to a fresh load at the next opening, while a merely hidden window is reused with
// its contents.
QPointer<frmMapPro> g_window;

// The position in this table is the layer type number: Form_Load selects rows by SourceTypes and
// BuildRequest returns the row as the type. Reordering the names would change the meaning of
// stored types; 0 must stay the "no layer" entry that Command5_Click tests for.
constexpr const char* kLayerTypes[6] = {"Nenhum", "SRTM", "DTED", "GTOPO30", "GLOBE", "BIL"};

QLabel* Caption(const char* utf8, QWidget* parent) { return new QLabel(ToQ(L(utf8)), parent); }

void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// Sets a box's text so that its change handler runs (when the text differs) and selects it all.
void PutText(QLineEdit* box, const std::string& text) {
    // The trimming matters for number texts that carry a leading or trailing blank. If the box
    // already holds the same text, no handler runs, so callers can't rely on this call alone to
    // refresh the labels.
    SetText(box, ToQ(text).trimmed());
    box->selectAll();
}

// The open dialog, made (and loaded) when none is open.
frmMapPro* LoadWindow() {
    if (!g_window) {
        QWidget* owner = MapProHook().mainWindow ? MapProHook().mainWindow() : nullptr;
        g_window = new frmMapPro(owner);
    }
    return g_window;
}

void ShowModeless(frmMapPro* w) {
    w->setModal(false);
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace

MapProHooks& MapProHook() {
    // Constructed at the first call and shared by all callers. The hooks start out empty, which is
    // why each use in this dialog tests its hook before calling it.
    static MapProHooks hooks;
    return hooks;
}

std::string BoxNumberText(double value) { return SingleText(static_cast<float>(value)); }

frmMapPro::frmMapPro(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmMapPro"));
    setAttribute(Qt::WA_DeleteOnClose);
    // CustomizeWindowHint turns off the default title bar buttons, so just the title and the close
    // button named here appear.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    const QColor green(0, 128, 0), blue(0, 0, 192), red(255, 0, 0);
    auto name = [](QWidget* w, const char* n) { w->setObjectName(QString::fromLatin1(n)); };
    auto box = [&name](QWidget* parent, const char* n, const char* text) {
        auto* b = new QLineEdit(ToQ(L(text)), parent);
        name(b, n);
        return b;
    };
    auto button = [&name](QWidget* parent, const char* n, const char* caption) {
        auto* b = new QPushButton(ToQ(L(caption)), parent);
        name(b, n);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
        // the focused one. Switching it off leaves Enter to Command5, the default button.
        b->setAutoDefault(false);
        return b;
    };

    // Centre
    Frame1 = new QGroupBox(ToQ(L("Centro")), this);
    name(Frame1, "Frame1");
    Label1 = new QLabel(Frame1);
    name(Label1, "Label1");
    SetTextColour(Label1, green);
    Label2 = new QLabel(Frame1);
    name(Label2, "Label2");
    SetTextColour(Label2, blue);
    Text2 = box(Frame1, "Text2", "0");
    Text1 = box(Frame1, "Text1", "0");
    Command3 = button(Frame1, "Command3", "Utilize a posição do cursor");
    Command1 = button(Frame1, "Command1", "Mapa Mundi");
    Command2 = button(Frame1, "Command2", "Selecione um nome de cidade");
    Command4 = button(Frame1, "Command4", "Digite LAT LON ou");
    Combo2 = new QComboBox(Frame1);
    name(Combo2, "Combo2");
    {
        auto* g = new QGridLayout(Frame1);
        g->addWidget(Label1, 0, 0, 1, 2);
        g->addWidget(Label2, 1, 0, 1, 2);
        g->addWidget(Caption("Latitude", Frame1), 2, 0);
        g->addWidget(Caption("Longitude", Frame1), 2, 1);
        g->addWidget(Text2, 3, 0);
        g->addWidget(Text1, 3, 1);
        g->addWidget(Command3, 4, 0, 1, 2);
        g->addWidget(Command1, 5, 0, 1, 2);
        g->addWidget(Command2, 6, 0, 1, 2);
        g->addWidget(Command4, 7, 0, 1, 2);
        g->addWidget(Combo2, 8, 0, 1, 2);
    }

    // Size in pixels and in km
    Frame3 = new QGroupBox(ToQ(L("Tamanho (pixel)")), this);
    name(Frame3, "Frame3");
    Text3 = box(Frame3, "Text3", "400");
    Text4 = box(Frame3, "Text4", "400");
    Label14 = Caption("Aviso > 2000 !", Frame3);
    name(Label14, "Label14");
    SetTextColour(Label14, red);
    Label14->setVisible(false);
    {
        auto* g = new QGridLayout(Frame3);
        g->addWidget(Caption("Largura (pixels)", Frame3), 0, 0);
        g->addWidget(Caption("Altura (pixels)", Frame3), 0, 1);
        g->addWidget(Text3, 1, 0);
        g->addWidget(Text4, 1, 1);
        g->addWidget(Label14, 2, 0, 1, 2);
    }
    Frame4 = new QGroupBox(ToQ(L("Tamanho (km)")), this);
    name(Frame4, "Frame4");
    Text5 = box(Frame4, "Text5", "50");
    // The width in km follows from the height in km and the pixel ratio, so updatesize writes it
    // and the user can't.
    Text5->setEnabled(false);
    Text6 = box(Frame4, "Text6", "50");
    {
        auto* g = new QGridLayout(Frame4);
        g->addWidget(Caption("Largura (km)", Frame4), 0, 0);
        g->addWidget(Caption("Altura (km)", Frame4), 0, 1);
        g->addWidget(Text5, 1, 0);
        g->addWidget(Text6, 1, 1);
    }

    // Layers, the highest (4) at the top
    Frame5 = new QGroupBox(ToQ(L("Fonte de dados de altitude")), this);
    name(Frame5, "Frame5");
    Label12 = Caption("Camada superior", Frame5);
    name(Label12, "Label12");
    Label13 = Caption("Camada inferior", Frame5);
    name(Label13, "Label13");
    {
        auto* g = new QGridLayout(Frame5);
        g->addWidget(Label12, 0, 0);
        g->addWidget(Caption("Caminho para o diretório", Frame5), 0, 1);
        // Counts down so that the highest layer gets the top row: layer 4 goes to row 1, layer 0
        // to row 5, and "Camada inferior" follows in row 6. The control index stays the layer
        // number, whatever the row.
        for (int i = 4; i >= 0; --i) {
            const int row = 1 + (4 - i);
            auto* c = new QComboBox(Frame5);
            c->setObjectName(QStringLiteral("Combo1_%1").arg(i));
            auto* t = new QLineEdit(PathToQ(DataFolderSetting("", i == 0)), Frame5);
            t->setObjectName(QStringLiteral("Text7_%1").arg(i));
            t->setMinimumWidth(180);
            auto* b = new QPushButton(ToQ(L("Procurar...")), Frame5);
            b->setObjectName(QStringLiteral("Command7_%1").arg(i));
            b->setAutoDefault(false);
            g->addWidget(c, row, 0);
            g->addWidget(t, row, 1);
            g->addWidget(b, row, 2);
            Combo1.Add(i, c);
            Text7.Add(i, t);
            Command7.Add(i, b);
        }
        g->addWidget(Label13, 6, 0);
    }
    Check2 = new QCheckBox(ToQ(L("Ignorar arquivos não encontrados")), this);
    name(Check2, "Check2");
    Text8 = box(this, "Text8", "0");
    Check1 = new QCheckBox(ToQ(L("Ajustar altitude das estações")), this);
    name(Check1, "Check1");
    Check3 = new QCheckBox(ToQ(L("Mesclar imagens")), this);
    name(Check3, "Check3");
    Check4 = new QCheckBox(ToQ(L("Forçar escala de cinza")), this);
    name(Check4, "Check4");
    Label10 = new QLabel(this);
    name(Label10, "Label10");
    SetTextColour(Label10, green);
    Label10->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Command5 = new QPushButton(ToQ(L("Extrair")), this);
    name(Command5, "Command5");
    Command5->setDefault(true);
    Command5->setAutoDefault(true);
    Command6 = button(this, "Command6", "Cancelar");

    auto* left = new QVBoxLayout;
    left->addWidget(Frame1);
    left->addWidget(Frame3);
    left->addWidget(Frame4);
    left->addStretch(1);
    auto* options = new QGridLayout;
    options->addWidget(Check2, 0, 0, 1, 2);
    options->addWidget(Caption("Iniciar matriz com altitude (m)", this), 1, 0);
    options->addWidget(Text8, 1, 1);
    options->addWidget(Check1, 2, 0, 1, 2);
    options->addWidget(Check3, 3, 0, 1, 2);
    options->addWidget(Check4, 4, 0, 1, 2);
    options->setRowStretch(5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command5);
    buttons->addWidget(Command6);
    auto* lower = new QHBoxLayout;
    lower->addLayout(options);
    lower->addWidget(Label10, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(Frame5);
    right->addLayout(lower);
    right->addStretch(1);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);
    // The window grows with the corner list and never shrinks.
    top->setSizeConstraint(QLayout::SetMinimumSize);

    // Connected only after the boxes have received their starting texts, so those texts don't
    // reach MapHeaderCopy, and before Form_Load, whose values must pass through the handlers.
    OnChange(Text1, [this] { Text1_Change(); });
    OnChange(Text2, [this] { Text2_Change(); });
    OnChange(Text3, [this] { Text3_Change(); });
    OnChange(Text4, [this] { Text4_Change(); });
    OnChange(Text6, [this] { Text6_Change(); });
    OnChange(Text8, [this] { Text8_Change(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex. The resets
    // to row 0 elsewhere therefore don't call Combo2_Click.
    connect(Combo2, &QComboBox::activated, this, [this](int) { Combo2_Click(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command5, [this] { Command5_Click(); });
    OnClick(Command6, [this] { Command6_Click(); });
    Command7.Connect(&QPushButton::clicked, [this](int index) { Command7_Click(index); });
    // Shift-release over the size and the no-data boxes opens the unit conversion: distances,
    // heights.
    EnableConversionClick(Text6, 0);
    EnableConversionClick(Text8, 1);

    Form_Load();

    // Done after the load because translated captions and the corner list decide how much room the
    // window needs; the placement over the owner then works with the final size.
    adjustSize();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

frmMapPro::~frmMapPro() = default;

void frmMapPro::Form_Load() {
    TranslateForm(this);
    if (MapFileName.empty()) MapFileName = L("Novo.map");
    setWindowTitle(ToQ(L("Propriedades de ..\\") + PathShown(GetPathFileName(MapFileName))));

    // From here on the dialog edits the copy. Edits left in it by an earlier window that was
    // cancelled are overwritten at this point.
    MapHeaderCopy = MapHeader;
    // The grid size is an int and must fit int16_t; the lower bound 1 covers an empty grid. The
    // members are set directly because a box that already shows the same number, such as the
    // initial 400, runs no handler.
    PixelWidth = static_cast<int16_t>(std::clamp(ElevGrid.Width(), 1, 32767));
    PixelHeight = static_cast<int16_t>(std::clamp(ElevGrid.Height(), 1, 32767));
    // Set directly for the same reason: Text8 starts as "0", so a MapNoData of 0 would not trigger
    // Text8_Change further down.
    noData_ = MapNoData;
    updatefields();

    for (int i = 0; i < 5; ++i) {
        SetText(Text7(i), PathToQ(SourceFolders[static_cast<size_t>(i)]));
        QComboBox* c = Combo1(i);
        c->clear();
        for (const char* t : kLayerTypes) ListAdd(c, L(t));
        // Keeps an out-of-range stored type inside the six rows: -1 selects "Nenhum" and 9 selects
        // "BIL".
        c->setCurrentIndex(std::clamp<int>(SourceTypes[static_cast<size_t>(i)], 0, 5));
    }

    Combo2->clear();
    ListAdd(Combo2, L("Selecione uma estação"));
    if (MapProHook().units) {
        const std::vector<MapProUnit> units = MapProHook().units();
        // Starts at 1 because element 0 is unused. With the prompt in row 0, row p is unit p, and
        // Combo2_Click depends on that match, so this list must not be sorted or filtered.
        for (size_t u = 1; u < units.size(); ++u) ListAdd(Combo2, TrimText(units[u].name));
    }
    Combo2->setCurrentIndex(0);

    Check2->setChecked(IgnoreMissingFiles);
    // Appends to whatever caption the button has at the moment, so a second run on the same window
    // would add the grid name twice.
    SetCtlCaption(Command4, GetCtlCaption(Command4) + " " + GridName);
    SetText(Text8, std::to_string(MapNoData));

    // MapOptions is a bit set: 1 adjusts unit altitudes, 2 merges pictures, 4 forces grey. A value
    // of 5 ticks Check1 and Check4, though Check1 also needs ElevDataMode 0.
    Check1->setChecked(ElevDataMode == 0 && (MapHeaderCopy.MapOptions & 1) != 0);
    Check3->setChecked((MapHeaderCopy.MapOptions & 2) != 0);
    Check4->setChecked((MapHeaderCopy.MapOptions & 4) != 0);
}

// Each PutText may run a handler that writes the value back, but only into its own field, so the
// values still to be shown survive. The size is rounded on the way: 12.346 km is shown with two
// decimals and read back as 12.35 when the text differs. The closing updatesize covers the case in
// which no text changed.
void frmMapPro::updatefields() {
    PutText(Text1, BoxNumberText(MapHeaderCopy.MapCenterLon));
    PutText(Text2, BoxNumberText(MapHeaderCopy.MapCenterLat));
    PutText(Text3, BoxNumberText(PixelWidth));
    PutText(Text4, BoxNumberText(PixelHeight));
    PutText(Text6, FormatNumberLocale(MapHeaderCopy.MapSizeKm, "0.00"));
    updatesize();
}

void frmMapPro::updatesize() {
    const double sizeKm = MapHeaderCopy.MapSizeKm;
    // At least 1 each, because h is a divisor below and the members start at 0.
    const double w = std::max<int>(PixelWidth, 1), h = std::max<int>(PixelHeight, 1);
    // MapSizeKm is the north-south extent; the width scales with the pixel ratio. 50 km at 600 by
    // 400 pixels gives 75 km.
    Text5->setText(ToQ(FormatNumberLocale(sizeKm * w / h, "0.00")));
    // One value above 2000 is enough, in pixels or km; exactly 2000 shows no warning. It is only a
    // notice and doesn't stop the extraction.
    Label14->setVisible(PixelWidth > 2000 || PixelHeight > 2000 || sizeKm > 2000);

    const float lon = MapHeaderCopy.MapCenterLon, lat = MapHeaderCopy.MapCenterLat;
    // These two calls are made for the texts with tenths they leave in LatDmsTenths and
    // LonDmsTenths. Label1 must read those before the corner texts below call the same functions
    // with other positions.
    LatToDms(lat);
    LonToDms(lon);
    Label1->setText(ToQ(LatDmsTenths + " " + LonDmsTenths));
    Label2->setText(ToQ(PositionText(lon, lat)));

    if (MapHeaderCopy.MapSizeKm < 0.5f) MapHeaderCopy.MapSizeKm = 0.5f;
    // Preview corners: the pixel counts themselves, not the counts minus one, set the span.
    const double dLat = MapHeaderCopy.MapSizeKm / kSphereRadiusKm / kDegToRad;
    // Degrees of longitude shrink with the cosine of the latitude, so the span grows by its
    // inverse: for a square map at 60 degrees, a dLat of 0.45 gives a dLon of 0.9. Near a pole the
    // divisor approaches zero, hence the importance of Text2's limit of 89.
    const double dLon = dLat / h * w / std::cos(lat * kDegToRad);
    // Corners are numbered clockwise from the upper left: 1 upper left, 2 upper right, 3 lower
    // right, 4 lower left. The list below shows 4 before 3.
    MapCornersRecord& c = MapCornersCopy;
    c.lat3 = c.lat4 = static_cast<float>(lat - dLat / 2);
    c.lat1 = c.lat2 = static_cast<float>(lat + dLat / 2);
    c.lon1 = c.lon4 = static_cast<float>(lon - dLon / 2);
    c.lon2 = c.lon3 = static_cast<float>(lon + dLon / 2);

    auto corner = [](float cLat, float cLon) { return LatToDms(cLat) + " " + LonToDms(cLon); };
    // Height of one pixel in km; 50 km over 400 pixels is 0.125, shown as 125.0 m/pixel. Dividing
    // by the sphere radius and kDegToRad gives degrees, and times 3600 arc seconds.
    const double stepKm = MapHeaderCopy.MapSizeKm / h;
    std::string text;
    text += L("Superior esquerdo") + "\n" + corner(c.lat1, c.lon1) + "\n\n";
    text += L("Superior direito") + "\n" + corner(c.lat2, c.lon2) + "\n\n";
    text += L("Inferior esquerdo") + "\n" + corner(c.lat4, c.lon4) + "\n\n";
    text += L("Inferior direito") + "\n" + corner(c.lat3, c.lon3) + "\n\n";
    text += L("Resolução") + "\n";
    text += FormatNumberLocale(stepKm * 1000, "0.0") + " m/pixel\n";
    text += FormatNumberLocale(stepKm / kSphereRadiusKm / kDegToRad * 3600, "0.00") + " arcsecond";
    // The layout grows the window when the list needs more room; it never shrinks it.
    Label10->setText(ToQ(text));
}

void frmMapPro::Text1_Change() {
    // The upper limit stays below 180 even as a float: 179.99999 rounds to about 179.99998, so the
    // date line is reached only as -180.
    MapHeaderCopy.MapCenterLon = static_cast<float>(CheckNumericBox(-180, 179.99999, Text1));
    updatesize();
}

void frmMapPro::Text2_Change() {
    MapHeaderCopy.MapCenterLat = static_cast<float>(CheckNumericBox(-89, 89, Text2));
    updatesize();
}

void frmMapPro::Text3_Change() {
    // Both pixel limits, 12000 here and 9000 for the height, lie well within int16_t.
    PixelWidth = CInt(CheckNumericBox(10, 12000, Text3));
    updatesize();
}

void frmMapPro::Text4_Change() {
    PixelHeight = CInt(CheckNumericBox(10, 9000, Text4));
    updatesize();
}

void frmMapPro::Text6_Change() {
    MapHeaderCopy.MapSizeKm = static_cast<float>(CheckNumericBox(0.5, 19900, Text6));
    updatesize();
}

// The limits are exactly the int16_t range. The value waits in noData_, so cancelling leaves
// MapNoData as it was.
void frmMapPro::Text8_Change() { noData_ = CInt(CheckNumericBox(-32768, 32767, Text8)); }

void frmMapPro::Combo2_Click() {
    const int p = Combo2->currentIndex();
    if (p <= 0 || !MapProHook().units) return;
    // Reads the units afresh instead of keeping those of the load. If the network has lost units
    // since, p may lie past the end, and the choice is ignored.
    const std::vector<MapProUnit> units = MapProHook().units();
    if (static_cast<size_t>(p) >= units.size()) return;
    MapHeaderCopy.MapCenterLon = units[static_cast<size_t>(p)].lon;
    MapHeaderCopy.MapCenterLat = units[static_cast<size_t>(p)].lat;
    updatefields();
}

int frmMapPro::RunModal(QDialog& dialog) {
    // The qualification is needed: inside the class the plain name finds this method itself, and
    // the call would recurse without end.
    return ::vantrel::RunModal(dialog);
}

void frmMapPro::Command1_Click() {
    if (MapProHook().showWorldMap) MapProHook().showWorldMap();
}

void frmMapPro::Command2_Click() {
    if (BusyState == 1) return;
    {
        // The picker writes the chosen city straight into MapHeaderCopy, so its result code isn't
        // needed. After a cancel, updatefields simply shows the unchanged centre again.
        frmCity picker(this);
        RunModal(picker);
    }
    updatefields();
    // The centre no longer comes from the unit list, so the list returns to its prompt.
    Combo2->setCurrentIndex(0);
}

void frmMapPro::Command3_Click() {
    if (MapProHook().cursorPosition) {
        // The pair holds longitude first, the reverse of the usual spoken order; swapping the
        // names would compile without complaint.
        const auto [lon, lat] = MapProHook().cursorPosition();
        MapHeaderCopy.MapCenterLon = lon;
        MapHeaderCopy.MapCenterLat = lat;
    }
    updatefields();
    Combo2->setCurrentIndex(0);
}

void frmMapPro::Command4_Click() {
    // The coordinate entry may mark itself busy; the state found comes back afterwards (0 would
    // cancel a task that runs meanwhile).
    const int previousBusy = BusyState;
    if (MapProHook().coordinateEntry) MapProHook().coordinateEntry(this);
    BusyState = previousBusy;
    updatefields();
    Combo2->setCurrentIndex(0);
}

ExtractRequest frmMapPro::BuildRequest() const {
    ExtractRequest r;
    for (int i = 0; i < 5; ++i) {
        const auto k = static_cast<size_t>(i);
        r.folders[k] = PathFromQ(Text7(i)->text());
        // An empty selection has index -1 and counts as type 0, no layer.
        r.types[k] = std::max(0, Combo1(i)->currentIndex());
    }
    r.adjustUnitAltitudes = Check1->isChecked();
    r.ignoreMissingFiles = Check2->isChecked();
    r.mergePictures = Check3->isChecked();
    r.forceGrey = Check4->isChecked();
    r.width = PixelWidth;
    r.height = PixelHeight;
    return r;
}

void frmMapPro::Command5_Click() {
    // Taken as a local copy before the extraction starts, because the extraction may hide or close
    // this dialog. For the same reason no member is used after ExtractMap.
    const ExtractRequest request = BuildRequest();
    const bool anyLayer = std::any_of(request.types.begin(), request.types.end(), [](int t) { return t > 0; });
    // With no layer chosen nothing happens and the dialog stays open.
    if (!anyLayer) return;
    // Must come before ExtractMap, since the request itself doesn't carry the no-data altitude.
    MapNoData = noData_;
    ExtractMap(request);
}

void frmMapPro::Command6_Click() {
    // Nothing is saved; the busy state stays as found (0 would cancel a task that runs meanwhile).
    close();
}

void frmMapPro::Command7_Click(int index) {
    QComboBox* c = Combo1(index);
    QLineEdit* t = Text7(index);
    if (!c || !t) return;
    const std::string title = L("Digite o caminho para o diretório ") + FromQ(c->currentText());
    const std::string folder = Ui().PickFolder(title, PathFromQ(t->text()));
    // An empty result leaves the folder already in the box untouched.
    if (!folder.empty()) SetText(t, PathToQ(folder));
}

frmMapPro* MapPropertiesWindow() { return g_window; }

frmMapPro* ShowMapProperties() {
    frmMapPro* w = LoadWindow();
    ShowModeless(w);
    w->setFocus();
    return w;
}

frmMapPro* ShowMapPropertiesAt(float lon, float lat) {
    frmMapPro* w = LoadWindow();
    // Filled before the window is shown. The handlers carry the position into MapHeaderCopy, while
    // pixel size, km size and layers keep what the window already held.
    PutText(w->Text1, BoxNumberText(lon));
    PutText(w->Text2, BoxNumberText(lat));
    ShowModeless(w);
    return w;
}

frmMapPro* ShowMapPropertiesFor(const MapPropertiesRequest& request) {
    frmMapPro* w = LoadWindow();
    // Replaces the title that Form_Load made from the map file name, and so has to follow
    // LoadWindow.
    w->setWindowTitle(ToQ(request.caption));
    PutText(w->Text1, BoxNumberText(request.centerLon));
    PutText(w->Text2, BoxNumberText(request.centerLat));
    PutText(w->Text3, BoxNumberText(request.width));
    PutText(w->Text4, BoxNumberText(request.height));
    PutText(w->Text6, BoxNumberText(request.sizeKm));
    ShowModeless(w);
    return w;
}

int ShowMapPropertiesFit(float centerLon, float centerLat, float sizeKm, int widthPx, int heightPx) {
    frmMapPro* w = LoadWindow();
    PutText(w->Text1, BoxNumberText(centerLon));
    PutText(w->Text2, BoxNumberText(centerLat));
    // The pixel size is taken only as a pair; if either is 0 or less, both boxes keep their
    // numbers.
    if (widthPx > 0 && heightPx > 0) {
        PutText(w->Text3, std::to_string(widthPx));
        PutText(w->Text4, std::to_string(heightPx));
    }
    PutText(w->Text6, FormatNumberLocale(sizeKm, "0.00"));
    // A modeless one is shown again as modal.
    w->hide();
    // The window deletes itself on closing, so it may be gone when the modal run returns. The
    // guard then reads null, and w must not be used.
    QPointer<frmMapPro> guard(w);
    // Qt applies a change of modality only when a window is next shown, hence the hide before it.
    // A window that survives the run is set back to modeless for later openers.
    w->setModal(true);
    const int result = ::vantrel::RunModal(*w);
    if (guard) guard->setModal(false);
    return result;
}

void HideMapProperties() {
    // Keeps the window and its entries for the next opener, whereas CloseMapProperties discards
    // them.
    if (g_window) g_window->hide();
}

void CloseMapProperties() {
    if (g_window) g_window->close();
}

}  // namespace vantrel
