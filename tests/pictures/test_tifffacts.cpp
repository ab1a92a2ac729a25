/*
 * Builds tiny TIFF files in memory, writes them to disk and checks what `ReadTiffFacts` and
 * `GeoTiffCopyProblem` say about them. `HandTiff` holds pixels and directory fields and lays them
 * out as bytes; three builders give sound pictures in strips, tiles and planes, and each table row
 * alters one of those. Two outcomes are told apart: a file whose image data is faulty, which gives
 * a problem text, and one that reads well but lacks a usable georeference, which only the copy
 * check refuses. A last test spells out a 62-byte file without the builder.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/lang.h"
#include "picturetest.h"
#include "pictures/picsave.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A little-endian TIFF built by hand: the image data at offset 8, the directory after it, then
// the values that do not fit in their fields. A field with a word of its own writes that word
// as it is (offsets and counts that lie).
struct HandTiff {
    // Nothing compares `count` with the length of `values`, so a test can state a count that its
    // data does not bear out.
    struct Field {
        uint16_t tag, type;
        uint32_t count;
        std::string values;  // little-endian
        std::optional<uint32_t> word;
    };
    std::string pixels;
    std::vector<Field> fields;

    // The header takes 8 bytes and the pixels are rounded up to an even length, since a TIFF
    // directory must start on a word boundary: 12 pixel bytes give offset 20, 13 give 22.
    uint32_t DirectoryOffset() const { return 8 + static_cast<uint32_t>((pixels.size() + 1) / 2 * 2); }
    Field* Find(uint16_t tag) {
        for (Field& f : fields)
            if (f.tag == tag) return &f;
        return nullptr;
    }
    // Replacing by tag keeps a single entry for it, so a changed field does not end up beside the
    // original.
    void Set(Field f) {
        if (Field* old = Find(f.tag)) *old = std::move(f);
        else fields.push_back(std::move(f));
    }
    void Remove(uint16_t tag) { std::erase_if(fields, [tag](const Field& f) { return f.tag == tag; }); }

    // Lays the file out in one pass: header, pixels, directory, then long values. Fields are
    // sorted on a copy because TIFF wants tags in ascending order, while the tests add them in any
    // order.
    std::string Bytes() const {
        std::vector<Field> sorted = fields;
        std::sort(sorted.begin(), sorted.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
        std::string out = std::string("II*\0", 4) + U32(DirectoryOffset()) + pixels;
        out.resize(DirectoryOffset());
        std::string extra;
        // The directory takes 2 bytes for its entry count, 12 per field and 4 for the link to the
        // next directory. The strip picture has 12 fields, so its long values start at 20 + 2 +
        // 144 + 4 = 170.
        const uint32_t extraAt = DirectoryOffset() + 2 + 12 * static_cast<uint32_t>(sorted.size()) + 4;
        out += U16(static_cast<uint16_t>(sorted.size()));
        for (const Field& f : sorted) {
            out += U16(f.tag) + U16(f.type) + U32(f.count);
            // Tested first, so a given word is written even when it points nowhere useful, and any
            // `values` of that field are left out.
            if (f.word) {
                out += U32(*f.word);
            } else if (f.values.size() <= 4) {
                // Up to 4 bytes sit in the entry itself, at its low end and padded with zeros.
                out += f.values + std::string(4 - f.values.size(), '\0');
            } else {
                out += U32(extraAt + static_cast<uint32_t>(extra.size()));
                extra += f.values;
                // Padding to an even length keeps the next value on a word boundary.
                if (extra.size() % 2) extra += '\0';
            }
        }
        // The zero link says that no further directory follows.
        return out + U32(0) + extra;
    }
    static std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
    static std::string U32(uint32_t v) { return U16(static_cast<uint16_t>(v & 0xFFFF)) + U16(static_cast<uint16_t>(v >> 16)); }
};

// Type 3 is SHORT; `Longs` and `Doubles` use 4 and 12 the same way. The count comes from the list,
// so these helpers describe their own data truthfully.
HandTiff::Field Shorts(uint16_t tag, std::initializer_list<uint16_t> v) {
    std::string s;
    for (uint16_t x : v) s += HandTiff::U16(x);
    return {tag, 3, static_cast<uint32_t>(v.size()), s, {}};
}
HandTiff::Field Longs(uint16_t tag, std::initializer_list<uint32_t> v) {
    std::string s;
    for (uint32_t x : v) s += HandTiff::U32(x);
    return {tag, 4, static_cast<uint32_t>(v.size()), s, {}};
}
HandTiff::Field Doubles(uint16_t tag, std::initializer_list<double> v) {
    std::string s;
    for (double x : v) {
        char b[8];
        std::memcpy(b, &x, 8);  // little-endian machine
        s.append(b, 8);
    }
    return {tag, 12, static_cast<uint32_t>(v.size()), s, {}};
}

// A 4 x 3 grey GeoTIFF of one uncompressed strip, with a tie point, its pixel scale and a key
// directory of one key.
HandTiff GreyStrip() {
    HandTiff t;
    // One byte for each of the 4 * 3 pixels. They start at offset 8, which is why field 273 holds
    // 8 and field 279 holds 12.
    t.pixels = std::string(12, '\x40');
    t.fields = {Shorts(256, {4}),   Shorts(257, {3}), Shorts(258, {8}), Shorts(259, {1}),
                Shorts(262, {1}),   Longs(273, {8}),  Shorts(277, {1}), Shorts(278, {3}),
                Longs(279, {12}),   Doubles(33550, {0.05, 0.05, 0}),    Doubles(33922, {0, 0, 0, -44, -23, 0}),
                Shorts(34735, {1, 1, 0, 1, 1024, 0, 1, 2})};
    return t;
}

// A 20 x 20 grey GeoTIFF of four uncompressed 16 x 16 tiles.
HandTiff GreyTiles() {
    HandTiff t = GreyStrip();
    // Tiles of 16 cover 20 pixels only in twos, so 2 * 2 tiles of 256 bytes are needed, edge tiles
    // being stored whole.
    t.pixels = std::string(4 * 256, '\x40');
    // The strip fields have to go, or the picture would describe its data both as strips and as
    // tiles.
    t.Remove(273);
    t.Remove(278);
    t.Remove(279);
    t.Set(Shorts(256, {20}));
    t.Set(Shorts(257, {20}));
    t.Set(Shorts(322, {16}));
    t.Set(Shorts(323, {16}));
    t.Set(Longs(324, {8, 8 + 256, 8 + 512, 8 + 768}));
    t.Set(Longs(325, {256, 256, 256, 256}));
    return t;
}

// A 4 x 3 picture of three 8-bit samples a pixel, one plane a sample (one strip each).
HandTiff ThreePlanes() {
    HandTiff t = GreyStrip();
    t.pixels = std::string(36, '\x40');
    t.Set(Shorts(258, {8, 8, 8}));
    t.Set(Shorts(262, {2}));
    t.Set(Shorts(277, {3}));
    // A value of 2 here stores each sample in its own plane, so offsets and counts need one entry
    // per plane: 12 bytes each at 8, 20 and 32.
    t.Set(Shorts(284, {2}));
    t.Set(Longs(273, {8, 20, 32}));
    t.Set(Longs(279, {12, 12, 12}));
    return t;
}

}  // namespace

// Hand-built TIFFs, each wrong in one way: the reader says what is wrong without reading past
// the file or asking for more memory than the file could describe, and GeoTiffCopyProblem
// refuses every one that does not hold its image with its georeference.
TEST(TiffFacts, HandBuiltHostileFilesAreRefused) {
    // Accents and a space in the directory and file name make each case exercise non-ASCII paths
    // as well.
    const std::string d = TempPath("tiff_hostile") + "/Área de Trabalho/";
    QDir(QString::fromStdString(d)).removeRecursively();
    QDir().mkpath(QString::fromStdString(d));
    // Fragments of the Portuguese messages. Only a part is matched, so the rest of the wording may
    // change, but these words may not.
    const std::string kind = "tipo ou contagem", cover = "não cobrem", empty = "está vazia",
                      onDirectory = "cabeçalho ou o diretório", rows = "todas as suas linhas";
    // An empty `problem` with `geoKeys` false means the image reads well but its georeference is
    // unusable, so the copy check alone must refuse it.
    const struct Case {
        const char* what;
        std::function<HandTiff()> make;
        std::string problem;  // part of the problem; "" for none
        bool geoKeys;
    } cases[] = {
        {"a whole strip", GreyStrip, "", true},
        {"whole tiles", GreyTiles, "", true},
        {"whole planes", ThreePlanes, "", true},
        {"offsets of an unknown type and 4 G values",
         [] {
             // The offset word 8 is correct; only the type and the count are false.
             HandTiff t = GreyStrip();
             t.Set({273, 99, 0xFFFFFFFFu, "", 8});
             return t;
         },
         "tipo desconhecido", false},
        {"offsets as DOUBLE", [] { HandTiff t = GreyStrip(); t.Set(Doubles(273, {8})); return t; }, kind, false},
        {"counts as RATIONAL",
         [] {
             // The value is still 12, written as 12 / 1, so the type alone is what has to be
             // rejected.
             HandTiff t = GreyStrip();
             t.Set({279, 5, 1, HandTiff::U32(12) + HandTiff::U32(1), {}});
             return t;
         },
         kind, false},
        {"a count the file cannot hold",
         [] {
             HandTiff t = GreyStrip();
             // A million LONG values need 4,000,000 bytes, far more than this file of a few
             // hundred bytes has after offset 8.
             t.Set({279, 4, 1000000, "", 8});
             return t;
         },
         "passa do fim", false},
        {"a width of two values", [] { HandTiff t = GreyStrip(); t.Set(Shorts(256, {4, 4})); return t; }, kind, false},
        {"a width as text", [] { HandTiff t = GreyStrip(); t.Set({256, 2, 2, "4", {}}); return t; }, kind, false},
        {"samples of no bits", [] { HandTiff t = GreyStrip(); t.Set(Shorts(258, {0})); return t; }, kind, false},
        {"no strips",
         [] {
             HandTiff t = GreyStrip();
             t.Remove(273);
             t.Remove(279);
             return t;
         },
         "não tem tamanho ou dados", false},
        {"one strip where the rows need three", [] { HandTiff t = GreyStrip(); t.Set(Shorts(278, {1})); return t; }, cover,
         false},
        {"two strips where one holds the rows",
         [] {
             // The two strips share out the same 12 bytes correctly, but field 278 still says 3
             // rows per strip, which allows just one strip for 3 rows.
             HandTiff t = GreyStrip();
             t.Set(Longs(273, {8, 14}));
             t.Set(Longs(279, {6, 6}));
             return t;
         },
         cover, false},
        {"more offsets than counts", [] { HandTiff t = GreyStrip(); t.Set(Longs(273, {8, 14})); return t; }, cover, false},
        {"an empty strip", [] { HandTiff t = GreyStrip(); t.Set(Longs(279, {0})); return t; }, empty, false},
        {"geotifcp's failed JPEG copy: 25 strips of 0 bytes at offset 0",
         [] {
             HandTiff t = GreyStrip();
             t.Set(Shorts(257, {25}));
             t.Set(Shorts(259, {7}));
             t.Set(Shorts(278, {1}));
             // 100 zero bytes make 25 LONG zeros, one for each of the 25 single-row strips, so the
             // number of strips is right and only their content is missing.
             t.Set({273, 4, 25, std::string(100, '\0'), {}});
             t.Set({279, 4, 25, std::string(100, '\0'), {}});
             return t;
         },
         empty, false},
        {"a strip on the header", [] { HandTiff t = GreyStrip(); t.Set(Longs(273, {0})); return t; }, onDirectory, false},
        {"a strip on the directory",
         [] {
             HandTiff t = GreyStrip();
             // Changing fields does not move the directory, as its offset depends on the pixels
             // alone; the strip therefore lands exactly on it.
             t.Set(Longs(273, {t.DirectoryOffset()}));
             return t;
         },
         onDirectory, false},
        {"an uncompressed strip short of its rows", [] { HandTiff t = GreyStrip(); t.Set(Longs(279, {11})); return t; },
         rows, false},
        {"a strip past the end", [] { HandTiff t = GreyStrip(); t.Set(Longs(279, {100000})); return t; }, "passam do fim",
         false},
        {"three tiles where the image needs four",
         [] {
             HandTiff t = GreyTiles();
             t.Set(Longs(324, {8, 264, 520}));
             t.Set(Longs(325, {256, 256, 256}));
             return t;
         },
         cover, false},
        {"a short tile", [] { HandTiff t = GreyTiles(); t.Set(Longs(325, {256, 256, 255, 256})); return t; }, rows,
         false},
        {"a tile width of 0", [] { HandTiff t = GreyTiles(); t.Set(Shorts(322, {0})); return t; }, kind, false},
        {"one plane of three",
         [] {
             HandTiff t = ThreePlanes();
             // The single entry spans all 36 bytes, so no data is missing, yet three planes need
             // three entries.
             t.Set(Longs(273, {8}));
             t.Set(Longs(279, {36}));
             return t;
         },
         cover, false},
        {"a tie point without its pixel scale", [] { HandTiff t = GreyStrip(); t.Remove(33550); return t; }, "", false},
        {"a pixel scale of two values",
         [] {
             HandTiff t = GreyStrip();
             t.Set(Doubles(33550, {0.05, 0.05}));
             return t;
         },
         "", false},
        {"two tie points",
         [] {
             HandTiff t = GreyStrip();
             // The second point agrees with the first: 4 * 0.05 from -44 is -43.8, and 3 * 0.05
             // down from -23 is -23.15. It is still not accepted, as the expected form is one tie
             // point with a scale.
             t.Set(Doubles(33922, {0, 0, 0, -44, -23, 0, 4, 3, 0, -43.8, -23.15, 0}));
             return t;
         },
         "", false},
        {"a key directory shorter than its keys",
         [] {
             HandTiff t = GreyStrip();
             // The header announces 2 keys, which need 4 + 2 * 4 = 12 values, while 8 are present.
             t.Set(Shorts(34735, {1, 1, 0, 2, 1024, 0, 1, 2}));
             return t;
         },
         "", false},
        {"a key directory of another version",
         [] {
             HandTiff t = GreyStrip();
             t.Set(Shorts(34735, {2, 1, 0, 1, 1024, 0, 1, 2}));
             return t;
         },
         "", false},
        {"a key directory as LONG",
         [] {
             HandTiff t = GreyStrip();
             // The numbers are those of the sound picture; only the type differs.
             t.Set(Longs(34735, {1, 1, 0, 1, 1024, 0, 1, 2}));
             return t;
         },
         "", false},
        {"a transformation in place of tie point and scale",
         [] {
             HandTiff t = GreyStrip();
             t.Remove(33550);
             t.Remove(33922);
             // The 4 by 4 matrix, row by row, places the image just as the tie point and scale
             // did: 0.05 per column from -44 and -0.05 per row from -23. Either form counts as a
             // georeference.
             t.Set(Doubles(34264, {0.05, 0, 0, -44, 0, -0.05, 0, -23, 0, 0, 0, 0, 0, 0, 0, 1}));
             return t;
         },
         "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HandTiff t = c.make();
        const std::string path = d + "mão.tif";
        ASSERT_TRUE(WriteFileBytes(path, t.Bytes()));
        const TiffFacts facts = ReadTiffFacts(path);
        const std::string problem = LangToUtf8(facts.problem);
        if (c.problem.empty()) EXPECT_EQ(problem, "");
        else EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_EQ(facts.geoKeys, c.geoKeys);
        // The size asked for is the one just read, so a file that reads well cannot be refused
        // over a size mismatch.
        const std::string copy = LangToUtf8(GeoTiffCopyProblem(path, facts.width, facts.height));
        // The copy passes only when both conditions hold, which ties this check to the two columns
        // of the table.
        EXPECT_EQ(copy.empty(), c.problem.empty() && c.geoKeys) << copy;
    }
}

// The 62 bytes whose strip offsets are of an unknown type, 4 G of them: refused at once.
TEST(TiffFacts, SixtyTwoBytesOfAnUnknownOffsetType) {
    // The directory follows the header at offset 8 and has 4 entries: 8 + 2 + 4 * 12 + 4 = 62
    // bytes, with no room for any value outside the entries.
    std::string b = std::string("II*\0", 4) + HandTiff::U32(8) + HandTiff::U16(4);
    b += HandTiff::U16(256) + HandTiff::U16(3) + HandTiff::U32(1) + HandTiff::U32(30);
    b += HandTiff::U16(257) + HandTiff::U16(3) + HandTiff::U32(1) + HandTiff::U32(20);
    b += HandTiff::U16(273) + HandTiff::U16(0x99) + HandTiff::U32(0xFFFFFFFFu) + HandTiff::U32(8);
    b += HandTiff::U16(279) + HandTiff::U16(4) + HandTiff::U32(1) + HandTiff::U32(0);
    b += HandTiff::U32(0);
    ASSERT_EQ(b.size(), 62u);
    const std::string path = TempPath("tiff_62.tif");
    ASSERT_TRUE(WriteFileBytes(path, b));
    const TiffFacts facts = ReadTiffFacts(path);
    EXPECT_NE(LangToUtf8(facts.problem).find("tipo desconhecido"), std::string::npos) << LangToUtf8(facts.problem);
    // 30 and 20 match the width and height written above, so the refusal does not come from the
    // size.
    EXPECT_NE(GeoTiffCopyProblem(path, 30, 20), "");
}
