/*
 * Keeps one position, lon and lat, and shows it in three forms that can each be edited. A change
 * in a box runs the Enter method of its form, which stores the new position and then calls the
 * Update methods of the other two forms, so the text being typed is not rewritten under the user.
 * The Update methods write boxes themselves and raise the shared flag updating meanwhile, which
 * keeps the change handlers from answering. EnterCoordinates wraps the window in a modal run and
 * copies the position out only when it was accepted.
 */
#include "geo/frmDMS.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

int Px(double twips) { return static_cast<int>(std::lround(TwipsToPixelsX(twips))); }
int Py(double twips) { return static_cast<int>(std::lround(TwipsToPixelsY(twips))); }

void Place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Px(left), Py(top), Px(width), Py(height));
}

// A label placed by its left and top edge, sized to its text.
QLabel* PlacedLabel(QWidget* parent, const char* name, const std::string& text, double left, double top) {
    auto* l = new QLabel(ToQ(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(Px(left), Py(top));
    l->adjustSize();
    return l;
}

void SetBoxColour(QLineEdit* box, const QColor& colour) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, colour);
    box->setPalette(pal);
}

// Degrees + minutes / 60 + seconds / 3600 of three boxes; false when one holds no number.
bool DmsValue(const QLineEdit* d, const QLineEdit* m, const QLineEdit* s, double& value) {
    double dv = 0, mv = 0, sv = 0;
    if (!FiniteBoxNumber(d, dv) || !FiniteBoxNumber(m, mv) || !FiniteBoxNumber(s, sv)) return false;
    // Boxes 43, 12 and 0 give 43 + 12 / 60 = 43.2. The sum is tested again because finite parts
    // can still overflow together, and value is written only on success.
    const double v = dv + mv / 60 + sv / 3600;
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

// Characters from..to (1-based, inclusive) of a text, as far as it reaches.
std::string Chars(const std::string& s, size_t from, size_t to) {
    if (from < 1 || from > s.size() || to < from) return {};
    // The end is cut to the text's length: Chars("abc", 2, 5) gives "bc". A start beyond the text
    // has already given "".
    return s.substr(from - 1, std::min(to, s.size()) - from + 1);
}

// The last character of a language text ("" for an empty one).
std::string LastChar(const std::string& s) { return s.empty() ? std::string() : s.substr(s.size() - 1); }


}  // namespace

bool FiniteBoxNumber(const QLineEdit* box, double& value) {
    if (!box) return false;
    bool ok = false;
    const double v = ParseLocaleNumber(FromQ(box->text()), &ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool EnterCoordinates(QWidget* owner, float& lon, float& lat) {
    frmDMS window(lon, lat, owner);
    RunModal(window);
    // The window works on its own copies of lon and lat, so leaving here undoes every edit made in
    // it.
    if (!window.Accepted) return false;
    lon = window.lon;
    lat = window.lat;
    return true;
}

// The order matters: boxes, buttons and labels are made first, then the handlers are tied to them,
// and Form_Load comes after that because it writes to nearly all of them.
frmDMS::frmDMS(float startLon, float startLat, QWidget* owner) : QDialog(owner), lon(startLon), lat(startLat) {
    setObjectName(QStringLiteral("frmDMS"));
    setWindowTitle(ToQ(L("Coordenadas")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(Px(6270), Py(2790));

    auto box = [this](const char* name, double left, double top, double width) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        Place(b, left, top, width, 315);
        return b;
    };
    // Row labels end before their boxes (the font may be wider than the form's).
    auto rowLabel = [this](const char* name, const std::string& text, double left, double top) {
        QLabel* l = PlacedLabel(this, name, text, left, top);
        const int room = Px(1260) - 4;
        // Moves a label left when its text would come closer than four pixels to the box column at
        // 1260 twips, but never past the window's left edge.
        if (l->geometry().right() >= room) l->move(std::max(0, room - l->width()), l->y());
        return l;
    };
    rowLabel("Label2", L("Latitude"), 600, 240);
    // The latitude row stands on top but has indexes 3 to 5; EnterDms and UpdateDms rely on these
    // numbers, not on the screen order.
    Text1.Add(3, box("Text1_3", 1260, 180, 480));
    Label6 = PlacedLabel(this, "Label6", DegreeSign, 1800, 180);
    Text1.Add(4, box("Text1_4", 1980, 180, 840));
    PlacedLabel(this, "Label7", "'", 2880, 180);
    Text1.Add(5, box("Text1_5", 3060, 180, 840));
    PlacedLabel(this, "Label8", "\"", 3960, 180);
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Place(Command2, 4140, 150, 375, 375);

    rowLabel("Label1", L("Longitude"), 480, 780);
    Text1.Add(0, box("Text1_0", 1260, 720, 480));
    Label3 = PlacedLabel(this, "Label3", DegreeSign, 1800, 720);
    Text1.Add(1, box("Text1_1", 1980, 720, 840));
    PlacedLabel(this, "Label4", "'", 2880, 720);
    Text1.Add(2, box("Text1_2", 3060, 720, 840));
    PlacedLabel(this, "Label5", "\"", 3960, 720);
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Place(Command1, 4140, 690, 375, 375);

    rowLabel("Label11", L("Latitude"), 600, 1320);
    Text3.Add(1, box("Text3_1", 1260, 1260, 2655));
    rowLabel("Label10", L("Longitude"), 480, 1860);
    Text3.Add(0, box("Text3_0", 1260, 1800, 2655));
    Label9 = rowLabel("Label9", "", 840, 2340);
    Text2 = box("Text2", 1260, 2280, 2655);

    Command3 = new QPushButton(ToQ(L("OK")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Place(Command3, 4920, 120, 1155, 495);
    Command3->setDefault(true);
    Command3->setAutoDefault(true);
    Command4 = new QPushButton(ToQ(L("Cancelar")), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Place(Command4, 4920, 900, 1155, 375);
    // An auto-default button takes over Enter while it has the focus. With this off, Enter goes on
    // meaning OK even when a hemisphere button or Cancel is focused.
    for (QPushButton* b : {Command1, Command2, Command4}) b->setAutoDefault(false);

    // Each handler tests updating first; without that test, a box filled by an Update method would
    // start another round of reading and refreshing.
    for (int i : Text1.Indexes())
        OnChange(Text1(i), [this] {
            if (!updating) EnterDms();
        });
    for (int i : Text3.Indexes())
        OnChange(Text3(i), [this] {
            if (!updating) EnterDec();
        });
    OnChange(Text2, [this] {
        if (!updating) EnterQra();
    });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });

    Form_Load();

    // Centred on the owner.
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

void frmDMS::Form_Load() {
    TranslateForm(this);
    UpdateDms();
    UpdateDec();
    UpdateQra();
    // The degree signs and the grid name are set after TranslateForm, so they stand whatever it
    // does to the labels.
    Label3->setText(ToQ(DegreeSign));
    Label6->setText(ToQ(DegreeSign));
    Label9->setText(ToQ(GridName));
    Label9->adjustSize();
    // Label9 was placed while still empty, so its right edge is lined up again now that its width
    // is known.
    Label9->move(std::max(0, Px(1260) - 4 - Label9->width()), Label9->y());
}

void frmDMS::UpdateDms() {
    // A plain flag, not a counter: an Update method called inside another would clear it too
    // early, so they are called one after the other.
    updating = true;
    // The tenths texts: ddd°mm'ss.t"L and dd°mm'ss.t"N (the degree sign may take more than one byte).
    const size_t deg = DegreeSign.size();
    LonToDms(lon);
    // With a two-byte degree sign, 043°12'00.0"W has its minutes at 6 to 7 and its seconds at 9 to
    // 12, and the last character becomes the button's text. The places are fixed, so the longitude
    // needs its three degree digits and the latitude below its two.
    const std::string t = LonDmsTenths;
    SelectAllText(Chars(t, 1, 3), Text1(0));
    SelectAllText(Chars(t, 4 + deg, 5 + deg), Text1(1));
    SelectAllText(Chars(t, 7 + deg, 10 + deg), Text1(2));
    Command1->setText(ToQ(LastChar(t)));
    LatToDms(lat);
    const std::string u = LatDmsTenths;
    SelectAllText(Chars(u, 1, 2), Text1(3));
    SelectAllText(Chars(u, 3 + deg, 4 + deg), Text1(4));
    SelectAllText(Chars(u, 6 + deg, 9 + deg), Text1(5));
    Command2->setText(ToQ(LastChar(u)));
    updating = false;
}

// 43°12'00"W shows "-43.2", not "-43.200001".
double ShortestDecimalDegrees(float degrees) {
    for (int decimals = 0; decimals < 6; ++decimals) {
        const double shown = Round(degrees, decimals);
        // The test is made in 32 bits: for -43.2f, no decimals give -43, which differs, and one
        // decimal gives -43.2, which converts back to the same float and is returned.
        if (static_cast<float>(shown) == degrees) return shown;
    }
    // Reached when even five decimals do not read back as the same value; the sixth is then taken
    // without a test.
    return Round(degrees, 6);
}

void frmDMS::UpdateDec() {
    updating = true;
    SelectAllText(ShortestDecimalDegrees(lon), Text3(0));
    SelectAllText(ShortestDecimalDegrees(lat), Text3(1));
    updating = false;
}

void frmDMS::UpdateQra() {
    updating = true;
    // Back to black, as EnterQra may have left the box red and the text written now comes from the
    // position itself.
    SetBoxColour(Text2, QColor(0, 0, 0));
    SelectAllText(PositionText(lon, lat), Text2);
    updating = false;
}

void frmDMS::EnterDms() {
    double v = 0;
    // Longitude and latitude are read apart, so an empty or half-typed box holds back only its own
    // coordinate while the other is still taken.
    if (DmsValue(Text1(0), Text1(1), Text1(2), v)) {
        v = std::clamp(v, -180.0, 180.0);
        // The boxes give the size and the button gives the sign: 43 12 0 with the west letter
        // becomes -43.2. Any text other than EastLetter counts as west.
        lon = static_cast<float>(FromQ(Command1->text()) != EastLetter ? -v : v);
    }
    if (DmsValue(Text1(3), Text1(4), Text1(5), v)) {
        v = std::clamp(v, -90.0, 90.0);
        lat = static_cast<float>(FromQ(Command2->text()) != NorthLetter ? -v : v);
    }
    UpdateDec();
    UpdateQra();
}

void frmDMS::EnterDec() {
    double v = 0;
    if (FiniteBoxNumber(Text3(0), v)) lon = static_cast<float>(std::clamp(v, -180.0, 180.0));
    if (FiniteBoxNumber(Text3(1), v)) lat = static_cast<float>(std::clamp(v, -90.0, 90.0));
    // Also sets the hemisphere buttons again, since a sign typed in a decimal box can move the
    // position to the other side.
    UpdateDms();
    UpdateQra();
}

void frmDMS::EnterQra() {
    const std::string typed = FromQ(Text2->text());
    if (GridName != "QRA") {
        const bool ok = ParseGridText(typed, lon, lat);
        // The colour is the only answer to a bad text; the typed characters stay so that the user
        // can go on typing.
        SetBoxColour(Text2, ok ? QColor(0, 0, 0) : QColor(255, 0, 0));
    } else {
        std::string s = TrimText(typed);
        // The letters are measured from 'A', so a lower-case 'g' would come out as 38 and be
        // clamped to 17 instead of giving 6.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Character i (1-based) less base, clamped to 0..top; a missing character counts 0.
        auto part = [&s](size_t i, char base, int top) {
            if (i > s.size()) return 0;
            return std::clamp(static_cast<int>(static_cast<unsigned char>(s[i - 1])) - base, 0, top);
        };
        // "GG87JC" gives 6, 6, 8, 7, 9, 2. A text still being typed works too: "GG87" leaves c5
        // and c6 at 0, as if "AA" followed.
        const int c1 = part(1, 'A', 17), c2 = part(2, 'A', 17), c3 = part(3, '0', 9), c4 = part(4, '0', 9);
        const int c5 = part(5, 'A', 23), c6 = part(6, 'A', 23);
        // The centre of the subsquare.
        lon = static_cast<float>(((c5 + 0.5) / 24 + 10.0 * c1 + c3) * 2 - 180);
        lat = static_cast<float>((c6 + 0.5) / 24 + 10.0 * c2 + c4 - 90);
    }
    // UpdateQra is left out on purpose: it would replace the text being typed and wipe out the red
    // colour.
    UpdateDms();
    UpdateDec();
}

void frmDMS::Command1_Click() {
    // Any text other than WestLetter turns into WestLetter, so one click always leaves a valid
    // letter.
    Command1->setText(ToQ(FromQ(Command1->text()) == WestLetter ? EastLetter : WestLetter));
    // The change handlers watch only the boxes, so the new letter has to be applied here; EnterDms
    // reads the boxes again and gives the longitude its other sign.
    if (!updating) EnterDms();
}

void frmDMS::Command2_Click() {
    Command2->setText(ToQ(FromQ(Command2->text()) == NorthLetter ? SouthLetter : NorthLetter));
    if (!updating) EnterDms();
}

void frmDMS::Command3_Click() {
    // Set before accept() ends the modal run, because EnterCoordinates looks at this flag
    // afterwards. Nothing is read from the boxes here: each edit has already been stored in lon
    // and lat.
    Accepted = true;
    accept();
}

// Accepted stays false, which is how EnterCoordinates knows to leave the caller's position alone.
void frmDMS::Command4_Click() { reject(); }

void frmDMS::Form_KeyDown(int keyCode, int /*shift*/) {
    if (keyCode == vbkey::Escape) reject();
}

void frmDMS::keyPressEvent(QKeyEvent* e) {
    const int code = VbKeyCode(*e);
    // Escape is dealt with here and goes no further; other keys go on to QDialog, which among
    // other things lets Enter press the default button.
    if (code == vbkey::Escape) {
        Form_KeyDown(code, VbShift(e->modifiers()));
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace vantrel
