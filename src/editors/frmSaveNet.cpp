/*
 * Runs two modal windows: one saves the files of the open network, the other asks for the CSV
 * field separator. The save window builds SaveListPaths, SaveListPictures and the rows of List1 in
 * the same order, and the "Sim" handler walks them by one shared index. Maps and pictures are
 * written during that walk, the network file only after it, under the name settled at row 0. The
 * callers get no return value: the save window answers through BusyState, the separator window
 * through CsvSeparator.
 */
#include "editors/frmSaveNet.h"

#include <QFont>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "network/netcsv.h"
#include "network/netopen.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/picsavedialog.h"
#include "terrain/elevmap.h"
#include "terrain/mapfile.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(ToQ(L(caption)), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Shows only the file name; the full path stays in SaveListPaths at the index equal to the row, so
// rows must be added in that order and never sorted.
void AddLine(QListWidget* list, const std::string& path, bool ticked) {
    auto* item = new QListWidgetItem(PathToQ(GetPathFileName(path)), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// The network's save name: asked for when the file does not exist, the CSV type first for a
// ".csv" path. "" when cancelled.
std::string NetworkSavePath(const std::string& path) {
    if (IsFile(path)) return path;
    const std::string name = GetPathFileName(path);
    const size_t dot = name.find_last_of('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Cuts the extension off the proposal so that the chosen file type can supply it. For
    // "C:\nets\a.net" the name has 5 characters with the dot at 1, so 4 are cut and "C:\nets\a"
    // remains. The dot is looked for in the name alone, as a folder may contain one too.
    const std::string proposed = dot == std::string::npos ? path : path.substr(0, path.size() - (name.size() - dot));
    const std::string netDescription = L("Arquivo de rede (NET)");
    // A NUL parts the description from the pattern. It is built by count because the literal "\0"
    // would convert to an empty string.
    const std::string nul(1, '\0');
    const std::string net = netDescription + nul + "*.net";
    // Replaces the last 4 characters, "NET)", by "CSV)". A translated description must therefore
    // end in "NET)" as well.
    const std::string csv = netDescription.substr(0, netDescription.size() - 4) + "CSV)" + nul + "*.csv";
    const bool csvFirst = ext == "csv";
    return PickSaveFile(proposed, csvFirst ? csv : net, csvFirst ? net : csv, L("Gravar rede"), csvFirst ? "csv" : "net");
}

}  // namespace

frmSaveNet::frmSaveNet(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSaveNet"));
    setWindowTitle(ToQ(L("Gravar rede")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    resize(static_cast<int>(TwipsToPixelsX(7485)), static_cast<int>(TwipsToPixelsY(3075)));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Command1 = Button(this, "Sim", "Command1");
    Command1->setDefault(true);
    Command2 = Button(this, "Não", "Command2");
    Command3 = Button(this, "Cancelar", "Command3");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(List1);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    // Load.
    TranslateForm(this);
    // Windows hides the windows owned by a minimized one, so the owner is restored before this
    // dialog appears over it.
    if (owner && owner->isMinimized()) owner->showNormal();
    // Rows 0 and 1 have no picture; the null entries keep both vectors the same length, so
    // pictures start at index 2 in each.
    SaveListPaths = {NetFileName, MapFileName};
    SaveListPictures = {nullptr, nullptr};
    for (frmPic* p : PictureWindows()) {
        if (!p || p->Caption() == WorldMapTitle()) continue;
        SaveListPaths.push_back(p->filename);
        // Held as a QPointer, which turns null when the picture window is destroyed; the save loop
        // tests for that.
        SaveListPictures.emplace_back(p);
    }
    AddLine(List1, SaveListPaths[0], true);
    // The map is ticked when its file is missing or it has unsaved changes. An unchanged map
    // already on disk starts unticked.
    AddLine(List1, SaveListPaths[1], !IsFile(SaveListPaths[1]) || MapModified);
    for (size_t i = 2; i < SaveListPaths.size(); ++i)
        AddLine(List1, SaveListPaths[i], (SaveListPictures[i] && SaveListPictures[i]->PicIsNew) || !IsFile(SaveListPaths[i]));
    List1->setCurrentRow(-1);
    Label1->setText(ToQ(L("Gravar os arquivos relacionados a") + " ") + PathToQ(GetPathFileName(SaveListPaths[0])));
}

void frmSaveNet::Command1_Click() {
    // A path equal to its own file name has no folder, so the current folder is put in front of
    // it. An empty path is left empty and leads to the name dialog.
    if (GetPathFileName(SaveListPaths[0]) == TrimText(SaveListPaths[0]) && !SaveListPaths[0].empty())
        SaveListPaths[0] = CurrentFolder() + SaveListPaths[0];
    std::string netPath = SaveListPaths[0];
    hide();
    for (size_t i = 0; i < SaveListPaths.size(); ++i) {
        // An unticked row 0 skips only the name dialog: the network is still written to netPath
        // after the loop.
        if (List1->item(static_cast<int>(i))->checkState() != Qt::Checked) continue;
        std::string path = SaveListPaths[i];
        // A bare map or picture name goes to the network's folder. Row 0 comes first, so a folder
        // just chosen there already counts: with "D:\nets\a.net" chosen, "a.map" becomes
        // "D:\nets\a.map".
        if (GetPathFolder(path).empty()) path = GetPathFolder(netPath) + path;
        if (i == 0) {
            path = NetworkSavePath(path);
            if (!path.empty()) netPath = path;
        } else if (i == 1) {
            if (!IsFile(path)) path = PickSaveFile(path, L("Arquivo de mapa (MAP)"), "*.map", L("Gravar mapa"), "map");
            if (!path.empty()) {
                SaveMapFile(path);
                // A map that could not be written (its routine said why) counts as a cancel:
                // closing now would lose it.
                if (MapModified) path.clear();
            }
        } else {
            frmPic* picture = SaveListPictures[i].data();
            if (!picture) continue;  // closed meanwhile: nothing to save
            if (!IsFile(path)) path = SavePicMain(*picture, path);
            if (!path.empty()) {
                SavePicGo(*picture, path);
                if (picture->PicIsNew) path.clear();  // not written: kept open
            }
        }
        if (path.empty()) {
            // A cancelled name dialog stops everything, the network file included.
            BusyState = 0;
            // Files written in earlier rounds of the loop stay written; only the remaining ones
            // are skipped.
            done(QDialog::Rejected);
            return;
        }
    }
    // A network that could not be written counts as a cancel too: nothing is closed then.
    if (netPath.empty() || !SaveNetFile(netPath)) BusyState = 0;
    // Accepted is the result even after a failed network save, so the caller has to look at
    // BusyState and not at the dialog's result.
    done(QDialog::Accepted);
}

// Leaves BusyState as it was, which is what sets "Não" apart from "Cancelar": the caller's
// operation goes on without saving.
void frmSaveNet::Command2_Click() { done(QDialog::Rejected); }

void frmSaveNet::keyPressEvent(QKeyEvent* e) {
    // Taken before QDialog sees it: the base class would only call reject(), leaving BusyState
    // untouched, and Esc would then count as "Não".
    if (e->key() == Qt::Key_Escape) {
        Command3_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmSaveNet::closeEvent(QCloseEvent* e) {
    // The close box is a cancel: taking it as "Não" would let the close-down discard the changes.
    BusyState = 0;
    QDialog::closeEvent(e);
}

void frmSaveNet::Command3_Click() {
    BusyState = 0;
    done(QDialog::Rejected);
}

frmCSV::frmCSV(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCSV"));
    setWindowTitle(ToQ(L("Gravar rede (CSV)")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    resize(static_cast<int>(TwipsToPixelsX(6510)), static_cast<int>(TwipsToPixelsY(2565)));
    QFont large = font();
    large.setPointSize(large.pointSize() * 2);
    auto* comma = new QRadioButton(QStringLiteral(","), this);
    comma->setObjectName(QStringLiteral("Option1_0"));
    auto* semicolon = new QRadioButton(QStringLiteral(";"), this);
    semicolon->setObjectName(QStringLiteral("Option1_1"));
    for (QRadioButton* r : {comma, semicolon}) r->setFont(large);
    Option1.Add(0, comma);
    Option1.Add(1, semicolon);
    comma->setChecked(true);
    Command1 = Button(this, "OK", "Command1");
    Command2 = Button(this, "Cancelar", "Command2");
    // With auto-default off on both buttons neither becomes the default, so Enter does not answer
    // the question by accident.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
    auto* options = new QHBoxLayout;
    options->addWidget(comma);
    options->addWidget(semicolon);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(options);
    all->addLayout(buttons);

    // Load.
    TranslateForm(this);
    CsvSeparator = GetSettingValue("NetSaveType", ",");
    // Only ";" moves the choice; with another stored value the comma set above stays chosen.
    if (CsvSeparator == ";") semicolon->setChecked(true);
    connect(Command1, &QPushButton::clicked, this, [this] {
        // The answer comes from the option button, not from the value loaded, so OK stores either
        // "," or ";".
        CsvSeparator = std::string(1, Option1(0)->isChecked() ? ',' : ';');
        SaveSettingValue("NetSaveType", CsvSeparator);
        done(QDialog::Accepted);
    });
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

// QDialog sends Esc and the close box here as well, so one override covers each way of cancelling.
// OK goes through done() and keeps the separator.
void frmCSV::reject() {
    CsvSeparator.clear();
    QDialog::reject();
}

void ShowSaveNetwork(QWidget* owner) {
    frmSaveNet w(owner);
    RunModal(w);
}

void ShowCsvSeparator(QWidget* owner) {
    frmCSV w(owner);
    RunModal(w);
}

}  // namespace vantrel
