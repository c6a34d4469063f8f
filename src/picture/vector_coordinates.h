#pragma once
// How a vector writer gives the chart's points. Where the chart's map to the page keeps shapes
// (a scale, a quarter turn, a mirror), the points are the chart's own integers under one
// transform and a pen of the chart's width is round on the page. Where the map stretches the
// chart one way more than the other, a pen under it would be an ellipse: the points are taken
// to the page and given in hundredths of its unit, under a scale of 1/100, so that the pen is
// round there as it is drawn.
#include <string>

#include "picture/affine.h"
#include "picture/number_text.h"

namespace picpress {

struct VectorCoordinates {
  bool mapped = false;   // points in hundredths of the page's unit, else chart units
  Affine chartToPage;    // in the writer's own page axes
  double pageScale = 1;  // page units of one chart unit, on the average of its directions

  // The number of the coordinates' units a pen `chartWidth` chart units wide is on the page.
  double PenWidth(double chartWidth) const { return mapped ? chartWidth * pageScale * 100 : chartWidth; }

  // "x y" of an integer chart point.
  void Put(std::string& out, int x, int y) const {
    if (!mapped) {
      AppendInt(out, x);
      out.push_back(' ');
      AppendInt(out, y);
      return;
    }
    Put(out, static_cast<double>(x), static_cast<double>(y));
  }
  // "x y" of any chart point.
  void Put(std::string& out, double x, double y) const {
    if (!mapped) {
      AppendReal(out, x, 2);
      out.push_back(' ');
      AppendReal(out, y, 2);
      return;
    }
    double px, py;
    chartToPage.Apply(x, y, px, py);
    AppendInt(out, std::lround(px * 100));
    out.push_back(' ');
    AppendInt(out, std::lround(py * 100));
  }
};

// The coordinates for a chart that lies on the page as `chartToPage` puts it.
VectorCoordinates CoordinatesFor(const Affine& chartToPage);

// The corners of the chart's frame on the page, in order around it.
struct FrameCorners {
  double x[4];
  double y[4];
};
FrameCorners FrameOnPage(const Affine& chartToPage);

}  // namespace picpress
