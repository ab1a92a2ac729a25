// Numbers in the files the program writes keep the system's regional format when the program
// sets Portuguese as Qt's default locale for its dialogs: a CSV network and an exported path
// profile are byte for byte the same before and after, under LANG=C.UTF-8 (".") and
// LANG=pt_BR.UTF-8 (","). Each system locale runs in a child process of this test program, since
// Qt reads the system's locale once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <string>

#include "core/oldsem.h"
#include "link/exportprofile.h"
#include "link/linkdetails.h"
#include "linkfixture.h"
#include "network/netcsv.h"
#include "network/nettables.h"
#include "testsupport.h"

namespace vantrel {
namespace {

int32_t StubLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    test::PackInto(test::LinearPathLoss(profile, pathLoss, rec, 80, 0.5), rec);
    return 0;
}

// The CSV network and the profile file written into folder, their bytes one after the other.
std::string WriteBoth(const std::string& folder, const std::string& tag) {
    PictureBox box;
    box.resize(685, 193);
    ComputeLinkDetails(box, 1, 2, 1);
    const std::string profile = folder + "/perfil " + tag + ".txt";
    EXPECT_TRUE(ExportProfileToFile(profile, 1, 2, 1, "Enlace"));
    // The CSV set as the save writes it, with the separator the save asks for and the regional point.
    const CsvNetworkFiles csv = SerializeCsvNetwork(TheNetwork, CsvNetworkExtras{}, folder + "/rede.csv", ';', CsvDecimalPoint());
    return csv.main + csv.network + csv.unit + csv.system + csv.netData + "\n--\n" + test::ReadFileBytes(profile);
}

// The child's part: both files before and after Portuguese became the default locale.
TEST(RegionalNumbers, ChildWritesTheSameFilesBeforeAndAfterTheDialogLocale) {
    const char* expected = std::getenv("VANTREL_REGIONAL_CHILD");
    if (!expected) GTEST_SKIP() << "runs as the child of FilesKeepTheSystemsFormat";
    test::DefaultLinkSettings();
    SetLRnewOverride(&StubLRnew);
    test::MakeMap(601, 60, [](int x, int) { return 100 + (x * 37) % 90; }, [](int x, int) { return x < 200 ? 2 : 12; });
    test::TwoUnitNetwork(450);
    test::PlaceUnit(1, 100, 300);
    test::PlaceUnit(2, 300, 300);
    const std::string folder = test::TempDir() + "/Área de Trabalho";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const QLocale saved;
    const std::string before = WriteBoth(folder, "antes");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const std::string after = WriteBoth(folder, "depois");
    QLocale::setDefault(saved);
    EXPECT_EQ(before, after);
    // The system's separator, whatever the default: in the profile's distances ("0000.000").
    EXPECT_NE(after.find(std::string("0000") + expected + "000\t"), std::string::npos);
    SetLRnewOverride(nullptr);
}

TEST(RegionalNumbers, FilesKeepTheSystemsFormat) {
    if (std::getenv("VANTREL_REGIONAL_CHILD")) GTEST_SKIP();
    for (const auto& [lang, point] : {std::pair{"C.UTF-8", "."}, std::pair{"pt_BR.UTF-8", ","}}) {
        SCOPED_TRACE(lang);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANGUAGE"}) env.remove(QString::fromUtf8(name));
        env.insert(QStringLiteral("LANG"), QString::fromUtf8(lang));
        env.insert(QStringLiteral("VANTREL_REGIONAL_CHILD"), QString::fromUtf8(point));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RegionalNumbers.ChildWritesTheSameFilesBeforeAndAfterTheDialogLocale")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const std::string out = p.readAllStandardOutput().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace vantrel
