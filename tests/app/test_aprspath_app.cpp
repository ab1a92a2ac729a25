// The APRS feed of the running program: vnwbra started with the feed switched on in its settings
// connects to a server of the test on loopback, and a station the server sends is drawn with its
// digipeater path on the sample map picture by the program's own poll timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/vnwbra/startup.h"
#include "app/vnwbra/wiring.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "geo/georef.h"
#include "live/aprs.h"
#include "live/aprspath.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "runningprogram.h"
#include "testsupport.h"
#include "../live/livetest.h"
#include "toolkit/appsetup.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {


// Light-green pixels at 23.5 to 26.5 pixels from c.
int GreenRing(const QImage& img, QPoint c) {
    int n = 0;
    for (int y = c.y() - 27; y <= c.y() + 27; ++y)
        for (int x = c.x() - 27; x <= c.x() + 27; ++x) {
            if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
            const double d = std::hypot(x - c.x(), y - c.y());
            if (d >= 23.5 && d <= 26.5 && (img.pixel(x, y) & 0xFFFFFFu) == 0x80FF80u) ++n;
        }
    return n;
}


TEST(AprsPathApp, TheRunningProgramDrawsTheFeedsPathOnTheSampleMap) {
    const std::string bin = test::OwnProgramFolder();
    if (test::HasPortableSettings(bin)) GTEST_SKIP() << "portable settings in the program folder";
    const QString cwd = QDir::currentPath();
    test::PrepareProgramStart(bin);
    // A private copy of the sample network and its map picture, in an accented folder.
    const std::string folder = test::TempDir() + "/Área de Trabalho/aprs/";
    ASSERT_TRUE(test::CopySamples(bin, folder));

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    IniPath.clear();
    SaveSettingValue("LastProject", folder + "sample.net");
    SaveSettingValue("AprsHost", "127.0.0.1");
    SaveSettingValue("AprsPort", std::to_string(server.serverPort()));
    SaveSettingValue("AprsMode", "3");   // the feed on, paths drawn
    SaveSettingValue("AprsMinUnit", "5");
    test::ScriptedUi().Clear();
    PrepareApplication(*qApp);

    StartupSeams seams = DefaultStartupSeams();
    seams.pause = [](double) { DoEvents(); };
    const StartupResult r = StartUp("", seams);
    QPointer<frmMain> main = r.mainWindow;
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(AprsConnected());
    ASSERT_TRUE(test::PumpUntil([&] { return server.hasPendingConnections(); }, 5000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    // The map picture the start-up opened.
    frmPic* pic = nullptr;
    for (frmPic* w : PictureWindows())
        if (w && (w->Pictype == 1 || w->Pictype == 2)) pic = w;
    ASSERT_NE(pic, nullptr);
    // The repeater on the hill has a call; unit 5, the first of the APRS range, was the mobile's.
    Units[1].Name = FixedWidthText("PY2RPT-1", 20);
    Units[5].Name = FixedWidthText("PY2MOV-9", 20);
    float rx = 0, ry = 0;
    ASSERT_TRUE(LatLonToPixel(pic->Georef(), Units[1].Lon, Units[1].Lat, rx, ry));
    float lon = 0, lat = 0;
    ASSERT_TRUE(PixelToLatLon(pic->Georef(), 40, 150, lon, lat));

    const std::string lines = "# test server\r\nPY2MOV-9>APRS,PY2RPT-1*,qAR,PY2GAT:" + test::AprsPosText(lon, lat) + "car\r\n";
    peer->write(lines.data(), static_cast<qint64>(lines.size()));
    peer->flush();
    // Nothing but the program's own poll timer reads the feed.
    ASSERT_TRUE(test::PumpUntil([&] { return AprsHeardIndex("PY2MOV-9") >= 0; }, 5000));
    const QImage img = pic->Picture1->image().copy();
    EXPECT_GT(GreenRing(img, QPoint(static_cast<int>(rx), static_cast<int>(ry))), 20);
    test::SaveArtifact(img, "app_aprs_path.png");

    CloseAprs();
    test::ScriptedUi().Clear();
    test::CloseRunningProgram(main, cwd);
    QSettings("Vantrel", "Vantrel").remove("Settings");
}

}  // namespace
}  // namespace vantrel
