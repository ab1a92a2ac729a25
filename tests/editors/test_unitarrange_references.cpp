// Every unit reference of the unit window's copy follows its unit when the list is reordered: the
// link ends, the cartesian coverage's mobile and the GPS unit, for a move down, a move up and the
// sort by name.
#include <gtest/gtest.h>

#include "core/helpers.h"
#include "core/text.h"
#include "editors/unitarrange.h"
#include "editors/unitedit.h"
#include "network/nettables.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// Five units named E, D, C, B, A (the sort turns the order round); every reference names unit
// `named`, CurrentUnit is `current`.
UnitEdit FiveUnits(int16_t named, int16_t current) {
    InitNetTables(1, 5, 1);
    for (int u = 1; u <= 5; ++u) Units[size_t(u)].Name = FixedWidthText(std::string(1, char('F' - u)), UnitNameWidth);
    UnitEdit e = TakeUnitEdit();
    e.CurrentUnit = current;
    e.LinkUnitA = e.LinkUnitB = e.GPSunit = e.CombMobile = named;
    return e;
}

}  // namespace

TEST(UnitArrangeReferences, EveryReferenceTakesItsUnitsNewNumber) {
    struct Case {
        const char* what;
        int mode;         // 1 sort, 2 down, 3 up
        int16_t current;  // the unit moved (modes 2 and 3)
        int16_t named;    // the unit every reference names
        int16_t renamed;  // its number afterwards
    };
    const Case cases[] = {
        {"move down: the unit moved", 2, 2, 2, 3},
        {"move down: the unit it traded places with", 2, 2, 3, 2},
        {"move down: a unit that stays", 2, 2, 5, 5},
        {"move up: the unit moved", 3, 4, 4, 3},
        {"move up: the unit it traded places with", 3, 4, 3, 4},
        {"sort: the first becomes the last", 1, 1, 1, 5},
        {"sort: the fourth becomes the second", 1, 1, 4, 2},
        {"sort: the middle one stays", 1, 1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnitEdit e = FiveUnits(c.named, c.current);
        ASSERT_TRUE(ArrangeUnitEdit(e, c.mode));
        EXPECT_EQ(e.LinkUnitA, c.renamed);
        EXPECT_EQ(e.LinkUnitB, c.renamed);
        EXPECT_EQ(e.CombMobile, c.renamed);
        EXPECT_EQ(e.GPSunit, c.renamed);
        EXPECT_EQ(TrimText(e.Tables.Units[size_t(c.renamed)].Name), std::string(1, char('F' - c.named)));
    }
}

TEST(UnitArrangeReferences, NoUnitAndUnitsOutsideTheTableStay) {
    for (int16_t outside : {int16_t(0), int16_t(6), int16_t(-1)}) {
        SCOPED_TRACE(outside);
        UnitEdit e = FiveUnits(outside, 2);
        ASSERT_TRUE(ArrangeUnitEdit(e, 2));
        EXPECT_EQ(e.LinkUnitA, outside);
        EXPECT_EQ(e.LinkUnitB, outside);
        EXPECT_EQ(e.CombMobile, outside);
        EXPECT_EQ(e.GPSunit, outside);
    }
}
