#include "toolkit/textboxes.h"

#include <QEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>

#include "core/oldsem.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "toolkit/frmConversion.h"

namespace vantrel {

int16_t ConversionKind = 0;
QPointer<QLineEdit> ConversionTextBox;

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

namespace {
void SelectAllQ(const QString& text, QLineEdit* box) {
    if (!box) return;
    box->setText(text);
    box->setSelection(0, static_cast<int>(text.size()));
}
}  // namespace

void SelectAllText(const std::string& value, QLineEdit* box) { SelectAllQ(ToQ(value).trimmed(), box); }

void SelectAllPath(const std::string& path, QLineEdit* box) { SelectAllQ(PathToQ(path).trimmed(), box); }

std::string RegionalNumberText(double value) {
    QLocale loc = QLocale::system();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return FromQ(loc.toString(value, 'g', 15));
}

void SelectAllText(double value, QLineEdit* box) { SelectAllText(RegionalNumberText(value), box); }

void SelectAllSingle(float value, QLineEdit* box) { SelectAllText(SingleTextExact(value), box); }

namespace {

// Watches one numeric box for the Shift-release that opens the conversion tool.
class ConversionClickFilter final : public QObject {
public:
    ConversionClickFilter(QLineEdit* box, int16_t kind) : QObject(box), box_(box), kind_(kind) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == box_ && e->type() == QEvent::MouseButtonRelease) {
            const auto* me = static_cast<QMouseEvent*>(e);
            if (me->modifiers() == Qt::ShiftModifier) {
                ConversionKind = kind_;
                ShowConversionTool(box_);
            }
        }
        return false;
    }

private:
    QLineEdit* box_;
    int16_t kind_;
};

}  // namespace

void ShowConversionTool(QLineEdit* box) {
    ConversionTextBox = box;
    CloseMenuConversion();
    frmConversion dlg(box ? box->window() : nullptr, ConversionTextBox.data());
    RunConversionModal(dlg);
}

void EnableConversionClick(QLineEdit* box, int16_t kind) {
    if (!box) return;
    box->installEventFilter(new ConversionClickFilter(box, kind));
}

}  // namespace vantrel
