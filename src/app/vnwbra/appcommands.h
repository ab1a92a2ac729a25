#pragma once
// The main window's menu commands over networks, maps and pictures (added by the application).

namespace vantrel {

class frmMain;

// Adds the File, View, Tools and Help items below to the main window's menus.
void InstallAppCommands(frmMain* main);

// File > "&Nova rede": the question, the offer to save changes, the new-network window, then the
// new network when that window closed with OK.
void NewNetworkCommand();
// File > "Abrir rede": picker, the offer to save changes, then the network opens.
void OpenNetworkCommand();
// File > "Gravar rede como...": the network's own format first in the picker.
void SaveNetworkAsCommand();
// File > "Abrir mapa" / "Gravar mapa como...".
void OpenMapCommand();
void SaveMapAsCommand();
// File > "Nova imagem" / "Abrir imagem" / "Propriedades da imagem".
void NewPictureCommand();
void OpenPictureCommand();
void PicturePropertiesCommand();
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
// Tools > "Relatório de rede": every network's links evaluated, then the report window unless
// the user stopped the evaluation; the link status is freed afterwards.
void NetworkReportCommand();
// Tools > "Exportar rede para KML...": the same evaluation, then the network KML export, and the
// written file opened with the desktop's viewer.
void ExportNetworkKmlCommand();

}  // namespace vantrel
