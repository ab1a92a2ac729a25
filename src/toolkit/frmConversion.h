#pragma once
// The unit-conversion window "Ferramenta de conversão": converts a value between the unit the
// program uses (right) and an imperial or military unit (left), and writes the result back into
// the numeric box it was opened for.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

// One quantity of the window: frame caption, left and right unit (UTF-8) and the factor
// (right-hand value = left-hand value x factor).
struct ConversionQuantity {
    const char* caption;
    const char* leftUnit;
    const char* rightUnit;
    double factor;
};
// The quantity of ConversionKind 0..3 (distance, height, angle, loss per length); other kinds
// give distance.
const ConversionQuantity& ConversionQuantityOf(int kind);

class frmConversion : public QDialog {
    Q_OBJECT
public:
    // Builds the window (457 x 122, fixed border, not in the task bar, centred on owner) and runs
    // its load handler for ConversionKind; target is the box written back by "OK" (null: none,
    // as when opened from the main window's menu).
    frmConversion(QWidget* owner, QLineEdit* target);

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;  // left unit
    QLabel* Label2 = nullptr;  // right unit
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;  // "-->"
    QPushButton* Command2 = nullptr;  // "<--"
    QPushButton* Command3 = nullptr;  // "Unidades"
    QPushButton* Command4 = nullptr;  // "OK"
    QPushButton* Command5 = nullptr;  // "Cancelar"

    // The factor of the quantity shown.
    double Factor() const { return factor_; }

    void Command1_Click();  // Text2 = Text1 x factor
    void Command2_Click();  // Text1 = Text2 / factor
    void Command3_Click();  // next quantity
    void Command4_Click();  // writes Text2 into the target box and closes
    void Command5_Click();  // closes without writing

private:
    void LoadQuantity();

    QPointer<QLineEdit> target_;
    double factor_ = 1;
};

// Opens the window from the main window's menu: ConversionKind = -1, shown without waiting,
// owned by mainWindow, with its "Unidades" button and no target box. Returns the window (deleted
// when closed).
frmConversion* ShowConversionFromMenu(QWidget* mainWindow);
// Closes the window opened from the menu, when it is open.
void CloseMenuConversion();

// How the modal conversion window runs (default: QDialog::exec). Tests install a runner that
// drives the window and closes it; null restores the default.
void SetConversionModalRunner(std::function<void(frmConversion&)> runner);
void RunConversionModal(frmConversion& window);

}  // namespace vantrel
