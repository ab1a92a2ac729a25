#pragma once
// Form1, the path viewer's window "VNpath": the path picture with its labels, cursor line and
// scroll bars, the menus (file, copy and invert, the drawing options as check marks, colours,
// labels, land cover, about), the arrow keys and mouse presses that move the cursor, and the
// question before the program ends.
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QScrollBar;

namespace vantrel {
class PictureBox;
}

namespace vantrel::pathview {

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs its start-up: language, check marks, 600 x 400 pixels centred,
    // the start values; then commandLine (the path of a profile file, taken as it is) is loaded
    // when it is not empty. The window is not shown.
    explicit Form1(const std::string& commandLine = {});
    ~Form1() override;

    QWidget* Client = nullptr;       // the client area under the menu bar
    PictureBox* Picture1 = nullptr;  // the path picture (persistent bitmap, grey background)
    std::array<QLabel*, 3> Label1{}; // 1 and 2: the left and the right site
    QLabel* Label2 = nullptr;        // the propagation data
    QLabel* Label3 = nullptr;        // the cursor readout
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QWidget* Picture2 = nullptr;     // the corner between the two scroll bars

    // Menu items by the indices the commands test (slot 0 unused, separators kept).
    std::array<QAction*, 5> menu1{};    // Arquivo: 1 Abrir, 3 -, 4 Sair
    std::array<QAction*, 4> menu2{};    // Editar: 1 Copiar, 2 -, 3 Inverter
    std::array<QAction*, 9> menu3{};    // Opções: 1..6 submenus, 7 -, 8 Cobertura terrestre
    std::array<QAction*, 5> menu31{};   // 0.6F1, 1F1, 1.41F1, Espaço livre
    std::array<QAction*, 3> menu32{};   // curvature: Terreno, Feixe
    std::array<QAction*, 7> menu33{};   // vertical scale: Automático, 1:1 .. 100:1
    std::array<QAction*, 5> mnuhorz{};  // distance scale: Automático, 1, 5, 10 km
    std::array<QAction*, 5> menu34{};   // colours: Terra, Terreno, Céu, scale
    std::array<QAction*, 4> menu35{};   // labels: Sistema, Propagação, altitude grid
    std::array<QAction*, 2> menu4{};    // Ajuda: Sobre

    // Commands, as the menus run them.
    void OpenCommand();
    void CopyCommand();
    void InvertCommand();
    // A clicked item of a group where exactly one is checked: it is checked, the others not.
    void CheckOnly(QAction* const* group, int count, int index);
    void ColorCommand(int index);
    void AboutCommand();
    // The whole picture drawn again at max(client size, 400 x 200), then the scroll bars.
    void ResizeCommand();

    // The label's text (a language text whose lines LineBreak separates) shown, sized to it.
    static void SetLabelText(QLabel* label, const std::string& langText);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAction* Item(QMenu* menu, const char* utf8Caption, bool checkable);
    bool resizing_ = false;
};

// Colour dialog opened on colour with the 16 greys RGB(15,15,15) .. RGB(255,255,255) as custom
// colours; the chosen colour, or colour when cancelled.
uint32_t PickPathColor(uint32_t colour);
// Puts the picture box's persistent bitmap on the clipboard (labels and cursor line are not in it).
void CopyPathPicture(PictureBox& box);

}  // namespace vantrel::pathview
