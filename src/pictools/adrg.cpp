#include "pictools/adrg.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictools/keepresult.h"
#include "pictools/mergetarget.h"
#include "pictures/frmPic.h"
#include "pictures/pixelbuffer.h"
#include "terrain/dbelev.h"
#include "toolkit/picturebox.h"

namespace vantrel {

AdrgHeaderRecord AdrgHeader;
TileIndexTable TileIndex;

namespace {

vnwdlx32::GetAdrgFn g_getAdrgOverride = nullptr;

vnwdlx32::GetAdrgFn GetAdrgEntry() {
    if (g_getAdrgOverride) return g_getAdrgOverride;
    return reinterpret_cast<vnwdlx32::GetAdrgFn>(Support().Entry("getadrg"));
}

constexpr char kTerminator = 0x1E;

// Anchor (offset of the identifier's first character) of the record id: the first place after a
// field terminator where the next five bytes are id; the scan stops at a byte 0. npos: none.
size_t FindRecord(const std::string& bytes, const char* id) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == 0) break;
        if (c != kTerminator) continue;
        if (bytes.size() - (i + 1) < 5) break;
        if (bytes.compare(i + 1, 5, id) == 0) return i + 1;
    }
    return std::string::npos;
}

// Field of width bytes at anchor + offset; false when it reaches past the end of the file.
bool Field(const std::string& bytes, size_t anchor, size_t offset, size_t width, std::string& out) {
    if (anchor > bytes.size() || bytes.size() - anchor < offset + width) return false;
    out = bytes.substr(anchor + offset, width);
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// A whole number of digits (blanks around them allowed); -1 for anything else.
int64_t WholeNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 12) return -1;
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool AllDigits(const std::string& s, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "+dddmmss.ss" (degreeDigits 3) or "+ddmmss.ss" (2) to degrees; false when malformed or past limit.
bool Angle(const std::string& s, size_t degreeDigits, double limit, double& out) {
    if (s.size() != degreeDigits + 8 || (s[0] != '+' && s[0] != '-')) return false;
    const size_t m = 1 + degreeDigits;
    if (!AllDigits(s, 1, degreeDigits + 4) || s[m + 4] != '.' || !AllDigits(s, m + 5, 2)) return false;
    const double deg = std::stod(s.substr(1, degreeDigits));
    const double min = std::stod(s.substr(m, 2));
    const double sec = std::stod(s.substr(m + 2, 5));
    if (min >= 60 || sec >= 60) return false;
    double v = deg + (min + sec / 60) / 60;
    if (v > limit) return false;
    if (s[0] == '-') v = -v;
    out = v;
    return true;
}

// A name taken from a header that may become part of a path: no separator, no "..", no control
// character or NUL.
bool SafeName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

// The file or folder name inside folder, found without regard to case; "" when missing.
std::string Inside(const std::string& folder, const std::string& name) { return FindFileNoCase(folder + name); }

struct Reason {
    std::string* out;
    std::string operator()(const std::string& utf8) const {
        if (out) *out = L(utf8);
        return "";
    }
};

}  // namespace

void SetGetAdrgEntry(vnwdlx32::GetAdrgFn entry) { g_getAdrgOverride = entry; }

std::string AdrgFolderPath(const std::string& folder) { return LayerFolderPath(folder); }

std::string ReadAdrgHeader(const std::string& folderText, std::string* problem) {
    if (problem) problem->clear();
    const Reason fail{problem};
    const std::string folder = AdrgFolderPath(folderText);
    const std::string thf = Inside(folder, "transh01.thf");
    if (thf.empty() || !IsFile(thf)) return "";
    const std::string header = ReadWholeFile(thf);
    if (header.empty()) return fail("transh01.thf vazio ou ilegível");
    const size_t vth = FindRecord(header, "VTH01");
    if (vth == std::string::npos) return fail("transh01.thf sem o registro VTH01");
    std::string name;
    if (!Field(header, vth, 245, 8, name)) return fail("transh01.thf cortado antes do nome da distribuição");
    if (!SafeName(name) || !SafeName(Trim(name))) return fail("nome de distribuição inválido em transh01.thf");

    // The name as the header gives it, blanks included; a folder written without them serves too.
    std::string dist = Inside(folder, name);
    if (dist.empty() && Trim(name) != name) dist = Inside(folder, Trim(name));
    if (dist.empty()) return fail("pasta da distribuição " + LangToUtf8(Trim(name)) + " não encontrada");
    std::string gen = Inside(dist + "/", name + ".gen");
    if (gen.empty()) gen = Inside(dist + "/", Trim(name) + ".gen");
    if (gen.empty() || !IsFile(gen)) return fail("arquivo .gen não encontrado");
    const std::string g = ReadWholeFile(gen);
    if (g.empty()) return fail("arquivo .gen vazio, ilegível ou grande demais");
    const size_t gin = FindRecord(g, "GIN01");
    if (gin == std::string::npos) return fail("arquivo .gen sem o registro GIN01");

    std::string arv, brv, lso, pso, nfl, nfc, bad, tif;
    if (!Field(g, gin, 136, 8, arv) || !Field(g, gin, 144, 8, brv) || !Field(g, gin, 152, 11, lso) ||
        !Field(g, gin, 163, 10, pso) || !Field(g, gin, 262, 3, nfl) || !Field(g, gin, 265, 3, nfc) ||
        !Field(g, gin, 285, 12, bad) || !Field(g, gin, 297, 1, tif))
        return fail("arquivo .gen cortado no registro GIN01");
    const int64_t a = WholeNumber(arv), b = WholeNumber(brv);
    if (a <= 0 || b <= 0) return fail("resolução (ARV, BRV) inválida no arquivo .gen");
    double lon = 0, lat = 0;
    if (!Angle(lso, 3, 180, lon) || !Angle(pso, 2, 90, lat)) return fail("origem (LSO, PSO) inválida no arquivo .gen");
    const int64_t rows = WholeNumber(nfl), columns = WholeNumber(nfc);
    if (rows < 0 || columns < 0) return fail("número de blocos (NFL, NFC) inválido no arquivo .gen");
    const std::string image = Trim(bad);
    if (!SafeName(image)) return fail("nome de arquivo de imagem (BAD) inválido no arquivo .gen");

    AdrgHeader.pixelsPerDegLon = static_cast<double>(a) / 360.0;
    AdrgHeader.pixelsPerDegLat = static_cast<double>(b) / 360.0;
    AdrgHeader.originLon = static_cast<float>(lon);
    AdrgHeader.originLat = static_cast<float>(lat);
    AdrgHeader.tileRows = static_cast<int16_t>(std::clamp<int64_t>(rows, 1, 999));
    AdrgHeader.tileColumns = static_cast<int16_t>(std::clamp<int64_t>(columns, 1, 999));
    const int nr = AdrgHeader.tileRows, nc = AdrgHeader.tileColumns;

    std::string imagePath = Inside(dist + "/", image);
    if (imagePath.empty()) return fail("arquivo de imagem " + LangToUtf8(image) + " não encontrado");

    TileIndex.Resize(nr, nc);
    if (tif == "N") {
        for (int r = 0; r < nr; ++r)
            for (int c = 0; c < nc; ++c) TileIndex.At(r, c) = r * nc + c + 1;
        return imagePath;
    }
    // The index follows the second field terminator past the image file name.
    size_t at = gin + 285;
    for (int k = 0; k < 2 && at < g.size(); ++k) {
        while (at < g.size() && g[at] != kTerminator && g[at] != 0) ++at;
        if (at < g.size() && g[at] == kTerminator) ++at;
    }
    size_t end = at;
    while (end < g.size() && g[end] != kTerminator && g[end] != 0) ++end;
    const size_t need = static_cast<size_t>(nr) * static_cast<size_t>(nc) * 5;
    if (end - at < need) {
        TileIndex.Resize(1, 1);
        return fail("índice de blocos menor que NFL x NFC no arquivo .gen");
    }
    for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c) {
            const int64_t v = WholeNumber(g.substr(at + (static_cast<size_t>(r) * nc + c) * 5, 5));
            if (v < 0) {
                TileIndex.Resize(1, 1);
                return fail("índice de blocos com texto onde deveria haver números no arquivo .gen");
            }
            TileIndex.At(r, c) = static_cast<int32_t>(v);
        }
    return imagePath;
}

namespace {

double Distance(float ax, float ay, float bx, float by) { return std::hypot(double(ax) - bx, double(ay) - by); }

// A value rounded halves to even into 32 bits; false when it lies outside them.
bool Round32(double v, int32_t& out) {
    if (!std::isfinite(v)) return false;
    const double r = RoundHalfEven(v);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(r);
    return true;
}

}  // namespace

void MergeAdrg(int16_t mode, frmPic* picture) {
    if (!picture || picture->Pictype > pictype::FourCorners || !picture->Picture1) return;
    frmPic& pic = *picture;
    PictureBox& box = *pic.Picture1;
    CurrentPicture = picture;
    MergeTargetBox = &box;
    const TaskBegin task = BeginTask(10);
    if (task.refused()) return;
    auto finish = [&task] {
        TileIndex.Resize(1, 1);
        if (task.started()) EndTask();
    };
    DoEvents();
    box.ScalePixels();
    TaskTotal = static_cast<float>(box.height());

    // The distributions: the folder itself, or its direct subfolders.
    std::vector<std::string> list;
    std::vector<std::string> damaged;
    const std::string root = AdrgFolderPath(AdrgFolder);
    std::string problem;
    if (!ReadAdrgHeader(AdrgFolder, &problem).empty()) {
        list.push_back(AdrgFolder);
    } else if (!problem.empty()) {
        damaged.push_back(PathShown(root) + ": " + problem);
    } else {
        QDir dir(PathToQ(root));
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& e : entries) {
            const std::string name = PathFromQ(e.fileName());
            if (name.empty() || name[0] == '.') continue;
            const std::string sub = root + name;
            if (!ReadAdrgHeader(sub, &problem).empty())
                list.push_back(sub);
            else if (!problem.empty())
                damaged.push_back(PathShown(sub) + ": " + problem);
        }
    }
    auto damageText = [&damaged] {
        std::string t = L("Distribuições ADRG danificadas, ignoradas:");
        for (const std::string& d : damaged) t += "\r\n" + d;
        return t;
    };
    if (list.empty()) {
        std::string text = L("Nenhum arquivo ADRG encontrado em") + "\r\n" + PathShown(AdrgFolder);
        if (!damaged.empty()) text += "\r\n\r\n" + damageText();
        LangMsgBox(text, mb::Exclamation);
        return finish();
    }

    PixelBuffer destination;
    if (!BitmapToPixels(pic.dib, destination)) return finish();
    const float lons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
    const float lats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(lons[k]) || !std::isfinite(lats[k])) return finish();
    const float lonmin = *std::min_element(lons, lons + 4), lonmax = *std::max_element(lons, lons + 4);
    const float latmin = *std::min_element(lats, lats + 4), latmax = *std::max_element(lats, lats + 4);
    const double dLon = double(lonmax) - lonmin, dLat = double(latmax) - latmin;
    // Corners that enclose no area end the task with the picture as it was.
    if (!(dLon > 0 && dLat > 0)) return finish();

    const PictureGeoref geo = pic.Georef();
    float nwx, nwy, nex, ney, sex, sey, swx, swy;
    LatLonToPixel(geo, lonmin, latmax, nwx, nwy);
    LatLonToPixel(geo, lonmax, latmax, nex, ney);
    LatLonToPixel(geo, lonmax, latmin, sex, sey);
    LatLonToPixel(geo, lonmin, latmin, swx, swy);
    const double wd = RoundHalfEven((Distance(swx, swy, sex, sey) + Distance(nwx, nwy, nex, ney)) / 2);
    const double hd = RoundHalfEven((Distance(nwx, nwy, swx, swy) + Distance(nex, ney, sex, sey)) / 2);
    if (!(wd >= 1 && hd >= 1 && wd <= MaxPixelSide && hd <= MaxPixelSide)) return finish();
    const int W = static_cast<int>(wd), H = static_cast<int>(hd);
    PixelBuffer adrg;
    if (!AllocPixels(adrg, W, H)) return finish();
    std::fill(adrg.Data(), adrg.Data() + static_cast<size_t>(W) * H, 0x00FFFFFFu);

    const vnwdlx32::GetAdrgFn getadrg = GetAdrgEntry();
    bool drawn = false;
    for (const std::string& folder : list) {
        const std::string image = ReadAdrgHeader(folder, &problem);
        if (image.empty()) continue;
        if (!getadrg) break;
        const float sx = static_cast<float>(dLon / W * AdrgHeader.pixelsPerDegLon);
        const float sy = static_cast<float>(dLat / H * AdrgHeader.pixelsPerDegLat);
        if (!(sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy))) continue;
        const double stepX = 128.0 / sx, stepY = 128.0 / sy;
        int32_t offX = 0, offY = 0;
        if (!Round32((double(lonmin) - AdrgHeader.originLon) * AdrgHeader.pixelsPerDegLon / sx, offX) ||
            !Round32((double(AdrgHeader.originLat) - latmax) * AdrgHeader.pixelsPerDegLat / sy, offY))
            continue;
        const std::string imageBytes = image;  // the entry takes a path it only reads
        double t = offY / stepY;
        double rowF = std::floor(t);
        double y = -RoundHalfEven((t - rowF) * stepY);
        for (; y < H; y += stepY, rowF += 1) {
            if (rowF >= 0 && rowF < AdrgHeader.tileRows) {
                const int row = static_cast<int>(rowF);
                const double tx = offX / stepX;
                double colF = std::floor(tx);
                double x = -RoundHalfEven((tx - colF) * stepX);
                // Columns west of the image are passed over at once, keeping the walk's fractions.
                for (; x < W; x += stepX, colF += 1) {
                    if (colF < 0) continue;
                    if (colF >= AdrgHeader.tileColumns) break;
                    const int col = static_cast<int>(colF);
                    const int32_t n = TileIndex.At(row, col);
                    if (n > 0) {
                        // Only tiles the image file really held count as drawn.
                        if (getadrg(imageBytes.c_str(), adrg.Data(), W, H, n - 1,
                                    static_cast<int32_t>(RoundHalfEven(x)), static_cast<int32_t>(RoundHalfEven(y)), sy,
                                    sx) > 0)
                            drawn = true;
                    }
                    DoEvents();
                    if (BusyState == 0) return finish();
                }
            } else if (rowF >= AdrgHeader.tileRows) {
                break;
            }
            SetProgress(y + stepY);
        }
    }

    if (drawn) {
        float cx[4], cy[4];
        for (int k = 0; k < 4; ++k) {
            cx[k] = static_cast<float>((W - 1) * (double(lons[k]) - lonmin) / dLon);
            cy[k] = static_cast<float>((H - 1) * (double(latmax) - lats[k]) / dLat);
        }
        WarpPixels(destination, 0, 0, destination.Width(), destination.Height(), adrg, cx[0], cy[0], cx[1], cy[1],
                   cx[2], cy[2], cx[3], cy[3], mode, MergeContrast, MergeBrightness, false, false, false);
        int32_t rop = 0;
        PixelsToPicture(box.image(), destination, rop);
        box.update();
        TaskProgressCallback(H + 1);
    }
    if (!damaged.empty()) LangMsgBox(damageText(), mb::Exclamation);
    if (drawn) KeepResult(box, L("ADRG"));
    finish();
}

}  // namespace vantrel
