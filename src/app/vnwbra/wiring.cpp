// How the main program ties its subsystems together: the hooks and hosts of the lower subsystems,
// the splash hooks of the main window, and the calls of the start-up into the higher subsystems.
#include "wiring.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/recent.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "internet/download.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "link/smeter.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/tilefiles.h"
#include "network/netcsv.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "pictures/siglayer.h"
#include "appcommands.h"
#include "link/linkeval.h"
#include "mainwindow/polltimer.h"
#include "mainwindow/toolwindows.h"
#include "network/moveunit.h"
#include "network/netopen.h"
#include "pictures/cursorreadout.h"
#include "pictures/drawmap.h"
#include "pictures/netoverlays.h"
#include "startup.h"
#include "terrain/extractmap.h"
#include "terrain/frmMapPro.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"
#include "terrain/mapfile.h"
#include "toolkit/frmSplash.h"
#include "toolkit/screenunits.h"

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
            if (p && !p->filename.empty() && FromQ(p->windowTitle()) != WorldMapTitle()) names.push_back(p->filename);
        return names;
    }
    std::string LandHeightPath() override { return vantrel::LandHeightPath; }
    void UseLandHeightPath(const std::string& path) override {
        vantrel::LandHeightPath = path;
        GetClutterHeight(-2);
    }
    frmMain* w_ = nullptr;
};

MainPictureHost g_pictureHost;
AppNetworkHost g_networkHost;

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
    BindStartSetting("SU1", &SUnitRefLow);
    BindStartSetting("SU2", &SUnitStepLow);
    BindStartSetting("SU3", &SUnitRefHigh);
    BindStartSetting("SU4", &SUnitStepHigh);
}

void InstallAppWiring(frmMain* main) {
    g_pictureHost.w_ = main;
    g_networkHost.w_ = main;
    SetPictureHost(&g_pictureHost);
    SetNetworkHost(&g_networkHost);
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
    readout.setField = [fieldLabel](int field, const std::string& text) {
        if (QLabel* l = fieldLabel(field)) l->setText(ToQ(text));
    };
    readout.getField = [fieldLabel](int field) {
        QLabel* l = fieldLabel(field);
        return l ? FromQ(l->text()) : std::string();
    };
    readout.elevationMatrixOn = [] { return false; };  // the elevation matrix window is not built yet

    // Mouse moves over pictures write the readout while View > "Coordenadas do mouse" is checked.
    PicHooks().mouseCoordinatesOn = [main] { return !main || !main->mnuMouseCoor || main->mnuMouseCoor->isChecked(); };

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
    ExtractMapHooks& extract = ExtractHooks();
    extract.hideDialog = HideMapProperties;
    extract.closeDialog = CloseMapProperties;
    extract.optionsMenuCaption = [main] {
        return main && main->menu(5) ? FromQ(main->menu(5)->title()) : L("&Opções");
    };
    extract.internetItemCaption = [] { return L("&Internet"); };
    extract.adjustUnitAltitudes = [] {
        for (size_t i = 1; i < Units.size(); ++i)
            Units[i].Elev = AdjustedUnitAltitude(Units[i].Lon, Units[i].Lat, Units[i].Elev, Units[i].Locked);
    };
    extract.prepareMapColors = [] { PrepareMapColors(); };
    extract.drawMapPicture = [](const std::string& name) { ShowMapPicture(name); };
    extract.autoRedrawOn = [main] { return main && main->mnuViewAutoRedraw && main->mnuViewAutoRedraw->isChecked(); };
    extract.unitsUpperBound = [] { return static_cast<int>(Units.size()) - 1; };
    extract.redrawNetworks = [] { ShowNetwork(0); };

    // The recent files reopen their network after the offer to save changes.
    hooks.loadPrevious = [main](int entry) {
        if (entry < 0 || entry > 7) return;
        const std::string path = RecentFiles[static_cast<size_t>(entry)];
        if (path.empty() || path == NetFileName) return;
        if (main && main->CleanNet()) return;
        OpenNetFile(path);
    };

    InstallAppCommands(main);

    // The raw tile files of the point readers close after 5 s without use, in this order.
    ClearIdleTileFiles();
    RegisterIdleTileFile({SrtmTileOpen, [] { return SrtmTileUsed; }, CloseSrtmTile});
    RegisterIdleTileFile({DtedTileOpen, [] { return DtedTileUsed; }, CloseDtedTile});
    RegisterIdleTileFile({Gtopo30TileOpen, [] { return Gtopo30TileUsed; }, CloseGtopo30Tile});
    RegisterIdleTileFile({LandCoverTileOpen, [] { return LandCoverTileUsed; }, CloseLandCoverTile});
}

void WiredOpenNetFile(const std::string& path) { OpenNetFile(path); }

void WiredCursorReadout(float lon, float lat, bool scroll) { CursorReadout(lon, lat, scroll); }

// bound at integration: CheckForUpdate(0) of the internet subsystem.
void WiredCheckForUpdate() {}

// bound at integration: StartLivePositions() of the live-position subsystem.
void WiredStartLivePositions() {}

// bound at integration: ConnectAprs() of the live-position subsystem.
void WiredConnectAprs() {}

// bound at integration: RunJobFile(path) of the coverage subsystem.
void WiredRunJobFile(const std::string& /*path*/) {}

}  // namespace vantrel
