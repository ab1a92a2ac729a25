#pragma once
// Image files through FreeImage: type detection, loading, saving by extension (palette reduction
// and transparency table for GIF, PNG and optionally TIFF), JPEG conversions, and the three save
// options edited by frmPng. Paths are language texts. Every file written goes through the one
// safe-write path (core/filesave.h): the old file stays whole when the disk refuses the new one.
#include <cstdint>
#include <memory>
#include <string>

class QImage;
struct FIBITMAP;

namespace vantrel {

class PictureBox;

// FreeImage format codes used by the program.
namespace fif {
constexpr int Unknown = -1, Bmp = 0, Ico = 1, Jpeg = 2, Png = 13, Tiff = 18, Gif = 25;
}
// FreeImage save flags used by the program.
constexpr int JpegQualityGood = 256;   // FreeImage's good JPEG quality
constexpr int TiffNoCompression = 2048;

// Format and save flags chosen by a file name's extension.
struct ImageFormat {
    int format = fif::Unknown;   // fif:: code, Unknown when the extension is none of the table
    int saveFlags = 0;
};
// The format for a path: the text after the last "." of its file name, compared without regard to
// case with bmp, ico, jpg, jpeg, png, tif, tiff, gif.
ImageFormat ImageFormatForPath(const std::string& path);

// Save options (working values; settings PngWhiteTrans, PngTransparency, PngOptPallette).
extern bool PngWhiteTransparent;  // palette entries with blue, green, red all >= 208 get alpha 0
extern int PngOpacity;            // alpha of every other palette entry, 0..255
extern bool PngOptimizePalette;   // NeuQuant palette instead of Wu's
// Reads the three settings (defaults "True", "255", "False"); the opacity is clamped to 1..255.
void ReadImageSaveSettings();
// Writes the three settings as "True"/"False" and the decimal opacity.
void WriteImageSaveSettings();

// Frees FreeImage bitmaps held in a std::unique_ptr.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const;
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapDeleter>;
// Frees a bitmap (null is ignored) and sets the handle to null.
void UnloadBitmap(FIBITMAP*& bitmap);

// A new white 24-bit bitmap width x height, or null.
FIBITMAP* AllocBitmap(int32_t width, int32_t height);
// True when the FreeImage library answers its version query.
bool FreeImageVersion();
// The message for a picture that never reached the encoder (language text).
std::string FreeImageMissing();
// Width, height (pixels) and bits per pixel of a bitmap; 0 for null.
int BitmapWidth(FIBITMAP* bitmap);
int BitmapHeight(FIBITMAP* bitmap);
int BitmapBpp(FIBITMAP* bitmap);

// The FreeImage type of a file read from its first bytes; fif::Unknown when missing or unrecognised.
int ImageFileType(const std::string& path);
// Largest picture any load accepts, in pixels (about 900 MB at 24 bits).
constexpr uint64_t MaxImagePixels = 300'000'000;
// Loads an image file of any recognised type. Null on failure, with LastImageError() telling why
// (missing, unrecognised, damaged, larger than maxSide on a side when maxSide > 0, or larger
// than MaxImagePixels).
FIBITMAP* LoadImageFile(const std::string& path, int maxSide = 0);
// Why the last load, save or conversion of the calling thread failed (language text; "" after a
// success): a load on another thread (a tile decoded ahead) neither sets nor clears it.
const std::string& LastImageError();
// True when the calling thread's last save had its image encoded and the disk refused it: LastImageError() then
// holds "Impossível gravar <path>" and the system's reason, and the old file is unchanged. False
// after a success and after a refusal that touched no file (unknown extension, nothing to encode).
bool LastImageWriteFailed();
// What the decoders said on the calling thread since the last call (warnings included, one a
// line), then forgotten: a decoder may warn of damaged data and still hand back an image.
std::string TakeDecoderMessages();

// A 24-bit copy of a bitmap of any depth (top row stays FreeImage's last scan line), or null.
FIBITMAP* ConvertTo24(FIBITMAP* bitmap);
// The bitmap as a top-down Format_RGB32 image; a null image for a null bitmap.
QImage BitmapToImage(FIBITMAP* bitmap);
// The bitmap written over an image of its own size (Format_RGB32), without allocating; false, the
// image unchanged, when the sizes or the format differ (BitmapToImage serves those).
bool BitmapOverImage(FIBITMAP* bitmap, QImage& image);
// A new 24-bit white bitmap holding the rectangle (x, y, width, height) of an image; parts outside
// the image stay white. Null when a side is below 1 or the bitmap cannot be made.
FIBITMAP* ImageToBitmap(const QImage& image, int x, int y, int width, int height);

// The image written over a 24-bit bitmap of its own size (the bitmap's top row is its last scan
// line), without allocating; false, the bitmap unchanged, when the sizes or depths differ or the
// image is neither Format_RGB32 nor Format_ARGB32 (ImageToBitmap serves those).
bool ImageOverBitmap(const QImage& image, FIBITMAP* bitmap);

// Writes a bitmap (not changed) to path in the format of its extension: BMP, ICO and JPEG as 24
// bits; GIF and PNG as 8-bit palette pictures with a transparency table; TIFF as 24 bits unless
// PngWhiteTransparent or PngOptimizePalette is on. True when the file was written. An unrecognised
// extension writes nothing and shows nothing; a recognised one without a bitmap to convert shows
// FreeImageMissing(). A refused or failed write returns false without a message (LastImageError).
bool SaveBitmapFile(FIBITMAP* bitmap, const std::string& path);
// The picture-box form: capture true writes a capture of the whole surface (a palette format is
// reduced from the surface's pixels in place, without a 24-bit copy); false writes the picture
// window's bitmap windowDib (not changed).
bool SaveImageFile(const QImage& surface, FIBITMAP* windowDib, const std::string& path, bool capture);
// The same on a toolkit picture box (capture: its whole drawing area, in the pixel scale).
bool SaveImageFile(PictureBox& box, FIBITMAP* windowDib, const std::string& path, bool capture);

// Writes a JPEG (good quality) of a TIFF file; the TIFF stays. False when the TIFF does not load
// or the JPEG is not written.
bool TiffToJpeg(const std::string& tiffPath, const std::string& jpegPath);
// Writes a JPEG (good quality) of a PNG file, then removes the PNG when the paths differ; the
// paths may be the same (the JPEG then replaces the PNG). The PNG stays when anything fails.
bool PngToJpeg(const std::string& pngPath, const std::string& jpegPath);

}  // namespace vantrel
