#pragma once
// The APRS options dialog "Opções APRS": the feed's settings (on or off, server and port with the
// five most recent servers, "Gravar tudo", the digipeater paths), the heard stations beside the
// units of the network, giving a heard station to a unit, the first unit the feed may take, the
// server filter, the calls whose stations may move units, clearing the APRS units and the replay
// of an APRS log. Apply changes the settings and reconnects at once; the dialog stays open. The
// settings are written at exit, the recent servers when the list changes.
//
// A window file: it includes QtWidgets.
#include <QAbstractListModel>
#include <QDialog>
#include <QListView>

#include <cstdint>
#include <string>
#include <vector>

#include "live/aprsoptions.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace vantrel {

// The calls of the heard stations, sorted, as a list model: one list of texts, no item objects,
// so that a full heard list shows at once.
class HeardStationsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Takes the calls (sorted here).
    void SetCalls(std::vector<std::string> calls);
    const std::string& Call(int row) const;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> calls_;
};

// The list box of heard calls over that model.
class HeardStationsList : public QListView {
public:
    explicit HeardStationsList(QWidget* parent);
    HeardStationsModel* Model() const { return model_; }
    int count() const { return model_->rowCount(); }
    int currentRow() const;
    void setCurrentRow(int row);
    // The call of a row; of the current row ("" when none).
    std::string text(int row) const;
    std::string currentText() const;
    // True when the current row is selected.
    bool currentSelected() const;

private:
    HeardStationsModel* model_ = nullptr;
};

class frmAPRS : public QDialog {
    Q_OBJECT
public:
    explicit frmAPRS(QWidget* owner);

    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;  // connection; stations and tools
    QCheckBox *Check1 = nullptr, *Check3 = nullptr, *Check4 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr;
    QComboBox* combo1 = nullptr;  // server host; its list holds the recent servers
    QComboBox* Combo2 = nullptr;  // server kind: automatic, APRS-IS server, AGW engine (AprsServerKind)
    QLabel* Label7 = nullptr;     // its caption
    // 1 server filter, 2 port, 3 accepted calls.
    QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr;
    HeardStationsList* List1 = nullptr;  // calls of the heard stations, sorted
    QLabel* Label8 = nullptr;            // the feed's link: its state and its last failure
    QListWidget* List2 = nullptr;  // the units in unit order, checked from the first unit for stations
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
                *Command5 = nullptr, *Command6 = nullptr, *Command7 = nullptr, *Command8 = nullptr;

    // Unit chosen in List2 as the first one for heard stations (1-based).
    int16_t FirstUnitChoice = 0;

    // Both lists filled again, the station count shown, the first unit checked, all units redrawn.
    void update();
    void Check1_Click();
    void combo1_Click();
    void Command1_Click();  // "Aplicar"
    void Command2_Click();  // "->"
    void Command3_Click();  // refresh
    void Command4_Click();  // "Limpar": with units of the user in the range, asks first
    void Command5_Click();  // "Cancelar"
    void Command6_Click();  // "Ler"
    void Command7_Click();  // "R"
    void Command8_Click();  // filter from the map in memory
    void List1_Click();
    // Item i (0-based) of List2 checked or unchecked: items i to the last checked, the others not.
    void List2_ItemCheck(int i);

    const RecentAprsServers& RecentServers() const { return recent_; }

private:
    void Form_Load();
    void LoadRecentServers();
    // AprsMinUnit = FirstUnitChoice; a new first unit starts the feed's block (MoveAprsFirstUnit).
    void TakeFirstUnitChoice();
    void List2_Changed(int row);
    // Label8 from the feed's link.
    void ShowLinkState();

    RecentAprsServers recent_;
    std::vector<int> comboEntry_;        // combo1 item -> recent_ entry
    std::vector<bool> checked_;          // List2's check states as last seen
    bool checking_ = false;              // List2_ItemCheck is setting the checks
    QTimer* linkTimer_ = nullptr;        // refreshes Label8 while the dialog is open
    std::string settingNotice_;          // a refused APRS setting, told in Label8 by this opening only
};

// Shows the dialog modally over owner.
void ShowAprsOptions(QWidget* owner);

}  // namespace vantrel
