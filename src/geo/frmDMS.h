#pragma once
// The coordinate entry window "Coordenadas": one position typed as degrees, minutes and seconds
// with hemisphere buttons, as decimal degrees, or as a text of the chosen grid (a Maidenhead
// locator when GridName is "QRA", else a UTM or MGRS-style reference); the other two forms follow
// each edit. OK hands the position back to the opener; Cancel and Esc leave it.
//
// A window file: it includes QtWidgets (geo links the toolkit for it).
#include <QDialog>
#include "toolkit/controls.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class frmDMS : public QDialog {
    Q_OBJECT
public:
    // Makes the window and runs its load with the start position (degrees, east and north positive).
    explicit frmDMS(float startLon, float startLat, QWidget* owner = nullptr);

    float lon = 0;          // longitude being edited, degrees, -180..180
    float lat = 0;          // latitude being edited, degrees, -90..90
    bool updating = false;  // the window writes its own boxes (their change handlers stay quiet)
    bool Accepted = false;  // OK closed the window

    ControlArray<QLineEdit> Text1;   // 0..2 longitude d, m, s; 3..5 latitude d, m, s
    ControlArray<QLineEdit> Text3;   // 0 decimal longitude, 1 decimal latitude
    QLineEdit* Text2 = nullptr;      // grid text
    QPushButton* Command1 = nullptr; // longitude hemisphere (EastLetter / WestLetter)
    QPushButton* Command2 = nullptr; // latitude hemisphere (NorthLetter / SouthLetter)
    QPushButton* Command3 = nullptr; // "OK"
    QPushButton* Command4 = nullptr; // "Cancelar"
    QLabel* Label3 = nullptr;        // degree sign of the longitude
    QLabel* Label6 = nullptr;        // degree sign of the latitude
    QLabel* Label9 = nullptr;        // GridName

    // Fill the degrees-minutes-seconds boxes and buttons, the decimal boxes, the grid text from
    // lon, lat.
    void UpdateDms();
    void UpdateDec();
    void UpdateQra();
    // Read the position from one form and refresh the other two. A box that holds no finite
    // number leaves its coordinate as it was; a grid text that does not parse turns red.
    void EnterDms();
    void EnterDec();
    void EnterQra();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Form_KeyDown(int keyCode, int shift);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Form_Load();
};

// The number a box holds in the user's number format; false (value unchanged) for text that is
// no finite number ("abc", "1e999", "nan").
bool FiniteBoxNumber(const QLineEdit* box, double& value);

// Degrees (a 32-bit value) rounded to the fewest decimals, at most 6, that read back as the same
// 32-bit value: -43.2f gives -43.2; the decimal boxes show it.
double ShortestDecimalDegrees(float degrees);

// Shows frmDMS modally (through RunModal, toolkit/modalrunner.h) over owner on lon, lat (degrees);
// true and the edited position written back when the user chose OK, false (lon, lat unchanged)
// otherwise.
bool EnterCoordinates(QWidget* owner, float& lon, float& lat);

}  // namespace vantrel
