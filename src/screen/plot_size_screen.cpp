#include "screen/plot_size.h"

namespace picpress {

// Placeholder until the plot-size screen is built: every file prints at the Half size.
void PlotSizeScreen(Pc&, PlotSize& plot, int16_t& rotateFlag) {
  plot.TM = 0.5f;
  plot.LM = 1.0f;
  plot.W = 6.5f;
  plot.H = 4.3f;
  plot.ROTATE = "N";
  rotateFlag = 0;
}

}  // namespace picpress
