#pragma once
// A monochrome picture's hatch of an area, as lines in chart units: each family's lines lie at
// whole multiples of its spacing from the chart's origin, the dots on a grid counted from it,
// so that neighbouring areas' hatches line up. The writers clip them to the area.
#include <vector>

#include "picture/palette.h"
#include "render/pic_reader.h"

namespace picpress {

// A line of the hatch from (x0, y0) to (x1, y1); a dot has both ends alike.
struct HatchLine {
  double x0;
  double y0;
  double x1;
  double y1;
};

// The lines (or dots) of `hatch` that cross the part of the box (chart units) in the frame,
// and those within `margin` of it (whose width may reach into it). None for a solid hatch,
// which is a fill.
std::vector<HatchLine> HatchLinesOver(const Hatch& hatch, double x0, double y0, double x1, double y1,
                                      double margin = 0);

// The box of an area's points, in chart units.
void BoxOf(const std::vector<RawPoint>& points, double& x0, double& y0, double& x1, double& y1);

}  // namespace picpress
