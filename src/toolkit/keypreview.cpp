// Key preview of a window over all its controls.
#include "toolkit/keypreview.h"

#include <QKeyEvent>
#include <QWidget>

#include "toolkit/vbkeys.h"

namespace vantrel {

KeyPreview::KeyPreview(QWidget* window, Handler handler) : QObject(window), handler_(std::move(handler)) {
    window->installEventFilter(this);
    for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* e) {
    // A key a control leaves travels on to its parents as the same event: handled once. Another
    // key, or any press after a release, is a new press even at the same address.
    if (e->type() == QEvent::KeyRelease) last_ = nullptr;
    if (e->type() == QEvent::KeyPress && handler_) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (e != last_ || key->key() != lastKey_) {
            last_ = e;
            lastKey_ = key->key();
            handler_(VbKeyCode(*key), VbShift(key->modifiers()));
        }
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace vantrel
