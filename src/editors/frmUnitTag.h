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
    // Keeps the box within what a network file stores (MaxNetFileText bytes as stored, each line
    // break two): a longer text, typed or pasted, is cut there.
    void Text1_Change();

private:
    std::string& text_;
    bool cutting_ = false;
};

// The description text as stored from an editor's text: every line break (LF, CR LF or CR) as CR LF.
std::string DescriptionText(const std::string& edited);
// The first characters of a stored description that fit in limit bytes, never ending between the
// CR and the LF of a line break.
std::string DescriptionFitting(const std::string& stored, size_t limit);

}  // namespace vantrel
