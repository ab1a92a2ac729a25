// The main program as a user runs it: the real start-up and the real application wiring, with
// only the UI services scripted. The hook audit checks that every hook the lower subsystems offer
// is installed by the wiring or listed below with the capability that will install it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QProcess>
#include <QMenu>
#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "../internet/loopback.h"
#include "../internet/tileplaces.h"
#include "app/vnwbra/appcommands.h"
#include "app/vnwbra/saveoffer.h"
#include "app/vnwbra/startup.h"
#include "app/vnwbra/wiring.h"
#include "live/aprs.h"
#include "aprsline.h"
#include "network/unitnames.h"
#include "live/livesources.h"
#include "live/livestate.h"
#include "live/frmDebug.h"
#include "live/frmGPS.h"
#include "live/udpchannel.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/recent.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "terrain/landcover.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/updatesite.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/frmCombine.h"
#include "coverage/frmCoverage.h"
#include "coverage/fresnel.h"
#include "coverage/frmFresnel.h"
#include "coverage/frmHorizon.h"
#include "coverage/frmInterference.h"
#include "coverage/frmVisual.h"
#include "routes/bestsites.h"
#include "routes/frmBestSites.h"
#include "routes/frmHaat.h"
#include "routes/frmRoute.h"
#include "pictools/frmFox.h"
#include "pictools/frmScale.h"
#include "pictools/frmObject.h"
#include "pictools/keepresult.h"
#include "pictools/mergehooks.h"
#include "pictools/objectfile.h"
#include "pictures/picopen.h"
#include "toolkit/controls.h"
#include "toolkit/picturebox.h"
#include "editors/frmNet.h"
#include "editors/frmUnit.h"
#include "internet/zipextract.h"
#include "link/frmLink.h"
#include "link/linkeval.h"
#include "mainwindow/frmMain.h"
#include "voidtable.h"
#include "mainwindow/polltimer.h"
#include "mainwindow/toolbar.h"
#include "pictures/legend.h"
#include "pictures/picopen.h"
#include "core/langtable.h"
#include "toolkit/frmAbout.h"
#include "editors/frmAntenna.h"
#include "link/linkbudget.h"
#include "network/antenna.h"
#include <QComboBox>
#include "network/moveunit.h"
#include "network/netfile.h"
#include "network/netopen.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/clipgeo.h"
#include "pictures/picmouse.h"
#include "pictures/pixelbuffer.h"
#include "pictures/frmPicPro.h"
#include "pictures/netoverlays.h"
#include "pictures/piclayout.h"
#include "pictures/siglayer.h"
#include "terrain/elevmap.h"
#include "terrain/extractmap.h"
#include "terrain/frmMapPro.h"
#include "terrain/landgrid.h"
#include "mainwindow/toolwindows.h"
#include "pictures/frmCustom.h"
#include "pictures/frmGrid.h"
#include "terrain/mapfile.h"
#include "terrain/maphistory.h"
#include "network/frmReport.h"
#include "pictures/frmFull.h"
#include "pictures/frmPrint.h"
#include "toolkit/printer.h"
#include "editors/frmManager.h"
#include "editors/frmNewNet.h"
#include "editors/frmSaveNet.h"
#include "pictools/frmDrawGrid.h"
#include "editors/netmanager.h"
#include "scripteddialog.h"
#include "scriptedkeep.h"
#include "runningprogram.h"
#include "testsupport.h"
#include "toolkit/appsetup.h"
#include "toolkit/modalrunner.h"
#include "view3d/flight.h"
#include "view3d/frm3Dpic.h"
#include "view3d/mappicture.h"
#include "pictures/drawmap.h"
#include "view3d/render3d.h"
#include "view3d/stereo.h"
#include "view3d/view3d.h"
#include "toolkit/qtuiservices.h"
#include "toolkit/raster.h"
#include "toolkit/vbkeys.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// The program started as `vnwbra` with no argument, on a private copy of the sample network (so a
// save never touches the program folder's sample), and ended again after each test.
class AppWiring : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = test::OwnProgramFolder();
        if (test::HasPortableSettings(bin_)) GTEST_SKIP() << "portable settings in the program folder";
        cwd_ = QDir::currentPath();
        test::PrepareProgramStart(bin_);
        static int run = 0;
        folder_ = test::TempDir() + "/wiring" + std::to_string(++run) + "/";
        ASSERT_TRUE(test::CopySamples(bin_, folder_));
        net_ = folder_ + "sample.net";
        IniPath.clear();
        SaveSettingValue("LastProject", net_);
        ScriptedUi().Clear();
        PrepareApplication(*qApp);
    }

    // Runs the real start-up (its pauses let events through without waiting).
    StartupResult Start(const std::string& commandLine = "") {
        StartupSeams seams = DefaultStartupSeams();
        seams.pause = [](double) { DoEvents(); };
        StartupResult r = StartUp(commandLine, seams);
        main_ = r.mainWindow;
        return r;
    }

    void TearDown() override {
        ScriptedUi().Clear();
        test::CloseRunningProgram(main_, cwd_);
    }

    // The exit as File > "Sair" asks for it; true when the program would end.
    bool Exit(std::vector<int> answers) {
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = std::move(answers);
        main_->settingsWriter = [](const std::string&, const std::string&) {};
        main_->mnuFileExit->trigger();
        return !main_->CloseCancelled;
    }

    // Arquivo > "Propriedades do mapa" filled as the README says (a square of sizePx pixels); null
    // when the dialog did not open.
    frmMapPro* OpenReadmeExtraction(int sizePx) {
        main_->Commands.Action("mnuFileMap")->trigger();
        frmMapPro* pro = MapPropertiesWindow();
        if (!pro) return nullptr;
        const QString dec = QLocale::system().decimalPoint();
        SetText(pro->Text1, QStringLiteral("-43.1").replace(QLatin1Char('.'), dec));
        SetText(pro->Text2, QStringLiteral("-22.7").replace(QLatin1Char('.'), dec));
        SetText(pro->Text6, QStringLiteral("60"));
        SetText(pro->Text3, QString::number(sizePx));
        SetText(pro->Text4, QString::number(sizePx));
        pro->Combo1(0)->setCurrentIndex(pro->Combo1(0)->findText(QStringLiteral("SRTM")));
        SetText(pro->Text7(0), PathToQ(bin_ + "samples/srtm/"));
        return pro;
    }
    // That extraction run to its end; false when it did not finish.
    bool ExtractReadmeMap() {
        frmMapPro* pro = OpenReadmeExtraction(200);
        if (!pro) return false;
        ScriptedUi().Clear();
        pro->Command5->click();
        return LangToUtf8(StatusText()) == "Finalizado.";
    }

    std::string bin_, folder_, net_;
    QString cwd_;
    QPointer<frmMain> main_;
};

// ---- The hook audit ----

// What the audit knows of one hook: installed by the wiring, left empty on purpose (its empty
// form is the designed behaviour), or left for a capability still to come.
struct HookRow {
    std::string name;
    bool installed;
    std::string laterCapability;  // "" when the wiring must install it
    // Installed with what the program does without the capability (no feed, nothing sent, "not in
    // this version"): listed with the capability that replaces it, not counted as done.
    bool standIn = false;
};

constexpr size_t kFn = sizeof(std::function<void()>);

// The system provider lists the print queues and, beside them, the PDF file printer.
bool OffersPdfFilePrinter() {
    const std::vector<std::string> names = PrinterNames();
    return std::find(names.begin(), names.end(), PdfFilePrinterName()) != names.end();
}

// Every step of the real start-up is bound.
std::vector<HookRow> StartupSeamRows() {
    static_assert(sizeof(StartupSeams) == 29 * kFn);
    const StartupSeams s = DefaultStartupSeams();
    return {
        {"StartupSeams.recoverUpdate", bool(s.recoverUpdate), ""},
        {"StartupSeams.portableSettings", bool(s.portableSettings), ""},
        {"StartupSeams.languageIndex", bool(s.languageIndex), ""},
        {"StartupSeams.showSplash", bool(s.showSplash), ""},
        {"StartupSeams.pause", bool(s.pause), ""},
        {"StartupSeams.supportVersion", bool(s.supportVersion), ""},
        {"StartupSeams.messageBox", bool(s.messageBox), ""},
        {"StartupSeams.selectGrid", bool(s.selectGrid), ""},
        {"StartupSeams.createMainWindow", bool(s.createMainWindow), ""},
        {"StartupSeams.showMainWindow", bool(s.showMainWindow), ""},
        {"StartupSeams.startPolling", bool(s.startPolling), ""},
        {"StartupSeams.isWine", bool(s.isWine), ""},
        {"StartupSeams.programFolderFiles", bool(s.programFolderFiles), ""},
        {"StartupSeams.readSettings", bool(s.readSettings), ""},
        {"StartupSeams.restoreRecentFiles", bool(s.restoreRecentFiles), ""},
        {"StartupSeams.readMapLinks", bool(s.readMapLinks), ""},
        {"StartupSeams.chooseAntennaFolder", bool(s.chooseAntennaFolder), ""},
        {"StartupSeams.checkForUpdate", bool(s.checkForUpdate), ""},
        {"StartupSeams.resetBusyMode", bool(s.resetBusyMode), ""},
        {"StartupSeams.openNetwork", bool(s.openNetwork), ""},
        {"StartupSeams.openPicture", bool(s.openPicture), ""},
        {"StartupSeams.sampleNetwork", bool(s.sampleNetwork), ""},
        {"StartupSeams.pictureWindowState", bool(s.pictureWindowState), ""},
        {"StartupSeams.cursorReadout", bool(s.cursorReadout), ""},
        {"StartupSeams.startLiveSources", bool(s.startLiveSources), ""},
        {"StartupSeams.colourTables", bool(s.colourTables), ""},
        {"StartupSeams.readLateSettings", bool(s.readLateSettings), ""},
        {"StartupSeams.finish", bool(s.finish), ""},
        {"StartupSeams.runJobFile", bool(s.runJobFile), ""},
    };
}

// The one closer of the two tool windows, tried: with the elevation matrix and the radio link
// window open, both are closed afterwards.
bool ClosesMatrixAndLinkWindows() {
    const PictureHooks& p = PicHooks();
    const CursorReadoutHooks& r = ReadoutHooks();
    if (!p.closeMatrixAndLinkWindows || !p.showLinkWindow || !r.elevationMatrixOn || !r.elevationMatrixOn()) return false;
    WiredCursorReadout(-47.01f, -22.52f, false);
    p.showLinkWindow(1, 2);
    QApplication::processEvents();
    if (!ElevationMatrixWindow() || !LinkWindowShown()) return false;
    p.closeMatrixAndLinkWindows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ElevationMatrixWindow() == nullptr && !LinkWindowShown();
}

TEST_F(AppWiring, EveryHookIsInstalledOrListedWithTheCapabilityThatWillInstallIt) {
    Start();
    ASSERT_NE(main_, nullptr);

    // A new member of a hook struct changes its size: it then needs a row below.
    static_assert(sizeof(MainWindowHooks) == 19 * kFn);
    static_assert(sizeof(PictureHooks) == 15 * kFn);
    static_assert(sizeof(MapProHooks) == 5 * kFn);
    static_assert(sizeof(ExtractMapHooks) == 14 * kFn);
    static_assert(sizeof(NetOverlayHooks) == 4 * kFn + sizeof(void*));
    static_assert(sizeof(CursorReadoutHooks) == 8 * kFn);
    static_assert(sizeof(MoveUnitHooks) == 3 * kFn);
    static_assert(sizeof(LiveSourceHooks) == 6 * kFn);
    static_assert(sizeof(NetOpenHooks) == 5 * kFn);
    static_assert(sizeof(MapFileHooks) == 1 * kFn);
    static_assert(sizeof(PicProHooks) == 5 * kFn);
    static_assert(sizeof(LinkWindowHooks) == 8 * kFn);
    static_assert(sizeof(CoverageDialogHooks) == 1 * kFn);
    static_assert(sizeof(BusyHookState) == 4);

    const MainWindowHooks& m = MainHooks();
    const PictureHooks& p = PicHooks();
    const MapProHooks& mp = MapProHook();
    const ExtractMapHooks& x = ExtractHooks();
    const NetOverlayHooks& o = NetOverlays();
    const CursorReadoutHooks& r = ReadoutHooks();
    const MoveUnitHooks& mv = MoveHooks();
    const NetOpenHooks& no = CurrentNetOpenHooks();
    const PicProHooks& pp = PicProHook();
    const BusyHookState busy = InstalledBusyHooks();
    const std::string designed = "-";  // empty on purpose: the built-in behaviour runs

    const std::vector<HookRow> rows = {
        {"MainHooks.closeAllFiles", bool(m.closeAllFiles), ""},
        {"MainHooks.offerSave", bool(m.offerSave), ""},
        {"MainHooks.closeInternetSession", bool(m.closeInternetSession), ""},
        {"MainHooks.layoutToolbar", bool(m.layoutToolbar), ""},
        {"MainHooks.lockUi", bool(m.lockUi), ""},
        {"MainHooks.redrawCurrentPicture", bool(m.redrawCurrentPicture), ""},
        {"MainHooks.splashShown", bool(m.splashShown), ""},
        {"MainHooks.appendSplashDot", bool(m.appendSplashDot), ""},
        {"MainHooks.splashStatusLine", bool(m.splashStatusLine), ""},
        {"MainHooks.setSplashStatusLine", bool(m.setSplashStatusLine), ""},
        {"MainHooks.hidePictureInfoLabels", bool(m.hidePictureInfoLabels), ""},
        {"MainHooks.drawUnit", bool(m.drawUnit), ""},
        {"MainHooks.redrawNetworks", bool(m.redrawNetworks), ""},
        {"MainHooks.linkWindowShown", bool(m.linkWindowShown), ""},
        {"MainHooks.recomputeLink", bool(m.recomputeLink), ""},
        {"MainHooks.lampDoubleClick", bool(m.lampDoubleClick), ""},
        {"MainHooks.languageSwitch", bool(m.languageSwitch), ""},
        {"MainHooks.elevationMatrixToggled", bool(m.elevationMatrixToggled), ""},
        {"MainHooks.loadPrevious", bool(m.loadPrevious), ""},

        {"PicHooks.cursorReadout", bool(p.cursorReadout), ""},
        {"PicHooks.cursorState", bool(p.cursorState), ""},
        {"PicHooks.clearFixedStations", bool(p.clearFixedStations), ""},
        {"PicHooks.clearNetOverlays", bool(p.clearNetOverlays), ""},
        {"PicHooks.moveStereoMarks", bool(p.moveStereoMarks), ""},
        {"PicHooks.objectPickMode", bool(p.objectPickMode), ""},
        {"PicHooks.objectEditor", bool(p.objectEditor), ""},
        {"PicHooks.paintUnits", bool(p.paintUnits), ""},
        {"PicHooks.mouseCoordinatesOn", bool(p.mouseCoordinatesOn), ""},
        {"PicHooks.showLinkWindow", bool(p.showLinkWindow), ""},
        {"PicHooks.closeMatrixAndLinkWindows (closes both)", ClosesMatrixAndLinkWindows(), ""},
        {"LinkHooks.mainWindow", bool(LinkHooks().mainWindow), ""},
        {"LinkHooks.showAntennaViewer", bool(LinkHooks().showAntennaViewer), ""},
        {"LinkHooks.viewFromUnit", bool(LinkHooks().viewFromUnit), ""},
        {"LinkHooks.animateViewFromUnit", bool(LinkHooks().animateViewFromUnit), ""},
        {"LinkHooks.playFlight", bool(LinkHooks().playFlight), ""},
        {"LinkHooks.showObserveOptions", bool(LinkHooks().showObserveOptions), ""},
        {"LinkHooks.closeAnimationWindow", bool(LinkHooks().closeAnimationWindow), ""},
        {"LinkHooks.setDrawToNewPicture", bool(LinkHooks().setDrawToNewPicture), ""},
        {"PicHooks.aprsFeedOn", bool(p.aprsFeedOn), ""},
        {"PicHooks.aprsHeard", bool(p.aprsHeard), ""},
        {"PicHooks.infoLabelShown", bool(p.infoLabelShown), ""},
        {"PicHooks.unitDoubleClick", bool(p.unitDoubleClick), ""},

        {"MapProHook.mainWindow", bool(mp.mainWindow), ""},
        {"MapProHook.units", bool(mp.units), ""},
        {"MapProHook.cursorPosition", bool(mp.cursorPosition), ""},
        {"MapProHook.showWorldMap", bool(mp.showWorldMap), ""},
        {"MapProHook.coordinateEntry", bool(mp.coordinateEntry), ""},

        {"ExtractHooks.hideDialog", bool(x.hideDialog), ""},
        {"ExtractHooks.closeDialog", bool(x.closeDialog), ""},
        {"ExtractHooks.optionsMenuCaption", bool(x.optionsMenuCaption), ""},
        {"ExtractHooks.internetItemCaption", bool(x.internetItemCaption), ""},
        {"ExtractHooks.showDataSourceOptions", bool(x.showDataSourceOptions), ""},
        {"ExtractHooks.adjustUnitAltitudes", bool(x.adjustUnitAltitudes), ""},
        {"ExtractHooks.drawMapPicture", bool(x.drawMapPicture), ""},
        {"ExtractHooks.newMapReplacesNetDrawing", bool(x.newMapReplacesNetDrawing), ""},
        {"ExtractHooks.mergePictures", bool(x.mergePictures), ""},
        {"WebTilesMerge (merge dialog)", bool(WebTilesMerge), ""},
        {"MapSheetsMerge (merge dialog)", bool(MapSheetsMerge), ""},
        {"ExtractHooks.greyCurrentPicture", bool(x.greyCurrentPicture), ""},
        {"ExtractHooks.redrawNetworks", bool(x.redrawNetworks), ""},
        {"ExtractHooks.prepareMapColors", bool(x.prepareMapColors), ""},
        {"ExtractHooks.autoRedrawOn", bool(x.autoRedrawOn), ""},
        {"ExtractHooks.unitsUpperBound", bool(x.unitsUpperBound), ""},

        {"NetOverlays.evaluateLinks", bool(o.evaluateLinks), ""},
        {"NetOverlays.latLonToPixel3D", bool(o.latLonToPixel3D), ""},
        {"NetOverlays.hideLinkLine", bool(o.hideLinkLine), ""},
        {"NetOverlays.autoRedrawOff", bool(o.autoRedrawOff), ""},
        {"NetOverlays.icons", o.icons != nullptr, designed},

        {"ReadoutHooks.setField", bool(r.setField), ""},
        {"ReadoutHooks.getField", bool(r.getField), ""},
        {"ReadoutHooks.elevationMatrixOn", bool(r.elevationMatrixOn), ""},
        {"ReadoutHooks.elevationMatrixZoom", bool(r.elevationMatrixZoom), ""},
        {"ReadoutHooks.showElevationMatrix", bool(r.showElevationMatrix), ""},
        {"ReadoutHooks.setElevationMatrixPicture", bool(r.setElevationMatrixPicture), ""},
        {"ReadoutHooks.latLonToPixel3D", bool(r.latLonToPixel3D), ""},
        {"ReadoutHooks.scrollPicturesToCursor", bool(r.scrollPicturesToCursor), ""},

        {"MoveHooks.drawUnits", bool(mv.drawUnits), ""},
        {"MoveHooks.markUnitsMoved", bool(mv.markUnitsMoved), ""},
        {"MoveHooks.sendPosition", bool(mv.sendPosition), ""},

        {"NetOpenHooks.screenSize", bool(no.screenSize), designed},
        {"NetOpenHooks.openMap", bool(no.openMap), designed},
        {"NetOpenHooks.openPicture", bool(no.openPicture), ""},
        {"NetOpenHooks.showNetwork", bool(no.showNetwork), ""},
        {"NetOpenHooks.focusFirstPicture", bool(no.focusFirstPicture), ""},

        {"MapFileHooks.prepareMapColors", bool(CurrentMapFileHooks().prepareMapColors), ""},

        {"PicProHook.showColorScale", bool(pp.showColorScale), ""},
        {"PicProHook.stereoPicture", bool(pp.stereoPicture), ""},
        {"PicProHook.setNew3DPicture", bool(pp.setNew3DPicture), ""},
        {"PicProHook.findMapPicture", bool(pp.findMapPicture), ""},
        {"PicProHook.show3DPictureDialog", bool(pp.show3DPictureDialog), ""},

        {"Busy.taskSizes", busy.taskSizes, ""},
        {"Busy.clearOverlays", busy.clearOverlays, ""},
        {"Busy.abortDownload", busy.abortDownload, ""},
        {"Busy.netDrawing", busy.netDrawing, ""},
        {"MapHistoryHost", InstalledMapHistoryHost() != nullptr, ""},
        {"LandGrid.hideNetworkOverlays", HideNetworkOverlaysHookSet(), ""},
        {"SignalLayer.sUnit", SUnitHookSet(), ""},
        {"Unzip.inputBox", InputBoxSet(), ""},
        {"PictureHost", GetPictureHost() != nullptr, ""},
        {"AntennaViewer", AntennaViewerSet(), ""},
        {"CovDialogHooks.showColorScale", bool(CovDialogHooks().showColorScale), ""},

        {"PrinterProvider (system queues and \"Arquivo PDF\")", OffersPdfFilePrinter(), ""},
        {"LaterStartup.checkForUpdate", bool(LaterStartup().checkForUpdate), ""},
        {"LaterStartup.startLivePositions", bool(LaterStartup().startLivePositions), ""},
        {"LiveHooks.setLampVisible", bool(LiveHooks().setLampVisible), ""},
        {"LiveHooks.setLampColour", bool(LiveHooks().setLampColour), ""},
        {"LiveHooks.setTimerInterval", bool(LiveHooks().setTimerInterval), ""},
        {"LiveHooks.setLampTip", bool(LiveHooks().setLampTip), ""},
        {"LiveHooks.pollAprs", bool(LiveHooks().pollAprs), ""},
        {"LiveHooks.holdAprsDisplay", bool(LiveHooks().holdAprsDisplay), ""},
        {"LivePositionSources", &LiveSources() == &TheLivePositions(), ""},
        {"LaterStartup.connectAprs", bool(LaterStartup().connectAprs), ""},
    };
    std::vector<HookRow> allRows = rows;
    for (const HookRow& row : StartupSeamRows()) allRows.push_back(row);

    std::set<std::string> later;
    for (const HookRow& row : allRows) {
        SCOPED_TRACE(row.name);
        if (row.standIn) {
            EXPECT_TRUE(row.installed) << "the stand-in keeps today's behaviour until its capability";
            later.insert(row.laterCapability + " (stand-in installed)");
            continue;
        }
        if (row.laterCapability.empty()) {
            EXPECT_TRUE(row.installed) << "installed by nothing, and no capability is listed for it";
        } else if (row.laterCapability != designed) {
            EXPECT_FALSE(row.installed) << "installed now: take it off the list of later capabilities";
        }
        if (!row.installed && row.laterCapability != designed) later.insert(row.laterCapability);
    }
    std::string list;
    for (const std::string& c : later) list += "  " + c + "\n";
    std::printf("Hooks left for later capabilities:\n%s", list.c_str());
}

// Every menu item has its handler, or is greyed with the capability that will bind it listed.
TEST_F(AppWiring, EveryMenuItemIsBoundOrGreyedWithTheCapabilityThatWillBindIt) {
    Start();
    ASSERT_NE(main_, nullptr);
    CommandRegistry& reg = main_->Commands;
    std::map<std::string, std::vector<std::string>> later;
    for (const std::string& name : reg.Names()) {
        if (reg.IsSubmenu(name)) continue;
        SCOPED_TRACE(name);
        if (reg.Bound(name)) {
            EXPECT_TRUE(reg.Pending(name).empty());
            continue;
        }
        EXPECT_FALSE(reg.Pending(name).empty()) << "bound by nothing, and no capability is listed for it";
        EXPECT_FALSE(reg.Action(name)->isEnabled());
        later[reg.Pending(name)].push_back(name);
    }
    // The picture merge and the derived pictures are reached from the Edit menu.
    for (const char* name : {"mnuEditMerge", "mnuFitpic", "mnuRot", "mnuProject", "mnuOrtho"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(reg.Bound(name));
    }
    std::string list;
    for (const auto& [capability, names] : later) {
        list += "  " + capability + ":";
        for (const std::string& n : names) list += " " + n;
        list += "\n";
    }
    std::printf("Menu items left for later capabilities:\n%s", list.c_str());
}

// "Imagem 3D" of the picture properties: the 3D picture dialog for a new picture, its "Mostrar"
// drawing the 3D picture of the map; the cursor then shows on it.
TEST_F(AppWiring, Imagem3DMakesA3DPictureOfTheMapAndTheCursorShowsOnIt) {
    Start();
    ASSERT_NE(main_, nullptr);
    ScriptedUi().msgAnswers = {mb::Yes};   // compose the map picture when none is open
    const size_t before = PictureWindows().size();
    std::string title;
    SetModalRunner([&](QDialog& d) {
        if (d.objectName() != "frm3Dpic") return int(QDialog::Rejected);
        title = FromQ(d.windowTitle());
        auto& dialog = static_cast<frm3Dpic&>(d);
        SetText(dialog.Text1, std::string("400"));
        SetText(dialog.Text2, std::string("300"));
        dialog.Command1_Click();
        return dialog.result();
    });
    {
        frmPicPro pro(main_);
        pro.Command3_Click();
    }
    SetModalRunner(nullptr);
    EXPECT_EQ(title, L("Propriedades da nova imagem 3D"));
    ASSERT_GT(PictureWindows().size(), before);
    frmPic* pic = PictureWindows().back();
    EXPECT_EQ(pic->Pictype, pictype::View3D);
    EXPECT_EQ(BusyState, 0);
    ASSERT_NE(pic->dib, nullptr);
    const QImage shown = pic->Picture1->image();
    ASSERT_EQ(shown.size(), QSize(400, 300));
    ASSERT_TRUE(shown.save(QString::fromStdString(test::ArtifactDir() + "/app_view3d.png")));
    int painted = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) painted += shown.pixel(x, y) != qRgb(128, 128, 128);
    EXPECT_GT(painted, 20000);
    // The cursor at the map's centre: the 3D picture's cross line stands over it.
    pic->Line1().visible = false;
    CursorReadout(MapHeader.MapCenterLon, MapHeader.MapCenterLat, false);
    EXPECT_TRUE(pic->Line1().visible);
    EXPECT_NEAR(pic->Line1().x1, pic->ofx, 3);
}

// The picture properties' "Estéreo" on the sample map: the stereo picture shows in its window
// (red and cyan apart on the hill, the same grey on the plain), is the window's picture, and a
// click on it shows the marks.
TEST_F(AppWiring, EstereoShowsAndKeepsTheStereoPictureOfTheSampleMap) {
    Start();
    ASSERT_NE(main_, nullptr);
    // A composed map picture: its colour bands show one colour over the plain.
    DrawToNewPicture = true;
    ASSERT_TRUE(DrawMapPicture(nullptr));
    DrawToNewPicture = false;
    ASSERT_TRUE(FindMapPicture());
    frmPic* map = CurrentPicture.data();
    {
        frmPicPro pro(main_);
        pro.Command6_Click();
    }
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Finalizado."));
    frmPic* stereo = CurrentPicture.data();
    ASSERT_NE(stereo, nullptr);
    ASSERT_NE(stereo, map);
    ASSERT_TRUE(IsStereoPicture(*stereo));
    ASSERT_NE(stereo->dib, nullptr) << "the stereo picture is the window's picture";
    EXPECT_FALSE(stereo->Picture1->isHidden());
    QApplication::processEvents();
    const QPoint at = stereo->Picture1->mapTo(stereo, QPoint(0, 0));
    const QImage seen = stereo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(seen.save(QString::fromStdString(test::ArtifactDir() + "/app_stereo.png")));
    const QImage& box = stereo->Picture1->image();
    // The hill: around the highest grid point the eyes see different things. The plain: where
    // the ground lies near the base altitude all around, both eyes see the same grey.
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    int topX = 0, topY = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (ElevGrid.At(x, y) > ElevGrid.At(topX, topY)) topX = x, topY = y;
    auto pixelOf = [&](int gx, int gy) {
        return QPoint(gx * box.width() / W, (H - 1 - gy) * box.height() / H) + at;
    };
    int apart = 0;
    for (int dx = -15; dx <= 15; ++dx) {
        const QPoint p = pixelOf(std::clamp(topX + dx, 0, W - 1), topY);
        if (!seen.rect().contains(p)) continue;
        const QRgb c = seen.pixel(p);
        apart += qRed(c) != qGreen(c);
        EXPECT_EQ(qGreen(c), qBlue(c));
    }
    EXPECT_GT(apart, 3);
    // The plateau away from the hill and the valley, where the ground (the map alone) shows one
    // colour for some pixels around: both eyes see the same grey there.
    const QImage flat = BitmapToImage(GroundTexture(*map)).convertToFormat(QImage::Format_RGB32);
    int plain = 0;
    for (int y = 8; y < H - 8; y += 2)
        for (int x = 8; x < W - 8; x += 2) {
            const double hill = std::hypot((x - 0.70 * W) / 22.0, (y - 0.65 * H) / 20.0);
            const double u = ((x - 0.30 * W) + (y - 0.35 * H)) / std::sqrt(2.0);
            const double v = ((x - 0.30 * W) - (y - 0.35 * H)) / std::sqrt(2.0);
            if (hill < 3.5 || std::hypot(u / 55.0, v / 9.0) < 3.5) continue;
            const QPoint p = pixelOf(x, y);
            if (!seen.rect().contains(p) || !flat.rect().contains(p - at)) continue;
            // Even: the ground's colour within a few levels for 8 pixels either side (the map's
            // shading never stands quite still), so both eyes' greys lie within as much.
            constexpr int kLevels = 3;
            const QRgb centre = flat.pixel(p - at);
            bool uniform = true;
            for (int d = -8; d <= 8 && uniform; ++d) {
                const QPoint q = p - at + QPoint(d, 0);
                if (!flat.rect().contains(q)) {
                    uniform = false;
                    break;
                }
                const QRgb o = flat.pixel(q);
                uniform = std::abs(qRed(o) - qRed(centre)) <= kLevels && std::abs(qGreen(o) - qGreen(centre)) <= kLevels &&
                          std::abs(qBlue(o) - qBlue(centre)) <= kLevels;
            }
            if (!uniform) continue;
            const QRgb c = seen.pixel(p);
            EXPECT_LE(std::abs(qRed(c) - qGreen(c)), kLevels) << x << "," << y;
            EXPECT_EQ(qGreen(c), qBlue(c)) << x << "," << y;
            ++plain;
        }
    EXPECT_GT(plain, 0) << "no plain found on the sample map";

    // A click on the picture: the red and the cyan mark show around the point.
    StereoMarks = StereoMarkState{0, 0, 6};
    QTest::mouseClick(stereo->Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
    QApplication::processEvents();
    const QImage marked = stereo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(marked.save(QString::fromStdString(test::ArtifactDir() + "/app_stereo_marks.png")));
    EXPECT_EQ(StereoMarks.x, 60);
    EXPECT_EQ(StereoMarks.y, 50);
    const ShapeControl& red = stereo->Shape1(0);
    const ShapeControl& cyan = stereo->Shape1(1);
    ASSERT_TRUE(red.visible);
    const QRgb onRed = marked.pixel(at + QPoint(red.left + red.width - 1, red.top + 4));
    const QRgb onCyan = marked.pixel(at + QPoint(cyan.left, cyan.top + 4));
    EXPECT_EQ(qRed(onRed), 255);
    EXPECT_EQ(qGreen(onCyan), 255);
    EXPECT_EQ(qBlue(onCyan), 255);
    EXPECT_NE(marked, seen);
}

// The 3D picture of the sample map with relief 10 seen 70 degrees from the vertical: the hill
// stands above the plateau, its contour rings drawn around it.
// The link window's Observe on two sample units: the view drawn into the window's own picture
// and, stereo, into a new view window; no message box on the way.
TEST_F(AppWiring, ObserveInTheLinkWindowDrawsTheViewFromAUnit) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(FindMapPicture());
    ScriptedUi().prompts.clear();
    frmLink* link = ShowLinkWindowFor(1, 2);
    ASSERT_NE(link, nullptr);
    QApplication::processEvents();
    ASSERT_NE(link->Picture1, nullptr);
    const QImage before = link->Picture1->image().copy();
    link->menu21_Click(3);  // Observe at 20 degrees
    EXPECT_EQ(BusyState, 0);
    const QImage& view = link->Picture1->image();
    EXPECT_NE(view, before);
    // Seen from the hill, looking down: the top row is the ground beyond the map (or the sky),
    // the bottom row the map picture's ground.
    const uint32_t top = view.pixel(3, 3) & 0xFFFFFF;
    EXPECT_TRUE(top == 0x146414u || top == 0xA6CAF0u) << std::hex << top;
    const uint32_t bottom = view.pixel(view.width() / 2, view.height() - 2) & 0xFFFFFF;
    EXPECT_NE(bottom, 0x146414u);
    EXPECT_NE(bottom, 0xA6CAF0u);
    test::GrabAndSave(*link, "app_link_observe.png");
    const size_t pictures = PictureWindows().size();
    link->menu21_Click(7);  // stereo in a new window (the link window closes)
    QApplication::processEvents();  // the view runs once the menu's event has returned
    EXPECT_EQ(BusyState, 0);
    ASSERT_EQ(PictureWindows().size(), pictures + 1);
    frmPic* made = PictureWindows().back();
    EXPECT_EQ(made->Pictype, pictype::UnitView);
    EXPECT_NE(made->dib, nullptr);
    for (const auto& p : ScriptedUi().prompts) EXPECT_NE(p.kind, "msgbox") << p.text;
    test::GrabAndSave(*made, "app_unitview_stereo.png");
}

// How many message boxes the scripted answers saw.
int MessageBoxesAsked() {
    int n = 0;
    for (const auto& p : ScriptedUi().prompts) n += p.kind == "msgbox";
    return n;
}

bool IsSkyOrBeyond(uint32_t p) { return p == 0xA6CAF0u || p == 0x146414u; }

// A window that shows its whole picture, or a scroll bar for each side that does not fit, and
// that takes no more room than its picture needs; the grab shows the picture's own pixels at
// the top left.
void ExpectShowsItsPicture(frmPic& w, const std::string& shot) {
    QApplication::processEvents();
    const QImage seen = test::GrabAndSave(w, shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(seen.isNull());
    const QImage& picture = w.Picture1->image();
    const bool wide = picture.width() > w.width(), tall = picture.height() > w.height();
    // Each side either holds the picture beside the other side's scroll bar, or scrolls.
    const int barW = w.VScroll1->isVisible() ? kScrollBarThickness : 0, barH = w.HScroll1->isVisible() ? kScrollBarThickness : 0;
    EXPECT_TRUE(picture.width() <= w.width() - barW || w.HScroll1->isVisible());
    EXPECT_TRUE(picture.height() <= w.height() - barH || w.VScroll1->isVisible());
    QMdiSubWindow* sub = w.SubWindow();
    ASSERT_NE(sub, nullptr);
    const QRect room = sub->mdiArea()->viewport()->rect();
    // Not the small default box: the frame fills the room on each side the picture overflows,
    // holds the picture on each side it does not, and lies wholly inside the room.
    if (wide) EXPECT_EQ(sub->width(), room.width());
    else EXPECT_GE(w.width(), picture.width());
    if (tall) EXPECT_EQ(sub->height(), room.height());
    else EXPECT_GE(w.height(), picture.height());
    EXPECT_TRUE(room.contains(sub->geometry())) << "inside the document area";
    // The part of the picture in view (scrolled or not) is what the grab shows there.
    const QPoint at = w.Picture1->mapTo(&w, QPoint(0, 0));
    const int x0 = std::max(0, -at.x()), x1 = std::min(picture.width(), std::min(seen.width(), w.width() - barW) - at.x());
    const int y0 = std::max(0, -at.y()), y1 = std::min(picture.height(), std::min(seen.height(), w.height() - barH) - at.y());
    ASSERT_GT(x1 - x0, 100);
    ASSERT_GT(y1 - y0, 100);
    int differ = 0;
    for (int y = y0; y < y1; y += 3)
        for (int x = x0; x < x1; x += 3)
            differ += (seen.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
}

// The link window's Observe at 20 degrees on the sample: the view in the window's own picture,
// no question asked, sky above and the map's ground below in the grab.
TEST_F(AppWiring, ObserveOnTheSampleDrawsTheViewWithoutAskingToCompose) {
    Start();
    ASSERT_NE(main_, nullptr);
    // Any question from here on is answered No: a compose question would end the view.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No, mb::No, mb::No};
    ASSERT_TRUE(FindMapPicture()) << "the sample picture is a map picture of the sample map";
    EXPECT_EQ(MessageBoxesAsked(), 0);
    frmLink* link = ShowLinkWindowFor(1, 2);
    ASSERT_NE(link, nullptr);
    QApplication::processEvents();
    const QImage before = link->Picture1->image().copy();
    link->menu21_Click(3);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(MessageBoxesAsked(), 0) << "no compose question";
    const QImage& view = link->Picture1->image();
    EXPECT_NE(view, before);
    const QImage seen = test::GrabAndSave(*link, "app_views_observe_sample.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(seen.isNull());
    const QPoint at = link->Picture1->mapTo(link, QPoint(0, 0));
    EXPECT_TRUE(IsSkyOrBeyond(seen.pixel(at + QPoint(3, 3)) & 0xFFFFFF));
    int ground = 0;
    for (int x = 2; x < view.width() - 2; x += 4)
        ground += !IsSkyOrBeyond(seen.pixel(at + QPoint(x, view.height() - 3)) & 0xFFFFFF);
    EXPECT_GT(ground, view.width() / 8) << "the map's ground below";
}

// "Janela Grande": a new view window the size of its picture within the document area, the
// rest behind scroll bars; the same for a new 3D picture, small and large.
TEST_F(AppWiring, TheBigViewAndA3DPictureOpenAtTheirPicturesSize) {
    Start();
    ASSERT_NE(main_, nullptr);
    // Any question from here on is answered No: a compose question would end the view.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No, mb::No, mb::No};
    frmLink* link = ShowLinkWindowFor(1, 2);
    ASSERT_NE(link, nullptr);
    QApplication::processEvents();
    const size_t before = PictureWindows().size();
    link->menu21_Click(6);
    QApplication::processEvents();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(MessageBoxesAsked(), 0) << "no compose question";
    ASSERT_EQ(PictureWindows().size(), before + 1);
    frmPic* big = PictureWindows().back();
    ASSERT_EQ(big->Pictype, pictype::UnitView);
    ASSERT_NE(big->dib, nullptr);
    ExpectShowsItsPicture(*big, "app_views_big_window.png");

    for (QSize size : {QSize(300, 220), QSize(2000, 1500)}) {
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(FindMapPicture());
        Set3DParams(false);
        View3D.width = static_cast<int16_t>(size.width());
        View3D.height = static_cast<int16_t>(size.height());
        View3D.ofx = size.width() / 2.0f;
        View3D.ofy = size.height() / 2.0f;
        New3DPicture = true;
        Draw3DPicture();
        frmPic* pic = PictureWindows().back();
        ASSERT_EQ(pic->Pictype, pictype::View3D);
        ASSERT_EQ(pic->Picture1->image().size(), size);
        ExpectShowsItsPicture(*pic, "app_views_3d_" + std::to_string(size.width()) + ".png");
    }
}

// The link window's Observe items picked with the keyboard in the opened menu, inside a running
// event loop as the program runs them, with the window events let through where the program lets
// them through.
class LinkObserveMenu : public AppWiring {
protected:
    void SetUp() override {
        AppWiring::SetUp();
        ScriptedUi().yieldAction = [] { QApplication::processEvents(QEventLoop::AllEvents, 5); };
    }
    void TearDown() override {
        ScriptedUi().yieldAction = nullptr;
        AppWiring::TearDown();
    }

    // The Observe submenu of the window.
    static QMenu* ObserveMenu(frmLink* link) {
        for (QMenu* m : link->findChildren<QMenu*>())
            if (m->menuAction() == link->menu2[9]) return m;
        return nullptr;
    }

    // Opens the link window on units 1 and 2, pops its Observe menu up and presses Return on item
    // index; the queued work then runs in the same loop. destroyedInDelivery tells whether the
    // link window went while the key event was being delivered.
    void PickObserveItem(int index) {
        frmLink* link = ShowLinkWindowFor(1, 2);
        ASSERT_NE(link, nullptr);
        QApplication::processEvents();
        QMenu* observe = ObserveMenu(link);
        ASSERT_NE(observe, nullptr);
        bool delivering = false;
        destroyed = false;
        destroyedInDelivery = false;
        const QMetaObject::Connection watch = QObject::connect(link, &QObject::destroyed, [this, &delivering] {
            destroyed = true;
            destroyedInDelivery = delivering;
        });
        QEventLoop loop;
        QPointer<QMenu> menu(observe);
        QAction* item = link->menu21[static_cast<size_t>(index)];
        QTimer::singleShot(0, [&] {
            menu->popup(QPoint(20, 20));
            menu->setActiveAction(item);
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            delivering = true;
            QApplication::sendEvent(menu, &key);
            delivering = false;
            // The queued view runs before this quit.
            QTimer::singleShot(0, [&loop] { loop.quit(); });
        });
        loop.exec();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QObject::disconnect(watch);
    }

    // The map pictures FindMapPicture would take, closed: the next view asks to compose one.
    void CloseMapPictures() {
        for (frmPic* w : PictureWindows())
            if (w->Pictype == pictype::Map && w->Source != WorldMapTitle()) w->CloseWindow();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool destroyed = false, destroyedInDelivery = false;
};

// "Janela Grande" and "Visão Estereoscópica" of the Observe submenu, without a map picture ("Sim"
// to composing one) and with one: the link window unloads, is destroyed only after the menu's key
// event was delivered, and the view is drawn into a new view window and committed. The link
// window opened again draws a view in its own picture.
// "Janela Grande" at a first start (the main window at its first-start size) on whatever screen
// the platform gives (the default one, and 1920 x 1080 and 1024 x 768 through their own entries):
// the main window grows for the picture within the screen, and the whole picture shows in it,
// without scroll bars (read from the main window's grab).
TEST_F(LinkObserveMenu, TheBigViewShowsItsWholePictureAtFirstStart) {
    Start();
    ASSERT_NE(main_, nullptr);
    QApplication::processEvents();
    const QScreen* screen = main_->screen();
    ASSERT_NE(screen, nullptr);
    const QRect free = screen->availableGeometry();
    const QSize before = main_->size();
    ASSERT_TRUE(FindMapPicture());
    ScriptedUi().prompts.clear();
    PickObserveItem(6);
    QApplication::processEvents();
    ASSERT_FALSE(PictureWindows().empty());
    frmPic* made = PictureWindows().back();
    ASSERT_EQ(made->Pictype, pictype::UnitView);
    const QSize picture(made->Picture1->PixelWidth(), made->Picture1->PixelHeight());
    EXPECT_EQ(picture, QSize(qRound(screen->size().width() * 0.95), qRound(screen->size().height() * 0.75)));
    EXPECT_GE(main_->width(), before.width());
    EXPECT_TRUE(free.contains(main_->frameGeometry())) << "the main window stays on the screen";
    EXPECT_FALSE(made->HScroll1->isVisible());
    EXPECT_FALSE(made->VScroll1->isVisible());
    QMdiSubWindow* sub = made->SubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->mdiArea()->viewport()->rect().contains(sub->geometry())) << "the view's window inside the document area";
    const QImage shot = main_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    test::SaveArtifact(shot, "app_big_view_first_start_" + std::to_string(screen->size().width()) + "x" +
                                 std::to_string(screen->size().height()) + ".png");
    const QImage& view = made->Picture1->image();
    int seen = 0, asked = 0;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) {
            const QPoint at((view.width() - 1) * i / 4, (view.height() - 1) * j / 4);
            const QPoint in = made->Picture1->mapTo(main_, at);
            ++asked;
            if (!shot.rect().contains(in)) continue;
            seen += (shot.pixel(in) & 0xFFFFFF) == (view.pixel(at) & 0xFFFFFF);
        }
    EXPECT_EQ(seen, asked) << "every sampled pixel of the picture in the main window's grab";
}

TEST_F(LinkObserveMenu, BigAndStereoViewsCloseTheLinkWindowOnlyAfterTheMenuEvent) {
    Start();
    ASSERT_NE(main_, nullptr);
    struct Case {
        const char* what;
        int item;
        bool mapPicture;
    } cases[] = {{"big window, no map picture", 6, false},
                 {"stereo, no map picture", 7, false},
                 {"big window, map picture open", 6, true},
                 {"stereo, map picture open", 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mapPicture) ASSERT_TRUE(FindMapPicture());
        else CloseMapPictures();
        ScriptedUi().prompts.clear();
        ScriptedUi().msgAnswers = {mb::Yes};
        const size_t before = PictureWindows().size();
        PickObserveItem(c.item);
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(destroyedInDelivery);
        EXPECT_EQ(LinkWindow(), nullptr);
        EXPECT_EQ(BusyState, 0);
        int asked = 0;
        for (const auto& p : ScriptedUi().prompts)
            if (p.kind == "msgbox") ++asked;
        EXPECT_EQ(asked, c.mapPicture ? 0 : 1);
        ASSERT_EQ(PictureWindows().size(), before + (c.mapPicture ? 1 : 2));
        frmPic* made = PictureWindows().back();
        EXPECT_EQ(made->Pictype, pictype::UnitView);
        ASSERT_NE(made->dib, nullptr) << "the view committed";
        const QImage shot = test::GrabAndSave(*made, std::string("app_observe_menu_") + std::to_string(c.item) +
                                                         (c.mapPicture ? "_map" : "_nomap") + ".png");
        // Sky (or the ground beyond the map) at the top, the map's ground at the bottom centre.
        const QImage& view = made->Picture1->image();
        const uint32_t top = view.pixel(3, 3) & 0xFFFFFF, bottom = view.pixel(view.width() / 2, view.height() - 3) & 0xFFFFFF;
        if (c.item == 6) {
            EXPECT_TRUE(top == 0xA6CAF0u || top == 0x146414u) << std::hex << top;
            EXPECT_NE(bottom, 0xA6CAF0u);
        } else {
            EXPECT_EQ(qRed(top), 200) << "the red eye's sky";
            EXPECT_EQ(qGreen(top), 200) << "OR the cyan eye's sky";
        }
        EXPECT_FALSE(shot.isNull());
    }
    // Opened again: the view at 20 degrees in the window's own picture.
    PickObserveItem(3);
    EXPECT_FALSE(destroyed);
    frmLink* link = LinkWindow();
    ASSERT_NE(link, nullptr);
    const QImage& view = link->Picture1->image();
    const uint32_t top = view.pixel(3, 3) & 0xFFFFFF;
    EXPECT_TRUE(top == 0xA6CAF0u || top == 0x146414u) << std::hex << top;
    test::GrabAndSave(*link, "app_observe_menu_reopened.png");
}

// A close reaching the link window while an Observe view lets events through (the main window
// closing its tool windows) waits for the view's return, then closes the window.
TEST_F(LinkObserveMenu, ACloseDuringAnObserveViewWaitsForItsReturn) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(FindMapPicture());
    bool closedInView = false;
    ScriptedUi().yieldAction = [&closedInView] {
        if (BusyState == 9 && LinkWindow()) {
            CloseLinkWindow();
            closedInView = closedInView || !LinkWindow() || !LinkWindow()->isVisible();
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    PickObserveItem(2);
    EXPECT_FALSE(closedInView);
    EXPECT_FALSE(destroyedInDelivery);
    EXPECT_TRUE(destroyed) << "closed after the handler returned";
    EXPECT_EQ(LinkWindow(), nullptr);
    EXPECT_EQ(BusyState, 0);
}

// View > "Vôo" plays the recorded frames in the flight window; without frames it pauses on the
// first at once, and Esc closes it with no task left running.
TEST_F(AppWiring, TheFlightCommandOfTheViewMenuOpensThePlaybackWindow) {
    Start();
    ASSERT_NE(main_, nullptr);
    SetProgramFolder(folder_);  // no frames there
    bool paused = false;
    QTimer::singleShot(100, [&paused] {
        frmAnimate* w = AnimateWindow();
        if (!w) return;
        paused = BusyState == 2 && w->HScroll1->value() == 1 && w->Command1->text() == ToQ(L("Reproduzir"));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    });
    EXPECT_TRUE(main_->Commands.Run("mnuViewFlight"));
    EXPECT_TRUE(paused);
    EXPECT_EQ(BusyState, 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AnimateWindow(), nullptr);
}

TEST_F(AppWiring, The3DPictureOfTheSampleMapShowsTheHillStanding) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(FindMapPicture());
    SetModalRunner([&](QDialog& d) {
        if (d.objectName() != "frm3Dpic") return int(QDialog::Rejected);
        auto& dialog = static_cast<frm3Dpic&>(d);
        SetText(dialog.Text1, std::string("640"));
        SetText(dialog.Text2, std::string("480"));
        dialog.HScroll4->setValue(10);
        dialog.VScroll2->setValue(70);
        dialog.Command1_Click();
        return dialog.result();
    });
    {
        frmPicPro pro(main_);
        pro.Command3_Click();
    }
    SetModalRunner(nullptr);
    frmPic* pic = PictureWindows().back();
    ASSERT_EQ(pic->Pictype, pictype::View3D);
    EXPECT_EQ(StatusText(), L("Finalizado."));
    ASSERT_NE(pic->dib, nullptr);
    EXPECT_EQ(pic->amplx, 10);
    EXPECT_EQ(pic->phi, 70);
    const QImage shown = pic->Picture1->image();
    ASSERT_TRUE(shown.save(QString::fromStdString(test::ArtifactDir() + "/app_view3d_sample_relief10.png")));
    // The hill's top stands well above where its foot would be, and is painted there.
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    int topX = 0, topY = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (ElevGrid.At(x, y) > ElevGrid.At(topX, topY)) topX = x, topY = y;
    Pixel3D top, foot;
    ASSERT_TRUE(Project3D(float(topX), float(topY), ElevGrid.At(topX, topY), top));
    ASSERT_TRUE(Project3D(float(topX), float(topY), MapHeader.MapMinElev, foot));
    EXPECT_GT(foot.y - top.y, 40);
    ASSERT_TRUE(shown.rect().contains(top.x, top.y + 2));
    EXPECT_NE(shown.pixel(top.x, top.y + 2), qRgb(128, 128, 128));
    int painted = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) painted += shown.pixel(x, y) != qRgb(128, 128, 128);
    EXPECT_GT(painted, 15000);
}

// File > "Nova imagem" with no picture open: "Imagem 3D" or "Estéreo", "Compor uma ?" answered
// Yes, gives one map picture window and the 3D or stereo picture beside it, no empty window.
TEST_F(AppWiring, NewPictureWithoutAMapPictureComposesOneMapWindow) {
    Start();
    ASSERT_NE(main_, nullptr);
    for (const char* button : {"Imagem 3D", "Estéreo"}) {
        SCOPED_TRACE(button);
        for (frmPic* p : PictureWindows()) p->CloseWindow();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(PictureWindows().empty());
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = {mb::Yes};  // "Compor uma ?"
        const bool stereo = std::string(button) == "Estéreo";
        SetModalRunner([&](QDialog& d) {
            if (d.objectName() == "frm3Dpic") {
                auto& dialog = static_cast<frm3Dpic&>(d);
                SetText(dialog.Text1, std::string("400"));
                SetText(dialog.Text2, std::string("300"));
                dialog.Command1_Click();
                return dialog.result();
            }
            auto* pro = qobject_cast<frmPicPro*>(&d);
            if (!pro) return int(QDialog::Rejected);
            if (stereo) pro->Command6_Click();
            else pro->Command3_Click();
            return pro->result();
        });
        main_->Commands.Action("mnuFileNewPic")->trigger();
        SetModalRunner(nullptr);
        EXPECT_FALSE(DrawToNewPicture);
        const std::vector<frmPic*> windows = PictureWindows();
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(windows[0]->Pictype, pictype::Map);
        EXPECT_NE(windows[0]->dib, nullptr) << "the composed map picture";
        EXPECT_EQ(stereo ? int(IsStereoPicture(*windows[1])) : int(windows[1]->Pictype),
                  stereo ? 1 : int(pictype::View3D));
        EXPECT_NE(windows[1]->dib, nullptr);
        EXPECT_EQ(BusyState, 0);
    }
}

// The README's extraction over the shipped SRTM tiles, from Arquivo > "Propriedades do mapa": the
// menus stay locked from the statistics to the end, the status ends "Finalizado.", and the map
// is a new one ("Novo.map", its picture "Novo.bmp"); "Gravar rede" asks both names and leaves
// the sample's map and picture byte-identical.
TEST_F(AppWiring, TheReadmeExtractionMakesANewMapAndEndsFinished) {
    Start();
    ASSERT_NE(main_, nullptr);
    std::map<std::string, std::string> sample;
    for (const char* name : {"sample.map", "sample.bmp", "sample.dat"}) sample[name] = test::ReadFileBytes(folder_ + name);
    ASSERT_FALSE(sample["sample.map"].empty());

    frmMapPro* pro = OpenReadmeExtraction(400);
    ASSERT_NE(pro, nullptr);

    ScriptedUi().Clear();
    bool statistics = false, unlocked = false;
    std::string unlockedAt;
    ScriptedUi().yieldAction = [&] {
        const std::string status = LangToUtf8(StatusText());
        if (status == "Calculando estatísticas do mapa...") statistics = true;
        if (statistics && !main_->mnuStop->isEnabled() && status != "Finalizado." && !unlocked) {
            unlocked = true;
            unlockedAt = status;
        }
    };
    pro->Command5->click();
    ScriptedUi().yieldAction = nullptr;
    EXPECT_TRUE(statistics);
    EXPECT_FALSE(unlocked) << "menus unlocked during: " << unlockedAt;
    EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(ElevGrid.Width(), 400);
    EXPECT_EQ(MapFileName, folder_ + "Novo.map");
    frmPic* picture = nullptr;
    for (frmPic* p : PictureWindows())
        if (GetPathFileName(p->filename) == "Novo.bmp") picture = p;
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->PicIsNew);
    EXPECT_NE(picture->dib, nullptr);

    // Arquivo > "Gravar rede": Sim, then a name for the map and one for the picture.
    const std::string mapPath = folder_ + "Extraído.map", picturePath = folder_ + "Extraído.bmp";
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {mapPath, picturePath};
    SetModalRunner([](QDialog& d) {
        auto* save = qobject_cast<frmSaveNet*>(&d);
        if (!save) return int(QDialog::Rejected);
        save->Command1_Click();
        return save->result();
    });
    main_->Commands.Action("mnuFileSaveAll")->trigger();
    SetModalRunner(nullptr);
    int pickers = 0;
    for (const auto& prompt : ScriptedUi().prompts) pickers += prompt.kind == "save";
    EXPECT_EQ(pickers, 2);
    EXPECT_TRUE(IsFile(mapPath));
    EXPECT_TRUE(IsFile(picturePath));
    for (const auto& [name, bytes] : sample) EXPECT_EQ(test::ReadFileBytes(folder_ + name), bytes) << name;

    // A second extraction takes the next free name.
    std::vector<std::string> names;
    EXPECT_EQ(GetPathFileName(NewMapFileName()), "Novo.map");
    ASSERT_TRUE(test::WriteFileBytes(folder_ + "Novo.map", "x"));
    EXPECT_EQ(GetPathFileName(NewMapFileName()), "Novo 2.map");
    ASSERT_TRUE(test::WriteFileBytes(folder_ + "Novo 2.bmp", "x"));
    EXPECT_EQ(GetPathFileName(NewMapFileName()), "Novo 3.map");
}

// Arquivo > "Propriedades do mapa" over the sample tile's void block (42.5 W, 22.5 S), as a user
// reaches it: the extraction ends saying how many cells it left without data and under which
// tile, and the map keeps them.
TEST_F(AppWiring, AnExtractionOverTheSampleVoidSaysHowManyCellsHaveNoData) {
    Start();
    ASSERT_NE(main_, nullptr);
    frmMapPro* pro = OpenReadmeExtraction(200);
    ASSERT_NE(pro, nullptr);
    const QString dec = QLocale::system().decimalPoint();
    SetText(pro->Text1, QStringLiteral("-42.5").replace(QLatin1Char('.'), dec));
    SetText(pro->Text2, QStringLiteral("-22.5").replace(QLatin1Char('.'), dec));
    SetText(pro->Text6, QStringLiteral("20"));
    ScriptedUi().Clear();
    pro->Command5->click();
    EXPECT_EQ(BusyState, 0);
    ASSERT_EQ(ElevGrid.Width(), 200);
    ASSERT_GT(ElevGrid.VoidCount(), 0);
    EXPECT_EQ(StatusText(), L("Finalizado.") + " " + L("Células sem dados: ") + std::to_string(ElevGrid.VoidCount()) +
                                " (S23W043)");
}

// The main window over a cell without data of a map extracted (Arquivo > "Propriedades do mapa")
// from the sample tiles over their void and the missing tile S23W042: a click there and the mouse
// over it, as a user does; both readouts of the status bar and the altitude matrix say "sem dados"
// ("s/d"), the picture under the cursor shows the void's own colour (grabs under test-artifacts).
TEST_F(AppWiring, TheMainWindowOverACellWithoutDataSaysSemDadosInBothReadoutsAndTheMatrix) {
    Start();
    ASSERT_NE(main_, nullptr);
    main_->show();
    ASSERT_TRUE(main_->mnuViewGrid->isChecked());
    frmMapPro* pro = OpenReadmeExtraction(test::kVoidMapSide);
    ASSERT_NE(pro, nullptr);
    const QString dec = QLocale::system().decimalPoint();
    SetText(pro->Text1, QStringLiteral("-42.3").replace(QLatin1Char('.'), dec));
    SetText(pro->Text2, QStringLiteral("-22.5").replace(QLatin1Char('.'), dec));
    SetText(pro->Text6, QStringLiteral("80"));
    pro->Check2->setChecked(true);  // "Ignorar arquivos não encontrados": S23W042 is not shipped
    ScriptedUi().Clear();
    pro->Command5->click();
    EXPECT_EQ(BusyState, 0);
    ASSERT_EQ(ElevGrid.Width(), test::kVoidMapSide);
    EXPECT_EQ(StatusText().rfind(L("Finalizado.") + " " + L("Células sem dados: "), 0), 0u) << LangToUtf8(StatusText());
    EXPECT_NE(StatusText().find("S23W042"), std::string::npos) << LangToUtf8(StatusText());
    const std::vector<test::VoidCase> table = test::VoidTable();
    ASSERT_FALSE(table.empty());
    frmPic* pic = CurrentPicture.data();
    ASSERT_NE(pic, nullptr);
    QApplication::processEvents();
    for (const test::VoidCase& c : table) {
        SCOPED_TRACE(c.what);
        float px = 0, py = 0;
        ASSERT_TRUE(LatLonToPixel(pic->Georef(), c.lon, c.lat, px, py));
        // The click sets the cursor (the status bar's readout and the matrix), the mouse resting
        // there gives the picture's own readout in the status text.
        ASSERT_TRUE(pic->Picture1->onMouseDown);
        ASSERT_TRUE(pic->Picture1->onMouseMove);
        pic->Picture1->onMouseDown(1, 0, px, py);
        pic->Picture1->onMouseMove(0, 0, px + 0.01, py);
        QApplication::processEvents();
        const std::string readout = LangToUtf8(FromQ(main_->Label1->text()));
        const std::string status = LangToUtf8(FromQ(main_->Label2->text()));
        frmGrid* grid = ElevationMatrixWindow();
        ASSERT_NE(grid, nullptr);
        const std::string centre = LangToUtf8(FromQ(grid->Label1(12)->text()));
        if (c.ground) {
            EXPECT_EQ(readout.find("sem dados"), std::string::npos) << readout;
            EXPECT_EQ(status.find("sem dados"), std::string::npos) << status;
            EXPECT_EQ(centre, std::to_string(static_cast<int>(c.altitude)));
            continue;
        }
        EXPECT_NE(readout.find("Mapa= sem dados"), std::string::npos) << readout;
        EXPECT_NE(status.find(" sem dados"), std::string::npos) << status;
        EXPECT_EQ(centre, "s/d");
        if (std::string(c.what) != "on the void") continue;
        const QImage shot = main_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shot.save(PathToQ(test::ArtifactDir() + "/voidtable_main_window.png")));
        const QImage matrix = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(matrix.save(PathToQ(test::ArtifactDir() + "/voidtable_altitude_matrix.png")));
        // The void's colour around the cursor in the main window's picture.
        const QPoint at = pic->Picture1->mapTo(main_.data(), QPoint(static_cast<int>(px), static_cast<int>(py)));
        int magenta = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint p = at + QPoint(dx, dy) * shot.devicePixelRatio();
                if (shot.valid(p)) magenta += (shot.pixel(p) & 0xFFFFFF) == 0xFF00FFu;
            }
        EXPECT_GT(magenta, 5) << at.x() << "," << at.y();
        // Both readouts are drawn in the status bar: dark text pixels in their panes.
        for (QLabel* label : {main_->Label1, main_->Label2}) {
            const QPoint origin = label->mapTo(main_.data(), QPoint(0, 0));
            int dark = 0;
            for (int x = origin.x(); x < origin.x() + label->width() && x < shot.width(); ++x)
                for (int y = origin.y(); y < origin.y() + label->height() && y < shot.height(); ++y)
                    dark += qGray(shot.pixel(x, y)) < 110;
            EXPECT_GT(dark, 20);
        }
    }
}

// Stop while the extracted map is being drawn: the extraction ends "Cancelado pelo usuário" with
// the menus unlocked and idle, the sample's map file untouched.
TEST_F(AppWiring, StopDuringTheExtractionsDrawingEndsCancelled) {
    Start();
    ASSERT_NE(main_, nullptr);
    const std::string sampleMap = test::ReadFileBytes(folder_ + "sample.map");
    frmMapPro* pro = OpenReadmeExtraction(200);
    ASSERT_NE(pro, nullptr);
    ScriptedUi().Clear();
    bool stopped = false;
    std::vector<std::string> seen;
    ScriptedUi().yieldAction = [&] {
        if (seen.empty() || seen.back() != LangToUtf8(StatusText()) + std::to_string(BusyState))
            seen.push_back(LangToUtf8(StatusText()) + std::to_string(BusyState));
        if (!stopped && LangToUtf8(StatusText()) == "Compondo imagem 2D do mapa...") {
            stopped = true;
            main_->mnuStop->trigger();
        }
    };
    pro->Command5->click();
    ScriptedUi().yieldAction = nullptr;
    std::string statuses;
    for (const std::string& t : seen) statuses += t + "|";
    EXPECT_TRUE(stopped) << statuses << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(LangToUtf8(StatusText()), "Cancelado pelo usuário");
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(main_->mnuStop->isEnabled());
    EXPECT_TRUE(main_->menu(1)->menuAction()->isEnabled());
    EXPECT_EQ(test::ReadFileBytes(folder_ + "sample.map"), sampleMap);
}

// Ajuda > "Verificar atualização" with a site that refuses the connection: the network drawn on
// the map picture stays, pixel for pixel (the download draws nothing there).
TEST_F(AppWiring, TheVersionCheckKeepsTheNetworkDrawing) {
    Start();
    ASSERT_NE(main_, nullptr);
    frmPic* map = nullptr;
    for (frmPic* p : PictureWindows())
        if (GetPathFileName(p->filename) == "sample.bmp") map = p;
    ASSERT_NE(map, nullptr);
    // What the picture area shows (the picture and the marks drawn above it).
    auto shown = [map] { return map->Picture1->grab().toImage(); };
    ClearNetOverlays();
    const QImage bare = shown();
    ShowNetwork(0);
    const QImage drawn = shown();
    ASSERT_FALSE(drawn == bare) << "the network is drawn on the map picture";
    UpdateSite1 = true;
    UpdateSite2 = true;
    SetUpdateSiteAddress("https://127.0.0.1:1/");
    ScriptedUi().Clear();
    main_->Commands.Action("mnuHelpCheck")->trigger();
    SetUpdateSiteAddress("");
    EXPECT_EQ(BusyState, 0);
    // Asked from the menu, the failure is told once, with its host and cause.
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("conexão recusada por 127.0.0.1"), std::string::npos)
        << ScriptedUi().LastMessageUtf8();
    EXPECT_TRUE(shown() == drawn) << "the network drawing was cleared";
    const QString shot = QString::fromStdString(test::ArtifactDir() + "/wiring-version-check.png");
    EXPECT_TRUE(map->grab().save(shot));
}

TEST_F(AppWiring, TheStartUpNetworkGivesThe3DViewItsDefaults) {
    View3D = View3DParams{};
    View3D.hmoy = 321;
    Start();
    ASSERT_NE(main_, nullptr);
    EXPECT_EQ(View3D.theta, 10);
    EXPECT_EQ(View3D.disto, 850);
    EXPECT_EQ(View3D.amplx, 1);
    EXPECT_GE(View3D.width, 400);
    EXPECT_EQ(View3D.ofx, View3D.width / 2.0f);
    EXPECT_EQ(View3D.hmoy, 321);
}

TEST_F(AppWiring, PicturePropertiesOfA3DPictureOpenThe3DDialogForIt) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_FALSE(PictureWindows().empty());
    frmPic* pic = PictureWindows().front();
    QAction* item = main_->Commands.Action("mnuFilePic");
    ASSERT_NE(item, nullptr);
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    const int16_t kind = pic->Pictype;
    pic->Pictype = pictype::View3D;
    UpdatePicturePropertiesItem(main_);
    ASSERT_TRUE(item->isEnabled()) << "the 3D properties dialog is installed";
    // The command opens the 3D picture dialog on this picture (a redraw, not a new picture).
    New3DPicture = true;
    std::string seen, title;
    SetModalRunner([&](QDialog& d) {
        seen = d.objectName().toStdString();
        title = FromQ(d.windowTitle());
        return int(QDialog::Rejected);
    });
    item->trigger();
    SetModalRunner(nullptr);
    EXPECT_EQ(seen, "frm3Dpic");
    EXPECT_FALSE(New3DPicture);
    EXPECT_EQ(title, L("Propriedades de ") + GetPathFileName(pic->Caption()));
    EXPECT_EQ(CustomGeorefWindow(), nullptr);
    // Without the dialog the command is greyed on a 3D picture, and only there.
    const auto installed = PicProHook().show3DPictureDialog;
    PicProHook().show3DPictureDialog = nullptr;
    UpdatePicturePropertiesItem(main_);
    EXPECT_FALSE(item->isEnabled());
    PicProHook().show3DPictureDialog = installed;
    pic->Pictype = kind;
    UpdatePicturePropertiesItem(main_);
    EXPECT_TRUE(item->isEnabled());
}

// ---- The offer to save ----

TEST_F(AppWiring, AMovedUnitIsOfferedForSavingAtExit) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_EQ(NetFileName, net_);
    const std::string before = test::ReadFileBytes(net_);
    ASSERT_FALSE(NetModified);

    // A unit moved to the cursor, as the right click on its icon does.
    CurrentUnit = 2;
    const float lon = Units[2].Lon + 0.01f, lat = Units[2].Lat;
    MoveUnit(lon, lat);
    EXPECT_TRUE(NetModified);

    // Cancel in the save window: the program keeps running, the file untouched.
    int shown = 0;
    std::function<void(frmSaveNet&)> answer = [](frmSaveNet& w) { w.Command3_Click(); };
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmSaveNet*>(&d);
        EXPECT_NE(w, nullptr);
        ++shown;
        if (w) {
            EXPECT_EQ(w->SaveListPaths[0], net_);
            EXPECT_EQ(w->List1->item(0)->checkState(), Qt::Checked);
            answer(*w);
        }
        return int(d.result());
    });
    EXPECT_FALSE(Exit({mb::Yes}));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(main_->isVisible());
    EXPECT_EQ(main_->TimerInterval(), 200);
    EXPECT_EQ(test::ReadFileBytes(net_), before);

    // "Sim": the network is written, and reads back with the moved unit.
    answer = [](frmSaveNet& w) { w.Command1_Click(); };
    EXPECT_TRUE(Exit({mb::Yes}));
    SetModalRunner(nullptr);
    EXPECT_NE(test::ReadFileBytes(net_), before);
    EXPECT_FALSE(NetModified);
    Units[2].Lon = 0;
    ASSERT_TRUE(OpenNetFile(net_));
    EXPECT_FLOAT_EQ(Units[2].Lon, lon);
}

TEST_F(AppWiring, TheOfferSurvivesAVanishedNetworkFileAndAReadOnlyFolder) {
    Start();
    ASSERT_NE(main_, nullptr);
    CurrentUnit = 1;
    MoveUnit(Units[1].Lon + 0.01f, Units[1].Lat);

    // The network file vanished and its folder became read-only: Yes cannot save, the exit is
    // cancelled with a message naming the path, and nothing is lost.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(net_)));
    QFile::setPermissions(QString::fromStdString(folder_), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool rootWrites = QFileInfo(QString::fromStdString(folder_)).isWritable();
    // "Sim" asks the vanished file's name; the answer is the same path.
    SetModalRunner([this](QDialog& d) {
        ScriptedUi().fileAnswers = {net_};
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) w->Command1_Click();
        return int(d.result());
    });
    const bool ended = Exit({mb::Yes, mb::OK, mb::OK});
    SetModalRunner(nullptr);
    QFile::setPermissions(QString::fromStdString(folder_), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
    if (rootWrites) {
        // Running as root the folder stays writable: the save recreates the file.
        EXPECT_TRUE(ended);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(net_)));
    } else {
        EXPECT_FALSE(ended);
        EXPECT_TRUE(NetModified);
        EXPECT_NE(ScriptedUi().LastMessageUtf8().find(LangToUtf8(net_)), std::string::npos)
            << ScriptedUi().LastMessageUtf8();
    }

    // "Cancelar": nothing changes.
    ScriptedUi().Clear();
    NetModified = true;
    SetModalRunner([](QDialog& d) {
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) w->Command3_Click();
        return int(d.result());
    });
    EXPECT_TRUE(OfferToSaveChanges());
    EXPECT_TRUE(NetModified);
    SetModalRunner(nullptr);
}

// ---- New network, the network manager, the close-down cancelled from the save windows ----

frmPic* ActivateSampleMap(frmMain* main);  // below, with the tables of every command

TEST_F(AppWiring, NewNetworkAsksOffersToSaveAndMakesTheTablesOnlyAfterOk) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuFileNewNet"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("&Nova rede"));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(main_->menu(1)->actions().contains(item)) << "in the File menu";
    const NetworkTables before = TheNetwork.Tables;
    int shown = 0;

    // "No" to the question: nothing happens.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No};
    SetModalRunner([&](QDialog& d) {
        ++shown;
        return int(d.result());
    });
    item->trigger();
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].text), "Apagar todos os dados em memória da rede \r\n" + net_ + "?");
    EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::Question | mb::YesNo);
    EXPECT_FALSE(PictureWindows().empty());

    // Esc in the window: the open network and its name stay, and so do its pictures with the
    // network drawn on them.
    QPointer<frmPic> sample = ActivateSampleMap(main_);
    ASSERT_TRUE(sample);
    ShowNetwork(0);
    QApplication::processEvents();
    const QImage drawn = sample->Picture1->grab().toImage();
    const size_t windows = PictureWindows().size();
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    SetModalRunner([&](QDialog& d) {
        ++shown;
        EXPECT_NE(qobject_cast<frmNewNet*>(&d), nullptr);
        d.reject();
        return int(d.result());
    });
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(NetFileName, net_);
    EXPECT_EQ(TheNetwork.Tables, before);
    ASSERT_TRUE(sample) << "the open network's picture closed";
    EXPECT_EQ(PictureWindows().size(), windows);
    EXPECT_TRUE(sample->Picture1->grab().toImage() == drawn) << "the network is not drawn as it was";

    // OK: the tables at the typed counts, then the new network with its new name.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    SetModalRunner([&](QDialog& d) {
        if (auto* w = qobject_cast<frmNewNet*>(&d)) {
            EXPECT_EQ(w->parentWidget(), main_.data());
            w->Text1->setText(QStringLiteral("4"));
            w->Text2->setText(QStringLiteral("30"));
            w->Text3->setText(QStringLiteral("12"));
            w->Command1_Click();
        }
        return int(d.result());
    });
    item->trigger();
    SetModalRunner(nullptr);
    EXPECT_EQ(TheNetwork.Tables.NetCount(), 4);
    EXPECT_EQ(TheNetwork.Tables.UnitCount(), 30);
    EXPECT_EQ(TheNetwork.Tables.SystemCount(), 12);
    EXPECT_NE(NetFileName, net_);
    EXPECT_EQ(GetPathFileName(NetFileName).substr(0, 3), "net");
    EXPECT_FALSE(NetModified);
    EXPECT_EQ(GetSettingValue("NbUnit", ""), "30");
    EXPECT_TRUE(PictureWindows().empty());
}

TEST_F(AppWiring, TheManagerEnlargesTheTablesAndTheEnlargementIsSavedAtExit) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuManager"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Gerenciador de redes"));
    EXPECT_TRUE(main_->menu(4)->actions().contains(item)) << "in the Tools menu";
    const NetworkTables before = TheNetwork.Tables;
    const int systems = before.SystemCount() + 5;
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmManager*>(&d);
        EXPECT_NE(w, nullptr);
        if (w) {
            EXPECT_EQ(w->parentWidget(), main_.data());
            w->Text3->setText(QString::number(systems));
            w->Command1_Click();
        }
        return int(d.result());
    });
    item->trigger();
    EXPECT_EQ(TheNetwork.Tables, EnlargeNetTables(before, before.NetCount(), before.UnitCount(), systems));
    EXPECT_TRUE(PictureWindows().empty());
    EXPECT_TRUE(NetModified);

    // The exit offers the change; "Sim" writes the enlarged tables.
    SetModalRunner([](QDialog& d) {
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) w->Command1_Click();
        return int(d.result());
    });
    EXPECT_TRUE(Exit({mb::Yes}));
    SetModalRunner(nullptr);
    ASSERT_TRUE(OpenNetFile(net_));
    EXPECT_EQ(TheNetwork.Tables.SystemCount(), systems);
}

TEST_F(AppWiring, TheSaveWindowsCloseBoxAndACancelledSeparatorKeepTheProgramRunning) {
    Start();
    ASSERT_NE(main_, nullptr);
    const std::string before = test::ReadFileBytes(net_);
    NetModified = true;
    SetModalRunner([](QDialog& d) {
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) {
            w->show();
            w->close();
        }
        return int(d.result());
    });
    EXPECT_FALSE(Exit({mb::Yes}));
    EXPECT_TRUE(main_->isVisible());
    EXPECT_TRUE(NetModified);

    // A CSV network: "Sim" reaches the separator window, whose "Cancelar" stops the close-down.
    NetFileName = folder_ + "sample.csv";
    test::WriteFileBytes(NetFileName, "csv");
    int separator = 0;
    SetModalRunner([&](QDialog& d) {
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) w->Command1_Click();
        if (auto* c = qobject_cast<frmCSV*>(&d)) {
            ++separator;
            c->Command2->click();
        }
        return int(d.result());
    });
    EXPECT_FALSE(Exit({mb::Yes}));
    SetModalRunner(nullptr);
    EXPECT_EQ(separator, 1);
    EXPECT_TRUE(main_->isVisible());
    EXPECT_EQ(test::ReadFileBytes(NetFileName), "csv");
    EXPECT_EQ(test::ReadFileBytes(net_), before);
}

// ---- Long tasks ----

TEST_F(AppWiring, ARightClickOnAUnitDuringTheLinkEvaluationDoesNothing) {
    Start();
    ASSERT_NE(main_, nullptr);
    const std::vector<frmPic*> pictures = PictureWindows();
    ASSERT_FALSE(pictures.empty());
    frmPic* pic = pictures.front();
    ShowNetwork(1);
    const std::vector<UnitMark>& marks = UnitMarksOf(*pic);
    int16_t unit = 0;
    for (size_t u = 1; u < marks.size() && unit == 0; ++u)
        if (marks[u].iconShown) unit = int16_t(u);
    ASSERT_GT(unit, 0);
    const QPoint at = marks[size_t(unit)].iconTopLeft + QPoint(4, 4);
    const float lonBefore = Units[size_t(unit)].Lon;

    bool clicked = false, disabled = false;
    int yieldsInTask = 0;
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes, mb::Yes};
    // The click arrives while the evaluation is under way (a few event rounds after it began).
    ScriptedUi().yieldAction = [&] {
        if (clicked || BusyState != kLinkEvalTask || ++yieldsInTask < 5) return;
        clicked = true;
        disabled = !pic->Picture1->isEnabled();
        QTest::mousePress(pic->Picture1, Qt::RightButton, {}, at);
        QTest::mouseRelease(pic->Picture1, Qt::RightButton, {}, at);
    };
    EvaluateLinks(0);
    EndTask();
    ScriptedUi().yieldAction = nullptr;
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(disabled) << "the picture area is not locked during the task";
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_FLOAT_EQ(Units[size_t(unit)].Lon, lonBefore);
    // After the task the picture area takes presses again.
    EXPECT_TRUE(pic->Picture1->isEnabled());
}

TEST_F(AppWiring, ASecondTaskDuringAPauseIsRefusedThroughTheQtServices) {
    Start();
    ASSERT_NE(main_, nullptr);
    QtUiServices qt;
    SetUiServices(&qt);
    ASSERT_TRUE(BeginTask(14).started());
    TaskBegin second;
    bool fired = false;
    // A timer firing while the task is paused stands for the user starting another command.
    QTimer::singleShot(150, [&] {
        fired = true;
        second = BeginTask(2);
        JobPaused = false;
    });
    JobPaused = true;
    JobYield(true);
    const int codeAfterPause = BusyState;
    EndTask();
    SetUiServices(&ScriptedUi());
    EXPECT_TRUE(fired);
    EXPECT_TRUE(second.refused());
    EXPECT_EQ(codeAfterPause, 14);
}

TEST_F(AppWiring, TaskTotalsComeFromTheGridAndTheUnits) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(BeginTask(1).started());
    EXPECT_FLOAT_EQ(TaskTotal, float(ElevGrid.UBoundY()));
    EXPECT_TRUE(BeginTask(4).nested());
    EXPECT_FLOAT_EQ(TaskTotal, float(ElevGrid.UBoundX()));
    EXPECT_TRUE(BeginTask(20).nested());
    EXPECT_FLOAT_EQ(TaskTotal, float(Units.size() - 1));
    EndTask();
}

// ---- Start-up ----

TEST_F(AppWiring, TheStartUpEndsReadyWithTheProgramIcon) {
    const StartupResult r = Start();
    ASSERT_NE(main_, nullptr);
    // The sample network opened (a task that finished); entering and leaving busy mode at the
    // start never reads as a cancelled task.
    EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
    EXPECT_FALSE(main_->windowIcon().isNull());
    ASSERT_FALSE(PictureWindows().empty());
    EXPECT_EQ(PictureWindows().front()->windowIcon().cacheKey(), main_->windowIcon().cacheKey());
}

TEST_F(AppWiring, StartedOnAPictureTheStartUpSaysItIsReady) {
    Start(folder_ + "sample.bmp");
    ASSERT_NE(main_, nullptr);
    EXPECT_EQ(LangToUtf8(StatusText()), "Pronto");
}

TEST_F(AppWiring, AJobFileOnTheCommandLineEndsWithAFailureAndAMessage) {
    const StartupResult r = Start(folder_ + "jobs.txt");
    EXPECT_TRUE(r.endProgram);
    EXPECT_NE(r.exitCode, 0);
    ASSERT_GE(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("jobs.txt"), std::string::npos);
}

TEST_F(AppWiring, AJobFileRunsItsJobsAndEndsWithoutTheExitSteps) {
    // A flat SRTM tile at 200 m and one polar job over it, in an accented folder.
    const std::string jobs = folder_ + "Área de Trabalho/";
    std::string tile(static_cast<size_t>(1201 * 1201 * 2), '\0');
    for (size_t i = 0; i + 1 < tile.size(); i += 2) tile[i + 1] = char(200);
    ASSERT_TRUE(test::WriteFileBytes(jobs + "srtm/S23W044.hgt", tile));
    std::string line;
    const char* fields[25] = {"cobertura.png", "100", "omni.ant", "0", "0", "30", "0", "2", "450", "-22.5", "-43.5",
                              "100", "5", "00C000", "", "", "", "", "", "", "", "0", "45", "", ""};
    for (int i = 0; i < 25; ++i) line += (i ? "\t" : "") + (i == 14 ? jobs + "srtm" : std::string(fields[i]));
    ASSERT_TRUE(test::WriteFileBytes(jobs + "lote.txt", line + "\r\n"));

    const StartupResult r = Start(jobs + "lote.txt");
    EXPECT_TRUE(r.endProgram);
    EXPECT_EQ(r.exitCode, 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_TRUE(QFileInfo::exists(PathToQ(jobs + "cobertura.png")));
    EXPECT_NE(test::ReadFileBytes(jobs + "cobertura.log").find("END\t"), std::string::npos);
    ASSERT_NE(main_, nullptr);
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("Job completed - shutting down"));
    EXPECT_TRUE(main_->Label2->text().isEmpty());
    EXPECT_FALSE(main_->mnuViewGrid->isChecked());
    // The exit steps did not run: nothing they write is in the settings store.
    EXPECT_EQ(GetSettingValue("UnitShowIfMember", "absent"), "absent");
    EXPECT_EQ(GetSettingValue("HomeLat", "absent"), "absent");
}

TEST_F(AppWiring, TheCursorReadoutShowsItsWholeTextInTheStatusBar) {
    Start();
    ASSERT_NE(main_, nullptr);
    main_->show();
    WiredCursorReadout(-47.01f, -22.52f, false);
    QApplication::processEvents();
    const QString text = main_->Label1->text();
    EXPECT_GT(text.size(), 12) << text.toStdString();
    const int advance = main_->Label1->fontMetrics().horizontalAdvance(text);
    EXPECT_GE(main_->Label1->width(), advance);
    // What the user sees is the pane's width: it holds the label's whole text, inside the bar.
    QWidget* pane = main_->Picture3(1);
    EXPECT_GE(pane->width(), main_->Label1->x() + advance) << "main window " << main_->width() << " px";
    EXPECT_LE(pane->x() + pane->width(), main_->Picture2->width());
    const QImage shot = main_->grab().toImage();
    EXPECT_TRUE(shot.save(PathToQ(test::ArtifactDir() + "/first_start_status_readout.png")));
    // The text's last quarter is drawn in the picture: dark pixels there.
    const QPoint origin = pane->mapTo(main_.data(), main_->Label1->pos());
    int dark = 0;
    for (int x = origin.x() + advance * 3 / 4; x < origin.x() + advance && x < shot.width(); ++x)
        for (int y = origin.y(); y < origin.y() + main_->Label1->height() && y < shot.height(); ++y)
            dark += qGray(shot.pixel(x, y)) < 110;
    EXPECT_GT(dark, 5) << "the end of the readout shows in the status bar";
}

TEST_F(AppWiring, TheFirstStartShowsEveryMenuTitleAndPortugueseButtons) {
    Start();
    ASSERT_NE(main_, nullptr);
    main_->show();
    QApplication::processEvents();
    QMenuBar* bar = main_->menuBar();
    for (QAction* a : bar->actions()) {
        if (!a->isVisible()) continue;
        const QRect g = bar->actionGeometry(a);
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_FALSE(g.isEmpty());
        EXPECT_LE(g.right(), bar->width());
    }
    EXPECT_TRUE(main_->grab().save(QString::fromStdString(test::ArtifactDir() + "/first_start_main_window.png")));

    // The exit question as the Qt services show it.
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(L("Finalizar execução do programa ? "), mb::YesNo | mb::Question, AppTitle);
    box->show();
    QApplication::processEvents();
    std::vector<std::string> texts;
    for (QAbstractButton* b : box->buttons()) texts.push_back(b->text().remove('&').toStdString());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sim"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Não"), texts.end());
    EXPECT_TRUE(box->grab().save(QString::fromStdString(test::ArtifactDir() + "/exit_question.png")));
    box->hide();
}

// ---- Picture windows ----

TEST_F(AppWiring, InformationLabelsHideAfterTheirTimeAndTheWorldMapOpensFromTheViewMenu) {
    Start();
    ASSERT_NE(main_, nullptr);
    PicHooks().infoLabelShown();
    EXPECT_GT(MainValues.PicInfoShownAt, 0);
    frmPic* pic = PictureWindows().front();
    pic->Label1->show();
    // Shown half a day away from now, on whichever side of midnight: long enough ago at any hour.
    MainValues.PicInfoShownAt = std::fmod(TimerSeconds() + 43200, 86400) + 1;
    main_->Poll().Tick();
    EXPECT_FALSE(pic->Label1->isVisible());

    QAction* world = main_->findChild<QAction*>(QStringLiteral("mnuViewWorld"));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    world->trigger();
    bool found = false;
    for (frmPic* p : PictureWindows()) found = found || p->Caption() == WorldMapTitle();
    EXPECT_TRUE(found);
    // The world map is not a picture of the network.
    EXPECT_EQ(NetHost().OpenPictureFiles().size(), 1u);
}

TEST_F(AppWiring, TheElevationMatrixFollowsTheReadoutUntilItsCloseBoxSwitchesItOff) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(main_->mnuViewGrid->isChecked());
    WiredCursorReadout(-47.01f, -22.52f, false);
    frmGrid* grid = ElevationMatrixWindow();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->parentWidget(), main_.data());
    EXPECT_NE(grid->Label1(12)->text(), QStringLiteral("-"));
    // The close box unchecks View > "Matriz de altitude": the next readout shows nothing.
    grid->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main_->mnuViewGrid->isChecked());
    WiredCursorReadout(-47.0f, -22.5f, false);
    EXPECT_EQ(ElevationMatrixWindow(), nullptr);
    // The menu item checks it again and shows the window at once.
    main_->mnuViewGrid->trigger();
    EXPECT_TRUE(main_->mnuViewGrid->isChecked());
    ASSERT_NE(ElevationMatrixWindow(), nullptr);
    // Opening a menu closes it by code: the check stays.
    CloseToolWindows(1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ElevationMatrixWindow(), nullptr);
    EXPECT_TRUE(main_->mnuViewGrid->isChecked());
}

TEST_F(AppWiring, PicturePropertiesOfAFourCornerPictureOpenTheCustomGeoreference) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_FALSE(PictureWindows().empty());
    frmPic* pic = PictureWindows().front();
    // The sample picture (a map picture of the sample map) taken as a four-corner picture.
    ASSERT_EQ(pic->Pictype, pictype::Map);
    pic->Pictype = pictype::FourCorners;
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuFilePic"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    frmCustom* dialog = CustomGeorefWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Target(), pic);
    EXPECT_FALSE(dialog->isModal());
    CloseToolWindows(1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CustomGeorefWindow(), nullptr);
}


// ---- Printing, full screen, the network report and its KML export ----

// Object names of a menu's items in order ("-" for a separator).
QStringList MenuItemNames(QMenu* m) {
    QStringList names;
    for (QAction* a : m->actions()) names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

// Runs f on the first visible top-level widget of type T once it shows (a modal window).
template <class T>
void WhenShown(QObject* parent, std::function<void(T*)> f) {
    auto* timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, f] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                timer->stop();
                f(t);
                timer->deleteLater();
                return;
            }
    });
    timer->start(20);
}

TEST_F(AppWiring, TheItemsSitInTheirMenus) {
    Start();
    ASSERT_NE(main_, nullptr);
    ScriptedUi().Clear();
    QAction* print = main_->findChild<QAction*>(QStringLiteral("mnuFilePrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(print->text(), QStringLiteral("&Imprimir"));
    const QStringList file = MenuItemNames(main_->menu(1));
    const int p = file.indexOf(QStringLiteral("mnuFilePrint"));
    ASSERT_GT(p, 0);
    EXPECT_EQ(file[p - 1], QStringLiteral("-"));
    EXPECT_EQ(file[p + 1], QStringLiteral("-"));
    EXPECT_EQ(file[p + 2], QStringLiteral("mnuFileMRU_0"));

    const QStringList view = MenuItemNames(main_->menu(3));
    ASSERT_GE(view.size(), 2);
    EXPECT_EQ(view.last(), QStringLiteral("mnuViewFull"));
    EXPECT_EQ(view[view.size() - 2], QStringLiteral("-"));
    EXPECT_EQ(main_->findChild<QAction*>(QStringLiteral("mnuViewFull"))->text(), QStringLiteral("Tela inteira"));

    const QStringList tools = MenuItemNames(main_->menu(4));
    const int r = tools.indexOf(QStringLiteral("mnuReport"));
    ASSERT_GE(r, 0);
    EXPECT_EQ(tools[r + 1], QStringLiteral("mnuExportKml"));
    EXPECT_LT(r, tools.indexOf(QStringLiteral("mnuMetric")));
    EXPECT_EQ(main_->findChild<QAction*>(QStringLiteral("mnuReport"))->text(), QString::fromUtf8("Relatório de rede"));
    EXPECT_EQ(main_->findChild<QAction*>(QStringLiteral("mnuExportKml"))->text(), QStringLiteral("Exportar rede para KML..."));
}

TEST_F(AppWiring, ToolsCoverageInterferenceOpensItsDialogOverAMapPicture) {
    Start();
    ASSERT_NE(main_, nullptr);
    auto* coverage = main_->menu(4)->findChild<QMenu*>(QStringLiteral("mnuRadioCoverage"));
    ASSERT_NE(coverage, nullptr);
    EXPECT_EQ(coverage->title(), QString::fromUtf8("Cobe&rtura"));
    QAction* entry = main_->findChild<QAction*>(QStringLiteral("mnuCov_2"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QString::fromUtf8("&Interferência"));
    EXPECT_TRUE(MenuItemNames(coverage).contains(QStringLiteral("mnuCov_2")));
    frmPic* pic = ActivePicture();
    if (!pic) pic = OpenPicture(folder_ + "sample.bmp", 2, false);
    ASSERT_NE(pic, nullptr);
    // A picture without georeference: nothing opens.
    const int16_t kind = pic->Pictype;
    pic->Pictype = 0;
    bool shown = false;
    entry->trigger();
    EXPECT_FALSE(shown);
    pic->Pictype = kind == 1 || kind == 2 ? kind : 1;
    WhenShown<frmInterference>(main_, [&](frmInterference* w) {
        shown = true;
        w->grab().save(QString::fromStdString(test::ArtifactDir() + "/frmInterference-sample.png"));
        w->reject();
    });
    entry->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(CurrentPicture.data(), pic);
}

TEST_F(AppWiring, TheReportOpensAfterTheEvaluationAndTheStatusIsFreed) {
    Start();
    ASSERT_NE(main_, nullptr);
    ScriptedUi().Clear();
    int networks = -1;
    bool evaluated = false;
    WhenShown<frmReport>(main_, [&](frmReport* w) {
        networks = w->Combo1->count();
        for (int a = 1; a < static_cast<int>(Units.size()); ++a)
            for (int b = 1; b < a; ++b) evaluated = evaluated || LinkStatus.Get(1, a, b) != 0;
        w->grab().save(QString::fromStdString(test::ArtifactDir() + "/frmReport-sample.png"));
        w->reject();
    });
    main_->findChild<QAction*>(QStringLiteral("mnuReport"))->trigger();
    EXPECT_EQ(networks, static_cast<int>(Nets.size()) - 1);
    EXPECT_TRUE(evaluated) << "the window reads the evaluated links";
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(LinkStatus.Nets(), static_cast<int>(Nets.size()) - 1);
    EXPECT_EQ(LinkStatus.Get(1, 2, 1), 0) << "freed: every entry reads 0";
}

TEST_F(AppWiring, StopDuringTheEvaluationOpensNothing) {
    Start();
    ASSERT_NE(main_, nullptr);
    ScriptedUi().Clear();
    bool opened = false;
    WhenShown<frmReport>(main_, [&](frmReport* w) {
        opened = true;
        w->reject();
    });
    ScriptedUi().yieldAction = [] {
        if (BusyState == kLinkEvalTask) BusyState = 0;
    };
    main_->findChild<QAction*>(QStringLiteral("mnuReport"))->trigger();
    ScriptedUi().yieldAction = nullptr;
    EXPECT_FALSE(opened);
    EXPECT_EQ(LinkStatus.Get(1, 2, 1), 0);

    ScriptedUi().Clear();
    ScriptedUi().yieldAction = [] {
        if (BusyState == kLinkEvalTask) BusyState = 0;
    };
    main_->findChild<QAction*>(QStringLiteral("mnuExportKml"))->trigger();
    ScriptedUi().yieldAction = nullptr;
    for (const auto& p : ScriptedUi().prompts) EXPECT_NE(p.kind, "save") << "no file asked for";
}

TEST_F(AppWiring, TheKmlExportWritesTheFileAndOpensIt) {
    Start();
    ASSERT_NE(main_, nullptr);
    ScriptedUi().Clear();
    const std::string path = folder_ + "Área de Trabalho/rede.kml";
    QDir().mkpath(QString::fromStdString(folder_ + "Área de Trabalho"));
    ScriptedUi().fileAnswers = {path};
    main_->findChild<QAction*>(QStringLiteral("mnuExportKml"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QString::fromStdString(path)});
    ASSERT_TRUE(lint.waitForFinished(20000));
    EXPECT_EQ(lint.exitCode(), 0);
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    EXPECT_EQ(ScriptedUi().prompts.back().kind, "open-desktop");
    EXPECT_EQ(ScriptedUi().prompts.back().text, path);
    EXPECT_EQ(LinkStatus.Get(1, 2, 1), 0);
}

TEST_F(AppWiring, PrintAndFullScreenActOnTheActivePicture) {
    Start();
    ASSERT_NE(main_, nullptr);
    ScriptedUi().Clear();
    ASSERT_FALSE(PictureWindows().empty());
    frmPic* pic = PictureWindows().front();
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    struct Printers : PdfPrinters {
        Printers() { SetPrinterProvider(this); }
        ~Printers() override { SetPrinterProvider(nullptr); }
    } printers;
    const std::string pdf = folder_ + "impressão.pdf";
    printers.printers = {{"PDF", pdf}};
    WhenShown<frmPrint>(main_, [](frmPrint* d) { d->Command1->click(); });
    main_->findChild<QAction*>(QStringLiteral("mnuFilePrint"))->trigger();
    EXPECT_EQ(CurrentPicture.data(), pic);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(pdf)));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();

    main_->findChild<QAction*>(QStringLiteral("mnuViewFull"))->trigger();
    frmFull* view = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmFull*>(w); f && f->isVisible()) view = f;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Source.data(), pic);
    EXPECT_EQ(view->Picture1->size(), pic->Picture1->size());
    view->close();
}

// ---- The editors ----

TEST_F(AppWiring, CtrlNOpensTheNetworkPropertiesThenTheNetworkIsDrawnOrCleared) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuFileNet"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(FromQ(item->text()), L("&Propriedades de rede"));
    frmPic* pic = PictureWindows().front();
    auto shownMarks = [&] {
        int n = 0;
        for (const UnitMark& m : UnitMarksOf(*pic)) n += m.iconShown || m.labelShown;
        return n;
    };
    int opened = 0;
    std::string firstNet;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmNet*>(&d);
        EXPECT_NE(w, nullptr);
        EXPECT_EQ(d.parentWidget(), main_.data());
        ++opened;
        if (w) firstNet = FromQ(w->Text1->text());
        if (w) w->Command3_Click();
        return int(d.result());
    });
    main_->mnuViewAutoRedraw->setChecked(true);
    item->trigger();
    EXPECT_GT(shownMarks(), 0) << "drawn after the window closed";
    // Without the automatic redraw the drawing the window took off comes back; with none drawn
    // before, the pictures stay clear.
    main_->mnuViewAutoRedraw->setChecked(false);
    item->trigger();
    EXPECT_GT(shownMarks(), 0) << "given back after the window closed";
    EXPECT_TRUE(NetworkShownOnPictures());
    ClearNetOverlays();
    item->trigger();
    EXPECT_EQ(shownMarks(), 0) << "cleared after the window closed";
    SetModalRunner(nullptr);
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(firstNet, TrimText(Nets[1].Name));
    EXPECT_FALSE(NetModified);
}

TEST_F(AppWiring, OptionsSUnitOpensTheScaleDialogModally) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuSunit"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FromQ(item->text()), L("&S-Unit"));
    EXPECT_TRUE(main_->menu(5)->actions().contains(item));
    std::string shown;
    SetModalRunner([&](QDialog& d) {
        shown = FromQ(d.objectName());
        EXPECT_EQ(d.parentWidget(), main_.data());
        return static_cast<int>(QDialog::Rejected);
    });
    item->trigger();
    SetModalRunner(nullptr);
    EXPECT_EQ(shown, "frmSunit");
}


TEST_F(AppWiring, ToolsHaatOpensTheDialogModallyAndCalcularWritesAndOpensTheReport) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuHaat"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    std::string shown;
    SetModalRunner([&](QDialog& d) {
        shown = FromQ(d.objectName());
        EXPECT_EQ(d.parentWidget(), main_.data());
        auto* w = qobject_cast<frmHaat*>(&d);
        if (!w) return int(QDialog::Rejected);
        w->Command4_Click();
        w->Command1_Click();
        return int(d.result());
    });
    test::ScriptedUi().Clear();
    SetProgramFolder(folder_);  // the report goes beside the program
    item->trigger();
    SetModalRunner(nullptr);
    EXPECT_EQ(shown, "frmHaat");
    const std::string path = ProgramWriteFile("Haat.txt");
    bool opened = false;
    for (const auto& p : test::ScriptedUi().prompts) opened |= p.kind == "open-desktop" && p.text == path;
    EXPECT_TRUE(opened);
    EXPECT_EQ(path, folder_ + "Haat.txt");
    EXPECT_NE(test::ReadFileBytes(path).find("HAAT: "), std::string::npos);
    SetProgramFolder(bin_);
}

// Tools > Cobertura > "&Percurso" (F6): the route window modal over the main window on the active
// picture; a run over a route file in an accented folder draws on the picture, and the closing
// with the result shown leads to the keep question, which keeps it in the picture.
TEST_F(AppWiring, F6RunsTheRouteWindowOverTheActivePictureAndKeepsTheRoute) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuCov_6"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FromQ(item->text()), L("&Percurso"));
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_TRUE(item->isEnabled());
    ASSERT_FALSE(PictureWindows().empty());
    frmPic* pic = PictureWindows().front();
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    ASSERT_GE(Units.size(), 4u);
    std::string text;
    for (size_t u : {1, 2, 3}) {
        char line[96];
        std::snprintf(line, sizeof line, "%.6f\t%.6f\t0\r\n", Units[u].Lat, Units[u].Lon);
        text += line;
    }
    const std::string route = folder_ + "Área de Trabalho/rota.txt";
    ASSERT_TRUE(test::WriteFileBytes(route, text));
    LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
    const QImage before = pic->Picture1->image().copy();
    KeepSilently = true;
    int opened = 0;
    RouteRunEnd end = RouteRunEnd::NoResult;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmRoute*>(&d);
        EXPECT_EQ(d.parentWidget(), main_.data());
        if (!w) return int(QDialog::Rejected);
        ++opened;
        EXPECT_TRUE(RouteWindowOpen);
        EXPECT_EQ(CurrentPicture.data(), pic);
        SetText(w->Text1, PathToQ(route));
        SetText(w->Text2, QStringLiteral("100"));
        SetCheckValue(w->Check3, 1);  // the point marks
        SetCheckValue(w->Check4, 1);  // the central station's pattern
        w->Command1_Click();
        end = w->LastOutcome.end;
        w->reject();
        EXPECT_EQ(BusyState, 1);  // the result shows: the keep question follows
        return int(d.result());
    });
    item->trigger();
    SetModalRunner(nullptr);
    KeepSilently = false;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(end, RouteRunEnd::Completed);
    EXPECT_FALSE(RouteWindowOpen);
    EXPECT_EQ(BusyState, 0);
    pic->PicCls();  // the kept route is part of the bitmap now
    const QImage kept = pic->Picture1->image();
    EXPECT_NE(kept, before);
    int yellow = 0, marks = 0;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
            const QRgb p = kept.pixel(x, y) & 0xFFFFFF;
            yellow += p == 0xFFFF00u;
            marks += p == 0x010000u;
        }
    EXPECT_GT(yellow, 100);  // the pattern's outline
    EXPECT_GT(marks, 20);    // the point circles
    EXPECT_TRUE(test::SaveArtifact(kept, "route_menu_f6.png"));
}

TEST_F(AppWiring, CtrlUAndADoubleClickOnAUnitOpenTheUnitProperties) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuFileUnit"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    std::vector<int16_t> shown;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmUnit*>(&d);
        EXPECT_NE(w, nullptr);
        EXPECT_EQ(d.parentWidget(), main_.data());
        if (!w) return int(QDialog::Rejected);
        shown.push_back(w->Edit.CurrentUnit);
        SetText(w->Text1, QStringLiteral("Renomeada"));
        w->Command2_Click();
        return int(d.result());
    });
    CurrentUnit = 1;
    item->trigger();
    ASSERT_TRUE(PicHooks().unitDoubleClick);
    PicHooks().unitDoubleClick(3);
    SetModalRunner(nullptr);
    EXPECT_EQ(shown, (std::vector<int16_t>{1, 3}));
    EXPECT_EQ(TrimText(Units[1].Name), "Renomeada");
    EXPECT_EQ(TrimText(Units[3].Name), "Renomeada");
    EXPECT_TRUE(NetModified);
    NetModified = false;
}

TEST_F(AppWiring, TheToolsMenuOpensTheAntennaViewerInFreeChoice) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuAntenna"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FromQ(item->text()), L("Visualizador de diagrama de irradiação"));
    AntennaGainA = 5;
    AntennaAzt = -2;
    int opened = 0;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmAntenna*>(&d);
        EXPECT_NE(w, nullptr);
        EXPECT_EQ(d.parentWidget(), nullptr);
        if (w) {
            ++opened;
            EXPECT_TRUE(w->Combo1->isEnabled());
            EXPECT_EQ(w->ViewGain, 0);
        }
        d.reject();
        return int(QDialog::Rejected);
    });
    item->trigger();
    SetModalRunner(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(AntennaAzt, 0);
}

// What a coverage command run from the menu left: the dialogs opened, the picture current when its
// dialog opened (the coverage's target) and that picture as it was then, the prompts raised.
struct MenuCoverage {
    int opened = 0, others = 0;
    QPointer<frmPic> target;
    QImage before;
    std::vector<ScriptedUiServices::Prompt> prompts;
};

// Triggers item with its dialog Form answered by script: it opens over main with "Mostrar"
// (Command1) enabled, fill sets its boxes and "Mostrar" is pressed. The drawing is kept without
// the question; the map picture is composed when offered and not redrawn in grey.
template <class Form>
MenuCoverage RunCoverageFromMenu(QWidget* main, QAction* item, const std::function<void(Form&)>& fill) {
    MenuCoverage run;
    KeepSilently = true;
    {
        test::ScriptedDialog<Form> dialog(
            [&](Form& w) {
                EXPECT_EQ(w.parentWidget(), main);
                EXPECT_TRUE(w.Command1->isEnabled());
                run.target = CurrentPicture.data();
                if (run.target) run.before = run.target->Picture1->image().copy();
                fill(w);
            },
            &Form::Command1);
        run.prompts = test::RunForPrompts([item] { item->trigger(); }, {mb::Yes, mb::No});
        run.opened = dialog.opened;
        run.others = dialog.others;
    }
    KeepSilently = false;
    return run;
}

TEST_F(AppWiring, F3StartsThePolarCoverageOverTheSampleMapPicture) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuCov_0"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FromQ(item->text()), L("Polar &Simples"));
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F3));
    auto* sub = main_->findChild<QMenu*>(QStringLiteral("mnuRadioCoverage"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(FromQ(sub->title()), L("Cobe&rtura"));
    ASSERT_FALSE(PictureWindows().empty());
    frmPic* pic = PictureWindows().front();
    // The sample picture opens as a map picture of the sample map: the coverage goes on it
    // without a question.
    ASSERT_EQ(pic->Pictype, 1);

    LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
    const MenuCoverage run = RunCoverageFromMenu<frmCoverage>(main_.data(), item, [](frmCoverage& w) {
        SetCheckValue(w.Check1(2), 1);
        SetCheckValue(w.Check1(3), 1);
        SetText(w.Text5, QStringLiteral("3"));
    });
    EXPECT_EQ(run.others, 0);
    ASSERT_EQ(run.opened, 1);
    ASSERT_NE(run.target, nullptr);
    EXPECT_EQ(run.target.data(), pic);
    EXPECT_EQ(run.target->Pictype, 1);
    for (const auto& p : run.prompts) EXPECT_NE(p.text, L("Nenhuma imagem 2D válida") + "\r\n" + L("Compor uma ?"));
    EXPECT_NE(run.target->Picture1->image(), run.before);  // the coverage painted the map picture
    EXPECT_TRUE(test::SaveArtifact(run.target->Picture1->image(), "coverage_menu_f3.png"));

    // Without a valid map picture the user is asked again; No ends the command.
    for (frmPic* p : PictureWindows()) p->Pictype = 0;
    const test::ScriptedDialog<frmCoverage> none(nullptr);
    const auto asked = test::RunForPrompts([item] { item->trigger(); }, {mb::No});
    EXPECT_EQ(none.opened, 0);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(asked.back().text, L("Nenhuma imagem 2D válida") + "\r\n" + L("Compor uma ?"));
    EXPECT_EQ(asked.back().flags, mb::YesNo | mb::Question);
}

TEST_F(AppWiring, FresnelCommandRunsTheFresnelCoverageOverTheSampleMapPicture) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuCov_3"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FromQ(item->text()), L("&Fresnel"));
    auto* sub = main_->findChild<QMenu*>(QStringLiteral("mnuRadioCoverage"));
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->actions().contains(item));
    EXPECT_TRUE(item->isEnabled());
    LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
    Plot.ColorArea = 0x0000FF;  // red
    const MenuCoverage run = RunCoverageFromMenu<frmFresnel>(main_.data(), item, [](frmFresnel& w) {
        SetCheckValue(w.Check1, 1);
        SetText(w.Text1, QStringLiteral("0.55"));
        SetText(w.Text2, QStringLiteral("1000"));
    });
    EXPECT_EQ(run.others, 0);
    ASSERT_EQ(run.opened, 1);
    ASSERT_NE(run.target, nullptr);
    EXPECT_EQ(run.target->Pictype, 1);
    EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished);
    EXPECT_GT(LastFresnelStats.painted, 100);
    EXPECT_NE(run.target->Picture1->image(), run.before);  // the coverage painted the map picture
    EXPECT_TRUE(test::SaveArtifact(run.target->Picture1->image(), "coverage_menu_fresnel.png"));
}

TEST_F(AppWiring, F5OpensTheBestSitesDialogOverAMapPictureAndShowRunsTheSearch) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuCov_5"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F5));
    ASSERT_FALSE(PictureWindows().empty());
    frmPic* pic = PictureWindows().front();
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    const QImage before = pic->Picture1->image().copy();
    KeepSilently = true;
    bool shown = false;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmBestSites*>(&d);
        EXPECT_NE(w, nullptr);
        EXPECT_EQ(d.parentWidget(), main_.data());
        if (!w) return int(QDialog::Rejected);
        shown = true;
        SetOptionValue(w->Option1(0), true);
        SetListIndex(w->Combo2[0], 0);
        SetText(w->Text3, QStringLiteral("25"));
        w->Command3_Click();
        return int(QDialog::Rejected);
    });
    item->trigger();
    KeepSilently = false;
    EXPECT_TRUE(shown);
    EXPECT_EQ(CurrentPicture.data(), pic);
    EXPECT_EQ(LoadedBestSitesDialog(), nullptr);
    EXPECT_TRUE(LastBestSites.completed);
    EXPECT_NE(pic->Picture1->image(), before);

    pic->Pictype = 0;  // a plain picture: no dialog
    int opened = 0;
    SetModalRunner([&](QDialog& d) {
        ++opened;
        d.reject();
        return int(QDialog::Rejected);
    });
    item->trigger();
    SetModalRunner(nullptr);
    EXPECT_EQ(opened, 0);
}

TEST_F(AppWiring, F4OpensTheCartesianDialogOverAGeoreferencedPictureOnly) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuCov_1"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FromQ(item->text()), L("&Cartesiana"));
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F4));
    ASSERT_FALSE(PictureWindows().empty());
    frmPic* pic = PictureWindows().front();
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    int opened = 0;
    SetModalRunner([&](QDialog& d) {
        EXPECT_NE(qobject_cast<frmCombine*>(&d), nullptr);
        EXPECT_EQ(d.parentWidget(), main_.data());
        ++opened;
        d.reject();
        return int(QDialog::Rejected);
    });
    item->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(CurrentPicture.data(), pic);

    // "Mostrar" with every unit fixed and the first as the mobile paints the picture.
    const QImage before = pic->Picture1->image().copy();
    KeepSilently = true;
    bool ran = false;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmCombine*>(&d);
        if (!w) return int(QDialog::Rejected);
        SetListIndex(w->Combo1, 0);
        SetListIndex(w->Combo2, 0);
        for (int i = 0; i < w->List1->count(); ++i) w->List1->item(i)->setCheckState(Qt::Checked);
        SetText(w->Text2, QStringLiteral("20"));
        EXPECT_TRUE(w->Command2->isEnabled());
        w->Command2->click();
        ran = w->Outcome == 1;
        return w->result();
    });
    item->trigger();
    KeepSilently = false;
    EXPECT_TRUE(ran);
    EXPECT_NE(pic->Picture1->image(), before);
    pic->Picture1->image().save(QString::fromStdString(test::ArtifactDir() + "/coverage_menu_f4.png"));
    SetModalRunner([&](QDialog& d) {
        ++opened;
        d.reject();
        return int(QDialog::Rejected);
    });

    pic->Pictype = 0;  // a plain picture: nothing, not even a message
    ScriptedUi().Clear();
    item->trigger();
    SetModalRunner(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

// ---- File and Edit map commands, the georeferenced clipboard ----

TEST_F(AppWiring, FitMapToUnitsTakesMembersOfShownNetworksFirst) {
    Start();
    ASSERT_NE(main_, nullptr);
    std::vector<std::string> texts;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmMapPro*>(&d);
        EXPECT_NE(w, nullptr);
        if (w) texts = {FromQ(w->Text1->text()), FromQ(w->Text2->text()), FromQ(w->Text6->text())};
        return static_cast<int>(QDialog::Rejected);
    });
    QAction* fit = main_->findChild<QAction*>(QStringLiteral("mnuFitMapUnits"));
    ASSERT_NE(fit, nullptr);
    const std::vector<UnitRecord> saved = Units;
    // No unit counts: centre 0, 0 and the smallest extent, 0.01 degrees and a tenth more.
    for (size_t u = 1; u < Units.size(); ++u) Units[u].Flags = 0;
    fit->trigger();
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "0", "1.22"}));
    // Two enabled units, only the second a member of a shown network: it alone counts.
    InitNetTables(1, 3, 1);
    Nets[1].Flags = NetVisibleFlag;
    Units[1].Lon = 10, Units[1].Lat = 20;
    Units[2].Lon = -43, Units[2].Lat = -22;
    Units[3].Flags = 0;
    NetRole(1, 2) = 0x80;
    fit->trigger();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "-43");
    EXPECT_EQ(texts[1], "-22");
    EXPECT_EQ(texts[2], "1.22");
    // Without members of shown networks every enabled unit counts.
    Nets[1].Flags = 0;
    fit->trigger();
    EXPECT_EQ(texts[0], "-16.5");
    EXPECT_EQ(texts[1], "-1");
    SetModalRunner(nullptr);
    Units = saved;
}

TEST_F(AppWiring, CornerCoordinatesArePrintedIntoTheCornersAndKept) {
    Start();
    ASSERT_NE(main_, nullptr);
    frmPic* pic = PictureWindows().front();
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    ASSERT_TRUE(pic->Pictype == 1 || pic->Pictype == 2);
    KeepSilently = true;
    main_->findChild<QAction*>(QStringLiteral("mnuCorners"))->trigger();
    EXPECT_EQ(BusyState, 0);
    const QImage img = pic->Picture1->image();
    img.save(QString::fromStdString(test::ArtifactDir() + "/corner-coordinates.png"));
    // The two-tone boxes: the upper-left corner's upper half and the lower-right's lower half.
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, qRgb(200, 255, 220) & 0xFFFFFF);
    EXPECT_EQ(img.pixel(img.width() - 3, img.height() - 3) & 0xFFFFFF, qRgb(250, 255, 200) & 0xFFFFFF);
    int dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) dark += qGray(img.pixel(x, y)) < 60;
    EXPECT_GT(dark, 20) << "black text in the upper-left box";
}

TEST_F(AppWiring, TheClipboardItemsCopyAndPasteWithTheGeoreference) {
    Start();
    ASSERT_NE(main_, nullptr);
    frmPic* pic = PictureWindows().front();
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    QAction* copy = main_->findChild<QAction*>(QStringLiteral("mnuEditCopy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(main_->findChild<QAction*>(QStringLiteral("mnuEditPasteNew"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    copy->trigger();
    const size_t before = PictureWindows().size();
    main_->findChild<QAction*>(QStringLiteral("mnuEditPasteNew"))->trigger();
    ASSERT_EQ(PictureWindows().size(), before + 1);
    frmPic* pasted = nullptr;
    for (frmPic* p : PictureWindows())
        if (p != pic && p->Caption() != WorldMapTitle()) pasted = p;
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Pictype, pic->Pictype);
    EXPECT_FLOAT_EQ(pasted->lon1, std::round(pic->lon1 * 1e5f) / 1e5f);
    EXPECT_EQ(pasted->Picture1->PixelWidth(), pic->Picture1->PixelWidth());
    // The map history items wait for a recorded map.
    const bool recorded = MapHistoryList.size() > 1;
    EXPECT_EQ(main_->findChild<QAction*>(QStringLiteral("mnuFileMapPrev"))->isEnabled(), recorded);
    ClearMapHistory();
    for (const char* name : {"mnuFileMapPrev", "mnuFileMapNext"})
        main_->findChild<QAction*>(QString::fromLatin1(name))->setEnabled(false);
    MapHistory(0);
    EXPECT_TRUE(main_->findChild<QAction*>(QStringLiteral("mnuFileMapPrev"))->isEnabled());
    EXPECT_TRUE(main_->findChild<QAction*>(QStringLiteral("mnuFileMapNext"))->isEnabled());
}

// ---- The whole menu tree and the toolbar ----

TEST_F(AppWiring, EveryMenuAndTheToolbarAreRenderedWithTheirGreyedItems) {
    Start();
    ASSERT_NE(main_, nullptr);
    // The toolbar is laid out by the application: one row on a wide window.
    main_->resize(1500, 700);
    main_->LayoutToolbar();
    EXPECT_EQ(main_->Picture1->height(), 26);
    Toolbar& tb = *main_->toolbar;
    EXPECT_TRUE(tb.Image1(1)->isVisible());
    EXPECT_FALSE(tb.ButtonGreyed(1));
    EXPECT_FALSE(tb.ButtonGreyed(0)) << "the new-network dialog";
    EXPECT_FALSE(tb.ButtonGreyed(51)) << "the fox hunt window";
    EXPECT_TRUE(main_->Picture1->grab().save(QString::fromStdString(test::ArtifactDir() + "/toolbar_app.png")));
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        QMenu* m = main_->menu(i);
        m->adjustSize();
        const QImage img = m->grab().toImage();
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
        EXPECT_GT(dark, 50) << "captions drawn";
        EXPECT_TRUE(img.save(QString::fromStdString(test::ArtifactDir() + "/menu_" + std::to_string(i) + ".png")));
    }
    // The fox hunt button opens its window (answered by script here) and shows no message.
    ScriptedUi().Clear();
    SetModalRunner([](QDialog&) { return int(QDialog::Rejected); });
    tb.RunButton(51);
    SetModalRunner(nullptr);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    // Buttons 9 and 10 show the map history's images.
    ClearMapHistory();
    MapHistory(0);
    const QImage prev = tb.Image1(9)->pixmap().toImage();
    const QImage own = tb.ButtonImage(9).toImage();
    EXPECT_FALSE(prev.isNull());
    EXPECT_NE(prev.convertToFormat(QImage::Format_ARGB32), own.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(AppWiring, ShowObjectsDrawsTheFilesInTheirOrderAndAsksOnce) {
    std::vector<ObjectStep> expected;
    for (int n = 0; n <= 9; ++n) {
        expected.push_back({"F" + std::to_string(n) + "*.plt", true, false});
        expected.push_back({"L" + std::to_string(n) + "*.plt", false, false});
    }
    expected.push_back({"*.dat", false, false});
    expected.push_back({"cities.dat", false, true});
    EXPECT_EQ(ShowObjectsSteps(5), expected);
    EXPECT_EQ(ShowObjectsSteps(1).size(), 10u);
    EXPECT_TRUE(ShowObjectsSteps(1).front().filled);
    EXPECT_FALSE(ShowObjectsSteps(2).front().filled);
    EXPECT_EQ(ShowObjectsSteps(3), (std::vector<ObjectStep>{{"*.dat", false, false}}));
    EXPECT_EQ(ShowObjectsSteps(4), (std::vector<ObjectStep>{{"cities.dat", false, true}}));
    EXPECT_TRUE(ShowObjectsSteps(6).empty());

    Start();
    ASSERT_NE(main_, nullptr);
    frmPic* pic = PictureWindows().front();
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    // The keep question, recorded and answered "drop it".
    struct CountingKeep : KeepChooser {
        std::vector<std::string> asked;
        void Choose(const std::string& question) override {
            asked.push_back(question);
            KeepMode = 3;
        }
    } keep;
    SetKeepChooser(&keep);
    ScriptedUi().Clear();
    main_->Commands.Action("mnuObjects_5")->trigger();
    ASSERT_EQ(keep.asked.size(), 1u);
    EXPECT_EQ(keep.asked[0], L("Manter ") + L("objetos") + L(" na imagem ?"));
    EXPECT_EQ(BusyState, 0);
    // Nothing on the world map.
    WorldMapWindow(false);
    main_->Commands.Action("mnuObjects_5")->trigger();
    EXPECT_EQ(keep.asked.size(), 1u);
    // The last legend before any legend: nothing.
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    LastLegendKind = 0;
    main_->Commands.Action("mnuLegend")->trigger();
    EXPECT_EQ(keep.asked.size(), 1u);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    SetKeepChooser(nullptr);
}

TEST_F(AppWiring, TheLanguageSwitchRestartsOnlyAfterAConfirmedExit) {
    Start();
    ASSERT_NE(main_, nullptr);
    const std::vector<std::string> names = LanguageNames;
    const int16_t index = LanguageIndex;
    LanguageNames = {"", "eng", "bra"};
    LanguageIndex = 1;
    QAction* bra = main_->Commands.Add(main_->mnuLang, nullptr, "mnuLanguage_2", QStringLiteral("bra"), {},
                                       CommandRegistry::Checkable);
    main_->mnuLanguage.Add(2, bra);
    main_->Commands.Bind("mnuLanguage_2", [] { MainHooks().languageSwitch(2); });
    main_->settingsWriter = [](const std::string&, const std::string&) {};
    auto started = [] {
        int n = 0;
        for (const auto& p : ScriptedUi().prompts) n += p.kind == "start";
        return n;
    };
    // The language in use, or an index without an item: nothing.
    ScriptedUi().Clear();
    MainHooks().languageSwitch(1);
    MainHooks().languageSwitch(7);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    // No: the program goes on.
    ScriptedUi().msgAnswers = {mb::No};
    bra->trigger();
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("Switch to bra ?"), std::string::npos);
    EXPECT_EQ(started(), 0);
    EXPECT_TRUE(main_->isVisible());
    // Yes, then No to the exit question: still running, nothing stored.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes, mb::No};
    bra->trigger();
    EXPECT_EQ(started(), 0);
    EXPECT_NE(GetSystemSettingValue("LangueIndex", "1"), "2");
    // Yes and Yes: stored, started again.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes, mb::Yes};
    bra->trigger();
    EXPECT_EQ(GetSystemSettingValue("LangueIndex", "1"), "2");
    ASSERT_EQ(started(), 1);
    for (const auto& p : ScriptedUi().prompts) {
        if (p.kind == "start") {
            EXPECT_EQ(p.text, ProgramFolder() + "vnwbra");
        }
    }
    SaveSystemSettingValue("LangueIndex", "1");
    LanguageNames = names;
    LanguageIndex = index;
}

TEST_F(AppWiring, ThePathViewerHelpAndDonateReachTheDesktop) {
    Start();
    ASSERT_NE(main_, nullptr);
    ScriptedUi().Clear();
    main_->Commands.Action("mnuVNpath")->trigger();
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    EXPECT_EQ(ScriptedUi().prompts.back().kind, "start");
    EXPECT_EQ(ScriptedUi().prompts.back().text, ProgramFolder() + "vnpathbra");
    // Help without its file: one message naming it.
    ScriptedUi().Clear();
    main_->HelpFile = folder_ + "Área de Trabalho/vnwbra.hlp";
    main_->Commands.Action("mnuHelpContents")->trigger();
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("vnwbra.hlp"), std::string::npos);
    // With it, the desktop opens it.
    QDir().mkpath(QString::fromStdString(folder_ + "Área de Trabalho"));
    ASSERT_TRUE(test::WriteFileBytes(main_->HelpFile, "help"));
    ScriptedUi().Clear();
    main_->Commands.Action("mnuHelpSearch")->trigger();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    EXPECT_EQ(ScriptedUi().prompts.back().kind, "open-desktop");
    EXPECT_EQ(ScriptedUi().prompts.back().text, main_->HelpFile);
    ScriptedUi().Clear();
    main_->Commands.Action("mnuDonate")->trigger();
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    EXPECT_EQ(ScriptedUi().prompts.back().kind, "open-desktop");
    EXPECT_EQ(ScriptedUi().prompts.back().text, MakerWebPage);
    main_->showNormal();
}

TEST_F(AppWiring, TheWindowMenuTilesInRowsOrColumnsAndListsTheWindows) {
    Start();
    ASSERT_NE(main_, nullptr);
    main_->resize(1200, 900);
    main_->show();
    for (int guard = 0; PictureWindows().size() < 4 && guard < 8; ++guard) OpenPicture("", -1, false);
    std::vector<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : main_->MdiArea->subWindowList())
        if (!s->isHidden()) subs.push_back(s);
    ASSERT_GE(subs.size(), 4u);
    main_->Commands.Action("mnuWindowTileHorizontal")->trigger();
    std::set<int> tops, lefts;
    for (QMdiSubWindow* s : subs) {
        tops.insert(s->y());
        lefts.insert(s->x());
        EXPECT_EQ(s->width(), main_->MdiArea->viewport()->width());
    }
    EXPECT_EQ(tops.size(), subs.size()) << "one row each";
    main_->Commands.Action("mnuWindowTileVertical")->trigger();
    lefts.clear();
    for (QMdiSubWindow* s : subs) {
        lefts.insert(s->x());
        EXPECT_EQ(s->height(), main_->MdiArea->viewport()->height());
    }
    EXPECT_EQ(lefts.size(), subs.size()) << "one column each";
    // The list below the items, the active window checked.
    main_->MdiArea->setActiveSubWindow(subs[1]);
    emit main_->menu(6)->aboutToShow();
    int listed = 0, checked = 0;
    for (QAction* a : main_->menu(6)->actions())
        if (a->objectName().startsWith(QStringLiteral("mnuWindowList_"))) {
            ++listed;
            if (a->isChecked()) {
                ++checked;
                EXPECT_TRUE(a->text().endsWith(subs[1]->windowTitle()));
            }
        }
    EXPECT_EQ(listed, static_cast<int>(subs.size()));
    EXPECT_EQ(checked, 1);
    // The lamps run the live-position items: "GPS" the GPS options, "Tx" the multicast monitor,
    // which the next top-level menu closes.
    ScriptedUi().Clear();
    {
        test::ScriptedDialog<frmGPS> gps([](frmGPS&) {}, &frmGPS::Command3);
        MainHooks().lampDoubleClick(0);
        EXPECT_EQ(gps.opened, 1);
    }
    MainHooks().lampDoubleClick(1);
    ASSERT_NE(MulticastMonitorWindow(), nullptr);
    EXPECT_TRUE(MonitorOpen);
    MainHooks().lampDoubleClick(2);  // already open: nothing more
    emit main_->menu(1)->aboutToShow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MulticastMonitorWindow(), nullptr);
    EXPECT_FALSE(MonitorOpen);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

// Tools > "&Horizonte visual" (F12) opens the horizon window over the main window; its "Mostrar"
// plots the horizon of the selected unit of the sample network over the sample map.
TEST_F(AppWiring, ToolsHorizonPlotsTheSelectedUnit) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* horizon = main_->findChild<QAction*>(QStringLiteral("mnuHorizon"));
    ASSERT_NE(horizon, nullptr);
    EXPECT_EQ(horizon->shortcut(), QKeySequence(Qt::Key_F12));
    int plotted = -1;
    WhenShown<frmHorizon>(main_, [&](frmHorizon* w) {
        w->Command1_Click();
        plotted = w->PlotLeft;
        w->grab().save(QString::fromStdString(test::ArtifactDir() + "/horizon_from_menu.png"));
        w->reject();
    });
    horizon->trigger();
    EXPECT_EQ(plotted, 84);
}

// Tools > "&Cobertura Visual" (F11) finds the map picture, opens the dialog, and "Mostrar" paints
// the visual coverage of the selected unit into it (kept without the question here).
TEST_F(AppWiring, ToolsVisualCoveragePaintsTheMapPicture) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* visual = main_->findChild<QAction*>(QStringLiteral("mnuVisualCoverage"));
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->shortcut(), QKeySequence(Qt::Key_F11));
    SaveSettingValue("NotAskGray", "1");
    KeepSilently = true;
    bool shown = false;
    QImage before;
    WhenShown<frmVisual>(main_, [&](frmVisual* w) {
        shown = true;
        if (CurrentPicture) before = CurrentPicture->Picture1->image().copy();
        frmVisual::SetTextColour(w->Check1(2), 0x00FFFF);  // yellow fill, ANDed into the map
        w->grab().save(QString::fromStdString(test::ArtifactDir() + "/visual_from_menu.png"));
        w->Apply->click();
    });
    visual->trigger();
    EXPECT_TRUE(shown);
    ASSERT_NE(CurrentPicture.data(), nullptr);
    const QImage shot = CurrentPicture->Picture1->image();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/visual_from_menu_picture.png"));
    ASSERT_EQ(shot.size(), before.size());
    int yellowed = 0;  // seen places lose their blue
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            yellowed += shot.pixel(x, y) != before.pixel(x, y) && qBlue(shot.pixel(x, y)) == 0;
    EXPECT_GT(yellowed, 100);
    KeepSilently = false;
}

// Tools > "Editor de objetos": the editor opens once over the main window; Enter on a map picture
// in add mode takes the cursor position; "Mostrar" draws the list on the picture; a top-level
// menu closes the editor (after its question) only while the add mode is on.
TEST_F(AppWiring, ToolsObjectEditorTakesPicturePointsDrawsThemAndClosesWithTheMenus) {
    Start();
    ASSERT_NE(main_, nullptr);
    QAction* item = main_->Commands.Action("mnuObject");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    QPointer<frmObject> ed = ObjectEditorWindow();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->parentWidget(), main_.data());
    EXPECT_TRUE(ed->isVisible());
    EXPECT_FALSE(ed->isModal());
    item->trigger();
    EXPECT_EQ(ObjectEditorWindow(), ed.data()) << "one editor at a time";

    ASSERT_FALSE(PictureWindows().empty());
    frmPic* pic = PictureWindows().front();
    ASSERT_TRUE(pic->Pictype == pictype::Map || pic->Pictype == pictype::FourCorners);
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    ed->mnuLabel_Click();
    EXPECT_TRUE(ObjectPickMode);
    WiredCursorReadout(-47.0f, -22.5f, false);
    const std::string position = FixNbr(CursorLat) + "," + FixNbr(CursorLon);
    pic->Form_KeyDown(vbkey::Return, 0);
    ASSERT_EQ(ed->LineCount(), 2);
    EXPECT_EQ(ed->ListLine(1), "FF," + position + ",,0,-1");

    auto redPixels = [pic] {
        const QImage img = pic->Picture1->image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (QRgbToVbColor(img.pixel(x, y)) & 0xFFFFFF) == 0x0000FF;
        return n;
    };
    ClearNetOverlays();
    const int before = redPixels();
    ed->mnuDraw_Click();
    EXPECT_EQ(BusyState, 0);
    EXPECT_GT(redPixels(), before) << "the label's red mark drawn";
    pic->Picture1->image().save(QString::fromStdString(test::ArtifactDir() + "/object_editor_draw.png"));

    // A top-level menu with the add mode on: the question (the list holds a label not saved);
    // "Não" keeps the editor and the label, add mode off.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No};
    QMetaObject::invokeMethod(main_->menu(4), "aboutToShow");
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts.back().text,
              L("A lista foi alterada e não foi gravada. Fechar editor de objetos sem gravar?"));
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::YesNoSave | mb::Question | mb::DefaultButton2);
    EXPECT_EQ(ed->LineCount(), 2);
    EXPECT_FALSE(ObjectPickMode);
    ASSERT_TRUE(ed);
    EXPECT_TRUE(ed->isVisible());
    QMetaObject::invokeMethod(main_->menu(1), "aboutToShow");
    EXPECT_EQ(ScriptedUi().MessageCount(), 1) << "add mode off: the menus leave the editor open";
    ed->Command3_Click();
    ASSERT_TRUE(ObjectPickMode);
    ScriptedUi().msgAnswers = {mb::Yes};
    QMetaObject::invokeMethod(main_->menu(2), "aboutToShow");
    EXPECT_EQ(ScriptedUi().MessageCount(), 2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ed, nullptr);
    EXPECT_EQ(PicHooks().objectEditor(), nullptr);

    // Closing the network closes the editor whatever its mode, after the same question, asked
    // once also in add mode when the user keeps the editor.
    item->trigger();
    ed = ObjectEditorWindow();
    ASSERT_NE(ed, nullptr);
    ObjectPickMode = true;
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No, mb::No, mb::No};
    EXPECT_TRUE(main_->CleanNet()) << "keeping the editor keeps the network";
    int asked = 0;
    for (const auto& p : ScriptedUi().prompts) asked += p.text == L("Fechar editor de objetos");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ObjectEditorWindow(), nullptr);
    EXPECT_EQ(BusyState, 0);
    ASSERT_FALSE(ObjectPickMode);
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    main_->CleanNet();
    ASSERT_GE(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts.front().text, L("Fechar editor de objetos"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ed, nullptr);
}


// ---- Pastes, picture windows, printing ----

// The picture windows that show a picture of the user (the world map left out).
std::vector<frmPic*> UserPictures() {
    std::vector<frmPic*> list;
    for (frmPic* p : PictureWindows())
        if (p->Caption() != WorldMapTitle()) list.push_back(p);
    return list;
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

TEST_F(AppWiring, PastesKeepTheClipboardPixelsAndChangeOnlyTheirTarget) {
    Start();
    ASSERT_NE(main_, nullptr);
    main_->show();
    ASSERT_FALSE(UserPictures().empty());
    frmPic* source = UserPictures().front();
    ASSERT_FALSE(UnitMarksOf(*source).empty()) << "the sample's units are drawn on its picture";
    QAction* copy = main_->findChild<QAction*>(QStringLiteral("mnuEditCopy"));
    QAction* paste = main_->findChild<QAction*>(QStringLiteral("mnuEditPaste"));
    QAction* pasteNew = main_->findChild<QAction*>(QStringLiteral("mnuEditPasteNew"));
    ASSERT_TRUE(copy && paste && pasteNew);

    // Another program's bitmap: a gradient no picture of the sample holds.
    QImage foreign(50, 30, QImage::Format_RGB32);
    for (int y = 0; y < foreign.height(); ++y)
        for (int x = 0; x < foreign.width(); ++x) foreign.setPixel(x, y, qRgb(5 * x, 8 * y, 200));

    enum class Clip { Bare, Georeferenced, Selection };
    const struct {
        const char* what;
        Clip clip;
    } clips[] = {{"bare bitmap", Clip::Bare}, {"bitmap with georeference", Clip::Georeferenced}, {"selection", Clip::Selection}};
    for (const auto& c : clips) {
        for (QAction* command : {paste, pasteNew}) {
            SCOPED_TRACE(std::string(c.what) + " / " + FromQ(command->text()));
            main_->MdiArea->setActiveSubWindow(source->SubWindow());
            if (c.clip == Clip::Bare) {
                auto* data = new QMimeData;
                data->setImageData(foreign);
                QGuiApplication::clipboard()->setMimeData(data);
            } else {
                if (c.clip == Clip::Selection) {
                    source->Shape2().left = 12;
                    source->Shape2().top = 9;
                    source->Shape2().width = 40;
                    source->Shape2().height = 30;
                    source->Shape2().visible = true;
                }
                copy->trigger();
            }
            const QImage clipped = Rgb(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()));
            ASSERT_FALSE(clipped.isNull());
            if (c.clip == Clip::Selection) {
                EXPECT_EQ(clipped, Rgb(source->Picture1->image().copy(12, 9, 40, 30)));
            } else if (c.clip == Clip::Georeferenced) {
                EXPECT_EQ(clipped, Rgb(source->Picture1->image()));
            }

            // What the source shows before the paste: its bitmap, its unit marks, its link line.
            const QImage sourcePixels = source->Picture1->image().copy();
            const size_t sourceMarks = UnitMarksOf(*source).size();
            std::vector<bool> sourceLines;
            for (int i = 0; i < 6; ++i) sourceLines.push_back(source->Line4(i).visible);

            frmPic* target = nullptr;
            if (command == paste) {
                target = OpenPicture("", 2, false);
                ASSERT_NE(target, nullptr);
                main_->MdiArea->setActiveSubWindow(target->SubWindow());
                command->trigger();
            } else {
                const std::vector<frmPic*> before = UserPictures();
                command->trigger();
                for (frmPic* p : UserPictures())
                    if (std::find(before.begin(), before.end(), p) == before.end()) target = p;
                ASSERT_NE(target, nullptr);
            }
            QApplication::processEvents();
            // The window shows the clipboard's pixels, and they are its own bitmap: a copy gives them back.
            EXPECT_EQ(Rgb(target->Picture1->image()), clipped);
            EXPECT_FALSE(target->Picture1->isHidden());
            const QImage shot = target->grab().toImage();
            EXPECT_TRUE(shot.save(PathToQ(test::ArtifactDir() + "/paste_" + std::to_string(int(c.clip)) +
                                          (command == paste ? "_into" : "_new") + ".png")));
            const QPoint centre = target->Picture1->geometry().center();
            if (target->rect().contains(centre)) {
                const QPoint inBox = centre - target->Picture1->pos();
                EXPECT_EQ(QColor(shot.pixel(centre)), QColor(clipped.pixel(inBox))) << "the window shows the pixels";
            }
            main_->MdiArea->setActiveSubWindow(target->SubWindow());
            copy->trigger();
            EXPECT_EQ(Rgb(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData())), clipped);

            // Only the target changed.
            EXPECT_EQ(source->Picture1->image(), sourcePixels);
            EXPECT_EQ(UnitMarksOf(*source).size(), sourceMarks);
            for (int i = 0; i < 6; ++i) EXPECT_EQ(source->Line4(i).visible, sourceLines[size_t(i)]) << i;
            if (c.clip == Clip::Bare) {
                EXPECT_EQ(LangToUtf8(target->Source), "Imagem colada");
                EXPECT_EQ(target->lon1, 0);
            } else {
                EXPECT_EQ(target->Source, c.clip == Clip::Selection ? L("Seleção") : source->Source);
                EXPECT_NE(target->lon1, 0);
            }
        }
    }

    // Hostile clipboards: 1 x 1, one pixel past the largest side, a georeference text with a NUL
    // and one of 10,000 fields. Nothing crashes; an oversized bitmap leaves the target as it was.
    frmPic* target = OpenPicture("", 2, false);
    ASSERT_NE(target, nullptr);
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "1\t";
    const struct {
        const char* what;
        QSize size;
        std::string georef;
        bool pasted;
    } hostile[] = {
        {"1 x 1", {1, 1}, "", true},
        {"side past the largest", {MaxPixelSide + 1, 2}, "", false},
        {"NUL in the text", {8, 8}, std::string("-43\0x\t-22\t", 10) + "1\t2\t3\t4\t5\t6\t0\tz\t", true},
        {"10,000 fields", {8, 8}, many, true},
    };
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.what);
        QImage img(h.size, QImage::Format_RGB32);
        img.fill(QColor(10, 200, 30));
        auto* data = new QMimeData;
        data->setImageData(img);
        if (!h.georef.empty()) data->setData(QString::fromLatin1(kGeorefMimeType), QByteArray::fromStdString(h.georef));
        QGuiApplication::clipboard()->setMimeData(data);
        const QSize before(target->Picture1->PixelWidth(), target->Picture1->PixelHeight());
        main_->MdiArea->setActiveSubWindow(target->SubWindow());
        paste->trigger();
        const QSize after(target->Picture1->PixelWidth(), target->Picture1->PixelHeight());
        EXPECT_EQ(after, h.pasted ? h.size : before);
        if (h.pasted) {
            EXPECT_EQ(QColor(target->Picture1->image().pixel(0, 0)), QColor(10, 200, 30));
        }
    }
    EXPECT_EQ(target->lon1, 1) << "the fields past the tenth are ignored";
}

TEST_F(AppWiring, CascadeKeepsEachPictureAtItsSizeAndNewWindowsOpenInsideTheArea) {
    Start();
    ASSERT_NE(main_, nullptr);
    main_->show();
    QApplication::processEvents();
    const QRect area = main_->MdiArea->viewport()->rect();
    ASSERT_FALSE(area.isEmpty());
    // Twenty picture windows in the first-start area, each placed wholly inside it.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        frmPic* pic = OpenPicture("", 2, false);
        ASSERT_NE(pic, nullptr);
        pic->Picture1->SetPictureSize(120 + 3 * i, 80 + 2 * i);
        pic->Picture1->SetAutoRedraw(true);
        pic->Picture1->SetBackColor(0x00C08040);
        pic->Picture1->Cls();
        pic->PicSet();
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(pic->SubWindow()->geometry())) << "at " << pic->SubWindow()->x();
    }
    main_->findChild<QAction*>(QStringLiteral("mnuWindowCascade"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(main_->grab().save(PathToQ(test::ArtifactDir() + "/cascade_20_windows.png")));
    int cascaded = 0;
    for (frmPic* pic : UserPictures()) {
        QMdiSubWindow* sub = pic->SubWindow();
        if (!sub || !sub->isVisible() || sub->isMinimized()) continue;
        SCOPED_TRACE(pic->Caption());
        ++cascaded;
        EXPECT_TRUE(area.contains(sub->geometry()));
        // At its picture's size, as far as the area leaves room from the window's place.
        const QSize frame = sub->size() - QSize(pic->width(), pic->height());
        const QSize room = QSize(area.width() - sub->x(), area.height() - sub->y()) - frame;
        EXPECT_GE(pic->width(), std::min(pic->Picture1->PixelWidth(), room.width()));
        EXPECT_GE(pic->height(), std::min(pic->Picture1->PixelHeight(), room.height()));
        EXPECT_GT(pic->height(), 40) << "not shrunk to a title bar";
    }
    EXPECT_GE(cascaded, 20);
}

TEST_F(AppWiring, ARightClickOnAUnitClosesTheElevationMatrixAndTheLinkWindow) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_FALSE(UserPictures().empty());
    frmPic* pic = UserPictures().front();
    ASSERT_TRUE(main_->mnuViewGrid->isChecked());
    WiredCursorReadout(-47.01f, -22.52f, false);
    ASSERT_TRUE(PicHooks().showLinkWindow);
    PicHooks().showLinkWindow(1, 2);
    QApplication::processEvents();
    ASSERT_NE(ElevationMatrixWindow(), nullptr);
    ASSERT_TRUE(LinkWindowShown());
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No};  // the unit is not moved
    UnitLabelMouseDown(*pic, 1, 2, 0, 0, 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ElevationMatrixWindow(), nullptr);
    EXPECT_FALSE(LinkWindowShown());
}

TEST_F(AppWiring, ArquivoPdfPrintsTheActivePictureInColourAndNamesAPathItCannotWrite) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_FALSE(UserPictures().empty());
    frmPic* pic = UserPictures().front();
    main_->MdiArea->setActiveSubWindow(pic->SubWindow());
    CurrentPicture = pic;
    const std::vector<std::string> names = PrinterNames();
    ASSERT_NE(std::find(names.begin(), names.end(), L("Arquivo PDF")), names.end()) << "the system provider offers it";

    const std::string folder = folder_ + "Área de Trabalho/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(folder)));
    auto print = [&](const std::string& answer) {
        ScriptedUi().Clear();
        ScriptedUi().fileAnswers = {answer};
        frmPrint dialog(main_);
        EXPECT_TRUE(dialog.Loaded());
        const int pdf = dialog.Combo1->findText(QStringLiteral("Arquivo PDF"));
        EXPECT_GE(pdf, 0);
        dialog.Combo1->setCurrentIndex(pdf);
        dialog.Command1_Click();
    };
    const std::string pdf = folder + "vista colorida.pdf";
    print(pdf);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    ASSERT_GE(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts.front().kind, "save");
    ASSERT_TRUE(QFileInfo::exists(PathToQ(pdf)));
    // Rendered back: the page carries the picture's colours, not greys.
    const std::string png = test::ArtifactDir() + "/print_arquivo_pdf";
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), PathToQ(pdf), PathToQ(png)});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage page(PathToQ(png + ".png"));
    ASSERT_FALSE(page.isNull());
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) coloured += QColor(page.pixel(x, y)).hsvSaturation() > 60;
    EXPECT_GT(coloured, page.width() * page.height() / 50) << "a colour print of the picture";

    // Cancelling the picker prints nothing and says nothing.
    print("");
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // A read-only folder: one message naming the file, nothing written, the old file kept.
    if (::geteuid() != 0) {
        const std::string locked = folder + "somente leitura/";
        ASSERT_TRUE(QDir().mkpath(PathToQ(locked)));
        ASSERT_TRUE(test::WriteFileBytes(locked + "vista.pdf", "old"));
        QFile::setPermissions(PathToQ(locked), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        print(locked + "vista.pdf");
        QFile::setPermissions(PathToQ(locked), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_NE(ScriptedUi().LastMessageUtf8().find("somente leitura/vista.pdf"), std::string::npos)
            << ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(test::ReadFileBytes(locked + "vista.pdf"), "old");
    }
    SetPrinterProvider(nullptr);  // the current printer back to the default
}

TEST_F(AppWiring, ARecentEntryThatDiffersOnlyInCaseIsAnotherFileAndOpens) {
    Start();
    ASSERT_NE(main_, nullptr);
    const std::string dir = folder_ + "Área de Trabalho/caixa/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(dir)));
    const std::string samples = GetPathFolder(NetFileName);
    for (const char* name : {"Rede.net", "rede.net"})
        ASSERT_TRUE(QFile::copy(PathToQ(NetFileName), PathToQ(dir + name))) << name;
    // The network's map and picture beside it, as the sample has them.
    for (const char* file : {"sample.map", "sample.bmp", "sample.dat"})
        QFile::copy(PathToQ(samples + file), PathToQ(dir + file));
    WiredOpenNetFile(dir + "Rede.net");
    ASSERT_EQ(NetFileName, dir + "Rede.net");
    RecentFiles[1] = dir + "rede.net";
    ScriptedUi().Clear();
    ASSERT_TRUE(MainHooks().loadPrevious);
    MainHooks().loadPrevious(1);
    EXPECT_EQ(NetFileName, dir + "rede.net");
    // The open network itself is not opened again.
    RecentFiles[1] = NetFileName;
    NetModified = true;
    MainHooks().loadPrevious(1);
    EXPECT_TRUE(NetModified) << "nothing reopened";
    NetModified = false;
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST_F(AppWiring, ASortInTheUnitWindowClosesTheLinkWindowAndItsUnitsFollow) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_GE(TheNetwork.Tables.UnitCount(), 5);
    const char* names[] = {"Eco", "Delta", "Charlie", "Bravo", "Alfa"};
    for (int u = 1; u <= 5; ++u) Units[size_t(u)].Name = FixedWidthText(names[u - 1], UnitNameWidth);
    LinkUnitA = 1;
    LinkUnitB = 2;
    frmLink* link = ShowLinkWindowFor(1, 2);  // Eco -> Delta
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(LinkWindowShown());
    InterferingUnit = 3;
    SetModalRunner([](QDialog& d) {
        auto* w = qobject_cast<frmUnit*>(&d);
        EXPECT_NE(w, nullptr);
        if (!w) return int(QDialog::Rejected);
        ScriptedUi().msgAnswers = {mb::Yes};  // "Ordenar estações alfabeticamente ?"
        w->Command15->click();
        w->Command2_Click();
        return int(d.result());
    });
    QAction* item = main_->findChild<QAction*>(QStringLiteral("mnuFileUnit"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    SetModalRunner(nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(LinkWindowShown()) << "its unit lists were filled for the old numbering";
    const int first = 6 - 5;  // Alfa
    EXPECT_EQ(TrimText(Units[size_t(first)].Name), "Alfa");
    EXPECT_EQ(TrimText(Units[size_t(LinkUnitA)].Name), "Eco");
    EXPECT_EQ(TrimText(Units[size_t(LinkUnitB)].Name), "Delta");
    EXPECT_EQ(TrimText(Units[size_t(InterferingUnit)].Name), "Charlie");
    // Opened again, it shows the same two units under their new numbers.
    link = ShowLinkWindow();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(TrimText(FromQ(link->Combo1(0)->currentText())), "Eco");
    EXPECT_EQ(TrimText(FromQ(link->Combo1(1)->currentText())), "Delta");
    CloseLinkWindow();
    NetModified = false;
}

// ---- Every command ends with the truth ----

// The sample's map picture made the active window.
frmPic* ActivateSampleMap(frmMain* main) {
    for (frmPic* p : PictureWindows())
        if (GetPathFileName(p->filename) == "sample.bmp") {
            main->MdiArea->setActiveSubWindow(p->SubWindow());
            return p;
        }
    return nullptr;
}

// Every menu command that starts a task, run as the user runs it (and Stopped where a user can
// stop it): its task ends once, and the status line tells the outcome: "Finalizado." after a
// success, "Cancelado pelo usuário" after Stop, the failure's text otherwise. The network drawn
// on the sample's map picture before is drawn there after the command where the command drew
// nothing over it (finished, discarded, stopped or failed alike): the picture's grab is the same.
TEST_F(AppWiring, EveryTaskStartingCommandEndsOnceWithTheTruth) {
    Start();
    ASSERT_NE(main_, nullptr);
    test::ScriptedKeep keep;
    QDir().mkpath(QString::fromStdString(folder_ + "Área de Trabalho"));
    const std::string kml = folder_ + "Área de Trabalho/rede.kml";
    const std::string noOpener = LangToUtf8(L("Nenhum programa abriu ") + PathShown(kml));
    // Opening a network offers to save what the rows changed: "Não". The polar coverage: 3 km
    // around unit 1; the grid as the dialog offers it.
    SetModalRunner([](QDialog& d) {
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) w->Command2_Click();
        if (auto* w = qobject_cast<frmCoverage*>(&d)) {
            SetCheckValue(w->Check1(2), 1);
            SetCheckValue(w->Check1(3), 1);
            SetText(w->Text5, QStringLiteral("3"));
            w->Command1->click();
        }
        if (auto* w = qobject_cast<frmDrawGrid*>(&d)) w->Command1->click();
        return int(d.result());
    });
    const auto polar = [&keep](int16_t answer) {
        return [&keep, answer] {
            LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
            keep.answer = answer;
            ScriptedUi().msgAnswers = {mb::No};  // the map not composed again in grey
        };
    };
    const auto discarded = [&keep] { keep.answer = 3; };
    const struct Row {
        const char* what;
        const char* item;
        bool stop;
        std::function<void()> before;
        std::string status;
        bool drawsNothing;  // over the sample's map picture: its grab is the same afterwards
    } rows[] = {
        {"network report", "mnuReport", false,
         [this] { WhenShown<frmReport>(main_, [](frmReport* w) { w->reject(); }); }, "Finalizado.", true},
        {"network report, stopped", "mnuReport", true, {}, "Cancelado pelo usuário", true},
        {"KML export", "mnuExportKml", false, [&] { ScriptedUi().fileAnswers = {kml}; }, "Finalizado.", true},
        {"KML export, no file chosen", "mnuExportKml", false, {}, "Finalizado.", true},
        {"KML export, no program opens it", "mnuExportKml", false,
         [&] {
             ScriptedUi().fileAnswers = {kml};
             ScriptedUi().programsStart = false;
         },
         noOpener, true},
        {"KML export, stopped", "mnuExportKml", true, {}, "Cancelado pelo usuário", true},
        {"networks shown", "mnuShowNet_0", false, {}, "Finalizado.", true},
        {"networks shown, stopped", "mnuShowNet_0", true, {}, "Cancelado pelo usuário", false},
        {"units shown", "mnuShowNet_1", false, {}, "Finalizado.", false},
        {"links shown", "mnuShowNet_2", false, {}, "Finalizado.", false},
        {"polar coverage, discarded", "mnuCov_0", false, polar(3), "Finalizado.", true},
        {"polar coverage, stopped", "mnuCov_0", true, polar(0), "Cancelado pelo usuário", true},
        {"grid, discarded", "mnuGRll", false, discarded, "Finalizado.", true},
        {"grid, stopped", "mnuGRll", true, {}, "Cancelado pelo usuário", true},
        {"all objects", "mnuObjects_5", false, {}, "Finalizado.", false},
        {"all objects, stopped", "mnuObjects_5", true, {}, "Cancelado pelo usuário", false},
        {"grey scale", "mnuGrey", false, {}, "Finalizado.", false},
        {"grey scale, stopped", "mnuGrey", true, {}, "Cancelado pelo usuário", false},
        {"fit to the window", "mnuFitpic", false, {}, "Finalizado.", false},
        {"projection", "mnuProject", false, {}, "Finalizado.", false},
        {"network opened", "mnuFileOpenNet", false, [this] { ScriptedUi().fileAnswers = {net_}; }, "Finalizado.",
         false},
        {"network opened, stopped", "mnuFileOpenNet", true, [this] { ScriptedUi().fileAnswers = {net_}; },
         "Cancelado pelo usuário", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScriptedUi().Clear();
        ScriptedUi().programsStart = true;
        keep.answer = 0;
        frmPic* sample = ActivateSampleMap(main_);
        ASSERT_NE(sample, nullptr);
        QPointer<frmPic> map = sample;
        ShowNetwork(0);
        SetStatusText("");
        QApplication::processEvents();
        const QImage drawnBefore = map->Picture1->grab().toImage();
        if (r.before) r.before();
        bool stopped = false;
        int ends = 0;
        std::string last;
        ScriptedUi().yieldAction = [&] {
            const std::string now = LangToUtf8(StatusText());
            if (now != last && (now == "Finalizado." || now == "Cancelado pelo usuário")) ++ends;
            last = now;
            if (r.stop && !stopped && BusyState > 0 && main_->mnuStop->isEnabled()) {
                stopped = true;
                main_->mnuStop->trigger();
            }
        };
        SetStatusText("");
        const int serial = TopLevelTaskSerial();
        QAction* item = main_->Commands.Action(r.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        ScriptedUi().yieldAction = nullptr;
        // A command may run several tasks one after the other (opening a network reads its map,
        // then draws its pictures and the network); each ends once.
        const int tasks = TopLevelTaskSerial() - serial;
        EXPECT_GE(tasks, 1);
        EXPECT_EQ(r.stop, stopped);
        EXPECT_EQ(BusyState, 0);
        EXPECT_FALSE(main_->mnuStop->isEnabled());
        EXPECT_EQ(LangToUtf8(StatusText()), r.status);
        EXPECT_LE(ends, tasks) << "a task ended more than once";
        QApplication::processEvents();
        if (r.drawsNothing) {
            // (An opening that did not open the network closed its pictures and opened them again.)
            const std::vector<frmPic*> open = PictureWindows();
            if (std::find(open.begin(), open.end(), map.data()) == open.end()) map = ActivateSampleMap(main_);
            ASSERT_TRUE(map);
            const QImage after = map->Picture1->grab().toImage();
            EXPECT_TRUE(after == drawnBefore) << "the network drawing is not as it was";
            if (after != drawnBefore) {
                test::SaveArtifact(after, std::string("app_task_gives_back_") + r.item + ".png");
                test::SaveArtifact(drawnBefore, std::string("app_task_gives_back_") + r.item + "_before.png");
            }
        }
    }
    ScriptedUi().programsStart = true;
    SetModalRunner(nullptr);
}

// Fox Hunt's "Mostrar" with one bearing: 45° over 10 km from the first unit.
void DrawOneBearing(frmFox& w) {
    w.Combo1[1]->setCurrentIndex(1);
    w.Check1[1]->setChecked(true);
    w.Text1[1]->setText(QStringLiteral("45"));
    w.Text3[1]->setText(QStringLiteral("10"));
    w.Command1_Click();
}

// Every command that clears the network drawing outside a task of the menus' own, answered every
// way: the drawing comes back over the sample's map picture, unless the command's result replaced
// it (a drawing left "on screen only"). Where the picture keeps nothing (discarded, cancelled,
// kept in a new picture) its grab is the one from before; where it keeps the result, the network
// is drawn over that.
TEST_F(AppWiring, EveryCommandThatClearsTheDrawingGivesItBack) {
    Start();
    ASSERT_NE(main_, nullptr);
    test::ScriptedKeep keep;
    LastLegendKind = 1;  // a legend drawn before: "Legenda" draws it again
    enum Dialog { None, ScaleShown, ScaleCancelled, FoxShown, FoxCancelled, RouteCancelled };
    Dialog dialog = None;
    SetModalRunner([&dialog](QDialog& d) {
        if (auto* w = qobject_cast<frmScale*>(&d)) {
            if (dialog == ScaleShown) w->Command1_Click();
            else w->Command2_Click();
        }
        if (auto* w = qobject_cast<frmFox*>(&d)) {
            if (dialog == FoxShown) DrawOneBearing(*w);
            w->Command2_Click();
        }
        if (auto* w = qobject_cast<frmRoute*>(&d)) w->reject();
        return int(d.result());
    });
    const struct Row {
        const char* what;
        const char* item;
        Dialog dialog;
        int16_t answer;  // the keep question's (0 in the picture, 1 new picture, 2 on screen only, 3 discard)
        bool same;       // the picture's grab as before
        bool drawn;      // the network drawn on it afterwards
    } rows[] = {
        {"corner coordinates, discarded", "mnuCorners", None, 3, true, true},
        {"corner coordinates, in a new picture", "mnuCorners", None, 1, true, true},
        {"corner coordinates, on screen only", "mnuCorners", None, 2, false, false},
        {"corner coordinates, kept", "mnuCorners", None, 0, false, true},
        {"last legend, discarded", "mnuLegend", None, 3, true, true},
        {"last legend, kept", "mnuLegend", None, 0, false, true},
        {"distance scale, cancelled", "mnuPicScale", ScaleCancelled, 0, true, true},
        {"distance scale, discarded", "mnuPicScale", ScaleShown, 3, true, true},
        {"distance scale, in a new picture", "mnuPicScale", ScaleShown, 1, true, true},
        {"distance scale, kept", "mnuPicScale", ScaleShown, 0, false, true},
        {"fox hunt, discarded", "mnuFox", FoxShown, 3, true, true},
        {"fox hunt, cancelled after a drawing of the run", "mnuFox", FoxCancelled, 3, true, true},
        {"fox hunt, kept", "mnuFox", FoxShown, 0, false, true},
        {"route coverage, opened and cancelled", "mnuCov_6", RouteCancelled, 3, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScriptedUi().Clear();
        frmPic* sample = ActivateSampleMap(main_);
        ASSERT_NE(sample, nullptr);
        QPointer<frmPic> map = sample;
        const size_t windows = PictureWindows().size();
        ShowNetwork(0);
        QApplication::processEvents();
        const QImage before = map->Picture1->grab().toImage();
        dialog = r.dialog;
        keep.answer = r.answer;
        QAction* item = main_->Commands.Action(r.item);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::processEvents();
        EXPECT_EQ(BusyState, 0);
        EXPECT_FALSE(main_->mnuStop->isEnabled());
        EXPECT_FALSE(NetDrawingTaken());
        ASSERT_TRUE(map);
        const QImage after = map->Picture1->grab().toImage();
        test::SaveArtifact(after, std::string("app_gives_back_") + r.item + "_" + std::to_string(r.answer) + ".png");
        EXPECT_EQ(NetworkShownOnPictures(), r.drawn);
        EXPECT_EQ(after == before, r.same) << "the grab before and after";
        if (r.answer == 1 && r.dialog != ScaleCancelled && r.dialog != RouteCancelled) {
            EXPECT_EQ(PictureWindows().size(), windows + 1) << "the new picture";
        }
        // The results kept in new pictures go, so that the next row starts as this one did.
        while (PictureWindows().size() > windows) {
            PictureWindows().back()->CloseWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (r.answer == 0 || r.answer == 2) map->PicIsNew = false;
    }
    LastLegendKind = 0;
    SetModalRunner(nullptr);

    // The object editor shows the pictures again without its list's points: a new list, points
    // deleted. The network drawing comes back each time.
    QAction* editorItem = main_->Commands.Action("mnuObject");
    ASSERT_NE(editorItem, nullptr);
    editorItem->trigger();
    QPointer<frmObject> editor = ObjectEditorWindow();
    ASSERT_NE(editor, nullptr);
    const struct {
        const char* what;
        std::function<void()> run;
    } edits[] = {
        {"object editor, a new label list", [&editor] { editor->mnuLabel_Click(); }},
        {"object editor, points deleted", [&editor] { editor->Command4_Click(); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        QPointer<frmPic> map = ActivateSampleMap(main_);
        ASSERT_TRUE(map);
        ShowNetwork(0);
        QApplication::processEvents();
        const QImage before = map->Picture1->grab().toImage();
        ASSERT_TRUE(editor);
        e.run();
        QApplication::processEvents();
        ASSERT_TRUE(map);
        EXPECT_TRUE(NetworkShownOnPictures());
        EXPECT_TRUE(map->Picture1->grab().toImage() == before) << "the grab before and after";
    }
    if (editor) editor->close();
    QApplication::processEvents();
}

// Pixels in the link lines' own colours (pure red, yellow, green) in a grab.
int LinkPixels(const QImage& grab) {
    const QImage img = grab.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            n += c == 0xFF0000 || c == 0xFFFF00 || c == 0x00FF00;
        }
    return n;
}

// The give-back table, per picture: the sample's map picture and a second picture of it open, the
// network drawn on both, each command run as the user runs it. Afterwards every picture open
// before shows the network again, as a drawing made now makes it (evaluated anew: the same grab
// and the same count of link pixels), and where the command left a picture as it was (discarded,
// closed unchanged, another picture's result) its grab is the one from before.
TEST_F(AppWiring, EveryPictureGetsItsDrawingBackAfterEveryCommand) {
    Start();
    ASSERT_NE(main_, nullptr);
    test::ScriptedKeep keep;
    SaveSettingValue("NotAskGray", "0");
    main_->mnuViewAutoRedraw->setChecked(false);
    const std::string samplePath = folder_ + "sample.bmp";
    std::function<void(QDialog&)> answer;
    SetModalRunner([&answer](QDialog& d) {
        if (answer) answer(d);
        return int(d.result());
    });
    const auto polar = [](QDialog& d) {
        if (auto* w = qobject_cast<frmCoverage*>(&d)) {
            SetCheckValue(w->Check1(2), 1);
            SetCheckValue(w->Check1(3), 1);
            SetText(w->Text5, QStringLiteral("3"));
            w->Command1->click();
        }
    };
    const auto visual = [](QDialog& d) {
        if (auto* w = qobject_cast<frmVisual*>(&d)) w->Apply->click();
    };
    const auto cartesian = [](QDialog& d) {
        if (auto* w = qobject_cast<frmCombine*>(&d)) {
            SetListIndex(w->Combo1, 0);
            SetListIndex(w->Combo2, 0);
            for (int i = 0; i < w->List1->count(); ++i) w->List1->item(i)->setCheckState(Qt::Checked);
            SetText(w->Text2, QStringLiteral("20"));
            w->Command2->click();
        }
    };
    const auto interference = [](QDialog& d) {
        if (auto* w = qobject_cast<frmInterference*>(&d)) w->Command2->click();
    };
    const auto fresnel = [](QDialog& d) {
        if (auto* w = qobject_cast<frmFresnel*>(&d)) {
            SetCheckValue(w->Check1, 1);
            SetText(w->Text1, QStringLiteral("0.55"));
            SetText(w->Text2, QStringLiteral("1000"));
            w->Command1->click();
        }
    };
    const auto unitWindow = [](std::function<void(frmUnit&)> act) {
        return [act](QDialog& d) {
            if (auto* w = qobject_cast<frmUnit*>(&d)) act(*w);
        };
    };
    const auto netWindow = [](std::function<void(frmNet&)> act) {
        return [act](QDialog& d) {
            if (auto* w = qobject_cast<frmNet*>(&d)) act(*w);
        };
    };
    int foxOpenings = 0;
    const auto fox = [&foxOpenings](QDialog& d) {
        auto* w = qobject_cast<frmFox*>(&d);
        if (!w) return;
        // The first opening draws a bearing; the second is cancelled at once.
        if (foxOpenings++ == 0) DrawOneBearing(*w);
        w->Command2_Click();
    };
    const auto grey = [](bool yes) {
        ScriptedUi().msgAnswers = yes ? std::vector<int>{mb::Yes} : std::vector<int>{mb::No, mb::No};
    };
    // Web map tiles downloaded from a loopback server into a fresh cache for each row (a download
    // task inside the merge), merged as the merge dialog merges them.
    const std::string tilesDir = folder_ + "Área de Trabalho/servidor de mapas/";
    test::LoopbackServer tileServer;
    bool tilesServed = false;
    {
        frmPic* sample = ActivateSampleMap(main_);
        ASSERT_NE(sample, nullptr);
        for (const test::TileAt& t : test::TilesOver(*sample, 10)) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(qRgb(40 + int(t.x % 5) * 40, 200, 120));
            const std::string dir = tilesDir + "10/" + std::to_string(t.x) + "/";
            QDir().mkpath(PathToQ(dir));
            ASSERT_TRUE(tile.save(PathToQ(dir + std::to_string(t.y) + ".png"), "PNG"));
        }
        tilesServed = tileServer.Start(test::PythonWith(""), {"http", PathToQ(tilesDir), PathToQ(folder_ + "pedidos.log")});
    }
    const std::string osmHost = OpenStreetMapHost, osmFolder = OpenStreetMapFolder;
    const int16_t osmMode = OpenStreetMapMode;
    const auto mergeTiles = [](frmPic& picture) {
        ASSERT_TRUE(WebTilesMerge);
        WebTilesMerge(0, 6, &picture, 10);  // OpenStreetMap, as the merge dialog's entry
    };
    // The README's extraction with its SRTM tiles downloaded from the loopback server into an
    // empty local folder (the network drawn on the pictures open is given back; the new map's
    // picture is the extraction's own).
    const std::string srtmLocal = folder_ + "Área de Trabalho/srtm local/";
    QDir().mkpath(PathToQ(srtmLocal));
    QDir().mkpath(PathToQ(tilesDir + "srtm3/"));
    for (const char* zip : {"S23W043.hgt.zip", "S23W044.hgt.zip"})
        ASSERT_TRUE(QFile::copy(PathToQ(bin_ + "samples/srtm/" + zip), PathToQ(tilesDir + "srtm3/" + zip)));
    const std::string srtmSource = SrtmInternetSource, srtmFolder = SrtmLocalFolder;
    const int16_t srtmMode = SrtmInternetMode;
    const auto extractDownloaded = [&](frmPic&) {
        SrtmInternetSource = tileServer.Base() + "/srtm3";
        SrtmLocalFolder = srtmLocal;
        SrtmInternetMode = 1;
        frmMapPro* pro = OpenReadmeExtraction(200);
        ASSERT_NE(pro, nullptr);
        SetText(pro->Text7(0), PathToQ(srtmLocal));
        pro->Command5->click();
        EXPECT_EQ(LangToUtf8(StatusText()).rfind("Finalizado.", 0), 0u) << LangToUtf8(StatusText());
        EXPECT_TRUE(IsFile(srtmLocal + "S23/S23W043.hgt") || IsFile(srtmLocal + "S23W043.hgt")) << "downloaded";
        SrtmInternetSource = srtmSource, SrtmLocalFolder = srtmFolder, SrtmInternetMode = srtmMode;
    };
    int tileRow = 0;
    const auto tiles = [&] {
        OpenStreetMapHost = tileServer.Base();
        OpenStreetMapFolder = folder_ + "Área de Trabalho/cache " + std::to_string(++tileRow) + "/";
        QDir().mkpath(PathToQ(OpenStreetMapFolder));
        OpenStreetMapMode = 1;
    };
    const struct Row {
        const char* what;
        const char* item;
        std::function<void(QDialog&)> dialog;
        std::function<void()> before;
        int16_t keep;          // the keep question's answer (0 in the picture, 3 discarded)
        bool sampleSame;       // the sample's grab as before
        bool linksChange;      // the command changed the links (or their order): no picture is as before
        int triggers = 1;
        size_t questions = 0;  // keep questions asked
        // The command run through the entry its window uses, in place of the menu item (those
        // over the loopback server).
        std::function<void(frmPic&)> run = {};
        // The new map lies away from the units: no link is told over it, the units alone are drawn.
        bool unitsOnly = false;
    } rows[] = {
        {"polar, grey Sim, kept", "mnuCov_0", polar, [&] { grey(true); }, 0, false, false, 1, 1},
        {"polar, grey Sim, discarded", "mnuCov_0", polar, [&] { grey(true); }, 3, false, false, 1, 1},
        {"polar, grey Não, kept", "mnuCov_0", polar, [&] { grey(false); }, 0, false, false, 1, 1},
        {"polar, grey Não, discarded", "mnuCov_0", polar, [&] { grey(false); }, 3, true, false, 1, 1},
        {"visual, grey Sim, kept", "mnuVisualCoverage", visual, [&] { grey(true); }, 0, false, false, 1, 1},
        {"visual, grey Sim, discarded", "mnuVisualCoverage", visual, [&] { grey(true); }, 3, false, false, 1, 1},
        {"visual, grey Não, kept", "mnuVisualCoverage", visual, [&] { grey(false); }, 0, false, false, 1, 1},
        {"visual, grey Não, discarded", "mnuVisualCoverage", visual, [&] { grey(false); }, 3, true, false, 1, 1},
        {"Fresnel, grey Sim, kept", "mnuCov_3", fresnel, [&] { grey(true); }, 0, false, false, 1, 1},
        {"Fresnel, grey Sim, discarded", "mnuCov_3", fresnel, [&] { grey(true); }, 3, false, false, 1, 1},
        {"Fresnel, grey Não, kept", "mnuCov_3", fresnel, [&] { grey(false); }, 0, false, false, 1, 1},
        {"Fresnel, grey Não, discarded", "mnuCov_3", fresnel, [&] { grey(false); }, 3, true, false, 1, 1},
        // The units of a combined coverage are labelled in bold from then on (UnitCombFlags): the
        // other picture's drawing is the network as it is now, not the one from before; the row
        // after it starts with them bold already.
        {"cartesian, kept", "mnuCov_1", cartesian, {}, 0, false, true, 1, 1},
        {"cartesian, discarded", "mnuCov_1", cartesian, {}, 3, true, false, 1, 1},
        {"interference, grey Sim, discarded", "mnuCov_2", interference, [&] { grey(true); }, 3, false, false, 1, 1},
        {"interference, grey Não, kept", "mnuCov_2", interference, [&] { grey(false); }, 0, false, false, 1, 1},
        {"unit properties, Esc", "mnuFileUnit", unitWindow([](frmUnit& w) { w.reject(); }), {}, 3, true, false},
        {"unit properties, close box", "mnuFileUnit", unitWindow([](frmUnit& w) { w.close(); }), {}, 3, true, false},
        {"unit properties, OK unchanged", "mnuFileUnit", unitWindow([](frmUnit& w) { w.Command2_Click(); }), {}, 3,
         true, false},
        {"unit properties, moved down, OK", "mnuFileUnit",
         unitWindow([](frmUnit& w) {
             w.Command17->click();
             w.Command2_Click();
         }),
         {}, 3, false, true},
        {"unit properties, sorted, OK", "mnuFileUnit",
         unitWindow([](frmUnit& w) {
             ScriptedUi().msgAnswers = {mb::Yes};
             w.Command15->click();
             w.Command2_Click();
         }),
         {}, 3, false, true},
        {"network properties, Esc", "mnuFileNet", netWindow([](frmNet& w) { w.reject(); }), {}, 3, true, false},
        {"network properties, Cancelar", "mnuFileNet", netWindow([](frmNet& w) { w.Command3_Click(); }), {}, 3, true,
         false},
        {"network properties, OK unchanged", "mnuFileNet", netWindow([](frmNet& w) { w.Command1_Click(); }), {}, 3,
         true, false},
        {"network properties, OK at 3 GHz", "mnuFileNet",
         netWindow([](frmNet& w) {
             SetText(w.Text2, QStringLiteral("3000"));
             SetText(w.Text3, QStringLiteral("3000"));
             w.Command1_Click();
         }),
         {}, 3, false, true},
        {"Nova imagem", "mnuFileNewPic",
         [](QDialog& d) {
             if (auto* w = qobject_cast<frmPicPro*>(&d)) w->Command2_Click();
         },
         {}, 3, true, false},
        {"Fox Hunt kept, then opened and cancelled", "mnuFox", fox, [&] { foxOpenings = 0; }, 0, false, false, 2, 1},
        {"web tiles downloaded, kept", nullptr, {}, tiles, 0, false, false, 1, 1, mergeTiles},
        {"web tiles downloaded, discarded", nullptr, {}, tiles, 3, true, false, 1, 1, mergeTiles},
        // Last: the map in memory is the new one afterwards (the links are told over it).
        {"SRTM tiles downloaded for a new map", nullptr, {}, {}, 3, false, true, 1, 0, extractDownloaded, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.run && !tilesServed) {
            ADD_FAILURE() << "no loopback server for the web tiles";
            continue;
        }
        ScriptedUi().Clear();
        keep.answer = r.keep;
        keep.questions.clear();
        LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
        // A fresh sample picture and a second picture of it, the network drawn on both.
        for (frmPic* p : PictureWindows()) {
            p->PicIsNew = false;
            p->CloseWindow();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QPointer<frmPic> sample = OpenPicture(samplePath, 2, false);
        ASSERT_TRUE(sample);
        QPointer<frmPic> other = ClonePicture(*sample);
        ASSERT_TRUE(other);
        other->PicIsNew = false;
        main_->MdiArea->setActiveSubWindow(sample->SubWindow());
        CurrentPicture = sample.data();
        const std::vector<QPointer<frmPic>> pics = {sample, other};
        ShowNetwork(0);
        QApplication::processEvents();
        std::vector<QImage> before;
        for (const auto& p : pics) {
            before.push_back(p->Picture1->grab().toImage());
            ASSERT_GT(LinkPixels(before.back()), 0) << "the network drawn before";
        }
        answer = r.dialog;
        if (r.before) r.before();
        if (r.run) {
            r.run(*sample);
            QApplication::processEvents();
        } else {
            QAction* item = main_->Commands.Action(r.item);
            ASSERT_NE(item, nullptr);
            for (int i = 0; i < r.triggers; ++i) {
                if (sample) main_->MdiArea->setActiveSubWindow(sample->SubWindow());
                item->trigger();
                QApplication::processEvents();
            }
        }
        answer = nullptr;
        EXPECT_EQ(BusyState, 0);
        EXPECT_FALSE(NetDrawingTaken());
        EXPECT_EQ(keep.questions.size(), r.questions);
        if (std::string(r.what).find("grey") != std::string::npos) {
            const auto& asked = ScriptedUi().prompts;
            EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& p) {
                return p.text == L("Recompor imagem em escala de cinza");
            })) << "the grey question";
        }
        std::vector<QImage> after;
        for (const auto& p : pics) {
            ASSERT_TRUE(p);
            after.push_back(p->Picture1->grab().toImage());
        }
        // The drawing a user would make now, for comparison.
        ShowNetwork(0);
        QApplication::processEvents();
        for (size_t i = 0; i < pics.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "the sample's picture" : "the other picture");
            const QImage fresh = pics[i]->Picture1->grab().toImage();
            const int links = LinkPixels(after[i]);
            if (r.unitsOnly) {
                EXPECT_FALSE(UnitMarksOf(*pics[i]).empty()) << "the units are not drawn";
            } else {
                EXPECT_GT(links, 0) << "the network is not drawn";
            }
            EXPECT_EQ(links, LinkPixels(fresh)) << "link pixels after the command and in a drawing made now";
            EXPECT_TRUE(after[i] == fresh) << "not the network as it is now";
            const bool same = i == 0 ? r.sampleSame : !r.linksChange;
            if (same) {
                EXPECT_EQ(links, LinkPixels(before[i]));
                EXPECT_TRUE(after[i] == before[i]) << "the picture is not as it was";
            }
            if (::testing::Test::HasFailure()) {
                const std::string name = std::string("app_giveback_") + std::to_string(&r - rows) + "_" +
                                         std::to_string(i);
                test::SaveArtifact(after[i], name + ".png");
                test::SaveArtifact(before[i], name + "_before.png");
            }
        }
    }
    OpenStreetMapHost = osmHost, OpenStreetMapFolder = osmFolder, OpenStreetMapMode = osmMode;
    const std::string requests = test::ReadFileBytes(folder_ + "pedidos.log");
    EXPECT_GE(std::count(requests.begin(), requests.end(), '\n'), 2) << "the tiles were downloaded";
    SetModalRunner(nullptr);
}

// The shipped sample as the program opens it at first start: its side file says the picture is
// not one the map composition draws, so the picture itself is the ground of the views (no
// contour lines or colours it does not have), and the 3D picture and the stereo picture are
// drawn over it without a question.
TEST_F(AppWiring, TheViewsOverTheShippedSampleStandOnItsPicture) {
    Start();
    ASSERT_NE(main_, nullptr);
    frmPic* sample = ActivateSampleMap(main_);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->Pictype, pictype::Map);
    EXPECT_TRUE(ComposesCurrentMap(*sample));
    EXPECT_FALSE(DrawsMap(*sample));
    const QImage shipped = QImage(PathToQ(folder_ + "sample.bmp")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shipped.isNull());
    FIBITMAP* ground = GroundTexture(*sample);
    ASSERT_NE(ground, nullptr);
    const QImage seen = BitmapToImage(ground).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(seen.size(), shipped.size());
    int differ = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) differ += (seen.pixel(x, y) & 0xFFFFFF) != (shipped.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << "the ground is the shipped picture";
    EXPECT_EQ(sample->MapLayer, nullptr) << "nothing composed in its place";

    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No, mb::No, mb::No};
    const size_t windows = PictureWindows().size();
    ASSERT_TRUE(FindMapPicture());
    StereoPicture();
    ASSERT_EQ(PictureWindows().size(), windows + 1);
    frmPic* stereo = PictureWindows().back();
    ASSERT_TRUE(IsStereoPicture(*stereo));
    const QImage drawn = test::GrabAndSave(*stereo, "app_sample_stereo.png");
    EXPECT_FALSE(drawn.isNull());
    EXPECT_EQ(MessageBoxesAsked(), 0) << "no compose question";
    EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
}

// Saves the open network's units, unit 1 named "Grande", as bigNet naming bigMap, a 2000 x 1500
// map of its own (slow enough to read that a Stop finds it half read); before runs just before
// the network's save. The open network and the grid in memory stay as they were.
void SaveLargeNetwork(const std::string& bigMap, const std::string& bigNet, const std::function<void()>& before) {
    const NetworkData sample = TheNetwork;
    const ElevationGrid grid = ElevGrid;
    ElevGrid.Resize(2000, 1500);
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 2000; ++x) ElevGrid.At(x, y) = static_cast<int16_t>((x + y) % 700);
    LandGrid.Resize(1, 1);
    SaveMapFile(bigMap);
    Units[1].Name = "Grande";
    if (before) before();
    EXPECT_TRUE(SaveNetFile(bigNet));
    ElevGrid = grid;
    TheNetwork = sample;
}

// Stop pressed while an opening network's map is read (a 2000 x 1500 map in "Área de Trabalho",
// read block by block): the opening ends cancelled, the previous network whole as it was (its
// tables, file name, map in memory, last project and the drawing on its picture); opened again
// without a Stop, the new network comes whole.
TEST_F(AppWiring, StopWhileAnOpeningNetworksMapIsReadKeepsThePreviousNetwork) {
    Start();
    ASSERT_NE(main_, nullptr);
    const std::string desk = folder_ + "Área de Trabalho/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(desk)));
    const std::string bigMap = desk + "grande.map", bigNet = desk + "grande.net";
    // The new network: the sample's units under another first name, naming a large map, with its
    // own coverage fill colour and land-cover heights file.
    ASSERT_TRUE(QFile::copy(PathToQ(bin_ + "landheight.dat"), PathToQ(desk + "alturas.dat")));
    const std::string heightsBefore = LandHeightPath;
    SaveLargeNetwork(bigMap, bigNet, [&desk] {
        LandHeightPath = desk + "alturas.dat";
        TheNetwork.Plot.ColorArea = 0x00AB12CD;
    });
    LandHeightPath = heightsBefore;
    ASSERT_TRUE(IsFile(bigMap));
    NetModified = false;
    ScriptedUi().Clear();
    ASSERT_TRUE(OpenNetFile(net_));
    frmPic* sample = ActivateSampleMap(main_);
    ASSERT_NE(sample, nullptr);
    QPointer<frmPic> map = sample;
    ShowNetwork(0);
    QApplication::processEvents();
    const NetworkData previous = TheNetwork;
    const std::string netFile = NetFileName, mapFile = MapFileName, lastProject = GetSettingPath("LastProject", "");
    const std::vector<int16_t> grid(ElevGrid.Data(), ElevGrid.Data() + ElevGrid.Size());
    const int gridW = ElevGrid.Width(), gridH = ElevGrid.Height();
    const QImage drawn = map->Picture1->grab().toImage();
    std::vector<std::string> pictures;
    for (frmPic* p : PictureWindows()) pictures.push_back(p->filename);
    const std::string folder = CurrentFolder(), heights = LandHeightPath;
    const int32_t fill = CombColor[0];
    ASSERT_NE(fill, 0x00AB12CD);
    SetModalRunner([](QDialog& d) {
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) w->Command2_Click();
        return int(d.result());
    });
    QAction* open = main_->Commands.Action("mnuFileOpenNet");
    ASSERT_NE(open, nullptr);

    // Stopped once a few blocks of the map were read.
    bool stopped = false;
    int readYields = 0;
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {bigNet};
    ScriptedUi().yieldAction = [&] {
        if (stopped || BusyState == 0) return;
        if (LangToUtf8(StatusText()).rfind("Abrindo arquivo de mapa...", 0) != 0 || ProgressPercent() <= 1) return;
        if (++readYields == 3) {
            stopped = true;
            main_->mnuStop->trigger();
        }
    };
    open->trigger();
    ScriptedUi().yieldAction = nullptr;
    QApplication::processEvents();
    ASSERT_TRUE(stopped) << "the map read showed no progress";
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(LangToUtf8(StatusText()), "Cancelado pelo usuário");
    EXPECT_TRUE(TheNetwork == previous) << "the previous network is not whole";
    EXPECT_EQ(NetFileName, netFile);
    EXPECT_EQ(MapFileName, mapFile);
    EXPECT_EQ(GetSettingPath("LastProject", ""), lastProject);
    ASSERT_EQ(ElevGrid.Width(), gridW);
    ASSERT_EQ(ElevGrid.Height(), gridH);
    EXPECT_TRUE(std::equal(grid.begin(), grid.end(), ElevGrid.Data())) << "the map in memory changed";
    // And the rest of the program as it was: the pictures, the current folder, the coverage fill
    // colour and the land-cover heights file the new network named.
    std::vector<std::string> reopened;
    for (frmPic* p : PictureWindows()) reopened.push_back(p->filename);
    EXPECT_EQ(reopened, pictures);
    EXPECT_EQ(CurrentFolder(), folder);
    EXPECT_EQ(CombColor[0], fill);
    EXPECT_EQ(LandHeightPath, heights);
    // The sample's picture (closed with the windows of the network, opened again).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    map = ActivateSampleMap(main_);
    ASSERT_TRUE(map);
    const QImage after = test::GrabAndSave(*map->Picture1, "app_open_stopped_during_map_read.png");
    EXPECT_TRUE(after == drawn) << "the previous network is not drawn as it was";

    // Opened again to its end: the new network whole.
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {bigNet};
    open->trigger();
    QApplication::processEvents();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(NetFileName, bigNet);
    EXPECT_EQ(MapFileName, bigMap);
    EXPECT_EQ(ElevGrid.Width(), 2000);
    EXPECT_EQ(ElevGrid.Height(), 1500);
    EXPECT_EQ(TrimText(Units[1].Name), "Grande");
    EXPECT_EQ(CombColor[0], 0x00AB12CD);
    EXPECT_EQ(LandHeightPath, desk + "alturas.dat");
    EXPECT_EQ(GetSettingPath("LastProject", ""), bigNet);
    SetModalRunner(nullptr);
    NetModified = false;
}

// An opening stopped at several points with a picture never saved open (its save declined at the
// offer): stopped before the new network is whole, the old network's windows come back as they
// were, the unsaved one among them, with the network drawn on them as before; stopped once it is
// whole, the new network's windows stand.
TEST_F(AppWiring, AStoppedOpeningKeepsThePicturesNeverSaved) {
    Start();
    ASSERT_NE(main_, nullptr);
    const std::string desk = folder_ + "Área de Trabalho/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(desk)));
    const std::string bigMap = desk + "grande.map", bigNet = desk + "grande.net";
    SaveLargeNetwork(bigMap, bigNet, {});
    ASSERT_TRUE(IsFile(bigNet));
    SetModalRunner([](QDialog& d) {
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) w->Command2_Click();  // "Não"
        return int(d.result());
    });
    QAction* open = main_->Commands.Action("mnuFileOpenNet");
    ASSERT_NE(open, nullptr);
    const struct Row {
        const char* what;
        std::function<bool()> stopNow;  // asked at every event round of the opening's tasks
        bool whole;                     // the new network is whole when the Stop comes
    } rows[] = {
        {"at the first events", [] { return true; }, false},
        {"as the map file opens",
         [] { return LangToUtf8(StatusText()).rfind("Abrindo arquivo de mapa...", 0) == 0; }, false},
        {"in the middle of the map file",
         [] {
             return LangToUtf8(StatusText()).rfind("Abrindo arquivo de mapa...", 0) == 0 && ProgressPercent() > 20;
         },
         false},
        {"as the network is drawn",
         [] { return LangToUtf8(StatusText()).rfind("Extraindo dados de altitude e calculando", 0) == 0; }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        NetModified = false;
        ScriptedUi().Clear();
        for (frmPic* p : PictureWindows()) {
            p->PicIsNew = false;
            p->CloseWindow();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(OpenNetFile(net_));
        QPointer<frmPic> sample = ActivateSampleMap(main_);
        ASSERT_TRUE(sample);
        QPointer<frmPic> unsaved = ClonePicture(*sample);  // a picture never saved
        ASSERT_TRUE(unsaved);
        ASSERT_TRUE(unsaved->PicIsNew);
        ShowNetwork(0);
        QApplication::processEvents();
        const QImage sampleBefore = sample->Picture1->grab().toImage();
        const QImage unsavedBefore = unsaved->Picture1->grab().toImage();
        ASSERT_GT(LinkPixels(sampleBefore), 0);
        ASSERT_GT(LinkPixels(unsavedBefore), 0);
        const std::string netFile = NetFileName;
        bool stopped = false;
        ScriptedUi().fileAnswers = {bigNet};
        ScriptedUi().yieldAction = [&] {
            if (stopped || BusyState == 0 || !main_->mnuStop->isEnabled() || !r.stopNow()) return;
            stopped = true;
            main_->mnuStop->trigger();
        };
        open->trigger();
        ScriptedUi().yieldAction = nullptr;
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(stopped);
        EXPECT_EQ(BusyState, 0);
        EXPECT_FALSE(NetDrawingTaken());
        if (r.whole) {
            EXPECT_EQ(NetFileName, bigNet);
            EXPECT_FALSE(unsaved) << "the old windows stand after a whole opening";
            continue;
        }
        EXPECT_EQ(NetFileName, netFile) << "the previous network stays";
        ASSERT_TRUE(unsaved) << "the picture never saved is lost";
        ASSERT_TRUE(sample);
        const std::vector<frmPic*> windows = PictureWindows();
        EXPECT_NE(std::find(windows.begin(), windows.end(), unsaved.data()), windows.end());
        EXPECT_TRUE(unsaved->isVisible());
        const QImage sampleAfter = sample->Picture1->grab().toImage();
        const QImage unsavedAfter = unsaved->Picture1->grab().toImage();
        EXPECT_EQ(LinkPixels(sampleAfter), LinkPixels(sampleBefore));
        EXPECT_EQ(LinkPixels(unsavedAfter), LinkPixels(unsavedBefore));
        EXPECT_TRUE(sampleAfter == sampleBefore) << "the sample's picture as it was";
        EXPECT_TRUE(unsavedAfter == unsavedBefore) << "the unsaved picture as it was";
        if (::testing::Test::HasFailure()) {
            test::SaveArtifact(unsavedAfter, std::string("app_open_stopped_unsaved_") + std::to_string(&r - rows) + ".png");
        }
    }
    SetModalRunner(nullptr);
    NetModified = false;
}

// "Unidade fora do mapa: <name>" for each of the units that lies off the map in memory.
std::vector<std::string> UnitsOffTheMap(std::initializer_list<int16_t> units) {
    std::vector<std::string> off;
    for (const int16_t u : units) {
        float x = 0, y = 0, elev = 0;
        uint8_t cls = 0;
        if (u > 0 && !LatLonToGridCell(Units[size_t(u)].Lon, Units[size_t(u)].Lat, x, y, elev, 0, cls))
            off.push_back("Unidade fora do mapa: " + LangToUtf8(TrimText(Units[size_t(u)].Name)));
    }
    return off;
}

// The README's extraction makes a map that is only in memory: F2 names the unit that lies off it,
// not a missing map file.
TEST_F(AppWiring, AfterTheReadmeExtractionF2NamesTheUnitOffTheMap) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(ExtractReadmeMap());
    ASSERT_FALSE(IsFile(MapFileName)) << "the new map has no file yet";
    ScriptedUi().Clear();
    QAction* f2 = main_->Commands.Action("mnuRadioLink");
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->shortcut(), QKeySequence(Qt::Key_F2));
    f2->trigger();
    QApplication::processEvents();
    frmLink* link = LinkWindow();
    ASSERT_NE(link, nullptr);
    const std::string why = LangToUtf8(link->MissingProfileText);
    EXPECT_EQ(why.find("Mapa não encontrado"), std::string::npos) << why;
    ASSERT_EQ(why.rfind("Unidade fora do mapa: ", 0), 0u) << why;
    const std::vector<std::string> off = UnitsOffTheMap({link->TxUnit, link->RxUnit});
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(why, off.front());
    test::GrabAndSave(*link, "app_link_unit_off_new_map.png");
    CloseLinkWindow();
}

// Observar after the README's extraction, with a unit of the link off the new map: no message box
// and no task (so no "Cancelado pelo usuário"), the status names the unit, and the link window
// (its figures included) and the map picture are as they were.
TEST_F(AppWiring, ObserveWithAUnitOffTheExtractedMapEndsNoTaskAndKeepsTheWindow) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(ExtractReadmeMap());
    main_->Commands.Action("mnuRadioLink")->trigger();
    QApplication::processEvents();
    frmLink* link = LinkWindow();
    ASSERT_NE(link, nullptr);
    const std::vector<std::string> off = UnitsOffTheMap({LinkUnitA, LinkUnitB});
    ASSERT_FALSE(off.empty()) << "no unit of the link lies off the new map";
    ASSERT_TRUE(FindMapPicture());
    QPointer<frmPic> map = CurrentPicture.data();
    ASSERT_TRUE(map);
    QApplication::processEvents();
    std::vector<QString> figures;
    for (int k = 0; k < 18; ++k)
        if (const QLabel* l = link->Label5(k)) figures.push_back(l->text());
    for (QLineEdit* e : link->findChildren<QLineEdit*>()) e->deselect();
    const QImage windowBefore = link->grab().toImage(), mapBefore = map->Picture1->grab().toImage();
    ScriptedUi().Clear();
    SetStatusText("");
    const int serial = TopLevelTaskSerial();
    std::vector<std::string> said;
    ScriptedUi().yieldAction = [&] {
        const std::string now = LangToUtf8(StatusText());
        if (said.empty() || said.back() != now) said.push_back(now);
    };
    link->menu21_Click(4);  // Observar at 40 degrees
    ScriptedUi().yieldAction = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(TopLevelTaskSerial(), serial) << "a task began";
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(LangToUtf8(StatusText()), off.front());
    for (const std::string& s : said) EXPECT_EQ(s.find("Cancelado"), std::string::npos) << s;
    ASSERT_EQ(LinkWindow(), link);
    size_t i = 0;
    for (int k = 0; k < 18; ++k) {
        if (const QLabel* l = link->Label5(k)) {
            EXPECT_EQ(FromQ(l->text()), FromQ(figures[i++])) << "Label5(" << k << ")";
        }
    }
    EXPECT_TRUE(test::GrabAndSave(*link, "app_observe_unit_off_new_map.png") == windowBefore);
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->Picture1->grab().toImage() == mapBefore);
    CloseLinkWindow();
}

// A picture pasted as new is unsaved work: Sair and the update hand-over (which closes the main
// window the same way) offer to save it, and "Cancelar" keeps the program and the picture.
TEST_F(AppWiring, SairWithAPastedPictureOffersToSaveIt) {
    Start();
    ASSERT_NE(main_, nullptr);
    ASSERT_NE(ActivateSampleMap(main_), nullptr);
    main_->Commands.Action("mnuEditCopy")->trigger();
    const std::vector<frmPic*> before = PictureWindows();
    main_->Commands.Action("mnuEditPasteNew")->trigger();
    QPointer<frmPic> pasted;
    for (frmPic* p : PictureWindows())
        if (std::find(before.begin(), before.end(), p) == before.end()) pasted = p;
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(pasted->PicIsNew);
    NetModified = false;
    MapModified = false;
    int offered = 0;
    bool listed = false;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmSaveNet*>(&d);
        if (!w) return int(QDialog::Rejected);
        ++offered;
        for (int i = 0; i < w->List1->count(); ++i)
            listed = listed || w->List1->item(i)->checkState() == Qt::Checked;
        w->Command3_Click();  // "Cancelar"
        return int(d.result());
    });
    EXPECT_FALSE(Exit({mb::Yes}));
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(main_->isVisible());
    EXPECT_TRUE(pasted);
    // The hand-over's close of the main window.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    EXPECT_FALSE(main_->close());
    EXPECT_EQ(offered, 2);
    EXPECT_TRUE(pasted);
    SetModalRunner(nullptr);
    NetModified = false;
}

// "Compor uma ?" declined for a view in the link window: no view, and the window stays as it was
// (no "como visto em" strip, the S-meters as they read).
TEST_F(AppWiring, ADeclinedViewLeavesTheLinkWindowAsItWas) {
    Start();
    ASSERT_NE(main_, nullptr);
    frmLink* link = ShowLinkWindowFor(1, 2);
    ASSERT_NE(link, nullptr);
    QApplication::processEvents();
    for (frmPic* p : PictureWindows())
        if (p->SubWindow()) p->SubWindow()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_TRUE(PictureWindows().empty());
    ASSERT_NE(LinkWindow(), nullptr);
    const QImage profile = link->Picture1->image().copy();
    const auto strip = link->StripTexts;
    const bool stripShown = link->Picture3->isVisible();
    const QString meterA = link->Label1(0)->text(), meterB = link->Label1(1)->text();
    const bool profileChecked = link->menu2[1]->isChecked();
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::No};
    link->menu21_Click(4);  // Observe at 40 degrees
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("Compor uma ?"), std::string::npos);
    EXPECT_TRUE(link->Picture1->image() == profile);
    EXPECT_EQ(link->StripTexts, strip);
    for (const auto& row : link->StripTexts)
        for (const std::string& t : row) EXPECT_EQ(LangToUtf8(t).find("como visto em"), std::string::npos);
    EXPECT_EQ(link->Picture3->isVisible(), stripShown);
    EXPECT_EQ(link->Label1(0)->text(), meterA);
    EXPECT_EQ(link->Label1(1)->text(), meterB);
    EXPECT_NE(meterA, QStringLiteral("S-100"));
    EXPECT_EQ(link->menu2[1]->isChecked(), profileChecked);
    EXPECT_FALSE(link->menu21[4]->isChecked());
    test::GrabAndSave(*link, "app_link_view_declined.png");
    CloseLinkWindow();
}

// Ortoretificação and Projeção on pictures they cannot take say why, and open no window.
TEST_F(AppWiring, OrthoAndProjectionTellWhyAPictureCannotBeTaken) {
    Start();
    ASSERT_NE(main_, nullptr);
    frmPic* sample = ActivateSampleMap(main_);
    ASSERT_NE(sample, nullptr);
    // The sample picture (a map picture of the sample map) taken as a four-corner picture is
    // taken: a new map-aligned picture, and no message.
    ASSERT_EQ(sample->Pictype, pictype::Map);
    sample->Pictype = pictype::FourCorners;
    size_t windows = PictureWindows().size();
    ScriptedUi().Clear();
    main_->Commands.Action("mnuOrtho")->trigger();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    ASSERT_EQ(PictureWindows().size(), windows + 1);
    frmPic* aligned = PictureWindows().back();
    ASSERT_EQ(aligned->Pictype, pictype::Map);
    main_->MdiArea->setActiveSubWindow(aligned->SubWindow());
    // That one is map-aligned already.
    windows = PictureWindows().size();
    ScriptedUi().Clear();
    main_->Commands.Action("mnuOrtho")->trigger();
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Ortoretificação: a imagem já está alinhada ao mapa");
    EXPECT_EQ(PictureWindows().size(), windows);

    // Another program's picture, pasted without a georeference.
    QImage foreign(40, 30, QImage::Format_RGB32);
    foreign.fill(qRgb(10, 200, 30));
    auto* data = new QMimeData;
    data->setImageData(foreign);
    QGuiApplication::clipboard()->setMimeData(data);
    main_->Commands.Action("mnuEditPasteNew")->trigger();
    ASSERT_EQ(PictureWindows().size(), windows + 1);
    windows = PictureWindows().size();
    for (const auto& [item, text] : {std::pair{"mnuOrtho", "Ortoretificação: a imagem não tem georreferência (cantos em zero)"},
                                     std::pair{"mnuProject", "Projeção: a imagem não tem georreferência (cantos em zero)"}}) {
        SCOPED_TRACE(item);
        ScriptedUi().Clear();
        main_->Commands.Action(item)->trigger();
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), text);
        EXPECT_EQ(PictureWindows().size(), windows);
    }
    NetModified = false;
}

// Donate with no browser to open the page: the message names the address and the window is not
// minimised; with one, the window goes down as the page opens.
TEST_F(AppWiring, DonateTellsAFailedOpenerAndKeepsTheWindow) {
    Start();
    ASSERT_NE(main_, nullptr);
    main_->showNormal();
    ScriptedUi().Clear();
    ScriptedUi().programsStart = false;
    main_->Commands.Action("mnuDonate")->trigger();
    ScriptedUi().programsStart = true;
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find(MakerWebPage), std::string::npos) << ScriptedUi().LastMessageUtf8();
    EXPECT_FALSE(main_->isMinimized());
    ScriptedUi().Clear();
    main_->Commands.Action("mnuDonate")->trigger();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_TRUE(main_->windowState() & Qt::WindowMinimized);
    main_->showNormal();
}

// An extraction cancelled at its SRTM folder question, and one stopped while its map is drawn: the
// network drawn on the sample's picture before is drawn there again, and the Stop's status stays.
TEST_F(AppWiring, ACancelledExtractionDrawsTheNetworkAgain) {
    Start();
    ASSERT_NE(main_, nullptr);
    frmPic* map = ActivateSampleMap(main_);
    ASSERT_NE(map, nullptr);
    QPointer<frmPic> alive(map);
    auto shown = [&alive] { return alive->Picture1->grab().toImage(); };
    ClearNetOverlays();
    const QImage bare = shown();
    ShowNetwork(0);
    const QImage drawn = shown();
    ASSERT_FALSE(drawn == bare);
    for (const bool atTheQuestion : {true, false}) {
        SCOPED_TRACE(atTheQuestion ? "cancelled at the SRTM folder question" : "stopped while drawing");
        ShowNetwork(0);
        frmMapPro* pro = OpenReadmeExtraction(200);
        ASSERT_NE(pro, nullptr);
        ScriptedUi().Clear();
        const std::string localFolder = SrtmLocalFolder;
        const int16_t internetMode = SrtmInternetMode;
        if (atTheQuestion) {
            // The SRTM layer outside the local SRTM folder: the question, answered Cancelar; the
            // data options it opens then are closed.
            SrtmLocalFolder = folder_ + "outra pasta/";
            SrtmInternetMode = 0;
            ScriptedUi().msgAnswers = {mb::Cancel};
            SetModalRunner([](QDialog&) { return int(QDialog::Rejected); });
        }
        bool stopped = false;
        ScriptedUi().yieldAction = [&] {
            if (!atTheQuestion && !stopped && LangToUtf8(StatusText()) == "Compondo imagem 2D do mapa...") {
                stopped = true;
                main_->mnuStop->trigger();
            }
        };
        pro->Command5->click();
        ScriptedUi().yieldAction = nullptr;
        SrtmLocalFolder = localFolder;
        SrtmInternetMode = internetMode;
        SetModalRunner(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible()) w->close();
        QApplication::processEvents();
        // (After the question the picture, active again, shows its source in the status line.)
        if (!atTheQuestion) {
            EXPECT_EQ(LangToUtf8(StatusText()), "Cancelado pelo usuário");
        }
        EXPECT_EQ(BusyState, 0);
        ASSERT_TRUE(alive);
        // At the question the map is the sample's again, and so is the drawing; after a Stop while
        // drawing the new map is in memory (the links are told from it), the units are drawn.
        if (atTheQuestion) EXPECT_TRUE(shown() == drawn) << "the network is not drawn again";
        else EXPECT_FALSE(shown() == bare) << "the network is not drawn again";
        EXPECT_TRUE(shown().save(QString::fromStdString(test::ArtifactDir() + "/app-extraction-cancelled-" +
                                                          (atTheQuestion ? "question" : "drawing") + ".png")));
    }
}

// Arquivo > "Abrir mapa" on a map in an accented folder: the message that tells what was loaded
// shows the path as the user named it (not its bytes read in the code page).
TEST_F(AppWiring, TheOpenMapMessageShowsAnAccentedPathAsItIs) {
    Start();
    const std::string folder = folder_ + "Mapas ação/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(folder)));
    const std::string map = folder + "Região.map";
    ASSERT_TRUE(QFile::copy(PathToQ(folder_ + "sample.map"), PathToQ(map)));
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {map};
    main_->Commands.Action("mnuFileOpenMap")->trigger();
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    const std::string said = ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(said.rfind(map + "\r\n", 0), 0u) << said;
    EXPECT_NE(said.find("Dados de altitude carregados com sucesso"), std::string::npos) << said;
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Where the void rule, the unit marks of the network file and the drawing's give-back meet, as a
// user meets them: a map extracted over the sample tile's void, one unit moved onto the void and
// the others beside it, the network saved ("Gravar rede") and opened again. The unit comes back
// without ground and a polar coverage from it refuses; a polar coverage from the unit beside the
// void, answered "Sim" to the grey recomposition and kept, leaves the void in its own colour and
// the network drawn over the grey map as a drawing made now draws it.
TEST_F(AppWiring, AUnitOnTheVoidComesBackWithoutGroundAndAGreyPolarBesideItKeepsTheVoidAndTheNetwork) {
    Start();
    ASSERT_NE(main_, nullptr);
    test::ScriptedKeep keep;
    frmMapPro* pro = OpenReadmeExtraction(400);
    ASSERT_NE(pro, nullptr);
    const QString dec = QLocale::system().decimalPoint();
    SetText(pro->Text1, QStringLiteral("-42.56").replace(QLatin1Char('.'), dec));
    SetText(pro->Text2, QStringLiteral("-22.5").replace(QLatin1Char('.'), dec));
    SetText(pro->Text6, QStringLiteral("20"));
    ScriptedUi().Clear();
    pro->Command5->click();
    ASSERT_GT(ElevGrid.VoidCount(), 0);
    // Unit 1 onto the void (42.5 W 22.5 S), the others on terrain west of it.
    const float places[][2] = {{-42.5f, -22.5f}, {-42.56f, -22.5f}, {-42.58f, -22.45f}, {-42.6f, -22.55f}, {-42.55f, -22.42f}};
    ASSERT_GE(TheNetwork.Tables.UnitCount(), 5);
    for (int u = 1; u <= 5; ++u) {
        CurrentUnit = int16_t(u);
        MoveUnit(places[u - 1][0], places[u - 1][1]);
    }
    ASSERT_TRUE(Units[1].NoGround);
    ASSERT_FALSE(Units[2].NoGround);
    const std::string mapPath = folder_ + "Área de Trabalho/Vazio.map", picturePath = folder_ + "Área de Trabalho/Vazio.bmp";
    QDir().mkpath(PathToQ(folder_ + "Área de Trabalho"));
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {mapPath, picturePath};
    SetModalRunner([](QDialog& d) {
        if (auto* save = qobject_cast<frmSaveNet*>(&d)) save->Command1_Click();
        return d.result();
    });
    main_->Commands.Action("mnuFileSaveAll")->trigger();
    ASSERT_TRUE(IsFile(mapPath));
    // The unit's mark in memory forgotten: what comes back is what the file holds.
    Units[1].NoGround = false;
    Units[1].Elev = 123;
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {net_};
    SetModalRunner([](QDialog& d) {
        if (auto* w = qobject_cast<frmSaveNet*>(&d)) w->Command2_Click();
        return d.result();
    });
    main_->Commands.Action("mnuFileOpenNet")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(MapFileName, mapPath);
    EXPECT_TRUE(Units[1].NoGround) << "the unit on the void came back with ground";
    EXPECT_EQ(Units[1].Elev, 0.0f);
    EXPECT_FALSE(Units[2].NoGround);
    frmPic* map = nullptr;
    for (frmPic* p : PictureWindows())
        if (GetPathFileName(p->filename) == "Vazio.bmp") map = p;
    ASSERT_NE(map, nullptr);
    main_->MdiArea->setActiveSubWindow(map->SubWindow());
    CurrentPicture = map;
    ShowNetwork(0);
    QApplication::processEvents();
    ASSERT_GT(LinkPixels(test::GrabAndSave(*map->Picture1, "app_void_network_reopened.png")), 0);
    // The void's own colour around the unit on the void (its mark and label drawn over part of it).
    const auto voidPixelsAtUnit1 = [&map] {
        float vx = 0, vy = 0;
        if (!LatLonToPixel(map->Georef(), Units[1].Lon, Units[1].Lat, vx, vy)) return -1;
        const QImage shown = map->Picture1->image();
        int n = 0;
        for (int y = int(vy) - 6; y <= int(vy) + 6; ++y)
            for (int x = int(vx) - 6; x <= int(vx) + 6; ++x) n += shown.valid(x, y) && (shown.pixel(x, y) & 0xFFFFFF) == 0xFF00FFu;
        return n;
    };
    const int voidBefore = voidPixelsAtUnit1();
    ASSERT_GT(voidBefore, 40);

    SetModalRunner([](QDialog& d) {
        if (auto* w = qobject_cast<frmCoverage*>(&d)) {
            SetCheckValue(w->Check1(2), 1);
            SetCheckValue(w->Check1(3), 1);
            SetText(w->Text5, QStringLiteral("8"));
            w->Command1->click();
        }
        return int(d.result());
    });
    // From the unit on the void: the cursor's message, no task.
    ScriptedUi().Clear();
    LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
    const int serial = TopLevelTaskSerial();
    main_->Commands.Action("mnuCov_0")->trigger();
    QApplication::processEvents();
    ASSERT_GE(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts[0].text, NoGroundMessage());
    EXPECT_EQ(TopLevelTaskSerial(), serial);
    EXPECT_EQ(BusyState, 0);
    // From the unit beside it, grey "Sim", kept in the picture.
    SaveSettingValue("NotAskGray", "0");
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    keep.answer = 0;
    LinkUnitA = 2, LinkUnitB = 3, LinkNet = 1;
    main_->MdiArea->setActiveSubWindow(map->SubWindow());
    main_->Commands.Action("mnuCov_0")->trigger();
    QApplication::processEvents();
    SetModalRunner(nullptr);
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(NetDrawingTaken());
    ASSERT_GE(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts[0].text, L("Recompor imagem em escala de cinza"));
    EXPECT_EQ(LangToUtf8(StatusText()).rfind("Finalizado. " + LangToUtf8(CoverageVoidText(LastCoverageVoidPoints)), 0), 0u)
        << LangToUtf8(StatusText());
    EXPECT_GT(LastCoverageVoidPoints, 0);
    const QImage after = test::GrabAndSave(*map->Picture1, "app_void_polar_grey_network.png");
    EXPECT_EQ(voidPixelsAtUnit1(), voidBefore) << "the void is not distinct after the grey recomposition";
    // The network drawn back: as a drawing made now.
    ShowNetwork(0);
    QApplication::processEvents();
    const QImage fresh = map->Picture1->grab().toImage();
    EXPECT_GT(LinkPixels(after), 0);
    EXPECT_EQ(LinkPixels(after), LinkPixels(fresh));
    EXPECT_TRUE(after == fresh) << "not the network as it is now";
    NetModified = false;
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// "Propriedades da estação" from the menu, closed by OK with nothing touched, while the APRS feed
// places stations (one heard while the editor is open) and the network is drawn: the drawing comes
// back as a drawing made now, the feed keeps its units, the station heard meanwhile included, and
// the next station lands on the next feed unit.
TEST_F(AppWiring, UnitEditorOkUnchangedKeepsTheFeedsUnitsAndGivesTheDrawingBack) {
    Start();
    ASSERT_NE(main_, nullptr);
    NetworkTables& t = TheNetwork.Tables;
    TheNetwork.Tables = EnlargeNetTables(t, t.NetCount(), 10, t.SystemCount());
    UnitTableReplaced();
    const int16_t minUnit = AprsMinUnit, log = AprsLog;
    const std::string filter = AprsServerFilter, calls = AprsAcceptCalls;
    AprsMinUnit = 6;
    AprsServerFilter = "t/p";
    AprsAcceptCalls.clear();
    AprsLog = 0;
    AprsFirstFree = 0;
    ComputeAprsFirstFree();
    const float lon = Units[1].Lon, lat = Units[1].Lat;
    test::HearAprsStation("PY2AA", lon + 0.01f, lat + 0.01f);
    test::HearAprsStation("PY2BB", lon - 0.01f, lat + 0.01f);
    EXPECT_EQ(TrimText(Units[6].Name), "PY2AA");
    EXPECT_EQ(TrimText(Units[7].Name), "PY2BB");
    frmPic* map = ActivateSampleMap(main_);
    ASSERT_NE(map, nullptr);
    ShowNetwork(0);
    QApplication::processEvents();
    const QImage before = map->Picture1->grab().toImage();
    ASSERT_GT(LinkPixels(before), 0);
    int busyInside = -1;
    SetModalRunner([&](QDialog& d) {
        if (auto* w = qobject_cast<frmUnit*>(&d)) {
            busyInside = BusyState;
            test::HearAprsStation("PY2CC", lon + 0.01f, lat - 0.01f);
            w->Command2_Click();
        }
        return int(d.result());
    });
    main_->Commands.Action("mnuFileUnit")->trigger();
    QApplication::processEvents();
    SetModalRunner(nullptr);
    EXPECT_EQ(busyInside, 0);
    EXPECT_EQ(TrimText(Units[8].Name), "PY2CC") << "the station heard while the editor was open";
    const QImage after = test::GrabAndSave(*map->Picture1, "app_unit_editor_ok_feed.png");
    ShowNetwork(0);
    QApplication::processEvents();
    const QImage fresh = map->Picture1->grab().toImage();
    EXPECT_TRUE(NetworkShownOnPictures());
    EXPECT_GT(LinkPixels(after), 0);
    EXPECT_EQ(LinkPixels(after), LinkPixels(fresh));
    EXPECT_TRUE(after == fresh) << "not the network as it is now";
    test::HearAprsStation("PY2DD", lon - 0.01f, lat - 0.01f);
    EXPECT_EQ(TrimText(Units[9].Name), "PY2DD");
    for (int u = 6; u <= 9; ++u) EXPECT_TRUE(AprsFeedFilledUnit(int16_t(u))) << u;
    for (int u = 1; u <= 5; ++u) EXPECT_FALSE(AprsFeedFilledUnit(int16_t(u))) << u;
    AprsMinUnit = minUnit, AprsLog = log, AprsServerFilter = filter, AprsAcceptCalls = calls;
    NetModified = false;
}

}  // namespace
}  // namespace vantrel
