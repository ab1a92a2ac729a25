#pragma once
// The named controls the live-position dialogs are built from: each takes its object name (the
// name the form's code, its tests and the layout audit find it by) and its text in the
// program's language.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <string>

#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel::liveforms {

inline QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(ToQ(L(text)), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

inline QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
    auto* box = new QCheckBox(ToQ(L(text)), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A command button that Enter in a text box does not press.
inline QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(ToQ(L(text)), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Says in the one message box that count lines (1 or more) of the file at path were passed over,
// and why (a language text beginning ": ").
inline void TellIgnoredLines(int count, const std::string& path, const std::string& why) {
    LangMsgBox(std::to_string(count) +
                   (count == 1 ? L(" linha de ") + PathShown(path) + L(" foi ignorada")
                               : L(" linhas de ") + PathShown(path) + L(" foram ignoradas")) +
                   why,
               mb::Exclamation);
}

}  // namespace vantrel::liveforms
