#pragma once
// The five plot settings, in inches, and the screen that fills them for every file.
#include <cstdint>

#include "platform/pc/pc.h"

namespace picpress {

struct PlotSize {
  float TM = 0;
  float LM = 0;
  float W = 0;
  float H = 0;
  bool ROTATE = false;  // shown as "Y" (a quarter turn) or "N"; kept from one call to the next
};

// The one-character text the label line shows for ROTATE.
constexpr const char* RotateText(bool rotate) {
  return rotate ? "Y" : "N";
}

// The presets of the size menu, as single-precision constants (4.3, 0.3 and 0.7 are their
// nearest values): Half upright, Full turned a quarter turn.
constexpr PlotSize kHalfPlotSize{0.5f, 1.0f, 6.5f, 4.3f, false};
constexpr PlotSize kFullPlotSize{0.3f, 0.7f, 9.5f, 7.0f, true};

// -1 when the plot is turned, else 0.
constexpr int16_t RotateFlagOf(const PlotSize& plot) {
  return plot.ROTATE ? -1 : 0;
}

// Half, Full or Manual; sets TM, LM, W, H, ROTATE and the rotate flag afresh (their entry
// values unread). ROTATE is set when the field shows exactly "Y"; the flag is then -1, else 0.
void PlotSizeScreen(Pc& pc, PlotSize& plot, int16_t& rotateFlag);

}  // namespace picpress
