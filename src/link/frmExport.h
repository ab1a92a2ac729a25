#pragma once
// The link export dialog "Exportar perfil": resolution (the profile's own points or a number of
// records) and destination (path viewer, text editor, KML viewer). Its OK answers through
// BusyState (the destination 1..3) and ExportRecords (0 or 3..2000); Esc or the close box leave
// both as they were. Window file: it includes QtWidgets.
#include <QDialog>

#include "toolkit/controls.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantrel {

class frmExport : public QDialog {
    Q_OBJECT
public:
    explicit frmExport(QWidget* owner = nullptr);

    int16_t Destination = 0;                 // 1 path viewer, 2 text editor, 3 KML viewer
    QGroupBox* Frame1 = nullptr;             // "Destino"
    QGroupBox* Frame2 = nullptr;             // "Resolução"
    ControlArray<QRadioButton> Option1;      // 0 "VNpath", 1 "Bloco de Notas", 2 "Google Earth"
    ControlArray<QRadioButton> Option2;      // 0 "Original (n)", 1 "Personalizado"
    QLabel* Label1 = nullptr;                // "Número de registros"
    QLineEdit* Text1 = nullptr;              // records
    QPushButton* Command1 = nullptr;         // "OK"

    void Option1_Click(int index);
    void Option2_Click();
    void Command1_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace vantrel
