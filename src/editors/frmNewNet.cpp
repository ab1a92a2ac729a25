// The new-network window.
#include "editors/frmNewNet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/postext.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "toolkit/fonttable.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

// Layout is given in twips, 1440 to the inch. At 96 dots per inch 15 twips make a pixel, so the
// window of 5190 by 2250 comes out as 346 by 150.
int PxX(int twips) { return int(std::lround(TwipsToPixelsX(twips))); }
int PxY(int twips) { return int(std::lround(TwipsToPixelsY(twips))); }

// The row index also picks the label, the box and the count that ReadBox fills, so the rows must
// stay in the order networks, units, systems.
struct CountBox {
    const char* label;
    const char* setting;
    const char* defaultText;
    double minimum, maximum;
};
// Networks, units, systems: box range, setting key and default.
constexpr CountBox kBoxes[3] = {
    {"Número de redes", "NbNet", "25", 1, 50},
    {"Número de estações", "NbUnit", "50", 10, 2000},
    {"Número de sistemas", "NbSystem", "25", 10, 2000},
};

// A whole number, halves to even; 0 when it does not fit 32 bits (or is no number).
int32_t WholeNumber(double x) {
    try {
        return CLng(x);
    } catch (const OverflowError&) {
        // A stored number too large to convert ends here as 0, which the load raises to 5.
        return 0;
    }
}

}  // namespace

// For 25 networks, 50 units and 25 systems: 50 * 75 = 3750, 25 * 84 = 2100 and 25 * (50 * 57 +
// 104) = 73850, together 79700. The unit count enters squared for each network, so it weighs most.
int32_t NewNetMemoryEstimate(int32_t nets, int32_t units, int32_t systems) {
    // The sum is taken in 64 bits and narrowed: it stays within 32 bits for every count the
    // window allows.
    const int64_t e = int64_t(units) * 75 + int64_t(systems) * 84 + int64_t(nets) * (int64_t(units) * (units + 7) + 104);
    // At the upper limits of 50, 2000 and 2000 the sum is 201023200, about a tenth of what 32 bits
    // can hold.
    return static_cast<int32_t>(e);
}

// 79700 gives 79.7 and so "80K"; a tie goes to the even side, 78500 giving "78K".
std::string NewNetEstimateText(int32_t estimate) { return FormatNumber(RoundHalfEven(estimate / 1000.0), "0") + "K"; }

frmNewNet::frmNewNet(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmNewNet"));
    setWindowTitle(ToQ(L("Inicialização de rede nova")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFont(MapFont("MS Sans Serif", 8, false, false));
    setFixedSize(PxX(5190), PxY(2250));

    QLineEdit* boxes[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(ToQ(L(kBoxes[i].label)), this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setGeometry(PxX(120), PxY(150 + 360 * i), PxX(2400), PxY(255));
        boxes[i] = new QLineEdit(this);
        boxes[i]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        boxes[i]->setGeometry(PxX(2640), PxY(120 + 360 * i), PxX(1000), PxY(300));
        // A change of text, typed or set by code, reads the box again, so nets_, units_ and
        // systems_ follow the boxes and OK does not have to read them.
        connect(boxes[i], &QLineEdit::textChanged, this, [this, i] {
            ReadBox(i);
            UpdateEstimate();
        });
    }
    // ReadBox reaches the boxes through these members, so they are set before the load below puts
    // text in.
    Text1 = boxes[0];
    Text2 = boxes[1];
    Text3 = boxes[2];
    auto* label4 = new QLabel(ToQ(L("Memória necessária estimada")), this);
    label4->setObjectName(QStringLiteral("Label4"));
    label4->setGeometry(PxX(120), PxY(1230), PxX(2400), PxY(255));
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFrameShape(QFrame::Box);
    Label5->setGeometry(PxX(2640), PxY(1200), PxX(1000), PxY(300));
    Label6 = new QLabel(QStringLiteral("-"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(PxX(120), PxY(1800), PxX(4950), PxY(300));
    QPalette green = Label6->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    Label6->setPalette(green);

    auto button = [this](const char* caption, const char* name, int topTw) {
        auto* b = new QPushButton(ToQ(L(caption)), this);
        b->setObjectName(QString::fromLatin1(name));
        // An auto-default button would take Enter while it has the focus; Enter has to stay with
        // Command1.
        b->setAutoDefault(false);
        b->setGeometry(PxX(3840), PxY(topTw), PxX(1215), PxY(375));
        return b;
    };
    Command1 = button("OK", "Command1", 120);
    Command1->setDefault(true);
    Command2 = button("Padrão", "Command2", 570);
    Command3 = button("Utilizar mapa", "Command3", 1020);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    // Load.
    TranslateForm(this);
    // Kept for reject, because Command3_Click writes straight into the shared home position.
    homeLon_ = HomeLon;
    homeLat_ = HomeLat;
    homeSize_ = HomeSize;
    for (int i = 0; i < 3; ++i) {
        // The leading number of the stored text, at least 5; the box then clamps it into range.
        const int32_t count = std::max<int32_t>(5, WholeNumber(Val(GetSettingValue(kBoxes[i].setting, kBoxes[i].defaultText))));
        // A stored unit count of 3 becomes 5 here, and the box then raises it to 10, its minimum.
        SelectAllText(static_cast<double>(count), boxes[i]);
    }
    UpdateEstimate();
}

// The number is held to the row's limits first and rounded after. The limits are whole, so
// rounding cannot carry it outside them: 49.5 networks become 50.
void frmNewNet::ReadBox(int index) {
    QLineEdit* box = index == 0 ? Text1 : index == 1 ? Text2 : Text3;
    if (!box) return;
    const int32_t count = WholeNumber(CheckNumericBox(kBoxes[index].minimum, kBoxes[index].maximum, box));
    (index == 0 ? nets_ : index == 1 ? units_ : systems_) = count;
}

void frmNewNet::UpdateEstimate() {
    if (!Label5 || !Label6) return;
    Label5->setText(ToQ(NewNetEstimateText(NewNetMemoryEstimate(nets_, units_, systems_))));
    // These two calls leave their text in LonDmsTenths and LatDmsTenths, which the line for Label6
    // reads, so they must come first.
    LonToDms(HomeLon);
    LatToDms(HomeLat);
    Label6->setText(ToQ(LatDmsTenths + " " + LonDmsTenths + " " + FormatNumberLocale(HomeSize, "0.00") + " Km"));
}

void frmNewNet::Command1_Click() {
    // Every count lies within its box's range, so the tables can always be made.
    InitNetTables(static_cast<int16_t>(nets_), static_cast<int16_t>(units_), static_cast<int16_t>(systems_));
    SaveSettingValue("NbNet", std::to_string(nets_));
    SaveSettingValue("NbUnit", std::to_string(units_));
    SaveSettingValue("NbSystem", std::to_string(systems_));
    // Closing this way does not pass through reject, so a home position taken from the map stays.
    accept();
}

// Only the boxes change here; their handlers bring the counts and the estimate along, and the
// stored settings wait for OK.
void frmNewNet::Command2_Click() {
    SelectAllText("25", Text1);
    SelectAllText("50", Text2);
    SelectAllText("25", Text3);
}

// Takes effect in the shared home position at once, before OK; reject undoes it.
void frmNewNet::Command3_Click() {
    HomeLon = MapHeader.MapCenterLon;
    HomeLat = MapHeader.MapCenterLat;
    HomeSize = MapHeader.MapSizeKm;
    UpdateEstimate();
}

// QDialog's close event ends here as well as Esc, so one override covers both ways out.
void frmNewNet::reject() {
    HomeLon = homeLon_;
    HomeLat = homeLat_;
    HomeSize = homeSize_;
    QDialog::reject();
}

// No counts are handed back, since OK has already made the tables and stored the numbers by the
// time the modal run ends.
bool ShowNewNetwork(QWidget* owner) {
    frmNewNet w(owner);
    return RunModal(w) == QDialog::Accepted;
}

}  // namespace vantrel
