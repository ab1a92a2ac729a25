#include "startup.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <fstream>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/recent.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "internet/download.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "link/smeter.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/polltimer.h"
#include "mainwindow/tilefiles.h"
#include "network/antenna.h"
#include "network/netcsv.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/siglayer.h"
#include "pictures/picopen.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landgrid.h"
#include "terrain/mapfile.h"
#include "terrain/landcover.h"

namespace vantrel {

namespace {

// Picture windows open in the main window's document area.
class MainPictureHost final : public PictureHost {
public:
    explicit MainPictureHost(frmMain* w) : w_(w) {}
    QMdiArea* MdiArea() override { return w_->MdiArea; }
    QWidget* MainWindow() override { return w_; }
    int16_t ChildState() const override { return w_->ChildState; }

private:
    frmMain* w_;
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void ReadFixedElevThreshold() {
    std::ifstream f(ProgramFolder() + "fix_elev_thr.dat");
    std::string line;
    if (f && std::getline(f, line)) {
        const double v = Val(line);
        if (v != 0) FixedElevThreshold = static_cast<float>(v);
    }
}

void OpenStartFile(frmMain* w, const std::string& path) {
    const std::string ext = path.size() >= 3 ? Lower(path.substr(path.size() - 3)) : "";
    if (ext == "txt") return;  // batch coverage jobs are not built yet
    std::vector<std::string> pictures;
    if (ext == "net" || ext == "csv") {
        if (!FileExists(path) && path == "Default.net") return;  // first start: no project yet
        w->setEnabled(true);
        const bool ok = ext == "net" ? ReadBinaryNetwork(path, pictures) : ReadCsvNetwork(path, pictures);
        if (ok) {
            std::string p = path;
            AddRecentFile(p);
        }
        w->setEnabled(false);
        return;
    }
    w->setWindowTitle(QString());
    OpenPicture(path, 0, false);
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
        BindStartSetting("DATASOURCE" + std::to_string(i), &SourceTypes[i]);
        BindStartSetting("DRV" + std::to_string(i), &SourceFolders[i]);
    }
    BindStartSetting("IGNMIS", &IgnoreMissingFiles);
    BindStartSetting("SU1", &SUnitRefLow);
    BindStartSetting("SU2", &SUnitStepLow);
    BindStartSetting("SU3", &SUnitRefHigh);
    BindStartSetting("SU4", &SUnitStepHigh);
}

std::string CommandLineFile(const std::string& commandLine) {
    std::string p;
    for (char c : commandLine)
        if (c != '"') p += c;
    p = Trim(p);
    if (p.size() >= 3 && Lower(p.substr(p.size() - 3)) == "exe") return {};
    return p;
}

frmMain* StartUp(const std::string& commandLine) {
    // 1-2: where settings live, the language index.
    InitSettingsStore();
    ReadLanguageIndex();
    IsMainProgram = true;
    LangInit();
    // 4: the support library must answer interface version 37.
    Support().Load();
    int version = Support().InterfaceVersion();
    if (version < 0) version = 0;
    if (version != 37) {
        LangMsgBox(L("VNWDLX32.DLL não encontrada") + "\r\nv" + std::to_string(version) + " <> v37", 48);
        return nullptr;
    }
    // 5: grid, hemisphere letters, temporary folder.
    SelectGridFromSettings();
    SouthLetter = "S";
    NorthLetter = "N";
    EastLetter = DecodeText("004C");
    WestLetter = DecodeText("004F");
    TempFolder = TempPath();
    // 6: the main window, busy until the start-up is done, the poll timer.
    BindSubsystemSettings();
    auto* w = new frmMain();
    static MainPictureHost host(w);
    SetPictureHost(&host);
    SetSUnitHook([](float dbm, float rel, float mhz) { return SUnitValue(dbm, rel, mhz); });
    SetMapFileHooks({[] { PrepareMapColors(); }});
    BusyState = 1;
    w->show();
    w->SetTimerInterval(200);
    Pause(0.2);
    // 7: log, fixed elevation threshold, installation identifier.
    QFile::remove(QString::fromStdString(ProgramFolder() + "covlog.txt"));
    ReadFixedElevThreshold();
    AppId = GetSettingValue("AppId", "");
    if (AppId.empty()) {
        AppId = VolumeSerialHex();
        SaveSettingValue("AppId", AppId);
    }
    // 8: settings, part one, with the land-cover tables and the start-up network in between.
    StartSettingsHooks hooks;
    hooks["LandCoverFile"] = [] { SetLandCoverGeometry(); };
    hooks["LandCoverIcon"] = [] { InitLandCoverClasses(); };
    hooks["LandHeightFile"] = [] {
        GetClutterHeight(-2);
        NewNetwork(false);
    };
    ReadStartSettings(SettingsBatch::Main, hooks);
    ReadImageSaveSettings();
    // 9: recent files and the antenna folder.
    RestoreRecentFiles();
    AntennaFolder = FileExists(ProgramFolder() + "antenna") ? ProgramFolder() + "antenna/" : ProgramFolder();
    // 11: busy mode entered and left once resets menus and status.
    BusyState = 0;
    if (BeginTask(1)) EndTask();
    // 12: the file named on the command line, else the last project.
    std::string path = CommandLineFile(commandLine);
    if (!path.empty()) NetFileName.clear();
    else path = NetFileName;
    path = CommandLineFile(path);
    if (!path.empty()) OpenStartFile(w, path);
    // 15-17: live positions (not built), the late settings.
    ReadStartSettings(SettingsBatch::Gps);
    ReadStartSettings(SettingsBatch::Aprs);
    ReadStartSettings(SettingsBatch::Late);
    // 18: the main window takes over.
    if (BusyState > 0) EndTask();
    w->setEnabled(true);
    w->activateWindow();
    MainValues.StartupDone = true;
    MainHooks().closeInternetSession = [] { CloseInternetSession(); };
    // The raw tile files of the point readers close after 5 s without use, in this order.
    RegisterIdleTileFile({SrtmTileOpen, [] { return SrtmTileUsed; }, CloseSrtmTile});
    RegisterIdleTileFile({DtedTileOpen, [] { return DtedTileUsed; }, CloseDtedTile});
    RegisterIdleTileFile({Gtopo30TileOpen, [] { return Gtopo30TileUsed; }, CloseGtopo30Tile});
    RegisterIdleTileFile({LandCoverTileOpen, [] { return LandCoverTileUsed; }, CloseLandCoverTile});
    return w;
}

}  // namespace vantrel
