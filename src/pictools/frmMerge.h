#pragma once
// The merge dialog "Mesclar imagens sobre ...": what is laid over the active map picture (another
// picture, the image files of a folder, web map services, Canadian map sheets, land cover, ADRG
// or CADRG maps), the merge operation with contrast and brightness per source, and the options
// of each source. "Mostrar" closes the window and hands over to the engine of the chosen source;
// closing in any way writes the settings back.
//
// A window file: it includes QtWidgets.
#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace vantrel {

class frmPic;

class frmMerge : public QDialog {
    Q_OBJECT
public:
    // target: the picture merged into (the main window's active child at load).
    explicit frmMerge(frmPic* target, QWidget* owner = nullptr);

    QGroupBox* Frame1 = nullptr;                // "Fonte"
    std::map<int, QRadioButton*> Source;        // main sources 0..11 (no 7) and sub-options >= 100
    std::map<int, QGroupBox*> Frame3;           // the options frame of each source
    QComboBox* Combo1 = nullptr;                // other pictures
    QLabel* Picture1 = nullptr;                 // preview of the chosen picture
    QCheckBox* Check5 = nullptr;                // white transparent (source 0)
    QLineEdit* Text2 = nullptr;                 // folder of the image files
    QPushButton* Command4 = nullptr;            // browse for it
    QLineEdit* Text3 = nullptr;                 // file pattern
    QCheckBox* Check4 = nullptr;                // white transparent (source 1)
    std::array<QRadioButton*, 6> Option1{};     // Terraserver resolution 1m .. 32m
    QCheckBox* Check3 = nullptr;                // Toporama index grid
    QLabel* LandCoverLabel = nullptr;           // file name of the land-cover file
    QCheckBox* Check1 = nullptr;                // land-cover legend shown
    QGroupBox* Frame5 = nullptr;                // "Posição da legenda"
    std::array<QRadioButton*, 5> Option2{};     // legend corners 1..4 (0 unused)
    QLineEdit* Text6 = nullptr;                 // ADRG folder
    QPushButton* Command2 = nullptr;            // browse for it
    QCheckBox* Check2 = nullptr;                // compressed (CADRG)
    std::map<int, QScrollBar*> HScroll;         // 1 contrast, 2 brightness, 3..7 zoom
    std::map<int, QLabel*> ScrollLabel;         // the label of each zoom scroll bar, 9 and 13 of 1 and 2
    QGroupBox* Frame2 = nullptr;                // "Operação "
    std::array<QRadioButton*, 4> Mode{};
    QPushButton* Command3 = nullptr;            // "Reset"
    QPushButton* Apply = nullptr;               // "Mostrar"
    QPushButton* Cancel = nullptr;              // "Cancelar"

    // Window state.
    QPointer<frmPic> Target;
    int16_t Operation = 0;
    int16_t SourceIndex = 0;
    std::array<float, 12> Contrast{}, Brightness{};
    int16_t LegendPosition = 0, CadrgFlag = 0;
    int32_t StoredSource = 500;
    std::vector<QPointer<frmPic>> OtherPictures;  // Combo1's entries in list order
    // Set by "Mostrar": what to dispatch once the window is closed.
    bool DispatchRequested = false;
    int16_t DispatchZoom = 0;

    // The sub-option of each source, kept for the rest of the run.
    static std::array<int16_t, 12>& SubOptions();

    void Source_Click(int index);
    void Combo1_Click();
    void Command4_Click();
    void Command2_Click();
    void Command3_Click();
    void Apply_Click();
    void Cancel_Click();
    // Runs the engine of the chosen source (after the window closed).
    void Dispatch();

    // The default zoom of the web sources over the target (2..18) and the Terraserver resolution
    // index (0..5) from its corners.
    static int DefaultZoom(const frmPic& target);
    static int DefaultResolution(const frmPic& target);

    void done(int result) override;

private:
    void ReadSettings();
    void WriteSettings();
    void SubClick(int code);
    void SelectSubOption(int source);
    void ShowScrollLabel(int n);
    bool settingsRead_ = false;
    bool written_ = false;
};

// Opens frmMerge modally over owner on target (a picture window of kind 1 or 2; nothing else),
// then runs the chosen merge.
void ShowMergeDialog(QWidget* owner, frmPic* target);

}  // namespace vantrel
