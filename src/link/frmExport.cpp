/*
 * Dialog that asks for the resolution and destination of a profile export but exports nothing
 * itself. The constructor builds the controls, connects them and then loads the earlier choices.
 * OK leaves the answer in the shared ExportRecords and BusyState, which the caller reads once the
 * dialog is accepted.
 */
#include "link/frmExport.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "link/propagation.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

frmExport::frmExport(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(ToQ(L("Exportar perfil")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(static_cast<int>(TwipsToPixelsX(5190)), static_cast<int>(TwipsToPixelsY(2820)));
    const int w = width();
    Frame2 = new QGroupBox(ToQ(L("Resolução")), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(8, 6, w / 2 - 12, 110);
    Frame1 = new QGroupBox(ToQ(L("Destino")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(w / 2 + 4, 6, w / 2 - 12, 110);
    const char* res[2] = {"Original", "Personalizado"};
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(ToQ(L(res[i])), Frame2);
        o->setObjectName(QStringLiteral("Option2"));
        o->setGeometry(8, 20 + i * 22, Frame2->width() - 16, 20);
        Option2.Add(i, o);
    }
    Label1 = new QLabel(ToQ(L("Número de registros")), Frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 66, Frame2->width() - 16, 18);
    Text1 = new QLineEdit(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(8, 84, 70, 20);
    Text1->setEnabled(false);
    const char* dest[3] = {"VNpath", "Bloco de Notas", "Google Earth"};
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(ToQ(L(dest[i])), Frame1);
        o->setObjectName(QStringLiteral("Option1"));
        o->setGeometry(8, 20 + i * 22, Frame1->width() - 16, 20);
        Option1.Add(i, o);
    }
    Command1 = new QPushButton(ToQ(L("OK")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command1->setGeometry(w / 2 - 40, height() - 34, 80, 26);
    // Checked before the handlers are connected, so Option2_Click does not run; Text1 was disabled
    // by hand above to match.
    Option2(0)->setChecked(true);
    // A change of choice raises toggled twice, for the button going off and the one going on; only
    // the latter counts.
    Option1.Connect(&QRadioButton::toggled, [this](int i, bool on) {
        if (on) Option1_Click(i);
    });
    Option2.Connect(&QRadioButton::toggled, [this](int, bool) { Option2_Click(); });
    OnClick(Command1, [this] { Command1_Click(); });

    // Loading.
    TranslateForm(this);
    // The limits keep a stray setting a valid button index: a stored 7 selects 2.
    const int chosen = static_cast<int>(std::clamp(Val(GetSettingValue("pflExport", "0")), 0.0, 2.0));
    // A button that is already checked raises no toggled signal, so the handler is called
    // directly; otherwise Destination would stay unset.
    if (Option1(chosen)->isChecked()) Option1_Click(chosen);
    else SetOptionValue(Option1(chosen), true);
    // Points are one more than intervals: 1000 intervals show as 1001.
    const int points = static_cast<int>(RoundHalfEven(PathProfile[1])) + 1;
    Option2(0)->setText(Option2(0)->text() + " (" + QString::number(points) + ")");
    SelectAllText(std::to_string(ExportRecords != 0 ? ExportRecords : points), Text1);
    if (ExportRecords > 0) SetOptionValue(Option2(1), true);
}

void frmExport::Option1_Click(int index) {
    // Destinations count from 1. The choice is saved at once, so it is remembered even if the
    // dialog is cancelled.
    Destination = static_cast<int16_t>(index + 1);
    SaveSettingValue("pflExport", std::to_string(index));
}

void frmExport::Option2_Click() { Text1->setEnabled(Option2(1)->isChecked()); }

void frmExport::Command1_Click() {
    if (Option2(1)->isChecked()) {
        const double typed = Val(FromQ(Text1->text()));
        // Limited before the cast, since a large entry would not fit int16_t: 99999 becomes 2000.
        // The lower limit of 3 also keeps a custom count from being 0, which means original
        // resolution.
        ExportRecords = static_cast<int16_t>(RoundHalfEven(std::clamp(std::isfinite(typed) ? typed : 0.0, 3.0, 2000.0)));
    } else {
        ExportRecords = 0;
    }
    // Set only on OK and before accept(), so the caller finds it when the dialog closes.
    BusyState = Destination;
    accept();
}

void frmExport::keyPressEvent(QKeyEvent* e) {
    // Leaves ExportRecords and BusyState as they were.
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace vantrel
