// The whole start-up in process, offscreen: the sample network opens when nothing else is named,
// the main window takes over, and the exit through its confirmation writes the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QLabel>
#include <QPixmap>
#include <QSettings>
#include <QToolTip>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include <map>

#include "app/vnwbra/appcommands.h"
#include "app/vnwbra/startup.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/settingpath.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "internet/zipextract.h"
#include "live/aprs.h"
#include "live/livestate.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/polltimer.h"
#include "mainwindow/toolbar.h"
#include "mainwindow/uniticons.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "network/unitnames.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/frmPicPro.h"
#include "pictures/frmPrint.h"
#include "pictures/piclayout.h"
#include "terrain/elevmap.h"
#include "takenport.h"
#include "testsupport.h"
#include "toolkit/frmSplash.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

TEST(StartupApp, OpensTheSampleNetworkAndExitsThroughTheConfirmation) {
    const std::string bin = test::OwnProgramFolder();
    if (test::HasPortableSettings(bin)) GTEST_SKIP() << "portable settings in the program folder";
    const QString cwd = QDir::currentPath();
    test::PrepareProgramStart(bin);
    ScriptedUi().Clear();

    StartupSeams seams = DefaultStartupSeams();
    seams.pause = [](double) { DoEvents(); };  // events run, without waiting
    const StartupResult res = StartUp("", seams);
    ASSERT_FALSE(res.endProgram);
    frmMain* w = res.mainWindow;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();

    // The sample network and its map are open.
    const std::string sample = bin + "samples/sample.net";
    EXPECT_EQ(NetFileName, sample);
    // Paths are stored as the settings store text (1252 where it can hold them).
    EXPECT_EQ(PathFromSettingText(GetSettingValue("LastProject", "")), sample);
    ASSERT_EQ(TheNetwork.Tables.UnitCount(), 5);
    EXPECT_EQ(LangToUtf8(TrimText(Units[1].Name)), "Repetidora Morro");
    EXPECT_EQ(TheNetwork.Tables.NetCount(), 1);
    EXPECT_EQ(TheNetwork.Tables.SystemCount(), 2);
    EXPECT_EQ(QFileInfo(QString::fromStdString(MapFileName)).fileName().toLower(), "sample.map");
    EXPECT_EQ(ElevGrid.Width(), 240);
    EXPECT_EQ(ElevGrid.Height(), 180);
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLon, -47.0f);
    // The hill is higher than the valley.
    EXPECT_GT(ElevGrid.At(168, 116), ElevGrid.At(72, 63) + 600);

    // The main window has taken over.
    EXPECT_TRUE(MainValues.StartupDone);
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(SplashShown);
    EXPECT_EQ(w->TimerInterval(), 200);
    EXPECT_EQ(MainForm, w);
    EXPECT_FALSE(AppId.empty());

    w->resize(800, 600);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(test::ArtifactDir() + "/startup_main_window.png")));

    // Exit: the confirmation answered Yes, the settings written.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    std::map<std::string, std::string> written;
    w->settingsWriter = [&](const std::string& k, const std::string& v) { written[k] = v; };
    EXPECT_TRUE(w->close());
    ASSERT_GE(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts.front().text), "Finalizar execução do programa ? ");
    EXPECT_EQ(PathFromSettingText(written["Previous0"]), sample);
    EXPECT_EQ(written.count("MainLeft"), 1u);
    EXPECT_EQ(written.count("GPSstatus"), 1u);
    EXPECT_EQ(written["NetAutoRedraw"], "False");

    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainForm = nullptr;
    InstallAppWiring(nullptr);
    MainValues = MainWindowValues{};
    QDir::setCurrent(cwd);
    SetProgramFolder("");
    ScriptedUi().Clear();
}

TEST(StartupApp, WiringAsksZipPasswordsThroughTheMaskedInputBox) {
    SetInputBox(nullptr);
    InstallAppWiring(nullptr);
    ScriptedUi().Clear();
    ScriptedUi().inputAnswers = {"s3cret"};
    char buffer[81];
    EXPECT_EQ(UnzipPassword(buffer, sizeof buffer, "", "a.hgt"), 0);
    EXPECT_STREQ(buffer, "s3cret");
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "input");
    EXPECT_EQ(ScriptedUi().prompts[0].flags, 1);  // masked
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].text), "Digite a senha, por favor.");
    SetInputBox(nullptr);
    ScriptedUi().Clear();
}

// Starts the whole program in process; the main window it made, or null.
frmMain* Start(const std::string& commandLine) {
    ScriptedUi().Clear();
    StartupSeams seams = DefaultStartupSeams();
    seams.pause = [](double) { DoEvents(); };
    const StartupResult res = StartUp(commandLine, seams);
    return res.endProgram ? nullptr : res.mainWindow;
}

// Ends a run of Start: the exit confirmed, no settings written, the wiring removed.
void Stop(frmMain* w) {
    if (w) {
        ScriptedUi().msgAnswers = {mb::Yes};
        w->settingsWriter = [](const std::string&, const std::string&) {};
        w->close();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainForm = nullptr;
    InstallAppWiring(nullptr);
    MainValues = MainWindowValues{};
    ScriptedUi().Clear();
}

// The program folder under "joão"; networks in folders with accents started as the last project,
// from a relative command line, and a picture opened through File > "Abrir imagem".
TEST(StartupApp, AccentedProgramFolderProjectsAndPictures) {
    const std::string bin = test::OwnProgramFolder();
    if (test::HasPortableSettings(bin)) GTEST_SKIP() << "portable settings in the program folder";
    const QString cwd = QDir::currentPath();
    const std::string root = test::TempDir() + "/startpaths/";
    const std::string program = root + "joão/bin/";
    ASSERT_TRUE(test::MakeProgramFolder(program));
    test::PrepareProgramStart(program);

    // Nothing named: the sample network of the program folder under "joão", with its map, the
    // support library, the world picture and the unit icons found there.
    {
        frmMain* w = Start("");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(NetFileName, program + "samples/sample.net");
        EXPECT_EQ(GetSettingPath("LastProject", ""), program + "samples/sample.net");
        EXPECT_EQ(TheNetwork.Tables.UnitCount(), 5);
        EXPECT_EQ(ElevGrid.Width(), 240);
        EXPECT_GE(Support().InterfaceVersion(), 37);
        const QImage world(PathToQ(program + "worldmap/worldmap.png"));
        ASSERT_FALSE(world.isNull());
        EXPECT_EQ(BuiltInWorldPicture(), world.convertToFormat(QImage::Format_RGB32));
        ASSERT_FALSE(ImgIcons.empty());
        EXPECT_FALSE(ImgIcons[0].isNull());
        // The map picture drawn again from the map names its source whole: in its window's status
        // and in its properties, and so do the properties of a new picture.
        frmPic* mapPicture = nullptr;
        for (frmPic* p : PictureWindows())
            if (p->filename == program + "samples/sample.bmp") mapPicture = p;
        ASSERT_NE(mapPicture, nullptr);
        const std::string mapPath = program + "samples/sample.map";
        if (GetPictureHost() && GetPictureHost()->MdiArea() && mapPicture->SubWindow())
            GetPictureHost()->MdiArea()->setActiveSubWindow(mapPicture->SubWindow());
        DrawToNewPicture = false;
        ASSERT_TRUE(DrawMapPicture(mapPicture));
        EXPECT_EQ(LangToUtf8(mapPicture->Source), mapPath);
        mapPicture->Form_Activate();
        EXPECT_EQ(LangToUtf8(StatusText()), mapPath);
        for (bool newPicture : {false, true}) {
            SCOPED_TRACE(newPicture ? "Nova imagem" : "the map picture");
            DrawToNewPicture = newPicture;
            frmPicPro properties(w);
            const std::string shown = properties.Label1->text().toStdString();
            EXPECT_NE(shown.find("Fonte de dados de altitude: " + mapPath + "\n"), std::string::npos) << shown;
            if (!newPicture) {
                EXPECT_NE(shown.find("Caminho: " + program + "samples/"), std::string::npos) << shown;
            }
            EXPECT_EQ(shown.find("\xC3\x83"), std::string::npos) << shown;  // no "Ã"
        }
        DrawToNewPicture = false;
        mapPicture->PicIsNew = false;  // drawn again from its own map: nothing new to offer at exit
        // The toolbar pictograms are the program folder's files, not the coloured stand-ins.
        ASSERT_NE(w->toolbar, nullptr);
        for (int k : {0, 9, 31, 63}) {
            SCOPED_TRACE(k);
            const QImage file(PathToQ(program + "icons/tool" + (k < 10 ? "0" : "") + std::to_string(k) + ".png"));
            ASSERT_FALSE(file.isNull());
            EXPECT_EQ(w->toolbar->ButtonImage(k).toImage().convertToFormat(QImage::Format_ARGB32),
                      file.convertToFormat(QImage::Format_ARGB32));
        }
        Stop(w);
    }

    const std::vector<std::string> folders = {"Área de Trabalho", "joão", "São Paulo", "ÇÃÕ", "plain"};
    for (const std::string& name : folders) {
        SCOPED_TRACE(name);
        const std::string dir = root + "projetos/" + name + "/";
        QDir().mkpath(PathToQ(dir));
        for (const char* ext : {".net", ".map"})
            ASSERT_TRUE(QFile::copy(PathToQ(program + "samples/sample" + ext), PathToQ(dir + "rede" + ext)));
        // The network names its map "sample.map" and its picture "sample.bmp": found next to it.
        for (const char* file : {"sample.map", "sample.bmp", "sample.dat"})
            ASSERT_TRUE(QFile::copy(PathToQ(program + "samples/" + file), PathToQ(dir + file)));
        ASSERT_TRUE(SaveSettingPath("LastProject", dir + "rede.net"));

        frmMain* w = Start("");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(NetFileName, dir + "rede.net");
        EXPECT_EQ(GetSettingPath("LastProject", ""), dir + "rede.net");  // not replaced by the sample
        EXPECT_EQ(MapFileName, dir + "sample.map");
        EXPECT_EQ(TheNetwork.Tables.UnitCount(), 5);
        bool mapPicture = false;
        for (frmPic* p : PictureWindows()) mapPicture = mapPicture || p->filename == dir + "sample.bmp";
        EXPECT_TRUE(mapPicture);

        // File > "Abrir imagem" on a picture with its georeference side file.
        const std::string picture = dir + "Vista " + name + ".bmp";
        QImage img(60, 40, QImage::Format_RGB32);
        img.fill(QColor(20, 140, 60));
        ASSERT_TRUE(img.save(PathToQ(picture), "BMP"));
        ASSERT_TRUE(test::WriteFileBytes(dir + "Vista " + name + ".dat",
                                         "0\r\n-47.5,-22.5\r\n-46.5,-22.5\r\n-46.5,-23.5\r\n-47.5,-23.5\r\nfoto\r\n"));
        ScriptedUi().Clear();
        ScriptedUi().fileAnswers = {picture};
        OpenPictureCommand();
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        frmPic* opened = nullptr;
        for (frmPic* p : PictureWindows())
            if (p->filename == picture) opened = p;
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->Picture1->width(), 60);
        EXPECT_FLOAT_EQ(opened->lon1, -47.5f);
        EXPECT_FLOAT_EQ(opened->lat3, -23.5f);
        EXPECT_EQ(LangToUtf8(opened->Source), "foto");
        // The print dialog shows and prints the picture's own name.
        CurrentPicture = opened;
        {
            frmPrint dialog(w);
            EXPECT_TRUE(dialog.Loaded());
            EXPECT_EQ(dialog.Text1->text(), PathToQ("Vista " + name + ".bmp"));
        }
        Stop(w);
    }

    // Started in a network's folder with a relative command line: the last project is absolute
    // and opens from any folder.
    const std::string dir = root + "projetos/São Paulo/";
    ASSERT_TRUE(FollowChosenFolder(dir));
    {
        frmMain* w = Start("rede.net");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(NetFileName, dir + "rede.net");
        EXPECT_EQ(GetSettingPath("LastProject", ""), dir + "rede.net");
        Stop(w);
    }
    ASSERT_TRUE(FollowChosenFolder(root));
    {
        frmMain* w = Start("");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(NetFileName, dir + "rede.net");
        Stop(w);
    }

    // The last project in the portable settings file as an editor on Linux writes it (UTF-8):
    // that network opens. A last project naming no file, or a folder: the sample opens, the
    // setting keeps its text and the status bar names what was not found.
    const std::string ini = program + "vnw.ini";
    const std::string utf8Project = root + "projetos/ÇÃÕ/rede.net";
    ASSERT_TRUE(test::WriteFileBytes(ini, "LastProject\t" + utf8Project + "\r\n"));
    {
        frmMain* w = Start("");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(NetFileName, utf8Project);
        Stop(w);
    }
    for (const std::string& gone : {root + "projetos/Área de Trabalho/sumiu.net", root + "projetos/joão/"}) {
        SCOPED_TRACE(gone);
        ASSERT_TRUE(test::WriteFileBytes(ini, "LastProject\t" + gone + "\r\n"));
        frmMain* w = Start("");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(NetFileName, program + "samples/sample.net");
        EXPECT_NE(w->Label2->text().indexOf(PathToQ(gone)), -1) << w->Label2->text().toStdString();
        Stop(w);
        EXPECT_NE(test::ReadFileBytes(ini).find("LastProject\t" + gone + "\r\n"), std::string::npos)
            << "the setting is kept";
    }
    QFile::remove(PathToQ(ini));
    IniPath.clear();

    QDir::setCurrent(cwd);
    SetProgramFolder("");
    QSettings s("Vantrel", "Vantrel");
    s.remove("Settings");
}

// The real start-up with the position channel's port held by another program: the Rx lamp shows
// closed with the port's reason in its tip (the APRS feed, off, does not hide or colour it), and
// the tip is drawn in the normal palette, not in the lamp's colour.
TEST(StartupApp, TakenUdpPortShowsTheRxLampClosedWithItsReason) {
    const std::string bin = test::OwnProgramFolder();
    if (test::HasPortableSettings(bin)) GTEST_SKIP() << "portable settings in the program folder";
    const QString cwd = QDir::currentPath();
    test::PrepareProgramStart(bin);
    const test::TakenUdpPort other;
    ASSERT_NE(other.port, 0);
    const int taken = other.port;
    ASSERT_TRUE(SaveSettingValue("GPSstatus", "16"));  // receive and transmit positions
    ASSERT_TRUE(SaveSettingValue("GPSport", std::to_string(taken)));
    // The APRS feed on, its server not there.
    quint16 aprsPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        aprsPort = probe.serverPort();
    }
    ASSERT_TRUE(SaveSettingValue("AprsMode", "1"));
    ASSERT_TRUE(SaveSettingValue("AprsHost", "127.0.0.1"));
    ASSERT_TRUE(SaveSettingValue("AprsPort", std::to_string(aprsPort)));

    frmMain* w = Start("");
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    w->show();
    QApplication::processEvents();
    QFrame* lamp = w->Shape2(2);
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->isVisible());
    const std::string reason = "porta " + std::to_string(taken) + " em uso";
    EXPECT_NE(lamp->toolTip().toStdString().find(reason), std::string::npos) << lamp->toolTip().toStdString();
    // The feed's refused connect, seen by the poll timer, waits to be tried again (bounded wait
    // for what must happen; nothing is decided by the time it takes).
    QElapsedTimer bound;
    bound.start();
    const std::string retry = "APRS: Nova tentativa em 5 s";
    while (lamp->toolTip().toStdString().find(retry) == std::string::npos && bound.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(lamp->toolTip().toStdString().find(retry), std::string::npos) << lamp->toolTip().toStdString();
    EXPECT_NE(lamp->toolTip().toStdString().find("Impossível conectar ao nó Packet"), std::string::npos);
    EXPECT_NE(lamp->toolTip().toStdString().find(reason), std::string::npos) << "both sources told";
    const QImage shot = test::GrabAndSave(*w, "startup_taken_port.png");
    ASSERT_FALSE(shot.isNull());
    const QPoint centre = lamp->mapTo(w, lamp->rect().center());
    EXPECT_EQ(QColor(shot.pixel(centre)), QColor(160, 0, 0)) << "the Rx lamp closed";

    // Its tip, shown: no pixel of the lamp's colour.
    QToolTip::showText(lamp->mapToGlobal(QPoint(2, 2)), lamp->toolTip(), lamp);
    QApplication::processEvents();
    QWidget* tip = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->inherits("QTipLabel") && t->isVisible()) tip = t;
    ASSERT_NE(tip, nullptr);
    const QImage tipShot = test::GrabAndSave(*tip, "startup_taken_port_tip.png");
    ASSERT_FALSE(tipShot.isNull());
    int lampPixels = 0;
    for (int y = 0; y < tipShot.height(); ++y)
        for (int x = 0; x < tipShot.width(); ++x) lampPixels += QColor(tipShot.pixel(x, y)) == QColor(160, 0, 0);
    EXPECT_EQ(lampPixels, 0);
    QToolTip::hideText();

    Stop(w);
    CloseAprs();
    AprsMode = 2;
    QDir::setCurrent(cwd);
    SetProgramFolder("");
    QSettings s("Vantrel", "Vantrel");
    s.remove("Settings");
}

// A network saved while the APRS feed held units, opened by the next start of the program: the
// feed finds its units in it again, and the first station heard takes one of them, not the unit
// the user named.
TEST(StartupApp, FeedUnitsOfASavedNetworkTakeTheFirstStationAfterANewStart) {
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    if (test::HasPortableSettings(bin)) GTEST_SKIP() << "portable settings in the program folder";
    const QString cwd = QDir::currentPath();
    test::PrepareProgramStart(bin);
    const std::string folder = test::TempDir() + "/feedstart/Área de Trabalho/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(folder)));
    const std::string path = folder + "rede APRS.net";
    {
        // Units 1..5 the user's bases, 10..20 the feed's stations but 16, which the user named.
        NetworkData net;
        net.Tables = MakeNetTables(1, 20, 1);
        for (int u = 1; u <= 20; ++u) {
            UnitRecord& r = net.Tables.Units[static_cast<size_t>(u)];
            if (u >= 6 && u <= 9) {
                r.Name = FixedWidthText("", UnitNameWidth);
                continue;
            }
            r.Name = FixedWidthText(u <= 5 ? "Base " + std::to_string(u) : u == 16 ? "Casa" : "PY2F" + std::to_string(u), UnitNameWidth);
            r.Lat = -23.5f + 0.01f * static_cast<float>(u);
            r.Lon = -46.5f;
            if (u >= 10 && u != 16) HoldUnitForFeed(r);
        }
        ASSERT_TRUE(test::WriteFileBytes(path, SerializeBinaryNetwork(net, NetFileExtras{})));
    }
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(SaveSettingValue("AprsMode", "1"));
    ASSERT_TRUE(SaveSettingValue("AprsHost", "127.0.0.1"));
    ASSERT_TRUE(SaveSettingValue("AprsPort", std::to_string(server.serverPort())));
    ASSERT_TRUE(SaveSettingValue("AprsServerKind", "1"));
    ASSERT_TRUE(SaveSettingValue("AprsMinUnit", "10"));
    ASSERT_TRUE(SaveSettingValue("AprsAcceptCalls", "*"));
    // Nothing of an earlier run.
    InitNetTables(1, 1, 1);
    ClearAprsHeard();
    AprsFirstFree = 0;

    frmMain* w = Start("\"" + path + "\"");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(NetFileName, path);
    ASSERT_EQ(Units.size(), 21u);
    // The server greets and sends one new station (bounded waits for what must happen).
    QElapsedTimer bound;
    bound.start();
    while (!server.hasPendingConnections() && bound.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    peer->write("# test server\r\nPY2NEW>APRS,WIDE1-1:!2330.00S/04630.00W>test\r\n");
    peer->flush();
    while (FindUnitByName("PY2NEW") < 0 && bound.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const int u = FindUnitByName("PY2NEW");
    EXPECT_GE(u, 10) << "a unit of the feed's";
    EXPECT_NE(u, 16) << "not the user's";
    EXPECT_EQ(TrimText(Units[16].Name), "Casa");
    for (int b = 1; b <= 5; ++b) EXPECT_EQ(TrimText(Units[static_cast<size_t>(b)].Name), "Base " + std::to_string(b));

    Stop(w);
    CloseAprs();
    AprsMode = 2;
    AprsAcceptCalls.clear();
    QDir::setCurrent(cwd);
    SetProgramFolder("");
    QSettings s("Vantrel", "Vantrel");
    s.remove("Settings");
}

}  // namespace
}  // namespace vantrel
