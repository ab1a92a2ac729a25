#pragma once
// The GPS options dialog "Opções de GPS": the bits of GPSstatus, the own unit, the serial port or
// TCP receiver, the position channel (with the accepted senders), the GPS-log replay and the
// position-log replay. OK and "Reproduzir" rebuild the settings (update) and restart the sources;
// the settings are written at exit.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class KeyPreview;

class frmGPS : public QDialog {
    Q_OBJECT
public:
    explicit frmGPS(QWidget* owner);

    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr, *Frame3 = nullptr, *Frame4 = nullptr, *Frame5 = nullptr,
              *Frame7 = nullptr, *Frame8 = nullptr;
    QCheckBox *Check1 = nullptr, *Check2 = nullptr, *Check3 = nullptr, *Check4 = nullptr, *Check5 = nullptr,
              *Check7 = nullptr, *Check8 = nullptr, *Check9 = nullptr;
    ControlArray<QRadioButton> Option1;  // 0 4800 bps, 1 9600 bps
    ControlArray<QRadioButton> Option2;  // 0 GPRMC, 1 GPGGA
    ControlArray<QRadioButton> Option3;  // 0 serial port, 1 TCP client, 2 gpsd
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
           *Label11 = nullptr, *Label12 = nullptr;
    QLabel* Label13 = nullptr;  // "Dispositivo"
    QLabel* Label14 = nullptr;  // what "Aceitar de" accepts, or its first invalid entry
    QLabel* Label15 = nullptr;  // the receiver's link: its next retry and its last failure
    QLabel* Label16 = nullptr;  // the position channel: a lookup under way, its next retry, its last failure
    // 1 serial port, 2 GPS host, 3 channel address, 4 port, 5 TTL, 6 Tx interval, 7 Rx interval,
    // 8 GPS log, 9 replay interval, 10 GPS server port, 11 accepted senders.
    QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr,
              *Text6 = nullptr, *Text7 = nullptr, *Text8 = nullptr, *Text9 = nullptr, *Text10 = nullptr,
              *Text11 = nullptr;
    QComboBox* Combo1 = nullptr;  // "Nenhum", then the units: entry i is unit i
    // The serial device by path (GPSdevice), editable: "" (the port-th device, GPSserial), then
    // the detected devices, listed again each time the list opens.
    QComboBox* Combo2 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
                *Command5 = nullptr;

    // GPSstatus and the settings rebuilt from the controls, with their limits.
    void update();
    void Option3_Click();
    void Form_KeyDown(int keyCode, int shift);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

private:
    void Form_Load();
    void ShowPeersMeaning();
    // Label15 from the receiver's note, Label16 from the position channel's.
    void ShowReceiverState();
    KeyPreview* keys_ = nullptr;
};

// Fills a device list with "" and the detected serial devices (path, description as tool tip),
// keeping the text in its edit box.
void FillDeviceList(QComboBox* box);

// Shows the dialog modally over owner.
void ShowGpsOptions(QWidget* owner);

}  // namespace vantrel
