#pragma once
// Setting a control from code runs its change handler, as the old forms relied on:
//  - a text box's change handler runs only when the new text differs from the old;
//  - an option button's click handler runs when it becomes the chosen one;
//  - a check box's click handler runs when its value changes.
// Handlers hang on the control's own signal (OnChange: textChanged; OnClick: clicked), so a
// change by the user and a change through these setters reach the same handler. Setting the
// Qt property directly (setChecked) does not run click handlers: use the setters. The forms' guard
// flags (Filling, Converting, ...) keep working because the handler runs synchronously inside the
// setter.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel {

// Sets the text; the change handler runs (once) only when it differs. True when it changed.
bool SetText(QLineEdit* box, const QString& text);
bool SetText(QLineEdit* box, const std::string& langText);
bool SetText(QPlainTextEdit* box, const QString& text);
// List index of a combo box (-1: no selection): the click handler (OnClick) runs at once, also
// when the index does not change, as the old lists did. An index outside -1 .. count - 1 changes
// nothing and runs nothing (false).
bool SetListIndex(QComboBox* box, int index);
// Option button value: true chooses it (the others of its group drop out) and runs its click
// handler when it was not chosen before; false just clears it. True when the click ran.
bool SetOptionValue(QRadioButton* button, bool chosen);
// Check box value 0 (unchecked), 1 (checked) or 2 (greyed); the click handler runs when the
// value changes. Other values are refused (false, nothing changes). True when the click ran.
bool SetCheckValue(QCheckBox* box, int value);
// The check box value 0, 1 or 2.
int CheckValue(const QCheckBox* box);

// Handler hooks: change of a text box, click of a button (option, check or command button).
QMetaObject::Connection OnChange(QLineEdit* box, std::function<void()> handler);
QMetaObject::Connection OnChange(QPlainTextEdit* box, std::function<void()> handler);
QMetaObject::Connection OnClick(QAbstractButton* button, std::function<void()> handler);
// Click of a list: the user's choice of an entry (also the one already chosen) and SetListIndex.
QMetaObject::Connection OnClick(QComboBox* box, std::function<void()> handler);

// A control array: elements by index as in the forms (Text1(3), Image1(38)); indexes need not be
// contiguous. One handler serves all elements and receives the index; elements added later are
// connected too.
template <class T>
class ControlArray {
public:
    // The element, or null when no element has that index (or it was deleted).
    T* operator()(int index) const { return At(index); }
    T* At(int index) const {
        auto it = items_.find(index);
        return it == items_.end() ? nullptr : it->second.data();
    }
    bool Exists(int index) const { return At(index) != nullptr; }
    // Adds (or replaces) an element and connects it to the array's handlers.
    void Add(int index, T* control) {
        if (!control) return;
        items_[index] = control;
        for (auto& bind : binders_) bind(index, control);
    }
    void Remove(int index) { items_.erase(index); }
    int Count() const {
        int n = 0;
        for (auto& [i, p] : items_) n += p ? 1 : 0;
        return n;
    }
    // Lowest and highest index (0 and -1 when empty).
    int LBound() const { return items_.empty() ? 0 : items_.begin()->first; }
    int UBound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
    std::vector<int> Indexes() const {
        std::vector<int> v;
        for (auto& [i, p] : items_)
            if (p) v.push_back(i);
        return v;
    }
    // Connects `signal` of every element (now and later) to handler(index, signal arguments...)
    // or handler(index).
    template <class Signal, class Handler>
    void Connect(Signal signal, Handler handler) {
        auto bind = [signal, handler](int index, T* control) {
            QObject::connect(control, signal, control, [handler, index](auto&&... args) {
                if constexpr (std::is_invocable_v<Handler, int, decltype(args)...>)
                    handler(index, std::forward<decltype(args)>(args)...);
                // A separate test: clang checks a call that does not depend on the arguments
                // when Connect itself is instantiated.
                else if constexpr (std::is_invocable_v<Handler, int>)
                    handler(index);
            });
        };
        binders_.push_back(bind);
        for (auto& [i, p] : items_)
            if (p) bind(i, p.data());
    }

private:
    std::map<int, QPointer<T>> items_;
    std::vector<std::function<void(int, T*)>> binders_;
};

}  // namespace vantrel
