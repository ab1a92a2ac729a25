// The GPS options dialog's receiver choices: the serial device by name (typed, detected, one that
// does not open), gpsd beside the serial port and the TCP client, and "Aceitar de" checked on OK
// with what it accepts shown; the accepted senders of the channel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QTcpServer>

#include <pty.h>
#include <unistd.h>

#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "live/frmGPS.h"
#include "live/liveio.h"
#include "live/udpchannel.h"
#include "livetest.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Copies the item texts in row order, empty rows included, so index 0 of the result is the box's
// first row.
std::vector<std::string> Entries(const QComboBox* box) {
    std::vector<std::string> list;
    for (int i = 0; i < box->count(); ++i) list.push_back(box->itemText(i).toStdString());
    return list;
}
}  // namespace

// Follows a path from the edit field through OK to GPSdevice and the open port, then back into a
// second dialog. The pseudo-terminal stands in for the receiver, so no hardware is needed.
TEST(GpsDevice, TypedPathIsStoredAndOpenedOnOk) {
    LiveEnv env;
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    // With neither Tcp nor Gpsd set, OK goes to the serial device.
    GPSstatus = gpsbit::Receiver;
    frmGPS d(nullptr);
    d.show();
    EXPECT_FALSE(d.Combo2->isHidden());
    EXPECT_TRUE(d.Combo2->isEditable());
    EXPECT_EQ(d.Combo2->currentText(), "");
    d.Combo2->setEditText(QString::fromStdString(pty.path));
    GrabAndSave(d, "frmGPS_device.png");
    d.Command1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(GPSdevice, pty.path);
    EXPECT_TRUE(GpsPortOpen());
    // Reopened, the dialog shows the stored path; emptied, "" takes the port number again.
    frmGPS again(nullptr);
    EXPECT_EQ(again.Combo2->currentText().toStdString(), pty.path);
    // Here update() alone stores the fields: GPSdevice becomes empty without a click on Command1.
    again.Combo2->setEditText(QString());
    again.update();
    EXPECT_EQ(GPSdevice, "");
}

TEST(GpsDevice, DetectedDevicesAreListedByPath) {
    LiveEnv env;
    // The by-id links of USB receivers, here a folder of the test's own.
    const std::string byId = TempDir() + "/Área de Trabalho/by-id/";
    // A link left by an earlier run would make symlink() fail, because it does not replace an
    // existing name.
    QDir(QString::fromStdString(byId)).removeRecursively();
    QDir().mkpath(QString::fromStdString(byId));
    Pty pty;
    const std::string link = byId + "usb-u-blox_GNSS_receiver-if00";
    ASSERT_EQ(symlink(pty.path.c_str(), link.c_str()), 0);
    const std::vector<SerialDevice> found = SerialDevices(byId);
    ASSERT_FALSE(found.empty());
    // The link is expected last, so the check holds however many devices are listed before it.
    EXPECT_EQ(found.back().path, link);
    EXPECT_NE(found.back().description.find("usb-u-blox_GNSS_receiver-if00"), std::string::npos);

    frmGPS d(nullptr);
    d.show();
    const std::vector<std::string> listed = Entries(d.Combo2);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0], "") << "the port number's meaning comes first";
    // Compares with the ports of the machine running the test; where there are none, the loop
    // checks nothing.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        EXPECT_NE(std::find(listed.begin(), listed.end(), info.systemLocation().toStdString()), listed.end());
    // Filled with the links too, the list shows the paths (screenshot of the open list).
    d.Combo2->clear();
    d.Combo2->addItem(QString());
    for (const SerialDevice& dev : found) d.Combo2->addItem(QString::fromStdString(dev.path));
    const QImage shot = GrabAndSave(d, "frmGPS_devices.png");
    EXPECT_FALSE(shot.isNull());
    // findText() gives -1 for a missing text and row 0 is the empty entry, so 1 or more means the
    // link is among the devices.
    EXPECT_GE(d.Combo2->findText(QString::fromStdString(link)), 1);
    unlink(link.c_str());
}

// The path exists but is a folder, so the click on OK gets as far as opening it and fails there.
TEST(GpsDevice, UnopenablePathShowsItsReason) {
    LiveEnv env;
    GPSstatus = gpsbit::Receiver;
    const std::string folder = TempDir() + "/Área de Trabalho";
    QDir().mkpath(QString::fromStdString(folder));
    frmGPS d(nullptr);
    d.Combo2->setEditText(QString::fromStdString(folder));
    d.Command1->click();
    EXPECT_FALSE(GpsPortOpen());
    const std::string prefix = L("Erro de conexão GPS") + ": ";
    // rfind() from position 0 can match only at the start, so this tests for the prefix. The size
    // check below then demands some reason after it, without fixing the system's wording.
    ASSERT_EQ(StatusText().rfind(prefix, 0), 0u) << StatusText();
    EXPECT_GT(StatusText().size(), prefix.size());
}

// Choice 2 is stored as Tcp and Gpsd together, choice 1 as Tcp alone. The comparisons are of the
// whole value, so a Gpsd bit left over after switching back would fail the last one.
TEST(GpsOptions, GpsdIsAThirdChoiceStoredWithTheTcpBit) {
    LiveEnv env;
    GPSstatus = gpsbit::Tcp | gpsbit::Gpsd;
    {
        frmGPS d(nullptr);
        EXPECT_TRUE(d.Option3(2)->isChecked());
        EXPECT_TRUE(d.Frame5->isHidden());
        EXPECT_FALSE(d.Frame8->isHidden());
        // Storing an untouched dialog must give back the same bits it was opened with.
        d.update();
        EXPECT_EQ(GPSstatus, gpsbit::Tcp | gpsbit::Gpsd);
    }
    // The block above has destroyed the first dialog, so the second one reads this value afresh.
    GPSstatus = 0;
    frmGPS d(nullptr);
    d.show();
    EXPECT_TRUE(d.Option3(0)->isChecked());
    EXPECT_EQ(d.Text10->text(), "2222");
    d.Option3(2)->click();
    EXPECT_EQ(d.Text10->text(), "2947") << "gpsd's port offered";
    EXPECT_TRUE(d.Frame5->isHidden());
    EXPECT_FALSE(d.Frame8->isHidden());
    GrabAndSave(d, "frmGPS_gpsd.png");
    d.update();
    EXPECT_EQ(GPSstatus, gpsbit::Tcp | gpsbit::Gpsd);
    EXPECT_EQ(LocalGPSport, 2947);
    d.Option3(1)->click();
    d.update();
    EXPECT_EQ(GPSstatus, gpsbit::Tcp);
}

TEST(AcceptFrom, OkRefusesAnInvalidEntryAndStaysOpen) {
    struct Case {
        const char* typed;
        const char* bad;  // "" when accepted
    };
    // The cases keep only a pointer into this string, so it must outlive them and stay unmodified.
    // Separators alone name no entry and count as an empty list, which is accepted.
    const std::string commas(5000, ',');
    const std::vector<Case> cases = {
        {"10.0.0.0/33", "10.0.0.0/33"}, {"300.1.1.1", "300.1.1.1"}, {"a/b", "a/b"},
        {"192.168.1.7, 10.0.0.0/8; 172.16.0.0/12", ""}, {"1.2.3", "1.2.3"}, {"10.0.0.0/8/8", "10.0.0.0/8/8"},
        {commas.c_str(), ""}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed).substr(0, 40));
        LiveEnv env;
        // Prompts pile up in the shared script; without clearing, the count of exactly one would
        // include those of earlier cases.
        ScriptedUi().Clear();
        // A marker no case types, so a refused OK that still stored the field would show.
        GPSpeers = "unchanged";
        frmGPS d(nullptr);
        d.show();
        d.Text11->setText(QString::fromStdString(c.typed));
        d.Command1->click();
        if (*c.bad) {
            ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
            EXPECT_EQ(ScriptedUi().prompts[0].text, L("Endereço inválido em Aceitar de: ") + c.bad);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            EXPECT_EQ(GPSpeers, "unchanged");
            EXPECT_EQ(FromQ(d.Label14->text()), L("Endereço inválido em Aceitar de: ") + c.bad);
        } else {
            EXPECT_TRUE(ScriptedUi().prompts.empty());
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }
    }
    ScriptedUi().Clear();
}

TEST(AcceptFrom, LabelShowsWhatTheBoxAccepts) {
    LiveEnv env;
    frmGPS d(nullptr);
    d.show();
    d.Text11->setText(QStringLiteral("192.168.1.7 10.1.2.3/8"));
    EXPECT_EQ(FromQ(d.Label14->text()), L("Aceitos: este computador e ") + "192.168.1.7/32, 10.0.0.0/8");
    GrabAndSave(d, "frmGPS_accept.png");
    d.Text11->setText(QString());
    EXPECT_EQ(FromQ(d.Label14->text()), L("Aceitos: as redes deste computador"));
    EXPECT_EQ(InvalidPeerEntry(std::string(5000, ',')), "");
    // The input is 5007 characters long, yet the meaning must stay short enough for a label.
    EXPECT_LT(PeersMeaning(std::string(5000, ',') + "1.1.1.1").size(), 400u);
}

TEST(AcceptFrom, OwnAddressesAlwaysAcceptedAndNoValidEntrySaysSo) {
    LiveEnv env;
    GPSstatus = gpsbit::Share;
    GPSudp = "127.0.0.2";
    GPSport = 3577;
    GPSpeers = "300.1.1.1 a/b";
    StartLivePositions();
    EXPECT_EQ(StatusText(), L("Aceitar de sem endereço válido: só este computador é aceito"));
    EXPECT_TRUE(PeerAccepted(0x7F000001u)) << "127.0.0.1";
    EXPECT_FALSE(PeerAccepted(0x0A000001u));
    EXPECT_FALSE(PeerAccepted(0x7F000002u));
    GPSpeers = "10.0.0.0/8";
    StartLivePositions();
    EXPECT_TRUE(PeerAccepted(0x0A010203u));
    EXPECT_TRUE(PeerAccepted(0x7F000001u));
    EXPECT_FALSE(PeerAccepted(0xC0A80101u));
    GPSpeers.clear();
}

TEST(GpsTcpDialog, FirstFailureShowsTheRetryAndTheReasonInTheDialog) {
    GpsReceiverEnv env;
    GPSstatus |= gpsbit::Tcp;
    LocalGPSHost = "127.0.0.1";
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, so
        // nothing listens there and the connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        LocalGPSport = probe.serverPort();
    }
    StartLivePositions();
    ASSERT_TRUE(GpsSocketConnecting()) << "the connect does not wait";
    // The attempt has to end before the dialog is built, or there would be no failure to show.
    ASSERT_TRUE(ConnectsThrough());
    EXPECT_FALSE(GpsSocketOpen());
    // Created only after the failure, so the label must take its text from the kept state and not
    // from witnessing the event.
    frmGPS d(nullptr);
    d.show();
    const std::string shown = FromQ(d.Label15->text());
    EXPECT_NE(shown.find(L("GPS: Nova tentativa em 5 s")), std::string::npos) << d.Label15->text().toStdString();
    EXPECT_NE(shown.find(L("Erro de conexão GPS: Conexão recusada")), std::string::npos) << d.Label15->text().toStdString();
    EXPECT_EQ(env.lamps.colour[kGpsLamp], kLampDarkRed);
    GrabAndSave(d, "frmGPS_retry.png");
    d.reject();
}
