/*
 * Builds a fixed-size about dialog, fills its labels with version, installation and memory texts,
 * and runs it modally through ShowAbout. The constructor creates the controls, places the window,
 * lets TranslateForm work on it and then writes the run-time texts. A click completed on a link
 * label goes through its onClick to LinkClicked, which opens the label's own text, minimises the
 * owner on success and closes the dialog.
 */
#include "toolkit/frmAbout.h"

#include <langinfo.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "toolkit/fonttable.h"
#include "toolkit/frmSplash.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

// A language text with CR LF breaks as a label's text.
QString LabelText(const std::string& text) {
    QString q = ToQ(text);
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return q;
}

// Aligned to the top because QLabel centres its text vertically by default, which would put a
// one-line title in the middle of its 36-pixel box. The parent owns the label.
QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, int h, bool bold) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    l->setFont(MapFont("MS Sans Serif", 8.25, bold, false));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    QFont f = MapFont("MS Sans Serif", 8.25, true, false);
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    setCursor(Qt::UpArrowCursor);
}

// Nothing turns the colour back, so the text stays red after the release, even one outside the
// label.
void LinkLabel::mousePressEvent(QMouseEvent* e) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    setPalette(pal);
    QLabel::mousePressEvent(e);
}

// A press dragged off the label is cancelled: positions are relative to the label, so on one of
// 355 x 18 a release at y = 20 does nothing. onClick comes last because it may close the window.
void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (rect().contains(e->position().toPoint()) && onClick) onClick();
}

std::string frmAbout::VersionText() {
    // The system the program runs on, and the character set its session really uses (what file
    // names and the terminal are written in).
    std::string t = L("Versão ") + AppVersionText() + "\r\n" + "Linux OS";
    if (UnicodeMode) t += " (Unicode)";
    // The C library owns this text and a later call may overwrite it, so it is copied into t at
    // once; a null or empty answer gives the fixed name.
    const char* codeset = nl_langinfo(CODESET);
    t += std::string(" Session charset=") + (codeset && *codeset ? codeset : "ANSI_X3.4-1968");
    return t;
}

std::string frmAbout::DescriptionText() {
    return AppSubtitle + "\r\n" + " Id=" + AppId + "\r\n" + L(MakerCreditLine) + "\r\n" + "Free Memory:" + "\r\n" +
           MemoryStatusText();
}

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(386, 268);
    setWindowTitle(ToQ(L("Sobre")));

    lblTitle = MakeLabel(this, "lblTitle", 14, 8, 270, 36, true);
    lblVersion = MakeLabel(this, "lblVersion", 14, 48, 355, 32, true);
    lblDescription = MakeLabel(this, "lblDescription", 14, 83, 355, 93, false);
    lblDescription->setWordWrap(true);
    Label1 = new LinkLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 184, 355, 18);
    Label1->setText(QStringLiteral("-"));
    Label2 = new LinkLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(16, 216, 355, 18);
    Label2->setText(QString::fromLatin1(MakerWebPage));
    Label1->onClick = [this] { LinkClicked(Label1); };
    Label2->onClick = [this] { LinkClicked(Label2); };

    cmdOK = new QPushButton(ToQ(L("OK")), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(291, 7, 84, 31);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);  // Esc rejects: the cancel button too

    // Centred on the owner (on the screen without one).
    QRect area;
    // With neither owner nor screen the rectangle stays invalid and the window is not moved. An
    // owner at x = 100, 1000 wide, gives 100 + (1000 - 386) / 2 = 407.
    if (owner)
        area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);

    // Load.
    TranslateForm(this);
    if (owner) setWindowIcon(owner->windowIcon());
    // Read back after TranslateForm, so the program title is added to whatever caption that call
    // left.
    setWindowTitle(windowTitle() + QStringLiteral(" ") + ToQ(AppTitle));
    lblTitle->setText(ToQ(AppTitle));
    lblVersion->setText(LabelText(VersionText()));
    lblDescription->setText(LabelText(DescriptionText()));
}

void frmAbout::LinkClicked(LinkLabel* label) {
    // The page or mail opens first: the main window goes down only when something took it, so
    // that the message of a failed opener is not hidden with it.
    const std::string target = LowerAscii(FromQ(label->text()));
    // An empty answer counts as success; the dialog closes in both cases.
    if (OpenOnDesktop(target).empty())
        if (QWidget* main = parentWidget()) main->showMinimized();
    close();
}

void ShowAbout(QWidget* mainWindow) {
    frmAbout dlg(mainWindow);
    dlg.exec();
}

}  // namespace vantrel
