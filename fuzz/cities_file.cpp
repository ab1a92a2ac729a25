// The city list cities.dat of the program folder, read by the city picker "Cidades" as it opens
// and drawn as the city labels of a map picture. The picker lists at most one entry per line of
// the file, each of which it can show.
#include "pictures.h"

#include <algorithm>

#include <QListWidget>

#include "pictures/objects.h"
#include "terrain/frmCity.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(cities_file) {
    const std::string program = fuzz::FreshFolder("cities");
    fuzz::WriteInput(data, size, "cities/cities.dat");
    SetProgramFolder(program + "/");
    {
        frmCity picker;
        const int lines = 1 + static_cast<int>(std::count(data, data + size, '\n') + std::count(data, data + size, '\r'));
        fuzz::Check(picker.List1->count() <= lines, "the picker lists more cities than the file has lines");
        for (int i = 0; i < std::min(picker.List1->count(), 20); ++i) {
            picker.List1->setCurrentRow(i);
            picker.List1_Click();
        }
        picker.Command4_Click();
    }
    fuzz::MapPicture pic;
    BusyState = 1;
    DrawLabelsFile(pic.box, pic.geo, 0, "cities.dat");
    BusyState = 0;
    SetProgramFolder("");
}
