// The lowest and highest cell under the picture or a selection when it lies on the grid's last
// column or last row (the north-east edges): the search reaches both bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "../pictures/pichost.h"
#include "selectionscope.h"
#include "pictools/selectiontools.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

TEST(FindLowPeakEdges, CellsOnTheLastColumnAndTheLastRowAreFound) {
    struct Case {
        const char* what;
        int x, y;          // the one cell of another altitude
        bool lowest;
        bool selection;    // a selection over the north-east quarter, reaching past the picture
    };
    const Case cases[] = {
        {"highest in the last column", 40, 12, false, false},
        {"lowest in the last column", 40, 3, true, false},
        {"highest in the last row", 17, 30, false, false},
        {"lowest in the last row", 2, 30, true, false},
        {"highest in the last column and row", 40, 30, false, false},
        {"lowest in the last column and row", 40, 30, true, false},
        {"highest in the last column, selected", 40, 20, false, true},
        {"lowest in the last row, selected", 33, 30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SelectionScope s;
        ElevGrid.At(c.x, c.y) = static_cast<int16_t>(c.lowest ? 100 : 900);
        if (c.selection) {
            ShapeControl& sel = s.pic->Shape2();
            sel.left = 25, sel.top = 0, sel.width = 40, sel.height = 15, sel.visible = true;
        }
        FindLowPeak(s.pic, c.lowest);
        EXPECT_EQ(s.NearestCursorCell(), std::make_pair(c.x, c.y));
    }
}

}  // namespace
}  // namespace vantrel
