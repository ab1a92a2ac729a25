/*
 * Builds a new picture window from the active one and leaves the pixel work to MergePicture. Each
 * command checks the source first, so a refusal opens no window. It then gives the new window a
 * pixel size and four corners before the warp, which finds its source positions from those
 * corners. Corners run upper left, upper right, lower right, lower left.
 */
#include "pictools/picgeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictools/keepresult.h"
#include "pictools/picmerge.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

// Only longitudes count: four corners all at longitude 0 enclose no width.
bool HasGeoref(const frmPic& p) { return !(p.lon1 == 0 && p.lon2 == 0 && p.lon3 == 0 && p.lon4 == 0); }

// Pixel sides of a derived picture: rounded (halves to even), at least 1, the larger at most
// kDerivedPictureMaxSide with the proportions kept.
std::pair<int, int> DerivedSize(double widthPx, double heightPx) {
    // NaN would pass through the clamp below and has no defined conversion to int.
    if (!std::isfinite(widthPx) || !std::isfinite(heightPx)) return {1, 1};
    const double largest = std::max(widthPx, heightPx);
    if (largest > kDerivedPictureMaxSide) {
        widthPx *= kDerivedPictureMaxSide / largest;
        heightPx *= kDerivedPictureMaxSide / largest;
    }
    const auto side = [](double v) {
        // Clamping follows rounding, so a thin picture keeps a pixel: 30000 x 1 scales to a height
        // of 0.4, rounds to 0 and is raised to 1.
        return static_cast<int>(std::clamp(RoundHalfEven(v), 1.0, double(kDerivedPictureMaxSide)));
    };
    return {side(widthPx), side(heightPx)};
}

// The new picture's box: white, of the given size, laid out in its window.
void SizeWhite(frmPic& picture, std::pair<int, int> size) {
    PictureBox& box = *picture.Picture1;
    box.SetBackColor(0xFFFFFFu);
    box.SetPictureSize(size.first, size.second);
    box.Cls();
}

// Warps source into the new picture through its corners and keeps it there without a question.
void WarpIntoNew(frmPic& source, frmPic& fresh) {
    LayoutPictureWindow(fresh);
    // The flag is shared state, so it is set just before the merge it is meant for; MergePicture
    // resets it when it refuses either picture.
    KeepSilently = true;
    MergePicture(&source, &fresh, 0, false, false);
}

void Extremes(const float v[4], float& lo, float& hi) {
    lo = *std::min_element(v, v + 4);
    hi = *std::max_element(v, v + 4);
}

// Why a picture cannot be taken by a command: one message with the command's name and the cause.
void Refuse(const char* command, const char* cause) {
    LangMsgBox(L(command) + ": " + L(cause), mb::Exclamation);
}

}  // namespace

void FitRotatePicture(float angleDeg, float factor) {
    frmPic* active = ActivePicture();
    if (!active || !active->Picture1) return;
    frmPic& src = *active;
    if (src.Pictype == pictype::Plain) src.Pictype = pictype::FourCorners;
    if (src.Pictype != pictype::Map && src.Pictype != pictype::FourCorners) return;
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(angleDeg)) return;
    frmPic* fresh = OpenPicture("", pictype::FourCorners, false);
    if (!fresh || !fresh->Picture1) return;
    const float w = static_cast<float>(src.Picture1->PixelWidth()), h = static_cast<float>(src.Picture1->PixelHeight());
    const float c = static_cast<float>(std::cos(angleDeg * kRadPerDeg));
    const float s = static_cast<float>(std::sin(angleDeg * kRadPerDeg));
    // Sides of the upright box round the turned picture: 400 x 300 at 90 degrees gives 300 x 400.
    const float bw = std::fabs(s) * h + std::fabs(c) * w, bh = std::fabs(c) * h + std::fabs(s) * w;
    SizeWhite(*fresh, DerivedSize(double(bw) * factor, double(bh) * factor));
    // This changes the source itself, and must come before Georef() reads it. lon1 and lon4 are
    // already 0 here, so longitudes run from 0 to 1.
    if (!HasGeoref(src)) {
        src.lon2 = src.lon3 = 1;
        src.lat1 = src.lat2 = 1;
        src.Pictype = pictype::FourCorners;
    }
    // Corners are corner pixels' centres: the picture's middle lies (w - 1) / 2 from the first
    // centre, and the turned box's corners (bw - 1) / 2 from its middle, so that angle 0 gives the
    // source's own corners at every factor.
    const float bx = (bw - 1) / 2, by = (bh - 1) / 2, cx = (w - 1) / 2, cy = (h - 1) / 2;
    const PictureGeoref g = src.Georef();
    // Each new corner is turned back into source pixels and may lie outside the source. For 400 x
    // 300 at 90 degrees the first is x = 199.5 - 199.5 = 0, y = 149.5 + 149.5 = 299: the source's
    // lower left becomes the new upper left.
    PixelToLatLon(g, cx - c * bx - s * by, cy + s * bx - c * by, fresh->lon1, fresh->lat1);
    PixelToLatLon(g, cx + c * bx - s * by, cy - s * bx - c * by, fresh->lon2, fresh->lat2);
    PixelToLatLon(g, cx + c * bx + s * by, cy - s * bx + c * by, fresh->lon3, fresh->lat3);
    PixelToLatLon(g, cx - c * bx + s * by, cy + s * bx + c * by, fresh->lon4, fresh->lat4);
    fresh->Pictype = pictype::FourCorners;
    WarpIntoNew(src, *fresh);
}

void ProjectPicture() {
    frmPic* active = ActivePicture();
    if (!active || !active->Picture1) return;
    frmPic& src = *active;
    const char* const command = "Projeção";
    if (src.Pictype != pictype::Map && src.Pictype != pictype::FourCorners)
        return Refuse(command, "a imagem não é um mapa nem uma imagem georreferenciada pelos quatro cantos");
    if (!HasGeoref(src)) return Refuse(command, "a imagem não tem georreferência (cantos em zero)");
    const float lons[4] = {src.lon1, src.lon2, src.lon3, src.lon4};
    const float lats[4] = {src.lat1, src.lat2, src.lat3, src.lat4};
    float lonMin, lonMax, latS, latN;
    Extremes(lons, lonMin, lonMax);
    Extremes(lats, latS, latN);
    // Checked before a window opens: a picture round half the globe or more gives none.
    const float span = lonMax - lonMin;
    if (span > 180) return Refuse(command, "a imagem cobre mais de 180 graus de longitude");
    // A NaN span slips past the comparison above and is caught by this negated one.
    if (!(span > 0) || !std::isfinite(latS) || !std::isfinite(latN))
        return Refuse(command, "os cantos da imagem não cobrem nenhuma longitude");
    frmPic* fresh = OpenPicture("", pictype::FourCorners, false);
    if (!fresh || !fresh->Picture1) return;
    fresh->Pictype = pictype::FourCorners;
    fresh->lat3 = fresh->lat4 = latS;
    fresh->lat1 = fresh->lat2 = latN;
    // Extra longitude at each end of the poleward edge. For 10 degrees between latitudes 0 and 60
    // it is 10 * 0.5 * 0.5 = 2.5, making that edge 15 degrees wide.
    const float d = static_cast<float>(std::fabs(span * 0.5 * (std::cos(latN * kRadPerDeg) - std::cos(latS * kRadPerDeg))));
    if ((double(fresh->lat1) + fresh->lat4) / 2 > 0) {
        fresh->lon1 = lonMin - d;
        fresh->lon2 = lonMax + d;
        fresh->lon3 = lonMax;
        fresh->lon4 = lonMin;
    } else {
        fresh->lon1 = lonMin;
        fresh->lon2 = lonMax;
        fresh->lon3 = lonMax + d;
        fresh->lon4 = lonMin - d;
    }
    const double w = src.Picture1->PixelWidth(), h = src.Picture1->PixelHeight();
    // Keeps the source's pixels per degree over the mean of both edges: 1000 pixels for 10 degrees
    // with d = 2.5 give 100 * 12.5 = 1250.
    SizeWhite(*fresh, DerivedSize(w / span * (double(span) + d), h));
    WarpIntoNew(src, *fresh);
}

void OrthoPicture() {
    frmPic* active = ActivePicture();
    if (!active || !active->Picture1) return;
    frmPic& src = *active;
    const char* const command = "Ortoretificação";
    if (src.Pictype == pictype::Map) return Refuse(command, "a imagem já está alinhada ao mapa");
    if (src.Pictype != pictype::FourCorners)
        return Refuse(command, "a imagem não é georreferenciada pelos quatro cantos");
    if (!HasGeoref(src)) return Refuse(command, "a imagem não tem georreferência (cantos em zero)");
    const float lons[4] = {src.lon1, src.lon2, src.lon3, src.lon4};
    const float lats[4] = {src.lat1, src.lat2, src.lat3, src.lat4};
    float lonMin, lonMax, latS, latN;
    Extremes(lons, lonMin, lonMax);
    Extremes(lats, latS, latN);
    const float span = lonMax - lonMin, latSpan = latN - latS;
    if (span > 180) return Refuse(command, "a imagem cobre mais de 180 graus de longitude");
    if (!(span > 0) || !(latSpan > 0) || !std::isfinite(latSpan))
        return Refuse(command, "os cantos da imagem não cobrem uma área");
    // A degree of longitude shrinks with the cosine of latitude; the middle latitude serves the
    // whole picture. nH divides by it, so it must be above 0.
    const double c = std::cos((double(latN) + latS) / 2 * kRadPerDeg);
    if (!(c > 0)) return Refuse(command, "a imagem chega ao polo");
    frmPic* fresh = OpenPicture("", pictype::FourCorners, false);
    if (!fresh || !fresh->Picture1) return;
    fresh->Pictype = pictype::Map;
    fresh->lat3 = fresh->lat4 = latS;
    fresh->lat1 = fresh->lat2 = latN;
    const double w = src.Picture1->PixelWidth(), h = src.Picture1->PixelHeight();
    // Corners are pixel centres, so h rows make h - 1 steps. With h = 301, 4 by 3 degrees and c =
    // 0.5, the width is 200 + 1 = 201.
    double nW = RoundHalfEven(span / latSpan * c * (h - 1)) + 1, nH = h;
    // If that is narrower than the source, the width stays and the height grows, so neither side
    // falls below the source's: w = 401 above gives 3 / 0.5 / 4 * 400 + 1 = 601 rows. DerivedSize
    // may still shrink both.
    if (nW < w) {
        nH = RoundHalfEven(latSpan / c / span * (w - 1)) + 1;
        nW = w;
    }
    const float m = (lonMax + lonMin) / 2;
    // Left corners share one longitude and right corners another, so the sides follow meridians.
    fresh->lon1 = fresh->lon4 = m - span / 2;
    fresh->lon2 = fresh->lon3 = m + span / 2;
    SizeWhite(*fresh, DerivedSize(nW, nH));
    fresh->Source = src.Source + L(" (Ortoretificado)");
    WarpIntoNew(src, *fresh);
}

}  // namespace vantrel
