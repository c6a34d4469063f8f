#pragma once
// Where a picture's chart lies: the surface's size in device units (points, or pixels for a
// PNG) and the map from chart units to it.
#include "picture/affine.h"
#include "picture/chart_picture.h"
#include "picture/picture.h"

namespace picpress {

struct Layout {
  double width = 0;
  double height = 0;
  Affine chartToDevice;
};

Layout LayoutFor(const PictureRequest& request);

// A label's own text space in the device: x along the text in chart units, y down (as text is
// set), its baseline at the foot of the cell's row 3.
Affine TextSpace(const DrawnLabel& label, const Affine& chartToDevice);

}  // namespace picpress
