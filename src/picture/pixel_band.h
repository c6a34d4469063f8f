#pragma once
// A band of a picture's rows, white to begin with, and paint laid on it through coverage. Each
// row is kept as a plane a channel (red, green, blue; one grey plane for a monochrome
// picture), so that laying a colour on a run of pixels is one loop over bytes that the
// compiler makes vector code of; the PNG's rows are those planes interleaved.
#include <cstdint>
#include <vector>

#include "picture/coverage_mask.h"
#include "picture/palette.h"

namespace picpress {

// A colour in the band's channels.
struct Ink {
  uint8_t value[3];
};

// The ink over each of n bytes by its alpha (0 to 255) of 255, rounded to the nearest: alpha
// 0 leaves a byte as it was, 255 makes it the ink.
void BlendRun(uint8_t* __restrict bytes, const uint8_t* __restrict alpha, int n, uint8_t ink);

class PixelBand {
 public:
  PixelBand(int width, int maxRows, bool grey);

  // Rows [top, top + rows) from now on, all white.
  void Place(int top, int rows);
  int width() const { return width_; }
  int top() const { return top_; }
  int rows() const { return rows_; }
  int channels() const { return channels_; }
  // Row y as the PNG stores it: RGB pixels (one grey byte each when monochrome). The bytes
  // stay until the next call.
  const uint8_t* Row(int y);
  // Channel c's plane of row y.
  uint8_t* Plane(int y, int c) { return &planes_[(static_cast<size_t>(y - top_) * channels_ + c) * width_]; }

  Ink InkOf(const Rgb& colour) const;

  // The ink over pixels [x, x + n) of row y by their alphas.
  void BlendPixels(int y, int x, int n, const uint8_t* alpha, const Ink& ink);
  // The ink over pixels [x, x + n) of row y wholly.
  void FillPixels(int y, int x, int n, const Ink& ink);
  // The ink laid on through the mask's coverage; the mask is left clear.
  void Paint(CoverageMask& mask, const Ink& ink);

  // Pixels outside the frame [x0, x1) x [y0, y1) (in pixels, not whole ones) white again, those
  // partly inside faded to white by their part outside.
  void KeepInside(double x0, double y0, double x1, double y1);

 private:
  int width_;
  int channels_;
  int top_ = 0;
  int rows_ = 0;
  std::vector<uint8_t> planes_;
  std::vector<uint8_t> packed_;
};

}  // namespace picpress
