#include "toolkit/appsetup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/supportlib.h"

namespace vantrel {

bool PrepareApplication(QApplication& app) {
    // Qt's own dialogs and widgets speak the program's language (its month names, its MIME type
    // names); the numbers the program reads and writes keep the system's regional format
    // (RegionalLocale), which this does not change.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto* qtTexts = new QTranslator(&app);
    const bool translated =
        qtTexts->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QApplication::installTranslator(qtTexts);
    if (!translated) delete qtTexts;
    const QIcon icon(QString::fromStdString(ProgramFolder() + "icons/vnwbra.png"));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    return translated;
}

}  // namespace vantrel
