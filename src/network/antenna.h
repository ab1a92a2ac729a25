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
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Folder of the pattern files, ending in "/" ("" until set: the program folder is then used).
extern std::string AntennaFolder;

// The antenna the pattern viewer shows: its pattern file ("omni.ant" = isotropic), set by the
// dialog that opens the viewer.
extern std::string AntennaFile;
// The viewer's pointing: -1 the viewer's pattern choice is free, -2 the caller fixes pattern and
// pointing; 0 again when the viewer closes. Degrees otherwise.
extern float AntennaAzt;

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
// Line loss of the system of unit in network net, dB, with the cable of a raised (or saved by a
// lowered) antenna when the member has a height override; never below 0.
float MemberLineLoss(int16_t net, int16_t unit);
// Names the antenna dialogs offer: "omni.ant", then the "*.ant" files of AntennaFolder sorted
// without regard to case (trimmed), a file named exactly "omni.ant" left out.
std::vector<std::string> AntennaListNames();

}  // namespace vantrel
