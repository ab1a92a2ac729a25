#pragma once
// Small pieces the coverage dialogs share: the number typed in a box and the bold caption that
// stands for the thick outline.
//
// A window file: it includes QtWidgets.
class QLineEdit;
class QWidget;

namespace vantrel {

// The number typed in box in the user's regional format (or with "."); false, value unchanged,
// when the text is no finite number or there is no box.
bool BoxValue(const QLineEdit* box, double& value);

// Makes the control's font bold or normal.
void SetBold(QWidget* control, bool bold);

}  // namespace vantrel
