#pragma once
// The unit properties window "Propriedades das estações": the unit list with its selection and
// search, the name and altitude of the unit selected alone, its position panel (copy, paste,
// lock, cursor), label style, colours and icon with a preview, and a one-unit undo. It edits a
// working copy of the network tables and unit references; OK installs it and draws every unit,
// Esc and the close box drop it.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/busy.h"
#include "editors/unitedit.h"
#include "toolkit/controls.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace vantrel {

// Kept for the whole run: the unit whose copy the undo buffer holds (0 before the first fill),
// that copy, and the style frame's own caption.
extern int16_t UndoUnit;
extern UnitRecord UndoRecord;
extern uint8_t UndoIconByte;
extern std::string UndoText;
extern std::string StyleCaption;

class frmUnit : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs its load over a fresh copy of the open network.
    explicit frmUnit(QWidget* owner = nullptr);

    // The working copy (installed by OK) and the copy as taken at the opening.
    UnitEdit Edit;
    const UnitEdit& Taken() const { return taken_; }

    bool Filling = false;
    bool UnitChanged = false;

    QListWidget* List1 = nullptr;      // the unit names
    QGroupBox* Frame3 = nullptr;       // name row
    QLineEdit* Text1 = nullptr;        // name, 20 characters
    QPushButton* Command19 = nullptr;  // "+" description
    QLineEdit* Text2 = nullptr;        // altitude, m, -999..9999
    QGroupBox* Frame5 = nullptr;       // search row (hidden at first)
    QLineEdit* Text3 = nullptr;        // search text
    QPushButton* Command1 = nullptr;   // "?"
    QGroupBox* Frame1 = nullptr;       // "Posição"
    QLabel* Label2 = nullptr;          // latitude and longitude, degrees minutes seconds (green)
    QLabel* Label1 = nullptr;          // the position in the chosen grid (blue)
    QPushButton* Command10 = nullptr;  // "Copiar"
    QPushButton* Command11 = nullptr;  // "Colar"
    QCheckBox* Check4 = nullptr;       // "Travada"
    QPushButton* Command4 = nullptr;   // coordinate entry
    QPushButton* Command5 = nullptr;   // "Colocar estação na posição do cursor"
    QPushButton* Command6 = nullptr;   // "Colocar cursor na posição da estação"
    QGroupBox* Frame2 = nullptr;       // "Estilo"
    QCheckBox* Check1 = nullptr;       // "Habilitada"
    ControlArray<QRadioButton> Option1;  // 0 "Centro", 1 "Direita", 2 "Esquerda"
    QCheckBox* Check2 = nullptr;       // "Transparente"
    QPushButton* Command8 = nullptr;   // "Cor de fundo"
    QPushButton* Command9 = nullptr;   // "Cor"
    QCheckBox* Check5 = nullptr;       // "Sem rótulo"
    QLabel* Label6 = nullptr;          // icon text
    QScrollBar* HScroll1 = nullptr;    // icon number
    QPushButton* Command20 = nullptr;  // "+" icon picker
    QCheckBox* Check3 = nullptr;       // only units of a visible network drawn
    QPushButton* Command2 = nullptr;   // "OK"
    QPushButton* Command12 = nullptr;  // "Limpar"
    QWidget* Frame4 = nullptr;         // button group shown with the name row
    QPushButton* Command7 = nullptr;   // "Desfazer estação"
    QPushButton* Command18 = nullptr;  // "Mover acima"
    QPushButton* Command17 = nullptr;  // "Mover abaixo"
    QPushButton* Command13 = nullptr;  // "Importar"
    QPushButton* Command15 = nullptr;  // "Ordenar"
    QPushButton* Command14 = nullptr;  // "Exportar"
    QPushButton* Command16 = nullptr;  // "Aplicar estilo"
    QCheckBox* Check6 = nullptr;       // "Pequeno"
    QLabel* Image1 = nullptr;          // icon preview
    QLabel* Label4 = nullptr;          // sample label "Exemplo"

    // Shows the current unit in every field.
    void updatefields();
    // Lays out the style preview.
    void drawlabel();

    void Selection();          // List1's selection changed
    void ShowSearchRow();      // F3, Ctrl+F
    void Command1_Click();     // "?"
    void Command2_Click();     // OK
    void Command7_Click();     // undo
    void Command8_Click();     // "Cor de fundo"
    void Command9_Click();     // "Cor"
    void Command10_Click();    // "Copiar"
    void Command11_Click();    // "Colar"
    void Command4_Click();     // coordinate entry
    void Command5_Click();     // unit to the cursor
    void Command6_Click();     // cursor to the unit
    void Command12_Click();    // "Limpar"
    void Command13_Click();    // "Importar"
    void Command14_Click();    // "Exportar"
    void Command19_Click();    // "+" description
    void Command20_Click();    // "+" icon picker
    void Command16_Click();    // "Aplicar estilo"
    // Sorts (1) or moves CurrentUnit down (2) or up (3), renumbering everything, then loads again.
    void ArrangeUnits(int mode);
    // Pastes a position text as "Colar" does with the clipboard's.
    void PasteText(const std::string& text);

    // The unit of the copy shown (CurrentUnit of the copy, null outside the table).
    UnitRecord* Unit();
    bool Accepted() const { return accepted_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildWindow();
    void ConnectHandlers();
    void Load();
    void Edited();  // UnitChanged and the undo button
    void MoveTo(float lon, float lat);
    void Check4_Click();
    void KeyDown(int keyCode, int shift);
    // Every close by the user: CurrentUnit is the unit last selected alone.
    void Closing();
    void SetSingleState(bool single);

    // selected[u]: the list entry of unit u is selected (u = 1..units).
    std::vector<uint8_t> SelectedUnits() const;

    UnitEdit taken_;
    bool renumbered_ = false;
    bool accepted_ = false;
    bool closing_ = false;
    // The network drawing, taken off every picture at the load and given back at the close.
    std::optional<NetDrawingHold> netDrawing_;
};

// File > "Propriedades da estação" and the double click on a unit label: the window modally over
// owner for CurrentUnit.
void ShowUnitProperties(QWidget* owner);

}  // namespace vantrel
