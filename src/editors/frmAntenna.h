#pragma once
// frmAntenna, the antenna pattern viewer "Diagrama de irradiação": the pattern of an antenna file
// as a polar plot of gain in dBi (horizontal or vertical cut) with a dB grid, angle and level
// labels and a readout of the gain toward one direction, or as a shaded 3D solid seen from above
// or from the side. Its inputs are AntennaFile, AntennaAzt, AntennaElv (network/antenna.h),
// AntennaGainA (link/linkbudget.h), Plot.AntAzt and PlotAntElv; it changes nothing in the network
// and keeps only its three colour settings (AntGridColor, AntPlotColor, AntBackColor).
#include <QDialog>
#include <QRectF>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct FIBITMAP;

namespace vantrel {

class PictureBox;

class frmAntenna : public QDialog {
    Q_OBJECT
public:
    // Builds the window (centred on owner) and runs its load, which ends with the first drawing.
    explicit frmAntenna(QWidget* owner = nullptr);
    ~frmAntenna() override;

    PictureBox* Picture1 = nullptr;    // the square view
    QComboBox* Combo1 = nullptr;       // pattern files, "omni.ant" first
    QGroupBox* Frame1 = nullptr;       // "Antena"
    QLabel* Label2 = nullptr;          // "Azimute  (°)"
    QLineEdit* Text1 = nullptr;        // antenna azimuth, 0..360°
    QLabel* Label5 = nullptr;          // "Ângulo de elevação (°)"
    QLineEdit* Text4 = nullptr;        // antenna tilt, -90..90°
    QLabel* Label3 = nullptr;          // "Ganho (dBi)"
    QLineEdit* Text2 = nullptr;        // antenna gain, -1000..1000 dBi
    QLabel* Label4 = nullptr;          // "Escala (dB)"
    QLineEdit* Text3 = nullptr;        // scale, 10..100 dB
    QCheckBox* Check3 = nullptr;       // "Vertical"
    QCheckBox* Check1 = nullptr;       // "Mostrar grade"
    QCheckBox* Check2 = nullptr;       // "Mostrar rótulos"
    QPushButton* Command2 = nullptr;   // "Copiar para Área de Transf."
    QPushButton* Command3 = nullptr;   // "Cor do objeto"
    QPushButton* Command4 = nullptr;   // "Cor da grade"
    QPushButton* Command5 = nullptr;   // "Cor de fundo"
    QPushButton* Command1 = nullptr;   // "3D" / "2D"

    // Colours (red + 256 green + 65536 blue): grid, labels and reference cut; the pointed cut and
    // the base colour of the 3D solid. The background is the view's back colour.
    uint32_t GridColor = 0;
    uint32_t PlotColor = 0;
    uint32_t BackgroundColor() const;
    float ViewGain = 0;        // dBi, Text2
    float ViewScale = 20;      // dB from the centre to the outer ring, 10..100 in tens, Text3
    float ViewAzt = 0;         // antenna azimuth, degrees, Text1
    float ViewTilt = 0;        // antenna tilt, degrees up, Text4
    bool ViewBusy = false;     // drawing steps return at once while set
    int16_t CursorAngle = 0;   // readout direction stepped by the arrow keys, degrees
    FIBITMAP* CleanPicture = nullptr;  // the view as last drawn, without readout
    float PatternViewSize = 0; // width of the view in pixels during a 3D drawing
    // Where the 2D plot's angle and ring labels lie and where the last readout went, in plot
    // units (x right, y up, the unit circle the outer ring).
    std::vector<QRectF> LabelRects;
    QRectF ReadoutRect;

    // The 2D polar plot of the current pattern, cut and settings (back to 2D mode).
    void DrawPatternPlot();
    // Marks the direction (degrees) on the view and prints its gain.
    void DrawGainReadout(float azimuth, float elevation);
    // The four lines the readout prints for a direction (degrees), language texts.
    std::vector<std::string> ReadoutLines(float azimuth, float elevation) const;
    // The shaded 3D solid (from above, or from the side with "Vertical" ticked).
    void DrawPattern3D();
    // The pointer pressed at plot position (x, y) (free choice only): readout toward it.
    void Picture1_MouseDown(double x, double y);
    // Right (+1) or left (-1) arrow with shift bits (vbkeys: 1 Shift, 2 Ctrl, 4 Alt); true when
    // the key was used (a modifier held and free choice).
    bool ArrowKey(int step, int shift);
    // The pattern slot of the entry shown in Combo1.
    int16_t CurrentSlot() const;

    void Command1_Click();   // 3D / 2D
    void Command2_Click();   // copy the view
    void Command3_Click();   // plot colour
    void Command4_Click();   // grid colour
    void Command5_Click();   // background colour

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void ApplyPlotScale();
    void RestoreCleanPicture();
    void PrintCentred(double x, double y, const std::string& text);
    void DrawGrid3D(bool vertical);
    void FreeCleanPicture();
    bool closed_ = false;
};

}  // namespace vantrel
