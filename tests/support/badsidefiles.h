#pragma once
// Georeference side files whose corners cannot place a picture, one table for every place a
// side file's georeference comes in (the picture opener, the image-folder merge, a picture merged
// into another through "Outra imagem"): corners listed anticlockwise (a transposed or a mirrored
// picture), in a line, all four equal, a sliver a millionth of a degree off a line, not numbers,
// beyond the earth's range (a latitude just past the pole included). Each names the words of the
// reason its message gives, and of the reason when its corners are typed as four corners
// ("Imagem personalizada") or stand on a merge's target picture.
#include <string>
#include <vector>

namespace vantrel::test::sidefiles {

struct BadSideFile {
    const char* name;     // the image's base name
    std::string text;     // the whole ".dat" side file
    const char* reason;   // words the message's reason holds (UTF-8)
    // The same for its corners read as a four-corner picture's ("" when as reason): a north-up
    // side file's corner 3 counts then.
    const char* asFourCorners = "";
    const char* FourCornerReason() const { return *asFourCorners ? asFourCorners : reason; }
};

inline std::vector<BadSideFile> BadSideFiles() {
    return {
        {"antihorario", "2\r\n-44,-22\r\n-44,-23\r\n-43,-23\r\n-43,-22\r\nlado\r\n", "anti-horário"},
        {"espelhada", "1\r\n-43,-22\r\n-44,-22\r\n-44,-23\r\n-43,-23\r\nlado\r\n", "anti-horário"},
        {"espelhada2", "2\r\n-43,-22\r\n-44,-22\r\n-44,-23\r\n-43,-23\r\nlado\r\n", "anti-horário"},
        {"emlinha", "2\r\n-43.1,-22.1\r\n-43.2,-22.2\r\n-43.3,-22.3\r\n-43.4,-22.4\r\nlado\r\n", "não delimitam área"},
        {"iguais", "2\r\n-43.5,-22.5\r\n-43.5,-22.5\r\n-43.5,-22.5\r\n-43.5,-22.5\r\nlado\r\n", "não delimitam área"},
        {"iguais1", "1\r\n-43.5,-22.5\r\n-43.5,-22.5\r\n-43.5,-22.5\r\n-43.5,-22.5\r\nlado\r\n", "largura e altura",
         "não delimitam área"},
        {"lasca", "2\r\n-44,-22\r\n-43,-22.5\r\n-42,-23\r\n-43,-22.500001\r\nlado\r\n", "não delimitam área"},
        {"nan", "2\r\n-44,-22\r\nnan,-22\r\n-43,-23\r\n-44,-23\r\nlado\r\n", "não numéricos"},
        {"curto", "2\r\n-44,-22\r\n-43,-22\r\n", "ausentes"},
        {"lat95", "2\r\n-44,95\r\n-43,95\r\n-43,-23\r\n-44,-23\r\nlado\r\n", "fora de"},
        {"lat90", "2\r\n-44,90.0001\r\n-43,90.0001\r\n-43,-23\r\n-44,-23\r\nlado\r\n", "fora de"},
        {"lon400", "1\r\n-44,-22\r\n400,-22\r\n400,-23\r\n-44,-23\r\nlado\r\n", "fora de"},
    };
}

// A side file that serves, beside them: north-up over 44° to 43° W, 23° to 22° S.
inline std::string GoodSideFile() { return "2\r\n-44,-22\r\n-43,-22\r\n-43,-23\r\n-44,-23\r\nlado\r\n"; }

}  // namespace vantrel::test::sidefiles
