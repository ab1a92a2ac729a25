#pragma once
// The main window's commands: every menu item is a named command, and the toolbar buttons and
// the lamps run the same commands by name. An item without a handler is greyed and does nothing;
// binding a handler enables it (unless the item starts disabled: its owner enables it then).
#include <QKeySequence>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QObject;

namespace vantrel {

class CommandRegistry {
public:
    // Flags of an item.
    enum Flag : unsigned {
        None = 0,
        Checkable = 1,      // a check mark, unchecked at start
        Checked = 2 | 1,    // a check mark, checked at start
        StartDisabled = 4,  // disabled at start even when bound; its owner enables it
        Hidden = 8,         // hidden at start
    };

    // Adds the item `name` to menu before `before` (null: at the end); caption as given (already
    // translated). Unbound, so greyed. An existing name returns the existing item unchanged.
    // pending names the capability that will bind it ("" when the application binds it now).
    QAction* Add(QMenu* menu, QAction* before, const std::string& name, const QString& caption,
                 const QKeySequence& keys = {}, unsigned flags = None, const std::string& pending = {});
    // Adds the submenu `name` (its menu action carries the name); nullptr when the name is taken
    // by a plain item.
    QMenu* AddSubmenu(QMenu* menu, QAction* before, const std::string& name, const QString& caption,
                      unsigned flags = None);

    bool Has(const std::string& name) const { return items_.count(name) != 0; }
    QAction* Action(const std::string& name) const;
    QMenu* Submenu(const std::string& name) const;
    // The first unbound item whose caption is caption (with or without its "&"), or "".
    std::string FindUnboundByCaption(const QString& caption) const;

    // Binds the handler (replacing an earlier one) and enables the item as the rules above say;
    // false when there is no such item.
    bool Bind(const std::string& name, std::function<void()> run);
    bool Bound(const std::string& name) const;
    // Runs the item's handler when it has one; false otherwise (nothing runs).
    bool Run(const std::string& name);
    // A condition of its own: the item is enabled only while bound and available.
    void SetAvailable(const std::string& name, bool available);
    // The capability that will bind an unbound item.
    std::string Pending(const std::string& name) const;
    // Every item and submenu in the order they were added.
    const std::vector<std::string>& Names() const { return order_; }
    bool IsSubmenu(const std::string& name) const;

private:
    struct Item {
        QAction* action = nullptr;
        QMenu* submenu = nullptr;
        std::function<void()> run;
        unsigned flags = None;
        bool available = true;
        std::string pending;
    };
    void Refresh(Item& item);

    std::map<std::string, Item> items_;
    std::vector<std::string> order_;
};

// One row of a menu tree: an item, a separator or a submenu under its parent ("1".."7" for the
// top-level menus, otherwise the name of a submenu added before).
struct MenuRow {
    const char* parent;
    const char* name;
    const char* caption;   // "-" for a separator; translated when the tree is built
    const char* keys;      // portable key text ("Ctrl+O", "F8"), "" for none
    unsigned flags;        // CommandRegistry flags
    const char* pending;   // the capability that will bind it; "" when bound by the application
    bool submenu = false;
};

// Adds the rows in order through the registry; top(i) gives top-level menu i.
void BuildMenuTree(CommandRegistry& registry, const std::function<QMenu*(int)>& top,
                   const std::vector<MenuRow>& rows);

// The main window's menu tree, top to bottom, every menu.
const std::vector<MenuRow>& MainMenuTree();

}  // namespace vantrel
