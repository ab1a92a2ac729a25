/*
 * Edits the georeference of one picture window as four corners, set one by one or worked out from
 * a centre and a height in km. Form_Load fills both sets of boxes from the target and picks the
 * starting method; the buttons then change the boxes, and the picture's corners change in
 * Command8_Click alone, after its checks have passed. The target can go away while the modeless
 * dialog is open, so it is held by a QPointer and tested before use. A file-level pointer tracks
 * the one open dialog.
 */
#include "pictures/frmCustom.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/frmDMS.h"
#include "geo/georef.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/picsave.h"
#include "terrain/coordentry.h"
#include "terrain/elevmap.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// The dialog deletes itself after closing, and a QPointer then reads null without any code here
// resetting it.
QPointer<frmCustom> g_window;

// Heights below this (degrees, about 11 m) are refused by OK.
constexpr double kLeastHeightDeg = 0.0001;
// Serves both as the upper bound of the size box's check and as a cap in Command8_Click, where a
// larger number counts as 19900.
constexpr double kLargestSizeKm = 19900;

// Changes one role in a copy of the widget's own palette, so its other colours stay as they were.
void SetTextColour(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
}


// The calibration file proposed for a picture file: its name less the extension, then "dat".
std::string CalibrationName(const std::string& file) {
    const size_t n = file.size();
    // The dot is kept and three letters are replaced: "map.bmp" has n = 7, file[3] is the dot,
    // substr(0, 4) gives "map." and the result is "map.dat".
    if (n >= 4 && file[n - 4] == '.') return file.substr(0, n - 3) + "dat";
    // Handles extensions of four letters: "photo.jpeg" has n = 10, substr(0, 6) gives "photo." and
    // the result is "photo.dat".
    if (n >= 5) return file.substr(0, n - 4) + "dat";
    return file + ".dat";
}

}  // namespace

frmCustom::frmCustom(frmPic* target, QWidget* owner) : QDialog(owner), target_(target) {
    setObjectName(QStringLiteral("frmCustom"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToQ(L("Imagem personalizada")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);

    auto button = [this](const char* caption, const QString& name, QWidget* parent) {
        auto* b = new QPushButton(ToQ(L(caption)), parent ? parent : this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise and would take Enter
        // while focused; with this off, OK remains the default button.
        b->setAutoDefault(false);
        return b;
    };
    Command7.Add(0, button("Quatro cantos ", QStringLiteral("Command7_0"), this));
    Command7.Add(1, button("Centro e tamanho", QStringLiteral("Command7_1"), this));
    Command4 = button("Cancelar", QStringLiteral("Command4"), this);
    Command8 = button("OK", QStringLiteral("Command8"), this);
    Command8->setDefault(true);
    Command8->setAutoDefault(true);

    // One position: its title, latitude and longitude boxes, "Modificar" and "Cursor".
    auto position = [&](int i, const char* title, QWidget* parent) {
        auto* box = new QGroupBox(ToQ(L(title)), parent);
        box->setObjectName(QStringLiteral("Position_%1").arg(i));
        auto* g = new QGridLayout(box);
        auto* la = new QLineEdit(box);
        la->setObjectName(QStringLiteral("lat_%1").arg(i));
        auto* lo = new QLineEdit(box);
        lo->setObjectName(QStringLiteral("lon_%1").arg(i));
        for (QLineEdit* e : {la, lo}) {
            // The boxes take no typing; their values come from Form_Load, "Modificar" and
            // "Cursor".
            e->setEnabled(false);
            e->setMinimumWidth(90);
        }
        g->addWidget(new QLabel(ToQ(L("Latitude")), box), 0, 0);
        g->addWidget(la, 0, 1);
        g->addWidget(new QLabel(ToQ(L("Longitude")), box), 1, 0);
        g->addWidget(lo, 1, 1);
        g->addWidget(button("Modificar", QStringLiteral("Command6_%1").arg(i), box), 0, 2);
        g->addWidget(button("Cursor", QStringLiteral("Command3_%1").arg(i), box), 1, 2);
        lat.Add(i, la);
        lon.Add(i, lo);
        // The buttons went straight into the layout, so they are looked up again by the object
        // names given above. The two spellings must match, or a null pointer would be stored.
        Command6.Add(i, box->findChild<QPushButton*>(QStringLiteral("Command6_%1").arg(i)));
        Command3.Add(i, box->findChild<QPushButton*>(QStringLiteral("Command3_%1").arg(i)));
        return box;
    };

    auto* corners = new QGroupBox(ToQ(L("Métodos dos quatro cantos")), this);
    corners->setObjectName(QStringLiteral("Frame1_0"));
    {
        auto* g = new QGridLayout(corners);
        // Corners run clockwise from the top left, which is why index 2 sits at the bottom right
        // and index 3 at the bottom left. Form_Load and Command8_Click rely on the same order when
        // they pair index i with lon1..lon4 and lat1..lat4.
        g->addWidget(position(0, "Canto superior esquerdo", corners), 0, 0);
        g->addWidget(position(1, "Canto superior direito", corners), 0, 1);
        g->addWidget(position(2, "Canto inferior direito", corners), 1, 1);
        g->addWidget(position(3, "Canto inferior esquerdo", corners), 1, 0);
    }
    auto* centre = new QGroupBox(
        ToQ(L("Método de centro e tamanho (Somente para projeção lat-lon retangular orientada ao Norte)")), this);
    centre->setObjectName(QStringLiteral("Frame1_1"));
    SizeKm = new QLineEdit(centre);
    SizeKm->setObjectName(QStringLiteral("SizeKm"));
    {
        auto* g = new QGridLayout(centre);
        // Index 4 continues the corner numbering, so the centre shares the box arrays and the
        // click handlers with the corners.
        g->addWidget(position(4, "Posição central", centre), 0, 0, 1, 2);
        g->addWidget(new QLabel(ToQ(L("Tamanho vertical (km)")), centre), 1, 0);
        g->addWidget(SizeKm, 1, 1);
        g->setRowStretch(2, 1);
    }
    Frame1.Add(0, corners);
    Frame1.Add(1, centre);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    SetTextColour(Label5, QPalette::WindowText, QColor(0, 128, 0));

    auto* methods = new QHBoxLayout;
    methods->addWidget(Command7(0));
    methods->addWidget(Command7(1));
    methods->addStretch(1);
    methods->addWidget(Command8);
    methods->addWidget(Command4);
    auto* source = new QHBoxLayout;
    source->addWidget(new QLabel(ToQ(L("Fonte de dados")), this));
    source->addWidget(Text1, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(methods);
    top->addWidget(corners);
    top->addWidget(centre);
    top->addLayout(source);
    top->addWidget(Label5);
    // Keeps the dialog at its layout's size hint, so it shrinks or grows when Command7_Click swaps
    // the two frames.
    top->setSizeConstraint(QLayout::SetFixedSize);

    for (int i = 0; i <= 4; ++i) {
        OnChange(lat(i), [this, i] { CheckNumericBox(-89, 89, lat(i)); });
        OnChange(lon(i), [this, i] { CheckNumericBox(-180, 180, lon(i)); });
    }
    OnChange(SizeKm, [this] { CheckNumericBox(0.1, kLargestSizeKm, SizeKm); });
    EnableConversionClick(SizeKm, 0);
    Command7.Connect(&QPushButton::clicked, [this](int m) { Command7_Click(m); });
    Command6.Connect(&QPushButton::clicked, [this](int i) { Command6_Click(i); });
    Command3.Connect(&QPushButton::clicked, [this](int i) { Command3_Click(i); });
    OnClick(Command8, [this] { Command8_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });

    // Has to follow the creation of the controls, since it fills the boxes and switches the
    // frames; adjustSize then measures the dialog with one frame hidden.
    Form_Load();

    adjustSize();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

frmCustom::~frmCustom() = default;

// Starts with the four-corner method, fills the corner boxes, and gives the centre boxes the mean
// of the four corners. If the corners form a north-up rectangle, the size box is filled too and
// the dialog switches to the centre method. Without a target only the translation and the starting
// method are done.
void frmCustom::Form_Load() {
    TranslateForm(this);
    Command7_Click(0);
    frmPic* t = target_;
    if (!t) return;
    const float lons[4] = {t->lon1, t->lon2, t->lon3, t->lon4};
    const float lats[4] = {t->lat1, t->lat2, t->lat3, t->lat4};
    for (int i = 0; i < 4; ++i) {
        SetText(lon(i), FormatSigned(lons[i], "000.00000"));
        SetText(lat(i), FormatSigned(lats[i], " 00.00000"));
    }
    // Casting the first term makes the whole sum run in double. Longitudes -10, -8, -8 and -10 add
    // up to -36 and give the centre -9.
    SetText(lon(4), FormatSigned((double(lons[0]) + lons[1] + lons[2] + lons[3]) / 4, "000.00000"));
    SetText(lat(4), FormatSigned((double(lats[0]) + lats[1] + lats[2] + lats[3]) / 4, " 00.00000"));

    // North-up rectangle within 1/200 of the latitude extent (at least 0.00002 degree).
    const auto [minLat, maxLat] = std::minmax({lats[0], lats[1], lats[2], lats[3]});
    // A picture 2 degrees high is allowed 2 / 200 = 0.01 degree; one 0.001 degree high would get
    // 0.000005 and is given the floor of 0.00002 instead.
    const double tol = std::max(0.00002, (double(maxLat) - minLat) / 200);
    const bool rectangular = std::fabs(double(t->lat2) - t->lat1) <= tol && std::fabs(double(t->lat4) - t->lat3) <= tol &&
                             std::fabs(double(t->lon4) - t->lon1) <= tol && std::fabs(double(t->lon3) - t->lon2) <= tol;
    std::string shape;
    if (rectangular) {
        shape = "R";
        // Arc length along a meridian: degrees to radians, times the radius. Command8_Click
        // inverts this formula, so pressing OK at once keeps the height to within the box's
        // rounding to 0.001 km.
        SelectAllText(FormatSigned(kSphereRadiusKm * kDegToRad * (double(t->lat1) - t->lat4), "0.000"), SizeKm);
        Command7_Click(1);
    } else {
        shape = L("Não r");
    }
    const PictureGeoref g = t->Georef();
    // The text continues whichever start was chosen: "R" becomes "Retangular" and "Não r" becomes
    // "Não retangular". A translation has to split the words at the same place.
    shape += L("etangular - Largura=") + std::to_string(static_cast<long long>(std::lround(g.ScaleWidth))) + L(" Pixels") +
             L("  Altura=") + std::to_string(static_cast<long long>(std::lround(g.ScaleHeight))) + L(" Pixels");
    Label5->setText(ToQ(shape));
    SelectAllText(t->Source, Text1);
}

// Shows the frame of method m and hides the other, 1 - m, first, so the two are not visible
// together. The other button's font is reused with bold switched on, so the buttons differ in
// weight alone. Boxes in the hidden frame keep their text, but OK reads those of method_.
void frmCustom::Command7_Click(int m) {
    if (m < 0 || m > 1) return;
    const int other = 1 - m;
    Frame1(other)->hide();
    QFont f = Command7(other)->font();
    f.setBold(false);
    Command7(other)->setFont(f);
    Frame1(m)->show();
    f.setBold(true);
    Command7(m)->setFont(f);
    method_ = m;
}

// Takes CursorLat and CursorLon as they stand at the click; the picture is untouched until OK.
void frmCustom::Command3_Click(int i) {
    if (i < 0 || i > 4) return;
    SetText(lat(i), PlainNumber(CursorLat));
    SetText(lon(i), PlainNumber(CursorLon));
}

// Borrows the centre in MapHeaderCopy to hand a position to EditMapCopyCentre and get it back. A
// box without a finite number leaves the header's own value as the starting point. The saved
// centre is restored whatever the outcome, so the map dialog does not inherit a picture's corner.
void frmCustom::Command6_Click(int i) {
    if (i < 0 || i > 4) return;
    // MapHeaderCopy is the map dialog's working copy too: its centre comes back as it was.
    const float savedLon = MapHeaderCopy.MapCenterLon, savedLat = MapHeaderCopy.MapCenterLat;
    double v = 0;
    if (FiniteBoxNumber(lon(i), v)) MapHeaderCopy.MapCenterLon = static_cast<float>(v);
    if (FiniteBoxNumber(lat(i), v)) MapHeaderCopy.MapCenterLat = static_cast<float>(v);
    const int busyBefore = BusyState;
    EditMapCopyCentre(this);
    // BusyState carries the answer: 1 after the call means the edited centre is taken into the
    // boxes, and the state from before the call is put back.
    if (BusyState == 1) {
        BusyState = busyBefore;
        SetText(lon(i), FormatSigned(MapHeaderCopy.MapCenterLon, "000.00000"));
        SetText(lat(i), FormatSigned(MapHeaderCopy.MapCenterLat, "00.00000"));
    }
    MapHeaderCopy.MapCenterLon = savedLon;
    MapHeaderCopy.MapCenterLat = savedLat;
}

// Works on local copies: lons and lats are the corners to be stored, typedLons and typedLats are
// those handed to the first geometry test. Both methods fill both sets, and the target is written
// only when neither set has a fault, so an early return leaves it unchanged.
void frmCustom::Command8_Click() {
    frmPic* t = target_;
    if (!t) return;  // its picture closed meanwhile

    // Everything is read and checked first; the picture changes only when all of it holds.
    float lons[4] = {t->lon1, t->lon2, t->lon3, t->lon4};
    float lats[4] = {t->lat1, t->lat2, t->lat3, t->lat4};
    // The corners as typed, before the clamp: a latitude past a pole is refused, not moved onto it.
    CornerArray typedLats{}, typedLons{};
    if (method_ == 0) {
        for (int i = 0; i < 4; ++i) {
            double v = 0;
            // CornerArray is filled from index 1 and the local arrays from 0, hence the shift. The
            // target's present corner is the fallback when a box holds no finite number.
            typedLons[static_cast<size_t>(i) + 1] = lons[i];
            typedLats[static_cast<size_t>(i) + 1] = lats[i];
            if (FiniteBoxNumber(lon(i), v)) {
                typedLons[static_cast<size_t>(i) + 1] = static_cast<float>(v);
                lons[i] = static_cast<float>(std::clamp(v, -180.0, 180.0));
            }
            if (FiniteBoxNumber(lat(i), v)) {
                typedLats[static_cast<size_t>(i) + 1] = static_cast<float>(v);
                lats[i] = static_cast<float>(std::clamp(v, -90.0, 90.0));
            }
        }
    } else {
        double c = 0, f = 0, sizeKm = 0;
        const bool haveC = FiniteBoxNumber(lon(4), c), haveF = FiniteBoxNumber(lat(4), f);
        FiniteBoxNumber(SizeKm, sizeKm);
        c = std::clamp(c, -180.0, 180.0);
        // A latitude of 95 becomes exactly 90 here and is then refused by the pole test below.
        f = std::clamp(f, -90.0, 90.0);
        // Kilometres over the radius give radians, and dividing by kDegToRad gives degrees of
        // latitude.
        const double h = std::min(sizeKm, kLargestSizeKm) / kSphereRadiusKm / kDegToRad;
        // The negated comparison would refuse a NaN as well as a height that is too small. sizeKm
        // starts at 0, which also ends here.
        if (!(h >= kLeastHeightDeg)) return;
        const PictureGeoref g = t->Georef();
        const double cosLat = std::cos(f * kDegToRad);
        // A pole as centre or a picture one pixel high has no width: refused, its box red.
        if (!haveC) {
            SetTextColour(lon(4), QPalette::Text, QColor(255, 0, 0));
            return;
        }
        if (!haveF || std::fabs(f) >= 90 || cosLat <= 1e-9) {
            SetTextColour(lat(4), QPalette::Text, QColor(255, 0, 0));
            return;
        }
        if (g.ScaleHeight - 1 < 1) {
            SetTextColour(SizeKm, QPalette::Text, QColor(255, 0, 0));
            return;
        }
        // Gives a pixel the same ground size both ways; a degree of longitude shrinks with the
        // cosine of the latitude, hence the division. For 801 by 401 pixels, 2 degrees high at
        // latitude 60: 800 * 2 / 400 / 0.5 = 8 degrees wide, so the corners lie 4 degrees either
        // side of the centre and 1 degree above and below.
        const double w = (g.ScaleWidth - 1) * h / (g.ScaleHeight - 1) / cosLat;
        if (!std::isfinite(w)) {
            SetTextColour(SizeKm, QPalette::Text, QColor(255, 0, 0));
            return;
        }
        lats[0] = lats[1] = static_cast<float>(f + h / 2);
        lats[2] = lats[3] = static_cast<float>(f - h / 2);
        lons[0] = lons[3] = static_cast<float>(c - w / 2);
        lons[1] = lons[2] = static_cast<float>(c + w / 2);
        // These corners are not clamped: a centre at 89.5 with a height of 2 degrees puts the top
        // at 90.5, and the test below has to see that value.
        for (size_t i = 0; i < 4; ++i) {
            typedLons[i + 1] = lons[i];
            typedLats[i + 1] = lats[i];
        }
    }
    // Corners that cannot place the picture (mirrored, anticlockwise, equal, in a line, past a
    // pole) are refused with why, and the picture stays as it was.
    CornerArray finalLats{}, finalLons{};
    for (size_t i = 0; i < 4; ++i) {
        finalLons[i + 1] = lons[i];
        finalLats[i + 1] = lats[i];
    }
    CornerFault fault = CornerGeometryFault(pictype::FourCorners, typedLats, typedLons);
    // Clamping can create a fault of its own, so the stored values are tested too: longitudes 185
    // and 190 both become 180 and leave no width.
    if (fault == CornerFault::None) fault = CornerGeometryFault(pictype::FourCorners, finalLats, finalLons);
    if (fault != CornerFault::None) {
        LangMsgBox(L("Georreferência não aplicada:") + "\r\n" + CornerFaultText(fault), mb::Exclamation);
        return;
    }
    // From here on the picture is changed in memory; cancelling the file dialog below does not
    // undo it.
    t->Pictype = 2;
    t->lon1 = lons[0], t->lon2 = lons[1], t->lon3 = lons[2], t->lon4 = lons[3];
    t->lat1 = lats[0], t->lat2 = lats[1], t->lat3 = lats[2], t->lat4 = lats[3];
    t->Source = TrimText(FromQ(Text1->text()));

    // The calibration name is derived from the picture's file, so without one on disk no save is
    // offered.
    if (!t->filename.empty() && FileExists(t->filename)) {
        const std::string chosen = PickSaveFile(CalibrationName(t->filename), L("Arquivo de calibração (dat)"), "*.dat",
                                                L("Gravar arquivo de calibração"), "dat");
        // target_ is read again instead of using t, because the picture may have closed while the
        // file dialog was open.
        if (!chosen.empty() && target_) SavePicture(*target_, chosen, false);
    }
    close();
}

void frmCustom::Command4_Click() { close(); }

// Escape is caught before QDialog handles it and closes the dialog just as "Cancelar" does. Other
// keys go on to QDialog, which needs Enter for the default button.
void frmCustom::keyPressEvent(QKeyEvent* e) {
    if (VbKeyCode(*e) == vbkey::Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

frmCustom* CustomGeorefWindow() { return g_window; }

frmCustom* ShowCustomGeoref(frmPic* target, QWidget* owner) {
    CloseCustomGeoref();
    // The closed dialog may still await deletion at this point. Its later destruction does not
    // disturb g_window, which by then refers to the new one.
    g_window = new frmCustom(target, owner);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

void CloseCustomGeoref() {
    if (g_window) g_window->close();
}

}  // namespace vantrel
