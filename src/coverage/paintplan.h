// A radial's painting as the coverages' workers plan it: runs over the radial's three span lists
// (0: the fills, then the two kinds of outline) in the order of drawing the radial primitive by
// primitive, which the user-interface thread hands to PictureBox::GdiPaintSpanRuns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/picturebox.h"

namespace vantrel {

struct RadialPaintPlan {
    struct Run {
        uint8_t source;  // the span list: 0, 1 or 2
        int mode;
        size_t from, count;
    };
    std::vector<Run> runs;
    size_t paintSpans = 0;  // spans in `runs`
    size_t filled = 0;      // fills planned so far (list 0 from its start)

    void Clear() {
        runs.clear();
        paintSpans = 0;
        filled = 0;
    }
    void Add(uint8_t source, int mode, size_t from, size_t count) {
        if (count == 0) return;
        runs.push_back({source, mode, from, count});
        paintSpans += count;
    }
    // The fills up to upTo in list 0 that are not planned yet.
    void FillsUpTo(size_t upTo, int mode) {
        if (upTo > filled) Add(0, mode, filled, upTo - filled);
        filled = std::max(filled, upTo);
    }
    // The planned runs onto out, over the radial's lists.
    void AppendTo(const std::vector<RasterSpan>& list0, const std::vector<RasterSpan>& list1,
                  const std::vector<RasterSpan>& list2, std::vector<PictureBox::SpanRun>& out) const {
        for (const Run& r : runs) {
            const std::vector<RasterSpan>& from = r.source == 0 ? list0 : r.source == 1 ? list1 : list2;
            out.push_back({from.data() + r.from, r.count, r.mode});
        }
    }
};

}  // namespace vantrel
