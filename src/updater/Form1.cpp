#include "updater/Form1.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "core/lang.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/updatesite.h"
#include "toolkit/fonttable.h"
#include "toolkit/translateform.h"
#include "updater/updater.h"

namespace vantrel {

namespace {

// The window's own 32 x 32 icon: a down arrow into a box, in a few plain colours.
QPixmap UpdaterIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(4, 18, 24, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    p.drawRect(13, 2, 6, 12);
    p.drawPolygon(QPolygon({QPoint(7, 13), QPoint(25, 13), QPoint(16, 23)}));
    return pm;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x, int y) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, 113, 30);
    SetCtlCaption(b, L(caption));
    return b;
}

}  // namespace

Form1::Form1(const std::string& commandLine, const std::string& programFolder, QWidget* parent)
    : QWidget(parent), folder_(programFolder) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    setFixedSize(420, 214);
    setWindowIcon(QIcon(UpdaterIcon()));
    SetCtlCaption(this, L("Atualização do Vantrel"));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setGeometry(8, 8, 404, 152);
    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(MapFont("Fixedsys", 9, false, false));
    Label1->setGeometry(10, 8, 384, 96);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Frame2 = new QFrame(Frame1);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(10, 108, 384, 36);
    Option1[1] = new QRadioButton(Frame2);
    Option1[1]->setObjectName(QStringLiteral("Option1_1"));
    Option1[1]->setGeometry(8, 6, 368, 24);
    Option1[1]->setAutoExclusive(false);
    Option1[1]->setChecked(false);

    Command3 = MakeButton(this, "Command3", "Cancelar", 8, 174);
    Command1 = MakeButton(this, "Command1", "< Anterior", 153, 174);
    Command2 = MakeButton(this, "Command2", "Próximo >", 299, 174);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Option1[1], &QRadioButton::clicked, this, [this] { Option1_Click(1); });

    // Load.
    TranslateForm(this);
    const UpdaterCommandLine cl = ReadUpdaterCommandLine(commandLine);
    LangCode = cl.langCode;
    DownloadBase = IsConfiguredDownloadBase(cl.base) ? cl.base : std::string();
    SetCtlCaption(Option1[1], DownloadAreaCaption());
    SetUpdateProgressDisplay([this](const std::string& text) { ShowText(text); });
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    UpdateStep = 0;
    DoStep();
}

void Form1::ShowText(const std::string& text) {
    std::string shown = text;
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.replace(at, 2, "\n");
    Label1->setText(ToQ(shown));
}

void Form1::DoStep() {
    Command1->setEnabled(false);
    Frame2->setVisible(false);
    std::string text;
    if (UpdateStep == 0) {
        text = L("Por favor feche todas as instâncias do") + "\r\n" + L("Vantrel neste computador") + "\r\n" +
               L("ou conectados na LAN !");
    } else if (UpdateStep == 1) {
        text = DownloadBase.empty() ? L("E") : L("Utilize") + "\r\n" + DownloadBase + "\r\n" + L(" ou e");
        text += L("scolha um endereço abaixo") + "\r\n" + L("para baixar a atualização:");
        Frame2->setVisible(true);
    }
    if (UpdateStep == 2) {
        Command2->setEnabled(false);
        text = RunUpdateInstall(LangCode, folder_);
        SetCtlCaption(Command3, L("Terminar"));
    }
    ShowText(text);
    Command1->setEnabled(UpdateStep == 1);
    Command2->setEnabled((!DownloadBase.empty() || UpdateStep == 0) && UpdateStep < 2);
    if (Command2->isEnabled()) Command2->setFocus();
    if (UpdateStep == 2 && closeWhenDone_) close();
}

void Form1::Command1_Click() {
    if (UpdateStep <= 0) return;
    --UpdateStep;
    DoStep();
}

void Form1::Command2_Click() {
    if (UpdateStep >= 2 || !Command2->isEnabled()) return;
    ++UpdateStep;
    DoStep();
}

void Form1::Command3_Click() {
    if (DownloadState > 0) {
        DownloadState = 2;
        return;
    }
    // A failure to start the main program is ignored: the updater ends all the same.
    Ui().StartProgram(MainProgramPath(folder_, LangCode), {});
    SetUpdateProgressDisplay(nullptr);
    if (onEnd) onEnd();
}

void Form1::Option1_Click(int index) {
    if (index != 1) return;
    Option1[1]->setChecked(true);
    DownloadBase = GetCtlCaption(Option1[1]);
    Command2->setEnabled(UpdateStep < 2);
}

void Form1::closeEvent(QCloseEvent* e) {
    // The close box ends the updater without starting the main program; during a download it
    // cancels the download first and closes once step 2 has ended.
    if (DownloadState > 0) {
        DownloadState = 2;
        closeWhenDone_ = true;
        e->ignore();
        return;
    }
    SetUpdateProgressDisplay(nullptr);
    e->accept();
}

}  // namespace vantrel
