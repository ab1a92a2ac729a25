// The main window's menu tree: names, captions, shortcuts and start states, top to bottom. Items
// whose window is still to come carry the capability that will bind them; until then they are
// greyed.
#include "mainwindow/commands.h"

namespace vantrel {

namespace {

using R = CommandRegistry;

constexpr const char* kMerge = "the picture merge (picture tools)";
constexpr const char* kFitRotate = "the rotate and stretch tool (picture tools)";
constexpr const char* kFitMap = "the map fitted to a picture or selection (picture tools)";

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

        // Edit: the clipboard, the map and picture commands
        {"2", "mnuEditCopy", "&Copiar", "Ctrl+C", R::None, ""},
        {"2", "mnuEditPaste", "Co&lar", "", R::None, ""},
        {"2", "mnuEditPasteNew", "Colar como &nova imagem", "Ctrl+V", R::None, ""},
        {"2", "mnuEditBar1", "-", "", R::None, ""},
        {"2", "mnuEditMerge", "&Mesclar imagens...", "F7", R::None, kMerge},
        {"2", "mnuEditBar3", "-", "", R::None, ""},
        {"2", "mnuObj", "Mostrar &objetos", "", R::None, "", true},
        {"mnuObj", "mnuImpTxt", "&Importar do arquivo texto", "", R::None, ""},
        {"2", "mnuEditbar5", "-", "", R::None, ""},
        {"2", "mnuFitpic", "Ajustar à janela", "", R::None, kFitRotate},
        {"2", "mnuEditbar6", "-", "", R::None, ""},
        {"2", "mnuCorners", "Coordenadas dos cantos", "", R::None, ""},
        {"2", "mnuEditbar7", "-", "", R::None, ""},
        {"2", "mnuFixmap", "Ajustar mapa a imagem/seleção", "F9", R::None, kFitMap},
        {"2", "mnuFitMapUnits", "Ajustar mapa a estações", "", R::None, ""},
    };
    return rows;
}

}  // namespace vantrel
