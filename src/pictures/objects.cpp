/*
 * Reads comma-separated text files of geographic positions and paints them into a picture box as
 * lines, filled areas and labels. For a composed map, DrawMapOverlays calls DrawObjectFolder layer
 * by layer; that plans the folders from the picture's corners, keeps those that exist and hands
 * every matching file to DrawTrackFile or DrawLabelsFile. DrawObjectFile stands apart and draws
 * one sectioned file as a task, or as a step of the caller's task. The file drawers change the
 * box's pen, fill and font settings and leave them changed, so the order of calls matters.
 * BusyState is the shared stop signal, read between folders, files and points, while a malformed
 * value throws and ends only the file being drawn.
 */
#include "pictures/objects.h"

#include <QByteArray>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/tileresolver.h"
#include "pictures/legend.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

namespace vantrel {

bool IsLabelsHeader(const std::string& line) { return LowerAscii(TrimText(line)) == LowerAscii(kLabelsHeader); }

// The line is not trimmed here, unlike in IsLabelsHeader, so a leading blank makes the test fail.
bool HasLabelsHeaderMark(const std::string& line) {
    return LowerAscii(line).rfind(LowerAscii(std::string(kLabelsHeader).substr(0, 5)), 0) == 0;
}

namespace {

// A value of a file that is no number: ends the file being drawn.
struct BadValue : std::runtime_error {
    BadValue() : std::runtime_error("bad value") {}
};

// Converts ASCII letters only; other bytes, such as those of accented letters, pass unchanged.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A field that must be a number ("." decimal separator, blanks around it allowed).
double Number(const std::string& field) {
    // QByteArray reads numbers in the C locale, so the user's decimal comma has no effect. An
    // empty field fails the conversion and throws; "inf" and "nan" do convert, which is why
    // finiteness is tested as well.
    const QByteArray t = QByteArray::fromStdString(TrimText(field));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) throw BadValue();
    return v;
}

// A colour field as a whole decimal number: the window-system colour's lowest 24 bits.
uint32_t DecimalColour(const std::string& field) {
    return static_cast<uint32_t>(CLng(Number(field))) & 0xFFFFFFu;
}

uint32_t HexColour(const std::string& field) { return static_cast<uint32_t>(HexToLong(TrimText(field))) & 0xFFFFFFu; }

int Whole(double v) { return static_cast<int>(RoundHalfEven(v)); }

// Pixel of a position, clamped to 100 pixels around the picture; onPicture tells whether it lies on it.
QPoint ClampedPixel(const PictureGeoref& geo, double lat, double lon, bool& onPicture) {
    // LatLonToPixel takes the longitude first, the reverse of this function's own order. On a
    // picture 800 pixels wide x is held to -100..899, which keeps far-off points within reach of
    // the drawing calls. A NaN passes through clamp unchanged and becomes -100 below.
    float x = 0, y = 0;
    onPicture = LatLonToPixel(geo, static_cast<float>(lon), static_cast<float>(lat), x, y);
    const double cx = std::clamp(static_cast<double>(x), -100.0, geo.ScaleWidth + 99);
    const double cy = std::clamp(static_cast<double>(y), -100.0, geo.ScaleHeight + 99);
    return {Whole(std::isfinite(cx) ? cx : -100), Whole(std::isfinite(cy) ? cy : -100)};
}

void PointMarks(PictureBox& box, const QPoint& p) {
    box.Circle(p.x(), p.y(), 1, VbRgb(255, 255, 255));
    box.Circle(p.x(), p.y(), 3, 0);
}

// Fields are indexed from 1, and DrawLabelsFile reads up to f[6], so this must not drop below 6.
constexpr int kMaxFields = 8;

// Tests the last three letters without the dot, so a name needs no real extension to count as a
// labels file.
bool IsLabelsName(const std::string& name) {
    const std::string l = LowerAscii(name);
    return l.size() >= 3 && l.compare(l.size() - 3, 3, "dat") == 0;
}

// Draws the files of one folder that match pattern; with firstOnly only the first match.
void DrawFolderFiles(PictureBox& box, const PictureGeoref& geo, const std::string& folder, const std::string& pattern,
                     bool filled, int16_t markers, bool firstOnly) {
    std::vector<std::string> names;
    const int32_t n = ListFiles(folder, pattern, names, false);
    // The names start at index 1. BusyState is tested before each file, so a stop during one file
    // keeps the next from being opened.
    for (int32_t i = 1; i <= n && BusyState > 0; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        const std::string path = folder + name;
        if (IsLabelsName(name)) DrawLabelsFile(box, geo, 0, path);
        else DrawTrackFile(box, geo, path, filled, markers);
        box.Refresh();
        if (firstOnly) break;
    }
}

}  // namespace

// One turn is added or taken at most, which suffices for -540..539: 200 becomes -160 and gives
// "W160", 180 gives "W180", and -181 gives "E179".
std::string LonTileName(int lonDeg) {
    if (lonDeg > 179) lonDeg -= 360;
    if (lonDeg < -180) lonDeg += 360;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%03d", lonDeg >= 0 ? 'E' : 'W', std::abs(lonDeg));
    return buf;
}

// The degree is the southern edge of the tile when it comes from a floor: latitude -0.5 floors to
// -1 and gives "S01", while 0.5 gives "N00".
std::string LatTileName(int latDeg) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d", latDeg >= 0 ? 'N' : 'S', std::abs(latDeg));
    return buf;
}

namespace {

// The folders searched for a pattern without a folder part: the two fixed ones, then the tile
// folders base + "/object/<lon>/<lat>/" for lon0..lon1 (outer) and lat0..lat1.
struct ObjectFolderPlan {
    std::vector<std::string> fixed;
    std::string base;
    // The upper bounds start below the lower ones, so a plan without tile folders makes the loops
    // over it run zero times.
    int lon0 = 0, lon1 = -1, lat0 = 0, lat1 = -1;
};

// Works from the corners and the folder name alone, without looking at the disk. Both
// ObjectSearchFolders and ExistingObjectFolders build on it, which keeps their folder order the
// same.
ObjectFolderPlan PlanObjectFolders(const PictureGeoref& geo, const std::string& objectFolder) {
    ObjectFolderPlan plan;
    plan.fixed.push_back(ProgramFolder() + "object/");
    std::string base = NormalizePath(TrimText(objectFolder));
    if (base.size() <= 1) return plan;  // nothing, or a bare drive letter
    plan.fixed.push_back(base.back() == '/' ? base : base + "/");
    // Lets the object folder be given with or without its "object" part: "D:/maps/object/" and
    // "D:/maps" both give the base "D:/maps", and so tile folders such as
    // "D:/maps/object/E011/N48/".
    if (base.back() == '/') base.pop_back();
    if (base.size() > 7 && LowerAscii(base.substr(base.size() - 7)) == "/object") base.resize(base.size() - 7);
    plan.base = base;

    const float lons[4] = {geo.lon1, geo.lon2, geo.lon3, geo.lon4};
    const float lats[4] = {geo.lat1, geo.lat2, geo.lat3, geo.lat4};
    // A single corner without a finite position leaves the degree ranges empty, so only the fixed
    // folders are searched.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(lons[i]) || !std::isfinite(lats[i])) return plan;
    const float lonLo = *std::min_element(lons, lons + 4), lonHi = *std::max_element(lons, lons + 4);
    const float latLo = *std::min_element(lats, lats + 4), latHi = *std::max_element(lats, lats + 4);
    // Whole degrees below each bound; corners beyond the globe are limited to it.
    plan.lon0 = static_cast<int>(std::floor(std::max(lonLo, -540.f)));
    // Corners from 10.2 to 12.7 give the columns 10, 11 and 12. The limit of 360 columns keeps a
    // picture wider than the globe from visiting a longitude folder twice, since LonTileName would
    // wrap to the same names.
    plan.lon1 = std::min(static_cast<int>(std::floor(std::min(lonHi, 540.f))), plan.lon0 + 359);
    plan.lat0 = static_cast<int>(std::floor(std::max(latLo, -90.f)));
    plan.lat1 = static_cast<int>(std::floor(std::min(latHi, 90.f)));
    return plan;
}

// The folders of the plan that exist, in its order, spelled as on disk and ending in "/". The
// tile folders are looked up in the listings of base/object and of its longitude folders, so a
// whole-world picture costs one lookup per degree of longitude and per degree of latitude of the
// longitude folders that exist, not a search per tile.
std::vector<std::string> ExistingObjectFolders(const PictureGeoref& geo, const std::string& objectFolder) {
    const ObjectFolderPlan plan = PlanObjectFolders(geo, objectFolder);
    std::vector<std::string> found;
    for (const std::string& f : plan.fixed)
        if (const std::string real = ResolveFolderNoCase(f); !real.empty()) found.push_back(real);
    // Must come before the listing: without a usable object folder the base is empty, and
    // "/object/" at the root of the disk would be listed instead.
    if (plan.lon1 < plan.lon0 || plan.lat1 < plan.lat0) return found;
    const FolderListingPtr tiles = ListFolderNoCase(plan.base + "/object/");
    if (!tiles) return found;
    for (int lon = plan.lon0; lon <= plan.lon1; ++lon) {
        const std::string lonName = tiles->Dir(LonTileName(lon));
        if (lonName.empty()) continue;
        const FolderListingPtr lats = ListFolderNoCase(tiles->Folder() + lonName + "/");
        if (!lats) continue;
        for (int lat = plan.lat0; lat <= plan.lat1; ++lat)
            if (const std::string latName = lats->Dir(LatTileName(lat)); !latName.empty())
                found.push_back(lats->Folder() + latName + "/");
    }
    return found;
}

}  // namespace

// Names every candidate folder whether or not it exists. A whole-world picture can give 360 by 181
// tile folders, so drawing goes through ExistingObjectFolders instead.
std::vector<std::string> ObjectSearchFolders(const PictureGeoref& geo, const std::string& objectFolder) {
    const ObjectFolderPlan plan = PlanObjectFolders(geo, objectFolder);
    std::vector<std::string> folders = plan.fixed;
    for (int lon = plan.lon0; lon <= plan.lon1; ++lon)
        for (int lat = plan.lat0; lat <= plan.lat1; ++lat)
            folders.push_back(plan.base + "/object/" + LonTileName(lon) + "/" + LatTileName(lat) + "/");
    return folders;
}

void DrawObjectFolder(PictureBox& box, const PictureGeoref& geo, const std::string& objectFolder, std::string& pattern,
                      bool filled, int16_t markers) {
    const std::string namePart = GetPathFileName(pattern);
    if (namePart != pattern) {
        // The pattern is cut to its file name before the folder is checked, so the caller gets the
        // bare name back even when the folder is missing and nothing is drawn.
        const std::string folder = FindFileNoCase(GetPathFolder(pattern));
        pattern = namePart;
        if (folder.empty() || namePart.empty()) return;
        DrawFolderFiles(box, geo, folder.back() == '/' ? folder : folder + "/", namePart, filled, markers, true);
        return;
    }
    bool first = true;
    for (const std::string& folder : ExistingObjectFolders(geo, objectFolder)) {
        // Between folders the window events run, so that Stop can end a long overlay.
        if (!first) {
            DoEvents();
            JobYield(false);
        }
        first = false;
        // Tested after the events have run, because they are what can change BusyState while this
        // loop is active.
        if (BusyState <= 0) break;
        DrawFolderFiles(box, geo, folder, pattern, filled, markers, false);
    }
}

void DrawTrackFile(PictureBox& box, const PictureGeoref& geo, const std::string& path, bool filled, int16_t markers) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    std::vector<std::string> f;
    try {
        // The header must consist of exactly one field; a first line with commas in it makes the
        // file count as no track file.
        if (ReadDelimitedLine(file, f, 1, kMaxFields, sep::Comma) != 1) return;
        const std::string name = LowerAscii(GetPathFileName(path));
        // Set for each track file, so a mask pen left by the file before does not carry over. A
        // name such as "L2mroads.plt" selects it.
        box.SetDrawMode(name.size() >= 3 && name[2] == 'm' ? draw::MaskPen : draw::CopyPen);
        for (int i = 2; i <= 4; ++i) ReadDelimitedLine(file, f, 1, kMaxFields, sep::Comma);
        if (ReadDelimitedLine(file, f, 1, kMaxFields, sep::Comma) < 3) return;
        if (filled) {
            const uint32_t colour = DecimalColour(f[3]);
            box.SetDrawStyle(draw::TransparentPen);
            box.SetFillStyle(draw::FillSolid);
            box.SetFillColor(colour);
        } else {
            const int width = CInt(Number(f[2]));
            const uint32_t colour = DecimalColour(f[3]);
            // Nothing has been drawn yet at this point, so a bad width or colour leaves the
            // picture as it was.
            if (width < 1) throw BadValue();
            box.SetDrawStyle(draw::Solid);
            box.SetFillStyle(draw::FillTransparent);
            box.SetDrawWidth(width);
            box.SetForeColor(colour);
        }
        if (ReadDelimitedLine(file, f, 1, kMaxFields, sep::Comma) != 1) return;
        const double count = RoundHalfEven(Number(f[1]));
        if (count < 0 || (filled && count == 0)) return;
        // Kept as a double, so a very large count in the file cannot overflow the loop. For lines,
        // a count of 0 means that up to 9999 points are read until the file ends.
        const double total = count == 0 ? 9999 : count;
        TaskTotal = static_cast<float>(total);

        std::vector<QPoint> area;   // the pending filled area (at most total points)
        bool areaOnPicture = false;
        QPoint prev, lastEnd;
        bool prevOnPicture = false, first = true;
        double mark = 0;
        // Paints the pending area if it has at least three points and one of them on the picture,
        // and in any case empties it for the next one.
        auto closeArea = [&]() {
            if (areaOnPicture && area.size() > 2) box.GdiPolygon(area);
            area.clear();
            areaOnPicture = false;
        };
        for (double k = 1; k <= total; ++k) {
            // Reports progress and lets events run about once per tenth of the points: with 1000
            // points at the first, then roughly every hundred. Doing it at each point would slow
            // the drawing down.
            if (k / total > mark) {
                SetProgress(k);
                mark = k / total + 0.1;
                box.Refresh();
                DoEvents();
            }
            if (ReadDelimitedLine(file, f, 1, kMaxFields, sep::Comma) < 3) break;
            bool on = false;
            const QPoint p = ClampedPixel(geo, Number(f[1]), Number(f[2]), on);
            const bool starts = Val(f[3]) == 1;
            if (filled) {
                // A start code paints the area collected so far before its own point opens the
                // next one.
                if (starts || area.empty()) closeArea();
                area.push_back(p);
                if (on) areaOnPicture = true;
            } else {
                if (starts || first) {
                    if (markers) PointMarks(box, p);
                    // This lies outside what ClampedPixel can return, whose lowest value is -100,
                    // so the first line after a start is drawn even if it ends on the pixel it
                    // began on.
                    lastEnd = QPoint(-200, -200);
                } else if (on || prevOnPicture) {
                    // The pen is moved each time because segments wholly off the picture are
                    // skipped, which would leave it at an older point.
                    box.GdiMoveTo(prev.x(), prev.y());
                    if (p != lastEnd) box.GdiLineTo(p.x(), p.y());
                    lastEnd = p;
                    if (markers) PointMarks(box, p);
                }
                prev = p;
                prevOnPicture = on;
                first = false;
            }
            // The end of the file is tested after the point is used, so a last line without a line
            // break still counts.
            if (BusyState == 0 || file.eof()) break;
        }
        // The last area has no start code after it and is painted here. A short line ends the loop
        // and still gets here; a malformed value jumps past it, so its pending area is dropped, as
        // it is after a stop.
        if (filled && BusyState != 0) closeArea();
    } catch (const std::exception&) {
        // a malformed value ends this file; what was drawn stays
    }
}

void DrawLabelsFile(PictureBox& box, const PictureGeoref& geo, int16_t commit, const std::string& path,
                    const std::function<void()>& picSet) {
    // Sets its own pen and draw mode, since a track file drawn before may have left the mask pen
    // or a wide line on the box.
    box.SetFont(DrawFontName, DrawFontSize, DrawFontbold, DrawFontItalic);
    box.SetFontCharset(UiCharset);
    box.SetDrawWidth(1);
    box.SetDrawStyle(draw::Solid);
    box.SetDrawMode(draw::CopyPen);
    // Judged by the start of the path as passed in, so a "cities.dat" reached through a folder
    // path is drawn as an ordinary labels file.
    const bool cityList = LowerAscii(path.substr(0, 6)) == "cities";
    std::string filePath = cityList ? ProgramFolder() + path : path;
    const std::string found = FindFileNoCase(filePath);
    std::ifstream file(found.empty() ? filePath : found, std::ios::binary);
    if (file) {
        std::vector<std::string> f;
        // West-positive until the first line shows the header mark: a longitude field of 11.5 is
        // then placed at -11.5, and with the mark at +11.5.
        double sign = -1;
        bool firstLine = true;
        // The city list holds thousands of places, the largest first: a place whose cross or
        // name would touch one already drawn is left out, so that a map of a whole region shows
        // its main cities legibly rather than a blot of overlapping names.
        std::vector<QRectF> taken;
        try {
            while (true) {
                const int n = ReadDelimitedLine(file, f, 1, kMaxFields, sep::Comma);
                // Only the end of the file or a read error ends the loop; an empty line in between
                // is passed over by the field count test below.
                if (n == 0 && (file.eof() || file.fail())) break;
                if (firstLine) {
                    firstLine = false;
                    if (HasLabelsHeaderMark(f[1])) sign = 1;
                }
                if (n < 3) continue;
                float x = 0, y = 0;
                const double lat = Number(f[2]), lon = Number(f[3]) * sign;
                // The position is checked before the colour and anchor are read, so a bad value in
                // those ends the file only for a label that lies on the picture.
                if (!LatLonToPixel(geo, static_cast<float>(lon), static_cast<float>(lat), x, y)) continue;
                const uint32_t colour = HexColour(f[1]);
                const std::string text = TrimText(f[4]);
                // A number past the field's range ("7E35") is a bad value, as in every other file.
                const int anchor = CInt(Val(f[5]));
                const double tw = box.TextWidth(text), th = box.TextHeight(text);
                double tx = x, ty = y;
                // The code says which part of the text sits at the point; other values put its top
                // left corner there. For a text 40 by 12 at (100, 50), code 1 starts it at (100,
                // 38), 2 at (60, 38), 3 at (60, 50) and 4 centres it from (80, 44).
                switch (anchor) {
                case 1: ty = y - th; break;
                case 2: tx = x - tw; ty = y - th; break;
                case 3: tx = x - tw; break;
                case 4: tx = x - tw / 2; ty = y - th / 2; break;
                default: break;
                }
                if (cityList) {
                    // Covers the text and the cross with one pixel of margin: a 40 by 12 text
                    // starting at its point (100, 50) claims 97 to 141 across and 47 to 63 down.
                    // The first place to claim an area keeps it, so the order of the list decides
                    // which names appear.
                    const QRectF label = QRectF(tx, ty, tw, th).united(QRectF(x - 2, y - 2, 6, 6)).adjusted(-1, -1, 1, 1);
                    if (std::any_of(taken.begin(), taken.end(), [&](const QRectF& r) { return r.intersects(label); }))
                        continue;
                    taken.push_back(label);
                }
                box.SetForeColor(colour);
                // A centred text lies over the point itself, so it gets no cross.
                if (anchor != 4) {
                    box.Line(x - 2, y, x + 3, y, colour);
                    box.Line(x, y - 2, x, y + 3, colour);
                }
                const std::string back = TrimText(f[6]);
                // The background goes down before the text, which it would otherwise cover. A
                // colour in the file is used as given and "-1" means none; an empty field gives
                // the complement of the text colour unless DrawTransparent is set, so 0x0000FF
                // gets 0xFFFF00. The city list takes the complement whatever its field holds.
                if (!cityList && !back.empty() && back != "-1") {
                    box.Line(tx, ty, tx + tw, ty + th, HexColour(back), lineflag::BoxFilled);
                } else if ((back.empty() || cityList) && !DrawTransparent) {
                    box.Line(tx, ty, tx + tw, ty + th, ~colour & 0xFFFFFFu, lineflag::BoxFilled);
                }
                box.SetCurrentX(tx);
                box.SetCurrentY(ty);
                box.Print(text);
                if (file.eof()) break;
            }
        } catch (const std::exception&) {
            // the first bad value ends the file; its labels drawn so far stay
        }
    }
    // Runs also when the file was missing or ended at a bad value, so what the box already held is
    // committed too.
    if (commit != 0) CommitPicture(box, picSet);
}

// Works in one pass with a current section. Keywords are recognised before the section is looked
// at, so a BEGIN line switches sections even without an END before it, and a style stays in force
// for the sections after it.
void DrawObjectFile(PictureBox& box, const PictureGeoref& geo, const std::string& path, const KeepResultFn& keep) {
    // Refused while another task runs; inside a task of the caller's the drawing is a step of it.
    const TaskBegin begun = BeginTask(1);
    if (begun.refused()) return;
    box.SetDrawStyle(draw::Solid);
    box.SetFillStyle(draw::FillSolid);
    box.SetForeColor(0);
    box.SetDrawWidth(1);
    box.SetFont(UiFontName, UiFontSize, false, false);
    box.SetFontCharset(UiCharset);
    const std::string found = FindFileNoCase(path);
    std::ifstream file(found.empty() ? path : found, std::ios::binary);
    if (found.empty() || !file) {
        // The task is ended only if it was begun here; as a step of the caller's task it must stay
        // open for the caller.
        if (begun) EndTask();
        return;
    }
    enum class Section { None, Style, Line, Symbol };
    Section section = Section::None;
    bool firstPoint = true, boxed = false;
    uint32_t boxColour = 0;
    bool ok = true;
    try {
        std::vector<std::string> f;
        while (true) {
            // Determined before the read, so once BusyState has dropped to 0 or less the line just
            // read is discarded. DoEvents below gives the stop a chance at each line.
            const bool stop = file.peek() == std::char_traits<char>::eof() || BusyState <= 0;
            const int n = ReadDelimitedLine(file, f, 1, 5, sep::Comma);
            if (stop || n == 0) break;
            DoEvents();
            const std::string key = Upper(TrimText(f[1]));
            if (key == "END") { section = Section::None; continue; }
            if (key == "BEGIN STYLE") { section = Section::Style; continue; }
            // Makes the first point only move the pen, so that this line is not joined to the one
            // before.
            if (key == "BEGIN LINE") { section = Section::Line; firstPoint = true; continue; }
            if (key == "BEGIN SYMBOL" || key == "BEGIN NOTE") { section = Section::Symbol; continue; }
            switch (section) {
            case Section::None: break;
            case Section::Style: {
                const int32_t colour = CLng(Val(f[1]));
                const int16_t width = CInt(Val(f[2]));
                // Each line of a style section is read as a complete style, so the last one
                // applies; a width below 1 ends the file as an error.
                if (width < 1) throw BadValue();
                box.SetForeColor(static_cast<uint32_t>(colour) & 0xFFFFFFu);
                box.SetDrawWidth(width);
                boxed = Val(f[3]) != 0;
                boxColour = static_cast<uint32_t>(CLng(Val(f[4]))) & 0xFFFFFFu;
                break;
            }
            case Section::Line: {
                float x = 0, y = 0;
                // The result is ignored on purpose of the geometry: points off the picture still
                // carry the line, so it leaves the edge in the right direction. The limits keep
                // the pixels within 16 bits.
                LatLonToPixel(geo, static_cast<float>(Val(f[2])), static_cast<float>(Val(f[1])), x, y);
                const int px = Whole(std::clamp<double>(x, -32768, 32767)), py = Whole(std::clamp<double>(y, -32768, 32767));
                if (firstPoint) box.GdiMoveTo(px, py);
                else box.GdiLineTo(px, py);
                firstPoint = false;
                break;
            }
            case Section::Symbol: {
                float x = 0, y = 0;
                // This break leaves the switch, not the loop, so a symbol off the picture is
                // skipped and reading goes on.
                if (!LatLonToPixel(geo, static_cast<float>(Val(f[2])), static_cast<float>(Val(f[1])), x, y)) break;
                const std::string text = f[3];
                const double tw = box.TextWidth(text), th = box.TextHeight(text);
                const double tx = x - tw / 2, ty = y - th / 2;
                if (boxed) box.Line(tx, ty, tx + tw - 1, ty + th - 1, boxColour, lineflag::BoxFilled);
                box.SetCurrentX(tx);
                box.SetCurrentY(ty);
                box.Print(text);
                break;
            }
            }
        }
    } catch (const std::exception&) {
        // What was drawn stays on the box, but the refresh and the keep call are skipped. A stop
        // by the user leaves ok true, so keep is still called then.
        ok = false;
    }
    if (ok) {
        box.Refresh();
        file.close();
        // Called before EndTask, so it runs while the task is still open, with the drawing
        // refreshed and the file closed.
        if (keep) keep(box, "objects");
    }
    if (begun) EndTask();
}

void DrawGdiLine(PictureBox& box, float x1, float y1, float x2, float y2, uint32_t colour) {
    const uint32_t former = box.ForeColor();
    if (colour != former) box.SetForeColor(colour);
    // A value that is not finite becomes 0, and the limits keep the conversion to int within
    // range.
    auto px = [](float v) { return Whole(std::clamp<double>(std::isfinite(v) ? v : 0, -1e6, 1e6)); };
    box.GdiMoveTo(px(x1), px(y1));
    box.GdiLineTo(px(x2), px(y2));
    box.SetForeColor(former);
}

bool DrawMapOverlays(PictureBox& box, const PictureGeoref& geo, const std::string& objectFolder, float& bri) {
    const bool legend = MapHeader.MapDrawMode == 5 && MapLegendPos > 0;
    // Without the altitude legend the void's colour is still named.
    const bool voidKey = !legend && ElevGrid.HasVoids();
    // With nothing due the function returns false before touching the box, so the caller has
    // nothing to make permanent.
    if (BusyState == 0 || !(DrawObjects || MapCorners.MapShowCities != 0 || legend || voidKey)) return false;
    if (DrawObjects) {
        // Later layers cover earlier ones: the areas of layer 1 are painted over the lines of
        // layer 0. The patterns are named strings because DrawObjectFolder takes them by reference
        // and may change them.
        for (int d = 0; d <= 9; ++d) {
            std::string areas = "F" + std::to_string(d) + "*.plt";
            DrawObjectFolder(box, geo, objectFolder, areas, true, 0);
            std::string lines = "L" + std::to_string(d) + "*.plt";
            DrawObjectFolder(box, geo, objectFolder, lines, false, 0);
        }
        // The track files set TaskTotal to their own point counts, so it is put back to 100 for
        // the 99 to mean nearly done.
        TaskTotal = 100;
        SetProgress(99);
        std::string labels = "*.dat";
        DrawObjectFolder(box, geo, objectFolder, labels, false, 0);
    }
    if (BusyState == 0) return false;
    // Drawn after the object layers, so that city names lie on top of areas and lines.
    if (MapCorners.MapShowCities != 0) DrawLabelsFile(box, geo, 0, "cities.dat");
    if (BusyState == 0) return false;
    if (legend) DrawLegend(box, bri);
    else if (voidKey) DrawVoidKey(box);
    // A stop during the last step also gives false, although its drawing is already on the box.
    return BusyState != 0;
}

}  // namespace vantrel
