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

// Half, Full or Manual; sets TM, LM, W, H and the rotate flag afresh (their entry values
// unread). The flag is -1 when ROTATE is "Y", else 0.
void PlotSizeScreen(Pc& pc, PlotSize& plot, int16_t& rotateFlag);

}  // namespace picpress
