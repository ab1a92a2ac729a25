// The object editor: new line and labels files, points taken from pictures (appended, inserted,
// the first label copied), field edits rewriting the entry, the width limits, delete, the next
// segment, the files written byte for byte and read back in an accented folder, refused and
// unreadable files leaving the list as it was, the KML import, drawing on a map picture, the close
// question, and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/helpers.h"
#include "core/text.h"
#include "pictools/frmObject.h"
#include "pictools/objectfile.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/siglayer.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/textboxes.h"

namespace vantrel {
namespace {

// The editor's globals put back after each test; the object folder is a fresh accented folder.
struct ObjectScope {
    std::string objectFolder = ObjectFolder;
    int16_t kind = ObjectFileKind;
    bool pick = ObjectPickMode;
    std::string folder;
    ObjectScope() {
        static int run = 0;
        folder = test::TempDir() + "/objetos" + std::to_string(++run) + "/Área de Trabalho/";
        test::WriteFileBytes(folder + "x", "");
        ObjectFolder = folder;
        ObjectFileKind = 0;
        ObjectPickMode = false;
        BusyState = 0;
        test::ScriptedUi().Clear();
    }
    ~ObjectScope() {
        ObjectFolder = objectFolder;
        ObjectFileKind = kind;
        ObjectPickMode = pick;
        BusyState = 0;
        test::ScriptedUi().Clear();
    }
};

int Messages() {
    int n = 0;
    for (const auto& p : test::ScriptedUi().prompts) n += p.kind == "msgbox";
    return n;
}

std::string Text(const QLineEdit* box) { return FromQ(box->text()); }
bool Shown(const QWidget* w, const QWidget& window) { return w->isVisibleTo(&window); }
bool Red(const QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// Selects exactly list line i, as a click does.
void Select(frmObject& e, int i) { e.List1->setCurrentRow(i, QItemSelectionModel::ClearAndSelect); }

void Put(frmObject& e, float lon, float lat, float elevationM) { putWaypoint(e.Access(), lon, lat, elevationM); }

TEST(frmObject, OpensWithNoFileAndTheFolderProposed) {
    ObjectScope scope;
    frmObject e;
    EXPECT_EQ(FromQ(e.windowTitle()), L("Editor de objetos"));
    EXPECT_EQ(e.ObjectFilePath, scope.folder);
    EXPECT_EQ(e.LineCount(), 0);
    EXPECT_FALSE(e.mnuSave->isEnabled());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Shown(e.Text1(i), e)) << i;
    EXPECT_FALSE(Shown(e.Command3, e));
    // A folder that does not exist: the program's "object" folder.
    ObjectFolder = scope.folder + "nada";
    frmObject other;
    EXPECT_EQ(other.ObjectFilePath, ProgramFolder() + "object/");
}

TEST(frmObject, NewLineFileTakesPointsAppendedAndInserted) {
    ObjectScope scope;
    frmObject e;
    e.wsns = false;
    e.mnuLine_Click();
    ASSERT_EQ(e.LineCount(), 6);
    const std::vector<std::string> head = {"OziExplorer Track Point File Version 2.1", "WGS 84", "Altitude is in metre",
                                           "Reserved 3"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.ListLine(i), head[static_cast<size_t>(i)]);
    EXPECT_EQ(e.ListLine(4).rfind("0,1,0,", 0), 0u);
    EXPECT_EQ(e.ListLine(5), "0");
    EXPECT_EQ(e.ObjectFilePath, scope.folder + "L1X-line00.plt");
    EXPECT_EQ(ObjectFileKind, 0);
    EXPECT_TRUE(ObjectPickMode);
    EXPECT_TRUE(e.mnuSave->isEnabled());
    EXPECT_EQ(FromQ(e.Label1->text()), "L1X-line00.plt\n0" + L(" entradas"));
    EXPECT_EQ(FromQ(e.Command3->text()), L("Parar de adicionar"));
    EXPECT_TRUE(Shown(e.Command3, e));
    EXPECT_EQ(Text(e.Text2), "1");

    // The first point: code 0 (no new segment asked for), whole metres, halves to even; appended,
    // selected and shown.
    Put(e, -43.25f, -22.5f, 100.5f);
    ASSERT_EQ(e.LineCount(), 7);
    EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,0,100");
    EXPECT_EQ(e.FocusedLine(), 6);
    EXPECT_EQ(e.SelectedCount(), 1);
    EXPECT_EQ(FromQ(e.Frame1->title()), L("Linhas") + " # 1");
    EXPECT_EQ(Text(e.Text1(0)), RegionalNumberText(-22.5));
    EXPECT_EQ(Text(e.Text1(1)), RegionalNumberText(-43.25));
    EXPECT_EQ(Text(e.Text1(2)), "0");
    EXPECT_EQ(Text(e.Text1(3)), "100");
    EXPECT_TRUE(Shown(e.Command5, e));
    EXPECT_TRUE(Shown(e.Command4, e));
    EXPECT_EQ(FromQ(e.Label1->text()), "L1X-line00.plt\n1" + L(" entradas"));

    // "Começar nova seqüência": the next point starts a segment, once; the last line selected: appended.
    e.Command6_Click();
    Put(e, 0.5f, -0.000001f, 20);
    EXPECT_EQ(e.ListLine(7), "-0.00000,0.50000,1,20");
    EXPECT_FALSE(e.wsns);
    // A middle entry selected: inserted right after it. Feet: metres / 0.3048, rounded.
    e.Metric = false;
    Select(e, 6);
    Put(e, 1, 2, 100);
    ASSERT_EQ(e.LineCount(), 9);
    EXPECT_EQ(e.ListLine(7), "2.00000,1.00000,0,328");
    EXPECT_EQ(e.ListLine(8), "-0.00000,0.50000,1,20");
    EXPECT_EQ(e.FocusedLine(), 7);
    EXPECT_EQ(e.SelectedCount(), 1);
    // Two lines selected: nothing.
    e.List1->item(8)->setSelected(true);
    Put(e, 5, 5, 5);
    EXPECT_EQ(e.LineCount(), 9);
}

TEST(frmObject, NewLabelsFileCopiesTheFirstLabelIntoLaterOnes) {
    ObjectScope scope;
    frmObject e;
    e.mnuLabel_Click();
    ASSERT_EQ(e.LineCount(), 1);
    EXPECT_EQ(e.ListLine(0), "Vantrel Labels");
    EXPECT_EQ(e.ObjectFilePath, scope.folder + "labels.dat");
    EXPECT_EQ(ObjectFileKind, 1);
    EXPECT_TRUE(ObjectPickMode);

    Put(e, -43.25f, -22.5f, 0);
    ASSERT_EQ(e.LineCount(), 2);
    EXPECT_EQ(e.ListLine(1), "FF,-22.50000,-43.25000,,0,-1");
    EXPECT_EQ(FromQ(e.Frame1->title()), L("Rótulos") + " # 1");
    EXPECT_EQ(e.Shape1Colour(), 0xFF);
    EXPECT_EQ(CheckValue(e.Check1), 1);
    EXPECT_TRUE(e.Option1(0)->isChecked());
    EXPECT_TRUE(Shown(e.Frame2, e));
    EXPECT_FALSE(Shown(e.Text1(3), e));
    EXPECT_FALSE(Shown(e.Text2, e));

    // The fields rewrite the label: a text with commas gets full stops, the position, the colours.
    SetText(e.Text1(2), QStringLiteral(" Pico, alto "));
    EXPECT_EQ(e.ListLine(1), "FF,-22.50000,-43.25000,Pico. alto,0,-1");
    SetOptionValue(e.Option1(3), true);
    EXPECT_EQ(e.ListLine(1), "FF,-22.50000,-43.25000,Pico. alto,3,-1");
    test::ScriptedUi().colorAnswers = {VbRgb(0, 0, 255), VbRgb(0, 255, 0)};
    e.Command1_Click();
    EXPECT_EQ(e.ListLine(1), "FF0000,-22.50000,-43.25000,Pico. alto,3,-1");
    e.Command2_Click();
    EXPECT_EQ(CheckValue(e.Check1), 0);
    EXPECT_EQ(e.ListLine(1), "FF0000,-22.50000,-43.25000,Pico. alto,3,FF00");
    SetCheckValue(e.Check1, 1);
    EXPECT_EQ(e.ListLine(1), "FF0000,-22.50000,-43.25000,Pico. alto,3,-1");
    // A latitude out of range shows red and is stored at the bound.
    SetText(e.Text1(0), ToQ(RegionalNumberText(95.5)));
    EXPECT_TRUE(Red(e.Text1(0)));
    EXPECT_EQ(e.ListLine(1), "FF0000,90.00000,-43.25000,Pico. alto,3,-1");

    // Every further label copies colour, text, position and background from the first.
    Put(e, 10, -5, 0);
    EXPECT_EQ(e.ListLine(2), "FF0000,-5.00000,10.00000,Pico. alto,3,-1");
    Select(e, 1);
    Put(e, 11, -6, 0);
    EXPECT_EQ(e.ListLine(2), "FF0000,-6.00000,11.00000,Pico. alto,3,-1");
    EXPECT_EQ(e.ListLine(3), "FF0000,-5.00000,10.00000,Pico. alto,3,-1");
}

TEST(frmObject, LineFieldEditsRewriteThePointAndTheWidthIsLimited) {
    ObjectScope scope;
    frmObject e;
    e.mnuLine_Click();
    Put(e, -43.25f, -22.5f, 100);
    const std::string desc = e.getprm(4, 4);
    SetText(e.Text1(3), ToQ(RegionalNumberText(12.5)));
    EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,0,12.5");
    SetText(e.Text1(3), QStringLiteral("40000"));
    EXPECT_TRUE(Red(e.Text1(3)));
    EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,0,29999");
    SetText(e.Text1(2), QStringLiteral("2"));
    EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,1,29999");
    SetText(e.Text1(1), ToQ(RegionalNumberText(-43.123456)));
    EXPECT_EQ(e.ListLine(6), "-22.50000,-43.12346,1,29999");

    // Width: 12 shows red and stores 9, 0 shows red and stores 1; the colour goes in as a decimal.
    struct Case {
        const char* typed;
        bool red;
        const char* stored;
    } cases[] = {{"12", true, "9"}, {"0", true, "1"}, {"4", false, "4"}};
    for (const Case& c : cases) {
        SetText(e.Text2, QString::fromLatin1(c.typed));
        EXPECT_EQ(Red(e.Text2), c.red) << c.typed;
        EXPECT_EQ(e.ListLine(4), std::string("0,") + c.stored + ",0," + desc) << c.typed;
    }
    test::ScriptedUi().colorAnswers = {VbRgb(1, 2, 3)};
    e.Command1_Click();
    EXPECT_EQ(e.ListLine(4), "0,4," + std::to_string(VbRgb(1, 2, 3)) + "," + desc);
    // A fifth line that does not start with "0" is left alone.
    e.SetListLine(4, "1,4,5,x");
    SetText(e.Text2, QStringLiteral("7"));
    EXPECT_EQ(e.ListLine(4), "1,4,5,x");
}

TEST(frmObject, DeleteKeepsTheHeaderLinesAndNextSegmentFindsSegmentStarts) {
    ObjectScope scope;
    frmObject e;
    e.mnuLine_Click();
    for (int i = 0; i < 5; ++i) {
        if (i == 1 || i == 3) e.Command6_Click();
        Put(e, static_cast<float>(i), 1, 0);
    }
    ASSERT_EQ(e.LineCount(), 11);  // codes 0 1 0 1 0 at 6..10

    Select(e, 6);
    e.Command5_Click();
    EXPECT_EQ(e.FocusedLine(), 7);
    EXPECT_EQ(e.SelectedCount(), 1);
    e.Command5_Click();
    EXPECT_EQ(e.FocusedLine(), 9);
    EXPECT_TRUE(e.List1->item(9)->isSelected());
    EXPECT_FALSE(e.List1->item(7)->isSelected());
    // On the last segment: nothing stays selected.
    e.Command5_Click();
    EXPECT_EQ(e.SelectedCount(), 0);
    // From a header line the search starts at the first point.
    Select(e, 2);
    e.Command5_Click();
    EXPECT_EQ(e.FocusedLine(), 7);

    // Header lines selected with the points: only the points go.
    const std::vector<std::string> before = e.ListLines();
    Select(e, 3);
    e.List1->item(8)->setSelected(true);
    e.List1->item(10)->setSelected(true);
    e.Command4_Click();
    ASSERT_EQ(e.LineCount(), 9);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e.ListLine(i), before[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(e.ListLine(8), before[9]);
    e.List1->selectAll();
    e.Command4_Click();
    EXPECT_EQ(e.LineCount(), 6);
    EXPECT_EQ(e.EntryCount, 0);
    EXPECT_EQ(e.ListLine(4), before[4]);
}

TEST(frmObject, SavedFilesMatchTheirBytesAndLoadBackInAnAccentedFolder) {
    ObjectScope scope;
    const std::string plt = scope.folder + "rota ç.plt";
    const std::string dat = scope.folder + "rótulos.dat";
    std::vector<std::string> lineList, labelList;
    {
        frmObject e;
        e.mnuLine_Click();
        Put(e, -43.25f, -22.5f, 100);
        e.Command6_Click();
        Put(e, -43.35f, -22.6f, 120);
        SetText(e.Text2, QStringLiteral("3"));
        e.SetListLine(4, "0,3,255,Rio  ");
        test::ScriptedUi().fileAnswers = {plt};
        e.mnuSave_Click();
        EXPECT_EQ(test::ReadFileBytes(plt),
                  "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in metre\r\nReserved 3\r\n"
                  "0,3,255,Rio\r\n2\r\n-22.50000,-43.25000,0,100\r\n-22.60000,-43.35000,1,120\r\n");
        EXPECT_EQ(e.ObjectFilePath, plt);
        EXPECT_EQ(ObjectFolder, scope.folder);
        EXPECT_EQ(FromQ(e.Label1->text()), L("rota ç.plt\n2") + L(" entradas"));
        ASSERT_EQ(test::ScriptedUi().prompts.back().kind, "save");
        EXPECT_EQ(test::ScriptedUi().prompts.back().title, L("Gravar arquivo de objetos"));
        lineList = e.ListLines();

        e.mnuLabel_Click();
        Put(e, -43.25f, -22.5f, 0);
        SetText(e.Text1(2), QStringLiteral("Pão, de Açúcar"));
        test::ScriptedUi().fileAnswers = {dat};
        e.mnuSave_Click();
        EXPECT_EQ(test::ReadFileBytes(dat), "Vantrel Labels\r\nFF,-22.50000,-43.25000,P\xE3o. de A\xE7\xFA" "car,0,-1\r\n");
        labelList = e.ListLines();
    }
    EXPECT_EQ(Messages(), 0);

    frmObject e;
    test::ScriptedUi().fileAnswers = {plt};
    e.mnuLoad_Click();
    const auto& open = test::ScriptedUi().prompts.back();
    EXPECT_EQ(open.kind, "open");
    EXPECT_EQ(open.title, L("Abrir um arquivo de objetos"));
    ASSERT_GE(open.args.size(), 4u);
    EXPECT_EQ(open.args[2], L("Arquivo de objeto (PLT DAT KML)"));
    EXPECT_EQ(open.args[3], "*.plt;*.dat;*.kml");
    lineList[4] = "0,3,255,Rio";  // lines are written trimmed
    lineList[5] = "2";            // the count line as saved
    EXPECT_EQ(e.ListLines(), lineList);
    EXPECT_EQ(ObjectFileKind, 0);
    EXPECT_FALSE(ObjectPickMode);
    EXPECT_TRUE(e.Metric);
    EXPECT_EQ(e.FocusedLine(), 6);
    EXPECT_EQ(e.SelectedCount(), 1);
    EXPECT_EQ(Text(e.Text2), "3");
    EXPECT_EQ(e.Shape1Colour(), 255);

    test::ScriptedUi().fileAnswers = {dat};
    e.mnuLoad_Click();
    EXPECT_EQ(e.ListLines(), labelList);
    EXPECT_EQ(ObjectFileKind, 1);
    EXPECT_EQ(e.FocusedLine(), 1);
    EXPECT_EQ(Text(e.Text1(2)), L("Pão. de Açúcar"));
    EXPECT_EQ(e.ObjectFilePath, dat);
    EXPECT_EQ(Messages(), 0);
}

TEST(frmObject, LoadTrimsCompletesAndReadsFeet) {
    ObjectScope scope;
    const std::string plt = scope.folder + "outro.plt";
    test::WriteFileBytes(plt,
                         "OziExplorer Track Point File Version 2.1\nWGS 84\n Altitude is in FEET \nReserved 3\n"
                         "0,2,255,desc,extra\n1\n\n -22.5 , -43.25,1,328,36000.5,01-Jan-00,00:00:00\n");
    frmObject e;
    test::ScriptedUi().fileAnswers = {plt};
    e.mnuLoad_Click();
    ASSERT_EQ(e.LineCount(), 7);
    EXPECT_EQ(e.ListLine(4), "0,2,255,desc");
    EXPECT_EQ(e.ListLine(6), "-22.5,-43.25,1,328");
    EXPECT_FALSE(e.Metric);
    EXPECT_EQ(FromQ(e.Label2(3)->text()), L("Altitude") + "(')");

    // A header in capitals with blanks; short labels completed; an empty background reads black,
    // "Transparente" unchecked, and the next edit writes "0".
    const std::string dat = scope.folder + "curto.dat";
    test::WriteFileBytes(dat, "  VANTREL LABELS \r\nFF,1.5,2.5\r\nFF,1,2,A,4,\r\nFF,3\r\n");
    test::ScriptedUi().fileAnswers = {dat};
    e.mnuLoad_Click();
    ASSERT_EQ(e.LineCount(), 4);
    EXPECT_EQ(e.ListLine(1), "FF,1.5,2.5 ,0 ,0 ,-1");
    EXPECT_EQ(e.ListLine(2), "FF,1,2,A,4,");
    EXPECT_EQ(e.ListLine(3), "FF,3");
    EXPECT_EQ(e.FocusedLine(), 1);
    EXPECT_EQ(Text(e.Text1(2)), "0 ");
    Select(e, 2);
    EXPECT_EQ(CheckValue(e.Check1), 0);
    EXPECT_EQ(e.Shape2Colour(), 0);
    EXPECT_TRUE(e.Option1(4)->isChecked());
    SetText(e.Text1(2), QStringLiteral("B"));
    EXPECT_EQ(e.ListLine(2), "FF,1.00000,2.00000,B,4,0");
    EXPECT_EQ(Messages(), 0);
}

TEST(frmObject, RefusedOrUnreadableFilesLeaveTheListAsItWasWithOneMessage) {
    ObjectScope scope;
    frmObject e;
    e.mnuLabel_Click();
    Put(e, 1, 2, 0);
    const std::vector<std::string> before = e.ListLines();
    const std::string path = e.ObjectFilePath, folder = ObjectFolder;
    const std::string noHeader = scope.folder + "sem.dat";
    test::WriteFileBytes(noHeader, "0000FF,-22.5,-43,Rio,0,-1\r\n");
    const std::string twoFields = scope.folder + "dois.dat";
    test::WriteFileBytes(twoFields, "Vantrel Labels,x\r\n0000FF,-22.5,-43,Rio,0,-1\r\n");
    for (const std::string& file : {noHeader, twoFields, scope.folder + "falta.plt", scope.folder + "falta.kml"}) {
        SCOPED_TRACE(file);
        test::ScriptedUi().Clear();
        test::ScriptedUi().fileAnswers = {file};
        e.mnuLoad_Click();
        EXPECT_EQ(Messages(), 1);
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(file.substr(file.rfind('/') + 1)), std::string::npos);
        EXPECT_EQ(e.ListLines(), before);
        EXPECT_EQ(e.ObjectFilePath, path);
        EXPECT_EQ(ObjectFolder, folder);
        EXPECT_EQ(ObjectFileKind, 1);
    }
}

TEST(frmObject, AFailedSaveKeepsTheOlderFileAndSaysSo) {
    ObjectScope scope;
    const std::string good = scope.folder + "bom.dat";
    const std::string goodBytes = "Vantrel Labels\r\nFF,1.00000,2.00000,A,0,-1\r\n";
    test::WriteFileBytes(good, goodBytes);
    frmObject e;
    e.mnuLabel_Click();
    for (int i = 0; i < 200; ++i) Put(e, static_cast<float>(i) / 10, 1, 0);
    {
        test::ScopedFileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        test::ScriptedUi().fileAnswers = {good};
        e.mnuSave_Click();
    }
    EXPECT_EQ(test::ReadFileBytes(good), goodBytes);
    EXPECT_EQ(Messages(), 1);
    EXPECT_EQ(e.ObjectFilePath, scope.folder + "labels.dat");
}

TEST(frmObject, getprmTakesTheTextBetweenCommasWithoutQuotes) {
    ObjectScope scope;
    frmObject e;
    e.AddListLine("a, b ,\"c\",,e");
    struct Case {
        int index, n;
        const char* want;
    } cases[] = {{0, 1, "a"}, {0, 2, " b "}, {0, 3, "c"}, {0, 4, ""}, {0, 5, "e"}, {0, 6, ""}, {1, 1, ""}, {-1, 1, ""}};
    for (const Case& c : cases) EXPECT_EQ(e.getprm(c.index, c.n), c.want) << c.index << " " << c.n;
}

TEST(frmObject, AFileOfMoreThanTheLineLimitKeepsItsFirstLinesAndSaysSo) {
    ObjectScope scope;
    std::string bytes = "Vantrel Labels\r\n";
    for (int i = 1; i < kMaxObjectLines + 10; ++i) bytes += "FF,1,2,L" + std::to_string(i) + ",0,-1\r\n";
    const std::string path = scope.folder + "grande.dat";
    test::WriteFileBytes(path, bytes);
    frmObject e;
    test::ScriptedUi().fileAnswers = {path};
    e.mnuLoad_Click();
    EXPECT_EQ(e.LineCount(), kMaxObjectLines);
    EXPECT_EQ(e.ListLine(kMaxObjectLines - 1), "FF,1,2,L" + std::to_string(kMaxObjectLines - 1) + ",0,-1");
    EXPECT_EQ(Messages(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::Critical);
}

TEST(frmObject, KmlImportTakesTheCoordinatesAsANewLineFile) {
    ObjectScope scope;
    const std::string kml = scope.folder + "trilha.KML";
    test::WriteFileBytes(kml,
                         "<?xml version=\"1.0\"?>\n<kml><Document><Placemark><LineString><Coordinates>\n"
                         "  -43.1,-22.9,10 -43.2,-22.8,0\n"
                         "  0,0,5 -43.3,-22.7,30</coordinates></LineString></Placemark>\n"
                         "<Placemark><LineString><coordinates>-44.0,-23.0,1\t-44.1,-23.1,2 </coordinates>"
                         "</LineString></Placemark>\n"
                         "<Placemark><LineString><coordinates id=\"x\">-45,-24,3 </coordinates></LineString></Placemark>\n"
                         "</Document></kml>\n");
    frmObject e;
    e.mnuLabel_Click();
    test::ScriptedUi().fileAnswers = {kml};
    e.mnuLoad_Click();
    ASSERT_EQ(e.LineCount(), 10);
    EXPECT_EQ(e.ListLine(0), "OziExplorer Track Point File Version 2.1");
    EXPECT_EQ(e.ListLine(5), "4");
    // Texts as they stand; the 0, 0 triple skipped; the triple right before "<" lost; the
    // element with attributes not read.
    EXPECT_EQ(e.ListLine(6), "-22.9,-43.1,1,10");
    EXPECT_EQ(e.ListLine(7), "-22.8,-43.2,0,0");
    EXPECT_EQ(e.ListLine(8), "-23.0,-44.0,1,1");
    EXPECT_EQ(e.ListLine(9), "-23.1,-44.1,0,2");
    EXPECT_EQ(ObjectFileKind, 0);
    EXPECT_TRUE(e.Metric);
    EXPECT_FALSE(ObjectPickMode);
    EXPECT_EQ(e.ObjectFilePath, scope.folder + "trilha.plt");
    EXPECT_EQ(e.FocusedLine(), 6);

    // Pairs only are read three values at a time.
    EXPECT_FALSE(ImportKml(scope.folder + "pares.kml", "d").ok());
    test::WriteFileBytes(scope.folder + "pares.kml", "<coordinates>1,2 3,4 5,6 </coordinates>");
    const ObjectFileRead read = ImportKml(scope.folder + "pares.kml", "d");
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.lines.size(), 8u);
    EXPECT_EQ(read.lines[6], "2,1,1,3");
    EXPECT_EQ(read.lines[7], "5,4,0,6");
}

TEST(frmObject, DrawShowsTheListOnTheActiveMapPicture) {
    ObjectScope scope;
    test::PictureEnv env;
    frmPic* pic = OpenPicture("", 1, false);
    ASSERT_NE(pic, nullptr);
    pic->lon1 = pic->lon4 = -44;
    pic->lon2 = pic->lon3 = -43;
    pic->lat1 = pic->lat2 = -22;
    pic->lat3 = pic->lat4 = -23;
    pic->Picture1->SetPictureSize(100, 100);
    pic->Picture1->image().fill(Qt::white);
    pic->PicSet();
    env.host.area.setActiveSubWindow(pic->SubWindow());
    ASSERT_EQ(ActivePicture(), pic);

    frmObject e;
    e.mnuLine_Click();
    e.SetListLine(4, "0,3,255,x");  // red, 3 pixels wide
    Put(e, -43.9f, -22.5f, 0);
    Put(e, -43.1f, -22.5f, 0);
    e.mnuDraw_Click();
    EXPECT_EQ(BusyState, 0);
    const QImage shot = pic->Picture1->image();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/pictools_frmObject_draw.png"));
    int red = 0;
    for (int x = 0; x < shot.width(); ++x) red += QRgbToVbColor(shot.pixel(x, 50)) == 0x0000FF;
    EXPECT_GT(red, 60) << "the line across the middle";
    EXPECT_EQ(QRgbToVbColor(shot.pixel(50, 10)) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Messages(), 0);
    // No temporary file is left behind.
    std::vector<std::string> left;
    EXPECT_EQ(ListFiles(TempFolder, "vntmp*.plt", left, false), 0);
}

TEST(frmObject, TheCloseQuestionKeepsOrClosesTheWindow) {
    ObjectScope scope;
    frmObject* e = ShowObjectEditor(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ShowObjectEditor(nullptr), e) << "one editor at a time";
    e->mnuLabel_Click();
    ASSERT_TRUE(ObjectPickMode);
    ASSERT_EQ(ObjectEditorAccessor(), &e->Access());
    test::ScriptedUi().msgAnswers = {mb::No};
    BusyState = 1;
    CloseObjectEditor();
    ASSERT_EQ(Messages(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts.back().text, L("Fechar editor de objetos"));
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::YesNo | mb::Question);
    EXPECT_FALSE(ObjectPickMode);
    EXPECT_EQ(BusyState, 0) << "the caller sees the refusal";
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(FromQ(e->Command3->text()), L("Adicionar"));

    test::ScriptedUi().msgAnswers = {mb::Yes};
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e, &esc);
    EXPECT_EQ(Messages(), 2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ObjectEditorWindow(), nullptr);
    EXPECT_EQ(ObjectEditorAccessor(), nullptr);
}

TEST(frmObject, Screenshot) {
    ObjectScope scope;
    frmObject e;
    e.mnuLabel_Click();
    Put(e, -43.25f, -22.5f, 0);
    test::ScriptedUi().colorAnswers = {VbRgb(0, 128, 255)};
    e.Command1_Click();
    SetText(e.Text1(2), QStringLiteral("Corcovado"));
    e.show();
    QApplication::processEvents();
    const QImage shot = e.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/pictools_frmObject.png")));
    // The text colour swatch shows the label's colour; the list shows the label line.
    const QPoint swatch = e.Shape1->mapTo(&e, e.Shape1->rect().center());
    EXPECT_EQ(QRgbToVbColor(shot.pixel(swatch)) & 0xFFFFFF, VbRgb(0, 128, 255));
    EXPECT_EQ(e.List1->item(1)->text(), QStringLiteral("FF8000,-22.50000,-43.25000,Corcovado,0,-1"));
    int dark = 0;
    const QRect list = QRect(e.List1->mapTo(&e, QPoint(0, 0)), e.List1->size());
    for (int y = list.top(); y < list.bottom(); ++y)
        for (int x = list.left(); x < list.right(); ++x) dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 30) << "the list lines drawn";
}

}  // namespace
}  // namespace vantrel
