// The city picker over cities.dat: header and longitude sign, skipped lines, order, pick and OK.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>

#include "core/busy.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "terrain/elevmap.h"
#include "terrain/frmCity.h"
#include "testsupport.h"

namespace vantrel {
namespace {

class CityPicker : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = test::TempDir() + "/citypicker/";
        test::WriteFileBytes(folder_ + "placeholder", "");
        QFile::remove(QString::fromStdString(folder_ + "cities.dat"));
        SetProgramFolder(folder_);
        MapHeaderCopy = MapHeaderRecord{};
        BusyState = 0;
        test::ScriptedUi().Clear();
    }
    void TearDown() override { SetProgramFolder(""); }

    void WriteCities(const std::string& bytes) { ASSERT_TRUE(test::WriteFileBytes(folder_ + "cities.dat", bytes)); }

    // Clicks the entry whose name (before the blanks) is name; false when it is not listed.
    static bool Pick(frmCity& w, const std::string& name) {
        for (int i = 0; i < w.List1->count(); ++i) {
            if (w.Entry(i).rfind(name + "  ", 0) == 0) {
                w.List1->setCurrentRow(i);
                return true;
            }
        }
        return false;
    }

    std::string folder_;
};

TEST_F(CityPicker, LongitudeSignFollowsTheHeaderLine) {
    struct Case {
        const char* what;
        const char* file;
        float lon;
    };
    const Case cases[] = {
        {"no header: west positive", "0,-10.9,47.9,Cidade,0\r\n", -47.9f},
        {"header, any case", "vANTREL labels\r\n0,-10.9,47.9,Cidade,0\r\n", 47.9f},
        {"header as a whole line of fields", "Vantrel,x,y\n0,-10.9,47.9,Cidade\n", 47.9f},
        {"header after the first city", "0,1,2,Primeira\nVantrel Labels\n0,-10.9,47.9,Cidade\n", -47.9f},
        {"header, two decimals", "Vantrel Labels\n0,-10.9,47.95,Cidade,0", 47.95f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteCities(c.file);
        frmCity w;
        ASSERT_TRUE(Pick(w, "Cidade"));
        EXPECT_FLOAT_EQ(w.CityLon, c.lon);
        EXPECT_FLOAT_EQ(w.CityLat, -10.9f);
        EXPECT_EQ(w.CityName, "Cidade");
        w.Command3_Click();
        EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLon, c.lon);
        EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLat, -10.9f);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
}

TEST_F(CityPicker, ListEntryLayoutAndSkippedLines) {
    // Short lines (the header among them) are skipped; a quoted name keeps its comma; a
    // non-numeric latitude is listed as written and read as 0; a non-numeric longitude gives 0.
    WriteCities("Vantrel Labels\n"
                "0,1,2\n"
                "\n"
                "0,-23.5,-46.6,\"Sao Paulo, SP\",0\n"
                "0,norte,10,Sem Latitude\n"
                "0,5,leste,Sem Longitude\n");
    frmCity w;
    ASSERT_EQ(w.List1->count(), 3);
    EXPECT_EQ(LangToUtf8(FromQ(w.Label1->text())), "3 entradas");
    EXPECT_EQ(w.Entry(0), "Sao Paulo, SP" + std::string(100, ' ') + "\t-23.5\t-46.6");
    EXPECT_EQ(w.Entry(1), "Sem Latitude" + std::string(100, ' ') + "\tnorte\t10");
    EXPECT_EQ(w.Entry(2), "Sem Longitude" + std::string(100, ' ') + "\t5\t0");

    ASSERT_TRUE(Pick(w, "Sem Latitude"));
    EXPECT_FLOAT_EQ(w.CityLat, 0.f);
    EXPECT_FLOAT_EQ(w.CityLon, 10.f);
    ASSERT_TRUE(Pick(w, "Sao Paulo, SP"));
    const std::string label = LangToUtf8(FromQ(w.Label1->text()));
    EXPECT_EQ(label.rfind("Sao Paulo, SP\n23°30'00\"S 046°36'00\"O\n", 0), 0u) << label;
}

TEST_F(CityPicker, SortsWithoutRegardToCase) {
    WriteCities(L("0,-15.8,47.9,brasília\n0,-10.9,37.1,Aracaju\n0,-3.1,60.0,Manaus\n0,-8.0,34.9,recife\n"));
    frmCity w;
    ASSERT_EQ(w.List1->count(), 4);
    EXPECT_EQ(w.Entry(0).substr(0, 7), "Aracaju");
    EXPECT_EQ(w.Entry(1).substr(0, 8), L("brasília"));
    EXPECT_EQ(w.Entry(2).substr(0, 6), "Manaus");
    EXPECT_EQ(w.Entry(3).substr(0, 6), "recife");
}

TEST_F(CityPicker, OkWithoutPickSetsTheOriginAndCancelChangesNothing) {
    WriteCities("0,-10.9,37.1,Aracaju\n");
    MapHeaderCopy.MapCenterLon = 12;
    MapHeaderCopy.MapCenterLat = 34;
    {
        frmCity w;
        w.Command4_Click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLon, 12.f);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLat, 34.f);
    frmCity w;
    w.Command3_Click();
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLon, 0.f);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLat, 0.f);
}

TEST_F(CityPicker, NoFileGivesAnEmptyListAndLeavesTheBusyState) {
    frmCity w;
    EXPECT_EQ(w.List1->count(), 0);
    EXPECT_EQ(LangToUtf8(FromQ(w.Label1->text())), "0 entradas");
    EXPECT_EQ(BusyState, 0);
    // A task that runs while the picker loads is not cancelled by it.
    BusyState = 5;
    frmCity again;
    EXPECT_EQ(BusyState, 5);
    BusyState = 0;
}

TEST_F(CityPicker, ShippedCityList) {
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    frmCity w;
    ASSERT_GT(w.List1->count(), 100);
    EXPECT_EQ(LangToUtf8(FromQ(w.Label1->text())), std::to_string(w.List1->count()) + " entradas");
    ASSERT_TRUE(Pick(w, "Buenos Aires"));
    EXPECT_FLOAT_EQ(w.CityLat, -34.61315f);  // GeoNames' position, as cities.dat writes it
    EXPECT_FLOAT_EQ(w.CityLon, -58.37723f);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QString::fromStdString(test::ArtifactDir() + "/frmCity.png")));
}

}  // namespace
}  // namespace vantrel
