#pragma once
// The description window "Descrição detalhada de ..." of a unit: a multi-line box whose OK stores
// the text (CR LF between lines) into the unit's description; Cancel, Esc and the close box keep
// the old one. Enter starts a new line (no default button).
#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace vantrel {

class frmUnitTag : public QDialog {
    Q_OBJECT
public:
    // Edits text (the unit's description) for the unit named name (20-character field).
    frmUnitTag(QWidget* owner, std::string& text, const std::string& name);

    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;  // "OK"
    QPushButton* Command2 = nullptr;  // "Cancelar"

    void Command1_Click();

private:
    std::string& text_;
};

// The description text as stored from an editor's text: every line break (LF, CR LF or CR) as CR LF.
std::string DescriptionText(const std::string& edited);

}  // namespace vantrel
