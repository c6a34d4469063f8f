#pragma once
// How much of each pixel of a band the strokes of one paint cover, 0 to 255. Strokes are
// combined by the greatest coverage, so that strokes of one run that overlap (a line drawn back
// over itself, the joints of a polyline) are no darker than one stroke. Each row keeps the span
// it was touched in, so that painting and clearing go over those pixels only.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace picpress {

// Pixels [x0, x1) x [y0, y1) of the picture.
struct PixelRect {
  int x0;
  int y0;
  int x1;
  int y1;
};

class CoverageMask {
 public:
  CoverageMask(int width, int maxRows)
      : width_(width), cover_(static_cast<size_t>(width) * maxRows), lo_(maxRows, width), hi_(maxRows, 0) {}

  // The band of rows [top, top + rows) the mask stands for from now on; it must be clear.
  void Place(int top, int rows) {
    top_ = top;
    rows_ = rows;
  }
  int width() const { return width_; }
  int top() const { return top_; }
  int rows() const { return rows_; }
  PixelRect Band() const { return PixelRect{0, top_, width_, top_ + rows_}; }

  uint8_t* Row(int y) { return &cover_[static_cast<size_t>(y - top_) * width_]; }
  // Row y has coverage in [x0, x1).
  void Touch(int y, int x0, int x1) {
    const size_t r = static_cast<size_t>(y - top_);
    lo_[r] = std::min(lo_[r], x0);
    hi_[r] = std::max(hi_[r], x1);
  }
  int SpanStart(int y) const { return lo_[static_cast<size_t>(y - top_)]; }
  int SpanEnd(int y) const { return hi_[static_cast<size_t>(y - top_)]; }
  bool Touched() const {
    for (int r = 0; r < rows_; ++r)
      if (lo_[r] < hi_[r]) return true;
    return false;
  }
  // Row y's span is clear again (its pixels zeroed by the caller).
  void Untouch(int y) {
    lo_[static_cast<size_t>(y - top_)] = width_;
    hi_[static_cast<size_t>(y - top_)] = 0;
  }
  void Clear() {
    for (int y = top_; y < top_ + rows_; ++y) {
      if (SpanStart(y) < SpanEnd(y)) std::fill(Row(y) + SpanStart(y), Row(y) + SpanEnd(y), uint8_t{0});
      Untouch(y);
    }
  }

 private:
  int width_;
  int top_ = 0;
  int rows_ = 0;
  std::vector<uint8_t> cover_;
  std::vector<int> lo_;
  std::vector<int> hi_;
};

}  // namespace picpress
