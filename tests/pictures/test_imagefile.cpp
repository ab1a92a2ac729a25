/*
 * Saves pictures through the image file functions into freshly emptied folders and judges the
 * result by its bytes, its header fields or the pixels read back. Loading is also checked against
 * PNG, BMP and GIF bytes built by hand, so an encoder and a decoder that share a mistake cannot
 * hide it. The PNG options are global variables that most tests set through a scoped SaveOptions,
 * which puts fixed values back at the end. Failures are read from LastImageError, whose text
 * belongs to the calling thread.
 */
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "core/busy.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/text.h"
#include "picturetest.h"
#include "pictures/imagefile.h"
#include "pictures/pixelbuffer.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// --- bytes of small files written from the format descriptions ---

uint32_t Crc32(const std::string& bytes) {
    // CRC-32 computed bit by bit, lowest bit first, as PNG chunks need it: the register starts
    // with all bits set and is inverted at the end.
    uint32_t crc = 0xFFFFFFFFu;
    // The bytes are taken as unsigned: a signed 0x89 would be extended to 0xFFFFFF89 and spoil the
    // upper 24 bits of the register.
    for (unsigned char ch : bytes) {
        crc ^= ch;
        // 0u - (crc & 1u) is a mask: a low bit of 1 gives 0xFFFFFFFF and applies the polynomial, a
        // low bit of 0 gives 0 and leaves only the shift.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Highest byte first, the order of PNG: Be32(16) gives 00 00 00 10. The braces build the string
// from a list of characters, so zero bytes are kept and the length is 4 for any value.
std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Lowest byte first, the order of BMP fields: Le32(70) gives 46 00 00 00.
std::string Le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// Keeps only the low 16 bits, so a larger value loses its upper part: 70000 would be written as
// 4464.
std::string Le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// The length field counts the data alone, while the CRC covers type and data but not the length. A
// chunk is therefore 12 bytes longer than its data, and an empty IEND still takes 12 bytes.
std::string PngChunk(const std::string& type, const std::string& data) {
    return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

const std::string PngSignature("\x89PNG\r\n\x1a\n", 8);

// The length 5 is given because the literal holds zero bytes, at which a plain C string would end.
// With two 4-byte sizes before them the header data is 13 bytes.
std::string PngIhdr(uint32_t w, uint32_t h) {
    return PngChunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5));  // 8-bit RGB
}

// A w x h RGB PNG whose image data is one stored (uncompressed) deflate block.
std::string HandPng(int w, int h, const std::vector<std::array<uint8_t, 3>>& rgb) {
    // The pixels are expected row by row from the top, and rgb must hold at least w * h entries,
    // since the index is not checked. Each row becomes one filter byte and 3 * w colour bytes.
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back('\0');  // filter: none
        for (int x = 0; x < w; ++x)
            for (uint8_t c : rgb[static_cast<size_t>(y * w + x)]) raw.push_back(static_cast<char>(c));
    }
    // Adler-32 of the unpacked bytes, which ends a zlib stream: a is 1 plus the sum of the bytes,
    // b the sum of the successive values of a. A single zero byte gives a = 1 and b = 1, so
    // 0x00010001.
    uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so h * (1 + 3 * w) must not pass 65535. A 4 x 4 picture
    // gives 4 * 13 = 52 bytes.
    const auto len = static_cast<uint32_t>(raw.size());
    // After the two zlib header bytes, 01 marks the last block as stored; its length and the
    // complement of that length follow, low byte first. For 52 bytes these are 34 00 CB FF. The
    // checksum at the end is high byte first, unlike the length.
    const std::string zlib = std::string("\x78\x01\x01", 3) + Le16(len) + Le16(~len & 0xFFFF) + raw + Be32((b << 16) | a);
    return PngSignature + PngIhdr(static_cast<uint32_t>(w), static_cast<uint32_t>(h)) + PngChunk("IDAT", zlib) +
           PngChunk("IEND", "");
}

// A 2 x 2 24-bit BMP: rows bottom-up, each padded to 4 bytes.
std::string HandBmp() {
    // Two pixels take 6 bytes, so 2 bytes of padding bring each row to 8. The explicit lengths
    // keep the zero padding, which would otherwise end the literal.
    const std::string rows = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8)     // bottom row: BGR, BGR, pad
                             + std::string("\x10\x20\x30\x40\x50\x60\0\0", 8);  // top row
    // The pixels start at 54, after a 14-byte file header and a 40-byte picture header, and the
    // two rows add 16, for a file of 70 bytes. The height is positive, which in a BMP means that
    // the bottom row comes first.
    return std::string("BM") + Le32(54 + 16) + Le32(0) + Le32(54) + Le32(40) + Le32(2) + Le32(2) + Le16(1) +
           Le16(24) + Le32(0) + Le32(16) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) + rows;
}

// Chunks of a PNG file by type (the first of each).
std::map<std::string, std::string> PngChunks(const std::string& file) {
    // Starts behind the 8-byte signature without checking it and does not verify the CRCs; tests
    // that care about the signature compare it themselves.
    std::map<std::string, std::string> chunks;
    size_t pos = 8;
    while (pos + 12 <= file.size()) {
        // Each byte goes through uint8_t first, since a plain char of 0x80 or more can be negative
        // and would set the upper bits of the length.
        const uint32_t len = (static_cast<uint8_t>(file[pos]) << 24) | (static_cast<uint8_t>(file[pos + 1]) << 16) |
                             (static_cast<uint8_t>(file[pos + 2]) << 8) | static_cast<uint8_t>(file[pos + 3]);
        const std::string type = file.substr(pos + 4, 4);
        // A chunk announcing more bytes than the file has left ends the walk; the chunks found
        // before it are still returned.
        if (pos + 12 + len > file.size()) break;
        chunks.emplace(type, file.substr(pos + 8, len));
        // For the 4 x 4 PNG made by HandPng, IHDR at 8 takes 12 + 13 bytes, so IDAT is found at
        // 33.
        pos += 12 + len;
    }
    return chunks;
}

// --- pictures ---

// 16 x 16 in 4 x 4 blocks of well separated colours (qRgb takes red, green, blue).
QImage TestPicture() {
    // (208,208,208) lies exactly on the limit that the transparency checks use for white, and
    // (255,255,207) misses it by one in blue. Changing either colour would leave that limit
    // untested.
    const QRgb colours[] = {qRgb(255, 255, 255), qRgb(255, 255, 207), qRgb(208, 208, 208), qRgb(0, 0, 0),
                            qRgb(255, 0, 0),     qRgb(0, 128, 0),     qRgb(40, 120, 200),  qRgb(90, 30, 160)};
    QImage img(16, 16, QImage::Format_RGB32);
    // The block number modulo 8 picks the colour, so the lower half repeats the upper one and
    // every colour fills two blocks. Pixel (5,9) is in block 2 * 4 + 1 = 9, which gives colour 1,
    // (255,255,207).
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) img.setPixel(x, y, colours[((y / 4) * 4 + x / 4) % 8]);
    return img;
}

QImage ReadBack(const std::string& path) {
    BitmapPtr b(LoadImageFile(path));
    return BitmapToImage(b.get());
}

// Largest channel difference between two pictures of the same size (999 when sizes differ).
int MaxDiff(const QImage& a, const QImage& b) {
    // No channel can differ by more than 255, so 999 fails every upper limit. It would pass a test
    // for a difference above 0, which is why such a test has to compare the sizes separately.
    if (a.size() != b.size()) return 999;
    int d = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Alpha is left out, so two pictures that differ only in transparency count as equal.
            d = std::max({d, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return d;
}

// Sets the three global options for one scope, so that a failed ASSERT, which returns from the
// test early, still puts them back.
struct SaveOptions {
    SaveOptions(bool white, int opacity, bool optimize) {
        PngWhiteTransparent = white;
        PngOpacity = opacity;
        PngOptimizePalette = optimize;
    }
    // The values put back are fixed, not the ones found at construction: when an inner object
    // ends, the options of an outer one are lost for the rest of its scope.
    ~SaveOptions() {
        PngWhiteTransparent = true;
        PngOpacity = 255;
        PngOptimizePalette = false;
    }
};

// Files of an earlier run would upset the tests that count or list what a save leaves behind, so
// the folder is removed with its contents first. mkpath also creates missing parents, needed for
// names such as "Área de Trabalho/exact".
std::string FreshFolder(const std::string& name) {
    const std::string d = TempPath(name);
    QDir(QString::fromStdString(d)).removeRecursively();
    QDir().mkpath(QString::fromStdString(d));
    return d;
}

// Hidden files are listed too, so a temporary file whose name starts with a dot is noticed as
// well. Subfolders are not listed.
QStringList FolderEntries(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// Only a whole extension of the file name counts: "b.apng" ends in png and "dir.png/file" has its
// dot in the folder, yet both are unknown. An unknown format comes with flags 0.
TEST(ImageFile, FormatFromExtensionWithoutRegardToCase) {
    struct Case {
        const char* path;
        int format, flags;
    } cases[] = {{"a/b.bmp", fif::Bmp, 0},          {"b.ico", fif::Ico, 0},
                 {"b.jpg", fif::Jpeg, 256},         {"b.jpeg", fif::Jpeg, 256},
                 {"b.png", fif::Png, 0},            {"b.tif", fif::Tiff, 2048},
                 {"b.tiff", fif::Tiff, 2048},       {"b.gif", fif::Gif, 0},
                 {"B.PNG", fif::Png, 0},            {"c:\\maps\\X.Jpeg", fif::Jpeg, 256},
                 {"noextension", fif::Unknown, 0},  {"xjpeg", fif::Unknown, 0},
                 {"b.apng", fif::Unknown, 0},       {"dir.png/file", fif::Unknown, 0},
                 {"b.webp", fif::Unknown, 0},       {"", fif::Unknown, 0}};
    for (const Case& c : cases) {
        const ImageFormat f = ImageFormatForPath(c.path);
        EXPECT_EQ(f.format, c.format) << c.path;
        EXPECT_EQ(f.saveFlags, c.flags) << c.path;
    }
}

TEST(ImageFile, AllocBitmapIsWhite24Bits) {
    EXPECT_TRUE(FreeImageVersion());
    EXPECT_EQ(LangToUtf8(FreeImageMissing()), "DLL Free Image não encontrada");
    BitmapPtr b(AllocBitmap(5, 3));
    ASSERT_TRUE(b);
    EXPECT_EQ(BitmapBpp(b.get()), 24);
    EXPECT_EQ(BitmapWidth(b.get()), 5);
    const BYTE* bits = FreeImage_GetBits(b.get());
    // The pitch is the row length with padding: 5 pixels need 15 bytes and take 16, so 48 bytes
    // are checked. The padding must be 255 too, because it can end up in saved files.
    const size_t size = static_cast<size_t>(FreeImage_GetPitch(b.get())) * 3;
    EXPECT_EQ(std::count(bits, bits + size, 255), static_cast<long>(size));
    // A zero or negative side gives a null pointer, not an empty bitmap.
    EXPECT_EQ(AllocBitmap(0, 5), nullptr);
    EXPECT_EQ(AllocBitmap(5, -1), nullptr);
}

// White transparency is off and the opacity full, so that only the format decides the result. The
// eight colours fit in a palette, which is why PNG and GIF are expected back without any loss
// although they are stored with 8 bits.
TEST(ImageFile, SaveTableEachFormatWithItsFlags) {
    const SaveOptions opts(false, 255, false);
    const QImage picture = TestPicture();
    BitmapPtr dib(ImageToBitmap(picture, 0, 0, 16, 16));
    ASSERT_TRUE(dib);
    struct Case {
        const char* name;
        int format;
        const char* fileSays;
        int bpp;  // bits per pixel read back; 0: not checked
        bool lossless;
    } cases[] = {
        {"p.bmp", fif::Bmp, "PC bitmap", 24, true},   {"p.ico", fif::Ico, "MS Windows icon", 0, true},
        {"p.jpg", fif::Jpeg, "JPEG image data", 24, false}, {"p.jpeg", fif::Jpeg, "JPEG image data", 24, false},
        {"p.png", fif::Png, "PNG image data", 8, true}, {"p.tif", fif::Tiff, "TIFF image data", 24, true},
        {"p.tiff", fif::Tiff, "TIFF image data", 24, true}, {"p.gif", fif::Gif, "GIF image data", 8, true},
        {"P.PNG", fif::Png, "PNG image data", 8, true},
    };
    const std::string folder = FreshFolder("savetable");
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        // One bitmap serves every save in turn, so a save that reduced it in place would show in
        // the later formats and in the depth check after the loop.
        ASSERT_TRUE(SaveBitmapFile(dib.get(), path)) << c.name << ": " << LastImageError();
        EXPECT_EQ(ImageFileType(path), c.format) << c.name;
        EXPECT_NE(FileKind(path).find(c.fileSays), std::string::npos) << c.name << ": " << FileKind(path);
        BitmapPtr back(LoadImageFile(path));
        ASSERT_TRUE(back) << c.name;
        if (c.bpp) {
            EXPECT_EQ(BitmapBpp(back.get()), c.bpp) << c.name;
        }
        const QImage img = BitmapToImage(back.get());
        if (c.lossless) {
            EXPECT_EQ(MaxDiff(img, picture), 0) << c.name;
        } else {
            EXPECT_LE(MaxDiff(img, picture), 60) << c.name;
        }
    }
    // The bitmap handed in is not changed; no temporary files are left behind.
    EXPECT_EQ(BitmapBpp(dib.get()), 24);
    // p.png and P.PNG count as two files, so this number holds only on a file system that tells
    // upper from lower case.
    EXPECT_EQ(FolderEntries(folder).size(), std::size(cases));
    EXPECT_NE(FileKind(folder + "/p.tif").find("compression=none"), std::string::npos) << FileKind(folder + "/p.tif");
}

// Each palette entry must have alpha 0 when the white option is on and all three channels are at
// least 208, and the set opacity otherwise. With the option on and opacity 200, (208,208,208) gets
// 0 but (255,255,207) gets 200.
TEST(ImageFile, PngIsPaletteWithAlphaTable) {
    const QImage picture = TestPicture();
    BitmapPtr dib(ImageToBitmap(picture, 0, 0, 16, 16));
    const std::string folder = FreshFolder("pngalpha");
    struct Case {
        bool white;
        int opacity;
        bool optimize;
    } cases[] = {{false, 200, false}, {true, 200, false}, {true, 255, true}, {false, 0, false}};
    for (const Case& c : cases) {
        const SaveOptions opts(c.white, c.opacity, c.optimize);
        const std::string path = folder + "/alpha.png";
        ASSERT_TRUE(SaveBitmapFile(dib.get(), path));
        const std::string file = ReadFileBytes(path);
        ASSERT_EQ(file.substr(0, 8), PngSignature);
        auto chunks = PngChunks(file);
        ASSERT_TRUE(chunks.count("IHDR"));
        // Width and height take the first 8 bytes of the IHDR data, so the bit depth is byte 8 and
        // the colour type byte 9.
        EXPECT_EQ(static_cast<int>(chunks["IHDR"][8]), 8) << "bit depth";
        EXPECT_EQ(static_cast<int>(chunks["IHDR"][9]), 3) << "colour type: palette";
        ASSERT_TRUE(chunks.count("PLTE"));
        ASSERT_TRUE(chunks.count("tRNS")) << "transparency table";
        const std::string& plte = chunks["PLTE"];
        const std::string& trns = chunks["tRNS"];
        // Three bytes per colour against one per alpha. PNG permits a shorter tRNS, so equal
        // counts must be established before both are read with the same index.
        ASSERT_EQ(trns.size() * 3, plte.size());
        int whiteEntries = 0, seen207 = 0;
        for (size_t i = 0; i < trns.size(); ++i) {
            const int r = static_cast<uint8_t>(plte[i * 3]), g = static_cast<uint8_t>(plte[i * 3 + 1]),
                      b = static_cast<uint8_t>(plte[i * 3 + 2]);
            const bool white = r >= 208 && g >= 208 && b >= 208;
            whiteEntries += white;
            if (r == 255 && g == 255 && b == 207) ++seen207;
            // The cast through uint8_t is needed because an alpha of 200 held in a signed char
            // would read as -56.
            EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(trns[i])), (c.white && white) ? 0 : c.opacity)
                << "entry " << i << " (" << r << "," << g << "," << b << ")";
        }
        EXPECT_GE(whiteEntries, 2) << "white and (208,208,208) are palette entries";
        // With the optimizer on, the count is compared with itself and nothing is required of it;
        // otherwise the colour must be there exactly once.
        EXPECT_EQ(seen207, c.optimize ? seen207 : 1) << "(255,255,207) kept by Wu's palette";
        if (!c.optimize) {
            EXPECT_EQ(MaxDiff(ReadBack(path), picture), 0);
        }
    }
}

TEST(ImageFile, PictureOfAtMost256ColoursKeepsThemExactly) {
    // 256 colours spread over the cube (no quantiser keeps them all), and one more.
    const auto colourOf = [](int i) {
        // 37 is odd, so i * 37 modulo 256 gives a different red for each i below 256, and the 256
        // colours are all distinct. The only one with red 1 is i = 173, whose green is 144, so
        // (1,2,3) is truly a 257th colour.
        return i < 256 ? qRgb((i * 37) % 256, (i * 91 + 17) % 256, (i * 53 + 200) % 256) : qRgb(1, 2, 3);
    };
    // The folder name has an accented letter and spaces, so saving and loading are tried on a path
    // that is not plain ASCII.
    const std::string folder = FreshFolder("Área de Trabalho/exact");
    // The 2048 pixels run through all the colours at least seven times, so the last one is sure to
    // occur. 256 is the largest count a palette can hold, 257 the first that it cannot.
    for (const int count : {256, 257}) {
        QImage picture(64, 32, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, colourOf((y * picture.width() + x) % count));
        BitmapPtr dib(ImageToBitmap(picture, 0, 0, picture.width(), picture.height()));
        for (const bool optimize : {false, true}) {
            const SaveOptions opts(true, 200, optimize);
            const std::string path = folder + "/c" + std::to_string(count) + (optimize ? "nn" : "wu") + ".png";
            ASSERT_TRUE(SaveBitmapFile(dib.get(), path)) << path;
            const auto chunks = PngChunks(ReadFileBytes(path));
            ASSERT_TRUE(chunks.count("IHDR") && chunks.count("PLTE") && chunks.count("tRNS")) << path;
            EXPECT_EQ(static_cast<int>(chunks.at("IHDR")[9]), 3) << "palette picture " << path;
            const QImage back = ReadBack(path);
            if (count == 256) {
                EXPECT_EQ(MaxDiff(back, picture), 0) << path;
                // The alpha follows each exact colour.
                const std::string& plte = chunks.at("PLTE");
                const std::string& trns = chunks.at("tRNS");
                for (int i = 0; i < 256; ++i) {
                    const QRgb c = colourOf(i);
                    bool found = false;
                    // The order of the palette entries is not fixed by this test, so each colour
                    // is searched for by value. Its alpha is then checked at the entry where it
                    // was found.
                    for (size_t e = 0; e < trns.size() && !found; ++e) {
                        if (static_cast<uint8_t>(plte[e * 3]) == qRed(c) && static_cast<uint8_t>(plte[e * 3 + 1]) == qGreen(c) &&
                            static_cast<uint8_t>(plte[e * 3 + 2]) == qBlue(c)) {
                            found = true;
                            const bool white = qRed(c) >= 208 && qGreen(c) >= 208 && qBlue(c) >= 208;
                            EXPECT_EQ(static_cast<uint8_t>(trns[e]), white ? 0 : 200) << i;
                        }
                    }
                    EXPECT_TRUE(found) << "colour " << i << " in the palette of " << path;
                }
            } else {
                // Checked apart from the colours, because MaxDiff answers 999 for different sizes
                // and the next check would accept that.
                EXPECT_EQ(back.size(), picture.size()) << path;
                EXPECT_GT(MaxDiff(back, picture), 0) << "257 colours go through the quantiser: " << path;
            }
        }
    }
}

TEST(ImageFile, LargePictureOfManyColoursGetsANearPaletteTheSameOnAnyThreadCount) {
    // 640 x 480 smooth colours: the quantiser learns from a sample, every pixel takes its nearest
    // entry.
    QImage picture(640, 480, QImage::Format_RGB32);
    // Red runs from 0 at the left to 255 at x = 639, green from 0 at the top to 255 at y = 479,
    // and blue repeats between 100 and 163. That is far more than 256 colours.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 255 / 639, y * 255 / 479, (x + y) % 64 + 100));
    BitmapPtr dib(ImageToBitmap(picture, 0, 0, picture.width(), picture.height()));
    const std::string folder = FreshFolder("Área de Trabalho/sample");
    for (const bool optimize : {false, true}) {
        const SaveOptions opts(false, 255, optimize);
        std::string first;
        // The file made with one thread is the reference, and those made with 3 and 8 must match
        // it byte for byte. A result that depended on how the rows are shared out would differ
        // here.
        for (const int threads : {1, 3, 8}) {
            ScopedWorkerSlots workers(threads);
            const std::string path = folder + "/s" + std::to_string(threads) + ".png";
            ASSERT_TRUE(SaveBitmapFile(dib.get(), path));
            const std::string file = ReadFileBytes(path);
            EXPECT_EQ(static_cast<int>(PngChunks(file)["IHDR"][9]), 3) << "palette picture";
            if (first.empty()) {
                first = file;
                // Closeness is measured only for the first file; the others are equal to it or
                // fail. 48 is the largest error allowed in one channel.
                EXPECT_LE(MaxDiff(ReadBack(path), picture), 48) << "optimize " << optimize;
            } else {
                EXPECT_EQ(file, first) << threads << " threads, optimize " << optimize;
            }
        }
    }
}

TEST(ImageFile, TiffWithAnOptionKeepsThePaletteColoursAndTheirAlpha) {
    // A TIFF palette has no room for the transparency table: with an option on, the reduced
    // colours are written as red, green, blue and alpha.
    BitmapPtr dib(ImageToBitmap(TestPicture(), 0, 0, 16, 16));
    const std::string folder = FreshFolder("tiffopt");
    // Only the first element names its type and the others follow it. 24 bits are expected with
    // both options off and 32 as soon as one is on, even though the opacity stays 255. Each round
    // also saves over the file of the previous one.
    for (auto [white, optimize, bpp] : {std::tuple{false, false, 24}, {true, false, 32}, {false, true, 32}}) {
        const SaveOptions opts(white, 255, optimize);
        const std::string path = folder + "/t.tif";
        ASSERT_TRUE(SaveBitmapFile(dib.get(), path));
        BitmapPtr back(LoadImageFile(path));
        ASSERT_TRUE(back);
        EXPECT_EQ(BitmapBpp(back.get()), bpp) << white << optimize;
    }
}

TEST(ImageFile, UnrecognisedExtensionWritesNothingAndSaysNothing) {
    // The messages are counted from here, so those of earlier tests must go first; the last line
    // clears again for the tests that follow.
    ScriptedUi().Clear();
    BitmapPtr dib(AllocBitmap(4, 4));
    const std::string folder = FreshFolder("noext");
    EXPECT_FALSE(SaveBitmapFile(dib.get(), folder + "/a.webp"));
    EXPECT_FALSE(SaveBitmapFile(dib.get(), folder + "/noextension"));
    // The extension is looked at before the bitmap: without one, this call still stays silent,
    // while the .png call below reports a message.
    EXPECT_FALSE(SaveImageFile(QImage(2, 2, QImage::Format_RGB32), nullptr, folder + "/b.xyz", true));
    EXPECT_TRUE(FolderEntries(folder).isEmpty());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // A recognised extension without a bitmap: the library message with the error icon.
    EXPECT_FALSE(SaveImageFile(QImage(2, 2, QImage::Format_RGB32), nullptr, folder + "/c.png", false));
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "DLL Free Image não encontrada");
    EXPECT_EQ(ScriptedUi().prompts.back().flags, 16);
    EXPECT_TRUE(FolderEntries(folder).isEmpty());
    ScriptedUi().Clear();
}

TEST(ImageFile, CaptureAndWindowBitmapForms) {
    const SaveOptions opts(false, 255, false);
    const std::string folder = FreshFolder("capture");
    QImage box(1, 1, QImage::Format_RGB32);
    box.fill(qRgb(10, 200, 30));
    // With true the picture itself is saved and the bitmap may be null; with false the bitmap is
    // what gets saved.
    ASSERT_TRUE(SaveImageFile(box, nullptr, folder + "/one.png", true));
    const QImage one = ReadBack(folder + "/one.png");
    EXPECT_EQ(one.size(), QSize(1, 1));
    EXPECT_EQ(one.pixel(0, 0), box.pixel(0, 0));

    // NeuQuant on a single pixel.
    PngOptimizePalette = true;
    // Only the size is required here, not the colour. The status text checked below is that of the
    // optimizer and is still there after the save has ended.
    ASSERT_TRUE(SaveImageFile(box, nullptr, folder + "/nn.png", true));
    EXPECT_EQ(ReadBack(folder + "/nn.png").size(), QSize(1, 1));
    EXPECT_EQ(LangToUtf8(StatusText()), "Otimização de cores pallette...");
    PngOptimizePalette = false;

    BitmapPtr dib(ImageToBitmap(TestPicture(), 0, 0, 16, 16));
    // The picture passed along is 1 x 1 but the file must hold the 16 x 16 bitmap, which shows
    // that the first argument is not what is written.
    ASSERT_TRUE(SaveImageFile(box, dib.get(), folder + "/dib.bmp", false));
    EXPECT_EQ(ReadBack(folder + "/dib.bmp"), TestPicture());
}

TEST(ImageFile, SurfaceSaveEqualsTheSaveOfItsCaptureByteForByte) {
    // The capture form reduces the surface's own pixels (no 24-bit copy): its files must be the
    // very bytes a 24-bit capture of the surface gives, and the same from a 32-bit bitmap (read
    // through a 24-bit copy) and from the window's 24-bit bitmap (read as it is).
    const auto fewColours = [](int w, int h) {
        QImage p(w, h, QImage::Format_RGB32);
        p.fill(qRgb(255, 255, 255));
        // (0,0) gives 0, below 4, so it is green; (1,0) gives 7 and stays white; (12,1) gives 87 %
        // 11 = 10, but 12 + 1 divides by 13, so it becomes (188,40,11). That last kind grows with
        // the size: at 700 x 520 it alone brings far more than 256 colours.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x * 7 + y * 3) % 11 < 4) p.setPixel(x, y, qRgb(0, 192, 0));
                else if ((x + y) % 13 == 0) p.setPixel(x, y, qRgb((x * 37) % 256, 40, (y * 11) % 256));
        return p;
    };
    const auto manyColours = [](int w, int h) {
        QImage p(w, h, QImage::Format_RGB32);
        // max keeps the divisor at 1 or more, so a picture one pixel wide or high does not divide
        // by zero.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x ^ y) & 255));
        return p;
    };
    struct Case {
        const char* name;
        QImage picture;
    };
    // Rows of other layouts than RGB32 have to be read correctly as well: this one has an alpha
    // channel, the next holds 3 bytes per pixel, where 31 pixels take 93 bytes and each row is
    // padded to 96.
    QImage argb = fewColours(33, 17).convertToFormat(QImage::Format_ARGB32);
    QImage indexed = fewColours(31, 9).convertToFormat(QImage::Format_RGB888);
    const Case cases[] = {{"one pixel", fewColours(1, 1)},           {"odd width", fewColours(37, 23)},
                          {"few colours, large", fewColours(700, 520)}, {"many colours, small", manyColours(90, 70)},
                          {"many colours, large", manyColours(640, 480)}, {"argb", argb},
                          {"24-bit image", indexed}};
    const std::string folder = FreshFolder("Área de Trabalho/surface");
    for (const Case& c : cases) {
        const QImage rgb32 = c.picture.convertToFormat(QImage::Format_RGB32);
        BitmapPtr capture(ImageToBitmap(c.picture, 0, 0, c.picture.width(), c.picture.height()));
        BitmapPtr wide(FreeImage_ConvertTo32Bits(capture.get()));
        ASSERT_TRUE(capture && wide) << c.name;
        // 512 * 512 is 262144: 640 x 480 = 307200 and 700 x 520 = 364000 are above it, while the
        // other pictures stay well below.
        const bool large = c.picture.width() * c.picture.height() > 512 * 512;
        for (const char* ext : {"png", "gif", "tif", "bmp"})
            for (auto [white, optimize] : {std::pair{true, false}, {false, true}, {false, false}}) {
                if (large && std::string(ext) != "png") continue;  // the sampled quantiser: one format
                const SaveOptions opts(white, 200, optimize);
                const std::string tag = std::string(ext) + (white ? "w" : "") + (optimize ? "o" : "");
                // The names do not include the options, so each combination replaces the files of
                // the one before. The tag serves only to identify a failure.
                const std::string fromSurface = folder + "/surface." + ext, fromCapture = folder + "/capture." + ext,
                                  fromWide = folder + "/wide." + ext, fromWindow = folder + "/window." + ext;
                ASSERT_TRUE(SaveImageFile(c.picture, nullptr, fromSurface, true)) << c.name << " " << tag;
                ASSERT_TRUE(SaveBitmapFile(capture.get(), fromCapture)) << c.name << " " << tag;
                ASSERT_TRUE(SaveBitmapFile(wide.get(), fromWide)) << c.name << " " << tag;
                ASSERT_TRUE(SaveImageFile(rgb32, capture.get(), fromWindow, false)) << c.name << " " << tag;
                const std::string expected = ReadFileBytes(fromCapture);
                EXPECT_FALSE(expected.empty());
                // A TIFF with an option on is counted here although it holds no palette: its
                // colours are reduced first, so the padding of the source rows does not reach the
                // file.
                const bool palette = std::string(ext) == "png" || std::string(ext) == "gif" ||
                                     (std::string(ext) == "tif" && (white || optimize));
                if (std::string(ext) == "tif" && !palette) {
                    // The TIFF encoder leaves the byte that aligns its directory unset: the
                    // pictures are compared.
                    EXPECT_EQ(ReadBack(fromSurface), ReadBack(fromCapture)) << c.name << " " << tag;
                    EXPECT_EQ(ReadBack(fromWindow), ReadBack(fromCapture)) << c.name << " " << tag;
                    continue;
                }
                EXPECT_EQ(ReadFileBytes(fromSurface), expected) << c.name << " " << tag;
                // A 24-bit copy of a 32-bit bitmap pads its lines with 0, a capture with 255: the
                // padding shows in a 24-bit file, never in a palette one.
                if (palette) {
                    EXPECT_EQ(ReadFileBytes(fromWide), expected) << c.name << " " << tag;
                }
                EXPECT_EQ(ReadFileBytes(fromWindow), expected) << c.name << " " << tag;
            }
    }
}

TEST(ImageFile, ImageOverBitmapWritesInPlaceOnlyOverItsOwnSize) {
    const QImage picture = TestPicture();
    BitmapPtr dib(AllocBitmap(picture.width(), picture.height()));
    // The address is kept to prove afterwards that the pixels were written into the same memory
    // and not into a new bitmap.
    const BYTE* bits = FreeImage_GetBits(dib.get());
    ASSERT_TRUE(ImageOverBitmap(picture, dib.get()));
    EXPECT_EQ(FreeImage_GetBits(dib.get()), bits);
    BitmapPtr fresh(ImageToBitmap(picture, 0, 0, picture.width(), picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        EXPECT_EQ(std::memcmp(FreeImage_GetScanLine(dib.get(), y), FreeImage_GetScanLine(fresh.get(), y), size_t(picture.width()) * 3), 0) << y;
    // An odd width: the padding is that of a new bitmap, whatever the bitmap held there.
    QImage odd(5, 3, QImage::Format_RGB32);
    odd.fill(qRgb(1, 2, 3));
    BitmapPtr loaded(FreeImage_Allocate(5, 3, 24));
    // 5 pixels take 15 bytes, so each row has one byte of padding, set to 0 here. The comparison
    // below covers whole rows, so it passes only if that byte has become the same as in a new
    // bitmap.
    std::memset(FreeImage_GetBits(loaded.get()), 0, size_t(FreeImage_GetPitch(loaded.get())) * 3);
    ASSERT_TRUE(ImageOverBitmap(odd, loaded.get()));
    BitmapPtr oddFresh(ImageToBitmap(odd, 0, 0, 5, 3));
    EXPECT_EQ(std::memcmp(FreeImage_GetBits(loaded.get()), FreeImage_GetBits(oddFresh.get()), size_t(FreeImage_GetPitch(loaded.get())) * 3), 0);
    // Another size, another depth, no bitmap: refused, the bitmap untouched.
    BitmapPtr small(AllocBitmap(3, 3));
    EXPECT_FALSE(ImageOverBitmap(picture, small.get()));
    EXPECT_EQ(FreeImage_GetScanLine(small.get(), 0)[0], 255);
    BitmapPtr wide(FreeImage_ConvertTo32Bits(dib.get()));
    EXPECT_FALSE(ImageOverBitmap(picture, wide.get()));
    EXPECT_FALSE(ImageOverBitmap(picture, nullptr));
    EXPECT_FALSE(ImageOverBitmap(QImage(), dib.get()));
}

TEST(ImageFile, FailedSaveLeavesTheOldFile) {
    const std::string folder = FreshFolder("failsave");
    const std::string target = folder + "/keep.ico";
    ASSERT_TRUE(WriteFileBytes(target, "old contents"));
    // The icon encoder refuses pictures above 256 pixels.
    BitmapPtr big(AllocBitmap(300, 20));
    EXPECT_FALSE(SaveBitmapFile(big.get(), target));
    EXPECT_FALSE(LastImageError().empty());
    EXPECT_EQ(ReadFileBytes(target), "old contents");
    // The old file must be the only one: a half-written temporary file would be counted too.
    EXPECT_EQ(FolderEntries(folder).size(), 1);
    // A folder that does not exist.
    EXPECT_FALSE(SaveBitmapFile(big.get(), folder + "/missing/x.png"));
}

TEST(ImageFile, HandWrittenFilesLoadTopRowFirst) {
    const std::string folder = FreshFolder("hand");
    ASSERT_TRUE(WriteFileBytes(folder + "/hand.bmp", HandBmp()));
    PixelBuffer b;
    ASSERT_TRUE(LoadImagePixels(folder + "/hand.bmp", b)) << LastImageError();
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 2);
    // The buffer is indexed from 1 as (x, y) with the top row first, and a value is 0x00RRGGBB.
    // The file stores blue first, so its bytes 10 20 30 become 0x00302010.
    EXPECT_EQ(b(1, 1), 0x00302010u) << "top row: the file's second row";
    EXPECT_EQ(b(2, 1), 0x00605040u);
    EXPECT_EQ(b(1, 2), 0x00030201u);
    EXPECT_EQ(b(2, 2), 0x00060504u);

    // PNG rows run from the top, so the second group of three is row 2 and (4,5,6) is found at
    // (2,2). The buffer that held 2 x 2 pixels is used again and must take the new size.
    ASSERT_TRUE(WriteFileBytes(folder + "/hand.png", HandPng(3, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                                                   {1, 2, 3}, {4, 5, 6}, {7, 8, 9}})));
    EXPECT_EQ(ImageFileType(folder + "/hand.png"), fif::Png);
    ASSERT_TRUE(LoadImagePixels(folder + "/hand.png", b)) << LastImageError();
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b(1, 1), 0x00FF0000u);
    EXPECT_EQ(b(3, 1), 0x000000FFu);
    EXPECT_EQ(b(2, 2), 0x00040506u);
}

TEST(ImageFile, BadFilesFailWithAClearReason) {
    const std::string folder = FreshFolder("bad");
    // 120 bytes: 8 of signature, 25 of IHDR, 75 of IDAT and 12 of IEND. Without the last 40 the
    // file ends at byte 80, after 39 of the 63 bytes of image data, so the header is readable and
    // the picture is not.
    const std::string good = HandPng(4, 4, std::vector<std::array<uint8_t, 3>>(16, {9, 9, 9}));
    // An empty string stands for a file that is never created. The GIF needs its length of 41
    // because it contains zero bytes, and its literal is split before "ab" because those letters
    // would be read as more hex digits of \x02.
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        const char* reason;
    } cases[] = {
        {"missing.png", "", "Arquivo não encontrado"},
        {"text.png", "this is not a picture\n", "Formato de imagem não reconhecido"},
        {"truncated.png", good.substr(0, good.size() - 40), "danificado ou incompleto"},
        {"headeronly.png", PngSignature + PngIhdr(4, 4), "danificado ou incompleto"},
        {"huge.png", PngSignature + PngIhdr(20000, 20000) + PngChunk("IDAT", std::string("\x78\x01", 2)) + PngChunk("IEND", ""),
         "grande demais"},
        {"signature.png", PngSignature, "danificado ou incompleto"},
        // 41 bytes announcing a 65535 x 65535 screen and image: refused before any decoding.
        {"huge.gif",
         std::string("GIF89a\xFF\xFF\xFF\xFF\x80\x00\x00" "\x00\x00\x00\xFF\xFF\xFF"
                     "\x21\xFE\x02" "ab" "\x00"
                     "\x2C\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00"
                     "\x02\x02\x4C\x01\x00\x3B", 41),
         "grande demais"},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        if (!c.bytes.empty()) {
            ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        }
        // A buffer with a known size and value shows whether a failed load has touched it: the
        // caller must keep what it had.
        PixelBuffer b = FilledBuffer(1, 1, 42);
        EXPECT_FALSE(LoadImagePixels(path, b)) << c.name;
        EXPECT_EQ(b.Width(), 1) << c.name << ": buffer unchanged";
        EXPECT_EQ(b(1, 1), 42u);
        const std::string why = LangToUtf8(LastImageError());
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find(c.name), std::string::npos) << "names the file";
        EXPECT_EQ(LoadImageFile(path), nullptr) << c.name;
        // A successful conversion removes its source, so on failure both sides are checked: no
        // JPEG may appear and the source must keep its bytes.
        EXPECT_FALSE(PngToJpeg(path, folder + "/out.jpg")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/out.jpg")));
        if (!c.bytes.empty()) {
            EXPECT_EQ(ReadFileBytes(path), c.bytes) << "the source stays";
        }
    }
}

TEST(ImageFile, PngToJpegKeepsTheSourceUntilTheJpegIsWritten) {
    const SaveOptions opts(false, 255, false);
    BitmapPtr dib(ImageToBitmap(TestPicture(), 0, 0, 16, 16));
    const std::string folder = FreshFolder("pngjpeg");
    // Same path: one file under that name, holding JPEG data.
    const std::string tile = folder + "/tile.png";
    ASSERT_TRUE(SaveBitmapFile(dib.get(), tile));
    // The name still says .png but the contents are JPEG, so ImageFileType has to go by the data
    // and not by the extension.
    ASSERT_TRUE(PngToJpeg(tile, tile));
    EXPECT_EQ(FolderEntries(folder), QStringList{"tile.png"});
    EXPECT_EQ(ImageFileType(tile), fif::Jpeg);
    EXPECT_NE(FileKind(tile).find("JPEG image data"), std::string::npos);

    // Another path: the JPEG is written, then the PNG goes.
    const std::string src = folder + "/a.png";
    ASSERT_TRUE(SaveBitmapFile(dib.get(), src));
    ASSERT_TRUE(PngToJpeg(src, folder + "/a.jpg"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(src)));
    EXPECT_LE(MaxDiff(ReadBack(folder + "/a.jpg"), TestPicture()), 60);

    // The JPEG cannot be written (no such folder): the PNG stays.
    ASSERT_TRUE(SaveBitmapFile(dib.get(), src));
    EXPECT_FALSE(PngToJpeg(src, folder + "/nofolder/a.jpg"));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(src)));
}

TEST(ImageFile, TiffToJpegKeepsTheTiff) {
    const SaveOptions opts(false, 255, false);
    BitmapPtr dib(ImageToBitmap(TestPicture(), 0, 0, 16, 16));
    const std::string folder = FreshFolder("tiffjpeg");
    ASSERT_TRUE(SaveBitmapFile(dib.get(), folder + "/m.tif"));
    // Unlike PngToJpeg, the source remains after a successful conversion.
    ASSERT_TRUE(TiffToJpeg(folder + "/m.tif", folder + "/m.jpg"));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/m.tif")));
    EXPECT_EQ(ImageFileType(folder + "/m.jpg"), fif::Jpeg);
    EXPECT_FALSE(TiffToJpeg(folder + "/none.tif", folder + "/n.jpg"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/n.jpg")));
}

TEST(ImageFile, SaveOptionsSettings) {
    // The opacity is kept within 1 to 255: "0" becomes 1 and "300" becomes 255. "127.5" is rounded
    // to 128, and text that is no number ends at 1. The switches accept "true" as well as "True".
    struct Case {
        const char* white;
        const char* opacity;
        const char* optimize;
        bool whiteOn;
        int opacityValue;
        bool optimizeOn;
    } cases[] = {{"True", "255", "False", true, 255, false}, {"False", "0", "True", false, 1, true},
                 {"true", "300", "false", true, 255, false}, {"False", "127.5", "False", false, 128, false},
                 {"False", "abc", "False", false, 1, false}};
    for (const Case& c : cases) {
        SaveSettingValue("PngWhiteTrans", c.white);
        SaveSettingValue("PngTransparency", c.opacity);
        SaveSettingValue("PngOptPallette", c.optimize);
        ReadImageSaveSettings();
        EXPECT_EQ(PngWhiteTransparent, c.whiteOn) << c.white;
        EXPECT_EQ(PngOpacity, c.opacityValue) << c.opacity;
        EXPECT_EQ(PngOptimizePalette, c.optimizeOn) << c.optimize;
    }
    // Each value differs from the one the last case above left behind, so a setting that is not
    // written shows up as the old text.
    PngWhiteTransparent = false;
    PngOpacity = 77;
    PngOptimizePalette = true;
    WriteImageSaveSettings();
    EXPECT_EQ(GetSettingValue("PngWhiteTrans", ""), "False");
    EXPECT_EQ(GetSettingValue("PngTransparency", ""), "77");
    EXPECT_EQ(GetSettingValue("PngOptPallette", ""), "True");
    // This test changes the options without a SaveOptions object, so it has to put the usual
    // values back itself.
    PngWhiteTransparent = true;
    PngOpacity = 255;
    PngOptimizePalette = false;
}

// Each thread has its own error text: loads failing on other threads at the same time (tiles
// decoded ahead) neither replace nor clear the text of the window's thread, and each names its
// own file.
TEST(ImageFile, EveryThreadKeepsTheErrorTextOfItsOwnLoads) {
    const std::string folder = FreshFolder("errothread");
    const std::string good = HandPng(4, 4, std::vector<std::array<uint8_t, 3>>(16, {9, 9, 9}));
    ASSERT_TRUE(WriteFileBytes(folder + "/cortado.png", good.substr(0, good.size() - 40)));
    ASSERT_TRUE(WriteFileBytes(folder + "/bom.png", good));
    EXPECT_EQ(LoadImageFile(folder + "/cortado.png"), nullptr);
    // The text is copied now, before the other threads start, to be compared with what this thread
    // still has at the end.
    const std::string mine = LangToUtf8(LastImageError());
    ASSERT_NE(mine.find("cortado.png"), std::string::npos) << mine;

    // All four places exist before any thread starts and each thread writes only its own, so the
    // vector never moves and no lock is needed.
    std::vector<std::string> theirs(4);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run; the
    // vector is captured by reference and outlives them, since they are joined below.
    for (size_t t = 0; t < theirs.size(); ++t)
        threads.emplace_back([&, t] {
            const std::string name = folder + "/faltando" + std::to_string(t) + ".png";
            // Good and failing loads alternate, so both the clearing and the setting of a text
            // happen many times while other threads do the same. The failing load comes last,
            // which leaves a text to read.
            for (int i = 0; i < 50; ++i) {
                BitmapPtr ok(LoadImageFile(folder + "/bom.png"));
                EXPECT_TRUE(ok);
                EXPECT_EQ(LoadImageFile(name), nullptr);
            }
            // Read inside the thread, because the text of one thread cannot be seen from another.
            theirs[t] = LangToUtf8(LastImageError());
        });
    // Joined before theirs is read, so that every text is complete.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(LangToUtf8(LastImageError()), mine);
    for (size_t t = 0; t < theirs.size(); ++t) {
        EXPECT_NE(theirs[t].find("faltando" + std::to_string(t) + ".png"), std::string::npos) << theirs[t];
        EXPECT_NE(theirs[t].find("Arquivo não encontrado"), std::string::npos) << theirs[t];
    }
}
