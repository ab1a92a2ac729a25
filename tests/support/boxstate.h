#pragma once
// The picture and the drawing state (draw mode, pen style, width, current position, fill colour)
// a run leaves in a picture box, to compare two runs of the same painting.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <string>

#include "toolkit/picturebox.h"

namespace vantrel::test {

struct BoxState {
    QImage picture;
    int mode = 0, style = 0, width = 0;
    double x = 0, y = 0;
    uint32_t fill = 0;

    static BoxState Of(PictureBox& b) {
        BoxState s;
        s.picture = b.image().copy();
        s.mode = b.DrawMode();
        s.style = b.DrawStyle();
        s.width = b.DrawWidth();
        s.x = b.CurrentX();
        s.y = b.CurrentY();
        s.fill = b.FillColor();
        return s;
    }
    bool operator==(const BoxState& o) const {
        return picture == o.picture && mode == o.mode && style == o.style && width == o.width && x == o.x &&
               y == o.y && fill == o.fill;
    }
};

// got equals want field by field; what names the run in the failures.
inline void ExpectSameBox(const BoxState& got, const BoxState& want, const std::string& what) {
    EXPECT_TRUE(got.picture == want.picture) << what << ": the picture";
    EXPECT_EQ(got.mode, want.mode) << what;
    EXPECT_EQ(got.style, want.style) << what;
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.fill, want.fill) << what;
}

}  // namespace vantrel::test
