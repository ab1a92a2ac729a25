// Batch coverage jobs: the job line read from bytes written by hand and from lines built field by
// field, the grid and sector arithmetic, the log texts, and runs of job files over a synthetic
// SRTM tile in an accented folder (a polar job saved with its log, a second run computing nothing,
// skipped and refused lines, a missing job file).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/helpers.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/unattended.h"
#include "coverage/covglobals.h"
#include "coverage/jobfile.h"
#include "coverage/polar.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "scriptedkeep.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/srtmextract.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// A job line: fields 1..25 joined by TABs (missing ones empty).
std::string JobLine(const std::map<int, std::string>& f) {
    std::string line;
    for (int i = 1; i <= 25; ++i) {
        if (i > 1) line += '\t';
        auto it = f.find(i);
        if (it != f.end()) line += it->second;
    }
    return line;
}

// Reads the first line of bytes as RunJobFile does and interprets it.
CoverageJob JobFromBytes(const std::string& bytes, const std::string& jobFile, int* count = nullptr) {
    test::WriteFileBytes(jobFile, bytes);
    QFile f(PathToQ(jobFile));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<std::string> fields(26);
    const int n = ReadDelimitedLine(f, fields, 1, 25, sep::Tab);
    if (count) *count = n;
    return ReadCoverageJob(fields, jobFile, "/programa/");
}

}  // namespace

TEST(CoverageJobLine, BytesWrittenByHand) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/linhas/";
    const std::string bytes =
        "mapa.png\t95\tyagi,10.ant\t45,5\t-2\t30\t812\t1.5\t450,125\t-22,75\t-43.25\t100\t10\t00C0FF\t"
        "C:\\dados\\srtm\t/lc/cobertura\t10\tC:\\lh.dat\t70\tescala.dat\t\t10\t0\t3,4\tsobra\textra\r\n";
    int count = 0;
    const CoverageJob j = JobFromBytes(bytes, folder + "trabalhos.txt", &count);
    EXPECT_EQ(count, 25) << "the 26th field is dropped";
    EXPECT_EQ(j.picturePath, folder + "mapa.png") << "no folder: the job file's";
    EXPECT_EQ(j.logPath, folder + "mapa.log");
    EXPECT_FLOAT_EQ(j.thresholdDbm, -95);
    EXPECT_EQ(j.antenna, "yagi,10.ant") << "a comma in a path stays";
    EXPECT_FLOAT_EQ(j.antAztDeg, 45.5f) << "a comma in a number is a decimal point";
    EXPECT_FLOAT_EQ(j.antElvDeg, -2);
    EXPECT_FLOAT_EQ(j.txHeightM, 30);
    EXPECT_FLOAT_EQ(j.groundElevM, 812);
    EXPECT_FLOAT_EQ(j.mobileHeightM, 1.5f);
    EXPECT_FLOAT_EQ(j.freqMHz, 450.125f);
    EXPECT_FLOAT_EQ(j.lat, -22.75f);
    EXPECT_FLOAT_EQ(j.lon, -43.25f);
    EXPECT_EQ(j.resolutionM, 100);
    EXPECT_FLOAT_EQ(j.rangeKm, 10);
    EXPECT_EQ(j.fillColour, 0x00C0FF);
    EXPECT_EQ(j.srtmFolder, "C:/dados/srtm") << "\"\\\" reads as \"/\"";
    EXPECT_EQ(j.landCoverPath, "/lc/cobertura/") << "a folder gets its final separator";
    EXPECT_FLOAT_EQ(j.powerW, 10);
    EXPECT_EQ(j.landHeightPath, "C:/lh.dat");
    EXPECT_FLOAT_EQ(j.pctSituations, 70);
    EXPECT_EQ(j.colourFile, "/programa/escala.dat") << "no folder: the program's";
    EXPECT_FALSE(j.levelWidthGiven);
    EXPECT_FLOAT_EQ(j.aztMinDeg, 10);
    EXPECT_FLOAT_EQ(j.aztMaxDeg, 0);
    EXPECT_EQ(j.twoRayMode, 2) << "the smaller of 2 and the field";
    EXPECT_EQ(j.fields[25], "sobra");
}

TEST(CoverageJobLine, FieldRules) {
    const std::string jobFile = test::TempDir() + "/Área de Trabalho/regras/lote.txt";
    struct Case {
        const char* what;
        std::map<int, std::string> fields;
        std::function<void(const CoverageJob&)> check;
    };
    const std::vector<Case> cases = {
        {"numbers that are no numbers read 0", {{2, "abc"}, {10, "x1"}, {12, ""}},
         [](const CoverageJob& j) {
             EXPECT_FLOAT_EQ(j.thresholdDbm, 0);
             EXPECT_FLOAT_EQ(j.lat, 0);
             EXPECT_EQ(j.resolutionM, 0);
             EXPECT_FALSE(j.resolutionOverflow);
         }},
        {"a tiny resolution rounds to 0", {{12, "0.001"}}, [](const CoverageJob& j) { EXPECT_EQ(j.resolutionM, 0); }},
        {"a resolution beyond 16 bits", {{12, "100000"}}, [](const CoverageJob& j) { EXPECT_TRUE(j.resolutionOverflow); }},
        {"halves to even", {{12, "50.5"}, {24, "0.5"}},
         [](const CoverageJob& j) {
             EXPECT_EQ(j.resolutionM, 50);
             EXPECT_EQ(j.twoRayMode, 0);
         }},
        {"a picture path with its own folder", {{1, "D:\\saida\\a.bmp"}},
         [](const CoverageJob& j) {
             EXPECT_EQ(j.picturePath, "D:/saida/a.bmp");
             EXPECT_EQ(j.logPath, "D:/saida/a.log");
         }},
        {"a land-cover tile in capitals stays", {{16, "/lc/S23W044.LCV"}},
         [](const CoverageJob& j) { EXPECT_EQ(j.landCoverPath, "/lc/S23W044.LCV"); }},
        {"a short land-cover path stays", {{16, "ab"}}, [](const CoverageJob& j) { EXPECT_EQ(j.landCoverPath, "ab"); }},
        {"a land-cover folder with its separator", {{16, "C:\\lc\\"}}, [](const CoverageJob& j) { EXPECT_EQ(j.landCoverPath, "C:/lc/"); }},
        {"a colour file with a folder and a level width", {{20, "/cores/a.dat"}, {21, "30"}},
         [](const CoverageJob& j) {
             EXPECT_EQ(j.colourFile, "/cores/a.dat");
             EXPECT_TRUE(j.levelWidthGiven);
             EXPECT_FLOAT_EQ(j.levelWidthDb, 30);
         }},
        {"binary junk", {{2, std::string("\x01\xff\x7f", 3)}, {1, std::string("\xe9\x80", 2)}},
         [](const CoverageJob& j) {
             EXPECT_FLOAT_EQ(j.thresholdDbm, 0);
             EXPECT_TRUE(j.logPath.empty() || j.logPath.size() >= 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(JobFromBytes(JobLine(c.fields) + "\n", jobFile));
    }
}

TEST(CoverageJobLine, GridSectorAndLogTexts) {
    EXPECT_EQ(JobGridUpperBound(20, 100), 199) << "range 10 km at 100 m";
    EXPECT_EQ(JobGridUpperBound(20, 0), -1);
    EXPECT_EQ(JobGridUpperBound(20, 30000), 0);
    EXPECT_EQ(JobAzimuthStep(199), static_cast<float>(360.0 / (199 * 3.14159265358979)));
    const float inc = JobAzimuthStep(199);
    EXPECT_FALSE(JobSectorValid(350, 10, inc)) << "end before start";
    EXPECT_TRUE(JobSectorValid(0, 360, inc));
    EXPECT_FALSE(JobSectorValid(0, 361, inc));
    EXPECT_FALSE(JobSectorValid(10, 10.1f, inc)) << "narrower than one step";

    EXPECT_EQ(JobLogStamp(4321, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), "4321\t03-04-2026\t05:06:07");
    EXPECT_EQ(JobLogNumber(123), " 123");
    EXPECT_EQ(JobLogNumber(-4.5f), "-4.5");
    EXPECT_EQ(JobLogNumber(0), " 0");
    EXPECT_EQ(JobLogNumber(812.3f), " 812.3");
    EXPECT_EQ(JobElevationLine(50, true, 300.5f, 300.5f), "ELEVATION\tFile= 50\tSRTM= 300.5\tUsed= 300.5");
    EXPECT_EQ(JobElevationLine(-4.5f, false, 0, -4.5f), "ELEVATION\tFile=-4.5\tUsed=-4.5");

    std::vector<std::string> fields(26);
    fields[1] = "a.png";
    fields[12] = "100";
    const std::string m = JobInvalidDataMessage("/x/lote.txt", fields);
    EXPECT_EQ(m.substr(0, SystemErrorText(EINVAL).size() + 2), SystemErrorText(EINVAL) + "\r\n");
    EXPECT_NE(m.find("\r\n/x/lote.txt\r\n\r\n01 - a.png\r\n02 - \r\n"), std::string::npos);
    EXPECT_NE(m.find("\r\n12 - 100\r\n"), std::string::npos);
    EXPECT_EQ(m.substr(m.size() - 7), "\r\n25 - ");
}

namespace {

// A job folder with an accented name, a flat SRTM tile at 300 m under it, a program folder of the
// test's own (omni.ant; the coverage log of a run in process goes there, never into the build's)
// and a recording host.
struct JobScope {
    test::PictureEnv env;
    test::ScriptedKeep keep;
    std::string folder, srtm;
    std::vector<std::string> captions;
    int cleared = 0, prepared = 0, cartesian = 0;
    bool cartesianResult = true;
    JobRunHost host;

    explicit JobScope(const std::string& name) {
        static int run = 0;
        folder = test::TempDir() + "/Área de Trabalho/lote " + name + std::to_string(++run) + "/";
        QDir().mkpath(PathToQ(folder));
        srtm = test::TempDir() + "/Área de Trabalho/srtm/";
        test::WriteFlatSrtm3Tile(srtm + "S23W044.hgt", 300);
        SetProgramFolder(test::OwnProgramFolder());
        KeepSilently = false;
        CoverageThreads = 0;
        LandcoverOn = false;
        ScriptedUi().Clear();
        host.setCaption = [this](const std::string& c) { captions.push_back(LangToUtf8(c)); };
        host.prepareMainWindow = [this] { ++prepared; };
        host.clearStatus = [this] { ++cleared; };
        host.cartesianCoverage = [this] {
            ++cartesian;
            return cartesianResult;
        };
    }
    ~JobScope() {
        KeepSilently = false;
        CoverageThreads = 0;
        BusyState = 0;
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        InitNetTables(1, 2, 1);
        SetProgramFolder("");
        ScriptedUi().Clear();
    }

    // A polar or cartesian job over the tile: centre -22.5, -43.5, range 10 km at 100 m.
    std::string Job(const std::string& picture, std::map<int, std::string> extra = {}) const {
        std::map<int, std::string> f = {{1, picture}, {2, "100"},   {3, "omni.ant"}, {4, "0"},   {5, "0"},
                                        {6, "30"},    {7, "50"},    {8, "2"},        {9, "450"}, {10, "-22,5"},
                                        {11, "-43.5"}, {12, "100"}, {13, "10"},      {14, "00C000"}, {15, srtm},
                                        {23, "90"}};
        for (auto& [k, v] : extra) f[k] = v;
        return JobLine(f) + "\r\n";
    }
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The log with its stamps replaced by "<stamp>".
std::string Unstamped(const std::string& log) {
    // Byte for byte: the log holds language text.
    QString s = QString::fromLatin1(log.data(), qsizetype(log.size()));
    s.replace(QRegularExpression(QStringLiteral("\\t\\d+\\t\\d\\d-\\d\\d-\\d{4}\\t\\d\\d:\\d\\d:\\d\\d")), QStringLiteral("\t<stamp>"));
    s.replace(QRegularExpression(QStringLiteral("\r\nRUN\t[^\r]*")), QStringLiteral("\r\nRUN\t<run>"));
    s.replace(QRegularExpression(QStringLiteral("\r\nLINE\t[0-9a-f]{16}\r\n")), QStringLiteral("\r\nLINE\t<line>\r\n"));
    const QByteArray bytes = s.toLatin1();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The log of a job done over the flat tile (given elevation 50 m, map 300 m, no land cover).
std::string CompleteLog(const std::string& srtmFolder) {
    return "BEGIN\t<stamp>\r\nRUN\t<run>\r\nLINE\t<line>\r\nSRTM path\t" + PathToFileText(srtmFolder).value() +
           "\r\nELEVATION\tFile= 50\tSRTM= 300\tUsed= 300\r\nLandcover test " + LandCoverNames[0] +
           "\r\nCOMPUTE_COV\t<stamp>\r\nSAVE_PIC\t<stamp>\r\nEND\t<stamp>\r\n";
}

}  // namespace

TEST(RunJobFile, AMissingJobFileShowsTheErrorBoxAndEnds) {
    JobScope s("falta");
    const std::string path = s.folder + "não existe.txt";
    EXPECT_EQ(RunJobFile(path, s.host), 2);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::Critical);
    EXPECT_EQ(ScriptedUi().prompts[0].text, PathShown(path) + "\r\n" + SystemErrorText(ENOENT));
    EXPECT_EQ(s.cleared, 0);
    EXPECT_EQ(s.prepared, 1);
}

TEST(RunJobFile, AShortFirstLineEndsAtOnceWithTheWarning) {
    JobScope s("curta");
    const std::string path = s.folder + "lote.txt";
    test::WriteFileBytes(path, "Arquivo\tLimiar\tAntena\n" + s.Job("a.png"));
    EXPECT_EQ(RunJobFile(path, s.host), 1);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::Exclamation);
    const std::string& m = ScriptedUi().prompts[0].text;
    EXPECT_NE(m.find("\r\n01 - Arquivo\r\n02 - Limiar\r\n03 - Antena\r\n04 - \r\n"), std::string::npos) << m;
    EXPECT_FALSE(QFileInfo::exists(PathToQ(s.folder + "a.png")));
}

TEST(RunJobFile, APolarJobIsSavedWithItsLogAndASecondRunComputesNothing) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("polar");
    const std::string path = s.folder + "lote.txt";
    // A header of 15 fields (resolution "Resolução": skipped, not counted), a job counted at
    // 0/0 (skipped), then the polar job.
    std::map<int, std::string> header;
    for (int i = 1; i <= 15; ++i) header[i] = i == 12 ? "Resolução" : "Campo" + std::to_string(i);
    test::WriteFileBytes(path, JobLine(header) + "\r\n" + s.Job("zero.png", {{10, "0"}, {11, "0"}}) + s.Job("cobertura polar.png"));
    EXPECT_EQ(RunJobFile(path, s.host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    const std::string picture = s.folder + "cobertura polar.png";
    EXPECT_TRUE(QFileInfo::exists(PathToQ(picture)));
    EXPECT_TRUE(QFileInfo::exists(PathToQ(s.folder + "cobertura polar.dat"))) << "the georeference side file";
    EXPECT_FALSE(QFileInfo::exists(PathToQ(s.folder + "zero.log")));
    EXPECT_TRUE(PictureWindows().empty()) << "the job's picture is closed";
    // The saved picture: the white map with the sector from north to east in the fill colour.
    const QImage saved(PathToQ(picture));
    ASSERT_FALSE(saved.isNull());
    saved.save(QString::fromStdString(test::ArtifactDir() + "/job_polar.png"));
    EXPECT_EQ(saved.width(), 200);
    const int c = saved.width() / 2;
    // The saved palette is optimised: colours are near, not exact.
    const QColor in = saved.pixelColor(c + 6, c - 6), out = saved.pixelColor(c - 6, c + 6);
    EXPECT_TRUE(in.green() > 150 && in.red() < 60 && in.blue() < 60) << "inside the sector: " << in.name().toStdString();
    EXPECT_TRUE(out.red() > 230 && out.green() > 230 && out.blue() > 230) << "outside it: " << out.name().toStdString();
    ASSERT_GE(s.captions.size(), 4u);
    EXPECT_EQ(s.captions[0], LangToUtf8(PathShown(path)));
    EXPECT_EQ(s.captions[1], "Job 1 of " + path);
    EXPECT_EQ(s.captions[2], "Job 2 of " + path);
    EXPECT_EQ(s.captions.back(), "Job completed - shutting down");
    EXPECT_EQ(s.cleared, 1);
    EXPECT_EQ(s.cartesian, 0);

    const std::string log = test::ReadFileBytes(s.folder + "cobertura polar.log");
    const std::string golden = CompleteLog(s.srtm);
    EXPECT_EQ(Unstamped(log), golden);
    EXPECT_NE(log.find("BEGIN\t" + std::to_string(QCoreApplication::applicationPid()) + "\t"), std::string::npos);
    // The polar run: the step of the grid's 199 intervals (the grid itself is let go before the
    // save) and the levels the job set.
    EXPECT_EQ(ElevGrid.Size(), 1u) << "the terrain is let go before the save";
    EXPECT_EQ(Plot.AztInc, static_cast<float>(360.0 / (199 * 3.14159265358979)));
    EXPECT_FLOAT_EQ(CovLevelLow, -100) << "0.001 W: the threshold as given";
    EXPECT_FLOAT_EQ(CovLevelHigh, 0) << "no colour file: up to 0 dBm";
    EXPECT_EQ(Plot.ColorArea, 0x00C000);
    EXPECT_FLOAT_EQ(Units[1].Elev, 300) << "raised to the map's altitude";

    // Again: every job finds its outputs, nothing is computed, the run completes.
    s.captions.clear();
    const QDateTime written = QFileInfo(PathToQ(picture)).lastModified();
    EXPECT_EQ(RunJobFile(path, s.host), 0);
    EXPECT_EQ(test::ReadFileBytes(s.folder + "cobertura polar.log"), log);
    EXPECT_EQ(QFileInfo(PathToQ(picture)).lastModified(), written);
    EXPECT_EQ(s.captions.back(), "Job completed - shutting down");
}

TEST(RunJobFile, APolarAndACartesianJobWithTenWattsBothSaved) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("duas");
    s.host.cartesianCoverage = nullptr;  // the real cartesian coverage
    const std::string path = s.folder + "lote.txt";
    test::WriteFileBytes(path, s.Job("polar.png", {{13, "5"}}) +
                                   s.Job("cartesiana.png", {{13, "5"}, {17, "10"}, {22, "10"}, {23, "0"}}));
    EXPECT_EQ(RunJobFile(path, s.host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    const std::string golden = CompleteLog(s.srtm);
    for (const char* name : {"polar", "cartesiana"}) {
        SCOPED_TRACE(name);
        const std::string base = s.folder + name;
        EXPECT_TRUE(QFileInfo::exists(PathToQ(base + ".png")));
        EXPECT_TRUE(QFileInfo::exists(PathToQ(base + ".dat")));
        EXPECT_EQ(Unstamped(test::ReadFileBytes(base + ".log")), golden);
    }
    EXPECT_TRUE(QFileInfo::exists(PathToQ(s.folder + "cartesiana.sig"))) << "10 W keeps the signal layer";
    EXPECT_FALSE(QFileInfo::exists(PathToQ(s.folder + "polar.sig")));
    const QImage cart(PathToQ(s.folder + "cartesiana.png"));
    ASSERT_FALSE(cart.isNull());
    cart.save(QString::fromStdString(test::ArtifactDir() + "/job_cartesian.png"));
    const QColor centre = cart.pixelColor(cart.width() / 2 + 2, cart.height() / 2 + 2);
    EXPECT_FALSE(centre.red() > 230 && centre.green() > 230 && centre.blue() > 230) << "coloured around the transmitter";
}

// Counts the paint events of a window and its children for its lifetime.
struct PaintCounter : QObject {
    int paints = 0;
    std::vector<QWidget*> watched;
    explicit PaintCounter(QWidget& window) {
        watched.push_back(&window);
        for (QWidget* w : window.findChildren<QWidget*>()) watched.push_back(w);
        for (QWidget* w : watched) w->installEventFilter(this);
    }
    ~PaintCounter() override {
        for (QWidget* w : watched) w->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(RunJobFile, TheJobsWindowHoldsItsPictureOnceAndSavesWhatItsBoxShows) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("uma imagem");
    const std::string path = s.folder + "lote.txt";
    // During the coverage the window has no bitmap beside its box: the box is the white map of
    // the grid's size. A stand-in coverage paints a block, and the saved picture is the box.
    // Nobody watches the job's window: during the coverage a refresh of the box and the events
    // let through paint nothing (the window, its box and scroll bars); the terrain is there then
    // and let go before the save.
    QImage atCoverage;
    bool noCopy = false;
    int paints = -1;
    bool shown = false;
    size_t cellsAtCoverage = 0;
    s.host.cartesianCoverage = [&] {
        frmPic* pic = CurrentPicture;
        if (!pic) return false;
        noCopy = pic->BoxIsBitmap && pic->dib == nullptr;
        atCoverage = pic->Picture1->image().copy();
        cellsAtCoverage = ElevGrid.Size();
        shown = pic->isVisible();
        PaintCounter counter(*pic);
        pic->Picture1->Line(10, 20, 60, 40, 0x0000FF, lineflag::BoxFilled);
        pic->PicSet();
        pic->Picture1->Refresh();
        QCoreApplication::processEvents();
        paints = counter.paints;
        noCopy = noCopy && pic->dib == nullptr;
        return true;
    };
    test::WriteFileBytes(path, s.Job("bloco.png", {{22, "0"}, {23, "0"}}));
    ASSERT_EQ(RunJobFile(path, s.host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_TRUE(noCopy);
    EXPECT_TRUE(shown) << "the job's window is shown";
    EXPECT_EQ(paints, 0) << "the job's window repainted during the coverage";
    EXPECT_EQ(cellsAtCoverage, 200u * 200u);
    EXPECT_EQ(ElevGrid.Size(), 1u) << "the terrain is let go before the save";
    ASSERT_EQ(atCoverage.size(), QSize(200, 200));
    EXPECT_EQ(atCoverage.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(atCoverage.pixel(199, 199), 0xFFFFFFFFu);
    const QImage saved = QImage(PathToQ(s.folder + "bloco.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), QSize(200, 200));
    EXPECT_EQ(saved.pixel(30, 30), 0xFFFF0000u) << "the block in the box's red";
    EXPECT_EQ(saved.pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(saved.pixel(61, 41), 0xFFFFFFFFu);
}

TEST(RunJobFile, CartesianJobsPowerAndColourScale) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("cartesiana");
    const std::string path = s.folder + "lote.txt";
    // Field 22 alone: the cartesian coverage, with 10 W and a colour file that is missing.
    test::WriteFileBytes(path, s.Job("cartesiana.png", {{17, "10"}, {20, "nenhuma.dat"}, {22, "10"}, {23, "0"}}));
    EXPECT_EQ(RunJobFile(path, s.host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(s.cartesian, 1);
    EXPECT_TRUE(QFileInfo::exists(PathToQ(s.folder + "cartesiana.png")));
    EXPECT_FLOAT_EQ(Systems[1].TxPowerW, 10);
    EXPECT_FLOAT_EQ(Systems[1].RxThresholdDbm, -60) << "raised by the power in dBm";
    EXPECT_TRUE(CovOptions & covopt::KeepSignal);
    EXPECT_TRUE(CovOptions & covopt::MaxRange);
    EXPECT_EQ(CovColorStyle, 1) << "a missing colour file still selects the rainbow";
    EXPECT_FLOAT_EQ(CombBounds[1], -60);
    EXPECT_FLOAT_EQ(CombBounds[5], -10) << "no level width: 50 dB";
    for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(RainbowLevels[size_t(i)], -60 + 5.0f * i) << i;
    EXPECT_EQ(Plot.AztInc, 0);
    EXPECT_EQ(Plot.AztMin, 10);
    EXPECT_EQ(CombMobile, 2);
    EXPECT_EQ(UnitCombFlags[1], 1);

    // A coverage that fails ends the run after BEGIN with the warning.
    s.cartesianResult = false;
    ScriptedUi().Clear();
    test::WriteFileBytes(path, s.Job("falha.png", {{22, "10"}, {23, "0"}}));
    EXPECT_EQ(RunJobFile(path, s.host), 1);
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(Unstamped(test::ReadFileBytes(s.folder + "falha.log")).substr(0, 15), "BEGIN\t<stamp>\r\n");
    EXPECT_NE(test::ReadFileBytes(s.folder + "falha.log").find("ERROR\t"), std::string::npos);
}

TEST(RunJobFile, AnInvalidSectorEndsTheRunAndAnImpossibleGridGivesUpTheJob) {
    JobScope s("setor");
    const std::string path = s.folder + "lote.txt";
    // The grid job is given up with its reason logged; the run goes on to the next line, whose
    // sector from 350 to 10 ends it.
    test::WriteFileBytes(path, s.Job("grade.png", {{12, "30000"}}) + s.Job("setor.png", {{22, "350"}, {23, "10"}}) +
                                   s.Job("depois.png"));
    EXPECT_EQ(RunJobFile(path, s.host), 1);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().prompts[0].text.find("\r\n22 - 350\r\n23 - 10\r\n"), std::string::npos) << "the last line read";
    const std::string grid = Unstamped(test::ReadFileBytes(s.folder + "grade.log"));
    EXPECT_EQ(grid.substr(0, 15), "BEGIN\t<stamp>\r\n");
    EXPECT_NE(grid.find("ERROR\tgrid of 0 steps"), std::string::npos) << grid;
    const std::string sector = Unstamped(test::ReadFileBytes(s.folder + "setor.log"));
    EXPECT_EQ(sector, "BEGIN\t<stamp>\r\nRUN\t<run>\r\nLINE\t<line>\r\nERROR\tinvalid sector\r\n");
    EXPECT_FALSE(QFileInfo::exists(PathToQ(s.folder + "depois.log"))) << "the run ended";
    EXPECT_TRUE(PictureWindows().empty());
}

TEST(RunJobFile, AGivenUpJobIsNotHiddenByALaterSuccess) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("oculta");
    const std::string path = s.folder + "lote.txt";
    test::WriteFileBytes(path, s.Job("grade.png", {{12, "30000"}}) + s.Job("boa.png", {{22, "0"}, {23, "0"}}));
    EXPECT_EQ(RunJobFile(path, s.host), 1);
    EXPECT_TRUE(QFileInfo::exists(PathToQ(s.folder + "boa.png")));
    EXPECT_EQ(ScriptedUi().MessageCount(), 1) << "the warning, not \"Job completed\"";
    EXPECT_NE(s.captions.back(), "Job completed - shutting down");
}

// A job whose map lacks a tile is not done: a missing folder or tile, or a tile too short to
// read, fails it with the tiles named in its log, and the run ends with the warning.
TEST(RunJobFile, AMissingSrtmFolderOrTileFailsTheJobAndNamesTheTiles) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("semSrtm");
    const std::string shortFolder = s.folder + "curto/";
    test::WriteFileBytes(shortFolder + "S23W044.hgt", std::string(1000, '\x01'));
    struct Case {
        const char* what;
        std::map<int, std::string> fields;
        const char* tiles;
    };
    const Case cases[] = {
        {"no such folder", {{15, s.folder + "não há"}, {22, "5"}, {23, "0"}}, "S23W044"},
        {"one of two tiles missing", {{11, "-43"}, {13, "5"}}, "S23W043"},
        {"a truncated tile", {{15, shortFolder}}, "S23W044"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi().Clear();
        const std::string name = "vazio" + std::to_string(++n);
        const std::string path = s.folder + name + ".txt";
        test::WriteFileBytes(path, s.Job(name + ".png", c.fields));
        EXPECT_EQ(RunJobFile(path, s.host), 1);
        EXPECT_EQ(ScriptedUi().MessageCount(), 1) << "the warning at the end";
        const std::string log = test::ReadFileBytes(s.folder + name + ".log");
        EXPECT_NE(log.find(std::string("ERROR\tmissing tiles ") + c.tiles + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("END\t"), std::string::npos) << log;
        EXPECT_FALSE(QFileInfo::exists(PathToQ(s.folder + name + ".png")));
        EXPECT_NE(s.captions.back(), "Job completed - shutting down");
    }
}

// Claiming a job's log: the first claim holds it locked, a second one sees it busy; a log
// without END whose lock is free goes aside and the job starts again; one with END is done; a
// folder that is missing fails.
TEST(JobLogClaim, OnceEachAndRestartedWhenLeft) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/posse/";
    QDir().mkpath(PathToQ(folder));
    const std::string path = folder + "cobertura.log";
    QFile::remove(PathToQ(path));
    for (const char* aside : {".1", ".2"}) QFile::remove(PathToQ(path + aside));
    std::string why;
    {
        JobLog first, second;
        EXPECT_EQ(ClaimJobLog(path, "BEGIN\t1", first, why), JobClaim::Claimed);
        EXPECT_TRUE(first.Held());
        EXPECT_EQ(ClaimJobLog(path, "BEGIN\t2", second, why), JobClaim::Busy);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(first.Append({"ELEVATION"}));
        EXPECT_EQ(test::ReadFileBytes(path), "BEGIN\t1\r\nELEVATION\r\n");
    }
    // Released without END: a run that stopped.
    JobLog again;
    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t3", again, why), JobClaim::Restarted);
    EXPECT_EQ(test::ReadFileBytes(path + ".1"), "BEGIN\t1\r\nELEVATION\r\n");
    const std::string restarted = test::ReadFileBytes(path);
    EXPECT_EQ(restarted.rfind("RESTART\t", 0), 0u) << restarted;
    EXPECT_NE(restarted.find("\tcobertura.log.1\r\nBEGIN\t3\r\n"), std::string::npos) << restarted;
    EXPECT_TRUE(again.Append({"END\t3"}));
    again.Release();
    JobLog done;
    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t4", done, why), JobClaim::Done);
    EXPECT_FALSE(QFileInfo::exists(PathToQ(path + ".2")));
    JobLog none;
    EXPECT_EQ(ClaimJobLog(folder + "não há/x.log", "BEGIN", none, why), JobClaim::Failed);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(JobLogHasEnd("BEGIN\t1\r\nEND\t2\r\n"));
    EXPECT_TRUE(JobLogHasEnd("END\t2\r\n"));
    EXPECT_FALSE(JobLogHasEnd("BEGIN\t1\r\nSENDER\t2\r\n"));
}

// A job whose log has BEGIN but no END (the process was killed) is run again: the old log goes
// aside, the new one starts with RESTART and ends with END.
TEST(RunJobFile, AnInterruptedJobIsRunAgain) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("retomada");
    const std::string path = s.folder + "lote.txt";
    test::WriteFileBytes(path, s.Job("retomada.png", {{13, "5"}}));
    const std::string stale = "BEGIN\t1\t01-01-2026\t10:00:00\r\nSRTM path\tx\r\n";
    test::WriteFileBytes(s.folder + "retomada.log", stale);
    EXPECT_EQ(RunJobFile(path, s.host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(test::ReadFileBytes(s.folder + "retomada.log.1"), stale);
    const std::string log = Unstamped(test::ReadFileBytes(s.folder + "retomada.log"));
    EXPECT_EQ(log, "RESTART\t<stamp>\tretomada.log.1\r\n" + CompleteLog(s.srtm)) << log;
    EXPECT_TRUE(QFileInfo::exists(PathToQ(s.folder + "retomada.png")));
}

// The model refusing every point (10 MHz is below its range) fails the job; unattended, the
// refusal is told once a job, on standard error and in the job's log.
TEST(RunJobFile, TheModelRefusingThePointsFailsTheJobAndIsToldOnceEachJob) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("recusa");
    UnattendedUiServices unattended(ScriptedUi());
    SetUiServices(&unattended);
    const std::string path = s.folder + "lote.txt";
    test::WriteFileBytes(path, s.Job("um.png", {{9, "10"}, {13, "3"}}) + s.Job("dois.png", {{9, "10"}, {13, "3"}}));
    const int result = RunJobFile(path, s.host);
    SetUiServices(&ScriptedUi());
    EXPECT_EQ(result, 1);
    for (const char* name : {"um", "dois"}) {
        SCOPED_TRACE(name);
        const std::string log = test::ReadFileBytes(s.folder + name + ".log");
        EXPECT_EQ(Count(log, "MESSAGE\t"), 1) << log;
        EXPECT_NE(log.find("MESSAGE\t" + L("Frequência fora da faixa 20–20000 MHz do modelo") + "\r\n"), std::string::npos)
            << log;
        EXPECT_NE(log.find("ERROR\tthe propagation model refused"), std::string::npos) << log;
        EXPECT_FALSE(QFileInfo::exists(PathToQ(s.folder + name + ".png")));
    }
}

// The answers of an unattended run: the safe button each set offers, the log line of a message.
TEST(UnattendedUi, SafeAnswersAndOneLogLine) {
    const std::pair<int, int> cases[] = {
        {mb::OKOnly, mb::OK},           {mb::OKCancel, mb::Cancel},        {mb::YesNoCancel | mb::Question, mb::Cancel},
        {mb::YesNo, mb::No},            {mb::AbortRetryIgnore, mb::Abort}, {mb::RetryCancel, mb::Cancel},
        {mb::Exclamation, mb::OK},      {mb::YesNo | mb::DefaultButton2, mb::No},
    };
    for (auto [flags, answer] : cases) EXPECT_EQ(UnattendedAnswer(flags), answer) << flags;
    EXPECT_EQ(UnattendedLogLine("um\r\ndois\rtrês\nquatro"), "MESSAGE\tum dois três quatro");
    UnattendedUiServices ui(ScriptedUi());
    EXPECT_EQ(ui.PickOpenFile("", "", "", "", "", ""), "");
    EXPECT_EQ(ui.InputBox("senha", "", "x", true), "");
    EXPECT_FALSE(ui.StartProgram("true", {}));
}

}  // namespace vantrel

namespace vantrel {

// Cells the extraction marked as without data are counted under the tile their position falls
// in, tiles in the order met from the south-west, row after row; a cell that only holds the
// no-data altitude is terrain and is not counted.
TEST(JobCellsWithoutData, CountedPerTileInTheOrderMet) {
    ElevationGrid grid;
    grid.Resize(3, 3);
    grid.Fill(120);
    // x: -44.6 (W045), -44.0 and -43.4 (W044); y: -23.4 (S24), -23.0 and -22.6 (S23).
    MapCornersRecord corners;
    corners.lon1 = corners.lon4 = -44.6f;
    corners.lon2 = corners.lon3 = -43.4f;
    corners.lat1 = corners.lat2 = -22.6f;
    corners.lat3 = corners.lat4 = -23.4f;
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {1, 1}, {1, 2}, {2, 2}}) grid.At(x, y) = kUnwrittenCell;
    grid.At(0, 2) = -1;  // terrain at the no-data altitude
    EXPECT_EQ(TakeUnwrittenCells(grid, -1), 5);
    EXPECT_EQ(grid.At(2, 2), -1);
    const std::vector<JobTileCells> tiles = JobCellsWithoutData(grid, corners);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(JobCellsWithoutDataText(tiles), "cells without data: S24W045 (1 cell), S24W044 (1 cell), S23W044 (3 cells)");
    EXPECT_EQ(VoidCellsText(tiles), L("Células sem dados: ") + "5 (S24W045, S24W044, S23W044)");
    grid.ClearVoids();
    EXPECT_TRUE(JobCellsWithoutData(grid, corners).empty());
    EXPECT_EQ(JobCellsWithoutDataText({}), "");
}

TEST(JobRunSummaryLine, NamesTheFailedJobsAndWhy) {
    JobRunCounts c;
    c.jobs = 2;
    c.doneHere = 2;
    EXPECT_EQ(JobRunSummary(c), "2 jobs: 2 done here");
    c.jobs = 10;
    c.doneHere = 3;
    c.doneBefore = 2;
    c.elsewhere = 1;
    c.failures = {{"/dados/j4.png", "missing tiles S24W044"},
                  {"/dados/cobertura da estação repetidora do morro.png", "invalid sector"},
                  {"/dados/j7.png", "picture not saved"}};
    c.failedBefore = {{"/dados/j9.png", "missing tiles S24W045"}};
    EXPECT_EQ(JobRunSummary(c),
              "10 jobs: 3 done here, 2 done before, 3 failed here: j4.png (missing tiles S24W044), " +
                  L("cobertura da estação r... morro.png") +
                  " (invalid sector), j7.png (picture not saved), 1 failed before: j9.png (missing tiles S24W045), "
                  "1 run by another process; failed before in this run: begun again once their cause is mended; a new "
                  "launch (or another VANTREL_RUN) is a new run and begins them again");
    c.run = "vm 42 12-17-2026 21:40:35.123";
    EXPECT_NE(JobRunSummary(c).find("; failed before in run vm 42 12-17-2026 21:40:35.123: begun again once their cause "
                                    "is mended; a new launch"),
              std::string::npos);
    // The way to a new run is the kind of run's: under Slurm no VANTREL_RUN is read.
    const std::pair<JobRunKind, const char*> ways[] = {{JobRunKind::SlurmArray, "; a new sbatch is a new run"},
                                                       {JobRunKind::SlurmStep, "; a new srun step is a new run"},
                                                       {JobRunKind::Named, "; another VANTREL_RUN is a new run"},
                                                       {JobRunKind::Own, "; a new process is a new run"}};
    for (const auto& [kind, way] : ways) {
        c.newRun = JobNewRunWay(kind);
        const std::string text = JobRunSummary(c);
        EXPECT_NE(text.find(way), std::string::npos) << text;
        if (kind != JobRunKind::Named) {
            EXPECT_EQ(text.find("VANTREL_RUN"), std::string::npos) << text;
        }
    }
    // A log left as it is is counted and named, apart from the failures.
    JobRunCounts left;
    left.jobs = 2;
    left.doneHere = 1;
    left.leftAlone = {{"/equipe/falta.png", "falta.log cannot be moved aside nor written: Operation not permitted, owner ana"}};
    EXPECT_EQ(JobRunSummary(left), "2 jobs: 1 done here, 1 left as it is: falta.png (falta.log cannot be moved aside nor "
                                   "written: Operation not permitted, owner ana)");
    JobRunCounts many;
    for (int i = 1; i <= 10; ++i) many.failures.emplace_back("j" + std::to_string(i) + ".png", "x");
    many.failedBefore.emplace_back("k.png", "y");
    many.jobs = 11;
    const std::string text = JobRunSummary(many);
    EXPECT_NE(text.find("j8.png (x), and 2 more, 1 failed before"), std::string::npos) << text;
    EXPECT_EQ(text.find("j9.png"), std::string::npos) << text;
    EXPECT_EQ(JobRunSummary(JobRunCounts{}), "0 jobs: nenhum trabalho");
    EXPECT_EQ(JobShortName("/a/b/curto.png"), "curto.png");
}

// A void block inside a tile that is there (as real 3" tiles have over mountains and water) is
// told on a WARNING line with its cell count, and the coverage's points left without a level over
// it on another; the job goes on to its end.
TEST(RunJobFile, VoidsInATileThatIsThereAreCountedAndTheJobEnds) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("vazios");
    const std::string voidTiles = test::TempDir() + "/Área de Trabalho/srtm com vazios/";
    // The flat tile with 20 x 20 void samples (-32768) around -22.5, -43.5: rows and columns 590
    // to 609 of 1201.
    ASSERT_TRUE(test::WriteFileBytes(voidTiles + "S23W044.hgt", test::Srtm3Tile([](int row, int col) -> int16_t {
        return row >= 590 && row < 610 && col >= 590 && col < 610 ? -32768 : 300;
    })));
    const std::string path = s.folder + "lote.txt";
    test::WriteFileBytes(path, s.Job("vazio.png", {{13, "5"}, {15, voidTiles}}));
    EXPECT_EQ(RunJobFile(path, s.host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    const std::string log = test::ReadFileBytes(s.folder + "vazio.log");
    const QRegularExpression warning(
        QStringLiteral("\r\nSRTM path\t[^\r]*\r\nWARNING\tcells without data: S23W044 \\((\\d+) cells\\)\r\nELEVATION\t"));
    const QRegularExpressionMatch m = warning.match(QString::fromLatin1(log.data(), qsizetype(log.size())));
    ASSERT_TRUE(m.hasMatch()) << log;
    // 20 samples of 3" are about 1.85 km north-south and 1.71 km east-west here: at 100 m a step
    // some 19 x 18 cells touch a void.
    const int cells = m.captured(1).toInt();
    EXPECT_GE(cells, 250) << log;
    EXPECT_LE(cells, 450) << log;
    // The coverage's points whose profile rests on those cells have no level: counted after it.
    const QRegularExpression unlevelled(QStringLiteral(
        "\r\nCOMPUTE_COV\t[^\r]*\r\nWARNING\tpoints without a level \\(profile over cells without data\\): (\\d+)\r\nSAVE_PIC\t"));
    const QRegularExpressionMatch u = unlevelled.match(QString::fromLatin1(log.data(), qsizetype(log.size())));
    ASSERT_TRUE(u.hasMatch()) << log;
    EXPECT_GT(u.captured(1).toLongLong(), 0) << log;
    EXPECT_NE(log.find("\r\nEND\t"), std::string::npos) << log;
    EXPECT_TRUE(QFileInfo::exists(PathToQ(s.folder + "vazio.png")));
    EXPECT_EQ(s.captions.back(), "Job completed - shutting down");
}

// A job file that is no plain file is refused at once: a folder, a FIFO (which would wait for a
// writer).
TEST(RunJobFile, AJobFileThatIsNoPlainFileIsRefused) {
    JobScope s("comum");
    const std::string folder = s.folder + "pasta.txt";
    const std::string fifo = s.folder + "fila.txt";
    QDir().mkpath(PathToQ(folder));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder, fifo}) {
        SCOPED_TRACE(path);
        ScriptedUi().Clear();
        EXPECT_EQ(RunJobFile(path, s.host), 2);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().prompts[0].text, PathShown(path) + "\r\n" + L("não é um arquivo comum"));
    }
}

// The end of the file is no line that ended the run: an empty file has no job to do and says so
// without a field listing; a last line without its line end is read.
TEST(RunJobFile, TheEndOfTheFileListsNoFields) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("fim");
    const std::string empty = s.folder + "vazio.txt";
    test::WriteFileBytes(empty, "\r\n\r\n");
    EXPECT_EQ(RunJobFile(empty, s.host), 1);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts[0].text, "0 jobs: nenhum trabalho: " + PathShown(empty));
    ScriptedUi().Clear();
    const std::string open = s.folder + "sem fim.txt";
    std::string job = s.Job("sem fim.png", {{13, "5"}});
    job.resize(job.size() - 2);
    test::WriteFileBytes(open, job);
    EXPECT_EQ(RunJobFile(open, s.host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_TRUE(QFileInfo::exists(PathToQ(s.folder + "sem fim.png")));
}

}  // namespace vantrel

namespace vantrel {
namespace {

int RefusedLock(int) { return ENOLCK; }

}  // namespace

// An output folder whose file system refuses record locks: the jobs are still claimed (created
// exclusively) and done; the run says once that processes cannot share the folder.
TEST(RunJobFile, AFolderWithoutRecordLocksIsToldOnceAndTheRunGoesOnAlone) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    JobScope s("semTrava");
    const std::string path = s.folder + "lote.txt";
    test::WriteFileBytes(path, s.Job("um.png", {{13, "5"}}) + s.Job("dois.png", {{13, "5"}}));
    const JobLockFunction before = SetJobLockFunction(RefusedLock);
    ::testing::internal::CaptureStderr();
    const int code = RunJobFile(path, s.host);
    const std::string err = ::testing::internal::GetCapturedStderr();
    SetJobLockFunction(before);
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(Count(err, "record locks refused here"), 1) << err;
    EXPECT_NE(err.find("2 jobs: 2 done here"), std::string::npos) << err;
    for (const char* name : {"um", "dois"}) {
        EXPECT_TRUE(QFileInfo::exists(PathToQ(s.folder + name + ".png"))) << name;
        EXPECT_EQ(Count(test::ReadFileBytes(s.folder + name + ".log"), "END\t"), 1) << name;
    }
    // A log left without END is still taken up again.
    JobLog log;
    std::string why;
    SetJobLockFunction(RefusedLock);
    test::WriteFileBytes(s.folder + "tres.log", "BEGIN\t1\t01-01-2026\t10:00:00\r\n");
    EXPECT_EQ(ClaimJobLog(s.folder + "tres.log", "BEGIN\t2", log, why), JobClaim::Restarted) << why;
    EXPECT_TRUE(log.Unlocked());
    SetJobLockFunction(nullptr);
}

}  // namespace vantrel

namespace vantrel {

// A finished log whose picture is gone is redone, unless another process holds it (that process
// is making the picture now); with the picture there it is done.
TEST(JobLogClaim, AFinishedLogWithoutItsPictureIsRedoneUnlessHeld) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/posse sem imagem/";
    QDir().mkpath(PathToQ(folder));
    const std::string path = folder + "cobertura.log", picture = folder + "cobertura.png";
    for (const std::string& p : {path, path + ".1", picture}) QFile::remove(PathToQ(p));
    std::string why;
    JobLog holder;
    ASSERT_EQ(ClaimJobLog(path, "BEGIN\t1", holder, why, picture), JobClaim::Claimed);
    ASSERT_TRUE(holder.Append({"END\t1"}));
    JobLog other;
    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t2", other, why, picture), JobClaim::Busy) << "held: not taken away";
    holder.Release();
    ASSERT_TRUE(test::WriteFileBytes(picture, "png"));
    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t3", other, why, picture), JobClaim::Done);
    ASSERT_TRUE(QFile::remove(PathToQ(picture)));
    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t4", other, why, picture), JobClaim::Restarted);
    EXPECT_EQ(test::ReadFileBytes(path + ".1"), "BEGIN\t1\r\nEND\t1\r\n");
}

}  // namespace vantrel

namespace vantrel {

// A log that ends with ERROR is a failed job: the run that failed it (named on its RUN line)
// leaves it as it is; another run, or a log of a program that wrote no RUN line, moves it aside
// once and runs the job again.
TEST(JobLogClaim, AFailedJobIsSettledForItsRunAndRedoneOnceByAnother) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/posse falhada/";
    QDir().mkpath(PathToQ(folder));
    const std::string path = folder + "falha.log";
    for (const std::string& p : {path, path + ".1", path + ".2"}) QFile::remove(PathToQ(p));
    const std::string failed = "BEGIN\t1\r\nRUN\tslurm 7\r\nERROR\tmissing tiles S23W042\r\n";
    ASSERT_TRUE(test::WriteFileBytes(path, failed));
    std::string why;
    JobLog log;
    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t2\r\nRUN\tslurm 7", log, why, folder + "falha.png", "slurm 7"), JobClaim::FailedHere);
    EXPECT_EQ(why, "missing tiles S23W042");
    EXPECT_FALSE(log.Held());
    EXPECT_FALSE(QFileInfo::exists(PathToQ(path + ".1")));
    EXPECT_EQ(test::ReadFileBytes(path), failed);

    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t3\r\nRUN\tslurm 8", log, why, folder + "falha.png", "slurm 8"), JobClaim::Restarted);
    EXPECT_EQ(test::ReadFileBytes(path + ".1"), failed);
    ASSERT_TRUE(log.Append({"ERROR\tmissing tiles S23W042"}));
    log.Release();
    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t4\r\nRUN\tslurm 8", log, why, folder + "falha.png", "slurm 8"), JobClaim::FailedHere);
    EXPECT_FALSE(QFileInfo::exists(PathToQ(path + ".2")));

    // Written by a program without RUN lines: a run of its own.
    ASSERT_TRUE(QFile::remove(PathToQ(path)));
    ASSERT_TRUE(test::WriteFileBytes(path, "BEGIN\t1\r\nERROR\tmissing tiles S23W042\r\n"));
    EXPECT_EQ(ClaimJobLog(path, "BEGIN\t5\r\nRUN\tslurm 9", log, why, folder + "falha.png", "slurm 9"), JobClaim::Restarted);
    log.Release();

    struct Case {
        const char* log;
        std::optional<std::string> error;
        const char* run;
    };
    const Case cases[] = {
        {"BEGIN\t1\r\nRUN\tr 1\r\nERROR\tx y\r\n", std::string("x y"), "r 1"},
        {"BEGIN\t1\r\nERROR\tx\r\n\r\n", std::string("x"), ""},
        {"BEGIN\t1\r\nERROR\tx\r\nMESSAGE\ty\r\n", std::nullopt, ""},
        {"BEGIN\t1\r\nRUN\tr\r\nEND\t1\r\n", std::nullopt, "r"},
        {"BEGIN\t1\r\nERROR\tsem fim", std::string("sem fim"), ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_EQ(JobLogError(c.log), c.error);
        EXPECT_EQ(JobLogRun(c.log), c.run);
    }
    EXPECT_EQ(SlurmRunName("41", "42"), "slurm 41");
    EXPECT_EQ(SlurmRunName("", "42", "0"), "slurm 42.0");
    EXPECT_EQ(SlurmRunName(nullptr, nullptr), "");
}

}  // namespace vantrel

namespace vantrel {

// The one record of a run file's text (the test's own helper: the file holds one run here).
std::optional<JobRunRecord> OnlyRecord(const std::string& path) {
    const std::vector<JobRunRecord> r = ReadJobRunRecords(test::ReadFileBytes(path));
    if (r.size() != 1) return std::nullopt;
    return r.front();
}

// A shell with job control, which tells no launch apart: the grace decides.
const JobLauncher kShell{"vm b0 700 12", false};

// The run kept in "<job file>.run", with the start times and clocks given, for processes of a
// shell that tells no launch apart: a process joins it while a member holds it, or when it
// started at most the grace after the run's last touch; later it begins a run of its own. A
// member that was killed leaves its last touch.
TEST(JobRunFile, JoinsWhileAMemberRunsOrWithinTheGraceOfTheLastTouch) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/execução/";
    QDir().mkpath(PathToQ(folder));
    const std::string path = folder + "lote.txt.run";
    std::string why;
    struct Row {
        int64_t startAfterTouch;
        bool joins;
    };
    const Row rows[] = {{-300, true}, {0, true}, {4999, true}, {kJobRunGraceMs, true}, {kJobRunGraceMs + 1, false}, {86400000, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.startAfterTouch);
        QFile::remove(PathToQ(path));
        {
            JobRunFile first;
            ASSERT_TRUE(first.Join(path, kShell, 1000, 1000, "A", why)) << why;
            EXPECT_EQ(first.Name(), "A");
            first.Touch(1500);
            first.Leave(2000);
            EXPECT_FALSE(first.Joined());
        }
        const std::optional<JobRunRecord> left = OnlyRecord(path);
        ASSERT_TRUE(left.has_value());
        EXPECT_EQ(left->name, "A");
        EXPECT_EQ(left->touchedMs, 2000);
        JobRunFile next;
        const int64_t start = 2000 + r.startAfterTouch;
        ASSERT_TRUE(next.Join(path, kShell, start, std::max<int64_t>(start, 2000) + 10, "B", why)) << why;
        EXPECT_EQ(next.Name(), r.joins ? "A" : "B");
        next.Leave(std::max<int64_t>(start, 2000) + 20);
        // The run that can no longer be joined is dropped from the file.
        ASSERT_TRUE(OnlyRecord(path).has_value()) << test::ReadFileBytes(path);
        EXPECT_EQ(OnlyRecord(path)->touchedMs, std::max<int64_t>(start, 2000) + 20);
    }

    // A member that still runs holds the run for a process however late it starts; one killed
    // (left without a touch) leaves its last touch, and the grace counts from there.
    QFile::remove(PathToQ(path));
    {
        JobRunFile member, late;
        ASSERT_TRUE(member.Join(path, kShell, 1000, 1000, "A", why)) << why;
        ASSERT_TRUE(late.Join(path, kShell, 9000000, 9000000, "C", why)) << why;
        EXPECT_EQ(late.Name(), "A");
        late.Touch(9000100);
    }  // both killed
    EXPECT_EQ(OnlyRecord(path)->touchedMs, 9000100);
    for (const auto& [start, name] : {std::pair<int64_t, std::string>{9005100, "A"}, {9005101, "D"}}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(test::WriteFileBytes(path, JobRunRecordText({{0, false, kShell.key, 9000100, "A"}})));
        JobRunFile again;
        ASSERT_TRUE(again.Join(path, kShell, start, start, "D", why)) << why;
        EXPECT_EQ(again.Name(), name);
    }

    // Joined by when the process started, not by when it came to join: one whose start is older
    // than the grace, but within the grace of the run's last touch, having taken long to load (a
    // busy node), joins however late by the clock.
    for (const int64_t joinAt : {int64_t{9004000}, int64_t{9060000}, int64_t{12600000}}) {
        SCOPED_TRACE(joinAt);
        ASSERT_TRUE(test::WriteFileBytes(path, JobRunRecordText({{0, false, kShell.key, 9000100, "A"}})));
        JobRunFile slow;
        ASSERT_TRUE(slow.Join(path, kShell, 9004000, joinAt, "S", why)) << why;
        EXPECT_EQ(slow.Name(), "A");
    }

    // A file that holds no record (an older program's two lines too) begins a run; one that
    // cannot be made says why.
    for (const char* text : {"lixo", "vm 42 12-17-2026 21:40:35.123\n1797544143738\n"}) {
        ASSERT_TRUE(test::WriteFileBytes(path, text));
        JobRunFile fresh;
        ASSERT_TRUE(fresh.Join(path, kShell, 1000, 1000, "E", why)) << why;
        EXPECT_EQ(fresh.Name(), "E");
    }
    JobRunFile none;
    EXPECT_FALSE(none.Join(folder + "não há/lote.txt.run", kShell, 1000, 1000, "F", why));
    EXPECT_EQ(why, SystemErrorText(ENOENT));
    EXPECT_FALSE(none.Joined());
}

// A run is one launch: every process of a launcher that tells its launches apart joins its run
// however far apart it starts, and a new launcher's first process, however soon after, begins a
// run of its own beside it. A touch beyond now plus the grace (a machine whose clock is ahead)
// is no touch: it neither holds the grace open nor stays.
TEST(JobRunFile, ARunIsOneLaunchAndATouchFromAheadIsNone) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/lançamentos/";
    QDir().mkpath(PathToQ(folder));
    const std::string path = folder + "lote.txt.run";
    std::string why;
    // Launchers on another host: the file cannot tell whether they still run, so it keeps them.
    const JobLauncher first{"outro b1 100 5", true}, second{"outro b1 200 9", true};
    struct Row {
        const JobLauncher* launcher;
        int64_t start;
        const char* own;   // the name a run it begins gets
        const char* name;  // the run it is in
    };
    // Times in ms: the second launcher 0.5 s after the first, then later processes of both 2 s,
    // 10 s and an hour on; a shell's processes 1.5 s apart, then one past the grace.
    const Row rows[] = {{&first, 1000, "P1", "P1"},       {&second, 1500, "P2", "P2"},   {&first, 3000, "X", "P1"},
                        {&second, 11000, "X", "P2"},      {&first, 3601000, "X", "P1"},  {&kShell, 3601500, "G1", "G1"},
                        {&kShell, 3603000, "X", "G1"},    {&kShell, 3620000, "G2", "G2"}};
    QFile::remove(PathToQ(path));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.start);
        JobRunFile p;
        ASSERT_TRUE(p.Join(path, *r.launcher, r.start, r.start, r.own, why)) << why;
        EXPECT_EQ(p.Name(), r.name) << test::ReadFileBytes(path);
        p.Leave(r.start + 10);
    }
    const std::vector<JobRunRecord> runs = ReadJobRunRecords(test::ReadFileBytes(path));
    ASSERT_EQ(runs.size(), 3u) << test::ReadFileBytes(path);  // P1, P2 and the new grace run G2
    std::vector<int> used;
    for (const JobRunRecord& r : runs) used.push_back(r.slot);
    std::sort(used.begin(), used.end());
    EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end()) << "each run its own slot";

    // A touch an hour ahead: a shell's next process ten seconds on does not join, and the touch
    // of a member never stays ahead of its clock.
    const int64_t now = 50000000;
    const std::pair<int64_t, const char*> aheadRows[] = {
        {3600000, "Novo"}, {10000 + kJobRunGraceMs + 1, "Novo"}, {10000 + kJobRunGraceMs, "Adiante"}};
    for (const auto& [ahead, name] : aheadRows) {
        SCOPED_TRACE(ahead);
        ASSERT_TRUE(test::WriteFileBytes(path, JobRunRecordText({{0, false, kShell.key, now + ahead, "Adiante"}})));
        JobRunFile p;
        ASSERT_TRUE(p.Join(path, kShell, now + 10000, now + 10000, "Novo", why)) << why;
        EXPECT_EQ(p.Name(), name);
        p.Leave(now + 10010);
    }
    ASSERT_TRUE(test::WriteFileBytes(path, JobRunRecordText({{3, false, kShell.key, now, "Agora"}})));
    {
        JobRunFile p;
        ASSERT_TRUE(p.Join(path, kShell, now + 100, now + 100, "Novo", why)) << why;
        EXPECT_EQ(p.Name(), "Agora");
        // Another process's clock an hour ahead touched it meanwhile.
        ASSERT_TRUE(test::WriteFileBytes(path, JobRunRecordText({{3, false, kShell.key, now + 3600000, "Agora"}})));
        p.Touch(now + 200);
        EXPECT_EQ(OnlyRecord(path)->touchedMs, now + 200);
        // A touch a little ahead (within the grace) counts and stays.
        ASSERT_TRUE(test::WriteFileBytes(path, JobRunRecordText({{3, false, kShell.key, now + 1000, "Agora"}})));
        p.Touch(now + 300);
        EXPECT_EQ(OnlyRecord(path)->touchedMs, now + 1000);
    }

    // A launcher of this host that has ended leaves no run behind once another process joins.
    const std::string parent = JobLauncherChain(FindJobLauncher().key).front();
    const JobLauncher gone{parent.substr(0, parent.rfind(' ')) + " 0", true};
    ASSERT_TRUE(test::WriteFileBytes(path, JobRunRecordText({{0, true, gone.key, now, "Fim"}})));
    JobRunFile p;
    ASSERT_TRUE(p.Join(path, first, now, now, "P9", why)) << why;
    EXPECT_EQ(p.Name(), "P9");
    EXPECT_EQ(ReadJobRunRecords(test::ReadFileBytes(path)).size(), 1u) << test::ReadFileBytes(path);
}

// The records' text, the name VANTREL_RUN gives, the Slurm run, the start of this process.
TEST(JobRunFile, RecordsAndNames) {
    const std::vector<JobRunRecord> two = {{0, true, "vm b0 42 7", 1797544143738, "vm 42 12-17-2026 21:40:35.123"},
                                           {2, false, "vm b0 9 1", 12, "estudo"}};
    EXPECT_EQ(JobRunRecordText(two), "0\tL\tvm b0 42 7\t1797544143738\tvm 42 12-17-2026 21:40:35.123\n2\tG\tvm b0 9 1\t12\testudo\n");
    const std::vector<JobRunRecord> back = ReadJobRunRecords(JobRunRecordText(two) + "lixo\n1\tX\ta\t1\tb\n0\tL\tdup\t1\tb\n");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].name, "estudo");
    EXPECT_EQ(back[1].touchedMs, 12);
    EXPECT_FALSE(back[1].told);
    EXPECT_EQ(back[1].slot, 2);
    for (const char* bad : {"", "estudo", "estudo\n12\n", "0\tL\tk\t12\n", "0\tL\t\t12\tn\n", "0\tL\tk\t-1\tn\n", "0\tL\tk\t1x\tn\n"})
        EXPECT_TRUE(ReadJobRunRecords(bad).empty()) << bad;
    const JobRunRecord shellRun{0, false, kShell.key, 100, "a"};
    EXPECT_TRUE(JoinsJobRun(shellRun, kShell, true, 1000000, 1000000));
    EXPECT_FALSE(JoinsJobRun(shellRun, kShell, false, 100 + kJobRunGraceMs + 1, 100 + kJobRunGraceMs + 1));
    EXPECT_FALSE(JoinsJobRun(shellRun, JobLauncher{"vm b0 701 12", false}, true, 100, 100));
    EXPECT_TRUE(JoinsJobRun(JobRunRecord{0, true, "k", 100, "a"}, JobLauncher{"k", true}, false, 99000000, 99000000));
    EXPECT_TRUE(JobTouchCounts(1000 + kJobRunGraceMs, 1000));
    EXPECT_FALSE(JobTouchCounts(1001 + kJobRunGraceMs, 1000));

    // Where a process's chain meets a run's: the nearest process both come from, and only the
    // launcher of a run of several members.
    struct Meeting {
        const char* what;
        JobRunRecord record;
        JobLauncher launcher;
        bool memberRunning;
        int64_t startMs;
        int at;
        bool told;
    };
    const Meeting meetings[] = {
        {"wrappers under one parallel", {0, true, "w1,p,t", 100, "a"}, {"w2,p,t", true}, true, 9000000, 1, true},
        {"wrappers under parallel --delay", {0, true, "w1,p,t", 100, "a"}, {"w2,p,t", true}, false, 100 + kJobRunLinkMs, 1, true},
        {"forked subshells of one script", {0, true, "f1,s,t", 100, "a"}, {"f2,s,t", true}, true, 9000000, 1, true},
        {"a daemon's launch a day later", {0, true, "c1,d,t", 100, "a"}, {"c2,d,t", true}, false, 86400100, -1, false},
        {"a daemon's launch a minute later", {0, true, "c1,d,t", 100, "a"}, {"c2,d,t", true}, false, 101 + kJobRunLinkMs, -1, false},
        {"a loop's next process", {0, true, "s,t", 100, "a"}, {"s,t", true}, false, 100 + kJobRunLinkMs, 0, true},
        {"a kernel's call an hour later", {0, true, "k,t", 100, "a"}, {"k,t", true}, false, 3600100, -1, false},
        {"a launcher's process an hour later", {0, true, "s", 100, "a"}, {"x,s,t", true}, false, 3600100, 1, true},
        {"the same parallel line again", {0, true, "p", 100, "a"}, {"x,p2,t", true}, false, 9000000, -1, false},
        {"from above a run's launcher", {0, true, "p", 100, "a"}, {"t", true}, false, 100, -1, false},
        {"an interactive shell's loop", {0, false, "i", 100, "a"}, {"i", false}, true, 9000000, 0, false},
        {"an interactive shell, later", {0, false, "i", 100, "a"}, {"i", false}, false, 100 + kJobRunGraceMs + 1, -1, false},
        {"two scripts of one shell, soon", {0, false, "s1,i", 100, "a"}, {"s2,i", false}, false, 100 + kJobRunGraceMs, 1, false},
        {"two scripts of one shell, later", {0, false, "s1,i", 100, "a"}, {"s2,i", false}, false, 100 + kJobRunGraceMs + 1, -1, false},
        {"a shell told apart meets one that is not", {0, false, "i", 100, "a"}, {"i", true}, false, 100, 0, false},
        {"nothing shared", {0, true, "a,b", 100, "a"}, {"c,d", true}, true, 100, -1, false},
    };
    for (const Meeting& m : meetings) {
        SCOPED_TRACE(m.what);
        const JobRunMeeting got = JoinsJobRun(m.record, m.launcher, m.memberRunning, m.startMs, m.startMs);
        EXPECT_EQ(got.at, m.at);
        if (m.at >= 0) {
            EXPECT_EQ(got.told, m.told);
        }
    }
    // A shell that reads its commands from a terminal, or one that runs a script or a command line.
    using Args = std::vector<std::string>;
    for (const Args& interactive : {Args{"-bash"}, Args{"bash"}, Args{"bash", "-l"}, Args{"zsh", "-i"}, Args{"sh", "-s"},
                                    Args{"bash", "--norc"}})
        EXPECT_TRUE(InteractiveShellArguments(interactive)) << interactive.front() << " " << interactive.size();
    for (const Args& launches : {Args{"bash", "study.sh"}, Args{"sh", "-c", "for i in 1 2; do v & done"},
                                 Args{"bash", "-e", "study.sh"}, Args{"sh", "-ec", "v"}, Args{}})
        EXPECT_FALSE(InteractiveShellArguments(launches)) << launches.size();
    // The processes above this test, each one of this host and boot, the same every time.
    const JobLauncher mine = FindJobLauncher();
    const std::vector<std::string> chain = JobLauncherChain(mine.key);
    ASSERT_FALSE(chain.empty());
    ASSERT_LE(chain.size(), static_cast<size_t>(kJobLauncherDepth) + 1);
    for (const std::string& k : chain) EXPECT_EQ(std::count(k.begin(), k.end(), ' '), 3) << mine.key;
    EXPECT_EQ(chain.front(), JobLauncherChain(FindJobLauncher().key).front());
    EXPECT_EQ(FindJobLauncher().key, mine.key);

    EXPECT_EQ(JobExplicitRunName(nullptr), "");
    EXPECT_EQ(JobExplicitRunName(" \t "), "");
    EXPECT_EQ(JobExplicitRunName(" estudo\t1\r\n"), "estudo 1");
    EXPECT_EQ(JobExplicitRunName("Área 2"), "Área 2");
    EXPECT_EQ(SlurmRunName("41", "42"), "slurm 41");
    EXPECT_EQ(SlurmRunName("41", "42", "0"), "slurm 41");
    EXPECT_EQ(SlurmRunName("", "42", "3"), "slurm 42.3");
    EXPECT_EQ(SlurmRunName(nullptr, "42", nullptr), "");
    EXPECT_EQ(SlurmRunName(nullptr, "42", ""), "");

    // The kernel's start of this process, once: not after now, the same at every call.
    const int64_t a = JobProcessStartMs(), b = JobProcessStartMs();
    EXPECT_LE(a, QDateTime::currentMSecsSinceEpoch());
    EXPECT_LT(std::abs(a - b), 1000);
}

// A settled log (done with its picture there, or failed in this run) that another process holds
// for the moment of its own look is still settled; any other held log is another process's job.
TEST(JobLogClaim, ASettledLogHeldForAMomentIsStillSettled) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/posse segura/";
    QDir().mkpath(PathToQ(folder));
    const std::string path = folder + "job.log", picture = folder + "job.png";
    struct Row {
        const char* log;
        bool picture;
        JobClaim claim;
    };
    const Row rows[] = {
        {"BEGIN\t1\r\nRUN\tr 1\r\nEND\t1\r\n", true, JobClaim::Done},
        {"BEGIN\t1\r\nRUN\tr 1\r\nEND\t1\r\n", false, JobClaim::Busy},
        {"BEGIN\t1\r\nRUN\tr 1\r\nERROR\tmissing tiles S23W042\r\n", false, JobClaim::FailedHere},
        {"BEGIN\t1\r\nRUN\tr 0\r\nERROR\tmissing tiles S23W042\r\n", false, JobClaim::Busy},
        {"BEGIN\t1\r\nRUN\tr 1\r\nSRTM path\t/srtm/\r\n", true, JobClaim::Busy},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.log);
        for (const std::string& p : {path, path + ".1", picture}) QFile::remove(PathToQ(p));
        ASSERT_TRUE(test::WriteFileBytes(path, r.log));
        if (r.picture) {
            ASSERT_TRUE(test::WriteFileBytes(picture, "png"));
        }
        // Another open file holds the log's lock, as another process does.
        const int held = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
        JobLog log;
        std::string why;
        EXPECT_EQ(ClaimJobLog(path, "BEGIN\t2\r\nRUN\tr 1", log, why, picture, "r 1"), r.claim);
        if (r.claim == JobClaim::FailedHere) {
            EXPECT_EQ(why, "missing tiles S23W042");
        }
        EXPECT_FALSE(log.Held());
        EXPECT_EQ(test::ReadFileBytes(path), r.log);
        EXPECT_FALSE(QFileInfo::exists(PathToQ(path + ".1")));
        ::close(held);
    }
}

// Standard error of a run nobody watches: every line of a message after the title.
TEST(UnattendedUi, EveryLineOfAMessageIsTheProgramsOwn) {
    const std::pair<const char*, const char*> cases[] = {
        {"um", "Vantrel: um\n"},
        {"um\r\ndois", "Vantrel: um\nVantrel: dois\n"},
        {"um\r\n", "Vantrel: um\n"},
        {"a\r\n\r\nb\nc\rd", "Vantrel: a\nVantrel: \nVantrel: b\nVantrel: c\nVantrel: d\n"},
        {"", "Vantrel: \n"},
    };
    for (const auto& [prompt, text] : cases) EXPECT_EQ(UnattendedStderrText("Vantrel", prompt), text) << prompt;
}

}  // namespace vantrel
