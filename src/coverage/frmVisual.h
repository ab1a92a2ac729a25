#pragma once
// The visual coverage dialog "Cobertura visual": the observer (a unit or the map cursor), the eye
// height, the kind and height of the target, the azimuth sector, the distance band, the window of
// elevation angles and the drawing style (outline thin or thick and its colour, fill and its
// colour, solid or ANDed). "Mostrar" stores every value in Plot and the visual globals and closes
// the window; the menu command then runs the coverage. The target kind is stored at once when an
// option is clicked, also when the window is then cancelled.
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <cstdint>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmVisual : public QDialog {
    Q_OBJECT
public:
    explicit frmVisual(QWidget* owner = nullptr);

    QComboBox* Combo1 = nullptr;            // the unit names, then "Cursor"
    ControlArray<QRadioButton> Option2;     // 0 "Sobre o nível do solo", 1 "Altitude fixa"
    QLineEdit* Text1 = nullptr;             // eye height above ground, m
    QLineEdit* Text2 = nullptr;             // target height (above ground or above sea level), m
    QLineEdit* Text3 = nullptr;             // azimuth minimum, degrees
    QLineEdit* Text4 = nullptr;             // azimuth maximum
    QLineEdit* Text5 = nullptr;             // azimuth step
    QLineEdit* Text6 = nullptr;             // distance minimum, km
    QLineEdit* Text7 = nullptr;             // distance maximum, km
    QLineEdit* Text8 = nullptr;             // elevation angle minimum, degrees
    QLineEdit* Text9 = nullptr;             // elevation angle maximum
    QLabel* Label1 = nullptr;               // caption of Text2 by the target kind
    QLabel* Label2 = nullptr;               // "Mín. (km)"
    QLabel* Label3 = nullptr;               // "Altura do sensor acima do solo (m)"
    QLabel* Label4 = nullptr;               // "Máximo (°)" of the angles
    QLabel* Label5 = nullptr;               // "Máx. (km)"
    QLabel* Label6 = nullptr;               // "Mínimo (°)" of the angles
    QLabel* Label7 = nullptr;               // "Mínimo (°)" of the azimuths
    QLabel* Label8 = nullptr;               // "Máximo (°)" of the azimuths
    QLabel* Label9 = nullptr;               // "Passo (°)"
    // 1 "Contorno" (its text colour is the outline colour, a bold caption the thick outline),
    // 2 "Preencher área" (its text colour is the fill colour), 3 "Sólido".
    ControlArray<QCheckBox> Check1;
    ControlArray<QPushButton> Command2;     // 1, 2: "Cor" of Check1 of the same index
    QPushButton* Command4 = nullptr;        // "B": thin or thick outline
    QPushButton* Apply = nullptr;           // "Mostrar"
    QPushButton* Cancel = nullptr;          // "Cancelar"

    void Check1_Click(int index);
    void Command2_Click(int index);
    void Command4_Click();
    void Option2_Click(int index);
    // Stores the settings and closes the window (accepted).
    void Apply_Click();

    // Text colour of a check box (red + 256 green + 65536 blue) and setting it.
    static uint32_t TextColour(const QCheckBox* box);
    static void SetTextColour(QCheckBox* box, uint32_t colour);

private:
    void Form_Load();
};

// The menu command: the dialog shown modally over owner, then, after "Mostrar", the coverage.
void ShowVisualCoverage(QWidget* owner);

}  // namespace vantrel
