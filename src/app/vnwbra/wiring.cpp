// How the main program ties its subsystems together: the hooks and hosts of the lower subsystems,
// the splash hooks of the main window, and the calls of the start-up into the higher subsystems.
#include "wiring.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <array>
#include <memory>

#include "core/busy.h"
#include "editors/frmAntenna.h"
#include "network/antenna.h"
#include "toolkit/modalrunner.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/recent.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/tileresolver.h"
#include "core/uiservices.h"
#include "coverage/covglobals.h"
#include "coverage/frmCoverage.h"
#include "editors/frmUnit.h"
#include "internet/download.h"
#include "internet/zipextract.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "link/smeter.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tilefiles.h"
#include "mainwindow/toolbar.h"
#include "editors/frmSaveNet.h"
#include "network/netcsv.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictools/frmColors.h"
#include "pictools/shading.h"
#include "pictools/frmObject.h"
#include "pictools/objectfile.h"
#include "pictools/frmMerge.h"
#include "pictools/mergetarget.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "pictures/siglayer.h"
#include "appcommands.h"
#include "saveoffer.h"
#include "core/sysprobe.h"
#include "pictures/piclayout.h"
#include "terrain/maphistory.h"
#include "internet/updatecheck.h"
#include "editors/frmPreferences.h"
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include "link/frmLink.h"
#include "link/linkeval.h"
#include "link/linklines.h"
#include "mainwindow/polltimer.h"
#include "live/aprs.h"
#include "live/gpsreceiver.h"
#include "live/livesources.h"
#include "live/livestate.h"
#include "live/udpchannel.h"
#include "mainwindow/toolwindows.h"
#include "network/moveunit.h"
#include "network/netopen.h"
#include "pictures/cursorreadout.h"
#include "pictures/drawmap.h"
#include "pictures/frmCustom.h"
#include "pictures/frmGrid.h"
#include "pictures/netoverlays.h"
#include "pictures/picnav.h"
#include "startup.h"
#include "coverage/jobfile.h"
#include "terrain/coordentry.h"
#include "terrain/extractmap.h"
#include "terrain/frmMapPro.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"
#include "terrain/mapfile.h"
#include "toolkit/frmSplash.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"
#include "view3d/frm3Dpic.h"
#include "view3d/mappicture.h"
#include "view3d/stereo.h"
#include "view3d/view3d.h"
#include "view3d/flight.h"
#include "view3d/frmObs.h"
#include "view3d/viewunit.h"
#include "pictures/frmPicPro.h"

namespace vantrel {

namespace {

// Picture windows open in the main window's document area.
class MainPictureHost final : public PictureHost {
public:
    QMdiArea* MdiArea() override { return w_ ? w_->MdiArea : nullptr; }
    QWidget* MainWindow() override { return w_; }
    int16_t ChildState() const override { return w_ ? w_->ChildState : 0; }
    void SetChildState(int16_t s) override {
        if (w_) w_->ChildState = s;
    }
    std::string NetFileName() const override { return vantrel::NetFileName; }
    std::string ReadoutText() const override { return w_ && w_->Label1 ? FromQ(w_->Label1->text()) : std::string(); }
    void SetReadoutText(const std::string& text) override {
        if (w_) w_->ShowReadout(text);
    }
    void SetMainCaption(const std::string& caption) override {
        if (w_) SetCtlCaption(w_, caption);
    }
    void SetSwapWorldMapEnabled(bool on) override {
        if (!w_) return;
        if (auto* swap = w_->findChild<QAction*>(QStringLiteral("mnuSwapWmap"))) swap->setEnabled(on);
    }
    frmMain* w_ = nullptr;
};

// The map history's menu items and the map extraction dialog it opens on an entry.
class AppMapHistoryHost final : public MapHistoryHost {
public:
    void EnableMapHistoryMenus() override {
        if (!w_) return;
        for (const char* name : {"mnuFileMapPrev", "mnuFileMapNext"})
            if (auto* a = w_->findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(true);
    }
    void OpenMapProperties(const MapPropertiesRequest& r) override { ShowMapPropertiesFor(r); }
    void ShowMapHistoryButtons(int prevImage, int nextImage) override {
        if (!w_ || !w_->toolbar) return;
        w_->toolbar->SetMapHistoryImage(9, prevImage);
        w_->toolbar->SetMapHistoryImage(10, nextImage);
    }
    frmMain* w_ = nullptr;
};

// The network model's view of the terrain data, the pictures and the main window.
class AppNetworkHost final : public NetworkHost {
public:
    MainWindowGeometry MainWindow() override {
        MainWindowGeometry g;
        g.twipsPerPixelX = TwipsPerPixelX();
        g.twipsPerPixelY = TwipsPerPixelY();
        if (!w_) return g;
        g.windowWidth = PixelsToTwipsX(w_->width());
        g.windowHeight = PixelsToTwipsY(w_->height());
        if (w_->Picture1) {
            g.toolbarVisible = w_->Picture1->isVisible();
            g.toolbarWidth = PixelsToTwipsX(w_->Picture1->width());
            g.toolbarHeight = PixelsToTwipsY(w_->Picture1->height());
        }
        if (w_->Picture2) {
            g.statusVisible = w_->Picture2->isVisible();
            g.statusWidth = PixelsToTwipsX(w_->Picture2->width());
            g.statusHeight = PixelsToTwipsY(w_->Picture2->height());
            g.statusTop = PixelsToTwipsY(w_->Picture2->y());
        }
        return g;
    }
    void ResetElevGrid(int32_t maxColumn, int32_t maxRow) override {
        ElevGrid.Resize(std::max(1, maxColumn + 1), std::max(1, maxRow + 1));
    }
    std::string MapFileName() override { return vantrel::MapFileName; }
    void SetMapFileName(const std::string& name) override { vantrel::MapFileName = name; }
    void ResetLandGrid() override {
        if (LandcoverOn)
            LandGrid.Resize(ElevGrid.Width(), ElevGrid.Height());
        else
            LandGrid.Resize(1, 1);
    }
    void SetNewMapParameters(const NewMapParameters& p) override {
        MapHeader.MapContrast = p.contrast;
        MapHeader.MapBrightness = p.brightness;
        MapHeader.MapLight = p.light;
        MapHeader.MapDrawMode = p.drawMode;
        MapHeader.MapSizeKm = p.sizeKm;
        MapHeader.MapCenterLon = p.centerLon;
        MapHeader.MapCenterLat = p.centerLat;
    }
    std::vector<std::string> OpenPictureFiles() override {
        std::vector<std::string> names;
        for (frmPic* p : PictureWindows())
            if (p && !p->filename.empty() && p->Caption() != WorldMapTitle()) names.push_back(p->filename);
        return names;
    }
    // Every network starts with usable 3D view parameters.
    void Set3DDefaults() override {
        Set3DParams(false);
        SetViewDefaults();
    }
    void SetCoverageDefaults(int32_t colorArea) override { vantrel::SetCoverageDefaults(colorArea); }
    void SetCoverageFillColor(int32_t colour) override { CombColor[0] = colour; }
    std::string LandHeightPath() override { return vantrel::LandHeightPath; }
    void UseLandHeightPath(const std::string& path) override {
        vantrel::LandHeightPath = path;
        GetClutterHeight(-2);
    }
    std::function<void()> KeepProgramState() override {
        struct Kept {
            float antElv = PlotAntElv, angleMin = VisualAngleMin, angleMax = VisualAngleMax;
            bool aboveGround = VisualAboveGround;
            int16_t cellSize = CombCellSize;
            std::array<int32_t, 1> colour = CombColor;
            std::array<float, 8> bounds = CombBounds;
            View3DParams view = View3D;
            float eyes = StereoEyeDist, speed = FlightSpeed, fps = FlightFps;
            std::string landHeight = vantrel::LandHeightPath;
            std::vector<QPointer<frmPic>> pictures;
        };
        auto kept = std::make_shared<Kept>();
        for (frmPic* p : PictureWindows()) kept->pictures.emplace_back(p);
        return [this, kept] {
            PlotAntElv = kept->antElv, VisualAngleMin = kept->angleMin, VisualAngleMax = kept->angleMax;
            VisualAboveGround = kept->aboveGround;
            CombCellSize = kept->cellSize;
            CombColor = kept->colour;
            CombBounds = kept->bounds;
            View3D = kept->view;
            StereoEyeDist = kept->eyes, FlightSpeed = kept->speed, FlightFps = kept->fps;
            if (vantrel::LandHeightPath != kept->landHeight) UseLandHeightPath(kept->landHeight);
            // The picture windows the opening opened go; those open before stay.
            for (frmPic* p : PictureWindows()) {
                const bool before = std::any_of(kept->pictures.begin(), kept->pictures.end(),
                                                [p](const QPointer<frmPic>& k) { return k.data() == p; });
                if (!before) p->CloseWindow();
            }
        };
    }
    frmMain* w_ = nullptr;
};

MainPictureHost g_pictureHost;
AppNetworkHost g_networkHost;
AppMapHistoryHost g_mapHistoryHost;

// The picture window the main window shows active, or null.
frmPic* ActivePicture(frmMain* main) {
    if (!main || !main->MdiArea) return nullptr;
    QMdiSubWindow* sub = main->MdiArea->activeSubWindow();
    return sub ? qobject_cast<frmPic*>(sub->widget()) : nullptr;
}

// The sizes the task codes take their progress totals from.
TaskSizes CurrentTaskSizes() {
    TaskSizes s;
    s.columns = ElevGrid.UBoundX();
    s.rows = ElevGrid.UBoundY();
    // Every merge into a picture sets its target box before task 10.
    if (MergeTargetBox) s.mergeTargetHeight = MergeTargetBox->height();
    if (frmPic* p = CurrentPicture.data(); p && p->Picture1) {
        s.pictureWidth = p->Picture1->width();
        s.pictureHeight = p->Picture1->height();
    }
    s.highestUnit = std::max(0, static_cast<int>(Units.size()) - 1);
    return s;
}

}  // namespace

void BindSubsystemSettings() {
    BindStartSetting("UseLandCover", &LandcoverOn);
    BindStartSetting("LandHeightFile", &LandHeightPath);
    BindStartSetting("MaxPflPts", &MaxProfilePoints);
    BindStartSetting("PngTransparency", &PngOpacity);
    BindStartSetting("PngWhiteTrans", &PngWhiteTransparent);
    BindStartSetting("PngOptPallette", &PngOptimizePalette);
    BindStartSetting("mapNoData", &MapNoData);
    for (int i = 0; i < 5; ++i) {
        BindStartSetting("DATASOURCE" + std::to_string(i), &SourceTypes[static_cast<size_t>(i)]);
        BindStartSetting("DRV" + std::to_string(i), &SourceFolders[static_cast<size_t>(i)]);
    }
    BindStartSetting("IGNMIS", &IgnoreMissingFiles);
    BindStartSetting("GPSpeers", &GPSpeers);
    BindStartSetting("AprsHeardLimit", &AprsHeardLimit);
    BindStartSetting("SU1", &SUnitRefLow);
    BindStartSetting("SU2", &SUnitStepLow);
    BindStartSetting("SU3", &SUnitRefHigh);
    BindStartSetting("SU4", &SUnitStepHigh);
}

void InstallAppWiring(frmMain* main) {
    g_pictureHost.w_ = main;
    g_networkHost.w_ = main;
    g_mapHistoryHost.w_ = main;
    SetPictureHost(&g_pictureHost);
    SetNetworkHost(&g_networkHost);
    SetMapHistoryHost(&g_mapHistoryHost);
    SetSUnitHook([](float dbm, float rel, float mhz) { return SUnitValue(dbm, rel, mhz); });
    SetMapFileHooks({[] { PrepareMapColors(); }});

    // The poll timer animates the splash while it is shown.
    MainWindowHooks& hooks = MainHooks();
    hooks.splashShown = [] { return SplashShown; };
    hooks.appendSplashDot = [] { SplashAppendDot(); };
    hooks.splashStatusLine = [] { return SplashStatus(); };
    hooks.setSplashStatusLine = [](const std::string& text) { SetSplashStatus(text); };
    hooks.closeInternetSession = [] { CloseInternetSession(); };

    // Network overlays on the pictures: unit icons and labels, links, clearing at task start.
    InstallNetOverlays();
    InstallLinkLines();
    NetOverlays().evaluateLinks = [](int16_t allNets) { EvaluateLinks(allNets); };
    NetOverlays().autoRedrawOff = [main] {
        if (main && main->mnuViewAutoRedraw) main->mnuViewAutoRedraw->setChecked(false);
    };
    hooks.drawUnit = [](int16_t unit, int mode) { DrawUnits(unit, mode); };
    hooks.redrawNetworks = [] { ShowNetwork(0); };

    // The cursor readout writes the status-bar fields of the main window.
    InstallCursorReadout();
    CursorReadoutHooks& readout = ReadoutHooks();
    auto fieldLabel = [main](int field) -> QLabel* {
        if (!main) return nullptr;
        switch (field) {
        case readoutfield::Label1: return main->Label1;
        case readoutfield::DecLat: return main->DecLat;
        case readoutfield::DecLon: return main->DecLon;
        default: return nullptr;
        }
    };
    readout.setField = [main, fieldLabel](int field, const std::string& text) {
        // The readout label sizes itself to its text, as the progress percentage does.
        if (field == readoutfield::Label1 && main) {
            main->ShowReadout(text);
            return;
        }
        if (QLabel* l = fieldLabel(field)) l->setText(ToQ(text));
    };
    readout.getField = [fieldLabel](int field) {
        QLabel* l = fieldLabel(field);
        return l ? FromQ(l->text()) : std::string();
    };
    // The elevation matrix window follows the readout while View > "Matriz de altitude" is
    // checked; its close box unchecks the item. Toggling the item runs the readout once.
    readout.elevationMatrixOn = [main] { return main && main->mnuViewGrid && main->mnuViewGrid->isChecked(); };
    readout.elevationMatrixZoom = [] { return ElevMatrixZoom; };
    readout.showElevationMatrix = [main](const ElevationMatrixTexts& texts) {
        ShowElevationMatrix(texts, main, [main] {
            if (main && main->mnuViewGrid) main->mnuViewGrid->setChecked(false);
        });
    };
    readout.setElevationMatrixPicture = SetElevationMatrixPicture;
    readout.scrollPicturesToCursor = ScrollPicturesToCursor;
    hooks.elevationMatrixToggled = [main] {
        if (main && main->mnuViewGrid && !main->mnuViewGrid->isChecked()) CloseElevationMatrix();
        CursorReadout(CursorLon, CursorLat, false);
    };
    SetToolWindowCloser(ToolWindow::ElevationMatrix, CloseElevationMatrix);
    // Installed here only: a right click on a picture and a double click on a unit close both
    // tool windows (the radio link window's closer is registered below).
    PicHooks().closeMatrixAndLinkWindows = [] {
        CloseToolWindow(ToolWindow::ElevationMatrix);
        CloseToolWindow(ToolWindow::RadioLink);
    };

    // Esc on a picture without a task: no unit stays a fixed station of the cartesian coverage
    // (the overlays are cleared after it by the picture window).
    PicHooks().clearFixedStations = [] {
        for (int16_t& f : UnitCombFlags) f = static_cast<int16_t>(f & ~1);
    };

    // Mouse moves over pictures write the readout while View > "Coordenadas do mouse" is checked.
    PicHooks().mouseCoordinatesOn = [main] { return !main || !main->mnuMouseCoor || main->mnuMouseCoor->isChecked(); };

    // A double click on a unit of a picture: the radio link and elevation matrix windows close and
    // the unit properties window opens on that unit.
    PicHooks().unitDoubleClick = [main](int16_t unit) {
        if (PicHooks().closeMatrixAndLinkWindows) PicHooks().closeMatrixAndLinkWindows();
        CurrentUnit = unit;
        ShowUnitProperties(main);
    };

    // Picture information labels hide 20 s after they were shown (the poll timer's step).
    PicHooks().infoLabelShown = [] { MainValues.PicInfoShownAt = TimerSeconds(); };
    hooks.hidePictureInfoLabels = [] {
        for (frmPic* p : PictureWindows())
            if (p && p->Label1) p->Label1->hide();
    };

    // Long tasks: the progress totals from the grid, the current picture and the units; busy mode
    // disables every picture area, and the active one takes the focus when the task ends.
    SetTaskSizesHook(CurrentTaskSizes);
    SetAbortDownloadHook(&CloseDownloadHandle);
    hooks.redrawCurrentPicture = [] {
        if (frmPic* p = CurrentPicture.data(); p && p->Picture1) p->Picture1->repaint();
    };
    hooks.lockUi = [main](bool busy) {
        for (frmPic* p : PictureWindows())
            if (p && p->Picture1) p->Picture1->setEnabled(!busy);
        if (busy) return;
        if (frmPic* active = ActivePicture(main); active && active->Picture1) active->Picture1->setFocus();
    };

    // The exit: the offer to save before anything closes; the open tile files closed and the world
    // map choice kept for the settings (the files reopen on their next use after a cancelled exit).
    hooks.offerSave = [] { return OfferToSaveChanges(); };
    // A CSV network save asks its field separator.
    SetCsvSeparatorDialog([main] { ShowCsvSeparator(main); });
    hooks.closeAllFiles = [] {
        CloseIdleTileFiles(TimerSeconds(), -1);
        CloseGpsLog();
        WmapMode = WorldMapMode;
    };

    // Live positions: the sources the poll timer drives, their lamps in the status bar, and their
    // start from the settings at start-up (and from the GPS options).
    LiveHooks().setLampVisible = [main](int lamp, bool visible) {
        if (main) main->SetLampVisible(lamp, visible);
    };
    LiveHooks().setLampColour = [main](int lamp, uint32_t colour) {
        if (main) main->SetLampColour(lamp, colour);
    };
    // The lamps' tool tips keep what each source last noted (its state, its last failure).
    LiveHooks().setLampTip = [main](int lamp, const std::string& tip) {
        if (!main || lamp < 0 || lamp > 2) return;
        if (QWidget* caption = main->Label3(lamp)) caption->setToolTip(ToQ(tip));
        if (QWidget* shape = main->Shape2(lamp)) shape->setToolTip(ToQ(tip));
    };
    LiveHooks().setTimerInterval = [main](int ms) {
        if (main) main->SetTimerInterval(ms);
    };
    SetLivePositionSources(&TheLivePositions());
    LaterStartup().startLivePositions = [] { StartLivePositions(); };
    // The APRS feed: connected at start-up after the other sources, drained by the poll timer.
    LiveHooks().pollAprs = [] { return PollAprs(); };
    LiveHooks().holdAprsDisplay = [](bool hold) { HoldAprsDisplay(hold); };
    LaterStartup().connectAprs = [] { ConnectAprs(); };

    // The 3D picture of the picture properties dialog starts from the 2D map picture.
    PicProHook().findMapPicture = [] { return FindMapPicture(); };
    // "Imagem 3D" and the picture properties of a 3D picture: the 3D picture dialog over the main
    // window; the cursor cross-hair, units and links placed on 3D pictures by their projection.
    PicProHook().setNew3DPicture = [](bool isNew) { New3DPicture = isNew; };
    PicProHook().show3DPictureDialog = [main] { Show3DPictureDialog(main); };
    ReadoutHooks().latLonToPixel3D = [](frmPic& pic, float lon, float lat, float alt, float& x, float& y) {
        return LatLonToPixel3D(pic, lon, lat, alt, x, y);
    };
    NetOverlays().latLonToPixel3D = [](frmPic& pic, float lon, float lat, float alt, float& x, float& y) {
        return LatLonToPixel3D(pic, lon, lat, alt, x, y);
    };
    // The colour buttons of the picture properties and of the coverage dialogs: the colour scale
    // dialog for the scale CovColorStyle names.
    PicProHook().showColorScale = [](QWidget* owner) { ShowColorScaleDialog(owner); };
    // "Estéreo": the red/blue stereo picture; clicks and keys on it move its marks.
    PicProHook().stereoPicture = [] { StereoPicture(); };
    PicHooks().moveStereoMarks = [](frmPic& window, float x, float y, float parallax, bool relative) {
        MoveStereoMarks(window, x, y, parallax, relative);
    };
    CovDialogHooks().showColorScale = [](QWidget* owner, const std::string& caption) {
        ShowColorScaleDialog(owner, caption);
    };

    // The object editor: while its add mode is on, clicks on map pictures and Enter in a picture
    // window add the cursor position to its list; opening a top-level menu closes it only then
    // (CleanNet and the network manager close it whatever the mode), each close after its question.
    PicHooks().objectPickMode = [] { return ObjectPickMode; };
    PicHooks().objectEditor = [] { return ObjectEditorAccessor(); };
    SetToolWindowCloser(ToolWindow::ObjectEditor, CloseObjectEditor, [] { return ObjectPickMode; });

    // The map properties dialog's "Mapa Mundi" button.
    MapProHook().showWorldMap = [] { WorldMapWindow(false); };
    // The land-cover refresh hides the network drawing first.
    SetHideNetworkOverlaysHook([] { ClearNetOverlays(); });

    // Moving a unit redraws it and marks the periodic redraw.
    MoveHooks().drawUnits = [](int16_t unit, int mode) { DrawUnits(unit, mode); };
    MoveHooks().markUnitsMoved = [] { UnitsMoved = true; };

    // Opening a network: its pictures as four-corner pictures, then the network drawn.
    NetOpenHooks net;
    net.openPicture = [](const std::string& name) { OpenPicture(name, 2, false); };
    net.showNetwork = [] { ShowNetwork(0); };
    net.focusFirstPicture = [] {
        const std::vector<frmPic*> pictures = PictureWindows();
        if (!pictures.empty() && pictures.front()) pictures.front()->setFocus();
    };
    SetNetOpenHooks(net);

    // The map properties dialog and the extraction it starts.
    MapProHooks& mapPro = MapProHook();
    mapPro.mainWindow = [main]() -> QWidget* { return main; };
    mapPro.units = [] {
        std::vector<MapProUnit> list(1);
        for (size_t i = 1; i < Units.size(); ++i) list.push_back({Units[i].Name, Units[i].Lon, Units[i].Lat});
        return list;
    };
    mapPro.cursorPosition = [] { return std::make_pair(CursorLon, CursorLat); };
    SetToolWindowCloser(ToolWindow::MapProperties, CloseMapProperties);

    // The radio link window: a tool window over the main window, opened by Tools > "En&lace" and
    // by Ctrl-clicks on two unit labels, recomputed by the poll timer, closed with the tool windows.
    LinkHooks().mainWindow = [main]() -> QWidget* { return main; };
    LinkHooks().setDrawToNewPicture = [](bool on) { DrawToNewPicture = on; };
    // The link window's Observe views: the view from a unit into its own picture or a new window,
    // the recorded flight and its playback, the options window.
    // A view was drawn when the box given shows something else afterwards, or a new picture's box
    // was made for it.
    LinkHooks().viewFromUnit = [](PictureBox* box, int16_t net, int16_t a, int16_t b, float fov, bool stereo,
                                  int frames) {
        const PictureBox* given = box;
        const QImage before = box ? box->image() : QImage();
        ViewFromUnit(box, net, a, b, fov, stereo, static_cast<int16_t>(std::clamp(frames, 0, 32767)));
        return box && (box != given || box->image() != before);
    };
    LinkHooks().animateViewFromUnit = AnimateViewFromUnit;
    LinkHooks().playFlight = PlayFlight;
    LinkHooks().showObserveOptions = ShowObserveOptions;
    LinkHooks().closeAnimationWindow = CloseAnimateWindow;
    // A unit label click shows what the APRS feed heard of the station while the feed is on.
    PicHooks().aprsFeedOn = [] { return (AprsMode & 1) != 0; };
    PicHooks().aprsHeard = [] { return AprsHeardList(); };
    // A unit the user moves goes out on the position channel while sharing is on.
    MoveHooks().sendPosition = [](int16_t unit) { SendUnitPosition(unit); };
    PicHooks().showLinkWindow = [](int16_t a, int16_t b) { ShowLinkWindowFor(a, b); };
    hooks.linkWindowShown = [] { return LinkWindowShown(); };
    hooks.recomputeLink = [] { RecomputeLinkWindow(); };
    SetToolWindowCloser(ToolWindow::RadioLink, [] { CloseLinkWindow(); });
    if (hooks.lockUi) {
        hooks.lockUi = [previous = hooks.lockUi](bool busy) {
            if (frmLink* link = LinkWindow()) link->SetBusyMode(busy);
            previous(busy);
        };
    }
    // The toolbar: laid out by the main window's resize handling; during a task only Stop.
    hooks.layoutToolbar = [main] { return main && main->toolbar ? main->toolbar->Layout() : 26; };
    hooks.lockUi = [previous = hooks.lockUi, main](bool busy) {
        if (main && main->toolbar) main->toolbar->SetBusy(busy);
        if (previous) previous(busy);
    };
    // A double click on a lamp: "GPS" runs Options > "GPS", "Tx" and "Rx" the multicast monitor.
    hooks.lampDoubleClick = [main](int lamp) {
        if (main) main->Commands.Run(lamp == 0 ? "mnuGPS" : "mnuMonitor");
    };
    hooks.languageSwitch = [main](int index) { LanguageSwitchCommand(main, index); };
    // "Digite LAT LON ou" + grid: the coordinate entry window on the dialog's working copy.
    mapPro.coordinateEntry = [](QWidget* owner) { EditMapCopyCentre(owner); };
    SetToolWindowCloser(ToolWindow::CustomGeoref, CloseCustomGeoref);
    ExtractMapHooks& extract = ExtractHooks();
    extract.hideDialog = HideMapProperties;
    extract.closeDialog = CloseMapProperties;
    extract.optionsMenuCaption = [main] {
        return main && main->menu(5) ? FromQ(main->menu(5)->title()) : L("&Opções");
    };
    extract.internetItemCaption = [] { return L("&Internet"); };
    // After the SRTM warning: the internet options on the given page (2, SRTM).
    extract.showDataSourceOptions = [main](int page) {
        PreferencesPage = static_cast<int16_t>(page);
        ShowInternetOptions(main);
    };
    // The extraction's "Forçar escala de cinza" on the new map picture (CurrentPicture).
    extract.greyCurrentPicture = [] { GreyPicture(); };
    // The extraction's "Mesclar imagens": the merge dialog over the new map picture.
    extract.mergePictures = [main] {
        frmPic* target = ActivePicture(main);
        ShowMergeDialog(main, target ? target : CurrentPicture.data());
    };
    extract.adjustUnitAltitudes = [] {
        for (size_t i = 1; i < Units.size(); ++i) {
            Units[i].Elev = AdjustedUnitAltitude(Units[i].Lon, Units[i].Lat, Units[i].Elev, Units[i].Locked);
            // A unit without ground that the new map has terrain under takes it.
            float elev = 0;
            if (Units[i].NoGround && MapTerrainAt(Units[i].Lon, Units[i].Lat, elev)) Units[i].NoGround = false;
        }
    };
    extract.prepareMapColors = [] { PrepareMapColors(); };
    static QPointer<frmPic> extractedMap;  // the picture the last extraction composed
    extract.drawMapPicture = [](const std::string& name) {
        extractedMap = nullptr;
        ShowMapPicture(name);
        extractedMap = CurrentPicture.data();
    };
    extract.newMapReplacesNetDrawing = [] {
        if (extractedMap) NetDrawingReplacedOn(*extractedMap);
    };
    extract.autoRedrawOn = [main] { return main && main->mnuViewAutoRedraw && main->mnuViewAutoRedraw->isChecked(); };
    extract.unitsUpperBound = [] { return static_cast<int>(Units.size()) - 1; };
    extract.redrawNetworks = [] { ShowNetwork(0); };

    // The recent files reopen their network after the offer to save changes.
    hooks.loadPrevious = [](int entry) {
        if (entry < 0 || entry > 7) return;
        const std::string path = RecentFiles[static_cast<size_t>(entry)];
        // The open network is not opened again. Paths compare as bytes: on Linux "Rede.net" and
        // "rede.net" are two files.
        if (path.empty() || NormalizePath(path) == NormalizePath(NetFileName)) return;
        OpenNetworkReplacing(path, CurrentFolder());
    };

    // The antenna pattern viewer, opened by the main window's command and by every dialog that
    // shows an antenna.
    SetAntennaViewer([](QWidget* owner) {
        frmAntenna viewer(owner);
        RunModal(viewer);
    });
    LinkHooks().showAntennaViewer = [](QWidget* owner) { ShowAntennaViewer(owner); };

    InstallAppCommands(main);

    // The raw tile files of the point readers close after 5 s without use, in this order.
    ClearIdleTileFiles();
    RegisterIdleTileFile({SrtmTileOpen, [] { return SettledTileUse(SrtmTileUsed, TimerSeconds()); }, CloseSrtmTile});
    RegisterIdleTileFile({DtedTileOpen, [] { return SettledTileUse(DtedTileUsed, TimerSeconds()); }, CloseDtedTile});
    RegisterIdleTileFile({Gtopo30TileOpen, [] { return SettledTileUse(Gtopo30TileUsed, TimerSeconds()); }, CloseGtopo30Tile});
    RegisterIdleTileFile({LandCoverTileOpen, [] { return SettledTileUse(LandCoverTileUsed, TimerSeconds()); },
                          CloseLandCoverTile});
    // Tiles the readers found missing are searched again once the oldest miss is 5 s old.
    RegisterIdleTileFile({AnyTileMisses, OldestTileMiss, ForgetAllTileMisses});

    // The silent version check of the start-up (when WWWstart is on).
    LaterStartup().checkForUpdate = [] { CheckForUpdate(false); };

    // Password archives: the unzip binding asks through the masked input box of the UI services.
    SetInputBox([](const std::string& prompt, const std::string& title, const std::string& defaultText) {
        return Ui().InputBox(prompt, title, defaultText, true);
    });
}

void WiredOpenNetFile(const std::string& path) { OpenNetFile(path); }

void WiredCursorReadout(float lon, float lat, bool scroll) { CursorReadout(lon, lat, scroll); }

LaterStartupHooks& LaterStartup() {
    static LaterStartupHooks hooks;
    return hooks;
}

void WiredCheckForUpdate() {
    if (LaterStartup().checkForUpdate) LaterStartup().checkForUpdate();
}

void WiredStartLivePositions() {
    if (LaterStartup().startLivePositions) LaterStartup().startLivePositions();
}

void WiredConnectAprs() {
    if (LaterStartup().connectAprs) LaterStartup().connectAprs();
}

// The batch coverage jobs of a job file named on the command line; the exit code ends the program
// without the main window's exit steps (StartUp reports endProgram).
int WiredRunJobFile(const std::string& path) {
    JobRunHost host;
    host.setCaption = [](const std::string& caption) {
        if (MainForm) MainForm->setWindowTitle(ToQ(caption));
    };
    host.prepareMainWindow = [] {
        if (!MainForm) return;
        if (MainForm->mnuViewGrid) MainForm->mnuViewGrid->setChecked(false);
        CloseElevationMatrix();
        MainForm->showMinimized();
    };
    host.clearStatus = [] {
        if (MainForm && MainForm->Label2) MainForm->Label2->clear();
    };
    return RunJobFile(path, host);
}

}  // namespace vantrel
