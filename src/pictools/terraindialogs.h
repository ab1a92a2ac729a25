#pragma once
// The dialogs of the map picture's altitude tools: "Estratificação da imagem" (frmStrat),
// "Inundar imagem" (frmFlood) and "Curva de nível personalizada" (frmContour). Each keeps its
// values in the settings and, on its run button, closes with a request the caller carries out
// (Show*Dialog) once the window is gone.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

// A filled colour swatch (RGB value: red = low byte).
class ColourSwatch {
public:
    explicit ColourSwatch(QFrame* frame) : frame_(frame) {}
    uint32_t Colour() const { return colour_; }
    void SetColour(uint32_t colour);
    QFrame* Frame() const { return frame_; }

private:
    QFrame* frame_;
    uint32_t colour_ = 0;
};

class frmStrat : public QDialog {
    Q_OBJECT
public:
    explicit frmStrat(QWidget* owner = nullptr);
    ~frmStrat() override;

    QLabel* Label1 = nullptr;        // "Altitude mínima (m)"
    QLineEdit* Text1 = nullptr;      // minimum altitude
    QLabel* Label2 = nullptr;        // "Altitude máxima (m)"
    QLineEdit* Text2 = nullptr;      // maximum altitude
    QPushButton* Command2 = nullptr; // "Mostrar"
    QPushButton* Command1 = nullptr; // "Cor"
    QFrame* Shape1 = nullptr;        // the colour
    QCheckBox* Check1 = nullptr;     // "Sólido": bit 2 of Plot.Area

    bool RunRequested = false;
    float MinAltitude = 0, MaxAltitude = 0;
    uint32_t Colour() const;

    void Command1_Click();
    void Command2_Click();
    void Check1_Click();

private:
    ColourSwatch* swatch_;
};

class frmFlood : public QDialog {
    Q_OBJECT
public:
    explicit frmFlood(QWidget* owner = nullptr);
    ~frmFlood() override;

    QLabel* Label1 = nullptr;        // "Altura acima (m)"
    QLineEdit* Text1 = nullptr;      // height above the cursor
    QCheckBox* Check1 = nullptr;     // "Nivelado no cursor"
    QFrame* Shape1 = nullptr;        // the colour
    QPushButton* Command1 = nullptr; // "Cor"
    QPushButton* Command2 = nullptr; // "Desenhar"
    QGroupBox* Frame1 = nullptr;     // "Operação "
    QRadioButton* Mode[3] = {};      // "Copiar", "Adicionar", "Multiplicar"

    bool RunRequested = false;
    float Height = 0;
    int16_t ModeIndex = 0;  // the last clicked Mode button
    uint32_t Colour() const;

    void Command1_Click();
    void Command2_Click();
    void Check1_Click();

private:
    ColourSwatch* swatch_;
};

class frmContour : public QDialog {
    Q_OBJECT
public:
    explicit frmContour(QWidget* owner = nullptr);
    ~frmContour() override;

    QLabel* Label1 = nullptr;          // "Intervalo de curvas de nível (m)"; bold: bold lines
    QLineEdit* Text1 = nullptr;        // interval (m)
    QPushButton* Command4 = nullptr;   // "B"
    QFrame* Shape1 = nullptr;          // the colour
    QRadioButton* Option1[2] = {};     // "Adicionar", "Multiplicar"
    QPushButton* Command1 = nullptr;   // "Mostrar"
    QPushButton* Command2 = nullptr;   // "Cor"
    QPushButton* Command3 = nullptr;   // "Padrão"

    bool RunRequested = false;
    float Interval = 0;
    bool Add = false, Bold = false;
    uint32_t Colour() const;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

private:
    ColourSwatch* swatch_;
};

// The default contour line colour: red 200, green 180, blue 160.
constexpr uint32_t kDefaultContourColour = 200u | 180u << 8 | 160u << 16;
// The stored contour line colour (setting ContourCol), also used by the rings and grid dialogs.
uint32_t StoredContourColour();

// Each shows its dialog modally (RunModal) over owner; true with the values when its run button
// closed it.
bool ShowStratDialog(QWidget* owner, float& minAltitude, float& maxAltitude, uint32_t& colour);
bool ShowFloodDialog(QWidget* owner, uint32_t& colour, float& height, int16_t& mode);
bool ShowContourDialog(QWidget* owner, float& interval, uint32_t& colour, bool& add, bool& bold);

}  // namespace vantrel
