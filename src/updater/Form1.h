#pragma once
// The updater's window "Atualização do Vantrel": three steps (close the running copies, choose
// the download address, download and install), "Cancelar" / "Terminar" starting the main
// program again.
#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vantrel {

class Form1 : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs its load: the command line (the program's arguments joined by
    // blanks) gives LangCode and, when it names the configured download base, DownloadBase;
    // programFolder (trailing "/") is where the main program lies and the update is installed.
    Form1(const std::string& commandLine, const std::string& programFolder, QWidget* parent = nullptr);

    // Sets the window up for UpdateStep; in step 2 runs the installation.
    void DoStep();
    void Command1_Click();  // "< Anterior"
    void Command2_Click();  // "Próximo >"
    void Command3_Click();  // "Cancelar" / "Terminar"
    void Option1_Click(int index);

    // Three-letter lower-case language code ("bra").
    std::string LangCode;
    // Runs when the updater ends (after "Cancelar" / "Terminar" started the main program); the
    // program quits the application, tests record it.
    std::function<void()> onEnd;

    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Frame2 = nullptr;
    std::array<QRadioButton*, 2> Option1{};  // only element 1 exists
    QPushButton* Command3 = nullptr;         // "Cancelar"
    QPushButton* Command1 = nullptr;         // "< Anterior"
    QPushButton* Command2 = nullptr;         // "Próximo >"

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowText(const std::string& text);
    std::string folder_;
    bool closeWhenDone_ = false;  // the close box was used during a download
};

}  // namespace vantrel
