// The GPS options dialog (its limits, its buttons, the replays it starts) and the multicast
// monitor (its lines, counts and rectangle), both offscreen, with screenshots.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "live/frmDebug.h"
#include "live/frmGPS.h"
#include "live/udpchannel.h"
#include "livetest.h"
#include "scripteddialog.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {
// Sets a box's text as a user typing it would.
void Type(QLineEdit* box, const char* text) { box->setText(QString::fromUtf8(text)); }

// The monitor opened by its command over a network of units, with no stored rectangle.
frmDebug* OpenMonitor(int units) {
    InitNetTables(1, static_cast<int16_t>(units), 1);
    // Closing the monitor stores its rectangle in these keys, so they go back to "0" before each
    // opening. A width left by an earlier close could otherwise replace the designed one that
    // DesignedSizeShowsAWholeLine compares.
    for (const char* key : {"DebugLeft", "DebugTop", "DebugWidth", "DebugHeight"}) SaveSettingValue(key, "0");
    ShowMulticastMonitor(nullptr);
    return MulticastMonitorWindow();
}
}  // namespace

TEST(GpsOptions, LimitsOfTheBoxesAndTheOwnUnit) {
    LiveEnv env;
    GPSunit = 9;  // beyond the five units
    GPSstatus = gpsbit::Tcp | gpsbit::Share | gpsbit::Checksum;
    {
        // The block ends this dialog before the table below runs. Unit 9 becomes 5 in the
        // constructor, before any button is pressed.
        frmGPS d(nullptr);
        EXPECT_EQ(GPSunit, 5) << "limited when the dialog opens, even when it is cancelled";
        EXPECT_TRUE(d.Option3(1)->isChecked());
        // isHidden tells whether the frame itself was hidden. isVisible would be false for both
        // frames here, since this dialog is never shown.
        EXPECT_TRUE(d.Frame5->isHidden());
        EXPECT_FALSE(d.Frame8->isHidden());
        EXPECT_TRUE(d.Check3->isChecked());
        EXPECT_TRUE(d.Check7->isChecked());
        EXPECT_FALSE(d.Check1->isChecked());
        // Five units and one entry for no own unit. The index is the unit number, with 0 for none.
        EXPECT_EQ(d.Combo1->count(), 6);
        d.Command3->click();
        EXPECT_EQ(GPSstatus, gpsbit::Tcp | gpsbit::Share | gpsbit::Checksum);
    }
    // One loop serves boxes and globals of different types: the member pointer finds the box in
    // whichever dialog is open, and the function reads its global when called, after the dialog
    // has stored it, not when the table is built.
    struct Case {
        const char* what;
        QLineEdit* frmGPS::*box;
        const char* typed;
        std::function<double()> value;
        double expected;
    };
    // Digits before letters count, so "3500abc" gives 3500. Text with no number counts as 0 and
    // then meets the lower limit: "abc" gives port 1, while an empty TTL stays 0. The replay
    // interval is expected as 0.2f because the float widened to double is not close enough to 0.2
    // for EXPECT_DOUBLE_EQ.
    const std::vector<Case> cases = {
        {"port above 65535", &frmGPS::Text4, "70000", [] { return GPSport; }, 65535},
        {"port with letters after", &frmGPS::Text4, "3500abc", [] { return GPSport; }, 3500},
        {"replay interval below 0.2", &frmGPS::Text9, "0.1", [] { return GPSplay; }, 0.2f},
        {"Tx interval below 2", &frmGPS::Text6, "1", [] { return GPStx; }, 2},
        {"Rx interval above 3600", &frmGPS::Text7, "99999", [] { return GPSdraw; }, 3600},
        {"empty TTL", &frmGPS::Text5, "", [] { return GPSTTL; }, 0},
        {"TTL above 31", &frmGPS::Text5, "40", [] { return GPSTTL; }, 31},
        {"GPS server port of no number", &frmGPS::Text10, "abc", [] { return LocalGPSport; }, 1},
        {"serial port without limits", &frmGPS::Text1, "300", [] { return GPSserial; }, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmGPS d(nullptr);
        Type(d.*c.box, c.typed);
        // This is the form's own update, which stores the boxes in the globals; QWidget::update
        // would only ask for a repaint.
        d.update();
        EXPECT_DOUBLE_EQ(c.value(), c.expected);
    }
}

TEST(GpsOptions, ControlsRebuildTheBitsAndOkRestartsTheSources) {
    LiveEnv env;
    GPSstatus = gpsbit::Replay | gpsbit::Tcp;
    frmGPS d(nullptr);
    d.show();
    // click also emits clicked, which setChecked does not. The two frames swap as the source goes
    // from Tcp to the other option.
    d.Option3(0)->click();
    EXPECT_FALSE(d.Frame5->isHidden());
    EXPECT_TRUE(d.Frame8->isHidden());
    d.Check2->setChecked(true);
    d.Check9->setChecked(true);
    d.Option2(1)->setChecked(true);
    d.Option1(1)->setChecked(true);
    d.Combo1->setCurrentIndex(3);
    // The blanks around both addresses must be gone from the globals after OK.
    Type(d.Text3, " 127.0.0.1 ");
    Type(d.Text11, " 10.0.0.0/8 ");
    Type(d.Text1, "0");  // no serial port opens
    const QImage shot = GrabAndSave(d, "frmGPS.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 300);
    EXPECT_NE(shot.pixel(5, 5), shot.pixel(shot.width() / 2, shot.height() / 2)) << "more than an empty window";
    d.Command1->click();
    // The whole word is compared, not single bits, so this also proves that Tcp went with the
    // other option and that no unticked box left a bit behind.
    EXPECT_EQ(GPSstatus, gpsbit::SendOwn | gpsbit::LogAllUdp | gpsbit::Gga) << "the replay ended";
    EXPECT_EQ(GPSspeed, 9600);
    EXPECT_EQ(GPSunit, 3);
    EXPECT_EQ(GPSudp, "127.0.0.1");
    EXPECT_EQ(GPSpeers, "10.0.0.0/8");
    EXPECT_TRUE(UdpChannelOpen()) << "OK started the sources";
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(GpsOptions, ReplayButtonsAndEscape) {
    LiveEnv env;
    const std::string log = TempDir() + "/Área de Trabalho/gps.txt";
    WriteFileBytes(log, "$GPRMC,080000,A,2200.500,S,04300.500,W,0,0,,,00\r\n");
    GPSlog = log;
    {
        frmGPS d(nullptr);
        d.Command2->click();
        EXPECT_TRUE(GPSstatus & gpsbit::Replay);
        EXPECT_TRUE(GpsLogReading());
    }
    {
        // "Procurar..." puts the chosen file in the box.
        frmGPS d(nullptr);
        // The answer must be queued before the click, because the file dialog takes it during the
        // click.
        ScriptedUi().Clear();
        ScriptedUi().fileAnswers = {TempDir() + "/outro.txt"};
        d.Command4->click();
        EXPECT_EQ(PathFromQ(d.Text8->text()), TempDir() + "/outro.txt");
        // Esc closes without changes.
        GPSstatus = 0;
        // A change is left pending, so a GPSstatus still 0 after Esc shows that it was dropped.
        d.Check1->setChecked(true);
        d.Form_KeyDown(27, 0);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(GPSstatus, 0);
    }
    {
        // "Ler" drops the dialog's changes and replays the chosen position log.
        const std::string positions = TempDir() + "/Área de Trabalho/posicoes.txt";
        // The literal is split after \xB0 because a hex escape takes every hex digit that follows,
        // and the zeros would join it. The line places unit 2: 045 degrees "O" (west) gives
        // longitude -45, 23 degrees "S" gives latitude -23.
        WriteFileBytes(positions, "0002\t045\xB0" "00'00\"O\t23\xB0" "00'00\"S\n");
        frmGPS d(nullptr);
        d.Check1->setChecked(true);
        ScriptedUi().Clear();
        ScriptedUi().fileAnswers = {positions};
        d.Command5->click();
        EXPECT_EQ(GPSstatus & gpsbit::Receiver, 0);
        EXPECT_FLOAT_EQ(Units[2].Lon, -45);
        EXPECT_FLOAT_EQ(Units[2].Lat, -23);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    }
    {
        // Lines the replay refuses are counted in one message; their units stay.
        const std::string positions = TempDir() + "/Área de Trabalho/recusadas.txt";
        // The first line has no valid unit number and the second has 60 minutes, so two are
        // refused; the third is good and must still move unit 1. Unit 4 is checked below in case
        // "04x" were read as 4.
        WriteFileBytes(positions, "04x\t045\xB0" "00'00\"O\t23\xB0" "00'00\"S\n"
                                  "0003\t045\xB0" "60'00\"O\t23\xB0" "00'00\"S\n"
                                  "0001\t045\xB0" "00'00\"O\t23\xB0" "00'00\"S\n");
        const std::vector<UnitRecord> before = Units;
        frmGPS d(nullptr);
        ScriptedUi().Clear();
        ScriptedUi().fileAnswers = {positions};
        d.Command5->click();
        EXPECT_FLOAT_EQ(Units[1].Lon, -45);
        EXPECT_EQ(Units[3], before[3]);
        EXPECT_EQ(Units[4], before[4]);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        // rfind with position 0 matches only at the start, so this tests the beginning of the
        // message.
        EXPECT_EQ(ScriptedUi().LastMessageUtf8().rfind("2 linhas de ", 0), 0u) << ScriptedUi().LastMessageUtf8();
        EXPECT_NE(ScriptedUi().LastMessageUtf8().find("recusadas.txt foram ignoradas"), std::string::npos);
    }
}

TEST(Monitor, LinesCountsAndWrap) {
    LiveEnv env;
    frmDebug* w = OpenMonitor(12);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(MonitorOpen);
    ASSERT_EQ(w->List1->count(), 13);
    EXPECT_EQ(w->List1->item(0)->text(), QString());
    EXPECT_EQ(w->List1->item(12)->text(), QStringLiteral("0012"));
    EXPECT_EQ(w->List1->font().family().isEmpty(), false);
    EXPECT_TRUE(w->List1->font().bold());
    // LogUdpLine's shown text: the line with TABs as blanks and one blank more.
    LogUdpLine("0012\tBase \t");
    EXPECT_EQ(w->List1->item(12)->text(), QStringLiteral("0012 Base   1"));
    LogUdpLine("0012\tBase *");
    EXPECT_EQ(w->List1->item(12)->text(), QStringLiteral("0012 Base * 2"));
    LogUdpLine("$GPRMC,1");
    EXPECT_EQ(w->List1->item(0)->text(), QStringLiteral("$GPRMC,1 1"));
    // 13 and -1 lie just outside the valid 0 to 12; both calls must leave the list as it is.
    w->change(13, "nada ");  // no such line
    w->change(-1, "nada ");
    EXPECT_EQ(w->List1->count(), 13);
    const QImage shot = GrabAndSave(*w, "frmDebug.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_NE(shot.pixel(shot.width() / 2, 2), shot.pixel(shot.width() - 2, shot.height() - 2))
        << "the list is drawn";
    for (int i = 0; i < kMonitorCountWrap - 2; ++i) w->change(5, "x ");
    EXPECT_EQ(w->RxCount(5), kMonitorCountWrap - 2);
    w->change(5, "x ");
    w->change(5, "x ");
    EXPECT_EQ(w->RxCount(5), 0);
    EXPECT_EQ(w->List1->item(5)->text(), QStringLiteral("x 0"));
    CloseMulticastMonitor();
    EXPECT_FALSE(MonitorOpen);
    EXPECT_NE(GetSettingValue("DebugWidth", "0"), "0");
}

TEST(Monitor, DesignedSizeShowsAWholeLine) {
    LiveEnv env;
    frmDebug* w = OpenMonitor(3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width(), w->DesignedWidth());
    // A received line as LogUdpLine shows it: datagram padded to 68, fix time, sender, time, mark.
    const std::string datagram = "0002\t045\xB0" "30'00.0\"O\t23\xB0" "15'00.0\"S\tBase                \t12:35:19\t";
    // The datagram must not be longer than 68 bytes: the subtraction is unsigned and would wrap to
    // a huge length.
    std::string line = datagram + std::string(68 - datagram.size(), '-') + "\t12:35:19\t[192.168.001.007]\t23:59:59 ";
    // change is called directly below, so the test does the TAB replacement that LogUdpLine would
    // do.
    for (char& ch : line)
        if (ch == '\t') ch = ' ';
    for (int i = 0; i < 999999; ++i) w->change(2, "x ");
    w->change(2, line + " ");  // the count's seven digits: 1000000
    const QString shown = w->List1->item(2)->text();
    ASSERT_EQ(w->RxCount(2), 1000000);
    // Capped at the screen (offscreen: 800 pixels); on a wide screen it is its whole width.
    EXPECT_LE(w->DesignedWidth(), QGuiApplication::primaryScreen()->availableGeometry().width());
    EXPECT_GT(w->DesignedWidth(4000), 640);
    // The window gets its uncapped width first; at the screen's limit the measurement below would
    // test the cap, not the designed width.
    w->resize(w->DesignedWidth(4000), w->height());
    const QImage shot = GrabAndSave(*w, "frmDebug_whole_line.png");
    ASSERT_FALSE(shot.isNull());
    const QFontMetrics metrics(w->List1->font());
    // The viewport is the area left for the text, without the list's frame and any scroll bar.
    EXPECT_LE(metrics.horizontalAdvance(shown), w->List1->viewport()->width())
        << "the line with its count fits the list: " << shown.toStdString();
    CloseMulticastMonitor();
}

TEST(Monitor, StoredRectanglesThatDoNotFitAreIgnored) {
    LiveEnv env;
    struct Case {
        const char* what;
        const char* left;
        const char* top;
        const char* width;
        const char* height;
        bool applied;
    };
    // Each refused row has one bad value among good ones, so one is enough to drop the whole
    // rectangle: with left at -15, even the good width of 6000 is not used.
    for (const Case c : {Case{"fits", "150", "300", "6000", "3000", true},
                         Case{"height of the screen", "0", "0", "6000", "99999999", false},
                         Case{"negative left", "-15", "0", "6000", "3000", false},
                         Case{"top below the screen", "0", "99999999", "6000", "3000", false},
                         Case{"huge width", "0", "0", "1e300", "3000", false},
                         Case{"no number", "0", "0", "abc", "3000", false}}) {
        SCOPED_TRACE(c.what);
        SaveSettingValue("DebugLeft", c.left);
        SaveSettingValue("DebugTop", c.top);
        SaveSettingValue("DebugWidth", c.width);
        SaveSettingValue("DebugHeight", c.height);
        // Built directly, because OpenMonitor would overwrite the stored values with "0".
        frmDebug w(nullptr);
        // Only the width tells whether the rectangle was used, so the width in the row that fits
        // must differ from the designed one.
        EXPECT_EQ(w.width() == w.DesignedWidth(), !c.applied);
    }
}
