#pragma once
// The network performance report window: the choice of a network and of the quality kind, the
// report of that network drawn on the window's surface, and the commands that print all networks
// or save them to a text or KML file. The link qualities come from LinkStatus, which the opener
// fills before it shows the window.
#include <QDialog>
#include <cstdint>

#include "toolkit/controls.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vantrel {

class PictureBox;

class frmReport : public QDialog {
    Q_OBJECT
public:
    // Runs the load: the network names, quality kind 1, CurrentNet chosen and drawn.
    explicit frmReport(QWidget* owner = nullptr);

    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;             // "Rede"
    QComboBox* Combo1 = nullptr;          // network names
    ControlArray<QRadioButton> Option1;   // 0 "Somente trajetórias diretas (dB)", 1 "Com repetição"
    QPushButton* Command1 = nullptr;      // "Imprimir": all networks on the printer
    QPushButton* Command2 = nullptr;      // "Arquivo": all networks to a file
    PictureBox* Surface = nullptr;        // the drawing surface below the frame

    // The quality kind shown: 0 direct paths only, 1 with relays.
    int16_t QualityKind = 1;

    // Draws the report of network net on the surface (the window's own output).
    void DrawReport(int16_t net);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Combo1_Click();
    void Option1_Click(int index);
};

}  // namespace vantrel
