#include "mainwindow/commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <memory>

#include "core/text.h"
#include "mainwindowtest.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Object names of a menu's items in order ("-" for a separator), with their captions and keys.
struct Shown {
    std::string name, caption, keys;
};
std::vector<Shown> Items(QMenu* m) {
    std::vector<Shown> out;
    for (QAction* a : m->actions()) {
        if (a->isSeparator())
            out.push_back({"-", "-", ""});
        else
            out.push_back({FromQ(a->objectName()), FromQ(a->text()), FromQ(a->shortcut().toString())});
    }
    return out;
}

TEST(CommandRegistry, AnItemWithoutAHandlerIsGreyedAndBindingEnablesIt) {
    QMenu menu;
    CommandRegistry reg;
    int runs = 0;
    QAction* a = reg.Add(&menu, nullptr, "mnuA", QStringLiteral("&Alfa"), QKeySequence(QStringLiteral("Ctrl+O")), 0,
                         "the alpha window");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(reg.Pending("mnuA"), "the alpha window");
    a->trigger();
    EXPECT_FALSE(reg.Run("mnuA")) << "an unbound item runs nothing, from the menu or by name";
    EXPECT_EQ(runs, 0);

    EXPECT_TRUE(reg.Bind("mnuA", [&runs] { ++runs; }));
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(reg.Pending("mnuA").empty());
    a->trigger();
    EXPECT_TRUE(reg.Run("mnuA"));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(reg.Bind("mnuNone", [] {}));
    EXPECT_FALSE(reg.Run("mnuNone"));
    // The same name again is the same item, in its place.
    EXPECT_EQ(reg.Add(&menu, nullptr, "mnuA", QStringLiteral("Other")), a);
    EXPECT_EQ(menu.actions().size(), 1);
}

TEST(CommandRegistry, StartStatesAndConditions) {
    QMenu menu;
    CommandRegistry reg;
    QAction* prev = reg.Add(&menu, nullptr, "mnuPrev", QStringLiteral("Prev"), {}, CommandRegistry::StartDisabled);
    QAction* grid = reg.Add(&menu, nullptr, "mnuGrid", QStringLiteral("Grid"), {}, CommandRegistry::Checked);
    QAction* mru = reg.Add(&menu, nullptr, "mnuMRU", QString(), {}, CommandRegistry::Hidden);
    reg.Bind("mnuPrev", [] {});
    EXPECT_FALSE(prev->isEnabled()) << "starts disabled although bound: its owner enables it";
    prev->setEnabled(true);
    reg.Bind("mnuPrev", [] {});
    EXPECT_TRUE(prev->isEnabled()) << "a later binding keeps the owner's state";
    EXPECT_TRUE(grid->isCheckable());
    EXPECT_TRUE(grid->isChecked());
    reg.Bind("mnuMRU", [] {});
    EXPECT_FALSE(mru->isVisible());

    reg.Bind("mnuGrid", [] {});
    reg.SetAvailable("mnuGrid", false);
    EXPECT_FALSE(grid->isEnabled());
    reg.SetAvailable("mnuGrid", true);
    EXPECT_TRUE(grid->isEnabled());
}

TEST(CommandRegistry, AnUnboundItemIsFoundByItsCaption) {
    QMenu menu;
    CommandRegistry reg;
    QMenu* sub = reg.AddSubmenu(&menu, nullptr, "mnuSub", QStringLiteral("Su&b"));
    ASSERT_NE(sub, nullptr);
    reg.Add(sub, nullptr, "mnuCov_0", QStringLiteral("Polar &Simples"));
    reg.Add(sub, nullptr, "mnuCov_1", QStringLiteral("&Cartesiana"));
    EXPECT_EQ(reg.FindUnboundByCaption(QStringLiteral("Polar &Simples")), "mnuCov_0");
    EXPECT_EQ(reg.FindUnboundByCaption(QStringLiteral("Cartesiana")), "mnuCov_1");
    reg.Bind("mnuCov_1", [] {});
    EXPECT_EQ(reg.FindUnboundByCaption(QStringLiteral("&Cartesiana")), "");
    EXPECT_EQ(reg.FindUnboundByCaption(QStringLiteral("Sub")), "") << "a submenu is no command";
    EXPECT_EQ(reg.Names(), (std::vector<std::string>{"mnuSub", "mnuCov_0", "mnuCov_1"}));
}

using MenuTreeTest = MainWindowTest;

TEST_F(MenuTreeTest, TheFileMenuInItsOrderWithItsShortcuts) {
    frmMain w;
    const std::vector<Shown> expected = {
        {"mnuFileNewNet", "&Nova rede", ""},
        {"mnuFileOpenNet", "Abrir &rede", "Ctrl+O"},
        {"mnuFileSaveAll", "&Gravar rede", "Ctrl+S"},
        {"mnuFileSaveNet", "Gravar rede como...", ""},
        {"mnuFileNet", "&Propriedades de rede", "Ctrl+N"},
        {"mnuFileUnit", "Propriedades da &estação", "Ctrl+U"},
        {"-", "-", ""},
        {"mnuFileOpenMap", "Abrir mapa", ""},
        {"mnuFileSaveMap", "Gravar mapa como...", ""},
        {"mnuFileMap", "Propriedades do mapa", "F8"},
        {"mnuFileMapPrev", "Mapa anterior", ""},
        {"mnuFileMapNext", "Próximo mapa", ""},
        {"-", "-", ""},
        {"mnuFileNewPic", "Nova imagem", ""},
        {"mnuFileOpenPic", "Abrir imagem", ""},
        {"mnuFileSavePic", "Gravar imagem como...", ""},
        {"mnuFilePic", "Propriedades da imagem", "Ctrl+I"},
        {"-", "-", ""},
        {"mnuFilePrint", "&Imprimir", "Ctrl+P"},
        {"-", "-", ""},
        {"mnuFileMRU_0", "", ""},
        {"mnuFileMRU_1", "", ""},
        {"mnuFileMRU_2", "", ""},
        {"mnuFileMRU_3", "", ""},
        {"mnuFileMRU_4", "", ""},
        {"mnuFileMRU_5", "", ""},
        {"mnuFileMRU_6", "", ""},
        {"mnuFileMRU_7", "", ""},
        {"-", "-", ""},
        {"mnuFileExit", "&Sair", ""},
    };
    const std::vector<Shown> got = Items(w.menu(1));
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].caption, L(expected[i].caption));
        EXPECT_EQ(got[i].keys, expected[i].keys);
    }
    // Without the application nothing but the window's own items is bound: the rest is greyed.
    for (const Shown& s : got) {
        if (s.name == "-") continue;
        SCOPED_TRACE(s.name);
        const bool own = s.name == "mnuFileExit" || s.name.starts_with("mnuFileMRU_");
        EXPECT_EQ(w.Commands.Bound(s.name), own);
        // (A hidden item counts as disabled: the recent entries while they are empty.)
        if (!s.name.starts_with("mnuFileMRU_")) {
            EXPECT_EQ(w.Commands.Action(s.name)->isEnabled(), own);
        }
    }
    EXPECT_EQ(w.mnuFileMRU(0), w.Commands.Action("mnuFileMRU_0"));
    EXPECT_FALSE(w.mnuFileMRU(0)->isVisible());
}

TEST_F(MenuTreeTest, TheRecentEntriesRunTheLoadHook) {
    std::vector<int> loaded;
    MainHooks().loadPrevious = [&loaded](int i) { loaded.push_back(i); };
    frmMain w;
    w.SetRecentItems({"&1 a.net", "&2 b.net"});
    EXPECT_TRUE(w.mnuFileMRU(1)->isVisible());
    EXPECT_FALSE(w.mnuFileMRU(2)->isVisible());
    w.mnuFileMRU(1)->trigger();
    EXPECT_EQ(loaded, std::vector<int>{1});
}

}  // namespace
