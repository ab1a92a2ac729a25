#pragma once
// The toolbar customisation window: one check box per toolbar button (0..62) with the button's
// picture and tool tip on its group's colour, and one for the land-cover label. There is no
// cancel: every close (Esc, the close box) applies the check boxes to ToolbarVisible.
#include <QDialog>

#include "toolkit/controls.h"

class QCheckBox;
class QLabel;

namespace vantrel {

class Toolbar;

class frmMenu : public QDialog {
    Q_OBJECT
public:
    frmMenu(QWidget* owner, const Toolbar& toolbar);

    ControlArray<QLabel> Image1;    // 0..62: the buttons' pictures
    ControlArray<QCheckBox> Check1; // 0..62 the buttons, 63 the land-cover label

    // Applies the check boxes (what every close does).
    void Apply();

protected:
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool applied_ = false;
};

}  // namespace vantrel
