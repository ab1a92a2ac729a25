#pragma once
// The view from one unit's antenna toward another's: the terrain in perspective, textured with the
// map picture's own map (GroundTexture, mappicture.h), drawn by the support library (drawpic3D)
// into a caller's picture box or a new picture window ("Visualizar" + n) sized to its picture; a
// red/cyan stereo pair; and, frame by frame while the observer moves toward the target, the
// recording of a flight (flight.h).
#include <cstdint>
#include <string>

namespace vantrel {

class PictureBox;
class frmPic;

// The values that shape the views from a unit (the options window edits them; every new network
// sets the defaults; not saved).
extern float StereoEyeDist;  // distance between the two eyes of a stereo view, m (20)
extern float FlightSpeed;    // observer speed along a flight, m/s (500)
extern float FlightFps;      // recorded frames per second of flight (3)
// StereoEyeDist 20, FlightSpeed 500, FlightFps 3.
void SetViewDefaults();

// View colours, red + 256 green + 65536 blue: sky, ground beyond the picture, channel mask.
struct ViewColours {
    int32_t sky, beyond, mask;
};
constexpr ViewColours kNormalView{0xF0CAA6, 0x146414, 0};     // RGB(166, 202, 240), RGB(20, 100, 20)
constexpr ViewColours kRedEyeView{0x0000C8, 0x000032, 0x0000FF};
constexpr ViewColours kCyanEyeView{0xC8C800, 0x323200, 0xFFFF00};

// Draws the view from unit unitA toward unit unitB (indexes into Units) with a horizontal field of
// view of angle degrees. pic: the box to draw into, unless DrawToNewPicture is set, when a new
// picture window of kind 4 is made and pic set to its box. net above 0: the antenna heights of
// that network, else DefaultHeightA / DefaultHeightB (a height at or above a non-zero
// FixedElevThreshold is an altitude, otherwise the unit's ground is added). frames above 0
// records a flight into the frames folder. Runs as task 9; the same unit twice, no map picture, a
// unit off it, arrays that cannot be made, No to the overwrite question or a Stop end it without
// a message. EndTask and DrawUnits(0, 1) run on every way out.
void ViewFromUnit(PictureBox*& pic, int16_t net, int16_t unitA, int16_t unitB, float angle, bool stereo,
                  int16_t frames);

// Sizes a picture window so that its inner area holds its whole picture, within the room it opens
// in (the main window's document area, or the screen's available area for a window of its own),
// and keeps it wholly inside that room; a picture larger than the room scrolls. A minimised or
// maximised window is left as it is.
void FitWindowToPicture(frmPic& window);

// The frame count of a flight of length (m) at speed (m/s, under 1 counted as 1) recorded at fps
// frames a second, halves to even; -1 when it does not fit 16 bits.
int32_t FlightFrameCount(double lengthM, double speed, double fps);
// The frames folder (ProgramWriteFolder() + "frames/") and a frame's name ("flig0007.bmp").
std::string FlightFolder();
std::string FlightFrameName(int frame);

}  // namespace vantrel
