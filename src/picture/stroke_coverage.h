#pragma once
// A straight stroke with round ends (a capsule) as coverage in a mask: each pixel covered by as
// much as its centre lies inside the stroke, ramped over a pixel across the stroke's edge.
#include "picture/coverage_mask.h"
#include "picture/lanes.h"

namespace picpress {

// The stroke from (ax, ay) to (bx, by) in pixels, `width` pixels wide, within `clip` and the
// mask's band; a stroke of no length is a round dot. One narrower than a pixel is drawn a pixel
// wide and lighter in proportion, so that it never vanishes between pixels.
void StrokeSegment(CoverageMask& mask, double ax, double ay, double bx, double by, double width,
                   const PixelRect& clip);

}  // namespace picpress

namespace picpress {

// A pen whose nib is the image of the unit circle under (xx xy; yx yy): a label's round pen in
// cells stretched wider than high, or the other way.
struct Pen {
  double xx;
  double xy;
  double yx;
  double yy;
};

// The stroke of that pen from (ax, ay) to (bx, by), its ends the pen's own ellipse: each pixel
// covered by how far inside the stroke its centre lies, the distance taken across the stroke's
// edge. The nib must be at least a pixel across.
void StrokeSegmentWithPen(CoverageMask& mask, double ax, double ay, double bx, double by, const Pen& pen,
                          const PixelRect& clip);

// The strokes as one version or the other (StrokeSegment and StrokeSegmentWithPen are the
// chosen one's).
void StrokeSegmentAs(lanes::Version version, CoverageMask& mask, double ax, double ay, double bx, double by,
                     double width, const PixelRect& clip);
void StrokeSegmentWithPenAs(lanes::Version version, CoverageMask& mask, double ax, double ay, double bx,
                            double by, const Pen& pen, const PixelRect& clip);

}  // namespace picpress
