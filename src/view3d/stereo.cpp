#include "view3d/stereo.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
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

namespace {

// Why a stereo picture was not drawn, as the status line says it; empty when it was (or when it
// was stopped, which the end of the task reports).
std::string DrawFailure(int32_t result) {
    if (result >= 0 || result == vnwdlx32::kDrawStopped) return {};
    if (result == vnwdlx32::kDrawNoMemory) return L("Imagem estéreo não desenhada: memória insuficiente");
    return L("Imagem estéreo não desenhada: erro ") + std::to_string(result) + L(" da VNWDLX32.DLL");
}

}  // namespace

void StereoPicture() {
    // Before the task begins: nothing to end on these ways out.
    if (!FindMapPicture() || !CurrentPicture || !CurrentPicture->Picture1) return;
    QPointer<frmPic> source = CurrentPicture.data();
    QPointer<frmPic> stereo = OpenPicture("", 1, false);
    if (!stereo || !source) return;
    DoEvents();
    const TaskBegin begun = BeginTask(12);
    if (begun.refused()) return;
    std::string failure;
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
        // The depth from the colour range the picture's map was drawn with (today's range for a
        // picture that carries none).
        const bool ownRange = source->Pictype == pictype::Map && DrawsMap(*source);
        const float lo = ownRange ? source->minx : MapHeader.MapColorMinElev;
        const float hi = ownRange ? source->maxx : MapHeader.MapColorMaxElev;
        const float base = lo;
        const float scale = StereoScale(lo, hi);
        PictureBox& to = *stereo->Picture1;
        to.SetDrawMode(13);
        CurrentPicture = stereo;
        // The ground is the map alone, as for the 3D views (no legend, labels or city names lifted
        // into the relief), read from a copy: the new window may share nothing with it while drawn.
        FIBITMAP* ground = GroundTexture(*source);
        const QImage map = (ground ? BitmapToImage(ground) : source->Picture1->image()).convertToFormat(QImage::Format_RGB32);
        to.SetPictureSize(map.width(), map.height());
        // Shown from the start: the picture grows on the screen as the library draws it.
        to.setHidden(false);
        LayoutPictureWindow(*stereo);
        const auto entry = reinterpret_cast<vnwdlx32::Top3dFn>(Support().Entry("top3d"));
        QImage& drawn = to.image();
        if (!entry) {
            failure = L("Imagem estéreo não desenhada: função top3d não encontrada na VNWDLX32.DLL");
        } else if (map.isNull() || drawn.size() != map.size() || drawn.format() != QImage::Format_RGB32) {
            failure = L("Imagem estéreo não desenhada: memória insuficiente");
        } else if (ElevGrid.Width() < 1 || ElevGrid.Height() < 1) {
            failure = L("Imagem estéreo não desenhada: mapa sem dados de altitude");
        } else {
            if (const auto threads = reinterpret_cast<vnwdlx32::DrawThreadsFn>(Support().Entry("drawthreads")))
                threads(WorkerSlots());
            // The library writes into the box's pixels while events run in its progress calls;
            // `keep` holds them for it should the window go away or its bitmap be replaced meanwhile.
            uint32_t* bits = reinterpret_cast<uint32_t*>(drawn.bits());
            QImage keep = drawn;
            // And the grid from a copy, for the same reason.
            const int gridWidth = ElevGrid.Width(), gridHeight = ElevGrid.Height();
            const std::vector<int16_t> grid(ElevGrid.Data(),
                                            ElevGrid.Data() + static_cast<size_t>(gridWidth) * gridHeight);
            const int32_t result =
                entry(grid.data(), gridWidth, gridHeight,
                      reinterpret_cast<const uint32_t*>(map.constBits()), map.width(), map.height(),
                      static_cast<int32_t>(map.bytesPerLine() / 4), bits, keep.width(), keep.height(),
                      static_cast<int32_t>(keep.bytesPerLine() / 4), scale, base);
            failure = DrawFailure(result);
            if (stereo && failure.empty()) {
                QImage& now = stereo->Picture1->image();
                if (now.constBits() != keep.constBits()) {
                    if (now.size() == keep.size()) now = keep.copy();
                    else failure = L("Imagem estéreo não desenhada: a janela mudou de tamanho");
                }
            }
        }
        if (stereo) {
            stereo->Picture1->Refresh();
            if (BusyState > 0 && failure.empty()) {
                CommitPicture(*stereo->Picture1, [stereo] {
                    if (stereo) stereo->PicSet();
                });
            }
        }
    }
    if (begun.started()) EndTask();
    if (!failure.empty()) SetStatusText(failure);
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
