// A job failed in this run for a tile or an antenna pattern it lacked: settled while its cause
// stays, begun again by the next process once it is there (put in, replaced) or its line changed,
// whatever the run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

#include "core/paths.h"
#include "coverage/jobfile.h"
#include "network/antenna.h"
#include "terrain/srtmextract.h"
#include "testsupport.h"

namespace vantrel {
namespace {

// A job of the study as ReadCoverageJob reads its line: the picture, the tile folder, a range.
CoverageJob StudyJob(const std::string& folder, const std::string& srtm, const std::string& range = "5",
                     const std::string& antenna = "omni.ant") {
    std::vector<std::string> fields(26);
    fields[1] = folder + "falta.png";
    fields[3] = antenna;
    fields[10] = "-22.5";
    fields[11] = "-43";
    fields[12] = "100";
    fields[13] = range;
    fields[15] = srtm;
    return ReadCoverageJob(fields, folder + "jobs.txt", "/programa/");
}

// The log the job left when it failed for the tile (or its antenna pattern), in the run "r 1".
std::string FailedLog(const CoverageJob& job) {
    const std::string lacks = IsIsotropicAntennaName(job.antenna)
                                  ? JobLacksLine("tile S23W043", SrtmTileState(job.srtmFolder, "S23W043"))
                                  : JobLacksLine("antenna " + job.antenna, FileStateText(AntennaPatternPath(job.antenna)));
    return "BEGIN\t1\r\nRUN\tr 1\r\nLINE\t" + JobLineDigest(job) + "\r\n" + lacks + "\r\nERROR\tmissing\r\n";
}

TEST(JobCause, AFailedJobIsBegunAgainOnceItsCauseIsGone) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/causa/";
    const std::string srtm = folder + "srtm/";
    QDir().mkpath(PathToQ(srtm));
    const std::string log = folder + "falta.log", tile = srtm + "S23W043.hgt";
    // A whole flat tile, over whatever is there.
    const auto putTile = [&tile] { ASSERT_TRUE(test::WriteFileBytes(tile, test::Srtm3Tile([](int, int) -> int16_t { return 300; }))); };
    struct Row {
        const char* what;
        // Writes the state the next process finds: the tile folder, the log's lines, the line.
        std::function<std::string(const CoverageJob& job)> before;
        std::string range;  // the job's line as the next process reads it
        JobClaim claim;
        std::string antenna = "omni.ant";
    };
    const std::string antennaFolder = AntennaFolder;
    struct Restore {
        const std::string& folder;
        ~Restore() { AntennaFolder = folder; }
    } restore{antennaFolder};
    AntennaFolder = folder + "antenas/";
    QDir().mkpath(PathToQ(AntennaFolder));
    const std::string pattern = AntennaFolder + "Yagi.ant";
    const std::vector<Row> rows = {
        {"the tile still missing", [](const CoverageJob& job) { return FailedLog(job); }, "5", JobClaim::FailedHere},
        {"the tile put in",
         [&](const CoverageJob& job) {
             const std::string text = FailedLog(job);
             putTile();
             return text;
         },
         "5", JobClaim::Restarted},
        {"a short tile still as it was",
         [&](const CoverageJob& job) {
             test::WriteFileBytes(tile, "curto");
             return FailedLog(job);
         },
         "5", JobClaim::FailedHere},
        {"the short tile replaced",
         [&](const CoverageJob& job) {
             test::WriteFileBytes(tile, "curto");
             const std::string text = FailedLog(job);
             putTile();
             return text;
         },
         "5", JobClaim::Restarted},
        {"its line changed", [](const CoverageJob& job) { return FailedLog(job); }, "7", JobClaim::Restarted},
        {"an older log naming no cause",
         [](const CoverageJob&) { return std::string("BEGIN\t1\r\nRUN\tr 1\r\nERROR\tmissing tiles S23W043\r\n"); }, "5",
         JobClaim::FailedHere},
        {"a cause of a kind this process does not know",
         [&](const CoverageJob& job) {
             putTile();
             return "BEGIN\t1\r\nRUN\tr 1\r\nLINE\t" + JobLineDigest(job) + "\r\nLACKS\tantena x.ant\tnone\r\nERROR\tx\r\n";
         },
         "5", JobClaim::FailedHere},
        {"the antenna pattern still missing", [](const CoverageJob& job) { return FailedLog(job); }, "5",
         JobClaim::FailedHere, "yagi.ant"},
        {"the antenna pattern put in",
         [&](const CoverageJob& job) {
             const std::string text = FailedLog(job);
             test::WriteFileBytes(pattern, "0 0\r\n");
             return text;
         },
         "5", JobClaim::Restarted, "yagi.ant"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const std::string& p : {log, log + ".1", tile, pattern}) QFile::remove(PathToQ(p));
        ASSERT_TRUE(test::WriteFileBytes(log, r.before(StudyJob(folder, srtm, "5", r.antenna))));
        const CoverageJob now = StudyJob(folder, srtm, r.range, r.antenna);
        JobLog held;
        std::string why;
        EXPECT_EQ(ClaimJobLog(log, "BEGIN\t2\r\nRUN\tr 1", held, why, folder + "falta.png", "r 1",
                              [&now](const std::string& text) { return JobCauseGone(text, now); }),
                  r.claim);
        EXPECT_EQ(QFileInfo::exists(PathToQ(log + ".1")), r.claim == JobClaim::Restarted) << "moved aside once";
    }
}

// What the tile folder holds of a tile: nothing, its files by name, length and time, and the
// state changes with any of them.
TEST(JobCause, ATilesStateIsWhatTheFolderHoldsOfIt) {
    const std::string srtm = test::TempDir() + "/Área de Trabalho/estado/";
    QDir().mkpath(PathToQ(srtm + "S23"));
    EXPECT_EQ(SrtmTileState(srtm, "S23W043"), "");
    EXPECT_FALSE(FileStatesReadable(""));
    test::WriteFileBytes(srtm + "S23/s23w043.HGT", "curto");
    const std::string shortTile = SrtmTileState(srtm, "S23W043");
    EXPECT_EQ(shortTile.rfind("s23w043.HGT 5 ", 0), 0u) << shortTile;
    EXPECT_TRUE(FileStatesReadable(shortTile));
    test::WriteFlatSrtm3Tile(srtm + "S23W043.hgt.zip", 300);
    const std::string two = SrtmTileState(srtm, "S23W043");
    EXPECT_NE(two, shortTile);
    EXPECT_NE(two.find(";S23W043.hgt.zip "), std::string::npos) << two;
    EXPECT_FALSE(FileStatesReadable("S23W043.hgt 2884802 1 unreadable"));
}

}  // namespace
}  // namespace vantrel
