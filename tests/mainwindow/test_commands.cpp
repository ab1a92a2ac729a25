/*
 * Exercises the command registry behind the main window's menus, first on registries built by hand
 * over a bare QMenu, then on the tree that a constructed frmMain fills. The hand-built cases
 * settle how a handler, a start state and a caption act on a single item, which the menu tests
 * then rely on. Those read the real QMenus back and compare them with tables of expected rows,
 * position by position, so both a moved item and a renamed one fail. MenuTreeTest is the shared
 * window fixture under another name, which gives each of its tests fresh hooks and an empty
 * settings store before the window is built.
 */
#include "mainwindow/commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <memory>

#include "core/text.h"
#include "mainwindowtest.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Object names of a menu's items in order ("-" for a separator), with their captions and keys.
struct Shown {
    // Texts as FromQ gives them, so an expected caption has to pass through L before it is
    // compared with one of these. An item without a shortcut has empty keys.
    std::string name, caption, keys;
};
// Lists one level only: a submenu shows up as its own item, without its contents. Hidden actions
// are listed too, because QMenu::actions() does not filter by visibility; the empty recent entries
// therefore keep their places in the result.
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

// Follows one item from unbound to bound. The counter is shared by both ways of running it, the
// menu's trigger and Run by name, so it shows that neither gets through before Bind and that both
// do afterwards.
TEST(CommandRegistry, AnItemWithoutAHandlerIsGreyedAndBindingEnablesIt) {
    QMenu menu;
    CommandRegistry reg;
    int runs = 0;
    // The last argument is the text Pending returns for as long as the item has no handler; Bind
    // empties it.
    QAction* a = reg.Add(&menu, nullptr, "mnuA", QStringLiteral("&Alfa"), QKeySequence(QStringLiteral("Ctrl+O")), 0,
                         "the alpha window");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(reg.Pending("mnuA"), "the alpha window");
    // QAction::trigger() does nothing on a disabled action, so greying the item is enough to block
    // the menu path. Run has to refuse by itself and says so with false.
    a->trigger();
    EXPECT_FALSE(reg.Run("mnuA")) << "an unbound item runs nothing, from the menu or by name";
    EXPECT_EQ(runs, 0);

    EXPECT_TRUE(reg.Bind("mnuA", [&runs] { ++runs; }));
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(reg.Pending("mnuA").empty());
    a->trigger();
    EXPECT_TRUE(reg.Run("mnuA"));
    // One run from trigger() and one from Run: 0 + 1 + 1 = 2.
    EXPECT_EQ(runs, 2);
    // A name that was never added is refused by Bind as well as by Run; binding does not create an
    // item.
    EXPECT_FALSE(reg.Bind("mnuNone", [] {}));
    EXPECT_FALSE(reg.Run("mnuNone"));
    // The same name again is the same item, in its place.
    EXPECT_EQ(reg.Add(&menu, nullptr, "mnuA", QStringLiteral("Other")), a);
    // Still one action: the second Add handed back the first one instead of appending another with
    // the caption "Other".
    EXPECT_EQ(menu.actions().size(), 1);
}

// Covers the flags given to Add and how they interact with Bind: a start state outlives the
// binding that would otherwise enable or reveal the item, and SetAvailable switches a bound item
// off and on again.
TEST(CommandRegistry, StartStatesAndConditions) {
    QMenu menu;
    CommandRegistry reg;
    QAction* prev = reg.Add(&menu, nullptr, "mnuPrev", QStringLiteral("Prev"), {}, CommandRegistry::StartDisabled);
    QAction* grid = reg.Add(&menu, nullptr, "mnuGrid", QStringLiteral("Grid"), {}, CommandRegistry::Checked);
    QAction* mru = reg.Add(&menu, nullptr, "mnuMRU", QString(), {}, CommandRegistry::Hidden);
    reg.Bind("mnuPrev", [] {});
    EXPECT_FALSE(prev->isEnabled()) << "starts disabled although bound: its owner enables it";
    // Stands in for the owner. The second Bind below must then leave the item enabled, so
    // StartDisabled acts on the first binding and is not applied again on later ones.
    prev->setEnabled(true);
    reg.Bind("mnuPrev", [] {});
    EXPECT_TRUE(prev->isEnabled()) << "a later binding keeps the owner's state";
    EXPECT_TRUE(grid->isCheckable());
    EXPECT_TRUE(grid->isChecked());
    // Binding gives the item a handler but does not show it; a Hidden item stays hidden until
    // something else makes it visible.
    reg.Bind("mnuMRU", [] {});
    EXPECT_FALSE(mru->isVisible());

    // Bound first, because an item without a handler is greyed anyway and the checks below could
    // not tell that from the effect of SetAvailable.
    reg.Bind("mnuGrid", [] {});
    reg.SetAvailable("mnuGrid", false);
    EXPECT_FALSE(grid->isEnabled());
    reg.SetAvailable("mnuGrid", true);
    EXPECT_TRUE(grid->isEnabled());
}

// The search ignores the mnemonic mark, skips items that have a handler and skips submenus. It
// answers with the object name, or with an empty string when nothing fits.
TEST(CommandRegistry, AnUnboundItemIsFoundByItsCaption) {
    QMenu menu;
    CommandRegistry reg;
    QMenu* sub = reg.AddSubmenu(&menu, nullptr, "mnuSub", QStringLiteral("Su&b"));
    ASSERT_NE(sub, nullptr);
    reg.Add(sub, nullptr, "mnuCov_0", QStringLiteral("Polar &Simples"));
    reg.Add(sub, nullptr, "mnuCov_1", QStringLiteral("&Cartesiana"));
    EXPECT_EQ(reg.FindUnboundByCaption(QStringLiteral("Polar &Simples")), "mnuCov_0");
    // Asked without the "&" that the stored caption has, and still found.
    EXPECT_EQ(reg.FindUnboundByCaption(QStringLiteral("Cartesiana")), "mnuCov_1");
    reg.Bind("mnuCov_1", [] {});
    // The caption is now spelled exactly as stored, so the empty answer comes from the binding
    // alone.
    EXPECT_EQ(reg.FindUnboundByCaption(QStringLiteral("&Cartesiana")), "");
    // "Su&b" without its mark is "Sub", so the caption does match; the item is passed over because
    // it opens a submenu.
    EXPECT_EQ(reg.FindUnboundByCaption(QStringLiteral("Sub")), "") << "a submenu is no command";
    // Names come in the order of adding, not sorted, and include submenus and bound items.
    EXPECT_EQ(reg.Names(), (std::vector<std::string>{"mnuSub", "mnuCov_0", "mnuCov_1"}));
}

using MenuTreeTest = MainWindowTest;

// Compares the first menu row by row, then checks which of its items work when no application has
// bound anything: those the window binds itself, namely Exit and the recent entries.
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
    // Has to be an ASSERT: the loop indexes both vectors by the size of one, so a different length
    // must end the test here.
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
        // Bound and enabled are checked apart, because a recent entry has its handler from the
        // start but is hidden, and so disabled, while it has no caption.
        EXPECT_EQ(w.Commands.Bound(s.name), own);
        // (A hidden item counts as disabled: the recent entries while they are empty.)
        if (!s.name.starts_with("mnuFileMRU_")) {
            EXPECT_EQ(w.Commands.Action(s.name)->isEnabled(), own);
        }
    }
    // The window's accessor and the registry must give the same QAction, otherwise a caption set
    // through one would not appear in the other.
    EXPECT_EQ(w.mnuFileMRU(0), w.Commands.Action("mnuFileMRU_0"));
    EXPECT_FALSE(w.mnuFileMRU(0)->isVisible());
}

// A recent entry passes its own zero-based index to the hook, not the number in its caption: the
// entry shown as "&2 b.net" reports 1.
TEST_F(MenuTreeTest, TheRecentEntriesRunTheLoadHook) {
    std::vector<int> loaded;
    MainHooks().loadPrevious = [&loaded](int i) { loaded.push_back(i); };
    frmMain w;
    // Two captions fill entries 0 and 1. Entry 2 gets none and stays hidden.
    w.SetRecentItems({"&1 a.net", "&2 b.net"});
    EXPECT_TRUE(w.mnuFileMRU(1)->isVisible());
    EXPECT_FALSE(w.mnuFileMRU(2)->isVisible());
    w.mnuFileMRU(1)->trigger();
    EXPECT_EQ(loaded, std::vector<int>{1});
}

// The menus 2..7 as the design gives them: name, caption, shortcut, start state ("c" checked,
// "d" disabled, "h" hidden, "" plain); "-" a separator, ">" a submenu whose items follow indented
// by its name.
struct TreeRow {
    // A single character is the number of a top-level menu; anything longer is the object name of
    // a submenu. The test tells them apart by length alone, so a submenu name needs at least two
    // characters.
    const char* parent;
    const char* name;
    const char* caption;
    const char* keys;
    // The letters can be combined: ">h" is a submenu that starts hidden.
    const char* start;
};
// Only the order among rows with the same parent counts, so a submenu's rows may stand in the
// middle of its parent's. In menu 2, mnuObj is at index 8, its seven rows follow, and the next
// separator is index 9 of menu 2.
const TreeRow kTree[] = {
    {"2", "mnuEditCopy", "&Copiar", "Ctrl+C", ""},
    {"2", "mnuEditPaste", "Co&lar", "", ""},
    {"2", "mnuEditPasteNew", "Colar como &nova imagem", "Ctrl+V", ""},
    {"2", "-", "-", "", ""},
    {"2", "mnuEditMerge", "&Mesclar imagens...", "F7", ""},
    {"2", "-", "-", "", ""},
    {"2", "mnuGRll", "Mostrar &grade...", "", ""},
    {"2", "mnuCircle", "Mostrar anéis...", "", ""},
    {"2", "mnuObj", "Mostrar &objetos", "", ">"},
    {"mnuObj", "mnuObjects_1", "&Áreas preenchidas", "", ""},
    {"mnuObj", "mnuObjects_2", "&Linhas", "", ""},
    {"mnuObj", "mnuObjects_3", "&Rótulos de texto", "", ""},
    {"mnuObj", "mnuObjects_4", "&Rótulos de cidades", "", ""},
    {"mnuObj", "mnuObjects_5", "&Tudo", "", ""},
    {"mnuObj", "-", "-", "", ""},
    {"mnuObj", "mnuImpTxt", "&Importar do arquivo texto", "", ""},
    {"2", "-", "-", "", ""},
    {"2", "mnuFitpic", "Ajustar à janela", "", ""},
    {"2", "mnuRot", "Girar/Esticar", "", ""},
    {"2", "mnuFlood", "Inundar", "", ""},
    {"2", "mnuStrat", "Estratificação", "", ""},
    {"2", "mnuContour", "Curvas de nível", "", ""},
    {"2", "mnuGrey", "Forçar escala de cinza", "", ""},
    {"2", "mnuShadow", "Sombra", "", ""},
    {"2", "-", "-", "", ""},
    {"2", "mnuLegend", "Mostrar novamente última legenda", "", ""},
    {"2", "mnuPicScale", "Escala de distância", "", ""},
    {"2", "mnuCorners", "Coordenadas dos cantos", "", ""},
    {"2", "-", "-", "", ""},
    {"2", "mnuFixmap", "Ajustar mapa a imagem/seleção", "F9", ""},
    {"2", "mnuFitMapUnits", "Ajustar mapa a estações", "", ""},
    {"2", "mnuOrtho", "Ortoretificação", "", ""},
    {"2", "mnuProject", "Projeção", "", ""},

    {"3", "mnuViewGrid", "&Matriz de altitude", "", "c"},
    {"3", "mnuViewWorld", "&Mapa Mundi", "Ctrl+W", ""},
    {"3", "mnuSwapWmap", "Trocar Mapa Mundi", "", "d"},
    {"3", "-", "-", "", ""},
    {"3", "mnuPeak", "&Encontrar altitude máxima", "Ctrl+F", ""},
    {"3", "mnuLow", "&Encontrar altitude mínima", "", ""},
    {"3", "-", "-", "", ""},
    {"3", "mnuViewShowNet", "&Mostrar redes", "", ">"},
    {"mnuViewShowNet", "mnuShowNet_0", "Tudo", "", ""},
    {"mnuViewShowNet", "mnuShowNet_1", "Estações", "", ""},
    {"mnuViewShowNet", "mnuShowNet_2", "Linhas", "", ""},
    {"3", "mnuViewHideNet", "&Ocultar redes", "", ""},
    {"3", "mnuViewAutoRedraw", "&Mostrar redes automaticamente", "", ""},  // as stored (NetAutoRedraw)
    {"3", "-", "-", "", ""},
    {"3", "mnuViewFlight", "Vôo", "", ""},
    {"3", "-", "-", "", ""},
    {"3", "mnuViewToolbar", "Barra de ferramentas", "", "c"},
    {"3", "mnuViewStatusBar", "Barra de status", "", "c"},
    {"3", "mnuMouseCoor", "Coordenadas do mouse", "", "c"},
    {"3", "-", "-", "", ""},
    {"3", "mnuViewFull", "Tela inteira", "", ""},

    {"4", "mnuRadioLink", "En&lace", "F2", ""},
    {"4", "mnuRadioCoverage", "Cobe&rtura", "", ">"},
    {"mnuRadioCoverage", "mnuCov_0", "Polar &Simples", "F3", ""},
    {"mnuRadioCoverage", "mnuCov_1", "&Cartesiana", "F4", ""},
    {"mnuRadioCoverage", "mnuCov_2", "&Interferência", "", ""},
    {"mnuRadioCoverage", "mnuCov_3", "&Fresnel", "", ""},
    {"mnuRadioCoverage", "-", "-", "", ""},
    {"mnuRadioCoverage", "mnuCov_5", "&Encontrar melhores locais", "F5", ""},
    {"mnuRadioCoverage", "mnuCov_6", "&Percurso", "F6", ""},
    {"4", "mnuVisualCoverage", "&Cobertura Visual", "F11", ""},
    {"4", "mnuHorizon", "&Horizonte visual", "F12", ""},
    {"4", "mnuFox", "Fox Hunt", "", ""},
    {"4", "mnuHaat", "HAAT", "", ""},
    {"4", "-", "-", "", ""},
    {"4", "mnuManager", "Gerenciador de redes", "", ""},
    {"4", "mnuObject", "Editor de objetos", "", ""},
    {"4", "mnuAntenna", "Visualizador de diagrama de irradiação", "", ""},
    {"4", "mnuReport", "Relatório de rede", "", ""},
    {"4", "mnuExportKml", "Exportar rede para KML...", "", ""},  // the network report's export
    {"4", "mnuVNpath", "VNpath", "", ""},
    {"4", "mnuMonitor", "Monitor Multicast", "", ""},
    {"4", "-", "-", "", ""},
    {"4", "mnuMetric", "Conversão métrica", "Ctrl+M", ""},

    {"5", "mnuGPS", "GPS", "", ""},
    {"5", "mnuAPRS", "&APRS", "", ""},
    {"5", "mnuPreferences", "&Internet", "", ""},
    {"5", "mnuData", "&Dados de altitude", "", ""},
    {"5", "mnuSunit", "&S-Unit", "", ""},
    {"5", "mnuTool", "&Barra de Ferramentas", "", ""},
    {"5", "mnuCoor", "&Coordenadas", "", ""},
    {"5", "mnuLang", "&Language", "", ">h"},
    {"mnuLang", "mnuLanguage_1", "eng", "", ""},

    {"6", "mnuWindowCascade", "&Cascata", "", ""},
    {"6", "mnuWindowTileHorizontal", "Organizar &horizontal", "", ""},
    {"6", "mnuWindowTileVertical", "Organizar &vertical", "", ""},
    {"6", "mnuWindowArrangeIcons", "&Organizar ícones", "", ""},

    {"7", "mnuHelpContents", "&Conteúdo", "", ""},
    {"7", "mnuHelpSearch", "&Procurar", "", ""},
    {"7", "-", "-", "", ""},
    {"7", "mnuHelpCheck", "Verificar atualização", "", ""},
    {"7", "mnuDonate", "** Donate **", "", ""},
    {"7", "-", "-", "", ""},
    {"7", "mnuHelpAbout", "&Sobre", "", ""},
};

// Groups the table by parent and checks each group against the live menu it names, then checks the
// stop item, which sits directly on the menu bar.
TEST_F(MenuTreeTest, MenusTwoToSevenAndStopInTheirOrderWithTheirStartStates) {
    frmMain w;
    std::map<std::string, std::vector<const TreeRow*>> byParent;
    // push_back keeps the table's order within each parent; the map only sorts the parents, whose
    // order does not matter. The pointers stay valid because kTree is static.
    for (const TreeRow& r : kTree) byParent[r.parent].push_back(&r);
    for (const auto& [parent, rows] : byParent) {
        SCOPED_TRACE(parent);
        // Turns the digit into the menu's number, "3" into w.menu(3); a longer parent is looked up
        // in the registry as a submenu.
        QMenu* m = parent.size() == 1 ? w.menu(parent[0] - '0') : w.Commands.Submenu(parent);
        ASSERT_NE(m, nullptr);
        const QList<QAction*> actions = m->actions();
        ASSERT_EQ(static_cast<size_t>(actions.size()), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const TreeRow& r = *rows[i];
            QAction* a = actions[static_cast<int>(i)];
            SCOPED_TRACE(std::to_string(i) + " " + r.name);
            if (std::string(r.name) == "-") {
                EXPECT_TRUE(a->isSeparator());
                continue;
            }
            EXPECT_EQ(FromQ(a->objectName()), r.name);
            // These two captions are expected exactly as written; the others go through L first.
            const std::string caption = std::string(r.caption) == "VNpath" || std::string(r.caption) == "** Donate **"
                                            ? std::string(r.caption)
                                            : L(r.caption);
            EXPECT_EQ(FromQ(a->text()), caption);
            EXPECT_EQ(FromQ(a->shortcut().toString()), r.keys);
            const std::string start = r.start;
            // Tested in both directions: a row marked ">" must open a menu and a row without the
            // mark must not.
            EXPECT_EQ(a->menu() != nullptr, start.find('>') != std::string::npos);
            // The three state marks are tested only where present. A row without "d" may still be
            // greyed, since in this bare window most commands have no handler; the table does not
            // claim that it is enabled.
            if (start.find('c') != std::string::npos) {
                EXPECT_TRUE(a->isChecked());
            }
            if (start.find('h') != std::string::npos) {
                EXPECT_FALSE(a->isVisible());
            }
            if (start.find('d') != std::string::npos) {
                EXPECT_FALSE(a->isEnabled());
            }
        }
    }
    EXPECT_EQ(w.mnuStop->text(), QStringLiteral("&Parar"));
    EXPECT_FALSE(w.mnuStop->isEnabled());
    const QList<QAction*> bar = w.menuBar()->actions();
    // The seven numbered menus plus the stop item, which must come last. The ASSERT also keeps
    // last() from being called on an empty list.
    ASSERT_EQ(bar.size(), 8);
    EXPECT_EQ(bar.last(), w.mnuStop);
}

}  // namespace
