#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/text.h"
#include "pichost.h"
#include "core/sysprobe.h"
#include "picturetest.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "pictures/picsave.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

PictureMembers MapMembers() {
    PictureMembers p;
    p.Pictype = 1;
    p.lon1 = -44, p.lat1 = -22, p.lon2 = -43, p.lat2 = -22;
    p.lon3 = -43, p.lat3 = -23, p.lon4 = -44, p.lat4 = -23;
    p.Source = "mapa.map";
    p.Mapmode = 5, p.maxx = 1200.5f, p.minx = 0, p.light = 335, p.con = 30, p.bri = 70;
    p.c1 = 3, p.adjust = 1, p.city = 255, p.hmin = -12.25f, p.hmax = 2000, p.hmoy = 512.3f;
    p.ObjDrive = "/dados/obj/";
    return p;
}

int Lines(const std::string& text) {
    int n = 0;
    for (size_t i = 0; (i = text.find("\r\n", i)) != std::string::npos; i += 2) ++n;
    return n;
}

std::string Dir(const std::string& name) {
    const std::string d = TempPath(name);
    QDir(QString::fromStdString(d)).removeRecursively();
    QDir().mkpath(QString::fromStdString(d));
    return d + "/";
}

// A picture window 200 x 100 with something drawn and its bitmap built.
frmPic* MakePicture(const PictureMembers& m) {
    frmPic* w = OpenPicture("", -1, false);
    static_cast<PictureMembers&>(*w) = m;
    w->Picture1->SetPictureSize(200, 100);
    w->Picture1->SetAutoRedraw(true);
    w->Picture1->Cls();
    w->Picture1->Line(10, 10, 150, 80, 0x000000FFu, lineflag::BoxFilled);
    w->PicSet();
    return w;
}

}  // namespace

TEST(SideFiles, NumberForms) {
    struct {
        float v;
        const char* plain;
        const char* blank;
    } cases[] = {{45.5f, "45.5", " 45.5"}, {-12.25f, "-12.25", "-12.25"}, {0, "0", " 0"},
                 {1e-5f, "1E-05", " 1E-05"}, {-43.16667f, "-43.16667", "-43.16667"},
                 {12345678.0f, "1.234568E+07", " 1.234568E+07"}, {0.0001f, "0.0001", " 0.0001"}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlainNumber(c.v), c.plain);
        EXPECT_EQ(SignedBlankNumber(c.v), c.blank);
    }
}

TEST(SideFiles, GeoreferenceFileByKind) {
    PictureMembers m = MapMembers();
    EXPECT_EQ(DatSideText(m),
              "1\r\n-44,-22\r\n-43,-22\r\n-43,-23\r\n-44,-23\r\nmapa.map\r\n5\r\n1200.5\r\n0\r\n335\r\n30\r\n70\r\n"
              "3\r\n1\r\n255\r\n-12.25\r\n2000\r\n512.3\r\n\"/dados/obj/\"\r\n");
    EXPECT_EQ(Lines(DatSideText(m)), 19);
    m.Pictype = 3;
    m.amplx = 1.5f, m.phi = 30, m.theta = -45, m.disto = 2, m.aper = 60, m.size = 800, m.ofx = 0.25f, m.ofy = -0.5f;
    m.w3 = 400, m.h3 = 300, m.q3 = 0.001f;
    EXPECT_EQ(DatSideText(m), "3\r\n-44,-22\r\n-43,-22\r\n-43,-23\r\n-44,-23\r\nmapa.map\r\n1.5\r\n30\r\n-45\r\n2\r\n60\r\n"
                              "800\r\n0.25\r\n-0.5\r\n400\r\n300\r\n0.001\r\n512.3\r\n");
    for (int16_t kind : {0, 2, 4}) {
        m.Pictype = kind;
        EXPECT_EQ(Lines(DatSideText(m)), 6);
    }
    // The object folder is a quoted field: a folder holding a quote would read back cut at it,
    // so it is refused like a path 1252 cannot hold.
    m = MapMembers();
    m.ObjDrive = "/dados/\"obj\"/";
    EXPECT_THROW(DatSideText(m), PathNotStorable);
}

TEST(SideFiles, CornerInformation) {
    PictureMembers m;
    m.lat1 = -(22 + 54 / 60.0f + 30 / 3600.0f);
    m.lon1 = -(43 + 10 / 60.0f + 12.6f / 3600.0f);
    m.lat3 = 10.5f;
    m.lon3 = 5.25f;
    AppTitle = "Vantrel";
    EXPECT_EQ(InfSideText(m, "area.bmp"), "22.54.50S, 043.10.21W\r\n10.30.00N, 005.15.00E\r\nVantrel - area\r\n");
    const std::string longName = "a_very_long_picture_name_for_the_title.bmp";
    const std::string inf = InfSideText(m, longName);
    EXPECT_EQ(inf.substr(inf.rfind("Vantrel")), "Vantrel - a_very_long_picture_\r\n");
}

TEST(SideFiles, TiePointsKmlAndTag) {
    PictureMembers m;
    m.lon1 = 10, m.lat1 = 45.5f, m.lon2 = 12, m.lat2 = 45.5f, m.lon3 = 12, m.lat3 = 44.5f, m.lon4 = 10, m.lat4 = 44.5f;
    EXPECT_EQ(GeoSideText(m, "a.tif", 200, 100),
              "#FILENAME\ta.tif\r\nURL\ta.tif\r\nTIEPOINT\t0\t0\t 10\t 45.5\r\nTIEPOINT\t199\t99\t 12\t 44.5\r\n");
    // Corner 1 is the centre of pixel (0, 0), corner 3 that of pixel (199, 99): a pixel spans
    // 2/199 by 1/99 degrees, and the box and the tie point lie half a pixel beyond the corners.
    EXPECT_EQ(KmlSideText(m, "a&b.tif", 200, 100),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
              "<GroundOverlay><name>a&amp;b.tif</name><color>88ffffff</color><Icon>\r\n"
              "<href>a&amp;b.tif</href>\r\n"
              "<viewBoundScale>0.75</viewBoundScale></Icon><LatLonBox>\r\n"
              "<north> 45.50505</north>\r\n<south> 44.49495</south>\r\n<east> 12.00502</east>\r\n"
              "<west> 9.994975</west>\r\n"
              "</LatLonBox></GroundOverlay></kml>\r\n");
    const std::string tag = TagSideText(m, 200, 100);
    EXPECT_EQ(tag,
              "Geotiff_Information:\r\nVersion: 1\r\nKey_Revision: 1.0\r\nTagged_Information:\r\n"
              "ModelTiepointTag (2,3):\r\n0    0     0\r\n 9.994975     45.50505     0\r\nModelPixelScaleTag (1,3):\r\n"
              " 0.01005025     0.01010101     0\r\nEnd_Of_Tags.\r\nKeyed_Information:\r\n"
              "GTModelTypeGeoKey (Short,1): ModelTypeGeographic\r\n"
              "GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\r\n"
              "GeographicTypeGeoKey (Short,1): GCS_WGS_84\r\n"
              "GeogAngularUnitsGeoKey (Short,1): Angular_Degree\r\nEnd_Of_Keys.\r\nEnd_Of_Geotiff.\r\n");
    EXPECT_EQ(Lines(tag), 17);
    // The world picture: 721 x 361 pixels centred from 180 W to 180 E and pole to pole, half a
    // degree each.
    PictureMembers world;
    world.lon1 = -180, world.lat1 = 90, world.lon2 = 180, world.lat2 = 90;
    world.lon3 = 180, world.lat3 = -90, world.lon4 = -180, world.lat4 = -90;
    const PictureEdges e = NorthUpEdges(world, 721, 361);
    EXPECT_EQ(e.pixelWidthDeg, 0.5);
    EXPECT_EQ(e.pixelHeightDeg, 0.5);
    EXPECT_EQ(e.westDeg, -180.25);
    EXPECT_EQ(e.northDeg, 90.25);
    EXPECT_EQ(e.eastDeg, 180.25);
    EXPECT_EQ(e.southDeg, -90.25);
    EXPECT_NE(TagSideText(world, 721, 361).find("\r\n-180.25     90.25     0\r\nModelPixelScaleTag (1,3):\r\n"
                                                " 0.5     0.5     0\r\n"),
              std::string::npos);
    // A picture one pixel wide or high has no pixel size to add.
    const PictureEdges dot = NorthUpEdges(m, 1, 1);
    EXPECT_EQ(dot.westDeg, 10);
    EXPECT_EQ(dot.northDeg, 45.5);
    EXPECT_TRUE(IsNorthUp(m));
    m.lat2 = 45.501f;
    EXPECT_FALSE(IsNorthUp(m));
}

TEST(SavePicture, MapPictureAsBmpWritesItsSideFiles) {
    PictureEnv env;
    const std::string d = Dir("save_bmp");
    frmPic* w = MakePicture(MapMembers());
    w->DimSig(99, 49, 2);
    SavePicture(*w, d + "area.bmp", false);
    for (const char* f : {"area.bmp", "area.sig", "area.dat", "area.inf", "area.geo", "area.kml"})
        EXPECT_TRUE(FileExists(d + f)) << f;
    EXPECT_FALSE(FileExists(d + "area.tag"));
    EXPECT_EQ(Lines(ReadFileBytes(d + "area.dat")), 19);
    EXPECT_NE(ReadFileBytes(d + "area.geo").find("TIEPOINT\t199\t99\t-43\t-23\r\n"), std::string::npos);
    EXPECT_EQ(w->filename, d + "area.bmp");
    EXPECT_EQ(w->Caption(), "..\\area.bmp");
    EXPECT_FALSE(w->PicIsNew);
    EXPECT_EQ(StatusText(), L("area.bmp foi gravado"));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // A second user save asks once, for the georeference side file; No stops before it.
    ScriptedUi().msgAnswers = {mb::No};
    std::remove((d + "area.kml").c_str());
    SavePicture(*w, d + "area.bmp", false);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts[0].text, L("Sobrescrever ") + d + "area.dat?");
    EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::YesNo + mb::Question);
    EXPECT_FALSE(FileExists(d + "area.kml"));
    // Unattended saves never ask and leave the caption and name alone.
    ScriptedUi().Clear();
    SavePicture(*w, d + "other.png", true);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(env.pngShown, 0);
    EXPECT_TRUE(FileExists(d + "other.png"));
    EXPECT_EQ(w->filename, d + "area.bmp");
}

TEST(SavePicture, DatOnlyRotatedAnd3D) {
    PictureEnv env;
    const std::string d = Dir("save_dat");
    PictureMembers m = MapMembers();
    m.lat2 = -21.999f;   // rotated: no KML
    frmPic* w = MakePicture(m);
    const std::string name = w->filename;
    SavePicture(*w, d + "only.dat", false);
    EXPECT_FALSE(FileExists(d + "only.bmp"));
    EXPECT_TRUE(FileExists(d + "only.dat"));
    EXPECT_TRUE(FileExists(d + "only.inf"));
    EXPECT_FALSE(FileExists(d + "only.kml"));
    EXPECT_EQ(w->filename, name);

    m.Pictype = 3;
    frmPic* v = MakePicture(m);
    SavePicture(*v, d + "view.png", true);
    EXPECT_EQ(Lines(ReadFileBytes(d + "view.dat")), 18);
    EXPECT_FALSE(FileExists(d + "view.inf"));
    EXPECT_FALSE(FileExists(d + "view.geo"));
}

TEST(SavePicture, UnknownExtensionAsksBeforeTheSideFiles) {
    PictureEnv env;
    const std::string d = Dir("save_xyz");
    frmPic* w = MakePicture(MapMembers());
    ScriptedUi().msgAnswers = {mb::No};
    SavePicture(*w, d + "pic.xyz", true);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), d + "pic.xyz imagem não reconhecida\r\nGravar arquivo .dat assim mesmo ?");
    EXPECT_FALSE(FileExists(d + "pic.dat"));
    ScriptedUi().msgAnswers = {mb::Yes};
    SavePicture(*w, d + "pic.xyz", true);
    EXPECT_TRUE(FileExists(d + "pic.dat"));
    EXPECT_FALSE(FileExists(d + "pic.xyz"));
}

TEST(SavePicture, ReopeningRestoresEveryMember) {
    PictureEnv env;
    const std::string d = Dir("save_roundtrip");
    PictureMembers m = MapMembers();
    frmPic* w = MakePicture(m);
    w->DimSig(20, 10, 10);
    w->Sig.SigHeader.SigUnit = 1;
    w->Sig.SigGrid.At(20, 10) = 555;
    SavePicture(*w, d + "trip.png", true);
    CloseAllPictures();

    frmPic* r = OpenPicture(d + "trip.png", 2, false);
    ASSERT_NE(r, nullptr);
    const PictureMembers& g = *r;
    EXPECT_EQ(g.Pictype, 1);
    EXPECT_EQ(g.Source, m.Source);
    EXPECT_EQ(g.ObjDrive, m.ObjDrive);
    const float want[] = {m.lon1, m.lat1, m.lon2, m.lat2, m.lon3, m.lat3, m.lon4, m.lat4, m.maxx, m.minx,
                          m.light, m.con, m.bri, m.hmin, m.hmax, m.hmoy};
    const float got[] = {g.lon1, g.lat1, g.lon2, g.lat2, g.lon3, g.lat3, g.lon4, g.lat4, g.maxx, g.minx,
                         g.light, g.con, g.bri, g.hmin, g.hmax, g.hmoy};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(g.Mapmode, m.Mapmode);
    EXPECT_EQ(g.c1, m.c1);
    EXPECT_EQ(g.adjust, m.adjust);
    EXPECT_EQ(g.city, m.city);
    EXPECT_EQ(r->Picture1->width(), 200);
    EXPECT_EQ(r->CurSig(205, 105), "-55.5dBm");
}

// gdalinfo -json on a file: its answer, and its diagnostics (warnings go to the error stream).
struct GdalInfo {
    QJsonObject info;
    std::string diagnostics;
    int exitCode = -1;
};

GdalInfo RunGdalInfo(const std::string& path) {
    GdalInfo g;
    QProcess p;
    p.start(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), PathToQ(path)});
    if (!p.waitForFinished(60000)) return g;
    g.exitCode = p.exitCode();
    g.diagnostics = p.readAllStandardError().toStdString();
    g.info = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return g;
}

TEST(SavePicture, ExportsOpenInGdalWithPixelCentresOnTheCorners) {
    PictureEnv env;
    ASSERT_FALSE(GeotifcpProgram().empty());
    // With the default save options (white transparent) a TIFF carries a transparency.
    PngWhiteTransparent = true;
    PngOptimizePalette = false;
    PngOpacity = 255;
    // One set for a reviewer: a map picture and the world map, each with its side files.
    const std::string d = ArtifactDir() + "/georeference/";
    QDir(PathToQ(d)).removeRecursively();
    QDir().mkpath(PathToQ(d));

    struct Case {
        const char* name;
        int width, height;
        float lon1, lat1, lon3, lat3;
    } cases[] = {
        {"mapa", 200, 100, 10, 45.5f, 12, 44.5f},
        {"mundo", 721, 361, -180, 90, 180, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureMembers m;
        m.Pictype = 1;
        m.lon1 = m.lon4 = c.lon1, m.lon2 = m.lon3 = c.lon3;
        m.lat1 = m.lat2 = c.lat1, m.lat3 = m.lat4 = c.lat3;
        frmPic* w = OpenPicture("", -1, false);
        static_cast<PictureMembers&>(*w) = m;
        w->Picture1->SetPictureSize(c.width, c.height);
        w->Picture1->SetAutoRedraw(true);
        w->Picture1->Cls();
        w->Picture1->Line(10, 10, 150, 80, 0x000000FFu, lineflag::BoxFilled);
        w->PicSet();
        const std::string tif = d + c.name + ".tif";
        ASSERT_TRUE(WriteFileBytes(LangToUtf8(d + c.name + "_geo.tif"), "stale"));
        SavePicture(*w, tif, true);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0);
        ASSERT_TRUE(FileExists(d + c.name + "_geo.tif")) << LangToUtf8(StatusText());

        const GdalInfo plain = RunGdalInfo(tif);
        ASSERT_EQ(plain.exitCode, 0) << plain.diagnostics;
        EXPECT_EQ(plain.diagnostics, "");  // a well-formed TIFF: no warning of any kind
        const QJsonArray bands = plain.info.value("bands").toArray();
        ASSERT_EQ(bands.size(), 4);
        EXPECT_EQ(bands[3].toObject().value("colorInterpretation").toString(), "Alpha");

        const double pixelW = (double(c.lon3) - c.lon1) / (c.width - 1);
        const double pixelH = (double(c.lat1) - c.lat3) / (c.height - 1);
        for (const std::string& file : {d + c.name + "_geo.tif", d + c.name + ".kml"}) {
            SCOPED_TRACE(LangToUtf8(file));
            const GdalInfo g = RunGdalInfo(file);
            ASSERT_EQ(g.exitCode, 0) << g.diagnostics;
            EXPECT_EQ(g.diagnostics, "");
            EXPECT_EQ(g.info.value("size").toArray()[0].toInt(), c.width);
            EXPECT_EQ(g.info.value("size").toArray()[1].toInt(), c.height);
            const QJsonArray gt = g.info.value("geoTransform").toArray();
            ASSERT_EQ(gt.size(), 6);
            EXPECT_NEAR(gt[1].toDouble(), pixelW, 1e-7);
            EXPECT_NEAR(gt[5].toDouble(), -pixelH, 1e-7);
            // Centre of pixel (0, 0) and of the last pixel.
            auto centre = [&](int x, int y) {
                return std::pair{gt[0].toDouble() + (x + 0.5) * gt[1].toDouble(),
                                 gt[3].toDouble() + (y + 0.5) * gt[5].toDouble()};
            };
            const auto [lon0, lat0] = centre(0, 0);
            const auto [lonN, latN] = centre(c.width - 1, c.height - 1);
            EXPECT_NEAR(lon0, c.lon1, 2e-5);
            EXPECT_NEAR(lat0, c.lat1, 2e-5);
            EXPECT_NEAR(lonN, c.lon3, 2e-5);
            EXPECT_NEAR(latN, c.lat3, 2e-5);
        }
        // The copy is an ordinary file like the other side files, not a private one.
        const QFile::Permissions kml = QFileInfo(PathToQ(d + c.name + ".kml")).permissions();
        EXPECT_EQ(QFileInfo(PathToQ(d + c.name + "_geo.tif")).permissions(), kml);
        EXPECT_TRUE(kml & QFileDevice::ReadOther);
        CloseAllPictures();
    }
}

TEST(SavePicture, KmlOfControlCharactersAndLongNamesIsWellFormed) {
    const std::string d = Dir("save_kml_names");
    PictureMembers m;
    m.lon1 = 10, m.lat1 = 45.5f, m.lon2 = 12, m.lat2 = 45.5f, m.lon3 = 12, m.lat3 = 44.5f, m.lon4 = 10, m.lat4 = 44.5f;
    const std::string names[] = {std::string("a\x01" "b\x1B" "c & <d>.tif"), std::string(10000, 'n') + ".tif",
                                 std::string("Área \x02 São Paulo.tif")};
    int i = 0;
    for (const std::string& name : names) {
        const std::string path = d + std::to_string(++i) + ".kml";
        ASSERT_TRUE(WriteFileBytes(path, KmlSideText(m, name, 200, 100)));
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QString::fromStdString(path)});
        ASSERT_TRUE(p.waitForFinished(30000));
        const std::string said = p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << said;
        EXPECT_EQ(said, "");
    }
}

TEST(SavePicture, FailingGeotifcpIsReported) {
    PictureEnv env;
    const std::string d = Dir("save_tif_fail");
    PictureMembers m;
    frmPic* w = MakePicture(m);   // a plain picture with zero corners is north-up too
    SetGeotifcpProgram("/bin/false");
    SavePicture(*w, d + "plain.tif", false);
    SetGeotifcpProgram("");
    EXPECT_TRUE(FileExists(d + "plain.kml"));
    EXPECT_TRUE(FileExists(d + "plain.tag"));
    EXPECT_FALSE(FileExists(d + "plain_geo.tif"));
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("Cópia GeoTIFF não gravada"), std::string::npos);
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Exclamation);
    EXPECT_EQ(env.pngShown, 1);   // the TIFF options were offered first
}

// True while a process of that id lives (a zombie left to a parent that does not reap counts as
// gone: it runs nothing).
bool ProcessAlive(const std::string& pidText) {
    const int pid = std::atoi(pidText.c_str());
    if (pid <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A .tif saved over an old "_geo.tif": a geotifcp that fails in any way leaves the old copy
// byte-identical, one message names the cause, no temporary file stays and nothing it started
// runs on; a working one (the real geotifcp of the system) replaces it. The stand-ins that exit 0
// write what a real geotifcp wrote (a GeoTIFF made first by the system's geotifcp): half of it,
// nothing, or the picture without its keys.
TEST(SavePicture, GeotifcpCopyReplacesTheOldOneOnlyWhenComplete) {
    PictureEnv env;
    if (QStandardPaths::findExecutable(QStringLiteral("geotifcp")).isEmpty()) GTEST_SKIP() << "no geotifcp";
    const std::string tools = Dir("geotifcp_tools") + "Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(tools));
    auto script = [&tools](const std::string& name, const std::string& body, bool executable) {
        const std::string path = tools + name;
        EXPECT_TRUE(WriteFileBytes(path, "#!/bin/sh\n" + body));
        QFile::setPermissions(QString::fromStdString(path),
                              executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    };
    // A real GeoTIFF of the picture, by the system's geotifcp.
    const std::string realDir = Dir("geotifcp_real");
    {
        PictureMembers m;
        frmPic* w = MakePicture(m);
        SavePicture(*w, realDir + "plain.tif", true);
        w->close();
    }
    const std::string real = ReadFileBytes(realDir + "plain_geo.tif");
    ASSERT_GT(real.size(), 1000u) << LangToUtf8(StatusText());
    EXPECT_EQ(GeoTiffCopyProblem(realDir + "plain_geo.tif", 200, 100), "");
    const std::string realPath = tools + "real_geo.tif";
    ASSERT_TRUE(WriteFileBytes(realPath, real));
    const std::string half = std::to_string(real.size() / 2);
    const std::string pidFile = tools + "pid";

    const struct Case {
        const char* what;
        std::string program;
        int limitMs;
        std::string cause;  // in the message
        int stopAfterYields = 0;  // Stop pressed after that many event rounds (0: never)
    } cases[] = {
        {"exit 3 after binary output", script("fail3", "printf 'bad\\001\\377\\033[2J tag'\nexit 3\n", true), 0,
         "geotifcp terminou com erro 3: bad"},
        {"outlives its limit", script("hang", "echo $$ > \"" + pidFile + "\"\nexec sleep 30\n", true), 300,
         "geotifcp não terminou"},
        {"stopped while it hangs", tools + "hang", 0, "geotifcp interrompido pelo usuário", 5},
        {"not executable", script("noexec", "exit 0\n", false), 0, LangToUtf8(SystemErrorText(EACCES))},
        {"missing", tools + "absent-geotifcp", 0, LangToUtf8(SystemErrorText(ENOENT))},
        {"writes half a file then fails", script("half", "printf II > \"$4\"\nexit 1\n", true), 0,
         "geotifcp terminou com erro 1"},
        {"half a GeoTIFF, exit 0", script("half0", "head -c " + half + " \"" + realPath + "\" > \"$4\"\nexit 0\n", true),
         0, "arquivo incompleto"},
        {"no file, exit 0", script("nofile", "exit 0\n", true), 0, "nenhum arquivo gravado"},
        {"the picture without its keys, exit 0", script("nokeys", "cp \"$3\" \"$4\"\nexit 0\n", true), 0,
         "a cópia não tem as chaves GeoTIFF"},
        {"a child left behind, exit 0",
         script("child", "(sleep 30; cp \"" + realPath + "\" \"$4\") &\necho $! > \"" + pidFile + "\"\nexit 0\n", true),
         0, "nenhum arquivo gravado"},
    };
    const std::string old = std::string("old copy \0\x01\xFF bytes", 19);
    // A folder holding an old copy, and a picture to save there.
    auto prepare = [&old](const std::string& d) {
        QDir().mkpath(QString::fromStdString(d));
        EXPECT_TRUE(WriteFileBytes(d + "plain_geo.tif", old));
        ScriptedUi().Clear();
        PictureMembers m;
        return MakePicture(m);
    };
    auto noTemporary = [](const std::string& d) {
        return QDir(QString::fromStdString(d)).entryList({QStringLiteral(".vngeo*")}, QDir::Files | QDir::Hidden).isEmpty();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(pidFile));
        const std::string d = Dir("save_tif_keep") + "ÇÃÕ/";
        frmPic* w = prepare(d);
        SetGeotifcpProgram(c.program);
        SetGeotifcpTimeLimit(c.limitMs);
        int yields = 0;
        ScriptedUi().yieldAction = [&] {
            if (c.stopAfterYields > 0 && ++yields == c.stopAfterYields) StopTask();
        };
        SavePicture(*w, d + "plain.tif", false);
        ScriptedUi().yieldAction = nullptr;
        SetGeotifcpProgram("");
        SetGeotifcpTimeLimit(0);
        EXPECT_TRUE(FileExists(d + "plain.tif"));
        EXPECT_EQ(ReadFileBytes(d + "plain_geo.tif"), old);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        const std::string said = ScriptedUi().LastMessageUtf8();
        EXPECT_NE(said.find("Cópia GeoTIFF não gravada"), std::string::npos) << said;
        EXPECT_NE(said.find("ÇÃÕ/plain_geo.tif"), std::string::npos) << said;
        EXPECT_NE(said.find(c.cause), std::string::npos) << said;
        for (char ch : said) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\r' && ch != '\n') << said;
        // The status tells the failure, not that the picture's copy was written.
        EXPECT_EQ(LangToUtf8(StatusText()).rfind("Cópia GeoTIFF não gravada", 0), 0u) << LangToUtf8(StatusText());
        EXPECT_EQ(BusyState, 0);
        EXPECT_TRUE(noTemporary(d));
        // A killed process goes once the system has delivered the signal.
        QElapsedTimer gone;
        gone.start();
        while (ProcessAlive(ReadFileBytes(pidFile)) && gone.elapsed() < 3000) QThread::msleep(10);
        EXPECT_FALSE(ProcessAlive(ReadFileBytes(pidFile))) << "a process of the stand-in runs on";
        w->close();
    }

    // The system's geotifcp replaces the old copy with a GeoTIFF, and the status says the picture
    // was written.
    const std::string d = Dir("save_tif_replace") + "joão/";
    frmPic* w = prepare(d);
    SavePicture(*w, d + "plain.tif", false);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    const std::string copy = ReadFileBytes(d + "plain_geo.tif");
    ASSERT_GE(copy.size(), 4u);
    const std::string magic = copy.substr(0, 4);
    EXPECT_TRUE(magic == std::string("II*\0", 4) || magic == std::string("MM\0*", 4));
    EXPECT_NE(copy, old);
    EXPECT_EQ(GeoTiffCopyProblem(d + "plain_geo.tif", 200, 100), "");
    EXPECT_EQ(LangToUtf8(StatusText()), "plain.tif foi gravado");
    EXPECT_TRUE(noTemporary(d));
    w->close();
}

// While geotifcp hangs the windows keep working: the stand-in ends only once a timer of 10 ms
// has fired 20 times during the wait (it waits for a file that the 20th tick writes), so a wait
// that held the window's events back would run into the time limit instead; the network drawn
// on the pictures stays (the wait is a task that clears nothing).
TEST(SavePicture, TheWindowKeepsWorkingWhileGeotifcpHangs) {
    PictureEnv env;
    const std::string tools = Dir("geotifcp_hang") + "Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(tools));
    const std::string program = tools + "hang", release = tools + "release";
    QFile::remove(QString::fromStdString(release));
    ASSERT_TRUE(WriteFileBytes(program, "#!/bin/sh\nwhile [ ! -e \"" + release + "\" ]; do sleep 0.01; done\nexit 5\n"));
    QFile::setPermissions(QString::fromStdString(program), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::string d = Dir("save_tif_hang");
    PictureMembers m;
    frmPic* w = MakePicture(m);
    int overlaysCleared = 0;
    SetClearOverlaysHook([&overlaysCleared] { ++overlaysCleared; });
    constexpr int kTicks = 20;
    int fired = 0;
    QTimer tick;
    tick.setInterval(10);
    // Counted while the wait runs (the picture and its side files are written before it).
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (BusyState != kOutsideProgramTask) return;
        if (++fired == kTicks) WriteFileBytes(release, "");
    });
    tick.start();
    bool stopShown = false;
    ScriptedUi().yieldAction = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        stopShown = stopShown || BusyState == kOutsideProgramTask;
    };
    SetGeotifcpProgram(program);
    SetGeotifcpTimeLimit(120000);  // only bounds the wait: the ticks end it
    SavePicture(*w, d + "plain.tif", false);
    SetGeotifcpProgram("");
    SetGeotifcpTimeLimit(0);
    ScriptedUi().yieldAction = nullptr;
    SetClearOverlaysHook(nullptr);
    tick.stop();
    EXPECT_TRUE(stopShown) << "a long task while it waits";
    EXPECT_GE(fired, kTicks);
    EXPECT_EQ(overlaysCleared, 0);
    EXPECT_EQ(BusyState, 0);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("geotifcp terminou com erro 5"), std::string::npos)
        << ScriptedUi().LastMessageUtf8();
    w->close();
}

// The TIFF reader's verdicts on the files an independent producer wrote: gdal_translate's GeoTIFF
// (whole, each truncation, the plain TIFF without keys) and bytes that are no TIFF.
TEST(SavePicture, TiffFactsOfGdalFilesAndTheirTruncations) {
    if (QStandardPaths::findExecutable(QStringLiteral("gdal_translate")).isEmpty()) GTEST_SKIP() << "no GDAL";
    const std::string d = Dir("tiff_facts") + "Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(d));
    // A 30 x 20 GeoTIFF made by GDAL from an ASCII grid.
    std::string grid = "ncols 30\nnrows 20\nxllcorner -44\nyllcorner -23\ncellsize 0.05\n";
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 30; ++c) grid += std::to_string(r * 30 + c) + " ";
        grid += "\n";
    }
    ASSERT_TRUE(WriteFileBytes(d + "grade.asc", grid));
    // GDAL's layouts: strips, tiles, compressions, big-endian, one plane a band.
    const QStringList geo{QStringLiteral("-a_srs"), QStringLiteral("EPSG:4326")};
    auto co = [](const char* option) { return QStringList{QStringLiteral("-co"), QString::fromLatin1(option)}; };
    const QStringList byte{QStringLiteral("-ot"), QStringLiteral("Byte")};
    const QStringList threeBands{QStringLiteral("-b"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("1"),
                                 QStringLiteral("-b"), QStringLiteral("1")};
    const std::vector<std::pair<const char*, QStringList>> layouts = {
        {"geo.tif", geo},
        {"tiles.tif", geo + co("TILED=YES") + co("BLOCKXSIZE=16") + co("BLOCKYSIZE=16")},
        {"strips.tif", geo + co("BLOCKYSIZE=3")},
        {"deflate.tif", geo + co("COMPRESS=DEFLATE")},
        {"lzw.tif", geo + co("COMPRESS=LZW") + co("BLOCKYSIZE=7")},
        {"packbits.tif", geo + co("COMPRESS=PACKBITS")},
        {"jpeg.tif", geo + byte + co("COMPRESS=JPEG") + co("TILED=YES") + co("BLOCKXSIZE=16") + co("BLOCKYSIZE=16")},
        {"big.tif", geo + co("ENDIANNESS=BIG") + co("BLOCKYSIZE=5")},
        {"bands.tif", geo + byte + threeBands + co("INTERLEAVE=BAND") + co("BLOCKYSIZE=4")},
        {"plain.tif", co("PROFILE=BASELINE")},
    };
    for (const auto& [name, options] : layouts) {
        QProcess p;
        p.start(QStringLiteral("gdal_translate"), QStringList{QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("GTiff")} + options +
                                                     QStringList{QString::fromStdString(d + "grade.asc"), QString::fromStdString(d + name)});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << name << ": " << p.readAllStandardError().toStdString();
    }
    for (const auto& [name, options] : layouts) {
        if (std::string(name) == "plain.tif") continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(GeoTiffCopyProblem(d + name, 30, 20), "");
        EXPECT_NE(GeoTiffCopyProblem(d + name, 31, 20), "") << "another size";
        const std::string whole = ReadFileBytes(d + name);
        // Every cut of the file (in steps, and its last byte) is refused.
        int refused = 0, cuts = 0;
        for (size_t n = 0; n < whole.size(); n += std::max<size_t>(1, whole.size() / 97)) {
            ASSERT_TRUE(WriteFileBytes(d + "cut.tif", whole.substr(0, n)));
            ++cuts;
            refused += GeoTiffCopyProblem(d + "cut.tif", 30, 20) != "";
        }
        ASSERT_TRUE(WriteFileBytes(d + "cut.tif", whole.substr(0, whole.size() - 1)));
        ++cuts;
        refused += GeoTiffCopyProblem(d + "cut.tif", 30, 20) != "";
        EXPECT_EQ(refused, cuts);
    }
    EXPECT_EQ(LangToUtf8(GeoTiffCopyProblem(d + "plain.tif", 30, 20)), "a cópia não tem as chaves GeoTIFF");
    const TiffFacts plain = ReadTiffFacts(d + "plain.tif");
    EXPECT_EQ(plain.width, 30);
    EXPECT_EQ(plain.height, 20);
    EXPECT_FALSE(plain.geoKeys);
    EXPECT_EQ(LangToUtf8(GeoTiffCopyProblem(d + "grade.asc", 30, 20)), "não é um arquivo TIFF");
}

// A map picture saved into folders with accents and opened again: the picture, its side files and
// its georeference; the second save asks "Sobrescrever"; an object folder 1252 cannot hold is
// refused with a message before any side file is written.
TEST(SavePicture, AccentedFoldersRoundTrip) {
    PictureEnv env;
    for (const std::string name : {"Área de Trabalho", "joão", "São Paulo", "ÇÃÕ", "plain"}) {
        SCOPED_TRACE(name);
        ScriptedUi().Clear();
        const std::string d = Dir(name);
        PictureMembers m = MapMembers();
        m.ObjDrive = d + "Objetos/";
        frmPic* w = MakePicture(m);
        const std::string path = d + "Mapa " + name + ".bmp";
        SavePicture(*w, path, false);
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        for (const char* ext : {"bmp", "dat", "inf", "geo", "kml"})
            EXPECT_TRUE(IsFile(d + "Mapa " + name + "." + ext)) << ext;
        EXPECT_EQ(w->filename, path);
        EXPECT_EQ(LangToUtf8(w->Caption()), "..\\Mapa " + name + ".bmp");
        // The .geo names the picture in 1252 text; the KML in UTF-8.
        EXPECT_NE(ReadFileBytes(d + "Mapa " + name + ".geo").find("#FILENAME\t" + *PathToFileText("Mapa " + name + ".bmp")),
                  std::string::npos);
        EXPECT_NE(ReadFileBytes(d + "Mapa " + name + ".kml").find("<href>Mapa " + name + ".bmp</href>"), std::string::npos);

        // The second save asks before the side files are replaced.
        ScriptedUi().msgAnswers = {mb::Yes};
        SavePicture(*w, path, false);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].text), "Sobrescrever " + d + "Mapa " + name + ".dat?");

        CloseAllPictures();
        frmPic* r = OpenPicture(path, 2, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->filename, path);
        EXPECT_EQ(r->Pictype, 1);
        EXPECT_EQ(r->ObjDrive, d + "Objetos/");
        EXPECT_EQ(r->lon1, m.lon1);
        EXPECT_EQ(r->lat3, m.lat3);
        EXPECT_EQ(r->Picture1->width(), 200);
        CloseAllPictures();
    }

    ScriptedUi().Clear();
    const std::string d = Dir("refused");
    PictureMembers m = MapMembers();
    m.ObjDrive = "/dados/路径/";
    frmPic* w = MakePicture(m);
    SavePicture(*w, d + "mapa.bmp", false);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_NE(ScriptedUi().LastMessageUtf8().find("/dados/"), std::string::npos) << ScriptedUi().LastMessageUtf8();
    EXPECT_FALSE(FileExists(d + "mapa.dat"));
    EXPECT_FALSE(FileExists(d + "mapa.geo"));
}
