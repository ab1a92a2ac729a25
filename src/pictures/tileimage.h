#pragma once
// Map tiles read from disk: the header is read first, so that a file not announcing the grid's
// tile size is refused before any pixel is decoded, and a tile counts as sound only when it
// decodes whole at that size. The causes of a refusal are counted by the merges and named to
// the user.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

class PixelBuffer;

// Why a tile was left out of a merge (None: the tile is sound).
enum class TileFault : int {
    None = 0,
    NotFound,   // no such file, or nothing at the address
    NotImage,   // not a PNG, JPEG or GIF (an HTML page, an empty answer)
    WrongSize,  // its header announces another size than the grid's tile
    TooLarge,   // more bytes than any tile holds
    Cut,        // the file ends before its image does, does not decode, or the decoder warned
                // of missing or damaged data
    NotCached,  // the policy allows no fetch and the cache does not hold it
    Empty,      // the server answered with nothing
};
constexpr int kTileFaultKinds = 8;

// Largest tile file read, in bytes (a 256 x 256 tile holds far less).
constexpr int64_t kMaxTileFileBytes = 4 * 1024 * 1024;

// Width and height a PNG, JPEG or GIF announces in its first bytes; false (sizes 0) when the
// bytes do not start like one of them or end before the size is given.
bool ImageHeaderSize(const std::string& bytes, int& width, int& height);

// Reads the tile file at path into buffer when it announces side x side and decodes whole at
// that size; otherwise the buffer is left as it was and the fault says why. No pixel is decoded
// unless the header and the end of the file are those of a whole image of the right size. Safe
// to call from several threads at once.
TileFault LoadTilePixels(const std::string& path, int side, PixelBuffer& buffer);
// The same for a file's bytes already in memory.
TileFault DecodeTilePixels(const std::string& bytes, int side, PixelBuffer& buffer);

// Number of tile decodes begun since the program started (every call that reached the decoder).
int64_t TileDecodeCount();

// Text of a fault for the counts the merges show: "não encontrado", "não é imagem",
// "tamanho errado", "grande demais", "cortado", "fora do cache", "vazio" (language text).
std::string TileFaultText(TileFault fault, bool feminine = false);

// Counts of the tiles a merge took and left out, and the line that tells them.
struct TileTally {
    int64_t seen = 0;
    int64_t faults[kTileFaultKinds] = {};
    // Tiles left out for a cause the network gave ("limite do servidor (429)", "erro 503", "parou
    // de responder"...), in the order the causes were first met.
    std::vector<std::pair<std::string, int64_t>> named;
    void Add(TileFault fault) {
        ++seen;
        ++faults[static_cast<int>(fault)];
    }
    void AddNamed(const std::string& cause);
    int64_t LeftOut() const { return seen - faults[0]; }
    // "3 de 256 ladrilhos não incluídos: 1 não encontrado, 1 não é imagem, 1 erro 503" (noun
    // "ladrilhos" or the one given, UTF-8; feminine for "folhas": "não incluídas", "não
    // encontrada", "cortada", "vazia"); the faults first, then the named causes; "" when nothing
    // was left out.
    std::string Text(const std::string& noun = "ladrilhos", bool feminine = false) const;
};

}  // namespace vantrel
