#pragma once
// The received-signal distribution of the current link drawn into the link window's profile
// picture: a bell of the path loss centred on its 50 % value with the spread to its 84.1 % value,
// green where the signal reaches the receiver and red where it does not, the receiver threshold,
// the loss required at the network's percentages, the mean signal, the margin and the verdict.
// Two extra Longley-Rice runs; a last one restores the link's own results.
#include <cstdint>
#include <string>

namespace vantrel {

class PictureBox;

// Draws the graph for units a and b of network net (nothing when LinkDetail3 is empty or net is
// 0: no link computed). Propagation and PathLoss are as the link's own percentages leave them
// afterwards, also when a run fails (its loss counts as 1000 dB). Returns the verdict and margin
// as printed (" Sucesso (Margem = 2.00 dB)"), "" when nothing was drawn.
std::string SignalDistributionGraph(PictureBox& box, int16_t net, int16_t unitA, int16_t unitB);

}  // namespace vantrel
