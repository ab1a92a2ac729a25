#include "toolkit/appsetup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/supportlib.h"

namespace vantrel {

bool PrepareApplication(QApplication& app) {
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
