#pragma once
// Pieces the coverage dialogs share: the fixed dialog frame in twips, the controls made at a
// position with their form name, the numbers read from the boxes, and the bold caption that stands
// for the thick outline. Window file: it includes QtWidgets.
#include <QRect>
#include <string>

class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vantrel {

// A fixed dialog without minimise and maximise buttons, widthTw x heightTw twips, with its caption
// (language text); the size in pixels is returned.
QSize SetUpCoverageDialog(QDialog& dialog, const char* name, const std::string& caption, int widthTw, int heightTw);
// Centres the dialog on owner (nothing without one).
void CentreOnOwner(QDialog& dialog, QWidget* owner);

// Controls of a dialog: parent, form name ("Text1", "Check1_2"), caption (language text), place.
QLabel* MakeLabel(QWidget* parent, const QString& name, const std::string& text, QRect r);
QLineEdit* MakeBox(QWidget* parent, const QString& name, const std::string& text, QRect r);
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const std::string& text, QRect r);
// A button that is no automatic default.
QPushButton* MakeButton(QWidget* parent, const QString& name, const std::string& text, QRect r);
QGroupBox* MakeFrame(QWidget* parent, const QString& name, const std::string& text, QRect r);

// The number typed in box in the user's regional format (or with "."); false, value unchanged,
// when the text is no finite number or there is no box.
bool BoxValue(const QLineEdit* box, double& value);
// The same, 0 for a text that is no number.
double BoxNumber(const QLineEdit* box);
// v limited to lo..hi.
double Limit(double v, double lo, double hi);

// Makes the control's font bold or normal.
void SetBold(QWidget* control, bool bold);

}  // namespace vantrel
