// The link export: the path profile file (lines 1-20, records at the profile's own resolution and
// re-sampled, regional separator), the KML document (well-formed with hostile names, views, zones,
// land cover), the coordinate formatter, the file form (case of the extension, a failed write), and
// a reader written from the path viewer's side of the format.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QUrl>

#include <algorithm>
#include <array>

#include <sstream>
#include <string>
#include <vector>

#include "toolkit/modalrunner.h"
#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "link/dbprofile.h"
#include "link/exportprofile.h"
#include "link/frmExport.h"
#include "link/frmLink.h"
#include "link/linklines.h"
#include "link/linkdetails.h"
#include "link/profiledraw.h"
#include "link/propagation.h"
#include "linkfixture.h"
#include "network/netcsv.h"
#include "network/netkml.h"
#include "pictures/netoverlays.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Stands in for the propagation routine with a loss that grows in a straight line, so a record's
// loss can be worked out by hand: point 0 gives 80.0 dB and point 1 gives 80.5 dB, the figures
// ProfileFileWithAndWithoutNetwork looks for.
int32_t StubLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    PackInto(LinearPathLoss(profile, pathLoss, rec, 80, 0.5), rec);
    return 0;
}

// Splits on CR LF only, so a lone line feed stays inside its line and shows up as a wrong line
// count. Empty lines in the middle are kept, because the file is read by position. A final CR LF
// adds no empty line: "a\r\nb\r\n" gives two entries, and "a\r\nb" gives the same two.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t e = text.find("\r\n", pos);
        if (e == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, e - pos));
        pos = e + 2;
    }
    return out;
}

// The path viewer's reading: skip to the line starting "start" (any case), six lines by position,
// then TAB-separated records of which fields 1 to 4 are used.
struct ViewerPath {
    // The zeros and the empty record list are what a caller gets when the text holds no usable
    // header.
    std::string nameA, nameB;
    double heightA = 0, heightB = 0, freqGHz = 0, k = 0;
    std::vector<std::array<std::string, 4>> records;
};
// With "Start" at index 13, name A is at 14, its height at 15, name B and its height at 16 and 17,
// the frequency at 18, k at 19, and the records begin at 20. Numbers go through ParseLocaleNumber,
// so the text must be read under the locale it was written with.
ViewerPath ReadAsTheViewer(const std::string& text) {
    ViewerPath p;
    const auto lines = Lines(text);
    size_t i = 0;
    while (i < lines.size() && LowerAscii(TrimText(lines[i]).substr(0, 5)) != "start") ++i;
    // Covers both a missing start line, where i has run to the end, and a header cut short. It
    // keeps the six fixed reads below inside the vector.
    if (i + 6 >= lines.size()) return p;
    p.nameA = lines[i + 1];
    p.heightA = ParseLocaleNumber(lines[i + 2]);
    p.nameB = lines[i + 3];
    p.heightB = ParseLocaleNumber(lines[i + 4]);
    p.freqGHz = ParseLocaleNumber(TrimText(lines[i + 5]));
    p.k = ParseLocaleNumber(lines[i + 6]);
    for (size_t j = i + 7; j < lines.size(); ++j) {
        std::vector<std::string> f;
        SplitDelimitedLine(lines[j], f, 1, 13, sep::Tab);
        // The first field sits at index 1, so four fields need a size of 5. Shorter lines are
        // dropped silently, which is why the tests also check the number of records.
        if (f.size() < 5) continue;
        p.records.push_back({f[1], f[2], f[3], f[4]});
    }
    return p;
}

// Gives each test a small known link. Units at columns 100 and 300 make 200 intervals and so 201
// points. The ground is 100 + x % 7, which is 102 m at column 100, and the land cover changes from
// class 2 to class 12 at column 200, halfway along the path.
struct Export : ::testing::Test {
    PictureBox box;
    void SetUp() override {
        DefaultLinkSettings();
        SetLRnewOverride(&StubLRnew);
        SetDeclinationSource([](double, double, double) { return 1000.0; });
        GetClutterHeight(-1);
        MakeMap(601, 60, [](int x, int) { return 100 + x % 7; }, [](int x, int) { return x < 200 ? 2 : 12; });
        TwoUnitNetwork(450);
        PlaceUnit(1, 100, 300);
        PlaceUnit(2, 300, 300);
        // 0 asks for the profile's own resolution; a positive value asks for that many records,
        // re-sampled. It is a global that tests change, so it is set again here.
        ExportRecords = 0;
        LandcoverOn = true;
        box.resize(685, 193);
    }
    void TearDown() override {
        SetDeclinationSource(nullptr);
        DefaultLinkSettings();
    }
    // Computes the link first, because the export takes its points from the arrays the computation
    // leaves behind. Tests may read PathProfile and ProfilePoints after the call. The check is an
    // EXPECT since gtest's ASSERT macros can't be used in a function that returns a value.
    std::string Run(bool kml, int16_t net, const std::string& caption = "Enlace") {
        ComputeLinkDetails(box, 1, 2, net);
        std::ostringstream out;
        EXPECT_TRUE(ExportProfile(out, kml, 1, 2, net, caption));
        return out.str();
    }
};

}  // namespace

TEST(KmlCoord, ShortestFormsWithATrailingBlank) {
    // Degrees are rounded to six decimals, so -47.12345678 ends in 457, and trailing zeros are
    // dropped, so -15.5 stays as it is.
    EXPECT_EQ(KmlCoordText(-47.12345678, -15.5, 812.3), "-47.123457,-15.5,812.3 ");
    EXPECT_EQ(KmlCoordText(10, 45, 0), "10,45,0 ");
    // Values that round to nothing must give "0" and not "-0", for the negative latitude as well
    // as for the altitude of -0.004.
    EXPECT_EQ(KmlCoordText(0.0000004, -0.0000004, -0.004), "0,0,0 ");
    // The float form must not show the widened value: 8.2f turned into a double is slightly off
    // 8.2 and would print extra digits if not rounded.
    EXPECT_EQ(NetKmlCoordText(7.5f, -45.0f, 8.2f), "7.5,-45,8.2 ");
}

TEST_F(Export, ProfileFileWithAndWithoutNetwork) {
    const auto lines = Lines(Run(false, 1));
    // Must stop the test when it fails, since the fixed indexes below would otherwise read past
    // the end of the vector.
    ASSERT_GE(lines.size(), 21u + 200u);
    EXPECT_EQ(lines[0], AppLongName);
    EXPECT_EQ(LangToUtf8(lines[1]), "Versão 11.6");
    EXPECT_EQ(lines[13], "Start");
    EXPECT_EQ(lines[14], "Alfa");
    EXPECT_EQ(lines[15], "10.000");
    EXPECT_EQ(lines[16], "Bravo");
    EXPECT_EQ(lines[18], "0.450000");
    EXPECT_EQ(lines[19].substr(0, 5), "1.333");
    // 20 header lines, then one record for each of the 201 points from column 100 to column 300.
    EXPECT_EQ(lines.size(), 20u + 201u);
    // Distance in km, ground height, land cover class, clutter height and loss. The fixed widths
    // and the blanks around the class and the clutter are part of the format.
    EXPECT_EQ(lines[20], "0000.000\t0102.0\t 2 \t 25 \t080.0");
    // Point 1: 0.1 km, class 2 (25 m of clutter), 80.5 dB.
    EXPECT_EQ(lines[21].substr(0, 9), "0000.100\t");
    EXPECT_NE(lines[21].find("\t 2 \t 25 \t080.5"), std::string::npos) << lines[21];
    const auto none = Lines(Run(false, 0));
    // With net 0 there is no frequency to write, yet the line must stay, as the reader finds k by
    // its position after it.
    EXPECT_EQ(none[18], " 0 ");
    EXPECT_EQ(none[19], "1.333");
    {
        ScopedLocale brazil(QLocale(QLocale::Portuguese, QLocale::Brazil));
        const auto regional = Lines(Run(false, 1));
        EXPECT_EQ(regional[15], "10,000");
        EXPECT_EQ(regional[18], "0,450000");
    }
}

TEST_F(Export, OwnResolutionGivesNPlusOneRecordsChosenGivesN) {
    // 1200 intervals from the path arrays.
    ComputeLinkDetails(box, 1, 2, 1);
    // Slot 1 holds the number of intervals, slot 2 the step in metres, and the heights start at
    // slot 3. 1200 intervals have 1201 heights, ending at index 1203, so 1204 entries are in use.
    // The export is called directly here because Run would compute the link again.
    PathProfile[1] = 1200;
    PathProfile[2] = 25;
    NotePathArrayUse(1204);
    std::ostringstream own;
    ASSERT_TRUE(ExportProfile(own, false, 1, 2, 1, "Enlace"));
    EXPECT_EQ(ReadAsTheViewer(own.str()).records.size(), 1201u);
    ExportRecords = 2000;
    const ViewerPath chosen = ReadAsTheViewer(Run(false, 1));
    EXPECT_EQ(chosen.records.size(), 2000u);
    const std::string kml = Run(true, 1);
    const size_t beam = kml.find("<name>Feixe</name>");
    ASSERT_NE(beam, std::string::npos);
    const size_t from = kml.find("<coordinates>", beam), to = kml.find("</coordinates>", from);
    // Counts the line breaks of the beam's coordinate block, to show that the KML follows the
    // chosen 2000 records and not the 201 points of the path itself.
    EXPECT_EQ(std::count(kml.begin() + static_cast<long>(from), kml.begin() + static_cast<long>(to), '\n'), 2001);
}

TEST_F(Export, ReadBackAsThePathViewerReadsIt) {
    const std::string text = Run(false, 1);
    const ViewerPath p = ReadAsTheViewer(text);
    EXPECT_EQ(p.nameA, "Alfa");
    EXPECT_EQ(p.nameB, "Bravo");
    EXPECT_DOUBLE_EQ(p.heightA, 10);
    EXPECT_DOUBLE_EQ(p.freqGHz, 0.45);
    EXPECT_NEAR(p.k, 1.333, 0.001);
    ASSERT_EQ(p.records.size(), 201u);
    for (size_t i = 0; i < p.records.size(); ++i) {
        SCOPED_TRACE(i);
        // The step is in metres and the file in km with three decimals, so rounding can shift a
        // value by up to 0.0005. Heights have one decimal, hence the 0.05 below.
        EXPECT_NEAR(ParseLocaleNumber(p.records[i][0]), i * PathProfile[2] / 1000, 0.0006);
        EXPECT_NEAR(ParseLocaleNumber(p.records[i][1]), PathProfile[3 + i], 0.05);
    }
}

TEST_F(Export, KmlIsWellFormedWithHostileTexts) {
    Units[1].Name = FixedWidthText(L("A&B <é>"), UnitNameWidth);
    Nets[1].Name = FixedWidthText(L("Rede \"Sul\" & <Norte>"), NetNameWidth);
    UnitText[1] = L("Torre <1> & 'velha'\r\nsegunda linha");
    LandcoverOn = true;
    const std::string kml = Run(true, 1, L("Enlace <1> & ção"));
    EXPECT_EQ(kml.substr(0, 3), "\xEF\xBB\xBF");
    const std::string path = TempDir() + "/Área de Trabalho/link test.kml";
    ASSERT_TRUE(WriteFileBytes(path, kml));
    QProcess lint;
    lint.start("xmllint", {"--noout", QString::fromStdString(path)});
    // Also fails when xmllint can't be started, so the tool has to be installed where the tests
    // run.
    ASSERT_TRUE(lint.waitForFinished(20000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    // The names are stored at fixed width, so this also checks that the padding is cut before " -
    // " and "]" are added.
    EXPECT_NE(kml.find("A&amp;B &lt;\xC3\xA9&gt; - Bravo [Rede &quot;Sul&quot; &amp; &lt;Norte&gt;]"), std::string::npos);
    EXPECT_NE(kml.find("<name>0.6F1</name>"), std::string::npos);
    EXPECT_NE(kml.find("<name>1.0F3</name>"), std::string::npos);
    // Land cover: the folder, and no placemark for class 12 (bare soil, 0 m of clutter).
    EXPECT_NE(kml.find("Cobertura terrestre"), std::string::npos);
    // The second half of the path lies in class 12, so the missing name comes from its zero
    // clutter height and not from the class being absent.
    EXPECT_EQ(kml.find(TextToUtf8(LandCoverNames[12])), std::string::npos);
    EXPECT_EQ(kml.substr(kml.size() - 19), "</Document></kml>\r\n");
}

TEST_F(Export, TheStationIconIsAFileUrlOfTheShippedPictureFromAnyProgramFolder) {
    // The program folder's own icon: drawn for the stations, 32 x 32.
    const QImage shipped(QString::fromStdString(std::string(VANTREL_BIN_DIR) + "/antenna.png"));
    ASSERT_FALSE(shipped.isNull());
    EXPECT_EQ(shipped.size(), QSize(32, 32));
    // A program folder whose name holds a blank, "#", "%" and an accent.
    const std::string folder = TempDir() + "/Área de Trabalho/a b#c%d/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(folder)));
    // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(PathToQ(folder + "antenna.png"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(VANTREL_BIN_DIR) + "/antenna.png"),
                            PathToQ(folder + "antenna.png")));
    // Must come before the export, which builds the icon address from this folder. It is cleared
    // straight after, because a failing ASSERT below leaves the test at once and would carry the
    // temporary folder into later tests.
    SetProgramFolder(folder);
    const std::string kml = Run(true, 1);
    SetProgramFolder("");
    ASSERT_TRUE(WriteFileBytes(folder + "link.kml", kml));
    QProcess lint;
    lint.start("xmllint", {"--noout", PathToQ(folder + "link.kml")});
    ASSERT_TRUE(lint.waitForFinished(20000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    int hrefs = 0;
    for (size_t at = kml.find("<href>"); at != std::string::npos; at = kml.find("<href>", at + 1)) {
        const size_t end = kml.find("</href>", at);
        ASSERT_NE(end, std::string::npos);
        const std::string href = kml.substr(at + 6, end - at - 6);
        SCOPED_TRACE(href);
        ++hrefs;
        // A raw "#" would start a URL fragment and cut the path at "a b". The "%" is covered by
        // the strict parse below, where "%d/" is no valid escape and must have been written as
        // "%25d/".
        EXPECT_EQ(href.find_first_of(" #"), std::string::npos);
        const QUrl url(QString::fromStdString(href), QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_EQ(PathFromQ(url.toLocalFile()), folder + "antenna.png");
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
    }
    EXPECT_EQ(hrefs, 2);   // one for each station
}

TEST_F(Export, KmlWithoutNetworkAndTheMidView) {
    PlaceUnit(2, 105, 300);   // 5 intervals
    const std::string kml = Run(true, 0);
    EXPECT_NE(kml.find("<name>Alfa - Bravo</name>"), std::string::npos);
    // The units are about 0.5 km apart, and the description gives whole kilometres.
    EXPECT_NE(kml.find("<description>0 km</description>"), std::string::npos);
    EXPECT_EQ(kml.find("F1</name>"), std::string::npos);
    ASSERT_EQ(ProfilePoints.size(), 6u);
    // 5 intervals have no point in the middle, so the view uses 5 / 2 = 2, the lower of the two.
    // Only the first six characters are compared, which leaves the number of decimals open.
    const std::string mid = "<longitude> " + std::to_string(ProfilePoints[2].Lon).substr(0, 6);
    EXPECT_NE(kml.find(mid), std::string::npos) << mid;
}

TEST_F(Export, FileFormByExtensionAndFailedWrites) {
    ComputeLinkDetails(box, 1, 2, 1);
    const std::string folder = TempDir() + "/Área de Trabalho/";
    ASSERT_TRUE(WriteFileBytes(folder + "keep.txt", "old"));
    ASSERT_TRUE(ExportProfileToFile(folder + "LINK.KML", 1, 2, 1, "Enlace"));
    // The first three bytes are the UTF-8 byte order mark, so the XML declaration starts at offset
    // 3.
    EXPECT_EQ(ReadFileBytes(folder + "LINK.KML").substr(3, 5), "<?xml");
    // Only the last extension decides: ".kml.txt" gives the plain profile, whose first line is the
    // program name.
    ASSERT_TRUE(ExportProfileToFile(folder + "link.kml.txt", 1, 2, 1, "Enlace"));
    EXPECT_EQ(ReadFileBytes(folder + "link.kml.txt").substr(0, AppLongName.size()), AppLongName);
    // A folder as target: nothing written, the folder left.
    EXPECT_FALSE(ExportProfileToFile(folder, 1, 2, 1, "Enlace"));
    // A full disk: the old file stays whole.
    {
        // The profile's 201 records need far more than 1000 bytes, so the write must break off
        // partway.
        ScopedFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(ExportProfileToFile(folder + "keep.txt", 1, 2, 1, "Enlace"));
    }
    EXPECT_EQ(ReadFileBytes(folder + "keep.txt"), "old");
    // Too short a profile: nothing.
    PathProfile[1] = 2;
    std::ostringstream out;
    EXPECT_FALSE(ExportProfile(out, false, 1, 2, 1, "Enlace"));
    EXPECT_TRUE(out.str().empty());
}

// ---- the export dialog and the Edit menu ----


namespace {

// Adds a scripted user to the link fixture. The modal runner answers the export dialog in place of
// a person, and ScriptedUi supplies the file names and records the prompts. The runner reads
// answerDestination at each call, so a test can change it between two menu clicks.
struct EditMenu : Export {
    std::unique_ptr<PictureEnv> env;
    int answerDestination = 1;   // option index + 1 the scripted dialog chooses, 0: Esc
    const char* records = nullptr;
    void SetUp() override {
        env = std::make_unique<PictureEnv>();
        Export::SetUp();
        LinkHooks() = LinkWindowHooks{};
        SetModalRunner([this](QDialog& d) {
            // The cast is unchecked: frmExport must be the only modal dialog these tests open.
            auto& dlg = static_cast<frmExport&>(d);
            if (answerDestination == 0) return int(QDialog::Rejected);
            SetOptionValue(dlg.Option1(answerDestination - 1), true);
            if (records) {
                SetOptionValue(dlg.Option2(1), true);
                SetText(dlg.Text1, std::string(records));
            }
            dlg.Command1_Click();
            return int(QDialog::Accepted);
        });
        NetOverlays() = NetOverlayHooks{};
        InstallLinkLines();
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 1;
        BusyState = 0;
        ScriptedUi().Clear();
    }
    void TearDown() override {
        CloseLinkWindow();
        // No event loop runs between tests, so widgets waiting for deleteLater are deleted here,
        // while the picture environment still exists. For the same reason env is released last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetModalRunner(nullptr);
        LinkHooks() = LinkWindowHooks{};
        CovFileName.clear();
        BusyState = 0;
        Export::TearDown();
        env.reset();
    }
};

}  // namespace

TEST_F(EditMenu, DialogRecordsAndItsPicture) {
    PathProfile[1] = 150;
    ExportRecords = 0;
    const struct {
        const char* typed;
        int16_t records;
    } cases[] = {{"1", 3}, {"5000", 2000}, {"abc", 3}, {"2.5", 3}, {"-5", 3}, {"1e9", 2000}, {"100", 100}};
    // The count is held between 3 and 2000, and text that is no number counts as too small. "1e9"
    // shows that the limit is applied before the value goes into 16 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        frmExport dlg;
        SetOptionValue(dlg.Option2(1), true);
        EXPECT_TRUE(dlg.Text1->isEnabled());
        SetText(dlg.Text1, std::string(c.typed));
        dlg.Command1_Click();
        EXPECT_EQ(ExportRecords, c.records);
        BusyState = 0;
    }
    ExportRecords = 0;
    SaveSettingValue("pflExport", "2");
    frmExport dlg;
    EXPECT_TRUE(dlg.Option1(2)->isChecked());
    // The setting counts from 0 and Destination from 1, so a stored "2" becomes 3.
    EXPECT_EQ(dlg.Destination, 3);
    // 150 intervals make 151 points. The same number fills the text box, which stays disabled
    // while the original resolution is selected.
    EXPECT_EQ(FromQ(dlg.Option2(0)->text()), "Original (151)");
    EXPECT_EQ(FromQ(dlg.Text1->text()), "151");
    EXPECT_FALSE(dlg.Text1->isEnabled());
    dlg.show();
    EXPECT_TRUE(SaveWidgetShot(&dlg, "frmExport.png"));
    SaveSettingValue("pflExport", "0");
}

TEST_F(EditMenu, ProposalSkipsTakenNumbersAndTheViewerGetsOneArgument) {
    const std::string folder = TempDir() + "/Área de Trabalho/rede com espaço/";
    ASSERT_TRUE(WriteFileBytes(folder + "profile0.txt", "x"));
    // A number is taken if either extension uses it, in any case. With 0 used by the .txt and 1 by
    // the .KML, the first free one is 2.
    ASSERT_TRUE(WriteFileBytes(folder + "PROFILE1.KML", "x"));
    CovFileName = folder + "rede.cov";
    frmLink* w = ShowLinkWindow();
    // Blanks, quotes and shell characters would split or change the name if the command went
    // through a shell; it has to arrive as one unchanged argument.
    const std::string chosen = folder + "perfil $(rm -rf) ; \"x\".txt";
    ScriptedUi().fileAnswers = {chosen};
    w->menu1_Click(3);
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    const auto& prompts = ScriptedUi().prompts;
    auto save = std::find_if(prompts.begin(), prompts.end(), [](const auto& p) { return p.kind == "save"; });
    ASSERT_NE(save, prompts.end());
    EXPECT_EQ(save->text, folder + "profile2.txt");
    auto start = std::find_if(prompts.begin(), prompts.end(), [](const auto& p) { return p.kind == "start"; });
    ASSERT_NE(start, prompts.end());
    ASSERT_EQ(start->args.size(), 1u);
    EXPECT_EQ(start->args[0], chosen);
    EXPECT_EQ(ReadAsTheViewer(ReadFileBytes(chosen)).nameA, "Alfa");
    EXPECT_EQ(BusyState, 0);
    // Google Earth: the KML proposal, opened by the desktop.
    answerDestination = 3;
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {folder + "ge.kml"};
    w->menu1_Click(3);
    // Clear emptied the list the earlier iterators pointed into, so the search is made again.
    save = std::find_if(ScriptedUi().prompts.begin(), ScriptedUi().prompts.end(), [](const auto& p) { return p.kind == "save"; });
    ASSERT_NE(save, ScriptedUi().prompts.end());
    EXPECT_EQ(save->text, folder + "profile2.kml");
    EXPECT_EQ(ReadFileBytes(folder + "ge.kml").substr(3, 5), "<?xml");
}

TEST_F(EditMenu, InvalidPairCancelAndFailedWrite) {
    frmLink* w = ShowLinkWindow();
    // Esc in the dialog: nothing at all.
    answerDestination = 0;
    w->menu1_Click(3);
    EXPECT_TRUE(ScriptedUi().prompts.empty());
    answerDestination = 1;
    SetListIndex(w->Combo1(1), 0);   // the same unit twice
    w->menu1_Click(3);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Nenhum dado válido a exportar");
    EXPECT_EQ(BusyState, 0);
    SetListIndex(w->Combo1(1), 1);
    ScriptedUi().Clear();
    const std::string folder = TempDir() + "/folder-target/";
    // Creates the folder, so that the chosen target exists but can't be opened as a file.
    ASSERT_TRUE(WriteFileBytes(folder + "x", "x"));
    ScriptedUi().fileAnswers = {folder};
    w->menu1_Click(3);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Impossível gravar " + folder);
    EXPECT_TRUE(std::none_of(ScriptedUi().prompts.begin(), ScriptedUi().prompts.end(),
                             [](const auto& p) { return p.kind == "start"; }));
}

TEST_F(EditMenu, CopyPutsPictureAndTextsInOneEntry) {
    LinkDetail1 = LinkDetail2 = LinkDetail3 = LinkDetail4 = "";
    frmLink* w = ShowLinkWindow();
    SetListIndex(w->Combo1(1), 0);   // no link computed: three line breaks
    w->menu1_Click(1);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasImage());
    // Four empty detail texts joined by three line breaks.
    EXPECT_EQ(data->text(), QStringLiteral("\r\n\r\n\r\n"));
    SetListIndex(w->Combo1(1), 1);
    w->menu1_Click(1);
    // The clipboard owns its data and may delete the old object when the second copy replaces it,
    // so the data is fetched again instead of using the earlier pointer.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral(" Distância")));
}
