/*
 * Turns the bytes of a map tile into pixels, or into a fault that says why it was left out. The
 * cheap checks come first: file size, signature, the dimensions in the header and a proper ending,
 * so most bad input is refused before FreeImage is called. After decoding, the decoder's messages
 * and the bitmap's real size are checked too, because a damaged image can still yield a bitmap.
 * The caller's buffer is replaced only on full success. Tallies of the faults are then worded for
 * the user.
 */
#include "pictures/tileimage.h"

#include <FreeImage.h>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <memory>

#include "core/paths.h"
#include "core/text.h"
#include "pictures/imagefile.h"
#include "pictures/pixelbuffer.h"

namespace vantrel {

namespace {

// Atomic, so decodes on several threads count correctly. It counts tiles that passed the byte
// checks, including those whose decoding then fails.
std::atomic<int64_t> g_decodes{0};

enum class Kind { None, Png, Jpeg, Gif };

// Goes through unsigned char, as a plain char of 0xFF may be -1. Neither this nor the readers
// built on it check bounds; callers must test the size first.
unsigned Byte(const std::string& b, size_t at) { return static_cast<unsigned char>(b[at]); }
unsigned Big16(const std::string& b, size_t at) { return (Byte(b, at) << 8) | Byte(b, at + 1); }
uint32_t Big32(const std::string& b, size_t at) { return (uint32_t{Big16(b, at)} << 16) | Big16(b, at + 2); }
unsigned Little16(const std::string& b, size_t at) { return Byte(b, at) | (Byte(b, at + 1) << 8); }

Kind KindOf(const std::string& b) {
    if (b.size() >= 8 && b.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0) return Kind::Png;
    if (b.size() >= 3 && Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8 && Byte(b, 2) == 0xFF) return Kind::Jpeg;
    if (b.size() >= 6 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) return Kind::Gif;
    return Kind::None;
}

// The size in the first frame header (SOF) of a JPEG, walking the segments before it.
bool JpegSize(const std::string& b, int& width, int& height) {
    // Skips the two-byte start marker that KindOf has already matched.
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (Byte(b, at) != 0xFF) return false;
        const unsigned marker = Byte(b, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // These markers stand alone, so the next two bytes are another marker and not a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // image data before any frame header
        const unsigned length = Big16(b, at + 2);
        if (length < 2) return false;
        // C4, C8 and CC lie inside the frame range but are not frame headers: Huffman tables, a
        // reserved code and arithmetic-coding conditions.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The width ends at byte at + 8, so nine bytes from the marker must be present. Height
            // is stored before width.
            if (at + 9 > b.size()) return false;
            height = static_cast<int>(Big16(b, at + 5));
            width = static_cast<int>(Big16(b, at + 7));
            return true;
        }
        // The length counts its own two bytes but not the marker's two: a segment at 2 with length
        // 16 puts the next marker at 20.
        at += 2 + length;
    }
    return false;
}

// True when the bytes end as a whole image of their kind does: the PNG end chunk, the JPEG end
// marker, the GIF trailer (padding of zero bytes after it is allowed).
bool EndsWhole(const std::string& b, Kind kind) {
    size_t end = b.size();
    while (end > 0 && b[end - 1] == '\0' && kind != Kind::Png) --end;
    switch (kind) {
    case Kind::Png:
        // The closing PNG chunk is 12 bytes: length, type and checksum, four each. Its type
        // therefore starts 8 bytes before the end, and nothing may follow it.
        return end >= 12 && b.compare(end - 8, 4, "IEND") == 0;
    case Kind::Jpeg:
        return end >= 4 && Byte(b, end - 2) == 0xFF && Byte(b, end - 1) == 0xD9;
    case Kind::Gif:
        // 14 bytes is the least a GIF can have: signature 6, screen descriptor 7, trailer 1.
        return end >= 14 && Byte(b, end - 1) == 0x3B;
    default:
        return false;
    }
}

// True when a decoder's message tells of missing or damaged data (libjpeg's "Corrupt JPEG data:
// premature end of data segment", "Premature end of JPEG file", libpng's CRC and data-size
// complaints); a note about an unknown profile or revision is no damage.
bool TellsOfDamage(const std::string& messages) {
    // Lowered by hand for ASCII only, so the match does not depend on the locale.
    std::string m = messages;
    for (char& c : m)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* word : {"corrupt", "premature", "truncat", "crc error", "not enough", "too much", "extra compressed",
                             "bad huffman", "bad arithmetic", "resync", "damaged", "invalid sos", "incomplete"})
        if (m.find(word) != std::string::npos) return true;
    return false;
}

struct MemoryDeleter {
    void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};

}  // namespace

// Reads the dimensions without decoding. Both come back as 0 whenever the answer is false.
bool ImageHeaderSize(const std::string& bytes, int& width, int& height) {
    width = height = 0;
    switch (KindOf(bytes)) {
    case Kind::Png:
        if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return false;
        {
            // The first PNG chunk starts after the 8-byte signature; its length and type take 8
            // more, so width is at 16 and height at 20.
            const uint32_t w = Big32(bytes, 16), h = Big32(bytes, 20);
            if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
            width = static_cast<int>(w);
            height = static_cast<int>(h);
        }
        return true;
    case Kind::Jpeg:
        return JpegSize(bytes, width, height);
    case Kind::Gif:
        if (bytes.size() < 10) return false;
        // GIF stores the low byte first, unlike the other two kinds: 00 01 is 256.
        width = static_cast<int>(Little16(bytes, 6));
        height = static_cast<int>(Little16(bytes, 8));
        return true;
    default:
        return false;
    }
}

TileFault DecodeTilePixels(const std::string& bytes, int side, PixelBuffer& buffer) {
    if (static_cast<int64_t>(bytes.size()) > kMaxTileFileBytes) return TileFault::TooLarge;
    const Kind kind = KindOf(bytes);
    if (kind == Kind::None) return TileFault::NotImage;
    int width = 0, height = 0;
    // The signature was recognised, so a header that cannot be read means a tile cut short, not a
    // file of another kind.
    if (!ImageHeaderSize(bytes, width, height)) return TileFault::Cut;
    // Tested before decoding, so an image announcing huge dimensions costs no decoding time or
    // memory.
    if (width != side || height != side) return TileFault::WrongSize;
    if (!EndsWhole(bytes, kind)) return TileFault::Cut;

    // A static, so the call is made once, at the first decode, even with several threads; its
    // value is not used.
    static const bool ready = FreeImageVersion();
    (void)ready;
    ++g_decodes;
    // The memory stream reads the caller's bytes in place, so they must outlive it. The const_cast
    // only suits the library's signature; the stream is just read from.
    std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory(
        reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<DWORD>(bytes.size())));
    if (!memory) return TileFault::Cut;
    const FREE_IMAGE_FORMAT type = kind == Kind::Png ? FIF_PNG : kind == Kind::Jpeg ? FIF_JPEG : FIF_GIF;
    // Discards messages left by earlier work, so the check after the load judges this tile alone.
    TakeDecoderMessages();
    BitmapPtr bitmap(FreeImage_LoadFromMemory(type, memory.get(), 0));
    // A decoder that met missing or damaged data fills the rest in grey and still answers: such a
    // tile is cut, never drawn or kept.
    if (TellsOfDamage(TakeDecoderMessages())) return TileFault::Cut;
    // The size is tested again on the bitmap itself, as the decoder may give other dimensions than
    // the header announced.
    if (!bitmap || !FreeImage_HasPixels(bitmap.get()) || BitmapWidth(bitmap.get()) != side ||
        BitmapHeight(bitmap.get()) != side)
        return TileFault::Cut;
    // 16 bits a channel (a deep PNG) comes down to 8 first: the standard-type conversion of the
    // pixel copy does not take colour at that depth.
    const FREE_IMAGE_TYPE deep = FreeImage_GetImageType(bitmap.get());
    if (deep == FIT_RGB16 || deep == FIT_RGBA16) {
        bitmap.reset(FreeImage_ConvertTo32Bits(bitmap.get()));
        if (!bitmap) return TileFault::Cut;
    }
    // Filled aside, so a failed copy leaves the caller's buffer as it was.
    PixelBuffer decoded;
    if (!BitmapToPixels(bitmap.get(), decoded, false)) return TileFault::Cut;
    buffer = std::move(decoded);
    return TileFault::None;
}

TileFault LoadTilePixels(const std::string& path, int side, PixelBuffer& buffer) {
    const QFileInfo info(PathToQ(path));
    if (!info.exists()) return TileFault::NotFound;
    // Something exists at the path but is not a file, such as a folder.
    if (!info.isFile()) return TileFault::NotImage;
    if (info.size() > kMaxTileFileBytes) return TileFault::TooLarge;
    QFile file(PathToQ(path));
    if (!file.open(QIODevice::ReadOnly)) return TileFault::NotFound;
    // One byte over the limit: a file that grew after the size test then still fails as TooLarge
    // in DecodeTilePixels instead of being silently clipped.
    const QByteArray bytes = file.read(kMaxTileFileBytes + 1);
    return DecodeTilePixels(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), side, buffer);
}

int64_t TileDecodeCount() { return g_decodes.load(); }

// The feminine flag changes only the words that must agree with the noun; the other texts suit
// both genders.
std::string TileFaultText(TileFault fault, bool feminine) {
    switch (fault) {
    case TileFault::NotFound: return L(feminine ? "não encontrada" : "não encontrado");
    case TileFault::NotImage: return L("não é imagem");
    case TileFault::WrongSize: return L("tamanho errado");
    case TileFault::TooLarge: return L("grande demais");
    case TileFault::Cut: return L(feminine ? "cortada" : "cortado");
    case TileFault::NotCached: return L("fora do cache");
    case TileFault::Empty: return L(feminine ? "vazia" : "vazio");
    default: return {};
    }
}

// Gives an empty text when nothing was left out. With 2 of 12 missing, both for size, the
// untranslated text for the noun "tiles" is "2 de 12 tiles não incluídos: 2 tamanho errado".
std::string TileTally::Text(const std::string& noun, bool feminine) const {
    const int64_t out = LeftOut();
    if (out <= 0) return {};
    std::string text = std::to_string(out) + L(" de ") + std::to_string(seen) + " " + L(noun) +
                       L(feminine ? " não incluídas: " : " não incluídos: ");
    bool first = true;
    // The index is cast straight back to TileFault, so the faults array must stay in step with the
    // enum's values; entry 0 is not reported.
    for (int k = 1; k < kTileFaultKinds; ++k) {
        if (faults[k] == 0) continue;
        if (!first) text += ", ";
        first = false;
        text += std::to_string(faults[k]) + " " + TileFaultText(static_cast<TileFault>(k), feminine);
    }
    for (const auto& [cause, count] : named) {
        if (!first) text += ", ";
        first = false;
        text += std::to_string(count) + " " + cause;
    }
    return text;
}

// Counts the tile as seen as well, so the caller must not add it again. Causes are matched by
// exact text and keep the order in which they first came up.
void TileTally::AddNamed(const std::string& cause) {
    ++seen;
    for (auto& [known, count] : named)
        if (known == cause) {
            ++count;
            return;
        }
    named.emplace_back(cause, 1);
}

}  // namespace vantrel
