#pragma once
// The map properties dialog: centre (typed, from the cursor, a unit, a city, the world map or a
// typed grid reference), grid size in pixels, size in km, the five elevation database layers with
// their folders, the no-data altitude and the extraction options; "Extrair" starts the map
// extraction. The dialog edits the working copy MapHeaderCopy (and the preview corners
// MapCornersCopy); MapHeader, MapNoData and the layer table stay as they were until "Extrair".
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "terrain/extractmap.h"
#include "toolkit/controls.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

struct MapPropertiesRequest;

// A unit as the dialog's unit list shows it.
struct MapProUnit {
    std::string name;    // language text, blank padding allowed (trimmed for the list)
    float lon = 0;       // degrees, east positive
    float lat = 0;       // degrees, north positive
};

// What the dialog needs of higher subsystems; the application installs it. Every hook may stay
// empty (the command then does nothing).
struct MapProHooks {
    // The main window, owner of the modeless dialog (null: no owner).
    std::function<QWidget*()> mainWindow;
    // The units of the open network in table order, element 0 unused (unit p at element p).
    std::function<std::vector<MapProUnit>()> units;
    // The cursor position CursorLon, CursorLat: the position under the mouse in the last picture
    // window the mouse moved over (degrees; first longitude, then latitude).
    std::function<std::pair<float, float>()> cursorPosition;
    // Brings the world-map picture window to the front (opening it when needed).
    std::function<void()> showWorldMap;
    // The coordinate entry dialog (frmDMS), modal over owner; it edits the centre of
    // MapHeaderCopy.
    std::function<void(QWidget* owner)> coordinateEntry;
};
MapProHooks& MapProHook();

class frmMapPro : public QDialog {
    Q_OBJECT
public:
    // Makes the window and runs its load: working copy from MapHeader, grid size from ElevGrid,
    // layers from the layer table, units from the network.
    explicit frmMapPro(QWidget* owner = nullptr);
    ~frmMapPro() override;

    // Grid size to extract, cells (10..12000 by 10..9000 once typed).
    int16_t PixelWidth = 0;
    int16_t PixelHeight = 0;

    // Centre
    QGroupBox* Frame1 = nullptr;       // "Centro"
    QLabel* Label1 = nullptr;          // centre in degrees, minutes, seconds with tenths (green)
    QLabel* Label2 = nullptr;          // centre in the chosen coordinate grid (blue)
    QLineEdit* Text1 = nullptr;        // longitude, -180 .. 179.99999
    QLineEdit* Text2 = nullptr;        // latitude, -89 .. 89
    QPushButton* Command3 = nullptr;   // "Utilize a posição do cursor"
    QPushButton* Command1 = nullptr;   // "Mapa Mundi"
    QPushButton* Command2 = nullptr;   // "Selecione um nome de cidade"
    QPushButton* Command4 = nullptr;   // "Digite LAT LON ou" + grid name
    QComboBox* Combo2 = nullptr;       // "Selecione uma estação", then the unit names
    // Size
    QGroupBox* Frame3 = nullptr;       // "Tamanho (pixel)"
    QLineEdit* Text3 = nullptr;        // width, pixels
    QLineEdit* Text4 = nullptr;        // height, pixels
    QLabel* Label14 = nullptr;         // "Aviso > 2000 !" (red), hidden
    QGroupBox* Frame4 = nullptr;       // "Tamanho (km)"
    QLineEdit* Text5 = nullptr;        // east-west extent, km (read only)
    QLineEdit* Text6 = nullptr;        // MapSizeKm, 0.5 .. 19900
    // Layers (row 4 at the top)
    QGroupBox* Frame5 = nullptr;       // "Fonte de dados de altitude"
    ControlArray<QComboBox> Combo1;    // 0..4: "Nenhum", "SRTM", "DTED", "GTOPO30", "GLOBE", "BIL"
    ControlArray<QLineEdit> Text7;     // 0..4: layer folders
    ControlArray<QPushButton> Command7;// 0..4: "Procurar..."
    QLabel* Label12 = nullptr;         // "Camada superior"
    QLabel* Label13 = nullptr;         // "Camada inferior"
    QCheckBox* Check2 = nullptr;       // "Ignorar arquivos não encontrados"
    QLineEdit* Text8 = nullptr;        // no-data altitude, m, -32768 .. 32767
    QCheckBox* Check1 = nullptr;       // "Ajustar altitude das estações"
    QCheckBox* Check3 = nullptr;       // "Mesclar imagens"
    QCheckBox* Check4 = nullptr;       // "Forçar escala de cinza"
    QLabel* Label10 = nullptr;         // corners and resolution (green)
    QPushButton* Command5 = nullptr;   // "Extrair", default button
    QPushButton* Command6 = nullptr;   // "Cancelar"

    // The no-data altitude typed in Text8 (m); becomes MapNoData at "Extrair".
    int16_t NoDataAltitude() const { return noData_; }

    // Writes the working copy's centre, pixel size and size in km into their boxes (each fully
    // selected), then updatesize.
    void updatefields();
    // Refreshes the km width, the size warning, the centre texts, the preview corners and the
    // corner and resolution list.
    void updatesize();

    // What "Extrair" hands to the extraction: the layer lists and folders, the options and the
    // pixel size as the controls hold them.
    ExtractRequest BuildRequest() const;

    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    void Text4_Change();
    void Text6_Change();
    void Text8_Change();
    void Combo2_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click(int index);

private:
    void Form_Load();
    int RunModal(QDialog& dialog);

    int16_t noData_ = 0;
};

// The open dialog, or null.
frmMapPro* MapPropertiesWindow();
// Openers. Each loads the dialog when it is not open (an open one keeps its state), fills what it
// is given through the boxes' change events and shows it.
// Main window "Propriedades do mapa" (F8): modeless, focused.
frmMapPro* ShowMapProperties();
// Double-click in a picture window at lon, lat (degrees): centre boxes filled, modeless.
frmMapPro* ShowMapPropertiesAt(float lon, float lat);
// A map history entry: caption, centre, pixel size and size in km of the entry, modeless.
frmMapPro* ShowMapPropertiesFor(const MapPropertiesRequest& request);
// Fit to units or to a selection: centre (degrees), the picture size in pixels when given (above
// 0) and size (km) filled, shown modal. Returns the dialog's result (QDialog::Accepted or Rejected).
int ShowMapPropertiesFit(float centerLon, float centerLat, float sizeKm, int widthPx = 0, int heightPx = 0);
// Hides and closes the open dialog (the extraction's hideDialog and closeDialog, the tool-window
// closer); nothing when none is open.
void HideMapProperties();
void CloseMapProperties();

// Text of a number for a box: up to 7 significant digits in the user's regional format.
std::string BoxNumberText(double value);

}  // namespace vantrel
