#pragma once
// The cell runner of the grid coverages (cartesian, interference, best sites): the rows of a grid
// of picture cells are computed on worker threads, each thread with a propagation context of its
// own, and handed to the user-interface thread one row at a time in row order, where the caller
// merges, paints and reports them; the threads go on past a row that is slow to come. A computation only reads the run's inputs and writes its own
// row of the caller's storage, so every thread count gives the same result; progress, pause and
// Stop stay in the row callback on the user-interface thread (core/parallel.h).
#include <cstdint>
#include <functional>
#include <vector>

#include "link/linkbudget.h"

namespace vantrel {

class frmPic;
class PictureBox;

// The selection rectangle of a grid coverage, whole pixels: a point is outside when x < left,
// x >= right, y < top or y >= bottom. Off: nothing is outside.
struct CellSelection {
    bool on = false;
    double left = 0, right = 0, top = 0, bottom = 0;
    bool OutsideX(double x) const { return on && (x < left || x >= right); }
    bool OutsideY(double y) const { return on && (y < top || y >= bottom); }
};
// The picture's selection rectangle Shape2 (left, left + width, top, top + height) when on.
CellSelection PictureSelection(frmPic& pic, bool on);
// The drawing state of a grid coverage's box: line width 1, solid fill; solid: copy pen and a
// solid outline, else mask pen (colours ANDed into the map) and no outline.
void SetCellPen(PictureBox& box, bool solid);
// The box back to the copy pen and a solid outline (every way out of a grid coverage).
void ResetCellPen(PictureBox& box);

// Scratch space of one computing thread, made once per run: the propagation context the profile
// builder and the Longley-Rice call work on.
struct CellScratch {
    PropagationBuffers buf;
};

// What a run of the cell runner came to.
struct CellRunOutcome {
    int rowsShown = 0;     // rows handed to rowDone that it returned true for
    bool failed = false;   // a row computation threw (that row and later ones are not shown)
    double doneSeconds = 0;  // time the calling thread spent in rowDone
    int workers = 0;         // threads that computed at least one piece
};

// Threads of a run: CoverageThreads (coverage/polar.h) when it is above 0, else every core.
int CellRunnerThreads();

// Computes rows 0 .. rows - 1 with computeRow(row, scratch) on up to CellRunnerThreads() threads
// (the calling thread one of them); rowDone(row) runs on the calling thread for each row in order
// once it is computed, and ends the run when it returns false. computeRow must only read shared
// state and write the row's own storage; an exception from it ends the run (failed). Scratch
// spaces are made before the first row and reused: no allocation per cell or row.
CellRunOutcome RunCellRows(int rows, const std::function<void(int row, CellScratch& scratch)>& computeRow,
                           const std::function<bool(int row)>& rowDone);
// The same with each row computed in `parts` pieces (computePart(row, part, scratch), part 0 ..
// parts - 1, each writing only its own storage): rowDone(row) once all of them are done. Shorter
// pieces leave less for the last threads of a run to finish alone.
CellRunOutcome RunCellRowParts(int rows, int parts,
                               const std::function<void(int row, int part, CellScratch& scratch)>& computePart,
                               const std::function<bool(int row)>& rowDone);
// Columns of part `part` of `parts` over columns 0 .. columns - 1: [first, end).
inline void CellRowPart(int columns, int parts, int part, int& first, int& end) {
    first = static_cast<int>(static_cast<int64_t>(columns) * part / parts);
    end = static_cast<int>(static_cast<int64_t>(columns) * (part + 1) / parts);
}
// Parts a row of `columns` cells is computed in: up to 4, at least 64 cells each.
inline int CellRowParts(int columns) { return columns >= 256 ? 4 : columns >= 128 ? 2 : 1; }
// What a row's parts (outcome[first .. first + parts - 1], in column order) met together: failed
// when one failed, the first refusal in column order, as one pass along the row would meet them.
inline ModelOutcome MergedRowOutcome(const std::vector<ModelOutcome>& outcome, size_t first, int parts) {
    ModelOutcome o;
    for (int part = 0; part < parts; ++part) {
        const ModelOutcome& p = outcome[first + static_cast<size_t>(part)];
        o.failed = o.failed || p.failed;
        if (o.refusal == 0) o.refusal = p.refusal;
    }
    return o;
}

}  // namespace vantrel
