// The coverage globals with the values they hold before any network or dialog sets them.
#include "coverage/covglobals.h"

#include "terrain/elevmap.h"

namespace vantrel {

float CovLevelLow = -107;
float CovLevelHigh = -67;
int16_t CovAutoBounds = 1;
uint8_t CovLinkDir = 2;
int16_t CovReverse = 0;
uint8_t CovShowPattern = 0;
int16_t CovPatternIndex = 0;

int16_t CombNet = 1;
int16_t CombMobile = 0;
int16_t CombUnitCode = 1;
// Low bounds fill elements 0..3 and high bounds 4..7, so unit code 1 reads -107 at index 1 and -67
// at index 5.
std::array<float, 8> CombBounds{1, -107, 1, 50, 40, -67, 100, 200};
std::array<int32_t, 1> CombColor{0x00FFFF};
int16_t CombLinkDir = 0;
bool CombRainbow = false;
int16_t CovSelectionOnly = 0;

float IntfMinSI = 10;
int16_t InterferingUnit = 3;
float IntfMaxDelay = 0;
float IntfTxDelay1 = 0;
float IntfTxDelay2 = 0;
int32_t IntfFailColor = 255;
int32_t IntfDelayOkColor = 65535;
float FresnelClearanceMin = 0.55f;
float FresnelClearanceMax = 1.05f;

bool VisualAboveGround = true;
float VisualAngleMin = -89;
float VisualAngleMax = 89;

// An alias, not a copy: assigning the whole of MapHeaderCopy also replaces the saved draw mode.
int16_t& SavedMapDrawMode = MapHeaderCopy.MapDrawMode;

// Repeats the start values of the visual band and CombBounds above, so a changed default must be
// changed in both places. Link directions, networks and interference values stay as they are.
void SetCoverageDefaults(int32_t colorArea) {
    PlotAntElv = 0;
    VisualAngleMin = -89;
    VisualAngleMax = 89;
    VisualAboveGround = true;
    CombCellSize = 5;
    CombColor[0] = colorArea;
    CombBounds = {1, -107, 1, 50, 40, -67, 100, 200};
}

}  // namespace vantrel
