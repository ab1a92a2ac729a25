// The height-above-average-terrain report and its dialog: the radials and samples over a plane
// rising to the east, the head and foot written by hand, the regional separator, the samples off
// the map, the file beside the program opened with the desktop, and the dialog's boxes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cerrno>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/postext.h"
#include "network/nettables.h"
#include "pictures/cursorreadout.h"
#include "routes/frmHaat.h"
#include "routes/haatreport.h"
#include "terrain/elevmap.h"
#include "testsupport.h"

namespace vantrel {
namespace {

// A map of 241 x 241 cells of 0.25 km around 43 W 22 S whose column x stands at base + x metres:
// a plane rising 1 m a cell to the east, exact between the cells.
struct PlaneMap {
    explicit PlaneMap(int base, int columns = 241, int rows = 241, float sizeKm = 60) {
        ElevGrid.Resize(columns, rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(base + x);
        MapHeader = MapHeaderRecord();
        MapHeader.MapCenterLon = -43;
        MapHeader.MapCenterLat = -22;
        MapHeader.MapSizeKm = sizeKm;
        ComputeMapCorners(MapHeader);
        ElevDataMode = 0;
        base_ = base;
    }
    ~PlaneMap() {
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
    }
    // The plane's altitude at a position, from the map's corners in double precision.
    double At(double lon) const {
        return base_ + (lon - MapCorners.lon1) / (MapCorners.lon3 - MapCorners.lon1) * ElevGrid.UBoundX();
    }
    float LonOfColumn(double x) const {
        return static_cast<float>(MapCorners.lon1 + x / ElevGrid.UBoundX() * (MapCorners.lon3 - MapCorners.lon1));
    }
    int base_ = 0;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string f;
    while (std::getline(in, f, '\t')) out.push_back(f);
    return out;
}

double Number(std::string text) {
    if (!text.empty() && text.back() == 'm') text.pop_back();
    for (char& c : text)
        if (c == ',') c = '.';
    return std::stod(text);
}

constexpr size_t kHead = 11, kFoot = 5;

HaatRequest Plane500(float azimuthStep, float distanceStep, int16_t points, float start) {
    HaatRequest r;
    r.latitude = -22, r.longitude = -43, r.groundAltitude = 500, r.antennaHeight = 30;
    r.azimuthStep = azimuthStep, r.distanceStep = distanceStep, r.points = points, r.startDistance = start;
    return r;
}

// The USA and European samplings over the plane: the number of lines, every sample on the
// plane, each radial's average of its samples and the HAAT against the antenna's 530 m.
TEST(HaatReport, RadialsOverAPlaneGiveThePlanesAveragesAndHaat) {
    PlaneMap plane(380);  // 500 m at the centre column
    struct Case {
        const char* name;
        HaatRequest request;
        size_t radials, points;
    };
    const Case cases[] = {
        {"USA", Plane500(45, 0.26f, 51, 3), 8, 51},
        {"Euro", Plane500(10, 3, 5, 3), 36, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = Lines(HaatReportText(c.request, QDateTime::currentDateTime()));
        ASSERT_EQ(lines.size(), kHead + c.radials * (c.points + 2) + kFoot);
        double overall = 0;
        for (size_t r = 0; r < c.radials; ++r) {
            const size_t first = kHead + r * (c.points + 2);
            double sum = 0;
            const float a = static_cast<float>(r) * c.request.azimuthStep;
            for (size_t k = 0; k < c.points; ++k) {
                const std::vector<std::string> f = Fields(lines[first + k]);
                ASSERT_EQ(f.size(), 3u) << lines[first + k];
                EXPECT_EQ(std::stoi(f[0]), static_cast<int>(a));
                const double d = static_cast<float>(k) * c.request.distanceStep + c.request.startDistance;
                EXPECT_NEAR(Number(f[1]), d, 0.0051);
                const double lon = -43 + d / 111 / std::cos(-22 * M_PI / 180) * std::sin(a * M_PI / 180);
                EXPECT_NEAR(Number(f[2]), plane.At(lon), 0.06) << lines[first + k];
                sum += Number(f[2]);
            }
            const std::vector<std::string> mean = Fields(lines[first + c.points]);
            const std::vector<std::string> haat = Fields(lines[first + c.points + 1]);
            ASSERT_EQ(mean.size(), 3u);
            ASSERT_EQ(haat.size(), 3u);
            EXPECT_EQ(mean[1], L("Média"));
            EXPECT_EQ(haat[1], "HAAT");
            EXPECT_NEAR(Number(mean[2]), sum / c.points, 0.0051);
            EXPECT_NEAR(Number(haat[2]), 530 - Number(mean[2]), 1e-9);
            overall += sum;
        }
        const std::string averageLine = lines[lines.size() - 3];
        const std::string prefix = L("Altitude média do terreno acima do nível do mar ");
        ASSERT_EQ(averageLine.substr(0, prefix.size()), prefix);
        const double average = Number(averageLine.substr(prefix.size()));
        EXPECT_NEAR(average, overall / (c.radials * c.points), 0.0051);
        EXPECT_NEAR(average, 500, 0.06);  // the plane is symmetric about the centre
        EXPECT_NEAR(Number(lines.back().substr(6)), 530 - average, 1e-9);
    }
}

TEST(HaatReport, TheAzimuthStepGivesTheRadials) {
    PlaneMap plane(380);
    const struct {
        float step;
        int radials;
    } cases[] = {{45, 8}, {90, 4}, {1, 360}, {10, 36}, {0.2f, 360}, {NAN, 360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(HaatRadialCount(c.step), c.radials);
        const std::string text = HaatReportText(Plane500(c.step, 1, 1, 3), QDateTime::currentDateTime());
        size_t count = 0;
        for (const std::string& line : Lines(text))
            if (line.find("\tHAAT\t") != std::string::npos) ++count;
        EXPECT_EQ(count, static_cast<size_t>(c.radials));
    }
}

// A report of two radials of three samples, under a comma locale, written by hand from the
// report's description: a ground altitude of 100.3 m whose 32-bit sum with the antenna's 30 m
// shows its representation digits in the HAAT, samples below sea level at -12.5 m.
TEST(HaatReport, EqualsAReportWrittenByHand) {
    PlaneMap plane(-133);  // columns 120 and 121 at -13 and -12 m
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    SetRegionalLocale(&brazil);
    HaatRequest r;
    r.latitude = -22, r.longitude = plane.LonOfColumn(120.5);
    r.groundAltitude = 100.3f, r.antennaHeight = 30;
    r.azimuthStep = 180, r.distanceStep = 3, r.points = 3, r.startDistance = 3;
    const QDateTime when(QDate(2026, 12, 16), QTime(10, 5, 0));
    const std::string text = HaatReportText(r, when);
    const std::string rule(60, '-');
    std::string hand = L("Altura acima da média do terreno\r\n"
                         "Relatório gerado em 10:05, 16/12/2026\r\n") +
                       rule + "\r\n" + L("Coordenadas geográficas da antena\r\n") + LatToDms(r.latitude) + "," +
                       LonToDms(r.longitude) + "\r\n" + PositionText(r.longitude, r.latitude) + "\r\n" +
                       "Altitude do solo: 100,3m\r\n" + rule + "\r\n" +
                       L("Altura acima da média do terreno: 30m\r\n") + rule + "\r\n" + "Azt(" + DegreeSign +
                       ")\tD(km)\tAltitude do solo (m)\r\n";
    for (const char* az : {"000", "180"})
        hand += std::string(az) + "\t03,00\t-0012,5\r\n" + az + "\t06,00\t-0012,5\r\n" + az + "\t09,00\t-0012,5\r\n" +
                az + L("\tMédia\t-12,5m\r\n") + az + "\tHAAT\t142,800003051758m\r\n";
    hand += rule + "\r\n" + L("Altitude da antena acima do nível do mar 130,3m\r\n") +
            L("Altitude média do terreno acima do nível do mar -12,5m\r\n") + rule + "\r\n" +
            "HAAT: 142,800003051758m\r\n";
    QLocale::setDefault(saved);
    SetRegionalLocale(nullptr);
    EXPECT_EQ(text, hand);
}

// The centre on the map's west edge of a narrow map: only the five samples to the east lie on
// it. The others read "?", the radials without any show "?", and five samples in all are too
// few for the overall figures.
TEST(HaatReport, SamplesOffTheMapAreQuestionMarksAndFewSamplesGiveNoOverallFigure) {
    PlaneMap plane(0, 241, 3, 1);  // 120 km east-west, 1 km north-south
    HaatRequest r = Plane500(90, 3, 5, 3);
    r.longitude = MapCorners.lon1;
    const std::vector<std::string> lines = Lines(HaatReportText(r, QDateTime::currentDateTime()));
    ASSERT_EQ(lines.size(), kHead + 4 * 7 + kFoot);
    for (int radial = 0; radial < 4; ++radial) {
        SCOPED_TRACE(radial);
        const size_t first = kHead + radial * 7;
        for (size_t k = 0; k < 5; ++k) {
            const std::string alt = Fields(lines[first + k])[2];
            if (radial == 1) {
                EXPECT_NEAR(Number(alt), 6.0 * (k + 1), 0.06);  // 3 km a step, 0.5 km a cell
            } else {
                EXPECT_EQ(alt, "?");
            }
        }
        EXPECT_EQ(Fields(lines[first + 5])[2] == "?", radial != 1);
        EXPECT_EQ(Fields(lines[first + 6])[2] == "?", radial != 1);
    }
    EXPECT_EQ(lines[lines.size() - 3], L("Altitude média do terreno acima do nível do mar ?"));
    EXPECT_EQ(lines.back(), "HAAT: ?");
}

// Input no dialog gives (a centre at a pole, steps that are no number, points out of range)
// still ends and writes nothing that is no number.
TEST(HaatReport, OddInputEndsWithoutNonFiniteText) {
    PlaneMap plane(380);
    const HaatRequest requests[] = {
        [] { HaatRequest r = Plane500(45, 3, 5, 3); r.latitude = 90; return r; }(),
        [] { HaatRequest r = Plane500(45, 3, 5, 3); r.latitude = -90; r.longitude = 180; return r; }(),
        Plane500(NAN, INFINITY, 1000, -INFINITY),
        Plane500(-5, 0, -3, 0),
    };
    for (const HaatRequest& r : requests) {
        const std::string text = HaatReportText(r, QDateTime::currentDateTime());
        for (const char* bad : {"nan", "inf", "NaN", "Inf"}) EXPECT_EQ(text.find(bad), std::string::npos) << bad;
        EXPECT_GT(Lines(text).size(), kHead + kFoot);
    }
}

// Without a map in memory, or from an elevation database without data, every sample is "?".
TEST(HaatReport, NoTerrainGivesQuestionMarksOnly) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        PlaneMap plane(380);
        if (mode == 0) {
            ElevGrid.Resize(1, 1);
            MapCorners = MapCornersRecord();
        }
        ElevDataMode = static_cast<int16_t>(mode);
        const std::vector<std::string> lines = Lines(HaatReportText(Plane500(90, 3, 5, 3), QDateTime::currentDateTime()));
        ElevDataMode = 0;
        ASSERT_EQ(lines.size(), kHead + 4 * 7 + kFoot);
        for (size_t i = kHead; i < kHead + 4 * 7; ++i) EXPECT_EQ(Fields(lines[i]).back(), "?") << lines[i];
        EXPECT_EQ(lines.back(), "HAAT: ?");
    }
}

// The report goes beside the program (an accented folder here), replaced whole, and is opened
// with the desktop; a write or an opening that fails says so and leaves the last report whole.
TEST(HaatReport, WritesHaatTxtBesideTheProgramAndOpensIt) {
    PlaneMap plane(380);
    const std::string folder = test::TempDir() + "/Área de Trabalho/";
    ASSERT_TRUE(test::WriteFileBytes(folder + "x", ""));
    SetProgramFolder(folder);
    auto& ui = test::ScriptedUi();
    ui.Clear();
    EXPECT_TRUE(HaatReport(-22, -43, 500, 30, 45, 0.26f, 51, 3));
    const std::string path = ProgramWriteFile("Haat.txt");
    EXPECT_EQ(path, folder + "Haat.txt");
    const std::string first = test::ReadFileBytes(path);
    EXPECT_EQ(Lines(first).size(), kHead + 8 * 53 + kFoot);
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_EQ(ui.prompts[0].kind, "open-desktop");
    EXPECT_EQ(ui.prompts[0].text, path);
    // Where the report went, in the status line; the file in UTF-8 for the desktop's viewer.
    EXPECT_EQ(StatusText(), L("Relatório HAAT gravado em ") + PathShown(path));
    EXPECT_EQ(Lines(first)[0], "Altura acima da média do terreno");
    EXPECT_TRUE(QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size())).toUtf8().toStdString() == first);

    {
        test::ScopedFileSizeLimit full(1000);
        ASSERT_TRUE(full.ok());
        ui.Clear();
        EXPECT_FALSE(HaatReport(-22, -43, 500, 30, 10, 3, 5, 3));
    }
    EXPECT_EQ(ui.MessageCount(), 1);
    // Which step failed, the path and the system's reason.
    EXPECT_EQ(ui.LastMessageUtf8(), "Impossível criar relatório HAAT\r\nImpossível gravar " + path + "\n" +
                                        LangToUtf8(SystemErrorText(EFBIG)));
    EXPECT_EQ(ui.prompts.back().flags & 48, 48);
    EXPECT_EQ(test::ReadFileBytes(path), first);

    // The report is written but the viewer does not start: that is what the message says, and
    // the status line names the report all the same.
    ui.Clear();
    SetStatusText("");
    ui.programsStart = false;
    EXPECT_FALSE(HaatReport(-22, -43, 500, 30, 10, 3, 5, 3));
    ui.programsStart = true;
    EXPECT_EQ(StatusText(), L("Relatório HAAT gravado em ") + PathShown(path));
    EXPECT_EQ(ui.MessageCount(), 1);
    EXPECT_EQ(ui.LastMessageUtf8(), "Relatório HAAT gravado em " + path +
                                        "\r\nImpossível abrir o relatório com o visualizador de textos");
    EXPECT_NE(test::ReadFileBytes(path), first);
    // When the desktop's opener says why, the message names that cause too.
    struct CausingUi : ScriptedUiServices {
        std::string DesktopOpenFailure() const override { return "xdg-open: no application for text/plain"; }
    } causing;
    causing.programsStart = false;
    SetUiServices(&causing);
    EXPECT_FALSE(HaatReport(-22, -43, 500, 30, 10, 3, 5, 3));
    SetUiServices(&ui);
    EXPECT_EQ(causing.MessageCount(), 1);
    EXPECT_EQ(causing.LastMessageUtf8(), "Relatório HAAT gravado em " + path +
                                             "\r\nImpossível abrir o relatório com o visualizador de textos"
                                             "\r\nxdg-open: no application for text/plain");
    SetProgramFolder("");
}

// A read-only program folder sends the report to the per-user folder; when that is read-only
// too, the message names the report's path there and the cause.
TEST(HaatReport, AReadOnlyFolderIsNamedWithTheCause) {
    PlaneMap plane(380);
    const std::string folder = test::TempDir() + "/ÇÃÕ/haat/";
    ASSERT_TRUE(test::WriteFileBytes(folder + "x", ""));
    SetProgramFolder(folder);
    auto& ui = test::ScriptedUi();
    ui.Clear();
    std::string path;
    bool written = true, binds = false;
    {
        const test::ReadOnlyFolder program(folder);
        path = ProgramWriteFile("Haat.txt");  // the per-user folder, made when missing
        const test::ReadOnlyFolder perUser(GetPathFolder(path));
        binds = program.Binds() && perUser.Binds();
        written = HaatReport(-22, -43, 500, 30, 45, 0.26f, 51, 3);
    }
    SetProgramFolder("");
    ASSERT_TRUE(binds) << "could not make permissions bind this thread";
    EXPECT_NE(path, folder + "Haat.txt");
    EXPECT_FALSE(written);
    ASSERT_EQ(ui.MessageCount(), 1);
    EXPECT_EQ(ui.LastMessageUtf8(), "Impossível criar relatório HAAT\r\nImpossível gravar " + path + "\n" +
                                        LangToUtf8(SystemErrorText(EACCES)));
}

// Under the C locale (LANG=C) the report's date still reads day/month/year.
TEST(HaatReport, TheDateReadsDayMonthYearInAnyLocale) {
    PlaneMap plane(380);
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    HaatRequest r;
    r.latitude = -22, r.longitude = -43, r.groundAltitude = 500, r.antennaHeight = 30;
    r.azimuthStep = 180, r.distanceStep = 3, r.points = 2, r.startDistance = 3;
    const std::string text = HaatReportText(r, QDateTime(QDate(2026, 12, 16), QTime(10, 5, 0)));
    QLocale::setDefault(saved);
    const std::string second = Lines(text).at(1);
    EXPECT_NE(second.find(", 16/12/2026"), std::string::npos) << second;
    EXPECT_EQ(second.find("Dec"), std::string::npos) << second;
}

struct DialogScope {
    PlaneMap plane{380};
    std::string folder = test::TempDir() + "/Área de Trabalho/";
    DialogScope() {
        InitNetTables(1, 3, 1);
        const char* names[] = {"", "Base Norte          ", "  Repetidora", "Móvel"};
        for (int i = 1; i <= 3; ++i) Units[static_cast<size_t>(i)].Name = L(names[i]);
        Units[2].Lat = -22.01f, Units[2].Lon = -43.02f, Units[2].Elev = 480;
        Plot.SensorH = 12.5f;
        test::WriteFileBytes(folder + "x", "");
        SetProgramFolder(folder);
        test::ScriptedUi().Clear();
    }
    ~DialogScope() {
        SetProgramFolder("");
        InitNetTables(1, 2, 1);
    }
};

bool Red(QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

TEST(frmHaat, OffersTheUnitsThenTheCursorAndTakesBoxesWithinTheirRanges) {
    DialogScope s;
    SaveSettingValue("HaatAzt", "30");
    SaveSettingValue("HaatDis", "");  // an empty setting: the box is empty, the value its low bound
    SaveSettingValue("HaatNbr", " 7 ");
    SaveSettingValue("HaatMin", "4.5");
    const struct {
        int16_t current;
        int index;
    } currents[] = {{2, 1}, {-1, 3}, {0, 3}, {4, 3}, {99, 3}};
    for (const auto& c : currents) {
        CurrentUnit = c.current;
        frmHaat w;
        EXPECT_EQ(w.Combo1->currentIndex(), c.index) << c.current;
    }
    CurrentUnit = 1;
    frmHaat w;
    ASSERT_EQ(w.Combo1->count(), 4);
    EXPECT_EQ(FromQ(w.Combo1->itemText(0)), L("Base Norte"));
    EXPECT_EQ(FromQ(w.Combo1->itemText(1)), L("Repetidora"));
    EXPECT_EQ(w.Combo1->itemText(3), QStringLiteral("Cursor"));
    EXPECT_EQ(w.Text1->text(), QStringLiteral("12.5"));
    EXPECT_FLOAT_EQ(w.AntennaHeight, 12.5f);
    EXPECT_EQ(w.Text2->text(), QStringLiteral("30"));
    EXPECT_EQ(w.Text4->text(), QStringLiteral("7"));
    EXPECT_EQ(w.Points, 7);
    EXPECT_FLOAT_EQ(w.StartDistance, 4.5f);
    EXPECT_FLOAT_EQ(w.DistanceStep, 0.1f);
    EXPECT_TRUE(Red(w.Text3));
    EXPECT_TRUE(FromQ(w.Label2->text()).find(DegreeSign) != std::string::npos);

    const struct {
        QLineEdit* box;
        const char* text;
        double value;
        bool red;
    } boxes[] = {
        {w.Text2, "abc", 1, true},   {w.Text2, "1e999", 1, true}, {w.Text2, "22.5", 22.5, false},
        {w.Text3, "0", 0.1, true},   {w.Text3, "1000", 100, true}, {w.Text4, "1000", 500, true},
        {w.Text4, "0", 1, true},     {w.Text4, "2.5", 2, false},   {w.Text5, "abc", 0.1, true},
        {w.Text1, "1e999", 0, true}, {w.Text1, "-3", 0, true},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.text);
        b.box->setText(QString::fromLatin1(b.text));
        const double v = b.box == w.Text2   ? w.AzimuthStep
                         : b.box == w.Text3 ? w.DistanceStep
                         : b.box == w.Text4 ? w.Points
                         : b.box == w.Text5 ? w.StartDistance
                                            : w.AntennaHeight;
        EXPECT_NEAR(v, b.value, 1e-6);
        EXPECT_EQ(Red(b.box), b.red);
    }

    w.Command3->click();  // USA
    EXPECT_EQ(w.Text2->text(), QStringLiteral("45"));
    EXPECT_EQ(w.Text4->text(), QStringLiteral("51"));
    EXPECT_EQ(w.Text5->text(), QStringLiteral("3"));
    EXPECT_NEAR(w.DistanceStep, 0.26, 1e-6);
    w.Command4->click();  // Euro: the start equals the distance step
    EXPECT_EQ(w.Text2->text(), QStringLiteral("10"));
    EXPECT_EQ(w.Text3->text(), QStringLiteral("3"));
    EXPECT_EQ(w.Text5->text(), QStringLiteral("3"));
    EXPECT_EQ(w.Points, 5);
    EXPECT_TRUE(test::ScriptedUi().prompts.empty());
}

TEST(frmHaat, CalcularStoresTheSamplingAndWritesTheReportAroundTheChoice) {
    DialogScope s;
    CursorLat = -22, CursorLon = -43, CursorElevation = 500;
    {
        CurrentUnit = 2;
        frmHaat w;
        w.Command3->click();
        const QImage shot = test::GrabAndSave(w, "frmHaat.png");
        ASSERT_FALSE(shot.isNull());
        EXPECT_GT(shot.width(), 300);
        // The window shows something beside its background: the frames, boxes and buttons.
        const QRgb corner = shot.pixel(2, 2);
        int other = 0;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3) other += shot.pixel(x, y) != corner;
        EXPECT_GT(other, 200);
        w.Combo1->setCurrentIndex(3);  // "Cursor"
        w.Command1->click();
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(CurrentUnit, 4);
    EXPECT_EQ(GetSettingValue("HaatAzt", ""), "45");
    EXPECT_EQ(GetSettingValue("HaatDis", ""), "0.26");
    EXPECT_EQ(GetSettingValue("HaatNbr", ""), "51");
    EXPECT_EQ(GetSettingValue("HaatMin", ""), "3");
    std::vector<std::string> lines = Lines(test::ReadFileBytes(s.folder + "Haat.txt"));
    ASSERT_EQ(lines.size(), kHead + 8 * 53 + kFoot);
    EXPECT_EQ(lines[6], "Altitude do solo: 500m");
    // The file is UTF-8 for the desktop's text viewer.
    EXPECT_EQ(lines[8], "Altura acima da média do terreno: 12.5m");

    // A unit as the centre; Cancelar stores nothing.
    {
        CurrentUnit = 2;
        frmHaat w;
        w.Command4->click();
        w.Command1->click();
    }
    EXPECT_EQ(CurrentUnit, 2);
    lines = Lines(test::ReadFileBytes(s.folder + "Haat.txt"));
    ASSERT_EQ(lines.size(), kHead + 36 * 7 + kFoot);
    EXPECT_EQ(lines[6], "Altitude do solo: 480m");
    {
        frmHaat w;
        w.Text2->setText(QStringLiteral("7"));
        w.Command2->click();
    }
    EXPECT_EQ(GetSettingValue("HaatAzt", ""), "10");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {

// "Calcular" with no text viewer that starts: the window closes, the report is written, one
// message names its path and the status line keeps it in view.
TEST(frmHaat, AViewerThatFailsLeavesThePathInView) {
    DialogScope s;
    CursorLat = -22, CursorLon = -43, CursorElevation = 500;
    auto& ui = test::ScriptedUi();
    ui.Clear();
    SetStatusText("");
    ui.programsStart = false;
    {
        CurrentUnit = 99;
        frmHaat w;
        w.Command1->click();
        EXPECT_FALSE(w.isVisible());
    }
    ui.programsStart = true;
    const std::string path = ProgramWriteFile("Haat.txt");
    EXPECT_FALSE(test::ReadFileBytes(path).empty());
    ASSERT_EQ(ui.MessageCount(), 1);
    EXPECT_NE(ui.LastMessageUtf8().find(LangToUtf8(PathShown(path))), std::string::npos) << ui.LastMessageUtf8();
    EXPECT_EQ(StatusText(), L("Relatório HAAT gravado em ") + PathShown(path));
    bool opened = false;
    for (const auto& p : ui.prompts) opened = opened || p.kind == "open-desktop";
    EXPECT_TRUE(opened);
}

}  // namespace vantrel
