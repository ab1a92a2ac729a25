#include "live/aprspath.h"

#include <QLabel>

#include <algorithm>

#include "core/helpers.h"
#include "core/startsettings.h"
#include "geo/georef.h"
#include "live/aprs.h"
#include "live/livestate.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

constexpr uint32_t kBlack = 0;
// The header's path names at most this many elements that count; the counter stops here so that
// no header, however long, makes it wrap.
constexpr int kCounterCeiling = 10000;

// Looks a call up into a node: a unit of that name (trimmed, without regard to case) gives its
// position and index; otherwise the heard station of exactly that name gives its position and
// the call as the node's name. A call found nowhere, or an empty one, leaves the node as it is.
void LookUp(const std::string& call, PathNode& node) {
    if (call.empty()) return;   // an empty element would match every blank-named unit
    const int16_t u = FindUnitByName(call);
    if (u >= 1 && static_cast<size_t>(u) < Units.size()) {
        node.longitude = Units[static_cast<size_t>(u)].Lon;
        node.latitude = Units[static_cast<size_t>(u)].Lat;
        node.unit = u;
        return;
    }
    const int h = AprsHeardIndex(call);
    if (h < 0 || static_cast<size_t>(h) >= std::min(AprsHeardLat.size(), AprsHeardLon.size())) return;
    node.latitude = AprsHeardLat[static_cast<size_t>(h)];
    node.longitude = AprsHeardLon[static_cast<size_t>(h)];
    node.unit = 0;
    node.name = call;
}

bool IsTwoDimensionalMap(const frmPic& pic) {
    if (pic.Pictype <= pictype::Plain || pic.Pictype >= pictype::View3D) return false;
    return LowerAscii(pic.Source.substr(0, 6)) != "stereo";
}

// The nodes on one picture window; the clean map is restored before the first node on it.
void DrawOnPicture(frmPic& pic, const AprsPathNodes& nodes) {
    PictureBox& box = *pic.Picture1;
    box.SetDrawMode(draw::CopyPen);
    box.SetDrawStyle(draw::Solid);
    box.SetFillStyle(draw::FillTransparent);
    const PictureGeoref georef = pic.Georef();
    bool restored = false, havePrevious = false;
    float previousX = 0, previousY = 0;
    for (int k = 0; k < kPathNodeCount; ++k) {
        const PathNode& node = nodes[static_cast<size_t>(k)];
        float x = 0, y = 0;
        if ((node.longitude == 0 && node.latitude == 0) ||
            !LatLonToPixel(georef, node.longitude, node.latitude, x, y)) {
            havePrevious = false;   // a gap: the next located node starts a new chain
            continue;
        }
        if (!restored) {
            pic.PicCls();
            restored = true;
        }
        box.SetDrawStyle(draw::Solid);
        box.SetDrawMode(draw::CopyPen);
        // A black ring under the coloured one: solid for the station, with a dotted ring on it for
        // a digipeater (at widths above one pixel the dots draw solid, so only the thin ring shows
        // them).
        if (k == 0) {
            box.SetDrawWidth(4);
            box.Circle(x, y, kPathRingRadius, kBlack);
            box.SetDrawWidth(2);
        } else {
            box.SetDrawWidth(3);
            box.Circle(x, y, kPathRingRadius, kBlack);
            box.SetDrawStyle(draw::Dot);
            box.SetDrawWidth(1);
        }
        box.Circle(x, y, kPathRingRadius, node.used ? kPathUsedColour : kPathUnusedColour);
        if (!node.name.empty()) {
            box.SetDrawStyle(draw::Solid);
            box.Line(x, y, x + box.TextWidth(node.name), y + box.TextHeight(node.name), kBlack, lineflag::Box);
            box.SetCurrentX(x);
            box.SetCurrentY(y);
            box.Print(node.name);
        }
        if (havePrevious) {
            box.SetDrawStyle(draw::Dot);
            box.SetDrawWidth(3);
            box.Line(previousX, previousY, x, y, kBlack);
            box.SetDrawWidth(1);
            box.Line(previousX, previousY, x, y, kPathUnusedColour);
        }
        havePrevious = true;
        previousX = x;
        previousY = y;
    }
    if (pic.Label1 && !pic.Label1->isHidden()) pic.Label1->raise();
}

}  // namespace

bool ParseAprsPath(const std::string& header, int16_t unit, float lon, float lat, AprsPathNodes& nodes) {
    const size_t via = header.find("Via ");
    if (via == std::string::npos) return false;
    nodes = AprsPathNodes{};
    nodes[0].longitude = lon;
    nodes[0].latitude = lat;
    nodes[0].unit = unit;
    nodes[0].used = true;
    int n = 1;
    std::string call;
    for (size_t i = via + 3; i < header.size(); ++i) {
        const char c = header[i];
        if (c == '<') break;
        if (c == ',') {
            if (n < 7) LookUp(call, nodes[static_cast<size_t>(n)]);
            call.clear();
            if (n < kCounterCeiling) ++n;
        } else if (c == '*') {
            // The packet went through node n, not straight from the station. Marks past the last
            // node are dropped.
            if (n < kPathNodeCount) nodes[static_cast<size_t>(n)].used = true;
            nodes[0].used = false;
        } else if (c != ' ') {
            call += c;
        }
    }
    if (n < kPathNodeCount) LookUp(call, nodes[static_cast<size_t>(n)]);
    return true;
}

void DrawAprsPath(const AprsPathNodes& nodes) {
    for (frmPic* pic : PictureWindows()) {
        if (!pic || !pic->Picture1 || !IsTwoDimensionalMap(*pic)) continue;
        DrawOnPicture(*pic, nodes);
    }
    // The units of the path over it (the table is checked again: drawing lets events run).
    for (const PathNode& node : nodes)
        if (node.unit >= 1 && static_cast<size_t>(node.unit) < Units.size()) DrawUnits(node.unit, 0);
}

void ShowAprsPath(const std::string& header, int16_t unit, float lon, float lat) {
    if ((AprsMode & 2) == 0) return;  // a path that will not be drawn is not read either
    AprsPathNodes nodes;
    if (!ParseAprsPath(header, unit, lon, lat, nodes)) return;
    DrawAprsPath(nodes);
}

}  // namespace vantrel
