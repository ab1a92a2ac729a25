// A batch job whose outputs are partly there. A picture without its log skips the job: nothing is
// computed, the picture stays as it was, and the run completes. A finished log without its picture
// (the picture removed since) did not leave what the job makes: the log goes aside and the job is
// done again, so that after a run that ends 0 every picture of the file is there. (A log without
// END, an interrupted run, is redone the same way: test_jobfile.cpp.)
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <map>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/supportlib.h"
#include "core/paths.h"
#include "core/text.h"
#include "coverage/jobfile.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A polar job line over -22.5, -43.5 (range 10 km at 100 m) saving picture.
std::string JobLine(const std::string& picture, const std::string& srtm) {
    const std::map<int, std::string> f = {{1, picture}, {2, "100"},    {3, "omni.ant"}, {4, "0"},    {5, "0"},
                                          {6, "30"},    {7, "50"},     {8, "2"},        {9, "450"},  {10, "-22.5"},
                                          {11, "-43.5"}, {12, "100"},  {13, "10"},      {14, "00C000"}, {15, srtm},
                                          {23, "90"}};
    std::string line;
    for (int i = 1; i <= 25; ++i) {
        if (i > 1) line += '\t';
        if (auto it = f.find(i); it != f.end()) line += it->second;
    }
    return line + "\r\n";
}

}  // namespace

namespace {

// A folder with a flat S23W044 tile (300 m) beside it, in an accented folder.
std::string FlatTileFolder() {
    const std::string srtm = TempDir() + "/Área de Trabalho/srtm plano saídas/";
    WriteFlatSrtm3Tile(srtm + "S23W044.hgt", 300);
    return srtm;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(RunJobFileOutputs, AFinishedLogWithoutItsPictureIsDoneAgain) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    PictureEnv env;
    const std::string folder = TempDir() + "/Área de Trabalho/saídas refeitas/";
    QDir().mkpath(PathToQ(folder));
    SetProgramFolder(OwnProgramFolder());
    ScriptedUi().Clear();
    const std::string finished = "BEGIN\t1\t12-16-2026\t09:00:00\r\nSRTM path\t/nada\r\nEND\t1\t12-16-2026\t09:01:00\r\n";
    ASSERT_TRUE(WriteFileBytes(folder + "cobertura.log", finished));
    const std::string jobs = folder + "lote.txt";
    ASSERT_TRUE(WriteFileBytes(jobs, JobLine("cobertura.png", FlatTileFolder())));
    JobRunHost host;
    EXPECT_EQ(RunJobFile(jobs, host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(ReadFileBytes(folder + "cobertura.log.1"), finished) << "the old log kept aside";
    const std::string log = ReadFileBytes(folder + "cobertura.log");
    EXPECT_EQ(log.rfind("RESTART\t", 0), 0u) << log;
    EXPECT_NE(log.find("\tcobertura.log.1\r\nBEGIN\t"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "END\t"), 1) << log;
    EXPECT_TRUE(QFileInfo::exists(PathToQ(folder + "cobertura.png"))) << "the picture is back";
    // Done now: a further run leaves everything as it is.
    EXPECT_EQ(RunJobFile(jobs, host), 0) << ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(ReadFileBytes(folder + "cobertura.log"), log);
    EXPECT_FALSE(QFileInfo::exists(PathToQ(folder + "cobertura.log.2")));
    BusyState = 0;
    InitNetTables(1, 2, 1);
    SetProgramFolder("");
}

TEST(RunJobFileOutputs, APictureWithoutItsLogOrAFinishedLogWithItsPictureSkipsTheJob) {
    struct Case {
        const char* what;
        bool log, picture;  // which output is there before the run
    };
    const Case cases[] = {{"a finished log and its picture", true, true}, {"picture only", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureEnv env;
        static int run = 0;
        const std::string folder = TempDir() + "/Área de Trabalho/saídas " + std::to_string(++run) + "/";
        QDir().mkpath(PathToQ(folder));
        SetProgramFolder(OwnProgramFolder());
        ScriptedUi().Clear();
        const std::string log = "BEGIN\t1\t12-16-2026\t09:00:00\r\nSRTM path\t/nada\r\nEND\t12-16-2026\t09:01:00\r\n";
        if (c.log) {
            ASSERT_TRUE(WriteFileBytes(folder + "cobertura.log", log));
        }
        if (c.picture) {
            ASSERT_TRUE(WriteFileBytes(folder + "cobertura.png", "not a real picture"));
        }
        const std::string jobs = folder + "lote.txt";
        ASSERT_TRUE(WriteFileBytes(jobs, JobLine("cobertura.png", folder + "srtm/")));
        int computed = 0;
        JobRunHost host;
        host.cartesianCoverage = [&computed] {
            ++computed;
            return true;
        };
        EXPECT_EQ(RunJobFile(jobs, host), 0) << ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(computed, 0);
        if (c.log)
            EXPECT_EQ(ReadFileBytes(folder + "cobertura.log"), log);
        else
            EXPECT_FALSE(QFileInfo::exists(PathToQ(folder + "cobertura.log"))) << "no log begun";
        EXPECT_EQ(ReadFileBytes(folder + "cobertura.png"), "not a real picture");
        EXPECT_FALSE(QFileInfo::exists(PathToQ(folder + "cobertura.log.1"))) << "nothing moved aside";
        EXPECT_FALSE(QFileInfo::exists(PathToQ(folder + "cobertura.dat"))) << "no side file";
        BusyState = 0;
        InitNetTables(1, 2, 1);
        SetProgramFolder("");
    }
}
