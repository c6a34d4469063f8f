#pragma once
// A filled polygon's exact coverage of a band's pixels: each edge adds the signed area it
// bounds to the cells of the rows it crosses, and a running sum along a row gives each pixel's
// covered part, its winding counted non-zero (a hole that winds back is empty, an area that
// overlaps itself is filled once).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "picture/coverage_mask.h"

namespace picpress {

class AreaCoverage {
 public:
  AreaCoverage(int width, int maxRows)
      : width_(width), stride_(width + 2), cells_(static_cast<size_t>(width + 2) * maxRows) {}

  // The band of rows [top, top + rows) from now on; it must be clear.
  void Place(int top, int rows) {
    top_ = top;
    rows_ = rows;
  }

  // One edge of the polygon, in pixels; edges outside the band's rows add nothing, and the
  // parts left or right of the picture count at its side.
  void AddEdge(double x0, double y0, double x1, double y1);

  // Calls each(x, coverage) for row y's pixels [x0, x1), coverage 0 to 1, and clears the row's
  // cells. [x0, x1) must hold every edge the row has: from the floor of the polygon's least x
  // to past its greatest.
  template <typename Each>
  void Resolve(int y, int x0, int x1, Each&& each) {
    float* cells = &cells_[static_cast<size_t>(y - top_) * stride_];
    const int end = std::min(x1, width_);
    float sum = 0;
    int x = std::max(0, x0);
    for (; x < end; ++x) {
      sum += cells[x];
      cells[x] = 0;
      const float c = std::min(1.0f, std::fabs(sum));
      each(x, c);
    }
    for (; x < std::min(x1 + 2, stride_); ++x) cells[x] = 0;
  }
  // The same as Resolve with alpha[x - x0] the coverage in 255ths, rounded; four pixels at a
  // time, which a large area's rows are worth.
  void ResolveAlpha(int y, int x0, int x1, uint8_t* alpha);

 private:
  void AddInside(double x0, double y0, double x1, double y1);

  int width_;
  int stride_;
  int top_ = 0;
  int rows_ = 0;
  std::vector<float> cells_;
};

}  // namespace picpress
