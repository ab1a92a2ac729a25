#pragma once
// Antenna patterns (".ant" files) and the pattern gain of a turned and tilted antenna, with the
// antenna height and line loss of a network member.
//
// A ".ant" file is text with one number a line: lines 1-360 the horizontal cut (dB at relative
// azimuth 0..359°, clockwise seen from above, 0 the main direction), lines 361-720 the vertical cut
// (dB at 0..359° in the vertical plane of the main direction: 0 up, 90 the horizon ahead, 180 down,
// 270 the horizon behind). Values are clamped to -100..+100 dB; an empty line of the vertical cut
// at 181..359° mirrors the value at 360° minus that angle.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace vantrel {

struct NetworkTables;

// ---- Inputs of the antenna pattern viewer, set by every window that opens it ----

// Pattern file to preselect (compared without regard to case; "" or a name not listed: "omni.ant").
// Starts as "omni.ant"; the viewer sets AntennaAzt back to 0 when it closes.
extern std::string AntennaFile;
// Degrees: exactly -1 = free choice of pattern and pointing (the viewer then sets it and
// AntennaElv to 0); any other negative value (openers pass -2) = fixed antenna without a target
// direction; 0 or more = fixed antenna and the azimuth of the target direction (clockwise from
// north). A value that is no finite number counts as -2.
extern float AntennaAzt;
// Elevation of the target direction, degrees up (read while AntennaAzt is 0 or more).
extern float AntennaElv;
// Tilt of the coverage antenna, degrees up (companion of Plot.AntAzt, not saved).
extern float PlotAntElv;

// Shows the antenna pattern viewer modally over owner (null: no owner) with the inputs above and
// AntennaGainA, Plot.AntAzt and PlotAntElv. The application installs the window; while none is
// installed nothing opens.
void ShowAntennaViewer(QWidget* owner);
void SetAntennaViewer(std::function<void(QWidget* owner)> viewer);
bool AntennaViewerSet();

// Folder of the pattern files, ending in "/" ("" until set: the program folder is then used).
extern std::string AntennaFolder;

// Cache slots 1..15 (element 0 unused: slot 0 is the isotropic antenna and has no storage).
constexpr int kPatternSlots = 15;
// Name held by each slot, in the case first requested ("" for a slot never used).
extern std::array<std::string, kPatternSlots + 1> PatternNames;
// Horizontal and vertical cuts of each slot, dB, at 0..360° (element 360 repeats element 0).
extern std::array<std::array<float, 361>, kPatternSlots + 1> PatternH;
extern std::array<std::array<float, 361>, kPatternSlots + 1> PatternV;
// Slot given to the last newly loaded name (0 at start).
extern int16_t PatternNextSlot;

// Empties the pattern cache and the rotation cache (start of the run; tests).
void InitAntennaCache();

// The decimal number at the start of text ("." separator, sign and exponent allowed, leading
// blanks skipped); 0 when the text starts with no number. Independent of the C locale.
double LeadingNumber(std::string_view text);

// Slot 0..15 of the named pattern: 0 for "" and "omni.ant" (any case), else the slot holding the
// name (compared without regard to case), loading AntennaFolder + name first when it is not cached
// (first in, first out over slots 1..15). A missing file leaves the slot isotropic (0 dB).
int16_t LoadAntennaPattern(const std::string& name);
// Whether a pattern name means no file, the isotropic pattern: "" and "omni.ant" (any case,
// blanks around ignored).
bool IsIsotropicAntennaName(const std::string& name);
// The file LoadAntennaPattern reads for a pattern name: AntennaFolder (the program folder when
// empty) + name, found without regard to case; "" for the isotropic names ("" and "omni.ant").
std::string AntennaPatternPath(const std::string& name);
// Horizontal cut of a slot at a fractional angle, linear between whole degrees, dB; 0 when the
// angle is outside 0..360 (360 itself included) or the slot outside 1..15.
double PatternGainH(double angleDeg, int16_t slot);
// Vertical cut of a slot alike, dB.
double PatternGainV(double angleDeg, int16_t slot);
// Relative gain in dB (rounded to 0.01 dB) of the pattern in slot, its main direction turned to
// antAzimuth (degrees clockwise from north) and raised by antTilt (degrees, positive up), toward
// the direction azimuth (clockwise from north) / elevation (degrees above the horizontal).
double AntennaGain(float azimuth, float elevation, float antAzimuth, float antTilt, int16_t slot);
// Relative gain in dB of the antenna of unit in network net toward azimuth / elevation (degrees),
// pointed by its own azimuth and tilt or aimed at another unit; 0 outside the tables.
double MemberAntennaGain(int16_t net, int16_t unit, float azimuth, float elevation);
// Antenna height above ground of unit in network net, m: its override, else its system's height;
// 0 when net or unit is not above 0 or outside the tables.
float MemberAntennaHeight(int16_t net, int16_t unit);
// The same over the given tables (a working copy).
float MemberAntennaHeight(const NetworkTables& tables, int16_t net, int16_t unit);
// Line loss of the system of unit in network net, dB, with the cable of a raised (or saved by a
// lowered) antenna when the member has a height override; never below 0.
float MemberLineLoss(int16_t net, int16_t unit);
// Names the antenna dialogs offer: "omni.ant", then the "*.ant" files of AntennaFolder sorted
// without regard to case (trimmed), a file named exactly "omni.ant" left out.
std::vector<std::string> AntennaListNames();

}  // namespace vantrel
