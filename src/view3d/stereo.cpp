#include "view3d/stereo.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "view3d/mappicture.h"
#include "vnwdlx32/draw.h"

namespace vantrel {

StereoMarkState StereoMarks;

float StereoScale(float minElev, float maxElev) {
    return 10.0f / std::max(1.0f, std::fabs(maxElev - minElev));
}

bool IsStereoPicture(const frmPic& window) { return LowerAscii(window.Source.substr(0, 6)) == "stereo"; }

void StereoPicture() {
    if (!FindMapPicture() || !CurrentPicture || !CurrentPicture->Picture1) {
        EndTask();
        return;
    }
    QPointer<frmPic> source = CurrentPicture.data();
    QPointer<frmPic> stereo = OpenPicture("", 1, false);
    if (!stereo || !source) {
        EndTask();
        return;
    }
    DoEvents();
    const TaskBegin begun = BeginTask(12);
    if (begun.refused()) return;
    if (source && stereo) {
        stereo->lon1 = source->lon1;
        stereo->lon2 = source->lon2;
        stereo->lon3 = source->lon3;
        stereo->lon4 = source->lon4;
        stereo->lat1 = source->lat1;
        stereo->lat2 = source->lat2;
        stereo->lat3 = source->lat3;
        stereo->lat4 = source->lat4;
        stereo->Source = "Stereo - " + L("Visão estereoscópica (Vermelho e Azul)");
        const float base = MapHeader.MapColorMinElev;
        const float scale = StereoScale(MapHeader.MapColorMinElev, MapHeader.MapColorMaxElev);
        PictureBox& to = *stereo->Picture1;
        to.SetDrawMode(13);
        CurrentPicture = stereo;
        const QImage& from = source->Picture1->image();
        to.SetPictureSize(from.width(), from.height());
        LayoutPictureWindow(*stereo);
        const auto entry = reinterpret_cast<vnwdlx32::Top3dFn>(Support().Entry("top3d"));
        QImage& drawn = to.image();
        if (entry && !from.isNull() && !drawn.isNull() && ElevGrid.Width() > 0 && ElevGrid.Height() > 0 &&
            from.format() == QImage::Format_RGB32 && drawn.format() == QImage::Format_RGB32) {
            // The picture is read from a copy: the new window may share nothing with it while drawn.
            const QImage map = from.copy();
            entry(ElevGrid.Data(), ElevGrid.Width(), ElevGrid.Height(),
                  reinterpret_cast<const uint32_t*>(map.constBits()), map.width(), map.height(),
                  static_cast<int32_t>(map.bytesPerLine() / 4), reinterpret_cast<uint32_t*>(drawn.bits()),
                  drawn.width(), drawn.height(), static_cast<int32_t>(drawn.bytesPerLine() / 4), scale, base);
        }
        if (stereo) {
            stereo->Picture1->Refresh();
            if (BusyState > 0) CommitPicture(*stereo->Picture1);
        }
    }
    if (begun.started()) EndTask();
}

void MoveStereoMarks(frmPic& window, float x, float y, float parallaxStep, bool relative) {
    if (!IsStereoPicture(window)) {
        for (int i = 0; i < 4; ++i) window.Shape1(i).visible = false;
        if (window.Picture1) window.Picture1->UpdateOverlays();
        return;
    }
    if (relative) {
        StereoMarks.x += x;
        StereoMarks.y += y;
        StereoMarks.parallax = std::min(30.0f, std::max(-10.0f, StereoMarks.parallax + parallaxStep));
    } else {
        StereoMarks.x = x;
        StereoMarks.y = y;
    }
    const double X = StereoMarks.x, Y = StereoMarks.y, P = StereoMarks.parallax;
    // The red mark P pixels right of the cyan one, the pair centred on (X, Y), each small mark
    // framed by a larger one of the other colour.
    auto pixel = [](double v) { return static_cast<int>(std::clamp(RoundHalfEven(v), -1.0e9, 1.0e9)); };
    ShapeControl& red = window.Shape1(0);
    ShapeControl& cyan = window.Shape1(1);
    ShapeControl& cyanFrame = window.Shape1(2);
    ShapeControl& redFrame = window.Shape1(3);
    red.left = pixel(std::floor((P + 1) / 2) + X - 4);
    red.top = pixel(Y - 4);
    cyan.left = pixel(X - std::floor(P / 2) - 4);
    cyan.top = red.top;
    cyanFrame.left = red.left - 1;
    cyanFrame.top = pixel(Y - 5);
    redFrame.left = cyan.left - 1;
    redFrame.top = cyanFrame.top;
    for (int i = 0; i < 4; ++i) window.Shape1(i).visible = true;
    if (window.Picture1) window.Picture1->UpdateOverlays();
}

}  // namespace vantrel
