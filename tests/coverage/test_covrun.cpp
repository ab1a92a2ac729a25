// The helpers around a coverage run: the grey-map offer, the completion sound, the coverage log,
// and the antenna patterns drawn on a picture (a sheet of them saved under test-artifacts).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "geo/georef.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// Exercises what surrounds a coverage run: the offer to redraw the map in grey, the completion
// sound, the log and the antenna patterns. Questions and sounds are recorded by ScriptedUi, which
// also supplies the answers, so tests that count them clear it before the call. A redraw ends in
// FakeFastDraw, whose globals record the call and can hold back the bitmap. GreyScope and
// PatternScope build the map or picture and reset shared globals when they end, while the sound
// and log tests point the program folder at a folder of their own and clear it afterwards.
constexpr int32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF, kBlack = 0, kGrey = 0x808080;

// The path ends in a slash, so file names are appended directly. An existing folder is kept with
// its contents, which is why tests remove old files themselves.
std::string Folder(const std::string& name) {
    const std::string f = test::TempDir() + "/" + name + "/";
    QDir().mkpath(QString::fromStdString(f));
    return f;
}

// GreyScope sets only the call count back. The mode keeps the value of the last call, and a test
// that clears g_writeBitmap has to set it again.
int g_fastDrawCalls = 0;
int16_t g_fastDrawMode = -1;
bool g_writeBitmap = true;

// A w x h 24-bit grey BMP written by hand.
std::string GreyBmp(int w, int h) {
    return test::Bmp24(w, h, [](int, int) { return 0x808080u; });
}

// Has the parameter list of the library entry it takes the place of. It returns 0 with or without
// a bitmap, so the missing file is the only sign of a failed composition.
int32_t FakeFastDraw(uint8_t* block, const int16_t*, int32_t w, int32_t h, const char* path, int32_t, int32_t, int16_t,
                     int16_t, const int16_t*, const int16_t*, const int16_t*, const int16_t*, int16_t, float) {
    ++g_fastDrawCalls;
    // The mode is taken from the block at the moment of the call; MapHeader is back at its old
    // value by the time a test can look.
    g_fastDrawMode = FromLibraryBlock(block).MapDrawMode;
    if (g_writeBitmap) test::WriteFileBytes(path, GreyBmp(w, h));
    return 0;
}

// A 60 x 40 map and a map picture of it drawn in colour (Mapmode 5).
struct GreyScope {
    // Declared first, so the environment is ready before the constructor body runs and is still
    // there while the destructor body does its work.
    test::PictureEnv env;
    frmPic* pic = nullptr;
    GreyScope() {
        SetFastDrawEntry(&FakeFastDraw);
        g_fastDrawCalls = 0;
        ElevGrid.Resize(60, 40);
        MapHeader = MapHeaderRecord();
        MapHeader.MapDrawMode = 5;
        MapHeader.MapLight = 300;
        MapCorners = MapCornersRecord();
        // The corners run clockwise from the upper left: 1 is (-44, -22), 2 is (-42, -22), 3 is
        // (-42, -23) and 4 is (-44, -23).
        MapCorners.lon1 = MapCorners.lon4 = -44;
        MapCorners.lon2 = MapCorners.lon3 = -42;
        MapCorners.lat1 = MapCorners.lat2 = -22;
        MapCorners.lat3 = MapCorners.lat4 = -23;
        DrawToNewPicture = false;
        pic = OpenPicture("", 1, false);
        pic->Mapmode = 5;
        // Differs from the 300 in MapHeader, so a light of the picture left behind in the header
        // after a redraw would be noticed.
        pic->light = 90;
        pic->minx = 10;
        pic->maxx = 900;
        pic->city = 1;
        CurrentPicture = pic;
        // The setting outlives the scope, so it is set to "0" here and again in the destructor; a
        // "1" left by one test would silence the question in the next.
        SaveSettingValue("NotAskGray", "0");
        // The same 60 x 40 as the elevation grid.
        pic->Picture1->SetPictureSize(60, 40);
    }
    ~GreyScope() {
        SetFastDrawEntry(nullptr);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
        ElevGrid.Resize(1, 1);
        SaveSettingValue("NotAskGray", "0");
    }
};

TEST(AskGreyMap, AsksOnlyForColouredPicturesUntilToldNever) {
    struct Case {
        const char* what;
        std::string notAsk;
        int16_t mapmode;
        std::vector<int> answers;
        int questions;
        std::string notAskAfter;
    };
    const Case cases[] = {
        {"told never: no question", "1", 5, {}, 0, "1"},
        {"any number but 0 means never", "2.5", 5, {}, 0, "2.5"},
        {"grey already", "0", 0, {}, 0, "0"},
        {"white picture", "0", 6, {}, 0, "0"},
        {"No, then never: stored", "0", 5, {mb::No, mb::Yes}, 2, "1"},
        {"No twice: asked again next time", "0", 5, {mb::No, mb::No}, 2, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GreyScope scope;
        // Must follow the scope, whose constructor stores "0".
        SaveSettingValue("NotAskGray", c.notAsk);
        scope.pic->Mapmode = c.mapmode;
        ScriptedUi().Clear();
        ScriptedUi().msgAnswers = c.answers;
        AskGreyMap();
        // Stops the test on a wrong count, because the prompts are read by index below. The cases
        // that ask at all ask twice, so entries 0 and 1 exist.
        ASSERT_EQ(ScriptedUi().MessageCount(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(ScriptedUi().prompts[0].text, L("Recompor imagem em escala de cinza"));
            EXPECT_EQ(ScriptedUi().prompts[0].flags, 36);
            EXPECT_EQ(ScriptedUi().prompts[1].text,
                      L("Recompor imagem em escala de cinza") + "...\r\n" + L("Nunca perguntar de novo ?"));
        }
        EXPECT_EQ(GetSettingValue("NotAskGray", "0"), c.notAskAfter);
        // Neither a stored refusal nor a No may reach the drawing library or change the mode of
        // the picture.
        EXPECT_EQ(g_fastDrawCalls, 0);
        EXPECT_EQ(scope.pic->Mapmode, c.mapmode);
    }
}

TEST(AskGreyMap, YesRedrawsInGreyAndLeavesTheMapBlockAsItWas) {
    GreyScope scope;
    // Copies from before the question; the redraw works through these same globals and has to
    // leave them as they were.
    const MapHeaderRecord header = MapHeader;
    const MapCornersRecord corners = MapCorners;
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    AskGreyMap();
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(g_fastDrawCalls, 1);
    // The block carried 0 during the call, although MapDrawMode reads 5 again further down.
    EXPECT_EQ(g_fastDrawMode, 0);  // composed in grey
    EXPECT_EQ(scope.pic->Mapmode, 0);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(std::memcmp(&MapCorners, &corners, sizeof corners), 0);
    EXPECT_EQ(MapHeader.MapDrawMode, header.MapDrawMode);
    EXPECT_EQ(MapHeader.MapLight, header.MapLight);
    EXPECT_EQ(MapHeader.MapColorMaxElev, header.MapColorMaxElev);
    // The saved copy holds the block of before the question: its draw mode is the saved one.
    EXPECT_EQ(SavedMapDrawMode, 5);
    EXPECT_EQ(MapHeaderCopy.MapLight, 300);
}

TEST(AskGreyMap, YesWhoseCompositionFailsStillRestoresTheMapBlock) {
    GreyScope scope;
    g_writeBitmap = false;  // the library leaves no bitmap: the composition reports a stop
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    AskGreyMap();
    // Set back here because GreyScope does not do it, and later redraws need the bitmap.
    g_writeBitmap = true;
    EXPECT_EQ(g_fastDrawCalls, 1);
    EXPECT_EQ(MapHeader.MapDrawMode, 5);
    EXPECT_EQ(MapHeader.MapLight, 300);
    EXPECT_EQ(BusyState, 0);
}

TEST(PlayComplete, PlaysOnlyWithTheBitAndTheFile) {
    const std::string folder = Folder("sound");
    SetProgramFolder(folder);
    const int16_t saved = CovOptions;
    struct Case {
        const char* what;
        bool file;
        int16_t options;
        bool played;
    };
    // The NetworkAntennas bit shows that the Sound bit is tested by itself: with it the sound
    // still plays, and alone it plays nothing.
    const Case cases[] = {
        {"bit and file", true, covopt::Sound | covopt::NetworkAntennas, true},
        {"bit without file: silence", false, covopt::Sound, false},
        {"file without bit", true, covopt::NetworkAntennas, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is shared by the cases, so the file of an earlier one has to go first.
        QFile::remove(QString::fromStdString(folder + "complete.wav"));
        // Four bytes are enough: only the path of the sound is recorded here, nothing is played.
        if (c.file) test::WriteFileBytes(folder + "complete.wav", "RIFF");
        CovOptions = c.options;
        ScriptedUi().Clear();
        PlayComplete();
        ASSERT_EQ(ScriptedUi().prompts.size(), c.played ? 1u : 0u);
        if (c.played) {
            EXPECT_EQ(ScriptedUi().prompts[0].kind, "sound");
            EXPECT_EQ(ScriptedUi().prompts[0].text, folder + "complete.wav");
        }
    }
    CovOptions = saved;
    SetProgramFolder("");
}

TEST(PlayComplete, TheProgramFolderCarriesTheSound) {
    // This looks at the real program folder, not at the temporary one of the test above.
    EXPECT_TRUE(IsFile(std::string(VANTREL_BIN_DIR) + "/complete.wav"));
    EXPECT_EQ(test::ReadFileBytes(std::string(VANTREL_BIN_DIR) + "/complete.wav").substr(0, 4), "RIFF");
}

TEST(LogCoverage, EntriesAppendInRunOrder) {
    const std::string folder = Folder("log");
    SetProgramFolder(folder);
    // Entries are appended, so a log left from an earlier run would upset the line count.
    QFile::remove(QString::fromStdString(folder + "covlog.txt"));
    EXPECT_EQ(CoverageLogPath(), folder + "covlog.txt");
    // The blanks after the station name belong to the text and must arrive in the log untrimmed.
    const std::string first = L("Cobertura polar centrada em ") + "Alto                " + "\r\n" +
                              L("Área coberta é ") + "4" + L(" km²") + L(" sobre ") + "serra.bmp";
    LogCoverage(first);
    LogCoverage(L("Cobertura cartesiana") + "\r\n" + L("Área coberta é ") + "12" + L(" km²") + L(" sobre ") + "b");
    const std::string log = test::ReadFileBytes(folder + "covlog.txt");
    const QStringList lines = ToQ(log).split("\r\n");
    ASSERT_EQ(lines.size(), 7);  // two entries of three lines, and the empty rest after the last CR LF
    // The title is escaped so that characters in it with a meaning in patterns are matched as they
    // stand. The time of the run is unknown, so only its form is checked.
    const QRegularExpression stamp("^" + QRegularExpression::escape(ToQ(AppTitle)) +
                                   " \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d$");
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(stamp.match(lines[3]).hasMatch()) << lines[3].toStdString();
    EXPECT_EQ(FromQ(lines[1]), L("Cobertura polar centrada em ") + "Alto                ");
    EXPECT_EQ(FromQ(lines[2]), L("Área coberta é 4 km² sobre serra.bmp"));
    EXPECT_EQ(FromQ(lines[4]), L("Cobertura cartesiana"));
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(log.find('\n', 0), log.find("\r\n", 0) + 1);  // CR LF line ends, bytes as given
    SetProgramFolder("");
}

TEST(LogCoverage, StampIsMonthDayYearAndTwentyFourHours) {
    // Day 31 cannot be a month, so a swapped order would show. Hour 9 checks the leading zero, and
    // 23 in the next stamp the 24-hour clock.
    const QDateTime when(QDate(2025, 12, 31), QTime(9, 5, 17));
    EXPECT_EQ(CoverageLogStamp(when), AppTitle + " 12-31-2025 09:05:17");
    EXPECT_EQ(CoverageLogStamp(QDateTime(QDate(2026, 1, 2), QTime(23, 0, 0))), AppTitle + " 01-02-2026 23:00:00");
}

TEST(LogCoverage, AnUnwritableProgramFolderLogsInTheUserDataFolder) {
    // The variable belongs to the whole process, so its value is kept here and put back at the
    // end.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const std::string data = Folder("userdata");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.substr(0, data.size() - 1)));
    // This folder is never created, so the log has to move to the data home. Folder made only the
    // data home itself; the two levels below it are left to the log code.
    SetProgramFolder(test::TempDir() + "/no such folder/");
    EXPECT_EQ(CoverageLogPath(), data + "Vantrel/Vantrel/covlog.txt");
    LogCoverage("x");
    EXPECT_NE(test::ReadFileBytes(data + "Vantrel/Vantrel/covlog.txt").find("\r\nx\r\n"), std::string::npos);
    // Neither folder writable (the data home is a file): nothing is written, nothing reported.
    const std::string blocker = test::TempDir() + "/blocker";
    // No folder can be created below a plain file, which closes the second place too.
    test::WriteFileBytes(blocker, "file");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(blocker));
    ScriptedUi().Clear();
    LogCoverage("y");
    EXPECT_EQ(ScriptedUi().prompts.size(), 0u);
    EXPECT_EQ(test::ReadFileBytes(blocker), "file");
    // An unset variable reads as empty, so an empty value ends up unset as well.
    if (savedData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);
    SetProgramFolder("");
}

// ---- Antenna patterns ----

// A white 640 x 300 map picture over 44..43 W, 22..23 S with units placed at chosen pixels.
struct PatternScope {
    test::PictureEnv env;
    frmPic* pic = nullptr;
    std::string folder = Folder("patterns");
    PatternScope(int units) {
        // Sizes the tables before Place writes into Units. The antenna cache is emptied next, so
        // that no pattern loaded by an earlier test under the same name is used.
        InitNetTables(1, static_cast<int16_t>(units), 1);
        InitAntennaCache();
        AntennaFolder = folder;
        // 25 dB front-to-back: 0 dB ahead falling as (1 - cos a) / 2 to -25 dB behind.
        std::string ant;
        // One line per degree: 0 dB at 0, -12.5 dB at 90 and -25 dB at 180 degrees. With the 360
        // zeros that follow, the file has 720 lines.
        for (int a = 0; a < 360; ++a) ant += std::to_string(-25.0 * (1 - std::cos(a * M_PI / 180)) / 2) + "\r\n";
        for (int a = 0; a < 360; ++a) ant += "0\r\n";
        test::WriteFileBytes(folder + "dir25.ant", ant);
        pic = OpenPicture("", 1, false);
        pic->lon1 = pic->lon4 = -44;
        pic->lon2 = pic->lon3 = -43;
        pic->lat1 = pic->lat2 = -22;
        pic->lat3 = pic->lat4 = -23;
        pic->Picture1->SetPictureSize(640, 300);
        pic->Picture1->image().fill(Qt::white);
        CurrentPicture = pic;
    }
    ~PatternScope() {
        // The folder is cleared and the cache emptied, so patterns read from here do not reach
        // other tests; the tables go back to two units.
        AntennaFolder.clear();
        InitAntennaCache();
        InitNetTables(1, 2, 1);
    }
    // Puts the unit at the pixel (x, y) and returns it.
    int16_t Place(int16_t unit, int x, int y) {
        // Uses the corners and the size of the picture, so it gives the right position only after
        // the constructor has set both.
        float lon = 0, lat = 0;
        PixelToLatLon(pic->Georef(), static_cast<float>(x), static_cast<float>(y), lon, lat);
        Units[static_cast<size_t>(unit)].Lon = lon;
        Units[static_cast<size_t>(unit)].Lat = lat;
        return unit;
    }
    int32_t At(int x, int y) const { return pic->Picture1->Point(x, y) & 0xFFFFFF; }
};

TEST(DrawAntennaPattern, SheetOfPatternsOmniAndDirectionalLargeAndSmall) {
    PatternScope s(8);
    PictureBox& box = *s.pic->Picture1;
    struct Case {
        const char* what;
        const char* file;
        bool disc, large;
        int x, y;
    };
    const Case cases[] = {
        {"omni, disc, large", "omni.ant", true, true, 80, 80},
        {"omni, no disc, large", "omni.ant", false, true, 240, 80},
        {"omni, disc, small", "omni.ant", true, false, 400, 80},
        {"omni, no disc, small", "omni.ant", false, false, 540, 80},
        {"directional, disc, large", "dir25.ant", true, true, 80, 220},
        {"directional, no disc, large", "dir25.ant", false, true, 240, 220},
        {"directional, disc, small", "dir25.ant", true, false, 400, 220},
        {"missing file: isotropic", "gone.ant", false, false, 540, 220},
    };
    // Raised before use, so the cases take units 1 to 8, just the eight that the scope was built
    // with.
    int16_t unit = 0;
    for (const Case& c : cases) DrawAntennaPattern(box, s.Place(++unit, c.x, c.y), c.file, 0, c.disc, c.large);
    // Saved before the checks, so the sheet is there to look at when one of them fails.
    box.image().save(QString::fromStdString(test::ArtifactDir() + "/coverage_antenna_patterns.png"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int r = c.large ? 60 : 30;
        // The missing file counts as omni, because it has to give the same circle.
        const bool omni = std::string(c.file) != "dir25.ant";
        // Ahead (north) the outline lies at R, yellow over black.
        EXPECT_EQ(s.At(c.x, c.y - r), kYellow);
        EXPECT_EQ(s.At(c.x, c.y - r - 1), kBlack);
        EXPECT_EQ(s.At(c.x, c.y - r + 3), c.disc ? kGrey : kWhite);  // just inside
        EXPECT_EQ(s.At(c.x, c.y - r - 4), kWhite);                   // beyond the disc
        // The disc darkens the picture inside the pattern; without it the picture stays white.
        EXPECT_EQ(s.At(c.x - r / 3, c.y - r / 2), c.disc ? kGrey : kWhite);
        if (omni) {
            // A circle: east, south and west at R too.
            EXPECT_EQ(s.At(c.x + r, c.y), kYellow);
            EXPECT_EQ(s.At(c.x, c.y + r), kYellow);
            EXPECT_EQ(s.At(c.x - r, c.y), kYellow);
        } else {
            // The -25 dB back lobe is drawn at the centre, not inverted beyond it.
            EXPECT_EQ(s.At(c.x, c.y + r / 2), c.disc ? kGrey : kWhite);
            EXPECT_EQ(s.At(c.x, c.y + r - 3), c.disc ? kGrey : kWhite);
            EXPECT_NE(s.At(c.x, c.y + 2), c.disc ? kGrey : kWhite);  // the outline passes the centre
        }
    }
}

TEST(DrawAntennaPattern, NothingForAUnitOffThePictureOrOutsideTheTable) {
    PatternScope s(2);
    PictureBox& box = *s.pic->Picture1;
    // A deep copy; the comparison at the end covers the whole picture, so a single stray pixel
    // fails it.
    const QImage before = box.image().copy();
    // The picture is 640 pixels wide for one degree, so the unit lies 640 pixels left of the edge,
    // far more than the 60 of a large pattern.
    Units[1].Lon = -45;  // west of the picture: not even a part of the pattern
    Units[1].Lat = -22.5f;
    DrawAntennaPattern(box, 1, "omni.ant", 0, true, true);
    // The table holds units 1 and 2, so 3 is just past its end, and -1 in the next call lies below
    // it.
    DrawAntennaPattern(box, 3, "omni.ant", 0, true, true);
    DrawAntennaPattern(box, -1, "omni.ant", 0, true, true);
    EXPECT_EQ(box.image(), before);
}

TEST(DrawAntennaPattern, LeavesTheBoxInTheDrawingState) {
    PatternScope s(1);
    PictureBox& box = *s.pic->Picture1;
    // Drawn well inside the picture, so the settings checked below are those after a complete
    // pattern and not after an early return.
    DrawAntennaPattern(box, s.Place(1, 300, 150), "omni.ant", 0, true, true);
    EXPECT_EQ(box.DrawWidth(), 1);
    EXPECT_EQ(box.DrawStyle(), 0);
    EXPECT_EQ(box.DrawMode(), 13);
    EXPECT_EQ(box.FillStyle(), 0);
    EXPECT_EQ(box.FillColor(), 0u);
    EXPECT_EQ(box.ForeColor(), static_cast<uint32_t>(kYellow));
}

TEST(DrawFixedAntennas, OnlyFixedMembersThatAskForAPatternAndNotTheMobile) {
    PatternScope s(4);
    CombNet = 1;
    // Unit 2 gets the same flags, pattern and role as unit 1, so being the mobile is all that
    // keeps it from being drawn.
    CombMobile = 2;
    // Entry 0 is a filler, as units count from 1. The centres are 150 pixels apart, so patterns of
    // radius 60 cannot reach a neighbour's test point.
    const int xs[5] = {0, 100, 250, 400, 550};
    for (int16_t u = 1; u <= 4; ++u) {
        s.Place(u, xs[u], 150);
        // 3 is 1 for a fixed unit plus 2 for a wanted pattern; unit 4 is cut back to 1 below.
        UnitCombFlags[static_cast<size_t>(u)] = 3;
        UnitCombAnt[static_cast<size_t>(u)] = "omni.ant";
        NetRole(1, u) = 0x80;
    }
    NetRole(1, 3) = 0x01;                 // not a member
    UnitCombFlags[4] = 1;                 // fixed, but no pattern asked for
    CovOptions = covopt::NoPatternDisc;   // no disc, large
    DrawFixedAntennas();
    // 60 pixels to the right is where the outline of a large circle crosses, so yellow here means
    // drawn and white means left out.
    EXPECT_EQ(s.At(xs[1] + 60, 150), kYellow);
    EXPECT_EQ(s.At(xs[2] + 60, 150), kWhite);  // the mobile
    EXPECT_EQ(s.At(xs[3] + 60, 150), kWhite);  // not a member of CombNet
    EXPECT_EQ(s.At(xs[4] + 60, 150), kWhite);
    CovOptions = 32;
}

}  // namespace
}  // namespace vantrel
