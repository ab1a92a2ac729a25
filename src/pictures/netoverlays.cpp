/*
 * Draws the network over the open picture windows: links as lines in the picture box, units as
 * marks with labels. ShowNetwork clears its target pictures, has the links evaluated through a
 * hook unless only units are wanted, paints the lines and leaves the marks on flat maps to
 * DrawUnits. The marks stay in g_units for each window, where PaintUnitOverlay finds them at a
 * repaint. When a task takes the drawing off, flags on the windows record what is owed, and
 * GiveBackToPictures runs ShowNetwork again for just those windows. Events are handled in the
 * middle of a drawing, so windows can close on the way and are held by QPointer there.
 */
#include "pictures/netoverlays.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "network/netstyle.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/objects.h"
#include "terrain/elevmap.h"

namespace vantrel {

namespace {

constexpr int kStereoKind = 10;
constexpr int kNetDisplayTask = 20;

// The marks over one picture and the font they were laid out in.
struct PictureUnits {
    std::vector<UnitMark> marks;
    QFont font;
};
// Keyed by the window's address. The entry has to go when the window is destroyed, or a later
// window at the same address would inherit its marks.
std::map<const frmPic*, PictureUnits> g_units;

PictureUnits& UnitsOf(frmPic& pic) {
    auto it = g_units.find(&pic);
    if (it != g_units.end()) return it->second;
    // Connected once for each window, since a later call finds the entry and returns above. The
    // lambda uses the address only as a key and does not touch the dying window.
    QObject::connect(&pic, &QObject::destroyed, [key = &pic] { g_units.erase(key); });
    return g_units[&pic];
}

// Icons supplied through the hook take precedence. The built-in set is read from disk at the first
// use and then kept.
const std::vector<QImage>& Icons() {
    if (NetOverlays().icons) return *NetOverlays().icons;
    static std::vector<QImage> builtIn;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        for (int i = 0; i < 89; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "icons/unit%02d.png", i);
            // A file that does not load still adds a null image, so the icons after it keep their
            // index.
            builtIn.emplace_back(PathToQ(ProgramFolder() + name));
        }
    }
    return builtIn;
}

double Now() { return SteadySeconds(); }

// Taking the first six characters is also valid for a shorter or empty Source; it then simply does
// not match.
bool IsStereo(const frmPic& pic) { return LowerAscii(pic.Source.substr(0, 6)) == "stereo"; }

// The stereo test comes first and overrides Pictype, which is how ShowNetwork leaves stereo
// pictures without links.
int Kind(const frmPic& pic) { return IsStereo(pic) ? kStereoKind : pic.Pictype; }

// Enabled and, with ShowMemberUnitsOnly, a member of a visible network.
std::vector<uint8_t> ShownUnits() {
    // Units and networks are numbered from 1 and entry 0 of their tables is not counted. An empty
    // table would give -1, hence the max with 0.
    const int count = std::max(0, static_cast<int>(Units.size()) - 1);
    std::vector<uint8_t> shown(static_cast<size_t>(count) + 1, 0);
    const int nets = std::max(0, static_cast<int>(Nets.size()) - 1);
    for (int u = 1; u <= count; ++u) {
        if ((Units[static_cast<size_t>(u)].Flags & 1) == 0) continue;
        // Without the member filter ok starts true and the network loop does not run. Otherwise
        // the first network with Flags above 255 in which the unit's role has bit 0x80 settles it.
        // InRange comes before the read, so a role table smaller than the two lists is not read
        // outside its bounds.
        bool ok = ShowMemberUnitsOnly == 0;
        for (int n = 1; n <= nets && !ok; ++n)
            ok = Nets[static_cast<size_t>(n)].Flags > 255 && NetRole.InRange(n, u) && (NetRole(n, u) & 0x80) != 0;
        shown[static_cast<size_t>(u)] = ok ? 1 : 0;
    }
    return shown;
}

bool Project3D(frmPic& pic, float lon, float lat, float alt, float& x, float& y) {
    // Without the hook the result is false and x and y stay unset, so callers may use them only
    // after a true result.
    return NetOverlays().latLonToPixel3D && NetOverlays().latLonToPixel3D(pic, lon, lat, alt, x, y);
}

// Label font of a picture box: the window's own font enlarged, or the UI's small font.
void SetUnitFont(frmPic& pic) {
    PictureBox& box = *pic.Picture1;
    if (UnitFontLarge != 0) {
        const std::string own = FromQ(pic.font().family());
        if (box.FontName() != own) box.SetFontName(own);
        box.SetFontSize(UiFontSize + 3);
    } else {
        box.SetFontName(UiFontName);
        box.SetFontSize(UiFontSize);
    }
    box.SetFontItalic(false);
    if (UiCharset != 0) box.SetFontCharset(UiCharset);
}

}  // namespace

NetOverlayHooks& NetOverlays() {
    static NetOverlayHooks hooks;
    return hooks;
}

namespace {
// The pictures a drawing of the network goes to; empty: every open picture window.
std::vector<QPointer<frmPic>> g_drawOnly;
// This flag, not an empty list, decides whether a drawing is restricted. If every listed window
// closes during the drawing, the list matches nothing and the drawing does not spread to the other
// pictures.
bool g_drawRestricted = false;

// The open picture windows the running drawing of the network goes to.
std::vector<frmPic*> DrawingTargets() {
    // Built from the open windows at each call, so calling it again after events gives a list
    // without closed windows.
    std::vector<frmPic*> out;
    for (frmPic* pic : PictureWindows()) {
        if (!pic) continue;
        if (g_drawRestricted && std::none_of(g_drawOnly.begin(), g_drawOnly.end(),
                                             [pic](const QPointer<frmPic>& p) { return p.data() == pic; }))
            continue;
        out.push_back(pic);
    }
    return out;
}

// Every picture showing the network owes it back once taken off, in the mode it was drawn in.
bool TakeNetDrawingOffPictures() {
    // Only records the debt and erases nothing; NetShown falls when ClearNetOverlays runs. The
    // mode is copied because a later drawing may overwrite NetShownMode. Returns whether any
    // picture was showing the network.
    bool any = false;
    for (frmPic* pic : PictureWindows()) {
        if (!pic || !pic->NetShown) continue;
        pic->NetTaken = true;
        pic->NetTakenMode = pic->NetShownMode;
        any = true;
    }
    return any;
}

// The pictures owed their drawing get it back, each in its mode, evaluated anew; the others are
// left as they are. The link table a task filled (the report reads it after its end) outlives the
// drawing, which evaluates the links again for itself.
void GiveBackToPictures() {
    // One drawing for each mode serves all pictures owed in it. These three values suffice because
    // ShowNetwork records any other mode as 0.
    for (const int16_t mode : {int16_t(0), int16_t(1), int16_t(2)}) {
        std::vector<QPointer<frmPic>> owed;
        for (frmPic* pic : PictureWindows())
            if (pic && pic->NetTaken && pic->NetTakenMode == mode) owed.emplace_back(pic);
        if (owed.empty()) continue;
        // Settled before the drawing starts, so one that is stopped halfway is not owed a second
        // time.
        for (const QPointer<frmPic>& pic : owed) pic->NetTaken = false;
        // ShowNetwork empties LinkStatus at its end, so the task's table is set aside here and put
        // back after the drawing.
        LinkStatusTable kept = LinkStatus;
        g_drawOnly = owed;
        g_drawRestricted = true;
        try {
            ShowNetwork(mode);
        } catch (...) {
            // The restriction must also be lifted on failure, or later drawings would still reach
            // only these pictures.
            g_drawRestricted = false;
            g_drawOnly.clear();
            throw;
        }
        g_drawRestricted = false;
        g_drawOnly.clear();
        LinkStatus = std::move(kept);
    }
    // A picture owed in a mode no drawing makes (none today) is settled all the same.
    for (frmPic* pic : PictureWindows())
        if (pic) pic->NetTaken = false;
}
}  // namespace

// Connects this code to the hooks. ClearNetOverlays is wrapped in lambdas because it is
// overloaded, and the call without arguments selects the version for all pictures.
void InstallNetOverlays() {
    SetClearOverlaysHook([] { ClearNetOverlays(); });
    // What a task took off is drawn back as it was, per picture.
    SetNetDrawingHooks({TakeNetDrawingOffPictures,
                        [] {
                            // The three functions are, in order: take the drawing off, ask whether
                            // any open picture is still owed one, and give it back.
                            const std::vector<frmPic*> open = PictureWindows();
                            return std::any_of(open.begin(), open.end(), [](frmPic* p) { return p && p->NetTaken; });
                        },
                        GiveBackToPictures});
    PicHooks().clearNetOverlays = [] { ClearNetOverlays(); };
    PicHooks().paintUnits = [](frmPic& pic, QPainter& p) { PaintUnitOverlay(pic, p); };
}

const std::vector<UnitMark>& UnitMarksOf(const frmPic& pic) {
    // A shared empty list stands in for a picture without an entry, so asking does not create one.
    // The returned reference follows later changes to the marks and ends with the window.
    static const std::vector<UnitMark> none;
    auto it = g_units.find(&pic);
    return it == g_units.end() ? none : it->second.marks;
}

void PaintUnitOverlay(frmPic& pic, QPainter& p) {
    auto it = g_units.find(&pic);
    if (it == g_units.end() || it->second.marks.empty()) return;
    // Uses the font kept from the layout, because the marks were measured with it.
    PaintUnitMarks(p, it->second.marks, it->second.font, &Icons());
}

void ClearNetOverlays(frmPic& pic) {
    if (!pic.Picture1) return;
    pic.Line1().visible = false;
    pic.Line2().visible = false;
    pic.Line3().visible = false;
    pic.Line5().visible = false;
    pic.Shape2().visible = false;
    for (int i = 0; i < 4; ++i) pic.Shape1(i).visible = false;
    auto it = g_units.find(&pic);
    // The marks are emptied but the entry stays. Erasing it would make UnitsOf connect to the
    // window's destruction once more. This comes before UpdateOverlays, so that the refresh
    // already finds no marks.
    if (it != g_units.end()) it->second.marks.clear();
    if (NetOverlays().hideLinkLine) {
        NetOverlays().hideLinkLine(pic);
    } else {
        for (int i = 0; i < 6; ++i) pic.Line4(i).visible = false;
    }
    pic.Picture1->UpdateOverlays();
    pic.PicCls();
    // NetTaken is left alone: clearing a picture does not cancel a drawing owed to it.
    pic.NetShown = false;
}

bool NetworkShownOnPictures() {
    const std::vector<frmPic*> open = PictureWindows();
    return std::any_of(open.begin(), open.end(), [](frmPic* p) { return p && p->NetShown; });
}

void NetDrawingReplacedOn(frmPic& pic) { pic.NetTaken = false; }

void CompositionReplacesNetDrawing(frmPic& pic) {
    // While the network drawing is held, a new composition leaves the debt standing, so the
    // picture still gets its network afterwards. Otherwise the new picture replaces the drawing
    // for good.
    if (!NetDrawingHeld()) NetDrawingReplacedOn(pic);
}

void ClearNetOverlays() {
    for (frmPic* pic : PictureWindows())
        if (pic) ClearNetOverlays(*pic);
}

void DrawUnits(int16_t unit, int16_t mode) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DoEvents();
    const bool quiet = AprsLog != 0 && (AprsMode & 1) != 0;
    for (frmPic* pic : DrawingTargets()) {
        if (!pic || !pic->Picture1) continue;
        if ((pic->Pictype != pictype::Map && pic->Pictype != pictype::FourCorners) || IsStereo(*pic)) continue;
        QPointer<frmPic> alive(pic);
        // Only Repaint clears the box first; the other modes add to what is already there.
        if (mode == unitmode::Repaint) pic->PicCls();
        PictureBox& box = *pic->Picture1;
        box.SetDrawMode(draw::CopyPen);
        // Must come before DrawFont is read below, since that font is used for the layout and is
        // kept for later repaints.
        SetUnitFont(*pic);
        box.SetDrawStyle(draw::Solid);
        box.SetFillStyle(draw::FillSolid);
        box.SetDrawWidth(1);

        UnitDrawContext ctx;
        ctx.font = box.DrawFont();
        ctx.mode = mode;
        ctx.aprsQuiet = quiet;
        ctx.icons = &Icons();
        PictureUnits& state = UnitsOf(*pic);
        state.font = ctx.font;
        // With MarksOnly, or when the box has no image, the same call runs without a painter: the
        // list of marks is still handed over, but no pixel of the image changes.
        const bool paints = mode != unitmode::MarksOnly;
        QImage& target = box.image();
        if (paints && !target.isNull()) {
            // The painter lives only in this block, so it has finished with the image before the
            // overlays are updated and events run.
            QPainter painter(&target);
            DrawUnitsOnPicture(pic->Georef(), unit, ShowMemberUnitsOnly != 0, ctx, &painter, state.marks);
        } else {
            DrawUnitsOnPicture(pic->Georef(), unit, ShowMemberUnitsOnly != 0, ctx, nullptr, state.marks);
        }
        box.UpdateOverlays();
        DoEvents();
        if (!alive) break;   // the window closed while events ran: the list is stale
    }
    QApplication::restoreOverrideCursor();
}

// Mode 1 draws units without links, mode 2 links without units, and any other value both. A
// negative mode also reports no progress and does not end the task. In a 3D view the order is
// stems from the ground to NetAltitude, then links, then the upper stems with name tags, so that
// the tags lie over the links.
void ShowNetwork(int16_t mode) {
    const double start = Now();
    // Drawn as a step of a running task (after a map extraction), the task that runs ends itself.
    const bool ownTask = BusyState == 0;
    struct Pic {
        QPointer<frmPic> win;
        int kind;
        // Indexed by unit number. It stays empty for pictures that get no links, and an entry
        // without a value is a unit that could not be projected.
        std::vector<std::optional<QPointF>> at;   // pixel of each unit at the display altitude
    };
    std::vector<Pic> pics;
    bool cancelled = false;
    // This drawing takes the place of any the running task took off its pictures, also when it is
    // stopped.
    const std::vector<frmPic*> targets = DrawingTargets();
    for (frmPic* w : targets) NetDrawingReplacedOn(*w);
    try {
        // A restricted drawing clears only its own targets, so the network on the other pictures
        // stays.
        if (g_drawRestricted) {
            for (frmPic* w : targets) ClearNetOverlays(*w);
        } else {
            ClearNetOverlays();
        }
        if (mode == 1) {
            BeginTask(kNetDisplayTask);
        } else if (NetOverlays().evaluateLinks) {
            NetOverlays().evaluateLinks(0);
        } else {
            BeginTask(kNetDisplayTask);
        }
        // Both BeginTask and the evaluation hook are expected to leave a task running, so
        // BusyState 0 here is read as a stop by the user. A hook that ended its task itself would
        // have the same effect.
        if (mode != 1 && BusyState == 0) cancelled = true;   // stopped during the evaluation
        const int count = std::max(0, static_cast<int>(Units.size()) - 1);
        std::vector<uint8_t> shown;
        if (mode != 2) shown = ShownUnits();

        // Asked for again instead of reusing targets: windows may have closed during the
        // evaluation, and those plain pointers would then be stale.
        for (frmPic* w : DrawingTargets()) {
            if (!w || !w->Picture1) continue;
            Pic p{w, Kind(*w), {}};
            w->Picture1->SetDrawStyle(draw::Solid);
            w->Picture1->SetDrawMode(draw::CopyPen);
            if (p.kind == pictype::View3D && mode != 2) {
                PictureBox& box = *w->Picture1;
                box.SetDrawWidth(3);
                for (int u = 1; u <= count; ++u) {
                    if (!shown[static_cast<size_t>(u)]) continue;
                    const UnitRecord& r = Units[static_cast<size_t>(u)];
                    float x1, y1, x2, y2;
                    // The stem runs from the unit's ground elevation up to NetAltitude and is left
                    // out unless both ends can be projected.
                    if (Project3D(*w, r.Lon, r.Lat, r.Elev, x1, y1) && Project3D(*w, r.Lon, r.Lat, NetAltitude, x2, y2))
                        DrawGdiLine(box, x1, y1, x2, y2, static_cast<uint32_t>(r.BackColor));
                }
                box.SetDrawWidth(1);
            }
            pics.push_back(std::move(p));
        }

        if (mode != 1 && !cancelled) {
            // Pixel positions of every unit on every picture that gets links, found once.
            for (Pic& p : pics) {
                if (p.kind == kStereoKind || !p.win) continue;
                p.at.assign(static_cast<size_t>(count) + 1, std::nullopt);
                const PictureGeoref geo = p.win->Georef();
                for (int u = 1; u <= count; ++u) {
                    const UnitRecord& r = Units[static_cast<size_t>(u)];
                    float x = 0, y = 0;
                    // Flat pictures need only the georeference. In a 3D view the links join the
                    // units at NetAltitude, where the stems drawn above end.
                    const bool ok = p.kind == pictype::View3D ? Project3D(*p.win, r.Lon, r.Lat, NetAltitude, x, y)
                                                              : LatLonToPixel(geo, r.Lon, r.Lat, x, y);
                    if (ok) p.at[static_cast<size_t>(u)] = QPointF(x, y);
                }
            }
            const NetStyleBits style = DecodeNetStyle(NetStyle);
            double lastStep = Now();
            int64_t pairs = 0;
            // With b starting at a + 1 each pair is met once and no unit is paired with itself;
            // four enabled units give 6 pairs.
            for (int a = 1; a < count && !cancelled; ++a) {
                if ((Units[static_cast<size_t>(a)].Flags & 1) == 0) continue;
                for (int b = a + 1; b <= count; ++b) {
                    if ((Units[static_cast<size_t>(b)].Flags & 1) == 0) continue;
                    ++pairs;
                    // Events are handled at most about twice a second, which keeps the windows
                    // responsive without slowing the loop at each pair. A task stopped meanwhile
                    // shows as BusyState 0; the break leaves the inner loop and the flag ends the
                    // outer one.
                    if (Now() - lastStep > 0.5) {
                        lastStep = Now();
                        // Counts on from half of TaskTotal, one step for each pair of enabled
                        // units.
                        if (mode >= 0) SetProgress(TaskTotal / 2 + double(pairs));
                        DoEvents();
                        if (BusyState == 0) {
                            cancelled = true;
                            break;
                        }
                    }
                    // Found once for the pair and used on all pictures; 0 or less means that no
                    // line is drawn.
                    const int cls = PairLinkClass(LinkStatus, style, static_cast<int16_t>(a), static_cast<int16_t>(b));
                    if (cls <= 0) continue;
                    const LinkClassLook& look = LinkClassStyle(cls);
                    for (Pic& p : pics) {
                        // The window is tested at each pair, because it may have closed while
                        // events ran above.
                        if (p.at.empty() || !p.win) continue;
                        const auto& pa = p.at[static_cast<size_t>(a)];
                        const auto& pb = p.at[static_cast<size_t>(b)];
                        if (!pa || !pb) continue;
                        PictureBox& box = *p.win->Picture1;
                        box.SetDrawStyle(draw::Solid);
                        // The outline goes first so that the link's own line lies over it.
                        if (style.outline) {
                            box.SetDrawWidth(look.outlineWidth);
                            DrawGdiLine(box, float(pa->x()), float(pa->y()), float(pb->x()), float(pb->y()), look.outlineColour);
                        }
                        box.SetDrawWidth(look.lineWidth);
                        box.SetDrawStyle(look.dotted ? draw::Dot : draw::Solid);
                        DrawGdiLine(box, float(pa->x()), float(pa->y()), float(pb->x()), float(pb->y()), look.lineColour);
                        box.SetDrawStyle(draw::Solid);
                        box.SetDrawWidth(1);
                    }
                }
            }
            if (!cancelled) {
                if (mode >= 0) SetProgress(TaskTotal);
                DoEvents();
            }
        }

        if (!cancelled && mode != 2) {
            for (Pic& p : pics) {
                if (p.kind != pictype::View3D || !p.win) continue;
                PictureBox& box = *p.win->Picture1;
                box.SetDrawStyle(draw::Solid);
                box.SetFillStyle(draw::FillSolid);
                box.SetDrawMode(draw::CopyPen);
                box.SetDrawWidth(3);
                for (int u = 1; u <= count; ++u) {
                    if (!shown[static_cast<size_t>(u)]) continue;
                    const UnitRecord& r = Units[static_cast<size_t>(u)];
                    float x1, y1, x2, y2;
                    if (!Project3D(*p.win, r.Lon, r.Lat, NetAltitude, x1, y1)) continue;
                    // The upper stem adds a quarter of the height of NetAltitude above the map's
                    // lowest ground. With NetAltitude 1000 and MapMinElev 200 it ends at 1200.
                    const float top = NetAltitude + 0.25f * (NetAltitude - MapHeader.MapMinElev);
                    if (!Project3D(*p.win, r.Lon, r.Lat, top, x2, y2)) continue;
                    DrawGdiLine(box, x1, y1, x2, y2, static_cast<uint32_t>(r.BackColor));
                    const std::string tag = TrimText(r.Name);
                    const double w = box.TextWidth(tag), h = box.TextHeight(tag);
                    // Centres the tag on the stem's upper end and sets it just above. For an end
                    // at (100, 50) and a text of 40 x 12 the corner is (80, 38), and the filled
                    // box reaches to (120, 49).
                    const double x = x2 - w / 2, y = y2 - h;
                    box.SetDrawWidth(1);
                    box.Line(x + w, y + h - 1, x, y, static_cast<uint32_t>(r.BackColor), lineflag::BoxFilled);
                    box.SetForeColor(static_cast<uint32_t>(r.ForeColor));
                    box.SetCurrentX(x);
                    box.SetCurrentY(y);
                    box.Print(tag);
                    // The tag's box was drawn with width 1; the next unit's stem needs 3 again.
                    box.SetDrawWidth(3);
                }
                box.SetDrawWidth(1);
            }
            // Covers the flat maps, which the loop above passes over; DrawUnits in turn skips the
            // 3D views. It comes after the links so that marks lie over the lines.
            DrawUnits(0, unitmode::Paint);
        }
        if (!cancelled && mode != 1 && TwoRayMode == 1) SetStatusText(L("Modo de propagação da interferência"));
        if (!cancelled)
            for (Pic& p : pics)
                if (p.win) p.win->Picture1->Refresh();
        for (Pic& p : pics) {
            if (!p.win) continue;
            p.win->NetShown = !cancelled;
            // Modes other than 1 and 2, such as -1, are recorded as 0, which keeps the value
            // within those GiveBackToPictures goes through.
            p.win->NetShownMode = mode == 1 || mode == 2 ? mode : 0;
        }
    } catch (const std::exception&) {
        // A failing step ends the drawing; what was drawn stays.
    }
    // Reached after a stop or a caught failure too, so the link table does not outlive the
    // drawing. A caller that still needs it must keep a copy, as GiveBackToPictures does.
    LinkStatus.Create(0, 0);
    // A drawing that took more than 15 seconds, evaluation included, calls the hook for switching
    // the automatic redraw off.
    if (Now() - start > 15.0 && NetOverlays().autoRedrawOff) NetOverlays().autoRedrawOff();
    if (mode >= 0 && ownTask) EndTask();
}

}  // namespace vantrel
