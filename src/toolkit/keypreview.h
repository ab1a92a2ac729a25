#pragma once
// Keys seen by a window before its controls: every key press inside the window reaches one
// handler once, with its key code and shift bits, before the control that has it; the key is not
// consumed.
#include <QObject>
#include <functional>

class QWidget;

namespace vantrel {

class KeyPreview : public QObject {
public:
    using Handler = std::function<void(int keyCode, int shift)>;
    // Watches window and every control it holds now.
    KeyPreview(QWidget* window, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Handler handler_;
    const QEvent* last_ = nullptr;  // the press last handled, and its key
    int lastKey_ = 0;
};

}  // namespace vantrel
