/*
 * Runs the file, colour, font and folder pickers against a scripted interface that records the
 * prompts and plays back prepared answers; with no answer queued, a picker behaves as if the user
 * cancelled. A test sets a known starting state, calls a picker, then compares the return value,
 * the recorded prompt and the state left behind. That state is global (current folder, custom
 * colours, drawing font), so it has to be set before a check and not leak into the next test. The
 * filter splitting and default extension rules are pure string functions and are tested without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <string>
#include <vector>

#include "core/dialogs.h"
#include "core/startsettings.h"
#include "core/uiservices.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Packs red into the lowest byte and blue into the third: Rgb(1, 2, 3) is 1 + 512 + 196608 =
// 197121. Components must stay within 0..255 or they spill into the next one.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

class DialogsTest : public ::testing::Test {
protected:
    // The current folder is saved before a test can move it. The mixed-case names written here are
    // what the letter-case checks rely on, and zeroed custom colours make the colour picker start
    // from its greys.
    void SetUp() override {
        ScriptedUi().Clear();
        savedCwd_ = QDir::currentPath();
        root_ = TempDir() + "/dialogs";
        ASSERT_TRUE(WriteFileBytes(root_ + "/Redes/Demo.NET", "x"));
        ASSERT_TRUE(WriteFileBytes(root_ + "/Redes/LEIAME", "x"));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root_ + "/out")));
        CustomColors.fill(0);
    }
    void TearDown() override {
        // The current folder belongs to the whole process, so a test that moved it would otherwise
        // change how later tests resolve relative paths.
        QDir::setCurrent(savedCwd_);
        ScriptedUi().Clear();
    }
    // Needs at least one recorded prompt. Don't hold the reference across another picker call or a
    // Clear(), as both change the list.
    const ScriptedUiServices::Prompt& LastPrompt() const { return ScriptedUi().prompts.back(); }
    std::string root_;
    QString savedCwd_;
};

TEST_F(DialogsTest, OpenPickerStartsInThePathsFolderWithTheNameOnlyForAnExistingFile) {
    QDir::setCurrent(QString::fromStdString(root_ + "/out"));
    struct Case {
        std::string path, folder, fileName;
    } cases[] = {
        {root_ + "/Redes/none.net", root_ + "/Redes/", ""},
        {root_ + "/Redes/Demo.NET", root_ + "/Redes/", "Demo.NET"},
        // Another letter case names the same file.
        {root_ + "/redes/demo.net", root_ + "/Redes/", "Demo.NET"},
        {root_ + "\\Redes\\Demo.NET", root_ + "/Redes/", "Demo.NET"},
        // No folder part: the current folder.
        {"", root_ + "/out/", ""},
        {"Demo.NET", root_ + "/out/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing for each case makes the count of one prompt below apply to this call alone.
        ScriptedUi().Clear();
        EXPECT_EQ(PickOpenFile(c.path, "Arquivo de rede (NET)", "*.net;*.csv", "Abrir rede", "net"), "");
        ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
        const auto& p = LastPrompt();
        EXPECT_EQ(p.kind, "open");
        EXPECT_EQ(p.title, "Abrir rede");
        ASSERT_EQ(p.args.size(), 5u);
        EXPECT_EQ(p.args[0], c.folder);
        EXPECT_EQ(p.args[1], c.fileName);
        EXPECT_EQ(p.args[2], "Arquivo de rede (NET)");
        EXPECT_EQ(p.args[3], "*.net;*.csv");
        EXPECT_EQ(p.args[4], "net");
    }
}

TEST_F(DialogsTest, OpenChoiceMovesTheCurrentFolderAndTakesTheDefaultExtension) {
    QDir::setCurrent(QString::fromStdString(root_ + "/out"));
    // Cancel: "" and the current folder stays.
    EXPECT_EQ(PickOpenFile("", "Mapa", "*.map", "Abrir um mapa", "map"), "");
    EXPECT_EQ(CurrentFolder(), root_ + "/out/");

    struct Case {
        std::string answer, expected;
    } cases[] = {
        {root_ + "/Redes/Demo.NET", root_ + "/Redes/Demo.NET"},
        {root_ + "/Redes/novo", root_ + "/Redes/novo.map"},  // typed without extension
        {root_ + "/Redes/LEIAME", root_ + "/Redes/LEIAME"},  // an existing file is taken as it is
        {root_ + "/Redes/novo.txt", root_ + "/Redes/novo.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The previous case left the current folder in Redes; without this reset the folder check
        // below would pass even if the picker moved nothing.
        QDir::setCurrent(QString::fromStdString(root_ + "/out"));
        ScriptedUi().fileAnswers = {c.answer};
        EXPECT_EQ(PickOpenFile("", "Mapa", "*.map", "Abrir um mapa", "map"), c.expected);
        EXPECT_EQ(CurrentFolder(), root_ + "/Redes/");
    }
}

TEST_F(DialogsTest, SavePickerProposesThePathAndMovesTheCurrentFolderToTheChoice) {
    QDir::setCurrent(QString::fromStdString(root_ + "/Redes"));
    // A bare name is proposed in the current folder; cancel returns "" and keeps the folder.
    EXPECT_EQ(PickSaveFile("rede1", "Arquivo de rede (NET)", "*.net", "Gravar rede", "net"), "");
    // A save prompt carries folder and name joined in args[0] and the default extension in
    // args[3], whereas the open prompt splits the path and has its extension in args[4].
    ASSERT_EQ(LastPrompt().kind, "save");
    EXPECT_EQ(LastPrompt().args[0], root_ + "/Redes/rede1");
    EXPECT_EQ(LastPrompt().args[3], "net");
    EXPECT_EQ(CurrentFolder(), root_ + "/Redes/");

    ScriptedUi().fileAnswers = {root_ + "/out/a.kml"};
    EXPECT_EQ(PickSaveFile(root_ + "/Redes/x.kml", "KML", "*.kml", "Gravar", "kml"), root_ + "/out/a.kml");
    EXPECT_EQ(LastPrompt().args[0], root_ + "/Redes/x.kml");
    EXPECT_EQ(CurrentFolder(), root_ + "/out/");

    ScriptedUi().fileAnswers = {root_ + "/Redes/semext"};
    // The extension is passed with its dot here, and the result must still have a single one:
    // semext.csv.
    EXPECT_EQ(PickSaveFile("", "CSV", "*.csv", "Gravar", ".csv"), root_ + "/Redes/semext.csv");
    EXPECT_EQ(CurrentFolder(), root_ + "/Redes/");
}

// Name and pattern texts may each hold several NUL-separated parts. Read one after the other they
// form name/pattern pairs, so "A", "*.a" gives one filter; a missing pattern becomes "*" and empty
// trailing parts add no filter.
TEST(Dialogs, FilterTextsSplitLikeTheSystemFilterLayout) {
    using F = std::vector<FileFilter>;
    // Built by count because a "\0" literal converted to std::string would stop at the NUL and
    // come out empty.
    const std::string nul(1, '\0');
    struct Case {
        std::string name, pattern;
        F expected;
    } cases[] = {
        {"Arquivo de rede (NET CSV)", "*.net;*.csv", F{{"Arquivo de rede (NET CSV)", "*.net;*.csv"}}},
        // The network save: two types in the two texts, in that order.
        {"Arquivo de rede (CSV)" + nul + "*.csv", "Arquivo de rede (NET)" + nul + "*.net",
         F{{"Arquivo de rede (CSV)", "*.csv"}, {"Arquivo de rede (NET)", "*.net"}}},
        {"Imagens", "", F{{"Imagens", "*"}}},
        {"", "", F{{"*", "*"}}},
        {"A" + nul + "*.a" + nul + nul, "", F{{"A", "*.a"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitFileFilters(c.name, c.pattern), c.expected) << c.name;
}

// The dot is looked for in the last path part alone, so the one in "/a.d/b" doesn't count as an
// extension. A path ending in a slash has no name to extend and stays as it is.
TEST(Dialogs, DefaultExtensionOnlyForANameWithoutOne) {
    EXPECT_EQ(WithDefaultExtension("/a/b", "net"), "/a/b.net");
    EXPECT_EQ(WithDefaultExtension("/a/b", ".net"), "/a/b.net");
    EXPECT_EQ(WithDefaultExtension("/a.d/b", "net"), "/a.d/b.net");
    EXPECT_EQ(WithDefaultExtension("/a/b.csv", "net"), "/a/b.csv");
    EXPECT_EQ(WithDefaultExtension("/a/b", ""), "/a/b");
    EXPECT_EQ(WithDefaultExtension("/a/", "net"), "/a/");
}

// The user edits the custom colours in the dialog and cancels.
class CustomColourUi : public ScriptedUiServices {
public:
    std::array<uint32_t, 16> edit{};
    std::vector<std::array<uint32_t, 16>> offered;
    bool PickColor(uint32_t&, std::array<uint32_t, 16>& custom) override {
        // Copied before the overwrite below, so the list shows what the picker offered and not
        // what the user made of it.
        offered.push_back(custom);
        custom = edit;
        // Reports a cancel although the custom colours were changed, which lets the test check
        // that they are kept regardless.
        return false;
    }
};

TEST_F(DialogsTest, ColourPickerOffersGreysFirstAndKeepsTheUsersCustomColours) {
    // Cancel returns the colour passed in; the first call offers 16 greys 15..255.
    EXPECT_EQ(PickColor(0x123456), 0x123456);
    const auto& p = LastPrompt();
    ASSERT_EQ(p.kind, "color");
    ASSERT_EQ(p.args.size(), 16u);
    EXPECT_EQ(p.args[0], std::to_string(Rgb(15, 15, 15)));
    // The greys rise in steps of 16 from 15, so index 7 is 15 + 7 × 16 = 127 and index 15 is 255.
    EXPECT_EQ(p.args[7], std::to_string(Rgb(127, 127, 127)));
    EXPECT_EQ(p.args[15], std::to_string(Rgb(255, 255, 255)));
    ScriptedUi().colorAnswers = {Rgb(1, 2, 3)};
    EXPECT_EQ(PickColor(0), static_cast<int32_t>(Rgb(1, 2, 3)));

    CustomColourUi ui;
    SetUiServices(&ui);
    ui.edit.fill(Rgb(200, 0, 0));
    PickColor(5);
    PickColor(5);  // the red ones come back
    // Only the first entry turns black, the other 15 stay red. The third call still offers red and
    // stores this set; the fourth finds a zero first entry and falls back to the greys.
    ui.edit[0] = 0;  // first custom colour made black
    PickColor(5);
    PickColor(5);  // greys again
    // Must come before the assertion below, which can leave the function early and would otherwise
    // leave the interface pointing at the destroyed local object.
    SetUiServices(&ScriptedUi());
    ASSERT_EQ(ui.offered.size(), 4u);
    EXPECT_EQ(ui.offered[1][0], Rgb(200, 0, 0));
    EXPECT_EQ(ui.offered[3][0], Rgb(15, 15, 15));
    EXPECT_EQ(ui.offered[3][15], Rgb(255, 255, 255));
}

TEST_F(DialogsTest, FontPickerChangesTheDrawingFontOnlyOnAChoice) {
    // Copies the drawing font globals when constructed and writes them back in its destructor, so
    // they are restored even if a failed ASSERT returns early.
    struct Keep {
        std::string name = DrawFontName;
        int16_t size = DrawFontSize;
        bool bold = DrawFontbold, italic = DrawFontItalic;
        ~Keep() {
            DrawFontName = name;
            DrawFontSize = size;
            DrawFontbold = bold;
            DrawFontItalic = italic;
        }
    } keep;
    DrawFontName = "Arial";
    DrawFontSize = 8;
    DrawFontbold = false;
    DrawFontItalic = true;
    PickDrawFont();  // cancel
    ASSERT_EQ(LastPrompt().kind, "font");
    // The font prompt reuses the general fields: text holds the current font name and flags its
    // size.
    EXPECT_EQ(LastPrompt().text, "Arial");
    EXPECT_EQ(LastPrompt().flags, 8);
    EXPECT_EQ(DrawFontName, "Arial");
    EXPECT_EQ(DrawFontSize, 8);
    EXPECT_TRUE(DrawFontItalic);

    ScriptedUi().fontAnswers = {FontChoice{"DejaVu Sans", 12, true, false}};
    PickDrawFont();
    EXPECT_EQ(DrawFontName, "DejaVu Sans");
    EXPECT_EQ(DrawFontSize, 12);
    EXPECT_TRUE(DrawFontbold);
    EXPECT_FALSE(DrawFontItalic);

    EXPECT_TRUE(IsBoldWeight(600));
    EXPECT_FALSE(IsBoldWeight(500));
}

TEST_F(DialogsTest, FolderPickerOpensOnAnExistingInitialFolderOnly) {
    EXPECT_EQ(PickFolder("Pasta", 64, root_ + "/Redes"), "");
    EXPECT_EQ(LastPrompt().kind, "folder");
    EXPECT_EQ(LastPrompt().text, root_ + "/Redes");
    EXPECT_EQ(LastPrompt().flags, 64);
    EXPECT_EQ(LastPrompt().title, "Pasta");

    // An unusable initial folder doesn't stop the dialog: it still opens, with an empty start
    // folder.
    PickFolder("Pasta", 0, root_ + "/nao-existe");
    EXPECT_EQ(LastPrompt().text, "");
    EXPECT_EQ(LastPrompt().flags, 0);
    PickFolder("Pasta", 0, root_ + "/Redes/Demo.NET");  // a file is no folder
    EXPECT_EQ(LastPrompt().text, "");

    ScriptedUi().fileAnswers = {root_ + "/out"};
    // The chosen folder comes back without a trailing slash, unlike CurrentFolder(), which ends in
    // one.
    EXPECT_EQ(PickFolder("Pasta", 0, ""), root_ + "/out");
}

}  // namespace
