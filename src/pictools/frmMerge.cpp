/*
 * Lets the user choose a source to merge over a map picture, with its operation, contrast,
 * brightness and zoom, and then starts the matching merge engine. The constructor builds the
 * controls, connects the handlers and then loads stored choices, which run through those same
 * handlers. Apply_Click copies the choices into shared variables and closes the window; done saves
 * the settings on the way out. Nothing is drawn while the dialog is open: ShowMergeDialog calls
 * Dispatch after the modal run, on the dialog object that still holds the choices.
 */
#include "pictools/frmMerge.h"

#include <QComboBox>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictools/adrg.h"
#include "pictools/adrgcadrg.h"
#include "pictools/landcoverpic.h"
#include "pictools/mergehooks.h"
#include "pictools/picmerge.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/pixelbuffer.h"
#include "terrain/dbelev.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

QRect Twips(int left, int top, int width, int height) {
    return QRect(static_cast<int>(TwipsToPixelsX(left)), static_cast<int>(TwipsToPixelsY(top)),
                 static_cast<int>(TwipsToPixelsX(width)), static_cast<int>(TwipsToPixelsY(height)));
}

// Range of the sub-option of each source (source 2: its kind digit, 0..2).
std::pair<int, int> SubRange(int source) {
    switch (source) {
    case 2: return {0, 2};
    case 3: return {1, 2};
    case 4: return {0, 2};
    case 8: return {1, 3};
    case 9: return {1, 2};
    case 10: return {1, 2};
    default: return {0, 0};
    }
}

// The settings keys of the contrast and brightness of a source: "MergeCon 00" .. "MergeBri 11".
std::string SourceKey(const char* stem, int source) {
    return std::string(stem) + " " + (source < 10 ? "0" : "") + std::to_string(source);
}

// A stored decimal text ("." separator).
std::string Decimal(double v) { return FromQ(QString::number(v, 'g', 7)); }

// A source whose engine is installed (web tiles and map sheets come from the internet data
// subsystem).
bool SourceAvailable(int source) {
    switch (source) {
    case 2: case 3: case 8: case 9: case 10: case 11: return bool(WebTilesMerge);
    case 4: return bool(MapSheetsMerge);
    default: return true;
    }
}

// The bounding box of a picture in degrees. It is taken over the four corners, so a rotated map,
// whose corners are not in pairs of equal latitude or longitude, is still fully enclosed.
struct Extremes {
    float minLat, maxLat, minLon, maxLon;
};
Extremes CornerExtremes(const frmPic& p) {
    const float lats[4] = {p.lat1, p.lat2, p.lat3, p.lat4};
    const float lons[4] = {p.lon1, p.lon2, p.lon3, p.lon4};
    return {*std::min_element(lats, lats + 4), *std::max_element(lats, lats + 4), *std::min_element(lons, lons + 4),
            *std::max_element(lons, lons + 4)};
}

}  // namespace

// One function-local array serves the whole run, so a sub-option chosen in one dialog is still
// there in the next. It starts at zeros, and SelectSubOption brings an entry into range before it
// is used to pick a button. Source 2 packs two choices into its entry: kind * 10 + resolution.
std::array<int16_t, 12>& frmMerge::SubOptions() {
    static std::array<int16_t, 12> subs{};
    return subs;
}

int frmMerge::DefaultZoom(const frmPic& target) {
    const Extremes e = CornerExtremes(target);
    const float midLat = (e.minLat + e.maxLat) / 2;
    const PictureGeoref g = target.Georef();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    LatLonToPixel(g, e.minLon, midLat, x1, y1);
    LatLonToPixel(g, e.maxLon, midLat, x2, y2);
    const double px = std::hypot(double(x2) - x1, double(y2) - y1);
    const double d = (double(e.maxLon) - e.minLon) / px * 256;
    const double zoom = RoundHalfEven(std::log(360 / d) / std::log(2.0));
    // A picture with no longitude span and no pixel length gives 0 / 0. This test must precede the
    // clamp, which would let NaN through to the integer conversion.
    if (std::isnan(zoom)) return 2;
    return static_cast<int>(std::clamp(zoom, 2.0, 18.0));
}

// Returns n for the coarsest step of 2^n metres, up to 32, that is not coarser than the picture's
// own pixels. The scale comes from the middle meridian, where a degree is about 111,125 m. With
// 0.05 degrees over 1000 pixels a pixel is about 5.6 m, so the result is 2, the 4 m step.
int frmMerge::DefaultResolution(const frmPic& target) {
    const Extremes e = CornerExtremes(target);
    const float midLon = (e.minLon + e.maxLon) / 2;
    const PictureGeoref g = target.Georef();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    LatLonToPixel(g, midLon, e.maxLat, x1, y1);
    LatLonToPixel(g, midLon, e.minLat, x2, y2);
    const double m = (double(e.maxLat) - e.minLat) / (double(y2) - y1) * (std::numbers::pi / 180) * 6367 * 1000;
    // Starting at 0 covers scales finer than 1 m, and also a NaN or negative scale, for which no
    // comparison holds.
    int best = 0;
    for (int n = 0; n <= 5; ++n)
        if ((1 << n) <= m) best = n;
    return best;
}

// The order matters: controls first, then handlers, then loaded values. Ranges are set before the
// handlers exist, so the value changes they cause do not reach the stored contrast and brightness.
frmMerge::frmMerge(frmPic* target, QWidget* owner) : QDialog(owner), Target(target) {
    setObjectName(QStringLiteral("frmMerge"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(static_cast<int>(TwipsToPixelsX(9180)), static_cast<int>(TwipsToPixelsY(5700)));
    // Neutral values for a target whose settings are not read; ReadSettings replaces them for
    // picture types 1 and 2.
    Contrast.fill(1);
    Brightness.fill(1);

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto label = [&](QWidget* parent, const char* text, QRect r, const char* name) {
        auto* l = new QLabel(ToQ(L(text)), parent);
        named(l, name);
        l->setGeometry(r);
        return l;
    };
    // Main sources and their sub-options share the map Source. Keys below 100 are sources; higher
    // keys are source * 100 + sub-option, so 803 is sub-option 3 of source 8. Qt makes radio
    // buttons exclusive among those with the same parent, so the choice in one frame does not
    // clear the choice of source.
    auto radio = [&](QWidget* parent, int index, const char* text, QRect r) {
        auto* b = new QRadioButton(ToQ(L(text)), parent);
        b->setObjectName(QStringLiteral("Source_%1").arg(index));
        b->setGeometry(r);
        Source[index] = b;
        return b;
    };
    // Bars 1 and 2 hold contrast and brightness, bars 3 to 7 the zoom of different sources. The
    // number links a bar to its entry in ScrollLabel.
    auto scroll = [&](QWidget* parent, int n, int low, int high, QRect r) {
        auto* s = new QScrollBar(Qt::Horizontal, parent);
        s->setObjectName(QStringLiteral("HScroll%1").arg(n));
        s->setRange(low, high);
        s->setGeometry(r);
        HScroll[n] = s;
        return s;
    };

    Frame1 = new QGroupBox(ToQ(L("Fonte")), this);
    named(Frame1, "Frame1");
    Frame1->setGeometry(Twips(120, 120, 3495, 5415));
    // Ties a source number to its caption. The position in the list sets the row on screen, so
    // rows can be reordered without changing the stored source numbers.
    struct Main {
        int index;
        const char* caption;
    };
    const Main mains[] = {{1, "Arquivo"},
                          {0, "Outra imagem"},
                          {11, "Internet OpenStreetMap"},
                          {9, "Internet NationallMap - USA"},
                          {4, "Internet Toporama - Canada"},
                          {5, "Land Cover"},
                          {6, "ADRG - CADRG"},
                          {8, "Internet VirtualEarth"},
                          {10, "Internet GoogleMap"},
                          {2, "Internet Terraserver - USA"},
                          {3, "Internet YahooMap"}};
    int row = 0;
    for (const Main& m : mains) {
        radio(Frame1, m.index, m.caption, Twips(240, 360 + 420 * row, 3135, 300));
        ++row;
    }

    // The option frames lie on the same rectangle and start hidden; Source_Click shows the one
    // that belongs to the chosen source.
    auto frame = [&](int i, const char* caption) {
        auto* f = new QGroupBox(ToQ(L(caption)), this);
        f->setObjectName(QStringLiteral("Frame3_%1").arg(i));
        f->setGeometry(Twips(3720, 120, 3495, 5415));
        f->hide();
        Frame3[i] = f;
        return f;
    };
    const int inner = 3255;
    // 0 another picture
    QGroupBox* f = frame(0, "Figura fonte");
    Combo1 = new QComboBox(f);
    named(Combo1, "Combo1");
    Combo1->setGeometry(Twips(120, 360, inner, 315));
    Picture1 = new QLabel(f);
    named(Picture1, "Picture1");
    Picture1->hide();
    Check5 = new QCheckBox(ToQ(L("White is transparent")), f);
    named(Check5, "Check5");
    Check5->setGeometry(Twips(120, 4920, inner, 300));
    // 1 image files
    f = frame(1, "Arquivo");
    label(f, "Caminho para o diretório", Twips(120, 360, inner, 255), "Label1");
    Text2 = new QLineEdit(f);
    named(Text2, "Text2");
    Text2->setGeometry(Twips(120, 630, inner, 315));
    Command4 = new QPushButton(ToQ(L("...")), f);
    named(Command4, "Command4");
    Command4->setGeometry(Twips(2040, 1020, 1335, 375));
    label(f, "Arquivo", Twips(120, 1560, inner, 255), "Label2");
    Text3 = new QLineEdit(f);
    named(Text3, "Text3");
    Text3->setGeometry(Twips(120, 1830, inner, 315));
    Check4 = new QCheckBox(ToQ(L("Branco é transparente")), f);
    named(Check4, "Check4");
    Check4->setGeometry(Twips(120, 2340, inner, 300));
    // 2 Terraserver
    f = frame(2, "Terraserver");
    radio(f, 200, "Foto aérea colorida", Twips(120, 360, inner, 300));
    radio(f, 210, "Foto aérea preto-e-branco", Twips(120, 690, inner, 300));
    radio(f, 220, "Carta topográfica", Twips(120, 1020, inner, 300));
    // The resolutions have a group box of their own, so choosing one leaves the kind of image
    // above it selected.
    auto* res = new QGroupBox(ToQ(L("Resolução")), f);
    named(res, "Frame4");
    res->setGeometry(Twips(120, 1440, inner, 1320));
    const char* resCaptions[] = {"1m", "2m", "4m", "8m", "16m", "32m"};
    for (int n = 0; n < 6; ++n) {
        Option1[size_t(n)] = new QRadioButton(ToQ(L(resCaptions[n])), res);
        Option1[size_t(n)]->setObjectName(QStringLiteral("Option1_%1").arg(n));
        // Fills two columns of three, downwards first: n = 4 is column 1, row 1, at left 1680 and
        // top 630.
        Option1[size_t(n)]->setGeometry(Twips(120 + 1560 * (n / 3), 330 + 300 * (n % 3), 1440, 285));
    }
    label(f, "Domínio público", Twips(120, 2940, inner, 255), "Label3");
    // 3 Yahoo
    f = frame(3, "Yahool Map");
    radio(f, 301, "Ruas", Twips(120, 360, inner, 300));
    radio(f, 302, "Fotos aéreas", Twips(120, 690, inner, 300));
    ScrollLabel[6] = label(f, "Zoom = ", Twips(120, 1110, inner, 255), "Label6");
    scroll(f, 6, 2, 18, Twips(120, 1380, inner, 255));
    QLabel* yahooNote = label(f, "-", Twips(120, 1800, inner, 255), "Label7");
    // 4 Toporama
    f = frame(4, "Toporama");
    radio(f, 400, "Ortoimagem", Twips(120, 360, inner, 300));
    radio(f, 401, "BNDT 50K", Twips(120, 690, inner, 300));
    radio(f, 402, "BNDT 250K", Twips(120, 1020, inner, 300));
    Check3 = new QCheckBox(ToQ(L("Index")), f);
    named(Check3, "Check3");
    Check3->setGeometry(Twips(120, 1440, inner, 300));
    label(f, "Domínio público", Twips(120, 1920, inner, 255), "Label8");
    // 5 land cover
    f = frame(5, "Cobertura terrestre");
    LandCoverLabel = label(f, "", Twips(120, 360, inner, 255), "Label10");
    Check1 = new QCheckBox(ToQ(L("Mostrar legenda")), f);
    named(Check1, "Check1");
    Check1->setGeometry(Twips(120, 720, inner, 300));
    Frame5 = new QGroupBox(ToQ(L("Posição da legenda")), f);
    named(Frame5, "Frame5");
    Frame5->setGeometry(Twips(120, 1140, inner, 1560));
    const char* corners[] = {"", "Superior esquerdo", "Superior direito", "Inferior direito", "Inferior esquerdo"};
    for (int n = 1; n <= 4; ++n) {
        Option2[size_t(n)] = new QRadioButton(ToQ(L(corners[n])), Frame5);
        Option2[size_t(n)]->setObjectName(QStringLiteral("Option2_%1").arg(n));
        Option2[size_t(n)]->setGeometry(Twips(120, 330 + 285 * (n - 1), 3015, 270));
    }
    Frame5->hide();
    label(f, "Domínio público", Twips(120, 2880, inner, 255), "Label11");
    // 6 ADRG / CADRG
    f = frame(6, "ARC Digitized Raster Graphics");
    label(f, "Disco/diretório ADRG", Twips(120, 360, inner, 255), "Label12");
    Text6 = new QLineEdit(f);
    named(Text6, "Text6");
    Text6->setGeometry(Twips(120, 630, inner, 315));
    Command2 = new QPushButton(ToQ(L("Procurar...")), f);
    named(Command2, "Command2");
    Command2->setGeometry(Twips(2040, 1020, 1335, 375));
    Check2 = new QCheckBox(ToQ(L("Comprimido (CADRG)")), f);
    named(Check2, "Check2");
    Check2->setGeometry(Twips(120, 1560, inner, 300));
    label(f, "Norma militar", Twips(120, 2040, inner, 255), "Label14");
    // 8 VirtualEarth
    f = frame(8, "Virtual Earth");
    radio(f, 801, "Roads", Twips(120, 360, inner, 300));
    radio(f, 802, "Híbrido", Twips(120, 690, inner, 300));
    radio(f, 803, "Aerial photos", Twips(120, 1020, inner, 300));
    ScrollLabel[3] = label(f, "Zoom= ", Twips(120, 1440, inner, 255), "Label15");
    scroll(f, 3, 2, 18, Twips(120, 1710, inner, 255));
    label(f, "Uso pessoal", Twips(120, 2130, inner, 255), "Label16");
    // 9 National Map
    f = frame(9, "National Map");
    radio(f, 901, "Roads", Twips(120, 360, inner, 300));
    radio(f, 902, "Aerial photos", Twips(120, 690, inner, 300));
    ScrollLabel[7] = label(f, "Zoom = ", Twips(120, 1110, inner, 255), "Label17");
    // This bar ends at 15 where the other zoom bars end at 18, so the default zoom is clamped
    // separately for it below.
    scroll(f, 7, 2, 15, Twips(120, 1380, inner, 255));
    QLabel* publicDomain = label(f, "Public domain", Twips(120, 1800, inner, 255), "Label18");
    // 10 Google
    f = frame(10, "GoogleMap");
    radio(f, 1001, "Roads", Twips(120, 360, inner, 300));
    radio(f, 1002, "Aerial photos", Twips(120, 690, inner, 300));
    ScrollLabel[4] = label(f, "Zoom= ", Twips(120, 1110, inner, 255), "Label19");
    scroll(f, 4, 2, 18, Twips(120, 1380, inner, 255));
    label(f, "Uso pessoal", Twips(120, 1800, inner, 255), "Label20");
    // 11 OpenStreetMap
    f = frame(11, "OpenStreetMap");
    ScrollLabel[5] = label(f, "Zoom= ", Twips(120, 360, inner, 255), "Label21");
    scroll(f, 5, 2, 18, Twips(120, 630, inner, 255));
    label(f, "Domínio público", Twips(120, 1050, inner, 255), "Label22");

    Frame2 = new QGroupBox(ToQ(L("Operação ")), this);
    named(Frame2, "Frame2");
    Frame2->setGeometry(Twips(7320, 1440, 1740, 4095));
    const char* modes[] = {"Copiar", "Adicionar", "Multiplicar", "Bit a bit"};
    for (int n = 0; n < 4; ++n) {
        Mode[size_t(n)] = new QRadioButton(ToQ(L(modes[n])), Frame2);
        Mode[size_t(n)]->setObjectName(QStringLiteral("Mode_%1").arg(n));
        Mode[size_t(n)]->setGeometry(Twips(120, 330 + 300 * n, 1500, 285));
    }
    ScrollLabel[1] = label(Frame2, "Contraste=", Twips(120, 1620, 1500, 255), "Label9");
    scroll(Frame2, 1, 0, 100, Twips(120, 1890, 1500, 255));
    ScrollLabel[2] = label(Frame2, "Brilho=", Twips(120, 2310, 1500, 255), "Label13");
    scroll(Frame2, 2, 0, 50, Twips(120, 2580, 1500, 255));
    Command3 = new QPushButton(ToQ(L("Reset")), Frame2);
    named(Command3, "Command3");
    Command3->setGeometry(Twips(120, 3090, 1500, 375));
    Apply = new QPushButton(ToQ(L("Mostrar")), this);
    named(Apply, "Apply");
    Apply->setGeometry(Twips(7320, 120, 1740, 495));
    Apply->setDefault(true);
    Cancel = new QPushButton(ToQ(L("Cancelar")), this);
    named(Cancel, "Cancel");
    Cancel->setGeometry(Twips(7320, 780, 1740, 435));
    Cancel->setAutoDefault(false);

    // Handlers.
    for (auto& [index, button] : Source) {
        // A copy for the lambda to keep: each handler needs the key of its own button after the
        // loop has ended.
        const int i = index;
        OnClick(button, [this, i] {
            if (i < 100) Source_Click(i);
            else SubClick(i);
        });
    }
    for (int n = 0; n < 6; ++n)
        OnClick(Option1[size_t(n)], [n] {
            // Replaces the resolution digit and keeps the kind: 21 with n = 4 becomes 24.
            int16_t& sub = SubOptions()[2];
            sub = static_cast<int16_t>(sub / 10 * 10 + n);
        });
    for (int n = 0; n < 4; ++n) OnClick(Mode[size_t(n)], [this, n] { Operation = static_cast<int16_t>(n); });
    // The bar counts tenths, so 15 means 1.5 and the top, 100, means 10. The value goes to the
    // current source's entry at once, which is how each source keeps its own contrast while the
    // user switches between them.
    connect(HScroll[1], &QScrollBar::valueChanged, this, [this](int v) {
        if (SourceIndex >= 0 && SourceIndex < 12) Contrast[size_t(SourceIndex)] = static_cast<float>(v / 10.0);
        ShowScrollLabel(1);
    });
    // Brightness moves in steps of 0.05: position 20 is 1.0 and the top, 50, is 2.5.
    connect(HScroll[2], &QScrollBar::valueChanged, this, [this](int v) {
        if (SourceIndex >= 0 && SourceIndex < 12) Brightness[size_t(SourceIndex)] = static_cast<float>(v / 20.0);
        ShowScrollLabel(2);
    });
    for (int n = 3; n <= 7; ++n) connect(HScroll[n], &QScrollBar::valueChanged, this, [this, n] { ShowScrollLabel(n); });
    OnClick(Check1, [this] { Frame5->setVisible(Check1->isChecked()); });
    OnClick(Combo1, [this] { Combo1_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Apply, [this] { Apply_Click(); });
    OnClick(Cancel, [this] { Cancel_Click(); });

    // Loading.
    TranslateForm(this);
    // Only map pictures of type 1 or 2 get the stored choices. WriteSettings depends on this, as
    // it puts the same group of settings back only if they were read.
    if (Target && (Target->Pictype == 1 || Target->Pictype == 2)) ReadSettings();
    Text6->setText(PathToQ(AdrgFolder));
    const int zoom = Target ? DefaultZoom(*Target) : 2;
    // Zoom 17 would be set as 17 on these four bars and as 15 on bar 7.
    for (int n : {3, 4, 5, 6}) HScroll[n]->setValue(std::min(zoom, HScroll[n]->maximum()));
    HScroll[7]->setValue(std::clamp(zoom, 2, 15));
    if (Target) SetOptionValue(Option1[size_t(DefaultResolution(*Target))], true);
    // A service without a configured address is not offered.
    Source[8]->setVisible(!VirtualEarthUrl.empty());
    Source[10]->setVisible(!GoogleMapUrl.empty());
    Source[2]->hide();
    Source[3]->hide();
    // Disabled instead of hidden, so the user sees that the source exists although its engine is
    // not installed. The sub-option buttons, with keys from 100 up, are left alone.
    for (auto& [index, button] : Source)
        if (index < 100) button->setEnabled(SourceAvailable(index));
    SetCheckValue(Check3, ToporamaIndex != 0 ? 1 : 0);
    Command4->setText(ToQ(L("Procurar...")));
    // These captions are copied after TranslateForm, so the frames show the same wording as the
    // Yahoo frame in the current language.
    for (int k : {801, 901, 1001}) Source[k]->setText(Source[301]->text());
    for (int k : {803, 902, 1002}) Source[k]->setText(Source[302]->text());
    Check5->setText(Check4->text());
    yahooNote->setText(publicDomain->text());
    SelectAllPath(TrimText(MergePath), Text2);
    SelectAllText(TrimText(MergeFilter), Text3);
    // Both boxes start from the same flag; Apply_Click later reads back just the one that belongs
    // to the chosen source.
    SetCheckValue(Check4, PngWhiteTransparent ? 1 : 0);
    SetCheckValue(Check5, PngWhiteTransparent ? 1 : 0);
    // Setting a bar to the value it already has emits no signal, so the labels are written once
    // here regardless of what changed above.
    for (int n = 1; n <= 7; ++n) ShowScrollLabel(n);
    setWindowTitle(ToQ(L("Mesclar imagens sobre ") + (Target ? Target->Caption() : std::string())));
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// Loads the stored choices, replacing values outside their range by defaults, and ends by
// selecting the source. That last step needs Contrast and Brightness to be filled already, because
// Source_Click copies them to the bars.
void frmMerge::ReadSettings() {
    settingsRead_ = true;
    // A stored number is checked before it becomes a whole number (past int's range that is no number).
    const double mode = Val(GetSettingValue("MergeMode", "0"));
    // A mode outside 0 to 3 becomes 0, the copy operation. The range is tested on the double, so a
    // huge stored number does not reach the conversion.
    Operation = static_cast<int16_t>(mode >= 0 && mode < 4 ? static_cast<int>(mode) : 0);
    const double stored = Val(GetSettingValue("MergeSource", "500"));
    StoredSource = static_cast<int32_t>(std::clamp(stored, 0.0, 1199.0));
    // The hundreds give the source: 500 is 5, 1001 is 10, and 5000 is held at 11. The rest of the
    // number is not used here; the sub-option comes from SubOptions.
    int source = static_cast<int>(std::clamp(std::floor(stored / 100), 0.0, 11.0));
    if (source == 7) source = 5;  // there is no source 7: the default source
    // Image files need no installed engine, so they replace a source that cannot run.
    if (!SourceAvailable(source)) source = 1;
    for (int i = 0; i < 12; ++i) {
        const double c = Val(GetSettingValue(SourceKey("MergeCon", i), "1"));
        const double b = Val(GetSettingValue(SourceKey("MergeBri", i), "1"));
        // An infinite or NaN value would spoil the conversion to a bar position in Source_Click,
        // so it becomes the neutral 1.
        Contrast[size_t(i)] = std::isfinite(c) ? static_cast<float>(c) : 1.0f;
        Brightness[size_t(i)] = std::isfinite(b) ? static_cast<float>(b) : 1.0f;
    }
    LandCoverLabel->setText(PathToQ(GetPathFileName(LandCoverPath)));
    const double legend = Val(GetSettingValue("LandCoverLegend", "0"));
    // Positions 1 to 4 are the corners and 0 means no legend; a value outside that range counts as
    // 0.
    LegendPosition = static_cast<int16_t>(legend >= 0 && legend < 5 ? static_cast<int>(legend) : 0);
    CadrgFlag = static_cast<int16_t>(Val(GetSettingValue("CADRG", "0")) == 1 ? 1 : 0);
    if (CadrgFlag == 1) SetCheckValue(Check2, 1);
    if (LegendPosition > 0) {
        SetCheckValue(Check1, 1);
        SetOptionValue(Option2[size_t(LegendPosition)], true);
    }
    // OtherPictures and the list of Combo1 are filled in step, so a list index is also the index
    // of the picture. Combo1_Click and Dispatch rely on this; sorting or inserting in one of them
    // alone would merge the wrong picture.
    OtherPictures.clear();
    for (frmPic* w : PictureWindows()) {
        if (w == Target.data() || (w->Pictype != 1 && w->Pictype != 2)) continue;
        OtherPictures.emplace_back(w);
        Combo1->addItem(PathToQ(GetPathFileName(w->filename)));
    }
    if (Combo1->count() > 0) {
        SetListIndex(Combo1, 0);
        const int last = Combo1->findText(PathToQ(GetSettingPath("LastMerge", "")));
        // Entry 0 is already selected and findText gives -1 for a name that is not open, so
        // neither needs a change.
        if (last > 0) SetListIndex(Combo1, last);
    }
    SetOptionValue(Mode[size_t(Operation)], true);
    SetOptionValue(Source[source], true);
    // If the button did not take the check, the source is set up directly; otherwise SourceIndex,
    // the visible frame and the bars would not follow the stored source.
    if (!Source[source]->isChecked()) Source_Click(source);
}

// The divisors must match those of the bar handlers and of Apply_Click, or the label would show
// another value than the one used. Contrast position 15 reads 1.5 and brightness position 30 reads
// 1.5 as well. A bar without a label is ignored.
void frmMerge::ShowScrollLabel(int n) {
    QLabel* l = ScrollLabel.count(n) ? ScrollLabel[n] : nullptr;
    if (!l) return;
    const int v = HScroll[n]->value();
    switch (n) {
    case 1: l->setText(ToQ(L("Contraste=") + SingleText(static_cast<float>(v / 10.0)))); break;
    case 2: l->setText(ToQ(L("Brilho=") + SingleText(static_cast<float>(v / 20.0)))); break;
    case 3: case 4: case 5: l->setText(ToQ(L("Zoom= ") + std::to_string(v))); break;
    default: l->setText(ToQ(L("Zoom = ") + std::to_string(v))); break;
    }
}

void frmMerge::Source_Click(int index) {
    // A number without a frame, such as 7, leaves the current source as it is.
    if (index < 0 || index > 11 || !Frame3.count(index)) return;
    for (auto& [i, frame] : Frame3) frame->setVisible(i == index);
    // This must come before the bars are moved: their handlers write into the entry of
    // SourceIndex, and the old number would let the new source's values overwrite those of the
    // previous one.
    SourceIndex = static_cast<int16_t>(index);
    // Both positions are worked out before either bar moves. A stored 1.04 becomes position 10,
    // and a contrast of 20 becomes 200, which is then held at 100.
    const int c = static_cast<int>(RoundHalfEven(double(Contrast[size_t(index)]) * 10));
    const int b = static_cast<int>(RoundHalfEven(double(Brightness[size_t(index)]) * 20));
    HScroll[1]->setValue(std::clamp(c, 0, 100));
    HScroll[2]->setValue(std::clamp(b, 0, 50));
    ShowScrollLabel(1);
    ShowScrollLabel(2);
    SelectSubOption(index);
}

// Brings the source's remembered sub-option into range, writes the corrected value back and
// selects the matching button.
void frmMerge::SelectSubOption(int source) {
    int16_t& sub = SubOptions()[size_t(source)];
    const auto [low, high] = SubRange(source);
    if (source == 2) {
        // Splits the two digits: 24 is kind 2 with resolution 4, selecting button 220 and
        // Option1[4]. An entry of 37 is corrected to 25. The parts are held in constants, so
        // handlers that rewrite the entry during the selection do not disturb them.
        const int kind = std::clamp(sub / 10, low, high), resolution = std::clamp(sub % 10, 0, 5);
        sub = static_cast<int16_t>(kind * 10 + resolution);
        SetOptionValue(Source[200 + 10 * kind], true);
        SetOptionValue(Option1[size_t(resolution)], true);
        return;
    }
    sub = static_cast<int16_t>(std::clamp<int>(sub, low, high));
    const auto it = Source.find(source * 100 + sub);
    // Source 0 is excluded because its code, 0 * 100 + 0, is the key of its own main button.
    // Sources without sub-option buttons, such as 5 with code 500, find nothing.
    if (source != 0 && source != 1 && it != Source.end()) SetOptionValue(it->second, true);
}

// Stores the choice under the current source, not under the hundreds of the code; this fits
// because the buttons on view belong to the current source's frame.
void frmMerge::SubClick(int code) {
    if (SourceIndex < 0 || SourceIndex > 11) return;
    int16_t& sub = SubOptions()[size_t(SourceIndex)];
    // Keeps the resolution digit and replaces the kind: 24 with code 210 becomes 4 + 10 = 14.
    if (SourceIndex == 2) sub = static_cast<int16_t>(sub % 10 + code % 100);
    else sub = static_cast<int16_t>(code % 100);
}

// Shows a preview of the picture chosen in the list, scaled to fit between the list and Check5
// with its proportions kept. With no usable picture the preview is hidden, so an earlier one does
// not remain.
void frmMerge::Combo1_Click() {
    const int i = Combo1->currentIndex();
    frmPic* chosen = i >= 0 && i < int(OtherPictures.size()) ? OtherPictures[size_t(i)].data() : nullptr;
    if (!chosen || !chosen->Picture1 || chosen->Picture1->image().isNull()) {
        Picture1->hide();
        return;
    }
    const QImage& whole = chosen->Picture1->image();
    const double a = double(whole.width()) / whole.height();
    const QRect list = Combo1->geometry();
    const int areaTop = static_cast<int>(1.5 * list.top()) + list.height();
    const int areaBottom = Check5->geometry().top() - list.top() / 2;
    const int areaW = list.width(), areaH = std::max(1, areaBottom - areaTop);
    // The tighter limit sets the width, with 2 pixels left over for a margin. For an 800 x 400
    // picture in a 210 x 200 area, a is 2, w is 210 and not 402, and h is 208 / 2 = 104. The lower
    // bounds keep a very narrow or flat picture at least one pixel in size.
    const int w = std::max(3, static_cast<int>(std::min<double>(areaW, a * areaH + 2)));
    const int h = std::max(1, static_cast<int>((w - 2) / a));
    QImage preview(w - 2, h, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled before the picture is stretched into
    // it.
    preview.fill(Qt::white);
    StretchPicture(whole, preview, 0, 0, whole.width(), whole.height(), 0, 0, preview.width(), preview.height(),
                   int32_t(0x00CC0020));
    Picture1->setPixmap(QPixmap::fromImage(preview));
    Picture1->setGeometry(list.left() + (areaW - w) / 2 + 1, areaTop + (areaH - h) / 2, w - 2, h);
    Picture1->show();
}

// Takes a folder and proposes a file pattern for it. The extensions are tried in order and the
// first with a match wins: a folder with png and jpg files gives "*.png", one with none of the
// three gives "*". Cancelling the folder choice changes neither field.
void frmMerge::Command4_Click() {
    const std::string folder = Ui().PickFolder(L("Entre o caminho para o diretório"), PathFromQ(Text2->text()));
    if (folder.empty()) return;
    Text2->setText(PathToQ(folder));
    std::string pattern = "*";
    for (const char* ext : {"bmp", "png", "jpg"}) {
        std::vector<std::string> names;
        if (ListFiles(folder, std::string("*.") + ext, names, false) > 0) {
            pattern = std::string("*.") + ext;
            break;
        }
    }
    Text3->setText(ToQ(pattern));
}

void frmMerge::Command2_Click() {
    const std::string folder = Ui().PickFolder(L("Digite o caminho para diretório ADRG"), PathFromQ(Text6->text()));
    if (!folder.empty()) Text6->setText(PathToQ(folder));
}

// Position 10 is contrast 1.0 and position 20 is brightness 1.0, the neutral values for the
// current source; other sources keep theirs.
void frmMerge::Command3_Click() {
    SetOptionValue(Mode[0], true);
    HScroll[1]->setValue(10);
    HScroll[2]->setValue(20);
    // The entries are also set directly, because a bar that does not move sends no signal: a
    // stored 1.04 already shows as position 10 and would otherwise survive the reset.
    if (SourceIndex >= 0 && SourceIndex < 12) {
        Contrast[size_t(SourceIndex)] = 1;
        Brightness[size_t(SourceIndex)] = 1;
    }
}

// Collects the choices for Dispatch and for WriteSettings. The shared values must be complete
// before accept, because accept leads through done, which saves them.
void frmMerge::Apply_Click() {
    // Source 8 with sub-option 3 is stored as 803, source 2 with entry 24 as 224. The clamp
    // protects the array access when no source has been chosen.
    StoredSource = 100 * SourceIndex + SubOptions()[size_t(std::clamp<int>(SourceIndex, 0, 11))];
    // The folder as typed: file names are case-sensitive here, so it is not lower-cased.
    AdrgFolder = TrimText(PathFromQ(Text6->text()));
    // Stays 0 when the legend is switched off, and also when it is on but no corner is selected.
    LegendPosition = 0;
    if (Check1->isChecked())
        for (int n = 1; n <= 4; ++n)
            if (Option2[size_t(n)]->isChecked()) LegendPosition = static_cast<int16_t>(n);
    ToporamaIndex = static_cast<int16_t>(Check3->isChecked() ? 1 : 0);
    CadrgFlag = static_cast<int16_t>(Check2->isChecked() ? 1 : 0);
    MergePath = PathFromQ(Text2->text());
    MergeFilter = FromQ(Text3->text());
    MergeContrast = static_cast<float>(HScroll[1]->value() / 10.0);
    MergeBrightness = static_cast<float>(HScroll[2]->value() / 20.0);
    // Of the two boxes bound to this flag, the one in the chosen source's frame decides; for other
    // sources the flag keeps its value.
    if (SourceIndex == 0) PngWhiteTransparent = Check5->isChecked();
    if (SourceIndex == 1) PngWhiteTransparent = Check4->isChecked();
    switch (SourceIndex) {
    // Source 2 has no zoom bar in its frame and uses bar 3 together with source 8. Sources that
    // work without a zoom get 0 in the default branch.
    case 2: case 8: DispatchZoom = static_cast<int16_t>(HScroll[3]->value()); break;
    case 3: DispatchZoom = static_cast<int16_t>(HScroll[6]->value()); break;
    case 9: DispatchZoom = static_cast<int16_t>(HScroll[7]->value()); break;
    case 10: DispatchZoom = static_cast<int16_t>(HScroll[4]->value()); break;
    case 11: DispatchZoom = static_cast<int16_t>(HScroll[5]->value()); break;
    default: DispatchZoom = 0; break;
    }
    // ShowMergeDialog tests this flag after the modal run; without it the dialog counts as
    // cancelled.
    DispatchRequested = true;
    accept();
}

void frmMerge::Cancel_Click() { reject(); }

// QDialog brings accept, reject and the close box through here, so settings are saved on Cancel
// too. Operation, contrast and brightness are then saved as last set in the window, since their
// handlers store them at once, while the path and filter fields are taken over by Apply_Click
// alone.
void frmMerge::done(int result) {
    WriteSettings();
    QDialog::done(result);
}

void frmMerge::WriteSettings() {
    // Guards against a second save should done run more than once for the same dialog.
    if (written_) return;
    written_ = true;
    SaveSettingPath("MergePath", MergePath);
    SaveSettingValue("MergeFilter", MergeFilter);
    SaveSettingPath("LandCoverFile", LandCoverPath);
    SaveSettingValue("ToporamaGrid", std::to_string(ToporamaIndex));
    // What was read over a map picture goes back; over another picture nothing was read, and the
    // stored choices stay as they are.
    if (!settingsRead_) return;
    SaveSettingValue("MergeMode", std::to_string(Operation));
    SaveSettingValue("MergeSource", std::to_string(StoredSource));
    SaveSettingValue("LandCoverLegend", std::to_string(LegendPosition));
    SaveSettingValue("CADRG", std::to_string(CadrgFlag));
    for (int i = 0; i < 12; ++i) {
        SaveSettingValue(SourceKey("MergeCon", i), Decimal(Contrast[size_t(i)]));
        SaveSettingValue(SourceKey("MergeBri", i), Decimal(Brightness[size_t(i)]));
    }
    // Saves the list text, which ReadSettings looks up among the open pictures to select the same
    // one next time.
    SaveSettingPath("LastMerge", PathFromQ(Combo1->currentText()));
}

// Runs the engine of the chosen source with the operation, sub-option and zoom of the closed
// dialog. The hook sources do nothing when their engine is not installed.
void frmMerge::Dispatch() {
    frmPic* target = Target.data();
    // The target is looked up again because events have been processed since the dialog opened,
    // and the picture may be gone.
    if (!target) return;
    const int16_t mode = Operation;
    const int16_t sub = SubOptions()[size_t(std::clamp<int>(SourceIndex, 0, 11))];
    const int16_t zoom = DispatchZoom;
    switch (SourceIndex) {
    case 0: {
        const int i = Combo1->currentIndex();
        frmPic* chosen = i >= 0 && i < int(OtherPictures.size()) ? OtherPictures[size_t(i)].data() : nullptr;
        // Does nothing if the list is empty or the chosen picture no longer exists.
        if (chosen) MergePicture(chosen, target, mode, true, PngWhiteTransparent);
        break;
    }
    case 1: MergeImageFiles(target, mode); break;
    case 2: if (WebTilesMerge) WebTilesMerge(mode, 15, target, zoom); break;
    // The engine numbers run against the sub-options: 1 becomes 8 and 2 becomes 7. Source 4 below
    // is reversed in the same way, with 0, 1 and 2 becoming 2, 1 and 0.
    case 3: if (WebTilesMerge) WebTilesMerge(mode, static_cast<int16_t>(9 - sub), target, zoom); break;
    case 4: if (MapSheetsMerge) MapSheetsMerge(mode, static_cast<int16_t>(2 - sub), target); break;
    case 5: DrawLandCoverPicture(mode, target, LegendPosition); break;
    case 6:
        // A drive letter, nothing or a root is no data folder (it names the whole file tree): the
        // folder is asked for first, and Cancel leaves the picture as it is.
        if (NamesWholeFileTree(AdrgFolder)) {
            const std::string folder = Ui().PickFolder(L("Digite o caminho para diretório ADRG"), "");
            if (folder.empty() || NamesWholeFileTree(folder)) break;
            // Kept in the shared variable, so the next dialog of the run starts with this folder
            // in Text6.
            AdrgFolder = folder;
        }
        if (CadrgFlag == 1) MergeCadrg(mode, target);
        else MergeAdrg(mode, target);
        break;
    // Here the sub-option, 1 to 3, is itself the engine number; sources 9 and 10 map theirs to
    // separate numbers.
    case 8: if (WebTilesMerge) WebTilesMerge(mode, sub, target, zoom); break;
    case 9: if (WebTilesMerge) WebTilesMerge(mode, sub == 2 ? 16 : 15, target, zoom); break;
    case 10: if (WebTilesMerge) WebTilesMerge(mode, sub == 2 ? 5 : 17, target, zoom); break;
    case 11: if (WebTilesMerge) WebTilesMerge(mode, 6, target, zoom); break;
    default: break;
    }
}

// Entry point for the merge command; a null target or a picture of another type opens no window.
// The dialog is a local object that outlives its modal run, because Dispatch still reads its
// members and the list in Combo1.
void ShowMergeDialog(QWidget* owner, frmPic* target) {
    if (!target || (target->Pictype != 1 && target->Pictype != 2)) return;
    frmMerge dialog(target, owner);
    RunModal(dialog);
    if (!dialog.DispatchRequested) return;
    // Pending events are handled first, so the closed dialog can disappear from the screen before
    // a possibly long merge starts.
    DoEvents();
    dialog.Dispatch();
}

}  // namespace vantrel
