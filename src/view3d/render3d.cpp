#include "view3d/render3d.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/parallel.h"
#include "core/rawvector.h"
#include "core/settings.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "view3d/mappicture.h"
#include "view3d/view3d.h"
#include "view3d/viewunit.h"

namespace vantrel {

double PaintOrder::Progress(int outer, int W, int H) const {
    if (rowsOuter) return outerStep < 0 ? double(W) * (H - outer) : double(W) * outer;
    return outerStep < 0 ? double(W - outer) * H : double(outer) * H;
}

int PaintOrder::Steps() const { return std::abs(outerLast - outerFirst) + 1; }
int PaintOrder::InnerCount() const { return std::abs(innerLast - innerFirst) + 1; }

int PaintOrder::Outer(int step) const {
    if (!fromNadir) return outerFirst + step * outerStep;
    const int north = outerLast - nadirRow;  // rows above the nadir's (outerLast = H - 1)
    return step < north ? outerLast - step : step - north;
}

int PaintOrder::Inner(int n) const {
    if (!fromNadir) return innerFirst + n * innerStep;
    return n < nadirCol ? n : innerLast - (n - nadirCol);
}

double PaintOrder::ProgressAfter(int step, int W, int H) const {
    if (!fromNadir) return Progress(Outer(step), W, H);
    return double(W) * (step + 1);
}

PaintOrder PaintOrderForEye(float theta, const Projection3D& p, int W, int H) {
    // The eye stands eyeDist from the grid centre against the line of sight.
    const double col = p.midCol - double(p.eyeDist) * p.depthEast;
    const double row = p.midRow + double(p.eyeDist) * p.depthSouth;
    if (!(col >= 0 && col <= W && row >= 0 && row <= H) || W < 1 || H < 1) return PaintOrderFor(theta, W, H);
    PaintOrder o;
    o.fromNadir = true;
    o.rowsOuter = true;
    // All rows and all columns, in the order Outer and Inner give.
    o.outerFirst = 0, o.outerLast = H - 1, o.outerStep = 1;
    o.innerFirst = 0, o.innerLast = W - 1, o.innerStep = 1;
    o.nadirCol = std::clamp(static_cast<int>(std::floor(col)), 0, W - 1);
    o.nadirRow = std::clamp(static_cast<int>(std::floor(row)), 0, H - 1);
    return o;
}

PaintOrder PaintOrderFor(float theta, int W, int H) {
    PaintOrder o;
    // The outer loop: rows (north to south or back) or columns (east to west or back); the
    // inner loop the other way round, both from the far side of the map.
    auto outer = [&](bool rows, bool down) {
        o.rowsOuter = rows;
        const int last = (rows ? H : W) - 1;
        o.outerFirst = down ? last : 0;
        o.outerLast = down ? 0 : last;
        o.outerStep = down ? -1 : 1;
    };
    auto inner = [&](bool down) {
        const int last = (o.rowsOuter ? W : H) - 1;
        o.innerFirst = down ? last : 0;
        o.innerLast = down ? 0 : last;
        o.innerStep = down ? -1 : 1;
    };
    if (theta < 45) {
        outer(true, true), inner(true);
    } else if (theta < 90) {
        outer(false, true), inner(true);
    } else if (theta < 135) {
        outer(false, true), inner(false);
    } else if (theta < 180) {
        outer(true, false), inner(true);
    } else if (theta < 225) {
        outer(true, false), inner(false);
    } else if (theta < 270) {
        outer(false, false), inner(false);
    } else if (theta < 315) {
        outer(false, false), inner(true);
    } else {
        outer(true, true), inner(false);
    }
    return o;
}

namespace {

constexpr uint32_t kGrey = VbRgb(128, 128, 128);
// Cells of an outer step worked out together by one thread.
constexpr int kCellsPerPiece = 256;
// Bands of the picture a thread at least, and picture rows a band at most: the cells of a block
// crowd into a few rows of the picture (far rows of the map above all), so bands are kept thin
// enough that those rows too are shared among the threads.
constexpr int kBandsPerThread = 4;
constexpr int kRowsPerBand = 8;
// Time between two event rounds while a block of cells is worked out.
constexpr auto kEventInterval = std::chrono::milliseconds(10);
// Cells a block of outer steps holds at least (but its last step), so that the threads meet
// seldom enough: a thread the system puts aside holds the others up only at a meeting.
constexpr int64_t kCellsPerBlock = 65536;

// What the workers read: copies, so that nothing the user interface does while the painting lets
// events through reaches them.
struct CellSource {
    int W = 0, H = 0;
    RawVector<int16_t> elev;     // (W + 1) x (H + 1), row by row from the south
    PixelBuffer texture;
    Projection3D proj;
    float At(int j, int i) const { return elev[static_cast<size_t>(i) * static_cast<size_t>(W + 1) + j]; }
};

// One cell ready to paint: its four corners in picture pixels and its colour (kept small: a block's
// cells go from the threads that work them out to those that paint them).
struct CellQuad {
    QPoint pts[4];
    QRgb colour;
    int Top() const { return std::min(std::min(pts[0].y(), pts[1].y()), std::min(pts[2].y(), pts[3].y())); }
    int Bottom() const { return std::max(std::max(pts[0].y(), pts[1].y()), std::max(pts[2].y(), pts[3].y())); }
};

// The cells of one piece of an outer step, in painting order; failed: they could not be held
// (out of memory), painting stops before them. One to a cache line: neighbouring pieces are
// worked out by different threads at once.
struct alignas(64) PieceCells {
    std::vector<CellQuad> quads;
    int top = 0, bottom = -1;  // the picture rows the quads span (none: bottom < top)
    // The quads each band of the picture meets, in painting order: for band b of band0 .. band1,
    // bandQuads[bandFirst[b - band0] .. bandFirst[b - band0 + 1] - 1] index `quads`.
    int band0 = 0, band1 = -1;
    std::vector<uint32_t> bandFirst, bandQuads, cursor;
    bool failed = false;
};

// A thread's scratch spans, one to a cache line: the vector's own fields change with every cell.
struct alignas(64) SlotSpans {
    std::vector<RasterSpan> spans;
};

// How the picture's rows are cut into bands: band b holds rows b * rowsPerBand up to the next
// band's first row (the last band ends at the picture's last row).
struct BandCut {
    int height = 1, rowsPerBand = 1;
};

// Works out the cells first .. first + count - 1 (in painting order) of the outer step `outer`.
// The colour is the texture pixel of the cell's south-west grid point (row 1 of the picture is
// the north edge), clamped to the texture's last column and row, so that a map picture a pixel
// short of the grid still colours every cell.
void WorkOutPiece(const CellSource& src, PaintOrder order, BandCut cut, int outer, int first, int count,
                  PieceCells& out) {
    // Filled in locals, and the order, the cut and the projection taken as copies, so that the
    // thread keeps its own cache lines while it works (the order lives on the calling thread's
    // stack, beside what that thread writes as it hands out the work).
    const Projection3D proj = src.proj;
    std::vector<CellQuad> quads;
    std::vector<uint32_t> bandFirst, bandQuads, cursor;
    quads.swap(out.quads);
    bandFirst.swap(out.bandFirst);
    bandQuads.swap(out.bandQuads);
    cursor.swap(out.cursor);
    quads.clear();
    quads.reserve(static_cast<size_t>(count));
    bandFirst.clear();
    bandQuads.clear();
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    int band0 = 0, band1 = -1;
    bool failed = false;
    try {
        const int tw = src.texture.Width(), th = src.texture.Height();
        for (int n = first; n < first + count; ++n) {
            const int inner = order.Inner(n);
            const int j = order.rowsOuter ? inner : outer;
            const int i = order.rowsOuter ? outer : inner;
            const int tx = std::clamp(j + 1, 1, tw), ty = std::clamp(src.H - i + 1, 1, th);
            Pixel3D p[4];
            if (!Project3D(proj, float(j), float(i), src.At(j, i), p[0])) continue;
            if (!Project3D(proj, float(j + 1), float(i), src.At(j + 1, i), p[1])) continue;
            if (!Project3D(proj, float(j + 1), float(i + 1), src.At(j + 1, i + 1), p[2])) continue;
            if (!Project3D(proj, float(j), float(i + 1), src.At(j, i + 1), p[3])) continue;
            CellQuad q;
            q.colour = 0xff000000u | (src.texture(tx, ty) & 0x00ffffffu);
            for (int k = 0; k < 4; ++k) q.pts[k] = QPoint(p[k].x, p[k].y);
            top = std::min(top, q.Top());
            bottom = std::max(bottom, q.Bottom());
            quads.push_back(q);
        }
        // Each quad under every band its rows (within the picture) meet, in order.
        const int rows = cut.rowsPerBand, last = cut.height - 1;
        if (std::max(top, 0) <= std::min(bottom, last)) {
            band0 = std::max(top, 0) / rows;
            band1 = std::min(bottom, last) / rows;
            bandFirst.assign(static_cast<size_t>(band1 - band0) + 2, 0);
            for (const CellQuad& q : quads) {
                const int lo = std::max(q.Top(), 0), hi = std::min(q.Bottom(), last);
                for (int b = lo / rows; lo <= hi && b <= hi / rows; ++b) ++bandFirst[static_cast<size_t>(b - band0) + 1];
            }
            for (size_t b = 1; b < bandFirst.size(); ++b) bandFirst[b] += bandFirst[b - 1];
            bandQuads.resize(bandFirst.back());
            cursor.assign(bandFirst.begin(), bandFirst.end() - 1);
            for (size_t k = 0; k < quads.size(); ++k) {
                const int lo = std::max(quads[k].Top(), 0), hi = std::min(quads[k].Bottom(), last);
                for (int b = lo / rows; lo <= hi && b <= hi / rows; ++b)
                    bandQuads[cursor[static_cast<size_t>(b - band0)]++] = static_cast<uint32_t>(k);
            }
        }
    } catch (...) {
        failed = true;
    }
    out.quads.swap(quads);
    out.bandFirst.swap(bandFirst);
    out.bandQuads.swap(bandQuads);
    out.cursor.swap(cursor);
    out.top = top;
    out.bottom = bottom;
    out.band0 = band0;
    out.band1 = band1;
    out.failed = failed;
}

// Paints the cells of pieces[0 .. count - 1] that meet band `band` (picture rows y0 .. y1), in
// painting order, into the RGB32 pixels at bits; false when the spans could not be held.
bool PaintBand(const std::vector<PieceCells>& pieces, size_t count, int band, uchar* bits, qsizetype bytesPerLine,
               int width, int y0, int y1, std::vector<RasterSpan>& spans) {
    try {
        const QRect clip(0, y0, width, y1 - y0 + 1);
        for (size_t k = 0; k < count; ++k) {
            const PieceCells& piece = pieces[k];
            if (band < piece.band0 || band > piece.band1) continue;
            const size_t b = static_cast<size_t>(band - piece.band0);
            for (uint32_t n = piece.bandFirst[b]; n < piece.bandFirst[b + 1]; ++n) {
                const CellQuad& q = piece.quads[piece.bandQuads[n]];
                spans.clear();
                PolygonFillSpans(q.pts, 4, clip, q.colour, spans);
                for (const RasterSpan& s : spans) {
                    auto* row = reinterpret_cast<uint32_t*>(bits + bytesPerLine * s.y);
                    std::fill(row + s.x0, row + s.x1 + 1, s.colour);
                }
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

void FailWithoutPicture() {
    EndTask();
    SetStatusText(L("Nenhuma imagem 2D válida"));
}

// True when a picture of width x height pixels can be made: sides 1 .. MaxPixelSide and memory
// for the box's bitmap and the window's picture made from it.
bool PictureSizeFits(int width, int height) {
    if (width < 1 || height < 1 || width > MaxPixelSide || height > MaxPixelSide) return false;
    // The box's bitmap and the window's picture made from it, both of this size.
    const QImage probe(width, height, QImage::Format_RGB32);
    if (probe.isNull()) return false;
    const QImage second(width, height, QImage::Format_RGB32);
    return !second.isNull();
}

}  // namespace

void Draw3DPicture(frmPic* redraw) {
    const int width = View3D.width, height = View3D.height;
    if (!PictureSizeFits(width, height)) {
        LangMsgBox(L("Memória insuficiente") + "\r\n" + std::to_string(width) + " x " + std::to_string(height),
                   mb::Exclamation | mb::OKOnly);
        return;
    }
    QPointer<frmPic> texture = CurrentPicture.data();
    QPointer<frmPic> target;
    if (New3DPicture) {
        ++Pic3DCount;
        target = OpenPicture("", -1, false);
        if (!target) {
            EndTask();
            return;
        }
        target->Source = L("Imagem 3D");
        target->filename = "Img3D" + std::to_string(Pic3DCount) + "." + GetSettingValue("PicExt", "bmp");
        target->SetCaption(GetPathFileName(target->filename));
    } else {
        target = redraw ? redraw : ActivePicture();
        if (!target || !target->Picture1) {
            EndTask();
            return;
        }
    }

    // The window takes its kind and size; no task runs meanwhile.
    BusyState = -1;
    target->Pictype = pictype::View3D;
    target->Picture1->SetPictureSize(width, height);
    LayoutPictureWindow(*target);
    if (New3DPicture && target) FitWindowToPicture(*target);
    if (!target || target->Picture1->image().size() != QSize(width, height)) {
        FailWithoutPicture();
        return;
    }
    BusyState = 0;

    const TaskBegin begun = BeginTask(7);
    if (begun.refused()) return;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    TaskTotal = static_cast<float>(double(std::max(W, 0)) * std::max(H, 0));
    View3D.size = MapHeader.MapSizeKm;
    View3D.hmoy = MapHeader.MapMeanElev;
    Set3DParams(true);

    // A clean grey picture.
    target->PicLoad("");
    if (!target) return EndTask();
    PictureBox& box = *target->Picture1;
    box.SetPictureSize(width, height);
    box.ScalePixels();
    box.SetAutoRedraw(true);
    box.SetDrawMode(draw::CopyPen);
    box.SetDrawWidth(1);
    box.SetForeColor(0);
    box.SetFillStyle(draw::FillSolid);
    box.SetFillColor(kGrey);
    box.SetDrawStyle(draw::TransparentPen);
    box.setHidden(false);
    {
        // The whole picture grey, rows on all cores.
        // (A picture of another size fails below, where the cells are painted.)
        QImage& picture = box.image();
        if (picture.size() == QSize(width, height)) {
            uchar* bits = picture.bits();
            const qsizetype bytesPerLine = picture.bytesPerLine();
            const QRgb grey = qRgb(128, 128, 128);
            RunChunks(static_cast<size_t>(height), std::max<size_t>(1, (size_t{1} << 16) / static_cast<size_t>(width)),
                      [&](size_t from, size_t to) {
                          for (size_t y = from; y < to; ++y) {
                              auto* row = reinterpret_cast<uint32_t*>(bits + bytesPerLine * static_cast<qsizetype>(y));
                              std::fill(row, row + width, grey);
                          }
                      });
        }
    }
    box.Refresh();
    DoEvents();
    if (!target) return EndTask();

    // What the picture was drawn with, for its side file and for placing positions on it.
    target->lon1 = MapCorners.lon1, target->lat1 = MapCorners.lat1;
    target->lon2 = MapCorners.lon2, target->lat2 = MapCorners.lat2;
    target->lon3 = MapCorners.lon3, target->lat3 = MapCorners.lat3;
    target->lon4 = MapCorners.lon4, target->lat4 = MapCorners.lat4;
    StoreView3D(*target);
    target->w3 = static_cast<float>(W);
    target->h3 = static_cast<float>(H);
    target->q3 = Proj3D.heightScale;

    auto src = std::make_unique<CellSource>();
    if (!texture || !BitmapToPixels(GroundTexture(*texture), src->texture) || W < 1 || H < 1) return FailWithoutPicture();
    src->W = W;
    src->H = H;
    src->elev.resize(static_cast<size_t>(W + 1) * static_cast<size_t>(H + 1));
    RunChunks(src->elev.size(), size_t{1} << 18, [&](size_t from, size_t to) {
        std::copy(ElevGrid.Data() + from, ElevGrid.Data() + to, src->elev.begin() + static_cast<ptrdiff_t>(from));
    });
    src->proj = Proj3D;

    // The painting goes by blocks of outer steps, each ending at an outer index that is a multiple
    // of 10 (where the picture is refreshed and progress reported) once it holds kCellsPerBlock
    // cells, or at the last step. A block's cells are worked out on all cores, piece by piece;
    // horizontal bands of the picture are painted at once, one thread to a band, each applying
    // the block's cells in painting order clipped to its rows: the same pixels as one thread
    // painting cell after cell. The two go in one run of the threads: the bands of a block are
    // painted while the next block's cells are worked out, so the threads meet once a block.
    // Over the grid the eye sees cells on every side of its nadir: they are painted outward from it.
    const PaintOrder order = PaintOrderForEye(View3D.theta, src->proj, W, H);
    const int steps = order.Steps();
    const int inner = order.InnerCount();
    const int piecesPerStep = (inner + kCellsPerPiece - 1) / kCellsPerPiece;
    auto outerIndex = [&](int step) { return order.Outer(step); };
    // The largest block: enough steps for kCellsPerBlock cells, then up to 10 more.
    const int blockSteps = static_cast<int>(std::min<int64_t>(steps, (kCellsPerBlock + inner - 1) / inner + 10));
    struct Block {
        int first = 0, last = -1;
        int items = 0;       // pieces of the block
        int paintItems = 0;  // of which painted (fewer after a Stop or a failure)
        std::vector<PieceCells> pieces;
    };
    Block blocks[2];
    for (Block& b : blocks) b.pieces.resize(static_cast<size_t>(blockSteps) * static_cast<size_t>(piecesPerStep));
    const int threads = std::max(1, WorkerSlots());
    // One thread paints the picture as one band; more share thin bands out as they come free.
    const int fewest = kBandsPerThread * threads;
    const int rowsPerBand = threads == 1 ? height : std::clamp((height + fewest - 1) / fewest, 1, kRowsPerBand);
    const int bands = (height + rowsPerBand - 1) / rowsPerBand;
    std::vector<SlotSpans> spans(static_cast<size_t>(threads));
    const BandCut cut{height, rowsPerBand};
    auto lastEvents = std::chrono::steady_clock::now();
    bool stopped = false, failed = false;
    Block* painting = nullptr;  // the block whose bands the next run paints
    for (int first = 0, round = 0;; ++round) {
        // The next block to work out, unless the painting ends.
        Block* working = nullptr;
        if (first < steps && !stopped && !failed) {
            working = &blocks[round % 2];
            working->first = first;
            int last = first;
            while (last + 1 < steps &&
                   (outerIndex(last) % 10 != 0 || int64_t(last - first + 1) * inner < kCellsPerBlock))
                ++last;
            working->last = last;
            working->items = (last - first + 1) * piecesPerStep;
            working->paintItems = working->items;
            first = last + 1;
        }
        if (!painting && !working) break;
        uchar* bits = nullptr;
        qsizetype bytesPerLine = 0;
        if (painting) {
            if (!target) break;
            QImage& picture = target->Picture1->image();
            if (picture.size() != QSize(width, height)) {
                failed = true;
                break;
            }
            bits = picture.bits();
            bytesPerLine = picture.bytesPerLine();
        }
        const int bandItems = painting ? bands : 0;
        const int pieceItems = working ? working->items : 0;
        std::atomic<bool> bandFailed{false};
        RunOwnItemsInOrder(
            bandItems + pieceItems, 2, 1,
            [&](int item, int slot) {
                if (item < bandItems) {
                    const int y0 = item * rowsPerBand, y1 = std::min(height, y0 + rowsPerBand) - 1;
                    if (y0 > y1) return;
                    if (!PaintBand(painting->pieces, static_cast<size_t>(painting->paintItems), item, bits,
                                   bytesPerLine, width, y0, y1, spans[static_cast<size_t>(slot) % spans.size()].spans))
                        bandFailed = true;
                    return;
                }
                const int piece = item - bandItems;
                const int step = working->first + piece / piecesPerStep, from = (piece % piecesPerStep) * kCellsPerPiece;
                WorkOutPiece(*src, order, cut, outerIndex(step), from, std::min(kCellsPerPiece, inner - from),
                             working->pieces[static_cast<size_t>(piece)]);
            },
            [&](int item) {
                if (item < bandItems) {
                    // The bands are all painted once the last one is seen (the threads now only
                    // work cells out): the picture is refreshed, the progress of the block's last
                    // outer index that is a multiple of 10 shown, and events let through.
                    if (item + 1 < bandItems) return true;
                    if (bandFailed) failed = true;
                    target->Picture1->Refresh();
                    if (stopped || failed) {
                        if (working) working->paintItems = 0;  // its cells are not all worked out
                        return false;
                    }
                    for (int step = painting->last; step >= painting->first; --step)
                        if (outerIndex(step) % 10 == 0) {
                            SetProgress(order.ProgressAfter(step, W, H));
                            break;
                        }
                    DoEvents();
                    lastEvents = std::chrono::steady_clock::now();
                    if (BusyState == 0 || !target) {
                        stopped = true;
                        if (working) working->paintItems = 0;
                        return false;
                    }
                    return true;
                }
                const int piece = item - bandItems;
                if (working->pieces[static_cast<size_t>(piece)].failed) {
                    failed = true;
                    working->paintItems = piece;
                    return false;
                }
                if (piece % piecesPerStep != piecesPerStep - 1 || piece + 1 == working->items) return true;
                // After each step a Stop ends the painting; events are let through every
                // kEventInterval (and after the block's bands).
                if (BusyState != 0 && target && std::chrono::steady_clock::now() - lastEvents >= kEventInterval) {
                    DoEvents();
                    lastEvents = std::chrono::steady_clock::now();
                }
                if (BusyState == 0 || !target) {
                    stopped = true;
                    working->paintItems = piece + 1;
                    return false;
                }
                return true;
            });
        if (painting && bandFailed) failed = true;
        if (!target) break;
        // The block just worked out is painted in the next run; after a Stop or a failure while
        // its cells were worked out, up to there.
        painting = working && working->paintItems > 0 ? working : nullptr;
    }

    if (target && !stopped && !failed) {
        target->Picture1->Refresh();
        CommitPicture(*target->Picture1, [target] {
            if (target) target->PicSet();
        });
    }
    EndTask();
}

}  // namespace vantrel
