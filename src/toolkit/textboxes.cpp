#include "toolkit/textboxes.h"

#include <QLineEdit>
#include <QLocale>
#include <QPalette>

#include "core/oldsem.h"
#include "core/sysprobe.h"
#include "core/text.h"

namespace vantrel {

double CheckNumericBox(double minimum, double maximum, QLineEdit* box) {
    double value = 0;
    if (box) {
        bool ok = false;
        value = ParseLocaleNumber(FromQ(box->text()), &ok);
        if (!ok) value = 0;
        const bool outside = value < minimum || value > maximum;
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, outside ? QColor(255, 0, 0) : QColor(0, 0, 0));
        box->setPalette(pal);
    }
    return VarMax(VarMin(value, maximum), minimum);
}

void SelectAllText(const std::string& value, QLineEdit* box) {
    if (!box) return;
    const QString text = ToQ(value).trimmed();
    box->setText(text);
    box->setSelection(0, static_cast<int>(text.size()));
}

void SelectAllText(double value, QLineEdit* box) {
    QLocale loc = QLocale::system();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    SelectAllText(FromQ(loc.toString(value, 'g', 15)), box);
}

}  // namespace vantrel
