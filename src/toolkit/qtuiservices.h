#pragma once
// The UI services over Qt's dialogs and event loop.
#include <QStringList>

#include <memory>

#include "core/uiservices.h"

class QFileDialog;
class QMessageBox;
class QString;

namespace vantrel {

class QtUiServices final : public UiServices {
public:
    int MessageBox(const std::string& prompt, int flags, const std::string& title) override;
    std::string PickOpenFile(const std::string& folder, const std::string& fileName,
                             const std::string& filterName, const std::string& filterPattern,
                             const std::string& title, const std::string& defaultExt) override;
    std::string PickSaveFile(const std::string& path, const std::string& filterName,
                             const std::string& filterPattern, const std::string& title,
                             const std::string& defaultExt) override;
    bool PickColor(uint32_t& colour, std::array<uint32_t, 16>& custom) override;
    bool PickFont(FontChoice& font) override;
    std::string PickFolder(const std::string& title, const std::string& initialFolder, int flags = 0) override;
    std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                         bool masked) override;
    void Yield() override;
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override;
    // Runs xdg-open with the file or address and waits for its exit status while window events
    // go on; an opener still running after the wait (some desktops keep it until the program it
    // started ends) counts as opened and is left to end on its own.
    bool OpenWithDesktop(const std::string& pathOrUrl) override;
    std::string DesktopOpenFailure() const override { return desktopFailure_; }
    void Sleep(int ms) override;
    void PlaySound(const std::string& path) override;
    bool ModalWindowOpen() const override;

private:
    std::string desktopFailure_;
};

// How long OpenWithDesktop waits for xdg-open's exit status, in milliseconds (5000 unless a test
// shortens it; 0 or less restores it).
void SetDesktopOpenerWait(int ms);
// The cause of a failed xdg-open from its exit status (its documented codes 1 to 4), language text.
std::string DesktopOpenerCause(int exitCode);

// The message box MessageBox shows (title, text, icon, buttons and default button from the flags),
// not yet shown.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& prompt, int flags, const std::string& title);

// Qt's own file dialog as the pickers show it (not yet shown): titled, in folder, its model's kind
// of a folder "Pasta" and dates dd/MM/yyyy HH:mm in the program's locale, the detail columns
// fitted to their contents whenever a folder has been read.
std::unique_ptr<QFileDialog> MakeFileDialog(const std::string& title, const QString& folder);
// The dialog PickOpenFile shows, not yet shown.
std::unique_ptr<QFileDialog> MakeOpenFileDialog(const std::string& folder, const std::string& fileName,
                                                const std::string& filterName, const std::string& filterPattern,
                                                const std::string& title, const std::string& defaultExt);
// Fits every detail column of the dialog's lists to its contents.
void FitFileDialogColumns(QFileDialog& dlg);

// Qt name filters "name (p1 p2)", one per entry of SplitFileFilters(filterName, filterPattern).
QStringList QtFilters(const std::string& filterName, const std::string& filterPattern);
// The same joined by ";;" (the form of QFileDialog's static functions).
QString QtFilter(const std::string& filterName, const std::string& filterPattern);

}  // namespace vantrel
