// The print dialog printing pictures to PDF printers: orientation by proportion, the two text
// lines, the line states kept, the printer chosen kept, a failing printer and no printer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <unistd.h>

#include "core/busy.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/frmPic.h"
#include "pictures/frmPrint.h"
#include "pictures/picopen.h"
#include "toolkit/picturebox.h"
#include "toolkit/printer.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page size of a PDF's first page in points.
QSizeF PageSize(const std::string& pdf) {
    const QString info = Tool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Top of a word on the first page (points), -1 when the word is not there.
double WordTop(const std::string& pdf, const QString& word) {
    const QString html = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QString::fromStdString(pdf), QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>") + QRegularExpression::escape(word) + QStringLiteral("<"));
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

struct PrintEnv {
    PictureEnv env;
    PdfPrinters printers;
    explicit PrintEnv(const std::string& name = "print") {
        ScriptedUi().Clear();
        printers.printers = {{L("Escritório"), TempPath(name + "-a.pdf")}, {"Sala", TempPath(name + "-b.pdf")}};
        SetPrinterProvider(&printers);
        SaveSettingValue("PrintL1", "1");
        SaveSettingValue("PrintL2", "1");
    }
    ~PrintEnv() {
        SetPrinterProvider(nullptr);
        CurrentPicture = nullptr;
        ScriptedUi().Clear();
    }
};

// A red picture w x h made current, with its file name and source.
frmPic* RedPicture(int w, int h) {
    frmPic* pic = OpenPicture("", 1, false);
    pic->Picture1->SetPictureSize(w, h);
    pic->Picture1->SetAutoRedraw(true);
    pic->Picture1->SetBackColor(0x0000FF);
    pic->Picture1->Cls();
    pic->PicSet();
    pic->filename = "/mapas/mapa.bmp";
    pic->Source = "/dados/fonte.map";
    CurrentPicture = pic;
    return pic;
}

// Prints with the given line states on the first printer; returns its PDF.
std::string PrintWith(PrintEnv& e, bool line1, bool line2) {
    frmPrint dlg;
    EXPECT_TRUE(dlg.Loaded());
    dlg.Check1->setChecked(line1);
    dlg.Check2->setChecked(line2);
    dlg.Combo1->setCurrentIndex(0);
    dlg.Command1_Click();
    return e.printers.printers[0].second;
}

}  // namespace

TEST(FrmPrint, LoadFillsPrintersTextsAndPreview) {
    PrintEnv e;
    RedPicture(200, 100);
    frmPrint dlg;
    ASSERT_TRUE(dlg.Loaded());
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Seleção de impressora"));
    ASSERT_EQ(dlg.Combo1->count(), 2);
    EXPECT_EQ(dlg.Combo1->itemText(0), QString::fromUtf8("Escritório"));
    EXPECT_EQ(dlg.Combo1->currentIndex(), 0) << "the default printer";
    EXPECT_EQ(dlg.Text1->text(), QStringLiteral("mapa.bmp"));
    EXPECT_EQ(dlg.Text2->text(), QStringLiteral("fonte.map"));
    EXPECT_TRUE(dlg.Check1->isChecked());
    EXPECT_TRUE(dlg.Command1->isDefault());
    // The preview keeps the 2:1 proportion within its design height, centred under the list and
    // between the list and the first check box.
    const QRect p = dlg.PreviewFrame->geometry();
    EXPECT_LE(p.width(), dlg.Combo1->width());
    EXPECT_GT(p.width(), 200);
    EXPECT_NEAR(double(p.width() - 2) / (p.height() - 2), 2.0, 0.05);
    EXPECT_EQ(p.left(), dlg.Combo1->x() + (dlg.Combo1->width() - p.width()) / 2);
    const int below = dlg.Combo1->y() + dlg.Combo1->height();
    EXPECT_LE(std::abs((p.top() - below) - (dlg.Check1->y() - (p.top() + p.height()))), 1);
    const QImage preview = dlg.Picture1->image();
    EXPECT_EQ(preview.pixel(preview.width() / 2, preview.height() / 2) & 0xFFFFFF, 0xFF0000u) << "red in the preview";
    dlg.show();
    dlg.grab().save(QString::fromStdString(ArtifactDir() + "/frmPrint.png"));
}

TEST(FrmPrint, WidePicturePrintsLandscapeTallOnePortrait) {
    PrintEnv e("orient");
    RedPicture(400, 200);
    const std::string pdf = PrintWith(e, true, true);
    const QSizeF wide = PageSize(pdf);
    EXPECT_GT(wide.width(), wide.height()) << "2:1 with both lines: landscape";
    EXPECT_EQ(FromQ(ToQ(StatusText())), L("Impressão terminada"));
    // The first page as a picture: red where the picture was printed.
    const QString png = QString::fromStdString(ArtifactDir() + "/frmPrint-page");
    Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("30"),
                                      QStringLiteral("-singlefile"), QString::fromStdString(pdf), png});
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    const QRgb c = page.pixel(page.width() / 4, page.height() / 3);
    EXPECT_GT(qRed(c), 200);
    EXPECT_LT(qGreen(c), 60);

    CloseAllPictures();
    RedPicture(100, 200);
    const QSizeF tall = PageSize(PrintWith(e, true, true));
    EXPECT_LT(tall.width(), tall.height()) << "1:2: portrait";
}

TEST(FrmPrint, OnlyTheSecondLineStartsWithAnEmptyLine) {
    PrintEnv e("lines");
    RedPicture(300, 200);
    const std::string pdf = e.printers.printers[0].second;
    PrintWith(e, true, true);
    const double line1Both = WordTop(pdf, QStringLiteral("mapa.bmp"));
    const double line2Both = WordTop(pdf, QStringLiteral("fonte.map"));
    ASSERT_GT(line1Both, 0);
    ASSERT_GT(line2Both, line1Both);
    PrintWith(e, false, true);
    EXPECT_LT(WordTop(pdf, QStringLiteral("mapa.bmp")), 0);
    EXPECT_NEAR(WordTop(pdf, QStringLiteral("fonte.map")), line2Both, 0.5) << "below an empty first line";
    PrintWith(e, true, false);
    EXPECT_LT(WordTop(pdf, QStringLiteral("fonte.map")), 0);
}

TEST(FrmPrint, LineStatesAndTheChosenPrinterComeBack) {
    PrintEnv e("states");
    RedPicture(100, 100);
    {
        frmPrint dlg;
        dlg.Check1->setChecked(false);
        dlg.Command2->click();  // cancel: the states are kept all the same
    }
    EXPECT_EQ(GetSettingValue("PrintL1", ""), "0");
    {
        frmPrint dlg;
        EXPECT_FALSE(dlg.Check1->isChecked());
        EXPECT_TRUE(dlg.Check2->isChecked());
        dlg.Combo1->setCurrentIndex(1);
        dlg.Command1_Click();
    }
    EXPECT_EQ(CurrentPrinter(), "Sala");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(e.printers.printers[1].second)));
    {
        frmPrint dlg;
        EXPECT_EQ(dlg.Combo1->currentIndex(), 1) << "the printer chosen stays current";
    }
    SaveSettingValue("PrintL1", "x");
    frmPrint dlg;
    EXPECT_FALSE(dlg.Check1->isChecked()) << "a stored value other than 1 leaves the box unticked";
}

TEST(FrmPrint, FailingPrinterSaysSoAndNoPrinterClosesTheDialog) {
    PrintEnv e("fail");
    RedPicture(100, 50);
    e.printers.printers = {{"Quebrada", TempPath("sem pasta/x.pdf")}};
    SetPrinterProvider(&e.printers);
    SetStatusText("");
    PrintWith(e, true, true);
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(StatusText(), L("Impressão terminada"));

    ScriptedUi().Clear();
    e.printers.printers.clear();
    SetPrinterProvider(&e.printers);
    SaveSettingValue("PrintL1", "1");
    frmPrint dlg;
    EXPECT_FALSE(dlg.Loaded());
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Impressora não encontrada");
    EXPECT_EQ(ScriptedUi().prompts.back().flags, 48);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(GetSettingValue("PrintL1", ""), "1") << "the states are not overwritten";
}

TEST(FrmPrint, PrintCommandWithoutAPictureDoesNothing) {
    PrintEnv e("none");
    PrintPictureCommand(nullptr);
    EXPECT_EQ(CurrentPicture.data(), nullptr);
    EXPECT_TRUE(ScriptedUi().prompts.empty());
}

TEST(FrmPrint, TheNameLinePrintsAnyCharacterOfTheFileName) {
    PrintEnv e("name");
    frmPic* pic = RedPicture(100, 200);
    pic->filename = "/mapas/Área de Trabalho/Vista Łódź São Paulo.bmp";
    const std::string pdf = PrintWith(e, true, false);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    const QString text = Tool(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QString::fromUtf8("Vista Łódź São Paulo.bmp"))) << text.toStdString();
}

TEST(FrmPrint, AnOldPdfStaysWholeWhenThePrintCannotReplaceIt) {
    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    PrintEnv e("keep");
    RedPicture(100, 50);
    const std::string folder = TempPath("Área de Trabalho/somente leitura/");
    const std::string pdf = folder + "vista.pdf";
    ASSERT_TRUE(WriteFileBytes(pdf, "old"));
    QFile::setPermissions(PathToQ(folder), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    e.printers.printers = {{"Quebrada", pdf}};
    SetPrinterProvider(&e.printers);
    PrintWith(e, true, true);
    QFile::setPermissions(PathToQ(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("somente leitura/vista.pdf"), std::string::npos)
        << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(ReadFileBytes(pdf), "old");
    EXPECT_NE(StatusText(), L("Impressão terminada"));
}

// A picture with a pixel of its own at every place (coded by its position) printed to a PDF:
// the file holds it losslessly at its own size, and the page keeps at least 10 mm of margin,
// as does a text page of the same printer.
TEST(FrmPrint, APdfHoldsThePicturesOwnPixelsInsideTheMargins) {
    PrintEnv e("lossless");
    frmPic* pic = RedPicture(240, 180);
    QImage coded(240, 180, QImage::Format_RGB32);
    for (int y = 0; y < coded.height(); ++y)
        for (int x = 0; x < coded.width(); ++x) coded.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 255));
    pic->Picture1->image() = coded;
    pic->PicSet();
    const std::string pdf = PrintWith(e, true, true);
    const QString list = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QString::fromStdString(pdf)});
    ASSERT_FALSE(list.isEmpty()) << "pdfimages (poppler-utils) runs";
    EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("\\n\\s*1\\s+0\\s+image\\s+240\\s+180\\s")))) << list.toStdString();
    EXPECT_FALSE(list.contains(QStringLiteral("jpeg"))) << list.toStdString();
    const QString stem = QString::fromStdString(ArtifactDir() + "/pdf-image");
    Tool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                       QStringLiteral("1"), QString::fromStdString(pdf), stem});
    const QImage extracted = QImage(stem + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(extracted.size(), coded.size());
    int differ = 0;
    for (int y = 0; y < coded.height(); ++y)
        for (int x = 0; x < coded.width(); ++x) differ += extracted.pixel(x, y) != coded.pixel(x, y);
    EXPECT_EQ(differ, 0) << "the picture's own pixels";

    // No ink within 10 mm of any edge: rendered at 72 dpi, 10 mm is 28.3 px.
    auto inkNearEdges = [](const std::string& file, const QString& name) {
        const QString png = QString::fromStdString(ArtifactDir() + "/") + name;
        Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"),
                                          QString::fromStdString(file), png});
        const QImage page(png + QStringLiteral(".png"));
        if (page.isNull()) return -1;
        const int m = 28;
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const bool edge = x < m || y < m || x >= page.width() - m || y >= page.height() - m;
                if (edge && qGray(page.pixel(x, y)) < 250) ++ink;
            }
        return ink;
    };
    EXPECT_EQ(inkNearEdges(pdf, QStringLiteral("pdf-picture-page")), 0);
    // A text page of the same printer, its lines down to the page's end.
    {
        PrintJob job(e.printers.printers[1].first);
        for (int i = 0; i < 200; ++i) job.PrintText(QString::fromUtf8("Relatório linha %1 ").arg(i).repeated(6));
        ASSERT_TRUE(job.End());
    }
    EXPECT_EQ(inkNearEdges(e.printers.printers[1].second, QStringLiteral("pdf-report-page")), 0);

    // The margins to the tenth of a millimetre: at 254 dpi 10 mm is exactly 100 pixels, and the
    // printable area's own edge (its first and last row and column of ink) is at or beyond them.
    auto inkBox = [](const std::string& file, const QString& name) {
        const QString png = QString::fromStdString(ArtifactDir() + "/") + name;
        Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("254"),
                                          QStringLiteral("-singlefile"), QString::fromStdString(file), png});
        const QImage page(png + QStringLiteral(".png"));
        QRect box;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 250) box |= QRect(x, y, 1, 1);
        return std::pair{page.size(), box};
    };
    for (const auto& [file, name] : {std::pair{pdf, QStringLiteral("pdf-picture-page-254")},
                                     std::pair{e.printers.printers[1].second, QStringLiteral("pdf-report-page-254")}}) {
        SCOPED_TRACE(name.toStdString());
        const auto [size, box] = inkBox(file, name);
        ASSERT_FALSE(size.isEmpty());
        ASSERT_FALSE(box.isEmpty()) << "the page shows something";
        EXPECT_GE(box.left(), 100);
        EXPECT_GE(box.top(), 100);
        EXPECT_LE(box.right(), size.width() - 1 - 100);
        EXPECT_LE(box.bottom(), size.height() - 1 - 100);
    }
}
