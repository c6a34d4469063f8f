#pragma once
// The two presets of the plot-size menu, as the user reads them off the screen, for every test
// that starts from one: Half is 6.5 x 4.3 inches upright, Full 9.5 x 7 turned a quarter turn.
#include <cstdint>

#include "screen/plot_size.h"

namespace picpress::test {

struct Preset {
  PlotSize plot;
  int16_t rotateFlag = 0;  // what the screen hands out with it
};

inline const Preset kHalfPreset{{0.5f, 1.0f, 6.5f, 4.3f, false}, 0};
inline const Preset kFullPreset{{0.3f, 0.7f, 9.5f, 7.0f, true}, -1};

}  // namespace picpress::test
