#include "pictools/adrgcadrg.h"

#include <QFile>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictools/adrg.h"
#include "pictools/keepresult.h"
#include "pictools/mergetarget.h"
#include "pictools/piececomposite.h"
#include "pictures/frmPic.h"
#include "pictures/pixelbuffer.h"
#include "terrain/dbelev.h"
#include "terrain/framefiles.h"
#include "toolkit/picturebox.h"

namespace vantrel {

FrameExtentRecord FrameExtent;

namespace {

constexpr int kFrameSide = 1536;
constexpr int64_t kCodebookBytes = 65536;
constexpr int64_t kSubframeBytes = 6144;
constexpr int64_t kSubheaderBytes = 433;

// Positioned reads of a file, each checked against its size first.
class Source {
public:
    explicit Source(QFile& f) : f_(f), size_(f.size()) {}
    int64_t Size() const { return size_; }
    bool Get(int64_t at, int64_t count, std::string& out) {
        if (at < 0 || count < 0 || at > size_ || size_ - at < count) return false;
        out.resize(static_cast<size_t>(count));
        if (count == 0) return true;
        if (!f_.seek(at)) return false;
        return f_.read(out.data(), count) == count;
    }

private:
    QFile& f_;
    int64_t size_;
};

int64_t Number(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size() || count == 0) return -1;
    int64_t v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

uint32_t BigEndian(const std::string& s, size_t at, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// One corner "ddmmssXdddmmssY" into latitude and longitude; false when malformed or out of range.
bool Corner(const std::string& c, double& lat, double& lon) {
    if (c.size() != 15) return false;
    const int64_t ad = Number(c, 0, 2), am = Number(c, 2, 2), as = Number(c, 4, 2);
    const int64_t od = Number(c, 7, 3), om = Number(c, 10, 2), os = Number(c, 12, 2);
    if (ad < 0 || am < 0 || as < 0 || od < 0 || om < 0 || os < 0) return false;
    if (c[6] != 'N' && c[6] != 'S') return false;
    if (c[14] != 'E' && c[14] != 'W') return false;
    if (!HeaderDegrees(double(ad), double(am), double(as), 90, lat) ||
        !HeaderDegrees(double(od), double(om), double(os), 180, lon))
        return false;
    if (c[6] == 'S') lat = -lat;
    if (c[14] == 'W') lon = -lon;
    return true;
}

}  // namespace

std::optional<int32_t> ReadBigEndian(int16_t count, QFile& file) {
    if (count < 1 || count > 4) return std::nullopt;
    char b[4];
    if (file.read(b, count) != count) return std::nullopt;
    if (count == 4 && static_cast<uint8_t>(b[0]) >= 128) return std::nullopt;
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | static_cast<uint8_t>(b[i]);
    return static_cast<int32_t>(v);
}

namespace {

// The decoder behind ReadCadrgFrame. withEvents: pending events are let through after every
// subframe and Stop (BusyState 0) ends it, as on the UI thread; without them (a worker thread)
// neither BusyState nor the event loop is touched. The reason of a refused NITF file goes to
// *reason (UTF-8, a literal), the corners read to *extent.
bool DecodeFrame(const std::string& path, float latmin, float lonmin, float latmax, float lonmax, PixelBuffer& buffer,
                 const char** reason, FrameExtentRecord* extent, bool withEvents) {
    *reason = nullptr;
    if (path.empty() || (withEvents && BusyState <= 0) || !IsFile(path)) return false;
    QFile file(PathToQ(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    Source src(file);
    std::string head;
    const bool nitf = src.Get(0, 4, head) && head == "NITF";
    auto fail = [&](const char* utf8) {
        if (nitf) *reason = utf8;
        return false;
    };
    if (!src.Get(0, 379, head)) return fail("cabeçalho NITF cortado");
    const int64_t hl = Number(head, 354, 6), numi = Number(head, 360, 3);
    const int64_t lish = Number(head, 363, 6), li = Number(head, 369, 10);
    if (hl < 0 || numi < 0 || lish < 0 || li < 0) return fail("cabeçalho NITF com texto onde deveria haver números");
    if (numi == 0) return false;  // no image segment: a table of contents, say
    if (lish < kSubheaderBytes || hl + lish > src.Size() || li > src.Size() - hl - lish)
        return fail("segmento de imagem (LISH001, LI001) além do fim do arquivo");
    std::string sub;
    if (!src.Get(hl, kSubheaderBytes, sub)) return fail("subcabeçalho de imagem cortado");
    if (sub[371] != 'G') return fail("imagem sem cantos geográficos (ICORDS)");
    const std::string t = Trim(sub.substr(372, 60));
    if (t.size() / 4 != 15) return fail("cantos geográficos (IGEOLO) ilegíveis");
    FrameExtentRecord e;
    CornerArray cornerLats{}, cornerLons{};
    for (int k = 0; k < 4; ++k) {
        double lat = 0, lon = 0;
        if (!Corner(t.substr(static_cast<size_t>(15 * k), 15), lat, lon))
            return fail("cantos geográficos (IGEOLO) ilegíveis");
        cornerLats[size_t(k + 1)] = static_cast<float>(lat);
        cornerLons[size_t(k + 1)] = static_cast<float>(lon);
        e.south = std::min(e.south, static_cast<float>(lat));
        e.north = std::max(e.north, static_cast<float>(lat));
        e.west = std::min(e.west, static_cast<float>(lon));
        e.east = std::max(e.east, static_cast<float>(lon));
    }
    // IGEOLO lists the corners from the north-west clockwise, as a picture's corners 1 to 4.
    const CornerFault fault = CornerGeometryFault(pictype::FourCorners, cornerLats, cornerLons);
    if (fault != CornerFault::None) return fail(CornerFaultWhy(fault));
    if (!(e.north > e.south && e.east > e.west)) return fail("cantos geográficos (IGEOLO) sem área");
    *extent = e;
    if (!(latmin < e.north && latmax > e.south && lonmin < e.east && lonmax > e.west)) return false;

    const int64_t nicom = Number(sub, 432, 1);
    if (nicom < 0) return fail("subcabeçalho de imagem com texto onde deveria haver números");
    const int64_t subEnd = hl + lish;
    int64_t at = hl + kSubheaderBytes + nicom * 80;
    std::string bands;
    if (at + 25 > subEnd || !src.Get(at, 25, bands)) return fail("subcabeçalho de imagem cortado");
    const std::string ic = bands.substr(0, 2);
    if ((ic != "C4" && ic != "M4") || bands[19] != '3') return fail("imagem não quantizada em vetores com três tabelas de cores");
    const int64_t n = Number(bands, 20, 5);
    if (n < 1) return fail("tamanho das tabelas de cores (NELUT1) inválido");
    at += 25;
    std::string luts;
    if (at + 3 * n > subEnd || !src.Get(at, 3 * n, luts)) return fail("tabelas de cores além do fim do subcabeçalho");

    const int64_t d = hl + lish, end = d + li;
    std::string word;
    if (!src.Get(d, 4, word) || d + 4 > end) return fail("dados da imagem cortados");
    if (static_cast<uint8_t>(word[0]) >= 128) return fail("deslocamento do dicionário de códigos ilegível");
    int64_t cbOffset = BigEndian(word, 0, 4) & 0xFFFF;
    if (cbOffset == 64) cbOffset = 77;
    std::array<bool, 36> present;
    present.fill(true);
    if (ic[0] == 'M') {
        std::string mask;
        if (d + 155 > end || !src.Get(d + 4, 151, mask)) return fail("máscara de blocos além do fim dos dados");
        for (int k = 0; k < 36; ++k) {
            const size_t o = static_cast<size_t>(7 + 4 * k);
            const uint8_t first = static_cast<uint8_t>(mask[o]);
            if (first == 255) present[static_cast<size_t>(k)] = false;
            else if (first >= 128) return fail("máscara de blocos danificada");
        }
    }
    std::string codebook;
    if (d + cbOffset + kCodebookBytes > end || !src.Get(d + cbOffset, kCodebookBytes, codebook))
        return fail("dicionário de códigos além do fim dos dados");
    const auto* cb = reinterpret_cast<const uint8_t*>(codebook.data());

    if (!AllocPixels(buffer, kFrameSide, kFrameSide)) return false;
    std::fill(buffer.Data(), buffer.Data() + static_cast<size_t>(kFrameSide) * kFrameSide, 0x00FFFFFFu);
    std::array<uint32_t, 256> colours{};
    const int64_t usable = std::min<int64_t>(n, 256);
    for (int64_t v = 0; v < usable; ++v)
        colours[static_cast<size_t>(v)] = kCoveredPixel | uint32_t(static_cast<uint8_t>(luts[size_t(v)])) << 16 |
                                           uint32_t(static_cast<uint8_t>(luts[size_t(n + v)])) << 8 |
                                           uint32_t(static_cast<uint8_t>(luts[size_t(2 * n + v)]));
    int64_t pos = d + cbOffset + kCodebookBytes;
    std::string block;
    for (int k = 0; k < 36; ++k) {
        if (!present[static_cast<size_t>(k)]) continue;
        // A subframe cut by the end of the data stays white, as do all after it.
        if (pos + kSubframeBytes > end || !src.Get(pos, kSubframeBytes, block)) break;
        pos += kSubframeBytes;
        const auto* b = reinterpret_cast<const uint8_t*>(block.data());
        const int R = k / 6, C = k % 6;
        for (int i = 0; i < 64; ++i) {
            for (int m = 0; m < 32; ++m) {
                const uint8_t b0 = b[i * 96 + m * 3], b1 = b[i * 96 + m * 3 + 1], b2 = b[i * 96 + m * 3 + 2];
                const int codes[2] = {b0 * 16 + (b1 >> 4), (b1 & 15) * 256 + b2};
                for (int h = 0; h < 2; ++h) {
                    const int x0 = 256 * C + 8 * m + 4 * h, y0 = 256 * R + 4 * i;
                    for (int r = 0; r < 4; ++r) {
                        uint32_t* row = buffer.Row(y0 + r + 1) + x0;
                        const uint8_t* entry = cb + 16384 * r + 4 * codes[h];
                        for (int s = 0; s < 4; ++s) {
                            const uint8_t v = entry[s];
                            if (v < n) row[s] = colours[v];
                        }
                    }
                }
            }
        }
        if (withEvents) {
            DoEvents();
            if (BusyState == 0) return false;
        }
    }
    return true;
}

// Frames decoded at once on all cores: each holds a 1536 x 1536 buffer until it is warped.
constexpr int kFramesAtOnce = 16;

}  // namespace

bool ReadCadrgFrame(const std::string& path, float latmin, float lonmin, float latmax, float lonmax,
                    PixelBuffer& buffer, std::string* problem) {
    if (problem) problem->clear();
    const char* reason = nullptr;
    const bool decoded = DecodeFrame(path, latmin, lonmin, latmax, lonmax, buffer, &reason, &FrameExtent, true);
    if (reason && problem) *problem = L(reason);
    return decoded;
}

void MergeCadrg(int16_t mode, frmPic* picture) {
    if (!picture || picture->Pictype > pictype::FourCorners || !picture->Picture1) return;
    frmPic& pic = *picture;
    PictureBox& box = *pic.Picture1;
    CurrentPicture = picture;
    MergeTargetBox = &box;
    const TaskBegin task = BeginTask(10);
    if (task.refused()) return;
    auto finish = [&task] {
        if (task.started()) EndTask();
    };
    DoEvents();
    box.ScalePixels();
    TaskTotal = static_cast<float>(box.height());
    const float lons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
    const float lats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    if (RefuseMergeTarget(pic)) return finish();
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(lons[k]) || !std::isfinite(lats[k])) return finish();
    const float lonmin = *std::min_element(lons, lons + 4), lonmax = *std::max_element(lons, lons + 4);
    const float latmin = *std::min_element(lats, lats + 4), latmax = *std::max_element(lats, lats + 4);

    // A drive letter, nothing or a root names the whole file tree: no folder to search.
    if (NamesWholeFileTree(AdrgFolder)) return finish();
    std::vector<std::string> files(1);
    FrameSearchReport search;
    FindFrameFiles(LayerFolderPath(AdrgFolder), files, &search);
    PixelBuffer destination;
    if (!BitmapToPixels(pic.dib, destination)) return finish();
    // The frames are laid one over another (the later on top) and that composite is merged into
    // the picture: where frames of two series or scales overlap the operation acts once.
    const PixelBuffer original = destination;
    PieceComposite composite;
    if (!composite.Start(destination.Width(), destination.Height())) return finish();
    TaskTotal = static_cast<float>(files.size() - 1);
    const std::string status = StatusText();
    std::vector<std::string> damaged;
    int placed = 0;  // frames that met the picture and were laid on it
    // A decoded frame laid on the composite, whose merge is then redrawn where the frame reached;
    // false (nothing redrawn) when drawStopped is off and Stop came during the laying. The frame's
    // pixels are used up.
    auto place = [&](PixelBuffer& frame, const FrameExtentRecord& e, const std::string& path, bool drawStopped) {
        // IGEOLO is taken as the frame's outer edges (frames that abut share them): frame pixel i
        // covers west + i (east - west) / 1536 onwards. The picture's corners are its corner
        // pixels' centres, given here as positions of the frame's pixel centres.
        float cx[4], cy[4];
        for (int k = 0; k < 4; ++k) {
            cx[k] = static_cast<float>(frame.Width() * (double(lons[k]) - e.west) / (double(e.east) - e.west) - 0.5);
            cy[k] = static_cast<float>(frame.Height() * (double(e.north) - lats[k]) / (double(e.north) - e.south) - 0.5);
        }
        SetStatusText(status + PathShown(GetPathFileName(path)));
        ++placed;
        // Absent subframes and transparent pixels are no cover: what lies below stays there.
        const QRect reach = composite.Lay(frame, cx, cy, true, false, false, false);
        if (!drawStopped && BusyState == 0) return false;
        if (!reach.isEmpty()) {
            composite.Show(destination, original, mode, MergeContrast, MergeBrightness, false, &reach);
            int32_t rop = 0;
            PixelsToPicture(box.image(), destination, rop);
            box.update();
        }
        return true;
    };
    const int frameCount = static_cast<int>(files.size()) - 1;
    const bool onAllCores = WorkerSlots() > 1 && frameCount > 1;
    if (onAllCores) {
        // Frames decoded on all cores, a bounded number at a time, then warped in list order (each
        // warp on all cores): the picture is the one a single thread draws.
        const int atOnce = std::min(WorkerSlots(), kFramesAtOnce);
        std::vector<PixelBuffer> frames(static_cast<size_t>(atOnce));
        std::vector<FrameExtentRecord> extents(static_cast<size_t>(atOnce));
        std::vector<const char*> reasons(static_cast<size_t>(atOnce));
        std::vector<char> decoded(static_cast<size_t>(atOnce));
        bool stopped = false;
        for (int first = 0; first < frameCount && !stopped && BusyState > 0; first += atOnce) {
            const int count = std::min(atOnce, frameCount - first);
            const int ready = RunItemsInOrder(
                count, 2, 1,
                [&](int item, int) {
                    const size_t k = static_cast<size_t>(item);
                    decoded[k] = DecodeFrame(files[size_t(first + item + 1)], latmin, lonmin, latmax, lonmax, frames[k],
                                             &reasons[k], &extents[k], false);
                },
                [&](int) {
                    DoEvents();
                    return BusyState != 0;
                });
            for (int item = 0; item < ready && !stopped; ++item) {
                const size_t k = static_cast<size_t>(item), f = static_cast<size_t>(first + item + 1);
                // The events the frame's decode lets through on one thread.
                DoEvents();
                if (BusyState == 0) {
                    stopped = true;
                } else if (decoded[k]) {
                    FrameExtent = extents[k];
                    stopped = !place(frames[k], extents[k], files[f], false);
                } else if (reasons[k]) {
                    damaged.push_back(PathShown(files[f]) + ": " + L(reasons[k]));
                }
                if (stopped) break;
                SetProgress(static_cast<double>(f));
                DoEvents();
                stopped = BusyState == 0;
            }
            if (ready < count) stopped = true;
        }
        frames.clear();
    }
    PixelBuffer frame;
    std::string problem;
    for (size_t i = 1; !onAllCores && i < files.size(); ++i) {
        if (BusyState > 0 && ReadCadrgFrame(files[i], latmin, lonmin, latmax, lonmax, frame, &problem)) {
            place(frame, FrameExtent, files[i], true);
        } else if (!problem.empty()) {
            damaged.push_back(PathShown(files[i]) + ": " + problem);
        }
        SetProgress(static_cast<double>(i));
        DoEvents();
    }
    if (BusyState != 0) {
        box.update();
        // Nothing placed: the folder is named, and nothing is asked (the picture is as it was).
        std::string text;
        if (placed == 0) text = L("Nenhum quadro CADRG encontrado em") + " " + PathShown(LayerFolderPath(AdrgFolder));
        if (search.boundReached) {
            if (!text.empty()) text += "\r\n";
            text += L("A busca de quadros CADRG parou num limite (profundidade de pastas ou número de entradas) após examinar") +
                    " " + std::to_string(search.examined) + " " + L("entradas em") + " " + PathShown(LayerFolderPath(AdrgFolder));
        }
        if (!damaged.empty()) {
            if (!text.empty()) text += "\r\n\r\n";
            text += L("Quadros CADRG danificados, ignorados:");
            for (const std::string& dmg : damaged) text += "\r\n" + dmg;
        }
        if (!text.empty()) LangMsgBox(text, mb::Exclamation);
        if (placed > 0) KeepResult(box, L("CADRG"));
    }
    finish();
}

}  // namespace vantrel
