#pragma once
// The main window's menu commands over networks, maps and pictures (added by the application).

#include <string>
#include <vector>

class QWidget;

namespace vantrel {

class frmMain;

// Adds the File, View, Tools and Help items below to the main window's menus.
void InstallAppCommands(frmMain* main);

// File > "&Nova rede": the question, the offer to save changes, the new-network window, then the
// new network when that window closed with OK.
void NewNetworkCommand();
// File > "Abrir rede": picker, the offer to save changes, then the network opens.
void OpenNetworkCommand();
// The open network replaced by the one of path (the "Abrir rede" command and the recent files):
// the offer to save changes closes every window, then the network opens. When it does not open
// (stopped, or a file that cannot be read) the program is left as it was: the picture windows
// the network had open come back from their files with the network drawn on them as it was, and
// the current folder is folder (the one before the picker moved it).
void OpenNetworkReplacing(const std::string& path, const std::string& folder);
// File > "Gravar rede como...": the network's own format first in the picker.
void SaveNetworkAsCommand();
// File > "Abrir mapa" / "Gravar mapa como...".
void OpenMapCommand();
void SaveMapAsCommand();
// File > "Nova imagem" / "Abrir imagem" / "Propriedades da imagem".
void NewPictureCommand();
void OpenPictureCommand();
void PicturePropertiesCommand();
// "Propriedades da imagem" greyed while a 3D view is active and no 3D properties dialog exists.
void UpdatePicturePropertiesItem(frmMain* main);
// File > "Gravar imagem como...": the active picture saved through its save dialog.
void SavePictureAsCommand();
// Tools > "Visualizador de diagrama de irradiação": the antenna pattern viewer in free choice
// (gain 0), without owner.
void AntennaViewerCommand();
// Edit > "&Importar do arquivo texto": a text object file drawn on the active picture, then the
// keep question.
void ImportTextObjectsCommand();
// Edit > "Coordenadas dos cantos": the corner positions printed into a map or four-corner
// picture, then the keep question "coordenadas dos cantos".
void CornerCoordinatesCommand();
// Edit > "Ajustar mapa a estações": the map properties centred on the units (members of shown
// networks, else every enabled unit placed) with their extent and a tenth more.
void FitMapToUnitsCommand();
// View > "Tela inteira": the active picture full screen (the tool windows close first).
void FullScreenCommand();
// Tools > "Cobe&rtura" > "Polar &Simples": the 2D map picture found (or composed after asking),
// the polar coverage dialog modal over the main window, then the coverage.
void PolarCoverageCommand();
// Tools > "Cobe&rtura" > "&Fresnel": the 2D map picture found (or composed after asking), the
// Fresnel coverage dialog modal over the main window, then the coverage.
void FresnelCoverageCommand();

// Tools > "Cobe&rtura" > "&Cartesiana": the active picture becomes CurrentPicture; a map or
// four-corner picture opens the cartesian coverage dialog, anything else does nothing.
void CartesianCoverageCommand();
// Tools > "Relatório de rede": every network's links evaluated, then the report window unless
// the user stopped the evaluation; the link status is freed afterwards.
void NetworkReportCommand();
// Tools > "Exportar rede para KML...": the same evaluation, then the network KML export, and the
// written file opened with the desktop's viewer.
void ExportNetworkKmlCommand();

// One drawing step of Edit > "Mostrar &objetos": the object files matching pattern in the object
// folders (filled areas or lines), or the city labels file of the program folder.
struct ObjectStep {
    std::string pattern;
    bool filled = false;
    bool labelsFile = false;
    bool operator==(const ObjectStep&) const = default;
};
// The steps of item which, in drawing order.
std::vector<ObjectStep> ShowObjectsSteps(int which);
// Edit > "Mostrar &objetos" item which (1 filled areas, 2 lines, 3 text labels, 4 city labels,
// 5 all) on the active map or four-corner picture, then the keep question "objetos".
void ShowObjectsCommand(int which);
// Edit > "Mostrar novamente última legenda": the last legend kind drawn again, then the keep question.
void LastLegendCommand();
// Tools > "VNpath": the path viewer of the program folder.
void PathViewerCommand();
// Options > "&Language": asks, closes the program through its exit, stores the language and
// starts the program again; nothing for the language in use or a cancelled exit.
void LanguageSwitchCommand(frmMain* main, int index);
// Help > "** Donate **": the main window minimised, the maker's page opened.
void DonateCommand(frmMain* main);
// Help > "&Conteúdo" / "&Procurar": the help file opened, or a message naming it when missing.
void HelpCommand(frmMain* main);
// Options > "&Internet" (also the map extraction after its SRTM warning): the internet options,
// modal over owner, on the page PreferencesPage.
void ShowInternetOptions(QWidget* owner);

}  // namespace vantrel
