#include "picture/layout.h"

#include <algorithm>
#include <cmath>

namespace picpress {
namespace {

constexpr double kPointsPerInch = 72;

void SheetSize(Paper paper, double& width, double& height) {
  if (paper == Paper::A4) {
    width = 210 / 25.4 * kPointsPerInch;
    height = 297 / 25.4 * kPointsPerInch;
  } else {
    width = 8.5 * kPointsPerInch;
    height = 11 * kPointsPerInch;
  }
}

// The frame with (0, 0) at the lower left of a width x height surface.
Layout Upright(double width, double height) {
  Layout l{width, height, {}};
  l.chartToDevice = Affine{width / kFrameWidth, 0, 0, -height / kFrameHeight, 0, height};
  return l;
}

}  // namespace

Layout LayoutFor(const PictureRequest& request) {
  if (request.format == PictureFormat::Png && request.dotsAcross > 0) {
    Layout l{static_cast<double>(request.dotsAcross), static_cast<double>(request.dotsDown), {}};
    l.chartToDevice =
        Affine{(l.width - 1) / kFrameWidth, 0, 0, -(l.height - 1) / kFrameHeight, 0.5, l.height - 0.5};
    return l;
  }
  if (request.format == PictureFormat::Png) {
    const double width = request.width != 0 ? request.width : std::round(kPictureWidthInches * request.dpi);
    return Upright(width, std::max(1.0, std::round(width * kFrameHeight / kFrameWidth)));
  }
  if (request.page == Paper::None) {
    const double width = kPictureWidthInches * kPointsPerInch;
    return Upright(width, width * kFrameHeight / kFrameWidth);
  }
  Layout l;
  SheetSize(request.page, l.width, l.height);
  if (!request.sized) {
    // Turned a quarter turn counter-clockwise as the Full size prints it (x up the sheet, y to
    // the left), as large as half-inch margins allow, centred.
    const double margin = 0.5 * kPointsPerInch;
    const double k = std::min((l.width - 2 * margin) / kFrameHeight, (l.height - 2 * margin) / kFrameWidth);
    const double left = (l.width - kFrameHeight * k) / 2;
    const double top = (l.height - kFrameWidth * k) / 2;
    l.chartToDevice = Affine{0, -k, -k, 0, left + kFrameHeight * k, top + kFrameWidth * k};
    return l;
  }
  // Where picpress print puts the plot: TM in line feeds of 1/6 inch and LM in tenths, as the
  // streams send them (a negative margin sends none), then W x H inches, turned as ROTATE says.
  const PlotSize& p = request.plot;
  const double top = std::max(0.0, static_cast<double>(std::nearbyint(p.TM * 6.0f))) / 6 * kPointsPerInch;
  const double left = std::max(0.0, static_cast<double>(std::nearbyint(p.LM * 10.0f))) / 10 * kPointsPerInch;
  const double w = static_cast<double>(p.W) * kPointsPerInch;
  const double h = static_cast<double>(p.H) * kPointsPerInch;
  if (p.ROTATE)
    l.chartToDevice = Affine{0, -w / kFrameWidth, -h / kFrameHeight, 0, left + h, top + w};
  else
    l.chartToDevice = Affine{w / kFrameWidth, 0, 0, -h / kFrameHeight, left, top + h};
  return l;
}

Affine TextSpace(const DrawnLabel& label, const Affine& chartToDevice) {
  const LabelFrame& f = label.frame;
  return Then(Affine{f.alongX, f.alongY, -f.upX, -f.upY, f.originX, f.originY}, chartToDevice);
}

}  // namespace picpress
