// The main window's commands that reach into the network, map and picture subsystems: the File
// menu items for networks, maps and pictures, showing and hiding the networks, the about and
// conversion windows. The main window knows only its own items; these are added here, above the
// recent files, once the window exists.
#include "appcommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>
#include <QFileInfo>
#include <QPointer>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/langtable.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "coverage/frmCombine.h"
#include "coverage/frmCoverage.h"
#include "coverage/frmFresnel.h"
#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/recent.h"
#include "core/text.h"
#include "editors/frmManager.h"
#include "editors/frmNewNet.h"
#include "editors/frmSaveNet.h"
#include "core/uiservices.h"
#include "coverage/frmHorizon.h"
#include "coverage/frmInterference.h"
#include "coverage/frmVisual.h"
#include "link/frmSunit.h"
#include "live/frmDebug.h"
#include "live/frmAPRS.h"
#include "live/frmGPS.h"
#include "mainwindow/toolwindows.h"
#include "editors/frmNet.h"
#include "editors/frmUnit.h"
#include "link/linkbudget.h"
#include "link/frmLink.h"
#include "mainwindow/frmMain.h"
#include "network/antenna.h"
#include "link/linkeval.h"
#include "mainwindow/toolwindows.h"
#include "network/frmReport.h"
#include "network/netkml.h"
#include "network/netopen.h"
#include "network/nettables.h"
#include "pictools/frmCircle.h"
#include "pictools/frmDrawGrid.h"
#include "pictools/frmFox.h"
#include "pictools/frmMerge.h"
#include "pictools/frmRotate.h"
#include "pictools/picgeometry.h"
#include "pictools/frmObject.h"
#include "pictools/frmScale.h"
#include "pictools/frmShadow.h"
#include "pictools/terraindialogs.h"
#include "pictools/terraintools.h"
#include "pictools/keepresult.h"
#include "pictools/mapsheetmerge.h"
#include "pictools/mergehooks.h"
#include "pictools/selectiontools.h"
#include "pictools/shading.h"
#include "pictools/webtilemerge.h"
#include "routes/frmBestSites.h"
#include "routes/frmHaat.h"
#include "routes/frmRoute.h"
#include "pictures/clipgeo.h"
#include "pictures/cornertext.h"
#include "pictures/legend.h"
#include "pictures/mapcolors.h"
#include "pictures/objects.h"
#include "pictures/drawmap.h"
#include "pictures/frmCustom.h"
#include "pictures/frmPic.h"
#include "pictures/picnav.h"
#include "pictures/frmFull.h"
#include "pictures/frmPicPro.h"
#include "pictures/frmPrint.h"
#include "pictures/netoverlays.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "saveoffer.h"
#include "terrain/elevmap.h"
#include "terrain/frmMapPro.h"
#include "terrain/mapfile.h"
#include "terrain/maphistory.h"
#include "toolkit/frmAbout.h"
#include "internet/updatecheck.h"
#include "editors/frmData.h"
#include "editors/frmPreferences.h"
#include "terrain/landgrid.h"
#include "startup.h"
#include "toolkit/frmConversion.h"
#include "toolkit/modalrunner.h"
#include "view3d/flight.h"
#include "view3d/mappicture.h"

namespace vantrel {

namespace {

frmMain* g_main = nullptr;

frmPic* ActiveChildPicture() {
    if (!g_main || !g_main->MdiArea) return nullptr;
    QMdiSubWindow* sub = g_main->MdiArea->activeSubWindow();
    return sub ? qobject_cast<frmPic*>(sub->widget()) : nullptr;
}

// Binds run to the item name: the tree's item when it has one (by name, else the unbound item of
// that caption), otherwise a new item added to menu before `before`.
[[maybe_unused]] QAction* AddItem(QMenu* menu, QAction* before, const char* caption, const char* name, const QKeySequence& keys,
                 std::function<void()> run) {
    CommandRegistry& reg = g_main->Commands;
    std::string id = name;
    if (!reg.Has(id)) {
        const std::string same = reg.FindUnboundByCaption(ToQ(L(caption)));
        if (!same.empty()) id = same;
    }
    if (!reg.Has(id)) reg.Add(menu, before, id, ToQ(L(caption)), keys);
    reg.Bind(id, std::move(run));
    return reg.Action(id);
}

// Binds run to an item of the tree.
void Bind(const char* name, std::function<void()> run) { g_main->Commands.Bind(name, std::move(run)); }

[[maybe_unused]] void AddSeparator(QMenu* menu, QAction* before) { menu->insertSeparator(before); }

}  // namespace

void NewNetworkCommand() {
    if (LangMsgBox(L("Apagar todos os dados em memória da rede ") + "\r\n" + PathShown(NetFileName) + "?",
                   mb::Question | mb::YesNo) != mb::Yes)
        return;
    // The open network's picture windows are set aside after the offer to save and closed only
    // when the new network is made: Esc and the close box of the window leave the open network as
    // it is, its pictures and their drawing with it.
    const NetDrawingHold hold;
    std::vector<QPointer<frmPic>> aside;
    if (g_main && g_main->CleanNet([&aside] { aside = SetPictureWindowsAside(); })) return;
    if (!ShowNewNetwork(g_main)) {
        BringPictureWindowsBack(aside);
        return;
    }
    for (const QPointer<frmPic>& p : aside)
        if (p) p->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NewNetwork(true);
}

void OpenNetworkReplacing(const std::string& path, const std::string& folder) {
    // The drawing is held from the offer to the end: a network opened draws its own, one not
    // opened gets the old drawing back on its pictures.
    const NetDrawingHold hold;
    // The old network's picture windows are set aside once the offer to save is through, and
    // closed only once the new network is whole: a stopped or failed opening brings them back as
    // they were, the pictures never saved with them.
    std::vector<QPointer<frmPic>> aside;
    if (g_main && g_main->CleanNet([&aside] { aside = SetPictureWindowsAside(); })) return;
    const bool opened = OpenNetFile(path);
    if (opened) {
        for (const QPointer<frmPic>& p : aside)
            if (p) p->CloseWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
    }
    const std::string said = StatusText();  // the opening's own word stays
    BringPictureWindowsBack(aside);
    if (!aside.empty() && aside.front()) {
        if (QMdiSubWindow* sub = aside.front()->SubWindow(); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    }
    FollowChosenFolder(folder);
    SetStatusText(said);
}

void OpenNetworkCommand() {
    std::string filter = L("Arquivo de rede (NET)");
    filter = filter.substr(0, filter.size() - 1) + " CSV)";
    const std::string folder = CurrentFolder();
    const std::string path = PickOpenFile("", filter, "*.net;*.csv", L("Abrir rede"), "net");
    if (path.empty()) return;
    OpenNetworkReplacing(path, folder);
}

void SaveNetworkAsCommand() {
    const std::string netFilter = L("Arquivo de rede (NET)");
    const std::string csvFilter = netFilter.substr(0, netFilter.size() - 4) + "CSV)";
    // The base name and extension of the open network (the path keeps its case on disk).
    std::string base = NetFileName, ext = "net";
    const size_t slash = NetFileName.find_last_of("/\\");
    const size_t dot = NetFileName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        base = NetFileName.substr(0, dot);
        ext = LowerAscii(NetFileName.substr(dot + 1));
    }
    const bool csv = ext == "csv";
    const std::string netEntry = netFilter + std::string(1, '\0') + "*.net";
    const std::string csvEntry = csvFilter + std::string(1, '\0') + "*.csv";
    const std::string path = PickSaveFile(base, csv ? csvEntry : netEntry, csv ? netEntry : csvEntry,
                                          L("Gravar rede"), csv ? "csv" : "net");
    if (!path.empty()) SaveNetFile(path);
}

void OpenMapCommand() {
    if (!LowerAscii(MapFileName).ends_with("map")) MapFileName.clear();
    const std::string path = PickOpenFile("", L("Arquivo de mapa (MAP)"), "*.map", L("Abrir um mapa"), "map");
    if (path.empty()) return;
    bool shown = false;
    if (!OpenMapFile(path, &shown)) {
        // A file that was found but refused has had its message already.
        if (!shown) LangMsgBox(L("Falha em carregar ") + "\r\n" + PathShown(path), mb::Exclamation);
        return;
    }
    LangMsgBox(PathShown(path) + "\r\n" + L("Largura=") + std::to_string(ElevGrid.Width()) + "\r\n" + L("Altura=") +
                   std::to_string(ElevGrid.Height()) + "\r\n" + L("Dados de altitude carregados com sucesso"),
               mb::Information);
}

void SaveMapAsCommand() {
    const std::string path =
        PickSaveFile(MapFileName, L("Arquivo de mapa (MAP)"), "*.map", L("Gravar mapa"), "map");
    if (!path.empty()) SaveMapFile(path);
}

void NewPictureCommand() {
    DrawToNewPicture = true;
    {
        frmPicPro dlg(g_main);
        RunModal(dlg);
    }
    DrawToNewPicture = false;
    if (BusyState <= 0) return;
    // The dialog's "Mostrar" leaves the busy state above 0; the drawing starts its own task.
    BusyState = 0;
    CurrentPicture = OpenPicture("", -1, false);
    if (!CurrentPicture) return;
    DrawMapPicture(CurrentPicture);
    if (CurrentPicture) CurrentPicture->PicCentre();
    KeepMode = 0;
}

void OpenPictureCommand() {
    const std::string path = PickOpenFile("", L("Arquivo de imagem (BMP JPEG GIF PNG TIFF)"),
                                          "*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff", L("Abrir uma imagem"), "bmp");
    if (!path.empty()) OpenPicture(path, 2, false);
}

void PicturePropertiesCommand() {
    frmPic* active = ActiveChildPicture();
    const int kind = active ? active->Pictype : 1;
    DrawToNewPicture = !active || active->Caption() == WorldMapTitle();
    // Plain and four-corner pictures (and kinds beyond the 3D views) get the custom georeference.
    if (active && (kind == 0 || kind == 2 || kind > 4)) {
        ShowCustomGeoref(active, g_main);
        return;
    }
    if (kind == pictype::View3D) {
        // The active 3D picture is drawn again by its properties dialog.
        if (PicProHook().setNew3DPicture) PicProHook().setNew3DPicture(false);
        if (PicProHook().show3DPictureDialog) PicProHook().show3DPictureDialog();
        return;
    }
    if (kind != pictype::Map) return;  // a view from a unit has no properties
    {
        frmPicPro dlg(g_main);
        dlg.exec();
    }
    if (BusyState <= 0) return;
    BusyState = 0;
    const int16_t mode = active ? active->Mapmode : 0;
    DrawMapPicture(active);
    if (active && active->Mapmode == 6) active->Mapmode = mode;
}

void UpdatePicturePropertiesItem(frmMain* main) {
    if (!main) return;
    frmPic* active = ActiveChildPicture();
    const bool is3D = active && active->Pictype == pictype::View3D;
    main->Commands.SetAvailable("mnuFilePic", !is3D || bool(PicProHook().show3DPictureDialog));
}

void SavePictureAsCommand() {
    frmPic* active = ActiveChildPicture();
    if (!active) return;
    const std::string path = SavePicMain(*active, active->filename);
    if (path.empty()) return;
    SavePicGo(*active, path);
    LayoutPictureWindow(*active);
}

void AntennaViewerCommand() {
    AntennaGainA = 0;
    AntennaAzt = -1;
    ShowAntennaViewer(nullptr);
}

void ImportTextObjectsCommand() {
    frmPic* active = ActiveChildPicture();
    if (!active || !active->Picture1) return;
    const std::string path = PickOpenFile("", L("Arquivo de objetos em texto (TXT)"), "*.txt",
                                          L("Importar arquivo de objetos"), "TXT");
    if (path.empty()) return;
    DrawObjectFile(*active->Picture1, active->Georef(), path,
                   [](PictureBox& box, const std::string& what) { KeepResult(box, what); });
}

void CornerCoordinatesCommand() {
    frmPic* active = ActiveChildPicture();
    CurrentPicture = active;
    if (!active || (active->Pictype != 1 && active->Pictype != 2)) return;
    // A task of its own: the network drawing it takes off comes back whatever the keep answer.
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    QPointer<frmPic> alive(active);
    DrawCornerCoordinates(*active);
    if (alive) KeepResult(*alive->Picture1, L("coordenadas dos cantos"));
    if (task) EndTask();
}

void FitMapToUnitsCommand() {
    float east = -180, west = 180, north = -90, south = 90;
    auto shownMember = [](int u) {
        for (int n = 1; n < static_cast<int>(Nets.size()); ++n)
            if ((Nets[static_cast<size_t>(n)].Flags & NetVisibleFlag) && NetRole.InRange(n, u) && (NetRole(n, u) & 0x80))
                return true;
        return false;
    };
    // Members of shown networks first; without any, every enabled unit.
    for (int pass = 0; pass < 2; ++pass) {
        bool any = false;
        for (int u = 1; u < static_cast<int>(Units.size()); ++u) {
            const UnitRecord& r = Units[static_cast<size_t>(u)];
            if (!(r.Flags & 1) || (r.Lon == 0 && r.Lat == 0)) continue;
            if (pass == 0 && !shownMember(u)) continue;
            any = true;
            east = std::max(east, r.Lon);
            west = std::min(west, r.Lon);
            north = std::max(north, r.Lat);
            south = std::min(south, r.Lat);
        }
        if (any) break;
    }
    const float centerLon = (east + west) / 2, centerLat = (north + south) / 2;
    // The north-south extent the grid's shape needs for the units' east-west extent; a grid of one
    // column gives none.
    float w = 0;
    if (ElevGrid.UBoundX() > 0)
        w = static_cast<float>((east - west) * std::cos(centerLat * kDegToRad) / ElevGrid.UBoundX() * ElevGrid.UBoundY());
    const float h = std::max({0.01f, north - south, w});
    ShowMapPropertiesFit(centerLon, centerLat, static_cast<float>(h * 1.1 * kDegToRad * 6367));
}

void FullScreenCommand() {
    frmPic* active = ActiveChildPicture();
    if (!active) return;
    CloseToolWindows(0);
    ShowFullScreen(*active, g_main);
}

namespace {

// The link evaluation of every network for the report and its export; run() only when the user
// did not stop it. The evaluation's task ends once, before run(): "Finalizado." or "Cancelado pelo
// usuário". What run() returns, when not empty, is a failure after the task (a file not written,
// no program to open it) and takes the status line. The status table is freed afterwards (sized,
// every entry 0).
void WithEvaluatedLinks(const std::function<std::string()>& run) {
    EvaluateLinks(1);
    const bool evaluated = BusyState > 0;
    EndTask();
    if (evaluated) {
        const std::string failure = run();
        if (!failure.empty()) SetStatusText(failure.substr(0, failure.find_first_of("\r\n")));
    }
    LinkStatus.Create(std::max(0, static_cast<int>(Nets.size()) - 1), std::max(0, static_cast<int>(Units.size()) - 1));
}

}  // namespace

void PolarCoverageCommand() {
    if (!FindMapPicture()) return;
    ShowPolarCoverageDialog(g_main);
}

void FresnelCoverageCommand() {
    if (!FindMapPicture()) return;
    ShowFresnelDialog(g_main);
}

void CartesianCoverageCommand() {
    frmPic* active = ActiveChildPicture();
    CurrentPicture = active;
    if (!active || (active->Pictype != 1 && active->Pictype != 2)) return;
    ShowCartesianCoverageDialog(g_main);
}

// Tools > "Cobe&rtura" > "&Encontrar melhores locais": over the active map picture only.
void BestSitesCommand() {
    frmPic* active = ActiveChildPicture();
    if (!active || (active->Pictype != 1 && active->Pictype != 2)) return;
    CurrentPicture = active;
    ShowBestSitesDialog(g_main);
}

// Tools > Cobertura > "&Percurso": the route window modal over the active map picture, then the
// keep question for the route drawn on it (the window leaves BusyState 1 when a result shows).
void RouteCoverageCommand() {
    frmPic* active = ActiveChildPicture();
    if (!active || (active->Pictype != 1 && active->Pictype != 2)) return;
    CurrentPicture = active;
    // The route window clears the map pictures for its runs and its close; the network drawing is
    // held over the window's whole life and comes back when it closes, whatever became of the run.
    const NetDrawingHold hold;
    ShowRouteWindow(g_main);
    if (CurrentPicture && CurrentPicture->Picture1 && KeepResult(*CurrentPicture->Picture1, L("percurso")))
        ClearNetOverlays();
    BusyState = 0;
}

void NetworkReportCommand() {
    WithEvaluatedLinks([] {
        frmReport dlg(g_main);
        dlg.exec();
        return std::string();
    });
}

void ExportNetworkKmlCommand() {
    WithEvaluatedLinks([] {
        std::string failure;
        const std::string path = ExportNetworkKml(1, &failure);
        if (!path.empty()) failure = OpenOnDesktop(path);
        return failure;
    });
}

std::vector<ObjectStep> ShowObjectsSteps(int which) {
    std::vector<ObjectStep> steps;
    // For each digit the filled areas before the lines.
    for (int n = 0; n <= 9; ++n) {
        if (which == 1 || which == 5) steps.push_back({"F" + std::to_string(n) + "*.plt", true, false});
        if (which == 2 || which == 5) steps.push_back({"L" + std::to_string(n) + "*.plt", false, false});
    }
    if (which == 3 || which == 5) steps.push_back({"*.dat", false, false});
    if (which == 4 || which == 5) steps.push_back({"cities.dat", false, true});
    return steps;
}

void ShowObjectsCommand(int which) {
    frmPic* active = ActiveChildPicture();
    if (!active || !active->Picture1 || active->Caption() == WorldMapTitle()) return;
    if (active->Pictype != pictype::Map && active->Pictype != pictype::FourCorners) return;
    const std::vector<ObjectStep> steps = ShowObjectsSteps(which);
    if (steps.empty()) return;
    // The object drawing runs in busy mode.
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    QPointer<frmPic> guard = active;
    PictureBox& box = *active->Picture1;
    const PictureGeoref geo = active->Georef();
    for (const ObjectStep& step : steps) {
        if (!guard) break;
        if (step.labelsFile || step.pattern == "*.dat") {
            TaskTotal = 100;
            SetProgress(99);
        }
        if (step.labelsFile) {
            DrawLabelsFile(box, geo, 0, step.pattern);
        } else {
            std::string pattern = step.pattern;
            DrawObjectFolder(box, geo, ObjectFolder, pattern, step.filled, 0);
        }
    }
    if (guard) KeepResult(box, L("objetos"));
    if (task) EndTask();
}

void LastLegendCommand() {
    frmPic* active = ActiveChildPicture();
    if (!active || !active->Picture1 || LastLegendKind <= 0) return;
    if (active->Pictype != pictype::Map && active->Pictype != pictype::FourCorners) return;
    // A task of its own, as every drawing with a keep question: the network drawing it takes off
    // comes back whatever the answer.
    const TaskBegin task = BeginTask(1);
    if (task.refused()) return;
    QPointer<frmPic> alive(active);
    CovColorStyle = static_cast<int16_t>(LastLegendKind - 1);
    if (alive) DrawLegend(*alive->Picture1, alive->bri);
    if (alive) KeepResult(*alive->Picture1, L("legenda"));
    if (task) EndTask();
}

void PathViewerCommand() { Ui().StartProgram(ProgramFolder() + "vnpathbra", {}); }

void LanguageSwitchCommand(frmMain* main, int index) {
    if (!main || index == LanguageIndex) return;
    QAction* item = main->mnuLanguage(index);
    if (!item) return;
    const std::string caption = FromQ(item->text());
    // Fixed English texts.
    if (LangMsgBox("Switch to " + caption + " ?\r\n\r\n** Must close and re-open the program **",
                   mb::YesNo | mb::Question) != mb::Yes)
        return;
    main->close();
    if (main->CloseCancelled) return;
    SaveSystemSettingValue("LangueIndex", std::to_string(index));
    Ui().StartProgram(ProgramFolder() + "vnwbra", {});
    // The program ends at once: its event loop is left (outside one there is nothing to end, and
    // a request made then would stop every later loop at its start).
    if (QCoreApplication::instance() && QCoreApplication::instance()->thread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

// The page opens first: the window is minimised only when a browser took it, so that the message
// of a failed opener is not hidden with it.
void DonateCommand(frmMain* main) {
    if (OpenOnDesktop(MakerWebPage).empty() && main) main->showMinimized();
}

void HelpCommand(frmMain* main) {
    if (!main) return;
    if (!QFileInfo::exists(PathToQ(main->HelpFile))) {
        LangMsgBox(L("Arquivo de ajuda não encontrado: ") + PathShown(main->HelpFile), mb::Exclamation);
        return;
    }
    OpenOnDesktop(main->HelpFile);
}

void ShowInternetOptions(QWidget* owner) {
    frmPreferences dlg(owner, !VirtualEarthUrl.empty(), !GoogleMapUrl.empty());
    RunModal(dlg);
}

void InstallAppCommands(frmMain* main) {
    g_main = main;
    if (!main || !main->menu(1)) return;
    // The merge dialog's web-map and map-sheet sources.
    WebTilesMerge = MergeWebTiles;
    MapSheetsMerge = MergeMapSheets;
    // File
    Bind("mnuFileNewNet", NewNetworkCommand);
    Bind("mnuFileOpenNet", OpenNetworkCommand);
    Bind("mnuFileSaveAll", [main] { ShowSaveNetwork(main); });
    Bind("mnuFileSaveNet", SaveNetworkAsCommand);
    Bind("mnuFileNet", [main] {
        ShowNetworkProperties(main, main->mnuViewAutoRedraw && main->mnuViewAutoRedraw->isChecked());
    });
    Bind("mnuFileUnit", [main] { ShowUnitProperties(main); });
    Bind("mnuFileOpenMap", OpenMapCommand);
    Bind("mnuFileSaveMap", SaveMapAsCommand);
    Bind("mnuFileMap", [] { ShowMapProperties(); });
    // Enabled once the map history records a map (its host does it at the first one); a toolbar
    // button reaches the handler while the item is disabled, so the handler tests it.
    Bind("mnuFileMapPrev", [main] {
        if (main->Commands.Action("mnuFileMapPrev")->isEnabled()) MapHistory(1);
    });
    Bind("mnuFileMapNext", [main] {
        if (main->Commands.Action("mnuFileMapNext")->isEnabled()) MapHistory(2);
    });
    if (MapHistoryList.size() > 1)
        for (const char* name : {"mnuFileMapPrev", "mnuFileMapNext"}) main->Commands.Action(name)->setEnabled(true);
    Bind("mnuFileNewPic", NewPictureCommand);
    Bind("mnuFileOpenPic", OpenPictureCommand);
    Bind("mnuFileSavePic", SavePictureAsCommand);
    Bind("mnuFilePic", PicturePropertiesCommand);
    Bind("mnuViewFlight", [] { PlayFlight(3); });
    // Greyed while a 3D view is active and no 3D properties dialog is installed.
    QObject::connect(main->MdiArea, &QMdiArea::subWindowActivated, main, [main] { UpdatePicturePropertiesItem(main); });
    Bind("mnuFilePrint", [main] { PrintPictureCommand(main); });

    // Edit
    Bind("mnuEditCopy", [] { CopyPictureWithGeoref(ActiveChildPicture()); });
    Bind("mnuEditPaste", [] { PasteIntoPicture(ActiveChildPicture()); });
    Bind("mnuEditPasteNew", [] { PasteAsNewPicture(); });
    Bind("mnuImpTxt", ImportTextObjectsCommand);
    Bind("mnuCorners", CornerCoordinatesCommand);
    Bind("mnuFitMapUnits", FitMapToUnitsCommand);
    for (int i = 1; i <= 5; ++i) Bind(("mnuObjects_" + std::to_string(i)).c_str(), [i] { ShowObjectsCommand(i); });
    Bind("mnuLegend", LastLegendCommand);
    // Edit > "Mostrar anéis...": the rings dialog, then the rings on the active child window.
    Bind("mnuCircle", [main] { ShowDistanceRings(main, [] { return ActiveChildPicture(); }); });
    // Edit > "Mostrar grade...": the grid dialog, then the grid on the active child window.
    Bind("mnuGRll", [main] { ShowCoordinateGrid(main, [] { return ActiveChildPicture(); }); });
    // Edit > "Escala de distância": the scale dialog over the active picture (map pictures only).
    Bind("mnuPicScale", [main] { ShowDistanceScale(main, ActivePicture()); });

    // View
    Bind("mnuViewWorld", [] { WorldMapWindow(false); });
    // Enabled once a world map file is found (the world-map window reports it).
    Bind("mnuSwapWmap", [] { WorldMapWindow(true); });
    for (int i = 0; i <= 2; ++i)
        Bind(("mnuShowNet_" + std::to_string(i)).c_str(), [i] { ShowNetwork(static_cast<int16_t>(i)); });
    Bind("mnuViewHideNet", [] { ClearNetOverlays(); });
    Bind("mnuViewFull", FullScreenCommand);

    // Tools
    Bind("mnuRadioLink", [] { ShowLinkWindow(); });
    Bind("mnuAntenna", AntennaViewerCommand);
    Bind("mnuReport", NetworkReportCommand);
    Bind("mnuExportKml", ExportNetworkKmlCommand);
    Bind("mnuVNpath", PathViewerCommand);
    Bind("mnuMetric", [main] { ShowConversionFromMenu(main); });
    // Tools > "Monitor Multicast": the position channel's monitor, modeless over the main window
    // and closed with the other tool windows.
    Bind("mnuMonitor", [main] { ShowMulticastMonitor(main); });
    SetToolWindowCloser(ToolWindow::MulticastMonitor, CloseMulticastMonitor);
    // Options > "GPS": the live-position options, modal over the main window.
    Bind("mnuGPS", [main] { ShowGpsOptions(main); });
    // Options > "&APRS": the APRS feed's options and heard stations, modal over the main window.
    Bind("mnuAPRS", [main] { ShowAprsOptions(main); });

    // Options > "&Internet": the internet options, modal, on the page last shown.
    Bind("mnuPreferences", [main] { ShowInternetOptions(main); });
    // Options > "&Dados de altitude": the elevation data options, modal; then the land-cover grid
    // is refreshed, extracted again when the land-cover file changed.
    Bind("mnuData", [main] {
        const std::string before = LandCoverPath;
        {
            frmData dlg(main);
            RunModal(dlg);
        }
        DoEvents();
        RefreshLandCover(LandCoverPath != before);
    });

    // Options > "&S-Unit": the S-meter scale, modal over the main window.
    Bind("mnuSunit", [main] {
        frmSunit dlg(main);
        RunModal(dlg);
    });

    // Tools, bound by their own windows
    Bind("mnuManager", [main] { ShowNetworkManager(main); });
    // Tools > "Editor de objetos": the object editor, modeless over the main window.
    Bind("mnuObject", [main] { ShowObjectEditor(main); });
    // Tools > "Fox Hunt": the bearings window over the active map picture, then the keep question.
    Bind("mnuFox", [main] { ShowFoxHunt(main, ActivePicture()); });
    // Edit > "Forçar escala de cinza" on the active picture; "Sombra" on the map picture.
    // Edit > "&Mesclar imagens..." (F7): the merge dialog over the active map or four-corner picture.
    Bind("mnuEditMerge", [main] {
        frmPic* active = ActiveChildPicture();
        if (active && (active->Pictype == 1 || active->Pictype == 2)) ShowMergeDialog(main, active);
    });
    // Edit > "Girar/Esticar": the rotate and stretch dialog over the active picture.
    Bind("mnuRot", [main] {
        if (ActiveChildPicture()) ShowRotateDialog(main);
    });
    // Edit > "Ajustar à janela": a new picture holding the active one scaled to the window's
    // inner size.
    Bind("mnuFitpic", [] {
        frmPic* active = ActiveChildPicture();
        if (!active || !active->Picture1) return;
        const double w = active->Picture1->PixelWidth(), h = active->Picture1->PixelHeight();
        if (w < 1 || h < 1) return;
        const double factor = std::min((active->InnerWidth() - 1) / w, (active->InnerHeight() - 1) / h);
        if (factor > 0) FitRotatePicture(0, static_cast<float>(factor));
    });
    Bind("mnuProject", [] { ProjectPicture(); });
    Bind("mnuOrtho", [] { OrthoPicture(); });
    Bind("mnuGrey", [] {
        frmPic* active = ActivePicture();
        if (!active) return;
        CurrentPicture = active;
        GreyPicture();
    });
    // View > "Encontrar altitude máxima / mínima": the cursor to the map's highest or lowest
    // cell under the selection of the active picture, every picture scrolled there.
    // Without a map cell under the picture or selection the cursor stays and the status says so.
    Bind("mnuPeak", [] {
        if (FindLowPeak(ActivePicture(), false))
            ScrollPicturesToCursor(L("Encontrar altitude máxima"));
        else
            SetStatusText(L("Nenhuma célula do mapa sob a imagem/seleção"));
    });
    Bind("mnuLow", [] {
        if (FindLowPeak(ActivePicture(), true))
            ScrollPicturesToCursor(L("Encontrar altitude mínima"));
        else
            SetStatusText(L("Nenhuma célula do mapa sob a imagem/seleção"));
    });
    // Edit > "Ajustar mapa a imagem/seleção": the map properties for a map covering it.
    Bind("mnuFixmap", [] { FitMapToSelection(ActivePicture()); });
    Bind("mnuShadow", [main] {
        double angle = 0, reduction = 0;
        if (ShowShadowDialog(main, angle, reduction) && FindMapPicture()) ShadePicture(angle, reduction);
    });
    // Edit > "Estratificação" and "Curvas de nível" on the map picture; "Inundar" finds it itself.
    Bind("mnuStrat", [main] {
        float lo = 0, hi = 0;
        uint32_t colour = 0;
        if (FindMapPicture() && ShowStratDialog(main, lo, hi, colour)) StratifyPicture(lo, hi, colour);
    });
    Bind("mnuContour", [main] {
        float interval = 0;
        uint32_t colour = 0;
        bool add = false, bold = false;
        if (FindMapPicture() && ShowContourDialog(main, interval, colour, add, bold))
            DrawContours(interval, colour, add, bold);
    });
    Bind("mnuFlood", [main] {
        uint32_t colour = 0;
        float height = 0;
        int16_t mode = 0;
        if (ShowFloodDialog(main, colour, height, mode)) FloodPicture(colour, height, mode);
    });
    Bind("mnuCov_0", PolarCoverageCommand);
    Bind("mnuCov_1", CartesianCoverageCommand);
    Bind("mnuVisualCoverage", [main] {
        if (FindMapPicture()) ShowVisualCoverage(main);
    });
    Bind("mnuHorizon", [main] { ShowHorizon(main); });
    // Tools > "HAAT": the height above average terrain report, modal over the main window.
    Bind("mnuHaat", [main] { ShowHaatDialog(main); });
    // Tools > "Cobe&rtura" > "&Interferência": over the active map picture.
    Bind("mnuCov_2", [main] { ShowInterferenceCoverage(main); });
    // Tools > "Cobe&rtura" > "&Fresnel": after the map picture is found.
    Bind("mnuCov_3", FresnelCoverageCommand);
    Bind("mnuCov_5", BestSitesCommand);
    Bind("mnuCov_6", RouteCoverageCommand);

    // Help
    Bind("mnuHelpContents", [main] { HelpCommand(main); });
    Bind("mnuHelpSearch", [main] { HelpCommand(main); });
    Bind("mnuDonate", [main] { DonateCommand(main); });
    Bind("mnuHelpAbout", [main] { ShowAbout(main); });
    Bind("mnuHelpCheck", [] { CheckForUpdate(true); });
    // The hand-over to the updater closes this window through its close path (exit question,
    // settings saved) and ends the program only when it closed. The end is queued: the start-up's
    // check hands over before the event loop runs, and an exit asked then would be forgotten
    // once the loop starts (the program would go on without a window).
    SetUpdateHandOverHooks({[main] { return main->close(); }, [] {
                                QMetaObject::invokeMethod(
                                    QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                                    Qt::QueuedConnection);
                            }});

    // The toolbar greys the buttons whose item has no handler.
    main->LayoutToolbar();
}

}  // namespace vantrel
