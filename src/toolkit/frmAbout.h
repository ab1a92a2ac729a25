#pragma once
// The about window: version, operating system, code page, installation identifier, free memory
// and the maker's web page.
#include <QDialog>
#include <QLabel>
#include <functional>
#include <string>

class QPushButton;

namespace vantrel {

// Address of the maker's web page (the text of the about window's second link label).
inline constexpr const char* MakerWebPage = "https://vantrel.example.org";
// The maker's credit line of the about description (UTF-8; the window makes it a language text).
inline constexpr const char* MakerCreditLine = "Desenvolvido pela equipe Vantrel";

// A link label: blue, bold, underlined, up-arrow pointer; red from the mouse press on.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent);
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Builds the window (386 x 268, fixed border, not in the task bar, centred on owner) and runs
    // its load handler; owner is the main window (its icon is taken).
    explicit frmAbout(QWidget* owner = nullptr);

    QLabel* lblTitle = nullptr;        // AppTitle, bold
    QLabel* lblVersion = nullptr;      // version, system, code page
    QLabel* lblDescription = nullptr;  // subtitle, Id, credit line, free memory
    LinkLabel* Label1 = nullptr;       // "-"
    LinkLabel* Label2 = nullptr;       // the maker's web page
    QPushButton* cmdOK = nullptr;

    // Text of lblVersion and lblDescription as language texts with CR LF line breaks.
    static std::string VersionText();
    static std::string DescriptionText();

private:
    void LinkClicked(LinkLabel* label);
};

// Opens the about window modally over the main window.
void ShowAbout(QWidget* mainWindow);

}  // namespace vantrel
