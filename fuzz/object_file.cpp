// A text object file (sections of styles, lines, symbols and notes) drawn onto a map picture as
// the object command draws it, as a long task. Whatever the file holds, the task ends: the busy
// state is back at rest and the keep prompt came at most once.
#include "pictures.h"

#include "pictures/objects.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(object_file) {
    const std::string path = fuzz::WriteInput(data, size, "objetos.txt");
    fuzz::MapPicture pic;
    BusyState = 0;
    int kept = 0;
    DrawObjectFile(pic.box, pic.geo, path, [&kept](PictureBox&, const std::string&) { ++kept; });
    fuzz::Check(BusyState == 0, "the object file's task ended");
    fuzz::Check(kept <= 1, "the keep prompt came more than once");
    BusyState = 0;
}
