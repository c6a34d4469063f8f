#pragma once
// A band of a picture's rows as the PNG stores them (RGB, or grey for a monochrome picture),
// white to begin with, and paint laid on it through coverage.
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/coverage_mask.h"
#include "picture/palette.h"

namespace picpress {

// A colour in the band's channels.
struct Ink {
  uint8_t value[3];
};

class PixelBand {
 public:
  PixelBand(int width, int maxRows, bool grey)
      : width_(width), channels_(grey ? 1 : 3), pixels_(static_cast<size_t>(width) * channels_ * maxRows) {}

  // Rows [top, top + rows) from now on, all white.
  void Place(int top, int rows) {
    top_ = top;
    rows_ = rows;
    std::memset(pixels_.data(), 255, static_cast<size_t>(width_) * channels_ * rows);
  }
  int width() const { return width_; }
  int top() const { return top_; }
  int rows() const { return rows_; }
  int channels() const { return channels_; }
  uint8_t* Row(int y) { return &pixels_[static_cast<size_t>(y - top_) * width_ * channels_]; }

  Ink InkOf(const Rgb& colour) const;

  // The ink over pixel x of row y by alpha (0 to 255) of 255.
  void Blend(uint8_t* row, int x, unsigned alpha, const Ink& ink) const {
    if (channels_ == 1)
      BlendInto<1>(row, x, alpha, ink);
    else
      BlendInto<3>(row, x, alpha, ink);
  }
  template <int kChannels>
  static void BlendInto(uint8_t* row, int x, unsigned alpha, const Ink& ink) {
    uint8_t* p = row + static_cast<size_t>(x) * kChannels;
    if (alpha >= 255) {
      for (int c = 0; c < kChannels; ++c) p[c] = ink.value[c];
      return;
    }
    if (kChannels == 3) {
      // The three channels at once, each in 16 bits of its own: v / 255 rounded, as below.
      constexpr uint64_t kLow = 0x0000'00FF'00FF'00FF;
      const uint64_t dst = p[0] | static_cast<uint64_t>(p[1]) << 16 | static_cast<uint64_t>(p[2]) << 32;
      const uint64_t src = ink.value[0] | static_cast<uint64_t>(ink.value[1]) << 16 |
                           static_cast<uint64_t>(ink.value[2]) << 32;
      const uint64_t v = dst * (255 - alpha) + src * alpha + 0x0000'0080'0080'0080;
      const uint64_t out = ((v + 0x0000'0001'0001'0001 + ((v >> 8) & kLow)) >> 8) & kLow;
      p[0] = static_cast<uint8_t>(out);
      p[1] = static_cast<uint8_t>(out >> 16);
      p[2] = static_cast<uint8_t>(out >> 32);
      return;
    }
    for (int c = 0; c < kChannels; ++c) {
      const unsigned v = p[c] * (255 - alpha) + ink.value[c] * alpha + 128;
      p[c] = static_cast<uint8_t>((v + 1 + (v >> 8)) >> 8);
    }
  }

  // The ink laid on through the mask's coverage; the mask is left clear.
  void Paint(CoverageMask& mask, const Ink& ink);
  template <int kChannels>
  void PaintWith(CoverageMask& mask, const Ink& ink);

  // Pixels outside the frame [x0, x1) x [y0, y1) (in pixels, not whole ones) white again, those
  // partly inside faded to white by their part outside.
  void KeepInside(double x0, double y0, double x1, double y1);

 private:
  int width_;
  int channels_;
  int top_ = 0;
  int rows_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace picpress
