// The object editor: new line and labels files, points taken from pictures (appended, inserted,
// the first label copied), field edits rewriting the entry, the width limits, delete, the next
// segment, the files written byte for byte and read back in an accented folder, refused and
// unreadable files leaving the list as it was, the KML import, drawing on a map picture, the close
// question, and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "pictools/frmObject.h"
#include "pictools/objectfile.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/siglayer.h"
#include "gpsbabelkml.h"
#include "kmltable.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/textboxes.h"

namespace vantrel {
namespace {

// The editor's globals put back after each test; the object folder is a fresh accented folder.
struct ObjectScope {
    // These three are member initialisers, so they copy the globals before the constructor body
    // overwrites them. Moving the copies below the assignments in the body would save the test's
    // own values and put those back instead.
    std::string objectFolder = ObjectFolder;
    int16_t kind = ObjectFileKind;
    bool pick = ObjectPickMode;
    std::string folder;
    ObjectScope() {
        // The counter lives for the whole process, so each scope gets a folder of its own and a
        // file written by one test is not found by the next.
        static int run = 0;
        folder = test::TempDir() + "/objetos" + std::to_string(++run) + "/Área de Trabalho/";
        // The folder has to exist on disk before an editor is built: an editor that finds
        // ObjectFolder missing falls back to the program's "object" folder, and the paths expected
        // under the scope's folder would then be wrong.
        test::WriteFileBytes(folder + "x", "");
        ObjectFolder = folder;
        ObjectFileKind = 0;
        ObjectPickMode = false;
        BusyState = 0;
        test::ScriptedUi().Clear();
    }
    // Runs even when an ASSERT leaves the test early. BusyState is set to 0 rather than to an
    // earlier value, and the scripted prompts and answers are dropped so that an unused answer is
    // not taken by the next test's first dialog.
    ~ObjectScope() {
        ObjectFolder = objectFolder;
        ObjectFileKind = kind;
        ObjectPickMode = pick;
        BusyState = 0;
        test::ScriptedUi().Clear();
    }
};

// Counts message boxes only. File dialogs land in the same prompt list, with the kinds "open" and
// "save", so a load that shows its dialog and no message still counts 0. The count runs since the
// last Clear() of the scripted UI.
int Messages() {
    int n = 0;
    for (const auto& p : test::ScriptedUi().prompts) n += p.kind == "msgbox";
    return n;
}

std::string Text(const QLineEdit* box) { return FromQ(box->text()); }
// Asks whether the widget would be seen if the window were shown. Most tests here never show the
// editor, and isVisible() would be false for every child of a hidden window.
bool Shown(const QWidget* w, const QWidget& window) { return w->isVisibleTo(&window); }
// The colour must be exactly pure red, the mark the editor puts on a field whose value is out of
// range.
bool Red(const QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// Selects exactly list line i, as a click does.
void Select(frmObject& e, int i) { e.List1->setCurrentRow(i, QItemSelectionModel::ClearAndSelect); }

// Hands over a point through the editor's accessor, not through its widgets. Longitude comes first
// here, while the list lines hold latitude first; the elevation is in metres and the editor
// converts it when its list is in feet.
void Put(frmObject& e, float lon, float lat, float elevationM) { putWaypoint(e.Access(), lon, lat, elevationM); }

TEST(frmObject, OpensWithNoFileAndTheFolderProposed) {
    ObjectScope scope;
    frmObject e;
    EXPECT_EQ(FromQ(e.windowTitle()), L("Editor de objetos"));
    EXPECT_EQ(e.ObjectFilePath, scope.folder);
    EXPECT_EQ(e.LineCount(), 0);
    // With no file there is nothing to save and no entry to edit, so the save command is disabled
    // and the four fields and the add button are hidden. ObjectFilePath holds just the folder,
    // with no file name yet.
    EXPECT_FALSE(e.mnuSave->isEnabled());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Shown(e.Text1(i), e)) << i;
    EXPECT_FALSE(Shown(e.Command3, e));
    // A folder that does not exist: the program's "object" folder.
    ObjectFolder = scope.folder + "nada";
    // The proposed folder is settled while the editor is built, so the fallback needs a second
    // editor created after the global changed.
    frmObject other;
    EXPECT_EQ(other.ObjectFilePath, ProgramFolder() + "object/");
}

// Follows one line file from its six header lines through appended and inserted points. The
// selection decides where a point goes: on the last line it is appended, on a middle point it goes
// right after it, and with two lines selected it is not taken.
TEST(frmObject, NewLineFileTakesPointsAppendedAndInserted) {
    ObjectScope scope;
    frmObject e;
    // This flag makes the next point start a segment, which shows as code 1 in its third field. It
    // is cleared first so that the first point is sure to get code 0.
    e.wsns = false;
    e.mnuLine_Click();
    ASSERT_EQ(e.LineCount(), 6);
    const std::vector<std::string> head = {"OziExplorer Track Point File Version 2.1", "WGS 84", "Altitude is in meters",
                                           "Reserved 3"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.ListLine(i), head[static_cast<size_t>(i)]);
    // Only the start of the style line is fixed: width 1 and colour 0. The description that
    // follows is left unchecked.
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
    // Latitude is written before longitude, both with five decimals, although the point was given
    // as longitude, latitude. The third field is the segment code and the fourth the elevation.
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
    // Command6 set the flag just before, so this point gets code 1 and the flag falls back to
    // false as soon as the point is in. Each new segment therefore needs its own click.
    Put(e, 0.5f, -0.000001f, 20);
    // A latitude of -0.000001 rounds to zero at five decimals but keeps its minus sign, so the
    // text is "-0.00000".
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
    // The six fields are the text colour in hexadecimal, latitude, longitude, text, text position
    // and background. A background of -1 means transparent, which is why Check1 reads as checked
    // below.
    EXPECT_EQ(e.ListLine(1), "FF,-22.50000,-43.25000,,0,-1");
    EXPECT_EQ(FromQ(e.Frame1->title()), L("Rótulos") + " # 1");
    // Colours keep red in the low byte, so 0xFF is pure red and not blue.
    EXPECT_EQ(e.Shape1Colour(), 0xFF);
    EXPECT_EQ(CheckValue(e.Check1), 1);
    EXPECT_TRUE(e.Option1(0)->isChecked());
    EXPECT_TRUE(Shown(e.Frame2, e));
    EXPECT_FALSE(Shown(e.Text1(3), e));
    EXPECT_FALSE(Shown(e.Text2, e));

    // The fields rewrite the label: a text with commas gets full stops, the position, the colours.
    SetText(e.Text1(2), QStringLiteral(" Pico, alto "));
    // The blanks at both ends are cut and the comma becomes a full stop. A comma kept in the text
    // would split it into two fields and shift the position and background after it.
    EXPECT_EQ(e.ListLine(1), "FF,-22.50000,-43.25000,Pico. alto,0,-1");
    SetOptionValue(e.Option1(3), true);
    EXPECT_EQ(e.ListLine(1), "FF,-22.50000,-43.25000,Pico. alto,3,-1");
    // The colour dialogs take these answers in order: blue for the text, green for the background.
    // With red in the low byte, blue is FF0000 and green is FF00, and the label line shows both
    // without leading zeros.
    test::ScriptedUi().colorAnswers = {VbRgb(0, 0, 255), VbRgb(0, 255, 0)};
    e.Command1_Click();
    EXPECT_EQ(e.ListLine(1), "FF0000,-22.50000,-43.25000,Pico. alto,3,-1");
    // Picking a background colour also unchecks the transparent box. Checking the box again
    // further down writes -1 over the colour, so the label line no longer holds the green.
    e.Command2_Click();
    EXPECT_EQ(CheckValue(e.Check1), 0);
    EXPECT_EQ(e.ListLine(1), "FF0000,-22.50000,-43.25000,Pico. alto,3,FF00");
    SetCheckValue(e.Check1, 1);
    EXPECT_EQ(e.ListLine(1), "FF0000,-22.50000,-43.25000,Pico. alto,3,-1");
    // A latitude out of range shows red and is stored at the bound.
    SetText(e.Text1(0), ToQ(RegionalNumberText(95.5)));
    // The field keeps the 95.5 that was typed and marks it red, while the list line gets 90.00000.
    // The list therefore stays within range even while the field shows a value that is not.
    EXPECT_TRUE(Red(e.Text1(0)));
    EXPECT_EQ(e.ListLine(1), "FF0000,90.00000,-43.25000,Pico. alto,3,-1");

    // Every further label copies colour, text, position and background from the first.
    Put(e, 10, -5, 0);
    // Latitude and longitude are the new point's own; in particular the 90.00000 of the first
    // label is not copied.
    EXPECT_EQ(e.ListLine(2), "FF0000,-5.00000,10.00000,Pico. alto,3,-1");
    Select(e, 1);
    Put(e, 11, -6, 0);
    EXPECT_EQ(e.ListLine(2), "FF0000,-6.00000,11.00000,Pico. alto,3,-1");
    EXPECT_EQ(e.ListLine(3), "FF0000,-5.00000,10.00000,Pico. alto,3,-1");
}

// Each field edit rewrites the selected point's line at once, and the width and colour rewrite the
// fifth header line. Values out of range are stored at the nearest bound, so the list line can
// differ from what the field shows.
TEST(frmObject, LineFieldEditsRewriteThePointAndTheWidthIsLimited) {
    ObjectScope scope;
    frmObject e;
    e.mnuLine_Click();
    Put(e, -43.25f, -22.5f, 100);
    // Lines are numbered from 0 and fields from 1, so this is the fourth field of the fifth line.
    // It is kept to check that width and colour edits leave the description alone.
    const std::string desc = e.getprm(4, 4);
    SetText(e.Text1(3), ToQ(RegionalNumberText(12.5)));
    // A typed elevation keeps its decimals, unlike one taken from a picture, which is rounded to
    // whole units.
    EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,0,12.5");
    // 29999 is the highest elevation stored. The field turns red and the line gets the bound
    // instead of 40000.
    SetText(e.Text1(3), QStringLiteral("40000"));
    EXPECT_TRUE(Red(e.Text1(3)));
    EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,0,29999");
    // The segment code is stored as 1 for a typed 2: a point line holds 0 or 1 here.
    SetText(e.Text1(2), QStringLiteral("2"));
    EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,1,29999");
    // Five decimals are kept, so -43.123456 becomes -43.12346 by rounding and not -43.12345 by
    // cutting.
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
        // The whole line is compared, so the test also shows that the leading 0, the colour and
        // the description survive each change of width.
        EXPECT_EQ(e.ListLine(4), std::string("0,") + c.stored + ",0," + desc) << c.typed;
    }
    // The colour goes into a line file in decimal: 1 + 2 * 256 + 3 * 65536 = 197121. Labels hold
    // theirs in hexadecimal.
    test::ScriptedUi().colorAnswers = {VbRgb(1, 2, 3)};
    e.Command1_Click();
    EXPECT_EQ(e.ListLine(4), "0,4," + std::to_string(VbRgb(1, 2, 3)) + "," + desc);
    // A fifth line that does not start with "0" is left alone.
    e.SetListLine(4, "1,4,5,x");
    SetText(e.Text2, QStringLiteral("7"));
    EXPECT_EQ(e.ListLine(4), "1,4,5,x");
}

// Segment starts are the points with code 1. The test builds five points with two such starts,
// walks from one to the next, and then deletes selections that include header lines.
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
    // The count line, index 5, is among the lines compared: a delete leaves its text in the list
    // as it was. The running number is in EntryCount, and the count in a file is worked out when
    // it is written.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e.ListLine(i), before[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(e.ListLine(8), before[9]);
    // Selecting everything and deleting must still leave the six header lines, because the point
    // lines are found by their place after them.
    e.List1->selectAll();
    e.Command4_Click();
    EXPECT_EQ(e.LineCount(), 6);
    EXPECT_EQ(e.EntryCount, 0);
    EXPECT_EQ(e.ListLine(4), before[4]);
}

// Writes one file of each kind, compares the bytes on disk, and loads both with a second editor.
// File names and texts have accents, so the path and the text encoding are both put to the test.
TEST(frmObject, SavedFilesMatchTheirBytesAndLoadBackInAnAccentedFolder) {
    ObjectScope scope;
    const std::string plt = scope.folder + "rota ç.plt";
    const std::string dat = scope.folder + "rótulos.dat";
    std::vector<std::string> lineList, labelList;
    {
        // This editor lives only inside the block. What the second editor shows later can
        // therefore come from the files alone.
        frmObject e;
        e.mnuLine_Click();
        Put(e, -43.25f, -22.5f, 100);
        e.Command6_Click();
        Put(e, -43.35f, -22.6f, 120);
        SetText(e.Text2, QStringLiteral("3"));
        // The two blanks at the end are put in on purpose: the list keeps them, the saved file
        // does not. This line also replaces the width and colour set before it.
        e.SetListLine(4, "0,3,255,Rio  ");
        test::ScriptedUi().fileAnswers = {plt};
        e.mnuSave_Click();
        // Lines end in CR LF, the last one included, and the sixth line holds the number of
        // points, 2, not the number of lines.
        EXPECT_EQ(test::ReadFileBytes(plt),
                  "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in meters\r\nReserved 3\r\n"
                  "0,3,255,Rio\r\n2\r\n-22.50000,-43.25000,0,100\r\n-22.60000,-43.35000,1,120\r\n");
        EXPECT_EQ(e.ObjectFilePath, plt);
        EXPECT_EQ(ObjectFolder, scope.folder);
        EXPECT_EQ(FromQ(e.Label1->text()), L("rota ç.plt\n2") + L(" entradas"));
        ASSERT_EQ(test::ScriptedUi().prompts.back().kind, "save");
        EXPECT_EQ(test::ScriptedUi().prompts.back().title, L("Gravar arquivo de objetos"));
        lineList = e.ListLines();

        // The list was just saved, so starting a labels file asks no question. The check for no
        // messages at the end of the block depends on that.
        e.mnuLabel_Click();
        Put(e, -43.25f, -22.5f, 0);
        SetText(e.Text1(2), QStringLiteral("Pão, de Açúcar"));
        test::ScriptedUi().fileAnswers = {dat};
        e.mnuSave_Click();
        // Each accented letter is one byte in the file, E3, E7 and FA, not a UTF-8 pair. The
        // literal is split after \xFA because the "ca" that follows would be read as more
        // hexadecimal digits of the same escape. A labels file has no count line.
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
    // Checked with ASSERT because the next lines index args[2] and args[3].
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

    // A second load in the same editor changes the kind from lines to labels. Nothing was edited
    // since the first load, so no question comes up.
    test::ScriptedUi().fileAnswers = {dat};
    e.mnuLoad_Click();
    EXPECT_EQ(e.ListLines(), labelList);
    EXPECT_EQ(ObjectFileKind, 1);
    EXPECT_EQ(e.FocusedLine(), 1);
    EXPECT_EQ(Text(e.Text1(2)), L("Pão. de Açúcar"));
    EXPECT_EQ(e.ObjectFilePath, dat);
    EXPECT_EQ(Messages(), 0);
}

// Reads files that other programs might lay out differently: plain LF line ends, an empty line,
// blanks around fields, extra fields and a header in other letter case. Each is brought into the
// editor's own form instead of being refused.
TEST(frmObject, LoadTrimsCompletesAndReadsFeet) {
    ObjectScope scope;
    const std::string plt = scope.folder + "outro.plt";
    // The empty line before the point is dropped, which is why seven lines come out: six of header
    // and one point. The word for feet is recognised in capitals and with blanks around it, and it
    // decides the unit.
    test::WriteFileBytes(plt,
                         "OziExplorer Track Point File Version 2.1\nWGS 84\n Altitude is in FEET \nReserved 3\n"
                         "0,2,255,desc,extra\n1\n\n -22.5 , -43.25,1,328,36000.5,01-Jan-00,00:00:00\n");
    frmObject e;
    test::ScriptedUi().fileAnswers = {plt};
    e.mnuLoad_Click();
    ASSERT_EQ(e.LineCount(), 7);
    // The style line and the point lines are cut to four fields, so "extra" and the point's date
    // and time columns go. Loading trims the fields but keeps the digits as written: -22.5 does
    // not become -22.50000.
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
    // Three labels of different length: three fields are completed to six, six fields with an
    // empty last one stay as they are, and a line of two fields is left alone.
    ASSERT_EQ(e.LineCount(), 4);
    // The added part is " ,0 ,0 ,-1", with a blank before each comma. The label's text is
    // therefore "0 ", zero and a blank, as the field shows further down.
    EXPECT_EQ(e.ListLine(1), "FF,1.5,2.5 ,0 ,0 ,-1");
    EXPECT_EQ(e.ListLine(2), "FF,1,2,A,4,");
    EXPECT_EQ(e.ListLine(3), "FF,3");
    EXPECT_EQ(e.FocusedLine(), 1);
    EXPECT_EQ(Text(e.Text1(2)), "0 ");
    Select(e, 2);
    EXPECT_EQ(CheckValue(e.Check1), 0);
    EXPECT_EQ(e.Shape2Colour(), 0);
    EXPECT_TRUE(e.Option1(4)->isChecked());
    // An edit writes the whole line anew, so the coordinates gain their five decimals and the
    // empty background becomes 0, black.
    SetText(e.Text1(2), QStringLiteral("B"));
    EXPECT_EQ(e.ListLine(2), "FF,1.00000,2.00000,B,4,0");
    EXPECT_EQ(Messages(), 0);
}

// The list holds an unsaved label, yet each refusal gives exactly one message. The file is read
// before the editor asks about dropping the list, so a file that cannot be used never leads to
// that question.
TEST(frmObject, RefusedOrUnreadableFilesLeaveTheListAsItWasWithOneMessage) {
    ObjectScope scope;
    frmObject e;
    e.mnuLabel_Click();
    Put(e, 1, 2, 0);
    const std::vector<std::string> before = e.ListLines();
    const std::string path = e.ObjectFilePath, folder = ObjectFolder;
    const std::string noHeader = scope.folder + "sem.dat";
    // The first line is a label where the header should be.
    test::WriteFileBytes(noHeader, "0000FF,-22.5,-43,Rio,0,-1\r\n");
    const std::string twoFields = scope.folder + "dois.dat";
    // The header text is right but a second field follows it, and that is enough to refuse the
    // file.
    test::WriteFileBytes(twoFields, "Vantrel Labels,x\r\n0000FF,-22.5,-43,Rio,0,-1\r\n");
    for (const std::string& file : {noHeader, twoFields, scope.folder + "falta.plt", scope.folder + "falta.kml"}) {
        SCOPED_TRACE(file);
        // Cleared on each round so that the count of one message belongs to this file alone.
        test::ScriptedUi().Clear();
        test::ScriptedUi().fileAnswers = {file};
        e.mnuLoad_Click();
        EXPECT_EQ(Messages(), 1);
        // The message must name the file; what is searched for is the part of the path after the
        // last slash.
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(file.substr(file.rfind('/') + 1)), std::string::npos);
        EXPECT_EQ(e.ListLines(), before);
        EXPECT_EQ(e.ObjectFilePath, path);
        EXPECT_EQ(ObjectFolder, folder);
        EXPECT_EQ(ObjectFileKind, 1);
    }
}

// Saves over an existing file while the process may not write more than 100 bytes. The old file
// must keep its bytes, and the editor must keep its former path, since nothing was saved under the
// new one.
TEST(frmObject, AFailedSaveKeepsTheOlderFileAndSaysSo) {
    ObjectScope scope;
    const std::string good = scope.folder + "bom.dat";
    const std::string goodBytes = "Vantrel Labels\r\nFF,1.00000,2.00000,A,0,-1\r\n";
    test::WriteFileBytes(good, goodBytes);
    frmObject e;
    e.mnuLabel_Click();
    // 200 labels make a file far above the 100-byte limit, so the write is bound to fail. The
    // older file, at 43 bytes, is below it.
    for (int i = 0; i < 200; ++i) Put(e, static_cast<float>(i) / 10, 1, 0);
    {
        // The limit holds only inside this block. It has to be gone before the checks that follow
        // and before later tests write files.
        test::ScopedFileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        test::ScriptedUi().fileAnswers = {good};
        e.mnuSave_Click();
    }
    EXPECT_EQ(test::ReadFileBytes(good), goodBytes);
    EXPECT_EQ(Messages(), 1);
    EXPECT_EQ(e.ObjectFilePath, scope.folder + "labels.dat");
}

// A labels file needs its header, so neither an empty file nor one with a single empty line
// passes. An empty line file is treated differently: it is completed with a new header.
TEST(frmObject, AnEmptyLabelsFileIsRefusedAndTheListKept) {
    ObjectScope scope;
    frmObject e;
    e.mnuLabel_Click();
    Put(e, 1, 2, 0);
    const std::vector<std::string> before = e.ListLines();
    // The list was changed and not saved, so the one message expected is the refusal and not the
    // question about dropping changes.
    for (const char* bytes : {"", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        const std::string dat = scope.folder + "vazio.dat";
        test::WriteFileBytes(dat, bytes);
        test::ScriptedUi().Clear();
        test::ScriptedUi().fileAnswers = {dat};
        e.mnuLoad_Click();
        EXPECT_EQ(Messages(), 1);
        EXPECT_EQ(e.ListLines(), before);
        EXPECT_EQ(ReadObjectFile(dat, "d").status, ObjectFileRead::Status::NotLabelsFile);
    }
}

// A line file with fewer than six lines is completed instead of refused. Without that, the first
// points taken would land on header places, and reading the saved file would lose them.
TEST(frmObject, AShortLineFileGetsTheRestOfTheHeaderAndKeepsThePointsTaken) {
    ObjectScope scope;
    const std::vector<std::string> fresh = NewLineFileLines("d");
    // When the file has at most two lines the result equals a new header. With five lines the
    // file's own are kept, feet included, and only the count line "0" is added.
    struct Case {
        const char* what;
        const char* bytes;
        std::vector<std::string> head;  // the six header lines after the load
    } cases[] = {
        {"0 lines", "", fresh},
        {"1 line", "OziExplorer Track Point File Version 2.1\r\n", fresh},
        {"2 lines", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n", fresh},
        {"5 lines, in feet", "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n0,2,255,Rio\r\n",
         {fresh[0], fresh[1], "Altitude is in Feet", fresh[3], "0,2,255,Rio", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string plt = scope.folder + "curta.plt";
        test::WriteFileBytes(plt, c.bytes);
        frmObject e;
        test::ScriptedUi().Clear();
        test::ScriptedUi().fileAnswers = {plt};
        e.mnuLoad_Click();
        ASSERT_EQ(e.LineCount(), kFirstLinePoint);
        // The style line is compared in full only when the file supplied it. Otherwise its
        // description comes from the editor and need not equal the "d" used for the fresh header,
        // so the check after the loop looks at its start alone.
        for (int i = 0; i < kFirstLinePoint; ++i)
            if (i != kLineStyleIndex || c.head[4] != fresh[4]) {
                EXPECT_EQ(e.ListLine(i), c.head[static_cast<size_t>(i)]) << i;
            }
        EXPECT_EQ(e.ListLine(kLineStyleIndex).rfind("0,", 0), 0u);
        EXPECT_EQ(Messages(), 1) << "the note of the lines added";
        EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::Information);
        // Lines added by the load do not count as a change, so closing straight afterwards does
        // not ask about saving.
        EXPECT_FALSE(e.Modified());

        // Two points taken, saved and loaded again: the header, the count and both points.
        ObjectPickMode = true;
        // The load left six lines, so this point takes index 6, the first place after the header,
        // and the second takes index 7.
        Put(e, -43.25f, -22.5f, 100);
        Put(e, -43.35f, -22.6f, 120);
        ASSERT_EQ(e.LineCount(), 8);
        test::ScriptedUi().fileAnswers = {plt};
        ASSERT_TRUE(e.mnuSave_Click());
        // The unit named in the third header line decides the stored number. In feet, 100 / 0.3048
        // = 328.08 gives 328 and 120 / 0.3048 = 393.70 gives 394.
        const std::string feetAlt1 = c.head[2] == fresh[2] ? "100" : "328", feetAlt2 = c.head[2] == fresh[2] ? "120" : "394";
        EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,0," + feetAlt1);
        test::ScriptedUi().Clear();
        test::ScriptedUi().fileAnswers = {plt};
        e.mnuLoad_Click();
        EXPECT_EQ(Messages(), 0);
        ASSERT_EQ(e.LineCount(), 8);
        EXPECT_EQ(e.ListLine(kLineCountIndex), "2");
        EXPECT_EQ(e.ListLine(6), "-22.50000,-43.25000,0," + feetAlt1);
        EXPECT_EQ(e.ListLine(7), "-22.60000,-43.35000,0," + feetAlt2);
        EXPECT_EQ(e.EntryCount, 2);
    }
}

// Every way the editor closes, on a list changed since it was last saved.
enum class CloseWay { CloseBox, Esc, Exit, TopMenuInAddMode, CleanNet };

// Starts one kind of close and returns. The window may still exist afterwards: it is deleted
// later, when the caller has the deferred deletes carried out.
void CloseBy(frmObject& e, CloseWay way) {
    switch (way) {
    case CloseWay::CloseBox: e.close(); break;
    case CloseWay::Esc: {
        // sendEvent delivers the key at once, so any question has been asked and answered before
        // this function returns.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&e, &esc);
        break;
    }
    case CloseWay::Exit: e.mnuExit->trigger(); break;
    // A top-level menu of the main window in add mode and the network's close both go through the
    // editor's closer; the caller reads BusyState afterwards.
    case CloseWay::TopMenuInAddMode:
    case CloseWay::CleanNet:
        // Set to 1 first so that a refusal can be told apart: the editor puts it back to 0 when
        // the window stays open.
        BusyState = 1;
        CloseObjectEditor();
        break;
    }
}

// Covers the ways a changed list could get lost: a new file, a load, an import and every kind of
// close. Each must ask once, No must keep all entries, and a list just loaded or saved must not
// ask about changes.
TEST(frmObject, AChangedListIsNeverDroppedUnasked) {
    ObjectScope scope;
    const std::string question = L("A lista foi alterada e não foi gravada. Descartar as alterações?");
    const std::string closeQuestion = L("A lista foi alterada e não foi gravada. Fechar editor de objetos sem gravar?");
    // New and Load of a changed list ask; No keeps every entry.
    {
        frmObject e;
        e.mnuLine_Click();
        EXPECT_EQ(Messages(), 0) << "a list with no file asks nothing";
        EXPECT_FALSE(e.Modified());
        Put(e, 1, 2, 3);
        Put(e, 4, 5, 6);
        EXPECT_TRUE(e.Modified());
        // Taken after both points are in, so each refused step below can be compared with the full
        // list.
        const std::vector<std::string> kept = e.ListLines();
        const std::string other = scope.folder + "outro.dat";
        test::WriteFileBytes(other, "Vantrel Labels\r\nFF,1,2,A,0,-1\r\n");
        const std::string kml = scope.folder + "trilha.kml";
        test::WriteFileBytes(kml, "<coordinates>1,2,3</coordinates>");
        // The steps are a new line file, a new labels file, a load through the dialog and a direct
        // KML import. All are answered No, and since the list never changes they can follow each
        // other on the same editor.
        for (int step = 0; step < 4; ++step) {
            SCOPED_TRACE(step);
            test::ScriptedUi().Clear();
            test::ScriptedUi().msgAnswers = {mb::No};
            if (step == 0) e.mnuLine_Click();
            if (step == 1) e.mnuLabel_Click();
            if (step == 2) {
                test::ScriptedUi().fileAnswers = {other};
                e.mnuLoad_Click();
            }
            if (step == 3) e.getkmlline(kml);
            ASSERT_EQ(Messages(), 1);
            EXPECT_EQ(test::ScriptedUi().prompts.back().text, question);
            // The second button, No, is the default, so pressing Enter without reading keeps the
            // list.
            EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::YesNo | mb::Question | mb::DefaultButton2);
            EXPECT_EQ(e.ListLines(), kept);
            EXPECT_EQ(ObjectFileKind, 0);
        }
        // Yes drops it; the new list is unchanged and asks nothing more.
        test::ScriptedUi().Clear();
        test::ScriptedUi().msgAnswers = {mb::Yes};
        test::ScriptedUi().fileAnswers = {other};
        e.mnuLoad_Click();
        // The loaded label keeps its short coordinates as the file has them. A load alone does not
        // rewrite them with five decimals.
        EXPECT_EQ(e.ListLines(), (std::vector<std::string>{"Vantrel Labels", "FF,1,2,A,0,-1"}));
        EXPECT_FALSE(e.Modified());
        e.mnuLine_Click();
        // Still 1 after a further new file: the loaded list was unchanged, so dropping it raised
        // no second question.
        EXPECT_EQ(Messages(), 1);
        // A field edit changes the list as a point taken does; a save makes it the saved state.
        Put(e, 1, 2, 3);
        const std::string plt = scope.folder + "salvo.plt";
        test::ScriptedUi().fileAnswers = {plt};
        ASSERT_TRUE(e.mnuSave_Click());
        EXPECT_FALSE(e.Modified());
        // The saved point is still selected, so typing an elevation changes its line and with it
        // the state of the list.
        SetText(e.Text1(3), QStringLiteral("50"));
        EXPECT_TRUE(e.Modified());
    }

    // Each kind of close: No keeps the window and every entry (BusyState 0 for the asking window),
    // Yes closes without saving, "Gravar" writes the file and then closes.
    for (CloseWay way : {CloseWay::CloseBox, CloseWay::Esc, CloseWay::Exit, CloseWay::TopMenuInAddMode, CloseWay::CleanNet}) {
        SCOPED_TRACE(static_cast<int>(way));
        // Each way to close meets each answer, with a new editor and a new point every round.
        for (int answer : {mb::No, mb::Yes, mb::Save}) {
            SCOPED_TRACE(answer);
            frmObject* e = ShowObjectEditor(nullptr);
            ASSERT_NE(e, nullptr);
            e->mnuLine_Click();
            Put(*e, -43.25f, -22.5f, 100);
            const std::vector<std::string> kept = e->ListLines();
            const std::string plt = scope.folder + "fechar.plt";
            // Removed before each round, so that finding the file afterwards means this round
            // wrote it.
            QFile::remove(QString::fromStdString(plt));
            test::ScriptedUi().Clear();
            test::ScriptedUi().msgAnswers = {answer};
            test::ScriptedUi().fileAnswers = {plt};
            CloseBy(*e, way);
            ASSERT_GE(Messages(), 1);
            // The close question must be the first prompt. With the save answer a file dialog
            // follows it, so the last prompt would be the wrong one to look at.
            EXPECT_EQ(test::ScriptedUi().prompts.front().text, closeQuestion);
            EXPECT_EQ(test::ScriptedUi().prompts.front().flags, mb::YesNoSave | mb::Question | mb::DefaultButton2);
            // Taking points stops as soon as a close is attempted, even if the answer is No and
            // the window stays.
            EXPECT_FALSE(ObjectPickMode);
            // A closed editor is deleted through a deferred delete, and the test runs no event
            // loop. Without this call the window would still be registered and the next
            // ShowObjectEditor could return it.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (answer == mb::No) {
                ASSERT_EQ(ObjectEditorWindow(), e);
                EXPECT_EQ(e->ListLines(), kept);
                if (way == CloseWay::TopMenuInAddMode || way == CloseWay::CleanNet) {
                    EXPECT_EQ(BusyState, 0);
                }
                EXPECT_FALSE(QFile::exists(QString::fromStdString(plt)));
                // The refused window has to go before the next round, since only one editor exists
                // at a time. Its list is still changed, so it asks again and needs this answer.
                test::ScriptedUi().msgAnswers = {mb::Yes};
                e->close();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } else if (answer == mb::Save) {
                EXPECT_EQ(ObjectEditorWindow(), nullptr);
                // The bytes are worked out from the list as it was before the close, with kind 0
                // for a line file, so the save must have written every entry.
                EXPECT_EQ(test::ReadFileBytes(plt), ObjectFileBytes(kept, 0));
            } else {
                EXPECT_FALSE(QFile::exists(QString::fromStdString(plt)));
            }
            EXPECT_EQ(ObjectEditorWindow(), nullptr);
            // The two ways that set BusyState to 1 must not leave it set for the next round.
            BusyState = 0;
        }
    }

    // "Gravar" whose save is cancelled or fails keeps the window open.
    frmObject* e = ShowObjectEditor(nullptr);
    e->mnuLabel_Click();
    Put(*e, 1, 2, 0);
    test::ScriptedUi().Clear();
    // The save is chosen but no file answer is scripted, so the file dialog returns without a
    // name. The list stays unsaved and the window must stay open.
    test::ScriptedUi().msgAnswers = {mb::Save};
    BusyState = 1;
    CloseObjectEditor();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ObjectEditorWindow(), e);
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(e->Modified());
    // An unchanged list asks only the close question.
    test::ScriptedUi().msgAnswers = {mb::Yes};
    // Starting a new list drops the changed one, which takes the Yes scripted just before. The new
    // list is unchanged, so the close that follows asks the plain question.
    e->mnuLabel_Click();
    test::ScriptedUi().Clear();
    test::ScriptedUi().msgAnswers = {mb::Yes};
    e->close();
    ASSERT_EQ(Messages(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts.back().text, L("Fechar editor de objetos"));
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::YesNo | mb::Question);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ObjectEditorWindow(), nullptr);
}

// Has gpsbabel read the saved file as a track and print it as a table. This checks the format
// against an independent reader, where reading it back with the program's own code could hide an
// error made on both sides.
TEST(frmObject, ASavedLineFileIsListedByAnotherTrackReader) {
    ObjectScope scope;
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty()) GTEST_SKIP() << "gpsbabel is not installed (scripts/deps installs it)";
    frmObject e;
    e.mnuLine_Click();
    Put(e, -43.25f, -22.5f, 100);
    e.Command6_Click();
    Put(e, -43.35f, -22.6f, 120);
    // A point east of Greenwich, north of the equator and below sea level, so signs other than
    // those of the first two points are covered.
    Put(e, 10.5f, 45.125f, -7);
    const std::string plt = scope.folder + "trilha.plt";
    test::ScriptedUi().fileAnswers = {plt};
    ASSERT_TRUE(e.mnuSave_Click());
    QProcess p;
    // The -t switch asks for tracks, and the output file "-" is standard output, which is read
    // below.
    p.start(gpsbabel, {QStringLiteral("-t"), QStringLiteral("-i"), QStringLiteral("ozi"), QStringLiteral("-f"),
                       QString::fromStdString(plt), QStringLiteral("-o"), QStringLiteral("unicsv"), QStringLiteral("-F"),
                       QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One heading row and three points. ASSERT is needed because the loop indexes rows 1 to 3.
    ASSERT_EQ(rows.size(), 4) << rows.join('|').toStdString();
    EXPECT_EQ(rows[0].trimmed(), QStringLiteral("No,Latitude,Longitude,Altitude"));
    const double want[3][3] = {{-22.5, -43.25, 100}, {-22.6, -43.35, 120}, {45.125, 10.5, -7}};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = rows[i + 1].trimmed().split(',');
        ASSERT_EQ(f.size(), 4) << rows[i + 1].toStdString();
        // The columns are number, latitude, longitude and altitude, so f[0] is skipped. The
        // positions may differ by 1e-5, as the file holds five decimals; the altitudes are whole
        // numbers and must agree.
        EXPECT_NEAR(f[1].toDouble(), want[i][0], 1e-5) << i;
        EXPECT_NEAR(f[2].toDouble(), want[i][1], 1e-5) << i;
        EXPECT_NEAR(f[3].toDouble(), want[i][2], 1e-9) << i;
    }
}

TEST(frmObject, getprmTakesTheTextBetweenCommasWithoutQuotes) {
    ObjectScope scope;
    frmObject e;
    e.AddListLine("a, b ,\"c\",,e");
    // Blanks around a field are kept and quotes removed. An empty field, a field past the end and
    // a line number outside the list, below or above, all give an empty text, so callers need no
    // range check of their own.
    struct Case {
        int index, n;
        const char* want;
    } cases[] = {{0, 1, "a"}, {0, 2, " b "}, {0, 3, "c"}, {0, 4, ""}, {0, 5, "e"}, {0, 6, ""}, {1, 1, ""}, {-1, 1, ""}};
    for (const Case& c : cases) EXPECT_EQ(e.getprm(c.index, c.n), c.want) << c.index << " " << c.n;
}

TEST(frmObject, AFileOfMoreThanTheLineLimitKeepsItsFirstLinesAndSaysSo) {
    ObjectScope scope;
    std::string bytes = "Vantrel Labels\r\n";
    // The header and these labels make ten lines more than the limit. Each label carries its own
    // line number in its text, which lets the test tell that the first lines were kept and not the
    // last.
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

// The import turns latitude and longitude round, starts a segment with code 1 at each coordinates
// element and gives code 0 to the points after it. The list that results is a line file, ready to
// be saved as one.
TEST(frmObject, KmlImportReadsEveryPointOfPointsPairsAndAttributedElements) {
    ObjectScope scope;
    const std::string kml = scope.folder + "trilha.KML";
    // Two Point placemarks, the second's triple touching its closing tag; a LineString of pairs
    // (tab and CR LF between tuples); an element with an attribute and a namespace prefix; a tuple
    // of four values and a 0, 0 tuple among them.
    test::WriteFileBytes(kml,
                         "<?xml version=\"1.0\"?>\r\n<kml><Document>\r\n"
                         "<Placemark><Point><coordinates>-43.1,-22.9,10 </coordinates></Point></Placemark>\r\n"
                         "<Placemark><Point><Coordinates>-43.2,-22.8,25</Coordinates></Point></Placemark>\r\n"
                         "<Placemark><LineString><coordinates>\r\n  -44.0,-23.0\t-44.1,-23.1\r\n-44.2,-23.2"
                         "</coordinates></LineString></Placemark>\r\n"
                         "<Placemark><LineString><kml:coordinates id=\"x\" >-45,-24,3 1,2,3,4 0,0,5\n-45.5,-24.5,0"
                         "</kml:coordinates></LineString></Placemark>\r\n"
                         "</Document></kml>\r\n");
    frmObject e;
    // The editor starts with an empty labels file so that the change of kind from 1 to 0 can be
    // seen. That list is unchanged, so no question is added to the message count.
    e.mnuLabel_Click();
    test::ScriptedUi().fileAnswers = {kml};
    e.mnuLoad_Click();
    // The digits are kept as the file writes them: "-23.0" stays "-23.0". A pair without elevation
    // gets 0. In the last element the two tuples left out do not break the segment, so -24.5,-45.5
    // still has code 0.
    const std::vector<std::string> want = {"-22.9,-43.1,1,10", "-22.8,-43.2,1,25", "-23.0,-44.0,1,0", "-23.1,-44.1,0,0",
                                           "-23.2,-44.2,0,0",  "-24,-45,1,3",      "-24.5,-45.5,0,0"};
    ASSERT_EQ(e.LineCount(), kFirstLinePoint + static_cast<int>(want.size()));
    EXPECT_EQ(e.ListLine(0), "OziExplorer Track Point File Version 2.1");
    EXPECT_EQ(e.ListLine(5), std::to_string(want.size()));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(e.ListLine(kFirstLinePoint + static_cast<int>(i)), want[i]) << i;
    EXPECT_EQ(ObjectFileKind, 0);
    EXPECT_TRUE(e.Metric);
    EXPECT_FALSE(ObjectPickMode);
    // The proposed path has the extension .plt in place of .KML, so a save does not go over the
    // imported file. The capitals of the extension did not stop the file from being taken as KML.
    EXPECT_EQ(e.ObjectFilePath, scope.folder + "trilha.plt");
    EXPECT_EQ(e.FocusedLine(), 6);
    EXPECT_FALSE(e.Modified()) << "an import is the list's new state";
    // The tuple of four values is counted in the one message; the 0, 0 tuple is left out silently.
    ASSERT_EQ(Messages(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::Exclamation);
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8().rfind("1 coordenada de", 0), 0u) << test::ScriptedUi().LastMessageUtf8();

    // The positions read back as the drawing reads them: latitude, longitude, code.
    std::string error;
    ASSERT_TRUE(SaveObject(scope.folder + "trilha.plt", e.ListLines(), 0, error));
    const ObjectFileRead back = ReadObjectFile(scope.folder + "trilha.plt", "d");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.lines[5], "7");
    EXPECT_DOUBLE_EQ(Val(ObjectField(back.lines[7], 1)), -22.8);
    EXPECT_DOUBLE_EQ(Val(ObjectField(back.lines[7], 2)), -43.2);
}

// Feeds the import broken, huge and borderline files into an editor with an unsaved point. A file
// that yields no point must leave that list alone; one that yields at least one replaces it after
// the question.
TEST(frmObject, KmlBadInputGivesAtMostOneMessageAndKeepsTheList) {
    ObjectScope scope;
    // Builds one element of n tuples, each followed by the separator. The remainders keep the
    // digits after the point short, so every position stays between -43 and -44, and -22 and -23,
    // and none is left out as off the globe.
    auto tuples = [](int n, const char* sep) {
        std::string t = "<coordinates>";
        for (int i = 0; i < n; ++i) t += "-43." + std::to_string(i % 1000) + ",-22." + std::to_string(i % 997) + ",1" + sep;
        return t + "</coordinates>";
    };
    // The bytes start with a zero, so the text must be built with its length, sizeof less the
    // closing zero. Built as a plain C string it would be empty, and an empty text stands for the
    // 100 MB file in the table below.
    const char junk[] = "\x00\xff<\x01>\x80,,<coordinates\x00>\xfe,\x01 \x02";
    const std::string tooLarge = SystemErrorText(EFBIG);
    // Some cases traced: "-43.1, -43.2,-22.1" splits at the blank, the first piece lacks a
    // latitude and the second is taken. "-190,10" and "10,95,1" lie outside the longitude and
    // latitude ranges, while "1e1,2e0" is a valid 10, 2. In the file cut short, the two whole
    // tuples are taken and the broken last one is counted.
    struct Case {
        const char* what;
        std::string bytes;    // empty: a sparse file of 100 MB
        bool loads;           // the list becomes the import
        int points;           // points taken when it loads
        std::string message;  // start of the one message, in UTF-8
    } cases[] = {
        {"100 MB", "", false, 0, "O arquivo "},
        {"binary junk", std::string(junk, sizeof junk - 1), false, 0, "O arquivo "},
        {"no coordinates", "<kml><Placemark><name>x</name></Placemark></kml>", false, 0, "O arquivo "},
        {"never closed", "<coordinates>-43.1,-22.9,1 -43.2,-22.8,2 -43.3,-22.", true, 2, "1 coordenada "},
        {"1,000,000 tuples", tuples(1000000, " "), true, kMaxObjectLines - kFirstLinePoint, LangToUtf8(tooLarge)},
        {"one element of 40,000 tuples", tuples(40000, "\n"), true, kMaxObjectLines - kFirstLinePoint, LangToUtf8(tooLarge)},
        {"four values", "<coordinates>1,2,3,4</coordinates>", false, 0, "O arquivo "},
        {"nan", "<coordinates>nan,5 -43,-22</coordinates>", true, 1, "1 coordenada "},
        {"one value and a comma", "<coordinates>-43.1, -43.2,-22.1</coordinates>", true, 1, "1 coordenada "},
        {"off the globe", "<coordinates>-190,10 10,95,1 1e1,2e0</coordinates>", true, 1, "2 coordenadas "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kml = scope.folder + "ruim.kml";
        // The file gets its size from resize, without 100 MB being built in memory or written out.
        if (c.bytes.empty()) {
            QFile f(QString::fromStdString(kml));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(100LL * 1024 * 1024));
        } else {
            test::WriteFileBytes(kml, c.bytes);
        }
        frmObject e;
        // A changed list is set up on purpose: it shows that a refused file asks nothing, while an
        // import that loads asks once before replacing it.
        e.mnuLine_Click();
        Put(e, 1, 2, 3);
        test::ScriptedUi().Clear();
        test::ScriptedUi().msgAnswers = {mb::Yes};  // dropping the changed list, once it can be
        const std::vector<std::string> before = e.ListLines();
        test::ScriptedUi().fileAnswers = {kml};
        e.mnuLoad_Click();
        int messages = Messages();
        if (c.loads) {
            --messages;  // the question before the changed list is dropped
            EXPECT_EQ(e.LineCount(), kFirstLinePoint + c.points);
            EXPECT_EQ(e.ListLine(kLineCountIndex), std::to_string(c.points));
        } else {
            EXPECT_EQ(e.ListLines(), before);
            EXPECT_EQ(e.ObjectFilePath, scope.folder + "L1X-line00.plt");
        }
        EXPECT_EQ(messages, 1);
        // The question comes before the import's own message, so the last message is the one about
        // the file in both kinds of case.
        EXPECT_EQ(test::ScriptedUi().LastMessageUtf8().rfind(c.message, 0), 0u) << test::ScriptedUi().LastMessageUtf8();
        // Whatever the file held, a point taken afterwards is saved with the rest; a list the
        // import filled to the limit refuses it with the load's message (it would not load back).
        Select(e, e.LineCount() - 1);
        // The list is full only after the two cases with more tuples than places; every other case
        // leaves room for one more point.
        const bool full = e.LineCount() >= kMaxObjectLines;
        const std::vector<std::string> imported = e.ListLines();
        // An import leaves ObjectPickMode false, and the point still goes in: the accessor adds to
        // the list whatever that flag says.
        Put(e, 5, 6, 7);
        if (full) {
            EXPECT_EQ(e.ListLines(), imported);
            // For an import that loaded, the question was taken off the count above and is added
            // back here, along with the refusal: one question, one import message and one refusal
            // make 3.
            EXPECT_EQ(Messages(), messages + 1 + (c.loads ? 1 : 0));
            EXPECT_EQ(test::ScriptedUi().LastMessageUtf8().rfind(LangToUtf8(tooLarge), 0), 0u);
        } else {
            EXPECT_EQ(e.ListLines().back(), "6.00000,5.00000,0,7");
        }
        const std::string plt = scope.folder + "depois.plt";
        std::string error;
        ASSERT_TRUE(SaveObject(plt, e.ListLines(), 0, error));
        const std::string saved = test::ReadFileBytes(plt);
        EXPECT_EQ(saved, ObjectFileBytes(e.ListLines(), 0));
        if (!full) {
            EXPECT_TRUE(saved.ends_with("\r\n6.00000,5.00000,0,7\r\n"));
        }
        // The number written is the list's lines less the six of the header, so it includes the
        // point taken after the import.
        EXPECT_NE(saved.find("\r\n" + std::to_string(e.LineCount() - kFirstLinePoint) + "\r\n"), std::string::npos);
    }
}

// The limit counts lines, header included, so an import holds at most kMaxObjectLines -
// kFirstLinePoint points. Reaching it cuts the rest and reports it; meeting it exactly does not.
TEST(frmObject, KmlImportStopsAtTheLineLimitWithTheLoadsMessage) {
    ObjectScope scope;
    std::string bytes = "<coordinates>";
    for (int i = 0; i < kMaxObjectLines + 5; ++i) bytes += "1." + std::to_string(i) + ",2,3 ";
    bytes += "</coordinates>";
    const std::string kml = scope.folder + "muitos.kml";
    test::WriteFileBytes(kml, bytes);
    const ObjectFileRead r = ImportKml(kml, "d");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.lines.size(), static_cast<size_t>(kMaxObjectLines));
    EXPECT_EQ(r.lines[kLineCountIndex], std::to_string(kMaxObjectLines - kFirstLinePoint));
    // The fraction after "1." is the tuple's number, so the last line names the last tuple that
    // fits: numbers start at 0, hence the further 1 taken off. Its code is 0 because all tuples
    // share one element.
    EXPECT_EQ(r.lines.back(), "2,1." + std::to_string(kMaxObjectLines - kFirstLinePoint - 1) + ",0,3");
    frmObject e;
    // A new editor has no changed list to ask about, so the only message is the one about the cut.
    e.getkmlline(kml);
    EXPECT_EQ(e.LineCount(), kMaxObjectLines);
    ASSERT_EQ(Messages(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::Critical);
    // A file of exactly the limit's points is whole.
    bytes = "<coordinates>";
    for (int i = 0; i < kMaxObjectLines - kFirstLinePoint; ++i) bytes += "1,2 ";
    test::WriteFileBytes(kml, bytes + "</coordinates>");
    EXPECT_FALSE(ImportKml(kml, "d").truncated);
}

// Places a 100 by 100 white picture on one degree of longitude and one of latitude, draws a
// horizontal line from the list and counts its red pixels.
TEST(frmObject, DrawShowsTheListOnTheActiveMapPicture) {
    ObjectScope scope;
    test::PictureEnv env;
    frmPic* pic = OpenPicture("", 1, false);
    ASSERT_NE(pic, nullptr);
    // The corners run clockwise from the top left: 1 and 4 are the west side, 2 and 3 the east, 1
    // and 2 the north edge and 3 and 4 the south. One pixel is then 0.01 degree.
    pic->lon1 = pic->lon4 = -44;
    pic->lon2 = pic->lon3 = -43;
    pic->lat1 = pic->lat2 = -22;
    pic->lat3 = pic->lat4 = -23;
    pic->Picture1->SetPictureSize(100, 100);
    pic->Picture1->image().fill(Qt::white);
    pic->PicSet();
    // Drawing goes to the active picture, so the window has to be made active before the menu
    // command.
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
    // Longitude -43.9 falls near x = 10 and -43.1 near x = 90, both on row 50 for latitude -22.5.
    // About 80 red pixels are expected there; asking for more than 60 leaves room for rounding and
    // line ends.
    int red = 0;
    for (int x = 0; x < shot.width(); ++x) red += QRgbToVbColor(shot.pixel(x, 50)) == 0x0000FF;
    EXPECT_GT(red, 60) << "the line across the middle";
    // A pixel 40 rows above the line must still be white, which shows that the drawing did not
    // fill or tint the picture.
    EXPECT_EQ(QRgbToVbColor(shot.pixel(50, 10)) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Messages(), 0);
    // No temporary file is left behind.
    std::vector<std::string> left;
    EXPECT_EQ(ListFiles(TempFolder, "vntmp*.plt", left, false), 0);
}

// Closes an unchanged labels list, first refused and then accepted, and follows what others see of
// the editor: BusyState, the pick mode, the registered window and its accessor.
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
    // The refusal keeps the window but not the pick mode, and the button goes back to its text for
    // starting again. Points are not taken once more until the user asks for it.
    EXPECT_FALSE(ObjectPickMode);
    EXPECT_EQ(BusyState, 0) << "the caller sees the refusal";
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(FromQ(e->Command3->text()), L("Adicionar"));

    test::ScriptedUi().msgAnswers = {mb::Yes};
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e, &esc);
    EXPECT_EQ(Messages(), 2);
    // The deferred delete frees the window here. The pointer e must not be used after this line;
    // the checks go through ObjectEditorWindow and ObjectEditorAccessor, which must both be null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ObjectEditorWindow(), nullptr);
    EXPECT_EQ(ObjectEditorAccessor(), nullptr);
}

// Counts the pixels of a window's picture inside a child widget's rectangle that pass a test.
template <class Test>
int PixelsIn(const QImage& shot, const QWidget& window, const QWidget* child, Test test) {
    // The child's rectangle in window coordinates, which match the picture's pixels at a device
    // pixel ratio of 1. The rectangle has to lie inside the picture for the pixel reads below to
    // be valid.
    const QRect r(child->mapTo(&window, QPoint(0, 0)), child->size());
    int n = 0;
    // bottom() and right() are the last row and column inside a QRect, not one past them, so the
    // loops include both.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += test(shot.pixel(x, y)) ? 1 : 0;
    return n;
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
    // Lets the pending show, layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage shot = e.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/pictools_frmObject.png")));
    // The text colour swatch shows the label's colour; the list shows the label line.
    const QPoint swatch = e.Shape1->mapTo(&e, e.Shape1->rect().center());
    // The top byte of the converted pixel is masked off, so only the three colour bytes are
    // compared.
    EXPECT_EQ(QRgbToVbColor(shot.pixel(swatch)) & 0xFFFFFF, VbRgb(0, 128, 255));
    // With blue in the high byte, VbRgb(0, 128, 255) is FF8000 in the label's line.
    EXPECT_EQ(e.List1->item(1)->text(), QStringLiteral("FF8000,-22.50000,-43.25000,Corcovado,0,-1"));
    EXPECT_GT(PixelsIn(shot, e, e.List1, [](QRgb c) { return qGray(c) < 100; }), 30) << "the list lines drawn";
    EXPECT_TRUE(e.Frame2->isVisible());
    EXPECT_EQ(FromQ(e.Frame1->title()), L("Rótulos") + " # 1");
}

TEST(frmObject, ScreenshotOfALineFileWithAPointSelected) {
    ObjectScope scope;
    frmObject e;
    e.mnuLine_Click();
    test::ScriptedUi().colorAnswers = {VbRgb(200, 0, 0)};
    e.Command1_Click();
    Put(e, -43.25f, -22.5f, 100);
    e.Command6_Click();
    Put(e, -43.35f, -22.6f, 120);
    Put(e, -43.45f, -22.7f, 140);
    Select(e, 7);
    e.show();
    QApplication::processEvents();
    const QImage shot = e.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/pictools_frmObject_line.png")));
    EXPECT_EQ(FromQ(e.Frame1->title()), L("Linhas") + " # 2");
    EXPECT_EQ(Text(e.Text1(2)), "1");
    EXPECT_EQ(Text(e.Text1(3)), "120");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(e.Text1(i)->isVisible()) << i;
    EXPECT_TRUE(e.Command5->isVisible());
    EXPECT_FALSE(e.Frame2->isVisible());
    // The line colour in its swatch; the selected point's row highlighted in the list.
    const QPoint swatch = e.Shape1->mapTo(&e, e.Shape1->rect().center());
    EXPECT_EQ(QRgbToVbColor(shot.pixel(swatch)) & 0xFFFFFF, VbRgb(200, 0, 0));
    const QColor highlight = e.List1->palette().color(QPalette::Active, QPalette::Highlight);
    const QRect row = e.List1->visualItemRect(e.List1->item(7));
    // Two pixels in from the row's right end and at half its height, where the background is more
    // likely to show than at the left, where the text starts. Row rectangles are in the viewport's
    // coordinates, so the point is mapped from there.
    const QPoint inRow = e.List1->viewport()->mapTo(&e, QPoint(row.right() - 2, row.center().y()));
    const QColor seen(shot.pixel(inRow));
    // The sum of the three channel differences may reach 59, so a style that blends the highlight
    // a little still passes.
    EXPECT_LT(std::abs(seen.red() - highlight.red()) + std::abs(seen.green() - highlight.green()) +
                  std::abs(seen.blue() - highlight.blue()),
              60)
        << "the selected row";
    EXPECT_GT(PixelsIn(shot, e, e.List1, [](QRgb c) { return qGray(c) < 100; }), 30) << "the list lines drawn";
}


TEST(frmObject, KmlOfGpsbabelImportsEachPointOnce) {
    ObjectScope scope;
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty()) GTEST_SKIP() << "gpsbabel is not installed (scripts/deps installs it)";
    // A 3-point track and 2 waypoints; gpsbabel writes each track point also as a Point placemark.
    const std::string gpx = scope.folder + "ronda.gpx", kml = scope.folder + "ronda.kml";
    test::WriteFileBytes(gpx, R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="vantrel-test" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="-22.9000" lon="-43.2000"><ele>10</ele><name>Base</name></wpt>
  <wpt lat="-22.9500" lon="-43.1500"><ele>20</ele><name>Morro</name></wpt>
  <trk><name>Ronda</name><trkseg>
    <trkpt lat="-22.9100" lon="-43.2100"><ele>5</ele><time>2024-01-01T10:00:00Z</time></trkpt>
    <trkpt lat="-22.9200" lon="-43.2200"><ele>6</ele><time>2024-01-01T10:01:00Z</time></trkpt>
    <trkpt lat="-22.9300" lon="-43.2300"><ele>7</ele><time>2024-01-01T10:02:00Z</time></trkpt>
  </trkseg></trk>
</gpx>
)");
    QProcess p;
    p.start(gpsbabel, {QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), QString::fromStdString(gpx),
                       QStringLiteral("-o"), QStringLiteral("kml"), QStringLiteral("-F"), QString::fromStdString(kml)});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The import is called directly, without an editor, to look at its lines and its count of
    // skipped tuples.
    const ObjectFileRead r = ImportKml(kml, "d");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.skipped, 0);
    // Two waypoints and three track points. Had the extra placemarks of the track points been
    // taken too, there would be eight.
    ASSERT_EQ(r.lines.size(), static_cast<size_t>(kFirstLinePoint + 5));
    EXPECT_EQ(r.lines[kLineCountIndex], "5");
    // The two waypoints alone, then the track as one segment.
    const std::vector<std::string> points(r.lines.begin() + kFirstLinePoint, r.lines.end());
    EXPECT_EQ(points, (std::vector<std::string>{"-22.900000,-43.200000,1,10.00", "-22.950000,-43.150000,1,20.00",
                                                "-22.910000,-43.210000,1,5.00", "-22.920000,-43.220000,0,6.00",
                                                "-22.930000,-43.230000,0,7.00"}));
}

TEST(frmObject, KmlTracksAndPointsOnTheirLines) {
    ObjectScope scope;
    // In a gx:coord the values are parted by blanks, longitude first. A missing elevation becomes
    // 0. A coordinate of letters is counted as skipped and the segment goes on, so the next point
    // has code 0. A ring's closing vertex is kept, although it repeats the first.
    struct Case {
        const char* what;
        const char* body;
        std::vector<std::string> points;
        int skipped;
    } cases[] = {
        {"a gx:Track is one segment of its gx:coord",
         "<Placemark><gx:Track><when>a</when><gx:coord>-43.1 -22.1 5</gx:coord><gx:coord>-43.2 -22.2 6</gx:coord>"
         "<gx:coord>-43.3 -22.3 7</gx:coord></gx:Track></Placemark>",
         {"-22.1,-43.1,1,5", "-22.2,-43.2,0,6", "-22.3,-43.3,0,7"}, 0},
        {"gx:coord of 2 values, and of letters",
         "<gx:Track><gx:coord>-43.1 -22.1</gx:coord><gx:coord>abc def 1</gx:coord><gx:coord>-43.3 -22.3 7</gx:coord>"
         "</gx:Track>",
         {"-22.1,-43.1,1,0", "-22.3,-43.3,0,7"}, 1},
        // A user's point on a line's end or vertex is a point of its own: no writer's mark says otherwise.
        {"a Point on the end of a line after it, one elsewhere",
         "<Placemark><Point><coordinates>-43.2,-22.2,6</coordinates></Point></Placemark>"
         "<Placemark><Point><coordinates>-44,-23,1</coordinates></Point></Placemark>"
         "<Placemark><LineString><coordinates>-43.1,-22.1,5 -43.2,-22.2,6</coordinates></LineString></Placemark>",
         {"-22.2,-43.2,1,6", "-23,-44,1,1", "-22.1,-43.1,1,5", "-22.2,-43.2,0,6"}, 0},
        {"a Point on a ring's vertex after it",
         "<Polygon><outerBoundaryIs><LinearRing><coordinates>1,2,3 4,5,6 1,2,3</coordinates></LinearRing>"
         "</outerBoundaryIs></Polygon><Point><coordinates>4,5,6</coordinates></Point>",
         {"2,1,1,3", "5,4,0,6", "2,1,0,3", "5,4,1,6"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kml = scope.folder + "caso.kml";
        // The gx prefix is not declared anywhere in this text, so the import has to recognise the
        // elements without a namespace declaration.
        test::WriteFileBytes(kml, std::string("<kml><Document>") + c.body + "</Document></kml>");
        const ObjectFileRead r = ImportKml(kml, "d");
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(std::vector<std::string>(r.lines.begin() + kFirstLinePoint, r.lines.end()), c.points);
        EXPECT_EQ(r.lines[kLineCountIndex], std::to_string(c.points.size()));
        EXPECT_EQ(r.skipped, c.skipped);
    }
}

// Fills a line file to one line below the limit, takes the last place with a point and sees the
// next point refused. Saving and reading back then shows that a full list still fits the reader's
// limit and is not cut.
TEST(frmObject, AFullListRefusesThePointAndLoadsBackWhole) {
    ObjectScope scope;
    frmObject e;
    e.mnuLine_Click();
    while (e.LineCount() < kMaxObjectLines - 1) e.AddListLine("-22.00000,-43.00000,0,5");
    // The last line must be the selected one for the point to be appended, which the check of the
    // last line at the end relies on.
    Select(e, e.LineCount() - 1);
    Put(e, -43.5f, -22.5f, 7);
    ASSERT_EQ(e.LineCount(), kMaxObjectLines) << "the last place is taken";
    EXPECT_EQ(Messages(), 0);
    Put(e, -43.6f, -22.6f, 8);
    EXPECT_EQ(e.LineCount(), kMaxObjectLines) << "a full list takes no point";
    ASSERT_EQ(Messages(), 1);
    EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::Critical);
    const std::string plt = scope.folder + "cheia.plt";
    test::ScriptedUi().fileAnswers = {plt};
    ASSERT_TRUE(e.mnuSave_Click());
    const ObjectFileRead r = ReadObjectFile(plt, "d");
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.truncated);
    // Only the lines from the first point on are compared below. The count line of the open list
    // need not show the number that the save wrote.
    const std::vector<std::string> list = e.ListLines();
    ASSERT_EQ(r.lines.size(), list.size());
    for (size_t i = kFirstLinePoint; i < list.size(); ++i) ASSERT_EQ(r.lines[i], list[i]) << i;
    EXPECT_EQ(r.lines.back(), "-22.50000,-43.50000,0,7");
}

}  // namespace

// The positions of an import's points (latitude, longitude), rounded to the file's 6 decimals.
std::vector<std::pair<double, double>> ImportedPositions(const ObjectFileRead& r) {
    std::vector<std::pair<double, double>> out;
    for (size_t i = kFirstLinePoint; i < r.lines.size(); ++i) {
        const std::string& l = r.lines[i];
        // The two commas enclose the longitude: the latitude is the text before the first one, the
        // longitude the text between them. Each line must hold at least two commas, as the point
        // lines do.
        const size_t c1 = l.find(','), c2 = l.find(',', c1 + 1);
        // Both sides of the comparison are rounded with the same expression, so equal positions
        // give equal doubles and can be compared and searched for repeats without a tolerance.
        out.emplace_back(std::round(std::stod(l.substr(0, c1)) * 1e6) / 1e6,
                         std::round(std::stod(l.substr(c1 + 1, c2 - c1 - 1)) * 1e6) / 1e6);
    }
    return out;
}

// gpsbabel's KML in each of its output modes, of 3 waypoints, a route and a 500-point track: every
// point of the GPX imported once (a track written both as gx:Track and as a LineString is one
// segment, the placemarks gpsbabel writes for the route's and track's points are left out and
// counted; without lines, only the waypoints come in); and a 20 000-point track whole, with one
// message counting what was left out.
TEST(frmObject, GpsbabelKmlOfEveryOutputModeImportsEachPointOnce) {
    ObjectScope scope;
    if (!test::gpsbabel::Present()) GTEST_SKIP() << "gpsbabel is not installed (scripts/deps installs it)";
    const test::gpsbabel::Positions p = test::gpsbabel::GpxPositions(500);
    std::vector<std::pair<double, double>> expected;
    for (const auto* list : {&p.waypoints, &p.route, &p.track})
        for (const auto& q : *list) expected.emplace_back(std::round(q.first * 1e6) / 1e6, std::round(q.second * 1e6) / 1e6);
    // The import's order need not be that of the GPX lists, so both sides are sorted and compared
    // as collections.
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<double, double>> waypoints;
    for (const auto& q : p.waypoints) waypoints.emplace_back(std::round(q.first * 1e6) / 1e6, std::round(q.second * 1e6) / 1e6);
    std::sort(waypoints.begin(), waypoints.end());
    for (const std::string& mode : test::gpsbabel::KmlModes()) {
        SCOPED_TRACE(mode);
        // The difference of addresses numbers the modes from 0 and gives each its own file. It
        // holds as long as KmlModes() hands out the same container on every call.
        const std::string kml = scope.folder + "ronda " + std::to_string(&mode - &test::gpsbabel::KmlModes()[0]) + ".kml";
        ASSERT_TRUE(test::gpsbabel::WriteKml(scope.folder + "ronda.gpx", kml, mode, 500));
        const ObjectFileRead r = ImportKml(kml, "d");
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(r.truncated);
        EXPECT_EQ(r.skipped, 0);
        std::vector<std::pair<double, double>> got = ImportedPositions(r);
        EXPECT_EQ(r.lines[kLineCountIndex], std::to_string(got.size()));
        std::sort(got.begin(), got.end());
        // In a sorted list equal positions stand side by side, so adjacent_find meets any point
        // imported twice.
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "a point imported twice";
        // Without lines the route and track exist only as point placemarks, which are left out, so
        // the waypoints alone remain. Without points there are no such placemarks to count.
        const bool lines = mode != "kml,lines=0", pointPlacemarks = mode != "kml,points=0";
        EXPECT_EQ(got, lines ? expected : waypoints) << got.size() << " points for " << expected.size();
        EXPECT_EQ(r.writerPoints > 0, pointPlacemarks) << r.writerPoints;
        // Only this mode writes the track in two forms, so one of them must be recognised as a
        // repeat and dropped.
        EXPECT_EQ(r.repeatedLines, mode == "kml,track=1" ? 1 : 0);
    }
    // 20 000 track points: under the line limit once the points' placemarks are dropped.
    for (const std::string mode : {"kml", "kml,track=1"}) {
        SCOPED_TRACE(mode);
        const std::string kml = scope.folder + "longa.kml";
        ASSERT_TRUE(test::gpsbabel::WriteKml(scope.folder + "longa.gpx", kml, mode, 20000));
        const ObjectFileRead r = ImportKml(kml, "d");
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(r.truncated);
        // Three waypoints, four route points and the 20 000 of the track. Counting their
        // placemarks as well would come to almost twice as many.
        EXPECT_EQ(r.lines.size(), static_cast<size_t>(kFirstLinePoint + 3 + 4 + 20000));
        test::ScriptedUi().Clear();
        frmObject e;
        e.getkmlline(kml);
        EXPECT_EQ(e.LineCount(), kFirstLinePoint + 3 + 4 + 20000);
        ASSERT_EQ(Messages(), 1);
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(" pontos de trilhas ou rotas"), std::string::npos)
            << test::ScriptedUi().LastMessageUtf8();
    }
}

// ogr2ogr's KML: the station, the trail as one segment, the marker standing on the trail a point
// of its own, the two points of one placemark as two one-point segments.
TEST(frmObject, OgrKmlImportsEachPointOnce) {
    ObjectScope scope;
    const std::string kml = test::gpsbabel::OgrKml(scope.folder);
    if (kml.empty()) GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    const ObjectFileRead r = ImportKml(kml, "d");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.skipped, 0);
    // Position -22.2,-43.2 appears twice by design: as the second point of the trail with code 0
    // and as the marker of its own with code 1. Points without an elevation get 0.
    EXPECT_EQ(std::vector<std::string>(r.lines.begin() + kFirstLinePoint, r.lines.end()),
              (std::vector<std::string>{"-22.5,-43.5,1,700", "-22.1,-43.1,1,0", "-22.2,-43.2,0,0", "-22.25,-43.3,0,0",
                                        "-22.3,-43.4,0,0", "-22.2,-43.2,1,0", "-23,-44,1,0", "-23.1,-44.1,1,0"}));
}

// The editor opens at a size that shows every control a file needs: shown for a line file and a
// labels file, none of them is cut by the window's edge.
TEST(frmObject, OpensAtASizeThatShowsEveryControl) {
    ObjectScope scope;
    frmObject e;
    const QSize opened = e.size();
    e.show();
    for (auto* menu : {e.mnuLine, e.mnuLabel}) {
        menu->trigger();
        Select(e, e.LineCount() > 1 ? 1 : 0);
        QApplication::processEvents();
        EXPECT_EQ(e.size(), opened) << "the window keeps the size it opened at";
        for (QWidget* w : {static_cast<QWidget*>(e.Command1), static_cast<QWidget*>(e.Command3),
                           static_cast<QWidget*>(e.Command4), static_cast<QWidget*>(e.Text1(0)),
                           static_cast<QWidget*>(e.Text1(1)), static_cast<QWidget*>(e.Text2)}) {
            // A hidden control has nothing to check: the width field, for one, is not shown for a
            // labels file.
            if (!w->isVisibleTo(&e)) continue;
            const QRect r(w->mapTo(&e, QPoint(0, 0)), w->size());
            EXPECT_TRUE(e.rect().contains(r)) << FromQ(w->objectName());
            // Being inside the window is not enough; a control squeezed below its minimum size
            // hint would have its text cut.
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << FromQ(w->objectName());
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << FromQ(w->objectName());
        }
    }
    Put(e, -43.2f, -22.9f, 0);
    QApplication::processEvents();
    test::GrabAndSave(e, "frmObject_opened.png");
}

// The KML table through the editor's import as its window runs it: every site of the file once
// as a point of its own (a one-point segment), in the file's order; the writers' own route and
// track points left out and said in the one message, with the file's name.
TEST(frmObject, KmlTableEverySiteOnceTheLeftOutCounted) {
    ObjectScope scope;
    int n = 0, made = 0;
    for (const test::kml::Case& c : test::kml::Cases()) {
        SCOPED_TRACE(c.what);
        const std::string kml = scope.folder + "tabela " + std::to_string(++n) + ".kml";
        // The number goes up even for a case that is passed over, so a file keeps the same name
        // whether or not the other tools are installed.
        if (!c.make(scope.folder, kml)) continue;  // its tool is not installed
        ++made;
        test::ScriptedUi().Clear();
        frmObject e;
        e.getkmlline(kml);
        const std::vector<std::string> list = e.ListLines();
        // The one-point segments: a point line with code 1 followed by another segment or the end.
        std::vector<std::pair<double, double>> points;
        // A line is a point of its own when its code is 1 and the next line's is 1 too, or there
        // is no next line. With the codes 1, 0, 1, 1 the first two lines form a segment and the
        // third and fourth are single points.
        for (size_t i = kFirstLinePoint; i < list.size(); ++i) {
            const bool starts = ObjectField(list[i], 3) == "1";
            const bool alone = i + 1 == list.size() || ObjectField(list[i + 1], 3) == "1";
            if (starts && alone) points.emplace_back(std::stod(ObjectField(list[i], 1)), std::stod(ObjectField(list[i], 2)));
        }
        // ASSERT guards the loop below, which uses one index for both lists.
        ASSERT_EQ(points.size(), c.sites.size()) << test::ScriptedUi().LastMessageUtf8();
        for (size_t k = 0; k < points.size(); ++k) {
            EXPECT_NEAR(points[k].first, c.sites[k].lat, 1e-6) << c.sites[k].name;
            EXPECT_NEAR(points[k].second, c.sites[k].lon, 1e-6) << c.sites[k].name;
        }
        const std::string said = Messages() > 0 ? test::ScriptedUi().LastMessageUtf8() : std::string();
        EXPECT_LE(Messages(), 1);
        EXPECT_EQ(said.find(" pontos de trilhas ou rotas") != std::string::npos, c.writerPoints) << said;
        if (!said.empty()) {
            EXPECT_NE(said.find(LangToUtf8(PathShown(kml))), std::string::npos) << said;
        }
    }
    // If every case was passed over, the test reports itself as skipped instead of passing without
    // having checked a file.
    if (made == 0) GTEST_SKIP() << "no case could be written";
}

}  // namespace vantrel
