// The coordinate entry on the working copy of the map parameters: OK writes its centre and sets
// BusyState to 1; Cancel and Esc leave both.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include "core/busy.h"
#include "geo/frmDMS.h"
#include "toolkit/modalrunner.h"
#include "terrain/coordentry.h"
#include "terrain/elevmap.h"
#include "toolkit/controls.h"

using namespace vantrel;

// One global modal runner is swapped three times, for Cancel, Esc and OK in turn. The OK case
// comes last because it is the one that changes the copy and BusyState.
TEST(CoordinateEntry, OkWritesTheCentreAndMarksBusyCancelLeavesBoth) {
    MapHeaderCopy = MapHeaderRecord{};
    // These degrees and the typed -40.25 are exact in binary floating point, so plain equality
    // holds below.
    MapHeaderCopy.MapCenterLon = -46.5f;
    MapHeaderCopy.MapCenterLat = -23.5f;
    MapHeaderCopy.MapSizeKm = 50;
    BusyState = 0;
    float seenLon = 0, seenLat = 0;
    // Runs in place of the dialog's modal loop, inside EditMapCopyCentre. It captures locals by
    // reference, so it must not stay installed after the test. The unchecked cast relies on the
    // dialog being a frmDMS.
    SetModalRunner([&](QDialog& d) {
        auto& w = static_cast<frmDMS&>(d);
        seenLon = w.lon;
        seenLat = w.lat;
        SetText(w.Text3(0), std::string("-40.25"));
        w.Command4->click();
        return d.result();
    });
    EXPECT_FALSE(EditMapCopyCentre(nullptr));
    EXPECT_EQ(seenLon, -46.5f) << "the window opens on the exchange fields";
    EXPECT_EQ(seenLat, -23.5f);
    EXPECT_EQ(MapHeaderCopy.MapCenterLon, -46.5f);
    EXPECT_EQ(BusyState, 0);

    SetModalRunner([](QDialog& d) {
        auto& w = static_cast<frmDMS&>(d);
        SetText(w.Text3(0), std::string("-40.25"));
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        return d.result();
    });
    EXPECT_FALSE(EditMapCopyCentre(nullptr));
    EXPECT_EQ(MapHeaderCopy.MapCenterLon, -46.5f);
    EXPECT_EQ(BusyState, 0);

    SetModalRunner([](QDialog& d) {
        auto& w = static_cast<frmDMS&>(d);
        SetText(w.Text3(0), std::string("-40.25"));
        // -1e999 overflows a double, so the latitude stays -23.5 while the longitude typed beside
        // it is still taken.
        SetText(w.Text3(1), std::string("-1e999"));
        w.Command3->click();
        return d.result();
    });
    EXPECT_TRUE(EditMapCopyCentre(nullptr));
    EXPECT_EQ(MapHeaderCopy.MapCenterLon, -40.25f);
    EXPECT_EQ(MapHeaderCopy.MapCenterLat, -23.5f) << "a box without a finite number keeps its coordinate";
    EXPECT_EQ(MapHeaderCopy.MapSizeKm, 50) << "only the two exchange fields change";
    EXPECT_EQ(BusyState, 1);
    // Both are globals that later tests would inherit.
    BusyState = 0;
    SetModalRunner(nullptr);
}
