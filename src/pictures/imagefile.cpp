#include "pictures/imagefile.h"

#include <FreeImage.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/busy.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"

#if FREEIMAGE_COLORORDER != FREEIMAGE_COLORORDER_BGR
#error "pixel transfers assume FreeImage's blue-green-red byte order"
#endif

namespace vantrel {

bool PngWhiteTransparent = true;
int PngOpacity = 255;
bool PngOptimizePalette = false;

namespace {

// What a load, save or conversion tells belongs to the thread that called it: tiles are decoded
// on several threads at once (pictures/tileimage.h), and FreeImage calls its message hook on the
// thread whose call failed.
thread_local std::string g_lastError;
thread_local std::string g_freeImageMessage;
thread_local bool g_writeFailed = false;  // the last save had its bytes and the disk refused them

thread_local std::string g_decoderMessages;  // every message since TakeDecoderMessages

void OnFreeImageMessage(FREE_IMAGE_FORMAT, const char* message) {
    g_freeImageMessage = message ? message : "";
    if (g_decoderMessages.size() < 4096) g_decoderMessages += g_freeImageMessage + "\n";
}

// FreeImage is initialised by its shared object; this adds our message hook once.
void EnsureFreeImage() {
    static const bool done = [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(OnFreeImageMessage);
        return true;
    }();
    (void)done;
}

// The name FreeImage opens: the path's own bytes (core/paths.h).
QByteArray FsName(const std::string& path) { return QByteArray(path.data(), static_cast<qsizetype>(path.size())); }

void SetError(const std::string& utf8Prefix, const std::string& path) {
    g_lastError = L(utf8Prefix) + PathShown(path);
    if (!g_freeImageMessage.empty()) g_lastError += " (" + g_freeImageMessage + ")";
}

bool ParseBool(const std::string& text) {
    const QString t = ToQ(text).trimmed();
    if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v != 0;
}

// Encodes a bitmap in memory, then saves the bytes whole (core/filesave.h).
bool WriteBitmap(int format, FIBITMAP* bitmap, const std::string& path, int flags) {
    g_freeImageMessage.clear();
    g_writeFailed = false;
    FIMEMORY* mem = FreeImage_OpenMemory();
    if (!mem) {
        SetError("Memória insuficiente para gravar ", path);
        return false;
    }
    bool ok = FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(format), bitmap, mem, flags) == TRUE;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (ok) ok = FreeImage_AcquireMemory(mem, &data, &size) == TRUE && data && size > 0;
    if (!ok) {
        SetError("Formato não aceita esta imagem: ", path);
        FreeImage_CloseMemory(mem);
        return false;
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FreeImage_CloseMemory(mem);
    std::string message;
    if (!SaveFileWhole(path, bytes, message)) {
        g_lastError = message;
        g_writeFailed = true;
        return false;
    }
    g_lastError.clear();
    return true;
}

uint32_t PackedColour(const BYTE* p) {
    return uint32_t{p[FI_RGBA_RED]} << 16 | uint32_t{p[FI_RGBA_GREEN]} << 8 | p[FI_RGBA_BLUE];
}

// The pixels a palette reduction reads, line by line in FreeImage's order (line 0 the bottom row):
// those of a 24- or 32-bit bitmap, or those of a 32-bit image read in place (its bytes blue, green,
// red, spare are a 32-bit bitmap's), so a picture is reduced without a 24-bit copy of it.
struct PixelRows {
    const BYTE* base = nullptr;  // line 0
    ptrdiff_t stride = 0;        // bytes from one line to the next (negative for an image)
    unsigned width = 0, height = 0;
    unsigned step = 3;           // bytes a pixel
    const BYTE* Line(unsigned y) const { return base + static_cast<ptrdiff_t>(y) * stride; }
};

PixelRows RowsOf(FIBITMAP* bitmap) {
    PixelRows r;
    r.width = FreeImage_GetWidth(bitmap);
    r.height = FreeImage_GetHeight(bitmap);
    r.step = FreeImage_GetBPP(bitmap) / 8;
    r.base = FreeImage_GetScanLine(bitmap, 0);
    r.stride = static_cast<ptrdiff_t>(FreeImage_GetPitch(bitmap));
    return r;
}

// image: Format_RGB32 or Format_ARGB32, not null.
PixelRows RowsOf(const QImage& image) {
    PixelRows r;
    r.width = static_cast<unsigned>(image.width());
    r.height = static_cast<unsigned>(image.height());
    r.step = 4;
    r.base = image.constScanLine(image.height() - 1);
    r.stride = -static_cast<ptrdiff_t>(image.bytesPerLine());
    return r;
}

// Lines a piece of the reductions' work takes at once.
size_t LinesPerChunk(unsigned width) { return std::max<size_t>(1, (size_t{1} << 16) / std::max(1u, width)); }

// The distinct colours of the pixels in ascending order of their packed red-green-blue value, or
// an empty list when there are more than 256 of them.
std::vector<uint32_t> ColoursUpTo256(const PixelRows& rows) {
    std::vector<uint64_t> seen((1u << 24) / 64, 0);
    std::vector<uint32_t> colours;
    for (unsigned y = 0; y < rows.height; ++y) {
        const BYTE* row = rows.Line(y);
        uint32_t last = 0xFFFFFFFFu;
        for (unsigned x = 0; x < rows.width; ++x) {
            const uint32_t c = PackedColour(row + size_t{x} * rows.step);
            if (c == last) continue;
            last = c;
            uint64_t& word = seen[c >> 6];
            const uint64_t bit = uint64_t{1} << (c & 63);
            if (word & bit) continue;
            word |= bit;
            colours.push_back(c);
            if (colours.size() > 256) return {};
        }
    }
    std::sort(colours.begin(), colours.end());
    return colours;
}

// The 8-bit bitmap holding exactly the colours of a picture of at most 256 colours: its palette
// is those colours in ascending order (the entries past them black), each pixel the index of its
// own colour. Null when the picture has more colours or the bitmap cannot be made.
FIBITMAP* ExactPalette(const PixelRows& rows) {
    const std::vector<uint32_t> colours = ColoursUpTo256(rows);
    if (colours.empty()) return nullptr;
    const unsigned width = rows.width, height = rows.height;
    FIBITMAP* reduced = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8);
    if (!reduced) return nullptr;
    RGBQUAD* palette = FreeImage_GetPalette(reduced);
    if (!palette) {
        FreeImage_Unload(reduced);
        return nullptr;
    }
    for (unsigned i = 0; i < 256; ++i) {
        const uint32_t c = i < colours.size() ? colours[i] : 0;
        palette[i].rgbRed = static_cast<BYTE>(c >> 16);
        palette[i].rgbGreen = static_cast<BYTE>(c >> 8);
        palette[i].rgbBlue = static_cast<BYTE>(c);
        palette[i].rgbReserved = 0;
    }
    RunChunks(height, LinesPerChunk(width), [&](size_t from, size_t to) {
        for (size_t y = from; y < to; ++y) {
            const BYTE* src = rows.Line(static_cast<unsigned>(y));
            BYTE* dst = FreeImage_GetScanLine(reduced, static_cast<int>(y));
            uint32_t last = 0xFFFFFFFFu;
            BYTE index = 0;
            for (unsigned x = 0; x < width; ++x) {
                const uint32_t c = PackedColour(src + size_t{x} * rows.step);
                if (c != last) {
                    last = c;
                    index = static_cast<BYTE>(std::lower_bound(colours.begin(), colours.end(), c) - colours.begin());
                }
                dst[x] = index;
            }
        }
    });
    return reduced;
}

// Pictures up to this many pixels go through the quantiser whole; larger ones teach it on an
// evenly spread sample of about this many.
constexpr size_t kQuantiserPixels = size_t{512} * 512;

// A new 24-bit bitmap of every k-th pixel of every k-th line (k 1: all of them), or null.
FIBITMAP* Sample24(const PixelRows& rows, unsigned k) {
    const unsigned sw = (rows.width + k - 1) / k, sh = (rows.height + k - 1) / k;
    FIBITMAP* sample = FreeImage_Allocate(static_cast<int>(sw), static_cast<int>(sh), 24);
    if (!sample) return nullptr;
    for (unsigned y = 0; y < sh; ++y) {
        const BYTE* src = rows.Line(y * k);
        BYTE* dst = FreeImage_GetScanLine(sample, static_cast<int>(y));
        for (unsigned x = 0; x < sw; ++x) std::memcpy(dst + size_t{x} * 3, src + size_t{x} * k * rows.step, 3);
    }
    return sample;
}

// The palette picture of a large picture of more than 256 colours: the quantiser learns its palette
// from every k-th pixel of every k-th row, then each pixel takes the palette entry nearest to its
// colour (least squared distance, the lower index on a tie), the rows shared out over all cores.
// Null when the picture is small enough for the quantiser or the work fails.
FIBITMAP* QuantiseOnSample(const PixelRows& rows, FREE_IMAGE_QUANTIZE method) {
    const unsigned width = rows.width, height = rows.height;
    const size_t pixels = size_t{width} * height;
    if (pixels <= kQuantiserPixels) return nullptr;
    const unsigned k =
        static_cast<unsigned>(std::ceil(std::sqrt(static_cast<double>(pixels) / static_cast<double>(kQuantiserPixels))));
    FIBITMAP* sample = Sample24(rows, k);
    if (!sample) return nullptr;
    FIBITMAP* learnt = FreeImage_ColorQuantizeEx(sample, method, 256, 0, nullptr);
    FreeImage_Unload(sample);
    if (!learnt) return nullptr;
    const RGBQUAD* learntPalette = FreeImage_GetPalette(learnt);
    const unsigned entries = std::min(256u, FreeImage_GetColorsUsed(learnt));
    FIBITMAP* reduced = learntPalette && entries > 0
                            ? FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8)
                            : nullptr;
    if (!reduced || !FreeImage_GetPalette(reduced)) {
        if (reduced) FreeImage_Unload(reduced);
        FreeImage_Unload(learnt);
        return nullptr;
    }
    RGBQUAD* palette = FreeImage_GetPalette(reduced);
    int pr[256], pg[256], pb[256];
    for (unsigned i = 0; i < 256; ++i) {
        palette[i] = i < entries ? learntPalette[i] : RGBQUAD{0, 0, 0, 0};
        pr[i] = palette[i].rgbRed;
        pg[i] = palette[i].rgbGreen;
        pb[i] = palette[i].rgbBlue;
    }
    FreeImage_Unload(learnt);
    RunChunks(height, 16, [&](size_t from, size_t to) {
        // Colours seen lately: pictures repeat few colours over many pixels.
        constexpr size_t kCache = 4096;
        std::vector<uint32_t> cachedColour(kCache, 0xFFFFFFFFu);
        std::vector<BYTE> cachedIndex(kCache, 0);
        for (size_t y = from; y < to; ++y) {
            const BYTE* src = rows.Line(static_cast<unsigned>(y));
            BYTE* dst = FreeImage_GetScanLine(reduced, static_cast<int>(y));
            for (unsigned x = 0; x < width; ++x) {
                const uint32_t c = PackedColour(src + size_t{x} * rows.step);
                const size_t slot = ((c * 2654435761u) >> 20) & (kCache - 1);
                if (cachedColour[slot] != c) {
                    const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 255),
                              b = static_cast<int>(c & 255);
                    int best = 0, bestDistance = INT32_MAX;
                    for (unsigned i = 0; i < entries && bestDistance > 0; ++i) {
                        const int dr = r - pr[i], dg = g - pg[i], db = b - pb[i];
                        const int d = dr * dr + dg * dg + db * db;
                        if (d < bestDistance) {
                            bestDistance = d;
                            best = static_cast<int>(i);
                        }
                    }
                    cachedColour[slot] = c;
                    cachedIndex[slot] = static_cast<BYTE>(best);
                }
                dst[x] = cachedIndex[slot];
            }
        }
    });
    return reduced;
}

// Reduces a picture to a 256-colour palette with the alpha table of the save options. A picture
// of at most 256 colours keeps them exactly (no quantiser runs, which is also far faster); others
// go through Wu's quantiser or, with the option, NeuQuant (large ones on a sample, small ones
// whole: bitmap24 when given, else a 24-bit copy of the rows). Null when the reduction fails.
FIBITMAP* ReduceToPalette(const PixelRows& rows, FIBITMAP* bitmap24) {
    FREE_IMAGE_QUANTIZE method = FIQ_WUQUANT;
    if (PngOptimizePalette) {
        Ui().Yield();
        SetStatusText(L("Otimização de cores pallette") + "...");
        Ui().Yield();
        method = FIQ_NNQUANT;
    }
    FIBITMAP* reduced = ExactPalette(rows);
    if (!reduced) reduced = QuantiseOnSample(rows, method);
    if (!reduced) {
        BitmapPtr whole(bitmap24 ? nullptr : Sample24(rows, 1));
        if (bitmap24 || whole) reduced = FreeImage_ColorQuantizeEx(bitmap24 ? bitmap24 : whole.get(), method, 256, 0, nullptr);
    }
    if (!reduced) return nullptr;
    const RGBQUAD* palette = FreeImage_GetPalette(reduced);
    const unsigned entries = std::min(256u, FreeImage_GetColorsUsed(reduced));
    if (!palette || entries == 0) {
        FreeImage_Unload(reduced);
        return nullptr;
    }
    BYTE alpha[256];
    const BYTE opacity = static_cast<BYTE>(std::clamp(PngOpacity, 0, 255));
    for (unsigned i = 0; i < entries; ++i) {
        const RGBQUAD& c = palette[i];
        const bool white = c.rgbBlue >= 208 && c.rgbGreen >= 208 && c.rgbRed >= 208;
        alpha[i] = (PngWhiteTransparent && white) ? 0 : opacity;
    }
    FreeImage_SetTransparencyTable(reduced, alpha, static_cast<int>(entries));
    return reduced;
}

// True when the format is written as a palette picture.
bool PaletteFormat(int format) {
    return format == fif::Gif || format == fif::Png || (format == fif::Tiff && (PngWhiteTransparent || PngOptimizePalette));
}

// Writes a palette picture reduced by ReduceToPalette (a TIFF with a transparency table as 32
// bits: the encoder would otherwise write a second sample per pixel that no tag describes).
bool WriteReduced(BitmapPtr reduced, const ImageFormat& format, const std::string& path) {
    if (format.format == fif::Tiff && FreeImage_GetBPP(reduced.get()) == 8 && FreeImage_IsTransparent(reduced.get())) {
        BitmapPtr rgba(FreeImage_ConvertTo32Bits(reduced.get()));
        if (!rgba) {
            SetError("Formato não aceita esta imagem: ", path);
            return false;
        }
        reduced = std::move(rgba);
    }
    return WriteBitmap(format.format, reduced.get(), path, format.saveFlags);
}

}  // namespace

void BitmapDeleter::operator()(FIBITMAP* bitmap) const {
    if (bitmap) FreeImage_Unload(bitmap);
}

void UnloadBitmap(FIBITMAP*& bitmap) {
    if (bitmap) FreeImage_Unload(bitmap);
    bitmap = nullptr;
}

ImageFormat ImageFormatForPath(const std::string& path) {
    const std::string name = GetPathFileName(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    const QString ext = PathToQ(name.substr(dot + 1)).toLower();
    if (ext == "bmp") return {fif::Bmp, 0};
    if (ext == "ico") return {fif::Ico, 0};
    if (ext == "jpg" || ext == "jpeg") return {fif::Jpeg, JpegQualityGood};
    if (ext == "png") return {fif::Png, 0};
    if (ext == "tif" || ext == "tiff") return {fif::Tiff, TiffNoCompression};
    if (ext == "gif") return {fif::Gif, 0};
    return {};
}

void ReadImageSaveSettings() {
    PngWhiteTransparent = ParseBool(GetSettingValue("PngWhiteTrans", "True"));
    const double opacity = std::clamp(Val(GetSettingValue("PngTransparency", "255")), 1.0, 255.0);
    PngOpacity = static_cast<int>(RoundHalfEven(opacity));
    PngOptimizePalette = ParseBool(GetSettingValue("PngOptPallette", "False"));
}

void WriteImageSaveSettings() {
    SaveSettingValue("PngWhiteTrans", PngWhiteTransparent ? "True" : "False");
    SaveSettingValue("PngTransparency", std::to_string(std::clamp(PngOpacity, 0, 255)));
    SaveSettingValue("PngOptPallette", PngOptimizePalette ? "True" : "False");
}

namespace {

// A 24-bit bitmap whose pixels the caller sets (white where it leaves them).
FIBITMAP* AllocBitmapUnset(int32_t width, int32_t height) {
    EnsureFreeImage();
    if (width < 1 || height < 1) return nullptr;
    return FreeImage_Allocate(width, height, 24, 0, 0, 0);
}

}  // namespace

FIBITMAP* AllocBitmap(int32_t width, int32_t height) {
    FIBITMAP* bitmap = AllocBitmapUnset(width, height);
    if (!bitmap) return nullptr;
    const size_t size = static_cast<size_t>(FreeImage_GetPitch(bitmap)) * FreeImage_GetHeight(bitmap);
    BYTE* bits = FreeImage_GetBits(bitmap);
    if (size > 0 && bits) std::memset(bits, 255, size);
    return bitmap;
}

std::string TakeDecoderMessages() { return std::exchange(g_decoderMessages, std::string()); }

bool FreeImageVersion() {
    EnsureFreeImage();
    const char* v = FreeImage_GetVersion();
    return v && *v;
}

std::string FreeImageMissing() { return L("DLL Free Image não encontrada"); }

int BitmapWidth(FIBITMAP* bitmap) { return bitmap ? static_cast<int>(FreeImage_GetWidth(bitmap)) : 0; }
int BitmapHeight(FIBITMAP* bitmap) { return bitmap ? static_cast<int>(FreeImage_GetHeight(bitmap)) : 0; }
int BitmapBpp(FIBITMAP* bitmap) { return bitmap ? static_cast<int>(FreeImage_GetBPP(bitmap)) : 0; }

int ImageFileType(const std::string& path) {
    EnsureFreeImage();
    if (!IsFile(path)) return fif::Unknown;
    return FreeImage_GetFileType(FsName(path).constData(), 16);
}

namespace {

// The sizes a GIF announces before its pixels: the logical screen and the first image in it, as
// the largest width and height of the two. False when the file does not start like a GIF.
bool GifAnnouncedSize(const std::string& path, uint64_t& width, uint64_t& height) {
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a"))) return false;
    auto u16 = [](const QByteArray& b, int at) {
        return uint64_t(static_cast<unsigned char>(b[at])) | (uint64_t(static_cast<unsigned char>(b[at + 1])) << 8);
    };
    width = u16(head, 6);
    height = u16(head, 8);
    const auto flags = static_cast<unsigned char>(head[10]);
    if (flags & 0x80) f.skip(3LL << ((flags & 7) + 1));  // global colour table
    // Extensions until the first image descriptor; a damaged chain just ends the look-ahead.
    for (;;) {
        char kind = 0;
        if (!f.getChar(&kind)) return true;
        if (kind == 0x2C) {
            const QByteArray d = f.read(8);
            if (d.size() == 8) {
                width = std::max(width, u16(d, 4));
                height = std::max(height, u16(d, 6));
            }
            return true;
        }
        if (kind != 0x21 || !f.skip(1)) return true;
        for (char len = 0; f.getChar(&len) && len != 0;)
            if (f.skip(static_cast<unsigned char>(len)) != static_cast<unsigned char>(len)) return true;
    }
}

// Loads a file of a known type: the header first where the format allows it, so that a size above
// maxSide (when above 0) or above MaxImagePixels is refused before its pixels are allocated.
FIBITMAP* LoadTyped(FREE_IMAGE_FORMAT type, const std::string& path, int maxSide) {
    if (!IsFile(path)) {
        SetError("Arquivo não encontrado: ", path);
        return nullptr;
    }
    const QByteArray name = FsName(path);
    auto tooLarge = [&](FIBITMAP* b) {
        const uint64_t w = FreeImage_GetWidth(b), h = FreeImage_GetHeight(b);
        if (maxSide > 0 && (w > static_cast<uint64_t>(maxSide) || h > static_cast<uint64_t>(maxSide))) return true;
        return w * h > MaxImagePixels;
    };
    uint64_t gifWidth = 0, gifHeight = 0;
    if (type == FIF_GIF && GifAnnouncedSize(path, gifWidth, gifHeight) &&
        ((maxSide > 0 && std::max(gifWidth, gifHeight) > static_cast<uint64_t>(maxSide)) ||
         gifWidth * gifHeight > MaxImagePixels)) {
        SetError("Imagem grande demais: ", path);
        return nullptr;
    }
    if (FreeImage_FIFSupportsNoPixels(type)) {
        BitmapPtr header(FreeImage_Load(type, name.constData(), FIF_LOAD_NOPIXELS));
        if (header && tooLarge(header.get())) {
            SetError("Imagem grande demais: ", path);
            return nullptr;
        }
    }
    g_freeImageMessage.clear();
    FIBITMAP* bitmap = FreeImage_Load(type, name.constData(), 0);
    if (!bitmap || !FreeImage_HasPixels(bitmap) || FreeImage_GetWidth(bitmap) == 0 ||
        FreeImage_GetHeight(bitmap) == 0) {
        if (bitmap) FreeImage_Unload(bitmap);
        SetError("Arquivo de imagem danificado ou incompleto: ", path);
        return nullptr;
    }
    if (tooLarge(bitmap)) {
        FreeImage_Unload(bitmap);
        SetError("Imagem grande demais: ", path);
        return nullptr;
    }
    g_lastError.clear();
    return bitmap;
}

}  // namespace

FIBITMAP* LoadImageFile(const std::string& path, int maxSide) {
    EnsureFreeImage();
    g_freeImageMessage.clear();
    if (!IsFile(path)) {
        SetError("Arquivo não encontrado: ", path);
        return nullptr;
    }
    const FREE_IMAGE_FORMAT type = FreeImage_GetFileType(FsName(path).constData(), 16);
    if (type == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(type)) {
        SetError("Formato de imagem não reconhecido: ", path);
        return nullptr;
    }
    return LoadTyped(type, path, maxSide);
}

const std::string& LastImageError() { return g_lastError; }

bool LastImageWriteFailed() { return g_writeFailed; }

FIBITMAP* ConvertTo24(FIBITMAP* bitmap) {
    if (!bitmap || !FreeImage_HasPixels(bitmap)) return nullptr;
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) {
        BitmapPtr standard(FreeImage_ConvertToStandardType(bitmap, TRUE));
        return standard ? FreeImage_ConvertTo24Bits(standard.get()) : nullptr;
    }
    return FreeImage_ConvertTo24Bits(bitmap);
}

QImage BitmapToImage(FIBITMAP* bitmap) {
    if (!bitmap || !FreeImage_HasPixels(bitmap)) return {};
    BitmapPtr standard;
    FIBITMAP* from = bitmap;
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) {
        standard.reset(FreeImage_ConvertToStandardType(bitmap, TRUE));
        if (!standard) return {};
        from = standard.get();
    }
    BitmapPtr b32(FreeImage_ConvertTo32Bits(from));
    if (!b32) return {};
    const int w = static_cast<int>(FreeImage_GetWidth(b32.get()));
    const int h = static_cast<int>(FreeImage_GetHeight(b32.get()));
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(FreeImage_GetScanLine(b32.get(), h - 1 - y));
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    return image;
}

bool BitmapOverImage(FIBITMAP* bitmap, QImage& image) {
    if (!bitmap || !FreeImage_HasPixels(bitmap) || FreeImage_GetImageType(bitmap) != FIT_BITMAP) return false;
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    const int w = static_cast<int>(FreeImage_GetWidth(bitmap)), h = static_cast<int>(FreeImage_GetHeight(bitmap));
    if ((bpp != 24 && bpp != 32) || image.format() != QImage::Format_RGB32 || image.width() != w ||
        image.height() != h)
        return false;
    const size_t step = bpp / 8;
    for (int y = 0; y < h; ++y) {
        const BYTE* src = FreeImage_GetScanLine(bitmap, h - 1 - y);
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x, src += step)
            dst[x] = 0xFF000000u | (uint32_t{src[FI_RGBA_RED]} << 16) | (uint32_t{src[FI_RGBA_GREEN]} << 8) |
                     src[FI_RGBA_BLUE];
    }
    return true;
}

FIBITMAP* ImageToBitmap(const QImage& image, int x, int y, int width, int height) {
    if (image.isNull()) return AllocBitmap(width, height);
    FIBITMAP* bitmap = AllocBitmapUnset(width, height);
    if (!bitmap) return nullptr;
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const int x0 = std::max(0, x);
    const int x1 = static_cast<int>(std::min<int64_t>(rgb.width(), int64_t{x} + width));
    const size_t pitch = FreeImage_GetPitch(bitmap);
    // Rows on all cores: each made white, then the picture's pixels over it (a large picture's
    // conversion is the last step of a drawing, one the user waits for).
    RunChunks(static_cast<size_t>(height), std::max<size_t>(1, (size_t{1} << 16) / static_cast<size_t>(width)),
              [&](size_t from, size_t to) {
                  for (int r = static_cast<int>(from); r < static_cast<int>(to); ++r) {
                      BYTE* dst = FreeImage_GetScanLine(bitmap, height - 1 - r);
                      std::memset(dst, 255, pitch);
                      const int64_t sy = int64_t{y} + r;
                      if (sy < 0 || sy >= rgb.height() || x0 >= x1) continue;
                      const auto* src = reinterpret_cast<const uint32_t*>(rgb.constScanLine(static_cast<int>(sy)));
                      for (int sx = x0; sx < x1; ++sx) {
                          const uint32_t p = src[sx];
                          BYTE* d = dst + static_cast<size_t>(sx - x) * 3;
                          d[FI_RGBA_BLUE] = static_cast<BYTE>(p);
                          d[FI_RGBA_GREEN] = static_cast<BYTE>(p >> 8);
                          d[FI_RGBA_RED] = static_cast<BYTE>(p >> 16);
                      }
                  }
              });
    return bitmap;
}

bool ImageOverBitmap(const QImage& image, FIBITMAP* bitmap) {
    if (image.isNull() || !bitmap || !FreeImage_HasPixels(bitmap) || FreeImage_GetImageType(bitmap) != FIT_BITMAP ||
        FreeImage_GetBPP(bitmap) != 24)
        return false;
    const int w = image.width(), h = image.height();
    if (static_cast<int>(FreeImage_GetWidth(bitmap)) != w || static_cast<int>(FreeImage_GetHeight(bitmap)) != h)
        return false;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) return false;
    const size_t pitch = FreeImage_GetPitch(bitmap);
    RunChunks(static_cast<size_t>(h), LinesPerChunk(static_cast<unsigned>(w)), [&](size_t from, size_t to) {
        for (size_t r = from; r < to; ++r) {
            const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(static_cast<int>(r)));
            BYTE* line = FreeImage_GetScanLine(bitmap, h - 1 - static_cast<int>(r));
            BYTE* d = line;
            for (int x = 0; x < w; ++x, d += 3) {
                const uint32_t p = src[x];
                d[FI_RGBA_BLUE] = static_cast<BYTE>(p);
                d[FI_RGBA_GREEN] = static_cast<BYTE>(p >> 8);
                d[FI_RGBA_RED] = static_cast<BYTE>(p >> 16);
            }
            // The line's padding as a new bitmap has it (AllocBitmap): a 24-bit file carries it.
            std::memset(d, 255, pitch - size_t(w) * 3);
        }
    });
    return true;
}

bool SaveBitmapFile(FIBITMAP* bitmap, const std::string& path) {
    EnsureFreeImage();
    g_freeImageMessage.clear();
    g_writeFailed = false;
    const ImageFormat format = ImageFormatForPath(path);
    if (format.format == fif::Unknown) {
        g_lastError = L("Extensão de imagem não reconhecida: ") + PathShown(path);
        return false;
    }
    // A 24-bit bitmap is read as it is (nothing below changes it); other depths get a 24-bit copy.
    const bool is24 = bitmap && FreeImage_HasPixels(bitmap) && FreeImage_GetImageType(bitmap) == FIT_BITMAP &&
                      FreeImage_GetBPP(bitmap) == 24;
    BitmapPtr copy(is24 ? nullptr : ConvertTo24(bitmap));
    FIBITMAP* toWrite = is24 ? bitmap : copy.get();
    if (!toWrite) {
        g_lastError = FreeImageMissing();
        LangMsgBox(FreeImageMissing(), mb::Critical);
        return false;
    }
    if (PaletteFormat(format.format)) {
        if (FIBITMAP* reduced = ReduceToPalette(RowsOf(toWrite), toWrite)) return WriteReduced(BitmapPtr(reduced), format, path);
    }
    return WriteBitmap(format.format, toWrite, path, format.saveFlags);
}

bool SaveImageFile(const QImage& surface, FIBITMAP* windowDib, const std::string& path, bool capture) {
    if (ImageFormatForPath(path).format == fif::Unknown) return SaveBitmapFile(nullptr, path);
    if (!capture) return SaveBitmapFile(windowDib, path);
    if (surface.isNull()) return SaveBitmapFile(nullptr, path);
    // A palette picture is reduced from the surface's own pixels, without a 24-bit capture of it.
    const ImageFormat format = ImageFormatForPath(path);
    if (PaletteFormat(format.format)) {
        EnsureFreeImage();
        g_freeImageMessage.clear();
        g_writeFailed = false;
        const QImage rgb = surface.format() == QImage::Format_RGB32 || surface.format() == QImage::Format_ARGB32
                               ? surface
                               : surface.convertToFormat(QImage::Format_RGB32);
        if (FIBITMAP* reduced = ReduceToPalette(RowsOf(rgb), nullptr)) return WriteReduced(BitmapPtr(reduced), format, path);
    }
    BitmapPtr captured(ImageToBitmap(surface, 0, 0, surface.width(), surface.height()));
    return SaveBitmapFile(captured.get(), path);
}

bool TiffToJpeg(const std::string& tiffPath, const std::string& jpegPath) {
    EnsureFreeImage();
    g_freeImageMessage.clear();
    BitmapPtr tiff(LoadTyped(FIF_TIFF, tiffPath, 0));
    if (!tiff) return false;
    // The JPEG encoder takes 24-bit (or grey) pictures only.
    if (FreeImage_GetBPP(tiff.get()) != 24) tiff.reset(ConvertTo24(tiff.get()));
    if (!tiff) {
        SetError("Formato não aceita esta imagem: ", tiffPath);
        return false;
    }
    return WriteBitmap(FIF_JPEG, tiff.get(), jpegPath, JpegQualityGood);
}

bool PngToJpeg(const std::string& pngPath, const std::string& jpegPath) {
    EnsureFreeImage();
    g_freeImageMessage.clear();
    BitmapPtr png(LoadTyped(FIF_PNG, pngPath, 0));
    if (!png) return false;
    BitmapPtr rgb(ConvertTo24(png.get()));
    png.reset();
    if (!rgb) {
        SetError("Formato não aceita esta imagem: ", pngPath);
        return false;
    }
    const QFileInfo pngInfo(PathToQ(pngPath));
    const QString pngFile = pngInfo.canonicalFilePath();
    if (!WriteBitmap(FIF_JPEG, rgb.get(), jpegPath, JpegQualityGood)) return false;
    // The source goes only after its replacement is complete, and only when it is another file.
    const QString jpegFile = QFileInfo(PathToQ(jpegPath)).canonicalFilePath();
    if (!pngFile.isEmpty() && pngFile != jpegFile) QFile::remove(pngFile);
    return true;
}

}  // namespace vantrel
