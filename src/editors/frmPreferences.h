#pragma once
// The internet options dialog "Opções de Internet": proxy, FTP modes and user agent of the download
// engine, the automatic version check, and per data kind (SRTM and land-cover tiles, each web map
// source) the download policy, the local folder and, for the two tile kinds, the internet source
// (chosen among the lines of the program folder's internet.dat or typed). OK stores everything
// and drops the shared internet session; Cancel and Esc change nothing.
//
// A window file: it includes QtWidgets.
#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vantrel {

// The page shown, kept for the run (0 at start; the map extraction sets 2 before opening).
extern int16_t PreferencesPage;

// One source line of internet.dat: the name shown and its trimmed address.
struct InternetSourceLine {
    std::string name;
    std::string address;
};
// The "srtm" and "land" lines of internet.dat's bytes (fields split at TAB, ";" or ",", double
// quotes protecting separators); lines of fewer than three fields, another kind or an empty
// address are left out.
void ReadInternetSources(const std::string& bytes, std::vector<InternetSourceLine>& srtm,
                         std::vector<InternetSourceLine>& land);

class frmPreferences : public QDialog {
    Q_OBJECT
public:
    // virtualEarth, googleMap: whether those services have an endpoint (pages 7 and 8 are empty
    // entries otherwise).
    explicit frmPreferences(QWidget* owner = nullptr, bool virtualEarth = false, bool googleMap = false);

    QListWidget* List1 = nullptr;
    ControlArray<QGroupBox> Frame1;        // 0 the data pages, 1 "Atualização", 2 "Configuração de Proxy"
    QCheckBox* Check3 = nullptr;           // "Utilizar Proxy"
    QLineEdit* Text7 = nullptr;            // proxy name
    QLineEdit* Text8 = nullptr;            // proxy port
    QLineEdit* ProxyUser = nullptr;        // user name the proxy asks for ("" for none)
    QLineEdit* ProxyPassword = nullptr;    // its password, masked
    QCheckBox* Check8 = nullptr;           // "FTP Passivo"
    QCheckBox* Check1 = nullptr;           // "FTP direto"
    QLineEdit* Text2 = nullptr;            // user agent
    QCheckBox* Check4 = nullptr;           // check at every start
    QCheckBox* Check6 = nullptr;           // the maker's site
    QCheckBox* Check5 = nullptr;           // the mirror site (hidden)
    ControlArray<QRadioButton> Option1;    // 0..2 the download policy
    QLineEdit* Text1 = nullptr;            // local folder
    QPushButton* Command1 = nullptr;       // "Procurar..."
    QGroupBox* Frame3 = nullptr;           // "Diretório FTP"
    ControlArray<QComboBox> Combo1;        // 0 SRTM sources, 1 land-cover sources
    ControlArray<QLineEdit> Text3;         // 0, 1 the source addresses
    QPushButton* Command3 = nullptr;       // "OK"
    QPushButton* Command5 = nullptr;       // "Cancelar"

    void List1_Click();
    void Option1_Click(int index);
    void Text1_Change();
    void Command1_Click();
    void Combo1_Click(int index);
    void Text3_Change(int index);
    void Check3_Click();
    void Command3_Click();
    void Command5_Click();

private:
    void Form_Load();
    std::vector<std::string> srtmUrls_, landUrls_;  // one per combo entry, "" for "Outro"
    std::array<int16_t, 9> pageModes_{};
    std::array<std::string, 9> pagePaths_{};
    std::string srtmSource_, landSource_;
    bool loading_ = false;
    bool virtualEarth_ = false, googleMap_ = false;
};

}  // namespace vantrel
