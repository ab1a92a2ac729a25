#include "routes/routedraw.h"

#include <algorithm>
#include <vector>

#include "core/oldsem.h"
#include "geo/georef.h"
#include "network/nettables.h"
#include "pictures/antpattern.h"
#include "pictures/frmPic.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

namespace vantrel {

uint32_t RouteLevelColour(double margin, double yellow, double green) {
    switch (RouteLevelClass(margin, yellow, green)) {
        case 'g': return routecolour::Green;
        case 'y': return routecolour::Yellow;
        default: return routecolour::Red;
    }
}

void SetRouteGraphScale(PictureBox& graph, int32_t n) {
    const double right = static_cast<double>(n) + 1;
    graph.Scale(1, 72, right, -32);
    const double w = RoundHalfEven(graph.TextWidth(std::string(" -80dB")));
    graph.Scale(-w, 72, right, -32);
}

void DrawRouteResult(PictureBox& graph, frmPic* map, const RouteArrays& A, const RouteDrawOptions& o) {
    const int32_t n = A.RouteMargin.empty() ? 0 : static_cast<int32_t>(A.RouteMargin.size() - 1);
    auto at = [](const auto& v, int32_t i) { return static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0; };
    const double ty = o.yellow, tg = o.green;

    // Map pixels of the points that lie on the picture (the others are skipped on the map and on
    // the level curve alike).
    std::vector<float> px(static_cast<size_t>(n) + 1, 0), py(static_cast<size_t>(n) + 1, 0);
    std::vector<uint8_t> on(static_cast<size_t>(n) + 1, 0);
    PictureBox* box = map ? map->Picture1 : nullptr;
    if (box) {
        const PictureGeoref geo = map->Georef();
        for (int32_t i = 1; i <= n; ++i) {
            float x = 0, y = 0;
            if (LatLonToPixel(geo, at(A.RouteLon, i), at(A.RouteLat, i), x, y)) {
                px[static_cast<size_t>(i)] = x;
                py[static_cast<size_t>(i)] = y;
                on[static_cast<size_t>(i)] = 1;
            }
        }
    }
    auto isStart = [&](int32_t i) { return at(A.RouteSegmentStart, i) == 1; };
    // A point without a path has no level: the curve and the track break there.
    auto hasPath = [&](int32_t i) { return A.HasPath(static_cast<size_t>(i)); };
    auto startsPiece = [&](int32_t i) { return isStart(i) || i <= 1 || !hasPath(i - 1) || !on[static_cast<size_t>(i - 1)]; };

    // The graph, cleared completely.
    graph.SetPicture(QImage());
    graph.Cls();
    if (box) {
        map->PicCls();
        box->SetDrawMode(draw::CopyPen);
        box->SetDrawStyle(draw::Solid);
        box->SetFillStyle(draw::FillTransparent);
        box->SetDrawWidth(2);
        box->SetForeColor(0);
    }
    SetRouteGraphScale(graph, n);
    graph.SetDrawWidth(1);
    graph.SetDrawStyle(draw::Solid);
    graph.SetDrawMode(draw::CopyPen);

    // Grid and labels, right-aligned at x = 0 and centred on their level, kept inside the graph.
    const double scaleTop = graph.ScaleTop(), scaleBottom = graph.ScaleTop() + graph.ScaleHeight();
    auto labelTop = [&](double centre, const std::string& label) {
        const double h = graph.TextHeight(label);  // signed like ScaleHeight
        double y = centre - h / 2;
        if ((y - scaleTop) * (scaleBottom - scaleTop) < 0) y = scaleTop;
        if ((y + h - scaleBottom) * (scaleBottom - scaleTop) > 0) y = scaleBottom - h;
        return y;
    };
    for (int level = -30; level <= 70; level += 10) {
        graph.Line(1, level, n, level, routecolour::Grid);
        const std::string label = std::to_string(level) + "dB";
        graph.SetCurrentX(-graph.TextWidth(label));
        graph.SetCurrentY(labelTop(level, label));
        graph.Print(label, true);
    }
    graph.Line(1, 0, n, 0, routecolour::Yellow);

    // Under the coloured track: the central station's pattern over its disc, the black outline
    // and the point marks, so that every drawn point shows its class colour.
    if (box && o.pattern) {
        DrawAntennaPattern(*box, o.centralUnit, o.patternFile, o.patternAzimuth, true, true, false);
        box->SetDrawMode(draw::CopyPen);
        box->SetDrawStyle(draw::Solid);
        box->SetFillStyle(draw::FillTransparent);
    }
    if (box && o.outline) {
        box->SetDrawWidth(4);
        for (int32_t i = 1; i <= n; ++i) {
            if (!on[static_cast<size_t>(i)] || !hasPath(i)) continue;
            if (startsPiece(i))
                box->PSet(px[static_cast<size_t>(i)], py[static_cast<size_t>(i)], 0);
            else
                box->LineFromCurrent(px[static_cast<size_t>(i)], py[static_cast<size_t>(i)], 0);
        }
    }
    if (box && o.points) {
        box->SetDrawWidth(1);
        box->SetFillStyle(draw::FillTransparent);
        for (int32_t i = 1; i <= n; ++i)
            if (on[static_cast<size_t>(i)] && hasPath(i))
                box->Circle(px[static_cast<size_t>(i)], py[static_cast<size_t>(i)], 3, routecolour::Mark);
    }
    if (box) box->SetDrawWidth(2);
    graph.SetDrawWidth(2);

    // Ground altitude on its own vertical scale, its range labelled at the graph's right end; each
    // half step takes its nearer point's line of sight. A point without a path has no ground of
    // the computation: the curve breaks there too.
    if (o.altitude) {
        double lo = 10000, hi = -10000;
        for (int32_t i = 1; i <= n; ++i) {
            if (!hasPath(i)) continue;
            const double a = at(A.RouteAltitude, i);
            if (a > -500) {
                lo = std::min(lo, a);
                hi = std::max(hi, a);
            }
        }
        if (hi > -500) {
            const double shownLo = lo, shownHi = hi;
            hi = std::max(lo + 50, hi);
            graph.Scale(graph.ScaleLeft(), hi + 10, graph.ScaleLeft() + graph.ScaleWidth(), lo - 10);
            uint32_t colour = routecolour::AltitudeLos;
            for (int32_t i = 1; i <= n; ++i) {
                if (!hasPath(i)) continue;
                const double a = at(A.RouteAltitude, i);
                if (isStart(i) || i <= 1 || !hasPath(i - 1)) {
                    graph.PSet(i, a, colour);
                } else {
                    graph.LineFromCurrent(i - 0.5, (static_cast<double>(at(A.RouteAltitude, i - 1)) + a) / 2, colour);
                    colour = at(A.RouteLineOfSight, i) != 0 ? routecolour::AltitudeLos : routecolour::AltitudeNlos;
                    graph.LineFromCurrent(i, a, colour);
                }
            }
            SetRouteGraphScale(graph, n);
            graph.SetDrawWidth(1);
            const double right = graph.ScaleLeft() + graph.ScaleWidth();
            const double top = graph.ScaleTop(), bottom = graph.ScaleTop() + graph.ScaleHeight();
            auto label = [&](double altitude) {
                const std::string text = FormatNumber(altitude, "0") + "m";
                // The altitude's place on the graph's dB scale.
                const double y = top + (altitude - (hi + 10)) / ((lo - 10) - (hi + 10)) * (bottom - top);
                graph.SetCurrentX(right - graph.TextWidth(text) - graph.TextWidth(std::string(" ")));
                graph.SetCurrentY(labelTop(y, text));
                graph.SetForeColor(routecolour::AltitudeNlos);
                graph.Print(text, true);
                graph.SetForeColor(0);
            };
            label(shownHi);
            if (shownLo != shownHi) label(shownLo);
            graph.SetDrawWidth(2);
        }
    }

    // The level curve and the coloured track, broken where a point has no path.
    const double top = graph.ScaleTop(), bottom = graph.ScaleTop() + graph.ScaleHeight();
    for (int32_t i = 1; i <= n; ++i) {
        if (!on[static_cast<size_t>(i)] || !hasPath(i)) continue;
        const double m = at(A.RouteMargin, i);
        const uint32_t c = RouteLevelColour(m, ty, tg);
        const double x = px[static_cast<size_t>(i)], y = py[static_cast<size_t>(i)];
        if (startsPiece(i)) {
            box->PSet(x, y, c);
            if (isStart(i)) graph.Line(i, top, i, bottom, routecolour::PieceStart);
            graph.PSet(i, m, c);
            continue;
        }
        box->LineFromCurrent(x, y, c);
        const double p = at(A.RouteMargin, i - 1), half = i - 0.5;
        if (p >= tg && m < tg) graph.LineFromCurrent(half, tg, routecolour::Green);
        if (p > ty && m < ty) graph.LineFromCurrent(half, ty, routecolour::Yellow);
        if (p <= ty && m >= ty) graph.LineFromCurrent(half, ty, routecolour::Red);
        if (p < tg && m >= tg) graph.LineFromCurrent(half, tg, routecolour::Yellow);
        graph.LineFromCurrent(i, m, c);
    }
    // Each point's own pixel last, so that a segment of the next class does not cover it.
    if (box)
        for (int32_t i = 1; i <= n; ++i)
            if (on[static_cast<size_t>(i)] && hasPath(i))
                box->PSet(px[static_cast<size_t>(i)], py[static_cast<size_t>(i)], RouteLevelColour(at(A.RouteMargin, i), ty, tg));

    if (box) {
        box->SetDrawMode(draw::CopyPen);
        box->SetDrawStyle(draw::Solid);
        box->Refresh();
    }
    graph.Refresh();
}

}  // namespace vantrel
