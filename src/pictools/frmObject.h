#pragma once
// The object editor "Editor de objetos": a modeless window, one at a time, owned by the main
// window, that creates, edits, draws and saves line files and labels files (pictools/objectfile.h)
// and imports the coordinates of a KML file as a new line file. Its list List1 is the edited file
// itself, one list line per file line, header lines included; the fields show and rewrite the one
// selected entry. While its add mode (ObjectPickMode) is on, clicks on map pictures and Enter in a
// picture window add the cursor position to the list (the pictures' putWaypoint, through
// ObjectEditorAccess).
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace vantrel {

class ObjectEditorAccess;
struct ObjectFileRead;

class frmObject : public QDialog {
    Q_OBJECT
public:
    explicit frmObject(QWidget* owner = nullptr);
    ~frmObject() override;

    QListWidget* List1 = nullptr;        // the edited file, extended multiple selection
    QLabel* Label1 = nullptr;            // file name, line break, "<n> entradas"
    QGroupBox* Frame1 = nullptr;         // "Linhas" / "Rótulos" [" # " entry number]
    QPushButton* Command1 = nullptr;     // "Cor"
    QFrame* Shape1 = nullptr;            // line colour / label text colour
    QPushButton* Command2 = nullptr;     // "Cor de fundo"
    QFrame* Shape2 = nullptr;            // label background colour
    QCheckBox* Check1 = nullptr;         // "Transparente"
    QLabel* Label4 = nullptr;            // "Largura"
    QLineEdit* Text2 = nullptr;          // line width 1..9
    ControlArray<QLabel> Label2;         // 0..3: "Latitude", "Longitude", "Seqüência"/"Texto", "Altitude(m)"
    ControlArray<QLineEdit> Text1;       // 0..3: latitude, longitude, code or text, altitude
    QGroupBox* Frame2 = nullptr;         // "Posição"
    ControlArray<QRadioButton> Option1;  // 0..4: label position
    QCheckBox* Check2 = nullptr;         // "Mostrar pontos"
    QPushButton* Command3 = nullptr;     // "Adicionar" / "Parar de adicionar"
    QPushButton* Command4 = nullptr;     // "Apagar"
    QPushButton* Command5 = nullptr;     // "Encontrar próxima seqüência"
    QPushButton* Command6 = nullptr;     // "Começar nova seqüência"
    QMenuBar* MenuBar = nullptr;
    QMenu* mnuFile = nullptr;            // "&Arquivo"
    QMenu* mnuNew = nullptr;             // "&Novo"
    QAction* mnuLine = nullptr;          // "&Linhas"
    QAction* mnuLabel = nullptr;         // "&Rótulos"
    QAction* mnuLoad = nullptr;          // "&Carregar"
    QAction* mnuSave = nullptr;          // "&Gravar", enabled once a file is set up
    QAction* mnuExit = nullptr;          // "&Sair"
    QAction* mnuDraw = nullptr;          // "&Mostrar"

    // Path of the edited file, and the number of entries (list lines after the header lines).
    std::string ObjectFilePath;
    int EntryCount = 0;
    // True while the editor fills its own fields: their change handlers do nothing.
    bool FillingFields = false;
    // The next point taken from a picture starts a new segment.
    bool wsns = false;
    // The line file's altitudes are metres (false: feet).
    bool Metric = true;

    // The list's lines (language texts) and their number.
    int LineCount() const;
    std::string ListLine(int index) const;
    void SetListLine(int index, const std::string& text);
    void AddListLine(const std::string& text);
    std::vector<std::string> ListLines() const;
    // The focused list line (-1: none); whether line index is an entry (not a header line).
    int FocusedLine() const;
    bool IsEntry(int index) const;
    int SelectedCount() const;

    // Field n (from 1) of list line index ("" outside the list).
    std::string getprm(int index, int n) const;
    // Sets the window up for the kind of the edited file, then updatelist.
    void updatefile();
    // Shows the selected entry in the fields.
    void updatelist();
    // Rebuild the focused entry from the fields (labels file, line file).
    void SetLabel();
    void SetLine();
    // Swatch colours (red + 256 green + 65536 blue).
    int32_t Shape1Colour() const { return shape1_; }
    int32_t Shape2Colour() const { return shape2_; }

    // Menu commands and buttons.
    void mnuLine_Click();
    void mnuLabel_Click();
    void mnuLoad_Click();
    // Save: true when the list was written (false: the picker was cancelled or the write failed).
    bool mnuSave_Click();
    void mnuDraw_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    // The KML import of path into the list (a new line file).
    void getkmlline(const std::string& path);

    // True when the list differs from what the last New, Load, KML import or Save left in it.
    bool Modified() const;

    // What the picture windows' putWaypoint works on.
    ObjectEditorAccess& Access();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void SetSwatch(QFrame* swatch, int32_t& store, int32_t colour);
    void Text1_Change(int index);
    void Text2_Change();
    void List1_Click();
    void ShowLabel1();
    // Replaces the list by a file just read and sets the window up for it.
    void TakeFile(const ObjectFileRead& file, const std::string& path);
    // A read of path (load or KML import): refusals get one message and keep the list; a good read
    // replaces the list once a changed list may be dropped.
    void TakeRead(const ObjectFileRead& file, const std::string& path);
    // True when the list may be dropped: it is unchanged, or the user answered Yes.
    bool MayDropList();
    // The list as it stands is the saved state.
    void MarkSaved();
    void NewFile(const std::vector<std::string>& lines, int16_t kind, const std::string& name);

    int32_t shape1_ = 0, shape2_ = 0;
    std::vector<std::string> savedLines_;
    std::unique_ptr<ObjectEditorAccess> access_;
};

// The editor open now (null when none).
frmObject* ObjectEditorWindow();
// Shows the editor modeless over owner; an open editor is shown and raised again.
frmObject* ShowObjectEditor(QWidget* owner);
// Asks the open editor to close (its question decides); nothing when none is open.
void CloseObjectEditor();
// The putWaypoint access of the open editor, or null.
ObjectEditorAccess* ObjectEditorAccessor();

}  // namespace vantrel
