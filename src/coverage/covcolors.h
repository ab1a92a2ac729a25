#pragma once
// The coverage colour scale of the engines and the sum of two levels: LevelColor turns a
// fractional colour index into a colour of RainbowColors (blending neighbours when Plot.Area has
// the gradient bit 4); AddLevels adds two levels held as tenths of a dB below one reference, as
// amplitudes (20 log10: two equal levels give one 6.0 dB stronger).
#include <cstdint>

namespace vantrel {

// Colour (window-system 0x00BBGGRR) of the colour index x: entry Int(x) of the RainbowColorCount
// colours in use, below 1 entry 0, from RainbowColorCount - 1 on the last one. With the gradient
// bit and Int(x) > 0 the channels move linearly toward the next entry (rounded halves to even).
// An index that is no number gives entry 0.
int32_t LevelColor(float x);

// -round(200 log10(10^(-a/200) + 10^(-b/200))), halves to even: the sum of two levels a and b in
// tenths of a dB below a common reference (larger is weaker), in the same unit.
int16_t AddLevels(int16_t a, int16_t b);

}  // namespace vantrel
