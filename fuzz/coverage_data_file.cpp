// A coverage data file of the grid layout drawn on a map picture as Ferramentas > Cobertura's
// "Desenhar arquivo" draws it. The first input byte chooses the colour rule (network style, best
// station, rainbow or one colour, with or without the upper bound and solid boxes); the rest is the
// file. Whatever it holds, the drawing ends its long task, keeps the picture's size, draws no more
// boxes than it read lines, and a file without a range line leaves the picture as it was.
#include "fuzz.h"

#include <QImage>

#include "core/busy.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "coverage/covdata.h"
#include "coverage/covglobals.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "toolkit/picturebox.h"

using namespace vantrel;

namespace {

// A white 120 x 90 map picture over 43.5..42.5 W, 22.5..21.5 S, made once and made current.
frmPic* MapPicture() {
    static frmPic* pic = [] {
        frmPic* p = OpenPicture("", 1, true);
        p->Pictype = 1;
        p->lon1 = p->lon4 = -43.5f;
        p->lon2 = p->lon3 = -42.5f;
        p->lat1 = p->lat2 = -21.5f;
        p->lat3 = p->lat4 = -22.5f;
        p->Mapmode = 6;
        p->Picture1->SetPictureSize(120, 90);
        return p;
    }();
    return pic;
}

}  // namespace

VANTREL_FUZZ_TARGET(coverage_data_file) {
    if (size < 1) return;
    frmPic* pic = MapPicture();
    if (!pic || !pic->Picture1) return;
    pic->Picture1->image().fill(Qt::white);
    pic->PicSet();
    CurrentPicture = pic;
    InitNetTables(1, 3, 1);
    for (int u = 1; u <= 3; ++u) Units[static_cast<size_t>(u)].BackColor = 0x102030 * u;
    const uint8_t rule = data[0];
    static const int kRules[4] = {covopt::NetworkStyle, covopt::BestStation, 0, 0};
    CovOptions = static_cast<int16_t>(kRules[rule & 3] | ((rule & 4) ? covopt::UpperBound : 0) |
                                      ((rule & 8) ? covopt::Solid : 0));
    CovColorStyle = (rule & 3) == 2 ? 1 : 0;
    CovLegendPos = (rule & 16) ? 1 : 0;
    CombCellSize = static_cast<int16_t>(1 + (rule >> 5));
    CombColor[0] = 0x00C000;
    KeepSilently = true;
    KeepMode = 0;
    BusyState = 0;
    const std::string path = fuzz::WriteInput(data + 1, size - 1, "cobertura.txt");
    const QImage before = pic->Picture1->image().copy();
    DrawSignalFile(path);
    fuzz::Check(BusyState == 0, "the drawing left its long task running");
    fuzz::Check(pic->Picture1->image().size() == before.size(), "the drawing changed the picture's size");
    fuzz::Check(LastSignalDrawStats.boxes <= LastSignalDrawStats.lines, "more boxes than lines read");
    std::string first(reinterpret_cast<const char*>(data + 1), size - 1);
    first = first.substr(0, first.find('\n'));
    std::erase(first, '\r');
    double rangeTopDb = 0;
    if (!SignalFileRange(first, rangeTopDb))
        fuzz::Check(pic->Picture1->image() == before, "a file without a range line changed the picture");
    fuzz::Trace("lines " + std::to_string(LastSignalDrawStats.lines) + ", boxes " +
                std::to_string(LastSignalDrawStats.boxes));
}
