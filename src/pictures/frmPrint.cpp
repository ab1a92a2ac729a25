#include "pictures/frmPrint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "pictures/frmPic.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"
#include "toolkit/printer.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

int Px(double twips) { return static_cast<int>(RoundHalfEven(TwipsToPixelsX(twips))); }
int Py(double twips) { return static_cast<int>(RoundHalfEven(TwipsToPixelsY(twips))); }

// The source box: the picture area of CurrentPicture (null when there is none).
PictureBox* SourceBox() {
    frmPic* pic = CurrentPicture.data();
    return pic ? pic->Picture1 : nullptr;
}

}  // namespace

frmPrint::frmPrint(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(ToQ(L("Seleção de impressora")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(Px(6510), Py(3780));

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(Px(120), Py(120), Px(4935), Combo1->sizeHint().height());
    PreviewFrame = new QFrame(this);
    PreviewFrame->setObjectName(QStringLiteral("PreviewFrame"));
    PreviewFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    PreviewFrame->setLineWidth(1);
    PreviewFrame->setGeometry(Px(240), Py(600), Px(2175), Py(2175));
    Picture1 = new PictureBox(PreviewFrame);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->SetAutoRedraw(true);
    Check1 = new QCheckBox(this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(Px(120), Py(3000), Px(330), Py(300));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(Px(480), Py(2970), Px(5895), Py(315));
    Check2 = new QCheckBox(this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setGeometry(Px(120), Py(3390), Px(330), Py(300));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(Px(480), Py(3360), Px(5895), Py(315));
    Command1 = new QPushButton(ToQ(L("Imprimir")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(Px(5280), Py(120), Px(1095), Py(495));
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(Px(5280), Py(840), Px(1095), Py(375));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    // Load.
    TranslateForm(this);
    const std::vector<std::string> printers = PrinterNames();
    for (const std::string& name : printers) ListAdd(Combo1, name);
    if (printers.empty()) {
        LangMsgBox(L("Impressora não encontrada"), mb::Exclamation);
        return;
    }
    const std::string current = CurrentPrinter();
    for (int i = 0; i < Combo1->count(); ++i)
        if (ListGet(Combo1, i) == current) Combo1->setCurrentIndex(i);
    if (frmPic* pic = CurrentPicture.data()) {
        Text1->setText(PathToQ(GetPathFileName(pic->filename)));
        Text2->setText(ToQ(GetPathFileName(pic->Source)));
    }
    // Only "1" ticks a line; any other stored value leaves it unticked.
    Check1->setChecked(GetSettingValue("PrintL1", "1") == "1");
    Check2->setChecked(GetSettingValue("PrintL2", "1") == "1");
    loaded_ = true;
    saveStates_ = true;
    DrawPreview();
}

void frmPrint::DrawPreview() {
    PictureBox* source = SourceBox();
    const int sw = source ? source->PixelWidth() : 0, sh = source ? source->PixelHeight() : 0;
    if (sw <= 0 || sh <= 0) {
        // A picture with a side of 0 has no proportion: the preview stays empty.
        PreviewFrame->hide();
        return;
    }
    const double r = static_cast<double>(sw) / sh;
    const int cw = Combo1->width();
    const int ph = Py(2175);
    const int w = std::min(cw, static_cast<int>(RoundHalfEven((ph - 2) * r + 2)));
    const int h = static_cast<int>(RoundHalfEven((w - 2) / r)) + 2;
    const int left = static_cast<int>(Combo1->x() + (cw - w) * 0.5);
    const int b = Combo1->y() + Combo1->height();
    const int top = static_cast<int>(b + (Check1->y() - b - h) * 0.5);
    PreviewFrame->setGeometry(left, top, w, h);
    Picture1->setGeometry(1, 1, std::max(1, w - 2), std::max(1, h - 2));
    Picture1->SetPictureSize(std::max(1, w - 2), std::max(1, h - 2));
    Picture1->Cls();
    Picture1->Print(L("Carregando imagem..."));
    Ui().Yield();
    StretchPicture(*source, *Picture1, 0, 0, sw, sh, 0, 0, w - 2, h - 2, rop::SrcCopy);
    Picture1->Refresh();
}

int frmPrint::exec() {
    if (!loaded_) return QDialog::Rejected;
    return QDialog::exec();
}

void frmPrint::Command1_Click() {
    const std::vector<std::string> printers = PrinterNames();
    if (printers.empty()) {
        reject();
        return;
    }
    const std::string chosen = Combo1->currentIndex() >= 0 ? ListGet(Combo1, Combo1->currentIndex()) : std::string();
    for (const std::string& name : printers)
        if (name == chosen) SetCurrentPrinter(name);
    hide();
    Ui().Yield();
    SetStatusText(L("Imprimindo..."));
    Ui().Yield();

    PictureBox* source = SourceBox();
    const int sw = source ? source->PixelWidth() : 0, sh = source ? source->PixelHeight() : 0;
    if (sw <= 0 || sh <= 0) {
        // Nothing to print: no page goes out and nothing claims it did.
        SetStatusText("");
        accept();
        return;
    }
    // The lines as the user reads them in the boxes (a file name may hold any character).
    QString text;
    if (Check1->isChecked()) text = Text1->text();
    if (Check2->isChecked()) text += QStringLiteral("\r\n") + Text2->text();

    const std::string printer = CurrentPrinter();
    PrintJob job(printer, PdfNameFor(CurrentPicture ? CurrentPicture->filename : std::string()));
    if (job.Cancelled()) {
        SetStatusText("");
        accept();
        return;
    }
    job.SetOrientation(orientation::Portrait);
    const double t = text.isEmpty() ? 0.0 : job.TextHeight(text);
    const double r = static_cast<double>(sw) / sh;
    const double R = job.ScaleWidth() / (job.ScaleHeight() - t);
    if (r > R) job.SetOrientation(orientation::Landscape);
    double h = job.ScaleHeight() - t;
    double w = h * r;
    if (job.ScaleWidth() < static_cast<float>(w)) {
        w = job.ScaleWidth();
        h = w / r;
    }
    job.DrawImage(source->image(), 0, 0, w, h);
    if (!text.isEmpty()) {
        job.SetCurrentY(std::min(h, job.ScaleHeight() - t));
        job.PrintText(text);
    }
    const bool ok = job.End();
    Ui().Yield();
    if (ok) {
        SetStatusText(L("Impressão terminada"));
    } else {
        SetStatusText("");
        LangMsgBox(job.ErrorText().empty() ? L("Falha ao imprimir em ") + printer : job.ErrorText(), mb::Exclamation);
    }
    accept();
}

void frmPrint::done(int result) {
    if (saveStates_) {
        SaveSettingValue("PrintL1", Check1->isChecked() ? "1" : "0");
        SaveSettingValue("PrintL2", Check2->isChecked() ? "1" : "0");
    }
    QDialog::done(result);
}

void PrintPictureCommand(QWidget* owner) {
    frmPic* active = ActivePicture();
    CurrentPicture = active;
    if (!active) return;
    frmPrint dlg(owner);
    dlg.exec();
}

}  // namespace vantrel
