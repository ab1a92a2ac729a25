/*
 * Keeps menu actions and submenus under string names, so that a handler can be attached after its
 * menu item exists. BuildMenuTree turns a table of rows into entries through Add and AddSubmenu;
 * Bind later gives an action its handler, and Refresh derives the enabled state from that handler
 * and the available flag. A triggered action comes back through Run by name. items_ finds an entry
 * by name while order_ keeps the order of creation, so both must grow together.
 */
#include "mainwindow/commands.h"

#include <QAction>
#include <QMenu>

#include "core/lang.h"
#include "core/text.h"

namespace vantrel {

QAction* CommandRegistry::Add(QMenu* menu, QAction* before, const std::string& name, const QString& caption,
                              const QKeySequence& keys, unsigned flags, const std::string& pending) {
    // A name already registered wins: its action is returned, even for a null menu, and the new
    // caption, keys and flags are ignored.
    if (auto it = items_.find(name); it != items_.end()) return it->second.action;
    if (!menu) return nullptr;
    auto* a = new QAction(caption, menu);
    a->setObjectName(ToQ(name));
    if (!keys.isEmpty()) a->setShortcut(keys);
    if (flags & Checkable) {
        a->setCheckable(true);
        // Checked counts only when all its bits are set, not when flags merely share some of them.
        a->setChecked((flags & Checked) == Checked);
    }
    if (flags & Hidden) a->setVisible(false);
    menu->insertAction(before, a);
    Item item;
    item.action = a;
    item.flags = flags;
    item.pending = pending;
    // No handler is bound yet, so this leaves the new action disabled until Bind.
    Refresh(item);
    items_.emplace(name, std::move(item));
    order_.push_back(name);
    // The handler is looked up by name on each trigger, so a later Bind takes effect without
    // reconnecting. The registry is captured by pointer and must outlive the menu.
    QObject::connect(a, &QAction::triggered, menu, [this, name] { Run(name); });
    return a;
}

QMenu* CommandRegistry::AddSubmenu(QMenu* menu, QAction* before, const std::string& name, const QString& caption,
                                   unsigned flags) {
    if (auto it = items_.find(name); it != items_.end()) return it->second.submenu;
    if (!menu) return nullptr;
    auto* sub = new QMenu(caption, menu);
    sub->setObjectName(ToQ(name));
    sub->menuAction()->setObjectName(ToQ(name));
    menu->insertMenu(before, sub);
    if (flags & Hidden) sub->menuAction()->setVisible(false);
    Item item;
    item.action = sub->menuAction();
    item.submenu = sub;
    item.flags = flags;
    items_.emplace(name, std::move(item));
    order_.push_back(name);
    return sub;
}

QAction* CommandRegistry::Action(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.action;
}

QMenu* CommandRegistry::Submenu(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.submenu;
}

bool CommandRegistry::IsSubmenu(const std::string& name) const { return Submenu(name) != nullptr; }

// Entries come in creation order and bound ones are skipped, so of two items with the same caption
// the second is found once the first is bound. "&Open" matches "Op&en", since "&" is dropped on
// both sides.
std::string CommandRegistry::FindUnboundByCaption(const QString& caption) const {
    const auto bare = [](QString s) { return s.remove(QLatin1Char('&')); };
    const QString wanted = bare(caption);
    for (const std::string& name : order_) {
        const Item& item = items_.at(name);
        if (item.submenu || item.run || !item.action) continue;
        if (bare(item.action->text()) == wanted) return name;
    }
    return {};
}

bool CommandRegistry::Bind(const std::string& name, std::function<void()> run) {
    auto it = items_.find(name);
    if (it == items_.end() || it->second.submenu) return false;
    Item& item = it->second;
    // Must be read before run is replaced, as it tells a first binding from a rebinding.
    const bool first = !item.run;
    item.run = std::move(run);
    item.pending.clear();
    // An item that starts disabled stays so until its owner enables it.
    if (!(first && (item.flags & StartDisabled))) Refresh(item);
    return true;
}

bool CommandRegistry::Bound(const std::string& name) const {
    auto it = items_.find(name);
    return it != items_.end() && it->second.run;
}

bool CommandRegistry::Run(const std::string& name) {
    auto it = items_.find(name);
    if (it == items_.end() || !it->second.run) return false;
    // A copy: the handler may rebind its own item.
    const std::function<void()> run = it->second.run;
    run();
    return true;
}

// The flag is stored even while no handler is bound; the action stays disabled until then.
void CommandRegistry::SetAvailable(const std::string& name, bool available) {
    auto it = items_.find(name);
    if (it == items_.end()) return;
    it->second.available = available;
    Refresh(it->second);
}

std::string CommandRegistry::Pending(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? std::string() : it->second.pending;
}

void CommandRegistry::Refresh(Item& item) {
    if (item.submenu || !item.action) return;
    if (!item.run) {
        item.action->setEnabled(false);
        return;
    }
    item.action->setEnabled(item.available);
}

// Rows are taken in order, so a submenu's row must precede its children's; a row whose parent is
// not found is skipped. Parent "3" means top(3), while "8" or "12" is looked up as a submenu name.
void BuildMenuTree(CommandRegistry& registry, const std::function<QMenu*(int)>& top, const std::vector<MenuRow>& rows) {
    for (const MenuRow& row : rows) {
        const std::string parent = row.parent;
        QMenu* menu = nullptr;
        if (parent.size() == 1 && parent[0] >= '1' && parent[0] <= '7')
            menu = top(parent[0] - '0');
        else
            menu = registry.Submenu(parent);
        if (!menu) continue;
        const std::string caption = row.caption;
        if (caption == "-") {
            // Separators are not registered, so Action does not find them by name.
            QAction* bar = menu->addSeparator();
            bar->setObjectName(QString::fromLatin1(row.name));
            if (row.flags & CommandRegistry::Hidden) bar->setVisible(false);
            continue;
        }
        // Fixed English texts are marked by a leading "=" and are not translated.
        const QString text = caption.starts_with('=') ? ToQ(caption.substr(1)) : ToQ(L(caption));
        if (row.submenu) {
            registry.AddSubmenu(menu, nullptr, row.name, text, row.flags);
            continue;
        }
        const QKeySequence keys = row.keys && *row.keys ? QKeySequence(QString::fromLatin1(row.keys)) : QKeySequence();
        registry.Add(menu, nullptr, row.name, text, keys, row.flags, row.pending ? row.pending : "");
    }
}

}  // namespace vantrel
