#include "toolkit/translateform.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QWidget>

#include "core/lang.h"
#include "core/text.h"

namespace vantrel {

namespace {

const QString kMarker = QStringLiteral("$!");

// Check boxes, command and option buttons, frames, windows and the main window: the controls
// whose caption is theirs to set and read.
bool HasOwnCaption(QObject* o) {
    if (qobject_cast<QAbstractButton*>(o) || qobject_cast<QGroupBox*>(o)) return true;
    if (qobject_cast<QMenu*>(o)) return false;
    auto* w = qobject_cast<QWidget*>(o);
    return w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w) || qobject_cast<QMainWindow*>(w) ||
                 qobject_cast<QDialog*>(w));
}

// The caption of any control that has one (buttons, frames, labels, menus, actions, windows).
bool Caption(QObject* o, QString& out) {
    if (auto* a = qobject_cast<QAction*>(o)) return out = a->text(), true;
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return out = b->text(), true;
    if (auto* g = qobject_cast<QGroupBox*>(o)) return out = g->title(), true;
    if (auto* l = qobject_cast<QLabel*>(o)) return out = l->text(), true;
    if (auto* m = qobject_cast<QMenu*>(o)) return out = m->title(), true;
    auto* w = qobject_cast<QWidget*>(o);
    if (w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))) return out = w->windowTitle(), true;
    return false;
}

void SetCaption(QObject* o, const QString& s) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->setText(s);
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(s);
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(s);
    if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(s);
    if (auto* m = qobject_cast<QMenu*>(o)) return m->setTitle(s);
    auto* w = qobject_cast<QWidget*>(o);
    if (w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))) w->setWindowTitle(s);
}

bool ToolTip(QObject* o, QString& out) {
    if (auto* a = qobject_cast<QAction*>(o)) return out = a->toolTip(), true;
    if (auto* w = qobject_cast<QWidget*>(o)) return out = w->toolTip(), true;
    return false;
}

void SetToolTip(QObject* o, const QString& s) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->setToolTip(s);
    if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(s);
}

bool IsMarked(const QString& s) { return s.size() > 2 && s.startsWith(kMarker); }

QString Decoded(const QString& marked) { return ToQ(DecodeText(FromQ(marked.mid(2)))); }

// Controls whose font the language layer adjusts instead of setting their caption.
bool TakesFontFix(QObject* o) {
    return qobject_cast<QLabel*>(o) || qobject_cast<QListWidget*>(o) || qobject_cast<QComboBox*>(o) ||
           o->inherits("QLineEdit") || o->inherits("QTextEdit") || o->inherits("QPlainTextEdit") ||
           o->inherits("vantrel::PictureBox");
}

// Qt chooses glyphs per script through font fallback, so a control's font needs no character-set
// change here; the hook stays for the controls the language layer names.
void FontFix(QObject*) {}

}  // namespace

void SetCtlCaption(QObject* control, std::string& text) {
    if (!control) return;
    bool decoded = false;
    if (text.size() > 2 && text.compare(0, 2, "$!") == 0) {
        text = DecodeText(text.substr(2));
        decoded = true;
    }
    if (!HasOwnCaption(control)) {
        if (decoded && !text.empty()) SetCaption(control, ToQ(text));
        return;
    }
    if (!qobject_cast<QMainWindow*>(control)) FontFix(control);
    const QString q = ToQ(text);
    QString current;
    if (!Caption(control, current) || current != q) SetCaption(control, q);
}

void SetCtlCaption(QObject* control, const std::string& text) {
    std::string copy = text;
    SetCtlCaption(control, copy);
}

std::string GetCtlCaption(QObject* control) {
    if (!control || !HasOwnCaption(control)) return {};
    QString c;
    if (!Caption(control, c)) return {};
    // Unicode mode reads the window text trimmed of blanks.
    return FromQ(UnicodeMode ? c.trimmed() : c);
}

void TranslateMenus(QWidget*) {}

void TranslateForm(QWidget* window) {
    LangInit();
    if (!window || window->property(WindowTagProperty).toString() == QLatin1String("U")) return;
    std::string title = FromQ(window->windowTitle());
    SetCtlCaption(window, title);

    const bool largeFonts = UiCodePage == 936 || UiCodePage == 950 || UiCodePage == 1256;
    const QList<QObject*> controls = window->findChildren<QObject*>();
    for (QObject* c : controls) {
        if (!qobject_cast<QWidget*>(c) && !qobject_cast<QAction*>(c)) continue;
        QString caption;
        const bool hasCaption = Caption(c, caption);
        if (hasCaption && IsMarked(caption)) {
            caption = Decoded(caption);
            SetCaption(c, caption);
        }
        QString tip;
        if (ToolTip(c, tip) && IsMarked(tip)) SetToolTip(c, Decoded(tip));
        auto* w = qobject_cast<QWidget*>(c);
        if (largeFonts && w && w->font().pointSize() > 0 && w->font().pointSize() < 10) {
            QFont f = w->font();
            f.setPointSize(10);
            w->setFont(f);
        }
        if (TakesFontFix(c)) {
            FontFix(c);
        } else if (hasCaption && !caption.isEmpty()) {
            SetCtlCaption(c, FromQ(caption));
        }
    }
    TranslateMenus(window);
    window->setProperty(WindowTagProperty, QStringLiteral("U"));
}

void ListAdd(QListWidget* list, const std::string& text) {
    if (list) list->addItem(ToQ(text));
}
void ListAdd(QComboBox* list, const std::string& text) {
    if (list) list->addItem(ToQ(text));
}
std::string ListGet(QListWidget* list, int i) {
    if (!list || i < 0 || i >= list->count()) return {};
    return FromQ(list->item(i)->text());
}
std::string ListGet(QComboBox* list, int i) {
    if (!list || i < 0 || i >= list->count()) return {};
    return FromQ(list->itemText(i));
}
void ListSet(QListWidget* list, int i, const std::string& text) {
    if (list && i >= 0 && i < list->count()) list->item(i)->setText(ToQ(text));
}
void ListSet(QComboBox* list, int i, const std::string& text) {
    if (list && i >= 0 && i < list->count()) list->setItemText(i, ToQ(text));
}

}  // namespace vantrel
