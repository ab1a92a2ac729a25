// The main window's menu tree: names, captions, shortcuts and start states, top to bottom. Items
// whose window is still to come carry the capability that will bind them; until then they are
// greyed.
#include "mainwindow/commands.h"

namespace vantrel {

namespace {

using R = CommandRegistry;

}  // namespace

const std::vector<MenuRow>& MainMenuTree() {
    static const std::vector<MenuRow> rows = {
        // File
        {"1", "mnuFileNewNet", "&Nova rede", "", R::None, ""},
        {"1", "mnuFileOpenNet", "Abrir &rede", "Ctrl+O", R::None, ""},
        {"1", "mnuFileSaveAll", "&Gravar rede", "Ctrl+S", R::None, ""},
        {"1", "mnuFileSaveNet", "Gravar rede como...", "", R::None, ""},
        {"1", "mnuFileNet", "&Propriedades de rede", "Ctrl+N", R::None, ""},
        {"1", "mnuFileUnit", "Propriedades da &estação", "Ctrl+U", R::None, ""},
        {"1", "mnuFileBar1", "-", "", R::None, ""},
        {"1", "mnuFileOpenMap", "Abrir mapa", "", R::None, ""},
        {"1", "mnuFileSaveMap", "Gravar mapa como...", "", R::None, ""},
        {"1", "mnuFileMap", "Propriedades do mapa", "F8", R::None, ""},
        {"1", "mnuFileMapPrev", "Mapa anterior", "", R::StartDisabled, ""},
        {"1", "mnuFileMapNext", "Próximo mapa", "", R::StartDisabled, ""},
        {"1", "mnuFileBar2", "-", "", R::None, ""},
        {"1", "mnuFileNewPic", "Nova imagem", "", R::None, ""},
        {"1", "mnuFileOpenPic", "Abrir imagem", "", R::None, ""},
        {"1", "mnuFileSavePic", "Gravar imagem como...", "", R::None, ""},
        {"1", "mnuFilePic", "Propriedades da imagem", "Ctrl+I", R::None, ""},
        {"1", "mnuFileBar3", "-", "", R::None, ""},
        {"1", "mnuFilePrint", "&Imprimir", "Ctrl+P", R::None, ""},
        {"1", "mnuFileBar5", "-", "", R::None, ""},
        {"1", "mnuFileMRU_0", "=", "", R::Hidden, ""},
        {"1", "mnuFileMRU_1", "=", "", R::Hidden, ""},
        {"1", "mnuFileMRU_2", "=", "", R::Hidden, ""},
        {"1", "mnuFileMRU_3", "=", "", R::Hidden, ""},
        {"1", "mnuFileMRU_4", "=", "", R::Hidden, ""},
        {"1", "mnuFileMRU_5", "=", "", R::Hidden, ""},
        {"1", "mnuFileMRU_6", "=", "", R::Hidden, ""},
        {"1", "mnuFileMRU_7", "=", "", R::Hidden, ""},
        {"1", "mnuFileBar6", "-", "", R::None, ""},
        {"1", "mnuFileExit", "&Sair", "", R::None, ""},

        // Edit
        {"2", "mnuEditCopy", "&Copiar", "Ctrl+C", R::None, ""},
        {"2", "mnuEditPaste", "Co&lar", "", R::None, ""},
        {"2", "mnuEditPasteNew", "Colar como &nova imagem", "Ctrl+V", R::None, ""},
        {"2", "mnuEditBar1", "-", "", R::None, ""},
        {"2", "mnuEditMerge", "&Mesclar imagens...", "F7", R::None, ""},
        {"2", "mnuEditBar3", "-", "", R::None, ""},
        {"2", "mnuGRll", "Mostrar &grade...", "", R::None, ""},
        {"2", "mnuCircle", "Mostrar anéis...", "", R::None, ""},
        {"2", "mnuObj", "Mostrar &objetos", "", R::None, "", true},
        {"mnuObj", "mnuObjects_1", "&Áreas preenchidas", "", R::None, ""},
        {"mnuObj", "mnuObjects_2", "&Linhas", "", R::None, ""},
        {"mnuObj", "mnuObjects_3", "&Rótulos de texto", "", R::None, ""},
        {"mnuObj", "mnuObjects_4", "&Rótulos de cidades", "", R::None, ""},
        {"mnuObj", "mnuObjects_5", "&Tudo", "", R::None, ""},
        {"mnuObj", "mnuEditbar40", "-", "", R::None, ""},
        {"mnuObj", "mnuImpTxt", "&Importar do arquivo texto", "", R::None, ""},
        {"2", "mnuEditbar5", "-", "", R::None, ""},
        {"2", "mnuFitpic", "Ajustar à janela", "", R::None, ""},
        {"2", "mnuRot", "Girar/Esticar", "", R::None, ""},
        {"2", "mnuFlood", "Inundar", "", R::None, ""},
        {"2", "mnuStrat", "Estratificação", "", R::None, ""},
        {"2", "mnuContour", "Curvas de nível", "", R::None, ""},
        {"2", "mnuGrey", "Forçar escala de cinza", "", R::None, ""},
        {"2", "mnuShadow", "Sombra", "", R::None, ""},
        {"2", "mnuEditbar6", "-", "", R::None, ""},
        {"2", "mnuLegend", "Mostrar novamente última legenda", "", R::None, ""},
        {"2", "mnuPicScale", "Escala de distância", "", R::None, ""},
        {"2", "mnuCorners", "Coordenadas dos cantos", "", R::None, ""},
        {"2", "mnuEditbar7", "-", "", R::None, ""},
        {"2", "mnuFixmap", "Ajustar mapa a imagem/seleção", "F9", R::None, ""},
        {"2", "mnuFitMapUnits", "Ajustar mapa a estações", "", R::None, ""},
        {"2", "mnuOrtho", "Ortoretificação", "", R::None, ""},
        {"2", "mnuProject", "Projeção", "", R::None, ""},

        // View
        {"3", "mnuViewGrid", "&Matriz de altitude", "", R::Checked, ""},
        {"3", "mnuViewWorld", "&Mapa Mundi", "Ctrl+W", R::None, ""},
        {"3", "mnuSwapWmap", "Trocar Mapa Mundi", "", R::StartDisabled, ""},
        {"3", "mnuViewBar0", "-", "", R::None, ""},
        {"3", "mnuPeak", "&Encontrar altitude máxima", "Ctrl+F", R::None, ""},
        {"3", "mnuLow", "&Encontrar altitude mínima", "", R::None, ""},
        {"3", "mnuViewBar1", "-", "", R::None, ""},
        {"3", "mnuViewShowNet", "&Mostrar redes", "", R::None, "", true},
        {"mnuViewShowNet", "mnuShowNet_0", "Tudo", "", R::None, ""},
        {"mnuViewShowNet", "mnuShowNet_1", "Estações", "", R::None, ""},
        {"mnuViewShowNet", "mnuShowNet_2", "Linhas", "", R::None, ""},
        {"3", "mnuViewHideNet", "&Ocultar redes", "", R::None, ""},
        {"3", "mnuViewAutoRedraw", "&Mostrar redes automaticamente", "", R::Checked, ""},
        {"3", "mnuViewBar2", "-", "", R::None, ""},
        {"3", "mnuViewFlight", "Vôo", "", R::None, ""},
        {"3", "mnuViewBar3", "-", "", R::None, ""},
        {"3", "mnuViewToolbar", "Barra de ferramentas", "", R::Checked, ""},
        {"3", "mnuViewStatusBar", "Barra de status", "", R::Checked, ""},
        {"3", "mnuMouseCoor", "Coordenadas do mouse", "", R::Checked, ""},
        {"3", "mnuViewBar4", "-", "", R::None, ""},
        {"3", "mnuViewFull", "Tela inteira", "", R::None, ""},

        // Tools
        {"4", "mnuRadioLink", "En&lace", "F2", R::None, ""},
        {"4", "mnuRadioCoverage", "Cobe&rtura", "", R::None, "", true},
        {"mnuRadioCoverage", "mnuCov_0", "Polar &Simples", "F3", R::None, ""},
        {"mnuRadioCoverage", "mnuCov_1", "&Cartesiana", "F4", R::None, ""},
        {"mnuRadioCoverage", "mnuCov_2", "&Interferência", "", R::None, ""},
        {"mnuRadioCoverage", "mnuCov_3", "&Fresnel", "", R::None, ""},
        {"mnuRadioCoverage", "mnuCov_4", "-", "", R::None, ""},
        {"mnuRadioCoverage", "mnuCov_5", "&Encontrar melhores locais", "F5", R::None, ""},
        {"mnuRadioCoverage", "mnuCov_6", "&Percurso", "F6", R::None, ""},
        {"4", "mnuVisualCoverage", "&Cobertura Visual", "F11", R::None, ""},
        {"4", "mnuHorizon", "&Horizonte visual", "F12", R::None, ""},
        {"4", "mnuFox", "Fox Hunt", "", R::None, ""},
        {"4", "mnuHaat", "HAAT", "", R::None, ""},
        {"4", "mnuToolBar0", "-", "", R::None, ""},
        {"4", "mnuManager", "Gerenciador de redes", "", R::None, ""},
        {"4", "mnuObject", "Editor de objetos", "", R::None, ""},
        {"4", "mnuAntenna", "Visualizador de diagrama de irradiação", "", R::None, ""},
        {"4", "mnuReport", "Relatório de rede", "", R::None, ""},
        {"4", "mnuExportKml", "Exportar rede para KML...", "", R::None, ""},
        {"4", "mnuVNpath", "=VNpath", "", R::None, ""},
        {"4", "mnuMonitor", "Monitor Multicast", "", R::None, ""},
        {"4", "mnuToolBar1", "-", "", R::None, ""},
        {"4", "mnuMetric", "Conversão métrica", "Ctrl+M", R::None, ""},

        // Options
        {"5", "mnuGPS", "GPS", "", R::None, ""},
        {"5", "mnuAPRS", "&APRS", "", R::None, ""},
        {"5", "mnuPreferences", "&Internet", "", R::None, ""},
        {"5", "mnuData", "&Dados de altitude", "", R::None, ""},
        {"5", "mnuSunit", "&S-Unit", "", R::None, ""},
        {"5", "mnuTool", "&Barra de Ferramentas", "", R::None, ""},
        {"5", "mnuCoor", "&Coordenadas", "", R::None, ""},
        {"5", "mnuLang", "&Language", "", R::Hidden, "", true},
        {"mnuLang", "mnuLanguage_1", "eng", "", R::Checkable, ""},

        // Window (the open child windows are listed below these)
        {"6", "mnuWindowCascade", "&Cascata", "", R::None, ""},
        {"6", "mnuWindowTileHorizontal", "Organizar &horizontal", "", R::None, ""},
        {"6", "mnuWindowTileVertical", "Organizar &vertical", "", R::None, ""},
        {"6", "mnuWindowArrangeIcons", "&Organizar ícones", "", R::None, ""},

        // Help
        {"7", "mnuHelpContents", "&Conteúdo", "", R::None, ""},
        {"7", "mnuHelpSearch", "&Procurar", "", R::None, ""},
        {"7", "mnuHelpBar1", "-", "", R::None, ""},
        {"7", "mnuHelpCheck", "Verificar atualização", "", R::None, ""},
        {"7", "mnuDonate", "=** Donate **", "", R::None, ""},
        {"7", "mnuHelpBar2", "-", "", R::None, ""},
        {"7", "mnuHelpAbout", "&Sobre", "", R::None, ""},
    };
    return rows;
}

}  // namespace vantrel
