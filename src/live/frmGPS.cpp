/*
 * Builds the GPS options dialog in code, fills its controls from the live GPS settings, and writes
 * them back when the user accepts. The constructor creates and wires the controls, then Form_Load
 * copies GPSstatus and the related globals into them; update makes the opposite trip, so a setting
 * added to one has to be added to the other. OK and "Reproduzir" both run update before
 * StartLivePositions, which takes no arguments and so needs the globals set by then. Cancel and
 * Escape just reject, leaving the globals alone apart from GPSunit, which loading has already
 * brought into range.
 */
#include "live/frmGPS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/uiservices.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "live/liveforms.h"
#include "live/liveio.h"
#include "live/livesources.h"
#include "live/livestate.h"
#include "live/positionlog.h"
#include "live/udpchannel.h"
#include "network/nettables.h"
#include "pictures/netoverlays.h"
#include "toolkit/keypreview.h"
#include "toolkit/modalrunner.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {

using liveforms::Button;
using liveforms::Caption;
using liveforms::Check;

// The check boxes and the bit each one sets.
struct CheckBit {
    // A pointer to member, so the constant table can exist before a dialog does; it is applied to
    // an instance as this->*c.box.
    QCheckBox* frmGPS::*box;
    int32_t bit;
};
// Form_Load and update both walk this table, so a box listed here is loaded and stored with no
// further code. The bits of the radio buttons are handled separately in those two methods.
constexpr CheckBit kChecks[] = {
    {&frmGPS::Check1, gpsbit::Receiver}, {&frmGPS::Check2, gpsbit::SendOwn},  {&frmGPS::Check3, gpsbit::Share},
    {&frmGPS::Check4, gpsbit::PeriodicRedraw}, {&frmGPS::Check5, gpsbit::LogWrite}, {&frmGPS::Check7, gpsbit::Checksum},
    {&frmGPS::Check8, gpsbit::Track},   {&frmGPS::Check9, gpsbit::LogAllUdp},
};

// The number at the start of a box's text ("." decimal separator; none gives 0), within limits.
double Limited(const QLineEdit* box, double low, double high) {
    // The upper limit is applied first, then the lower one. With limits 1 and 65535, "70000" gives
    // 65535, while an empty box reads as 0 and gives 1.
    return VarMax(low, VarMin(high, Val(FromQ(box->text()))));
}
// A whole number within the limits, halves to even.
int32_t Whole(double v, double low, double high) { return CLng(std::clamp(Round(v), low, high)); }

std::string Trimmed(const QLineEdit* box) { return TrimText(FromQ(box->text())); }

// Despite the name, nothing restricts what can be typed: address boxes are made here too, and the
// limits are applied when update reads the text.
QLineEdit* NumberBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAlignment(Qt::AlignRight);
    return box;
}

// The device list, detected again whenever it opens (a receiver plugged in meanwhile shows).
class DeviceCombo : public QComboBox {
public:
    explicit DeviceCombo(QWidget* parent) : QComboBox(parent) {}
    void showPopup() override {
        // The refill has to come before the base call, which shows whatever items the list holds
        // at that moment. FillDeviceList keeps the text already typed.
        FillDeviceList(this);
        QComboBox::showPopup();
    }
};

// The title is translated here, so callers pass the untranslated text.
QGroupBox* Frame(QWidget* parent, const char* name, const char* text) {
    auto* f = new QGroupBox(ToQ(L(text)), parent);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

}  // namespace

frmGPS::frmGPS(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmGPS"));
    setWindowTitle(ToQ(L("Opções de GPS")));
    // CustomizeWindowHint turns off the default title bar hints, so just the ones named here are
    // asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // "Opções"
    Frame2 = Frame(this, "Frame2", "Opções");
    Check1 = Check(Frame2, "Check1", "Utilize GPS local para posicionar minha estação");
    Check2 = Check(Frame2, "Check2", "Transmita a posição de minha estação a cada intervalo de Tx");
    Check3 = Check(Frame2, "Check3", "Receba e transmita posições via Multicast");
    Check4 = Check(Frame2, "Check4", "Mostre as redes a cada intervalo de Rx");
    Check5 = Check(Frame2, "Check5", "Gravar minha posição para o arquivo de registro");
    Check8 = Check(Frame2, "Check8", "Deixar tracejado sobre o mapa");
    auto* optionsLayout = new QVBoxLayout(Frame2);
    for (QCheckBox* c : {Check1, Check2, Check3, Check4, Check5, Check8}) optionsLayout->addWidget(c);

    // "GPS local ( NMEA 0183 )"
    Frame1 = Frame(this, "Frame1", "GPS local ( NMEA 0183 )");
    const char* kinds[3] = {"Porta serial", "Cliente TCP", "gpsd"};
    const char* sentences[2] = {"GPRMC", "GPGGA"};
    // Radio buttons with the same parent exclude one another. The link kinds, the sentences and
    // the speeds (in Frame7) therefore each get their own parent widget; sharing one would allow a
    // single choice across all of them.
    auto* kindBox = new QWidget(Frame1);
    auto* kindLayout = new QHBoxLayout(kindBox);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    auto* sentenceBox = new QWidget(Frame1);
    auto* sentenceLayout = new QHBoxLayout(sentenceBox);
    sentenceLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        auto* k = new QRadioButton(ToQ(L(kinds[i])), kindBox);
        k->setObjectName(QStringLiteral("Option3_%1").arg(i));
        kindLayout->addWidget(k);
        Option3.Add(i, k);
        // clicked comes from the user's action and not from setChecked, so loading a stored choice
        // never replaces the stored port. For the same reason Form_Load has to call Option3_Click
        // itself.
        connect(k, &QRadioButton::clicked, this, [this, i] {
            // gpsd listens on 2947: offered in place of the plain server's default or nothing.
            const QString port = Text10->text().trimmed();
            // A port typed by the user, say 3000, is kept. Going back to "Cliente TCP" afterwards
            // does not bring 2222 back.
            if (i == 2 && (port.isEmpty() || port == QLatin1String("2222"))) Text10->setText(QStringLiteral("2947"));
            Option3_Click();
        });
    }
    for (int i = 0; i < 2; ++i) {
        auto* s = new QRadioButton(ToQ(L(sentences[i])), sentenceBox);
        s->setObjectName(QStringLiteral("Option2_%1").arg(i));
        sentenceLayout->addWidget(s);
        Option2.Add(i, s);
    }
    Check7 = Check(Frame1, "Check7", "Utilize CheckSum");
    // Adding the box to this layout moves it from Frame1 into sentenceBox. A check box is not
    // exclusive by default, so it doesn't disturb the two sentence buttons.
    sentenceLayout->addWidget(Check7);
    Option3(0)->setChecked(true);

    Frame5 = new QGroupBox(Frame1);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Label2 = Caption(Frame5, "Label2", "Porta serial");
    Text1 = NumberBox(Frame5, "Text1");
    Frame7 = new QGroupBox(Frame5);
    Frame7->setObjectName(QStringLiteral("Frame7"));
    auto* speedLayout = new QHBoxLayout(Frame7);
    const char* speeds[2] = {"4800 bps", "9600 bps"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(ToQ(L(speeds[i])), Frame7);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        speedLayout->addWidget(b);
        Option1.Add(i, b);
    }
    Label13 = Caption(Frame5, "Label13", "Dispositivo");
    Combo2 = new DeviceCombo(Frame5);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEditable(true);
    // Pressing Enter in the edit box would otherwise add the typed path to the list as an item.
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    Combo2->setMinimumWidth(260);
    auto* serialLayout = new QGridLayout(Frame5);
    serialLayout->addWidget(Label2, 0, 0);
    serialLayout->addWidget(Text1, 0, 1);
    serialLayout->addWidget(Frame7, 0, 2);
    serialLayout->addWidget(Label13, 1, 0);
    serialLayout->addWidget(Combo2, 1, 1, 1, 2);

    Frame8 = new QGroupBox(Frame1);
    Frame8->setObjectName(QStringLiteral("Frame8"));
    Label10 = Caption(Frame8, "Label10", "Endereço IP");
    Text2 = NumberBox(Frame8, "Text2");
    Label11 = Caption(Frame8, "Label11", "Porta");
    Text10 = NumberBox(Frame8, "Text10");
    auto* tcpLayout = new QHBoxLayout(Frame8);
    tcpLayout->addWidget(Label10);
    tcpLayout->addWidget(Text2, 1);
    tcpLayout->addWidget(Label11);
    tcpLayout->addWidget(Text10);
    // Matches the serial choice checked above; from then on Option3_Click decides which of Frame5
    // and Frame8 shows.
    Frame8->hide();

    Label1 = Caption(Frame1, "Label1", "Minha estação");
    Combo1 = new QComboBox(Frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    auto* unitLayout = new QHBoxLayout;
    unitLayout->addWidget(Label1);
    unitLayout->addWidget(Combo1, 1);
    auto* gpsLayout = new QVBoxLayout(Frame1);
    gpsLayout->addWidget(kindBox);
    gpsLayout->addWidget(sentenceBox);
    gpsLayout->addWidget(Frame5);
    gpsLayout->addWidget(Frame8);
    gpsLayout->addLayout(unitLayout);
    Label15 = new QLabel(Frame1);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setWordWrap(true);
    gpsLayout->addWidget(Label15);
    auto* stateTimer = new QTimer(this);  // refreshes Label15 and Label16 while the dialog is open
    stateTimer->setInterval(1000);
    // The receiver's note is set from its own polling, which sends this dialog no signal, so the
    // labels have to be read again periodically.
    connect(stateTimer, &QTimer::timeout, this, [this] { ShowReceiverState(); });
    stateTimer->start();

    // "Canal Multicast"
    Frame4 = Frame(this, "Frame4", "Canal Multicast");
    Label4 = Caption(Frame4, "Label4", "Endereço IP");
    Text3 = NumberBox(Frame4, "Text3");
    Label6 = Caption(Frame4, "Label6", "Porta");
    Text4 = NumberBox(Frame4, "Text4");
    Label5 = Caption(Frame4, "Label5", "TTL");
    Text5 = NumberBox(Frame4, "Text5");
    Label7 = Caption(Frame4, "Label7", "Intervalo Tx (s)");
    Text6 = NumberBox(Frame4, "Text6");
    Label3 = Caption(Frame4, "Label3", "Intervalo Rx (s)");
    Text7 = NumberBox(Frame4, "Text7");
    Label12 = Caption(Frame4, "Label12", "Aceitar de");
    Text11 = NumberBox(Frame4, "Text11");
    // NumberBox aligns right, which suits numbers but not a list of senders.
    Text11->setAlignment(Qt::AlignLeft);
    Label14 = new QLabel(Frame4);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label16 = new QLabel(Frame4);
    Label16->setObjectName(QStringLiteral("Label16"));
    Label16->setWordWrap(true);
    // Runs at each edit, so Label14 follows the typing and an invalid entry shows before OK
    // refuses it.
    connect(Text11, &QLineEdit::textChanged, this, [this] { ShowPeersMeaning(); });
    Check9 = Check(Frame4, "Check9", "Gravar todos");
    Command5 = Button(Frame4, "Command5", "Ler");
    auto* channel = new QGridLayout(Frame4);
    channel->addWidget(Label4, 0, 0);
    channel->addWidget(Text3, 0, 1, 1, 3);
    channel->addWidget(Label6, 1, 0);
    channel->addWidget(Text4, 1, 1);
    channel->addWidget(Label5, 1, 2);
    channel->addWidget(Text5, 1, 3);
    channel->addWidget(Label7, 2, 0);
    channel->addWidget(Text6, 2, 1);
    channel->addWidget(Label3, 2, 2);
    channel->addWidget(Text7, 2, 3);
    channel->addWidget(Label12, 3, 0);
    channel->addWidget(Text11, 3, 1, 1, 3);
    channel->addWidget(Label14, 4, 1, 1, 3);
    channel->addWidget(Check9, 5, 0, 1, 2);
    channel->addWidget(Command5, 5, 3);
    channel->addWidget(Label16, 6, 0, 1, 4);

    // "Reproduzir"
    Frame3 = Frame(this, "Frame3", "Reproduzir");
    Label9 = Caption(Frame3, "Label9", "Intervalo de leitura (s)");
    Text9 = NumberBox(Frame3, "Text9");
    Label8 = Caption(Frame3, "Label8", "Arquivo de registro GPS");
    Text8 = new QLineEdit(Frame3);
    Text8->setObjectName(QStringLiteral("Text8"));
    Text8->setMinimumWidth(220);
    Command4 = Button(Frame3, "Command4", "Procurar...");
    auto* replay = new QGridLayout(Frame3);
    replay->addWidget(Label9, 0, 0);
    replay->addWidget(Text9, 0, 1);
    replay->addWidget(Label8, 1, 0);
    replay->addWidget(Text8, 1, 1);
    replay->addWidget(Command4, 1, 2);

    Command1 = Button(this, "Command1", "OK");
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    Command2 = Button(this, "Command2", "Reproduzir");
    Command3 = Button(this, "Command3", "Cancelar");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {Command1, Command2, Command3}) buttons->addWidget(b);

    auto* left = new QVBoxLayout;
    left->addWidget(Frame2);
    left->addWidget(Frame1);
    auto* right = new QVBoxLayout;
    right->addWidget(Frame4);
    right->addWidget(Frame3);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns);
    top->addLayout(buttons);
    // Keeps the dialog at its layout's size hint, so it grows and shrinks by itself when Frame5
    // and Frame8 swap or a state label appears.
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    keys_ = new KeyPreview(this, [this](int key, int shift) { Form_KeyDown(key, shift); });
    // Makes the dialog the owner, so the key preview is destroyed along with it.
    keys_->setParent(this);
    // Has to stay last: it writes to controls made throughout the constructor.
    Form_Load();
}

void frmGPS::ShowReceiverState() {
    for (const auto& [label, source] : {std::pair{Label15, livenote::Gps}, std::pair{Label16, livenote::Udp}}) {
        const QString shown = ToQ(SourceNote(source));
        // The timer calls this each second; leaving an unchanged text alone avoids a needless new
        // layout.
        if (label->text() != shown) label->setText(shown);
        // A source with nothing to tell takes no room in the dialog.
        label->setVisible(!shown.isEmpty());
    }
}

void frmGPS::Form_Load() {
    TranslateForm(this);
    ShowReceiverState();
    for (const CheckBit& c : kChecks) (this->*c.box)->setChecked((GPSstatus & c.bit) != 0);
    // gpsd is stored as Tcp and Gpsd together, so the pair is tested before Tcp alone; in the
    // other order gpsd would load as a plain client. Gpsd without Tcp loads as the serial port.
    if ((GPSstatus & gpsbit::Tcp) && (GPSstatus & gpsbit::Gpsd)) {
        Option3(2)->setChecked(true);
    } else if (GPSstatus & gpsbit::Tcp) {
        Option3(1)->setChecked(true);
    } else {
        Option3(0)->setChecked(true);
    }
    Option3_Click();
    Option2((GPSstatus & gpsbit::Gga) ? 1 : 0)->setChecked(true);
    // A stored speed other than 9600 shows as 4800, and update then stores 4800.
    Option1(GPSspeed == 9600 ? 1 : 0)->setChecked(true);

    SelectAllText(std::to_string(GPSserial), Text1);
    SelectAllText(GPSudp, Text3);
    SelectAllText(std::to_string(GPSport), Text4);
    SelectAllText(std::to_string(GPSTTL), Text5);
    SelectAllText(SingleText(GPStx), Text6);
    SelectAllText(SingleText(GPSdraw), Text7);
    Text8->setText(PathToQ(GPSlog));
    Text8->selectAll();
    SelectAllText(SingleText(GPSplay), Text9);
    SelectAllText(LocalGPSHost, Text2);
    SelectAllText(std::to_string(LocalGPSport), Text10);
    SelectAllText(GPSpeers, Text11);
    // An empty GPSpeers leaves the new box's text unchanged and so raises no textChanged; without
    // this call Label14 would stay blank.
    ShowPeersMeaning();
    FillDeviceList(Combo2);
    // Comes after the fill, which ends by restoring the edit text it found and would overwrite
    // nothing useful here but an empty box.
    Combo2->setEditText(PathToQ(GPSdevice));
    // Interval boxes are read with "." as decimal separator.
    for (QLineEdit* box : {Text6, Text7, Text9}) box->setText(box->text().replace(QLatin1Char(','), QLatin1Char('.')));

    ListAdd(Combo1, L("Nenhum"));
    // Units[0] is skipped because "Nenhum" takes entry 0; this keeps the list index equal to the
    // unit number.
    for (size_t i = 1; i < Units.size(); ++i) ListAdd(Combo1, TrimText(Units[i].Name));
    // The size is unsigned, so an empty table must not reach the subtraction, which would wrap.
    const int units = static_cast<int>(Units.empty() ? 0 : Units.size() - 1);
    // Corrects the global itself: with units 1 to 5, a stored 12 becomes 5. The cap of 32767 keeps
    // the result within int16_t.
    GPSunit = static_cast<int16_t>(std::clamp<int>(GPSunit, 0, std::min(units, 32767)));
    Combo1->setCurrentIndex(GPSunit);
}

// The TCP client and gpsd share Frame8, since both need just a host and a port.
void frmGPS::Option3_Click() {
    const bool serial = Option3(0)->isChecked();
    Frame5->setVisible(serial);
    Frame8->setVisible(!serial);
}

void frmGPS::Form_KeyDown(int keyCode, int) {
    if (keyCode == vbkey::Escape) reject();
}

void frmGPS::update() {
    // Starts from 0 instead of the old GPSstatus, so a bit that no control here sets is dropped.
    int32_t status = 0;
    for (const CheckBit& c : kChecks)
        if ((this->*c.box)->isChecked()) status |= c.bit;
    if (Option3(1)->isChecked()) status |= gpsbit::Tcp;
    if (Option3(2)->isChecked()) status |= gpsbit::Tcp | gpsbit::Gpsd;
    if (Option2(1)->isChecked()) status |= gpsbit::Gga;
    GPSstatus = status;  // a replay in progress ends: bit 0x2 is 0
    // Clamped just enough to fit int16_t; OpenGpsPort later turns down ports outside 1 to 256.
    GPSserial = static_cast<int16_t>(Whole(Val(FromQ(Text1->text())), -32768, 32767));
    GPSspeed = Option1(0)->isChecked() ? 4800 : 9600;
    // The index is -1 when nothing is selected; that is stored as 0, for which ParseNmea moves no
    // unit.
    GPSunit = static_cast<int16_t>(std::max(0, Combo1->currentIndex()));
    GPSudp = Trimmed(Text3);
    GPSport = Whole(Limited(Text4, 1, 65535), 1, 65535);
    GPSTTL = static_cast<int16_t>(Whole(Limited(Text5, 0, 31), 0, 31));
    // Fractions are kept, unlike in the port and TTL boxes: "2.5" stays 2.5, while "1" is raised
    // to 2.
    GPStx = static_cast<float>(Limited(Text6, 2, 3600));
    GPSdraw = static_cast<float>(Limited(Text7, 2, 3600));
    GPSlog = PathFromQ(Text8->text());
    GPSplay = static_cast<float>(Limited(Text9, 0.2, 10));
    LocalGPSHost = Trimmed(Text2);
    LocalGPSport = Whole(Limited(Text10, 1, 65535), 1, 65535);
    GPSpeers = Trimmed(Text11);
    GPSdevice = PathFromQ(Combo2->currentText());  // as typed; "" takes port GPSserial
}

void frmGPS::ShowPeersMeaning() {
    const std::string text = FromQ(Text11->text());
    // The same test that OK applies, so the label and the refusal name the same entry.
    const std::string bad = InvalidPeerEntry(text);
    Label14->setText(ToQ(bad.empty() ? PeersMeaning(text) : L("Endereço inválido em Aceitar de: ") + bad));
}

void frmGPS::Command1_Click() {
    // An "Aceitar de" entry that is no address nor subnet is refused; the dialog stays open.
    const std::string bad = InvalidPeerEntry(FromQ(Text11->text()));
    // Checked ahead of update, so a refusal leaves the settings and the running sources untouched.
    if (!bad.empty()) {
        LangMsgBox(L("Endereço inválido em Aceitar de: ") + bad, mb::Exclamation);
        Text11->setFocus();
        return;
    }
    update();
    StartLivePositions();
    // Depends on the box being ticked, not on its having changed: each OK with it ticked clears
    // the overlays.
    if (GPSstatus & gpsbit::Track) ClearNetOverlays();
    accept();
}

void frmGPS::Command2_Click() {
    update();
    // Must follow update, which rebuilds GPSstatus without this bit, and precede
    // StartLivePositions.
    GPSstatus |= gpsbit::Replay;
    StartLivePositions();
    if (GPSstatus & gpsbit::Track) ClearNetOverlays();
    accept();
}

void frmGPS::Command3_Click() { reject(); }

void frmGPS::Command4_Click() {
    const std::string path =
        PickOpenFile(PathFromQ(Text8->text()), L("Arquivo texto (TXT)"), "*.txt", AppTitle, "gps.txt");
    // An empty path means no file was picked, and the box keeps its text.
    if (!path.empty()) Text8->setText(PathToQ(path));
}

void frmGPS::Command5_Click() {
    const std::string path = PickOpenFile("log.txt", L("Arquivo texto (TXT)"), "*.txt", AppTitle, "txt");
    // Closes the dialog without update, so edits made in it are dropped even when no file was
    // picked. reject does not destroy the dialog, so the handler can carry on with the replay.
    reject();
    if (path.empty()) return;
    const PositionReplayOutcome out = ReplayPositionLog(path);
    if (out.refused > 0)
        liveforms::TellIgnoredLines(out.refused, path,
                                    L(": recusada pelo canal, da unidade própria ou com posição fora da Terra."));
}

void FillDeviceList(QComboBox* box) {
    // Saved first and put back last, because clearing an editable combo box empties its edit text
    // and the first item added becomes the current one.
    const QString typed = box->currentText();
    box->clear();
    box->addItem(QString());
    for (const SerialDevice& d : SerialDevices()) {
        box->addItem(PathToQ(d.path));
        // count() - 1 is the entry just added; the description appears as its tool tip while the
        // path stays the text that update reads.
        box->setItemData(box->count() - 1, ToQ(d.description), Qt::ToolTipRole);
    }
    box->setEditText(typed);
}

void ShowGpsOptions(QWidget* owner) {
    // Made anew for each call, so the controls start from the current settings. No result is
    // returned, as the button handlers have applied everything by then.
    frmGPS dialog(owner);
    RunModal(dialog);
}

}  // namespace vantrel
