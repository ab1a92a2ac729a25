#pragma once
// The splash window of the start-up: product name, version, rights line, the running status text
// and the progress dots the poll timer appends. Space pauses or resumes a running long task.
#include "core/version.h"
#include <QDialog>
#include <string>

class QFrame;
class QLabel;

namespace vantrel {

// "11.6.7": the three numbers joined by ".".
std::string AppVersionText();

// True while the splash window is loaded (set by its constructor, cleared when it closes).
extern bool SplashShown;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    // Builds the window (482 x 201, no title bar, not in the task bar, centred on the screen) and
    // runs its load handler: TranslateForm, the texts, SplashShown = true.
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    QFrame* Frame1 = nullptr;          // the 5-pixel frame line
    QLabel* picLogo = nullptr;         // 32 x 32 logo
    QLabel* lblProductName = nullptr;  // AppLongName, or "Vantrel - Linux / Wine " under Wine
    QLabel* lblVersion = nullptr;      // "Versão 11.6.7"
    QLabel* lblCompany = nullptr;      // AppRightsLine, grey
    QLabel* Label1 = nullptr;          // status line (AppSubtitle, then the status text)
    QLabel* Label2 = nullptr;          // progress dots

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

// The open splash window, or null.
frmSplash* SplashWindow();
// Creates the splash window and shows it on top of every window without activating it; the
// message box closes it before it shows (SetSplashCloser). Returns the window (owned by itself:
// deleted when closed).
frmSplash* ShowSplash();
// Closes the splash window when one is open.
void CloseSplash();

// What the main window's poll timer does to the splash while it is shown.
void SplashAppendDot();                              // Label2 grows by one "."
std::string SplashStatus();                          // Label1's text (language text); "" without splash
void SetSplashStatus(const std::string& text);       // Label1 = text

}  // namespace vantrel
