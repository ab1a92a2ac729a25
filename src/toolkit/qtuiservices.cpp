#include "toolkit/qtuiservices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include "core/dialogs.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"

namespace vantrel {

namespace {

QColor ToColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t FromColor(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace

QStringList QtFilters(const std::string& filterName, const std::string& filterPattern) {
    QStringList out;
    for (const FileFilter& f : SplitFileFilters(filterName, filterPattern)) {
        QString pat = ToQ(f.pattern);
        pat.replace(';', ' ');
        out << ToQ(f.name) + " (" + pat.simplified() + ")";
    }
    return out;
}

QString QtFilter(const std::string& filterName, const std::string& filterPattern) {
    return QtFilters(filterName, filterPattern).join(";;");
}

namespace {

// The buttons of a message-box flag set, with the answer each gives, in the order shown.
struct BoxButton {
    QMessageBox::StandardButton qt;
    int answer;
};
std::vector<BoxButton> ButtonSet(int flags) {
    switch (flags & 7) {
        case mb::OKCancel: return {{QMessageBox::Ok, mb::OK}, {QMessageBox::Cancel, mb::Cancel}};
        case mb::AbortRetryIgnore:
            return {{QMessageBox::Abort, mb::Abort}, {QMessageBox::Retry, mb::Retry}, {QMessageBox::Ignore, mb::Ignore}};
        case mb::YesNoCancel:
            return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}, {QMessageBox::Cancel, mb::Cancel}};
        case mb::YesNo: return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}};
        case mb::RetryCancel: return {{QMessageBox::Retry, mb::Retry}, {QMessageBox::Cancel, mb::Cancel}};
        case mb::YesNoSave:
            return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}, {QMessageBox::Save, mb::Save}};
        default: return {{QMessageBox::Ok, mb::OK}};
    }
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& prompt, int flags, const std::string& title) {
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(ToQ(title));
    box->setText(ToQ(prompt));
    switch (flags & 0x70) {
        case mb::Critical: box->setIcon(QMessageBox::Critical); break;
        case mb::Question: box->setIcon(QMessageBox::Question); break;
        case mb::Exclamation: box->setIcon(QMessageBox::Warning); break;
        case mb::Information: box->setIcon(QMessageBox::Information); break;
        default: break;
    }
    const std::vector<BoxButton> set = ButtonSet(flags);
    QMessageBox::StandardButtons all;
    for (const auto& b : set) all |= b.qt;
    box->setStandardButtons(all);
    const size_t def = (flags & mb::DefaultButton3) ? 2 : (flags & mb::DefaultButton2) ? 1 : 0;
    box->setDefaultButton(set[def < set.size() ? def : 0].qt);
    if ((flags & 7) == mb::YesNoSave) {
        // "Gravar" in the program's words; Esc and the close box keep the work (No), never save it.
        if (QAbstractButton* save = box->button(QMessageBox::Save)) save->setText(ToQ(L("Gravar")));
        box->setEscapeButton(QMessageBox::No);
    }
    return box;
}

int QtUiServices::MessageBox(const std::string& prompt, int flags, const std::string& title) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(prompt, flags, title);
    const std::vector<BoxButton> set = ButtonSet(flags);
    const int r = box->exec();
    for (const auto& b : set)
        if (b.qt == r) return b.answer;
    // Closed with Esc or the window's close box: Cancel where there is one, else the last button.
    for (const auto& b : set)
        if (b.answer == mb::Cancel) return mb::Cancel;
    return set.back().answer;
}

namespace {

// The file model's texts in the program's language, number and date format: Qt's own catalogue
// names a folder's kind "Folder" and the model writes its sizes and dates in the system's format
// ("126.62 KiB"), whatever the program's locale.
class FileTextsModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.isValid()) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1 && !files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
            if (index.column() == 2 && files->isDir(source)) return ToQ(L("Pasta"));
            if (index.column() == 3) {
                const QDateTime when = files->lastModified(source);
                if (when.isValid()) return QLocale().toString(when, QStringLiteral("dd/MM/yyyy HH:mm"));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(const std::string& title, const QString& folder) {
    auto dlg = std::make_unique<QFileDialog>(QApplication::activeWindow(), ToQ(title), folder);
    // Qt's own dialog, whose model the texts above can serve.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setProxyModel(new FileTextsModel(dlg.get()));
    // The detail columns fit what they show whenever entries come in or a folder has been read
    // (the reading runs on Qt's own thread, and may end before the dialog is shown).
    QFileDialog* d = dlg.get();
    auto fitSoon = [d] { QTimer::singleShot(0, d, [d] { FitFileDialogColumns(*d); }); };
    if (auto* files = d->findChild<QFileSystemModel*>())
        QObject::connect(files, &QFileSystemModel::directoryLoaded, d, fitSoon);
    QObject::connect(d->proxyModel(), &QAbstractItemModel::rowsInserted, d, fitSoon);
    QObject::connect(d->proxyModel(), &QAbstractItemModel::layoutChanged, d, fitSoon);
    QObject::connect(d, &QFileDialog::directoryEntered, d, fitSoon);
    return dlg;
}

void FitFileDialogColumns(QFileDialog& dlg) {
    for (QTreeView* view : dlg.findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        for (int c = 0; c < header->count(); ++c) view->resizeColumnToContents(c);
    }
}

std::string QtUiServices::PickOpenFile(const std::string& folder, const std::string& fileName,
                                       const std::string& filterName, const std::string& filterPattern,
                                       const std::string& title, const std::string& defaultExt) {
    const std::unique_ptr<QFileDialog> dlg = MakeOpenFileDialog(folder, fileName, filterName, filterPattern, title, defaultExt);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
    return PathFromQ(dlg->selectedFiles().first());
}

std::unique_ptr<QFileDialog> MakeOpenFileDialog(const std::string& folder, const std::string& fileName,
                                                const std::string& filterName, const std::string& filterPattern,
                                                const std::string& title, const std::string& defaultExt) {
    std::unique_ptr<QFileDialog> dlg = MakeFileDialog(title, PathToQ(folder));
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    // Any name may be chosen, also one that does not exist yet.
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setNameFilters(QtFilters(filterName, filterPattern));
    dlg->setDefaultSuffix(ToQ(defaultExt).remove(QRegularExpression("^\\.+")));
    if (!fileName.empty()) dlg->selectFile(PathToQ(fileName));
    return dlg;
}

std::string QtUiServices::PickSaveFile(const std::string& path, const std::string& filterName,
                                       const std::string& filterPattern, const std::string& title,
                                       const std::string& defaultExt) {
    const std::unique_ptr<QFileDialog> dlg = MakeFileDialog(title, QString());
    dlg->setAcceptMode(QFileDialog::AcceptSave);  // asks before an existing file is replaced
    dlg->setNameFilters(QtFilters(filterName, filterPattern));
    dlg->setDefaultSuffix(ToQ(defaultExt).remove(QRegularExpression("^\\.+")));
    const QFileInfo proposed(PathToQ(path));
    if (!path.empty()) {
        if (proposed.absoluteDir().exists()) dlg->setDirectory(proposed.absoluteDir());
        dlg->selectFile(proposed.fileName());
    }
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
    return PathFromQ(dlg->selectedFiles().first());
}

bool QtUiServices::PickColor(uint32_t& colour, std::array<uint32_t, 16>& custom) {
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToColor(custom[i]));
    const QColor c = QColorDialog::getColor(ToColor(colour), QApplication::activeWindow());
    for (int i = 0; i < 16; ++i) custom[i] = FromColor(QColorDialog::customColor(i));
    if (!c.isValid()) return false;
    colour = FromColor(c);
    return true;
}

std::string QtUiServices::InputBox(const std::string& prompt, const std::string& title,
                                   const std::string& defaultText, bool masked) {
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(ToQ(title));
    dlg.setLabelText(ToQ(prompt));
    dlg.setTextValue(ToQ(defaultText));
    dlg.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    if (dlg.exec() != QDialog::Accepted) return {};
    return FromQ(dlg.textValue());
}

bool QtUiServices::PickFont(FontChoice& font) {
    QFont initial(ToQ(font.name), font.sizePt > 0 ? font.sizePt : 8, font.bold ? QFont::Bold : QFont::Normal, font.italic);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, QApplication::activeWindow());
    if (!ok) return false;
    font.name = FromQ(f.family());
    font.sizePt = f.pointSize();
    font.bold = IsBoldWeight(f.weight());
    font.italic = f.italic();
    return true;
}

std::string QtUiServices::PickFolder(const std::string& title, const std::string& initialFolder, int flags) {
    const QString start = QFileInfo(PathToQ(initialFolder)).isDir() ? PathToQ(initialFolder) : QString();
    const std::unique_ptr<QFileDialog> dlg = MakeFileDialog(title, start);
    dlg->setFileMode(QFileDialog::Directory);
    dlg->setOption(QFileDialog::ShowDirsOnly, true);
    // The plain browser has no "new folder" command; the new dialog style (64) has one.
    if (!(flags & BIF_NEWDIALOGSTYLE)) dlg->setOption(QFileDialog::ReadOnly, true);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
    return PathFromQ(dlg->selectedFiles().first());
}

void QtUiServices::Yield() {
    EventRound round;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool QtUiServices::StartProgram(const std::string& program, const std::vector<std::string>& args) {
    QStringList a;
    for (const auto& s : args) a << PathToQ(s);  // arguments are paths or plain ASCII
    return QProcess::startDetached(PathToQ(program), a);
}

namespace {

int& DesktopOpenerWaitMs() {
    static int ms = 5000;
    return ms;
}

}  // namespace

void SetDesktopOpenerWait(int ms) { DesktopOpenerWaitMs() = ms > 0 ? ms : 5000; }

std::string DesktopOpenerCause(int exitCode) {
    switch (exitCode) {
    case 1: return L("xdg-open recusou o pedido");
    case 2: return L("arquivo não encontrado");
    case 3: return L("nenhum programa instalado abre este tipo de arquivo ou endereço");
    case 4: return L("o programa que o abriria falhou");
    default: return L("xdg-open terminou com erro ") + std::to_string(exitCode);
    }
}

bool QtUiServices::OpenWithDesktop(const std::string& pathOrUrl) {
    desktopFailure_.clear();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        desktopFailure_ = L("xdg-open não está instalado");
        return false;
    }
    // Parented to the application: an opener that outlives the wait ends on its own, and its
    // object goes with it. Its output goes nowhere, so that the program it starts never writes
    // into a pipe nobody reads.
    auto* p = new QProcess(QCoreApplication::instance());
    p->setProgram(opener);
    p->setArguments({PathToQ(pathOrUrl)});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start();
    if (!p->waitForStarted(5000)) {
        desktopFailure_ = L("xdg-open não pôde ser iniciado") + ": " + FromQ(p->errorString());
        delete p;
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (p->state() != QProcess::NotRunning && waited.elapsed() < DesktopOpenerWaitMs()) {
        p->waitForFinished(20);
        Yield();
    }
    if (p->state() != QProcess::NotRunning) {
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        return true;
    }
    const bool opened = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    if (!opened)
        desktopFailure_ = p->exitStatus() == QProcess::NormalExit ? DesktopOpenerCause(p->exitCode())
                                                                  : L("xdg-open terminou de forma anormal");
    p->deleteLater();
    return opened;
}

// Only waits: window events run through Yield alone, where the long-task protocol can tell an
// event handler from the task that let events through.
void QtUiServices::Sleep(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

// The ALSA player, started detached with the path as its one argument: no shell, no wait. When
// aplay is not installed the start fails and nothing is heard.
bool QtUiServices::ModalWindowOpen() const { return QApplication::activeModalWidget() != nullptr; }

void QtUiServices::PlaySound(const std::string& path) {
    if (path.empty()) return;
    QProcess::startDetached(QStringLiteral("aplay"), {QStringLiteral("-q"), QStringLiteral("--"), PathToQ(path)});
}

}  // namespace vantrel
