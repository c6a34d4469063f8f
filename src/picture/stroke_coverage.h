#pragma once
// A straight stroke with round ends (a capsule) as coverage in a mask: each pixel covered by as
// much as its centre lies inside the stroke, ramped over a pixel across the stroke's edge.
#include "picture/coverage_mask.h"

namespace picpress {

// The stroke from (ax, ay) to (bx, by) in pixels, `width` pixels wide, within `clip` and the
// mask's band; a stroke of no length is a round dot. One narrower than a pixel is drawn a pixel
// wide and lighter in proportion, so that it never vanishes between pixels.
void StrokeSegment(CoverageMask& mask, double ax, double ay, double bx, double by, double width,
                   const PixelRect& clip);

}  // namespace picpress
