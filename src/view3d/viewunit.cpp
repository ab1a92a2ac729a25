#include "view3d/viewunit.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/netoverlays.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "view3d/flight.h"
#include "view3d/mappicture.h"
#include "view3d/view3d.h"
#include "vnwdlx32/draw.h"
#include "vnwdlx32/viewunit.h"

namespace vantrel {

float StereoEyeDist = 20;
float FlightSpeed = 500;
float FlightFps = 3;

void SetViewDefaults() {
    StereoEyeDist = 20;
    FlightSpeed = 500;
    FlightFps = 3;
}

int32_t FlightFrameCount(double lengthM, double speed, double fps) {
    const double n = RoundHalfEven(lengthM / std::max(1.0, speed) * fps);
    if (!std::isfinite(n) || n < -32768 || n > 32767) return -1;
    return static_cast<int32_t>(n);
}

std::string FlightFolder() { return ProgramWriteFolder() + "frames/"; }

std::string FlightFrameName(int frame) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", frame);
    return std::string("flig") + digits + ".bmp";
}

namespace {

// The old frames flig*.bmp (any case) of the frames folder: regular files and symbolic links (a
// link goes, never what it points to); folders of such a name are no frames.
std::vector<std::string> FrameFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The pattern is matched without regard to case.
        std::string name = it->path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.size() < 8 || name.compare(0, 4, "flig") != 0 || name.compare(name.size() - 4, 4, ".bmp") != 0) continue;
        std::error_code kind;
        if (it->is_symlink(kind) || it->is_regular_file(kind)) files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// "Impossível gravar <path>", a line break and the system's reason for errno code.
std::string CannotWrite(const std::string& path, int code) {
    std::string text = L("Impossível gravar ") + PathShown(path);
    const std::string reason = SystemErrorText(code);
    if (!reason.empty()) text += "\r\n" + reason;
    return text;
}

int RoundPixel(double v) { return static_cast<int>(std::clamp(RoundHalfEven(v), -1.0e9, 1.0e9)); }

// Antenna altitude above sea level of a unit: its height, to which the ground is added unless the
// height is at or above a non-zero FixedElevThreshold.
float AntennaAltitude(int16_t net, int16_t unit, float defaultHeight) {
    float h = net > 0 ? MemberAntennaHeight(net, unit) : defaultHeight;
    if (FixedElevThreshold == 0 || h < FixedElevThreshold) h += Units[static_cast<size_t>(unit)].Elev;
    return h;
}

// The flight of one call: frame count, the observer's steps and the folder.
struct Flight {
    int16_t frames = 0;
    double dx = 0, dy = 0, dh = 0;
    std::string folder;
};

// Prepares the recording; false ends the view: No to the overwrite question, or, with failure
// holding the message naming it, a frame count outside 1..32767 (the count named), a folder that
// cannot be made or an old frame that will not go.
bool PrepareFlight(Flight& f, double xA, double yA, double hA, double xB, double yB, double hB,
                   std::string& failure) {
    const double length = PathProfile[1] * PathProfile[2];
    PathDistanceKm = length / 1000;
    const int32_t n = FlightFrameCount(length, FlightSpeed, FlightFps);
    if (n <= 0) {
        // Nothing can be recorded: said with the count, never left to read as a cancel.
        const double wanted = RoundHalfEven(length / std::max(1.0, double(FlightSpeed)) * FlightFps);
        char count[64];
        if (std::isfinite(wanted)) std::snprintf(count, sizeof count, "%.0f", wanted);
        else std::snprintf(count, sizeof count, "%s", "?");
        failure = L("Vôo não gravado: ") + count + L(" quadros (um vôo grava de 1 a 32767 quadros)");
        return false;
    }
    f.frames = static_cast<int16_t>(n);
    f.folder = FlightFolder();
    f.dx = (xB - xA) / n;
    f.dy = (yB - yA) / n;
    f.dh = (hB - hA) / n;
    std::error_code ec;
    const std::filesystem::path folder(f.folder);
    if (!std::filesystem::is_directory(folder, ec)) {
        ec.clear();
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            failure = CannotWrite(f.folder, ec ? ec.value() : ENOTDIR);
            return false;
        }
    }
    const std::vector<std::string> old = FrameFiles(f.folder);
    if (!old.empty()) {
        if (LangMsgBox(L("Sobrescrever ") + "flig" + L(" arquivos BMP ?"), mb::YesNo | mb::Question) != mb::Yes)
            return false;
        // An old frame left behind would play after the new ones: the flight stops before frame 1.
        for (const std::string& file : old) {
            if (!std::filesystem::remove(file, ec) || ec) {
                failure = CannotWrite(file, ec ? ec.value() : ENOENT);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

namespace {

// Grows the main window holding area so that its document area gains up to `more`, as far as the
// screen's free room allows, and keeps the whole main window on that screen. A maximised or
// full-screen main window is left as it is.
void GrowMainWindowFor(QMdiArea& area, QSize more) {
    QWidget* main = area.window();
    if (!main || main->isMaximized() || main->isFullScreen() || main->isMinimized()) return;
    more = more.expandedTo(QSize(0, 0));
    if (more.isNull()) return;
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QSize frame = main->frameGeometry().size() - main->geometry().size();
    const QSize most = (free.size() - frame).expandedTo(QSize(1, 1));
    const QSize wanted = (main->size() + more).boundedTo(most).expandedTo(main->size().boundedTo(most));
    if (wanted == main->size()) return;
    main->resize(wanted);
    const QSize outer = wanted + frame;
    const QPoint at(std::clamp(main->frameGeometry().x(), free.left(), std::max(free.left(), free.right() + 1 - outer.width())),
                    std::clamp(main->frameGeometry().y(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
    main->move(at);
    // The document area takes its new size now, not at the next event round.
    if (main->layout()) main->layout()->activate();
}

}  // namespace

void FitWindowToPicture(frmPic& window) {
    if (!window.Picture1 || window.IsMinimised() || window.IsMaximised()) return;
    QWidget* frame = window.Frame();
    QMdiSubWindow* sub = window.SubWindow();
    QRect room;
    QSize border;  // what the frame adds around the inner area
    if (sub && sub->mdiArea()) {
        border = sub->size() - window.QWidget::size();
        // A picture larger than the document area: the main window grows for it first, within
        // the screen, so that at a first start (a small main window) the whole picture shows.
        const QSize picture(window.Picture1->PixelWidth(), window.Picture1->PixelHeight());
        GrowMainWindowFor(*sub->mdiArea(), picture + border - sub->mdiArea()->viewport()->size());
        room = sub->mdiArea()->viewport()->rect();
    } else {
        const QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        room = screen->availableGeometry();
        border = frame->frameGeometry().size() - frame->geometry().size();
    }
    if (room.width() <= 0 || room.height() <= 0) return;
    const QSize picture(window.Picture1->PixelWidth(), window.Picture1->PixelHeight());
    QSize wanted = picture + border;
    // A side that does not fit scrolls: its scroll bar takes room across the other side.
    const bool wide = wanted.width() > room.width(), tall = wanted.height() > room.height();
    if (wide) wanted.rheight() += kScrollBarThickness;
    if (tall) wanted.rwidth() += kScrollBarThickness;
    wanted = wanted.boundedTo(room.size());
    frame->resize(sub ? wanted : wanted - border);
    QPoint at = sub ? sub->pos() : frame->pos();
    const QPoint least = sub ? QPoint(0, 0) : room.topLeft();
    at.setX(std::clamp(at.x(), least.x(), std::max(least.x(), least.x() + room.width() - wanted.width())));
    at.setY(std::clamp(at.y(), least.y(), std::max(least.y(), least.y() + room.height() - wanted.height())));
    frame->move(at);
    LayoutPictureWindow(window);
}

void ViewFromUnit(PictureBox*& pic, int16_t net, int16_t unitA, int16_t unitB, float angle, bool stereo,
                  int16_t frames) {
    TaskBegin begun;         // ended here only when it began here (a nested step or a refusal is not ours)
    QPointer<PictureBox> box;
    QPointer<frmPic> owner;  // the picture window pic belongs to, if any
    // Why a flight could not be recorded (shown, and named by the status line at the end).
    std::string failure;
    auto finish = [&] {
        if (box) box->SetDrawMode(13);
        if (begun.started()) EndTask();
        if (!failure.empty()) SetStatusText(failure.substr(0, failure.find_first_of("\r\n")));
    };
    auto fail = [&](const std::string& message) {
        failure = message;
        LangMsgBox(message, mb::Critical);
        BusyState = 0;  // nothing recorded to its end
        finish();
    };
    const auto unitOk = [](int16_t u) { return u >= 1 && static_cast<size_t>(u) < Units.size(); };
    if (unitA == unitB || !unitOk(unitA) || !unitOk(unitB)) return finish();
    if (!FindMapPicture() || !CurrentPicture) return finish();
    QPointer<frmPic> src = CurrentPicture.data();
    const UnitRecord a = Units[static_cast<size_t>(unitA)], b = Units[static_cast<size_t>(unitB)];
    float xAf = 0, yAf = 0, xBf = 0, yBf = 0;
    // A unit off the map picture: nothing to draw, and the status line says which.
    auto onPicture = [&src](const UnitRecord& u, float& x, float& y) {
        if (LatLonToPixel(src->Georef(), u.Lon, u.Lat, x, y)) return true;
        SetStatusText(L("Unidade fora do mapa: ") + TrimText(u.Name));
        return false;
    };
    if (!onPicture(a, xAf, yAf) || !onPicture(b, xBf, yBf)) return finish();
    double xA = xAf, yA = yAf;
    const double xB = xBf, yB = yBf;

    if (DrawToNewPicture) {
        owner = OpenPicture("", -1, false);
        if (!owner || !owner->Picture1) return finish();
        ++ViewCount;
        owner->filename = L("Visualizar") + std::to_string(ViewCount) + "." + GetSettingValue("PicExt", "bmp");
        owner->SetCaption(owner->filename);
        owner->Pictype = pictype::UnitView;
        owner->Source = L("Observação de ") + TrimText(a.Name) + L(" até ") + TrimText(b.Name);
        owner->lon1 = a.Lon, owner->lat1 = a.Lat;
        owner->lon2 = b.Lon, owner->lat2 = b.Lat;
        QSize screen(1024, 768);
        if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
        owner->Picture1->SetPictureSize(RoundPixel(screen.width() * 0.95), RoundPixel(screen.height() * 0.75));
        FitWindowToPicture(*owner);
        if (!owner) return finish();
        pic = owner->Picture1;
    } else if (pic) {
        owner = qobject_cast<frmPic*>(pic->window());
        for (QWidget* w = pic->parentWidget(); w && !owner; w = w->parentWidget()) owner = qobject_cast<frmPic*>(w);
        if (owner && owner->Picture1 != pic) owner = nullptr;
    }
    box = pic;
    if (!box) return finish();

    double hA = AntennaAltitude(net, unitA, DefaultHeightA);
    const double hB = AntennaAltitude(net, unitB, DefaultHeightB);
    const double az = VectorAngle(xB - xA, yB - yA);
    const double e = StereoEyeDist * ElevGrid.UBoundY() / std::max(1.0, double(MapHeader.MapSizeKm) * 1000);

    Flight flight;
    if (frames > 0 && !PrepareFlight(flight, xA, yA, hA, xB, yB, hB, failure)) {
        if (!failure.empty()) return fail(failure);
        return finish();
    }

    begun = BeginTask(9);
    if (begun.refused()) return finish();
    DoEvents();
    if (!box || !src) return finish();
    box->Cls();
    box->SetAutoSize(false);
    box->SetPicture(QImage());
    box->ScalePixels();
    box->SetAutoRedraw(true);
    box->SetDrawMode(13);
    box->SetDrawWidth(1);
    box->SetDrawStyle(0);
    box->SetFillStyle(1);

    PixelBuffer texture, output;
    if (!BitmapToPixels(GroundTexture(*src), texture, true)) return finish();
    const int width = RoundPixel(box->ScaleWidth()), height = RoundPixel(box->ScaleHeight());
    if (!AllocPixels(output, width, height)) return finish();
    const auto entry = reinterpret_cast<vnwdlx32::DrawPic3DFn>(Support().Entry("drawpic3D"));
    if (!entry) {
        SetStatusText(L("Vista não desenhada: função drawpic3D não encontrada na VNWDLX32.DLL"));
        return finish();
    }
    if (const auto threads = reinterpret_cast<vnwdlx32::DrawThreadsFn>(Support().Entry("drawthreads")))
        threads(WorkerSlots());
    // The earth's bulge of the link profile: its k with a network, 1 without (as the profile).
    if (const auto curvature = reinterpret_cast<vnwdlx32::DrawCurvatureFn>(Support().Entry("drawcurvature")))
        curvature(net > 0 ? EarthRadiusFactor(Propagation.Refractivity) : 1.0);
    // The grid from a copy: window events run inside the library's progress calls.
    const int gridWidth = ElevGrid.Width(), gridHeight = ElevGrid.Height();
    const std::vector<int16_t> grid(ElevGrid.Data(), ElevGrid.Data() + static_cast<size_t>(gridWidth) * gridHeight);
    const float mapSize = MapHeader.MapSizeKm;
    const float radians = static_cast<float>(angle * 0.017453292519943278);
    auto draw = [&](double ox, double oy, double oh, const ViewColours& c) {
        return entry(grid.data(), gridWidth, gridHeight, texture.Data(), texture.Width(), texture.Height(),
                     output.Data(), output.Width(), output.Height(), mapSize, radians, 0.5f, static_cast<float>(ox),
                     static_cast<float>(oy), static_cast<float>(oh), static_cast<float>(xB), static_cast<float>(yB),
                     static_cast<float>(hB), c.sky, c.beyond, c.mask);
    };

    const int last = std::max(1, std::min<int>(flight.frames, 9999));
    for (int i = 1; i <= last; ++i) {
        TaskFileIndex = 0;
        const int cx = RoundPixel(box->ScaleWidth() / 2), cy = RoundPixel(box->ScaleHeight() / 2);
        int32_t r = 0;
        int32_t copy = 0;
        if (!stereo) {
            TaskTotal = static_cast<float>(box->ScaleWidth());
            r = draw(xA, yA, hA, kNormalView);
            if (!box) return finish();
            PixelsToPicture(*box, output, copy);
        } else {
            TaskTotal = static_cast<float>(2 * box->ScaleWidth());
            const int32_t r1 = draw(xA + e * std::sin(az), yA - e * std::cos(az), hA, kRedEyeView);
            if (BusyState == 0 || !box) return finish();
            PixelsToPicture(*box, output, copy);
            TaskFileIndex = 1;
            const int32_t r2 = draw(xA - e * std::sin(az), yA + e * std::cos(az), hA, kCyanEyeView);
            if (!box) return finish();
            int32_t paint = rop::SrcPaint;
            PixelsToPicture(*box, output, paint);
            r = std::min(r1, r2);
        }
        box->Refresh();
        if (r >= cy) {
            box->Circle(cx, cy, 3, 0x000000);
            box->Circle(cx, cy, 5, 0xFFFFFF);
            box->Line(cx, r, cx, cy - 1, 0x000000);
        }
        DoEvents();
        if (BusyState == 0 || !box) return finish();
        if (flight.frames > 0) {
            const std::string name = FlightFrameName(i);
            SetFlightCaption(name + " (" + std::to_string(i) + "/" + std::to_string(flight.frames) + ")");
            if (!SaveImageFile(*box, nullptr, flight.folder + name, true)) {
                const std::string path = flight.folder + name;
                return fail(LastImageWriteFailed() ? LastImageError()
                                                   : L("Impossível gravar ") + PathShown(path) +
                                                         (LastImageError().empty() ? "" : "\r\n" + LastImageError()));
            }
            xA += flight.dx;
            yA += flight.dy;
            hA += flight.dh;
        }
    }
    if (owner && box && BusyState > 0) {
        CommitPicture(*box, [owner] {
            if (owner) owner->PicSet();
        });
    }
    finish();
}

}  // namespace vantrel
