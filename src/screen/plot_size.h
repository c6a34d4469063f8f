#pragma once
// The five plot settings, in inches, and the screen that fills them for every file.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"

namespace picpress {

struct PlotSize {
  float TM = 0;
  float LM = 0;
  float W = 0;
  float H = 0;
  std::string ROTATE = "N";  // kept by the screen from one call to the next
};

// The presets of the size menu, as single-precision constants (4.3, 0.3 and 0.7 are their
// nearest values): Half upright, Full turned a quarter turn.
inline const PlotSize kHalfPlotSize{0.5f, 1.0f, 6.5f, 4.3f, "N"};
inline const PlotSize kFullPlotSize{0.3f, 0.7f, 9.5f, 7.0f, "Y"};

// -1 when ROTATE is exactly "Y", else 0.
inline int16_t RotateFlagOf(const PlotSize& plot) {
  return plot.ROTATE == "Y" ? -1 : 0;
}

// Half, Full or Manual; sets TM, LM, W, H and the rotate flag afresh (their entry values
// unread). The flag is -1 when ROTATE is "Y", else 0.
void PlotSizeScreen(Pc& pc, PlotSize& plot, int16_t& rotateFlag);

}  // namespace picpress
