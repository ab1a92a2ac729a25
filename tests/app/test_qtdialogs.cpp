// Qt's own dialogs as the program shows them: the file picker's dialog over a folder with a
// subfolder, a small picture and a file of no known kind, and a Yes/No/Cancel message box. Their
// texts are Portuguese (a folder's kind "Pasta", dates dd/MM/yyyy, the buttons "Sim", "Não",
// "Cancelar") whatever the system's language, and every header and cell is shown whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTreeView>

#include <memory>

#include "core/dialogs.h"
#include "core/lang.h"
#include "core/paths.h"
#include "testsupport.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"

namespace vantrel {
namespace {

TEST(QtDialogs, TheFileDialogAndMessageBoxesSpeakPortugueseAndShowTheirTextsWhole) {
    // Everything below depends on this call having run first, since the test reads the finished
    // texts of the dialogs.
    PrepareApplication(*qApp);
    const QString folder = QString::fromStdString(test::TempDir() + "/Área de Trabalho/diálogo");
    ASSERT_TRUE(QDir().mkpath(folder + "/Subpasta com nome longo"));
    {
        // The inner block closes the files at its end, so their bytes are on disk at full length
        // before the dialog lists the folder.
        QFile bmp(folder + "/mapa.bmp");
        ASSERT_TRUE(bmp.open(QIODevice::WriteOnly));
        // Eight rows of 24 bytes make 192 bytes of pixels; the resize then sets the file's length
        // to 668, with zeros after the picture's own bytes.
        std::string bytes = test::Bmp24(8, 8, [](int, int) { return 0x336699u; });
        bytes.resize(668, '\0');
        bmp.write(bytes.data(), static_cast<qint64>(bytes.size()));
        QFile other(folder + "/dados.xyz");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("?");
        // 126.62 KiB, a size with decimals.
        QFile big(folder + "/grande.dat");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 129656 / 1024 is 126.617, which rounds to the two decimals expected below.
        big.write(QByteArray(129656, 'x'));
    }
    const std::unique_ptr<QFileDialog> dlg =
        MakeOpenFileDialog(PathFromQ(folder), "", L("Todos os arquivos"), "*.*", L("Abrir"), "");
    dlg->setViewMode(QFileDialog::Detail);
    dlg->resize(760, 420);
    dlg->show();
    // The detail list is found by the object name that Qt's own dialog gives it. A dialog drawn by
    // the platform has no such child, and the test would stop here.
    auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // Until the folder has been read and its four entries listed.
    QElapsedTimer clock;
    // The file system model reads the folder on another thread and delivers rows through the event
    // loop, so waiting without processing events would never see them. The limit is ten seconds.
    clock.start();
    while (view->model()->rowCount(view->rootIndex()) < 4 && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The row count can reach four while other events are still queued; these extra rounds let
    // them arrive before widths are measured.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    // Also catches a wait that ran out of time.
    ASSERT_EQ(model->rowCount(root), 4);
    const QFontMetrics fm(view->font());
    const QFontMetrics hm(view->header()->font());
    bool folderRow = false;
    // Anchored at both ends, so a one-digit day, a two-digit year or trailing seconds fail.
    const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d \\d\\d:\\d\\d$"));
    for (int c = 0; c < 4; ++c) {
        const QString head = model->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(view->columnWidth(c), hm.horizontalAdvance(head)) << "header " << head.toStdString() << " cut";
    }
    // Rows are recognised by name, because their order follows the view's sorting.
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QString name = model->index(r, 0, root).data().toString();
        const QString kind = model->index(r, 2, root).data().toString();
        const QString when = model->index(r, 3, root).data().toString();
        SCOPED_TRACE(name.toStdString());
        // Sizes with the decimal comma of the program's locale.
        if (name == QLatin1String("grande.dat")) {
            EXPECT_EQ(model->index(r, 1, root).data().toString(), QStringLiteral("126,62 KiB"));
        }
        if (name.startsWith(QLatin1String("Subpasta"))) {
            // Without this flag the test would pass even if no row had matched the folder's name
            // and its kind was never compared.
            folderRow = true;
            EXPECT_EQ(kind, QStringLiteral("Pasta"));
        }
        EXPECT_NE(kind, QStringLiteral("Folder"));
        EXPECT_TRUE(date.match(when).hasMatch()) << when.toStdString();
        // Starts at 1: the name column is checked for its header only, not for its cells.
        for (int c = 1; c < 4; ++c) {
            const QString text = model->index(r, c, root).data().toString();
            EXPECT_GE(view->columnWidth(c), fm.horizontalAdvance(text)) << "column " << c << " cuts " << text.toStdString();
        }
    }
    EXPECT_TRUE(folderRow);
    const QImage shot = dlg->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveArtifact(shot, "qtdialogs_file_dialog.png"));
    dlg->hide();

    const std::unique_ptr<QMessageBox> box = MakeMessageBox(L("Gravar as alterações ?"), mb::YesNoCancel + mb::Question, "Vantrel");
    box->show();
    // Lets the box finish its layout, so that the button widths read below are the shown ones.
    QApplication::processEvents();
    QStringList buttons;
    for (QAbstractButton* b : box->buttons()) {
        QString t = b->text();
        // remove() changes t itself, so the mnemonic mark is gone from the list and from the width
        // measured next: "&Sim" counts as "Sim".
        buttons << t.remove(QLatin1Char('&'));
        EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(t)) << t.toStdString();
    }
    // The order of the buttons depends on the platform's style; sorting makes the comparison
    // independent of it.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("Cancelar"), QStringLiteral("Não"), QStringLiteral("Sim")}));
    EXPECT_TRUE(test::SaveArtifact(box->grab().toImage(), "qtdialogs_message_box.png"));
    box->hide();
    // The default locale belongs to the whole process, so later tests would otherwise format
    // numbers and dates with the one used here.
    QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace vantrel
