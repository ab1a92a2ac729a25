/*
 * Sets Qt controls from code so that their handlers run before the setter returns, and connects
 * those handlers. The text setters rely on textChanged, which Qt emits itself; the option, check
 * box and list setters emit clicked or activated by hand, because Qt's own state setters do not.
 */
#include "toolkit/controls.h"

#include <QButtonGroup>

#include "core/text.h"

namespace vantrel {

bool SetText(QLineEdit* box, const QString& text) {
    if (!box || box->text() == text) return false;
    box->setText(text);  // emits textChanged once
    return true;
}

bool SetText(QLineEdit* box, const std::string& langText) { return SetText(box, ToQ(langText)); }

bool SetText(QPlainTextEdit* box, const QString& text) {
    // setPlainText resets the cursor and the undo history, so equal text must not reach it.
    if (!box || box->toPlainText() == text) return false;
    box->setPlainText(text);  // emits textChanged once
    return true;
}

bool SetOptionValue(QRadioButton* button, bool chosen) {
    if (!button) return false;
    if (!chosen) {
        if (!button->isChecked()) return false;
        // An exclusive group does not let its chosen button go; lift the rule for the moment.
        QButtonGroup* group = button->group();
        const bool groupExclusive = group && group->exclusive();
        // Without a group, buttons of one parent are held by autoExclusive, on by default for
        // radio buttons, so it is lifted too and then restored.
        const bool autoExclusive = button->autoExclusive();
        if (groupExclusive) group->setExclusive(false);
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(autoExclusive);
        if (groupExclusive) group->setExclusive(true);
        // toggled has fired but clicked has not, which is what false reports.
        return false;
    }
    if (button->isChecked()) return false;
    // The state changes before the click, so the handler already sees the new choice.
    button->setChecked(true);
    emit button->clicked(true);
    return true;
}

int CheckValue(const QCheckBox* box) {
    if (!box) return 0;
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

bool SetCheckValue(QCheckBox* box, int value) {
    if (!box || value < 0 || value > 2 || CheckValue(box) == value) return false;
    // The box stays tristate afterwards, so the user's clicks can reach grey too.
    if (value == 2) box->setTristate(true);
    box->setCheckState(value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked);
    // The signal carries true for 1 alone; CheckValue tells 0 from 2.
    emit box->clicked(value == 1);
    return true;
}

QMetaObject::Connection OnChange(QLineEdit* box, std::function<void()> handler) {
    // An empty handler would throw when called, so it is never connected.
    if (!box || !handler) return {};
    return QObject::connect(box, &QLineEdit::textChanged, box, [h = std::move(handler)](const QString&) { h(); });
}

QMetaObject::Connection OnChange(QPlainTextEdit* box, std::function<void()> handler) {
    if (!box || !handler) return {};
    return QObject::connect(box, &QPlainTextEdit::textChanged, box, [h = std::move(handler)] { h(); });
}

QMetaObject::Connection OnClick(QAbstractButton* button, std::function<void()> handler) {
    if (!button || !handler) return {};
    return QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)](bool) { h(); });
}

bool SetListIndex(QComboBox* box, int index) {
    if (!box || index < -1 || index >= box->count()) return false;
    box->setCurrentIndex(index);
    // The index is read back because a currentIndexChanged handler may have moved the selection.
    Q_EMIT box->activated(box->currentIndex());
    return true;
}

QMetaObject::Connection OnClick(QComboBox* box, std::function<void()> handler) {
    // currentIndexChanged would stay silent when the same entry is picked again.
    return QObject::connect(box, &QComboBox::activated, box, [h = std::move(handler)](int) { h(); });
}

}  // namespace vantrel
